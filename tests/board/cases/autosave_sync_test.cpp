// The autosave pass: dirty cards saved once, failed saves tried again,
// nothing while a board loads or the program ends, the queued events sent.
#include <cstring>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/cards/draw_order.h"
#include "board/cases/autosave_sync.h"
#include "board/state/app_state.h"
#include "board_fixture.h"

namespace {

class AutosaveTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    g_appState = RUNNING;
    g_autosavePeriod = 1;
    Sent().clear();
    SetChangeEventSender([](const QueuedChange& head) { Sent().push_back(head.event); });
    MakeWorkspace();
    for (const char* title : {"甲", "乙", "丙"}) slots_.push_back(AddCase(title));
    ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  }
  static std::vector<ChangeEvent>& Sent() {
    static std::vector<ChangeEvent> sent;
    return sent;
  }
  CCaseView* View(int i) { return g_caseViews[slots_[i]]; }

  // Runs `passes` autosave passes on a thread of their own, `card` made
  // dirty before each, while this thread takes step 0, 1, 2 ... until they
  // end. The number of passes after which `holds`, asked under the store's
  // lock, was false.
  static int PassesBreaking(CCaseView* card, int passes, const std::function<void(int)>& step,
                            const std::function<bool()>& holds) {
    std::atomic<bool> done{false};
    std::atomic<int> broken{0};
    std::thread pass([&] {
      for (int i = 0; i < passes; ++i) {
        MarkCaseViewDirty(card);
        AutosavePass();
        CriticalSectionGuard guard(g_caseStoreLock);
        if (!holds()) ++broken;
      }
      done = true;
    });
    for (int i = 0; !done; ++i) step(i);
    pass.join();
    return broken.load();
  }

  std::vector<int> slots_;
};

TEST_F(AutosaveTest, SavesOnlyDirtyCardsOnce) {
  // Card 0 moved and dirty, card 1 changed in memory but not dirty.
  View(0)->x += 30;
  MarkCaseViewDirty(View(0));
  std::strcpy(Record(slots_[1])->title, "改了没存");
  EXPECT_EQ(AutosavePass(), 1);
  EXPECT_EQ(View(0)->body.dirty.load(), 0);
  EXPECT_EQ(StoredRecord(slots_[0]).x, Record(slots_[0])->x);
  EXPECT_EQ(StoredRecord(slots_[0]).x, View(0)->x - g_boardView.originX);
  EXPECT_STREQ(StoredRecord(slots_[1]).title, "乙");
  EXPECT_EQ(AutosavePass(), 0);
  EXPECT_TRUE(Sent().empty());  // no peers: no events built
}

TEST_F(AutosaveTest, AFailedSaveKeepsTheCardDirty) {
  MarkCaseViewDirty(View(2));
  LoadedCase taken = g_caseGrid.Take(0, 0, slots_[2]);
  g_caseGrid.Put(0, 0, slots_[2], std::move(taken.record), nullptr);  // no body: the save fails
  EXPECT_EQ(AutosavePass(), 0);
  EXPECT_EQ(View(2)->body.dirty.load(), kBodyDirtyRecord);
  g_caseGrid.PutBody(0, 0, slots_[2], std::move(taken.body));
  EXPECT_EQ(AutosavePass(), 1);
  EXPECT_EQ(View(2)->body.dirty.load(), 0);
}

TEST_F(AutosaveTest, StandsAsideWhileLoadingOrEnding) {
  MarkCaseViewDirty(View(0));
  g_peerCount = 2;
  QueueChangeEvent(NewCaseEvent(CASE_STATUS, View(1)->ref, Record(slots_[1])->ownKey));
  SetBoardLoadProgress(50);
  EXPECT_EQ(AutosavePass(), 0);
  EXPECT_TRUE(Sent().empty());  // nothing sent either
  EXPECT_EQ(OutgoingChangeCount(), 1);
  SetBoardLoadProgress(100);
  for (int32_t state : {int32_t{QUIT}, int32_t{UPDATE}, int32_t{-5}}) {
    g_appState = state;
    EXPECT_EQ(AutosavePass(), 0) << state;
    EXPECT_EQ(View(0)->body.dirty.load(), kBodyDirtyRecord);
  }
  // Events already queued still go out while the program ends.
  EXPECT_EQ(Sent().size(), 1u);
  EXPECT_EQ(OutgoingChangeCount(), 0);
  g_appState = RUNNING;
  EXPECT_EQ(AutosavePass(), 1);
}

TEST_F(AutosaveTest, AnnouncesEachSavedCardToPeers) {
  g_peerCount = 2;
  // A title of 160 bytes whose 64th double-byte character straddles the
  // 128-byte name field.
  CaseRecord* r = Record(slots_[1]);
  std::string title = "x";
  while (title.size() + 2 < sizeof r->title) title += "字";
  std::memcpy(r->title, title.data(), title.size() + 1);
  MarkCaseViewDirty(View(1));
  MarkCaseViewDirty(View(2));
  EXPECT_EQ(AutosavePass(), 2);
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(OutgoingChangeCount(), 0);
  // Drawing order: the card on top first.
  const ChangeEvent& e = Sent()[0].where.slot == slots_[1] ? Sent()[0] : Sent()[1];
  EXPECT_EQ(e.code, static_cast<uint32_t>(CASE_CONTENT));
  EXPECT_STREQ(e.text, "更新 case 内容");
  EXPECT_EQ(0, std::memcmp(&e.key, &r->ownKey, sizeof e.key));
  const size_t length = strnlen(e.name, sizeof e.name);
  EXPECT_EQ(length, 127u);  // "x" and 63 characters: the 64th would not fit whole
  EXPECT_EQ(std::string(e.name, length), title.substr(0, 127));
}

TEST_F(AutosaveTest, PassesComeEveryPeriod) {
  g_autosavePeriod = 3;
  g_noThrottleSeconds = 2;
  MarkCaseViewDirty(View(0));
  AutosaveSecond();
  AutosaveSecond();
  EXPECT_EQ(View(0)->body.dirty.load(), kBodyDirtyRecord);
  EXPECT_EQ(g_noThrottleSeconds.load(), 0);
  AutosaveSecond();
  EXPECT_EQ(View(0)->body.dirty.load(), 0);
  EXPECT_EQ(g_autosaveTicks.load(), 0);
  // A pass that stands aside still restarts the count.
  SetBoardLoadProgress(30);
  for (int i = 0; i < 3; ++i) AutosaveSecond();
  EXPECT_EQ(g_autosaveTicks.load(), 0);
  EXPECT_EQ(g_noThrottleSeconds.load(), 0);
}

// The pass walks the drawing order on its own thread while clicks raise
// and lower cards on the main thread; the order stays whole.
TEST_F(AutosaveTest, RaisingCardsWhileAPassRuns) {
  std::atomic<bool> done{false};
  std::thread pass([&] {
    for (int i = 0; i < 200; ++i) AutosavePass();
    done = true;
  });
  for (int i = 0; !done; ++i) {
    FocusCaseView(slots_[i % 3]);
    if (i % 7 == 0) SendCaseViewToBottom(slots_[(i + 1) % 3]);
  }
  pass.join();
  int32_t seen = 0;
  for (int i = 0; i < 3; ++i) seen |= 1 << g_caseViewOrder[i];
  EXPECT_EQ(seen, 0b111);  // still a permutation of the three slots
}

// A card dragged on the main thread, a step at a time and released now and
// then, while passes save it on their own thread: every position a save
// stores is one the card had, never its x from one step with its y from
// another. The drag keeps to a diagonal, so x - y tells a torn position.
TEST_F(AutosaveTest, DraggingACardWhileAPassRuns) {
  CCaseView* card = View(0);
  const CaseRecord* r = Record(slots_[0]);
  const int32_t diagonal = r->x - r->y;
  const int torn = PassesBreaking(
      card, 200,
      [card](int i) {
        const int32_t step = i % 60 < 30 ? 1 : -1;
        card->MoveByForm(step, step);
        if (i % 10 == 9) card->CommitDragPosition();
      },
      [r, diagonal] { return r->x - r->y == diagonal; });
  EXPECT_EQ(torn, 0);
}

// Each change the user makes to a card on the main thread, made over and
// over while passes save the card on their own thread: what the record
// stores is written under the store's lock, so a save never meets it half
// written (ThreadSanitizer fails the row that writes without it). A board
// zoomed out shows the card as a title without storing that form, so no
// save finds the title form on it.
TEST_F(AutosaveTest, ChangingACardWhileAPassRuns) {
  struct Row {
    const char* name;
    std::function<void(CCaseView&, int)> step;
    std::function<bool(const CaseRecord&)> holds;
    bool photo = false;  // the card shows a picture first
  };
  const std::string picture = MakeImage("1\\img\\red.png", 40, 30, 0xFFCC2020);
  const Row rows[] = {
      {"pin", [](CCaseView& card, int i) { i % 2 ? card.Pin() : card.Unpin(); }, nullptr},
      {"locked at the bottom",
       [](CCaseView& card, int i) {
         i % 2 ? LockCaseViewAtBottom(card.ref.slot) : UnlockCaseViewFromBottom(card.ref.slot);
       },
       nullptr},
      {"text size", [](CCaseView& card, int i) { StepTextSize(card, i % 6 < 3 ? 1 : -1); }, nullptr},
      {"page tab",
       [this](CCaseView& card, int i) {
         const int tab = i % 3;
         input_.pressX = card.tabLeft[tab] + 5;
         input_.pressY = card.tabTop + 5;
         card.OnMouseNote(input_, 1, input_.pressX, input_.pressY);
       },
       nullptr},
      {"title and note", [](CCaseView& card, int i) { i % 2 ? card.SwitchToTitle() : card.SwitchToNote(); },
       nullptr},
      {"board zoomed out and in",
       [](CCaseView& card, int i) { i % 2 ? card.ShowTitleForZoom() : card.RestoreSavedForm(); },
       [](const CaseRecord& r) { return r.form == FORM_NOTE; }},
      {"typing",
       [](CCaseView& card, int) {
         InsertAtCaret(card, "a", 1);
         FinishBodyChange(card);
       },
       nullptr},
      {"body scrolled", [](CCaseView& card, int i) { ScrollCaseBody(card, i % 2 ? 1 : -1, 0); }, nullptr},
      {"picture zoom",
       [](CCaseView& card, int i) { card.Zoom(i % 20 < 10 ? 1 : -1); },
       [](const CaseRecord& r) { return r.form == FORM_PHOTO && r.pictureSlot == 3; }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CCaseView* card = View(0);
    if (row.photo) {
      SetImageSlot(Record(slots_[0]), 3, picture);
      ASSERT_EQ(card->ShowImage(3, FORM_PHOTO), kCaseViewOk);
    }
    const CaseRecord* r = Record(slots_[0]);
    const int broken = PassesBreaking(
        card, 60, [&](int i) { row.step(*card, i); }, [&] { return !row.holds || row.holds(*r); });
    EXPECT_EQ(broken, 0);
    if (card->savedForm >= 0) card->RestoreSavedForm();
    if (card->Form() != FORM_NOTE) card->SwitchToNote();
  }
}

}  // namespace
