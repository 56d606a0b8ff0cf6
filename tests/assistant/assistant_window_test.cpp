/*
 * Drives the assistant window and its report and ask panels end to end. The fixture builds all
 * three as the main view does and points their globals at them. Tests point the chat client at a
 * local StreamServer through TESSALY_CHAT_URL and TESSALY_CHAT_KEY, then mix panel input with
 * FrameStep calls, since answers reach the report as frames run. RunFrames polls g_llmStatus back
 * to idle, and Shot renders all three into a PNG for visual checks. TearDown clears the globals
 * before freeing the objects and unsets both variables, so no test sees another's server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <thread>

#include "assistant/ask_panel.h"
#include "assistant/assistant_commands.h"
#include "assistant/assistant_look.h"
#include "assistant/chat_client.h"
#include "assistant/report_panel.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "conversation_fixture.h"
#include "platform/clipboard.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/key_code.h"
#include "platform/pending_char.h"
#include "res/skin_images.h"
#include "shot_path.h"
#include "storage/workspace_header.h"
#include "stream_server.h"

namespace {

using analysistest::Case;

// The window and its two panels as the main view makes them.
class AssistantWindow : public analysistest::GridCases {
 protected:
  void SetUp() override {
    GridCases::SetUp();
    // The static outlives each test, so skin images are registered once per process and later
    // SetUps skip the call.
    static bool registered = false;
    if (!registered) RegisterSkinImages();
    registered = true;
    g_window.width = 1280;
    g_window.height = 800;
    g_workspaceHeader.skin = 2;
    ResetPanelStack(input_);
    // Cleared before building as well as in TearDown, so a conversation or request left by an
    // earlier test cannot leak into this one.
    ResetAssistantFloor();
    window = std::make_unique<CAssistantWindow>();
    // The globals are raw pointers to objects this fixture owns. TearDown must null them before
    // the unique_ptrs free what they point at.
    g_assistantWindow = window.get();
    window->Start();
    report = std::make_unique<CReportPanel>();
    g_reportPanel = report.get();
    ask = std::make_unique<CAskPanel>();
    g_askPanel = ask.get();
    OpenPanel(ASSISTANT);
    OpenPanel(ASSISTANT);
  }
  // The globals are nulled first, so nothing reaches a freed window or panel through them while
  // the objects are destroyed.
  void TearDown() override {
    g_askPanel = nullptr;
    g_reportPanel = nullptr;
    g_assistantWindow = nullptr;
    ask.reset();
    report.reset();
    window.reset();
    for (const char* name : {"TESSALY_CHAT_URL", "TESSALY_CHAT_KEY"}) unsetenv(name);
    ResetAssistantFloor();
    GridCases::TearDown();
  }
  // Clicks row r of the list.
  void PressRow(int r) {
    // Rows are 40 pixels tall from listTop, counted from the first row shown, and +15 lands inside
    // the row. For r = 2 with firstRow = 0, y is listTop + 95.
    const int y = window->listTop + 40 * (r - window->firstRow) + 15;
    window->OnMouse(input_, Click(window->left + 40, y));
  }
  // A press and its release at one point, as the release's frame shows it.
  static PointerFrame Click(int x, int y) { return {x, y, false, true, x, y}; }
  // Frames until the request has ended and been taken.
  void RunFrames() {
    // The poll is capped at 20000 rounds of about 1 ms each, so a hung request fails the assert
    // instead of stalling the suite.
    for (int i = 0; i < 20000 && g_llmStatus.load() != kLlmIdle; ++i) {
      window->FrameStep();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more frame after the status reaches idle, so the window has taken whatever the request
    // left before the test looks.
    window->FrameStep();
    ASSERT_EQ(g_llmStatus.load(), kLlmIdle);
  }
  // The window and both panels drawn on a dark ground.
  void DrawAll(IMAGE& frame) {
    frame.Reset(1280, 800, 0xff0b151b);
    // Drawing goes into frame until the target is set back to null, so later draws cannot land in
    // this local image.
    settarget(&frame);
    window->Draw();
    report->Draw();
    ask->Draw();
    settarget(nullptr);
  }
  void Shot(const char* name) {
    IMAGE frame(1280, 800);
    DrawAll(frame);
    EXPECT_EQ(savepng(&frame, ShotPath(std::string(name) + ".png").c_str()), kImageOk);
  }
  std::unique_ptr<CAssistantWindow> window;
  std::unique_ptr<CReportPanel> report;
  std::unique_ptr<CAskPanel> ask;
  InputState input_;
};

TEST_F(AssistantWindow, AQuestionFromTheAskPanelStreamsIntoTheReport) {
  // The second delta holds a JSON-escaped line break, which the report shows as a real newline.
  // The [DONE] event ends the stream.
  StreamServer server({.pieces = {Delta("你好！"), Delta("这是回答。\\n第二行") + "data: [DONE]\n\n"}});
  setenv("TESSALY_CHAT_URL", server.Base().c_str(), 1);
  setenv("TESSALY_CHAT_KEY", "k", 1);
  EXPECT_STREQ(g_assistantSlots[0].title, "助手 1");
  PressRow(0);
  EXPECT_EQ(window->selected, 0);
  EXPECT_EQ(g_openPanels.ids[0], ASK);
  // Keys arrive as raw bytes. The two high bytes together make one double-byte character.
  for (int c : {int{'h'}, int{'i'}, 0xC4, 0xE3}) ask->OnKey(input_, static_cast<KeyCode>(c));  // "hi你"
  ask->OnMouse(Click(ask->left + 520, ask->top + ask->height - 40));  // the send button
  // The send click only queues the request. This frame starts it, which is why the slot is WAITING
  // afterwards.
  window->FrameStep();
  EXPECT_EQ(g_assistantSlots[0].state, AssistantState::WAITING);
  // The question is kept with three trailing newlines. The server's copy below shows them sent as
  // three spaces after the UTF-8 text.
  EXPECT_STREQ(g_assistantSlots[0].question, "hi你\n\n\n");
  // While it runs the send button is disabled and a second send does nothing.
  ask->OnMouse(Click(ask->left + 520, ask->top + ask->height - 40));
  // The click while the request runs queued nothing.
  EXPECT_EQ(window->sendRequest, 0);
  EXPECT_EQ(ask->sendState, CAskPanel::SendState::kDisabled);
  RunFrames();
  EXPECT_EQ(g_assistantSlots[0].state, AssistantState::ANSWERED);
  // The streamed answer carries the same three-newline tail as the question.
  EXPECT_EQ(report->editor->Text(), "你好！这是回答。\n第二行\n\n\n");
  EXPECT_NE(server.Request().find(GbkToUtf8("hi你   ")), std::string::npos);
  Shot("assistant_answer");
}

TEST_F(AssistantWindow, OtherSelectionStopsTheCarryAndDeletionEndsIt) {
  // With gate 1 the server holds back the second piece until Open, which keeps the request
  // streaming while the selection changes.
  StreamServer server({.pieces = {Delta("一"), Delta("二") + "data: [DONE]\n\n"}, .gate = 1});
  setenv("TESSALY_CHAT_URL", server.Base().c_str(), 1);
  setenv("TESSALY_CHAT_KEY", "k", 1);
  // A second conversation gives the list a row 1 to move to. The first slot already exists from
  // Start.
  window->NewSession(kNewFreeChat, "Chat", "", NodeRef{-1, -1, 0, 0});
  PressRow(0);
  ASSERT_TRUE(window->StartRequest(0, true, true));
  // Only one request runs at a time, so starting one for the other conversation is refused.
  EXPECT_FALSE(window->StartRequest(1, true, true));
  for (int i = 0; i < 20000 && g_llmStatus.load() != kLlmStreaming; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  PressRow(1);  // the other conversation: its (empty) answer stays shown
  window->FrameStep();
  EXPECT_EQ(report->editor->Text(), "\n\n\n");
  // Once released, the rest of the stream still completes conversation 0's answer in its slot. The
  // report keeps the selected, empty conversation.
  server.Open();
  RunFrames();
  EXPECT_EQ(report->editor->Text(), "\n\n\n");
  {
    // The answer is read under g_answerLock because the request thread writes it.
    std::lock_guard lock(g_answerLock);
    EXPECT_EQ(g_assistantSlots[0].answer, "一二");
  }
  // No conversations at all: the list and its thumb still lay out.
  window->DeleteSession(1);
  window->DeleteSession(0);
  window->Layout();
  // With no rows the thumb fills the whole track, listHeight less 80, but never drops below 1
  // pixel.
  EXPECT_EQ(window->thumbHeight, std::max(1, window->listHeight - 80));
  // Scrolling up on an empty list leaves firstRow at 0.
  window->Scroll(-120);
  EXPECT_EQ(window->firstRow, 0);
}

TEST_F(AssistantWindow, DeletingTheSelectedConversationRebindsToTheFirst) {
  window->NewSession(kNewFreeChat, "Chat", "", NodeRef{-1, -1, 0, 0});
  window->NewSession(kNewFreeChat, "Chat", "", NodeRef{-1, -1, 0, 0});
  std::strcpy(g_assistantSlots[0].question, "first");
  // Row 2 is the third conversation: the one from Start plus the two made above.
  PressRow(2);
  ask->OnKey(input_, static_cast<KeyCode>('x'));
  // Deleting the selected conversation with text typed into the ask panel closes that panel first,
  // and the selection falls back to row 0.
  DeleteAssistantConversation(input_, 2);
  EXPECT_EQ(g_assistantSlotCount, 2);
  EXPECT_EQ(window->selected, 0);
  // -9999 is what FindOpenPanel gives for a panel that is not open.
  EXPECT_EQ(FindOpenPanel(ASK), -9999);  // closed first, as Esc does
  // Deleting another conversation while the panels are open binds them to 0.
  PressRow(1);
  // Deleting row 0 while row 1 is open shifts row 1 down to index 0, so the selection and the ask
  // editor follow it to index 0.
  DeleteAssistantConversation(input_, 0);
  EXPECT_EQ(window->selected, 0);
  EXPECT_GE(FindOpenPanel(ASK), 0);
  EXPECT_EQ(ask->editor->ConversationId(), g_assistantSlots[0].id);
  // The report's current text goes to the clipboard unchanged.
  CopyReportAnswer();
  std::string copied;
  EXPECT_TRUE(ClipboardGetText(&copied));
  EXPECT_EQ(copied, report->editor->Text());
}

TEST_F(AssistantWindow, ThumbAndLayout) {
  // Eleven new sessions plus the one from Start make 12 rows.
  for (int i = 1; i < 12; ++i) window->NewSession(kNewFreeChat, "Chat", "", NodeRef{-1, -1, 0, 0});
  g_window.height = 569;  // height 360: 7 rows of 40 in the list
  window->Layout();
  ASSERT_EQ(window->visibleRows, 7);
  const double track = window->listHeight - 80;
  // The thumb is the track scaled by the share of rows shown, 7 of 12.
  EXPECT_DOUBLE_EQ(window->thumbHeight, track * 7 / 12);
  report->Layout();
  ask->Layout();
  // The report takes 66 percent of the window height, truncated. The ask panel takes the rest less
  // a 5-pixel gap.
  EXPECT_EQ(report->height, static_cast<int>(window->height * 0.66));
  EXPECT_EQ(ask->height, window->height - report->height - 5);
}

TEST_F(AssistantWindow, TableScreenshot) {
  CaseRecord& a = Add(Case(0), 3, NODE_EVENT, STATUS_GOOD, "项目启动");
  CaseRecord& b = Add(Case(1), 2, NODE_PERSON, STATUS_NONE, "张三");
  Add(Case(2), 1, NODE_OBJECT, STATUS_SERIOUS, "设备");
  Link(a, Case(1), 1);
  Link(a, Case(2));
  Link(b, Case(0), 1);
  // Slot 0 already exists, so the case session lands at index 1. Its table is built from the
  // linked cases above when the session is made.
  ASSERT_EQ(window->NewSession(kNewCaseSession, "项目启动", "", Case(0)), 1);
  PressRow(1);
  report->view = CReportPanel::View::kTable;
  // Not answered yet: the table area stays empty.
  IMAGE before(1280, 800);
  settarget(&before);
  report->Draw();
  settarget(nullptr);
  const int cellX = report->left + 5 + 20 + 1, cellY = report->top + 35 + 20;
  EXPECT_EQ(getpixel(cellX, cellY, &before), CurrentAssistantLook().panel);
  // Only the state changes here, with no request run, so the table drawn afterwards is the one
  // built at creation.
  g_assistantSlots[1].state = AssistantState::ANSWERED;
  Shot("assistant_table");
  IMAGE after(1280, 800);
  settarget(&after);
  report->Draw();
  settarget(nullptr);
  EXPECT_EQ(getpixel(cellX, cellY, &after), CurrentAssistantLook().tableGrid);
}

// Each shown tab of the window and its two panels carries its marker (the
// shown-tab line under it); a tab that is neither shown nor hovered has
// none. In both skins.
TEST_F(AssistantWindow, ShownTabsCarryTheirMarkers) {
  for (int skin : {2, 3}) {
    SCOPED_TRACE(skin);
    g_workspaceHeader.skin = static_cast<uint8_t>(skin);
    // Images are rebuilt after the skin changes. Otherwise the panels would draw with the previous
    // skin's tab images.
    window->RebuildImages();
    report->RebuildImages();
    ask->RebuildImages();
    IMAGE frame(1280, 800);
    DrawAll(frame);
    const AssistantLook& look = CurrentAssistantLook();
    // A pixel counts as plain when it matches the strip, the panel or any of the three tab
    // colours.
    auto plain = [&](int x, int y) {
      const color_t c = getpixel(x, y, &frame);
      return c == look.strip || c == look.panel || c == look.tab[0] || c == look.tab[1] || c == look.tab[2];
    };
    // (x, y, width) of each tab and whether it is shown.
    const struct {
      int x, y, w;
      bool shown;
    } tabs[] = {
        {window->left + 12, window->top + 18, window->tabWidth, true},
        {report->TabX(0), report->top + 18, report->tabWidth[0], true},
        {report->TabX(1), report->top + 18, report->tabWidth[1], false},
        {ask->left + 12, ask->top + 18, ask->tabWidth, true},
    };
    for (const auto& t : tabs) {
      SCOPED_TRACE(t.x);
      // The probe is at the middle of the tab, 24 pixels below its top. A shown tab must put a
      // non-plain pixel there, and the hidden report tab must not.
      EXPECT_EQ(plain(t.x + t.w / 2, t.y + 24), !t.shown);
    }
    Shot(skin == 2 ? "assistant_tabs_stars" : "assistant_tabs_white");
  }
  // Skin 2 is put back, as SetUp sets it.
  g_workspaceHeader.skin = 2;
}

}  // namespace
