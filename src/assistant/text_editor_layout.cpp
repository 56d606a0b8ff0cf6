// The editor's document: construction, write-back, measuring, the layout of
// the text into display lines and the caret's place.
#include <algorithm>
#include <cmath>

#include "assistant/assistant_slots.h"
#include "assistant/chat_client.h"
#include "assistant/text_editor.h"
#include "assistant/text_editor_font.h"
#include "platform/gbk.h"
#include "platform/text.h"

bool g_thumbDragging = false;
bool g_selectDragging = false;

// ---- construction and write-back -------------------------------------------

CTextEditor::CTextEditor(int32_t panelId, int32_t role, int32_t conversation, int32_t left, int32_t top,
                         int32_t width, int32_t height)
    : panelId_(panelId), role_(role), id_(0), left_(left), top_(top), width_(width), height_(height) {
  {
    std::lock_guard lock(g_answerLock);
    if (conversation >= 0 && conversation < g_assistantSlotCount) {
      const AssistantSlot& slot = g_assistantSlots[conversation];
      id_ = slot.id;
      if (role == kRoleQuestion) {
        sizeCode_ = slot.askFontCode;
        text_ = FieldText(slot.question, sizeof slot.question);
      } else {
        sizeCode_ = slot.reportFontCode;
        text_ = slot.answer;
      }
    }
  }
  Measure();
  Layout(-1);
  RebuildImages();
}

CTextEditor::~CTextEditor() {
  delimage(frame_);
  delimage(textImage_);
}

void CTextEditor::WriteBack(int target) const {
  std::lock_guard lock(g_answerLock);
  const int index = FindSlotByIdWithLockHeld(id_);
  if (index < 0) return;
  AssistantSlot& slot = g_assistantSlots[index];
  if (target == kWriteQuestion) {
    slot.askFontCode = static_cast<uint8_t>(sizeCode_);
    GbkCopyToField(slot.question, sizeof slot.question, text_);
  } else if (target == kWriteAnswer) {
    slot.reportFontCode = static_cast<uint8_t>(sizeCode_);
    // While its answer streams the request alone writes it.
    const bool streaming = g_llmStatus.load() >= 0 && g_llmSessionId.load() == id_;
    if (!streaming) slot.answer = text_;
  }
}

void CTextEditor::SetText(std::string_view text) {
  // The reader may have scrolled away from the caret; a growing answer must
  // not pull the view back to it.
  const int first = firstLine_;
  text_.assign(text);
  Layout(0);
  if (caret_ > static_cast<int32_t>(text_.size())) caret_ = 0;
  PlaceCaret();
  ScrollTo(first);
}

// ---- measuring ---------------------------------------------------------------

void CTextEditor::Measure() {
  const EditorFont font = EditorFontFor(sizeCode_);
  PIMAGE measure = newimage(1, 1);
  setfont(-font.pixels, 0, kEditorFace, measure);
  fontHeight_ = font.pixels;
  charWidth_ = std::max(1, textwidth("a", measure));
  lineHeight_ = std::max(1, textheight("a", measure) + font.gap);
  delimage(measure);
  areaWidth_ = std::max(1, width_ - 28);
  areaHeight_ = std::max(1, height_ - 10);
  trackHeight_ = std::max(1, height_);
  charsPerLine_ = std::max(1, areaWidth_ / charWidth_);
  linesPerPage_ = std::max(1, areaHeight_ / lineHeight_);
}

// ---- layout --------------------------------------------------------------------

bool CTextEditor::PairAt(size_t i) const {
  return i + 1 < text_.size() && IsGbkLeadByte(static_cast<uint8_t>(text_[i])) &&
         IsGbkTrailByte(static_cast<uint8_t>(text_[i + 1]));
}

void CTextEditor::Layout(int mode) {
  // Three line feeds end every text (fewer when it ends in some already).
  const auto lf = [this](ptrdiff_t i) { return i >= 0 && text_[static_cast<size_t>(i)] == '\n'; };
  const auto n0 = static_cast<ptrdiff_t>(text_.size());
  const bool a = lf(n0 - 3), b = lf(n0 - 2), c = lf(n0 - 1);
  if (!a) text_ += '\n';
  if (!(a && b)) text_ += '\n';
  if (!(a && b && c)) text_ += '\n';

  lines_.clear();
  const size_t n = text_.size();
  size_t pos = 0;
  while (pos < n) {
    Line line;
    line.start = static_cast<int32_t>(pos);
    int r = areaWidth_;
    while (pos < n) {
      auto byte = static_cast<uint8_t>(text_[pos]);
      if (byte == '\n') {
        line.starts.push_back(static_cast<int32_t>(pos) - line.start);
        ++pos;
        break;
      }
      const bool empty = pos == static_cast<size_t>(line.start);  // a line takes at least one character
      if (byte < 32) text_[pos] = ' ';
      if (PairAt(pos)) {
        if (r <= 13 && !empty) break;
        line.starts.push_back(static_cast<int32_t>(pos) - line.start);
        r -= 2 * charWidth_;
        pos += 2;
      } else {
        if (r <= 6 && !empty) break;
        line.starts.push_back(static_cast<int32_t>(pos) - line.start);
        r -= charWidth_;
        pos += 1;
      }
    }
    line.bytes = static_cast<int32_t>(pos) - line.start;
    lines_.push_back(std::move(line));
  }

  // The thumb shows the page's share of the rows but never shrinks below
  // a grip (a long answer would leave nothing to drag); the rest of the
  // track spreads over the first lines a page can start at.
  const int rows = static_cast<int>(lines_.size());
  const double pages = static_cast<double>(rows) / linesPerPage_;
  double thumb = pages > 0 ? trackHeight_ / pages : trackHeight_;
  if (thumb > trackHeight_ || thumb < 0) thumb = trackHeight_;
  thumbHeight_ = std::min(trackHeight_, std::max(static_cast<int32_t>(thumb), kMinThumbHeight));
  const int firstLines = LastFirstLine();
  pixelsPerRow_ = firstLines > 0 ? static_cast<double>(trackHeight_ - thumbHeight_) / firstLines : 0;
  if (mode == -1) {
    caret_ = 0;
    firstLine_ = 0;
    scrollOffset_ = 0;
    PlaceCaret();
  }
}

// ---- caret -----------------------------------------------------------------------

int CTextEditor::LineOf(int32_t offset) const {
  // The last line whose start is at or before the offset: an offset at a
  // line's end belongs to the next line, the last line keeps its end.
  auto it = std::upper_bound(lines_.begin(), lines_.end(), offset,
                             [](int32_t o, const Line& l) { return o < l.start; });
  return it == lines_.begin() ? 0 : static_cast<int>(it - lines_.begin()) - 1;
}

int CTextEditor::FindCharStart(int line, int column) const {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return -1;
  const std::vector<int32_t>& s = lines_[line].starts;
  auto it = std::upper_bound(s.begin(), s.end(), column);
  return it == s.begin() ? -1 : *(it - 1);
}

int CTextEditor::RowToLine(int row) const {
  if (lines_.empty()) return 0;
  return std::clamp(row, 0, static_cast<int>(lines_.size()) - 1);
}

void CTextEditor::PlaceCaret() {
  caret_ = std::clamp<int32_t>(caret_, 0, static_cast<int32_t>(text_.size()));
  if (lines_.empty()) {
    caretLine_ = caretColumn_ = 0;
    return;
  }
  caretLine_ = LineOf(caret_);
  const Line& line = lines_[caretLine_];
  int column = caret_ - line.start;
  if (column < line.bytes) {
    const int start = FindCharStart(caretLine_, column);
    if (start >= 0) column = start;
  }
  caretColumn_ = column;
  caret_ = line.start + column;
  if (caretLine_ < firstLine_ || caretLine_ >= firstLine_ + linesPerPage_) {
    ScrollTo(caretLine_);
  }
}

int CTextEditor::LastFirstLine() const { return std::max(0, static_cast<int>(lines_.size()) - linesPerPage_); }

void CTextEditor::ScrollTo(int line) {
  firstLine_ = std::clamp(line, 0, LastFirstLine());
  const int32_t maxOffset = std::max(0, trackHeight_ - thumbHeight_);
  scrollOffset_ = std::clamp(static_cast<int32_t>(std::lround(firstLine_ * pixelsPerRow_)), 0, maxOffset);
}
