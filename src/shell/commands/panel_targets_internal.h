// The installers of the panel targets, one per file.
#pragma once

#include <cstdint>

#include "board/panels/right_bar.h"

// The explorer's hooks into the right bar, the labels and the tool bar.
void InstallExplorerTargets();
// The bars' calls into the explorer.
void InstallBarExplorerCalls();
