// The merged text as a merge of card bodies writes it (Output: where each
// of mine's bytes landed, for the caret) and the writing of the base and
// the spans the sides changed into it (Write).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/body/body_diff.h"
#include "board/body/body_merge.h"
#include "board/body/body_units.h"

namespace body_merge {

using body_units::Units;

// The merged text as it is written, and where each of mine's bytes landed
// in it, for the caret.
class Output {
 public:
  Output(std::string_view mine, size_t mineCaret)
      : mine_(mine), caret_(std::min(mineCaret, mine.size())), at_(mine.size() + 1, SIZE_MAX) {}

  // A unit of mine, written whole: a caret in it keeps its place in it
  // (never a character's second byte).
  void Mine(std::string_view unit) {
    const size_t from = OffsetOf(unit);
    const bool character = unit.size() == 2 && body_units::IsLead(static_cast<unsigned char>(unit[0]));
    for (size_t k = 0; k <= unit.size(); ++k) Place(from + k, text_.size() + (character && k == 1 ? 0 : k));
    text_.append(unit);
  }
  // A unit of mine left out: a caret in it stands where it would have.
  void Skip(std::string_view unit) {
    const size_t from = OffsetOf(unit);
    for (size_t k = 0; k <= unit.size(); ++k) Place(from + k, text_.size());
  }
  // A caret before mine's unit `k` of `units` stands here, before what is
  // written next.
  void Here(const Units& units, size_t k) {
    Place(k < units.size() ? OffsetOf(units[k]) : mine_.size(), text_.size());
  }
  void Append(std::string_view text) { text_.append(text); }
  // Where the caret stands in mine's text.
  const char* MineCaret() const { return mine_.data() + caret_; }
  size_t Size() const { return text_.size(); }

  // Whether the caret stands among mine's units [from, to) of `units`,
  // after the first's start.
  bool CaretWithin(const Units& units, size_t from, size_t to) const {
    return from < to && caret_ > OffsetOf(units[from]) && caret_ <= OffsetOf(units[to - 1]) + units[to - 1].size();
  }

  // Where the caret stands in the text of mine's units [from, from +
  // kept.size()) of `units` that are `kept`, if it stands in one of them.
  std::optional<size_t> CaretIn(const Units& units, size_t from, const std::vector<bool>& kept) const {
    size_t at = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
      if (!kept[k]) continue;
      const std::string_view unit = units[from + k];
      if (caret_ >= OffsetOf(unit) && caret_ <= OffsetOf(unit) + unit.size()) return at + caret_ - OffsetOf(unit);
      at += unit.size();
    }
    return std::nullopt;
  }
  // The caret stands at `at` in the merged text, wherever mine's units
  // were written.
  void CaretAt(size_t at) { at_[caret_] = at; }

  BodyMerge Finish() {
    Place(caret_, text_.size());
    BodyMerge merge;
    merge.caret = std::min(at_[caret_], text_.size());
    merge.text = std::move(text_);
    return merge;
  }

 private:
  size_t OffsetOf(std::string_view unit) const { return static_cast<size_t>(unit.data() - mine_.data()); }
  void Place(size_t offset, size_t at) {
    if (at_[offset] == SIZE_MAX) at_[offset] = at;
  }

  std::string_view mine_;
  size_t caret_;
  std::vector<size_t> at_;  // where each of mine's byte offsets landed
  std::string text_;
};

// Writes the base as both sides kept it and each span: a change of one
// side alone as that side made it, a change both made alike once; `both`
// writes a span the two changed apart. `words`: the units are words, else
// characters.
void Write(const Units& b, const Units& m, const Units& t, const std::vector<int>& bm,
           const std::vector<body_diff::Span>& spans, bool words, Output& out,
           const std::function<void(const body_diff::Span&)>& both);

}  // namespace body_merge
