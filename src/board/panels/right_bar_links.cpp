// Element links and sentry watch lists: edits written through to their
// files, the repairs a deletion needs, and the status counts.
//
//   element links     Find / Append / Remove / Toggle / Relocate
//   deletions         RemoveCaseFrom..., Renumber...
//   status counts     CountElementStatuses, CountProblemStatuses
//   sentry watches    the same for the ten watched cases of a sentry
#include "board/panels/right_bar_links.h"

#include <algorithm>
#include <cstring>

#include "board/panels/right_bar.h"
#include "board/panels/timeline_panel.h"
#include "board/state/view_state.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"

int32_t g_problemStatusCounts[kProblemSlots][4];
int32_t g_problemCaseTotals[kProblemSlots];

namespace {

// The linked cases of an element block or of a sentry's watch list: where
// their keys and refs lie, how many are held and how many fit. The edits
// below serve both through it.
struct LinkList {
  ObjectKey* keys;
  NodeRef* refs;
  int count;
  int room;
};
// A stored count outside 0..kElementNodes is cut to that range by WithinRange, so later loops over
// the key and ref arrays never pass their capacity.
int LinkCount(const ProblemElement& block) { return WithinRange(block.nodeCount, 0, kElementNodes); }
int LinkCount(const SentryRecord& s) { return WithinRange(s.watchCount, 0, kSentryWatch); }
// The LinkList points into the holder's own arrays, so edits made through it change the holder.
// Its count is a snapshot and goes stale once SetLinkCount runs.
LinkList LinksOf(ProblemElement& block) { return {block.nodeKeys, block.nodeRefs, LinkCount(block), kElementNodes}; }
LinkList LinksOf(SentryRecord& s) { return {s.watchKeys, s.watchRefs, LinkCount(s), kSentryWatch}; }
// Writes the raw count field. Callers pass a value they have already checked against the room.
void SetLinkCount(ProblemElement& block, int count) { block.nodeCount = count; }
void SetLinkCount(SentryRecord& s, int count) { s.watchCount = count; }

// Returns the first index whose stored key matches under LinkKeyMatches. If a case is linked
// twice, later duplicates are never returned.
int FindKey(const ObjectKey* keys, int count, const ObjectKey& key) {
  for (int i = 0; i < count; ++i)
    if (LinkKeyMatches(keys[i], key)) return i;
  return -1;
}

// What writes a changed holder: its element block, or its sentry.
auto ElementWriter(int problem, int element) {
  // The lambda captures the indices by value, so the save happens against whatever the store holds
  // when Commit calls it. Only kProblemOk counts as written.
  return [problem, element] { return SaveProblemElement(problem, element) == kProblemOk; };
}
auto SentryWriter(int sentry) {
  return [sentry] { return SaveSentry(sentry) == kSentryOk; };
}

// Writes a holder that was changed in memory; one that cannot be written
// is put back so that memory and file keep agreeing.
template <class Holder, class Write>
RightBarResult Commit(Holder& holder, const Holder& before, Write write) {
  // On success this returns kRightBarRemoved whatever the edit was. AppendLink turns that into
  // kRightBarAdded.
  if (write()) return kRightBarRemoved;
  // The whole holder is copied back from the snapshot, which restores the keys, the refs and the
  // count together.
  holder = before;
  return kRightBarNotWritten;
}

// Takes entry i out of parallel key and ref arrays of `count` entries; the
// freed last entry becomes all zero.
void TakeOut(ObjectKey* keys, NodeRef* refs, int count, int i) {
  // Requires 0 <= i < count, which RemoveLink checks first. For example, with count 4 and i 1,
  // entries 2 and 3 move to 1 and 2, and entry 3 is cleared.
  for (int k = i; k + 1 < count; ++k) {
    keys[k] = keys[k + 1];
    refs[k] = refs[k + 1];
  }
  keys[count - 1] = ObjectKey{};
  refs[count - 1] = NodeRef{};
}

bool Renumber(NodeRef* refs, int count, int32_t frame, int32_t board, int32_t deletedSlot) {
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    NodeRef& r = refs[i];
    // Only case refs on the same frame and board that lie above the deleted slot move. With
    // deletedSlot 3, a link at slot 5 becomes 4, while links at slots 2 and 3 are left alone.
    if (r.kind == kNodeCase && r.frame == frame && r.board == board && r.slot > deletedSlot) {
      --r.slot;
      changed = true;
    }
  }
  return changed;
}

template <class Holder, class Write>
RightBarResult AppendLink(Holder* holder, const ObjectKey& key, const NodeRef& ref, Write write) {
  if (!holder) return kRightBarBadTarget;
  const LinkList links = LinksOf(*holder);
  // A full holder refuses before anything is touched, so nothing is written.
  if (links.count >= links.room) return kRightBarFull;
  // The snapshot is taken before the edit so that Commit can undo it if the write fails.
  const Holder before = *holder;
  links.keys[links.count] = key;
  links.refs[links.count] = ref;
  SetLinkCount(*holder, links.count + 1);
  const RightBarResult written = Commit(*holder, before, write);
  // Turns a successful write, which Commit reports as removed, into added.
  return written == kRightBarNotWritten ? written : kRightBarAdded;
}

template <class Holder, class Write>
RightBarResult RemoveLink(Holder* holder, int index, Write write) {
  if (!holder) return kRightBarBadTarget;
  const LinkList links = LinksOf(*holder);
  // The index is checked against the clamped count, not the raw stored field.
  if (index < 0 || index >= links.count) return kRightBarBadIndex;
  const Holder before = *holder;
  TakeOut(links.keys, links.refs, links.count, index);
  SetLinkCount(*holder, links.count - 1);
  return Commit(*holder, before, write);
}

// Removes the case when the holder links it, else appends it.
template <class Holder, class Write>
RightBarResult ToggleLink(Holder* holder, const ObjectKey& key, const NodeRef& ref, Write write) {
  if (!holder) return kRightBarBadTarget;
  const LinkList links = LinksOf(*holder);
  // The key decides between removal and append; the ref is used only when appending.
  const int i = FindKey(links.keys, links.count, key);
  return i >= 0 ? RemoveLink(holder, i, write) : AppendLink(holder, key, ref, write);
}

template <class Holder>
int DropMode(const ObjectKey* key, Holder* holder) {
  if (!key || !holder) return -1;
  const LinkList links = LinksOf(*holder);
  // 1 means the drop would remove an existing link and 2 means it would add one, following
  // ToggleLink's choice.
  return FindKey(links.keys, links.count, *key) < 0 ? 2 : 1;
}

// True when a link moved and the holder was written.
template <class Holder, class Write>
bool RenumberLinks(Holder* holder, int32_t frame, int32_t board, int32_t deletedSlot, Write write) {
  if (!holder) return false;
  // The snapshot must come before Renumber, because Renumber edits the refs in place.
  const Holder before = *holder;
  const LinkList links = LinksOf(*holder);
  // When no ref moves, nothing is written and the result is false.
  if (!Renumber(links.refs, links.count, frame, board, deletedSlot)) return false;
  return Commit(*holder, before, write) != kRightBarNotWritten;
}

// The table's stored count is capped at kProblemSlots so that loops over problems stay inside the
// table.
int ProblemCount() { return static_cast<int>(std::min<uint32_t>(g_problemTable.root.count, kProblemSlots)); }
int SentryCount() { return static_cast<int>(std::min<uint32_t>(g_sentryTable.root.count, kSentrySlots)); }

void AfterElementChange(int problem) {
  // The counts are refreshed first, so the element bars and the label hook drawn next read the new
  // g_problemStatusCounts.
  CountProblemStatuses(problem);
  if (g_rightBar && g_rightBar->selectedProblem == problem) g_rightBar->BuildElementStatusBars();
  if (g_rightBarHooks.renderProblemLabel) g_rightBarHooks.renderProblemLabel(problem);
}

}  // namespace

bool LinkKeyMatches(const ObjectKey& stored, const ObjectKey& key) {
  if (ObjectTimeKey(stored) != ObjectTimeKey(key)) return false;
  // A stored serial of 0 accepts any serial once the time keys agree. A nonzero stored serial must
  // equal the key's serial exactly.
  return stored.serial == 0 || stored.serial == key.serial;
}

// ---- element links -------------------------------------------------------

ProblemElement* ProblemElementAt(int problem, int element) {
  ProblemRecord* record = GetProblemRecord(problem);
  // Returns null when there is no record or the element index is outside 0..kProblemElements-1, so
  // every caller can pass unchecked indices.
  if (!record || element < 0 || element >= kProblemElements) return nullptr;
  return &record->elements[element];
}

int FindElementLink(const ProblemElement* block, const ObjectKey& key) {
  return block ? FindKey(block->nodeKeys, LinkCount(*block), key) : -1;
}

RightBarResult AppendElementLink(int problem, int element, const ObjectKey& key, const NodeRef& ref) {
  return AppendLink(ProblemElementAt(problem, element), key, ref, ElementWriter(problem, element));
}

RightBarResult RemoveElementLink(int problem, int element, int index) {
  return RemoveLink(ProblemElementAt(problem, element), index, ElementWriter(problem, element));
}

RightBarResult ToggleElementLink(const ObjectKey& key, const NodeRef& ref, int problem, int element) {
  const RightBarResult result =
      ToggleLink(ProblemElementAt(problem, element), key, ref, ElementWriter(problem, element));
  // Failures such as a bad target, a full element or a failed write return here without recounting
  // or redrawing.
  if (result != kRightBarAdded && result != kRightBarRemoved) return result;
  AfterElementChange(problem);
  // The timeline curves are rebuilt only after a change that was written.
  if (g_timelinePanel) g_timelinePanel->BuildLinkCurves();
  if (g_rightBarHooks.refreshProblemAssessment) g_rightBarHooks.refreshProblemAssessment(problem);
  return result;
}

int ElementLinkDropMode(const ObjectKey* key, int problem, int element) {
  return DropMode(key, ProblemElementAt(problem, element));
}

int RelocateElementLink(ProblemElement* block, int index) {
  // Only existing link indices are accepted. The link's frame and board are kept and only its slot
  // is searched for.
  if (!block || index < 0 || index >= LinkCount(*block)) return -1;
  NodeRef& ref = block->nodeRefs[index];
  const BoardRecord* board = GetBoardRecord(ref.frame, ref.board);
  if (!board) return -1;
  // The board's case count is capped at kCaseSlots. The first slot whose case key matches wins,
  // and the ref is corrected only in memory; the caller decides whether to save.
  const int cases = static_cast<int>(std::min<uint32_t>(board->caseCount, kCaseSlots));
  for (int s = 0; s < cases; ++s) {
    const CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, s);
    if (record && LinkKeyMatches(block->nodeKeys[index], record->ownKey)) {
      ref.slot = s;
      return 0;
    }
  }
  return -1;
}

// ---- deletions -----------------------------------------------------------

bool RenumberElementLinks(int problem, int32_t frame, int32_t board, int32_t deletedSlot) {
  // Each element is renumbered and saved on its own, so a failed write in one element does not
  // stop the others.
  bool any = false;
  for (int e = 0; e < kProblemElements; ++e) {
    ProblemElement* block = ProblemElementAt(problem, e);
    // An unknown problem yields a null block at element 0 and returns false at once.
    if (!block) return false;
    if (RenumberLinks(block, frame, board, deletedSlot, ElementWriter(problem, e))) any = true;
  }
  return any;
}

void RemoveCaseFromAllElements(const ObjectKey& key, const NodeRef& formerRef) {
  // For each problem, every element loses the first link that names the deleted case. Each removal
  // writes that element separately.
  for (int p = 0; p < ProblemCount(); ++p) {
    bool changed = false;
    for (int e = 0; e < kProblemElements; ++e) {
      const int i = FindElementLink(ProblemElementAt(p, e), key);
      if (i >= 0 && RemoveElementLink(p, e, i) == kRightBarRemoved) changed = true;
    }
    // Every problem's links behind the freed slot moved with their cases,
    // whether or not the problem linked the deleted one.
    if (RenumberElementLinks(p, formerRef.frame, formerRef.board, formerRef.slot)) changed = true;
    // The counts, bars and label are refreshed once per problem and only if something in that
    // problem changed.
    if (changed) AfterElementChange(p);
  }
}

// ---- status counts -------------------------------------------------------

StatusCounts CountElementStatuses(int problem, int element) {
  StatusCounts counts;
  ProblemElement* block = ProblemElementAt(problem, element);
  if (!block) return counts;
  bool relocated = false;
  for (int i = 0; i < LinkCount(*block); ++i) {
    const NodeRef& ref = block->nodeRefs[i];
    // Only case refs are counted.
    if (ref.kind != kNodeCase) continue;
    const CaseRecord* record = GetCaseRecord(ref);
    // An empty slot, or one that now holds another case, is looked up by
    // the link's key on its board.
    if (!record || !LinkKeyMatches(block->nodeKeys[i], record->ownKey)) {
      // A link whose case cannot be found on its board is skipped and adds nothing to the counts.
      if (RelocateElementLink(block, i) != 0) continue;
      relocated = true;
      // The record is looked up again through the corrected ref.
      record = GetCaseRecord(ref);
      if (!record) continue;
    }
    counts.Add(record->status);
  }
  // Relocated slots are saved once, after the whole loop, so one save covers every relocation in
  // the element. The result of that save is not checked.
  if (relocated) SaveProblemElement(problem, element);
  return counts;
}

void CountProblemStatuses(int problem) {
  // An out-of-range problem leaves the global counts untouched.
  if (problem < 0 || problem >= kProblemSlots) return;
  StatusCounts all;
  // A problem with no record still overwrites its globals, with the default counts, so stale
  // numbers from an earlier problem in that slot do not survive.
  if (GetProblemRecord(problem)) {
    for (int e = 0; e < kProblemElements; ++e) {
      const StatusCounts one = CountElementStatuses(problem, e);
      for (int s = 0; s < 4; ++s) all.byStatus[s] += one.byStatus[s];
      all.total += one.total;
    }
  }
  for (int s = 0; s < 4; ++s) g_problemStatusCounts[problem][s] = all.byStatus[s];
  g_problemCaseTotals[problem] = all.total;
  // The bar is painted only when the right bar exists and has a bar for this problem.
  if (g_rightBar && g_rightBar->problemBars[problem])
    PaintStatusBar(*g_rightBar->problemBars[problem], all, kStatusBarWidth, CurrentSkin(), kStatusBarEmpty);
}

void RefreshSelectedProblemForCase(const ObjectKey& key) {
  if (!g_rightBar) return;
  // If the selected problem index names no problem, ProblemElementAt gives null and nothing is
  // rebuilt.
  const int p = g_rightBar->selectedProblem;
  for (int e = 0; e < kProblemElements; ++e) {
    if (FindElementLink(ProblemElementAt(p, e), key) >= 0) {
      // A single linking element is enough, so the bars are rebuilt once and the loop stops.
      g_rightBar->BuildElementStatusBars();
      return;
    }
  }
}

void RefreshProblemsForCase(const ObjectKey& key) {
  for (int p = 0; p < ProblemCount(); ++p) {
    bool links = false;
    // The scan stops at the first element that links the case.
    for (int e = 0; e < kProblemElements && !links; ++e) links = FindElementLink(ProblemElementAt(p, e), key) >= 0;
    if (!links) continue;
    CountProblemStatuses(p);
    if (g_rightBarHooks.renderProblemLabel) g_rightBarHooks.renderProblemLabel(p);
  }
}

// ---- sentry watches ------------------------------------------------------

int FindSentryWatch(int sentry, const ObjectKey& key) {
  // Returns -1 when the sentry record is missing or the case is not watched.
  const SentryRecord* s = GetSentryRecord(sentry);
  return s ? FindKey(s->watchKeys, LinkCount(*s), key) : -1;
}

RightBarResult AppendSentryWatch(int sentry, const ObjectKey& key, const NodeRef& ref) {
  return AppendLink(GetSentryRecord(sentry), key, ref, SentryWriter(sentry));
}

RightBarResult RemoveSentryWatch(int sentry, int index) {
  return RemoveLink(GetSentryRecord(sentry), index, SentryWriter(sentry));
}

RightBarResult ToggleSentryWatch(const ObjectKey& key, const NodeRef& ref, int activeAtDrop, int sentry) {
  const RightBarResult result = ToggleLink(GetSentryRecord(sentry), key, ref, SentryWriter(sentry));
  // As with element toggles, only a written change triggers the refresh.
  if (result != kRightBarAdded && result != kRightBarRemoved) return result;
  // If the active sentry changed while the drop was in progress, the highlights that are now shown
  // belong to another sentry and are left as they are.
  if (g_rightBar && activeAtDrop == g_rightBar->activeSentry) {
    ApplySentryHighlights(activeAtDrop);
    // The flag tells the explorer to redraw its sentry marks.
    g_explorerSentryMarksStale = 1;
  }
  return result;
}

int SentryWatchDropMode(const ObjectKey* key, int sentry) { return DropMode(key, GetSentryRecord(sentry)); }

bool RenumberSentryWatches(int sentry, int32_t frame, int32_t board, int32_t deletedSlot) {
  return RenumberLinks(GetSentryRecord(sentry), frame, board, deletedSlot, SentryWriter(sentry));
}

void RemoveCaseFromAllSentries(const ObjectKey& key, const NodeRef& formerRef) {
  for (int s = 0; s < SentryCount(); ++s) {
    const int i = FindSentryWatch(s, key);
    // The results of the removal and the renumbering are ignored here. Each sentry writes itself
    // through SentryWriter.
    if (i >= 0) RemoveSentryWatch(s, i);
    RenumberSentryWatches(s, formerRef.frame, formerRef.board, formerRef.slot);
  }
}

void SentryWindowDays(const SentryRecord& sentry, int32_t* before, int32_t* after) {
  // This is the upper bound for both sides of the window.
  constexpr int32_t kMaxDays = 36500;
  *before = WithinRange(sentry.daysBefore, 0, kMaxDays);
  *after = WithinRange(sentry.daysAfter, 0, kMaxDays);
}

int PaintSentryBar(IMAGE& bar, const SentryRecord& sentry, int skin) {
  int32_t before = 0, after = 0;
  SentryWindowDays(sentry, &before, &after);
  // The drawing is clipped to the smaller of the bar image and the nominal bar size.
  const int w = std::min(kStatusBarWidth, bar.width());
  const int h = std::min(kStatusBarHeight, bar.height());
  // Fills columns from..to-1 on every row, with both ends clipped to 0..w.
  auto fill = [&](int from, int to, uint32_t colour) {
    for (int y = 0; y < h; ++y)
      for (int x = std::max(from, 0); x < std::min(to, w); ++x) bar.row(y)[x] = colour;
  };
  // This marker position is used only when the window has zero days.
  int marker = 82;
  // When both sides are 0 days, the bar is one flat colour, and skin 3 gets its own colour.
  if (before + after == 0) {
    fill(0, w, skin == 3 ? 0xFFCAC9CD : 0xFF525344);
  } else {
    static constexpr uint32_t kBefore[4] = {0xFF6D6368, 0xFF6D6368, 0xFF294D67, 0xFFADC0CF};
    static constexpr uint32_t kAfter[4] = {0xFF533E51, 0xFF533E51, 0xFF356486, 0xFF356486};
    // Skins outside 0..3 take the nearest table entry.
    const int s = std::clamp(skin, 0, 3);
    // The split point is proportional to the days before the centre. For example, with before 10
    // and after 30, g is 0.25 times kStatusBarWidth, which is 43 for a width of 175.
    const int g = static_cast<int>(static_cast<float>(before) / static_cast<float>(before + after) *
                                   static_cast<float>(kStatusBarWidth));
    fill(0, g, kBefore[s]);
    fill(g, w, kAfter[s]);
    // The marker sits 5 px left of the split and is capped to 0..164. With g 43 the marker is 38,
    // and any g of 170 or more gives 164.
    marker = g + 6 >= 176 ? 164 : (g - 5 < 0 ? 0 : g - 5);
  }
  // The four corner pixels are set to black, provided the bar has any area.
  if (w > 0 && h > 0) {
    bar.row(0)[0] = bar.row(h - 1)[0] = 0xFF000000;
    bar.row(0)[w - 1] = bar.row(h - 1)[w - 1] = 0xFF000000;
  }
  return marker;
}
