// The assistant in the running frame loop: the streamed answer reaches the
// Report wherever the pointer rests, and a long answer scrolls by its thumb
// and by the page keys; a held Ctrl+Enter sends once; the Ask editor copies
// only what is selected, from where the drag began.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/chat_client.h"
#include "assistant/report_panel.h"
#include "assistant/stream_server.h"
#include "canned_http_server.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "shell/bars/left_bar.h"
#include "shell/bars/tool_bar.h"
#include "commands_fixture.h"
#include "frame_steps.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "redraw_session.h"

namespace {

class AssistantFrameTest : public CommandsTest, public FrameSteps {
 protected:
  AssistantFrameTest() { caseY_ = 400; }  // below the top bar
  void PrepareHeader() override {
    CommandsTest::PrepareHeader();
    HideSidePanels();
  }
  void SetUp() override {
    CommandsTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
  }
  void TearDown() override {
    SetRedrawEveryFrame(false);
    for (const char* name : {"TESSALY_CHAT_URL", "TESSALY_CHAT_KEY"}) unsetenv(name);
    CommandsTest::TearDown();
    input::Reset();
  }
  static std::string Answer(int i) {
    std::lock_guard lock(g_answerLock);
    return g_assistantSlots[i].answer;
  }
  // Waits (for the request's thread, not for time) until done() holds: at
  // most two minutes, for a loaded machine.
  template <class F>
  static bool WaitFor(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  }
  static void Key(int virtualKey) {
    input::KeyDown(virtualKey);
    Frames();
    input::KeyUp(virtualKey);
    Frames();
  }
  // The pointer goes there first, so that the press takes that place's
  // region.
  static void Click(int x, int y) {
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
  }
  static void RestOnCard(int slot) {
    MoveTo(Card(slot).x + 20, Card(slot).y + 20);
    Frames();
  }
  static CTextEditor& Editor() { return *g_reportPanel->editor; }
};

// With the pointer resting on a card the hover pass never reaches the
// assistant's panels; the answer still grows in the Report every frame,
// and where the reader scrolled to stays in view.
TEST_F(AssistantFrameTest, TheStreamReachesTheReportWhileThePointerRestsOnACard) {
  std::string first;
  for (int i = 0; i < 60; ++i) first += "一\\n";
  StreamServer server({.pieces = {Delta(first), Delta("二") + "data: [DONE]\n\n"}, .gate = 1});
  setenv("TESSALY_CHAT_URL", server.Base().c_str(), 1);
  setenv("TESSALY_CHAT_KEY", "k", 1);
  g_assistantWindow->Select(g_mainView->input, 0);
  RestOnCard(0);
  ASSERT_EQ(Input().hoverRegion, CardRegion(0));
  ASSERT_TRUE(g_assistantWindow->StartRequest(0, true, true));

  std::string shown;
  for (int i = 0; i < 60; ++i) shown += "一\n";
  ASSERT_TRUE(WaitFor([&] { return Answer(0) == shown; }));
  Frames();
  EXPECT_EQ(Editor().Text(), shown + "\n\n\n");

  // The reader pages down, then rests the pointer on the card again.
  const CReportPanel& report = *g_reportPanel;
  Click(report.left + 100, report.top + 100);
  Key(VK_NEXT);
  const int paged = Editor().FirstVisibleLine();
  EXPECT_EQ(paged, Editor().LinesPerPage());
  RestOnCard(0);

  server.Open();
  ASSERT_TRUE(WaitFor([] { return g_llmStatus.load() == kLlmFinished; }));
  Frames();
  EXPECT_EQ(Editor().Text(), shown + "二\n\n");  // the layout reads the byte before "二" as a third-last line feed
  EXPECT_EQ(Editor().FirstVisibleLine(), paged);
  EXPECT_EQ(g_assistantSlots[0].state, AssistantState::ANSWERED);
  EXPECT_EQ(g_llmStatus.load(), kLlmIdle);
}

// A conversation row acts on a press and release on it. A click whose press
// and release come in one frame, with the pointer resting on the row or
// arriving with the click, still selects it and opens its Report and Ask.
TEST_F(AssistantFrameTest, AClickShorterThanAFrameOpensAConversation) {
  ManualClock clock;
  CAssistantWindow& w = *g_assistantWindow;
  OpenPanel(ASSISTANT);
  ASSERT_GE(g_assistantSlotCount, 1);
  const int x = w.left + 40, y = w.listTop + 15;
  const struct {
    int restX, restY;
  } rests[] = {{x, y}, {1200, 750}};
  for (const auto& rest : rests) {
    SCOPED_TRACE(rest.restX);
    ClosePanel(REPORT);
    ClosePanel(ASK);
    w.selected = -1;
    clock.Advance(1000);
    MoveTo(rest.restX, rest.restY);
    Frames();
    input::MouseMove(x, y);
    input::MouseButton(x, y, mouse_flag_left, true);
    input::MouseButton(x, y, mouse_flag_left, false);
    Frames(3);
    EXPECT_EQ(w.selected, 0);
    EXPECT_GE(FindOpenPanel(REPORT), 0);
    EXPECT_GE(FindOpenPanel(ASK), 0);
  }
  Compose();
  SaveFrame("assistant_short_click.png");
}

// With a card holding the keys, the list opened by its toggle and a
// conversation chosen on it: Esc closes the conversation's Ask and Report,
// and the next Esc the list itself.
TEST_F(AssistantFrameTest, EscClosesTheConversationAndThenTheList) {
  ManualClock clock;
  CAssistantWindow& w = *g_assistantWindow;
  ASSERT_GE(g_assistantSlotCount, 1);
  const auto clickAt = [&](int x, int y) {
    clock.Advance(1000);  // never a double click
    Click(x, y);
    Frames();
  };
  const auto esc = [] {
    input::Char(27);
    Frames(2);
  };
  clickAt(Card(0).x + 20, Card(0).y + 20);
  ASSERT_TRUE(IsCardRegion(Input().focusRegion));
  const auto& toggle = g_toolBar->toggles[kIconAssistant];
  clickAt(toggle.x + 25, toggle.y + 25);
  ASSERT_EQ(g_openPanels.ids[0], ASSISTANT);
  clickAt(w.left + 40, w.listTop + 15);
  ASSERT_EQ(g_openPanels.ids[0], ASK);
  esc();
  EXPECT_LT(FindOpenPanel(ASK), 0);
  EXPECT_LT(FindOpenPanel(REPORT), 0);
  EXPECT_GE(FindOpenPanel(ASSISTANT), 0);
  esc();
  EXPECT_LT(FindOpenPanel(ASSISTANT), 0);
  EXPECT_EQ(PanelIsOpen(ASSISTANT), 0);
}

// 13,000 lines: the thumb keeps a grip, a drag of it crosses the answer,
// and the Report takes Home, End and the page keys once it is in front.
TEST_F(AssistantFrameTest, ALongAnswerScrollsByItsThumbAndThePageKeys) {
  std::string answer;
  for (int i = 0; i < 13000; ++i) answer += "第" + std::to_string(i) + "行\n";
  g_assistantSlots[0].answer = answer;
  g_assistantSlots[0].state = AssistantState::ANSWERED;
  g_assistantWindow->Select(g_mainView->input, 0);
  CTextEditor& editor = Editor();
  const int lines = static_cast<int>(editor.Lines().size());
  const int lastFirst = lines - editor.LinesPerPage();
  ASSERT_GT(lastFirst, 13000 - 100);
  EXPECT_EQ(editor.ThumbHeight(), kMinThumbHeight);

  // The thumb, dragged half the free track down and then past the end.
  const CReportPanel& report = *g_reportPanel;
  const int thumbX = report.left + 5 + 591 - 6;
  const int thumbTop = report.top + 60 + 3;
  const int freeTrack = editor.TrackHeight() - editor.ThumbHeight();
  MoveTo(thumbX, thumbTop + kMinThumbHeight / 2);
  Press(thumbX, thumbTop + kMinThumbHeight / 2);
  for (int y = 5; y <= freeTrack / 2; y += 5) MoveTo(thumbX, thumbTop + kMinThumbHeight / 2 + y);
  EXPECT_NEAR(editor.FirstVisibleLine(), lastFirst / 2, lastFirst / 50);
  EXPECT_NEAR(editor.ScrollOffset(), freeTrack / 2, 5);
  Compose();
  SaveFrame("assistant_long_answer.png");
  for (int y = freeTrack / 2; y <= freeTrack + 40; y += 20) MoveTo(thumbX, thumbTop + kMinThumbHeight / 2 + y);
  Release(thumbX, thumbTop + freeTrack + 40);
  EXPECT_EQ(editor.FirstVisibleLine(), lastFirst);
  EXPECT_EQ(editor.ScrollOffset(), freeTrack);

  // A click in the text brings the Report in front of the Ask panel.
  Click(report.left + 100, report.top + 100);
  ASSERT_EQ(g_openPanels.ids[0], REPORT);
  const int page = editor.LinesPerPage();
  const struct {
    int key;
    int first;
  } steps[] = {{VK_HOME, 0}, {VK_NEXT, page}, {VK_NEXT, 2 * page}, {VK_PRIOR, page},
               {VK_END, lastFirst}, {VK_NEXT, lastFirst}, {VK_PRIOR, lastFirst - page}};
  for (const auto& step : steps) {
    Key(step.key);
    EXPECT_EQ(editor.FirstVisibleLine(), step.first) << step.key;
  }
  EXPECT_EQ(editor.Text(), answer + "\n\n\n");  // scrolling left the text alone
}

// An answer streaming ten pieces a second at thirty frames a second: the
// frames that show a new piece or a step of the wait dots are composed, the
// others not, and every frame shows what composing every frame shows. The
// script stands in for the request's thread, frame by frame.
TEST_F(AssistantFrameTest, AStreamDrawsItsPiecesAndDotsAsComposingEveryFrameDoes) {
  ManualClock clock;
  constexpr int kFirstPiece = 40, kPieces = 30, kFinished = kFirstPiece + 3 * kPieces + 2;
  const auto script = [](int f) {
    if (f == 0) {
      OpenPanel(ASSISTANT);
      g_assistantWindow->Select(g_mainView->input, 0);
      std::lock_guard lock(g_answerLock);
      g_assistantSlots[0].state = AssistantState::WAITING;
      g_assistantSlots[0].answer.clear();
      g_llmSession = 0;
      g_llmSessionId = g_assistantSlots[0].id;
      g_llmStatus = kLlmStarted;
    }
    if (f >= kFirstPiece && f < kFirstPiece + 3 * kPieces && (f - kFirstPiece) % 3 == 0) {
      std::lock_guard lock(g_answerLock);
      g_assistantSlots[0].answer += "供应链的第" + std::to_string((f - kFirstPiece) / 3) + "段回答。";
      g_llmStatus = kLlmStreaming;
    }
    if (f == kFinished) g_llmStatus = kLlmFinished;
  };
  constexpr int kFrames = kFinished + 40;
  const RedrawRun whole = RunRedrawSession(true, kFrames, script);
  TearDown();
  SetUp();
  const RedrawRun onDemand = RunRedrawSession(false, kFrames, script);

  ASSERT_EQ(onDemand.shown.size(), static_cast<size_t>(kFrames));
  for (int f = 0; f < kFrames; ++f) ASSERT_EQ(onDemand.shown[f], whole.shown[f]) << "frame " << f;
  EXPECT_NE(Editor().Text().find("第29段"), std::string::npos);
  EXPECT_EQ(g_assistantSlots[0].state, AssistantState::ANSWERED);
  // Each piece in its frame, and the dots every seventh frame; nothing else.
  const int streaming = CountFlags(onDemand.composed, kFirstPiece, kFirstPiece + 3 * kPieces);
  EXPECT_GE(streaming, kPieces);
  EXPECT_LE(streaming, kPieces + 3 * kPieces / 7 + 1);
  EXPECT_EQ(CountFlags(onDemand.composed, kFinished + 2, kFrames), 0);
}

// Ctrl+Enter held in the Ask editor sends the question once, even to a
// service that refuses at once: the desktop's repeats of the chord, each
// in a frame where a new request could start, send nothing. The next
// press sends again.
TEST_F(AssistantFrameTest, AHeldCtrlEnterSendsOnce) {
  constexpr int kRepeats = 4;
  CannedServer service(std::vector<std::string>(kRepeats + 2, Response(401, "")));
  setenv("TESSALY_CHAT_URL", service.Url("").c_str(), 1);
  setenv("TESSALY_CHAT_KEY", "k", 1);
  g_assistantWindow->Select(g_mainView->input, 0);
  ASSERT_EQ(g_openPanels.ids[0], ASK);
  // Frames until no request runs nor waits to start.
  const auto settle = [] {
    for (int i = 0; i < 20000; ++i) {
      Frames();
      if (g_llmStatus.load() == kLlmIdle && g_assistantWindow->sendRequest == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  const auto chord = [&](bool repeat) {
    input::KeyDown(VK_RETURN, repeat);
    input::Char(kKeyCtrlEnter, repeat);
    Frames();
    ASSERT_TRUE(settle());
  };
  input::KeyDown(VK_CONTROL);
  chord(false);
  EXPECT_NE(service.Request(0), "");
  for (int i = 0; i < kRepeats; ++i) chord(true);
  EXPECT_EQ(service.Request(1), "");
  input::KeyUp(VK_RETURN);
  chord(false);
  EXPECT_NE(service.Request(1), "");
  EXPECT_EQ(service.Request(2), "");
  input::KeyUp(VK_RETURN);
  input::KeyUp(VK_CONTROL);
}

// The Ask editor's Ctrl+C with nothing selected leaves the clipboard as the
// user filled it elsewhere. A drag that starts in the margin left of a
// line's first letter selects from that letter, whatever the caret was.
TEST_F(AssistantFrameTest, TheAskEditorCopiesOnlyWhatIsSelected) {
  ManualClock clock;
  g_assistantWindow->Select(g_mainView->input, 0);
  ASSERT_EQ(g_openPanels.ids[0], ASK);
  for (char c : std::string("fast one\rslow one\rlast")) {
    input::Char(c == '\r' ? static_cast<uint8_t>(kKeyEnter) : static_cast<uint8_t>(c));
    Frames();
  }
  const CTextEditor& editor = *g_askPanel->editor;
  ASSERT_EQ(editor.Text(), "fast one\nslow one\nlast\n\n\n");
  const auto copy = [] {
    input::KeyDown(VK_CONTROL);
    input::KeyDown('C');
    input::Char(kKeyCtrlC);
    Frames();
    input::KeyUp('C');
    input::KeyUp(VK_CONTROL);
    Frames();
    std::string text;
    EXPECT_TRUE(ClipboardGetText(&text));
    return text;
  };
  ASSERT_TRUE(ClipboardSetText("elsewhere"));
  EXPECT_EQ(copy(), "elsewhere");

  const int y = editor.TextTop() + editor.LineHeight() + editor.LineHeight() / 2;  // "slow one"
  const int from = editor.TextLeft() - 4, to = editor.TextLeft() + 6 * editor.CharWidth() + 1;
  clock.Advance(1000);
  MoveTo(from, y);
  Press(from, y);
  for (int x = from + 5; x < to; x += 5) MoveTo(x, y);
  MoveTo(to, y);
  MoveTo(to + 1, y);  // the hand comes to rest
  Release(to + 1, y);
  EXPECT_EQ(copy(), "slow o");
  clipboard_memory::Clear();
}

}  // namespace
