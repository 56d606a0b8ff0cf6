// The aids drawn behind the cards: the grid with the origin axes, and the
// colours of the rulers along the left and top edges.
#pragma once

#include "platform/image.h"

// The 100-unit grid (option "grid and ruler") and the origin axes with
// "[0, 0]" (option "global coordinates"), on the current target.
void DrawBoardGrid();

color_t GridLineColour(int skin);
color_t GridAxesColour(int skin);
color_t RulerBackgroundColour(int skin);
color_t RulerTickColour(int skin);
