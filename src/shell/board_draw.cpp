#include "shell/board_draw.h"

void DrawBoard(int) {}
void CreatePendingCardViews() {}
