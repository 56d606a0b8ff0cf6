#include "collab/held_card_changes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "board/cards/case_view.h"
#include "board/cards/map_markers.h"
#include "board/cases/case_links.h"
#include "board/cases/case_move.h"
#include "board/cases/case_slots.h"
#include "board/cases/link_drag.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/value_order.h"
#include "board/state/board_load_progress.h"
#include "collab/apply_steps.h"
#include "storage/case_grid.h"

namespace {

// The cards a change names by key: the case it changes, the case it moves,
// or a link's cases (an element or a sentry at the far end is no card).
std::vector<ObjectKey> CardsNamed(const ChangeEvent& event) {
  if (event.code == MOVE_CASE) {
    CaseMoveRecord move;
    std::memcpy(&move, event.move, sizeof move);
    return {move.key};
  }
  if (event.code == ADD_LINK) {
    LinkDragRecord link;
    std::memcpy(&link, event.link, sizeof link);
    if (link.kind == kDragFromElement || link.kind == kDragFromSentry) return {link.caseKey};
    return {link.caseKey, link.targetKey};
  }
  if (IsCaseChangeCode(event.code) && event.code != NEW_CASE && event.code != CASE_CONTENT) return {event.key};
  return {};
}

bool AnyHeld(const std::vector<ObjectKey>& cards) {
  return std::any_of(cards.begin(), cards.end(), [](const ObjectKey& key) { return HoldsContinuation(key); });
}

// Where the card with this key stands here, on any board.
bool Standing(const ObjectKey& key, const NodeRef& near, NodeRef* at) {
  CriticalSectionGuard store(g_caseStoreLock);
  *at = near;
  return FindCaseOnAnyBoard(key, *at);
}

// The move or link named the card where it stood on the copy that sent
// it; here it was placed later, wherever its board had room.
bool NamedWhereTheyStand(ChangeEvent& event) {
  if (event.code == MOVE_CASE) {
    CaseMoveRecord move;
    std::memcpy(&move, event.move, sizeof move);
    if (!Standing(move.key, move.source, &move.source)) return false;
    std::memcpy(event.move, &move, sizeof move);
    return true;
  }
  if (event.code == ADD_LINK) {
    LinkDragRecord link;
    std::memcpy(&link, event.link, sizeof link);
    if (!Standing(link.caseKey, link.caseRef, &link.caseRef)) return false;
    if (link.kind != kDragFromElement && link.kind != kDragFromSentry &&
        !Standing(link.targetKey, link.target, &link.target))
      return false;
    std::memcpy(event.link, &link, sizeof link);
    return true;
  }
  return true;
}

// A value or marker the card already holds: a version of the card that
// came after the change holds what the change added, and the card was
// placed with it. Added again it would stand twice.
bool AddedAlready(const ChangeEvent& event, const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  const CaseRecord* record = GetCaseRecord(ref);
  if (!record) return false;
  if (event.code == ADD_VALUE) {
    const uint64_t id = ChangeEventValueId(event);
    return id != 0 && FindValueById(*record, id) >= 0;
  }
  if (event.code == ADD_MARKER) {
    const uint64_t id = ChangeEventMarkerId(event);
    return id != 0 && FindMarkerById(*record, id) >= 0;
  }
  return false;
}

// The link the change made stands on one side already: the card was
// placed as a version its maker sent after linking it, which holds the
// card's half. Only the far half is made; a replay would take the card's
// away, as a drop on a linked case unlinks it.
bool LinkedAlready(const ChangeEvent& event) {
  LinkDragRecord link;
  std::memcpy(&link, event.link, sizeof link);
  if (link.kind == kDragFromElement || link.kind == kDragFromSentry || link.linkId == 0) return false;
  CriticalSectionGuard store(g_caseStoreLock);
  const CaseRecord* from = GetCaseRecord(link.caseRef);
  const CaseRecord* to = GetCaseRecord(link.target);
  if (!from || !to) return false;
  const int32_t forward = FindLink(from, link.targetKey), back = FindLink(to, link.caseKey);
  const auto made = [&](const CaseRecord* record, int32_t code) {
    return code >= 0 && record->links.anchors[code - kLinkCode].linkId == link.linkId;
  };
  const LinkAnchorPoint point{link.anchorX, link.anchorY};
  if (made(from, forward) && back < 0) {
    const uint8_t anchor = (to->form & 3) == FORM_MAP ? kAnchorMarker : kAnchorPlain;
    LinkCases(1, kLinkDragTag, anchor, link.target, link.caseRef, point, link.linkId);
    return true;
  }
  if (made(to, back) && forward < 0) {
    LinkCases(1, kLinkDragTag, kAnchorPlain, link.caseRef, link.target, point, link.linkId);
    return true;
  }
  return made(from, forward) && made(to, back);
}

}  // namespace

bool KeepIfForAHeldCard(const IncomingChange& change) {
  if (!AnyHeld(CardsNamed(change.event))) return false;
  KeepHeldCardChange(change.event);
  return true;
}

void ApplyHeldCardChanges() {
  // The board's cards and records are being made: nothing is looked up.
  if (g_boardLoadProgress.load() < 100) return;
  const std::vector<HeldChange> kept = CopyHeldCardChanges();
  if (kept.empty()) return;
  // Each card's changes keep their order: one that must wait holds back
  // every later change naming its card.
  std::vector<ObjectKey> waiting;
  std::vector<uint64_t> done;
  const auto wait = [&](const std::vector<ObjectKey>& cards) { waiting.insert(waiting.end(), cards.begin(), cards.end()); };
  for (const HeldChange& held : kept) {
    const std::vector<ObjectKey> cards = CardsNamed(held.event);
    const bool behindOne = std::any_of(cards.begin(), cards.end(), [&](const ObjectKey& key) {
      return std::any_of(waiting.begin(), waiting.end(), [&](const ObjectKey& w) { return SameObjectKey(w, key); });
    });
    if (behindOne || AnyHeld(cards)) {
      wait(cards);
      continue;
    }
    IncomingChange change{held.event, {}, 0};
    NodeRef ref{};
    if (change.event.code == MOVE_CASE || change.event.code == ADD_LINK) {
      // A card it names is gone: so is the change.
      if (NamedWhereTheyStand(change.event) &&
          !(change.event.code == ADD_LINK && LinkedAlready(change.event)) && ApplyChange(change) == kApplyWaiting) {
        wait(cards);
        continue;
      }
    } else if (FindEventCase(change.event, &ref)) {
      if (!AddedAlready(change.event, ref) && ApplyChange(change) == kApplyWaiting) {
        wait(cards);
        continue;
      }
    }
    done.push_back(held.serial);
  }
  LetGoOfHeldCardChanges(done);
}
