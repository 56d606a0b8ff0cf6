#include "board/cases/link_drag.h"

#include <cstring>
#include <memory>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/map_markers.h"
#include "board/cards/shown_cards.h"
#include "board/cases/case_links.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/panels/problem_picker.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/gbk.h"
#include "platform/hook_tables.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/problem_store.h"
#include "storage/related_nodes.h"

namespace {
LinkDragRecord IdleLinkDrag() {
  LinkDragRecord idle{};
  idle.mode = -1;
  idle.kind = kDragFromNothing;
  return idle;
}
}  // namespace

LinkDragRecord g_linkDrag = IdleLinkDrag();
int32_t g_linkDragKind = kDragFromNothing;
int32_t g_problemPickerOpen = -1;
LinkDropTargets g_linkDropTargets;
[[maybe_unused]] static const bool g_linkDropTargetsListed = ListHookTable("g_linkDropTargets", g_linkDropTargets);

namespace {

bool DragsCase(int32_t kind) { return kind != kDragFromElement && kind != kDragFromSentry; }

void EndDrag() {
  g_linkDragKind = kDragFromNothing;
  g_linkDrag.mode = -1;
  g_linkDrag.caseFromTarget = 0;
}

// The case a card region stands for: its own, or the linked case of the
// selected row when the card shows its links page.
bool CardCase(int32_t region, NodeRef* out, CCaseView** card) {
  if (!IsCardRegion(region)) return false;
  const int32_t slot = region - kRegionCardBase;
  if (slot >= kCaseSlots || !g_caseViews[slot] || !g_caseViews[slot]->record) return false;
  CCaseView* view = g_caseViews[slot];
  *card = view;
  *out = view->ref;
  const int32_t row = view->selectedRow[1];
  if (view->record->page == kPageLinks && row >= 0 && row < view->links.count)
    *out = view->links.targets[row];
  return true;
}

// The case a panel region offers under the pointer: the board manager's
// hovered case row (tab 1 or 2, current frame), the search panel's
// selected hit, the timeline's selected entry (not a bound one), an
// assessment window's hovered node row.
bool PanelCase(int32_t region, NodeRef* out) {
  if (region == BOARD_MANAGER) return g_boardManager && g_boardManager->HoveredCase(true, out);
  if (region == SEARCH) {
    const NodeRef* hit = SelectedSearchResult();
    if (!hit) return false;
    *out = *hit;
    return true;
  }
  if (region == TIMELINE) {
    if (!g_timelinePanel) return false;
    const int32_t entry = g_timelinePanel->selectedEntry;
    if (entry < 0 || entry >= static_cast<int32_t>(g_timelinePanel->entries.size())) return false;
    const TimelineBinding& binding = g_timelinePanel->entries[entry];
    if (binding.boundFlag != 0) return false;
    *out = binding.ref;
    return true;
  }
  if (region == CASE_ASSESSMENT || region == PROBLEM_ASSESSMENT)
    return g_linkDropTargets.assessmentCase && g_linkDropTargets.assessmentCase(region, out);
  return false;
}

// The right bar's rows under the pointer: problems tab, the hovered element
// as {0, problem, element, -1}; sentries tab, the hovered sentry as
// {0, sentry, sentry, -1} or the case of the hovered watched-case row.
bool HoveredElement(NodeRef* out) {
  if (!g_rightBar || g_rightBar->selectedProblem < 0 || g_rightBar->hoverElement < 0) return false;
  *out = NodeRef{0, g_rightBar->selectedProblem, g_rightBar->hoverElement, -1};
  return true;
}

bool HoveredSentry(NodeRef* out) {
  if (!g_rightBar || g_rightBar->hoverSentry < 0) return false;
  *out = NodeRef{0, g_rightBar->hoverSentry, g_rightBar->hoverSentry, -1};
  return true;
}

bool HoveredWatchedCase(NodeRef* out) { return g_rightBar && g_rightBar->HoveredWatchCase(out); }

bool ElementHolds(int32_t problem, int32_t element, const ObjectKey& key) {
  return FindElementLink(ProblemElementAt(problem, element), key) >= 0;
}

// Adds the record's case to the target element / sentry, or removes it
// when there; each saves what it changed.
void ToggleSentry(const LinkDragRecord& drag) {
  const int active = g_rightBar ? g_rightBar->activeSentry : -1;
  ToggleSentryWatch(drag.caseKey, drag.caseRef, active, drag.target.board);
}

bool IsCasePanel(int32_t region) {
  return region == SEARCH || region == BOARD_MANAGER || region == TIMELINE ||
         region == CASE_ASSESSMENT || region == PROBLEM_ASSESSMENT;
}

int32_t ShownRightBarTab() { return g_rightBar ? g_rightBar->tab : -1; }

LinkDropHint CaseHint(const NodeRef& target) {
  if (SameCase(target, g_linkDrag.caseRef)) return kDropSelf;
  const CaseRecord* record = GetCaseRecord(target);
  if (!record) return kDropNone;
  return FindLink(record, g_linkDrag.caseKey) >= 0 ? kDropLinked : kDropLinkable;
}

void CopyTitle(char (&field)[64], const NodeRef& ref) {
  const CaseRecord* record = GetCaseRecord(ref);
  GbkCopyToField(field, sizeof field, record ? FieldText(record->title, sizeof record->title) : "");
}

// The dropped-on case becomes the record's case side (kinds 6 and 8) or its
// target (case drags).
bool TakeCaseSide(const NodeRef& ref, bool fromAssessment, LinkLabel& label) {
  const CaseRecord* record = GetCaseRecord(ref);
  if (!record) return false;
  if (!DragsCase(g_linkDrag.kind)) {
    g_linkDrag.caseKey = record->ownKey;
    g_linkDrag.caseRef = ref;
    g_linkDrag.caseFromTarget = fromAssessment ? 0 : 1;
  } else {
    g_linkDrag.targetKey = record->ownKey;
    g_linkDrag.target = ref;
    CopyTitle(label.targetTitle, ref);
    g_linkDrag.anchorX = -1;
    g_linkDrag.anchorY = -1;
  }
  return true;
}

bool HasRoom(const NodeRef& ref) {
  const CaseRecord* record = GetCaseRecord(ref);
  return record && LinkCountOf(*record) < g_maxLinksPerCase;
}

// The received record names its cases by key as well as by place: both
// must still hold those keys here.
bool HoldsKey(const NodeRef& ref, const ObjectKey& key) {
  const CaseRecord* record = GetCaseRecord(ref);
  return record && SameCaseKey(record->ownKey, key);
}

// Whether the new link of the drag takes a map marker on either side: the
// same marker test LinkCases makes, on the map side (the target, or the
// dragged case) at the drop point.
bool LinkTakesMarker(const LinkDragRecord& drag) {
  CriticalSectionGuard guard(g_caseStoreLock);
  for (const NodeRef& ref : {drag.target, drag.caseRef}) {
    const CaseRecord* record = GetCaseRecord(ref);
    if (record && (record->form & 3) == FORM_MAP && HitMarkerAt(*record, drag.anchorX, drag.anchorY) >= 0)
      return true;
  }
  return false;
}

// A full case keeps the links that order first, whatever order the adds
// arrive in: a peer's new link (with an id) that orders before the last
// link of each full side takes its place there, that last link going both
// ways as a peer's toggle of it takes it. False, with nothing changed, when
// it orders after the last link of a full side or has no id.
bool MakeRoomForLink(const LinkDragRecord& drag) {
  if (drag.linkId == 0) return false;
  const CaseRecord* target = GetCaseRecord(drag.target);
  const bool targetIsMap = target && (target->form & 3) == FORM_MAP;
  const LinkAnchorPoint point{drag.anchorX, drag.anchorY};
  struct Side {
    NodeRef from, to;
    uint8_t anchorKind;
  };
  const Side sides[] = {{drag.caseRef, drag.target, kAnchorPlain},
                        {drag.target, drag.caseRef, targetIsMap ? kAnchorMarker : kAnchorPlain}};
  for (const Side& side : sides)
    if (!HasRoom(side.from) &&
        !NewLinkOrdersBeforeLast(kLinkDragTag, side.anchorKind, side.from, side.to, point, drag.linkId))
      return false;
  for (const Side& side : sides)
    if (!HasRoom(side.from)) RemoveLastLinkPair(side.from);
  return true;
}

void ToggleElement(const LinkDragRecord& drag) {
  ToggleElementLink(drag.caseKey, drag.caseRef, drag.target.frame, drag.target.board);
  RecollectTopCardFor(drag);
}

}  // namespace

void BeginLinkDrag(int32_t kind, const NodeRef& source, int32_t x, int32_t y) {
  std::memset(&g_linkDrag, 0, sizeof g_linkDrag);
  g_linkDrag.mode = 1;
  g_linkDrag.kind = kind;
  g_linkDrag.target = NodeRef{-1, -1, -1, -1};
  if (DragsCase(kind)) {
    g_linkDrag.caseRef = source;
    if (const CaseRecord* record = GetCaseRecord(source)) g_linkDrag.caseKey = record->ownKey;
  } else {
    g_linkDrag.caseRef = NodeRef{-1, -1, -1, -1};
    g_linkDrag.target = source;
  }
  g_linkDrag.startX = x;
  g_linkDrag.startY = y;
  g_linkDrag.dropX = g_linkDrag.dropY = -1;
  g_linkDrag.anchorX = g_linkDrag.anchorY = -1;
  g_linkDragKind = kind;
}

bool LinkDragRunning() { return g_linkDragKind != kDragFromNothing; }

void CancelLinkDrag() { EndDrag(); }

LinkDropHint ClassifyLinkDrop(const InputState& input) {
  const int32_t region = input.hoverRegion;
  NodeRef target{};
  if (IsCasePanel(region)) {
    if (!PanelCase(region, &target)) return kDropNone;
    return CaseHint(target);
  }
  if (region == RIGHT_BAR) {
    const int32_t tab = ShownRightBarTab();
    if (tab == 0) {
      NodeRef element{};
      if (!HoveredElement(&element)) return kDropNone;
      const bool held = ElementHolds(element.frame, element.board, g_linkDrag.caseKey);
      return held ? kDropLinked : kDropLinkable;
    }
    if (tab == 1) {
      NodeRef sentry{};
      if (HoveredSentry(&sentry)) {
        const bool held = FindSentryWatch(sentry.board, g_linkDrag.caseKey) >= 0;
        return held ? kDropLinked : kDropLinkable;
      }
      if (HoveredWatchedCase(&target))
        return CaseHint(target);
    }
    return kDropNone;
  }
  CCaseView* card = nullptr;
  if (CardCase(region, &target, &card)) return CaseHint(target);
  return kDropNone;
}

void DropLinkDrag(InputState& input, LinkLabel& label) {
  // A drag from an element takes its case, title included, from the drop.
  g_linkDrag.caseFromTarget = 0;
  if (g_linkDrag.kind != kDragFromElement) CopyTitle(label.sourceTitle, g_linkDrag.caseRef);
  const bool caseDrag = DragsCase(g_linkDrag.kind);

  // Resolve the drop by the region under the mouse.
  const int32_t region = input.hoverRegion;
  NodeRef found{};
  bool resolved = false;
  CCaseView* card = nullptr;
  if (region == CASE_ASSESSMENT || region == PROBLEM_ASSESSMENT) {
    resolved = PanelCase(region, &found) && TakeCaseSide(found, true, label);
  } else if (region >= kRegionLabelBase) {
    // Only a dragged case can go into an element through the picker.
    if (caseDrag) {
      const int32_t problem = region - kRegionLabelBase;
      g_linkDrag.target = NodeRef{0, problem, -1, -1};
      g_linkDrag.anchorX = label.releaseX;
      g_linkDrag.anchorY = label.releaseY;
      const ProblemRecord* record = GetProblemRecord(problem);
      GbkCopyToField(label.targetTitle, sizeof label.targetTitle,
                     record ? FieldText(record->name, sizeof record->name) : "");
      OpenProblemPicker(input, problem);
      g_problemPickerOpen = 1;
      input.leftReleased = 0;
      return;
    }
  } else if (CardCase(region, &found, &card)) {
    resolved = TakeCaseSide(found, false, label);
    if (resolved && caseDrag) {
      g_linkDrag.anchorX = label.releaseX - card->x;
      g_linkDrag.anchorY = label.releaseY - card->y;
    } else if (resolved) {
      g_linkDrag.dropX = label.releaseX - card->x;
      g_linkDrag.dropY = label.releaseY - card->y;
    }
  } else if (region == RIGHT_BAR) {
    const int32_t tab = ShownRightBarTab();
    NodeRef place{};
    if (tab == 1 && caseDrag && HoveredSentry(&place)) {
      // The toggle itself follows once, below.
      g_linkDrag.kind = kDragFromSentry;
      g_linkDrag.target = place;
      resolved = true;
    } else if (tab == 1 && HoveredWatchedCase(&place)) {
      resolved = TakeCaseSide(place, false, label);
    } else if (tab == 0 && caseDrag && HoveredElement(&place)) {
      g_linkDrag.kind = kDragFromElement;
      g_linkDrag.target = place;
      resolved = true;
    }
  } else if (region == BOARD_MANAGER || region == SEARCH || region == TIMELINE) {
    resolved = PanelCase(region, &found) && TakeCaseSide(found, false, label);
  }
  if (!resolved) {
    EndDrag();
    return;
  }

  // A case and an element or sentry: one toggle.
  if (g_linkDrag.kind == kDragFromElement || g_linkDrag.kind == kDragFromSentry) {
    // Only a case holds the key the lists keep; with the case gone nothing is toggled.
    if (HoldsKey(g_linkDrag.caseRef, g_linkDrag.caseKey)) {
      const bool element = g_linkDrag.kind == kDragFromElement;
      if (element)
        ToggleElement(g_linkDrag);
      else
        ToggleSentry(g_linkDrag);
      QueueLinkDragEvent(g_linkDrag, true);
    }
    input.leftReleased = 0;
    EndDrag();
    return;
  }

  // A case dropped on a case.
  if (SameCase(g_linkDrag.target, g_linkDrag.caseRef)) {
    g_problemPickerOpen = -1;
    EndDrag();
    return;
  }
  const CaseRecord* source = GetCaseRecord(g_linkDrag.caseRef);
  bool done = false;
  g_linkDrag.linkId = 0;
  g_linkDrag.anchoredAtMarker = 0;
  if (source && FindLink(source, g_linkDrag.targetKey) >= 0) {
    done = LinkBothWays(label, g_linkDrag) == kLinkDropOk;
  } else if (!HasRoom(g_linkDrag.caseRef) || !HasRoom(g_linkDrag.target)) {
    g_problemPickerOpen = -1;
  } else {
    label.reverseTag = kLinkDragTag;
    label.forwardTag = kLinkDragTag;
    // The new link's id goes with the drag record to the peers, who put
    // it where the id orders it.
    g_linkDrag.linkId = NewLinkId(g_linkDrag.caseRef, g_linkDrag.target);
    // A peer that no longer holds the marker then makes no link at all.
    g_linkDrag.anchoredAtMarker = LinkTakesMarker(g_linkDrag) ? 1 : 0;
    done = LinkBothWays(label, g_linkDrag) == kLinkDropOk;
  }
  // Peers hear only of what was done here.
  if (done) QueueLinkDragEvent(g_linkDrag, false);
  input.leftReleased = 0;
  EndDrag();
}

LinkDropResult ApplyLinkDrop(const LinkDragRecord& drag, int32_t reverseTag, int32_t forwardTag) {
  if (SameCase(drag.caseRef, drag.target)) return kLinkDropSameCase;
  if (drag.mode != 1) return kLinkDropOk;
  const CaseRecord* target = GetCaseRecord(drag.target);
  const bool targetIsMap = target && (target->form & 3) == FORM_MAP;
  const LinkAnchorPoint point{drag.anchorX, drag.anchorY};
  LinkCases(1, static_cast<uint8_t>(forwardTag), kAnchorPlain, drag.caseRef, drag.target, point, drag.linkId);
  LinkCases(1, static_cast<uint8_t>(reverseTag), targetIsMap ? kAnchorMarker : kAnchorPlain, drag.target,
            drag.caseRef, point, drag.linkId);
  return kLinkDropOk;
}

LinkDropResult LinkBothWays(LinkLabel& label, const LinkDragRecord& drag) {
  const LinkDropResult result = ApplyLinkDrop(drag, label.reverseTag, label.forwardTag);
  if (result != kLinkDropOk) return result;
  BuildTimelineLinkCurves();
  if (g_linkDropTargets.refreshAssessments) g_linkDropTargets.refreshAssessments(drag.caseRef, drag.target);
  return kLinkDropOk;
}

LinkDropResult CompleteLinkOperation(const LinkDragRecord& received) {
  // Everything the peer names is checked here: the case side must hold the
  // key the peer sent, the element and sentry indices their ranges.
  if (!HoldsKey(received.caseRef, received.caseKey)) return kLinkDropOk;
  if (received.kind == kDragFromElement) {
    if (received.target.frame < 0 || received.target.frame >= kProblemSlots || received.target.board < 0 ||
        received.target.board >= kProblemElements)
      return kLinkDropOk;
    ToggleElement(received);
    return kLinkDropOk;
  }
  if (received.kind == kDragFromSentry) {
    if (received.target.board < 0 || received.target.board >= kSentrySlots) return kLinkDropOk;
    ToggleSentry(received);
    return kLinkDropOk;
  }
  if (!HoldsKey(received.target, received.targetKey)) return kLinkDropOk;
  LinkDragRecord drag = received;
  drag.mode = 1;
  const CaseRecord* source = GetCaseRecord(drag.caseRef);
  if (FindLink(source, drag.targetKey) >= 0) return ApplyLinkDrop(drag, 0, 0);
  // A replay links both directions or none, so the two sides stay a pair.
  // A link the peer anchored at a marker this copy has deleted meanwhile
  // goes as that delete would have taken it.
  if (drag.anchoredAtMarker && !LinkTakesMarker(drag)) return kLinkDropOk;
  if ((!HasRoom(drag.caseRef) || !HasRoom(drag.target)) && !MakeRoomForLink(drag)) return kLinkDropOk;
  return ApplyLinkDrop(drag, kLinkDragTag, kLinkDragTag);
}

void QueueLinkDragEvent(const LinkDragRecord& drag, bool toProblem) {
  auto event = NewChangeEvent(ADD_LINK);
  if (!event) return;
  if (toProblem) {
    std::memset(event->text, 0, sizeof event->text);
    GbkCopyToField(event->text, sizeof event->text, kLinkToProblemText);
  }
  static_assert(sizeof(LinkDragRecord) == kChangeLinkSize);
  std::memcpy(event->link, &drag, sizeof drag);
  QueueChangeEvent(std::move(event));
}

void RecollectTopCardFor(const LinkDragRecord& drag) {
  const CCaseView* top = TopCaseView();
  if (!top || !top->record) return;
  const CaseRecord* record = GetCaseRecord(drag.caseRef);
  if (record && SameCaseKey(record->ownKey, top->record->ownKey))
    RecollectCardReferences(top->ref.slot);
}
