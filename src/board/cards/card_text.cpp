/*
 * Sets the board font on an image and trims captions to a pixel width, allowing a fixed 7 px per
 * byte.
 */
#include "board/cards/card_text.h"

#include "platform/gbk.h"
#include "platform/text.h"

void UseBoardFont(PIMAGE img, color_t colour) {
  setfont(16, kBoardFontAdvance, "Consolas", img);
  setcolor(colour, img);
  setbkmode(TRANSPARENT, img);
}

std::string_view FitBoardText(std::string_view text, int pixels) {
  if (pixels <= 0) return {};
  // For example, 100 px allows 14 bytes; a longer text is cut to a GBK character boundary within
  // that length.
  size_t bytes = static_cast<size_t>(pixels / kBoardFontAdvance);
  if (text.size() <= bytes) return text;
  return text.substr(0, GbkCutLength(text, bytes));
}
