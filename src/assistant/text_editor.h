// CTextEditor: the multi-line GBK text view and editor of the Ask panel
// (over a conversation's question) and the Report panel (over its answer).
// It works on its own copy of the text and writes it back into the
// conversation, found by id, when its panel lets go of it.
//
// Sections: construction and write-back, layout and caret
// (text_editor_layout.cpp), keys and clipboard (text_editor_keys.cpp),
// mouse and scrolling (text_editor_mouse.cpp), drawing
// (text_editor_draw.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/state/drag_event.h"
#include "platform/image.h"
#include "platform/key_code.h"

struct InputState;

enum EditorRole : int32_t {
  kRoleAnswer = 1,
  kRoleQuestion = 2,
};

// The write-back targets.
inline constexpr int kWriteQuestion = 1;
inline constexpr int kWriteAnswer = 2;

inline constexpr size_t kTypingLimit = 65499;  // typing and Enter stop above this
inline constexpr size_t kPasteLimit = 65497;   // a paste keeps the text at most this long
inline constexpr int32_t kMinThumbHeight = 20;  // the scroll thumb's least height (a short track: all of it)

// Two flags of the editors' mouse protocol; the shell clears both when a
// drag ends.
extern bool g_thumbDragging;
extern bool g_selectDragging;

// Puts GBK text on the clipboard as text.
void PutTextOnClipboard(std::string_view text);

class CTextEditor {
 public:
  struct Line {
    int32_t start = 0;      // byte offset in the text
    int32_t bytes = 0;      // including its line feed
    bool selected = false;
    int32_t from = 0, to = 0;  // selected columns
    std::vector<int32_t> starts;  // columns at which characters start
  };
  enum class Selection : uint8_t { kNone = 0, kDragging = 1, kSelected = 2 };

  CTextEditor(int32_t panelId, int32_t role, int32_t conversation, int32_t left, int32_t top, int32_t width,
              int32_t height);
  ~CTextEditor();
  CTextEditor(const CTextEditor&) = delete;
  CTextEditor& operator=(const CTextEditor&) = delete;

  // ---- construction and write-back ----
  // kWriteQuestion: askFontCode and question; kWriteAnswer: reportFontCode
  // and answer. Nothing when the conversation no longer exists.
  void WriteBack(int target) const;
  int SizeCode() const { return sizeCode_; }
  const std::string& Text() const { return text_; }
  int32_t ConversationId() const { return id_; }
  // Replaces the text (a streamed answer); the view stays where it is.
  void SetText(std::string_view text);

  // ---- layout and caret ----
  void Measure();
  void Layout(int mode);
  void PlaceCaret();
  int RowToLine(int row) const;
  int FindCharStart(int line, int column) const;

  // ---- keys ----
  // Ctrl (held in `input`) turns Home and End into the text's ends.
  int OnKey(const InputState& input, KeyCode code);
  void ClearSelection();
  void SelectAll();
  void LineUp();
  void LineDown();

  // ---- mouse ----
  void OnMouse(bool buttonDown, int x, int y);
  // With Ctrl held a selecting drag scrolls, and the wheel sizes the text.
  void OnDrag(const InputState& input, int x, int y, int dx, int dy, DragEvent event);
  void OnRelease(int buttonFlag, int x, int y);
  int OnWheel(const InputState& input, int delta);
  int OnWheel(const InputState& input, int marker, int dy);  // marker -9999: one thumb drag step
  // Shows `line` first (clamped so that the last page stays full); the
  // thumb follows.
  void ScrollTo(int line);

  // ---- drawing ----
  void RebuildImages();
  void Render();
  void Present(PIMAGE target = nullptr);

  // What the panels and tests read.
  int32_t Caret() const { return caret_; }
  int32_t CaretLine() const { return caretLine_; }
  int32_t CaretColumn() const { return caretColumn_; }
  const std::vector<Line>& Lines() const { return lines_; }
  Selection SelectionState() const { return selection_; }
  int32_t FirstVisibleLine() const { return firstLine_; }
  int32_t LinesPerPage() const { return linesPerPage_; }
  int32_t LineHeight() const { return lineHeight_; }
  int32_t CharWidth() const { return charWidth_; }
  int32_t ScrollOffset() const { return scrollOffset_; }
  int32_t ThumbHeight() const { return thumbHeight_; }
  int32_t TrackHeight() const { return trackHeight_; }
  bool Dirty() const { return dirty_; }
  int32_t TextLeft() const { return left_ + 8; }
  int32_t TextTop() const { return top_ + 13; }
  // The selected bytes, in order (what Ctrl+C copies).
  std::string SelectedText() const;

 private:
  int LineOf(int32_t offset) const;
  bool PairAt(size_t i) const;
  int32_t PreviousCharStart(int32_t offset) const;
  bool MarkerLineAt(int32_t offset) const;
  void Changed();
  void Insert(std::string_view bytes);
  bool DeleteSelection();
  void MarkSelection(int32_t anchor, int32_t end);
  int LastFirstLine() const;
  void Paste();
  void Copy() const;
  void MoveToLine(int line, int column);
  // The caret to the text under a window point inside the text area.
  void CaretToPoint(int x, int y);
  // The text area with the editor's margin left of and above it: a point in
  // the margin stands for the first column or the first shown row.
  bool InTextArea(int x, int y) const;
  bool OnThumb(int x, int y) const;

  int32_t panelId_, role_, id_;
  int32_t left_, top_, width_, height_;
  int32_t areaWidth_ = 0, areaHeight_ = 0, trackHeight_ = 0;
  int32_t sizeCode_ = 2;
  std::string text_;
  bool dirty_ = false;

  int32_t fontHeight_ = 14, charWidth_ = 7, lineHeight_ = 21, charsPerLine_ = 1, linesPerPage_ = 1;
  std::vector<Line> lines_;

  int32_t caret_ = 0, caretLine_ = 0, caretColumn_ = 0, rememberedColumn_ = -1;
  int32_t firstLine_ = 0, scrollOffset_ = 0, thumbHeight_ = 0;
  double pixelsPerRow_ = 0;
  int32_t dragAccumulator_ = 0, thumbBaseLine_ = 0;
  bool thumbHover_ = false;

  Selection selection_ = Selection::kNone;
  int32_t anchor_ = 0, selectionEnd_ = 0;

  PIMAGE frame_ = nullptr;
  PIMAGE textImage_ = nullptr;
};
