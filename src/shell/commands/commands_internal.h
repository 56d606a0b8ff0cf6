// Steps shared by the files of CAutoMenu::Execute.
#pragma once

#include <cstdint>

#include "shell/commands/auto_menu.h"
#include "shell/commands/commands.h"
#include "storage/node_ref.h"

// year * 10000 + month * 100 + day of now.
int32_t TodayNumber();

// The rename box for the menu's region in kind m at (x, y) with index i.
void OpenRename(int32_t region, int32_t kind, int32_t x, int32_t y, int32_t index);

// The card of the menu's region (100 + slot), or null.
class CCaseView;
CCaseView* MenuCard(const CAutoMenu& menu);

// After a case's status changed: problems, board manager, assessments and
// the explorer's situation.
void StatusRowsRefresh(const NodeRef& node);

// True when handled (the command belongs to the file).
bool ExecuteBoardCommand(InputState& input, CAutoMenu& menu, int32_t command);
bool ExecuteCaseCommand(InputState& input, CAutoMenu& menu, int32_t command);
bool ExecuteListCommand(InputState& input, CAutoMenu& menu, int32_t command);
