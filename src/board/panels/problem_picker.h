// The problem picker: the popup of a problem's ten elements that opens when
// a dragged case is dropped on a floating problem label. A click on a row
// puts the case into that element (or takes it out); any release or Esc
// closes it and ends the drag.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/cards/case_view.h"
#include "platform/key_code.h"
#include "storage/capacities.h"
#include "storage/object_key.h"

struct InputState;

inline constexpr int32_t kPickerRowWidth = 200;
inline constexpr int32_t kPickerRowHeight = 35;
inline constexpr int32_t kPickerAlphaStart = 144;
inline constexpr int32_t kPickerAlphaStep = 16;
inline constexpr int32_t kPickerAlphaMax = 239;

struct ProblemPicker {
  // The problem is kept by index and key, never by pointer: a peer may
  // delete it while the picker is open, and the picker then closes.
  int32_t problem = -1;
  ObjectKey problemKey{};
  int32_t x = 0, y = 0;          // top-left corner: the mouse at opening
  int32_t alpha = kPickerAlphaStart;
  int32_t highlighted = -1;
  ImagePtr normalRow, highlightedRow;
  int32_t nodeCounts[kProblemElements] = {};
  char rows[kProblemElements][64] = {};
};
extern ProblemPicker g_problemPicker;

void OpenProblemPicker(InputState& input, int32_t problem);
// Esc closes the picker and ends the drag; other keys do nothing.
void ProblemPickerKey(KeyCode key);
void BuildProblemPickerImages();
// Draws the ten rows into dst (null: the current target).
void DrawProblemPicker(PIMAGE dst = nullptr);
// Once per frame while the picker is open.
void HitTestProblemPicker(InputState& input, int32_t mx, int32_t my);
// Closes the picker and ends the link drag.
void CloseProblemPicker();
// Closed, and naming no problem: the picker before it was first opened.
void ResetProblemPicker();
bool ProblemPickerOpen();
