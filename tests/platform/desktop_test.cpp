#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>

#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/input.h"
#include "platform/opener.h"
#include "platform/window.h"
#include "temp_folder.h"

namespace {

// A scripted sequence through the headless window: what the frame loop of
// the program sees, in the order it sees it.
// Composed frames keep to their pace in real time too, as on the desktop:
// over the time they took, no more frames than the rate allows.
TEST(HeadlessWindow, ComposedFramesKeepToTheirPace) {
  initgraph(64, 48, 25);
  static uint32_t pixel = 0xFF123456;
  SetWindowFrameSource([] { return FramePixels{&pixel, 1, 1, 1}; });
  delay_fps(30);
  const uint32_t composed = headless_window::Get().framesComposed;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 12; ++i) delay_fps(30);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint32_t made = headless_window::Get().framesComposed - composed;
  EXPECT_EQ(made, 12u);
  EXPECT_LE(made, 1 + seconds * 30) << seconds << " s";
  SetWindowFrameSource(nullptr);
  closegraph();
}

TEST(HeadlessWindow, CreatesPacesAndReportsState) {
  ASSERT_STREQ(std::getenv("TESSALY_VIDEO"), "headless");
  headless_window::SetScreen(1600, 900, ScreenRect{0, 0, 1600, 860});
  ScreenRect work = GetWorkArea();
  EXPECT_EQ(work.bottom, 860);

  setinitmode(INIT_NOBORDER | INIT_RENDERMANUAL | INIT_NOFORCEEXIT, 250, 105);
  initgraph(1100, 690, 25);
  WindowHandle first = getHWnd();
  ASSERT_NE(first, 0u);
  setcaption("起始页 - Tessaly");
  auto st = headless_window::Get();
  EXPECT_EQ(st.x, 250);
  EXPECT_EQ(st.width, 1100);
  EXPECT_EQ(st.caption, "起始页 - Tessaly");
  EXPECT_TRUE(is_run());
  EXPECT_EQ(GetForegroundWindow(), first);

  // Pacing: 30 frames at 30 fps take one second of the virtual clock.
  static uint32_t pixels[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
  SetWindowFrameSource([] { return FramePixels{pixels, 2, 2, 2}; });
  uint32_t t0 = FrameClock();
  for (int i = 0; i < 30; ++i) delay_fps(30);
  EXPECT_NEAR(static_cast<double>(FrameClock() - t0), 1000.0, 1.0);
  EXPECT_EQ(headless_window::LastFrame()[3], 0xFFAABBCCu);
  delay_fps(1000);  // clamped to 240
  delay_fps(1);     // clamped to 6
  EXPECT_NEAR(static_cast<double>(FrameClock() - t0), 1000.0 + 1000.0 / 240 + 1000.0 / 6, 1.0);

  // A frame not composed again keeps the picture and the pace: nothing is
  // handed over, the frame still counts and takes its (real) time.
  const uint32_t composed = headless_window::Get().framesComposed;
  const uint32_t shown = headless_window::Get().framesShown;
  pixels[3] = 0xFF000000;
  t0 = FrameClock();
  for (int i = 0; i < 3; ++i) delay_fps(240, false);
  EXPECT_NEAR(static_cast<double>(FrameClock() - t0), 3000.0 / 240, 1.0);
  EXPECT_EQ(headless_window::LastFrame()[3], 0xFFAABBCCu);
  EXPECT_EQ(headless_window::Get().framesComposed, composed);
  EXPECT_EQ(headless_window::Get().framesShown, shown + 3);
  pixels[3] = 0xFFAABBCC;

  // Redraw requests: any thread raises one, the frame loop takes it once.
  TakeRedrawRequest();
  EXPECT_FALSE(TakeRedrawRequest());
  std::thread([] { RequestRedraw(); }).join();
  EXPECT_TRUE(TakeRedrawRequest());
  EXPECT_FALSE(TakeRedrawRequest());

  ShowWindow(first, SW_SHOWMINIMIZED);
  EXPECT_TRUE(IsIconic(first));
  ShowWindow(first, SW_RESTORE);
  EXPECT_FALSE(IsIconic(first));
  EXPECT_TRUE(SetWindowPos(first, 10, 20));
  movewindow(30, 40);
  int x = 0, y = 0;
  GetWindowPosition(&x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);

  // Re-creation gives a new window; calls with the old handle do nothing.
  setinitmode(25, 0, 0);
  initgraph(1600, 860, 25);
  WindowHandle second = getHWnd();
  EXPECT_NE(second, first);
  EXPECT_FALSE(SetWindowPos(first, 5, 5));
  EXPECT_EQ(headless_window::Get().height, 860);

  headless_window::SetForeground(false);
  EXPECT_EQ(GetForegroundWindow(), 0u);
  headless_window::SetForeground(true);
  headless_window::CloseByUser();
  EXPECT_FALSE(is_run());
  closegraph();
  EXPECT_EQ(getHWnd(), 0u);
}

TEST(HeadlessWindow, WorkAreaSizeIsTheUsableBoundsOfTheDisplay) {
  headless_window::SetScreen(1920, 1080, ScreenRect{65, 24, 1920, 1080});
  int32_t width = 0, height = 0;
  GetWorkAreaSize(&width, &height);
  EXPECT_EQ(width, 1855);
  EXPECT_EQ(height, 1056);
  GetWorkAreaSize(nullptr, &height);
}

TEST(HeadlessInput, KeysTextClicksAndWheelArriveInOrder) {
  initgraph(800, 600, 25);
  input::KeyDown(VK_CONTROL);
  input::KeyDown('1');
  EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
  EXPECT_TRUE(keystate('1'));
  input::KeyUp('1');
  input::Text("中a");  // D6 D0 'a'
  input::Char(13);

  std::vector<key_msg> keys;
  while (kbmsg()) keys.push_back(getkey());
  ASSERT_EQ(keys.size(), 7u);
  EXPECT_EQ(keys[0].msg, key_msg_down);
  EXPECT_EQ(keys[0].key, VK_CONTROL);
  EXPECT_EQ(keys[2].msg, key_msg_up);
  EXPECT_EQ(keys[3].key, 0xD6);
  EXPECT_EQ(keys[3].msg, key_msg_char);
  EXPECT_EQ(keys[4].key, 0xD0);
  EXPECT_EQ(keys[5].key, 'a');
  EXPECT_EQ(keys[6].key, 13);
  EXPECT_EQ(getkey().msg, 0);  // nothing left

  // Key state is valid only while the window has the focus.
  headless_window::SetForeground(false);
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
  headless_window::SetForeground(true);
  EXPECT_EQ(keystate(VK_CONTROL), 0);  // released while away

  // A quick second press arrives as a press of its own (the program times
  // double clicks itself).
  input::MouseButton(10, 20, mouse_flag_left, true);
  input::MouseMove(15, 25);
  input::MouseButton(15, 25, mouse_flag_left, false);
  input::MouseButton(15, 25, mouse_flag_left, true);
  input::MouseButton(15, 25, mouse_flag_left, false);
  input::MouseButton(16, 26, mouse_flag_right, true);
  input::MouseWheel(16, 26, -240);
  std::vector<mouse_msg> mice;
  while (mousemsg()) mice.push_back(getmouse());
  ASSERT_EQ(mice.size(), 7u);
  EXPECT_TRUE(mice[0].is_down() && mice[0].is_left());
  EXPECT_TRUE(mice[1].is_move() && mice[1].is_left());  // dragging with the left button
  EXPECT_TRUE(mice[2].is_up());
  EXPECT_TRUE(mice[3].is_down() && mice[3].is_left());
  EXPECT_TRUE(mice[5].is_down() && mice[5].is_right());
  EXPECT_TRUE(mice[6].is_wheel());
  EXPECT_EQ(mice[6].wheel, -240);
  int x = 0, y = 0;
  mousepos(&x, &y);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 26);

  // A new window starts with empty queues.
  input::Char('x');
  initgraph(800, 600, 25);
  EXPECT_FALSE(kbmsg());
  closegraph();
}

TEST(HeadlessDesktop, ClipboardHoldsOneKindAtATime) {
  ASSERT_TRUE(ClipboardSetText("剪贴板"));
  std::string text;
  EXPECT_TRUE(ClipboardGetText(&text));
  EXPECT_EQ(text, "剪贴板");
  EXPECT_EQ(ClipboardKinds(), kClipboardText);

  clipboard_memory::SetFiles({"/tmp/a.jpg", "/tmp/b"}, kDropMove);
  EXPECT_EQ(ClipboardKinds(), kClipboardFiles);
  EXPECT_FALSE(ClipboardGetText(&text));
  ClipboardData data;
  EXPECT_TRUE(ClipboardRead(kClipboardText | kClipboardFiles, &data));
  EXPECT_EQ(data.kind, kClipboardFiles);
  EXPECT_EQ(data.files.size(), 2u);
  EXPECT_EQ(data.dropEffect, kDropMove);

  ASSERT_TRUE(ClipboardSetImagePng("\x89PNG"));
  EXPECT_FALSE(ClipboardRead(kClipboardText, &data));
  EXPECT_TRUE(ClipboardRead(kClipboardText | kClipboardImage, &data));
  EXPECT_EQ(data.png, "\x89PNG");
  EXPECT_EQ(ClipboardKinds(), kClipboardImage);
  clipboard_memory::Clear();
  EXPECT_EQ(ClipboardKinds(), 0u);
}

TEST(Clipboard, ParsesFileListsFromFileManagers) {
  // gnome's marker line, percent escapes, a host part, CRLF, comments and
  // other schemes skipped.
  auto paths = ParseUriList(
      "copy\nfile:///home/u/My%20File.txt\r\n# comment\nfile://localhost/tmp/%E4%B8%AD.png\n"
      "http://example.com/x\nfile:///bad%00name\n");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], "/home/u/My File.txt");
  EXPECT_EQ(paths[1], "/tmp/中.png");
}

TEST(HeadlessDesktop, DialogsAnswerFromTheQueueAndKeepTheRequest) {
  file_dialog_memory::TakeRequests();
  file_dialog_memory::PushAnswer(std::string("/w/计划.tqs"));
  file_dialog_memory::PushAnswer(std::nullopt);
  FileDialogRequest open;
  open.title = "读取「工作区」...";
  open.filters = {{"「工作区」文件(*.tqs)", "*.tqs"}, {"All Files(*.*)", "*.*"}};
  EXPECT_EQ(RunFileDialog(open), std::optional<std::string>("/w/计划.tqs"));
  EXPECT_EQ(RunFileDialog(open), std::nullopt);  // cancelled
  EXPECT_EQ(RunFileDialog(open), std::nullopt);  // nothing queued: cancelled too
  auto requests = file_dialog_memory::TakeRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].title, "读取「工作区」...");
}

TEST(HeadlessDesktop, OpenerTakesWebLinksAndPlainFilesOnly) {
  TempFolder folder("tessaly-open");
  const std::string& dir = folder.path();
  std::string doc = folder / "note.txt";
  std::string tool = folder / "tool.sh";
  std::string groupTool = folder / "group.sh";  // runnable by the group only
  std::string otherTool = folder / "other.sh";  // by others only
  std::ofstream(doc) << "x";
  for (const std::string& t : {tool, groupTool, otherTool}) std::ofstream(t) << "#!/bin/sh\n";
  ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(groupTool.c_str(), 0654), 0);
  ASSERT_EQ(::chmod(otherTool.c_str(), 0645), 0);

  opener_memory::TakeOpened();
  struct Case {
    std::string target;
    bool opened;
  } cases[] = {
      {"https://example.com/a?b=c", true},
      {"HTTP://example.com", true},
      {doc, true},
      {tool, false},                       // executable
      {groupTool, false},
      {otherTool, false},
      {dir, false},                        // a folder
      {"file:///etc/passwd", false},       // other schemes
      {"javascript:alert(1)", false},
      {"https://a b", false},              // space inside a link
      {"-h", false},                       // never an option
      {folder / "none", false},            // missing
  };
  for (const auto& c : cases) EXPECT_EQ(OpenWithDesktop(c.target), c.opened) << c.target;
  auto opened = opener_memory::TakeOpened();
  EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
