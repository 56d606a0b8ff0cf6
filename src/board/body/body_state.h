// The laid-out body of one card: typed lines (text, file, image and web
// link), each text line's character starts, the caret, the selection, the
// thumbnails of the image items and the undo history. Owned by the card;
// filled by the body layout, changed by the body editor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/cases/undo_history.h"
#include "platform/image.h"
#include "storage/capacities.h"

inline constexpr int32_t kBodyLines = 80;
inline constexpr int32_t kBodyLineBytes = 1023;  // a laid-out text line never holds more
inline constexpr int32_t kBodyLineChars = 255;   // character starts per line, then -1
inline constexpr int32_t kBodyItemBytes = 9;     // "**img:NN\n"
inline constexpr uint16_t TEXT_LINE = 4096;

struct BodyLine {
  uint16_t type = TEXT_LINE;  // TEXT_LINE or the item's CaseContentSlotType
  uint16_t length = 0;   // text: bytes with the line feed; file/web: title bytes; image: thumb width
  uint16_t height = 0;   // cell height; image: thumbnail height
  uint16_t displayWidth = 0, displayHeight = 0;
  uint16_t rows = 1;
  uint8_t selected = 0;
  int16_t selStart = 0, selEnd = 0;  // end inclusive; past the last byte: the whole line
  int32_t start = 0;     // byte offset of the line in the body
  int32_t bytes = 0;     // body bytes the line stands for (an item line: 9)
  int32_t slot = -1;     // content slot of an item line
  bool missingImage = false;  // image item whose file is absent: a placeholder is drawn
  std::string text;      // drawn copy of a text line (control bytes shown as spaces)
  int32_t charStarts[kBodyLineChars + 1] = {-1};
};

struct BodyLayout {
  int32_t caretOffset = 0;
  // The bytes the typist typed right before the caret, while the caret
  // stands where that typing left it (`typedEnd`): a merge that lands
  // under the caret tells the typist's own typing from a peer's by it.
  int32_t typedBefore = 0;
  int32_t typedEnd = -1;
  int32_t caretLine = -1;
  int32_t caretColumn = 0;
  int32_t rememberedColumn = -1;
  int32_t lineCount = 0;
  int32_t totalRows = 0;
  int32_t firstVisibleRow = 0;
  BodyLine lines[kBodyLines];
  char titleCopy[32] = {};
  // Selection: state 0 none, 1 dragging, 2 selected; lines by laid-out index.
  int32_t selectionState = 0;
  int32_t selectionStartLine = -1, selectionCurrentLine = -1;
  int32_t selectionStartRow = 0, selectionStartColumn = 0, selectionStartOffset = 0;
  int32_t selectionCurrentOffset = 0;
  std::unique_ptr<IMAGE> thumbnails[kContentSlots];
  uint16_t thumbWidths[kContentSlots] = {};
  uint16_t thumbHeights[kContentSlots] = {};
  UndoHistory undo;
};

// What the typist typed right before the caret: none once the caret moved
// away from the end of its typing.
inline int32_t TypedBeforeCaret(const BodyLayout& layout) {
  return layout.caretOffset == layout.typedEnd ? layout.typedBefore : 0;
}
