// Paste into a card body: web links, text cut on a character boundary,
// clipboard pictures and file lists, on small note cards built by the test.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/body/body_paste.h"
#include "board/cards/image_target.h"
#include "board/cases/case_clipboard.h"
#include "board/state/board_hooks.h"
#include "board_fixture.h"
#include "platform/clipboard.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/pending_char.h"
#include "storage/capacities.h"
#include "storage/store_file.h"
#include "storage/store_image.h"
#include "storage/store_writer.h"

namespace {

class BodyPasteTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    MakeWorkspace();
    slot_ = AddCase("paste");
    clipboard_memory::Clear();
    Notices().clear();
    g_boardHooks.showNotice = [](const char* text) { Notices().push_back(text); };
  }
  void TearDown() override {
    g_boardHooks.showNotice = nullptr;
    clipboard_memory::Clear();
    BoardTest::TearDown();
  }
  // The notices shown since the last call.
  static std::vector<std::string> Told() {
    std::vector<std::string> told;
    told.swap(Notices());
    return told;
  }
  static std::vector<std::string>& Notices() {
    static std::vector<std::string> notices;
    return notices;
  }
  CaseBody* Body() { return GetCaseBody(NodeRef{0, 0, 0, slot_}); }
  std::string Text() { return Body()->text; }
  CCaseView* Note(const std::string& text, int32_t caret) {
    std::memset(Body()->text, 0, sizeof Body()->text);
    std::memcpy(Body()->text, text.data(), text.size());
    CCaseView* view = Card(slot_);
    view->record->page = kPageBody;
    view->record->caretOffset = caret;
    view->cellWidth = 7;
    view->editorWidth = 700;
    LayoutCaseBody(*view, -1);
    return view;
  }
  const CaseContentSlot& Slot(int i) { return Record(slot_)->contents[i]; }
  int slot_ = 0;
};

TEST_F(BodyPasteTest, AUrlBecomesAPendingWebLinkThatSplitsTheLine) {
  CCaseView* v = Note("abcd\n\n\n", 2);
  ASSERT_TRUE(ClipboardSetText("http://127.0.0.1:9/page"));
  EditCommand(*v, kKeyCtrlV);
  EXPECT_EQ(Text(), "ab\n**htp:00\ncd\n\n\n");
  EXPECT_EQ(Slot(0).type, kContentWebLinkPending);
  EXPECT_STREQ(Slot(0).title, "等待标题...");
  EXPECT_STREQ(Slot(0).target, "http://127.0.0.1:9/page");
  EXPECT_EQ(v->bodyLayout.caretOffset, 12);
  // "http" alone and other short texts are plain text.
  for (const char* shortText : {"http", "http://"}) {
    v = Note("x\n\n\n", 1);
    ASSERT_TRUE(ClipboardSetText(shortText));
    EditCommand(*v, kKeyCtrlV);
    EXPECT_EQ(Text(), "x" + std::string(shortText) + "\n\n\n");
  }
}

TEST_F(BodyPasteTest, TextIsCutOnACharacterBoundaryAtTheLimit) {
  struct Case {
    int32_t bodyBytes;
    std::string paste;
    size_t inserted;
  } cases[] = {
      {65450, std::string(100, 'p'), 47},
      {65451, [] { std::string s; for (int i = 0; i < 50; ++i) s += "\xB0\xA1"; return s; }(), 46},
      {65452, "a" + [] { std::string s; for (int i = 0; i < 50; ++i) s += "\xB0\xA1"; return s; }(), 45},
  };
  for (const Case& c : cases) {
    std::string body(c.bodyBytes - 3, 'x');
    body += "\n\n\n";
    CCaseView* v = Note(body, 0);
    ASSERT_TRUE(ClipboardSetText(c.paste));
    EditCommand(*v, kKeyCtrlV);
    EXPECT_EQ(Text().size(), c.bodyBytes + c.inserted) << c.bodyBytes;
    EXPECT_EQ(Text().substr(0, c.inserted), c.paste.substr(0, c.inserted)) << c.bodyBytes;
  }
  Told();
  // On a link line the text becomes a line above it.
  Record(slot_)->contents[5].type = kContentFile;
  CCaseView* v = Note("**fle:05\n", 0);
  ASSERT_TRUE(ClipboardSetText("note"));
  EditCommand(*v, kKeyCtrlV);
  EXPECT_EQ(Text(), "note\n**fle:05\n\n\n");
}

// What did not fit of a pasted text is told, in characters and bytes.
TEST_F(BodyPasteTest, ThePartOfAPasteTheBodyHasNoRoomForIsTold) {
  // The copied page: ASCII lines and two-byte characters, 75,558 bytes.
  std::string page;
  while (page.size() < 75558) page += page.size() % 3 == 0 ? "line of text\n" : "\xD6\xD0\xCE\xC4";
  page.resize(75558);
  page.back() = 'z';
  CCaseView* v = Note("\n\n\n", 0);
  ASSERT_TRUE(ClipboardSetText(page));
  EditCommand(*v, kKeyCtrlV);
  // The two-byte character across the limit stays out whole.
  ASSERT_EQ(Text().size(), static_cast<size_t>(kBodyPasteLimit) - 1);
  const std::string dropped = page.substr(Text().size() - 3);
  EXPECT_EQ(Text().substr(0, Text().size() - 3) + dropped, page);
  size_t characters = 0;
  for (size_t i = 0; i < dropped.size(); i += IsGbkLeadByte(static_cast<uint8_t>(dropped[i])) ? 2 : 1) ++characters;
  ASSERT_LT(characters, dropped.size());  // the count is of characters, not bytes
  EXPECT_EQ(Told(), (std::vector<std::string>{"卡片「paste」的正文最多容纳 65497 字节：粘贴内容的末尾 " +
                                              std::to_string(characters) + " 个字符（" +
                                              std::to_string(dropped.size()) + " 字节）放不下，没有粘贴进来。"}));

  // A full body takes nothing, and says so; a paste that fits says nothing.
  v = Note(std::string(kBodyPasteLimit - 3, 'x') + "\n\n\n", 0);
  ASSERT_TRUE(ClipboardSetText("\xD6\xD0" "ab"));
  EditCommand(*v, kKeyCtrlV);
  EXPECT_EQ(Text().size(), static_cast<size_t>(kBodyPasteLimit));
  EXPECT_EQ(Told(), (std::vector<std::string>{"卡片「paste」的正文最多容纳 65497 字节：粘贴内容的末尾 3 个字符（4 "
                                              "字节）放不下，没有粘贴进来。"}));
  v = Note(std::string(kBodyPasteLimit - 7, 'x') + "\n\n\n", 0);
  EditCommand(*v, kKeyCtrlV);
  EXPECT_EQ(Text().size(), static_cast<size_t>(kBodyPasteLimit));
  EXPECT_TRUE(Told().empty());
}

TEST_F(BodyPasteTest, FilesBecomeFileAndImageLinesWhileSlotsLast) {
  const std::string good = g_workspaceRoot + MakeImage("in\\pic.png", 12, 8, 0xFF3060A0);
  const std::string broken = dir_ + "/broken.png";
  ASSERT_TRUE(ReplaceFileContents(broken, "not a picture", 13));
  clipboard_memory::SetFiles({dir_ + "/docs/报告.txt", good, broken}, kDropCopy);
  CCaseView* v = Note("ab\n\n\n", 1);
  EditCommand(*v, kKeyCtrlV);
  EXPECT_EQ(Text(), "a\n**fle:00\n**img:01\n**fle:02\nb\n\n\n");
  EXPECT_EQ(Slot(0).type, kContentFile);
  EXPECT_STREQ(Slot(0).title, "报告.txt");
  EXPECT_EQ(Slot(1).type, kContentImage);
  EXPECT_TRUE(StoreFileExists(ImageSourcePath(Slot(1).target, sizeof Slot(1).target)));
  // The picture that cannot be loaded stays a file.
  EXPECT_EQ(Slot(2).type, kContentFile);
  EXPECT_EQ(std::string(Slot(2).target), broken);

  // 40 copied files: the clipboard gives 30, all inserted.
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back(dir_ + "/f" + std::to_string(i) + ".txt");
  for (int i = 0; i < kContentSlots; ++i) Record(slot_)->contents[i].type = kContentFree;
  clipboard_memory::SetFiles(many, kDropCopy);
  v = Note("\n\n\n", 0);
  EditCommand(*v, kKeyCtrlV);
  EXPECT_EQ(v->bodyLayout.lineCount, 30 + 3);
  // With 95 slots taken only 5 go in.
  for (int i = 0; i < kContentSlots; ++i) Record(slot_)->contents[i].type = i < 95 ? kContentFile : kContentFree;
  v = Note("\n\n\n", 0);
  EditCommand(*v, kKeyCtrlV);
  EXPECT_EQ(Text().size(), 5u * 9 + 3);
}

TEST_F(BodyPasteTest, AClipboardPictureBecomesAnImageLine) {
  IMAGE img(8, 6);
  std::vector<uint8_t> png = EncodeImage(img, ImageFileFormat::kPng);
  ASSERT_TRUE(ClipboardSetImagePng(std::string(png.begin(), png.end())));
  CCaseView* v = Note("\n\n\n", 0);
  EditCommand(*v, kKeyCtrlV);
  EXPECT_EQ(Text(), "**img:00\n\n\n\n");
  EXPECT_EQ(Slot(0).type, kContentImage);
  char title[16];
  std::snprintf(title, sizeof title, "%08X.jpg", static_cast<unsigned>(g_lastPastedImageKey.serial));
  EXPECT_STREQ(Slot(0).title, title);
  const std::string target = Slot(0).target;
  EXPECT_EQ(target.rfind("1\\img\\", 0), 0u) << target;
  EXPECT_TRUE(StoreFileExists(ImageSourcePath(Slot(0).target, sizeof Slot(0).target)));
}

// A pasted picture is a store file like any other: the store's writer makes
// it in its turn among the queued writes (reads see it at once), its data
// on the disk before it takes its name, and a write the disk refuses is
// told as a lost write, leaving nothing behind.
TEST_F(BodyPasteTest, APastedPictureIsWrittenByTheStoresWriterInItsTurn) {
  static std::mutex heardLock;
  static std::vector<std::pair<StoreSyncStep, std::string>> heard;
  static std::atomic<int> lost{0};
  g_storeSyncProbe = [](StoreSyncStep step, std::string_view path) {
    std::lock_guard guard(heardLock);
    heard.emplace_back(step, std::string(path));
  };
  g_storeWriterHooks.writeLost = [](const char*) { ++lost; };
  const std::string source = g_workspaceRoot + MakeImage("in\\pic.png", 12, 8, 0xFF3060A0);
  const std::pair<const char*, std::function<void()>> pastes[] = {
      {"clipboard picture",
       [] {
         IMAGE img(8, 6);
         std::vector<uint8_t> png = EncodeImage(img, ImageFileFormat::kPng);
         ASSERT_TRUE(ClipboardSetImagePng(std::string(png.begin(), png.end())));
       }},
      {"copied picture file", [&source] { clipboard_memory::SetFiles({source}, kDropCopy); }},
  };
  for (const auto& [name, copy] : pastes) {
    SCOPED_TRACE(name);
    for (int i = 0; i < kContentSlots; ++i) Record(slot_)->contents[i].type = kContentFree;
    copy();
    {
      std::lock_guard guard(heardLock);
      heard.clear();
    }
    HoldStoreWriter(true);
    EditCommand(*Note("\n\n\n", 0), kKeyCtrlV);
    ASSERT_EQ(Slot(0).type, kContentImage);
    const std::string picture = ImageSourcePath(Slot(0).target, sizeof Slot(0).target);
    EXPECT_FALSE(PathExists(picture)) << "written beside the queue";
    IMAGE shown;
    EXPECT_EQ(ReadStoreImage(&shown, picture), kImageOk);
    EXPECT_EQ(CopyImageToClipboard(picture.c_str()), 1) << "copied again before it landed";
    HoldStoreWriter(false);
    FinishStoreWrites();
    EXPECT_TRUE(PathExists(picture));
    {
      std::lock_guard guard(heardLock);
      const auto named = std::find(heard.begin(), heard.end(), std::pair{kStoreNamed, OsPath(picture)});
      ASSERT_NE(named, heard.end());
      EXPECT_TRUE(std::any_of(heard.begin(), named, [&](const auto& step) {
        return step.first == kStoreDataSynced && step.second.rfind(OsPath(picture), 0) == 0;
      })) << "named before its data was on the disk";
    }

    // The disk refuses the next one (not the card's scaled copies of pictures).
    SetStoreWriterFault([](const std::string& os) {
      return os.ends_with(".jpg") && os.find("_preview") == std::string::npos;
    });
    lost = 0;
    copy();
    EditCommand(*Note("\n\n\n", 0), kKeyCtrlV);
    const std::string refused = ImageSourcePath(Slot(1).target, sizeof Slot(1).target);
    FinishStoreWrites();
    SetStoreWriterFault(nullptr);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(PathExists(refused));
  }
}

}  // namespace
