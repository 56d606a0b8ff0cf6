// The blur filter of the backdrops.
#pragma once

#include "platform/image.h"

// Blurs a rectangle of the image in place (image pixels, not viewport
// coordinates; a width or height of 0 reaches the image's edge) with a 3 x 3
// neighbourhood, then scales the brightness. Deterministic; R, G and B only,
// alpha stays.
//
// intensity (cut to 0..255):
//   0..127   four neighbours, each weighing intensity / 512, the centre the
//            rest: 127 blurs hardest.
//   128..255 eight neighbours, each weighing (intensity - 128) / 1024, the
//            centre the rest: 240 gives each neighbour 11 %, the centre 12.5 %.
// alpha (cut to 0..256): brightness in 256ths; 256 keeps it.
// Neighbours beyond the rectangle repeat its edge pixels. Each result is
// rounded to the nearest value.
void imagefilter_blurring(PIMAGE img, int intensity, int alpha, int x = 0, int y = 0, int w = 0,
                          int h = 0);
