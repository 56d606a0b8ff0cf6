// A peer's problems, elements and sentries: made, deleted, renamed, their
// labels floated or not. The index travels at 212, the element at 216.
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "collab/apply_calls.h"
#include "collab/apply_steps.h"
#include "storage/date_shift.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"

namespace {

inline constexpr int32_t kLabelDefaultX = 500;
inline constexpr int32_t kLabelDefaultY = 100;

// A sentry's date stamp as the sentry box makes it: a real date.
bool StampInRange(const ObjectKey& stamp) {
  return stamp.year >= 1 && stamp.year <= 9998 && stamp.month >= 1 && stamp.month <= 12 &&
         stamp.day >= 1 && stamp.day <= DaysInMonthOfStamp(stamp);
}

// The problems and the sentries take a peer's made, deleted and renamed
// objects in the same steps; each list says what differs, as the keyed list
// store has them do:
//
//   struct List {
//     using Record = ...;
//     static uint32_t Count();                          // the root's count
//     static Record* At(int32_t i);                     // the loaded record
//     static bool Takes(const ChangeEvent& event);      // a new object's fields are sound
//     static int Create(const ChangeEvent& event);      // its index, or below 0
//     static void Made(int32_t i);                      // shown where the list is
//     static void Leaving(int32_t i);                   // before the delete, whatever it returns
//     static bool Delete(int32_t i);
//     static void Deleted(int32_t i);
//     static bool Rename(int32_t i, const char* name);
//     static void Renamed(int32_t i);                   // shown and saved
//   };
struct Problems {
  using Record = ProblemRecord;
  static uint32_t Count() { return g_problemTable.root.count; }
  static Record* At(int32_t i) { return GetProblemRecord(i); }
  static bool Takes(const ChangeEvent&) { return true; }
  static int Create(const ChangeEvent& event) { return CreateProblem(event.name); }
  static void Made(int32_t i) {
    const ProblemRecord* p = GetProblemRecord(i);
    const int32_t x = p->labelX, y = p->labelY, floating = p->floating;  // packed fields: copies
    CallApply(g_applyCalls.openProblemLabel, i, x, y, floating);
    LayoutRightBarProblems();
    CountProblemStatuses(i);
  }
  static void Leaving(int32_t i) { CallApply(g_applyCalls.removeProblemLabel, i); }
  static bool Delete(int32_t i) { return DeleteProblem(i) == kProblemOk; }
  static void Deleted(int32_t i) {
    const int32_t selected = RightBarAfterProblemDeleted(i);
    LayoutRightBarProblems();
    if (selected >= 0) CountProblemStatuses(selected);
    RefreshReferences();
  }
  static bool Rename(int32_t i, const char* name) { return SetProblemName(i, name) == kProblemOk; }
  static void Renamed(int32_t i) {
    if (g_applyCalls.problemLabelShown && g_applyCalls.problemLabelShown(i))
      CallApply(g_applyCalls.remeasureProblemLabel, i);
    SaveProblemHead(i);
  }
};

struct Sentries {
  using Record = SentryRecord;
  static uint32_t Count() { return g_sentryTable.root.count; }
  static Record* At(int32_t i) { return GetSentryRecord(i); }
  static bool Takes(const ChangeEvent& event) { return StampInRange(event.key); }
  static int Create(const ChangeEvent& event) { return CreateSentry(event.name, event.key); }
  static void Made(int32_t) { LayoutRightBarSentries(); }
  static void Leaving(int32_t) {}
  static bool Delete(int32_t i) { return DeleteSentry(i) == kSentryOk; }
  static void Deleted(int32_t i) {
    RightBarAfterSentryDeleted(i);
    LayoutRightBarSentries();
  }
  static bool Rename(int32_t i, const char* name) { return SetSentryName(i, name) == kSentryOk; }
  static void Renamed(int32_t i) { SaveSentry(i); }
};

// An object the list's root counts and the table holds.
template <class List>
typename List::Record* Listed(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= List::Count()) return nullptr;
  return List::At(index);
}

template <class List>
ApplyResult NewListed(const ChangeEvent& event) {
  if (!List::Takes(event)) return kApplyDropped;
  const int i = List::Create(event);
  if (i >= 0) List::Made(i);
  return kApplyDone;
}

template <class List>
ApplyResult DeleteListed(int32_t i) {
  List::Leaving(i);
  if (List::Delete(i)) List::Deleted(i);
  return kApplyDone;
}

template <class List>
ApplyResult RenameListed(int32_t i, const ChangeEvent& event) {
  if (!List::Rename(i, event.name)) return kApplyDropped;
  List::Renamed(i);
  return kApplyDone;
}

ApplyResult FloatProblem(int32_t i, ProblemRecord& p) {
  p.floating = 1;
  if (p.labelX == kLabelNotPlaced || p.labelY == kLabelNotPlaced) {
    p.labelX = kLabelDefaultX;
    p.labelY = kLabelDefaultY;
  }
  CallApply(g_applyCalls.showProblemLabel, i);
  SaveProblemHead(i);
  CountProblemStatuses(i);
  CallApply(g_applyCalls.renderProblemLabel, i);
  RefreshReferences();
  return kApplyDone;
}

ApplyResult UnfloatProblem(int32_t i, ProblemRecord& p) {
  if (p.floating) {
    p.floating = 0;
    CallApply(g_applyCalls.hideProblemLabel, i);
    SaveProblemHead(i);
  }
  RefreshReferences();
  return kApplyDone;
}

ApplyResult ElementText(int32_t i, const ChangeEvent& event) {
  const int32_t e = event.where.slot;
  if (SetProblemElementName(i, e, event.name) != kProblemOk) return kApplyDropped;
  SaveProblemElement(i, e);
  return kApplyDone;
}

// The codes whose name field carries a name (the others may hold anything
// there).
bool CarriesName(uint32_t code) {
  return code == NEW_PROBLEM || code == RENAME_PROBLEM || code == ELEMENT_TEXT || code == NEW_SENTRY ||
         code == RENAME_SENTRY;
}

}  // namespace

ApplyResult ApplyListChange(const ChangeEvent& event) {
  if (CarriesName(event.code) && !FieldEnds(event.name, sizeof event.name)) return kApplyDropped;
  const int32_t i = event.where.board;
  switch (event.code) {
    case NEW_PROBLEM: return NewListed<Problems>(event);
    case NEW_SENTRY: return NewListed<Sentries>(event);
    case DELETE_SENTRY:
    case RENAME_SENTRY:
      if (!Listed<Sentries>(i)) return kApplyDropped;
      return event.code == DELETE_SENTRY ? DeleteListed<Sentries>(i) : RenameListed<Sentries>(i, event);
    default: break;
  }
  ProblemRecord* p = Listed<Problems>(i);
  if (!p) return kApplyDropped;
  switch (event.code) {
    case DELETE_PROBLEM: return DeleteListed<Problems>(i);
    case RENAME_PROBLEM: return RenameListed<Problems>(i, event);
    case FLOAT_PROBLEM: return FloatProblem(i, *p);
    case UNFLOAT_PROBLEM: return UnfloatProblem(i, *p);
    case ELEMENT_TEXT: return ElementText(i, event);
    default: return kApplyDropped;
  }
}
