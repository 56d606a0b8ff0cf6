/*
 * The single program-wide caret blink: phase 0, not yet read.
 */
#include "board/state/caret_blink.h"

CaretBlink g_caretBlink;
