/*
 * Holds one handler table per panel id and returns it, or null for an out-of-range id.
 */
#include "board/panels/panel_input.h"

PanelInput g_panelInput[kPanelRecordCount];

PanelInput* PanelInputOf(int32_t id) {
  return id >= 0 && id < kPanelRecordCount ? &g_panelInput[id] : nullptr;
}
