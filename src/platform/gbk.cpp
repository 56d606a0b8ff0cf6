/*
 * Converts between GBK and UTF-8 through iconv and steps through GBK text one character at a time.
 * Convert feeds iconv through a fixed buffer and, on each byte it rejects, skips one input
 * character and writes '?'. The stepping functions all build on GbkCharLength, so a lead byte at
 * the very end of the text counts as a one-byte character everywhere. The field helpers cut on
 * character boundaries and stop at the first NUL.
 */
#include "platform/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Converts with iconv, replacing every input character it cannot take by '?'.
std::string Convert(const char* to, const char* from, std::string_view in, bool fromUtf8) {
  iconv_t cd = iconv_open(to, from);
  // If iconv cannot open this conversion, the input comes back unchanged.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  // The reserve is only a guess: a two-byte GBK character becomes three bytes of UTF-8.
  out.reserve(in.size() * 3 / 2 + 4);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[512];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    // iconv moves src and srcLeft past what it converted and dst past what it wrote, so the
    // appended part is kept even when it stops at a bad byte.
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) continue;
    // E2BIG only means buf is full; the loop goes round again with an empty buffer.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip one character of the input and write '?'.
    size_t skip = 1;
    auto b = static_cast<uint8_t>(*src);
    if (fromUtf8) {
      // The first byte gives the length of a UTF-8 sequence; ASCII or a stray continuation byte is
      // skipped as one byte.
      if (b >= 0xF0) skip = 4;
      else if (b >= 0xE0) skip = 3;
      else if (b >= 0xC0) skip = 2;
      // never skip past a byte that begins the next character
      for (size_t k = 1; k < skip; ++k) {
        // A cut-short sequence stops at the first byte that is not a continuation: for E3 41, k is
        // 1, 0x41 fails the test, skip becomes 1, and the 'A' is converted on the next pass.
        if (k >= srcLeft || (static_cast<uint8_t>(src[k]) & 0xC0) != 0x80) {
          skip = k;
          break;
        }
      }
    } else if (IsGbkLeadByte(b) && srcLeft >= 2 && IsGbkTrailByte(static_cast<uint8_t>(src[1]))) {
      skip = 2;  // a pair without a character; a lone lead byte keeps what follows
    }
    if (skip > srcLeft) skip = srcLeft;
    src += skip;
    srcLeft -= skip;
    out.push_back('?');
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) { return Convert("CP936", "UTF-8", utf8, true); }

std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "CP936", gbk, false); }

size_t GbkCharLength(std::string_view text, size_t i) {
  if (i >= text.size()) return 0;
  // A lead byte counts as two bytes even when the byte after it is not a valid trail byte.
  if (IsGbkLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) return 2;
  return 1;
}

size_t GbkPreviousCharStart(std::string_view text, size_t i) {
  if (i > text.size()) i = text.size();
  size_t pos = 0, prev = 0;
  // Rescans from the start because trail bytes overlap the lead range. For "a" plus one two-byte
  // character and i = 3, pos goes 0 to 1 (prev 0), then 1 to 3 (prev 1), so the result is 1.
  while (pos < i) {
    prev = pos;
    pos += GbkCharLength(text, pos);
  }
  return prev;
}

size_t GbkCutLength(std::string_view text, size_t maxBytes) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t n = GbkCharLength(text, pos);
    // For "ab" plus one two-byte character and maxBytes 3, pos reaches 2, then 2 + 2 > 3 stops it,
    // so the result is 2.
    if (pos + n > maxBytes) break;
    pos += n;
  }
  return pos;
}

void GbkCopyToField(char* field, size_t fieldSize, std::string_view src) {
  if (fieldSize == 0) return;
  // Only the text before any NUL in src is copied.
  std::string_view text = src.substr(0, src.find('\0'));
  // One byte is kept back for the terminator. For fieldSize 4 and "ab" plus a two-byte character,
  // n is 2.
  size_t n = GbkCutLength(text, fieldSize - 1);
  if (n > 0) std::memcpy(field, text.data(), n);  // an empty view may have no data pointer
  // This zeroes the terminator and every byte after it.
  std::memset(field + n, 0, fieldSize - n);
}

std::string_view FieldText(const char* field, size_t fieldSize) {
  // A field with no NUL is read as the whole field.
  const void* nul = std::memchr(field, 0, fieldSize);
  size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : fieldSize;
  return std::string_view(field, n);
}
