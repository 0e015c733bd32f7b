#include "richedit/DocumentState.h"

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace richedit {

int32_t TMemoState::FontSize() const {
  int64_t r = plat::Round(DefaultFont.Size);
  return r == 0 ? 8 : static_cast<int32_t>(r);
}

void TMemoState::WriteProperties(TPropertyWriter& w) const {
  w.String("Author", Author);
  w.Ident("Producer", Producer == TRTEProducer::pFMX ? "pFMX" : "pVCL");
  w.String("Comments", Comments);
  w.String("FontName", DefaultFont.Family);
  w.Integer("FontSize", FontSize());
  w.Styles("FontStyle", DefaultFont.Style);
  w.Integer("TextColorC", static_cast<int32_t>(TextColorC));
  w.Integer("ColorC", static_cast<int32_t>(ColorC));
  w.String("LastModifiedBy", LastModifiedBy);
  w.Integer("Caret", Caret);
  w.Integer("CaretIndex", CaretIndex);
  w.Integer("SelectionFrom", SelectionFrom);
  w.Integer("SelectionFromIndex", SelectionFromIndex);
  w.Integer("SelectionTo", SelectionTo);
  w.Integer("SelectionToIndex", SelectionToIndex);
  w.Integer("Version", Version);
  w.String("Tags", Tags);
  w.Integer("Top", Top);
  w.Integer("Left", Left);
}

bool TMemoState::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  if (n == "author") Author = ValueAsString(v);
  else if (n == "producer") {
    const std::string& id = ValueAsIdent(v);
    if (plat::SameText(plat::FromAscii(id), u"pFMX")) Producer = TRTEProducer::pFMX;
    else if (plat::SameText(plat::FromAscii(id), u"pVCL")) Producer = TRTEProducer::pVCL;
    else throw plat::EReadError(plat::kInvalidPropertyValue);
  } else if (n == "comments") Comments = ValueAsString(v);
  else if (n == "fontname") DefaultFont.Family = ValueAsString(v);
  else if (n == "fontsize") DefaultFont.Size = static_cast<float>(ValueAsInteger(v));
  else if (n == "fontstyle") DefaultFont.Style = ValueAsStyles(v);
  else if (n == "textcolorc") TextColorC = StoredColor(static_cast<uint32_t>(ValueAsInteger(v)));
  else if (n == "colorc") ColorC = StoredColor(static_cast<uint32_t>(ValueAsInteger(v)));
  else if (n == "lastmodifiedby") LastModifiedBy = ValueAsString(v);
  else if (n == "caret") Caret = ValueAsInteger(v);
  else if (n == "caretindex") CaretIndex = ValueAsInteger(v);
  else if (n == "selectionfrom") SelectionFrom = ValueAsInteger(v);
  else if (n == "selectionfromindex") SelectionFromIndex = ValueAsInteger(v);
  else if (n == "selectionto") SelectionTo = ValueAsInteger(v);
  else if (n == "selectiontoindex") SelectionToIndex = ValueAsInteger(v);
  else if (n == "version") Version = ValueAsInteger(v);
  else if (n == "tags") Tags = ValueAsString(v);
  else if (n == "top") Top = ValueAsInteger(v);
  else if (n == "left") Left = ValueAsInteger(v);
  else return false;
  return true;
}

bool TContext::Equal(const TContext& other) const {
  if (Content.size() != other.Content.size()) return false;
  for (size_t i = 0; i < Content.size(); ++i) {
    const TREElement& a = *Content[i];
    const TREElement& b = *other.Content[i];
    if (!b.Equal(a) || a.Text != b.Text) return false;
  }
  return true;
}

bool TUndoStep::Holds(const TREElement& kept, const TREElement& element) {
  if (element.BulletIndent == kept.BulletIndent) return element.SameState(kept);
  const std::unique_ptr<TREElement> same = kept.Copy();
  same->BulletIndent = element.BulletIndent;
  return element.SameState(*same);
}

bool TUndoStep::Equal(const TContext& document) const {
  if (Count != document.Content.size()) return false;
  size_t i = 0;
  for (const auto& run : Runs)
    for (const auto& kept : *run)
      if (!Holds(*kept, *document.Content[i++])) return false;
  return true;
}

bool TUndoStep::Equal(const TUndoStep& other) const { return Count == other.Count && SameHead(other) == Count; }

size_t TUndoStep::SameHead(const TUndoStep& other) const {
  // Two places, each a run and a copy in it; where both stand at the start
  // of the same run, the run is passed whole.
  size_t ra = 0, ia = 0, rb = 0, ib = 0, same = 0;
  while (ra < Runs.size() && rb < other.Runs.size()) {
    if (ia == 0 && ib == 0 && Runs[ra] == other.Runs[rb]) {
      same += Runs[ra]->size();
      ++ra;
      ++rb;
      continue;
    }
    const TKeptElement& a = (*Runs[ra])[ia];
    const TKeptElement& b = (*other.Runs[rb])[ib];
    if (!(a == b) && !Holds(*a, *b)) break;
    ++same;
    if (++ia == Runs[ra]->size()) ++ra, ia = 0;
    if (++ib == other.Runs[rb]->size()) ++rb, ib = 0;
  }
  return same;
}

size_t TUndoStep::SameTail(const TUndoStep& other, size_t most) const {
  // The same from the end: the runs not passed yet, and how many copies of
  // the last of them are left (0 where none of it was compared yet).
  size_t ra = Runs.size(), ia = 0, rb = other.Runs.size(), ib = 0, same = 0;
  while (same < most && ra > 0 && rb > 0) {
    const TRun& x = *Runs[ra - 1];
    const TRun& y = *other.Runs[rb - 1];
    if (ia == 0 && ib == 0 && &x == &y && x.size() <= most - same) {
      same += x.size();
      --ra;
      --rb;
      continue;
    }
    if (ia == 0) ia = x.size();
    if (ib == 0) ib = y.size();
    if (ia == 0 || ib == 0) {
      // An empty run, passed.
      if (ia == 0) --ra;
      if (ib == 0) --rb;
      continue;
    }
    const TKeptElement& a = x[ia - 1];
    const TKeptElement& b = y[ib - 1];
    if (!(a == b) && !Holds(*a, *b)) break;
    ++same;
    if (--ia == 0) --ra;
    if (--ib == 0) --rb;
  }
  return same;
}

namespace {

// The element with the letters, indent and list column of another: what
// differs between the two then is what a comparison of their state finds.
// (A list start's indent goes with the indent its list started at.)
std::unique_ptr<TREElement> WithLettersOf(const TREElement& e, const TREElement& like, bool indent) {
  std::unique_ptr<TREElement> c = e.Copy();
  c->Text = like.Text;
  c->BulletIndent = like.BulletIndent;
  if (indent) {
    c->Indent = like.Indent;
    auto* start = dynamic_cast<TBulletStart*>(c.get());
    if (const auto* other = dynamic_cast<const TBulletStart*>(&like); start && other)
      start->StartIndent = other->StartIndent;
  }
  return c;
}

// One thing a stretch of elements shows: an element, or neighbouring runs
// of one look with their letters joined.
struct TShownPiece {
  size_t At;
  const TREElement* Element;
  UString Text;
};

// A line break that is no rule (a rule is drawn wherever it stands).
bool IsParagraphEnd(const TREElement* e) { return IsLineBreak(e) && !Is<TLineElement>(e); }

// Whether e writes no alignment or font of its own after the element
// before it: the saves write them where they change, a paragraph end's too.
bool InLookOf(const TREElement& e, const TREElement& before) {
  return e.Alignment == before.Alignment && e.Font.Family == before.Font.Family && e.FontSize() == before.FontSize();
}

// A line break that ends the document after a line's text starts no line
// that shows, nor one after which only list ends follow (the last item's
// break before its list's end at the document's end); a text save ends its
// last line either way. (After an empty line, or anywhere else, a paragraph
// end is a line of the text a save writes, whatever the layout draws.)
bool DrawsNothing(const TUndoStep::TElementAt& at, size_t count, size_t i) {
  const TREElement* e = at(i);
  if (!IsParagraphEnd(e)) return false;
  const TREElement* before = i > 0 ? at(i - 1) : nullptr;
  if (!Is<TTabElement>(before) && !(Is<TTextElement>(before) && !before->Text.empty())) return false;
  if (e->Indent != before->Indent || !InLookOf(*e, *before)) return false;
  size_t j = i + 1;
  while (j < count && Is<TBulletEnd>(at(j))) ++j;
  return j == count;
}

// Whether the element at i stands outside every list (a list's end comes
// after the last item before it), as far as some thousands of elements
// back tell (further, it counts as in a list).
bool OutsideLists(const TUndoStep::TElementAt& at, size_t i) {
  constexpr size_t kLook = 4096;
  using TRole = TREElement::TListRole;
  for (size_t k = i; k > 0 && i - k < kLook; --k) {
    const TRole role = at(k - 1)->ListRole();
    if (role == TRole::End) return true;
    if (role == TRole::Item) return false;
  }
  return i < kLook;
}

// A list start after a line's text, in its alignment, that a list's end
// follows at once, within a list, then an item of the start's font and
// alignment (which size and align the line it starts): the end ends the line
// either way, and the start places nothing there (no save writes a start
// within a list). It shows as it would just after that end, where it
// starts the item's line and the item places it: the two stand in that
// order when compared.
bool EmptyStartWithinList(const TUndoStep::TElementAt& at, size_t count, size_t i) {
  if (i == 0 || i + 2 >= count || !Is<TBulletStart>(at(i)) || !Is<TTextElement>(at(i - 1)) ||
      !Is<TBulletEnd>(at(i + 1)) || !Is<TBulletElement>(at(i + 2)))
    return false;
  const TREElement *start = at(i), *item = at(i + 2);
  return start->Font == item->Font && start->Alignment == at(i - 1)->Alignment &&
         start->Alignment == item->Alignment && !OutsideLists(at, i);
}

// A paragraph end after a line's text, or one that makes an empty line,
// places nothing with its indent: the saves write that indent after the
// paragraph's end, where the next line's first run, or its first item
// outside a list, writes its own. Where the end's indent is that of the
// element before or after it, and it writes no alignment or font of its
// own (it would write them after its indent, or without one), they write
// the same.
bool IndentPlacesNothing(const TUndoStep::TElementAt& at, size_t count, size_t i) {
  const TREElement* e = at(i);
  if (!IsParagraphEnd(e) || i == 0) return false;
  const TREElement* before = at(i - 1);
  if ((!Is<TTextElement>(before) && !IsParagraphEnd(before)) || !InLookOf(*e, *before)) return false;
  size_t k = i + 1;
  if (k + 1 < count && Is<TBulletStart>(at(k)) && Is<TBulletElement>(at(k + 1))) ++k;
  if (k >= count) return false;
  const TREElement* after = at(k);
  if (!Is<TTextElement>(after) && !(Is<TBulletElement>(after) && OutsideLists(at, i))) return false;
  return e->Indent == before->Indent || e->Indent == after->Indent;
}

std::vector<TShownPiece> ShownPieces(const TUndoStep::TElementAt& at, size_t count, size_t from, size_t to) {
  std::vector<TShownPiece> pieces;
  for (size_t i = from; i < to; ++i) {
    const TREElement* e = at(i);
    if (DrawsNothing(at, count, i)) continue;
    if (Is<TTextElement>(e) && !pieces.empty() && Is<TTextElement>(pieces.back().Element) &&
        pieces.back().Element->SameState(*WithLettersOf(*e, *pieces.back().Element, false))) {
      pieces.back().Text += e->Text;
      continue;
    }
    pieces.push_back({i, e, e->Text});
  }
  return pieces;
}

}  // namespace

bool TUndoStep::LooksAlike(const TElementAt& a, size_t aCount, size_t aFrom, size_t aTo, const TElementAt& b,
                           size_t bCount, size_t bFrom, size_t bTo) {
  // The letters of the pieces in a row are those of the elements: where
  // they differ (a key typed), no piece need be made.
  auto letters = [](const TElementAt& at, size_t count, size_t from, size_t to) {
    UString text;
    for (size_t i = from; i < to; ++i)
      if (!DrawsNothing(at, count, i)) text += at(i)->Text;
    return text;
  };
  if (letters(a, aCount, aFrom, aTo) != letters(b, bCount, bFrom, bTo)) return false;
  // The pieces, an empty list start within a list after the end that
  // follows it.
  auto shown = [](const TElementAt& at, size_t count, size_t from, size_t to) {
    std::vector<TShownPiece> pieces = ShownPieces(at, count, from, to);
    for (size_t k = 0; k + 1 < pieces.size(); ++k)
      if (pieces[k + 1].At == pieces[k].At + 1 && EmptyStartWithinList(at, count, pieces[k].At)) {
        std::swap(pieces[k], pieces[k + 1]);
        ++k;
      }
    return pieces;
  };
  const std::vector<TShownPiece> x = shown(a, aCount, aFrom, aTo), y = shown(b, bCount, bFrom, bTo);
  if (x.size() != y.size()) return false;
  for (size_t k = 0; k < x.size(); ++k) {
    const TShownPiece &p = x[k], &q = y[k];
    if (p.Text != q.Text) return false;
    // A list start that an item follows stands where the item does: the
    // item's indent places the line, and no save writes the start's; nor
    // do they an empty one's within a list.
    auto placesNothing = [](const TElementAt& at, size_t count, size_t i) {
      return (i + 1 < count && Is<TBulletElement>(at(i + 1))) || EmptyStartWithinList(at, count, i);
    };
    const bool startBeforeItem = Is<TBulletStart>(p.Element) && Is<TBulletStart>(q.Element) &&
                                 placesNothing(a, aCount, p.At) && placesNothing(b, bCount, q.At);
    const bool breakAfterText = IndentPlacesNothing(a, aCount, p.At) && IndentPlacesNothing(b, bCount, q.At);
    if (!p.Element->SameState(*WithLettersOf(*q.Element, *p.Element, startBeforeItem || breakAfterText)))
      return false;
  }
  return true;
}

void TContext::Clear() {
  Caret.Element = nullptr;
  Selection.FromElement = nullptr;
  Selection.ToElement = nullptr;
  Content.clear();
}

}  // namespace richedit
