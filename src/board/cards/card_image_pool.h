// Recycled card images. A board switch frees every card's frame, page and
// highlight images and the next board builds the same sizes again; handing
// the freed buffers to the new cards spares the allocator and the kernel a
// fresh mapping and its page faults for every card. Any thread may return
// images (the board-load thread frees cards); the pool holds at most about
// one full board's worth.
#pragma once

#include "board/cards/case_view.h"

// An image of w x h filled with `fill`, recycled when one big enough is
// pooled; its drawing state is reset to the defaults of a new image.
ImagePtr TakeCardImage(int w, int h, color_t fill);
// Keeps the image for a later TakeCardImage (or frees it when the pool is full).
void ReturnCardImage(ImagePtr image);
// Frees every pooled image.
void ClearCardImagePool();
