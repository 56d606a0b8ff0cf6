// The modal notice through the frame loop: raised from the board floor's
// hook, drawn above everything in both skins, holding the keyboard and the
// mouse until Enter, Esc or its button closes it.
#include <functional>
#include <vector>

#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/key_code.h"
#include "shell/view/user_notice.h"

namespace {

class UserNoticeTest : public MainViewTest {
 protected:
  void SetUp() override {
    MainViewTest::SetUp();
    g_mainWindow = getHWnd();
  }
  void TearDown() override {
    input::Reset();
    MainViewTest::TearDown();
  }

  static void RunFrames(int frames) {
    g_appState = RUNNING;
    EXPECT_EQ(RunFramesWhile([frames](int frame) { return frame + 1 < frames; }), 0);
  }
  // What a worker does: the notice reaches the main thread as a task.
  static void RaiseFromWorker(const char* text) {
    PostMainThreadTask([text] { ShowUserNotice(text); });
  }
};

TEST_F(UserNoticeTest, KeysAreTheNoticesUntilEnterOrEscClosesIt) {
  RaiseFromWorker("保存失败：第一条");
  RaiseFromWorker("保存失败：第二条");
  RunFrames(1);
  ASSERT_TRUE(NoticeShown());
  EXPECT_EQ(NoticeText(), "保存失败：第一条");

  // Ctrl+F would show the search panel.
  input::Char(6);
  input::KeyDown(VK_PRIOR);
  RunFrames(2);
  EXPECT_EQ(PanelIsOpen(SEARCH), 0);
  EXPECT_FALSE(kbmsg());

  // Enter closes the first (its character reaches no editor), Esc the second.
  input::KeyDown(VK_RETURN);
  input::Char(13);
  RunFrames(1);
  EXPECT_EQ(NoticeText(), "保存失败：第二条");
  input::KeyDown(VK_ESCAPE);
  RunFrames(1);
  EXPECT_FALSE(NoticeShown());
  EXPECT_EQ(PanelIsOpen(SEARCH), 0);

  // Keys reach the board again.
  input::Char(6);
  RunFrames(1);
  EXPECT_EQ(PanelIsOpen(SEARCH), 1);
}

// A held Enter answers the notice it was pressed for: its repeats leave the
// next notice shown, unread as it is.
TEST_F(UserNoticeTest, AHeldEnterAnswersOneNotice) {
  RaiseFromWorker("保存失败：第一条");
  RaiseFromWorker("保存失败：第二条");
  RunFrames(1);
  input::KeyDown(VK_RETURN);
  input::Char(kKeyEnter);
  RunFrames(1);
  ASSERT_EQ(NoticeText(), "保存失败：第二条");
  for (int i = 0; i < 3; ++i) {
    input::KeyDown(VK_RETURN, true);
    input::Char(kKeyEnter, true);
    RunFrames(1);
  }
  EXPECT_EQ(NoticeText(), "保存失败：第二条");
  input::KeyUp(VK_RETURN);
  input::KeyDown(VK_RETURN);
  RunFrames(1);
  EXPECT_FALSE(NoticeShown());
}

TEST_F(UserNoticeTest, OnlyAClickOnItsButtonClosesIt) {
  ShowNotice("保存失败：点击");
  const Rect button = CurrentNoticeLayout().button;
  const int x = button.x + button.w / 2, y = button.y + button.h / 2;
  input::MouseButton(button.x - 40, y, mouse_flag_left, true);  // beside the button
  input::MouseButton(button.x - 40, y, mouse_flag_left, false);
  RunFrames(1);
  EXPECT_TRUE(NoticeShown());
  // A press that began elsewhere and is released on the button is no click.
  input::MouseButton(10, 10, mouse_flag_left, true);
  RunFrames(1);
  input::MouseButton(x, y, mouse_flag_left, false);
  RunFrames(1);
  EXPECT_TRUE(NoticeShown());
  input::MouseButton(x, y, mouse_flag_left, true);
  input::MouseButton(x, y, mouse_flag_left, false);
  RunFrames(1);
  EXPECT_FALSE(NoticeShown());
}

TEST_F(UserNoticeTest, DrawnAboveEverythingInBothSkins) {
  const struct {
    int skin;
    color_t fill;
    const char* file;
  } skins[] = {{SKIN_WHITE, 0xFFFAFAFAu, "notice_white.png"},
               {SKIN_BLACK, 0xFF2B2C2Eu, "notice_black.png"}};
  for (const auto& s : skins) {
    SetSkin(s.skin);
    ClearNotices();
    ShowNotice("保存失败：「会议记录」的正文文件无法写入（磁盘已满或只读）。修改仍保留在程序中，"
               "可以写入时会自动再次保存。");
    RunFrames(1);
    // Long text wraps onto more lines inside the box; the box is centred.
    const NoticeLayout layout = CurrentNoticeLayout();
    NoticeLayout oneLine;
    oneLine.Relayout(kWidth, kHeight, 1);
    EXPECT_GT(layout.box.h, oneLine.box.h);
    EXPECT_EQ(layout.box.x, (kWidth - layout.box.w) / 2);
    EXPECT_EQ(Pixel(layout.box.x + 3, layout.box.y + 3), s.fill) << s.file;
    EXPECT_EQ(Pixel(layout.box.right() - 3, layout.box.bottom() - 3), s.fill) << s.file;
    EXPECT_NE(Pixel(layout.button.x + 3, layout.button.y + 3), s.fill) << s.file;
    SaveFrame(s.file);
  }
}

// A question: two buttons side by side in either skin; Esc and a stray
// Enter take the second (safe) answer, the arrow keys move the focus, and a
// click answers with the button clicked.
TEST_F(UserNoticeTest, AQuestionIsAnsweredByEitherButtonOrTheKeys) {
  int answered = -1;
  auto ask = [&answered] {
    ShowQuestion("有卡片的修改仍无法写入工作区。", NoticeAnswer{"仍然退出", [&answered] { answered = 0; }},
                 NoticeAnswer{"返回", [&answered] { answered = 1; }});
  };
  const struct {
    int skin;
    color_t fill;
    const char* file;
  } skins[] = {{SKIN_WHITE, 0xFFFAFAFAu, "question_white.png"},
               {SKIN_BLACK, 0xFF2B2C2Eu, "question_black.png"}};
  for (const auto& s : skins) {
    SetSkin(s.skin);
    ClearNotices();
    ask();
    RunFrames(1);
    const NoticeLayout layout = CurrentNoticeLayout();
    EXPECT_EQ(layout.second.y, layout.button.y);
    EXPECT_GT(layout.second.x, layout.button.right());
    EXPECT_EQ(Pixel(layout.box.x + 3, layout.box.y + 3), s.fill) << s.file;
    for (const Rect& b : {layout.button, layout.second})
      EXPECT_NE(Pixel(b.x + 3, b.y + 3), s.fill) << s.file;
    SaveFrame(s.file);
  }
  ClearNotices();

  const struct {
    const char* name;
    std::function<void()> act;
    int answer;
  } ways[] = {
      {"Esc", [] { input::KeyDown(VK_ESCAPE); }, 1},
      {"Enter", [] { input::KeyDown(VK_RETURN); }, 1},
      {"Right, Enter", [] { input::KeyDown(VK_RIGHT); input::KeyDown(VK_RETURN); }, 0},
      {"Tab, Tab, Enter", [] { input::KeyDown(VK_TAB); input::KeyDown(VK_TAB); input::KeyDown(VK_RETURN); }, 1},
      {"click on the first",
       [] {
         const Rect b = CurrentNoticeLayout().button;
         input::MouseButton(b.x + 5, b.y + 5, mouse_flag_left, true);
         input::MouseButton(b.x + 5, b.y + 5, mouse_flag_left, false);
       },
       0},
      {"click on the second",
       [] {
         const Rect b = CurrentNoticeLayout().second;
         input::MouseButton(b.x + 5, b.y + 5, mouse_flag_left, true);
         input::MouseButton(b.x + 5, b.y + 5, mouse_flag_left, false);
       },
       1},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    answered = -1;
    ask();
    RunFrames(1);
    way.act();
    RunFrames(1);
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(answered, way.answer);
  }
}

}  // namespace
