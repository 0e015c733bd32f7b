// The layout pass that gives element positions and the line list: every
// line from the first, or, after an edit, the lines from the paragraph of
// the first changed element until a line starts where one started before.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <typeinfo>

#include "richedit/DvxRichEditor.h"

namespace richedit {

namespace {

void Mix(uint64_t& h, uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }

// Eight bytes at a time: every element is digested on every pass, and the
// digests live only as long as the control.
uint64_t TextDigest(UStringView text) {
  const char* p = reinterpret_cast<const char*>(text.data());
  size_t n = text.size() * sizeof(char16_t);
  uint64_t h = n * 0xFF51AFD7ED558CCDull;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = std::rotl((h ^ w) * 0x9E3779B97F4A7C15ull, 29);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  return std::rotl((h ^ tail) * 0xC4CEB9FE1A85EC53ull, 31);
}

}  // namespace

uint64_t TDvxRichEditor::LayoutDigest(const TREElement* e) {
  uint64_t h = reinterpret_cast<uintptr_t>(&typeid(*e));
  Mix(h, TextDigest(e->Text));
  Mix(h, e->MergeRef().empty());
  Mix(h, TextDigest(e->Font.Family));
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

TDvxRichEditor::TLayoutKey TDvxRichEditor::LayoutKeyOf(const TREElement* e) {
  // Each word mixed through a 64-bit finalizer before the two are joined,
  // so that neither can make up for the other.
  auto finish = [](uint64_t v) {
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    v *= 0xC4CEB9FE1A85EC53ull;
    return v ^ (v >> 33);
  };
  return {finish(finish(e->Serial()) ^ std::rotl(LayoutDigest(e), 23))};
}

void TDvxRichEditor::FullLayout(int32_t available, int32_t& bottom, int32_t& widest) {
  for (const auto& e : Elements()) {
    e->Place = {};
    e->XYE = {};
    e->LH = 0;
  }
  lines_.clear();
  lineEndFonts_.clear();
  tops_.Clear();
  tops_.SetBase(TopOffset());
  std::vector<int32_t> heights;
  const int32_t count = ElementCount();
  int32_t y = TopOffset(), lastHeight = 0, index = 0, words = 0;
  widest = 0;
  while (index < count) {
    // The ids the line tops give the lines in order, below.
    const auto id = static_cast<TLineTops::TId>(lines_.size() + 1);
    const TLineResult line = MeasureLine(0, y, index, words, available, id);
    lines_.push_back({index, words, id, line});
    heights.push_back(line.Height);
    lineEndFonts_.push_back(PooledFont(measureFont_));
    y += line.Height;
    widest = std::max(widest, line.Width);
    lastHeight = line.Height;
    index = line.NextIndex;
    words = line.NextWords;
  }
  tops_.Assign(heights);
  // The lines with room as the records have (see LayoutRoom).
  KeepLayoutRoom(lines_, lines_.size());
  KeepLayoutRoom(lineEndFonts_, lines_.size());
  // Room in the metrics' table for what edits add, made now: the table
  // grows by doubling, and doing so later, in an edit, would hold its old
  // and new buckets beside the undo copies the edit makes.
  const size_t room = metrics_.size() + metrics_.size() / 16 + 64;
  if (static_cast<float>(metrics_.bucket_count()) * metrics_.max_load_factor() < static_cast<float>(room))
    metrics_.reserve(room);
  if (IsLineBreak(LastElement())) y += lastHeight;
  bottom = y;
  CountWidest();
}

void TDvxRichEditor::CountWidest() {
  widest_ = 0;
  widestCount_ = 0;
  for (const TLineEntry& l : lines_) {
    if (l.line.Width > widest_) {
      widest_ = l.line.Width;
      widestCount_ = 0;
    }
    if (l.line.Width == widest_) ++widestCount_;
  }
}

void TDvxRichEditor::NoteTouched(int32_t from, int32_t to) {
  if (touchedUnknown_) return;
  if (layoutKeys_.empty() || linesModification_ != modificationCount_ || linesElements_ != ElementCount()) {
    touchedUnknown_ = true;
    return;
  }
  if (touched_.size() > 64) {
    // Many places (a caret walked about a long document): one range that
    // holds them all, which the next pass resets.
    std::pair<int32_t, int32_t> all = touched_.front();
    for (const auto& [f, t] : touched_) all = {std::min(all.first, f), std::max(all.second, t)};
    touched_.assign(1, all);
  }
  if (!touched_.empty() && from <= touched_.back().second + 1 && to >= touched_.back().first - 1) {
    touched_.back().first = std::min(touched_.back().first, from);
    touched_.back().second = std::max(touched_.back().second, to);
  } else {
    touched_.emplace_back(from, to);
  }
}

void TDvxRichEditor::RecordLayout(int32_t available) {
  touched_.clear();
  touchedUnknown_ = false;
  // Digests taken after the pass: layout itself sets tab widths.
  const int32_t count = ElementCount();
  const size_t n = static_cast<size_t>(count);
  int32_t from = 0, to = count;
  if (passKeys_.size() == n && passXY_.size() == n) {
    // After an incremental pass only the lines laid out again changed.
    layoutKeys_ = std::move(passKeys_);
    layoutXY_ = std::move(passXY_);
    from = std::clamp(relaidFrom_, 0, count);
    to = std::clamp(relaidTo_, from, count);
  } else {
    // With room for what the edits to come put in (see LayoutRoom).
    KeepLayoutRoom(layoutKeys_, n);
    KeepLayoutRoom(layoutXY_, n);
    layoutKeys_.resize(n);
    layoutXY_.resize(n);
  }
  passKeys_.clear();
  passXY_.clear();
  for (int32_t i = from; i < to; ++i) {
    const TREElement* e = ElementAt(i);
    layoutKeys_[static_cast<size_t>(i)] = LayoutKeyOf(e);
    layoutXY_[static_cast<size_t>(i)] = e->Place;
  }
  if (VerifyLayout)
    for (int32_t i = 0; i < count; ++i) {
      const TREElement* e = ElementAt(i);
      if (!(layoutKeys_[static_cast<size_t>(i)] == LayoutKeyOf(e)) ||
          layoutXY_[static_cast<size_t>(i)] != e->Place) {
        std::fprintf(stderr, "layout record differs from the elements at %d\n", i);
        std::abort();
      }
    }
  layoutAvailable_ = available;
  layoutTop_ = TopOffset();
  layoutLeft_ = LeftOffset();
  layoutClient_ = static_cast<int32_t>(scroller_.GetClientWidth());
  layoutTab_ = TabSize;
  layoutDpi_ = dpiRatio_;
  layoutFont_ = Font;
  RestartEditReport();
}

bool TDvxRichEditor::LayoutIsCurrent() const {
  return CurrentLines() != nullptr && layoutKeys_.size() == static_cast<size_t>(ElementCount()) &&
         layoutXY_.size() == layoutKeys_.size() && lineEndFonts_.size() == lines_.size();
}

bool TDvxRichEditor::ReportedChangedRun(size_t& d, size_t& s) {
  const TEditReport& r = editReport_;
  const int32_t oldN = static_cast<int32_t>(layoutKeys_.size()), newN = ElementCount();
  if (!r.Known || oldN + r.Delta != newN) return false;
  // Elements before lo are where they were; those from hi on moved by Delta.
  const bool moved = r.From <= r.To;
  const int32_t lo = moved ? r.From : newN, hi = moved ? r.To : newN;
  if (lo < 0 || hi > newN || hi - lo < r.Delta) return false;
  bool any = moved;
  int32_t first = lo, end = hi;
  // Edits change the elements next to those they put in or take out, and
  // the caret's: those are compared with the record.
  constexpr int32_t kNear = 16;
  auto compare = [&](int32_t from, int32_t to) {
    for (int32_t i = std::max(from, 0); i < std::min(to, newN); ++i) {
      if (i >= lo && i < hi) continue;
      const int32_t j = i < lo ? i : i - r.Delta;
      const TREElement* e = ElementAt(i);
      if (j >= 0 && j < oldN && layoutKeys_[static_cast<size_t>(j)] == LayoutKeyOf(e))
        continue;
      first = any ? std::min(first, i) : i;
      end = any ? std::max(end, i + 1) : i + 1;
      any = true;
    }
  };
  if (moved) {
    compare(lo - kNear, lo);
    compare(hi, hi + kNear);
  }
  if (const int32_t c = Caret.Element ? IndexOfElement(Caret.Element) : -1; c >= 0) compare(c - kNear, c + kNear + 1);
  if (r.CaretAtStart >= 0) compare(r.CaretAtStart - kNear, r.CaretAtStart + kNear + 1);
  d = any ? static_cast<size_t>(first) : static_cast<size_t>(newN);
  s = any ? static_cast<size_t>(newN - end) : 0;
  return true;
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

  // The changed run: [d, newN - s) now, [d, oldN - s) before. A reporting
  // edit names it; else every element is compared with the record.
  size_t d = 0, s = 0;
  std::vector<TLayoutKey> keys;
  if (!ReportedChangedRun(d, s)) {
    // It becomes the record: with the record's room (see LayoutRoom).
    keys.reserve(LayoutRoom(newN));
    keys.resize(newN);
    for (size_t i = 0; i < newN; ++i) {
      const TREElement* e = ElementAt(static_cast<int32_t>(i));
      keys[i] = LayoutKeyOf(e);
    }
    const size_t limit = std::min(oldN, newN);
    while (d < limit && keys[d] == layoutKeys_[d]) ++d;
    while (s < limit - d && keys[newN - 1 - s] == layoutKeys_[oldN - 1 - s]) ++s;
  }
  const int32_t delta = static_cast<int32_t>(newN) - static_cast<int32_t>(oldN);
  const int32_t changedEnd = static_cast<int32_t>(newN - s);
  // A change over most of the document (a document check marking words
  // throughout), or of many elements (a large selection deleted or put back
  // by Undo), is laid out afresh: walking it line by line from here costs
  // more than a full pass, and grows faster than the run.
  constexpr size_t kLargeRun = 16384;
  if (static_cast<size_t>(changedEnd) > d &&
      ((static_cast<size_t>(changedEnd) - d) * 2 > newN || static_cast<size_t>(changedEnd) - d > kLargeRun))
    return false;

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

  // The positions of the last pass, moved with the elements: [0, d) and
  // [changedEnd, count) hold those of the same elements then.
  if (keys.empty()) {
    keys = std::move(layoutKeys_);
    if (delta > 0)
      keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(d), static_cast<size_t>(delta), TLayoutKey{});
    else if (delta < 0)
      keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(d),
                 keys.begin() + static_cast<std::ptrdiff_t>(d) + static_cast<std::ptrdiff_t>(-delta));
  }
  passXY_ = std::move(layoutXY_);
  if (delta > 0)
    passXY_.insert(passXY_.begin() + static_cast<std::ptrdiff_t>(d), static_cast<size_t>(delta), TElementPlace{});
  else if (delta < 0)
    passXY_.erase(passXY_.begin() + static_cast<std::ptrdiff_t>(d),
                  passXY_.begin() + static_cast<std::ptrdiff_t>(d) + static_cast<std::ptrdiff_t>(-delta));
  for (size_t i = d; i < static_cast<size_t>(changedEnd); ++i) passXY_[i] = {};
  // Every element as the last pass left it: what painting touched since
  // and the changed run are reset, the rest is as it was.
  auto reset = [&](int32_t i) {
    TREElement* e = ElementAt(i);
    e->XYE = {};
    e->LH = 0;
    e->Place = passXY_[static_cast<size_t>(i)];
  };
  if (touchedUnknown_) {
    for (int32_t i = 0; i < count; ++i) reset(i);
  } else {
    const int32_t oldTail = static_cast<int32_t>(oldN - s);
    for (const auto& [from, to] : touched_)
      for (int32_t i = std::max(from, 0); i <= to && i < static_cast<int32_t>(oldN); ++i) {
        const int32_t now = i < static_cast<int32_t>(d) ? i : i >= oldTail ? i + delta : -1;
        if (now >= 0 && now < count) reset(now);
      }
    for (int32_t i = static_cast<int32_t>(d); i < changedEnd; ++i) reset(i);
  }
  // Elements from d on that the lines laid out again do not place have no
  // position, as in a full pass: they are cleared ahead of the line that
  // reaches them.
  int32_t clearedTo = changedEnd;
  auto clearTo = [&](int32_t to) {
    for (to = std::min(to, count); clearedTo < to; ++clearedTo) ElementAt(clearedTo)->Place = {};
  };

  // The lines laid out again replace lines [L, k) of the last pass in
  // place; the lines from k on are moved.
  std::vector<TLineEntry> fresh;
  std::vector<const plat::TFont*> freshFonts;
  std::vector<TElementPlace> seen;
  const auto oldFirst = lines_.begin() + static_cast<std::ptrdiff_t>(L);
  int32_t y = TopOf(*oldFirst), index = oldFirst->index, words = oldFirst->words;
  // The lines laid out again go into the line tops in place of those they
  // replace: lines [L, k) then, or every line from L.
  auto enterFresh = [&](size_t replaced) {
    std::vector<TLineTops::TId> ids;
    std::vector<int32_t> heights;
    IdsAndHeights(fresh, ids, heights);
    tops_.Replace(L, replaced, ids.data(), heights.data(), ids.size());
  };
  relaidFrom_ = std::min(index, static_cast<int32_t>(d));
  relaidTo_ = count;
  bool converged = false;
  // The widest line, kept up as lines go and come; looked for again among
  // all lines only when the last line that wide went.
  bool widestGone = false;
  auto lineGone = [&](const TLineEntry& l) {
    if (l.line.Width == widest_ && --widestCount_ <= 0) widestGone = true;
  };
  auto lineCame = [&](const TLineEntry& l) {
    if (l.line.Width > widest_) {
      widest_ = l.line.Width;
      widestCount_ = 1;
    } else if (l.line.Width == widest_) {
      ++widestCount_;
    }
  };
  while (index < count) {
    if (index >= changedEnd && index >= static_cast<int32_t>(d)) {
      const std::pair<int32_t, int32_t> key{index - delta, words};
      auto k = std::lower_bound(oldFirst, lines_.end(), key,
                                [](const TLineEntry& l, const std::pair<int32_t, int32_t>& v) {
                                  return std::pair{l.index, l.words} < v;
                                });
      if (k != lines_.end() && k->index == key.first && k->words == key.second && k + 1 != lines_.end()) {
        // From here on the lines are those of the last pass, moved: the
        // line tops move them, and their elements with them.
        const size_t kept = static_cast<size_t>(k - lines_.begin());
        std::for_each(oldFirst, k, lineGone);
        std::for_each(fresh.begin(), fresh.end(), lineCame);
        if (delta != 0)
          for (auto it = k; it != lines_.end(); ++it) {
            it->index += delta;
            it->line.NextIndex += delta;
          }
        const size_t replaced = kept - L;
        enterFresh(replaced);
        if (fresh.size() < replaced) {
          lines_.erase(oldFirst + static_cast<std::ptrdiff_t>(fresh.size()), k);
          lineEndFonts_.erase(lineEndFonts_.begin() + static_cast<std::ptrdiff_t>(L + fresh.size()),
                              lineEndFonts_.begin() + static_cast<std::ptrdiff_t>(kept));
        } else {
          lines_.insert(k, fresh.size() - replaced, TLineEntry{});
          lineEndFonts_.insert(lineEndFonts_.begin() + static_cast<std::ptrdiff_t>(kept), fresh.size() - replaced,
                               nullptr);
        }
        std::move(fresh.begin(), fresh.end(), lines_.begin() + static_cast<std::ptrdiff_t>(L));
        std::move(freshFonts.begin(), freshFonts.end(), lineEndFonts_.begin() + static_cast<std::ptrdiff_t>(L));
        relaidTo_ = words == 0 ? index : index + 1;
        // Elements after the lines laid out again keep their places on
        // their lines; those cleared ahead get them back.
        const TElementList& list = Elements();
        for (int32_t i = relaidTo_; i < clearedTo; ++i)
          list[static_cast<size_t>(i)]->Place = passXY_[static_cast<size_t>(i)];
        // The last line may take its height from the elements before it.
        TLineEntry& last = lines_.back();
        lineGone(last);
        last.line = MeasureLine(0, TopOf(last), last.index, last.words, available, last.id);
        tops_.SetHeight(last.id, last.line.Height);
        lineCame(last);
        lineEndFonts_.back() = PooledFont(measureFont_);
        for (int32_t i = std::max(last.index, relaidTo_); i < count; ++i) {
          const TREElement* e = ElementAt(i);
          keys[static_cast<size_t>(i)] = LayoutKeyOf(e);
          passXY_[static_cast<size_t>(i)] = e->Place;
        }
        converged = true;
        break;
      }
    }
    // Elements are cleared a few ahead of the line (most lines hold fewer);
    // a line that reaches further is measured again.
    constexpr int32_t kClearAhead = 16;
    clearTo(index + kClearAhead);
    // What the line may move (it adds indents to positions it finds): of
    // the elements up to those cleared, only its first and those before d
    // can have a position; the lines before wrote none past their end.
    const TElementList& list = Elements();
    const int32_t seenTo = std::min(clearedTo, std::max(index + 1, static_cast<int32_t>(d)));
    seen.clear();
    for (int32_t i = index; i < seenTo; ++i) seen.push_back(list[static_cast<size_t>(i)]->Place);
    const TLineTops::TId id = tops_.NewLine();
    TLineResult line = MeasureLine(0, y, index, words, available, id);
    if (clearedTo < count && line.NextIndex >= clearedTo) {
      // The line reached elements not cleared yet: clear them and measure
      // it again from where it started.
      for (int32_t i = index; i < clearedTo; ++i)
        list[static_cast<size_t>(i)]->Place = i < seenTo ? seen[static_cast<size_t>(i - index)] : TElementPlace{};
      clearTo(line.NextIndex + kClearAhead);
      line = MeasureLine(0, y, index, words, available, id);
    }
    fresh.push_back({index, words, id, line});
    freshFonts.push_back(PooledFont(measureFont_));
    y += line.Height;
    index = line.NextIndex;
    words = line.NextWords;
  }
  if (!converged) {
    std::for_each(oldFirst, lines_.end(), lineGone);
    std::for_each(fresh.begin(), fresh.end(), lineCame);
    enterFresh(lines_.size() - L);
    lines_.resize(L);
    lineEndFonts_.resize(L);
    std::move(fresh.begin(), fresh.end(), std::back_inserter(lines_));
    std::move(freshFonts.begin(), freshFonts.end(), std::back_inserter(lineEndFonts_));
  }
  if (converged) measureFont_ = *lineEndFonts_.back();
  passKeys_ = std::move(keys);
  if (widestGone) CountWidest();
  widest = widest_;
  const TLineEntry& last = lines_.back();
  bottom = TopOf(last) + last.line.Height;
  if (IsLineBreak(LastElement())) bottom += last.line.Height;
  return true;
}

}  // namespace richedit
