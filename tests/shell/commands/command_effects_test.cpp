// What the menu commands do when the user chooses them: a right click on
// the place, a click on the row, and the effect found in the records, their
// files, the clipboard, the opener and the panels.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analysis/assessment_window.h"
#include "assistant/assistant_slots.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "assistant/text_editor.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view_hooks.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "queued_events.h"
#include "user_paths_fixture.h"

namespace {

class CommandEffectsTest : public UserPathsTest {
 protected:
  // Card 0: a note on its body page with an image line, a file line and a
  // line of text. Card 1: a note on its values page with one value. A
  // problem and a sentry for the right bar, which is shown.
  void PrepareHeader() override {
    UserPathsTest::PrepareHeader();
    IMAGE img(120, 80);
    setfillcolor(0xFF3060A0, &img);
    bar(0, 0, 120, 80, &img);
    const std::string picturePath = g_workspaceRoot + kPicture;
    ASSERT_TRUE(MakeDirs(picturePath.substr(0, picturePath.find_last_of("\\/"))));
    ASSERT_EQ(savepng(&img, picturePath.c_str()), 0);
    file_ = dir_ + "/说明.txt";
    ASSERT_TRUE(ReplaceFileContents(file_, "x", 1));
    problem_ = CreateProblem("问题甲");
    ASSERT_GE(problem_, 0);
    ObjectKey stamp{};
    MakeObjectKey(kKindDateStamp, &stamp);
    sentry_ = CreateSentry("岗哨甲", stamp);
    ASSERT_GE(sentry_, 0);
  }
  void SetUp() override {
    UserPathsTest::SetUp();
    opener_memory::TakeOpened();
    CCaseView& note = Card(0);
    CaseRecord& r = *note.record;
    r.contents[0].type = kContentImage;
    std::snprintf(r.contents[0].target, sizeof r.contents[0].target, "%s", kPicture);
    r.contents[1].type = kContentFile;
    std::snprintf(r.contents[1].target, sizeof r.contents[1].target, "%s", file_.c_str());
    std::snprintf(r.contents[1].title, sizeof r.contents[1].title, "说明.txt");
    std::snprintf(GetCaseBody(note.ref)->text, sizeof GetCaseBody(note.ref)->text, "**img:00\n**fle:01\n文字\n");
    r.page = kPageBody;
    LayoutCaseBody(note, -1);

    CaseRecord& values = *Card(1).record;
    values.page = kPageValues;
    values.valueCount = 1;
    std::strcpy(values.valueNames[0], "金");
    values.values[0] = 5;
    values.overlayValues[0].amount = 3;
    Card(1).RenderPage(1);
    Frames(2);
  }

  // The y of the first body row of card `slot` whose point (x, y) the test
  // accepts; -1 when none does.
  static int BodyRowY(int slot, const std::function<bool(int x, int y)>& accept) {
    const CCaseView& v = Card(slot);
    const int x = v.bodyOriginX + 20;
    for (int y = v.bodyOriginY + 1; y < v.bodyOriginY + v.editorHeight; y += 2)
      if (accept(x, y)) return y;
    return -1;
  }
  static int ImageLineY() {
    return BodyRowY(0, [](int x, int y) { return HitImageLine(Card(0), x, y) >= 0; });
  }
  static int FileLineY() {
    return BodyRowY(0, [](int x, int y) { return HitLinkLine(Card(0), x, y) >= 0 && HitImageLine(Card(0), x, y) < 0; });
  }
  static std::string BodyText(int slot) { return GetCaseBody(Card(slot).ref)->text; }
  static bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

  int RowY(int index) const { return g_rightBar->listTop() + 64 * index + 15; }

  static constexpr const char* kPicture = "1\\img\\p.png";
  std::string file_;
  int problem_ = -1, sentry_ = -1;
};

// The rows of a note's image and file lines, then of the photo the note
// becomes: each row's effect, in the order a user would meet them.
TEST_F(CommandEffectsTest, ImageAndFileLinesAndThePhotoAnswerTheirRows) {
  CCaseView& v = Card(0);
  const int x = v.bodyOriginX + 20;
  ASSERT_GT(ImageLineY(), 0);
  ASSERT_GT(FileLineY(), 0);
  struct Step {
    const char* name;
    int command;
    std::function<int()> y;  // where on the card the menu opens
    std::function<void()> check;
  } steps[] = {
      {"copy a picture", CMD_COPY, ImageLineY,
       [] { EXPECT_NE(ClipboardKinds() & kClipboardImage, 0u); }},
      {"copy a link", CMD_COPY_LINK, FileLineY, [this] { EXPECT_EQ(ClipboardText(), file_); }},
      {"preview a file", CMD_PREVIEW, FileLineY,
       [this] { EXPECT_EQ(opener_memory::TakeOpened(), std::vector<std::string>{file_}); }},
      {"to photo", CMD_TO_PHOTO, ImageLineY,
       [this] {
         EXPECT_EQ(+RecordOf(0).form, FORM_PHOTO);
         EXPECT_EQ(+FileRecordOf(0).form, FORM_PHOTO);
         EXPECT_EQ(+FileRecordOf(0).pictureSlot, 0);
       }},
      {"zoom out", CMD_ZOOM_OUT, [] { return Card(0).y + 40; },
       [] {
         EXPECT_LT(+RecordOf(0).pictureZoom, 100);
         EXPECT_NE(+RecordOf(0).pictureZoom, 0);
         EXPECT_EQ(g_autoMenuVisible, 0);  // the zoom rows leave the menu open
         Type(27);
       }},
      {"preview the photo", CMD_PREVIEW, [] { return Card(0).y + 40; },
       [] {
         const std::vector<std::string> opened = opener_memory::TakeOpened();
         ASSERT_EQ(opened.size(), 1u);
         EXPECT_NE(opened[0].find("p.png"), std::string::npos) << opened[0];
       }},
      {"to map", CMD_TO_MAP, [] { return Card(0).y + 40; },
       [] { EXPECT_EQ(+RecordOf(0).form, FORM_MAP); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    clipboard_memory::Clear();
    const int y = s.y();
    ASSERT_GT(y, 0);
    const int px = RecordOf(0).form == FORM_NOTE ? x : Card(0).x + 40;
    if (!ChooseFromMenu(px, y, s.command)) continue;
    s.check();
  }
  Frames();
  SaveFrame("command_effects_map.png");
}

// Selected text copied, cut and pasted back; a picture and a file list
// pasted as their lines; a new note made with the clipboard's text.
TEST_F(CommandEffectsTest, TheBodysClipboardRowsCopyCutAndPaste) {
  CCaseView& v = Card(0);
  Click(v.x + 100, v.y + 10);  // the card in front with the focus
  const int fileY = FileLineY();
  const int textY = BodyRowY(0, [fileY](int x, int y) {
    return HitImageLine(Card(0), x, y) < 0 && HitLinkLine(Card(0), x, y) < 0 && y > fileY + Card(0).cellHeight;
  });
  ASSERT_GT(textY, 0);
  const int x = v.bodyOriginX + 20;
  Type(1);  // Ctrl+A: the body is selected
  ASSERT_EQ(v.bodyLayout.selectionState, 2);
  ASSERT_TRUE(ChooseFromMenu(x, textY, CMD_COPY));
  EXPECT_TRUE(Has(ClipboardText(), "文字")) << ClipboardText();
  EXPECT_TRUE(Has(BodyText(0), "文字"));

  clipboard_memory::Clear();
  Type(1);
  ASSERT_TRUE(ChooseFromMenu(x, textY, CMD_CUT));
  EXPECT_TRUE(Has(ClipboardText(), "文字")) << ClipboardText();
  EXPECT_FALSE(Has(BodyText(0), "文字")) << BodyText(0);

  // With nothing selected the menu offers the paste row of what the
  // clipboard holds.
  struct Paste {
    int command;
    std::function<void()> fill;
    const char* line;
  } pastes[] = {
      {CMD_PASTE, [] { ClipboardSetText("贴上"); }, "贴上"},
      {CMD_PASTE_IMAGE,
       [] {
         IMAGE img(8, 6);
         const std::vector<uint8_t> png = EncodeImage(img, ImageFileFormat::kPng);
         ClipboardSetImagePng(std::string(png.begin(), png.end()));
       },
       "**img:"},
      {CMD_PASTE_FILES, [this] { clipboard_memory::SetFiles({file_}, kDropCopy); }, "**fle:"},
  };
  for (const Paste& p : pastes) {
    SCOPED_TRACE(p.command);
    clipboard_memory::Clear();
    p.fill();
    const std::string before = BodyText(0);
    const int y = v.bodyOriginY + v.editorHeight - 4;
    ASSERT_TRUE(ChooseFromMenu(x, y, p.command));
    const std::string after = BodyText(0);
    EXPECT_GT(after.size(), before.size());
    EXPECT_TRUE(Has(after, p.line)) << after;
  }

  // "New note and paste" is offered by no menu; run, it makes a note on the
  // shown board (which opens on its properties page, so nothing is pasted).
  clipboard_memory::Clear();
  ClipboardSetText("新的");
  const uint32_t count = GetBoardRecord(0, 0)->caseCount;
  Menu().Build(REGION_EMPTY_BOARD, 800, 700, -1);
  Menu().Execute(Input(), CMD_NEW_NOTE_AND_PASTE);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, count + 1);
  EXPECT_EQ(g_caseViewCount, static_cast<int32_t>(count + 1));
  EXPECT_EQ(ClipboardText(), "新的");
}

// The describe and value rows open the rename box on their object; what is
// typed there is what the record holds after Enter.
TEST_F(CommandEffectsTest, RenameRowsChangeTheirOwnObject) {
  CRightBar& bar = *g_rightBar;
  ASSERT_EQ(bar.shown, 1);
  const int problemRowY = RowY(problem_);
  const int p = problem_, s = sentry_;
  CCaseView& values = Card(1);
  Click(values.x + 100, values.y + 10);  // the values card in front
  const int valueX = values.pageAreaLeft + 20, valueY = values.pageAreaTop + 6 + 10;
  struct Rename {
    const char* name;
    std::function<void()> before;  // brings the place into view
    int x, y, command;
    int kind;
    std::function<std::string()> stored;
  } renames[] = {
      {"problem", [] {}, bar.x + 40, problemRowY, CMD_DESCRIBE_PROBLEM, PROBLEM_DESCRIPTION,
       [p] { return std::string(GetProblemRecord(p)->name); }},
      {"element", [] {}, bar.x + 50, bar.elementPanelTop() + 30 * 1 + 10, CMD_DESCRIBE_ELEMENT,
       ELEMENT_DESCRIPTION,
       [] { return std::string(GetProblemRecord(g_rightBar->selectedProblem)->elements[1].name); }},
      {"value name", [] {}, valueX, valueY, CMD_RENAME_VALUE, RESOURCE_NAME,
       [this] { return std::string(FileRecordOf(1).valueNames[0]); }},
      {"stacked value", [] {}, valueX, valueY, CMD_EDIT_STACKED, STACKED_VALUE,
       [this] { return std::to_string(FileRecordOf(1).overlayValues[0].amount); }},
      {"sentry", [&bar] { Click(bar.captionX[1] + 10, bar.y + 30); }, bar.x + 40, RowY(s), CMD_DESCRIBE_SENTRY,
       SENTRY_DESCRIPTION, [s] { return std::string(GetSentryRecord(s)->name); }},
  };
  for (const Rename& r : renames) {
    SCOPED_TRACE(r.name);
    r.before();
    if (!ChooseFromMenu(r.x, r.y, r.command)) continue;
    ASSERT_EQ(g_renameBoxOpen, 1);
    EXPECT_EQ(g_renameBox->kind, r.kind);
    const bool number = r.kind == STACKED_VALUE;
    Type(1);  // the whole field selected: typing replaces it
    Type(number ? "42" : "改过");
    Type(13);
    EXPECT_EQ(g_renameBoxOpen, 0);
    EXPECT_EQ(r.stored(), number ? "42" : "改过");
  }
}

// "Sync to the board" gives the other cases of the board the card's value
// names and stacked amounts; "assess" on a board row opens the board's
// assessment.
TEST_F(CommandEffectsTest, BoardWideRowsReachEveryCaseAndTheAssessment) {
  CCaseView& values = Card(1);
  Click(values.x + 100, values.y + 10);
  g_peerCount = 1;
  TakeQueuedEvents();
  ASSERT_TRUE(ChooseFromMenu(values.pageAreaLeft + 20, values.pageAreaTop + 16, CMD_SYNC_BOARD));
  const CaseRecord other = FileRecordOf(0);
  EXPECT_EQ(+other.valueCount, 1);
  EXPECT_STREQ(other.valueNames[0], "金");
  EXPECT_EQ(+other.overlayValues[0].amount, 3);
  EXPECT_EQ(+other.values[0], 0);  // its own values stay
  // The peers get one event for the one case it changed: the sync about
  // the card's case, carrying the value the copy added, in the order of the
  // stamp the name took here.
  const std::vector<ChangeEvent> events = TakeQueuedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, SYNC_BOARD_VALUES);
  EXPECT_EQ(events[0].where.slot, values.ref.slot);
  EXPECT_NE(ChangeEventFieldStamp(events[0]), 0u);
  EXPECT_EQ(ChangeEventFieldStamp(events[0]), other.valueNameStamps[0]);

  CBoardManager& m = *g_boardManager;
  ASSERT_EQ(m.shown, 1);
  m.tab = TAB_BOARDS;
  m.Layout();
  const int row1 = m.listTop() + 64 * (1 - m.scroll[TAB_BOARDS].firstRow);
  ASSERT_TRUE(ChooseFromMenu(m.x + 30, row1 + 35, CMD_ASSESS_BOARD));
  ASSERT_NE(g_problemAssessment, nullptr);
  EXPECT_EQ(g_problemAssessment->open, 1);
  EXPECT_EQ(g_problemAssessment->kind, 2);
  EXPECT_EQ(g_problemAssessment->index, 1);
}

// A problem handed to the assistant becomes a conversation named after it;
// "copy all" on the Report puts the shown answer on the clipboard.
TEST_F(CommandEffectsTest, TheAssistantRowsHandOverAProblemAndCopyTheAnswer) {
  CRightBar& bar = *g_rightBar;
  const int before = g_assistantSlotCount;
  ASSERT_TRUE(ChooseFromMenu(bar.x + 40, RowY(problem_), CMD_HAND_PROBLEM));
  ASSERT_EQ(g_assistantSlotCount, before + 1);
  int made = -1;
  for (int i = 0; i < g_assistantSlotCount; ++i)
    if (std::string(g_assistantSlots[i].title).find("问题甲") != std::string::npos) made = i;
  ASSERT_GE(made, 0);

  {
    std::lock_guard lock(g_answerLock);
    g_assistantSlots[made].answer = "回答的全文";
  }
  g_assistantWindow->Select(g_mainView->input, made);
  Frames(2);
  ASSERT_GE(FindOpenPanel(REPORT), 0);
  const std::string shown = g_reportPanel->editor->Text();
  ASSERT_EQ(shown.rfind("回答的全文", 0), 0u) << shown;
  const PanelRecord& report = g_panelTable[REPORT];
  clipboard_memory::Clear();
  ASSERT_TRUE(ChooseFromMenu((report.x0 + report.x1) / 2, (report.y0 + report.y1) / 2, CMD_COPY_ANSWER));
  EXPECT_EQ(ClipboardText(), shown);
}

}  // namespace
