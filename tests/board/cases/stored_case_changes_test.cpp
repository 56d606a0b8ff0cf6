// A peer's changes to a case's form, zoom, markers, title and status, on a
// card of the shown board and on a stored case of another frame.
#include "board/cases/stored_case_changes.h"

#include "board_fixture.h"

namespace {

class StoredChangesTest : public BoardTest {
 protected:
  // Arguments run slot, board, frame, but NodeRef takes frame before board, so Ref(c, 0, 1) names
  // slot c of board 0 in frame 1; the first field is always 0.
  static NodeRef Ref(int slot, int board = 0, int frame = 0) { return NodeRef{0, frame, board, slot}; }
};

TEST_F(StoredChangesTest, ZoomStepsStopAtTheBoundsWithoutSaving) {
  MakeWorkspace(1, 2);
  const int c = AddCase("图", 0, kKindCaseObject, 1);
  CaseRecord* r = Record(c, 0, 1);
  struct Step { int from, direction, to; bool saved; };
  // Worked steps: a zoom of 0 steps as from 100 (up gives 105, down 95); 15 down reaches the floor
  // of 10; at 10 going down or 250 going up the zoom stays and nothing is saved.
  for (const Step& s : {Step{250, 1, 250, false}, Step{15, -1, 10, true}, Step{10, -1, 10, false},
                        Step{0, 1, 105, true}, Step{0, -1, 95, true}}) {
    r->pictureZoom = static_cast<uint8_t>(s.from);
    // Store writes the starting zoom with pinned still 0, so the stored pinned afterwards shows
    // whether the step saved.
    Store(c, 0, 1);
    r->pinned = 1;  // only a save writes this to the file
    ASSERT_EQ(StepCaseImageZoom(s.direction, Ref(c, 0, 1)), kStoredChangeOk);
    EXPECT_EQ(r->pictureZoom, s.to) << s.from;
    EXPECT_EQ(StoredRecord(c, 0, 1).pinned, s.saved ? 1 : 0) << s.from;
    r->pinned = 0;
  }
}

TEST_F(StoredChangesTest, MarkersAreNamedByCountAndStopAtFifty) {
  MakeWorkspace();
  const int c = AddCase("地图");
  Record(c)->form = FORM_MAP;
  CCaseView* card = Card(c);
  card->markerBoxCount = 0;
  ASSERT_EQ(AddMapMarker(100, 40, Ref(c)), kStoredChangeOk);
  EXPECT_STREQ(Record(c)->markers[0].name, "map_0");
  EXPECT_EQ(card->markerBoxCount, 1);
  // The marker's box reaches 5 past the point: x0 is 95 for x 100 and y1 is 45 for y 40.
  EXPECT_EQ(card->markerBoxes[0].x0, 95);
  EXPECT_EQ(card->markerBoxes[0].y1, 45);
  for (int i = 1; i < 50; ++i) ASSERT_EQ(AddMapMarker(i, i, Ref(c)), kStoredChangeOk);
  EXPECT_STREQ(Record(c)->markers[49].name, "map_49");
  // At fifty markers one more still reports Ok but adds nothing, in memory or on disk.
  EXPECT_EQ(AddMapMarker(7, 7, Ref(c)), kStoredChangeOk);
  EXPECT_EQ(Record(c)->markerCount, 50);
  EXPECT_EQ(StoredRecord(c).markerCount, 50);
  // These refusals come from the coordinates alone, since a valid point at the cap was just
  // accepted.
  EXPECT_EQ(AddMapMarker(-1, 7, Ref(c)), kStoredChangeRefused);
  EXPECT_EQ(AddMapMarker(7, 70000, Ref(c)), kStoredChangeRefused);
}

TEST_F(StoredChangesTest, TitleAndStatusOnAStoredCaseOfAnotherFrame) {
  MakeWorkspace(1, 2);
  const int c = AddCase("旧", 0, kKindCaseObject, 1);
  CaseRecord* r = Record(c, 0, 1);
  r->pinned = 1;  // unsaved
  ASSERT_EQ(RenameCase("旧", Ref(c, 0, 1)), kStoredChangeOk);
  EXPECT_EQ(StoredRecord(c, 0, 1).pinned, 0);  // equal title: no save
  // A 200-character title is cut to the field's size less its terminator, in the record and the
  // stored copy alike.
  ASSERT_EQ(RenameCase(std::string(200, 'a'), Ref(c, 0, 1)), kStoredChangeOk);
  EXPECT_EQ(std::strlen(r->title), sizeof r->title - 1);
  EXPECT_EQ(std::strlen(StoredRecord(c, 0, 1).title), sizeof r->title - 1);

  for (int status : {4, -1, 255}) EXPECT_EQ(SetCaseStatus(status, Ref(c, 0, 1)), kStoredChangeRefused);
  ASSERT_EQ(SetCaseStatus(STATUS_SERIOUS, Ref(c, 0, 1)), kStoredChangeOk);
  EXPECT_EQ(StoredRecord(c, 0, 1).status, STATUS_SERIOUS);
  // Slot 9, where no case was added, is refused.
  EXPECT_EQ(SetCaseStatus(STATUS_GOOD, Ref(9, 0, 1)), kStoredChangeRefused);

  // Forms elsewhere change only the record, as a shown card's change would:
  // a map of an image takes it as the picture; a slot without one changes
  // nothing.
  EXPECT_EQ(SetCaseMapForm(2, Ref(c, 0, 1)), kStoredChangeRefused);
  // Slot 2 holds no image, so the form stays the default note.
  EXPECT_EQ(StoredRecord(c, 0, 1).form, FORM_NOTE);
  SetImageSlot(r, 3, MakeImage("img/b.png", 40, 30, 0xFF2040A0));
  ASSERT_EQ(SetCaseMapForm(3, Ref(c, 0, 1)), kStoredChangeOk);
  EXPECT_EQ(StoredRecord(c, 0, 1).form, FORM_MAP);
  EXPECT_EQ(StoredRecord(c, 0, 1).pictureSlot, 3);
  EXPECT_EQ(StoredRecord(c, 0, 1).pictureZoom, 100);
  ASSERT_EQ(SetCaseTitleForm(Ref(c, 0, 1)), kStoredChangeOk);
  EXPECT_EQ(StoredRecord(c, 0, 1).form, FORM_TITLE);
  EXPECT_EQ(SetCasePhotoForm(100, Ref(c, 0, 1)), kStoredChangeRefused);
}

TEST_F(StoredChangesTest, ShownCardsChangeFormWithTheirRecord) {
  MakeWorkspace();
  const int c = AddCase("卡");
  CCaseView* card = Card(c);
  ASSERT_EQ(SetCaseTitleForm(Ref(c)), kStoredChangeOk);
  EXPECT_EQ(card->Form(), FORM_TITLE);
  EXPECT_EQ(card->buttonToggles[0], 1);
  EXPECT_EQ(StoredRecord(c).form, FORM_TITLE);
  // A title card is not turned into a map.
  SetImageSlot(Record(c), 2, MakeImage("img/a.png", 40, 30, 0xFF2040A0));
  // Returns Ok yet leaves the form a title; only after the note form below does the same call make
  // a map.
  ASSERT_EQ(SetCaseMapForm(2, Ref(c)), kStoredChangeOk);
  EXPECT_EQ(card->Form(), FORM_TITLE);
  ASSERT_EQ(SetCaseNoteForm(Ref(c)), kStoredChangeOk);
  EXPECT_EQ(card->Form(), FORM_NOTE);
  // Leaving title form clears the first button toggle that title form set.
  EXPECT_EQ(card->buttonToggles[0], 0);
  ASSERT_EQ(SetCaseMapForm(2, Ref(c)), kStoredChangeOk);
  EXPECT_EQ(card->Form(), FORM_MAP);
  EXPECT_EQ(StoredRecord(c).form, FORM_MAP);
  EXPECT_EQ(StoredRecord(c).pictureSlot, 2);
  ASSERT_EQ(RenameCase("新卡", Ref(c)), kStoredChangeOk);
  EXPECT_STREQ(StoredRecord(c).title, "新卡");
}

}  // namespace
