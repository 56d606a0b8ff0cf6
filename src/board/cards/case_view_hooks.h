// Calls a card makes into the command set and the assessment windows above
// the board, set once at start-up (an unset hook does nothing); and whether
// a link drag runs onto the cards.
#pragma once

#include <cstdint>

class CCaseView;
struct NodeRef;

struct CaseViewHooks {
  // The command set: the default command of a region for a tool button's
  // kind (-1 none), and running one.
  int32_t (*defaultCommand)(int32_t region, int32_t x, int32_t y, int32_t kind) = nullptr;
  void (*executeCommand)(int32_t command) = nullptr;
  // A value changed by the card's add or subtract button (the card has told
  // the peers): open assessments holding the case recompute.
  void (*valueChanged)(CCaseView& view, int32_t index) = nullptr;
  // A case whose links a map marker's deletion took (the map's own or
  // another case's, shown or not): open assessments holding it recompute.
  void (*caseChanged)(const NodeRef& ref) = nullptr;
};
extern CaseViewHooks g_caseViewHooks;

// Each call of CaseViewHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(CaseViewHooks) == 4 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const CaseViewHooks& t, Visit&& visit) {
  visit("defaultCommand", t.defaultCommand != nullptr);
  visit("executeCommand", t.executeCommand != nullptr);
  visit("valueChanged", t.valueChanged != nullptr);
  visit("caseChanged", t.caseChanged != nullptr);
}

// True while a link drag is under way whose drop target is a card (not the
// problem picker).
bool LinkDragOnCards();
