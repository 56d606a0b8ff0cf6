// Body layout, undo history and the clipboard of cases, on small cards built
// by the test with fixed text sizes.
#include <cstring>
#include <string>

#include "board/body/body_layout.h"
#include "board/cases/case_clipboard.h"
#include "board_fixture.h"
#include "platform/clipboard.h"
#include "platform/input.h"
#include "shot_path.h"
#include "storage/capacities.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"

namespace {

class BodyTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    MakeWorkspace();
    slot_ = AddCase("正文");
    clipboard_memory::Clear();
  }
  void TearDown() override {
    clipboard_memory::Clear();
    BoardTest::TearDown();
  }
  CaseBody* Body() { return GetCaseBody(NodeRef{0, 0, 0, slot_}); }
  void SetBody(const std::string& text) {
    std::memset(Body()->text, 0, sizeof Body()->text);
    std::memcpy(Body()->text, text.data(), text.size());
  }
  // A card whose editor is `editorWidth` wide with 7-px cells.
  CCaseView* CardWithEditor(int32_t editorWidth) {
    CCaseView* view = Card(slot_);
    view->cellWidth = 7;
    view->editorWidth = editorWidth;
    LayoutCaseBody(*view, 1);
    return view;
  }
  int slot_ = 0;
};

TEST_F(BodyTest, ShortBodiesGetThreeLineFeedsAndLayOutAsLines) {
  struct Case {
    std::string body, expected;
    int lines;
  } cases[] = {{"abc", "abc\n\n\n", 3}, {"", "\n\n\n", 3}, {"a", "a\n\n\n", 3}, {"ab\n", "ab\n\n\n", 3},
               {"x\n\n\n", "x\n\n\n", 3}};
  for (const Case& c : cases) {
    SetBody(c.body);
    CCaseView* view = CardWithEditor(300);
    EXPECT_EQ(std::string(Body()->text), c.expected) << c.body;
    EXPECT_EQ(view->bodyLayout.lineCount, c.lines) << c.body;
    UnloadBoardViews(1, 0, 0);
  }
  // A full body gets no line feed past its capacity.
  std::string full(kCaseBodySize - 1, 'x');
  SetBody(full);
  CCaseView* view = CardWithEditor(300);
  EXPECT_EQ(view->body.bodyLength, static_cast<int32_t>(kCaseBodySize - 1));
  EXPECT_EQ(Body()->text[kCaseBodySize - 1], 0);
}

TEST_F(BodyTest, WrapsAtTheWidthAndAtTheCharacterCapacity) {
  SetBody(std::string(30, 'a'));
  CCaseView* view = CardWithEditor(100);
  EXPECT_EQ(view->bodyLayout.lines[0].bytes, 14);  // the 14th leaves 2 px
  SetBody("a\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1");
  view = CardWithEditor(100);
  // 1 + 6 pairs use 91 px; 9 px left is not more than 13.
  EXPECT_EQ(view->bodyLayout.lines[0].bytes, 13);
  // A 1023-byte line in a very wide editor wraps at 255 characters.
  SetBody(std::string(1023, 'b'));
  view = CardWithEditor(100000);
  EXPECT_EQ(view->bodyLayout.lines[0].bytes, kBodyLineChars);
  EXPECT_EQ(view->bodyLayout.lines[0].charStarts[kBodyLineChars], -1);
  EXPECT_EQ(view->bodyLayout.lines[4].start, 4 * kBodyLineChars);
  // Bytes no rule takes still advance the layout.
  SetBody("\x80\xff" "z");
  view = CardWithEditor(100);
  EXPECT_EQ(view->bodyLayout.lines[0].bytes, 1);
  EXPECT_EQ(view->bodyLayout.lines[1].start, 1);
  EXPECT_EQ(view->bodyLayout.lines[2].start, 4);
}

TEST_F(BodyTest, ItemLinesNeedTwoDigitsAndALineFeed) {
  CaseRecord* r = Record(slot_);
  r->contents[5].type = kContentFile;
  std::strcpy(r->contents[5].title, "a.txt");
  struct Case {
    const char* body;
    uint16_t type;
  } cases[] = {{"**fle:05\n", kContentFile}, {"**fle:5\nx", TEXT_LINE}, {"**fle:055\n", TEXT_LINE},
               {"**fle:x5\n", TEXT_LINE}, {"**zzz:05\n", TEXT_LINE}};
  for (const Case& c : cases) {
    SetBody(c.body);
    CCaseView* view = CardWithEditor(300);
    EXPECT_EQ(view->bodyLayout.lines[0].type, c.type) << c.body;
    UnloadBoardViews(1, 0, 0);
  }
}

TEST_F(BodyTest, AMissingImageShowsAPlaceholderAndLeavesTheRecord) {
  CaseRecord* r = Record(slot_);
  SetImageSlot(r, 7, "pics\\gone.png");
  SetBody("**img:07\n");
  CCaseView* view = CardWithEditor(300);
  EXPECT_TRUE(view->bodyLayout.lines[0].missingImage);
  EXPECT_EQ(r->contents[7].type, kContentImage);
  EXPECT_STREQ(Body()->text, "**img:07\n\n\n");
  EXPECT_EQ(view->body.dirty, 0);
  // The file arrives later: the next layout shows its thumbnail.
  MakeImage("pics\\gone.png", 320, 100, 0xFF2080C0);
  LayoutCaseBody(*view, 2);
  EXPECT_FALSE(view->bodyLayout.lines[0].missingImage);
  EXPECT_EQ(view->bodyLayout.lines[0].length, 160);
  FinishStoreWrites();  // the preview as the disk holds it
  EXPECT_TRUE(PathExists(g_workspaceRoot + "pics\\gone.png_preview.jpg"));
}

TEST_F(BodyTest, APictureStillQueuedForTheDiskShowsItsThumbnail) {
  // As a peer's picture arrives: handed to the store's writer, which is
  // busy (held), so that the file is not on the disk yet.
  IMAGE picture(320, 100);
  setfillcolor(0xFF2080C0, &picture);
  bar(0, 0, 320, 100, &picture);
  const std::vector<uint8_t> png = EncodeImage(picture, ImageFileFormat::kPng);
  ASSERT_TRUE(MakeDirs(g_workspaceRoot + "pics"));
  const std::string path = g_workspaceRoot + "pics\\queued.png";
  SetImageSlot(Record(slot_), 7, "pics\\queued.png");
  SetBody("**img:07\n");
  HoldStoreWriter(true);
  const CreateResult queued = CreateFileWith(path, png.data(), png.size(), true);
  CCaseView* view = CardWithEditor(300);
  const BodyLine line = view->bodyLayout.lines[0];
  const bool onDisk = PathExists(path);
  HoldStoreWriter(false);
  EXPECT_EQ(queued, CreateResult::kCreated);
  EXPECT_FALSE(onDisk);
  EXPECT_FALSE(line.missingImage);
  EXPECT_EQ(line.length, 160);
  // The preview made from it lands behind it.
  FinishStoreWrites();
  EXPECT_TRUE(PathExists(path + "_preview.jpg"));
}

TEST_F(BodyTest, ControlBytesAreSpacesOnlyInTheDrawnCopy) {
  SetBody("a\tb\n");
  CCaseView* view = CardWithEditor(300);
  EXPECT_EQ(view->bodyLayout.lines[0].text, "a b\n");
  EXPECT_EQ(Body()->text[1], '\t');
}

TEST_F(BodyTest, CaretSnapsToCharacterStartsAndLineStarts) {
  SetBody("a\xb0\xa1" "b\n**fle:05\nxyz\n");
  CCaseView* view = CardWithEditor(300);
  struct Case {
    int32_t offset, line, column, snapped;
  } cases[] = {{2, 0, 1, 1}, {1, 0, 1, 1}, {4, 0, 4, 4}, {5, 1, 0, 5}, {8, 1, 0, 5}, {15, 2, 1, 15}};
  for (const Case& c : cases) {
    view->bodyLayout.caretOffset = c.offset;
    CaretLineFromOffset(*view);
    EXPECT_EQ(view->bodyLayout.caretLine, c.line) << c.offset;
    EXPECT_EQ(view->bodyLayout.caretColumn, c.column) << c.offset;
    EXPECT_EQ(view->bodyLayout.caretOffset, c.snapped) << c.offset;
    EXPECT_EQ(view->record->caretOffset, c.snapped);
  }
  EXPECT_EQ(SelectAll(*view), view->bodyLayout.lineCount - 1);
  EXPECT_EQ(view->bodyLayout.lines[view->bodyLayout.lineCount - 1].selected, 0);
}

TEST_F(BodyTest, CtrlWheelStepsTheTextSize) {
  CCaseView* view = Card(slot_);
  view->record->page = kPageBody;
  struct Case {
    uint8_t from;
    int32_t delta;
    uint8_t to;
  } cases[] = {{0, 120, 3}, {9, 120, 9}, {1, -120, 1}, {3, -120, 0}, {2, -120, 1}};
  input::SetFocus(true);
  input::KeyDown(VK_CONTROL);
  for (const Case& c : cases) {
    view->record->textSizeCode = c.from;
    const int32_t firstRow = view->bodyLayout.firstVisibleRow;
    ScrollCaseBody(*view, c.delta, 0);
    EXPECT_EQ(view->record->textSizeCode, c.to) << int(c.from);
    EXPECT_EQ(view->bodyLayout.firstVisibleRow, firstRow);
  }
  input::KeyUp(VK_CONTROL);
  EXPECT_EQ(view->bodyFontHeight, 12);
}

TEST_F(BodyTest, UndoRestoresBodyAndSlotsButNotTheStatus) {
  CaseRecord* r = Record(slot_);
  UndoHistory history;
  CaseBody* body = Body();
  for (int i = 0; i < 101; ++i) {
    std::snprintf(body->text, 16, "v%d", i);
    r->contents[0].type = i;
    history.Push(*r, body, {0, i, 0, 0, -1, 0});
  }
  EXPECT_EQ(history.Count(), kUndoCapacity);
  r->status = STATUS_SERIOUS;  // made by someone else meanwhile
  UndoCaret caret;
  int undone = 0;
  while (history.Undo(*r, body, &caret) == kUndoOk) ++undone;
  EXPECT_EQ(undone, 99);
  EXPECT_STREQ(body->text, "v1");  // the first snapshot fell out
  EXPECT_EQ(r->contents[0].type, 1);
  EXPECT_EQ(caret.caretOffset, 1);
  EXPECT_EQ(r->status, STATUS_SERIOUS);
  EXPECT_EQ(history.Redo(*r, body, &caret), kUndoOk);
  EXPECT_STREQ(body->text, "v2");
  // A push after undos keeps the undone ones; redo after a push has nothing.
  history.Push(*r, body, caret);
  EXPECT_EQ(history.Redo(*r, body, &caret), kUndoAtEnd);
  EXPECT_EQ(history.Undo(*r, body, &caret), kUndoOk);
  EXPECT_STREQ(body->text, "v100");
}

TEST_F(BodyTest, ClipboardKinds) {
  EXPECT_EQ(PeekClipboardKind(), kClipboardKindNone);
  EXPECT_EQ(GetClipboardContent(0).kind, kClipboardKindNone);
  // Files: 40 copied give 30; a list neither copied nor cut is refused.
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) paths.push_back("/tmp/f" + std::to_string(i) + ".txt");
  clipboard_memory::SetFiles(paths, kDropCopy);
  EXPECT_EQ(PeekClipboardKind(), kClipboardKindFiles);
  ClipboardContent files = GetClipboardContent(0);
  ASSERT_EQ(files.kind, kClipboardKindFiles);
  EXPECT_EQ(files.count, 30);
  EXPECT_EQ(std::count(files.data.get(), files.data.get() + std::strlen(files.data.get()), '\n'), 30);
  EXPECT_EQ(GetClipboardContent(-1).kind, kClipboardKindNone);
  clipboard_memory::SetFiles(paths, 0);
  EXPECT_EQ(GetClipboardContent(0).kind, kClipboardKindNone);
  clipboard_memory::Clear();
  // A picture becomes a workspace JPEG; one that cannot be decoded gives NONE.
  IMAGE img(8, 6);
  std::vector<uint8_t> png = EncodeImage(img, ImageFileFormat::kPng);
  ASSERT_TRUE(ClipboardSetImagePng(std::string(png.begin(), png.end())));
  EXPECT_EQ(GetClipboardContent(-1).kind, kClipboardKindNone);
  ClipboardContent picture = GetClipboardContent(0);
  ASSERT_EQ(picture.kind, kClipboardKindImage);
  EXPECT_EQ(picture.count, g_lastPastedImageKey.serial);
  EXPECT_TRUE(StoreFileExists(picture.data.get()));
  ASSERT_TRUE(ClipboardSetImagePng("not a picture"));
  const ObjectKey before = g_lastPastedImageKey;
  EXPECT_EQ(GetClipboardContent(0).kind, kClipboardKindNone);
  EXPECT_EQ(std::memcmp(&before, &g_lastPastedImageKey, sizeof before), 0);
  // Text wins, and an empty text hides the rest; only TEXT is ever put.
  ClipboardContent text;
  text.kind = kClipboardKindText;
  text.count = 3;
  text.data.reset(new char[4]{'a', 'b', 'c', 0});
  PutClipboardText(text);
  EXPECT_EQ(PeekClipboardKind(), kClipboardKindText);
  text.kind = kClipboardKindFiles;
  text.data.reset(new char[4]{'x', 'y', 'z', 0});
  PutClipboardText(text);
  ClipboardContent got = GetClipboardContent(0);
  EXPECT_STREQ(got.data.get(), "abc");
  ClipboardSetText("");
  EXPECT_EQ(GetClipboardContent(0).kind, kClipboardKindNone);
  // Image file names.
  for (const char* yes : {"a.JPEG", "b.Png", "c.bmp", "d.gif", "e.jpg"}) EXPECT_EQ(IsImageFileName(yes), 1) << yes;
  for (const char* no : {"a.jpe", "bgif", "c", ""}) EXPECT_EQ(IsImageFileName(no), 0) << no;
}

}  // namespace

namespace {

TEST_F(BodyTest, ScreenshotOfEveryLineKind) {
  CaseRecord* r = Record(slot_);
  r->page = kPageBody;
  r->contents[1].type = kContentFile;
  std::strcpy(r->contents[1].title, "报告.txt");
  r->contents[2].type = kContentWebLink;
  std::strcpy(r->contents[2].title, "示例网页");
  r->contents[3].type = kContentWebLinkPending;
  SetImageSlot(r, 4, MakeImage("pics\\a.png", 200, 60, 0xFF2080C0));
  SetImageSlot(r, 5, "pics\\absent.png");
  SetBody("第一行 text\n**fle:01\n**htp:02\n**htp:03\n**img:04\n**img:05\nlast\n");
  CCaseView* view = Card(slot_);
  g_caseViewOrder[0] = slot_;
  view->bodyLayout.lines[0].selected = 1;
  view->bodyLayout.lines[0].selEnd = 1;
  RenderCaseBodyPage(*view);
  EXPECT_EQ(view->bodyLayout.lineCount, 9);
  EXPECT_EQ(view->bodyLayout.lines[4].type, kContentImage);
  EXPECT_TRUE(view->bodyLayout.lines[5].missingImage);
  const std::string path = ShotPath("body_lines.png");
  EXPECT_EQ(savepng(view->pageImage.get(), path.c_str()), kImageOk);
}

}  // namespace

namespace {

// A caret after a tall image (where a paste leaves it) or at the body's end
// scrolls the caret into view without passing the last page, so the page
// opens with the image's lower part and the caret line, not empty lines.
TEST_F(BodyTest, ACaretBelowAnImageKeepsTheImageInView) {
  const int skins[] = {kSkinStars, kSkinWhite};
  const int carets[] = {9, 11};  // after the image; at the end
  for (int skin : skins) {
    for (int caret : carets) {
      SetSkin(skin);
      CaseRecord* r = Record(slot_);
      r->page = kPageBody;
      SetImageSlot(r, 0, MakeImage("pics\\tall.png", 150, 300, 0xFF2080C0));
      SetBody("**img:00\n");
      r->caretOffset = caret;
      CCaseView* view = Card(slot_);
      g_caseViewOrder[0] = slot_;
      RenderCaseBodyPage(*view);
      const BodyLayout& L = view->bodyLayout;
      ASSERT_GT(L.lines[0].rows, view->bodyRows) << caret;
      EXPECT_EQ(L.firstVisibleRow, L.totalRows - view->bodyRows) << caret;
      EXPECT_EQ(view->bodyFirstLine, 0) << caret;
      EXPECT_GE(view->bodyLastLine, L.caretLine) << caret;
      // The thumbnail went through its JPEG preview: near its colour.
      const color_t shown = getpixel(20, 10, view->pageImage.get());
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((shown >> shift) & 0xFF), (0xFF2080C0u >> shift) & 0xFF, 8) << caret;
      const std::string path = ShotPath("body_caret_below_image_" +
                               std::to_string(skin) + "_" + std::to_string(caret) + ".png");
      EXPECT_EQ(savepng(view->pageImage.get(), path.c_str()), kImageOk);
      UnloadBoardViews(1, 0, 0);
    }
  }
}

}  // namespace
