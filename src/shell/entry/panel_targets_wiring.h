// Points the link drag, the card reference lines, the change applier, the
// relation explorer, the bars and the case preview at the board panels, the
// floating problem labels and the explorer they reach across pieces.
#pragma once

void InstallPanelTargets();
