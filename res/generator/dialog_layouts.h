// What the input box backgrounds hold besides their frame: the labels and
// the text field wells, placed where the boxes put their text, buttons and
// marks. Coordinates are relative to the box's top-left corner.
#pragma once

#include <string>
#include <vector>

struct DialogLabel {
  int x, y;           // top-left of the text cell
  const char* text;   // GBK
  int height;
};

struct DialogRect {
  int x, y, w, h;
};

struct DialogLayout {
  int stripHeight = 30;             // title strip, 0 for none
  std::vector<DialogLabel> labels;
  std::vector<DialogRect> fields;   // text field wells
  const char* icon = nullptr;       // glyph at the right end (the unlock field)
};

// The layout of an input box stem ("NEWBOX_BOARD", "START_NICK" ...); an
// empty layout for stems without one.
DialogLayout DialogLayoutFor(const std::string& stem);
