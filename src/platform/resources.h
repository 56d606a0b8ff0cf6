// Images built into the program, found by resource type and name (type
// "IMGS", names such as "STARS_T_ADD_BOARD_0"). The table itself is made
// elsewhere (generated at build time) and handed over once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/image.h"

struct ImageResource {
  const char* type;     // "IMGS"
  const char* name;
  const uint8_t* data;  // an encoded image file (PNG, JPEG, GIF or BMP)
  size_t size;
};

// Makes `table` the program's resources, replacing any earlier table. The
// table and everything it points to must live until the program ends.
void RegisterImageResources(const ImageResource* table, size_t count);

// The entry with exactly this type and name, or null.
const ImageResource* FindImageResource(const char* type, const char* name);

// Loads a built-in image into img (null: the current target). A name the
// table lacks, or data that does not decode, leaves img the blank 1 x 1
// image (nothing is reported beyond the result). Returns 0 when found and
// decoded, kImageFormatError otherwise.
int getimage(PIMAGE img, const char* type, const char* name);
