#include "board/body/body_merge.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A bound on the edits the exact diff looks for; two texts further apart
// than this (never a typing race) are taken as one changed span between
// their common head and tail.
constexpr int kMaxEdits = 2000;

using Units = std::vector<std::string_view>;

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// An item line at a line start: its marker, digits and line feed.
size_t ItemLineLength(std::string_view text, size_t at) {
  if (at != 0 && text[at - 1] != '\n') return 0;
  const std::string_view rest = text.substr(at);
  if (rest.size() < 7 || rest.substr(0, 2) != "**" || rest[5] != ':') return 0;
  const std::string_view kind = rest.substr(2, 3);
  if (kind != "img" && kind != "fle" && kind != "htp") return 0;
  size_t end = 6;
  while (end < rest.size() && end < 12 && rest[end] >= '0' && rest[end] <= '9') ++end;
  if (end == 6 || end >= rest.size() || rest[end] != '\n') return 0;
  return end + 1;
}

Units Split(std::string_view text) {
  Units units;
  units.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t n = ItemLineLength(text, at);
    if (n == 0) n = IsLead(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
    units.push_back(text.substr(at, n));
    at += n;
  }
  return units;
}

// For each unit of `a`, the unit of `b` it is matched with, or -1: a
// longest common subsequence (Myers), exact within kMaxEdits.
std::vector<int> Match(const Units& a, const Units& b) {
  std::vector<int> match(a.size(), -1);
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  int head = 0;
  while (head < n && head < m && a[head] == b[head]) match[head] = head, ++head;
  int tail = 0;
  while (tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail]) {
    match[n - 1 - tail] = m - 1 - tail;
    ++tail;
  }
  const int na = n - head - tail, nb = m - head - tail;
  if (na == 0 || nb == 0) return match;
  const int limit = std::min(na + nb, kMaxEdits);
  const int offset = limit + 1;
  std::vector<int> v(2 * offset + 1, 0);
  // trace[d]: the furthest x on each diagonal -d..d before step d.
  std::vector<std::vector<int>> trace;
  int found = -1;
  for (int d = 0; d <= limit && found < 0; ++d) {
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                             : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < na && y < nb && a[head + x] == b[head + y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= na && y >= nb) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return match;  // too far apart: the middle is one changed span
  // Walk back through the trace, matching each diagonal run.
  int x = na, y = nb;
  for (int d = found; d > 0; --d) {
    const std::vector<int>& pv = trace[static_cast<size_t>(d)];
    const auto at = [&](int k) { return pv[static_cast<size_t>(k + d)]; };
    const int k = x - y;
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const int pk = down ? k + 1 : k - 1;
    const int px = at(pk), py = px - pk;
    const int sx = down ? px : px + 1;
    for (int i = sx, j = sx - k; i < x; ++i, ++j) match[head + i] = head + j;
    x = px;
    y = py;
  }
  for (int i = 0; i < x; ++i) match[head + i] = head + i;  // the first snake at d = 0
  return match;
}

// Moves every run of `b` units inserted between two matched units of `a`,
// and every run of `a` units left out, as far on as equal units let it
// (the run's first unit equal to the unit after it), so that an insertion
// or deletion that could stand at several places stands at the last.
void SlideRuns(const Units& a, const Units& b, std::vector<int>& match) {
  const int n = static_cast<int>(a.size());
  const auto unit = [&](int j) { return b[static_cast<size_t>(j)]; };
  int prev = -1;  // the unit of b matched last before a[i]
  for (int i = 0; i < n; ++i) {
    if (match[i] < 0) {
      // a[i..l) left out, between b's units prev and prev + 1.
      int l = i;
      while (l < n && match[l] < 0) ++l;
      while (l < n && match[l] == prev + 1 && a[i] == a[l]) {
        match[i] = match[l];
        match[l] = -1;
        prev = match[i];
        ++i, ++l;
      }
      i = l - 1;
      continue;
    }
    // b(prev, match[i]) put in before a[i]; moved on while it stays an
    // insertion alone (nothing of a left out after it).
    while (match[i] > prev + 1 && unit(prev + 1) == unit(match[i])) {
      const int next = match[i] + 1;
      if (i + 1 < n && match[i + 1] < 0) break;
      match[i] = prev + 1;
      if (i + 1 >= n || match[i + 1] != next) break;
      prev = match[i];
      ++i;
    }
    prev = match[i];
  }
}

bool SameRun(const Units& a, size_t a0, size_t a1, const Units& b, size_t b0, size_t b1) {
  return a1 - a0 == b1 - b0 && std::equal(a.begin() + a0, a.begin() + a1, b.begin() + b0);
}

// A run of the base shorter than this is never taken as moved: one unit
// is found in almost any text.
constexpr size_t kMovedUnits = 2;
// The bytes searched for moved runs in one merge, per side: a bound on the
// work a pathological pair of bodies can ask for.
constexpr size_t kMovedSearch = size_t{1} << 22;

// The texts one merge carries after moved runs: each costs a search of the
// merged text, so a pathological pair of bodies leaves the rest in place.
constexpr size_t kMostCarried = 64;

// Text a side put in after a run of the base that the other side moved:
// the run, and the text to stand after it wherever it went.
struct Carried {
  std::string run, text;
  size_t at = 0;  // where it stood in the merge, were the run not found
  size_t mineFrom = SIZE_MAX, mineTo = 0;  // its bytes in mine, when mine's
};

// One side of the merge against the base: which of its units the base
// holds, and the text it put in (no unit of the base), its runs apart.
class Side {
 public:
  Side(const Units& units, const std::vector<int>& baseMatch, const char* mine)
      : units_(units), fromBase_(units.size(), false), mine_(mine) {
    for (int k : baseMatch)
      if (k >= 0) fromBase_[static_cast<size_t>(k)] = true;
    for (size_t k = 0; k < units_.size(); ++k) {
      if (!fromBase_[k]) inserted_.append(units_[k]);
      else if (!inserted_.empty() && inserted_.back() != '\0') inserted_.push_back('\0');  // never in a body
    }
  }

  // What the side keeps of its units [from, to) in a span both changed: a
  // run of the base that the other side left out there and put in
  // elsewhere (a merge that ordered the same two texts the other way) is
  // moved, not deleted; kept here as well, it would stand twice.
  std::vector<bool> Kept(size_t from, size_t to, const Side& other, std::vector<Carried>& carried) {
    std::vector<bool> kept(to - from, true);
    for (size_t k = from; k < to;) {
      if (!fromBase_[k]) {
        ++k;
        continue;
      }
      const size_t start = k;
      std::string run;
      for (; k < to && fromBase_[k]; ++k) run.append(units_[k]);
      if (k - start < kMovedUnits || searched_ + other.inserted_.size() > kMovedSearch) continue;
      searched_ += other.inserted_.size();
      if (other.inserted_.find(run) == std::string::npos) continue;
      std::fill(kept.begin() + static_cast<std::ptrdiff_t>(start - from),
                kept.begin() + static_cast<std::ptrdiff_t>(k - from), false);
      // Text this side put in right after the moved run was typed after it:
      // it goes where the run went.
      if (carried.size() == kMostCarried) continue;
      Carried c{run, {}};
      const size_t first = k;
      for (; k < to && !fromBase_[k]; ++k) {
        c.text.append(units_[k]);
        kept[k - from] = false;
      }
      if (c.text.empty()) continue;
      if (mine_) {
        c.mineFrom = static_cast<size_t>(units_[first].data() - mine_);
        c.mineTo = c.mineFrom + c.text.size();
      }
      carried.push_back(std::move(c));
    }
    return kept;
  }

  std::string Text(size_t from, const std::vector<bool>& kept) const {
    std::string text;
    for (size_t k = 0; k < kept.size(); ++k)
      if (kept[k]) text.append(units_[from + k]);
    return text;
  }

 private:
  const Units& units_;
  std::vector<bool> fromBase_;
  std::string inserted_;
  size_t searched_ = 0;
  const char* mine_;  // mine's first byte when this side is mine
};

class Output {
 public:
  explicit Output(const Units& mine) : mine_(mine), at_(mine.size() + 1, SIZE_MAX) {}

  void Mine(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      Place(k);
      text_.append(mine_[k]);
    }
    Place(to);
  }
  void Theirs(const Units& theirs, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) text_.append(theirs[k]);
  }
  // Mine's units from `from` on, those `kept`; a caret at one left out
  // stands where it would have.
  void MineKept(size_t from, const std::vector<bool>& kept) {
    for (size_t k = 0; k < kept.size(); ++k) {
      Place(from + k);
      if (kept[k]) text_.append(mine_[from + k]);
    }
    Place(from + kept.size());
  }
  void Append(const std::string& text) { text_.append(text); }
  size_t Size() const { return text_.size(); }
  // Mine's units [from, to) are left out: a caret among them stands here.
  void Skip(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) Place(k);
  }
  void Place(size_t k) {
    if (at_[k] == SIZE_MAX) at_[k] = text_.size();
  }

  BodyMerge Finish(size_t mineCaret) {
    BodyMerge merge;
    size_t unit = 0, bytes = 0;
    while (unit < mine_.size() && bytes + mine_[unit].size() <= mineCaret) bytes += mine_[unit++].size();
    Place(unit);
    size_t caret = at_[unit];
    // Inside a unit (never a character's second byte): the unit's start.
    if (unit < mine_.size() && bytes < mineCaret && mine_[unit].size() > 2 && caret != SIZE_MAX &&
        caret + mine_[unit].size() <= text_.size())
      caret += std::min(mineCaret - bytes, mine_[unit].size());
    merge.caret = std::min(caret, text_.size());
    merge.text = std::move(text_);
    return merge;
  }

 private:
  const Units& mine_;
  std::vector<size_t> at_;  // where each of mine's unit boundaries landed
  std::string text_;
};

// Puts each carried text after the one place its run stands in the merge
// (where it stood when the run stands nowhere or at several places).
// A caret in text typed here that was carried goes with it.
void Carry(BodyMerge& merge, std::vector<Carried>& carried, size_t mineCaret) {
  if (carried.empty()) return;
  // Never inside a unit: a character or an item line stays whole.
  std::vector<bool> edge(merge.text.size() + 1, false);
  size_t bytes = 0;
  for (std::string_view unit : Split(merge.text)) edge[bytes] = true, bytes += unit.size();
  edge[bytes] = true;
  for (Carried& c : carried) {
    const size_t at = merge.text.find(c.run);
    if (at != std::string::npos && merge.text.find(c.run, at + 1) == std::string::npos && edge[at] &&
        edge[at + c.run.size()])
      c.at = at + c.run.size();
  }
  // Two at one place stand the lesser first, as on the copy merging the
  // other way round.
  std::vector<size_t> order(carried.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return carried[x].at != carried[y].at ? carried[x].at < carried[y].at : carried[x].text < carried[y].text;
  });
  size_t caret = merge.caret, from = 0;
  for (const Carried& c : carried)
    if (merge.caret > c.at) caret += c.text.size();
  std::string text;
  text.reserve(merge.text.size());
  for (size_t k : order) {
    const Carried& c = carried[k];
    text.append(merge.text, from, c.at - from);
    if (mineCaret > c.mineFrom && mineCaret <= c.mineTo) caret = text.size() + (mineCaret - c.mineFrom);
    text.append(c.text);
    from = c.at;
  }
  text.append(merge.text, from);
  merge.text = std::move(text);
  merge.caret = std::min(caret, merge.text.size());
}

}  // namespace

BodyMerge MergeBodies(std::string_view base, std::string_view mine, std::string_view theirs, size_t mineCaret,
                      BothChanged order) {
  const Units b = Split(base), m = Split(mine), t = Split(theirs);
  std::vector<int> bm = Match(b, m), bt = Match(b, t);
  SlideRuns(b, m, bm);
  SlideRuns(b, t, bt);
  Side mineSide(m, bm, mine.data()), theirSide(t, bt, nullptr);
  Output out(m);
  std::vector<Carried> carried;
  size_t ib = 0, im = 0, it = 0;
  for (;;) {
    // The run all three hold alike.
    while (ib < b.size() && bm[ib] == static_cast<int>(im) && bt[ib] == static_cast<int>(it)) {
      out.Mine(im, im + 1);
      ++ib, ++im, ++it;
    }
    if (ib == b.size() && im == m.size() && it == t.size()) break;
    // Up to the next unit of the base that both still hold.
    size_t jb = ib;
    while (jb < b.size() && (bm[jb] < 0 || bt[jb] < 0)) ++jb;
    const size_t jm = jb < b.size() ? static_cast<size_t>(bm[jb]) : m.size();
    const size_t jt = jb < b.size() ? static_cast<size_t>(bt[jb]) : t.size();
    const bool mineKept = SameRun(b, ib, jb, m, im, jm);
    const bool theirsKept = SameRun(b, ib, jb, t, it, jt);
    if (mineKept && !theirsKept) {
      // Their change alone; a caret at the very place of their insertion
      // stays before it, with the text typed here.
      if (im == jm) out.Place(im);
      else out.Skip(im, jm);
      out.Theirs(t, it, jt);
    } else if (theirsKept || SameRun(m, im, jm, t, it, jt)) {
      out.Mine(im, jm);
    } else {
      const size_t carriedBefore = carried.size();
      const std::vector<bool> mineKeeps = mineSide.Kept(im, jm, theirSide, carried);
      const std::vector<bool> theirsKeep = theirSide.Kept(it, jt, mineSide, carried);
      const std::string theirText = theirSide.Text(it, theirsKeep);
      const bool theirsFirst = order == BothChanged::kLesserFirst ? theirText < mineSide.Text(im, mineKeeps)
                                                                   : order == BothChanged::kTheirsFirst;
      for (size_t k = carriedBefore; k < carried.size(); ++k) carried[k].at = out.Size();
      if (theirsFirst) out.Append(theirText);
      out.MineKept(im, mineKeeps);
      if (!theirsFirst) out.Append(theirText);
    }
    ib = jb, im = jm, it = jt;
  }
  BodyMerge merge = out.Finish(mineCaret);
  Carry(merge, carried, mineCaret);
  return merge;
}

std::string CommonBody(std::string_view a, std::string_view b) {
  const Units ua = Split(a), ub = Split(b);
  size_t head = 0;
  while (head < ua.size() && head < ub.size() && ua[head] == ub[head]) ++head;
  size_t tail = 0;
  while (tail < ua.size() - head && tail < ub.size() - head &&
         ua[ua.size() - 1 - tail] == ub[ub.size() - 1 - tail])
    ++tail;
  std::string common;
  for (size_t i = 0; i < head; ++i) common.append(ua[i]);
  for (size_t i = ua.size() - tail; i < ua.size(); ++i) common.append(ua[i]);
  return common;
}
