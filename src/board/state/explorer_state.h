// Whether the relation explorer's overlay is open. The explorer, a floor
// above, writes it as it opens and closes; the board's hit test, raise rule
// and drawing read it here, as every floor above does.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

// -1 while the overlay is closed; 0 or more while it is open (the layout
// counts it up to 1 on its first pass).
extern int32_t g_explorerState;

bool ExplorerIsOpen();
