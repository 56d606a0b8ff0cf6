// The search panel (PanelId SEARCH): a floating panel that finds cases whose
// title, body or content slots contain a query, keeps the last five
// queries, and shows a chosen result's card. One object, made by the main
// view, reached through g_searchPanel. Main (UI) thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/state/drag_event.h"
#include "platform/image.h"
#include "platform/key_code.h"
#include "platform/line_editor.h"
#include "platform/rect.h"
#include "storage/node_ref.h"

struct InputState;

// Where the query was found in a case.
enum SearchHitType : int32_t { kHitTitle = 1, kHitBody = 2, kHitContentSlot = 3 };

struct SearchHit {
  int32_t type = 0;  // SearchHitType
  NodeRef ref{};     // the case, with its own frame
};

inline constexpr int32_t kSearchWidth = 244;
inline constexpr int32_t kSearchMinHeight = 300;
// The highest the panel stands (just below the tool bar), and its place
// when tucked away at the left edge.
inline constexpr int32_t kSearchTop = 131;
inline constexpr int32_t kSearchTuckedX = -134;
inline constexpr int32_t kSearchHitCap = 100;
inline constexpr int32_t kSearchQueryMax = 25;  // bytes of a query
inline constexpr int kSearchHistory = 5;

// Whether `pattern` occurs in the GBK text starting at a character start
// (a match that would begin on the trail byte of a double-byte character
// is none). Case-sensitive bytes; an empty pattern is found nowhere.
bool FindAtCharacterStart(std::string_view text, std::string_view pattern);

// Its rectangles, derived from the origin and the height.
struct SearchLayout {
  Rect titleBar, close, query, searchButton, historyArrow, historyList, scope, scopeArrow, scopeList, results,
      scrollBar, countLine;
  int32_t resizeEdgeY = 0;
  void Relayout(int32_t x, int32_t y, int32_t height);
};

class CSearchPanel {
 public:
  CSearchPanel();
  CSearchPanel(const CSearchPanel&) = delete;
  CSearchPanel& operator=(const CSearchPanel&) = delete;

  // Keeps the whole panel in the window (only a drop past the left edge
  // tucks it away there), stores the place in the header, lays out and
  // saves the header.
  void MoveTo(int32_t x, int32_t y);
  void HideLeft();
  void Layout();
  void SaveSize(int32_t width, int32_t height);

  // The query editor's keys; Enter searches, Esc clears a selection or
  // closes the panel.
  void OnKey(InputState& input, KeyCode code);
  void OnMouse(InputState& input, int32_t x, int32_t y);
  void OnRelease(InputState& input);
  // Event 1 a step by (dx, dy), 3 the release. True when taken.
  bool OnDrag(InputState& input, int32_t x, int32_t y, int32_t dx, int32_t dy, DragEvent event);
  void OnWheel(int32_t delta, int32_t pixels);
  void Draw(const InputState& input, PIMAGE target);
  // The skin's button and arrow images, loaded again after a skin change.
  void LoadImages();

  // 0 when hits were listed, -1 otherwise.
  int32_t RunSearch();
  // Appends the hits of one board from index n; the new count.
  int32_t SearchBoard(int32_t frame, int32_t board, int32_t n);
  int32_t SearchAllBoards();
  void RememberQuery();
  void SetResults(int32_t n);
  // Shows the case of result `row`: pans to it on the shown board, or loads
  // its board first. Nothing while a board loads.
  void ChooseResult(InputState& input, int32_t row);
  // The caret to the query byte under pointer x (a character start; the
  // start before the text, the end after it).
  void CaretFromX(int32_t px);
  void SetQuery(std::string_view text);
  void Close(InputState& input);

  const PanelOpenState visible{SEARCH};
  int32_t x = 0, y = 0, width = kSearchWidth, height = kSearchMinHeight;
  SearchLayout layout;
  LineEditor query{kSearchQueryMax + 1};
  uint8_t selectArmed = 0;
  char history[kSearchHistory][64] = {};
  int32_t scope = 0;  // 0 the shown board, 1 every board of frame 0
  uint8_t historyOpen = 0, scopeOpen = 0;
  int32_t hoverOption = -1;
  std::vector<SearchHit> hits;
  std::string countText;
  int32_t hoverRow = -1;
  int32_t selectedRow = -1;
  int32_t rowsPerPage = 0;
  ListScroll scroll;
  // Pointer state: hovered controls, a move, a thumb drag, a resize.
  uint8_t hoverClose = 0, hoverQuery = 0, hoverScope = 0, hoverSearch = 0, hoverHistory = 0, hoverScopeArrow = 0,
          hoverThumb = 0;
  uint8_t moving = 0, thumbDragging = 0, resizing = 0;
  int32_t resizeStartY = 0, resizeCurrentY = 0;

 private:
  // The open list's option and the result row under a point, -1 for none.
  int32_t OptionAt(int32_t px, int32_t py) const;
  int32_t RowAt(int32_t px, int32_t py) const;
  void ShowCount(int32_t n);
  // The panel's fill, title band and border with rounded corners, made
  // again when the skin or the height changes.
  void BuildBackground(int skin);
  std::unique_ptr<IMAGE> listImage_;
  struct Images {
    int skin = -1;
    std::unique_ptr<IMAGE> search[2], arrow[3], close[2], pull;
    int backgroundSkin = -1;
    std::unique_ptr<IMAGE> background, closeCut[2], pullCut;
  } images_;
};

// Set by the main view's construction, cleared at its end.
extern CSearchPanel* g_searchPanel;

// The NodeRef of the selected search result, or null (the hover preview
// and the link drop read it).
const NodeRef* SelectedSearchResult();
