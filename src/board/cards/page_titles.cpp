/*
 * Fetches the title of a web page for a pending link in a case's content slot and writes it back.
 * A program thread runs FetchPageTitle, which reads the body in 4096-byte rounds and has
 * TitleOfRound pull a title out of each. The encoding is chosen from the Content-Type header
 * through CharsetOfContentType or, when the header names none, from the charset markers in the
 * round. The result is posted to the main thread, where ApplyFetchedTitle checks the case key and
 * the slot's pending URL again under g_caseStoreLock before storing anything, so an answer for a
 * slot that changed meanwhile is dropped.
 */
#include "board/cards/page_titles.h"

#include <cctype>
#include <cstring>

#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/card_saves.h"
#include "board/state/main_thread_tasks.h"
#include "platform/gbk.h"
#include "platform/http.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"

namespace {

constexpr size_t kRoundBytes = 4096;
// The longest stored title, 254 bytes as the header gives it; the copy below is passed one more
// than this as its field size.
constexpr size_t kSlotTitleBytes = 254;

// First of the unquoted form, else the quoted one; npos when neither.
size_t FindMarker(std::string_view text, const char* name) {
  const std::string plain = std::string("charset=") + name;
  const std::string quoted = std::string("charset=\"") + name + "\"";
  size_t at = text.find(plain);
  return at != std::string_view::npos ? at : text.find(quoted);
}

// A round counts as UTF-8 only when it has a utf-8 marker. With no GBK-family marker at all that
// is enough; otherwise the utf-8 marker must come first: charset=utf-8 at 40 and charset=gb2312 at
// 300 gives true, and the same two swapped gives false.
bool IsUtf8Round(std::string_view text) {
  constexpr size_t npos = std::string_view::npos;
  const size_t g1 = FindMarker(text, "gbk"), g2 = FindMarker(text, "GBK");
  const size_t g3 = FindMarker(text, "gb2312"), g4 = FindMarker(text, "GB2312");
  const size_t u1 = FindMarker(text, "utf-8"), u2 = FindMarker(text, "UTF-8");
  if (u1 == npos && u2 == npos) return false;
  if (g1 == npos && g2 == npos && g3 == npos && g4 == npos) return true;
  const size_t u = u1 != npos ? u1 : u2;
  return (g1 != npos && u < g1) || (g3 != npos && u < g3) || (g4 != npos && u < g4);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

PageCharset CharsetOfContentType(std::string_view type) {
  // "text/html; charset=UTF-8": parameter names and charset names are
  // case-insensitive, the value may be quoted.
  std::string lower(type);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The search runs on a lowercased copy, but the value is cut from the original text at the same
  // offset, since lowercasing keeps the length. The value ends at the first ';', space or tab, and
  // one pair of surrounding quotes is dropped.
  const size_t at = lower.find("charset=");
  if (at == std::string::npos) return PageCharset::kBody;
  std::string_view value = std::string_view(type).substr(at + 8);
  value = value.substr(0, value.find_first_of("; \t"));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  // Names compare without regard to case; a name in neither list leaves the choice to the round's
  // own markers.
  for (const char* name : {"utf-8", "utf8"})
    if (EqualsIgnoringCase(value, name)) return PageCharset::kUtf8;
  for (const char* name : {"gbk", "gb2312", "gb18030", "cp936", "x-gbk"})
    if (EqualsIgnoringCase(value, name)) return PageCharset::kGbk;
  return PageCharset::kBody;
}

bool TitleOfRound(std::string_view round, std::string* title, PageCharset header) {
  std::string converted;
  // A header that names a charset overrides the round's markers, and only kBody falls back to
  // IsUtf8Round. UTF-8 text is converted to GBK first, so the title comes out in the same encoding
  // as a GBK page's.
  const bool utf8 = header == PageCharset::kBody ? IsUtf8Round(round) : header == PageCharset::kUtf8;
  if (utf8) {
    converted = Utf8ToGbk(round);
    round = converted;
  }
  // The tags are matched in lowercase only, and the closing tag must follow the opening one within
  // the same round.
  const size_t open = round.find("<title>");
  if (open == std::string_view::npos) return false;
  const size_t from = open + 7;
  const size_t close = round.find("</title>", from);
  if (close == std::string_view::npos) return false;
  title->assign(round.substr(from, close - from));
  // Bytes 1 to 31, such as tabs and line breaks, become spaces so the title stays on one line.
  for (char& c : *title)
    if (c >= 1 && c <= 31) c = ' ';
  return true;
}

bool FetchPageTitle(const std::string& url, std::string* title) {
  HttpGetOptions options;
  // The read stops at kPageTitleMaxBytes and keeps what came instead of failing.
  options.maxBytes = kPageTitleMaxBytes;
  options.cutAtMax = true;
  options.userAgent = "Application";
  options.reload = true;
  // A page that stalls is given up by the stall rule of HttpGet; reading
  // then ends as at a failed read, and what came still counts.
  HttpResponse response = HttpGet(url, options);
  // The title is cleared first, so a read that finds nothing hands back an empty string. The
  // result is true for a complete transfer even when no round held a title, and true for a cut-off
  // one only when some round did.
  title->clear();
  const PageCharset header = CharsetOfContentType(response.contentType);
  std::string found;
  bool any = false;
  // A later round's title overwrites an earlier one, so the last title found wins. A title that
  // spans a 4096-byte boundary is found in neither round.
  for (size_t at = 0; at < response.body.size(); at += kRoundBytes) {
    std::string_view round(response.body.data() + at, std::min(kRoundBytes, response.body.size() - at));
    round = round.substr(0, std::strlen(std::string(round).c_str()));  // a round ends at its first 0
    if (TitleOfRound(round, &found, header)) {
      *title = found;
      any = true;
    }
  }
  // A page cut off midway names itself only by a title in what came.
  return response.complete || any;
}

void StartTitleFetch(const NodeRef& where, const ObjectKey& key, int32_t slot, const std::string& url) {
  // Both lambdas capture their arguments by value, so the thread and the posted task hold their
  // own copies of the caller's values.
  StartProgramThread([where, key, slot, url] {
    std::string title;
    const bool found = FetchPageTitle(url, &title);
    PostMainThreadTask([=] { ApplyFetchedTitle(where, key, slot, url, found, title); });
  });
}

void ApplyFetchedTitle(const NodeRef& where, const ObjectKey& key, int32_t slot,
                       const std::string& url, bool found, const std::string& title) {
  // Out-of-range slots are dropped before the lock is taken.
  if (slot < 0 || slot >= kContentSlots) return;
  CCaseView* shown = nullptr;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    CaseRecord* record = GetCaseRecord(where);
    // The record at `where` must still carry the same key, since the slot may hold another case by
    // the time the fetch ends.
    if (!record || std::memcmp(&record->ownKey, &key, sizeof key) != 0) return;
    CaseContentSlot& item = record->contents[slot];
    // Only a slot that is still pending for this same URL takes the answer; a slot that was edited
    // or already resolved is left alone.
    if (item.type != kContentWebLinkPending || FieldText(item.target, sizeof item.target) != url) return;
    // A page that could not be read stores the fixed not-found text, and a read page with no title
    // stores the URL itself.
    const std::string_view text = !found ? std::string_view("没有取到标题")
                                  : title.empty() ? std::string_view(url)
                                                  : std::string_view(title);
    // The field is zeroed first, so no bytes of a longer earlier title survive past the new one.
    std::memset(item.title, 0, sizeof item.title);
    GbkCopyToField(item.title, kSlotTitleBytes + 1, text);
    item.type = kContentWebLink;
    // Finds the card showing this record, if there is one. A shown card is only marked dirty,
    // while a record with no card is saved here under the lock already held.
    for (int32_t i = 0; i < kCaseSlots; ++i) {
      CCaseView* view = g_caseViews[i];
      if (view && view->record == record) shown = view;
    }
    if (shown) {
      shown->body.dirty |= kBodyDirtyRecord;
    } else {
      SaveChangedRecordWithLockHeld(where);  // its card is gone: store it now
    }
  }
  // Layout and redraw run after the lock is released, and the page is rendered again only when the
  // body page is the one on show.
  if (shown) {
    LayoutCaseBody(*shown, 1);
    CaretLineFromOffset(*shown);
    if (shown->record->page == kPageBody) shown->RenderPage(0);
  }
}
