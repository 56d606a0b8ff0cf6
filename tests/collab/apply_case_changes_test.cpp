// Every change to one case, on the shown board and on boards that are not
// shown, in frames 0 and 1: the change lands on the case that holds the
// event's key (or, for the codes that may leave it out, the case at its
// place), is saved to its file, and the case in the same slot of every
// other board (the same board index of the other frame included) stays as
// it was.
#include <functional>
#include <tuple>

#include "apply_fixture.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/case_links.h"
#include "platform/coding.h"

namespace {

struct CaseCodeCase {
  const char* name;
  uint32_t code;
  std::function<void(CaseRecord&)> prepare;   // the case before the change
  std::function<void(ChangeEvent&)> fill;      // the event's own fields
  std::function<bool(const CaseRecord&)> done; // the change, in memory and on disk
};

// Shown frame, and whether the event carries the case's key. A peer may
// leave the key out (all zero) where the code names the case by place
// only: such an event lands on the case at its frame, board and slot. Other
// codes without a key are dropped.
class ApplyCaseCodes : public ApplyTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(ApplyCaseCodes, LandsOnTheKeyedCaseOnlyAndIsSaved) {
  const auto [shownFrame, keyGiven] = GetParam();
  Show(shownFrame, shownFrame);
  const std::string picture = MakeImage("pic.png", 8, 6, 0xFF336699);
  const auto withPicture = [&picture](CaseRecord& r) { SetImageSlot(&r, 0, picture); };

  const std::vector<CaseCodeCase> table = {
      {"TO_TITLE", TO_TITLE, [](CaseRecord& r) { r.form = FORM_NOTE; }, nullptr,
       [](const CaseRecord& r) { return r.form == FORM_TITLE; }},
      {"TO_NOTE", TO_NOTE, [](CaseRecord& r) { r.form = FORM_TITLE; }, nullptr,
       [](const CaseRecord& r) { return r.form == FORM_NOTE; }},
      {"TO_PHOTO", TO_PHOTO, withPicture, [](ChangeEvent& e) { e.value = 0; },
       [](const CaseRecord& r) { return r.form == FORM_PHOTO; }},
      {"TO_MAP", TO_MAP, withPicture, [](ChangeEvent& e) { e.value = 0; },
       [](const CaseRecord& r) { return r.form == FORM_MAP; }},
      {"ZOOM_IMAGE", ZOOM_IMAGE, [](CaseRecord& r) { r.pictureZoom = 100; },
       [](ChangeEvent& e) { e.value = 1; }, [](const CaseRecord& r) { return r.pictureZoom == 105; }},
      {"ADD_MARKER", ADD_MARKER, nullptr, [](ChangeEvent& e) { e.x = 40, e.y = 50; },
       [](const CaseRecord& r) {
         return r.markerCount == 1 && r.markers[0].x == 40 && r.markers[0].y == 50 &&
                std::string(r.markers[0].name) == "map_0";
       }},
      {"DELETE_MARKER", DELETE_MARKER,
       [](CaseRecord& r) {
         r.markerCount = 2;
         r.markers[0] = MapMarker{"map_0", 40, 50};
         r.markers[1] = MapMarker{"map_1", 90, 90};
       },
       [](ChangeEvent& e) { e.x = 43, e.y = 46; },
       [](const CaseRecord& r) { return r.markerCount == 1 && r.markers[0].x == 90 && r.markers[1].x == 0; }},
      {"RENAME_CASE", RENAME_CASE, nullptr, [](ChangeEvent& e) { std::strcpy(e.name, "新的名字"); },
       [](const CaseRecord& r) { return std::string(r.title) == "新的名字"; }},
      {"CASE_STATUS", CASE_STATUS, nullptr, [](ChangeEvent& e) { e.value = 0x102; },
       [](const CaseRecord& r) { return r.status == STATUS_SERIOUS; }},
      {"LINK_FLAGS", LINK_FLAGS,
       [](CaseRecord& r) {
         r.linkCount = 2;
         r.links.targets[0] = r.links.targets[1] = NodeRef{0, 0, 0, 0};
       },
       [](ChangeEvent& e) { e.value = 1, e.name[0] = 1, e.name[15] = 9; },
       [](const CaseRecord& r) {
         return r.links.attributes[1].closeness == 1 && r.links.attributes[1].unused[13] == 9 &&
                r.links.attributes[0].closeness == 0;
       }},
      {"CASE_ATTRIBUTES", CASE_ATTRIBUTES, nullptr,
       [](ChangeEvent& e) {
         const int16_t a[4] = {NODE_PERSON, kImportanceCritical, kDifficultyHard, kCognitionDoubted};
         std::memcpy(e.name, a, sizeof a);
         e.name[15] = 7;
       },
       [](const CaseRecord& r) {
         return r.nodeType == NODE_PERSON && r.importance == kImportanceCritical &&
                r.difficulty == kDifficultyHard && r.cognition == kCognitionDoubted &&
                r.attributeExtra[7] == 7 && r.nodeHeaderA == -1;
       }},
      {"EDIT_VALUE", EDIT_VALUE,
       [](CaseRecord& r) {
         r.valueCount = 2;
         std::strcpy(r.valueNames[1], "旧");
       },
       [](ChangeEvent& e) {
         e.value = 1;
         std::strcpy(e.text, "预算");
         coding::PutI32(reinterpret_cast<uint8_t*>(e.name), 42);
         coding::PutI32(reinterpret_cast<uint8_t*>(e.name) + 4, 7);
       },
       [](const CaseRecord& r) {
         return r.valueCount == 2 && std::string(r.valueNames[1]) == "预算" && r.values[1] == 42 &&
                r.overlayValues[1].amount == 7;
       }},
      {"ADD_VALUE", ADD_VALUE, [](CaseRecord& r) { r.valueCount = 1; },
       [](ChangeEvent& e) { std::strcpy(e.text, "人手"); },
       [](const CaseRecord& r) {
         return r.valueCount == 2 && std::string(r.valueNames[1]) == "人手" && r.values[1] == 0;
       }},
      {"DELETE_VALUE", DELETE_VALUE,
       [](CaseRecord& r) {
         r.valueCount = 3;
         std::strcpy(r.valueNames[0], "a");
         std::strcpy(r.valueNames[1], "b");
         std::strcpy(r.valueNames[2], "c");
         r.values[1] = 11, r.values[2] = 12;
       },
       [](ChangeEvent& e) { e.value = 1; },
       [](const CaseRecord& r) {
         return r.valueCount == 2 && std::string(r.valueNames[1]) == "c" && r.values[1] == 12 &&
                r.valueNames[2][0] == 0 && r.values[2] == 0;
       }},
      {"AUTO_STATUS", AUTO_STATUS, nullptr, [](ChangeEvent& e) { e.x = STATUS_GOOD, e.y = 20301231; },
       [](const CaseRecord& r) { return r.autoStatusTarget == STATUS_GOOD && r.autoStatusDate == 20301231; }},
  };

  const NodeRef boards[4] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}};
  for (const CaseCodeCase& c : table) {
    // One fresh case in the same slot of each of the four boards.
    NodeRef cases[4];
    for (int i = 0; i < 4; ++i) {
      cases[i] = Add("旧名字", boards[i].frame, boards[i].board);
      if (c.prepare) c.prepare(*GetCaseRecord(cases[i]));
      Store(cases[i].slot, cases[i].board, cases[i].frame);
      if (CCaseView* card = ShownCardOf(cases[i])) card->LayoutFromRecord();
    }
    const bool applies = keyGiven || CaseKeyMayBeOmitted(c.code);
    for (const NodeRef& ref : cases) {
      SCOPED_TRACE(std::string(c.name) + " on frame " + std::to_string(ref.frame) + " board " +
                   std::to_string(ref.board) + (keyGiven ? "" : " without a key"));
      std::vector<std::vector<char>> before;
      for (const NodeRef& other : cases) before.push_back(Snapshot(other));

      IncomingChange change = Event(c.code, ref);
      if (!keyGiven) change.event.key = ObjectKey{};
      if (c.fill) c.fill(change.event);
      if (!applies) {
        EXPECT_EQ(ApplyChange(change), kApplyDropped);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Snapshot(cases[i]), before[i]);
        continue;
      }
      ASSERT_EQ(ApplyChange(change), kApplyDone);

      EXPECT_TRUE(c.done(*GetCaseRecord(ref)));
      EXPECT_TRUE(c.done(StoredRecord(ref.slot, ref.board, ref.frame)));
      for (int i = 0; i < 4; ++i) {
        if (cases[i].frame == ref.frame && cases[i].board == ref.board) continue;
        EXPECT_EQ(Snapshot(cases[i]), before[i])
            << "the case on frame " << cases[i].frame << " board " << cases[i].board << " changed";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ShownFrameAndKey, ApplyCaseCodes,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Bool()));

// A peer turns a case into a photo or a map: the case on a board that is
// not shown ends with the record a shown card's case ends with (form,
// picture slot and zoom), so that the copies agree whichever board each
// shows; a slot without an image, or a title turned into a map, changes
// neither.
TEST_F(ApplyTest, APictureFormLeavesTheSameRecordOnShownAndHiddenBoards) {
  Show(0, 0);
  const std::string first = MakeImage("first.png", 8, 6, 0xFF336699);
  const std::string second = MakeImage("second.png", 6, 8, 0xFF993366);
  struct Picture {
    const char* name;
    uint16_t form;
    uint32_t code;
    int32_t slot;
    bool changes;
  };
  const Picture pictures[] = {
      {"note to a photo of another image", FORM_NOTE, TO_PHOTO, 1, true},
      {"note to a map of another image", FORM_NOTE, TO_MAP, 1, true},
      {"photo to a map of its image", FORM_PHOTO, TO_MAP, 0, true},
      {"note to a photo of a slot without an image", FORM_NOTE, TO_PHOTO, 2, false},
      {"title to a map", FORM_TITLE, TO_MAP, 1, false},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    std::vector<CaseRecord*> records;
    for (const NodeRef& ref : {Add("看得见", 0, 0), Add("看不见", 0, 1)}) {
      CaseRecord* r = GetCaseRecord(ref);
      SetImageSlot(r, 0, first);
      SetImageSlot(r, 1, second);
      r->form = p.form;
      r->pictureSlot = 0;
      r->pictureZoom = 140;
      Store(ref.slot, ref.board, ref.frame);
      if (CCaseView* card = ShownCardOf(ref)) card->LayoutFromRecord();
      const std::vector<char> before = Snapshot(ref);
      IncomingChange change = Event(p.code, ref);
      change.event.value = p.slot;
      ApplyChange(change);
      if (!p.changes) {
        EXPECT_EQ(Snapshot(ref), before);
      }
      records.push_back(r);
    }
    EXPECT_EQ(records[0]->form, records[1]->form);
    EXPECT_EQ(records[0]->pictureSlot, records[1]->pictureSlot);
    EXPECT_EQ(records[0]->pictureZoom, records[1]->pictureZoom);
    if (p.changes) {
      EXPECT_EQ(records[1]->pictureSlot, p.slot);
    }
  }
}

std::vector<color_t> PagePixels(const CCaseView& card) {
  const IMAGE& page = *card.pageImage;
  return {page.pixels(), page.pixels() + static_cast<size_t>(page.width()) * page.height()};
}

// A shown card whose open page shows what a peer changed draws that page
// again at once: what it shows is what a fresh render of the record shows.
TEST_F(ApplyTest, AShownCardRedrawsThePageThatShowsTheChange) {
  Show(0, 0);
  struct PageCase {
    const char* name;
    uint32_t code;
    CasePage page;
    std::function<void(CaseRecord&)> prepare;
    std::function<void(ChangeEvent&)> fill;
  };
  const std::vector<PageCase> table = {
      {"CASE_ATTRIBUTES", CASE_ATTRIBUTES, kPageProperties, nullptr,
       [](ChangeEvent& e) {
         const int16_t a[4] = {NODE_PERSON, kImportanceCritical, kDifficultyHard, kCognitionDoubted};
         std::memcpy(e.name, a, sizeof a);
       }},
      {"EDIT_VALUE", EDIT_VALUE, kPageValues,
       [](CaseRecord& r) {
         r.valueCount = 1;
         std::strcpy(r.valueNames[0], "预算");
       },
       [](ChangeEvent& e) {
         std::strcpy(e.text, "预算");
         coding::PutI32(reinterpret_cast<uint8_t*>(e.name), 987654);
       }},
      {"LINK_FLAGS", LINK_FLAGS, kPageLinks,
       [](CaseRecord& r) {
         r.linkCount = 1;
         r.links.targets[0] = NodeRef{0, 0, 0, 0};
       },
       [](ChangeEvent& e) { e.name[0] = 1; }},
  };
  for (const PageCase& c : table) {
    SCOPED_TRACE(c.name);
    const NodeRef ref = Add("卡片", 0, 0);
    CaseRecord& record = *GetCaseRecord(ref);
    if (c.prepare) c.prepare(record);
    record.page = c.page;
    Store(ref.slot, ref.board, ref.frame);
    CCaseView* card = ShownCardOf(ref);
    ASSERT_NE(card, nullptr);
    card->LayoutFromRecord();
    card->LoadLinks();
    card->RenderPage(0);
    const std::vector<color_t> before = PagePixels(*card);

    IncomingChange change = Event(c.code, ref);
    c.fill(change.event);
    ASSERT_EQ(ApplyChange(change), kApplyDone);
    const std::vector<color_t> shown = PagePixels(*card);
    card->RenderPage(0);
    EXPECT_EQ(shown, PagePixels(*card));
    EXPECT_NE(shown, before);
  }
}

}  // namespace

namespace {

// At a limit a change does nothing, and saves nothing: a mark left in
// memory only must not reach the file.
TEST_F(ApplyTest, ChangesAtTheirLimitsChangeAndSaveNothing) {
  Show(0, 0);
  struct Limit {
    const char* name;
    uint32_t code;
    std::function<void(CaseRecord&)> prepare;
    std::function<void(ChangeEvent&)> fill;
  };
  const std::vector<Limit> table = {
      {"ZOOM_IMAGE down at 10", ZOOM_IMAGE, [](CaseRecord& r) { r.pictureZoom = 10; },
       [](ChangeEvent& e) { e.value = -1; }},
      {"ZOOM_IMAGE up at 250", ZOOM_IMAGE, [](CaseRecord& r) { r.pictureZoom = 250; },
       [](ChangeEvent& e) { e.value = 1; }},
      {"ADD_MARKER at 50", ADD_MARKER, [](CaseRecord& r) { r.markerCount = kMapMarkers; },
       [](ChangeEvent& e) { e.x = e.y = 5; }},
      {"ADD_VALUE at 30", ADD_VALUE, [](CaseRecord& r) { r.valueCount = kNamedValues; },
       [](ChangeEvent& e) { std::strcpy(e.text, "多"); }},
      {"DELETE_VALUE past the count", DELETE_VALUE, [](CaseRecord& r) { r.valueCount = 2; },
       [](ChangeEvent& e) { e.value = 2; }},
      {"RENAME_CASE to its own title", RENAME_CASE, nullptr,
       [](ChangeEvent& e) { std::strcpy(e.name, "原名"); }},
      {"DELETE_MARKER where no marker is", DELETE_MARKER, [](CaseRecord& r) {
         r.markerCount = 1;
         r.markers[0] = MapMarker{"map_0", 40, 50};
       },
       [](ChangeEvent& e) { e.x = 45, e.y = 50; }},
  };
  for (const Limit& c : table) {
    for (const NodeRef& ref : {Add("原名", 0, 0), Add("原名", 1, 0)}) {
      SCOPED_TRACE(std::string(c.name) + " in frame " + std::to_string(ref.frame));
      if (c.prepare) c.prepare(*GetCaseRecord(ref));
      Store(ref.slot, ref.board, ref.frame);
      GetCaseRecord(ref)->colourScheme = 7;  // in memory only
      const auto before = Snapshot(ref);
      IncomingChange change = Event(c.code, ref);
      c.fill(change.event);
      ASSERT_EQ(ApplyChange(change), kApplyDone);
      EXPECT_EQ(Snapshot(ref), before);
      EXPECT_EQ(StoredRecord(ref.slot, ref.board, ref.frame).colourScheme, 0);
    }
  }
}

}  // namespace
