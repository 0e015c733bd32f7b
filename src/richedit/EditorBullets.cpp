// List numbering, bullet measuring and list repair.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/graphics/TextMeasurer.h"
#include "platform/rtl/Math.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/ListLabels.h"

namespace richedit {

namespace {

constexpr int32_t kBulletColumn = 24;
// The room a label of text keeps before its item's text.
constexpr int32_t kLabelRoom = 6;

}  // namespace

UString TDvxRichEditorBase::BulletGlyph(TBulletType t) {
  switch (t) {
    case TBulletType::btCircle: return UString(1, u'\u009F');
    case TBulletType::btSquare: return UString(1, u'\u00A7');
    case TBulletType::btArrow: return UString(1, u'\u00E0');
    case TBulletType::btTick: return UString(1, u'\u00FC');
    case TBulletType::btStar: return UString(1, u'\u00AB');
    default: return UString(1, u'\0');
  }
}

TSize TDvxRichEditorBase::MeasureText(const TFont& font, UStringView text) const {
  const plat::TSizeF size = measurer_->TextExtent(ToPlatFont(font), text);
  return {static_cast<int32_t>(plat::Round(size.Width)), static_cast<int32_t>(plat::Round(size.Height))};
}

TSize TDvxRichEditorBase::MeasureBullet(const TBulletElement* bullet, UStringView text) {
  TFont f = bullet ? bullet->Font : Font;
  f.Family = u"Wingdings";
  if (!measurer_) return {bullet ? bullet->Spacing : 0, 0};
  TSize s = MeasureText(f, text.empty() || text == UStringView(u"\0", 1) ? UStringView(kSampleText) : text);
  if (bullet) s.Width += bullet->Spacing;
  return s;
}

namespace {

bool DecidesList(const TREElement* e) {
  const auto role = e->ListRole();
  return role == TREElement::TListRole::Item || role == TREElement::TListRole::End;
}

}  // namespace

void TDvxRichEditorBase::ListMarksInserted(int32_t index, int32_t count) {
  for (int32_t i = index; i < index + count; ++i)
    if (const TREElement* e = ElementAt(i); e && e->ListRole() != TREElement::TListRole::None) {
      ++listShape_;
      break;
    }
  TListMarks& m = listMarks_;
  if (!m.Known) return;
  auto at = std::lower_bound(m.At.begin(), m.At.end(), index, [](const auto& mark, int32_t i) { return mark.first < i; });
  for (auto k = at; k != m.At.end(); ++k) k->first += count;
  std::vector<std::pair<int32_t, const TREElement*>> added;
  for (int32_t i = index; i < index + count; ++i)
    if (const TREElement* e = ElementAt(i); e && DecidesList(e)) added.emplace_back(i, e);
  m.At.insert(at, added.begin(), added.end());
  m.Count += static_cast<size_t>(count);
}

void TDvxRichEditorBase::ListMarksRemoved(int32_t index, int32_t count) {
  TListMarks& m = listMarks_;
  if (!m.Known) return;
  auto lower = [&](int32_t at) {
    return std::lower_bound(m.At.begin(), m.At.end(), at, [](const auto& mark, int32_t i) { return mark.first < i; });
  };
  auto at = m.At.erase(lower(index), lower(index + count));
  for (auto k = at; k != m.At.end(); ++k) k->first -= count;
  m.Count -= static_cast<size_t>(count);
}

void TDvxRichEditorBase::ListMarksInsertedAt(const std::vector<int32_t>& places) {
  for (const int32_t i : places)
    if (const TREElement* e = ElementAt(i); e && e->ListRole() != TREElement::TListRole::None) {
      ++listShape_;
      break;
    }
  TListMarks& m = listMarks_;
  if (!m.Known || places.empty()) return;
  // A mark moves on by the elements put in before it: the k-th put in
  // stands at places[k], so a mark that was at i stands after every k with
  // places[k] - k <= i.
  std::vector<std::pair<int32_t, const TREElement*>> at;
  at.reserve(m.At.size() + places.size());
  size_t k = 0;
  for (const auto& [i, e] : m.At) {
    for (; k < places.size() && places[k] - static_cast<int32_t>(k) <= i; ++k)
      if (const TREElement* y = ElementAt(places[k]); y && DecidesList(y)) at.emplace_back(places[k], y);
    at.emplace_back(i + static_cast<int32_t>(k), e);
  }
  for (; k < places.size(); ++k)
    if (const TREElement* y = ElementAt(places[k]); y && DecidesList(y)) at.emplace_back(places[k], y);
  m.At = std::move(at);
  m.Count += places.size();
}

void TDvxRichEditorBase::ListMarksRemovedAt(const std::vector<int32_t>& places) {
  TListMarks& m = listMarks_;
  if (!m.Known || places.empty()) return;
  size_t k = 0, out = 0;
  for (size_t j = 0; j < m.At.size(); ++j) {
    const int32_t i = m.At[j].first;
    while (k < places.size() && places[k] < i) ++k;
    if (k < places.size() && places[k] == i) continue;  // taken out
    m.At[out++] = {i - static_cast<int32_t>(k), m.At[j].second};
  }
  m.At.resize(out);
  m.Count -= places.size();
}

void TDvxRichEditorBase::SwapListEndOn(int32_t i) {
  auto& c = context_.Content;
  std::swap(c[static_cast<size_t>(i)], c[static_cast<size_t>(i + 1)]);
  ++listShape_;
  // The end's mark moves on with it: the element it passed decides nothing.
  TListMarks& m = listMarks_;
  if (!m.Known) return;
  auto at = std::lower_bound(m.At.begin(), m.At.end(), i, [](const auto& mark, int32_t k) { return mark.first < k; });
  if (at != m.At.end() && at->first == i && !DecidesList(c[static_cast<size_t>(i)].get()))
    at->first = i + 1;
  else
    m.Known = false;
}

int32_t TDvxRichEditorBase::ListMarkAtOrBefore(int32_t index) const {
  TListMarks& m = listMarks_;
  auto holds = [&](int32_t k) {
    const auto& [i, e] = m.At[static_cast<size_t>(k)];
    return ElementAt(i) == e && DecidesList(e);
  };
  auto find = [&] {
    auto at = std::upper_bound(m.At.begin(), m.At.end(), index, [](int32_t i, const auto& mark) { return i < mark.first; });
    return static_cast<int32_t>(at - m.At.begin()) - 1;
  };
  int32_t k = -1;
  if (m.Known && m.Count == context_.Content.size()) {
    k = find();
    // The marks on either side of the place are where they were kept.
    if ((k >= 0 && !holds(k)) || (k + 1 < static_cast<int32_t>(m.At.size()) && !holds(k + 1))) m.Known = false;
  } else {
    m.Known = false;
  }
  if (!m.Known) {
    m.At.clear();
    const auto& c = context_.Content;
    for (size_t i = 0; i < c.size(); ++i)
      if (DecidesList(c[i].get())) m.At.emplace_back(static_cast<int32_t>(i), c[i].get());
    m.Count = c.size();
    m.Known = true;
    k = find();
  }
  return k;
}

bool TDvxRichEditorBase::FindCaretBullet(TBulletType* type, int32_t* index, int32_t* indent) const {
  TREElement* start = Caret.Element;
  int32_t i = IndexOfElement(start);
  if (i < 0) return false;
  // The nearest list mark before the caret decides: a list end, and the
  // caret is outside any list (also when it stands after the element that
  // follows the end); an item's bullet, and it is in that list. A caret
  // before a list end stands in the last item: its bullet decides.
  const bool beforeEnd = Is<TBulletEnd>(start) && Caret.CharIndex == 0;
  int32_t k = ListMarkAtOrBefore(i);
  while (beforeEnd && k >= 0 && listMarks_.At[static_cast<size_t>(k)].second->ListRole() != TREElement::TListRole::Item)
    --k;
  const auto* b = k >= 0 ? dynamic_cast<const TBulletElement*>(listMarks_.At[static_cast<size_t>(k)].second) : nullptr;
  if (VerifyListMarks) {
    // The walk back that the kept marks save.
    int32_t j = i;
    if (beforeEnd)
      while (j >= 0 && !Is<TBulletElement>(ElementAt(j))) --j;
    const TBulletElement* walked = nullptr;
    for (; j >= 0; --j) {
      TREElement* e = ElementAt(j);
      if (Is<TBulletEnd>(e)) break;
      if ((walked = dynamic_cast<TBulletElement*>(e))) break;
    }
    if (walked != b) {
      std::fprintf(stderr, "list marks differ from the elements before %d\n", i);
      std::abort();
    }
  }
  if (!b) return false;
  if (type) *type = b->Type;
  if (index) *index = b->Index;
  if (indent) *indent = b->Indent;
  return true;
}

int32_t TDvxRichEditorBase::LabelWidth(const TBulletElement& b) {
  // A label of text (a number in its format, a letter, an imported label
  // such as "(IV)") is as wide as that text drawn in its font; a glyph is
  // measured as the bullet font draws it, with the item's spacing.
  const bool text = b.Type == TBulletType::btNumber || b.Type == TBulletType::btChar || b.Type == TBulletType::btCustom;
  if (text && !measurer_) return 0;
  TFont f = b.Font;
  if (text && !b.BulletFont.empty()) f.Family = b.BulletFont;
  const UString label = text ? BulletLabelText(b) : BulletGlyph(b.Type);
  // Measured once for each look and text: numbering a long list again
  // measures only labels it has not met (a list's numbers after an item put
  // in or taken out are those its other items had).
  uint64_t key = 0xCBF29CE484222325ull;
  auto mix = [&key](uint64_t v) {
    key ^= v;
    key *= 0x100000001B3ull;
    key ^= key >> 29;
  };
  mix(reinterpret_cast<uintptr_t>(measurer_));
  mix(text ? 1 : 2);
  mix(std::bit_cast<uint32_t>(f.Size));
  mix(static_cast<uint64_t>(f.Style));
  mix(static_cast<uint64_t>(text ? 0 : b.Spacing));
  for (const UStringView part : {text ? f.Family.View() : UStringView(), UStringView(label)}) {
    mix(part.size());
    for (char16_t c : part) mix(c);
  }
  key |= 1;  // 0 marks an empty slot
  constexpr size_t kSlots = 1u << 14;
  if (labelWidths_.empty()) labelWidths_.resize(kSlots);
  auto& slot = labelWidths_[static_cast<size_t>(key ^ (key >> 32)) & (kSlots - 1)];
  if (slot.first != key) slot = {key, text ? MeasureText(f, label).Width : MeasureBullet(&b, label).Width};
  return slot.second;
}

void TDvxRichEditorBase::UpdateBulletList(TREElement* x) {
  // Numbers change down the whole list; the layout and the undo record take
  // in what changed of it: a label's number, width or column, an indent.
  using TRole = TREElement::TListRole;
  const int32_t xi = IndexOfElement(x);
  if (xi < 0) return;
  TListChanges changes{ElementCount(), -1, ElementCount(), -1};
  int32_t numberedFrom = -1;
  if (!NumberListOnFrom(xi, changes, numberedFrom)) {
    int32_t s = -1, stop = -1;
    for (int32_t i = x->ListRole() == TRole::End ? xi - 1 : xi; i >= 0; --i) {
      const TRole role = ElementAt(i)->ListRole();
      if (role == TRole::Start) {
        s = i;
        break;
      }
      if (role == TRole::End) {
        stop = i;
        break;
      }
    }
    const int32_t e = s < 0 ? -1 : ListEndAfter(std::max(xi, s + 1));
    if (s < 0)
      NumberItemsOutsideLists(stop + 1);
    else if (e < 0)
      NumberItemsOutsideLists(s + 1);  // a list left open to the document's end: its items are counted
    else
      NumberList(s, e, changes);
  } else if (VerifyListMarks) {
    VerifyNumberingFrom(xi, numberedFrom);
  }
  if (changes.MeasuredFrom < changes.MeasuredTo) ReportChangedIn(changes.MeasuredFrom, changes.MeasuredTo);
  for (int32_t i = changes.From; i < changes.To; ++i)
    if (i < changes.MeasuredFrom || i >= changes.MeasuredTo) NoteUndoChange(i, 0);
}

void TDvxRichEditorBase::VerifyNumberingFrom(int32_t xi, int32_t numberedFrom) {
  using TRole = TREElement::TListRole;
  // The numbering from the item before x's is the one the whole list
  // numbered again gives. Before it, the label widths and the column kept
  // by elements other than items are left as they were (a bullet put back
  // by Undo or read from a stream holds the default width, a line break
  // put in by a paste no column, until the list is numbered whole; the
  // layout and the paint read neither).
  int32_t s = xi;
  while (s >= 0 && ElementAt(s)->ListRole() != TRole::Start) --s;
  const int32_t e = s < 0 ? -1 : ListEndAfter(std::max(xi, s + 1));
  struct TState {
    int32_t Index, Width, Indent, BulletIndent;
    bool operator==(const TState&) const = default;
  };
  auto state = [&](bool all) {
    std::vector<TState> out;
    for (int32_t i = s; i >= 0 && i < e; ++i) {
      const TREElement* y = ElementAt(i);
      const auto* b = dynamic_cast<const TBulletElement*>(y);
      const bool after = all || i >= numberedFrom;
      out.push_back({b ? b->Index : 0, b && after ? b->Width : 0, y->Indent, b || after ? y->BulletIndent : 0});
    }
    return out;
  };
  const std::vector<TState> kept = state(false), held = state(true);
  TListChanges scratch{ElementCount(), -1, ElementCount(), -1};
  if (s >= 0 && e >= 0) NumberList(s, e, scratch);
  const std::vector<TState> again = state(false);
  // The list goes back to what the numbering from x left (the layout
  // and the undo record know of that alone).
  for (int32_t i = s; i >= 0 && i < e; ++i) {
    TREElement* y = ElementAt(i);
    const TState& h = held[static_cast<size_t>(i - s)];
    if (auto* b = dynamic_cast<TBulletElement*>(y)) {
      b->Index = h.Index;
      b->Width = h.Width;
    }
    y->Indent = h.Indent;
    y->BulletIndent = h.BulletIndent;
  }
  if (s < 0 || e < 0 || again != kept) {
    size_t k = 0;
    while (k < kept.size() && k < again.size() && kept[k] == again[k]) ++k;
    std::fprintf(stderr, "the list numbered from element %d differs from the list numbered again at element %d\n",
                 xi, s + static_cast<int32_t>(k));
    if (k < kept.size() && k < again.size())
      std::fprintf(stderr, "number %d/%d, width %d/%d, indent %d/%d, column %d/%d\n", kept[k].Index, again[k].Index,
                   kept[k].Width, again[k].Width, kept[k].Indent, again[k].Indent, kept[k].BulletIndent,
                   again[k].BulletIndent);
    std::abort();
  }
}

int32_t TDvxRichEditorBase::ListEndAfter(int32_t from) const {
  for (int32_t i = from; i < ElementCount(); ++i) {
    const TREElement::TListRole role = ElementAt(i)->ListRole();
    // A list started inside this one (a file's outline list around it)
    // numbers its own items: this one ends there.
    if (role == TREElement::TListRole::End || role == TREElement::TListRole::Start) return i;
  }
  return -1;
}

void TDvxRichEditorBase::TListChanges::Note(int32_t i, bool measured) {
  From = std::min(From, i);
  To = std::max(To, i + 1);
  if (!measured) return;
  MeasuredFrom = std::min(MeasuredFrom, i);
  MeasuredTo = std::max(MeasuredTo, i + 1);
}

int32_t TDvxRichEditorBase::NumberItem(int32_t i, int32_t n, TListChanges& changes) {
  auto* b = static_cast<TBulletElement*>(ElementAt(i));
  if (b->Index != n) {
    b->Index = n;
    changes.Note(i, false);
  }
  const int32_t w = LabelWidth(*b);
  if (b->Width != w) {
    b->Width = w;
    changes.Note(i, true);
  }
  return w;
}

void TDvxRichEditorBase::NumberList(int32_t s, int32_t e, TListChanges& changes) {
  using TRole = TREElement::TListRole;
  // After an edit, labels kept from a file count by level: from the
  // indent of the list's outermost items.
  std::optional<TLevelCount> count;
  if (countKeptLabels_) {
    int32_t outer = INT32_MAX;
    bool kept = false;
    for (int32_t i = s; i < e; ++i)
      if (const auto* b = dynamic_cast<const TBulletElement*>(ElementAt(i))) {
        outer = std::min(outer, b->Indent);
        kept = kept || b->Type == TBulletType::btCustom;
      }
    if (kept) count.emplace(outer);
  }
  int32_t n = 0, column = kBulletColumn, startIndent = 0;
  for (int32_t i = s; i < e; ++i) {
    TREElement* y = ElementAt(i);
    const TRole role = y->ListRole();
    if (role == TRole::Start) startIndent = static_cast<TBulletStart*>(y)->StartIndent;
    if (role == TRole::Item) {
      auto* b = static_cast<TBulletElement*>(y);
      const bool kept = b->Type == TBulletType::btCustom;
      if (count && kept) {
        UString label = count->Next(b->Indent, b->Bullet, true);
        if (label != b->Bullet) {
          b->Bullet = std::move(label);
          changes.Note(i, true);
        }
      }
      const int32_t w = NumberItem(i, n++, changes);
      if (count && !kept) count->Next(b->Indent, BulletLabelText(*b), false);
      if (w + 20 > kBulletColumn) column = w + 20;
    }
    if (y->Indent == 0) {
      y->Indent = column + startIndent;
      changes.Note(i, true);
    }
  }
  for (int32_t i = s; i < e; ++i) {
    TREElement* y = ElementAt(i);
    if (y->BulletIndent != column) {
      y->BulletIndent = column;
      changes.Note(i, false);
    }
  }
  // A label of text is drawn right-aligned before its item's text: where an
  // item (one read from a file) stands too near the margin for its label,
  // the whole list moves right until every label has its room.
  int32_t shortBy = 0;
  for (int32_t i = s; i < e; ++i) {
    TREElement* y = ElementAt(i);
    if (y->ListRole() != TRole::Item) continue;
    const auto* b = static_cast<const TBulletElement*>(y);
    if (b->Type >= TBulletType::btNumber) shortBy = std::max(shortBy, b->Width + kLabelRoom - b->Indent);
  }
  if (shortBy > 0) {
    for (int32_t i = s; i < e; ++i) ElementAt(i)->Indent += shortBy;
    changes.Note(s, true);
    changes.Note(e - 1, true);
  }
}

bool TDvxRichEditorBase::NumberListOnFrom(int32_t xi, TListChanges& changes, int32_t& from) {
  // The items before the one that holds x were numbered and measured by
  // the last numbering of the list, and the edit left them: the item
  // before x's item gives the count, the label column and the running
  // column on from it, and only the items from there to the list's end are
  // numbered. Where that is not known, the whole list is (false).
  using TRole = TREElement::TListRole;
  constexpr int32_t kNearWalk = 4096;
  int32_t b = ElementAt(xi)->ListRole() == TRole::End ? xi - 1 : xi;
  int32_t p = -1, items = 0;
  for (int32_t i = b, limit = std::max(b - kNearWalk, -1); i > limit; --i) {
    const TRole role = ElementAt(i)->ListRole();
    if (role == TRole::Start || role == TRole::End) return false;
    if (role == TRole::Item && ++items == 2) {
      p = i;
      break;
    }
  }
  if (p < 0) return false;
  auto* before = static_cast<TBulletElement*>(ElementAt(p));
  const int32_t column = before->BulletIndent;
  if (before->Width + 20 <= kBulletColumn || before->Width != LabelWidth(*before) || before->Indent == 0) return false;
  // The items before it count down to the list's first, each in the
  // column, with no list end between (an edit that joined two lists leaves
  // the second one's items counting from 0), and the list's start stands
  // just before its first item. The kept marks hold the items in order: a
  // short read of each, no walk over the elements.
  const int32_t k = ListMarkAtOrBefore(p);
  const auto& at = listMarks_.At;
  if (k < 0 || at[static_cast<size_t>(k)].first != p || before->Index < 0 || before->Index > k) return false;
  const int32_t first = k - before->Index;
  // A label kept from a file counts by level with the items about it: a
  // list that holds one is numbered whole (below, the items after p).
  if (countKeptLabels_ && before->Type == TBulletType::btCustom) return false;
  for (int32_t j = k - 1; j >= first; --j) {
    const TREElement* mark = at[static_cast<size_t>(j)].second;
    if (mark->ListRole() != TRole::Item || static_cast<const TBulletElement*>(mark)->Index != j - first ||
        mark->BulletIndent != column || mark->Indent == 0)
      return false;
    if (countKeptLabels_ && static_cast<const TBulletElement*>(mark)->Type == TBulletType::btCustom) return false;
  }
  // The elements from the start to the first item are in the column too.
  bool started = false;
  for (int32_t i = at[static_cast<size_t>(first)].first - 1, limit = i - 64; i >= 0 && i > limit && !started; --i) {
    const TREElement* y = ElementAt(i);
    const TRole role = y->ListRole();
    if (role == TRole::End || role == TRole::Item || y->Indent == 0 || y->BulletIndent != column) break;
    started = role == TRole::Start;
  }
  if (!started) return false;
  const int32_t e = ListEndAfter(p + 1);
  if (e < 0) return false;
  // The items from p on, numbered and measured as the whole list's
  // numbering numbers them; the column stays where it was unless the last
  // wide label moved it (then every element of the list moves).
  int32_t n = before->Index + 1, running = before->Width + 20;
  from = p;
  for (int32_t i = p + 1; i < e; ++i) {
    TREElement* y = ElementAt(i);
    if (y->Indent == 0) return false;
    if (y->ListRole() != TRole::Item) continue;
    if (countKeptLabels_ && static_cast<TBulletElement*>(y)->Type == TBulletType::btCustom) return false;
    const int32_t w = NumberItem(i, n++, changes);
    if (w + 20 > kBulletColumn) running = w + 20;
    // A label without room moves the whole list.
    if (static_cast<TBulletElement*>(y)->Type >= TBulletType::btNumber && w + kLabelRoom > y->Indent) return false;
  }
  if (running != column) return false;
  for (int32_t i = p + 1; i < e; ++i)
    if (TREElement* y = ElementAt(i); y->BulletIndent != column) {
      y->BulletIndent = column;
      changes.Note(i, false);
    }
  return true;
}

TDvxRichEditorBase::TListSpan TDvxRichEditorBase::CaretSpan() const {
  int32_t lo = ElementCount(), hi = -1;
  for (const TREElement* e : {Caret.Element, Selection.FromElement, Selection.ToElement})
    if (const int32_t i = IndexOfElement(e); i >= 0) {
      lo = std::min(lo, i);
      hi = std::max(hi, i);
    }
  if (hi < 0) return {-1, 0};  // none
  return {lo, ElementCount() - hi};
}

TDvxRichEditorBase::TListSpan TDvxRichEditorBase::WidenedListSpan(TListSpan span) const {
  // From the list mark before the span to the list end after it: the lists
  // an edit of the lists there can change. The kept marks find both
  // without a walk over the document.
  const int32_t count = ElementCount();
  if (span.From < 0 || count == 0) return {0, count};  // none: the span takes in nothing
  // An edit may have taken the elements the span stood on: it takes in one
  // element at least.
  int32_t lo = std::clamp(span.From, 0, count - 1), hi = std::clamp(count - span.FromEnd, lo, count - 1);
  if (const int32_t k = ListMarkAtOrBefore(lo); k >= 0) {
    lo = listMarks_.At[static_cast<size_t>(k)].first;
    // An item's list starts at the mark before its first item.
    while (lo > 0 && ElementAt(lo)->ListRole() != TREElement::TListRole::Start &&
           ElementAt(lo)->ListRole() != TREElement::TListRole::End)
      --lo;
  }
  const auto& at = listMarks_.At;
  for (size_t k = static_cast<size_t>(ListMarkAtOrBefore(hi) + 1); k < at.size(); ++k) {
    hi = std::max(hi, at[k].first);
    if (at[k].second->ListRole() == TREElement::TListRole::End) break;
  }
  // And the element after: Delete at the end takes it, an item after a
  // list's end among them.
  hi = std::min(hi + 1, count - 1);
  return {lo, count - hi};
}

void TDvxRichEditorBase::RenumberListsIn(const TListSpan& span) {
  const int32_t from = std::clamp(span.From, 0, ElementCount());
  const int32_t to = std::clamp(ElementCount() - span.FromEnd + 1, from, ElementCount());
  if (from >= ElementCount()) return;
  // Walks the kept marks from the span's first on: the items of a list
  // count from 0 after its start (or, outside any list, after a list's
  // end); a list whose numbers differ from that count is numbered again
  // from its first item in the walk. The elements before the span are as
  // the edit found them: the first item counts on from the item mark
  // before it. Past the span, the walk ends at the first item whose number
  // is right: the items after it are as they were.
  //
  // The numbers count every item of a list, and labels kept from a file
  // count by level: past the span, items nested deeper than the span's
  // go on the walk whatever their numbers (the items of the span's level
  // after them may be wrong), and a kept label has its list numbered.
  const bool counting = countKeptLabels_;
  countKeptLabels_ = true;
  struct TRestore {
    bool& flag;
    bool value;
    ~TRestore() { flag = value; }
  } restore{countKeptLabels_, counting};
  const auto& marks = listMarks_.At;
  const int32_t k0 = std::max(ListMarkAtOrBefore(from), 0);
  auto startedBetween = [this](int32_t after, int32_t at) {
    for (int32_t i = std::max(after + 1, at - 4096); i < at; ++i)
      if (ElementAt(i)->ListRole() == TREElement::TListRole::Start) return true;
    return false;
  };
  int32_t previous = -1, n = 0;
  if (k0 > 0 && k0 < static_cast<int32_t>(marks.size())) {
    const auto [at, mark] = marks[static_cast<size_t>(k0 - 1)];
    previous = at;
    if (mark->ListRole() == TREElement::TListRole::Item && !startedBetween(at, marks[static_cast<size_t>(k0)].first))
      n = static_cast<const TBulletElement*>(mark)->Index + 1;
  }
  TREElement* listFirst = nullptr;
  bool stale = false;
  int32_t spanIndent = INT32_MAX;  // the smallest indent of the span's items
  auto finish = [&] {
    if (listFirst && stale) UpdateBulletList(listFirst);
    listFirst = nullptr;
    stale = false;
    n = 0;
  };
  for (size_t j = static_cast<size_t>(k0); j < marks.size(); ++j) {
    const auto [at, mark] = marks[j];
    const bool past = at >= to;
    if (mark->ListRole() == TREElement::TListRole::End) {
      // Past the span too, the items after it count anew (an edit at the
      // span's end may have taken the item that stood after it).
      finish();
      previous = at;
      continue;
    }
    // A list started between the item before and this one numbers anew.
    // No list counts yet after a list's end, nor at the walk's first mark
    // (the count taken before the walk looked between it and the mark
    // before): there the items count from where they would all the same,
    // and the elements between, often pages of text between two lists, are
    // not looked at.
    if (listFirst && startedBetween(previous, at)) finish();
    if (!listFirst) listFirst = const_cast<TREElement*>(mark);
    const auto* item = static_cast<const TBulletElement*>(mark);
    if (item->Index != n || item->Type == TBulletType::btCustom) stale = true;
    // Past the span: with the number of an item of the span's level right
    // the items after it are as they were; a wrong one, or a kept label,
    // is numbered with the rest of its list.
    if (past && (item->Indent <= spanIndent || stale)) break;
    if (!past) spanIndent = std::min(spanIndent, item->Indent);
    ++n;
    previous = at;
  }
  finish();
}

void TDvxRichEditorBase::NumberItemsOutsideLists(int32_t from) {
  // Items after a list's end (or at the document's start) that no list
  // start holds, or of a list that no end closes, are drawn and saved with
  // their numbers all the same: they count from the first of them to the
  // next list mark.
  int32_t n = 0;
  for (int32_t i = std::max(from, 0); i < ElementCount(); ++i) {
    TREElement* el = ElementAt(i);
    const TREElement::TListRole role = el->ListRole();
    if (role == TREElement::TListRole::End || role == TREElement::TListRole::Start) break;
    if (role != TREElement::TListRole::Item) continue;
    auto* b = static_cast<TBulletElement*>(el);
    if (b->Index != n) {
      ReportChangedIn(i, i + 1);
      b->Index = n;
    }
    ++n;
  }
}

void TDvxRichEditorBase::RepairListBreaks(TREElement* x) {
  int32_t xi = IndexOfElement(x);
  if (xi < 0) return;
  int32_t s = xi;
  while (s >= 0 && ElementAt(s)->ListRole() != TREElement::TListRole::Start) --s;
  if (s < 0) return;
  for (int32_t i = s + 1; i < ElementCount(); ++i) {
    TREElement* el = ElementAt(i);
    if (el->ListRole() == TREElement::TListRole::End) break;
    if (el->ListRole() != TREElement::TListRole::Item) continue;
    TREElement* prev = ElementAt(i - 1);
    if (Is<TLineBreakElement>(prev) || Is<TBulletStart>(prev)) continue;
    auto br = std::make_unique<TLineBreakElement>();
    br->Indent = el->Indent;
    InsertElementBefore(el, std::move(br));
    ++i;
  }
}

}  // namespace richedit

namespace richedit {

namespace {

// Lays the document out once, when a list command is done: each mark it
// puts in or takes out would else lay out the document from there again.
class TListCommandLayout {
 public:
  explicit TListCommandLayout(TDvxRichEditorBase& editor) : editor_(editor) { editor_.BeginUpdate(); }
  ~TListCommandLayout() { editor_.EndUpdate(); }
  TListCommandLayout(const TListCommandLayout&) = delete;
  TListCommandLayout& operator=(const TListCommandLayout&) = delete;

 private:
  TDvxRichEditorBase& editor_;
};

void CopyLook(TREElement& to, const TREElement& from) {
  to.Font = from.Font;
  to.Alignment = from.Alignment;
  to.Color = from.Color;
  to.TextColor = from.TextColor;
}

}  // namespace

std::unique_ptr<TBulletElement> TDvxRichEditorBase::DefaultBullet(TBulletType type) {
  auto b = std::make_unique<TBulletElement>();
  b->Type = type;
  b->Font = Font;
  b->BulletFont = Font.Family;
  b->Indent = 24;
  b->Spacing = BulletSpacing;
  return b;
}

TBulletElement* TDvxRichEditorBase::FirstListBullet(TREElement* x) const {
  if (!x || Is<TBulletEnd>(x)) return nullptr;
  TBulletElement* nearest = nullptr;
  for (int32_t i = IndexOfElement(x); i >= 0; --i) {
    TREElement* e = ElementAt(i);
    if (Is<TBulletEnd>(e)) return nullptr;
    if (Is<TBulletStart>(e)) {
      if (nearest) return nearest;
      return dynamic_cast<TBulletElement*>(ElementAt(i + 1));
    }
    if (auto* b = dynamic_cast<TBulletElement*>(e)) nearest = b;
  }
  return nullptr;
}

TBulletType TDvxRichEditorBase::GetSelectionBullet() const {
  TBulletElement* b = FirstListBullet(Caret.Element);
  return b ? b->Type : TBulletType::btNone;
}

void TDvxRichEditorBase::ChangeBulletType(TBulletType type) {
  int32_t i = IndexOfElement(Caret.Element);
  while (i >= 0 && !Is<TBulletStart>(ElementAt(i))) --i;
  if (i < 0) return;
  for (++i; i < ElementCount() && !Is<TBulletEnd>(ElementAt(i)); ++i)
    if (auto* b = dynamic_cast<TBulletElement*>(ElementAt(i))) b->Type = type;
}

void TDvxRichEditorBase::SetSelectionBullets(TBulletType type, UStringView fontName) {
  // A reported edit that the undo record follows: the layout starts at the
  // new list, and the step is taken from what changed since the last, so
  // that the command costs by the paragraphs it is given, not by the
  // document.
  const TReportedEdit reported(*this);
  const TTrackedEdit tracked(*this);
  if (!CanModify()) return;
  PushUndo();
  const TListCommandLayout layout(*this);
  TBulletType current;
  const TListSpan span = ListSpanAround();
  // A selection that reaches past the caret's list makes its paragraphs
  // the new list's items below, whatever list holds the caret: a list
  // command changes no mark outside the paragraphs it is given.
  if (FindCaretBullet(&current, nullptr, nullptr) && SelectionInCaretList()) {
    // The caret's list changes in place, item by item.
    ReportWideChange();
    if (current == type) {
      if (HasSelection()) RemoveSelectedItems();
      else RemoveBullets();
    } else {
      ChangeBulletType(type);
      UpdateBulletList(Caret.Element);
    }
    RenumberListsIn(span);
    FormatChanged();
    Refresh();
    return;
  }
  const bool hadSelection = HasSelection();
  if (!hadSelection) {
    if (Caret.Element && !Is<TTextElement>(Caret.Element) && Caret.CharIndex == 1) {
      if (TREElement* n = NextElement(Caret.Element)) SetCaret(n, 0);
    }
    CaretToSelection();
  }
  std::vector<TREElement*> collected = CollectSelectionElements(TSelectionType::stLine);
  const bool appendNew =
      collected.empty() || (collected.size() == 1 && collected[0] == Caret.Element && !Is<TTextElement>(Caret.Element) &&
                            Caret.CharIndex == 1 && collected[0] == LastElement());
  TBulletElement* first = nullptr;
  TREElement *listStart = nullptr, *listEnd = nullptr;
  if (appendNew) {
    auto start = std::make_unique<TBulletStart>();
    start->Indent = 24;
    start->Font = Font;
    listStart = AppendElement(std::move(start));
    auto b = DefaultBullet(type);
    b->TextColor = FontColor;
    first = static_cast<TBulletElement*>(AppendElement(std::move(b)));
    auto end = std::make_unique<TBulletEnd>();
    end->Font = Font;
    TREElement* e = AppendElement(std::move(end));
    listEnd = e;
    SetCaret(e, 0);
    CaretToSelection();
  } else {
    // Take in the rest of the first paragraph, and the mark of the item it
    // was in, which the new mark replaces.
    for (TREElement* p = PreviousElement(collected.front()); p && (Is<TTextElement>(p) || IsGraphic(p));
         p = PreviousElement(p))
      collected.insert(collected.begin(), p);
    if (TREElement* p = PreviousElement(collected.front()); Is<TBulletElement>(p)) collected.insert(collected.begin(), p);
    // The paragraphs given and the elements next to them change: told as
    // one run before the marks go in and out, which then fall within it
    // (each apart would be a run of the undo record's own).
    if (const int32_t lo = IndexOfElement(collected.front()), hi = IndexOfElement(collected.back()); lo >= 0 && hi >= lo)
      ReportChangedIn(std::max(0, lo - 2), std::min(ElementCount(), hi + 3));
    // The marks of lists among the paragraphs go: the paragraphs become the
    // new list's items, and no list stays open inside it.
    std::vector<TREElement*> marks;
    std::erase_if(collected, [&marks](TREElement* e) {
      if (!Is<TBulletStart>(e) && !Is<TBulletEnd>(e) && !Is<TBulletElement>(e)) return false;
      marks.push_back(e);
      return true;
    });
    RemoveElements(marks);
    if (collected.empty()) {
      // Only list marks were taken: the items left about them count anew.
      RenumberListsIn(span);
      FormatChanged();
      Refresh();
      return;
    }
    TREElement* f = collected.front();
    const int32_t b = f->Indent + 24;
    auto start = std::make_unique<TBulletStart>();
    CopyLook(*start, *f);
    start->Indent = b;
    start->StartIndent = f->Indent;
    auto firstBullet = NewBullet(type, *f, fontName, b);
    for (TREElement* e : collected) {
      e->Indent = b;
      e->Alignment = f->Alignment;
    }
    for (size_t i = 1; i + 1 < collected.size();) {
      TREElement* e = collected[i];
      if (Is<TBulletStart>(e) || Is<TBulletEnd>(e) || Is<TBulletElement>(e)) {
        collected.erase(collected.begin() + static_cast<long>(i));
        RemoveElement(e);
      } else {
        ++i;
      }
    }
    // The list's start and first item's mark before the first paragraph,
    // an item's mark after each line break that ends a paragraph with text,
    // and the list's end after the last: all put in at once (each put in
    // apart moves every element after it, to the document's end).
    std::vector<TPlacedElement> placed;
    const int32_t from = IndexOfElement(f);
    placed.emplace_back(from, std::move(start));
    placed.emplace_back(from, std::move(firstBullet));
    for (size_t i = 1; i + 1 < collected.size(); ++i) {
      TREElement* e = collected[i];
      if (!Is<TLineBreakElement>(e) || Is<TLineBreakElement>(collected[i - 1])) continue;
      const int32_t at = IndexOfElement(e) + 1;
      TREElement* after = ElementAt(at);
      placed.emplace_back(at, NewBullet(type, after ? *after : *f, fontName, b));
    }
    auto end = std::make_unique<TBulletEnd>();
    CopyLook(*end, *f);
    placed.emplace_back(IndexOfElement(collected.back()) + 1, std::move(end));
    TREElement* st = placed.front().second.get();
    TREElement* en = placed.back().second.get();
    first = static_cast<TBulletElement*>(placed[1].second.get());
    const int32_t count = ElementCount();
    InsertElementsBefore(std::move(placed));
    if (ElementCount() == count) st = en = first = nullptr;  // refused: none went in
    Selection.SetFromElement(st);
    Selection.SetFromChar(0);
    Selection.SetToElement(en);
    Selection.SetToChar(1);
    CloseListsAround(st, en);
    listStart = st;
    listEnd = en;
  }
  // The paragraphs given took the new list's indent and alignment in
  // place, and the runs at the selection's ends were cut: the new list and
  // the elements next to it changed.
  if (const int32_t lo = IndexOfElement(listStart), hi = IndexOfElement(listEnd); lo >= 0 && hi >= lo)
    ReportChangedIn(std::max(0, lo - 2), std::min(ElementCount(), hi + 3));
  UpdateBulletList(first);
  RenumberListsIn(span);
  if (!hadSelection) CaretToSelection();
  FormatChanged();
  Refresh();
}

bool TDvxRichEditorBase::SelectionInCaretList() const {
  if (!HasSelection()) return true;
  const int32_t c = IndexOfElement(Caret.Element);
  if (c < 0) return false;
  auto isMark = [this](int32_t i) { return Is<TBulletStart>(ElementAt(i)) || Is<TBulletEnd>(ElementAt(i)); };
  // A caret before a list end stands in the list's last item.
  int32_t s = Is<TBulletEnd>(Caret.Element) && Caret.CharIndex == 0 ? c - 1 : c;
  while (s >= 0 && !isMark(s)) --s;
  int32_t e = c;
  while (e < ElementCount() && !isMark(e)) ++e;
  if (e < ElementCount() && Is<TBulletStart>(ElementAt(e))) --e;  // a list started inside ends it
  const int32_t from = IndexOfElement(Selection.FromElement), to = IndexOfElement(Selection.ToElement);
  const bool toAfterEnd = to == e && Is<TBulletEnd>(ElementAt(e)) && Selection.ToChar > 0;
  return from > s && to <= e && !toAfterEnd;
}

void TDvxRichEditorBase::RemoveSelectedItems() {
  const int32_t start = SelStart(), length = SelLength();
  int32_t from = IndexOfElement(Selection.FromElement);
  const int32_t to = IndexOfElement(Selection.ToElement);
  // The item the selection starts in, and the items after it up to its end.
  while (from > 0 && !Is<TBulletElement>(ElementAt(from)) && !Is<TBulletStart>(ElementAt(from))) --from;
  std::vector<TBulletElement*> items;
  for (int32_t i = std::max(from, 0); i <= to && i < ElementCount(); ++i)
    if (auto* b = dynamic_cast<TBulletElement*>(ElementAt(i))) items.push_back(b);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    SetCaret(*it, 0);
    CaretToSelection();
    RemoveBullets();
  }
  SetSelStart(start);
  SetSelLength(length);
}

void TDvxRichEditorBase::CloseListsAround(TREElement* start, TREElement* end) {
  // The list mark nearest before the new list, and after it.
  auto markFrom = [this](int32_t i, int32_t step) -> TREElement* {
    for (; i >= 0 && i < ElementCount(); i += step)
      if (TREElement* e = ElementAt(i); Is<TBulletStart>(e) || Is<TBulletEnd>(e)) return e;
    return nullptr;
  };
  // A list that was open where the new one starts ends before it; one left
  // without items goes.
  const int32_t s = IndexOfElement(start);
  if (TREElement* before = markFrom(s - 1, -1); Is<TBulletStart>(before)) {
    if (before == ElementAt(s - 1)) {
      RemoveElement(before);
    } else {
      auto close = std::make_unique<TBulletEnd>();
      CopyLook(*close, *before);
      UpdateBulletList(InsertElementBefore(start, std::move(close)));
    }
  }
  // Items of a list that was open where the new one ends are a list of
  // their own after it, numbered from their own start.
  const int32_t e = IndexOfElement(end);
  if (TREElement* after = markFrom(e + 1, 1); Is<TBulletEnd>(after)) {
    int32_t k = e + 1;
    while (IsLineBreak(ElementAt(k))) ++k;
    TREElement* next = ElementAt(k);
    bool items = false;
    for (int32_t i = k, to = IndexOfElement(after); i < to && !items; ++i) items = Is<TBulletElement>(ElementAt(i));
    if (!items) {
      RemoveElement(after);
    } else if (next) {
      auto open = std::make_unique<TBulletStart>();
      CopyLook(*open, *next);
      open->Indent = 24;
      open->StartIndent = std::max(0, next->Indent - next->BulletIndent);
      UpdateBulletList(InsertElementBefore(next, std::move(open)));
    }
  }
}

TBulletElement* TDvxRichEditorBase::InsertBullet(TBulletType type) {
  std::vector<TREElement*> collected = CollectSelectionElements(TSelectionType::stDefault);
  auto b = DefaultBullet(type);
  TBulletElement* bullet;
  if (collected.empty()) {
    auto start = std::make_unique<TBulletStart>();
    start->Indent = 24;
    AppendElement(std::move(start));
    bullet = static_cast<TBulletElement*>(AppendElement(std::move(b)));
    AppendElement(std::make_unique<TBulletEnd>());
  } else {
    TREElement* last = collected.back();
    TREElement* st = InsertElementBefore(collected.front(), std::make_unique<TBulletStart>());
    bullet = static_cast<TBulletElement*>(InsertElementAt(IndexOfElement(st) + 1, std::move(b)));
    InsertElementAfter(last, std::make_unique<TBulletEnd>());
  }
  SetCaret(bullet, 1);
  Refresh();
  return bullet;
}

void TDvxRichEditorBase::RemoveSelectionBullets() {
  // As Numbering: reported, and followed by the undo record.
  const TReportedEdit reported(*this);
  const TTrackedEdit tracked(*this);
  const TListCommandLayout layout(*this);
  const TListSpan span = ListSpanAround();
  RemoveBullets();
  RenumberListsIn(span);
}

void TDvxRichEditorBase::RemoveBullets() {
  const int32_t c = IndexOfElement(Caret.Element);
  if (c < 0) {
    ReportWideChange();
    return;
  }
  if (HasSelection()) {
    int32_t s = c, e = c;
    while (s >= 0 && !Is<TBulletStart>(ElementAt(s))) --s;
    while (e < ElementCount() && !Is<TBulletEnd>(ElementAt(e))) ++e;
    if (s < 0 || e >= ElementCount() || e < s) return;
    auto* st = static_cast<TBulletStart*>(ElementAt(s));
    const int32_t d = std::max(0, st->Indent - st->BulletIndent);
    std::vector<TREElement*> markers;
    for (int32_t i = s; i <= e; ++i) {
      TREElement* el = ElementAt(i);
      el->Indent = d;
      if (Is<TBulletStart>(el) || Is<TBulletEnd>(el) || Is<TBulletElement>(el)) markers.push_back(el);
    }
    ReportChangedIn(s, e + 1);
    RemoveElements(markers);
    return;
  }
  // One item leaves its list, which is cut in two about it.
  ReportWideChange();
  int32_t pi = c;
  while (pi >= 0 && !Is<TBulletElement>(ElementAt(pi)) && !Is<TBulletEnd>(ElementAt(pi))) --pi;
  if (pi < 0 || !Is<TBulletElement>(ElementAt(pi))) return;
  TREElement* p = ElementAt(pi);
  int32_t ni = c + 1;
  while (ni < ElementCount() && !Is<TBulletElement>(ElementAt(ni)) && !Is<TBulletEnd>(ElementAt(ni))) ++ni;
  if (ni >= ElementCount()) return;
  for (int32_t i = pi + 1; i < ni; ++i) {
    TREElement* el = ElementAt(i);
    if (el->Indent >= 24) el->Indent = std::max(0, el->Indent - 24);
  }
  if (Caret.Element == p) SetCaret(NextElement(p), 0);
  TREElement* next = ElementAt(ni);
  if (Is<TBulletEnd>(next)) {
    // The last item leaves the list: the list end takes the bullet's place.
    std::unique_ptr<TREElement> end = TakeElement(next);
    int32_t at = IndexOfElement(p);
    RemoveElement(p);
    TREElement* en = end.get();
    context_.Content.insert(context_.Content.begin() + at, std::move(end));
    ListMarksInserted(at, 1);
    if (Is<TBulletStart>(ElementAt(at - 1))) {
      RemoveElement(ElementAt(at - 1));
      RemoveElement(en);
    } else {
      UpdateBulletList(en);
    }
  } else {
    auto end = std::make_unique<TBulletEnd>();
    CopyLook(*end, *Caret.Element);
    end->Indent = 24;
    int32_t at = IndexOfElement(p);
    RemoveElement(p);
    InsertElementAt(at, std::move(end));
    auto start = std::make_unique<TBulletStart>();
    CopyLook(*start, *next);
    start->Indent = 24;
    start->StartIndent = next->Indent;
    InsertElementAt(IndexOfElement(next), std::move(start));
    // Both halves number from their own start.
    UpdateBulletList(ElementAt(at));
    UpdateBulletList(next);
  }
  CaretToSelection();
}

void TDvxRichEditorBase::SetSelectionIndent(int32_t delta) {
  PushUndo();
  std::vector<TREElement*> collected = CollectSelectionElements(TSelectionType::stLine);
  if (!collected.empty()) {
    TREElement* before = PreviousElement(collected.front());
    if (Is<TBulletElement>(before)) {
      collected.insert(collected.begin(), before);
      TREElement* start = PreviousElement(before);
      if (Is<TBulletStart>(start)) collected.insert(collected.begin(), start);
    }
  }
  bool changed = false;
  for (TREElement* e : collected) {
    if (auto* st = dynamic_cast<TBulletStart*>(e)) st->StartIndent = std::max(0, st->StartIndent + delta);
    if (Is<TBulletEnd>(e)) continue;
    const int32_t indent = std::max(e->BulletIndent, e->Indent + delta);
    changed = changed || indent != e->Indent;
    e->Indent = indent;
  }
  if (changed) FormatChanged();
  UpdateScrollRange();
  Refresh();
}

bool TDvxRichEditorBase::CanUnindent() {
  // A query: the selection is looked at in order but left as it is (the
  // format bar asks while the editor is still moving the selection's ends).
  const TSelection s = OrderedSelection();
  int32_t i = IndexOfElement(s.FromElement);
  if (i < 0) return false;
  for (; i < ElementCount(); ++i) {
    if (ElementAt(i)->Indent > 0) return true;
    if (ElementAt(i) == s.ToElement) break;
  }
  return false;
}

}  // namespace richedit
