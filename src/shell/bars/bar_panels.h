// The bars and small panels the main view makes after its other panels:
// the case action bar, the update notice, the About panel and the left bar,
// whose icons then follow the open panels. The top and tool bars are made
// by the main view's constructor and freed here with the others.
#pragma once

#include <cstdint>

// Made after the other panels.
void CreateBarPanels();
// Their images again for a new window size or skin.
void LayoutBarPanels();
void FreeBarPanels();
// Every frame after the hover step, whoever owns the pointer: the hover and
// pressed looks of the top and tool bars follow the last point seen, none
// while the pointer is outside the window. While a menu is open the bar
// that opened it keeps its look until the menu closes. Nothing else of the
// bars changes (a close request stays).
void BarsFollowPointer(int x, int y);
// Draws the open panel `id` when it is About or the update notice; false
// otherwise.
bool DrawBarPanel(int32_t id);
