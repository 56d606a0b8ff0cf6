// Copies that change one case's named values at the same moment send
// changes that cross on the way: every copy must end with the same value
// list, whatever order they arrive in. The copies are simulated in one
// workspace: each copy's records (the case's, and those of the source cases
// a row makes before the copies part) take the grid's place while that copy
// acts, and it acts as the commands and boxes do (the change is made, the
// value gets its id or edit stamp, the events are built from the records).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apply_fixture.h"
#include "board/cases/stored_case_changes.h"
#include "board/cases/value_order.h"
#include "board/cases/value_sync.h"
#include "collab/change_event_builders.h"
#include "collab/peer_value_sync.h"
#include "platform/clock.h"
#include "platform/coding.h"
#include "queued_events.h"

namespace {

// One copy's cases, each its record then its body: the case, then the
// sources the row made before the copies parted.
using Copy = std::vector<std::vector<char>>;
// What one copy's action sends, in order.
using Sent = std::vector<IncomingChange>;

class ValueListOrderTest : public ApplyTest {
 protected:
  void SetUp() override {
    ApplyTest::SetUp();
    g_peerCount = 1;
    Show(0, 0);
    a_ = Add("甲", 0, 0);
    fresh_ = Snapshot(a_);
  }

 public:  // the table rows below act through these
  Copy Take() const {
    Copy copy{Snapshot(a_)};
    for (const NodeRef& source : sources_) copy.push_back(Snapshot(source));
    return copy;
  }
  void Become(const Copy& copy) const {
    std::memcpy(GetCaseRecord(a_), copy[0].data(), offsetof(CaseRecord, bodyLinkWord));
    for (size_t i = 0; i < sources_.size() && i + 1 < copy.size(); ++i)
      std::memcpy(GetCaseRecord(sources_[i]), copy[i + 1].data(), offsetof(CaseRecord, bodyLinkWord));
  }
  static const CaseRecord& RecordOf(const Copy& copy) {
    return *reinterpret_cast<const CaseRecord*>(copy[0].data());
  }

  // The copy's change of case `ref` as it goes out, made on the case first.
  Sent Made(Copy& copy, ChangeEventCode code, int32_t index, const std::function<void(CaseRecord&)>& change,
            const NodeRef* ref = nullptr) {
    if (!ref) ref = &a_;
    Become(copy);
    CaseRecord* r = GetCaseRecord(*ref);
    IncomingChange sent;
    {
      CriticalSectionGuard guard(g_caseStoreLock);
      // A delete's event is built first: it names the value removed.
      auto built = code == DELETE_VALUE ? NewValueEvent(code, *ref, *r, index) : nullptr;
      change(*r);
      if (!built) built = NewValueEvent(code, *ref, *r, index);
      EXPECT_NE(built, nullptr);
      if (built) sent.event = *built;
    }
    copy = Take();
    return {sent};
  }
  Sent AddHere(Copy& copy, const char* name, const NodeRef* ref = nullptr) {
    Become(copy);
    const int32_t n = GetCaseRecord(ref ? *ref : a_)->valueCount;
    return Made(
        copy, ADD_VALUE, n,
        [&](CaseRecord& r) {
          std::strcpy(r.valueNames[n], name);
          r.values[n] = 0;
          r.valueCount = static_cast<uint16_t>(n + 1);
          GiveNewValueId(r, n);
        },
        ref);
  }
  Sent EditHere(Copy& copy, int32_t index, int32_t value) {
    return Made(copy, EDIT_VALUE, index, [&](CaseRecord& r) {
      r.values[index] = value;
      StampValueEdit(r, index);
    });
  }
  Sent RenameHere(Copy& copy, int32_t index, const char* name, const NodeRef* ref = nullptr) {
    return Made(
        copy, EDIT_VALUE, index,
        [&](CaseRecord& r) {
          std::strcpy(r.valueNames[index], name);
          StampValueEdit(r, index);
        },
        ref);
  }
  Sent DeleteHere(Copy& copy, int32_t index) {
    return Made(copy, DELETE_VALUE, index, [&](CaseRecord& r) { RemoveNamedValue(r, index); });
  }
  // Another case, linked to this one, with values of the given names: what
  // a sync to the linked cases copies from.
  NodeRef SourceOf(const std::vector<std::string>& names) const {
    const NodeRef source = Add("源", 0, 0);
    CaseRecord* r = GetCaseRecord(source);
    for (const std::string& name : names) {
      const int32_t n = r->valueCount++;
      std::strcpy(r->valueNames[n], name.c_str());
      r->overlayValues[n].amount = 10 + n;
      GiveNewValueId(*r, n);
    }
    const uint32_t link = r->linkCount++;
    r->links.keys[link] = GetCaseRecord(a_)->ownKey;
    r->links.targets[link] = a_;
    return source;
  }
  // The copy runs the source card's sync (to its linked cases, or to its
  // board), as the command does, and sends what it changed.
  Sent SyncHere(Copy& copy, const NodeRef& source, bool board = false) {
    Become(copy);
    CCaseView* card = g_caseViews[source.slot];
    EXPECT_NE(card, nullptr);
    if (card) {
      TakeQueuedEvents();
      QueueValueSyncChanges(board ? CollectAndSyncBoard(*card) : WalkAndSyncLinked(*card));
    }
    Sent sent;
    for (const ChangeEvent& event : TakeQueuedEvents()) sent.push_back(IncomingChange{event, {}});
    copy = Take();
    return sent;
  }
  void Receive(Copy& copy, const Sent& changes) const {
    Become(copy);
    for (const IncomingChange& change : changes) ApplyChange(change);
    copy = Take();
  }

  // The case with values v0..v3, made here one after another.
  Copy FourValuesMadeHere() { return ValuesMadeHere(4); }
  // The case with values v0..v<count - 1>, made here one after another.
  Copy ValuesMadeHere(int count) {
    Copy copy = Take();
    for (const std::string& name : Numbered("v", count)) AddHere(copy, name.c_str());
    Become(copy);
    return copy;
  }
  static std::vector<std::string> Numbered(const char* prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
  }

  // What must be equal on every copy: all but the time each copy last
  // wrote each record.
  static Copy Content(Copy copy) {
    for (std::vector<char>& record : copy)
      std::memset(record.data() + offsetof(CaseRecord, modifiedStamp), 0, sizeof(ObjectKey));
    return copy;
  }
  static std::vector<std::string> NamesOf(const CaseRecord& r) {
    std::vector<std::string> names;
    for (int i = 0; i < r.valueCount; ++i) names.emplace_back(r.valueNames[i]);
    return names;
  }
  static int32_t ValueNamed(const CaseRecord& r, const char* name) {
    for (int i = 0; i < r.valueCount; ++i)
      if (std::strcmp(r.valueNames[i], name) == 0) return r.values[i];
    ADD_FAILURE() << "no value " << name;
    return -1;
  }

  NodeRef a_{};
  std::vector<char> fresh_;
  // The sources each copy holds a copy of: changes of them cross too.
  std::vector<NodeRef> sources_;
};

using Names = std::vector<std::string>;

// Two copies each change the list (copy 1 `apart` ms after copy 0); each
// receives the other's change, and two more copies receive both, one in
// each order. All four end alike, with the list the row expects.
TEST_F(ValueListOrderTest, CrossingChangesOfOneCasesValuesEndAlikeOnEveryCopy) {
  using Act = std::function<Sent(ValueListOrderTest&, Copy&)>;
  struct Row {
    const char* name;
    std::function<Copy(ValueListOrderTest&)> base;
    Act acts[2];
    uint32_t apart;
    std::function<void(const CaseRecord&)> expect;
  };
  const auto fourHere = [](ValueListOrderTest& t) { return t.FourValuesMadeHere(); };
  // The values came from another case by its card's board sync.
  const auto fourSynced = [](ValueListOrderTest& t) {
    const NodeRef source = Add("源", 0, 0), own = t.a_;
    t.a_ = source;
    t.FourValuesMadeHere();
    t.a_ = own;
    Copy copy = t.Take();
    t.SyncHere(copy, source, true);
    return copy;
  };
  // The case with v0..v3, and a linked source with s0..s3 that each copy
  // holds as well.
  const auto fourAndSource = [](ValueListOrderTest& t) {
    t.sources_ = {t.SourceOf({"s0", "s1", "s2", "s3"})};
    return t.FourValuesMadeHere();
  };
  const auto source = [](ValueListOrderTest& t) { return &t.sources_[0]; };
  const Row rows[] = {
      {"two values added at one moment", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.AddHere(c, "甲值"); },
        [&](ValueListOrderTest& t, Copy& c) { return t.AddHere(c, "乙值"); }},
       0,
       [](const CaseRecord& r) {
         const Names names = NamesOf(r);
         ASSERT_EQ(names.size(), 6u);
         EXPECT_EQ(Names(names.begin(), names.begin() + 4), (Names{"v0", "v1", "v2", "v3"}));
         EXPECT_TRUE((names[4] == "甲值" && names[5] == "乙值") || (names[4] == "乙值" && names[5] == "甲值"));
       }},
      // The list is full after either add: every copy keeps the one that
      // orders first.
      {"two values added at one moment at 29 values", [](ValueListOrderTest& t) { return t.ValuesMadeHere(29); },
       {[&](ValueListOrderTest& t, Copy& c) { return t.AddHere(c, "甲值"); },
        [&](ValueListOrderTest& t, Copy& c) { return t.AddHere(c, "乙值"); }},
       0,
       [](const CaseRecord& r) {
         const Names names = NamesOf(r);
         ASSERT_EQ(names.size(), 30u);
         EXPECT_EQ(names[28], "v28");
         EXPECT_TRUE(names[29] == "甲值" || names[29] == "乙值") << names[29];
       }},
      {"a sync filling a list of 29 values crosses an add",
       [](ValueListOrderTest& t) { return t.ValuesMadeHere(29); },
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf(Numbered("s", 30))); },
        [&](ValueListOrderTest& t, Copy& c) { return t.AddHere(c, "新"); }},
       0,
       [](const CaseRecord& r) {
         const Names names = NamesOf(r);
         ASSERT_EQ(names.size(), 30u);
         EXPECT_EQ(Names(names.begin(), names.end() - 1), Numbered("s", 29));
         EXPECT_TRUE(names[29] == "s29" || names[29] == "新") << names[29];
       }},
      {"a value deleted while a later one is edited", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.DeleteHere(c, 1); },
        [&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 2, 7); }},
       0,
       [](const CaseRecord& r) {
         EXPECT_EQ(NamesOf(r), (Names{"v0", "v2", "v3"}));
         EXPECT_EQ(ValueNamed(r, "v2"), 7);
         EXPECT_EQ(ValueNamed(r, "v3"), 0);
       }},
      {"a value deleted while it is edited", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.DeleteHere(c, 1); },
        [&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 1, 7); }},
       0,
       [](const CaseRecord& r) {
         EXPECT_EQ(NamesOf(r), (Names{"v0", "v2", "v3"}));
         for (const char* name : {"v0", "v2", "v3"}) EXPECT_EQ(ValueNamed(r, name), 0);
       }},
      {"an add crossing a delete", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.AddHere(c, "新"); },
        [&](ValueListOrderTest& t, Copy& c) { return t.DeleteHere(c, 0); }},
       0, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"v1", "v2", "v3", "新"})); }},
      {"one value edited on both at one moment", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 1, 5); },
        [&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 1, 9); }},
       0,
       [](const CaseRecord& r) {
         EXPECT_TRUE(ValueNamed(r, "v1") == 5 || ValueNamed(r, "v1") == 9) << ValueNamed(r, "v1");
       }},
      {"one value edited on both, the second a second later", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 1, 9); },
        [&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 1, 5); }},
       1000, [](const CaseRecord& r) { EXPECT_EQ(ValueNamed(r, "v1"), 5); }},
      {"synced values: one deleted while a later one is edited", fourSynced,
       {[&](ValueListOrderTest& t, Copy& c) { return t.DeleteHere(c, 1); },
        [&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 2, 7); }},
       0,
       [](const CaseRecord& r) {
         EXPECT_EQ(NamesOf(r), (Names{"v0", "v2", "v3"}));
         EXPECT_EQ(ValueNamed(r, "v2"), 7);
       }},
      {"a value edited while a sync crosses it", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf({"s0", "s1", "s2", "s3"})); },
        [&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 1, 7); }},
       0,
       [](const CaseRecord& r) {
         ASSERT_EQ(r.valueCount, 4);
         EXPECT_EQ(r.values[1], 7);
       }},
      {"a sync a second after an edit it crosses", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 1, 7); },
        [&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf({"s0", "s1", "s2", "s3"})); }},
       1000,
       [](const CaseRecord& r) {
         EXPECT_EQ(NamesOf(r), (Names{"s0", "s1", "s2", "s3"}));
         EXPECT_EQ(r.values[1], 7);
       }},
      {"a value renamed a second after a sync crosses it", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf({"s0", "s1", "s2", "s3"})); },
        [&](ValueListOrderTest& t, Copy& c) { return t.RenameHere(c, 1, "改"); }},
       1000, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"s0", "改", "s2", "s3"})); }},
      {"a sync shortening the list crosses an edit of a value it drops", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf({"s0", "s1"})); },
        [&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 3, 7); }},
       0, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"s0", "s1"})); }},
      {"a sync shortening the list crosses a delete of a value it drops", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf({"s0", "s1"})); },
        [&](ValueListOrderTest& t, Copy& c) { return t.DeleteHere(c, 3); }},
       0, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"s0", "s1"})); }},
      {"two syncs from two cases, the second a second later", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf({"a0", "a1", "a2", "a3"})); },
        [&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf({"b0", "b1", "b2", "b3"})); }},
       1000, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"b0", "b1", "b2", "b3"})); }},
      // Every copy takes what the syncing copy copied, whatever the source
      // became meanwhile.
      {"a source's value renamed while a sync crosses it", fourAndSource,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, *source(t)); },
        [&](ValueListOrderTest& t, Copy& c) { return t.RenameHere(c, 1, "改", source(t)); }},
       0, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"s0", "s1", "s2", "s3"})); }},
      {"a value added to the source while a sync crosses it", fourAndSource,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, *source(t)); },
        [&](ValueListOrderTest& t, Copy& c) { return t.AddHere(c, "s4", source(t)); }},
       0, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"s0", "s1", "s2", "s3"})); }},
      // A target's own add or delete lands beside the sync's changes.
      {"a sync shortening the list crosses an add", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf({"s0", "s1"})); },
        [&](ValueListOrderTest& t, Copy& c) { return t.AddHere(c, "新"); }},
       0, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"s0", "s1", "新"})); }},
      {"a sync lengthening the list crosses a delete", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) {
          return t.SyncHere(c, t.SourceOf({"s0", "s1", "s2", "s3", "s4", "s5"}));
        },
        [&](ValueListOrderTest& t, Copy& c) { return t.DeleteHere(c, 1); }},
       0, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"s0", "s2", "s3", "s4", "s5"})); }},
      // Lists whose names fill more than one event: they travel once, as
      // the sync's table, ahead of the steps that name them.
      {"a sync of thirty long values crosses an edit", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf(Numbered("long-value-n", 30))); },
        [&](ValueListOrderTest& t, Copy& c) { return t.EditHere(c, 2, 7); }},
       0,
       [](const CaseRecord& r) {
         ASSERT_EQ(r.valueCount, 30);
         EXPECT_EQ(r.values[2], 7);
         EXPECT_STREQ(r.valueNames[29], "long-value-n29");
       }},
      {"a sync of thirty long values crosses a delete", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf(Numbered("long-value-n", 30))); },
        [&](ValueListOrderTest& t, Copy& c) { return t.DeleteHere(c, 1); }},
       0,
       [](const CaseRecord& r) {
         Names names = Numbered("long-value-n", 30);
         names.erase(names.begin() + 1);
         EXPECT_EQ(NamesOf(r), names);
       }},
      // The shorter sync's deletes and the longer one's adds both land; the
      // names both set go by the later sync.
      {"two syncs of different lengths, the second a second later", fourHere,
       {[&](ValueListOrderTest& t, Copy& c) { return t.SyncHere(c, t.SourceOf({"a0", "a1"})); },
        [&](ValueListOrderTest& t, Copy& c) {
          return t.SyncHere(c, t.SourceOf({"b0", "b1", "b2", "b3", "b4", "b5"}));
        }},
       1000, [](const CaseRecord& r) { EXPECT_EQ(NamesOf(r), (Names{"b0", "b1", "b4", "b5"})); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ManualClock clock;
    sources_.clear();
    Become(Copy{fresh_});
    const Copy base = row.base(*this);
    Copy copies[4] = {base, base, base, base};
    Sent changes[2];
    for (int i = 0; i < 2; ++i) {
      clock.Advance(i ? row.apart : 0);
      changes[i] = row.acts[i](*this, copies[i]);
    }
    Receive(copies[0], changes[1]);
    Receive(copies[1], changes[0]);
    Receive(copies[2], changes[0]);
    Receive(copies[2], changes[1]);
    Receive(copies[3], changes[1]);
    Receive(copies[3], changes[0]);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("copy " + std::to_string(i));
      row.expect(RecordOf(copies[i]));
      EXPECT_TRUE(Content(copies[i]) == Content(copies[0]));
    }
  }
}

// A peer that sends no ids (0): its changes go by index, as before, on
// values with ids or without, and an edit without a stamp always lands.
TEST_F(ValueListOrderTest, ChangesWithoutAnIdGoByTheirIndex) {
  ManualClock clock;
  Copy copy = FourValuesMadeHere();
  CaseRecord* r = GetCaseRecord(a_);
  r->valueOrder[0] = NamedValueOrder{};  // written before the ids
  r->valueOrder[2].changed = ~uint64_t{0};
  const auto event = [&](uint32_t code, int32_t index) {
    IncomingChange change = Event(code, a_);
    change.event.value = index;
    return change;
  };
  IncomingChange edit = event(EDIT_VALUE, 2);
  std::strcpy(edit.event.text, "改");
  coding::PutI32(reinterpret_cast<uint8_t*>(edit.event.name) + kChangeNamedValueAt, 42);
  EXPECT_EQ(ApplyChange(edit), kApplyDone);
  IncomingChange add = event(ADD_VALUE, 4);
  std::strcpy(add.event.text, "旧");
  EXPECT_EQ(ApplyChange(add), kApplyDone);
  EXPECT_EQ(ApplyChange(event(DELETE_VALUE, 0)), kApplyDone);

  EXPECT_EQ(NamesOf(*r), (Names{"v1", "改", "v3", "旧"}));
  EXPECT_EQ(r->values[1], 42);
  EXPECT_EQ(r->valueOrder[3].id, 0u);
  const CaseRecord stored = StoredRecord(a_.slot, a_.board, a_.frame);
  EXPECT_EQ(std::memcmp(stored.valueNames, r->valueNames, sizeof r->valueNames), 0);
}

}  // namespace
