// The layout pass that gives element positions and the line list: every
// line from the first, or, after an edit, the lines from the paragraph of
// the first changed element until a line starts where one started before.
#include <algorithm>
#include <bit>
#include <functional>

#include "richedit/DvxRichEditor.h"

namespace richedit {

namespace {

bool IsLineBreak(const TREElement* e) { return Is<TLineBreakElement>(e); }

void Mix(uint64_t& h, uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }

}  // namespace

uint64_t TDvxRichEditor::LayoutDigest(const TREElement* e) {
  uint64_t h = std::hash<std::string_view>()(e->ClassName());
  Mix(h, std::hash<UStringView>()(e->Text));
  Mix(h, e->MergeRef.empty());
  Mix(h, std::hash<UStringView>()(e->Font.Family));
  Mix(h, std::bit_cast<uint32_t>(e->Font.Size));
  Mix(h, static_cast<uint64_t>(e->Font.Style));
  Mix(h, static_cast<uint64_t>(e->Baseline));
  Mix(h, static_cast<uint64_t>(e->Alignment));
  Mix(h, static_cast<uint32_t>(e->Indent));
  const TSize size = e->Size();
  Mix(h, static_cast<uint32_t>(size.Width));
  Mix(h, static_cast<uint32_t>(size.Height));
  return h;
}

void TDvxRichEditor::FullLayout(int32_t available, int32_t& bottom, int32_t& widest) {
  for (const auto& e : Elements()) {
    e->XY = {};
    e->XYE = {};
    e->LH = 0;
  }
  lines_.clear();
  lineEndFonts_.clear();
  const int32_t count = ElementCount();
  int32_t y = TopOffset(), lastHeight = 0, index = 0, words = 0;
  widest = 0;
  while (index < count) {
    const TLineResult line = MeasureLine(0, y, index, words, available);
    lines_.push_back({index, words, y, line});
    lineEndFonts_.push_back(measureFont_);
    y += line.Height;
    widest = std::max(widest, line.Width);
    lastHeight = line.Height;
    index = line.NextIndex;
    words = line.NextWords;
  }
  if (IsLineBreak(LastElement())) y += lastHeight;
  bottom = y;
}

void TDvxRichEditor::RecordLayout(int32_t available) {
  // Digests taken after the pass: layout itself sets tab widths.
  const int32_t count = ElementCount();
  layoutKeys_.resize(static_cast<size_t>(count));
  layoutXY_.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const TREElement* e = ElementAt(i);
    layoutKeys_[static_cast<size_t>(i)] = {e, LayoutDigest(e)};
    layoutXY_[static_cast<size_t>(i)] = e->XY;
  }
  layoutAvailable_ = available;
  layoutTop_ = TopOffset();
  layoutLeft_ = LeftOffset();
  layoutClient_ = static_cast<int32_t>(scroller_.GetClientWidth());
  layoutTab_ = TabSize;
  layoutDpi_ = dpiRatio_;
  layoutFont_ = Font;
}

bool TDvxRichEditor::IncrementalLayout(int32_t available, int32_t& bottom, int32_t& widest) {
  const size_t oldN = layoutKeys_.size();
  const int32_t count = ElementCount();
  const size_t newN = static_cast<size_t>(count);
  if (lines_.empty() || oldN == 0 || layoutXY_.size() != oldN || lineEndFonts_.size() != lines_.size() ||
      available != layoutAvailable_ || TopOffset() != layoutTop_ || LeftOffset() != layoutLeft_ ||
      static_cast<int32_t>(scroller_.GetClientWidth()) != layoutClient_ || TabSize != layoutTab_ ||
      dpiRatio_ != layoutDpi_ || !(Font == layoutFont_) || newN == 0)
    return false;

  std::vector<TLayoutKey> keys(newN);
  for (size_t i = 0; i < newN; ++i) {
    const TREElement* e = ElementAt(static_cast<int32_t>(i));
    keys[i] = {e, LayoutDigest(e)};
  }
  // The changed run: [d, newN - s) now, [d, oldN - s) before.
  const size_t limit = std::min(oldN, newN);
  size_t d = 0;
  while (d < limit && keys[d] == layoutKeys_[d]) ++d;
  size_t s = 0;
  while (s < limit - d && keys[newN - 1 - s] == layoutKeys_[oldN - 1 - s]) ++s;
  const int32_t delta = static_cast<int32_t>(newN) - static_cast<int32_t>(oldN);
  const int32_t changedEnd = static_cast<int32_t>(newN - s);

  // Start with the first line of the paragraph that holds element d, one
  // line earlier (a list end continues into the line after it), and any
  // lines before that take their height from what follows them.
  auto first = std::lower_bound(lines_.begin(), lines_.end(), static_cast<int32_t>(d),
                                [](const TLineEntry& l, int32_t v) { return l.index < v; });
  size_t L = static_cast<size_t>(first - lines_.begin());
  if (L == lines_.size() || lines_[L].index > static_cast<int32_t>(d) || lines_[L].words > 0) L = L > 0 ? L - 1 : 0;
  auto hardStart = [&](size_t k) {
    const TLineEntry& l = lines_[k];
    return l.words == 0 && (l.index == 0 || IsLineBreak(ElementAt(l.index - 1)));
  };
  auto hasText = [&](size_t k) {
    const int32_t to = k + 1 < lines_.size() ? lines_[k + 1].index : static_cast<int32_t>(d);
    for (int32_t i = lines_[k].index; i <= to && i < static_cast<int32_t>(d); ++i)
      if (Is<TTextElement>(ElementAt(i))) return true;
    return false;
  };
  while (L > 0 && !hardStart(L)) --L;
  if (L > 0) --L;
  while (L > 0 && !hasText(L - 1)) --L;

  for (int32_t i = 0; i < count; ++i) {
    TREElement* e = ElementAt(i);
    e->XYE = {};
    e->LH = 0;
    e->XY = i < static_cast<int32_t>(d) ? layoutXY_[static_cast<size_t>(i)] : plat::TPoint{};
  }

  std::vector<TLineEntry> before = std::move(lines_);
  std::vector<plat::TFont> beforeFonts = std::move(lineEndFonts_);
  lines_.assign(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(L));
  lineEndFonts_.assign(beforeFonts.begin(), beforeFonts.begin() + static_cast<std::ptrdiff_t>(L));
  int32_t y = before[L].y, index = before[L].index, words = before[L].words;
  bool converged = false;
  while (index < count) {
    if (index >= changedEnd && index >= static_cast<int32_t>(d)) {
      const std::pair<int32_t, int32_t> key{index - delta, words};
      auto k = std::lower_bound(before.begin() + static_cast<std::ptrdiff_t>(L), before.end(), key,
                                [](const TLineEntry& l, const std::pair<int32_t, int32_t>& v) {
                                  return std::pair{l.index, l.words} < v;
                                });
      if (k != before.end() && k->index == key.first && k->words == key.second && k + 1 != before.end()) {
        // From here on the lines are those of the last pass, moved.
        const int32_t dy = y - k->y;
        for (auto it = k; it != before.end(); ++it) {
          lines_.push_back({it->index + delta, it->words, it->y + dy, it->line});
          lines_.back().line.NextIndex += delta;
          lineEndFonts_.push_back(beforeFonts[static_cast<size_t>(it - before.begin())]);
        }
        for (int32_t i = words == 0 ? index : index + 1; i < count; ++i) {
          const plat::TPoint p = layoutXY_[static_cast<size_t>(i - delta)];
          ElementAt(i)->XY = p == plat::TPoint{} ? p : plat::TPoint{p.X, p.Y + dy};
        }
        // The last line may take its height from the elements before it.
        TLineEntry& last = lines_.back();
        last.line = MeasureLine(0, last.y, last.index, last.words, available);
        lineEndFonts_.back() = measureFont_;
        converged = true;
        break;
      }
    }
    const TLineResult line = MeasureLine(0, y, index, words, available);
    lines_.push_back({index, words, y, line});
    lineEndFonts_.push_back(measureFont_);
    y += line.Height;
    index = line.NextIndex;
    words = line.NextWords;
  }
  if (converged) measureFont_ = lineEndFonts_.back();
  widest = 0;
  for (const TLineEntry& l : lines_) widest = std::max(widest, l.line.Width);
  const TLineEntry& last = lines_.back();
  bottom = last.y + last.line.Height;
  if (IsLineBreak(LastElement())) bottom += last.line.Height;
  return true;
}

}  // namespace richedit
