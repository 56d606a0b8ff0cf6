// What the autosave hands to the peers around a new note: the new case, and
// a card's whole content only when the card changed. A card sent unchanged
// carries an old copy over whatever a peer edited in it meanwhile.
#include <vector>

#include "board/board_fixture.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/autosave_sync.h"
#include "board/cases/case_lifecycle.h"
#include "board/state/app_state.h"
#include "board/state/board_views.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"

namespace {

std::vector<ChangeEvent> g_sent;

class OutgoingContentTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    g_appState = RUNNING;
    g_sent.clear();
    SetChangeEventSender([](const QueuedChange& head) { g_sent.push_back(head.event); });
  }
  // A left release ends every card's drag, moved or not.
  static void Release() {
    for (int i = 0; i < g_caseViewCount; ++i)
      if (CCaseView* card = g_caseViews[g_caseViewOrder[i]]) card->CommitDragPosition();
  }
};

TEST_F(OutgoingContentTest, AfterANewNoteOnlyWhatChangedIsSent) {
  MakeWorkspace();
  // At zoom 2 an odd board position maps to a screen position that maps
  // back one lower: an unmoved card must still count as unmoved.
  g_boardZoom = 2.0f;
  for (const char* title : {"甲", "乙", "丙"}) {
    const int slot = AddCase(title);
    Record(slot)->x = 301 + 200 * slot;
    Record(slot)->y = 151;
    Store(slot);
  }
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  g_peerCount = 2;

  ObjectKey key{};
  MakeObjectKey(kKindCaseNote, &key);
  const int32_t region = NewCase("新便签", &key, kKindCaseNote);
  ASSERT_GE(region, 100);
  Release();  // the click that confirmed the note
  AutosavePass();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].code, static_cast<uint32_t>(NEW_CASE));
  EXPECT_TRUE(EventKeyMatches(g_sent[0], key));
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(StoredRecord(slot).x, 301 + 200 * slot);

  // A card dragged by a few pixels sends its content, alone.
  g_sent.clear();
  g_caseViews[1]->MoveByForm(20, 0);
  Release();
  AutosavePass();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].code, static_cast<uint32_t>(CASE_CONTENT));
  EXPECT_EQ(g_sent[0].where.slot, 1);
  EXPECT_EQ(StoredRecord(1).x, Record(1)->x);
  EXPECT_NE(Record(1)->x, 501);
}

}  // namespace
