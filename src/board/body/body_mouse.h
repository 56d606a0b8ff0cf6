// The body editor's mouse side: a click puts the caret under the pointer,
// a drag selects text, the release finishes or clears the selection, and a
// double click on an image line turns the note into a photo of that image.
#pragma once

#include <cstdint>

class CCaseView;

void PlaceBodyCaret(CCaseView& view, int32_t x, int32_t y);
// A drag's first move: the press point anchors the selection, wherever the
// caret stood before; the caret goes there.
void StartBodySelection(CCaseView& view, int32_t pressX, int32_t pressY);
// Every move of the drag: the selection runs from the anchor to the point.
void ExtendBodySelection(CCaseView& view, int32_t x, int32_t y);
void ReleaseBodySelection(CCaseView& view);
// 0 when the note became a photo, -1 when no image line lies at the point.
int32_t ShowImageLineAt(CCaseView& view, int32_t x, int32_t y);

