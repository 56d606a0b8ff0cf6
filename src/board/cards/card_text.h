// Text helpers of the card painters: the board font and cutting a caption
// to the width it may fill.
#pragma once

#include <string>
#include <string_view>

#include "platform/image.h"

// Every byte of the board font advances this far.
inline constexpr int kBoardFontAdvance = 7;

// Consolas 16 px, forced advance 7, in `colour`, transparent background.
void UseBoardFont(PIMAGE img, color_t colour);
// The longest prefix of the text (on a GBK character boundary) that fits
// `pixels` in the board font.
std::string_view FitBoardText(std::string_view text, int pixels);
