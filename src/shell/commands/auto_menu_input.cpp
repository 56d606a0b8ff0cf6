// The shown popup menu follows the mouse every frame and takes keys.
#include "board/state/input_state.h"
#include "platform/key_code.h"
#include "platform/pending_char.h"
#include "shell/commands/auto_menu.h"

void CAutoMenu::OnMouse(InputState& input, int32_t x, int32_t y) {
  autoButtonHover = 0;
  for (int i = 0; i < rowCount; ++i) hover[rowCommand[i]] = 0;
  const bool click = input.leftReleased == 1;
  if (HitTest(x, y) == 0) {
    for (int i = 0; i < rowCount; ++i) {
      const int command = rowCommand[i];
      if (!(rowY[command] < y && y < rowY[command] + kRowHeight)) continue;
      if (IsStatusRow(command)) {
        hover[command] = 1;
        if (x > rowX[command] + 117 && x < rowX[command] + 179 && y > rowY[command] + 1) {
          autoButtonHover = 1;
          if (click) {
            input.leftReleased = 0;
            autoStatusRequest = StatusOfRow(command);
            Execute(input, CMD_AUTO_STATUS);
          }
          return;
        }
      }
      if (click) {
        Execute(input, command);
        Close(input);
        // Zooming a picture step by step keeps the menu at hand.
        if (command == CMD_ZOOM_IN || command == CMD_ZOOM_OUT) g_autoMenuVisible = 0;
      } else {
        hover[command] = 1;
      }
      return;
    }
    return;
  }
  if (click || input.rightReleased == 1) {
    const bool outside = x < left || x > right || y < top || y > bottom;
    const int32_t visible = g_autoMenuVisible.load();
    Close(input);
    // A click on the border line itself only resets the mouse state.
    if (!outside) g_autoMenuVisible = visible;
  }
}

void CAutoMenu::OnKey(InputState& input, KeyCode key) {
  if (key == kKeyEsc) {
    Close(input);
    return;
  }
  if (g_pendingCharBytes == 1) return;
  if (key < 32 || key > 127) return;
  // An accelerator is its lower-case letter.
  const int32_t letter = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
  // Copies: a command may build another menu.
  int32_t commands[kCommandCount];
  int32_t accels[kCommandCount];
  const int count = rowCount;
  for (int i = 0; i < count; ++i) {
    commands[i] = rowCommand[i];
    accels[i] = rowAccel[i];
  }
  for (int i = 0; i < count; ++i) {
    if (accels[i] != letter) continue;
    Execute(input, commands[i]);
    Close(input);
  }
}
