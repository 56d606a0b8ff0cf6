// The input box in its types, the options panel and view lock, the sentry
// box, the rename and value box, and the text field they share; every box
// drawn in both skins.
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "board/state/input_state.h"
#include "commands_fixture.h"
#include "platform/files.h"
#include "platform/key_code.h"
#include "platform/window.h"
#include "shell/boxes/text_field.h"
#include "storage/problem_store.h"
#include "storage/product_config.h"
#include "storage/sentry_store.h"
#include "storage/service_config.h"
#include "storage/workspace_header.h"

namespace {

class BoxesTest : public CommandsTest {
 protected:
  static void Keys(const std::string& bytes) {
    for (unsigned char c : bytes) NewBoxOnKey(Input(), static_cast<KeyCode>(c));
  }
  static void Open(int type, int index = -1, int argument = -1) { OpenBox(type, index, argument); }
  static void Enter() { NewBoxOnKey(Input(), kKeyEnter); }
  static void Tab() { NewBoxOnKey(Input(), static_cast<KeyCode>('\t')); }
};

// ---- text field ----

TEST(TextFieldTest, LimitsHalfCharactersAndCaretByClick) {
  g_pendingCharBytes = 0;
  TextField field(20);
  for (int i = 0; i < 25; ++i) field.Edit('a');
  EXPECT_EQ(field.length(), 19);
  field.Clear();
  for (int i = 0; i < 18; ++i) field.Edit('a');
  field.Edit(0xB0);
  field.Edit(0xA1);  // a double-byte character no longer fits: both bytes go
  EXPECT_EQ(field.Text(), std::string(18, 'a'));
  EXPECT_EQ(g_pendingCharBytes, 0);

  // Only 0x40..0xFE completes a first byte; anything else drops it.
  struct DropCase {
    int code;
    const char* after;
  } drops[] = {{' ', "x "}, {'5', "x5"}, {kKeyLeft, "x"}, {kKeyBackspace, ""}};
  for (const DropCase& d : drops) {
    field.SetText("x");
    field.Edit(0xB0);
    field.Edit(d.code);
    EXPECT_EQ(field.Text(), d.after) << d.code;
    EXPECT_EQ(g_pendingCharBytes, 0);
  }
  field.SetText("");
  field.Edit(0xB0);
  field.Edit(0x40);
  EXPECT_EQ(field.Text(), "\xB0\x40");

  // A paste is composed aside, then cut after the last whole character that
  // fits in 19 bytes: a double-byte one ending on the last byte stays, one
  // that would straddle the cut goes whole.
  clipboard_memory::Clear();
  struct PasteCase {
    std::string clip;
    size_t kept;
  } pastes[] = {{std::string(40, 'p'), 19},
                {std::string(17, 'p') + "\xB0\xA1\xB0\xA1", 19},
                {std::string(18, 'p') + "\xB0\xA1\xB0\xA1", 18},
                {std::string(16, 'p') + "\xB0\xA1\xB0\xA1", 18}};
  for (const PasteCase& p : pastes) {
    ClipboardSetText(p.clip);
    field.Clear();
    field.Edit(kKeyCtrlV);
    EXPECT_EQ(field.Text(), p.clip.substr(0, p.kept));
    EXPECT_EQ(field.caret(), static_cast<int>(p.kept));
  }
  // Copying an unselected field leaves the clipboard as it was.
  field.SetText("mine");
  field.Edit(kKeyCtrlC);
  std::string held;
  ASSERT_TRUE(ClipboardGetText(&held));
  EXPECT_EQ(held, std::end(pastes)[-1].clip);

  // A text set from a record is cut on a character boundary.
  TextField small(4);
  small.SetText("a\xB0\xA1\xB0\xA1");
  EXPECT_EQ(small.Text(), "a\xB0\xA1");
  EXPECT_EQ(small.caret(), 3);

  // Caret by click: left of the text 0, past it the end, else the first
  // character start above the cell.
  TextField place(30);
  place.SetText("ab\xB0\xA1" "cd");
  PlaceCaretAtX(place, 95, 100, 7);
  EXPECT_EQ(place.caret(), 0);
  PlaceCaretAtX(place, 100 + 7 * 20, 100, 7);
  EXPECT_EQ(place.caret(), 6);
  PlaceCaretAtX(place, 100 + 7 * 2 + 3, 100, 7);
  EXPECT_EQ(place.caret(), 4);
  // A password field keeps its text off the clipboard.
  clipboard_memory::Clear();
  place.SetSelection(FieldSelection::ALL);
  EditPasswordField(place, kKeyCtrlC);
  std::string clip;
  EXPECT_FALSE(ClipboardGetText(&clip) && !clip.empty());
}

// ---- NEWBOX types ----

TEST_F(BoxesTest, WindowSizeFromTheTypedNumbers) {
  int32_t workW = 0, workH = 0;
  GetWorkAreaSize(&workW, &workH);
  struct SizeCase {
    const char* width;
    const char* height;
    int w, h, keep;
  } cases[] = {
      {"", "", workW, workH, 0},
      {"5000", "100", 3840, 300, -1},
      {"800", "", 800, workH, -1},
      {"x", "700", workW, 700, -1},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    g_appState = RUNNING;
    Open(BOX_WINDOW_SIZE);
    Keys(c.width);
    Tab();
    Keys(c.height);
    Enter();
    EXPECT_EQ(g_newBoxType, -1);
    EXPECT_EQ(g_workspaceHeader.windowWidth, c.w);
    EXPECT_EQ(g_workspaceHeader.windowHeight, c.h);
    EXPECT_EQ(g_window.keepPosition, c.keep);
    EXPECT_EQ(g_appState, RESTART_WINDOW);
  }
  g_appState = RUNNING;
  g_window.width = kWidth;
  g_window.height = kHeight;
}

TEST_F(BoxesTest, PasswordsAndTheUnlockBox) {
  struct PasswordCase {
    int type;
    const char* fields[3];
    int message;  // -1: the box closed
  } cases[] = {
      {BOX_SET_PASSWORD, {"", "", nullptr}, kMessageNoPassword},
      {BOX_SET_PASSWORD, {"ab", "ac", nullptr}, kMessageMismatch},
      {BOX_SET_PASSWORD, {"pw", "pw", nullptr}, -1},
      {BOX_CHANGE_PASSWORD, {"xx", "n", "n"}, kMessageWrongOld},
      {BOX_CHANGE_PASSWORD, {"pw", "n1", "n2"}, kMessageMismatch},
      {BOX_UNLOCK, {"nope", nullptr, nullptr}, kMessageWrong},
      {BOX_UNLOCK, {"pw", nullptr, nullptr}, -1},
      {BOX_CHANGE_PASSWORD, {"pw", "", ""}, -1},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.type);
    Open(c.type);
    for (int i = 0; i < 3 && c.fields[i]; ++i) {
      if (i > 0) Tab();
      Keys(c.fields[i]);
    }
    Enter();
    if (c.message < 0) {
      EXPECT_EQ(g_newBoxType, -1);
    } else {
      EXPECT_EQ(g_newBoxType, c.type);
      EXPECT_EQ(g_newBox->message, c.message);
      EXPECT_STREQ(kPasswordMessages[c.message], c.message == kMessageWrong ? "密码不正确"
                                                 : c.message == kMessageNoPassword ? "没有密码"
                                                 : c.message == kMessageWrongOld ? "原密码不正确"
                                                                                 : "两次密码不同");
      CloseNewBox();
    }
    if (c.type == BOX_SET_PASSWORD && c.message < 0) {
      CloseWorkspaceHeader();
      ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
      EXPECT_STREQ(g_workspaceHeader.viewLockPassword, "pw");
    }
  }
  EXPECT_EQ(g_workspaceHeader.viewLockPassword[0], '\0');
  // Ctrl+L locks; Esc cannot close the unlock box; Enter on the empty box
  // unlocks a workspace without a password.
  OpenBox(BOX_UNLOCK, -1, -1);
  Input().viewLocked = 1;
  NewBoxOnKey(Input(), kKeyEsc);
  EXPECT_EQ(g_newBoxType, BOX_UNLOCK);
  Enter();
  EXPECT_EQ(g_newBoxType, -1);
  EXPECT_EQ(Input().viewLocked, 0);
}

TEST_F(BoxesTest, OptionsPanelWritesTheConfigurationFile) {
  ASSERT_EQ(SaveProductConfig(), kProductConfigOk);
  Open(BOX_OPTIONS, 0, -1);
  NewBoxOnHover(Input(), 200, 200);  // renders the panel
  // On the 快速建立便签 switch (row 274).
  NewBoxOnRelease({320, 284, false, true, 320, 284});
  EXPECT_TRUE(IsOptionOn(OptionSwitch::QUICK_NOTE));
  std::memset(g_productConfig, 0, sizeof g_productConfig);
  ASSERT_EQ(LoadProductConfig(), kProductConfigOk);
  EXPECT_TRUE(IsOptionOn(OptionSwitch::QUICK_NOTE));
  // Inside but on no control: nothing; right of 440: closed.
  NewBoxOnRelease({200, 150, false, true, 200, 150});
  EXPECT_EQ(g_newBoxType, BOX_OPTIONS);
  EXPECT_TRUE(IsOptionOn(OptionSwitch::QUICK_NOTE));
  NewBoxOnRelease({441, 150, false, true, 441, 150});
  EXPECT_EQ(g_newBoxType, -1);
}

TEST_F(BoxesTest, SentryDatesAreNormalised) {
  struct DateCase {
    const char* year;
    const char* month;
    const char* day;
    const char* before;
    int y, m, d, daysBefore;
  } cases[] = {
      {"2023", "2", "30", "3", 2023, 2, 28, 3},
      {"2024", "2", "31", "0", 2024, 2, 29, 0},
      {"2024", "4", "31", "0", 2024, 4, 30, 0},
      {"2024", "13", "5", "0", 2024, 1, 5, 0},
      {"9999", "6", "6", "0", 2020, 6, 6, 0},
      {"", "", "", "", 2020, 1, 1, 0},
      {"-5", "-3", "-1", "-7", 2020, 1, 1, 0},
      {"2024", "1", "1", "300", 2024, 1, 1, 255},
  };
  int n = 0;
  for (const DateCase& c : cases) {
    SCOPED_TRACE(n);
    Open(BOX_NEW_SENTRY, 0, -1);
    Keys("S" + std::to_string(n++));
    g_newBox->dateMode = 1;
    for (const char* text : {c.year, c.month, c.day}) {
      Tab();
      Keys(text);
    }
    Tab();
    NewBoxOnKey(Input(), kKeyBackspace);  // the "0" it starts with
    Keys(c.before);
    Enter();
    ASSERT_EQ(g_newBoxType, -1);
    const SentryRecord* s = GetSentryRecord(FindSentryByName(("S" + std::to_string(n - 1)).c_str()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(+s->date.year, c.y);
    EXPECT_EQ(+s->date.month, c.m);
    EXPECT_EQ(+s->date.day, c.d);
    EXPECT_EQ(+s->date.hour, c.daysBefore);
  }
  // A taken name keeps the box open; redeploying at once in mode 1 with
  // empty date fields moves the sentry to 2020-01-01.
  Open(BOX_NEW_SENTRY, 0, -1);
  Keys("S0");
  Enter();
  EXPECT_EQ(g_newBoxType, BOX_NEW_SENTRY);
  CloseNewBox();
  const int s0 = FindSentryByName("S0");
  g_peerCount = 1;
  Open(BOX_REDEPLOY_SENTRY, s0, -1);
  EXPECT_EQ(g_newBox->current, 1);
  Enter();
  EXPECT_EQ(+GetSentryRecord(s0)->date.year, 2020);
  EXPECT_EQ(+GetSentryRecord(s0)->date.month, 1);
  // Peers hear of the move: the sentry's index, name and new stamp.
  const std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, RENAME_SENTRY);
  EXPECT_EQ(+events[0].where.board, s0);
  EXPECT_STREQ(events[0].name, "S0");
  EXPECT_EQ(std::memcmp(&events[0].key, &GetSentryRecord(s0)->date, sizeof(ObjectKey)), 0);
}

TEST_F(BoxesTest, IdentityNeedsANameAndResourcesStopAtThirty) {
  Open(BOX_IDENTITY);
  Enter();
  EXPECT_EQ(g_newBoxType, BOX_IDENTITY);
  Keys("Ann");
  Enter();
  EXPECT_EQ(g_newBoxType, -1);
  EXPECT_STREQ(g_serviceConfig.userName, "Ann");

  // A new value's id orders after every id the list holds, even one a peer
  // whose clock is far ahead gave: it stays last on every copy. Its stacked
  // entry starts cleared, as a peer's does.
  RecordOf(0).valueCount = 29;
  RecordOf(0).valueOrder[28].id = uint64_t{1} << 62;
  RecordOf(0).overlayValues[29].amount = 7;  // left behind the count by a sync
  g_peerCount = 1;
  Open(BOX_ADD_RESOURCE, CardRegion(0));
  Keys("v");
  Enter();
  EXPECT_EQ(+FileRecordOf(0).valueCount, 30);
  EXPECT_STREQ(RecordOf(0).valueNames[29], "v");
  EXPECT_GT(FileRecordOf(0).valueOrder[29].id, uint64_t{1} << 62);
  EXPECT_EQ(+FileRecordOf(0).overlayValues[29].amount, 0);
  const std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, ADD_VALUE);
  EXPECT_EQ(ChangeEventValueId(events[0]), FileRecordOf(0).valueOrder[29].id);
  Open(BOX_ADD_RESOURCE, CardRegion(0));
  Keys("w");
  Enter();
  EXPECT_EQ(g_newBoxType, -1);
  EXPECT_EQ(+RecordOf(0).valueCount, 30);
}

// ---- rename and value box ----

TEST_F(BoxesTest, RenameAppliesChangedTextsAndNumbers) {
  g_peerCount = 1;
  auto rename = [](int kind, int index, const char* text) {
    OpenRenameBox(kRegionCardBase, kind, 50, 50, index);
    EXPECT_EQ(g_renameBoxOpen, 1);
    g_renameBox->field.SetText(text);
    RenameBoxOnKey(kKeyEnter);
    EXPECT_EQ(g_renameBoxOpen, 0);
  };
  rename(RENAME, -1, "卡0");  // unchanged
  rename(RENAME, -1, "");     // empty
  EXPECT_STREQ(FileRecordOf(0).title, "卡0");
  EXPECT_TRUE(TakeEvents().empty());
  rename(RENAME, -1, "abc");
  EXPECT_STREQ(FileRecordOf(0).title, "abc");
  std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, RENAME_CASE);
  EXPECT_STREQ(events[0].name, "abc");
  EXPECT_STREQ(events[0].text, "改名 case");
  EXPECT_NE(ChangeEventFieldStamp(events[0]), 0u);
  EXPECT_EQ(ChangeEventFieldStamp(events[0]), FileRecordOf(0).fieldStamps[kStampedTitle]);

  RecordOf(0).valueCount = 1;
  std::strcpy(RecordOf(0).valueNames[0], "金");
  RecordOf(0).valueOrder[0].id = 0x90000;
  rename(RESOURCE_VALUE, 0, "-5");
  EXPECT_EQ(+FileRecordOf(0).values[0], -5);
  rename(RESOURCE_VALUE, 0, "abc");
  EXPECT_EQ(+FileRecordOf(0).values[0], 0);
  rename(STACKED_VALUE, 0, "12");
  EXPECT_EQ(+FileRecordOf(0).overlayValues[0].amount, 12);
  // Each edit carries the value's id and a later stamp, the one the file holds.
  events = TakeEvents();
  ASSERT_EQ(events.size(), 3u);
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(ChangeEventValueId(events[i]), 0x90000u);
    if (i > 0) {
      EXPECT_GT(ChangeEventFieldStamp(events[i]), ChangeEventFieldStamp(events[i - 1]));
    }
  }
  EXPECT_EQ(ChangeEventFieldStamp(events[2]), FileRecordOf(0).valueOrder[0].changed);
  // A value line the case does not hold opens no box.
  OpenRenameBox(kRegionCardBase, RESOURCE_NAME, 50, 50, 1);
  EXPECT_EQ(g_renameBoxOpen, 0);
}

// Renaming a problem (from its label or its row), an element or a sentry
// tells the peers the object's index and new name, with the text field
// empty; a sentry's rename also carries its date, which the peer keeps.
TEST_F(BoxesTest, RenamedProblemsElementsAndSentriesTellPeersTheirNewName) {
  const int p = CreateProblem("问题甲");
  ASSERT_GE(p, 0);
  ObjectKey stamp{};
  MakeObjectKey(kKindDateStamp, &stamp);
  const int s = CreateSentry("岗哨甲", stamp);
  ASSERT_GE(s, 0);
  CRightBar& bar = *g_rightBar;
  OpenPanel(RIGHT_BAR);
  bar.hoverProblem = bar.selectedProblem = p;
  bar.hoverElement = 2;
  bar.hoverSentry = s;
  g_peerCount = 1;
  struct Row {
    const char* name;
    int region, kind;
    ChangeEventCode code;
    int element;
  } rows[] = {
      {"problem label", kRegionLabelBase + p, RENAME, RENAME_PROBLEM, -1},
      {"problem row", RIGHT_BAR, PROBLEM_DESCRIPTION, RENAME_PROBLEM, -1},
      {"element", RIGHT_BAR, ELEMENT_DESCRIPTION, ELEMENT_TEXT, 2},
      {"sentry", RIGHT_BAR, SENTRY_DESCRIPTION, RENAME_SENTRY, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string name = std::string("新") + r.name;
    OpenRenameBox(r.region, r.kind, 50, 50, -1);
    ASSERT_EQ(g_renameBoxOpen, 1);
    g_renameBox->field.SetText(name);
    RenameBoxOnKey(kKeyEnter);
    const std::vector<ChangeEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    const ChangeEvent& e = events[0];
    EXPECT_EQ(e.code, r.code);
    EXPECT_EQ(+e.where.board, r.code == RENAME_SENTRY ? s : p);
    if (r.element >= 0) {
      EXPECT_EQ(+e.where.slot, r.element);
    }
    EXPECT_STREQ(e.name, name.c_str());
    EXPECT_EQ(std::string(e.text, sizeof e.text), std::string(sizeof e.text, '\0'));
    if (r.code == RENAME_SENTRY) {
      EXPECT_EQ(std::memcmp(&e.key, &GetSentryRecord(s)->date, sizeof(ObjectKey)), 0);
      EXPECT_STREQ(GetSentryRecord(s)->name, name.c_str());
    }
  }
  EXPECT_STREQ(GetProblemRecord(p)->elements[2].name, "新element");
}

// A peer's change while the box is open: confirming the box's text as it
// opened writes nothing (the peer's change stays), and a value box whose
// value moved to another line writes nothing at all.
TEST_F(BoxesTest, APeersChangeWhileTheBoxIsOpenIsNotUndone) {
  g_peerCount = 1;
  CaseRecord& r = RecordOf(0);
  r.valueCount = 3;
  std::strcpy(r.valueNames[0], "金");
  std::strcpy(r.valueNames[1], "银");
  std::strcpy(r.valueNames[2], "铁");
  r.values[1] = 3;
  const auto peerDeletesTheFirstValue = [&r] {
    std::memmove(r.valueNames[0], r.valueNames[1], 2 * sizeof r.valueNames[0]);
    std::memset(r.valueNames[2], 0, sizeof r.valueNames[2]);
    r.values[0] = r.values[1];
    r.values[1] = r.values[2];
    r.values[2] = 0;
    r.valueCount = 2;
  };
  struct Row {
    const char* name;
    int kind;
    int index;
    std::function<void()> peer;
    const char* typed;  // null: confirmed as it opened
    std::function<void()> expect;
  };
  const Row rows[] = {
      {"title renamed", RENAME, -1, [&r] { std::strcpy(r.title, "乙"); }, nullptr,
       [&r] { EXPECT_STREQ(r.title, "乙"); }},
      {"value changed", RESOURCE_VALUE, 1, [&r] { r.values[1] = 7; }, nullptr,
       [&r] { EXPECT_EQ(+r.values[1], 7); }},
      {"value name after a deletion", RESOURCE_NAME, 1, peerDeletesTheFirstValue, "铜",
       [&r] {
         EXPECT_STREQ(r.valueNames[0], "银");
         EXPECT_STREQ(r.valueNames[1], "铁");
       }},
      {"value after a deletion", RESOURCE_VALUE, 1, peerDeletesTheFirstValue, "9",
       [&r] {
         EXPECT_EQ(+r.values[0], 3);
         EXPECT_EQ(+r.values[1], 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CaseRecord before = r;
    OpenRenameBox(kRegionCardBase, row.kind, 50, 50, row.index);
    ASSERT_EQ(g_renameBoxOpen, 1);
    row.peer();
    if (row.typed) g_renameBox->field.SetText(row.typed);
    RenameBoxOnKey(kKeyEnter);
    EXPECT_EQ(g_renameBoxOpen, 0);
    row.expect();
    EXPECT_TRUE(TakeEvents().empty());
    r = before;
  }
}

// ---- drawing ----

// The date-mode marks show their circle only: beside it lies the box's
// own ground (the pixel above the mark's rectangle), no grey rectangle,
// in both skins and for the chosen and the dimmed mark alike.
TEST_F(BoxesTest, SentryModeMarksStandOnTheBoxsGround) {
  for (int skin : {2, 3}) {
    SCOPED_TRACE(skin);
    SetSkin(skin);
    RelayoutMainView(kWidth, kHeight);
    Open(BOX_NEW_SENTRY, 0, -1);
    const NEWBOX& b = *g_newBox;
    Compose();
    int differing = 0;
    for (int m = 0; m < 2; ++m)
      for (int y = b.modeMark[m].y; y < b.modeMark[m].y + 25; ++y)
        for (int x = b.modeMark[m].x + 24; x < b.modeMark[m].x + 70; ++x)
          differing += Pixel(x, y) != Pixel(x, b.modeMark[m].y - 3);
    EXPECT_EQ(differing, 0);
    SaveFrame(skin == 2 ? "box_sentry_marks_stars.png" : "box_sentry_marks_white.png");
    CloseNewBox();
  }
}

TEST_F(BoxesTest, EveryBoxDrawnInBothSkins) {
  const struct {
    int type;
    const char* name;
  } boxes[] = {{BOX_NEW_BOARD, "board"},         {BOX_NEW_NOTE, "note"},
               {BOX_SET_PASSWORD, "set_password"}, {BOX_CHANGE_PASSWORD, "change_password"},
               {BOX_UNLOCK, "unlock"},             {BOX_OPTIONS, "options"},
               {BOX_WINDOW_SIZE, "window_size"},   {BOX_IDENTITY, "identity"},
               {BOX_NEW_PROBLEM, "problem"},       {BOX_NEW_SENTRY, "sentry"},
               {BOX_REDEPLOY_SENTRY, "redeploy"},  {BOX_ADD_RESOURCE, "resource"}};
  g_boardView.rightClickX = 300;
  g_boardView.rightClickY = 200;
  for (int skin : {2, 3}) {
    SetSkin(skin);
    RelayoutMainView(kWidth, kHeight);
    for (const auto& box : boxes) {
      SCOPED_TRACE(box.name);
      Input().viewLocked = box.type == BOX_UNLOCK ? 1 : 0;
      Open(box.type, box.type == BOX_ADD_RESOURCE ? CardRegion(0) : 0, 103);
      ASSERT_EQ(g_newBoxType, box.type);
      Keys(box.type == BOX_UNLOCK ? "pw" : "Ab1");
      NewBoxOnHover(Input(), 0, 0);
      Compose();
      // Something of the box is on the frame at its corner or its field.
      const NEWBOX& b = *g_newBox;
      if (box.type != BOX_OPTIONS) {
        EXPECT_NE(Pixel(b.x0 + 40, b.y0 + 20), Pixel(5, kHeight - 5)) << box.name;
      }
      SaveFrame((std::string("box_") + box.name + (skin == 2 ? "_stars" : "_white") + ".png").c_str());
      CloseNewBox();
    }
    Input().viewLocked = 0;
    OpenRenameBox(kRegionCardBase, RENAME, 0, 0, -1);
    Compose();
    SaveFrame(skin == 2 ? "box_rename_stars.png" : "box_rename_white.png");
    CloseRenameBox();
  }
}

}  // namespace
