// Floating problem labels: one rendered tag per problem (its name and a bar
// of how many linked cases are good, serious, waiting or undecided), shown
// on top of the window for floating problems and dragged by the user; the
// position is kept in the problem's record.
//
// Main (UI) thread only: peers' problem changes are applied there too.
#pragma once

#include <cstdint>

#include "board/cards/card_reference_lines.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "platform/image.h"

inline constexpr int kProblemLabelCapacity = 100;

struct ProblemLabel {
  uint8_t visible = 0;
  int32_t problem = -1;
  int32_t colourClass = 0;  // 0 none, 1 good, 2 serious, 3 warning, 4 good with some bad
  int32_t x = -1, y = -1, right = -1, bottom = -1;
  const char* name = nullptr;  // the problem record's name
  PIMAGE image = nullptr;
  PIMAGE spare = nullptr;      // made with the image, left empty
  int32_t skin = 0;
  int32_t hoverAlpha = 239;
  int32_t dragStartX = 0, dragStartY = 0;
  int32_t width = 0, height = 0;
  int32_t barHeight = 7;
  int32_t dragState = 0;  // 1 while dragged
};

struct ProblemLabelOrder {
  int32_t count = 0;
  int32_t problems[kProblemLabelCapacity] = {};
};

extern ProblemLabel g_problemLabels[kProblemLabelCapacity];
extern ProblemLabelOrder g_problemLabelOrder;

enum ProblemLabelResult : int32_t {
  kLabelOk = 0,
  kLabelBadIndex = -1,     // an index of 100 or more (or below 0), or no label listed
  kLabelListed = -2,       // OpenProblemLabel: the problem has its label already
  kLabelNotListed = -2,    // RemoveProblemLabel: the problem has no label
};

ProblemLabelResult OpenProblemLabel(int problem, int x, int y, int visible);
ProblemLabelResult ShowProblemLabel(int problem);
ProblemLabelResult HideProblemLabel(int problem);
ProblemLabelResult RemoveProblemLabel(int problem);
void RemeasureProblemLabel(ProblemLabel& label);
void ClampProblemLabel(ProblemLabel& label, int x, int y);
void RenderProblemLabel(ProblemLabel& label);
int DominantProblemStatus(const ProblemLabel& label);
int DragProblemLabel(InputState& input, ProblemLabel& label, int x, int y, int dx, int dy, DragEvent event);
// A drag step of the pressed label (the drag capture's, else the press
// region's); true when the label moved. Nothing when no label is pressed.
bool DragPressedProblemLabel(InputState& input, int x, int y, int dx, int dy);
// The drag's end for the pressed label.
void ReleasePressedProblemLabel(InputState& input);
void DrawProblemLabel(const ProblemLabel& label);

// The visible listed labels, the first listed on top.
void DrawProblemLabels();
// The hover fade for the label under the pointer (input.hoverRegion); true when
// a label holds the point.
bool HoverProblemLabels(const InputState& input, int x, int y);
// The problem index of the first listed visible label strictly containing
// the point, or -1.
int ProblemLabelAt(int x, int y);
// The colour class 0..4 of a problem's label (0 for an index outside the
// table); the relation explorer colours problems by it.
int32_t ProblemLabelColourClass(int32_t problem);
// The raise rule for labels: the first listed visible label strictly
// containing the point moves to the front of the list; true when one did.
bool RaiseProblemLabelAt(int x, int y);
// Frees every label's images and empties the list (program end, tests).
void ClearProblemLabels();
// A new main view's labels: the list emptied, then every stored problem's
// label opened at its stored place with its floating flag.
void OpenAllProblemLabels();

// The labels as the pieces below see them, by problem index (an index
// outside the table does nothing, or answers false):
// the label's image drawn again from its record;
void RenderProblemLabelOf(int32_t problem);
// whether it is shown;
bool ProblemLabelShown(int32_t problem);
// measured again for a renamed problem, kept inside the window and drawn;
void RefitProblemLabel(int32_t problem);
// the shown labels front to back, at most `capacity` into `problems`;
int32_t VisibleProblemLabels(int32_t* problems, int32_t capacity);
// and the box of a shown label.
bool GetProblemLabelBox(int32_t problem, ProblemLabelBox* out);
