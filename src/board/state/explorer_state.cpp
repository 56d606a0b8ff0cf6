/*
 * The explorer overlay's state, closed (-1) until the explorer opens it.
 */
#include "board/state/explorer_state.h"

int32_t g_explorerState = -1;

bool ExplorerIsOpen() { return g_explorerState != -1; }
