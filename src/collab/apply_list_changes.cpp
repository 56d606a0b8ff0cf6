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

// A problem the table lists and holds.
ProblemRecord* ListedProblem(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= g_problemTable.root.count) return nullptr;
  return GetProblemRecord(index);
}

SentryRecord* ListedSentry(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= g_sentryTable.root.count) return nullptr;
  return GetSentryRecord(index);
}

// A sentry's date stamp as the sentry box makes it: a real date.
bool StampInRange(const ObjectKey& stamp) {
  return stamp.year >= 1 && stamp.year <= 9998 && stamp.month >= 1 && stamp.month <= 12 &&
         stamp.day >= 1 && stamp.day <= DaysInMonthOfStamp(stamp);
}

ApplyResult NewProblem(const ChangeEvent& event) {
  const int i = CreateProblem(event.name);
  if (i < 0) return kApplyDone;
  const ProblemRecord* p = GetProblemRecord(i);
  const int32_t x = p->labelX, y = p->labelY, floating = p->floating;  // packed fields: copies
  CallApply(g_applyCalls.openProblemLabel, i, x, y, floating);
  LayoutRightBarProblems();
  CountProblemStatuses(i);
  return kApplyDone;
}

ApplyResult DeleteProblemAt(int32_t i) {
  CallApply(g_applyCalls.removeProblemLabel, i);
  if (DeleteProblem(i) != kProblemOk) return kApplyDone;
  const int32_t selected = RightBarAfterProblemDeleted(i);
  LayoutRightBarProblems();
  if (selected >= 0) CountProblemStatuses(selected);
  RefreshReferences();
  return kApplyDone;
}

ApplyResult RenameProblem(int32_t i, const ChangeEvent& event) {
  if (SetProblemName(i, event.name) != kProblemOk) return kApplyDropped;
  if (g_applyCalls.problemLabelShown && g_applyCalls.problemLabelShown(i))
    CallApply(g_applyCalls.remeasureProblemLabel, i);
  SaveProblemHead(i);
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

ApplyResult NewSentry(const ChangeEvent& event) {
  if (!StampInRange(event.key)) return kApplyDropped;
  if (CreateSentry(event.name, event.key) >= 0) LayoutRightBarSentries();
  return kApplyDone;
}

ApplyResult DeleteSentryAt(int32_t i) {
  if (DeleteSentry(i) != kSentryOk) return kApplyDone;
  RightBarAfterSentryDeleted(i);
  LayoutRightBarSentries();
  return kApplyDone;
}

ApplyResult RenameSentry(int32_t i, const ChangeEvent& event) {
  if (SetSentryName(i, event.name) != kSentryOk) return kApplyDropped;
  SaveSentry(i);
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
    case NEW_PROBLEM: return NewProblem(event);
    case NEW_SENTRY: return NewSentry(event);
    case DELETE_SENTRY:
    case RENAME_SENTRY:
      if (!ListedSentry(i)) return kApplyDropped;
      return event.code == DELETE_SENTRY ? DeleteSentryAt(i) : RenameSentry(i, event);
    default: break;
  }
  ProblemRecord* p = ListedProblem(i);
  if (!p) return kApplyDropped;
  switch (event.code) {
    case DELETE_PROBLEM: return DeleteProblemAt(i);
    case RENAME_PROBLEM: return RenameProblem(i, event);
    case FLOAT_PROBLEM: return FloatProblem(i, *p);
    case UNFLOAT_PROBLEM: return UnfloatProblem(i, *p);
    case ELEMENT_TEXT: return ElementText(i, event);
    default: return kApplyDropped;
  }
}
