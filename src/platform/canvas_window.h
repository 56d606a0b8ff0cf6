// Joins the canvas to the window: one image is both the default target of
// drawing (settarget(nullptr)) and the picture delay_fps shows.
#pragma once

#include "platform/image.h"

// Makes `frame` the window image (null: none) and has the window show it.
// Called again whenever the frame image is re-created.
void SetFrameImage(PIMAGE frame);
