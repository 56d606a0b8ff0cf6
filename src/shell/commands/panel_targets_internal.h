// The installers of the panel targets, one per file.
#pragma once

#include "shell/commands/command_targets.h"

// The explorer's hooks into the right bar, the labels and the tool bar.
void InstallExplorerTargets();
