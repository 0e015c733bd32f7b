// List primitives, notifications and the operations that add content.
#include "richedit/DvxRichEditorBase.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Math.h"

namespace richedit {

namespace {

// How far either way of a place where an element was found the next search
// looks before it looks elsewhere.
constexpr size_t kHintReach = 64;
// An element found further than this from the place found before it is
// looked for first where it was found (see IndexOfElement).
constexpr size_t kFarWalk = 4096;

// A graphic, named picture or emoticon of a given display size; the name is
// the graphic's ID or the picture's Name.
template <typename T>
std::unique_ptr<T> SizedGraphic(int32_t width, int32_t height, UStringView name) {
  auto g = std::make_unique<T>();
  g->Width = width;
  g->Height = height;
  // Graphic elements keep the name as their ID; named pictures and emoticons keep it as their
  // Name.
  if constexpr (std::is_same_v<T, TGraphicElement>) g->ID = UString(name);
  else g->Name = UString(name);
  return g;
}

}  // namespace

TDvxRichEditorBase::TDvxRichEditorBase() {
  // Each change of the selection reaches DoSelectionChanged, which tells OnSelectionChanged and
  // then OnToolBarUpdate.
  Selection.OnChange = [this] { DoSelectionChanged(); };
  // A new caret index repaints (the caret moves or goes).
  Caret.OnChange = [this] { Refresh(); };
}

TDvxRichEditorBase::~TDvxRichEditorBase() {
  // The loop walks a copy of the list, so a listener that takes itself out of freeNotifications_
  // inside EditorRemoved does not disturb the iteration.
  for (IEditorFreeNotification* n : std::vector(freeNotifications_)) n->EditorRemoved(this);
}

// ------------------------------------------------------------ notifications

bool TDvxRichEditorBase::CanModify() {
  // A change the undo record does not follow may come.
  if (trackedEdits_ == 0) LoseUndoTracking();
  // As shown, the answer is always true, after OnModified has been told; the callers' early
  // returns on false are never taken here.
  if (OnModified) OnModified();
  return true;
}

void TDvxRichEditorBase::DoChange() {
  // The count goes up on every change, even when OnChange is suspended, so RepaintIfModified still
  // sees the edit.
  ++modificationCount_;
  if (trackedEdits_ == 0) LoseUndoTracking();
  // suspendChange_ silences only the OnChange event; the count and the undo check above still run.
  if (OnChange && !suspendChange_) OnChange();
}

void TDvxRichEditorBase::DoMergeField(const UString& mergeName, UString& mergeValue, bool& doMerge) {
  // With no handler set, mergeValue and doMerge keep whatever the caller passed in.
  if (FOnMergeField) FOnMergeField(*this, mergeName, mergeValue, doMerge);
}

void TDvxRichEditorBase::RepaintIfModified() {
  // Several changes between two calls give one repaint: three DoChange calls followed by one call
  // here repaint the whole editor once.
  if (modificationCount_ == repaintedModification_) return;
  repaintedModification_ = modificationCount_;
  RepaintWhole();
}

// Only colours, page size, tab size and bullet spacing are copied; the content, caret and
// selection stay as they are.
void TDvxRichEditorBase::Assign(const TDvxRichEditorBase& source) {
  HighlightColor = source.HighlightColor;
  HighlightTextColor = source.HighlightTextColor;
  SelectionColor = source.SelectionColor;
  SelectionTextColor = source.SelectionTextColor;
  URLColor = source.URLColor;
  PageWidth = source.PageWidth;
  PageHeight = source.PageHeight;
  TabSize = source.TabSize;
  BulletSpacing = source.BulletSpacing;
}

void TDvxRichEditorBase::DoCaretChanged() {
  if (OnCaretChanged) OnCaretChanged();
  if (OnToolBarUpdate) OnToolBarUpdate();
}

void TDvxRichEditorBase::DoSelectionChanged() {
  if (OnSelectionChanged) OnSelectionChanged();
  if (OnToolBarUpdate) OnToolBarUpdate();
}

void TDvxRichEditorBase::EndUpdate() {
  // Begin and end calls nest, so only the outermost EndUpdate recomputes the scroll range; an
  // extra EndUpdate at zero does nothing and the count never goes negative.
  if (updateCount_ > 0 && --updateCount_ == 0) UpdateScrollRange();
}

// ------------------------------------------------------------ list primitives

int32_t TDvxRichEditorBase::IndexOfElement(const TREElement* e) const {
  // A null element is never in the list.
  if (!e) return -1;
  const auto& c = context_.Content;
  const size_t n = c.size();
  constexpr size_t kNone = SIZE_MAX;
  // Outwards from a hint, one step each way, from step `from` to `to`.
  auto around = [&](size_t hint, size_t from, size_t to) {
    // A hint past the end is clamped to n, so the walk then runs only backwards from the end.
    hint = std::min(hint, n);
    // The walk stops once both sides leave the list: with hint 10 and n 12, step 0 checks c[10],
    // step 1 checks c[11] and c[9], and step 2 checks only c[8].
    for (size_t k = from; k <= to && (k <= hint || hint + k < n); ++k) {
      if (hint + k < n && c[hint + k].get() == e) return hint + k;
      // The k > 0 test keeps the hint itself from being compared twice at step 0.
      if (k > 0 && k <= hint && c[hint - k].get() == e) return hint - k;
    }
    return kNone;
  };
  // An element near one found lately is found in a few steps in a long
  // document. An edit asks about a few places that may stand far apart:
  // the caret (at its start and at its end, where it may have moved), the
  // selection's ends and what it changes. An element found far from the
  // place found before it is looked for first where it was found then (a
  // caret left far from the selection a program set is asked for at every
  // edit), and the places where the edit works stay the hints; any other
  // near those places, the latest first; and only then by the walk out
  // from the latest.
  auto& far = farFound_;
  // farFound_ holds (element, index) pairs, kept with the most recently used first.
  auto known = std::find_if(far.begin(), far.end(), [e](const auto& f) { return f.first == e; });
  // A remembered element is looked for only within kHintReach of its old index; if it has moved
  // further away, the general search below finds it.
  size_t at = known != far.end() ? around(known->second, 0, kHintReach) : kNone;
  if (at != kNone) {
    // Moving the entry to the front keeps the list ordered by last use, and the stored index is
    // refreshed to where the element now stands.
    std::rotate(far.begin(), known, known + 1);
    far.front().second = at;
    return static_cast<int32_t>(at);
  }
  auto& hints = indexHints_;
  // Each hint is tried in order, latest first, and only within kHintReach of it.
  for (size_t k = 0; at == kNone && k < hints.size(); ++k) at = around(hints[k], 0, kHintReach);
  // Only then does the search widen from the latest hint, beginning one step past the ring already
  // searched, until the whole list is covered. indexHints_ must hold at least one place for this.
  if (at == kNone) at = around(hints[0], kHintReach + 1, n);
  // An element not in the content list gives -1.
  if (at == kNone) return -1;
  // One found far from the latest place is kept first, a new one in place
  // of the one met longest ago. (The walks of a few paragraphs an edit
  // makes about its own place leave those kept as they are.)
  if (known != far.end() || std::max(at, hints[0]) - std::min(at, hints[0]) > kFarWalk) {
    // A new entry overwrites the last, least recently used slot, and is then rotated to the front.
    if (known == far.end()) known = far.end() - 1;
    std::rotate(far.begin(), known, known + 1);
    far.front() = {e, at};
  }
  NoteIndexHint(at);
  return static_cast<int32_t>(at);
}

void TDvxRichEditorBase::NoteIndexHint(size_t at) const {
  // First among the places; the one near it that it stands for, or else
  // the one found longest ago, leaves.
  auto& hints = indexHints_;
  // The first hint within kHintReach of the new place is the one it replaces; if none is that
  // close, the last (oldest) hint is dropped.
  auto near = std::find_if(hints.begin(), hints.end(),
                           [at](size_t h) { return std::max(h, at) - std::min(h, at) <= kHintReach; });
  if (near == hints.end()) near = hints.end() - 1;
  // Example: hints [100, 900, 3000] and at = 920; 900 is near, so 100 slides into its slot and the
  // list becomes [920, 100, 3000]. The number of hints never changes.
  std::move_backward(hints.begin(), near, near + 1);
  hints.front() = at;
}

TDvxRichEditorBase::TReportedEdit::TReportedEdit(TDvxRichEditorBase& editor) : editor_(editor) {
  // Reports nest: only the outermost one resets the report, and inner ones join the range it is
  // already building.
  if (editor_.reportingEdits_++ > 0) return;
  editor_.editReport_.Wide = false;
  // With reportingEdits_ now above zero and Wide cleared, RestartEditReport makes the report Known
  // and its range empty.
  editor_.RestartEditReport();
  TEditReport& r = editor_.editReport_;
  // Changes made inside BeginUpdate, or while the layout is stale, are not tracked as a range.
  r.Known = r.Known && editor_.updateCount_ == 0 && editor_.LayoutIsCurrent();
  // The caret's starting index is shifted by later insertions and removals so that it stays
  // comparable with the final content.
  r.CaretAtStart = r.Known ? editor_.IndexOfElement(editor_.Caret.Element) : -1;
}

TDvxRichEditorBase::TReportedEdit::~TReportedEdit() {
  // Only the outermost report closes the record, and it leaves it unknown until the next one
  // opens.
  if (--editor_.reportingEdits_ > 0) return;
  editor_.editReport_.Known = false;
  editor_.editReport_.Wide = false;
}

void TDvxRichEditorBase::RestartEditReport() {
  editReport_.Known = reportingEdits_ > 0 && !editReport_.Wide;
  // From set past To marks an empty range: From = count and To = -1.
  editReport_.From = ElementCount();
  editReport_.To = -1;
  editReport_.Delta = 0;
}

void TDvxRichEditorBase::ReportInsertedAt(int32_t index) {
  // The undo record hears of every insertion, whether or not the range is tracked.
  NoteUndoChange(index, 1);
  TEditReport& r = editReport_;
  if (!r.Known) return;
  // Example: a range [3,5) and an insertion at 4 move To to 6, giving [3,6); an insertion at 8
  // gives [3,9), because the range also takes in the gap between.
  if (r.From > r.To) {
    r.From = index;
    r.To = index + 1;
  } else {
    r.From = std::min(r.From, index);
    r.To = std::max(r.To >= index ? r.To + 1 : r.To, index + 1);
  }
  // A caret at the inserted index or after it moves one place on, with its element.
  if (r.CaretAtStart >= index) ++r.CaretAtStart;
  ++r.Delta;
}

void TDvxRichEditorBase::ReportRemovedAt(int32_t index) {
  NoteUndoChange(index, -1);
  TEditReport& r = editReport_;
  if (!r.Known) return;
  if (r.From > r.To) {
    // A removal into an empty range leaves From equal to To, which later reports treat as an
    // existing range.
    r.From = r.To = index;
  } else {
    r.From = std::min(r.From, index);
    // Example: [3,6) with a removal at 4 shrinks to [3,5); a removal beyond To leaves a range that
    // reaches up to that index.
    r.To = std::max(r.To > index ? r.To - 1 : r.To, index);
  }
  // A caret exactly at the removed index stays there; only a caret after it moves back.
  if (r.CaretAtStart > index) --r.CaretAtStart;
  --r.Delta;
}

void TDvxRichEditorBase::ReportChangedIn(int32_t from, int32_t to) {
  // An empty or reversed span is ignored.
  if (from >= to) return;
  // Each changed element is noted for undo with a size change of zero.
  for (int32_t i = from; i < to; ++i) NoteUndoChange(i, 0);
  TEditReport& r = editReport_;
  if (!r.Known) return;
  const bool none = r.From > r.To;
  r.From = none ? from : std::min(r.From, from);
  r.To = none ? to : std::max(r.To, to);
}

TREElement* TDvxRichEditorBase::ElementAt(int32_t i) const {
  // Indexes outside the list give null instead of failing.
  if (i < 0 || i >= ElementCount()) return nullptr;
  return context_.Content[static_cast<size_t>(i)].get();
}

TREElement* TDvxRichEditorBase::NextElement(const TREElement* e) const {
  int32_t i = IndexOfElement(e);
  // An unknown or null element also gives the first element.
  return ElementAt(i + 1);  // -1 + 1: the first element
}

TREElement* TDvxRichEditorBase::PreviousElement(const TREElement* e) const {
  int32_t i = IndexOfElement(e);
  // The first element, and any element not found, have no predecessor.
  return i > 0 ? ElementAt(i - 1) : nullptr;
}

TREElement* TDvxRichEditorBase::AppendElement(std::unique_ptr<TREElement> e) {
  // When e is null or the change is refused, nothing is added and the element is destroyed along
  // with the argument.
  if (!e || !CanModify()) return nullptr;
  // Reported, so that the layout after it starts from the last paragraph:
  // a program that fills a document element by element would else have
  // every element compared at each one.
  const TReportedEdit reported(*this);
  Modified = true;
  TREElement* raw = e.get();
  // The report comes before push_back, using the old count, which is the new element's index.
  ReportInsertedAt(ElementCount());
  context_.Content.push_back(std::move(e));
  ListMarksInserted(ElementCount() - 1, 1);
  lastElement_ = raw;
  Relayout();
  // The first element added to an empty editor also receives the caret.
  if (!Caret.Element) EnsureCaret();
  DoChange();
  return raw;
}

TREElement* TDvxRichEditorBase::InsertElementAt(int32_t index, std::unique_ptr<TREElement> e) {
  if (!e || !CanModify()) return nullptr;
  TREElement* raw = e.get();
  auto& c = context_.Content;
  // A negative index puts the element first, and an index past the end appends it; the report uses
  // the clamped place.
  if (index < 0) index = 0;
  ReportInsertedAt(std::min(index, ElementCount()));
  if (index >= ElementCount()) c.push_back(std::move(e));
  else c.insert(c.begin() + index, std::move(e));
  // The count has already gone up, so an append marks the new last place: with 3 elements and
  // index 10, the mark goes at 3.
  ListMarksInserted(std::min(index, ElementCount() - 1), 1);
  lastElement_ = raw;
  DoChange();
  Modified = true;
  Relayout();
  return raw;
}

void TDvxRichEditorBase::InsertElementsAt(int32_t index, std::vector<std::unique_ptr<TREElement>> elements) {
  if (elements.empty() || !CanModify()) return;
  auto& c = context_.Content;
  // Every element is reported at the place it will hold, index + k, and a single insert moves the
  // tail of the list only once.
  index = std::clamp(index, 0, ElementCount());
  for (size_t k = 0; k < elements.size(); ++k) ReportInsertedAt(index + static_cast<int32_t>(k));
  lastElement_ = elements.back().get();
  c.insert(c.begin() + index, std::make_move_iterator(elements.begin()), std::make_move_iterator(elements.end()));
  ListMarksInserted(index, static_cast<int32_t>(elements.size()));
  DoChange();
  Modified = true;
  Relayout();
}

void TDvxRichEditorBase::InsertElementsBefore(std::vector<TPlacedElement> elements) {
  if (elements.empty() || !CanModify()) return;
  auto& c = context_.Content;
  // Each pair gives a place in the list as it was before this call, together with the element that
  // goes in before that place.
  const size_t n = c.size(), count = elements.size();
  // Where each stands once all are in: the k-th is k places further on.
  std::vector<int32_t> places(count);
  for (size_t k = 0; k < count; ++k) {
    // Places are clamped so that they never decrease and never pass the old end; a place lower
    // than the one before it is raised to match.
    const int32_t at = std::clamp(elements[k].first, k > 0 ? elements[k - 1].first : 0, static_cast<int32_t>(n));
    elements[k].first = at;
    // Example: n = 5 and places [1, 1, 4] give final indexes [1, 2, 6].
    places[k] = at + static_cast<int32_t>(k);
    ReportInsertedAt(places[k]);
  }
  // From the end: each element after a place moves on by the ones put in
  // before it, once.
  c.resize(n + count);
  size_t from = n, to = n + count;
  for (size_t k = count; k-- > 0;) {
    const auto at = static_cast<size_t>(elements[k].first);
    while (from > at) c[--to] = std::move(c[--from]);
    c[--to] = std::move(elements[k].second);
  }
  ListMarksInsertedAt(places);
  // The last placed element becomes lastElement_.
  lastElement_ = c[static_cast<size_t>(places.back())].get();
  DoChange();
  Modified = true;
  Relayout();
}

TREElement* TDvxRichEditorBase::InsertElementAfter(const TREElement* after, std::unique_ptr<TREElement> e) {
  if (!after) {
    // Without a neighbour, the element takes the editor's font and goes at the end.
    e->Font = Font;
    return InsertElementAt(ElementCount(), std::move(e));
  }
  e->Font = after->Font;
  // An element that is not found gives -1 + 1, which puts the new one first.
  return InsertElementAt(IndexOfElement(after) + 1, std::move(e));
}

TREElement* TDvxRichEditorBase::InsertElementBefore(const TREElement* before, std::unique_ptr<TREElement> e) {
  if (!before) {
    e->Font = Font;
    return InsertElementAt(0, std::move(e));
  }
  e->Font = before->Font;
  // An unknown neighbour gives -1, which is clamped so the element goes first.
  return InsertElementAt(std::max(0, IndexOfElement(before)), std::move(e));
}

std::unique_ptr<TREElement> TDvxRichEditorBase::TakeElement(const TREElement* e) {
  auto& c = context_.Content;
  int32_t i = IndexOfElement(e);
  // An element not found, or null, is not taken, and the result is null.
  if (i < 0) return nullptr;
  std::unique_ptr<TREElement> owned = std::move(c[static_cast<size_t>(i)]);
  c.erase(c.begin() + i);
  // Taking out a list item changes the shape of the lists, which listShape_ counts.
  if (owned->ListRole() != TREElement::TListRole::None) ++listShape_;
  ListMarksRemoved(i, 1);
  ReportRemovedAt(i);
  // Pointers to the taken element are cleared so that they cannot dangle once the caller frees it.
  if (Selected == e) Selected = nullptr;
  if (lastElement_ == e) lastElement_ = nullptr;
  ForgetElement(e);
  return owned;
}

std::vector<std::unique_ptr<TREElement>> TDvxRichEditorBase::TakeElements(int32_t from, int32_t count) {
  auto& c = context_.Content;
  from = std::clamp(from, 0, ElementCount());
  // The range is clamped to the list: from 8 with a count of 5 in a 10-element list takes 2
  // elements.
  count = std::clamp(count, 0, ElementCount() - from);
  const auto first = c.begin() + from, last = first + count;
  std::vector<std::unique_ptr<TREElement>> owned(std::make_move_iterator(first), std::make_move_iterator(last));
  c.erase(first, last);
  for (const auto& e : owned)
    if (e->ListRole() != TREElement::TListRole::None) {
      // One list item is enough to mark the shape as changed, so the count goes up at most once
      // per call.
      ++listShape_;
      break;
    }
  ListMarksRemoved(from, count);
  // Each removal moves the next element down to from, so every report uses the same index.
  for (int32_t k = 0; k < count; ++k) ReportRemovedAt(from);
  for (const auto& e : owned) {
    if (Selected == e.get()) Selected = nullptr;
    if (lastElement_ == e.get()) lastElement_ = nullptr;
    ForgetElement(e.get());
  }
  return owned;
}

void TDvxRichEditorBase::SetCaret(TREElement* e, int32_t index) {
  // The element is not checked against the content; the caller must pass one that belongs to it,
  // or null.
  Caret.Element = e;
  Caret.SetCharIndex(index);
  DoCaretChanged();
}

void TDvxRichEditorBase::EnsureCaret() {
  // An empty document leaves no caret and no selection.
  if (IsEmpty()) {
    Caret.Element = nullptr;
    Caret.SetCharIndex(0);
    Selection.SetFromElement(nullptr);
    Selection.SetToElement(nullptr);
    return;
  }
  // An existing caret is kept; only a missing one is put at the start of the first element, with
  // the selection collapsed onto it.
  if (!Caret.Element) {
    Caret.EOL = false;
    SetCaret(FirstElement(), 0);
    CaretToSelection();
  }
}

void TDvxRichEditorBase::CaretToSelection() {
  Selection.SetFromElement(Caret.Element);
  Selection.SetToElement(Caret.Element);
  Selection.SetFromChar(Caret.CharIndex);
  Selection.SetToChar(Caret.CharIndex);
}

bool TDvxRichEditorBase::HasSelection() const {
  if (!Selection.FromElement || !Selection.ToElement) return false;
  // Both ends must be set, and ends that fall on the same element and character select nothing.
  return Selection.FromElement != Selection.ToElement || Selection.FromChar != Selection.ToChar;
}

void TDvxRichEditorBase::NormalizeSelection() {
  // Elements not found give -1 and therefore count as earliest. After the swap, From comes before
  // To in document order.
  int32_t a = IndexOfElement(Selection.FromElement), b = IndexOfElement(Selection.ToElement);
  if (a > b || (a == b && Selection.FromChar > Selection.ToChar)) {
    TREElement* fe = Selection.FromElement;
    int32_t fc = Selection.FromChar;
    Selection.SetFromElement(Selection.ToElement);
    Selection.SetFromChar(Selection.ToChar);
    Selection.SetToElement(fe);
    Selection.SetToChar(fc);
  }
}

// ------------------------------------------------------------ appending

TREElement* TDvxRichEditorBase::AddText(UStringView value) { return AddText(value, FontColor); }

TREElement* TDvxRichEditorBase::AddText(UStringView value, plat::TAlphaColor color) {
  auto r = std::make_unique<TTextElement>();
  r->Text = UString(value);
  r->Alignment = CurrentAlignment;
  r->TextColor = color;
  r->Font = Font;
  r->Baseline = CurrentBaseline;
  // A background colour is given only after the typing attributes have changed; otherwise the run
  // keeps its default.
  if (TypingAttributesChanged) r->Color = Color;
  return AppendElement(std::move(r));
}

TREElement* TDvxRichEditorBase::AddText(UStringView value, TAlignment alignment) {
  auto r = std::make_unique<TTextElement>();
  r->Text = UString(value);
  // This form sets the alignment but leaves text colour and background at the run's defaults.
  r->Alignment = alignment;
  r->Font = Font;
  r->Baseline = CurrentBaseline;
  return AppendElement(std::move(r));
}

TREElement* TDvxRichEditorBase::AddText(UStringView value, plat::TAlphaColor color, plat::TAlphaColor bkColor) {
  auto r = std::make_unique<TTextElement>();
  r->Text = UString(value);
  r->Alignment = CurrentAlignment;
  r->TextColor = color;
  r->Color = bkColor;
  r->Font = Font;
  r->Baseline = CurrentBaseline;
  return AppendElement(std::move(r));
}

TREElement* TDvxRichEditorBase::AddText(UStringView value, const TFont& font) {
  auto r = std::make_unique<TTextElement>();
  r->Text = UString(value);
  r->Alignment = CurrentAlignment;
  r->Font = font;
  r->Baseline = CurrentBaseline;
  return AppendElement(std::move(r));
}

TREElement* TDvxRichEditorBase::AddText(UStringView value, int32_t fontSize, UStringView fontName, TFontStyles style,
                                        TAlignment alignment) {
  auto r = std::make_unique<TTextElement>();
  r->Text = UString(value);
  // The font is built only from the arguments; the editor's baseline and colours are not applied.
  r->Font.Family = UString(fontName);
  r->Font.Size = static_cast<float>(fontSize);
  r->Font.Style = style;
  r->Alignment = alignment;
  return AppendElement(std::move(r));
}

TREElement* TDvxRichEditorBase::AddHyperlink(UStringView value, UStringView url) {
  auto r = std::make_unique<TTextElement>();
  r->Text = UString(value);
  r->SetURL(UString(url));
  r->Font = Font;
  TREElement* e = AppendElement(std::move(r));
  Refresh();
  return e;
}

TREElement* TDvxRichEditorBase::AddLine(plat::TAlphaColor color, int32_t width, TPenStyle style) {
  auto l = std::make_unique<TLineElement>();
  l->Color = color;
  l->Width = width;
  l->Style = style;
  TREElement* e = AppendElement(std::move(l));
  Refresh();
  return e;
}

TREElement* TDvxRichEditorBase::AddLineBreak() {
  auto b = std::make_unique<TLineBreakElement>();
  b->Font = Font;
  return AppendElement(std::move(b));
}

TREElement* TDvxRichEditorBase::AddTab() { return AppendElement(std::make_unique<TTabElement>()); }

TREElement* TDvxRichEditorBase::AddBullet(TBulletType type) {
  // The line break comes first so the bullet starts a line of its own; the bullet is what gets
  // returned.
  AddLineBreak();
  auto b = std::make_unique<TBulletElement>();
  b->Type = type;
  b->Font = Font;
  b->BulletFont = Font.Family;
  b->Spacing = BulletSpacing;
  return AppendElement(std::move(b));
}

TREElement* TDvxRichEditorBase::AddImage(const std::filesystem::path& fileName, int32_t width, int32_t height) {
  plat::TBitmap b;
  // The picture is read into a local bitmap and then added like any other bitmap.
  b.LoadFromFile(fileName);
  return AddImage(b, width, height);
}

TREElement* TDvxRichEditorBase::AddImage(const plat::TBitmap& picture, int32_t width, int32_t height) {
  auto p = std::make_unique<TPictureElement>();
  p->Font = Font;
  p->SetPicture(picture);
  p->SetPictureWidth(width);
  p->SetPictureHeight(height);
  return AppendElement(std::move(p));
}

TREElement* TDvxRichEditorBase::AddGraphic(int32_t width, int32_t height, UStringView id) {
  return AppendElement(SizedGraphic<TGraphicElement>(width, height, id));
}

TREElement* TDvxRichEditorBase::AddNamedPicture(int32_t width, int32_t height, UStringView name) {
  return AppendElement(SizedGraphic<TNamedPictureElement>(width, height, name));
}

TREElement* TDvxRichEditorBase::AddEmoticonPicture(int32_t width, int32_t height, UStringView name) {
  return AppendElement(SizedGraphic<TEmoticonPictureElement>(width, height, name));
}

TREElement* TDvxRichEditorBase::AddElementOfClass(const TREElement& prototype) {
  if (!CanModify()) return nullptr;
  Modified = true;
  // The new element comes from the prototype's Create and takes its font from the current last
  // element, or from the editor's font when the document is empty.
  auto e = prototype.Create();
  TREElement* before = LastElement();
  e->Font = before ? before->Font : Font;
  TREElement* raw = e.get();
  context_.Content.push_back(std::move(e));
  ListMarksInserted(ElementCount() - 1, 1);
  lastElement_ = raw;
  Relayout();
  return raw;
}

void TDvxRichEditorBase::AddMultiLineText(UStringView value) {
  UString s;
  for (char16_t c : value) {
    // A line feed is dropped and a carriage return ends the line, so "\r\n" gives one break and a
    // bare "\n" gives none.
    if (c == u'\n') continue;
    if (c == u'\r') {
      if (!s.empty()) AddText(s);
      AddLineBreak();
      s.clear();
    } else if (c == u'\t') {
      if (!s.empty()) AddText(s);
      s.clear();
      if (WantTab) AddTab();
      else AddText(u" ");
    } else {
      s += c;
    }
  }
  if (!s.empty()) AddText(s);
  Relayout();
  Refresh();
}

// ------------------------------------------------------------ inserting

TREElement* TDvxRichEditorBase::InsertElementAtCaret(std::unique_ptr<TREElement> e) {
  TREElement* c = Caret.Element;
  TREElement* raw = e.get();
  const bool isRun = Is<TTextElement>(raw);
  auto textLen = [&] { return raw->TextLength(); };
  // Where the caret stands on what was put in: after its text, or after a
  // picture or other graphic, so that what is typed next follows it.
  auto atEnd = [&] { return IsGraphic(raw) ? 1 : textLen(); };
  // With no caret, the element is appended and the caret goes after it: after its text for a run,
  // otherwise at 1.
  if (!c) {
    e->Font = Font;
    if (!AppendElement(std::move(e))) return nullptr;
    SetCaret(raw, isRun ? textLen() : 1);
  } else if (auto* r = dynamic_cast<TTextElement*>(c); r && Caret.CharIndex > 0) {
    // The caret index is clamped to the text length, so a caret past the end cuts off nothing.
    const size_t at = std::min<size_t>(static_cast<size_t>(Caret.CharIndex), r->Text.size());
    UString rest = r->Text.substr(at);
    r->Text.erase(at);
    e->Font = r->Font;
    if (!InsertElementAt(IndexOfElement(r) + 1, std::move(e))) {
      // If the insertion is refused, the cut-off text is put back and the run is unchanged.
      r->Text += rest;
      return nullptr;
    }
    SetCaret(raw, atEnd());
    // Example: "hello" with the caret at 2 becomes "he", the new element, then a copy holding
    // "llo", with the caret at the start of the copy.
    if (!rest.empty()) {
      auto copy = r->Copy();
      copy->Text = rest;
      TREElement* cp = InsertElementAt(IndexOfElement(raw) + 1, std::move(copy));
      SetCaret(cp, 0);
      lastElement_ = nullptr;
    }
  } else if (Is<TTextElement>(c)) {
    // A caret at character 0 of a run puts the element before the run.
    if (!InsertElementAt(IndexOfElement(c), std::move(e))) return nullptr;
    SetCaret(raw, atEnd());
  } else if (IsGraphic(c)) {
    // On a graphic, character 0 means before it, so the element goes in front and the caret stays
    // where it was; any other index means after it.
    if (Caret.CharIndex == 0) {
      if (!InsertElementAt(IndexOfElement(c), std::move(e))) return nullptr;
    } else {
      if (!InsertElementAt(IndexOfElement(c) + 1, std::move(e))) return nullptr;
      SetCaret(raw, IsGraphic(raw) ? 1 : 0);
    }
  } else if (Is<TLineBreakElement>(c) || Is<TBulletElement>(c) || Is<TBulletStart>(c) || Is<TBulletEnd>(c) ||
             Is<TTabElement>(c)) {
    // Line breaks, bullets, bullet markers and tabs follow the same rule: index 0 puts the element
    // before, anything else after.
    int32_t at = IndexOfElement(c) + (Caret.CharIndex == 0 ? 0 : 1);
    if (!InsertElementAt(at, std::move(e))) return nullptr;
    SetCaret(raw, atEnd());
  } else {
    // Any other kind of element at the caret receives nothing, and e is destroyed.
    return nullptr;
  }
  // The selection is collapsed onto the caret's new place.
  CaretToSelection();
  Refresh();
  return raw;
}

std::unique_ptr<TTextElement> TDvxRichEditorBase::NewRun(UStringView text) {
  auto r = std::make_unique<TTextElement>();
  r->Alignment = CurrentAlignment;
  r->Text = UString(text);
  r->TextColor = FontColor;
  // The editor background is given only when it differs from LastRTFColor.
  if (Color != LastRTFColor) r->Color = Color;
  r->Font = Font;
  // A pending sub- or superscript applies to what is typed next.
  r->Baseline = CurrentBaseline;
  return r;
}

TREElement* TDvxRichEditorBase::InsertText(UStringView value) {
  std::vector<UString> words;
  // Text goes in as one piece unless automatic URL detection is on and IsURLText accepts the whole
  // value.
  if (URLAuto == TURLAuto::uOff || !IsURLText(value)) {
    words.emplace_back(value);
  } else {
    size_t i = 0;
    while (i < value.size()) {
      size_t sp = value.find(u' ', i);
      if (sp == UStringView::npos) {
        words.emplace_back(value.substr(i));
        break;
      }
      // Each piece keeps the spaces that follow it: "a b  c" splits into "a ", "b  " and "c".
      size_t end = sp;
      while (end < value.size() && value[end] == u' ') ++end;
      words.emplace_back(value.substr(i, end - i));
      i = end;
    }
  }
  TREElement* last = nullptr;
  for (const UString& w : words) {
    TREElement* a = Caret.Element;
    // When the caret is on a line break, the font is taken from the element before the break.
    if (Is<TLineBreakElement>(a)) a = PreviousElement(a);
    auto run = NewRun(w);
    // A piece gets a link only when the text was split and that piece passes IsURLText on its own.
    if (words.size() > 1 && IsURLText(w)) run->SetURL(w);
    TREElement* r = InsertElementAtCaret(std::move(run));
    // A refused piece is skipped; the result is the last piece that was inserted, or null if there
    // was none.
    if (!r) continue;
    // A new run carries on its neighbour's font unless the typing attributes have changed.
    if (Is<TTextElement>(a) && !TypingAttributesChanged) {
      r->Font = a->Font;
    } else {
      r->Font.Style = Font.Style;
      int64_t size = plat::Round(Font.Size);
      // The size is rounded, and a size that rounds to 0 (0.4, say) becomes 8.
      r->Font.Size = static_cast<float>(size == 0 ? 8 : size);
      r->Font.Family = Font.Family;
      r->FontCharset = 0;
    }
    last = r;
  }
  return last;
}

TREElement* TDvxRichEditorBase::InsertText(int32_t index, UStringView value) {
  auto r = std::make_unique<TTextElement>();
  r->Text = UString(value);
  r->Font = Font;
  r->TextColor = FontColor;
  // The caret does not move, and the index is clamped as in InsertElementAt.
  return InsertElementAt(index, std::move(r));
}

TREElement* TDvxRichEditorBase::InsertMultiLineText(UStringView value) {
  // Reported as typing is, so the layout starts from the paste, not from the top.
  const TReportedEdit reported(*this);
  const TTrackedEdit tracked(*this);
  // One layout pass for the whole paste, the placeholder's included.
  BeginUpdate();
  // An empty run placed at the caret fixes where the paste goes, splitting a run if the caret is
  // inside one.
  TREElement* placeholder = InsertText(u"");
  if (!placeholder) {
    EndUpdate();
    return nullptr;
  }
  const int32_t at = IndexOfElement(placeholder);
  // The new elements are made first and go in before the placeholder in one
  // step: one by one, each line would move the rest of a long document.
  std::vector<std::unique_ptr<TREElement>> made;
  auto addText = [&](UStringView text) {
    auto r = std::make_unique<TTextElement>();
    r->Text = UString(text);
    r->Font = Font;
    r->TextColor = FontColor;
    made.push_back(std::move(r));
  };
  UString s;
  bool lineEnd = false;
  for (char16_t c : value) {
    if (c == u'\t') {
      if (!s.empty()) addText(s);
      if (WantTab) made.push_back(std::make_unique<TTabElement>());
      else addText(u" ");
      s.clear();
    } else if (c == u'\r' || c == u'\n') {
      // A line-end character right after another one is skipped: "\r\n" gives one break,
      // "\r\n\r\n" gives two, and "\n\n" gives only one.
      if (lineEnd) {
        lineEnd = false;
        continue;
      }
      lineEnd = true;
      if (!s.empty()) addText(s);
      s.clear();
      made.push_back(std::make_unique<TLineBreakElement>());
    } else {
      s += c;
      lineEnd = false;
    }
  }
  // The trailing text is added even when it is empty, so made is never empty and back() is valid.
  addText(s);
  TREElement* result = made.back().get();
  InsertElementsAt(at, std::move(made));
  // The placeholder goes only after the batch is in, so the index at stays correct for
  // InsertElementsAt.
  TakeElement(placeholder);
  // The caret ends after the final piece of text, which is empty when the paste ends with a line
  // end.
  SetCaret(result, static_cast<int32_t>(s.size()));
  CaretToSelection();
  TypingAttributesChanged = false;
  // Closing the update before Relayout lets the layout pass run once, for the whole paste.
  EndUpdate();
  Relayout();
  DoChange();
  return result;
}

TREElement* TDvxRichEditorBase::InsertLineBreak() {
  TREElement* e = InsertElementAtCaret(std::make_unique<TLineBreakElement>());
  // The caret is set to character 0 of the new break, replacing the place InsertElementAtCaret
  // gave it.
  Caret.SetCharIndex(0);
  return e;
}

TREElement* TDvxRichEditorBase::InsertTab(int32_t index) {
  auto t = std::make_unique<TTabElement>();
  TREElement* raw = t.get();
  auto& c = context_.Content;
  // No check, report, change event or layout happens here; an index outside the list appends the
  // tab.
  if (index < 0 || index >= ElementCount()) c.push_back(std::move(t));
  else c.insert(c.begin() + index, std::move(t));
  // All list marks are discarded, since every index after the tab has moved.
  ForgetListMarks();
  return raw;
}

TREElement* TDvxRichEditorBase::InsertTab() {
  if (!CanModify()) return nullptr;
  PushUndoIfArmed();
  Modified = true;
  // A selection is deleted first, so the tab replaces it.
  if (HasSelection()) DeleteSelection();
  auto tab = std::make_unique<TTabElement>();
  TREElement* raw = tab.get();
  TREElement* c = Caret.Element;
  int32_t at;
  if (!c) {
    tab->Font = Font;
    at = ElementCount();
  } else if (auto* r = dynamic_cast<TTextElement*>(c)) {
    tab->Font = r->Font;
    const int32_t len = static_cast<int32_t>(r->Text.size());
    // A caret at the end of a run puts the tab after it, and a caret at the start puts it before.
    if (Caret.CharIndex >= len) {
      at = IndexOfElement(r) + 1;
    } else if (Caret.CharIndex <= 0) {
      at = IndexOfElement(r);
    } else {
      // A caret in the middle splits the run: a copy keeps the head and goes before it, and the
      // run keeps the tail. "hello" with the caret at 2 becomes "he", tab, "llo".
      auto before = r->Copy();
      before->Text = r->Text.substr(0, static_cast<size_t>(Caret.CharIndex));
      r->Text.erase(0, static_cast<size_t>(Caret.CharIndex));
      InsertElementAt(IndexOfElement(r), std::move(before));
      at = IndexOfElement(r);
    }
  } else {
    tab->Font = c->Font;
    at = IndexOfElement(c) + (Caret.CharIndex == 0 ? 0 : 1);
  }
  InsertElementAt(at, std::move(tab));
  // The caret goes after the tab.
  SetCaret(raw, 1);
  Refresh();
  return raw;
}

std::unique_ptr<TPictureElement> TDvxRichEditorBase::PictureAtCaret() {
  if (HasSelection()) DeleteSelection();
  auto p = std::make_unique<TPictureElement>();
  // The picture takes its font, text colour and indent from the element at the caret, so it
  // matches the surrounding text.
  if (TREElement* c = Caret.Element) {
    p->Font = c->Font;
    p->TextColor = c->TextColor;
    p->Indent = c->Indent;
  } else {
    p->Font = Font;
    p->TextColor = FontColor;
  }
  return p;
}

TREElement* TDvxRichEditorBase::InsertImage(const std::filesystem::path& fileName, int32_t width, int32_t height) {
  plat::TBitmap b;
  b.LoadFromFile(fileName);
  return InsertImage(b, width, height);
}

TREElement* TDvxRichEditorBase::InsertImage(const plat::TBitmap& picture, int32_t width, int32_t height) {
  // A picture put in is one undo step, as typed text is: Undo takes it out,
  // and what was left to redo before it is dropped.
  PushUndo();
  auto p = PictureAtCaret();
  p->SetPicture(picture);
  // The picture is first fitted to the client area; an explicit size replaces that only when both
  // dimensions are positive.
  p->FitToPage(ClientWidth, ClientHeight);
  if (width > 0 && height > 0) {
    p->SetPictureWidth(width);
    p->SetPictureHeight(height);
  }
  TREElement* inserted = InsertElementAtCaret(std::move(p));
  // What is typed next is a step of its own, as after any other command.
  undoArmed_ = true;
  return inserted;
}

TREElement* TDvxRichEditorBase::InsertImage(plat::TStream& stream) {
  plat::TBitmap b;
  b.LoadFromStream(stream);
  // A size of 0 × 0 keeps the fitted size.
  return InsertImage(b, 0, 0);
}

TREElement* TDvxRichEditorBase::InsertGraphic(UStringView id, int32_t width, int32_t height) {
  TREElement* e = InsertElementAtCaret(SizedGraphic<TGraphicElement>(width, height, id));
  Refresh();
  return e;
}

TREElement* TDvxRichEditorBase::InsertNamedPicture(UStringView name, int32_t width, int32_t height) {
  return InsertElementAtCaret(SizedGraphic<TNamedPictureElement>(width, height, name));
}

TREElement* TDvxRichEditorBase::InsertEmoticonPicture(UStringView name, int32_t width, int32_t height) {
  return InsertElementAtCaret(SizedGraphic<TEmoticonPictureElement>(width, height, name));
}

}  // namespace richedit
