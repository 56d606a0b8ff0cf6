// No stamp a peer can send stops later changes from landing: a received
// stamp far ahead of the clock is refused, and one a record already holds
// counts as none, so the next change made on any copy orders after it on
// every copy. And a status change carries the date its copy wrote.
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "apply_fixture.h"
#include "board/cases/content_order.h"
#include "board/cases/stamp_bound.h"
#include "board/cases/value_order.h"
#include "board/state/board_events.h"
#include "collab/change_event_builders.h"
#include "platform/clock.h"
#include "platform/coding.h"

namespace {

class StampBoundTest : public ApplyTest {
 protected:
  void SetUp() override {
    ApplyTest::SetUp();
    g_peerCount = 1;
    Show(0, 0);
    a_ = Add("甲", 1, 0);
    CaseRecord* r = GetCaseRecord(a_);
    std::strcpy(r->valueNames[0], "值");
    r->valueCount = 1;
    GiveNewValueId(*r, 0);
    const uint32_t link = r->linkCount++;
    r->links.keys[link] = r->ownKey;
    r->links.targets[link] = a_;
  }

 public:
  IncomingChange EventOf(uint32_t code) const { return Event(code, a_); }
  CaseRecord& Record() const { return *GetCaseRecord(a_); }
  NodeRef a_{};
};

// One stamped part of the case: how a peer's change of it is built with a
// given stamp, where the case keeps that part's stamp, and whether the
// change (which sets the part to `mark`) landed.
struct Part {
  const char* name;
  std::function<IncomingChange(StampBoundTest&, int32_t mark, uint64_t stamp)> change;
  std::function<uint64_t(const CaseRecord&)> stamp;
  std::function<void(CaseRecord&, uint64_t)> setStamp;
  std::function<bool(const CaseRecord&, int32_t mark)> holds;
};

std::vector<Part> Parts() {
  return {
      {"status",
       [](StampBoundTest& t, int32_t mark, uint64_t stamp) {
         IncomingChange c = t.EventOf(CASE_STATUS);
         c.event.value = mark;
         SetChangeEventFieldStamp(c.event, stamp);
         return c;
       },
       [](const CaseRecord& r) { return r.fieldStamps[kStampedStatus]; },
       [](CaseRecord& r, uint64_t s) { r.fieldStamps[kStampedStatus] = s; },
       [](const CaseRecord& r, int32_t mark) { return r.status == mark; }},
      {"a value's number",
       [](StampBoundTest& t, int32_t mark, uint64_t stamp) {
         CaseRecord& r = t.Record();
         const int32_t before = r.values[0];
         r.values[0] = mark;
         auto built = NewValueEvent(EDIT_VALUE, t.a_, r, 0);
         r.values[0] = before;
         SetChangeEventFieldStamp(*built, stamp);
         return IncomingChange{*built, {}};
       },
       [](const CaseRecord& r) { return r.valueOrder[0].changed; },
       [](CaseRecord& r, uint64_t s) { r.valueOrder[0].changed = s; },
       [](const CaseRecord& r, int32_t mark) { return r.values[0] == mark; }},
      {"a link's flags",
       [](StampBoundTest& t, int32_t mark, uint64_t stamp) {
         IncomingChange c = t.EventOf(LINK_FLAGS);
         LinkAttributes flags = t.Record().links.attributes[0];
         flags.closeness = static_cast<uint16_t>(mark);
         std::memcpy(&c.event.name, &flags, sizeof flags);
         c.event.value = 0;
         SetChangeEventFieldStamp(c.event, stamp);
         return c;
       },
       [](const CaseRecord& r) {
         return coding::GetU64(reinterpret_cast<const uint8_t*>(&r.links.attributes[0]) + kLinkFlagStampAt);
       },
       [](CaseRecord& r, uint64_t s) {
         coding::PutU64(reinterpret_cast<uint8_t*>(&r.links.attributes[0]) + kLinkFlagStampAt, s);
       },
       [](const CaseRecord& r, int32_t mark) { return r.links.attributes[0].closeness == mark; }},
  };
}

TEST_F(StampBoundTest, AStampFarAheadIsRefusedAndOneAlreadyHeldHoldsNothingUp) {
  ManualClock clock;
  const uint64_t now = StampClockNow();
  for (const Part& part : Parts()) {
    SCOPED_TRACE(part.name);
    for (const uint64_t far : {std::numeric_limits<uint64_t>::max(), now + kStampBoundMs + 1000}) {
      // A peer's change stamped far ahead is refused, whatever it sets.
      part.setStamp(Record(), now - 5000);
      EXPECT_EQ(ApplyChange(part.change(*this, 1, far)), kApplyDropped);
      EXPECT_FALSE(part.holds(Record(), 1));
      EXPECT_EQ(part.stamp(Record()), now - 5000);
      // Within the bound it lands, and the next stamp made here follows it.
      EXPECT_EQ(ApplyChange(part.change(*this, 1, now + 60000)), kApplyDone);
      EXPECT_TRUE(part.holds(Record(), 1));
      EXPECT_EQ(NextBoundedStamp(part.stamp(Record())), now + 60001);

      // A record holding such a stamp already (a copy from before the
      // bound): a change stamped now from any copy still lands...
      part.setStamp(Record(), far);
      EXPECT_EQ(ApplyChange(part.change(*this, 0, now)), kApplyDone);
      EXPECT_TRUE(part.holds(Record(), 0));
      // ...and a change made here is stamped from the clock, not after it
      // (each part's own stamping goes through this step).
      part.setStamp(Record(), far);
      EXPECT_EQ(NextBoundedStamp(part.stamp(Record())), now);
    }
  }
  // Each stamping of a change made here, as the commands take them.
  const uint64_t end = std::numeric_limits<uint64_t>::max();
  Record().fieldStamps[kStampedTitle] = end;
  EXPECT_EQ(StampCaseField(Record(), kStampedTitle), now);
  Record().valueOrder[0].changed = Record().valueNameStamps[0] = end;
  StampValueEdit(Record(), 0);
  EXPECT_EQ(Record().valueOrder[0].changed, now);
  coding::PutU64(reinterpret_cast<uint8_t*>(&Record().links.attributes[0]) + kLinkFlagStampAt, end);
  EXPECT_EQ(StampLinkFlags(Record().links.attributes[0]), now);
}

// The same for a case's content: a version stamped far ahead is not taken,
// and a record that holds such a stamp takes the next version from any copy
// and stamps its own next version from the clock.
TEST_F(StampBoundTest, AContentStampFarAheadIsRefusedAndOneAlreadyHeldHoldsNothingUp) {
  ManualClock clock;
  const uint64_t now = StampClockNow();
  const auto version = [&](const char* text, uint64_t stamp) {
    IncomingChange c = EventOf(CASE_CONTENT);
    c.data.assign(kChangeCaseDataSize, 0);
    std::memcpy(c.data.data(), &Record(), kCaseRecordSize);
    reinterpret_cast<CaseRecord*>(c.data.data())->contentStamp = stamp;
    std::strcpy(reinterpret_cast<char*>(c.data.data()) + kCaseRecordSize, text);
    return c;
  };
  const auto body = [&] { return std::string(GetCaseBody(a_)->text); };
  for (const uint64_t far : {std::numeric_limits<uint64_t>::max(), now + kStampBoundMs + 1000}) {
    SCOPED_TRACE(far);
    Record().contentStamp = now - 5000;
    const std::string before = body();
    ApplyChange(version("far ahead", far));
    EXPECT_EQ(body(), before);
    EXPECT_EQ(Record().contentStamp, now - 5000);

    Record().contentStamp = far;
    EXPECT_EQ(ApplyChange(version("from now on", now + 1000)), kApplyDone);
    EXPECT_EQ(body().rfind("from now on", 0), 0u);
    Record().contentStamp = far;
    StampCaseContent(Record());
    EXPECT_GE(Record().contentStamp, now);
    EXPECT_LT(Record().contentStamp, now + kStampBoundMs);
  }
}

// The status date (record +8) travels with a status change between copies
// of this program; a peer that sends only the status leaves the date here.
TEST_F(StampBoundTest, AStatusChangeCarriesItsDateToMarkedCopies) {
  CaseRecord& r = Record();
  r.statusChangeDate = 20240101;
  CaseRecord sender = r;
  sender.status = STATUS_WARNING;
  sender.statusChangeDate = 20240517;
  auto built = NewFieldChangeEvent(CASE_STATUS, a_, sender);
  ASSERT_NE(built, nullptr);
  built->value = STATUS_WARNING;
  EXPECT_EQ(ChangeEventStatusDate(*built), 20240517);

  ChangeEvent plain = *built;  // the same, from a peer that marks nothing
  std::memset(plain.move, 0, sizeof plain.move);
  plain.value = STATUS_GOOD;
  ASSERT_EQ(ApplyChange(IncomingChange{plain, {}}), kApplyDone);
  EXPECT_EQ(+StoredRecord(a_.slot, a_.board, a_.frame).status, STATUS_GOOD);
  EXPECT_EQ(+StoredRecord(a_.slot, a_.board, a_.frame).statusChangeDate, 20240101);

  ASSERT_EQ(ApplyChange(IncomingChange{*built, {}}), kApplyDone);
  EXPECT_EQ(+StoredRecord(a_.slot, a_.board, a_.frame).status, STATUS_WARNING);
  EXPECT_EQ(+StoredRecord(a_.slot, a_.board, a_.frame).statusChangeDate, 20240517);
}

}  // namespace
