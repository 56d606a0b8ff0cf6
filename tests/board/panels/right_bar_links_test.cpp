/*
 * Covers how a case is linked into a problem element's node list and a sentry's watch list.
 * ToggleElementLink and ToggleSentryWatch add a key when it is absent and remove it when present.
 * The drop-mode calls foretell which of the two a drop would do. StoredElement and StoredSentry
 * give the state as written, and the tests compare it with the in-memory records from
 * ProblemElementAt and GetSentryRecord. The last tests cover renumbering after a case is deleted,
 * status counting that finds moved cases again, and the sentry bar painter.
 */
#include <gtest/gtest.h>

#include "board/cases/case_lifecycle.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "panels_fixture.h"
#include "storage/store_writer.h"

namespace {

using RightBarLinks = PanelsTest;

// Compares raw bytes, so every field including serial must agree; this is stricter than
// LinkKeyMatches, which lets a zero serial match any serial.
bool SameKey(const ObjectKey& a, const ObjectKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(RightBarLinks, ToggleAddsAndRemovesTellingSameSecondCasesApart) {
  // A fixed clock gives a, b and c one time key, so only the serial tells them apart, as the two
  // asserts below confirm.
  ManualClock clock;  // both cases are made in the same second
  const int a = AddCase("甲");
  const int b = AddCase("乙");
  const int c = AddCase("丙");
  ASSERT_EQ(ObjectTimeKey(KeyOf(a)), ObjectTimeKey(KeyOf(b)));
  ASSERT_NE(KeyOf(a).serial, KeyOf(b).serial);

  // Drop mode 2 means a drop would add the key and 1 means it would remove it; a null key or a
  // missing list gives -1, as the last-but-one test shows.
  EXPECT_EQ(ElementLinkDropMode(&Record(a)->ownKey, 0, 3), 2);
  EXPECT_EQ(ToggleElementLink(KeyOf(a), Ref(a), 0, 3), kRightBarAdded);
  EXPECT_EQ(ElementLinkDropMode(&Record(a)->ownKey, 0, 3), 1);
  // Only b's serial differs from a's, yet the mode still reads 2, so the lookup compares serials
  // when both are set.
  EXPECT_EQ(ElementLinkDropMode(&Record(b)->ownKey, 0, 3), 2) << "a case of the same second is another case";
  EXPECT_EQ(ToggleElementLink(KeyOf(b), Ref(b), 0, 3), kRightBarAdded);
  EXPECT_EQ(ToggleElementLink(KeyOf(c), Ref(c), 0, 3), kRightBarAdded);

  // Removing a takes exactly a out; the later links move down and the freed
  // entry is all zero in the file.
  EXPECT_EQ(ToggleElementLink(KeyOf(a), Ref(a), 0, 3), kRightBarRemoved);
  const ProblemElement stored = StoredElement(0, 3);
  const int32_t count = stored.nodeCount;
  ASSERT_EQ(count, 2);
  EXPECT_TRUE(SameKey(stored.nodeKeys[0], KeyOf(b)));
  EXPECT_EQ(+stored.nodeRefs[0].slot, b);
  EXPECT_TRUE(SameKey(stored.nodeKeys[1], KeyOf(c)));
  EXPECT_TRUE(SameKey(stored.nodeKeys[2], ObjectKey{}));
  EXPECT_EQ(+stored.nodeRefs[2].slot, 0);
  // Memory and the written element agree byte for byte, including the zeroed third entry.
  EXPECT_EQ(std::memcmp(&stored, ProblemElementAt(0, 3), sizeof stored), 0);

  // Old stores kept no serial: a stored serial of 0 matches on the time key.
  ObjectKey legacy = KeyOf(a);
  legacy.serial = 0;
  EXPECT_TRUE(LinkKeyMatches(legacy, KeyOf(a)));
  // With the serial cleared, b matches too, so such a link cannot tell same-second cases apart.
  EXPECT_TRUE(LinkKeyMatches(legacy, KeyOf(b)));
}

// Every entry shares a's time key but has serial a+i, so only entry 0 is a itself and the list is
// full of distinct keys.
TEST_F(RightBarLinks, FullListsRefuseOnlyAdditions) {
  const int a = AddCase("甲");
  ProblemElement* block = ProblemElementAt(0, 0);
  block->nodeKeys[0] = KeyOf(a);
  block->nodeRefs[0] = Ref(a);
  for (int i = 1; i < kElementNodes; ++i) {
    block->nodeKeys[i] = KeyOf(a);
    block->nodeKeys[i].serial = static_cast<uint16_t>(KeyOf(a).serial + i);
    block->nodeRefs[i] = Ref(0, 1);
  }
  block->nodeCount = kElementNodes;
  // The hand-filled block is written out so the toggles below start from a file that matches
  // memory.
  ASSERT_EQ(SaveProblemElement(0, 0), kProblemOk);
  ObjectKey other = KeyOf(a);
  // An earlier year gives a key found nowhere in the list, so the toggle must add and is refused
  // as full.
  other.year = static_cast<uint16_t>(other.year - 1);
  EXPECT_EQ(ToggleElementLink(other, Ref(1), 0, 0), kRightBarFull);
  // Removal still works on a full list, leaving kElementNodes - 1 links.
  EXPECT_EQ(ToggleElementLink(KeyOf(a), Ref(a), 0, 0), kRightBarRemoved);
  const int32_t links = StoredElement(0, 0).nodeCount;
  EXPECT_EQ(links, kElementNodes - 1);

  SentryRecord* s = GetSentryRecord(0);
  for (int i = 0; i < kSentryWatch; ++i) {
    s->watchKeys[i] = KeyOf(a);
    s->watchKeys[i].serial = static_cast<uint16_t>(KeyOf(a).serial + i);
    s->watchRefs[i] = Ref(a);
  }
  s->watchCount = kSentryWatch;
  EXPECT_EQ(ToggleSentryWatch(other, Ref(1), -1, 0), kRightBarFull);
  EXPECT_EQ(ToggleSentryWatch(KeyOf(a), Ref(a), -1, 0), kRightBarRemoved);
  const int32_t watched = StoredSentry(0).watchCount;
  EXPECT_EQ(watched, kSentryWatch - 1);
}

// Both files are deleted, so each rewrite fails with kRightBarNotWritten, and the records compared
// byte for byte show that memory was not left changed.
TEST_F(RightBarLinks, AFailedRewriteLeavesMemoryAsTheFile) {
  const int a = AddCase("甲");
  const SentryRecord sentryBefore = *GetSentryRecord(0);
  const ProblemElement before = *ProblemElementAt(0, 2);
  std::string path;
  ProblemFilePath(g_problemTable.root.keys[0], &path);
  FinishStoreWrites();  // the files are taken away as they stand on the disk
  ASSERT_TRUE(RemoveFile(path));
  ASSERT_TRUE(RemoveFile(SentryFilePath(g_sentryTable.root.keys[0])));
  EXPECT_EQ(ToggleElementLink(KeyOf(a), Ref(a), 0, 2), kRightBarNotWritten);
  EXPECT_EQ(std::memcmp(&before, ProblemElementAt(0, 2), sizeof before), 0);
  EXPECT_EQ(ToggleSentryWatch(KeyOf(a), Ref(a), -1, 0), kRightBarNotWritten);
  EXPECT_EQ(std::memcmp(&sentryBefore, GetSentryRecord(0), sizeof sentryBefore), 0);
}

// Problem 1 and sentry 1 are created so the checks below run on two problems and two sentries.
TEST_F(RightBarLinks, DeletionRenumbersEveryProblemAndSentryOnThatBoardOnly) {
  ASSERT_EQ(CreateProblem("第二个问题"), 1);
  ASSERT_EQ(CreateSentry("第二个岗哨", GetSentryRecord(0)->date), 1);
  // The case goes from board 1; board 0 and frame 1 hold cases in the
  // same slots, which keep their numbers.
  const int gone = AddCase("甲", 1);
  const int kept = AddCase("乙", 1);
  AddCase("戊", 0);
  const int other = AddCase("丙", 0);
  AddCase("己", 1, kKindCaseObject, 1);
  const int otherFrame = AddCase("丁", 1, kKindCaseObject, 1);
  // Cases on board 0 and in frame 1 sit in kept's slot number, so a renumbering that ignored board
  // or frame would move them too.
  ASSERT_EQ(other, kept);
  ASSERT_EQ(otherFrame, kept);
  // Problem 0 and sentry 0 link gone and kept, while problem 1 and sentry 1 link only kept; both
  // problems also link other and otherFrame in element 1.
  for (int id : {0, 1}) {
    if (id == 0) {
      ASSERT_EQ(ToggleElementLink(KeyOf(gone, 1), Ref(gone, 1), id, 0), kRightBarAdded);
      ASSERT_EQ(ToggleSentryWatch(KeyOf(gone, 1), Ref(gone, 1), -1, id), kRightBarAdded);
    }
    ASSERT_EQ(ToggleElementLink(KeyOf(kept, 1), Ref(kept, 1), id, 0), kRightBarAdded);
    ASSERT_EQ(ToggleElementLink(KeyOf(other), Ref(other), id, 1), kRightBarAdded);
    ASSERT_EQ(ToggleElementLink(KeyOf(otherFrame, 1, 1), Ref(otherFrame, 1, 1), id, 1), kRightBarAdded);
    ASSERT_EQ(ToggleSentryWatch(KeyOf(kept, 1), Ref(kept, 1), -1, id), kRightBarAdded);
  }
  const ObjectKey goneKey = KeyOf(gone, 1);
  const ObjectKey keptKey = KeyOf(kept, 1);
  ASSERT_EQ(DeleteCase(Ref(gone, 1)), kLifecycleOk);

  RemoveCaseFromAllElements(goneKey, Ref(gone, 1));
  RemoveCaseFromAllSentries(goneKey, Ref(gone, 1));
  for (int id : {0, 1}) {
    SCOPED_TRACE(id);
    const ProblemElement e0 = StoredElement(id, 0);
    const int32_t count = e0.nodeCount;
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(SameKey(e0.nodeKeys[0], keptKey));
    // Kept drops by one slot even in problem 1, which never linked gone, because its slot on board
    // 1 frame 0 shifts after the deletion.
    EXPECT_EQ(+e0.nodeRefs[0].slot, kept - 1);
    const ProblemElement e1 = StoredElement(id, 1);
    // Other and otherFrame keep their slots because they are on another board or frame.
    EXPECT_EQ(+e1.nodeRefs[0].slot, other);
    EXPECT_EQ(+e1.nodeRefs[1].slot, otherFrame);
    const SentryRecord s = StoredSentry(id);
    const int32_t watched = s.watchCount;
    ASSERT_EQ(watched, 1);
    EXPECT_EQ(+s.watchRefs[0].slot, kept - 1);
  }
}

// An element's links and a sentry's watches answer alike: what a drop
// would do, and the refusals of a list or an entry that is not there.
TEST_F(RightBarLinks, ElementsAndSentriesAnswerAlikeForWhatIsNotThere) {
  // Gives the element and sentry entry points one shape so the same checks run on both; the
  // element lambdas fix problem 0 and the sentry toggle passes -1.
  struct List {
    const char* name;
    RightBarResult (*toggle)(const ObjectKey&, const NodeRef&, int list);
    RightBarResult (*remove)(int list, int index);
    int (*dropMode)(const ObjectKey*, int list);
    int missing;  // a list index that names nothing
  };
  const List lists[] = {
      {"element", [](const ObjectKey& k, const NodeRef& r, int e) { return ToggleElementLink(k, r, 0, e); },
       [](int e, int i) { return RemoveElementLink(0, e, i); },
       [](const ObjectKey* k, int e) { return ElementLinkDropMode(k, 0, e); }, kProblemElements},
      {"sentry", [](const ObjectKey& k, const NodeRef& r, int s) { return ToggleSentryWatch(k, r, -1, s); },
       RemoveSentryWatch, SentryWatchDropMode, 1},
  };
  const int a = AddCase("甲");
  const ObjectKey key = KeyOf(a);
  for (const List& l : lists) {
    SCOPED_TRACE(l.name);
    // A null key or a missing list gives -1 before any lookup.
    EXPECT_EQ(l.dropMode(nullptr, 0), -1);
    EXPECT_EQ(l.dropMode(&key, l.missing), -1);
    EXPECT_EQ(l.toggle(key, Ref(a), l.missing), kRightBarBadTarget);
    // A missing list is refused as a bad target before the index is looked at.
    EXPECT_EQ(l.remove(l.missing, 0), kRightBarBadTarget);
    EXPECT_EQ(l.remove(0, 0), kRightBarBadIndex) << "an empty list";
    EXPECT_EQ(l.dropMode(&key, 0), 2);
    ASSERT_EQ(l.toggle(key, Ref(a), 0), kRightBarAdded);
    EXPECT_EQ(l.dropMode(&key, 0), 1);
    // With one entry, -1 and 1 both lie outside it.
    for (int index : {-1, 1}) EXPECT_EQ(l.remove(0, index), kRightBarBadIndex) << index;
    EXPECT_EQ(l.remove(0, 0), kRightBarRemoved);
    EXPECT_EQ(l.dropMode(&key, 0), 2);
  }
}

// Statuses 0, 1, 1, 2, 3 and 7 go alternately to elements 0 and 1, so element 1 links slots 1, 3
// and 5.
TEST_F(RightBarLinks, CountsSkipBadStatusesAndRelocateMovedCases) {
  int slots[6];
  for (int i = 0; i < 6; ++i) slots[i] = AddCase("例");
  const uint8_t statuses[6] = {0, 1, 1, 2, 3, 7};
  for (int i = 0; i < 6; ++i) {
    Record(slots[i])->status = statuses[i];
    ASSERT_EQ(ToggleElementLink(KeyOf(slots[i]), Ref(slots[i]), 0, i % 2), kRightBarAdded);
  }
  // The link of slot 1 points at slot 4, which holds another case: it is
  // found again by its key.
  ProblemElementAt(0, 1)->nodeRefs[0].slot = slots[4];
  CountProblemStatuses(0);
  // Six links give a total of 5 and counts {1,2,1,1}, so status 7 is left out, and status 3
  // counted once shows the moved link was found by key as slot 1, not counted as slot 4.
  EXPECT_EQ(g_problemCaseTotals[0], 5);
  const int32_t expected[4] = {1, 2, 1, 1};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(g_problemStatusCounts[0][s], expected[s]) << s;
  // The corrected slot is written back, not just used for the count.
  EXPECT_EQ(+StoredElement(0, 1).nodeRefs[0].slot, slots[1]);
}

TEST_F(RightBarLinks, SentryBarsSplitAtTheSentryDate) {
  struct Case {
    int32_t before, after;
    int marker;
    int split;  // first pixel in the after colour, -1 none
  };
  // Over 175 columns the split follows before over before plus after: 3 and 1 give 131, 1 and 0
  // give 175, and 0 and 5 give 0; both counts zero, or a negative before, give no split.
  const Case cases[] = {{3, 1, 126, 131}, {0, 0, 82, -1}, {1, 0, 164, 175}, {0, 5, 0, 0}, {-4, 0, 82, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before * 100 + c.after);
    SentryRecord s{};
    s.daysBefore = c.before;
    s.daysAfter = c.after;
    IMAGE bar(kStatusBarWidth, kStatusBarHeight);
    EXPECT_EQ(PaintSentryBar(bar, s, 2), c.marker);
    if (c.split < 0) {
      EXPECT_EQ(bar.row(3)[50], 0xFF525344u);
    } else {
      // Split 0 has no column before it and split 175 has none after, so each side is checked only
      // when it exists.
      if (c.split > 1) {
        EXPECT_EQ(bar.row(3)[c.split - 1], 0xFF294D67u);
      }
      if (c.split < 174) {
        EXPECT_EQ(bar.row(3)[c.split], 0xFF356486u);
      }
    }
    // Row 0 and row 6 stay black at the checked columns in every case.
    EXPECT_EQ(bar.row(0)[0], 0xFF000000u);
    EXPECT_EQ(bar.row(6)[174], 0xFF000000u);
  }
}

}  // namespace
