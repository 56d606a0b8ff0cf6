// The clipboard on a virtual X server with the real window and frame loop:
// copy and paste in a card body and in a box while this program owns the
// clipboard, the right-click menu, another program's pictures and file lists
// read through xclip, a paste that waits for another program, protocol
// errors that must not end the program, and a quiet start. Skipped where Xvfb
// or xclip is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view_hooks.h"
#include "board/cases/autosave_sync.h"
#include "board/cases/case_clipboard.h"
#include "board/state/input_state.h"
#include "commands_fixture.h"
#include "desktop_session.h"
#include "frame_steps.h"
#include "platform/clipboard.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/key_code.h"
#include "platform/process.h"
#include "shell/entry/animation_mode.h"
#include "storage/store_writer.h"
#include "virtual_display.h"
#include "x_requests.h"

namespace {

// Another program takes the clipboard with `data` as `target`; xclip stays
// behind to serve it.
void OfferFromAnotherProgram(const char* target, const std::string& data) {
  ASSERT_EQ(RunProcess("xclip", {"-selection", "clipboard", "-t", target, "-i"}, &data, nullptr, 5000), 0);
}

// What ClipboardReadLater hands back, waited for while frames run.
ClipboardData ReadLater(uint32_t wanted) {
  auto answer = std::make_shared<std::promise<ClipboardData>>();
  std::future<ClipboardData> future = answer->get_future();
  ClipboardReadLater(wanted, [answer](ClipboardData data) { answer->set_value(std::move(data)); });
  EXPECT_TRUE(FramesUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  return future.valid() ? future.get() : ClipboardData{};
}

class DesktopClipboardTest : public CommandsTest, public FrameSteps {
 protected:
  DesktopClipboardTest() { caseY_ = 200; }  // below the tool bar
  void PrepareHeader() override {
    CommandsTest::PrepareHeader();
    HideSidePanels();
  }
  void SetUp() override {
    if (!g_desktopServer) GTEST_SKIP() << "Xvfb or xclip is not installed";
    CommandsTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
    g_animationMode = ANIM_NONE;
  }
  void TearDown() override {
    if (!g_desktopServer) return;
    input::Reset();
    CommandsTest::TearDown();
  }

  // Opens card 0's body page and puts the caret in it by a click.
  void FocusBody() {
    RecordOf(0).page = kPageBody;
    LayoutCaseBody(Card(0), -1);
    Frames();
    const int x = Card(0).bodyOriginX + 3, y = Card(0).bodyOriginY + 3;
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
    ASSERT_EQ(Input().focusRegion, CardRegion(0));
  }
  static void Type(const std::string& bytes) {
    for (unsigned char c : bytes) {
      input::Char(c);
      Frames();
    }
  }
  static std::string BodyText() { return GetCaseBody(NodeRef{0, 0, 0, 0})->text; }
  // The body as its file holds it now.
  static std::string BodyOnDisk() {
    const ObjectKey key = RecordOf(0).ownKey;
    std::string path, saved;
    EXPECT_EQ(ObjectKeyToPath(key.kind, &path, &key, 1), kPathBuilt);
    FinishStoreWrites();
    EXPECT_TRUE(ReadWholeFile(path, &saved));
    return saved.substr(0, saved.find('\0'));
  }
};

TEST_F(DesktopClipboardTest, CopyAndPasteInABodyAndABoxWhileWeOwnTheClipboard) {
  FocusBody();
  Type("ab");
  Type("\x01\x03");  // Ctrl+A, Ctrl+C: the program now owns the clipboard
  EXPECT_TRUE(ClipboardAtHand());
  std::string held;
  ASSERT_TRUE(ClipboardGetText(&held));
  EXPECT_EQ(held.substr(0, 2), "ab");
  Type("\x16\x16");  // Ctrl+V twice: the selection replaced, then once more
  const std::string body = BodyText();
  EXPECT_EQ(body.substr(0, 2), "ab");
  EXPECT_NE(body.find("ab", 2), std::string::npos) << body;

  // The right-click menu offers the paste without asking anyone.
  Input().hoverRegion = CardRegion(0);
  OpenAutoMenu(CardRegion(0), Card(0).bodyOriginX + 20, Card(0).bodyOriginY + 3);
  ASSERT_TRUE(AutoMenuShown());
  EXPECT_NE(Rows().find("15p"), std::string::npos) << Rows();
  Menu().Close(Input());

  // Ctrl+A, Ctrl+C in a box's field, then pasted into the body.
  OpenBox(BOX_NEW_BOARD, -1, -1);
  for (int c : {int{'x'}, int{'y'}, 1, 3}) NewBoxOnKey(Input(), static_cast<KeyCode>(c));
  NewBoxOnKey(Input(), kKeyEsc);
  Frames();
  ASSERT_TRUE(ClipboardGetText(&held));
  EXPECT_EQ(held, "xy");
  FocusBody();
  Type("\x16");
  EXPECT_NE(BodyText().find("xy"), std::string::npos);

  // Another program reads what we hold; the frames serve it.
  auto read = std::async(std::launch::async, [] {
    std::string out;
    RunProcess("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}, nullptr, &out, 5000);
    return out;
  });
  ASSERT_TRUE(FramesUntil([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(read.get(), "xy");

  Frames(5);
  g_appState = RUNNING;  // as the autosave finds it while the program runs
  AutosavePass();
  EXPECT_EQ(BodyOnDisk(), BodyText());
  EXPECT_NE(BodyOnDisk().find("xy"), std::string::npos);
}

TEST_F(DesktopClipboardTest, AnotherProgramsPicturesAndFileListsAreReadOnAWorker) {
  IMAGE picture(2, 2);
  putpixel(1, 1, 0xFF00FF00, &picture);
  const std::vector<uint8_t> encoded = EncodeImage(picture, ImageFileFormat::kPng);
  const std::string png(encoded.begin(), encoded.end());
  OfferFromAnotherProgram("image/png", png);
  ASSERT_TRUE(FramesUntil([] { return ClipboardKinds() == kClipboardImage; }));
  EXPECT_FALSE(ClipboardAtHand());
  EXPECT_EQ(PeekClipboardKind(), kClipboardKindImage);
  ClipboardData data = ReadLater(kClipboardText | kClipboardImage | kClipboardFiles);
  EXPECT_EQ(data.kind, kClipboardImage);
  EXPECT_EQ(data.png, png);
  EXPECT_FALSE(ReadLater(kClipboardText).kind);  // text only: nothing

  struct ListCase {
    const char* target;
    const char* list;
    uint32_t effect;
  } lists[] = {{"x-special/gnome-copied-files", "cut\nfile:///tmp/a%20b.txt", kDropMove},
               {"x-special/gnome-copied-files", "copy\nfile:///tmp/a%20b.txt", kDropCopy},
               {"text/uri-list", "file:///tmp/a%20b.txt\r\n", kDropCopy}};
  for (const ListCase& c : lists) {
    SCOPED_TRACE(c.list);
    OfferFromAnotherProgram(c.target, c.list);
    ASSERT_TRUE(FramesUntil([] { return ClipboardKinds() == kClipboardFiles; }));
    data = ReadLater(kClipboardText | kClipboardImage | kClipboardFiles);
    EXPECT_EQ(data.kind, kClipboardFiles);
    EXPECT_EQ(data.files, std::vector<std::string>{"/tmp/a b.txt"});
    EXPECT_EQ(data.dropEffect, c.effect);
    std::string text;
    EXPECT_FALSE(ClipboardGetText(&text));  // the paths are not offered as text
  }

  // Text of another program comes at once; our own copy answers after it.
  OfferFromAnotherProgram("UTF8_STRING", GbkToUtf8("别处"));
  ASSERT_TRUE(FramesUntil([] { return ClipboardKinds() == kClipboardText; }));
  std::string text;
  ASSERT_TRUE(ClipboardGetText(&text));
  EXPECT_EQ(text, "别处");
  ASSERT_TRUE(ClipboardSetText("我的"));
  EXPECT_TRUE(ClipboardAtHand());
  EXPECT_EQ(ClipboardKinds(), kClipboardText);
  ASSERT_TRUE(ClipboardGetText(&text));
  EXPECT_EQ(text, "我的");
}

TEST_F(DesktopClipboardTest, APasteFromAnotherProgramSavesFirstAndLandsWhenTheAnswerComes) {
  FocusBody();
  Type("zz");
  OfferFromAnotherProgram("text/uri-list", "file:///tmp/notes.txt\n");
  ASSERT_TRUE(FramesUntil([] { return ClipboardKinds() == kClipboardFiles; }));
  EXPECT_EQ(BodyOnDisk().find("zz"), std::string::npos);
  Type("\x16");
  // The typed text reached the disk before anyone was asked.
  EXPECT_EQ(BodyOnDisk().substr(0, 2), "zz");
  ASSERT_TRUE(FramesUntil([] { return BodyText().find("**fle:") != std::string::npos; }));
  EXPECT_EQ(BodyText().substr(0, 2), "zz");
}

// A plain test: the window opens here, after standard error is captured.
TEST(DesktopStart, StartsQuietlyAndSurvivesErrorsOnForeignWindows) {
  if (!g_desktopServer) GTEST_SKIP() << "Xvfb or xclip is not installed";
  ASSERT_TRUE(ClearClipboardOwner());  // nobody owns the clipboard at the start

  testing::internal::CaptureStderr();
  initgraph(800, 600, 25);
  for (int i = 0; i < 10; ++i) delay_fps(60);
  // What the menu and a paste ask first.
  EXPECT_EQ(PeekClipboardKind(), kClipboardKindNone);
  EXPECT_EQ(GetClipboardContent(0).kind, kClipboardKindNone);
  for (int i = 0; i < 10; ++i) delay_fps(60);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A request on a window that is gone, as when a reader of our clipboard
  // vanished before its answer: logged, and the program goes on.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ChangePropertyOfAGoneWindow());
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("X error ignored: BadWindow"), std::string::npos) << logged;
  for (int i = 0; i < 3; ++i) delay_fps(60);
  EXPECT_TRUE(is_run());
  closegraph();
}

}  // namespace

int main(int argc, char** argv) { return RunDesktopTests(argc, argv, {"/usr/bin/xclip"}); }
