// The search panel: the search itself, the query and its history, the
// geometry kept in the workspace header, input and drawing.
//
//   search     FindAtCharacterStart, SearchBoard, RunSearch, results
//   geometry   MoveTo, Layout, SaveSize
//   keys       OnKey
//   pointer    OnMouse, OnRelease, OnDrag, OnWheel
//   drawing    Draw
#include "board/panels/search_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/cases/case_slots.h"
#include "board/panels/panel_skin_image.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_switch.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/key_code.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/workspace_header.h"

// Set by whoever creates the panel. SelectedSearchResult reads it and treats null as no panel.
CSearchPanel* g_searchPanel = nullptr;


namespace {

constexpr int32_t kRowHeight = 30;
constexpr int32_t kListTop = 100;
// A stored searchX equal to this means the panel has no place yet; the constructor then puts it
// near the right edge of the window.
constexpr int32_t kNotPlaced = 99999;
// The query's text starts this far right of the panel; one byte a cell.
constexpr int32_t kQueryTextX = 16;
// CaretFromX and the caret drawing both use this fixed cell width.
constexpr int32_t kQueryCell = 7;
constexpr int32_t kTitleHeight = 30;
constexpr int kCornerRadius = 6;

// The hit-type and count colours of the list; the rest comes from the
// panels' shared skin colours.
struct SearchColours {
  // Draw indexes title, body, body and slot by hit type.
  uint32_t title, body, slot, count, hoverText;
};
constexpr SearchColours kDark{0xffa0a0a0, 0xfffcfcfc, 0xff6ab7fd, 0xffebebeb, 0xfffcfcfc};
constexpr SearchColours kBright{0xff787878, 0xff010101, 0xff0066b4, 0xff010101, 0xff010101};
// Skin 3 takes the bright set and every other skin takes the dark one.
const SearchColours& ColoursOf(int skin) { return skin == 3 ? kBright : kDark; }

std::string_view FieldView(const char* text, size_t size) {
  // A fixed-size char field ends at its first NUL, or at its full size when it has none.
  const void* end = std::memchr(text, 0, size);
  return {text, end ? static_cast<size_t>(static_cast<const char*>(end) - text) : size};
}

}  // namespace

// ---- search -----------------------------------------------------------------

bool FindAtCharacterStart(std::string_view text, std::string_view pattern) {
  // An empty pattern, or one longer than the text, never matches.
  if (pattern.empty() || pattern.size() > text.size()) return false;
  size_t p = 0;  // always a character start
  while (p + pattern.size() <= text.size()) {
    // memmem is the POSIX/GNU byte search. It finds byte matches that may start inside a
    // double-byte character.
    const void* hit = memmem(text.data() + p, text.size() - p, pattern.data(), pattern.size());
    if (!hit) return false;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    while (p < at) p += IsGbkLeadByte(static_cast<uint8_t>(text[p])) ? 2 : 1;
    if (p == at) return true;
    // The hit began on a trail byte: look again from the next character.
  }
  return false;
}

int32_t CSearchPanel::SearchBoard(int32_t frame, int32_t board, int32_t n) {
  const BoardRecord* record = GetBoardRecord(frame, board);
  const std::string_view q = query.Text();
  // When there is no board, no case or an empty query, n comes back unchanged and hits is not
  // touched.
  if (!record || record->caseCount == 0 || q.empty()) return n;
  // RememberQuery skips duplicates, so calling it once per board keeps a single history entry.
  RememberQuery();
  const int32_t cases = BoardCaseCount(*record);
  // Searching stops at kSearchHitCap across all boards, because n carries the count already found.
  for (int32_t s = 0; s < cases && n < kSearchHitCap; ++s) {
    const CaseRecord* r = g_caseGrid.Record(frame, board, s);
    if (!r) continue;
    int32_t type = 0;
    // Each case gives at most one hit, and the first matching kind wins: title, then body, then
    // content slots.
    if (FindAtCharacterStart(FieldView(r->title, sizeof r->title), q)) {
      type = kHitTitle;
    } else if (const CaseBody* body = g_caseGrid.Body(frame, board, s);
               body && FindAtCharacterStart(FieldView(body->text, sizeof body->text), q)) {
      type = kHitBody;
    } else {
      for (const CaseContentSlot& slot : r->contents) {
        if (slot.type == kContentFree) continue;
        if (FindAtCharacterStart(FieldView(slot.title, sizeof slot.title), q) ||
            FindAtCharacterStart(FieldView(slot.target, sizeof slot.target), q)) {
          type = kHitContentSlot;
          break;
        }
      }
    }
    if (type == 0) continue;
    // hits holds exactly n entries at this point, because RunSearch empties it before the first
    // board, so each hit goes at the end.
    hits.resize(static_cast<size_t>(n) + 1);
    hits[n] = SearchHit{type, NodeRef{kNodeCase, frame, board, s}};
    ++n;
  }
  return n;
}

int32_t CSearchPanel::SearchAllBoards() {
  int32_t n = 0;
  // Only frame 0's boards are searched, in board order, until the cap is reached.
  for (int32_t b = 0; b < FrameZeroBoardCount() && n < kSearchHitCap; ++b) n = SearchBoard(0, b, n);
  return n;
}

int32_t CSearchPanel::RunSearch() {
  // An empty query does not touch the earlier results.
  if (query.length() == 0) return -1;
  std::vector<SearchHit> earlier;
  // The old results are kept aside so that an all-boards search with no hits can put them back.
  earlier.swap(hits);
  // Scope 1 searches every board of frame 0. Any other scope searches the shown board of the
  // current frame.
  const int32_t n = scope == 1 ? SearchAllBoards() : SearchBoard(g_currentFrame, ShownBoard(), 0);
  if (n == 0 && scope == 1) {
    // Every board without a hit: the earlier results and their count stay.
    hits.swap(earlier);
    return -1;
  }
  // The shown board without a hit says so with an empty list.
  SetResults(n);
  // Returns 0 when there were hits and -1 otherwise.
  return n > 0 ? 0 : -1;
}

void CSearchPanel::RememberQuery() {
  const std::string_view q = query.Text();
  // A query already in the history is left where it is and is not moved to the top.
  for (const auto& entry : history)
    if (FieldView(entry, sizeof entry) == q) return;
  // Each entry shifts down one place, and the oldest entry falls off the end.
  for (int i = kSearchHistory - 1; i > 0; --i) std::memcpy(history[i], history[i - 1], sizeof history[i]);
  GbkCopyToField(history[0], sizeof history[0], q);
}

void CSearchPanel::ShowCount(int32_t n) {
  char text[32];
  // The count text is rebuilt from n, so it always matches the clamped list length passed in by
  // SetResults.
  std::snprintf(text, sizeof text, "%d 个结果", n);
  countText = text;
}

void CSearchPanel::SetResults(int32_t n) {
  // Negative counts give an empty list, and counts above kSearchHitCap are cut to the cap.
  hits.resize(static_cast<size_t>(std::clamp(n, 0, kSearchHitCap)));
  ShowCount(static_cast<int32_t>(hits.size()));
  // Row indices refer to the old list, so hover and selection are cleared.
  hoverRow = selectedRow = -1;
  // Layout resets the scroll range to the new number of hits.
  Layout();
}

void CSearchPanel::ChooseResult(InputState& input, int32_t row) {
  // An index outside the list is ignored.
  if (row < 0 || row >= static_cast<int32_t>(hits.size())) return;
  // A jump while a board loads would race the loader for the cards.
  if (g_boardLoadProgress.load() < 100) return;
  // The jump goes to the hit's frame, board and case slot.
  SwitchBoard(input, hits[row].ref);
}

const NodeRef* SelectedSearchResult() {
  if (!g_searchPanel || !g_searchPanel->visible) return nullptr;
  // The hovered row counts as the selected result, not selectedRow.
  const int32_t row = g_searchPanel->hoverRow;
  if (row < 0 || row >= static_cast<int32_t>(g_searchPanel->hits.size())) return nullptr;
  // The pointer points into hits and is valid only until the next search or SetResults changes the
  // list.
  return &g_searchPanel->hits[row].ref;
}

void CSearchPanel::CaretFromX(int32_t px) {
  // Integer division picks the cell. For example, a click 23 px right of the text start gives
  // column 3. Clicks to the left clamp to 0 and clicks past the end clamp to the length.
  const int32_t column = (px - (x + kQueryTextX)) / kQueryCell;
  // Cells are bytes: a column inside a double-byte character takes its start.
  query.SetCaret(std::clamp(column, 0, query.length()));
}

void CSearchPanel::SetQuery(std::string_view text) {
  query.Clear();
  // Each byte goes through Edit as if it were typed, so the caret ends after the text.
  for (char c : text) query.Edit(static_cast<uint8_t>(c));
}

// ---- geometry ---------------------------------------------------------------

void SearchLayout::Relayout(int32_t x, int32_t y, int32_t height) {
  titleBar = {x, y, kSearchWidth, 30};
  // The close button sits inside the title bar at its right end.
  close = {x + 221, y + 1, 22, 20};
  query = {x + 8, y + 36, 225, 26};
  // The search button and the history arrow lie inside the query box's right end, which is why
  // OnMouse tests them only within the query.
  searchButton = {x + 195, y + 36, 22, 26};
  historyArrow = {x + 217, y + 36, 16, 26};
  // The history drop-down starts just under the query and covers the scope row and the top of the
  // list while it is open.
  historyList = {x + 8, y + 64, 225, 5 * 26};
  scope = {x + 8, y + 68, 225, 26};
  scopeArrow = {x + 217, y + 68, 16, 26};
  scopeList = {x + 8, y + 96, 225, 2 * 26};
  // 130 px of the height go to the title, the fields and the count line; the rest holds result
  // rows.
  results = {x + 1, y + kListTop, 210, height - 130};
  scrollBar = {x + 233, y + kListTop, 10, height - 130};
  countLine = {x + 8, y + height - 22, 225, 18};
  // The grip is the bottom 11 px of the panel, which OnDrag tests when starting a resize.
  resizeEdgeY = y + height - 11;
}

CSearchPanel::CSearchPanel() {
  const WorkspaceHeader& h = g_workspaceHeader;
  // A stored height of 0 means none has been set, and any stored height is raised to at least
  // kSearchMinHeight.
  height = h.searchHeight == 0 ? kSearchMinHeight : std::max<int32_t>(h.searchHeight, kSearchMinHeight);
  // The fixed width and the chosen height are written back to the header straight away.
  EditWorkspaceHeader([this](WorkspaceHeader& edited) {
    edited.searchWidth = kSearchWidth;
    edited.searchHeight = static_cast<uint16_t>(height);
  });
  g_panelTable[SEARCH].id = SEARCH;
  const int32_t startX = h.searchX == kNotPlaced ? g_window.width - 452 : h.searchX;
  MoveTo(startX, h.searchY);
  // The count line shows 0 before the first search.
  ShowCount(0);
}

void CSearchPanel::MoveTo(int32_t nx, int32_t ny) {
  // The whole panel stays in the window below the tool bar, whatever window
  // it was placed in before: a place kept from a larger window, or a drop
  // past the right or lower edge, would leave the close button, the fields
  // and the list out of reach. Only the left edge tucks it away, its strip
  // and close button still inside.
  const int32_t roomBelowBars = g_window.height - kSearchTop;
  if (height > roomBelowBars) {
    height = std::max(roomBelowBars, kSearchMinHeight);
    EditWorkspaceHeader([this](WorkspaceHeader& h) { h.searchHeight = static_cast<uint16_t>(height); });
  }
  // An x above -50 is kept but pulled left so the right edge stays in the window. Anything further
  // left becomes the tucked position.
  if (nx > -50) nx = std::min(nx, g_window.width - kSearchWidth);
  else nx = kSearchTuckedX;
  // A y of 129 or less snaps to the top below the bars.
  if (ny > 129) ny = std::min(ny, g_window.height - height);  // 130 stays, as it always has
  else ny = kSearchTop;
  x = nx;
  y = ny;
  EditWorkspaceHeader([this](WorkspaceHeader& h) {
    h.searchX = x;
    h.searchY = y;
  });
  Layout();
  // The header is saved on every MoveTo. During a drag only x, y and Layout change, so the save
  // happens once, when OnDrag's end calls MoveTo.
  SaveWorkspaceHeader();
}

// -1000 falls below -50, so MoveTo turns it into kSearchTuckedX.
void CSearchPanel::HideLeft() { MoveTo(-1000, y); }

void CSearchPanel::Layout() {
  layout.Relayout(x, y, height);
  PlacePanel(SEARCH, x, y, kSearchWidth, height);
  // For example, a height of 400 leaves 270 px, which is 9 rows of 30.
  rowsPerPage = (height - 130) / kRowHeight;
  // SetUp resets the scroll position, so the earlier first row is read before it and restored
  // afterwards by replaying one -120 step for each row.
  const int32_t first = scroll.firstRow;
  scroll.SetUp(height - 130, rowsPerPage, static_cast<int32_t>(hits.size()));
  for (int32_t i = 0; i < first; ++i) scroll.Scroll(-120, 0, static_cast<int32_t>(hits.size()));
}

void CSearchPanel::SaveSize(int32_t, int32_t newHeight) {
  // A height of 0 or less becomes the minimum, and any other value is raised to at least the
  // minimum.
  height = newHeight <= 0 ? kSearchMinHeight : std::max(newHeight, kSearchMinHeight);
  // Its lower edge, with the grip that makes it shorter again, stays in
  // the window.
  height = std::max(std::min(height, g_window.height - y), kSearchMinHeight);
  EditWorkspaceHeader([this](WorkspaceHeader& h) {
    h.searchWidth = kSearchWidth;
    // The header field is 16 bits wide, so the height is capped at 65535.
    h.searchHeight = static_cast<uint16_t>(std::min(height, 65535));
  });
  Layout();
  SaveWorkspaceHeader();
}

void CSearchPanel::Close(InputState& input) {
  // The hidden state is saved to the workspace header so the panel stays closed.
  EditWorkspaceHeader([](WorkspaceHeader& h) { h.searchShown = 0; });
  SaveWorkspaceHeader();
  // Lists that were left open are folded away, so they do not reappear when the panel is shown
  // again.
  historyOpen = scopeOpen = 0;
  ClosePanel(SEARCH);
  // Focus goes back to where it was before the panel took it.
  RestoreFocus(input);
}

// ---- keys -------------------------------------------------------------------

void CSearchPanel::OnKey(InputState& input, KeyCode code) {
  switch (code) {
    case kKeyEnter:
      // Enter drops any select-all before searching, so the next typed key edits rather than
      // replaces.
      query.SetSelection(FieldSelection::NONE);
      RunSearch();
      return;
    case kKeyEsc:
      // The first Esc only drops the selection and folds the lists. An Esc with nothing selected
      // closes the panel.
      if (query.Selected()) {
        query.SetSelection(FieldSelection::NONE);
        historyOpen = scopeOpen = 0;
      } else {
        Close(input);
      }
      return;
    default:
      // Every other key goes to the query field.
      query.Edit(code);
  }
}

// ---- pointer ----------------------------------------------------------------

int32_t CSearchPanel::OptionAt(int32_t px, int32_t py) const {
  // Each option row is 26 px high, and the history list is tested first.
  if (historyOpen && layout.historyList.Contains(px, py)) return (py - layout.historyList.y) / 26;
  if (scopeOpen && layout.scopeList.Contains(px, py)) return (py - layout.scopeList.y) / 26;
  return -1;
}

int32_t CSearchPanel::RowAt(int32_t px, int32_t py) const {
  // Points over the fields or the scroll bar are never rows, even inside the list rectangle.
  if (!layout.results.Contains(px, py) || layout.scrollBar.Contains(px, py) || layout.query.Contains(px, py) ||
      layout.scope.Contains(px, py))
    return -1;
  // For example, with firstRow 4, a point 75 px below the list top is row 4 + 2 = 6.
  const int32_t row = scroll.firstRow + (py - layout.results.y) / kRowHeight;
  return row < static_cast<int32_t>(hits.size()) ? row : -1;
}

// Each control acts on a click, its press and release both on it.
void CSearchPanel::OnMouse(InputState& input, int32_t px, int32_t py) {
  // All hover state is cleared on every call and then set only for the one control under the
  // pointer.
  hoverClose = hoverQuery = hoverScope = hoverSearch = hoverHistory = hoverScopeArrow = hoverThumb = 0;
  hoverRow = -1;
  hoverOption = -1;
  // While resizing, or while hidden, nothing hovers and no click acts.
  if (resizing || !visible) return;
  const PointerFrame p = PointerAt(input, px, py);
  const SearchLayout& l = layout;
  // The close button is checked first and ends the handling.
  if (l.close.Contains(px, py)) {
    hoverClose = 1;
    if (ClickedOn(l.close, p)) Close(input);
    return;
  }
  // An open drop-down covers the controls beneath it, so its options take the pointer first.
  hoverOption = OptionAt(px, py);
  if (hoverOption < 0) {
    if (l.query.Contains(px, py)) {
      hoverQuery = 1;
      if (l.searchButton.Contains(px, py)) {
        hoverSearch = 1;
        if (ClickedOn(l.searchButton, p)) RunSearch();
      } else if (l.historyArrow.Contains(px, py)) {
        hoverHistory = 1;
        if (ClickedOn(l.historyArrow, p)) {
          // Opening one drop-down closes the other.
          historyOpen = !historyOpen;
          scopeOpen = 0;
        }
      } else {
        if (ClickedOn(l.query, p)) CaretFromX(px);
        // A press arms select-all only over an unselected query, so the
        // click after a select-all leaves the caret where it was put.
        if (input.leftDown && !query.Selected()) selectArmed = 1;
      }
    } else if (l.scope.Contains(px, py)) {
      hoverScope = 1;
      hoverScopeArrow = l.scopeArrow.Contains(px, py);
      if (ClickedOn(l.scope, p)) {
        scopeOpen = !scopeOpen;
        historyOpen = 0;
      }
      return;
    } else if (l.scrollBar.Contains(px, py)) {
      // The thumb hovers only strictly inside its span along the track.
      hoverThumb = py > l.scrollBar.y + scroll.thumbPos && py < l.scrollBar.y + scroll.thumbPos + scroll.thumbLength;
    } else {
      hoverRow = RowAt(px, py);
    }
  }
  // A release anywhere else folds an open list away.
  if (input.leftReleased && hoverOption < 0) historyOpen = scopeOpen = 0;
}

void CSearchPanel::OnRelease(InputState& input) {
  // A release that ends a move neither selects nor deselects the query.
  const bool wasMoving = moving;
  moving = thumbDragging = 0;
  if (!wasMoving) {
    // An armed press selects all of a non-empty query. A press over an already selected query
    // clears the selection on release.
    if (selectArmed) query.SetSelection(query.length() > 0 ? FieldSelection::ALL : FieldSelection::NONE);
    else if (query.Selected()) query.SetSelection(FieldSelection::NONE);
  }
  selectArmed = 0;
  // Once hidden, the panel ignores the rest of the release.
  if (!visible) return;
  if (resizing) {
    resizing = 0;
    // The new height is the old height plus the drag distance, and SaveSize clamps it to the
    // window and the minimum.
    SaveSize(kSearchWidth, height + resizeCurrentY - resizeStartY);
    return;
  }
  // An option or a row is chosen by a press and a release on it.
  const bool onPressedOption = hoverOption >= 0 && OptionAt(input.pressX, input.pressY) == hoverOption;
  const bool onPressedRow = hoverRow >= 0 && RowAt(input.pressX, input.pressY) == hoverRow;
  // A history option is chosen only while the history list is open and the option is inside
  // kSearchHistory.
  if (historyOpen && onPressedOption && hoverOption < kSearchHistory) {
    const std::string_view chosen = FieldView(history[hoverOption], sizeof history[hoverOption]);
    historyOpen = 0;
    // An empty history entry just folds the list.
    if (!chosen.empty()) {
      SetQuery(std::string(chosen));
      RunSearch();
    }
    return;
  }
  // Only options 0 and 1 are scopes, and a search runs again only when the scope actually changes.
  if (scopeOpen && onPressedOption && (hoverOption == 0 || hoverOption == 1)) {
    const bool changed = scope != hoverOption;
    scope = hoverOption;
    scopeOpen = 0;
    if (changed) RunSearch();
    return;
  }
  // A result row jumps only when no drop-down option took the release.
  if (onPressedRow) ChooseResult(input, hoverRow);
}

bool CSearchPanel::OnDrag(InputState& input, int32_t px, int32_t py, int32_t dx, int32_t dy, DragEvent event) {
  if (event == kDragEnd) {
    // The drag ends by passing the panel through MoveTo, which clamps it into the window and saves
    // the position.
    if (moving) MoveTo(x, y);
    // The drag region is given back only if this panel claimed it.
    if (moving || thumbDragging || resizing) input.dragRegion = kDragNone;
    moving = thumbDragging = 0;
    return true;
  }
  if (moving) {
    // During a move the panel follows the pointer unclamped; clamping waits for the end of the
    // drag.
    x += dx;
    y += dy;
    Layout();
    return true;
  }
  if (thumbDragging) {
    OnWheel(kWheelThumbDrag, dy);
    return true;
  }
  if (resizing) {
    // A resize only records the pointer's y. OnRelease applies the new height.
    resizeCurrentY = py;
    return true;
  }
  // A drag that starts on the title bar, but not on its close button, moves the panel.
  if (layout.titleBar.Contains(px, py) && !layout.close.Contains(px, py)) {
    moving = 1;
    input.dragRegion = SEARCH;
    x += dx;
    y += dy;
    Layout();
    return true;
  }
  if (hoverThumb) {
    thumbDragging = 1;
    input.dragRegion = SEARCH;
    scroll.StartThumbDrag();
    OnWheel(kWheelThumbDrag, dy);
    return true;
  }
  // Only the bottom strip below resizeEdgeY, inside the panel's width, starts a resize.
  if (py > layout.resizeEdgeY && py < y + height && px > x && px < x + kSearchWidth) {
    resizing = 1;
    resizeStartY = resizeCurrentY = py;
    input.dragRegion = SEARCH;
    return true;
  }
  // false lets other regions handle the drag.
  return false;
}

void CSearchPanel::OnWheel(int32_t delta, int32_t pixels) {
  // The hit count bounds the scroll range.
  scroll.Scroll(delta, pixels, static_cast<int32_t>(hits.size()));
}

// ---- drawing ----------------------------------------------------------------

void CSearchPanel::LoadImages() {
  // The panel's images exist in the STARS_ and WHITE_ sets only.
  const int set = CurrentSkin() == 3 ? 3 : 2;
  // The images are reloaded only when the skin set changes between 2 and 3.
  if (images_.skin == set) return;
  images_.skin = set;
  const char* const search[2] = {"SEARCH_0", "SEARCH_1"};
  const char* const arrow[3] = {"ARROW_0", "ARROW_1", "ARROW_2"};
  for (int i = 0; i < 2; ++i) images_.search[i] = LoadPanelSkinImage(search[i], set);
  for (int i = 0; i < 3; ++i) images_.arrow[i] = LoadPanelSkinImage(arrow[i], set);
  images_.close[0] = LoadPanelSkinImage("LIST_NO_0", set);
  images_.close[1] = LoadPanelSkinImage("LIST_NO_1", set);
  images_.pull = LoadPanelSkinImage("LIST_PULL", set);
}

namespace {

enum CornerPart { kInside, kOnArc, kOutside };

// Where a pixel of a w x h panel lies against its rounded corners.
CornerPart CornerPartAt(int px, int py, int w, int h) {
  // Only pixels inside a radius-sized square at a corner can fall outside or on the arc.
  // Everything else is inside.
  const bool left = px < kCornerRadius, right = px >= w - kCornerRadius;
  const bool top = py < kCornerRadius, bottom = py >= h - kCornerRadius;
  if (!(left || right) || !(top || bottom)) return kInside;
  const double r = kCornerRadius;
  // Distances are measured from the pixel centre to the arc centre. For example, pixel (0,0) is
  // 7.78 from it and lies outside, (2,2) is 4.95 and lies on the arc, and (3,3) is 3.54 and lies
  // inside.
  const double dx = left ? r - (px + 0.5) : (px + 0.5) - (w - r);
  const double dy = top ? r - (py + 0.5) : (py + 0.5) - (h - r);
  const double d = std::hypot(dx, dy);
  // The arc band is 1.2 px wide, from r - 1.2 up to r.
  return d > r ? kOutside : d > r - 1.2 ? kOnArc : kInside;
}

// A copy of an image that the panel draws at (atX, atY) of itself, cut to
// the panel's rounded corners.
std::unique_ptr<IMAGE> CutToCorners(const IMAGE* src, int atX, int atY, int w, int h, color_t border) {
  // A missing or empty image gives null, and Draw then skips it.
  if (!src || src->width() <= 0 || src->height() <= 0) return nullptr;
  auto out = std::make_unique<IMAGE>(src->width(), src->height());
  for (int y = 0; y < src->height(); ++y)
    for (int x = 0; x < src->width(); ++x) {
      const CornerPart part = CornerPartAt(atX + x, atY + y, w, h);
      // Pixels outside the corners become fully transparent zero, and pixels on the arc take the
      // border colour so they join the frame.
      out->row(y)[x] = part == kOutside ? 0x00000000 : part == kOnArc ? border : src->row(y)[x];
    }
  return out;
}

}  // namespace

void CSearchPanel::BuildBackground(int skin) {
  std::unique_ptr<IMAGE>& bg = images_.background;
  // The background is cached until the skin or the height changes. The cut close and grip images
  // are rebuilt together with it.
  if (bg && images_.backgroundSkin == skin && bg->height() == height) return;
  images_.backgroundSkin = skin;
  const PanelSkinColours& p = PanelSkinOf(skin);
  const int w = kSearchWidth, h = height;
  IMAGE plain(w, h);
  // The top kTitleHeight rows take the header colour.
  for (int row = 0; row < h; ++row) std::fill_n(plain.row(row), w, row < kTitleHeight ? p.header : p.panel);
  // A one-pixel border is drawn on all four edges before the corners are cut.
  for (int col = 0; col < w; ++col) plain.row(0)[col] = plain.row(h - 1)[col] = p.fieldBorder;
  for (int row = 0; row < h; ++row) plain.row(row)[0] = plain.row(row)[w - 1] = p.fieldBorder;
  bg = CutToCorners(&plain, 0, 0, w, h, p.fieldBorder);
  // The close button and the grip reach into the right-hand corners.
  for (int i = 0; i < 2; ++i)
    images_.closeCut[i] = CutToCorners(images_.close[i].get(), layout.close.x - x, layout.close.y - y, w, h,
                                       p.fieldBorder);
  const IMAGE* pull = images_.pull.get();
  // The grip is placed 1 px in from the bottom-right corner, matching where Draw puts it.
  images_.pullCut = pull ? CutToCorners(pull, w - 1 - pull->width(), h - 1 - pull->height(), w, h, p.fieldBorder)
                         : nullptr;
}

void CSearchPanel::Draw(const InputState& input, PIMAGE t) {
  // Draws nothing when the panel is hidden or the target is null.
  if (!visible || !t) return;
  const int skin = CurrentSkin();
  const SearchColours& c = ColoursOf(skin);
  const PanelSkinColours& p = PanelSkinOf(skin);
  auto box = [&](const Rect& r, uint32_t fill) {
    setfillcolor(fill, t);
    bar(r.x, r.y, r.right(), r.bottom(), t);
  };
  auto frame = [&](const Rect& r) {
    setcolor(p.fieldBorder, t);
    rectangle(r.x, r.y, r.right(), r.bottom(), t);
  };
  // LoadImages must come first, because BuildBackground cuts the close and grip images it loads.
  LoadImages();
  BuildBackground(skin);
  putimage_withalpha(t, images_.background.get(), x, y);
  setbkmode(TRANSPARENT, t);
  setfont(15, 0, "微软雅黑", t);
  setcolor(c.count, t);
  // The title is centred across the panel's width.
  outtextxy(x + (kSearchWidth - textwidth("搜索", t)) / 2, y + 6, "搜索", t);
  if (const IMAGE* close = images_.closeCut[hoverClose ? 1 : 0].get())
    putimage_withalpha(t, close, layout.close.x, layout.close.y);

  box(layout.query, p.field);
  frame(layout.query);
  setfont(14, 0, "宋体", t);
  // Measured at least 1 px so the highlight width never collapses.
  const int cell = std::max(textwidth("a", t), 1);
  if (query.Selected()) {
    // The highlight covers one measured cell per byte of the query.
    box(Rect{x + 16, y + 41, cell * query.length(), 17}, p.highlight[0]);
  }
  setcolor(query.Selected() ? c.hoverText : c.body, t);
  outtextxy(x + 16, y + 42, query.Text(), t);
  // The caret appears only while the panel has focus, as a 2 px vertical line placed by the fixed
  // cell width.
  if (input.focusRegion == SEARCH) {
    const int cx = x + kQueryTextX + kQueryCell * query.caret();
    setcolor(c.body, t);
    line(cx, y + 42, cx, y + 57, t);
    line(cx + 1, y + 42, cx + 1, y + 57, t);
  }
  putimage(t, layout.searchButton.x, layout.searchButton.y, images_.search[hoverSearch].get());
  // Arrow image 2 shows an open list. Otherwise the hover flag, 0 or 1, picks the image.
  putimage(t, layout.historyArrow.x, layout.historyArrow.y, images_.arrow[historyOpen ? 2 : hoverHistory].get());
  box(layout.scope, p.field);
  frame(layout.scope);
  setfont(12, 0, "微软雅黑", t);
  setcolor(c.body, t);
  outtextxy(layout.scope.x + 8, layout.scope.y + 6, scope == 1 ? "范围：所有白板" : "范围：当前白板", t);
  putimage(t, layout.scopeArrow.x, layout.scopeArrow.y, images_.arrow[scopeOpen ? 2 : hoverScopeArrow].get());

  // Result rows.
  const int32_t listH = std::max(height - 130, 1);
  // The off-screen list image is recreated only when the list height changes.
  if (!listImage_ || listImage_->height() != listH) listImage_ = std::make_unique<IMAGE>(kSearchWidth - 2, listH);
  IMAGE& list = *listImage_;
  // Each frame the whole list image is cleared to the panel colour before rows are drawn.
  std::fill_n(list.pixels(), static_cast<size_t>(list.width()) * list.height(), p.panel);
  setfont(12, 0, "微软雅黑", &list);
  setbkmode(TRANSPARENT, &list);
  // k counts the visible rows, and the loop stops once the next row would start below the list.
  for (int32_t row = scroll.firstRow, k = 0; row < static_cast<int32_t>(hits.size()) && k * kRowHeight < listH;
       ++row, ++k) {
    const SearchHit& hit = hits[row];
    uint8_t status = 0;
    std::string title;
    {
      // A hit may lie on a board the board-load thread is reading again.
      CriticalSectionGuard guard(g_caseStoreLock);
      const CaseRecord* r = GetCaseRecord(hit.ref);
      // A hit whose case is gone still takes up its row, because the for step advances k, so that
      // row stays blank.
      if (!r) continue;
      status = r->status;
      // The title is copied while the lock is held, so drawing happens after the lock is released.
      title = FieldView(r->title, sizeof r->title);
    }
    const int32_t top = k * kRowHeight;
    if (row == hoverRow) {
      setfillcolor(p.highlight[0], &list);
      bar(0, top, 210, top + kRowHeight, &list);
    }
    PutKeyed(&list, StatusIconImage(status), 12, top + 9);
    const uint32_t colours[4] = {c.body, c.title, c.body, c.slot};
    // The hovered row uses the hover colour. Other rows are coloured by hit.type, clamped to 0..3.
    setcolor(row == hoverRow ? c.hoverText : colours[std::clamp(hit.type, 0, 3)], &list);
    outtextxy(34, top + 7, title, &list);
  }
  putimage(t, x + 1, y + kListTop, &list);
  // A copy of the scroll state, moved to the scroll bar's rectangle, is what gets drawn, so the
  // panel's own scroll state is left unchanged.
  ListScroll track = scroll;
  track.x = layout.scrollBar.x;
  track.y = layout.scrollBar.y;
  track.track = layout.scrollBar.h;
  DrawListThumb(t, track, hoverThumb || thumbDragging, skin);
  if (const IMAGE* pull = images_.pullCut.get())
    putimage_withalpha(t, pull, x + kSearchWidth - 1 - pull->width(), y + height - 1 - pull->height());
  setfont(12, 0, "微软雅黑", t);
  setcolor(c.count, t);
  outtextxy(layout.countLine.x, layout.countLine.y, countText, t);

  // The drop-downs are drawn last so they cover the list and the count line beneath them.
  auto options = [&](const Rect& area, int count, auto textOf) {
    for (int i = 0; i < count; ++i) {
      const Rect row{area.x, area.y + 26 * i, area.w, 26};
      box(row, i == hoverOption ? p.highlight[0] : p.field);
      frame(row);
      setcolor(i == hoverOption ? c.hoverText : c.body, t);
      outtextxy(row.x + 8, row.y + 6, textOf(i), t);
    }
  };
  if (historyOpen)
    options(layout.historyList, kSearchHistory, [&](int i) { return FieldView(history[i], sizeof history[i]); });
  if (scopeOpen)
    options(layout.scopeList, 2, [](int i) { return std::string_view(i == 1 ? "范围：所有白板" : "范围：当前白板"); });
}
