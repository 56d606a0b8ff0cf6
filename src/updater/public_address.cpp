/*
 * Finds the caller's public address by fetching the configured web pages in turn and cutting the
 * address text out of a page body. HttpGetText fetches one page and passes its body to
 * ExtractPageText. ExtractPageText splits the body into 4096-byte pieces and turns each into the
 * system's text through PieceText. It then takes either the whole first piece or the text between
 * two markers.
 */
#include "updater/public_address.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/gbk.h"
#include "platform/http.h"

namespace {

// Markers are searched within one piece only, so a start and an end that straddle a 4096-byte
// boundary are not found.
constexpr size_t kPieceSize = 4096;
constexpr size_t kMaxPageBytes = 256 * 1024;

constexpr std::array<std::string_view, 8> kGbkMarkers = {
    "charset=gbk",    "charset=\"gbk\"",    "charset=GBK",    "charset=\"GBK\"",
    "charset=gb2312", "charset=\"gb2312\"", "charset=GB2312", "charset=\"GB2312\""};
constexpr std::array<std::string_view, 4> kUtf8Markers = {
    "charset=utf-8", "charset=\"utf-8\"", "charset=UTF-8", "charset=\"UTF-8\""};

template <size_t N>
size_t FirstMarker(std::string_view text, const std::array<std::string_view, N>& markers) {
  size_t first = std::string_view::npos;
  // npos is the largest size_t, so min keeps the earliest position of any marker; when no marker
  // occurs the result stays npos.
  for (auto m : markers) first = std::min(first, text.find(m));
  return first;
}

template <size_t N>
size_t LastMarker(std::string_view text, const std::array<std::string_view, N>& markers) {
  size_t last = std::string_view::npos;
  for (auto m : markers) {
    size_t at = text.find(m);
    // Each marker counts at its first position and the greatest of those wins, e.g. "gbk" at 40
    // and "GB2312" at 10 give 40.
    if (at != std::string_view::npos && (last == std::string_view::npos || at > last)) last = at;
  }
  return last;
}

// The piece as the system's text: converted when it says it is UTF-8 and no
// GBK marker stands only before that.
std::string PieceText(std::string_view piece) {
  // The text ends at its first NUL, as a C string read from the page would.
  piece = piece.substr(0, piece.find('\0'));
  size_t utf8 = FirstMarker(piece, kUtf8Markers);
  if (utf8 == std::string_view::npos) return std::string(piece);
  size_t gbk = LastMarker(piece, kGbkMarkers);
  // E.g. a utf-8 marker at 10 and a gbk marker at 50 give a converted piece; gbk at 5 and utf-8 at
  // 10 leave the piece as it is.
  if (gbk == std::string_view::npos || utf8 < gbk) return Utf8ToGbk(piece);
  return std::string(piece);
}

}  // namespace

std::optional<std::string> ExtractPageText(int mode, std::string_view body,
                                           std::string_view start, std::string_view end) {
  std::optional<std::string> result;
  // An empty body runs no piece and gives nullopt in every mode, whole mode included.
  for (size_t at = 0; at < body.size(); at += kPieceSize) {
    std::string text = PieceText(body.substr(at, kPieceSize));
    // Whole mode stops at the first piece, even when its text is empty after the NUL cut, and that
    // empty text still counts as found.
    if (mode == kPageWhole) return text;
    size_t s = text.find(start);
    if (s == std::string::npos) continue;
    s += start.size();
    size_t e = text.find(end, s);
    if (e == std::string::npos) continue;
    std::string between = text.substr(s, e - s);
    for (char& c : between)
      if (c >= 1 && c <= 31) c = ' ';
    result = std::move(between);
  }
  return result;
}

std::optional<std::string> HttpGetText(int mode, const std::string& url, std::string_view start,
                                       std::string_view end, uint32_t deadlineMs) {
  HttpGetOptions options;
  options.maxBytes = kMaxPageBytes;
  options.userAgent = "Application";
  options.reload = true;
  options.deadlineMs = deadlineMs;
  HttpResponse response = HttpGet(url, options);
  if (response.late) {
    // The deadline is shown in whole seconds, e.g. 20000 ms prints 20.
    std::printf("update: the address page %s did not answer within %u s; going on without it\n",
                url.c_str(), deadlineMs / 1000);
    std::fflush(stdout);
  }
  if (!response.ok) return std::nullopt;
  return ExtractPageText(mode, response.body, start, end);
}

std::optional<std::string> FindPublicAddress(const UpdaterSettings& settings) {
  const uint32_t deadline = settings.addressPageDeadlineMs;
  std::optional<std::string> address;
  if (!settings.addressPageUrl.empty())
    address = HttpGetText(kPageWhole, settings.addressPageUrl, {}, {}, deadline);
  // A page that fails or yields nothing passes on to the next configured page, in its own mode and
  // markers.
  if (!address && !settings.addressPageUrl2.empty())
    address = HttpGetText(kPageBetween, settings.addressPageUrl2, " \n", " ", deadline);
  if (!address && !settings.addressPageUrl3.empty())
    address =
        HttpGetText(kPageBetweenAlt, settings.addressPageUrl3, "=green>", "</font>", deadline);
  return address;
}
