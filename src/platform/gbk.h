// GBK text: the system's own encoding. Conversion to and from UTF-8 happens
// only at the edges (file names, window title, clipboard, fonts, network).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A byte 0x81..0xFE starts a two-byte character.
inline bool IsGbkLeadByte(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
// A byte that may end a two-byte character: 0x40..0xFE except 0x7F.
inline bool IsGbkTrailByte(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Characters without a GBK form become '?'. Invalid input bytes become '?';
// a lead byte whose next byte cannot end its pair stands alone, so that
// next byte is converted on its own.
std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

// Length in bytes of the character starting at text[i] (1 or 2; 1 for a lead
// byte with nothing after it).
size_t GbkCharLength(std::string_view text, size_t i);

// Start of the character that ends just before byte i (for stepping back).
size_t GbkPreviousCharStart(std::string_view text, size_t i);

// The longest prefix of text that is at most maxBytes long and does not end
// in the middle of a two-byte character.
size_t GbkCutLength(std::string_view text, size_t maxBytes);

// Copies src into a fixed field of fieldSize bytes: cut on a character
// boundary, NUL-terminated, the rest of the field zeroed.
void GbkCopyToField(char* field, size_t fieldSize, std::string_view src);

// The text of a fixed field: up to the first NUL, never past the field.
std::string_view FieldText(const char* field, size_t fieldSize);
