// The context of the last popup menu (the panel it was opened on, the right
// bar's selection then, its node) and the item dispatcher that turns it
// into a link drag or the relation explorer. The long press is the main
// view's (shell/commands/hover_dwell.h).
#pragma once

#include <cstdint>

#include "board/state/input_state.h"
#include "storage/node_ref.h"

enum MenuItemKind : int32_t {
  MENU_ITEM_LINK = 1,
  MENU_ITEM_EXPLORE = 20,
  MENU_ITEM_LINK_FROM_LIST = 21,
  MENU_ITEM_ASSESS_CASE_SCRIPT = 24,
  MENU_ITEM_ASSESS_PROBLEM_SCRIPT = 25,
};

class CMenuContext {
 public:
  // Live kinds 1, 20, 21; the script kinds 24 and 25. Every other kind does
  // nothing (no item list is ever shown).
  void RunItem(InputState& input, int32_t kind);

  int32_t region = -9999;  // written by CAutoMenu::Build
  int32_t problem = -1;    // copies of the right bar's selection
  int32_t second = -1;
  int32_t element = -1;
  int32_t sentry = -1;
  int32_t watchedCase = -1;
  NodeRef node{};          // the node of the last menu
  // The right bar's tab and shown problem/sentry when the menu was built.
  int32_t rightBarTab = -1;
  int32_t shownProblem = -1;
  int32_t shownSentry = -1;
  int32_t nextSelection = -1;
};

extern CMenuContext g_menuContext;
