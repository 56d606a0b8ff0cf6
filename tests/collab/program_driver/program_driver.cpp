// The whole program, headless, as one collaborating instance for the
// multi-program tests: it hosts a small workspace or joins one, builds the
// main view, and then acts as a user on line commands from its standard
// input (one reply line each), through the same input queues and frame
// loop a user's clicks and keys reach. The autosave thread does not run:
// "tick" is its pass, so that the tests decide when it comes. It starts as
// the program does: the start-up hooks first, then the workspace's load on
// the load thread the start page runs (a join's, as the join starts it).
//
//   program_driver host <program folder>
//   program_driver join <program folder> <a.b.c>
//   program_driver open <program folder>   the workspace a run before left
//                                          there, alone
//
// Commands ("slot" is a card slot of the shown board):
//   type <slot> <text>   click into the card's body and type the text (ASCII and
//                        GBK bytes; '|' is Enter) at the end of its first line
//   line <slot> <n> <text>  the same at the end of line n (0 the first)
//   end <slot>           click into the card's body and press Ctrl+End: the caret
//                        at the end of its last line
//   keys <text>          press the text's keys where the caret stands, one frame
//                        each (the text is all after one space, so spaces count)
//   backspace <n>        press Backspace n times, where the caret stands (after
//                        the text typed last, however peers' versions landed
//                        round it since)
//   raise <slot>         the raise a press on the card makes; the top card's slot
//   tab <slot> <page>    click one of the card's page tabs (3: the body)
//   switch <board>       show another board of frame 0 (and wait for it)
//   tick                 one autosave pass: save dirty cards, send events
//   settle               run frames until peers' events have come and applied
//   body <slot>          the body text of the case in that slot of board 0,
//                        line feeds shown as '/'
//   text <slot>          the same, whole
//   fill <count>         new notes on the shown board until it holds count cases
//   paste <slot> <home|end> <who> <bytes>
//                        click into the card's body, Ctrl+Home or Ctrl+End, and
//                        paste lines "<who> NNNNN ..." of that many bytes
//   delete <slot>        the card menu's delete; the cases left on the board
//   link <from> <to>     a link drag from one card dropped on another
//   move <slot> <board>  the card's cut, then its paste on that board; board 0
//                        is shown again after
//   find <title>         "<board> <slot>" of the case with that title in frame 0
//   links <board> <slot> the titles of the cases the case links, in order
//   notices              the text of each notice raised, each closed with Enter
// The input's end ends the program as a quit does: the main view goes (its
// board's cards saved), the queued events are sent, and it says goodbye.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/autosave_sync.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_links.h"
#include "board/cases/case_move.h"
#include "board/cases/case_slots.h"
#include "board/cases/link_drag.h"
#include "board/cases/waiting_merges_file.h"
#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_switch.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/collab_calls.h"
#include "collab/collab_server.h"
#include "collab/discovered_workspaces.h"
#include "collab/join_workspace.h"
#include "collab/lan_discovery.h"
#include "collab/peer_mesh.h"
#include "collab/peer_table.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/window.h"
#include "res/skin_images.h"
#include "shell/commands/auto_menu.h"
#include "shell/entry/frame_loop.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/entry/upward_hooks.h"
#include "shell/input/input_routing.h"
#include "shell/view/main_view.h"
#include "shell/view/user_notice.h"
#include "storage/case_grid.h"
#include "storage/related_nodes.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/service_config.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/user_identity.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"

namespace {

constexpr int kWidth = 1600, kHeight = 900;
constexpr const char* kHeaderPath = "workspace\\协作.tqs";

// The load the start page starts when a workspace is chosen, run here on
// this thread: true once the workspace is whole.
bool OpenWorkspace() {
  ClearWorkspaceStores();
  g_startLoad.Reset();
  LoadWorkspaceThread();
  return g_startLoad.finished;
}

// Two cards (slots 0 and 1; a new workspace's own note comes after them)
// side by side on board 0, each showing its body page, and a second board.
bool Host() {
  MakeDirs("workspace");
  if (SetWorkspacePath(kHeaderPath) != kHeaderOk) return false;
  if (!OpenWorkspace()) return false;
  CloseWorkspaceHeader();
  if (!OpenWorkspace()) return false;
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  if (CreateBoard("第二块", &key, -1, 0).status != kBoardOk) return false;
  for (int i = 0; i < 2; ++i) {
    MakeObjectKey(kKindCaseObject, &key);
    const auto made = StoreNewCase(i == 0 ? "甲" : "乙", &key, 1, 0, 0, std::make_unique<CaseBody>());
    if (made.status != kCaseOk) return false;
    CaseRecord* record = GetCaseRecord(made.ref);
    record->x = 230 + 530 * i;
    record->y = 380;
    record->page = kPageBody;
    if (SaveCaseRecord(2, made.ref) != kCaseOk) return false;
  }
  GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, "协作");
  ResetPeerTable();
  g_collabMode = 1;
  return StartCollabServer() == kServerStarted;
}

// The join starts the copy's load on the load thread, as the program's
// join does; the start page waits for it.
bool Join(const std::string& prefix) {
  g_joinWorkspaceFolder = "workspace";
  g_startLoad.Reset();
  ProbeLanPrefixes({prefix});
  if (JoinWorkspaceThread(0) != kJoinOk) return false;
  for (int i = 0; i < 3000 && !g_startLoad.finished; ++i) {
    if (g_startLoad.loadState == StartLoadPhase::kIdle) return false;  // the load failed
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return g_startLoad.finished;
}

// A workspace a run before left in this folder, opened alone, as from the
// start page's list.
bool Open() {
  return SetWorkspacePath(kHeaderPath) == kHeaderOk && OpenWorkspace();
}

void Frames(int n = 1) {
  g_appState = RUNNING;
  int left = n;
  SetBetweenFrames([&left] {
    if (--left <= 0) g_appState = QUIT;
  });
  RunFrameLoop();
  SetBetweenFrames(nullptr);
  g_appState = RUNNING;
}

// A click of its own: two presses closer than the double-click interval
// make a double click wherever they land, so a press comes no sooner after
// the last one than a hand's separate click would.
void Click(int x, int y) {
  static uint32_t lastPress = GetTickCount() - kDoubleClickMs - 1;
  input::MouseMove(x, y);
  Frames();
  while (GetTickCount() - lastPress <= kDoubleClickMs) Frames();
  input::MouseButton(x, y, mouse_flag_left, true);
  Frames();
  lastPress = GetTickCount();  // the press has been taken by now
  input::MouseButton(x, y, mouse_flag_left, false);
  Frames(2);
}

CCaseView* Card(int slot) { return slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr; }

// Every card shows its body, where the typing goes (a board's load reads
// the page each record was stored with).
void ShowBodies() {
  for (int slot = 0; slot < g_caseViewCount; ++slot) {
    if (CCaseView* card = Card(slot); card && card->record->page != kPageBody) {
      card->record->page = kPageBody;
      LayoutCaseBody(*card, -1);
    }
  }
  Frames(2);
}

// Lines "<who> NNNNN the quick brown fox jumps over the lazy dog" of `bytes`
// bytes in all.
std::string Lines(const std::string& who, size_t bytes) {
  std::string text;
  for (int n = 0; text.size() + 60 <= bytes; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %05d the quick brown fox jumps over the lazy dog\n", who.c_str(), n);
    text += line;
  }
  return text;
}

void WaitForTheBoard() {
  for (int i = 0; i < 500 && g_boardLoadProgress < 100.0f; ++i) {
    Frames();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Frames(2);
}

// Frames until no peer's event has been waiting for a while.
void Settle() {
  int quiet = 0;
  for (int i = 0; i < 1000 && quiet < 40; ++i) {
    Frames();
    quiet = IncomingChangeCount() == 0 ? quiet + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string Do(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "type" || command == "line" || command == "raise") {
    int slot = -1, line = 0;
    in >> slot;
    if (command == "line") in >> line;
    CCaseView* card = Card(slot);
    if (!card) return "no card";
    if (command == "raise") {
      // The press's raise, as the mouse dispatcher makes it.
      RaiseAndFocusAt(g_mainView->input, card->x + card->width - 30, card->bodyOriginY + 60);
      Frames(2);
      return "top " + std::to_string(g_caseViewOrder[0]);
    }
    std::string text;
    std::getline(in >> std::ws, text);
    Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
    // One frame for the keys that place the caret: a peer's version
    // landing between them could not move it off the line.
    for (int n = 0; n < line; ++n) input::KeyDown(VK_DOWN), input::KeyUp(VK_DOWN);
    input::KeyDown(VK_END);
    Frames();
    for (unsigned char c : text) {
      if (c == '|') {
        input::KeyDown(VK_RETURN);
        input::Char(13);
        input::KeyUp(VK_RETURN);
      } else {
        input::Char(c);
      }
      Frames();
    }
    return "ok";
  }
  if (command == "end") {
    int slot = -1;
    in >> slot;
    CCaseView* card = Card(slot);
    if (!card) return "no card";
    Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
    input::KeyDown(VK_CONTROL);
    input::KeyDown(VK_END);
    Frames();
    input::KeyUp(VK_END);
    input::KeyUp(VK_CONTROL);
    Frames();
    return "ok";
  }
  if (command == "keys") {
    for (unsigned char c : line.substr(std::min(line.size(), command.size() + 1))) {
      input::Char(c);
      Frames();
    }
    return "ok";
  }
  if (command == "backspace") {
    int times = 0;
    in >> times;
    for (; times > 0; --times) {
      input::KeyDown(VK_BACK);
      input::Char(8);  // the character the desktop's text translation gives Backspace
      input::KeyUp(VK_BACK);
      Frames();
    }
    return "ok";
  }
  if (command == "tab") {
    int slot = -1, page = -1;
    in >> slot >> page;
    CCaseView* card = Card(slot);
    if (!card || page < 0 || page > 3) return "no tab";
    Click(card->tabLeft[page] + 20, card->tabTop + 12);
    return "page " + std::to_string(card->record->page);
  }
  if (command == "switch") {
    int board = 0;
    in >> board;
    SwitchBoard(g_mainView->input, NodeRef{0, 0, board, 0});
    WaitForTheBoard();
    ShowBodies();
    return "ok";
  }
  if (command == "tick") return std::to_string(AutosavePass());
  if (command == "settle") {
    Settle();
    return "ok";
  }
  if (command == "fill") {
    int count = 0;
    in >> count;
    // Piled at the window's lower right, clear of the first two cards.
    g_boardView.rightClickX = kWidth - 250;
    g_boardView.rightClickY = kHeight - 150;
    while (g_caseViewCount < count) {
      ObjectKey key{};
      MakeObjectKey(kKindCaseNote, &key);
      if (NewCase("满", &key, kKindCaseNote) < 0) break;
    }
    Frames(2);
    return "cases " + std::to_string(g_caseViewCount);
  }
  if (command == "paste") {
    int slot = -1, bytes = 0;
    std::string where, who;
    in >> slot >> where >> who >> bytes;
    CCaseView* card = Card(slot);
    if (!card) return "no card";
    ClipboardSetText(Lines(who, static_cast<size_t>(bytes)));
    const auto length = [card] {
      const CaseBody* body = GetCaseBody(card->ref);
      return body ? strnlen(body->text, kCaseBodySize) : size_t{0};
    };
    const size_t before = length();
    Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
    input::KeyDown(VK_CONTROL);
    input::KeyDown(where == "home" ? VK_HOME : VK_END);
    Frames();
    input::KeyUp(where == "home" ? VK_HOME : VK_END);
    input::KeyDown('V');
    input::Char('V' - 'A' + 1);
    Frames();
    input::KeyUp('V');
    input::KeyUp(VK_CONTROL);
    for (int i = 0; i < 200 && length() == before; ++i) Frames();
    return std::to_string(length() - before);
  }
  if (command == "delete") {
    int slot = -1;
    in >> slot;
    CCaseView* card = Card(slot);
    if (!card) return "no card";
    g_autoMenu->Build(kRegionCardBase + slot, card->x + 5, card->y + 5, -1);
    g_autoMenu->Execute(g_mainView->input, CMD_DELETE_CASE);
    Frames(2);
    return "cases " + std::to_string(g_caseViewCount);
  }
  if (command == "link") {
    int from = -1, to = -1;
    in >> from >> to;
    CCaseView* a = Card(from);
    CCaseView* b = Card(to);
    if (!a || !b) return "no card";
    LinkDragRecord drag{};
    drag.mode = 1;
    drag.kind = kDragFromCard;
    drag.caseKey = a->record->ownKey;
    drag.caseRef = a->ref;
    drag.targetKey = b->record->ownKey;
    drag.target = b->ref;
    drag.anchorX = drag.anchorY = drag.dropX = drag.dropY = -1;
    drag.linkId = NewLinkId(a->ref, b->ref);
    if (ApplyLinkDrop(drag, kLinkDragTag, kLinkDragTag) != kLinkDropOk) return "refused";
    QueueLinkDragEvent(drag, false);
    Frames(2);
    return "ok";
  }
  if (command == "move") {
    int slot = -1, board = 0;
    in >> slot >> board;
    CCaseView* card = Card(slot);
    if (!card || !RememberCutCase(card->ref)) return "no card";
    SwitchBoard(g_mainView->input, NodeRef{0, 0, board, 0});
    WaitForTheBoard();
    g_mainView->input.mouseX = 400;
    g_mainView->input.mouseY = 300;
    const CaseMoveResult moved = PasteCutCase(g_mainView->input);
    SwitchBoard(g_mainView->input, NodeRef{0, 0, 0, 0});
    WaitForTheBoard();
    ShowBodies();
    return moved == kMoveOk ? "ok" : "refused " + std::to_string(moved);
  }
  if (command == "find" || command == "links") {
    std::string title;
    int board = 0, slot = 0;
    if (command == "find") {
      std::getline(in >> std::ws, title);
    } else {
      in >> board >> slot;
    }
    std::string reply;
    CriticalSectionGuard guard(g_caseStoreLock);
    for (int b = 0; b < kBoardSlots; ++b) {
      const BoardRecord* record = GetBoardRecord(0, b);
      for (int s = 0; record && s < static_cast<int>(record->caseCount); ++s) {
        const CaseRecord* c = GetCaseRecord(NodeRef{0, 0, b, s});
        if (command == "find" && c && title == c->title) return std::to_string(b) + " " + std::to_string(s);
        if (command == "links" && c && b == board && s == slot) {
          for (int i = 0; i < LinkCountOf(*c); ++i) {
            NodeRef to = c->links.targets[i];
            const CaseRecord* target = FindCaseOnAnyBoard(c->links.keys[i], to) ? GetCaseRecord(to) : nullptr;
            reply += std::string(i > 0 ? "," : "") + (target ? target->title : "?");
          }
          return reply;
        }
      }
    }
    return "none";
  }
  if (command == "notices") {
    std::string told;
    for (int i = 0; i < 20 && (NoticeShown() || i < 3); ++i) {
      if (NoticeShown()) {
        told += (told.empty() ? "" : " | ") + NoticeText();
        input::KeyDown(VK_RETURN);
        input::KeyUp(VK_RETURN);
      }
      Frames();
    }
    return told;
  }
  if (command == "body" || command == "text") {
    int slot = 0;
    in >> slot;
    const CaseBody* body = GetCaseBody(NodeRef{0, 0, 0, slot});
    if (!body) return "no body";
    std::string text(body->text, strnlen(body->text, command == "body" ? 200 : kCaseBodySize));
    for (char& c : text)
      if (c == '\n' || c == '\r') c = '/';  // one reply line
    return text;
  }
  return "?";
}

bool OpenMainView() {
  RegisterSkinImages();
  g_programDir = CurrentDirectory();
  g_boardLoadProgress = 100.0f;
  initgraph(kWidth, kHeight, 25);
  g_window.width = kWidth;
  g_window.height = kHeight;
  g_mainWindow = getHWnd();
  g_mainView = new CMainView(kWidth, kHeight);
  Frames(3);
  ShowBodies();
  return g_caseViewCount > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || ::chdir(argv[2]) != 0) return 2;
  std::strcpy(g_serviceConfig.accessCode, "7316");
  GbkCopyToField(g_serviceConfig.userName, sizeof g_serviceConfig.userName, argv[1]);
  GbkCopyToField(g_ownIdentity.userName, sizeof g_ownIdentity.userName, argv[1]);
  const std::string mode = argv[1];
  SetUpwardHooks();
  bool ok = mode == "host" ? Host() : mode == "open" ? Open() : argc > 3 && Join(argv[3]);
  ok = ok && OpenMainView() && (mode == "open" || g_caseViewCount == 3);
  std::cout << (ok ? "ready" : "failed") << std::endl;
  if (!ok) return 1;
  std::string line;
  while (std::getline(std::cin, line)) std::cout << Do(line) << std::endl;
  // As the program's end: the main view's going saves the shown board's
  // cards, then what they queued goes out before the goodbye.
  g_appState = QUIT;
  delete g_mainView;
  g_mainView = nullptr;
  // What waits to merge outlasts the program.
  CloseWaitingMerges();
  SendQueuedChangeEvents();
  BroadcastBye();
  StopCollabServer();
  closegraph();
  // As the program's end: every save handed to the store's writer is on
  // the disk before the process ends.
  FinishStoreWrites();
  return 0;
}
