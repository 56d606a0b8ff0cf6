#include "board/body/body_merge_write.h"

namespace body_merge {

using namespace body_units;
using namespace body_diff;

void Write(const Units& b, const Units& m, const Units& t, const std::vector<int>& bm,
           const std::vector<Span>& spans, bool words, Output& out, const std::function<void(const Span&)>& both) {
  size_t ib = 0;
  for (const Span& s : spans) {
    for (; ib < s.from; ++ib) out.Mine(m[static_cast<size_t>(bm[ib])]);
    ib = s.to;
    if (!s.theirs || SameRun(m, s.mineFrom, s.mineTo, t, s.theirFrom, s.theirTo)) {
      for (size_t k = s.mineFrom; k < s.mineTo; ++k) out.Mine(m[k]);
    } else if (!s.mine && words && out.CaretWithin(m, s.mineFrom, s.mineTo) && s.theirFrom < s.theirTo) {
      // Their change alone of the text round the caret, as the characters
      // changed: the caret keeps to those left around it.
      const Units mc = Characters(Run(m, s.mineFrom, s.mineTo)), tc = Characters(Run(t, s.theirFrom, s.theirTo));
      const std::vector<int> match = Align(mc, tc);
      std::vector<int> same(mc.size());
      for (size_t k = 0; k < same.size(); ++k) same[k] = static_cast<int>(k);
      Write(mc, mc, tc, same, Spans(same, match, mc.size(), tc.size(), false), false, out, [](const Span&) {});
    } else if (!s.mine) {
      // Their change alone; a caret at the very place of their insertion
      // stays before it, with the text typed here.
      out.Here(m, s.mineFrom);
      for (size_t k = s.mineFrom; k < s.mineTo; ++k) out.Skip(m[k]);
      for (size_t k = s.theirFrom; k < s.theirTo; ++k) out.Append(t[k]);
    } else {
      both(s);
    }
  }
  for (; ib < b.size(); ++ib) out.Mine(m[static_cast<size_t>(bm[ib])]);
}

}  // namespace body_merge
