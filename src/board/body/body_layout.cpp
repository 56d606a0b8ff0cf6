/*
 * Lays a card's body text out into lines, draws them, and maps rows and points on the card to
 * lines. LayoutCaseBody mends the body's end under g_caseStoreLock, then splits it. Each marker
 * BodyItemAt reads becomes a link or image line naming a content slot, and the rest wraps into
 * text lines by the editor's width in cells, a double-byte pair taking two. Each line counts one
 * row except tall image thumbnails, and LineAtRow turns a row into a line for scrolling and hits.
 * The caret is a byte offset: CaretLineFromOffset derives its line and column and scrolls to it,
 * and StoreEditorState copies the view state into the record, which mode -1 of LayoutCaseBody
 * reads back.
 */
#include "board/body/body_layout.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/cards/card_palette.h"
#include "board/cards/case_view.h"
#include "board/cards/image_target.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/case_clipboard.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/hook_tables.h"
#include "platform/input.h"
#include "platform/opener.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/store_file.h"
#include "storage/store_image.h"
#include "storage/workspace_header.h"

// Optional hooks: caretShown, when set, can hide the caret in BodyCaretShown. The table is handed
// to ListHookTable by name during static initialisation.
BodyHooks g_bodyHooks;
[[maybe_unused]] static const bool g_bodyHooksListed = ListHookTable("g_bodyHooks", g_bodyHooks);

namespace {

// A scroll delta that ScrollCaseBody never treats as a Ctrl text-size step.
constexpr int32_t kWheelDrag = -9999;
// Preview thumbnails are at most this many pixels wide.
constexpr int32_t kPreviewWidth = 160;
// The order in which StepTextSize walks the size codes: code 0 stands third, between 2 and 3.
constexpr uint8_t kTextSizeOrder[10] = {1, 2, 0, 3, 4, 5, 6, 7, 8, 9};

struct BodyColours {
  color_t selectionFill, selectionText, fileLink, webLink, pending, missing;
};
// Two palettes, chosen by the workspace skin on each call.
const BodyColours& Colours() {
  static constexpr BodyColours kStars{0xFF2E6092, 0xFFFAFAFA, 0xFF6AB7FD,
                                      0xFF7CBCEA, 0xFFA80000, 0xFF808080};
  static constexpr BodyColours kWhite{0xFF9BCAEF, 0xFF000000, 0xFF0066B4,
                                      0xFF0066B4, 0xFFA80000, 0xFF808080};
  return g_workspaceHeader.skin == kSkinStars ? kStars : kWhite;
}

void RebuildCharIndex(BodyLine& line) {
  // charStarts lists the byte offset of each character of the displayed text, ended by -1: "a", a
  // pair, then "b" give 0, 1, 3, -1. A lead byte that is the line's last byte counts alone. At
  // most kBodyLineChars starts are written before the -1.
  int32_t n = 0;
  const int32_t len = static_cast<int32_t>(line.text.size());
  for (int32_t i = 0; i < len && n < kBodyLineChars;) {
    line.charStarts[n++] = i;
    i += IsGbkLeadByte(static_cast<uint8_t>(line.text[i])) && i + 1 < len ? 2 : 1;
  }
  line.charStarts[n] = -1;
}

// Loads (or reuses) the thumbnail of an image slot; false when there is no
// picture to show.
bool LoadThumbnail(BodyLayout& L, const CaseContentSlot& item, int32_t slot, int32_t mode) {
  // Through the store: a picture a peer sent, or the preview made here, may
  // still wait in the writer's queue, and the frame does not wait for it.
  const std::string path = ImageSourcePath(item.target, sizeof item.target);
  // A missing source, a slot not holding an image, or a file absent from the store drops any
  // loaded thumbnail.
  if (path.empty() || item.type != kContentImage || !StoreFileExists(path)) {
    L.thumbnails[slot].reset();
    return false;
  }
  // Mode 2 drops a loaded thumbnail, and mode -1 reads it again as well; other modes reuse one
  // that is already loaded.
  if (mode == 2) L.thumbnails[slot].reset();
  if (L.thumbnails[slot] && mode != -1) return true;
  // The preview sits beside the picture as "<path>_preview.jpg". It is made once, scaled to at
  // most 160 pixels wide with the proportions kept: 800 by 600 gives a factor of 0.2, so 160 by
  // 120.
  const std::string preview = path + "_preview.jpg";
  if (!StoreFileExists(preview)) {
    IMAGE source;
    if (ReadStoreImage(&source, path) != kImageOk || source.width() <= 0) return false;
    const double factor = source.width() > kPreviewWidth ? double(kPreviewWidth) / source.width() : 1.0;
    const int w = std::max(1, static_cast<int>(source.width() * factor));
    const int h = std::max(1, static_cast<int>(source.height() * factor));
    IMAGE scaled(w, h);
    putimage(&scaled, 0, 0, w, h, &source, 0, 0, source.width(), source.height());
    if (CreateStoreJpeg(scaled, preview) != kImageOk) return false;
  }
  auto thumb = std::make_unique<IMAGE>();
  if (ReadStoreImage(thumb.get(), preview) != kImageOk) return false;
  // Sizes are kept as 16-bit values, capped at 0xFFFF.
  L.thumbWidths[slot] = static_cast<uint16_t>(std::min(thumb->width(), 0xFFFF));
  L.thumbHeights[slot] = static_cast<uint16_t>(std::min(thumb->height(), 0xFFFF));
  L.thumbnails[slot] = std::move(thumb);
  return true;
}

void LayoutItemLine(CCaseView& v, BodyLine& line, int kind, int32_t slot, int32_t mode) {
  BodyLayout& L = v.bodyLayout;
  const CaseContentSlot& item = v.record->contents[slot];
  line.slot = slot;
  line.bytes = kBodyItemBytes;
  line.height = static_cast<uint16_t>(v.cellHeight);
  line.rows = 1;
  // File and web link lines take one row, as long as their title; a web link still waiting for its
  // title has length 11.
  if (kind == kBodyItemFile) {
    line.type = kContentFile;
    line.length = static_cast<uint16_t>(strnlen(item.title, sizeof item.title));
  } else if (kind == kBodyItemWeb) {
    const bool pending = item.type == kContentWebLinkPending;
    line.type = pending ? kContentWebLinkPending : kContentWebLink;
    line.length = pending ? 11 : static_cast<uint16_t>(strnlen(item.title, sizeof item.title));
  } else {
    line.type = kContentImage;
    if (!LoadThumbnail(L, item, slot, mode)) {
      // Perhaps not copied from a peer yet: a placeholder, the record untouched.
      line.missingImage = true;
      return;
    }
    line.length = L.thumbWidths[slot];
    line.height = L.thumbHeights[slot];
    // The thumbnail is shrunk by a whole factor: its height over the editor's height, at least 1.
    // Height 300 in an editor 140 high gives 2, showing it 150 high; with cells 20 high it takes
    // 150 / 20 + 1 = 8 rows.
    const int32_t k = std::max(1, v.editorHeight > 0 ? line.height / v.editorHeight : 1);
    line.displayWidth = static_cast<uint16_t>(line.length / k);
    line.displayHeight = static_cast<uint16_t>(line.height / k);
    line.rows = static_cast<uint16_t>(line.displayHeight / std::max(1, v.cellHeight) + 1);
  }
}

// One text line from byte i; the bytes it takes.
int32_t LayoutTextLine(CCaseView& v, BodyLine& line, const char* t, int32_t i, int32_t len) {
  const int32_t cw = v.cellWidth;
  // w is the pixel budget left on the line. A single byte takes one cell and needs more than 6
  // pixels left; a pair takes two cells and needs more than 13.
  int32_t w = v.editorWidth, chars = 0;
  const int32_t begin = i;
  while (i < len && chars < kBodyLineChars) {
    const uint8_t c = static_cast<uint8_t>(t[i]);
    const int32_t taken = static_cast<int32_t>(line.text.size());
    // A line feed closes the line and is kept in its text and bytes. With the width spent, it is
    // left to the next line, which then holds only it.
    if (w > 6 && c == '\n' && taken < kBodyLineBytes) {
      line.text += '\n';
      ++i;
      break;
    }
    if (w > 6 && c >= 1 && c <= 0x7F && taken < kBodyLineBytes) {
      line.text += c < 0x20 ? ' ' : static_cast<char>(c);  // control bytes drawn as spaces
      ++i, ++chars, w -= cw;
      continue;
    }
    if (w > 13 && IsGbkLeadByte(c) && i + 1 < len && taken + 2 <= kBodyLineBytes) {
      line.text.append(t + i, 2);
      i += 2, ++chars, w -= 2 * cw;
      continue;
    }
    if (i == begin) {
      // Nothing fits or a byte no rule takes: one character anyway, so that
      // the text after it stays reachable.
      const int32_t n = IsGbkLeadByte(c) && i + 1 < len && t[i + 1] != '\n' ? 2 : 1;
      if (n == 2)
        line.text.append(t + i, 2);
      else
        line.text += c == '\n' ? '\n' : ' ';
      i += n;
      if (c == '\n') break;
      continue;
    }
    break;
  }
  line.type = TEXT_LINE;
  // bytes counts the source bytes taken; text is the displayed copy, with control bytes replaced.
  line.bytes = i - begin;
  line.length = static_cast<uint16_t>(line.bytes);
  line.height = static_cast<uint16_t>(v.cellHeight);
  line.rows = 1;
  RebuildCharIndex(line);
  return line.bytes;
}

// Line feeds at the end: the body keeps three, within its capacity.
int32_t EnsureTrailingLineFeeds(char* t, int32_t len) {
  auto at = [&](int32_t k) { return k >= 0 && k < len ? t[k] : 0; };
  int32_t add = 0;
  // Counted from the third byte from the end: "ab\n" gets two more, making "ab\n\n\n", and an
  // empty body gets three. Added bytes never reach the buffer's last byte, which stays the
  // terminating zero.
  if (at(len - 3) != '\n') {
    add = 1;
    if (at(len - 2) != '\n') {
      add = 2;
      if (at(len - 1) != '\n') add = 3;
    }
  }
  add = std::min(add, static_cast<int32_t>(kCaseBodySize) - 1 - len);
  for (int32_t k = 0; k < add; ++k) t[len++] = '\n';
  t[len] = 0;
  return len;
}

void UpdateBodyThumb(CCaseView& v) {
  PageScroll& s = v.pageScroll[kPageBody];
  const int32_t t = v.pageHeight;
  const int32_t total = v.bodyLayout.totalRows;
  s.visibleRows = v.bodyRows;
  if (total <= 0 || v.bodyRows <= 0) {
    s.thumbLength = t;
    s.pixelsPerRow = t;
    return;
  }
  // The thumb's length is the page height times the shown share of rows: a page 300 high with 60
  // rows and 15 shown gives 75, and 5 pixels a row.
  s.thumbLength = static_cast<int32_t>(float(t) / (float(total) / float(v.bodyRows)));
  s.pixelsPerRow = static_cast<int32_t>(float(t) / float(total));
  // When all rows fit, the thumb comes out longer than the page and is cut to the page height.
  if (s.thumbLength > t || s.thumbLength < 0) s.thumbLength = t;
}

BodyRowHit HitRow(const CCaseView& v, int32_t x, int32_t y) {
  // Only points strictly inside the editor area hit. The row is the point's cell row plus the
  // first visible row, and LineAtRow finds its line. Outside the area, or with cells 0 high, the
  // hit is empty.
  if (x <= v.bodyOriginX || x >= v.bodyOriginX + v.editorWidth || y <= v.bodyOriginY ||
      y >= v.bodyOriginY + v.editorHeight || v.cellHeight <= 0)
    return {};
  return LineAtRow(v, (y - v.bodyOriginY) / v.cellHeight + v.bodyLayout.firstVisibleRow);
}

const CaseContentSlot* ItemAt(const CCaseView& v, int32_t x, int32_t y) {
  const BodyRowHit hit = HitRow(v, x, y);
  if (hit.line < 0) return nullptr;
  const BodyLine& line = v.bodyLayout.lines[hit.line];
  // Only lines whose type lies from kContentFile to kContentWebLinkPending give their slot.
  if (line.type < kContentFile || line.type > kContentWebLinkPending) return nullptr;
  return &v.record->contents[line.slot];
}

}  // namespace

CaseBody* ViewBody(const CCaseView& view) { return GetCaseBody(view.ref); }

int BodyItemAt(const char* t, int32_t i, int32_t len, int32_t* slot) {
  static constexpr const char* kMarkers[3] = {"**img:", "**fle:", "**htp:"};
  // A marker is "**", a four-byte tag from the list, two decimal digits naming the slot and a line
  // feed, all within len. The result is the tag's index in the list; "07" gives slot 7. Anything
  // else gives -1 and leaves *slot untouched.
  if (i < 0 || i + kBodyItemBytes > len || t[i] != '*' || t[i + 1] != '*') return -1;
  int kind = -1;
  for (int k = 0; k < 3; ++k)
    if (std::memcmp(t + i, kMarkers[k], 6) == 0) kind = k;
  const char d0 = t[i + 6], d1 = t[i + 7];
  if (kind < 0 || d0 < '0' || d0 > '9' || d1 < '0' || d1 > '9' || t[i + 8] != '\n') return -1;
  if (slot) *slot = (d0 - '0') * 10 + (d1 - '0');
  return kind;
}

void StoreEditorState(CCaseView& v) {
  CaseRecord* r = v.record;
  const BodyLayout& L = v.bodyLayout;
  const PageScroll& s = v.pageScroll[kPageBody];
  // The autosave writes the record out: it stores the caret whole.
  CriticalSectionGuard guard(g_caseStoreLock);
  // All of the caret and scroll state goes in one guarded step; LayoutCaseBody in mode -1 reads
  // the same fields back.
  r->caretOffset = L.caretOffset;
  r->caretLine = L.caretLine;
  r->caretColumn = L.caretColumn;
  r->rememberedColumn = L.rememberedColumn;
  r->firstVisibleRow = L.firstVisibleRow;
  r->firstVisibleLine = v.bodyFirstLine;
  r->lastDrawnLine = v.bodyLastLine;
  r->imageRowsAbove = v.bodyRowsAbove;
  r->imageSubRow = v.bodySubRow;
  r->bodyPixelsPerRow = s.pixelsPerRow;
  r->thumbPosition = s.thumbPosition;
  r->thumbLength = s.thumbLength;
  r->thumbDragDistance = s.dragDistance;
  r->thumbDragStart = s.thumbAtDragStart;
}

void LayoutCaseBody(CCaseView& v, int32_t mode) {
  CaseRecord* r = v.record;
  CaseBody* body = ViewBody(v);
  if (!r || !body) return;
  BodyLayout& L = v.bodyLayout;
  PageScroll& s = v.pageScroll[kPageBody];
  char* t = body->text;
  int32_t len = 0;
  {
    // The body's end is mended in place, under the lock: the autosave
    // writes the body out on its own thread.
    CriticalSectionGuard guard(g_caseStoreLock);
    // The last byte is forced to zero, so strnlen and the line feeds added next stay inside the
    // buffer.
    t[kCaseBodySize - 1] = 0;
    len = EnsureTrailingLineFeeds(t, static_cast<int32_t>(strnlen(t, kCaseBodySize - 1)));
  }
  // Mode -1 is the card's first layout. The view state comes back from the record, the dirty flags
  // are cleared, and below the undo history restarts with one snapshot of the body as it stands.
  if (mode == -1) {
    GbkCopyToField(L.titleCopy, sizeof L.titleCopy, FieldText(r->title, sizeof r->title));
    v.body.dirty = 0;
    v.body.relayoutPending = 0;
    L.caretOffset = r->caretOffset;
    L.caretLine = r->caretLine;
    L.caretColumn = r->caretColumn;
    L.rememberedColumn = r->rememberedColumn;
    L.firstVisibleRow = std::max(0, r->firstVisibleRow);
    v.bodyFirstLine = std::max(0, r->firstVisibleLine);
    v.bodyLastLine = r->lastDrawnLine;
    v.bodyRowsAbove = r->imageRowsAbove;
    v.bodySubRow = r->imageSubRow;
    s.pixelsPerRow = r->bodyPixelsPerRow;
    s.thumbPosition = std::max(0, r->thumbPosition);
    s.thumbLength = r->thumbLength;
    s.dragDistance = r->thumbDragDistance;
    s.thumbAtDragStart = r->thumbDragStart;
    s.firstRow = L.firstVisibleRow;
  }
  v.body.bodyLength = len;
  if (mode == -1) {
    L.undo.Clear();
    L.undo.Push(*r, body,
                {len, L.caretOffset, L.caretLine, L.caretColumn, L.rememberedColumn, L.firstVisibleRow});
  }

  int32_t n = 0;
  // Text past kBodyLines lines is not laid out; DeleteBodySelection copies it on as it is.
  for (int32_t i = 0; i < len && n < kBodyLines; ++n) {
    BodyLine& line = L.lines[n];
    line.text.clear();
    line.missingImage = false;
    line.slot = -1;
    line.start = i;
    line.displayWidth = line.displayHeight = 0;
    int32_t slot = -1;
    const int kind = BodyItemAt(t, i, len, &slot);
    if (kind >= 0) {
      line.charStarts[0] = -1;
      LayoutItemLine(v, line, kind, slot, mode);
      i += kBodyItemBytes;
    } else {
      i += LayoutTextLine(v, line, t, i, len);
    }
  }
  // Lines past the new count are emptied, give back their text memory and lose their selection.
  for (int32_t k = n; k < kBodyLines; ++k) {
    L.lines[k].text.clear();
    L.lines[k].text.shrink_to_fit();
    L.lines[k].selected = 0;
  }
  L.lineCount = n;
  L.totalRows = 0;
  for (int32_t k = 0; k < n; ++k) L.totalRows += L.lines[k].rows;
  UpdateBodyThumb(v);
  // Only mode -1 places the caret here; other modes leave that to the caller.
  if (mode == -1) CaretLineFromOffset(v);
}

BodyRowHit LineAtRow(const CCaseView& v, int32_t row) {
  const BodyLayout& L = v.bodyLayout;
  int32_t r = 0;
  for (int32_t i = 0; i < L.lineCount; ++i) {
    const BodyLine& line = L.lines[i];
    // Rows are counted from the body's top. An image line taller than one row answers its first
    // row with subRow -1, and its inner rows with their distance into it as both rowsAbove and
    // subRow: an image over rows 4 to 7 answers row 6 with 2. A row past the last line gives an
    // empty hit.
    if (line.type == kContentImage && line.rows > 1) {
      if (row == r) return {i, 0, -1};
      if (row > r && row < r + line.rows) return {i, row - r, row - r};
    } else if (row == r) {
      return {i, 0, -1};
    }
    r += line.rows;
  }
  return {};
}

void CaretLineFromOffset(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  if (L.lineCount <= 0) {
    L.caretOffset = L.caretLine = L.caretColumn = 0;
    StoreEditorState(v);
    return;
  }
  const int32_t last = L.lineCount - 1;
  const int32_t end = L.lines[last].start + L.lines[last].bytes;
  // The offset is clamped to the laid-out text and placed on the first line ending after it; an
  // offset at the very end falls on the last line.
  int32_t off = std::clamp(L.caretOffset, 0, end);
  int32_t lineIndex = last;
  for (int32_t i = 0; i < L.lineCount; ++i)
    if (off < L.lines[i].start + L.lines[i].bytes) {
      lineIndex = i;
      break;
    }
  const BodyLine& line = L.lines[lineIndex];
  int32_t column = 0;
  // On a link or image line the caret stands at the line's start, column 0.
  if (line.type != TEXT_LINE) {
    off = line.start;
  } else {
    const int32_t b = off - line.start;
    // Only an offset at the end of the last line can reach the line's length, and it stays there.
    // Inside a line the column snaps back to a character start.
    if (b >= line.length) {
      column = line.length;
      off = line.start + column;
    } else {
      column = std::max(0, SnapToCharStart(v, lineIndex, b));
      off = line.start + column;  // never inside a two-byte character
    }
  }
  L.caretOffset = off;
  L.caretLine = lineIndex;
  L.caretColumn = column;
  int32_t rowsAbove = 0;
  for (int32_t i = 0; i < lineIndex; ++i) rowsAbove += L.lines[i].rows;
  // The view scrolls only when the caret line lies outside the lines drawn last.
  if (lineIndex < v.bodyFirstLine || lineIndex > v.bodyLastLine) {
    PageScroll& s = v.pageScroll[kPageBody];
    // The caret line goes to the top, but the view never passes the last
    // page: after a tall image the page would show only the empty lines
    // below it, the image out of sight above.
    const int32_t first = std::min(rowsAbove, std::max(0, L.totalRows - v.bodyRows));
    // With 50 rows, 20 shown and the caret line at row 40, the first row is min(40, 30) = 30.
    L.firstVisibleRow = first;
    s.firstRow = first;
    s.thumbPosition = std::clamp(first * s.pixelsPerRow, 0, std::max(0, v.pageHeight - s.thumbLength));
    const BodyRowHit hit = LineAtRow(v, first);
    v.bodyFirstLine = std::max(0, hit.line);
    v.bodyRowsAbove = hit.rowsAbove;
    v.bodySubRow = hit.subRow;
    // Until the page is drawn again, the caret line counts as shown.
    v.bodyLastLine = std::max(v.bodyLastLine, lineIndex);
  }
  StoreEditorState(v);
}

int32_t SnapToCharStart(const CCaseView& v, int32_t lineIndex, int32_t column) {
  if (lineIndex < 0 || lineIndex >= v.bodyLayout.lineCount) return -1;
  const BodyLine& line = v.bodyLayout.lines[lineIndex];
  int32_t found = -1;
  // The largest character start at or before the column, so a column inside a pair gives the
  // pair's first byte: starts 0, 1, 3 give 1 for column 2. A bad line index, or a line with no
  // characters such as a link line, gives -1.
  for (int32_t k = 0; k <= kBodyLineChars && line.charStarts[k] >= 0; ++k) {
    if (line.charStarts[k] > column) break;
    found = line.charStarts[k];
  }
  return found;
}

int32_t ClearSelection(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  L.selectionState = 0;
  for (int32_t i = 0; i < kBodyLines; ++i) {
    L.lines[i].selected = 0;
    // Flags are cleared for all kBodyLines lines, but columns are zeroed only below the last
    // laid-out line, which SelectAll leaves out too. Returns the last line's index.
    if (i < L.lineCount - 1) L.lines[i].selStart = L.lines[i].selEnd = 0;
  }
  L.selectionStartLine = L.selectionCurrentLine = -1;
  return L.lineCount - 1;
}

int32_t SelectAll(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  // Every line but the last laid-out one. A text line's selEnd equal to its byte count lies past
  // its last byte, which SelectedEnd reads as the whole line.
  for (int32_t i = 0; i + 1 < L.lineCount; ++i) {
    BodyLine& line = L.lines[i];
    line.selected = 1;
    line.selStart = 0;
    line.selEnd = static_cast<int16_t>(line.type == TEXT_LINE ? line.bytes : 0);  // whole, line feed too
  }
  L.selectionState = 2;
  L.selectionStartLine = 0;
  L.selectionCurrentLine = L.lineCount - 1;
  return L.lineCount - 1;
}

bool BodySelectionShown(const CCaseView& v) {
  const BodyLayout& L = v.bodyLayout;
  if (L.selectionState != 2 || !v.record || v.record->page != kPageBody) return false;
  // Looks only at the lines drawn last. A selected link line shows. A text line shows when its
  // highlight, without the line feed, is not empty: "ab\n" with selStart and selEnd 2 shows
  // nothing.
  const int32_t last = std::min(v.bodyLastLine, L.lineCount - 1);
  for (int32_t i = std::max(0, v.bodyFirstLine); i <= last; ++i) {
    const BodyLine& line = L.lines[i];
    if (!line.selected) continue;
    if (line.type != TEXT_LINE) return true;
    // As RenderCaseBodyPage highlights it: the line feed shows nothing.
    int32_t shown = static_cast<int32_t>(line.text.size());
    if (shown > 0 && line.text.back() == '\n') --shown;
    const int32_t end = line.selEnd >= line.bytes - 1 ? shown : std::min<int32_t>(line.selEnd, shown);
    if (line.selStart < end) return true;
  }
  return false;
}

bool BodyCaretShown(const CCaseView& v) {
  // Needs this card to be on top with keysHere set; a hook that is not set counts as shown.
  return v.keysHere && v.IsTopCard() && (!g_bodyHooks.caretShown || g_bodyHooks.caretShown());
}

void RenderCaseBodyPage(CCaseView& v) {
  PIMAGE page = v.pageImage.get();
  if (!page || !v.record) return;
  const int form = v.Form();
  // Only note and title cards have a text body to draw.
  if (form != FORM_NOTE && form != FORM_TITLE) return;
  const CardPalette p = v.Palette();
  const BodyColours& c = Colours();
  const BodyLayout& L = v.bodyLayout;
  setfillcolor(p.pageFill, page);
  bar(0, 0, page->width(), page->height(), page);
  setbkmode(TRANSPARENT, page);
  const int32_t cw = v.cellWidth, ch = v.cellHeight;
  const bool caretShown = BodyCaretShown(v);
  // caretDrawn records whether this frame drew a caret.
  v.caretDrawn = caretShown;
  int32_t y = 0, rows = 0, last = v.bodyFirstLine;
  // Lines are drawn from the first shown one until the page's rows are filled. bodyLastLine
  // becomes the last line drawn, the range CaretLineFromOffset checks before scrolling.
  for (int32_t i = std::max(0, v.bodyFirstLine); i < L.lineCount && rows < v.bodyRows; ++i) {
    const BodyLine& line = L.lines[i];
    const bool onCaret = i == L.caretLine;
    last = i;
    if (line.type == TEXT_LINE) {
      setfont(v.bodyFontHeight, cw, "宋体", page);
      std::string shown = line.text;
      if (!shown.empty() && shown.back() == '\n') shown.pop_back();
      setcolor(p.pageText, page);
      outtextxy(6, y + 6, shown, page);
      if (line.selected && line.selStart < static_cast<int32_t>(line.text.size())) {
        // The selected part is drawn again over the text on an opaque fill. A selEnd at or past
        // the last byte adds one character, so the highlight runs to the line's end.
        int32_t count = line.selEnd - line.selStart;
        if (line.selEnd >= line.bytes - 1) ++count;
        std::string part = shown.substr(line.selStart, std::max(0, count));
        setbkmode(OPAQUE, page);
        setbkcolor(c.selectionFill, page);
        setcolor(c.selectionText, page);
        outtextxy(line.selStart * cw + 6, y + 6, part, page);
        setbkmode(TRANSPARENT, page);
      }
      if (onCaret && caretShown) {
        setfillcolor(p.pageText, page);
        // The caret is a bar 2 pixels wide at its column's cell, 6 pixels in like the text.
        const int32_t cx = L.caretColumn * cw + 6;
        bar(cx, y + 6, cx + 2, y + 6 + v.bodyFontHeight, page);
      }
      y += ch;
      rows += 1;
    } else if (line.type == kContentImage && !line.missingImage) {
      int32_t shift = 0, lineRows = line.rows;
      // When the first shown line is an image cut at its top, it is drawn shifted up by the rows
      // above the page, and only its remaining rows count.
      if (i == v.bodyFirstLine && v.bodySubRow != -1) {
        shift = v.bodyRowsAbove * ch;
        lineRows -= v.bodyRowsAbove;
      }
      const IMAGE* thumb = line.slot >= 0 ? L.thumbnails[line.slot].get() : nullptr;
      if (thumb)
        putimage(page, 0, y - shift, line.displayWidth, line.displayHeight, thumb, 0, 0,
                 thumb->width(), thumb->height(), onCaret || line.selected ? NOTSRCCOPY : SRCCOPY);
      y += lineRows * ch;
      rows += lineRows;
    } else {
      const CaseContentSlot& item = v.record->contents[line.slot];
      // A missing image and a web link still waiting for its title show fixed placeholder texts
      // instead of the slot's title.
      const char* text = line.missingImage ? "图片消失"
                         : line.type == kContentWebLinkPending ? "等待标题..."
                                                               : item.title;
      color_t colour = line.missingImage ? c.missing
                       : line.type == kContentFile ? c.fileLink
                       : line.type == kContentWebLinkPending ? c.pending
                                                             : c.webLink;
      setfont(v.bodyFontHeight, cw, "宋体", FontStyle{true}, page);
      if (onCaret || line.selected) {
        setbkmode(OPAQUE, page);
        setbkcolor(c.selectionFill, page);
        colour = c.selectionText;
      }
      setcolor(colour, page);
      // The placeholders are read up to 64 bytes, a title up to its field's size.
      outtextxy(6, y + 6, FieldText(text, line.missingImage || text != item.title ? 64 : sizeof item.title), page);
      setbkmode(TRANSPARENT, page);
      y += ch;
      rows += 1;
    }
  }
  v.bodyLastLine = last;
  v.FillScrollTrack(v.width - 11, v.titleBarHeight + 32);
  v.DrawScrollThumb(v.pageScroll[kPageBody].thumbPosition, kPageBody);
  RestoreBoardCanvas();
}

bool StepTextSize(CCaseView& v, int32_t delta) {
  if (delta == 0) return false;
  int32_t at = 0;
  while (at < 10 && kTextSizeOrder[at] != v.record->textSizeCode % 10) ++at;
  const int32_t next = delta > 0 ? std::min(at + 1, 9) : std::max(at - 1, 0);
  if (next == at) return false;
  {
    CriticalSectionGuard guard(g_caseStoreLock);  // the autosave writes the record out
    v.record->textSizeCode = kTextSizeOrder[next];
  }
  // Drags and the selection are dropped, since the lines are laid out anew. The card is rebuilt
  // from the record, then the body is laid out with mode 1 and drawn.
  v.thumbDragFlag = 0;
  std::fill(std::begin(v.selectionDrag), std::end(v.selectionDrag), 0);
  ClearSelection(v);
  v.LayoutFromRecord();
  v.RebuildFrame();
  LayoutCaseBody(v, 1);
  CaretLineFromOffset(v);
  RenderCaseBodyPage(v);
  CriticalSectionGuard guard(g_caseStoreLock);
  // The new card size goes into the record, which is marked dirty for the autosave.
  v.record->pictureWidth = v.width;
  v.record->pictureHeight = v.height;
  v.body.dirty |= kBodyDirtyRecord;
  return true;
}

void ScrollCaseBody(CCaseView& v, int32_t delta, int32_t pixels) {
  // Photo and map cards zoom instead of scrolling.
  if (v.Form() == FORM_PHOTO || v.Form() == FORM_MAP) {
    v.Zoom(delta);
    return;
  }
  BodyLayout& L = v.bodyLayout;
  // GetAsyncKeyState's high bit: Ctrl is held now.
  const bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
  if (ctrl && BoardAtZoomOne() && delta != 0 && delta != kWheelDrag) {
    StepTextSize(v, delta);  // with Ctrl the body never scrolls, also at either end
  } else {
    PageScroll& s = v.pageScroll[kPageBody];
    s.firstRow = L.firstVisibleRow;
    s.visibleRows = v.bodyRows;
    ScrollPage(s, L.totalRows, v.pageHeight, delta, pixels);
    // The first visible row is kept between 0 and the last row.
    L.firstVisibleRow = std::clamp(s.firstRow, 0, std::max(0, L.totalRows - 1));
  }
  // The first shown line and its cut rows follow from that row and are stored with the record
  // before the page is drawn again.
  const BodyRowHit hit = LineAtRow(v, L.firstVisibleRow);
  v.bodyFirstLine = std::max(0, hit.line);
  v.bodyRowsAbove = hit.rowsAbove;
  v.bodySubRow = hit.subRow;
  StoreEditorState(v);
  RenderCaseBodyPage(v);
}

int32_t HitImageLine(const CCaseView& v, int32_t x, int32_t y) {
  const BodyRowHit hit = HitRow(v, x, y);
  // The slot of an image line under the point, else -1.
  if (hit.line < 0 || v.bodyLayout.lines[hit.line].type != kContentImage) return -1;
  return v.bodyLayout.lines[hit.line].slot;
}

int32_t HitLinkLine(const CCaseView& v, int32_t x, int32_t y) {
  const BodyRowHit hit = HitRow(v, x, y);
  if (hit.line < 0) return -1;
  const BodyLine& line = v.bodyLayout.lines[hit.line];
  // The slot of a link line under the point, else -1.
  return line.type >= kContentFile && line.type <= kContentWebLinkPending ? line.slot : -1;
}

int32_t OpenLinkAt(const CCaseView& v, int32_t x, int32_t y) {
  const CaseContentSlot* item = ItemAt(v, x, y);
  // Gives -1 only with no link under the point or a free slot; an empty target opens nothing but
  // still gives 0.
  if (!item || item->type == kContentFree) return -1;
  if (item->type == kContentImage) {
    const std::string path = ImageSourcePath(item->target, sizeof item->target);
    if (!path.empty()) OpenStorePicture(path);
    return 0;
  }
  const std::string target(FieldText(item->target, sizeof item->target));
  if (!target.empty()) OpenWithDesktop(target);
  return 0;
}

int32_t CopyLinkTarget(const CCaseView& v, int32_t x, int32_t y) {
  const CaseContentSlot* item = ItemAt(v, x, y);
  if (!item) return -1;
  // An image's target is copied joined to g_workspaceRoot; other targets are copied as they stand.
  std::string text = item->type == kContentImage
                         ? g_workspaceRoot + std::string(FieldText(item->target, sizeof item->target))
                         : std::string(FieldText(item->target, sizeof item->target));
  ClipboardContent content;
  content.kind = kClipboardKindText;
  content.count = static_cast<int32_t>(text.size());
  content.data = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(content.data.get(), text.c_str(), text.size() + 1);
  PutClipboardText(content);
  return 0;
}

int32_t CopyPictureAt(const CCaseView& v, int32_t x, int32_t y) {
  std::string path;
  // On a note card, the image line under the point gives the picture. On a photo or map card the
  // point must lie strictly inside the picture, whose slot is pictureSlot modulo kContentSlots, at
  // its zoom, 0 meaning 100. Other cards, or an empty path, give -1.
  if (v.Form() == FORM_NOTE) {
    const int32_t slot = HitImageLine(v, x, y);
    if (slot < 0) return -1;
    const CaseContentSlot& item = v.record->contents[slot];
    path = ImageSourcePath(item.target, sizeof item.target);
  } else if (v.Form() == FORM_PHOTO || v.Form() == FORM_MAP) {
    if (x <= v.x || y <= v.y || x >= v.x + v.body.imageWidth || y >= v.y + v.body.imageHeight) return -1;
    const int32_t slot = v.record->pictureSlot % kContentSlots;
    const CaseContentSlot& item = v.record->contents[slot];
    const int32_t zoom = v.record->pictureZoom ? v.record->pictureZoom : 100;
    path = ZoomedImagePath(item.target, sizeof item.target, zoom);
  }
  if (path.empty()) return -1;
  CopyImageToClipboard(path.c_str());
  return 0;
}
