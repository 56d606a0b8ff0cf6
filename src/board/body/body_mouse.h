// The body editor's mouse side: a click puts the caret under the pointer,
// a drag selects text, the release finishes or clears the selection, and a
// double click on an image line turns the note into a photo of that image.
#pragma once

#include <cstdint>

class CCaseView;

void PlaceBodyCaret(CCaseView& view, int32_t x, int32_t y);
// first: the drag's first move, which fixes the selection's start.
void SelectBodyText(CCaseView& view, int32_t x, int32_t y, bool first);
void ReleaseBodySelection(CCaseView& view);
// 0 when the note became a photo, -1 when no image line lies at the point.
int32_t ShowImageLineAt(CCaseView& view, int32_t x, int32_t y);

