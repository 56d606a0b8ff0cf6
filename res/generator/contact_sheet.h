// A contact sheet: every image of one skin on the colour it is laid on, with
// its name under it, so that people can look the set over.
#pragma once

#include <string>
#include <vector>

#include "platform/image.h"

struct SheetEntry {
  std::string name;
  PCIMAGE image;
  color_t underlay;
};

// A new image holding the entries in rows `width` pixels wide.
PIMAGE BuildContactSheet(const std::vector<SheetEntry>& entries, int width, color_t background,
                         color_t textColour);
