// CAutoMenu::Build: the common steps around filling a region's rows (the
// fills are auto_menu_regions.cpp and auto_menu_card_rows.cpp), the row
// groups several menus share, and where the menu shows.
#include <algorithm>

#include "board/panels/panel_stack.h"
#include "board/state/view_state.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/auto_menu_fill.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/menu_context.h"

void CAutoMenu::ClearRows() {
  rowCount = 0;
  linkLine = -1;
  valueLine = -1;
  listSlot = -1;
  listRowTop = 0;
  target = {};
  source = {};
  std::fill(std::begin(rowAccel), std::end(rowAccel), -1);
  std::fill(std::begin(rowSeparator), std::end(rowSeparator), -1);
}

void CAutoMenu::AddRow(int32_t command, int32_t accel, bool separator) {
  if (rowCount >= kCommandCount) return;
  rowCommand[rowCount] = command;
  rowAccel[rowCount] = accel;
  rowSeparator[rowCount] = separator ? 0 : -1;
  ++rowCount;
}

void CAutoMenu::AddStatusRows() {
  AddRow(CMD_STATUS_NONE);
  AddRow(CMD_STATUS_GOOD);
  AddRow(CMD_STATUS_SERIOUS);
  AddRow(CMD_STATUS_WARNING);
}

void CAutoMenu::AddPropertyRows(CaseProperty property) {
  switch (property) {
    case CaseProperty::kType:
      AddRow(CMD_TYPE_NONE);
      AddRow(CMD_TYPE_PERSON, -1, true);
      AddRow(CMD_TYPE_OBJECT);
      AddRow(CMD_TYPE_EVENT);
      AddRow(CMD_TYPE_TASK);
      break;
    case CaseProperty::kImportance:
      for (int c = CMD_IMPORTANCE_FIRST; c <= CMD_IMPORTANCE_LAST; ++c) AddRow(c);
      break;
    case CaseProperty::kDifficulty:
      for (int c = CMD_DIFFICULTY_FIRST; c <= CMD_DIFFICULTY_LAST; ++c) AddRow(c);
      break;
    case CaseProperty::kCognition:
      for (int c = CMD_COGNITION_FIRST; c <= CMD_COGNITION_LAST; ++c) AddRow(c);
      break;
  }
}

// What a menu can do with a case: link it, sort and assess around it, and
// hand it to the assistant (the watch list does not).
void CAutoMenu::AddCaseActionRows(bool withLink, bool withHand) {
  if (withLink) AddRow(CMD_LINK, 'a', true);
  AddRow(CMD_SORT, 's', true);
  AddRow(CMD_ASSESS_CASE, 'd');
  if (withHand) AddRow(CMD_HAND_CASE);
}

// A case listed by a panel: its status, what can be done with it, and a
// jump to its card (the charts' bubbles and the explorer's nodes offer no
// link).
void CAutoMenu::AddNodeRows(bool withLink) {
  AddStatusRows();
  AddCaseActionRows(withLink, true);
  AddRow(CMD_JUMP, 'j', true);
}

void CAutoMenu::SetNode(const NodeRef& node, bool contextToo) {
  targetNode = node;
  target = MenuTarget::OfCase(node);
  if (contextToo) g_menuContext.node = node;
}

int32_t CAutoMenu::Build(int32_t newRegion, int32_t x, int32_t y, int32_t kind) {
  ClearRows();
  region = newRegion;
  bool shown = true;
  int32_t atX = x, atY = y;
  const int32_t result = FillRows(newRegion, atX, atY, kind, &shown);
  if (!shown) {
    rowCount = 0;
    g_autoMenuVisible = -1;
    return -1;
  }
  // The choosers of the tool bar and the top bar's menu open where their
  // button is.
  if (newRegion == REGION_TOOL_BAR)
    ToolBarButtonCorner(kind, &atX, &atY);
  if (newRegion == REGION_TOP_BAR && x == kTopBarMenuX && y == kTopBarMenuY &&
      TopBarMenuButtonCorner(&atX, &atY))
    atY += 29;
  g_menuContext.region = region;
  g_autoMenuVisible = 0;
  left = region == RIGHT_BAR ? atX - 180 : atX;
  top = atY;
  right = left + kMenuWidth;
  for (int i = 0; i < rowCount; ++i) hover[rowCommand[i]] = 0;
  PlaceRows();
  ClampToScreen();
  BuildBackground();
  const bool opens = kind == -1 || newRegion == REGION_TOOL_BAR;
  if (!opens) g_autoMenuVisible = -1;
  return kind == -1 ? -1 : result;
}

void CAutoMenu::PlaceRows() {
  int32_t y = top + 5;
  int32_t sum = 0;
  for (int i = 0; i < rowCount; ++i) {
    if (i > 0) {
      const int32_t step = rowSeparator[i] == 0 ? kSeparatorStep : kRowHeight;
      y += step;
      sum += step;
    }
    rowX[rowCommand[i]] = left + 5;
    rowY[rowCommand[i]] = y;
  }
  bottom = top + 5 + 28 + sum;
}

void CAutoMenu::ClampToScreen() {
  const int32_t W = g_window.width, H = g_window.height;
  if (bottom > H) {
    top -= bottom - H;
    bottom = H;
  }
  if (right > W) {
    left -= right - W;
    right = W;
  }
  PlaceRows();
}
