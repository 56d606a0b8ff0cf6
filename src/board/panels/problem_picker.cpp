#include "board/panels/problem_picker.h"

#include <cstdio>

#include "board/cards/card_palette.h"
#include "board/cases/case_links.h"
#include "board/cases/link_drag.h"
#include "board/panels/right_bar_links.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/key_code.h"
#include "platform/text.h"
#include "storage/problem_store.h"

ProblemPicker g_problemPicker;

namespace {

struct PickerColours {
  color_t normal;
  color_t highlight;
  color_t text;
};

PickerColours Colours() {
  if (CurrentSkin() == kSkinStars) return {0xFF0D1B22, 0xFF253E50, 0xFFFCFCFC};
  return {0xFFDEE0E0, 0xFFFCFCFC, 0xFF010101};
}

// The picked problem while it still exists as the one opened.
const ProblemRecord* PickedProblem() {
  const ProblemRecord* record = GetProblemRecord(g_problemPicker.problem);
  if (!record || !SameCaseKey(record->ownKey, g_problemPicker.problemKey)) return nullptr;
  return record;
}

// Strictly inside row i.
bool InRow(int32_t i, int32_t mx, int32_t my) {
  const ProblemPicker& p = g_problemPicker;
  return p.x < mx && mx < p.x + kPickerRowWidth && p.y + kPickerRowHeight * i < my &&
         my < p.y + kPickerRowHeight * (i + 1);
}

}  // namespace

bool ProblemPickerOpen() { return g_problemPickerOpen == 1; }

void OpenProblemPicker(InputState& input, int32_t problem) {
  ProblemPicker& p = g_problemPicker;
  p.problem = problem;
  p.problemKey = ObjectKey{};
  p.x = input.mouseX;
  p.y = input.mouseY;
  p.highlighted = -1;
  p.alpha = kPickerAlphaStart;
  const ProblemRecord* record = GetProblemRecord(problem);
  if (record) p.problemKey = record->ownKey;
  for (int32_t i = 0; i < kProblemElements; ++i) {
    const ProblemElement* e = record ? &record->elements[i] : nullptr;
    p.nodeCounts[i] = e ? ClampTo<int32_t>(e->nodeCount, 0, kElementNodes) : 0;
    // An empty name still points at text: %.*s takes no null pointer, not
    // even for zero characters.
    const std::string_view name = e ? FieldText(e->name, sizeof e->name) : std::string_view("");
    char text[64];
    std::snprintf(text, sizeof text, "%.*s (%d)", static_cast<int>(name.size()), name.data(), p.nodeCounts[i]);
    GbkCopyToField(p.rows[i], sizeof p.rows[i], text);
  }
  // Built at each opening, so the rows follow a skin changed meanwhile.
  BuildProblemPickerImages();
}

void CloseProblemPicker() {
  g_problemPickerOpen = -1;
  CancelLinkDrag();
}

void ResetProblemPicker() {
  CloseProblemPicker();
  g_problemPicker.problem = -1;
}

void ProblemPickerKey(KeyCode key) {
  if (key == kKeyEsc) CloseProblemPicker();
}

void BuildProblemPickerImages() {
  const PickerColours c = Colours();
  ProblemPicker& p = g_problemPicker;
  p.normalRow.reset(newimage(kPickerRowWidth, kPickerRowHeight));
  setfillcolor(c.normal, p.normalRow.get());
  bar(0, 0, kPickerRowWidth, kPickerRowHeight, p.normalRow.get());
  p.highlightedRow.reset(newimage(kPickerRowWidth, kPickerRowHeight));
  setfillcolor(c.highlight, p.highlightedRow.get());
  bar(0, 0, kPickerRowWidth, kPickerRowHeight, p.highlightedRow.get());
  setcolor(c.normal, p.highlightedRow.get());
  rectangle(0, 0, kPickerRowWidth, kPickerRowHeight, p.highlightedRow.get());
}

void DrawProblemPicker(PIMAGE dst) {
  if (!ProblemPickerOpen() || !PickedProblem()) return;
  ProblemPicker& p = g_problemPicker;
  if (!p.normalRow) BuildProblemPickerImages();
  const PickerColours c = Colours();
  setfont(-13, 0, "微软雅黑", dst);
  setbkmode(TRANSPARENT, dst);
  setcolor(c.text, dst);
  for (int32_t i = 0; i < kProblemElements; ++i) {
    const int32_t y = p.y + kPickerRowHeight * i;
    if (i == p.highlighted)
      putimage(dst, p.x, y, p.highlightedRow.get());
    else
      putimage_alphablend(dst, p.normalRow.get(), p.x, y, p.alpha);
    outtextxy(p.x + 20, y + 8, FieldText(p.rows[i], sizeof p.rows[i]), dst);
  }
}

void HitTestProblemPicker(InputState& input, int32_t mx, int32_t my) {
  ProblemPicker& p = g_problemPicker;
  // A problem deleted (or replaced) since the picker opened takes it along.
  if (!PickedProblem()) {
    CloseProblemPicker();
    return;
  }
  // The rows fade in a little more on every pass until they are nearly opaque.
  p.alpha = p.alpha + kPickerAlphaStep > kPickerAlphaMax ? kPickerAlphaMax : p.alpha + kPickerAlphaStep;
  p.highlighted = -1;
  for (int32_t i = 0; i < kProblemElements; ++i) {
    if (!InRow(i, mx, my)) continue;
    p.highlighted = i;
    if (input.leftReleased == 1) {
      g_linkDrag.kind = kDragFromElement;
      g_linkDrag.target.frame = p.problem;
      g_linkDrag.target.board = i;
      ToggleElementLink(g_linkDrag.caseKey, g_linkDrag.caseRef, p.problem, i);
      RecollectTopCardFor(g_linkDrag);
      QueueLinkDragEvent(g_linkDrag, true);
    }
  }
  // Any release closes the picker, on a row or not; the click is used up here.
  if (input.leftReleased == 1) {
    CloseProblemPicker();
    input.leftReleased = 0;
  }
}
