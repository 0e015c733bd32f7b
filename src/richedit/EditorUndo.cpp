// Undo and redo by document snapshots. Each element keeps one
// unchangeable copy of itself, made when a snapshot found it changed (alike
// elements without text share one); the snapshots hold those copies in
// runs, and a run that did not change is shared with the snapshot before.
// A snapshot costs one comparison per element and copies only what
// changed; memory holds the document twice at most, however many steps the
// list has, plus what the steps changed.
// After typing, Enter, Delete, Backspace and a text paste, the edits have
// noted where they changed the list, and the next snapshot compares only
// there and takes the other runs of the snapshot before whole: its cost
// follows the edits, not the document's length. An Undo, a Redo and a load
// start such a record too, from the snapshot they brought back or kept.
// Undo and Redo replace only the elements that differ from the snapshot
// they bring back, so that the layout starts from there.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "richedit/DvxRichEditorBase.h"

namespace richedit {

bool TDvxRichEditorBase::CanUndo() const {
  // Undo brings back the step at the index, or (past steps that show the
  // document as it stands) one below it: it changes the document when any
  // of them differs from it.
  if (undoIndex_ < 0 || static_cast<size_t>(undoIndex_) >= undoList_.size()) return false;
  TCanUndoAnswer& a = canUndo_;
  if (a.Known && a.Modifications == modificationCount_ && a.Index == undoIndex_) return a.Answer;
  bool answer = false;
  for (int32_t j = undoIndex_; j >= 0 && !answer; --j)
    answer = !StepShowsAsDocument(*undoList_[static_cast<size_t>(j)]);
  a = {true, modificationCount_, undoIndex_, answer};
  return answer;
}

bool TDvxRichEditorBase::StepIsDocument(const TUndoStep& step) const {
  const TElementList& list = context_.Content;
  if (step.Count != list.size()) return false;
  const TUndoTracking& t = undoTrack_;
  if (!t.Valid || !t.Base) return step.Equal(context_);
  // The document is the tracked step but for the changes noted since.
  if (t.Changes.empty()) return t.Base.get() == &step || step.Equal(*t.Base);
  if (t.Base.get() != &step) return step.Equal(context_);
  // Changes that kept every element in its place compare only there.
  for (const TUndoChange& r : t.Changes)
    if (r.Delta != 0) return step.Equal(context_);
  std::vector<size_t> runStart(step.Runs.size() + 1, 0);
  for (size_t k = 0; k < step.Runs.size(); ++k) runStart[k + 1] = runStart[k] + step.Runs[k]->size();
  for (const TUndoChange& r : t.Changes)
    for (auto i = static_cast<size_t>(std::max(r.From, 0)); i < static_cast<size_t>(r.To) && i < list.size(); ++i) {
      const size_t k = static_cast<size_t>(std::upper_bound(runStart.begin(), runStart.end(), i) - runStart.begin()) - 1;
      if (!TUndoStep::Holds(*(*step.Runs[k])[i - runStart[k]], *list[i])) return false;
    }
  return true;
}

bool TDvxRichEditorBase::StepShowsAsDocument(const TUndoStep& step) const {
  const TUndoTracking& t = undoTrack_;
  const TElementList& list = context_.Content;
  const size_t n = list.size(), m = step.Count, least = std::min(n, m);
  // Steps that differ in more elements than this, or by more than one
  // element put in or taken out, show something else.
  constexpr size_t kFew = 32;
  if (n > m + 1 || m > n + 1) return false;
  const bool copiesStand = UndoCopiesStand() && t.Base->Count == n;
  if (copiesStand && t.Base.get() == &step) return true;
  // The step's copy at an index (where each run starts, found when first
  // asked).
  std::vector<size_t> runStart;
  const TUndoStep::TElementAt kept = [&](size_t j) -> const TREElement* {
    if (runStart.empty()) {
      runStart.assign(step.Runs.size() + 1, 0);
      for (size_t k = 0; k < step.Runs.size(); ++k) runStart[k + 1] = runStart[k] + step.Runs[k]->size();
    }
    const size_t k = static_cast<size_t>(std::upper_bound(runStart.begin(), runStart.end(), j) - runStart.begin()) - 1;
    return (*step.Runs[k])[j - runStart[k]].get();
  };
  auto sameAs = [&](size_t i, const TREElement* copy) {
    return (copiesStand && list[i]->UndoCopy().get() == copy) || TUndoStep::Holds(*copy, *list[i]);
  };
  // The elements at the start and at the end that stand alike in both. The
  // steps share the runs an edit did not reach: where every element's copy
  // stands for it, the step is compared with the tracked one, passing the
  // runs both share whole; where the changes since the step are noted,
  // only there; else element by element. The tail is found only where the
  // stretch after the head may look alike (below).
  const bool noted = t.Valid && t.Base.get() == &step && !t.Changes.empty();
  size_t head = 0, notedTail = 0;
  if (copiesStand) {
    head = std::min(step.SameHead(*t.Base), least);
  } else if (noted) {
    // The changes noted take in elements about the caret that may not have
    // changed: the stretch is narrowed to the elements that did, within
    // them (as far as an edit reached, never the whole document).
    notedTail = std::min(n - std::min(n, static_cast<size_t>(std::max(t.Changes.back().To, 0))), least);
    head = std::min(static_cast<size_t>(std::max(t.Changes.front().From, 0)), least - notedTail);
    while (head + notedTail < least && TUndoStep::Holds(*kept(head), *list[head])) ++head;
    if (n == m && head + notedTail == n) return true;
  } else {
    bool differs = false;
    for (size_t k = 0; k < step.Runs.size() && !differs; ++k)
      for (const TKeptElement& copy : *step.Runs[k]) {
        if (head >= least || !sameAs(head, copy.get())) {
          differs = true;
          break;
        }
        ++head;
      }
  }
  if (head == n && n == m) return true;
  auto tailFrom = [&]() -> size_t {
    const size_t most = least - head;
    if (copiesStand) return step.SameTail(*t.Base, most);
    size_t tail = std::min(notedTail, most);
    while (tail < most && sameAs(n - 1 - tail, kept(m - 1 - tail))) ++tail;
    return tail;
  };
  // Whether the stretches [head, docEnd) of the document and [head, stepEnd)
  // of the step look alike, with the runs next to them (which a save or
  // an edit may have joined to a run in them: the same on both sides).
  auto alike = [&](size_t docEnd, size_t stepEnd) {
    if (docEnd - head > kFew || stepEnd - head > kFew) return false;
    size_t from = head, after = 0;
    // Whether a paragraph end draws looks at the list ends after it (see
    // LooksAlike): one just before the stretch, with list ends between,
    // is compared with it.
    while (from > 0 && head - from < kFew && Is<TBulletEnd>(list[from - 1].get())) --from;
    if (from > 0 && IsLineBreak(list[from - 1].get())) --from;
    while (from > 0 && head - from < kFew && Is<TTextElement>(list[from - 1].get())) --from;
    while (docEnd + after < n && after < kFew && Is<TTextElement>(list[docEnd + after].get())) ++after;
    const TUndoStep::TElementAt live = [&](size_t i) -> const TREElement* { return list[i].get(); };
    return TUndoStep::LooksAlike(kept, m, from, stepEnd + after, live, n, from, docEnd + after);
  };
  // From the first element that differs, the stretch where the two differ
  // at first ends where a few elements in a row stand alike again (shifted
  // by the one put in or taken out). Only where it looks alike is the rest
  // compared, to the end: the two then differ from the head to the tail,
  // and show alike where that stretch does.
  constexpr size_t kAgain = 4;
  const size_t docExtra = n > m ? 1 : 0, stepExtra = m > n ? 1 : 0;
  for (size_t w = 0; w <= kFew; ++w) {
    const size_t docEnd = head + w + docExtra, stepEnd = head + w + stepExtra;
    if (docEnd > n || stepEnd > m) return false;
    bool meets = true;
    for (size_t k = 0; k < kAgain && docEnd + k < n && meets; ++k) meets = sameAs(docEnd + k, kept(stepEnd + k));
    if (!meets) continue;
    if (!alike(docEnd, stepEnd)) return false;
    const size_t tail = tailFrom();
    return (n - tail == docEnd && m - tail == stepEnd) || alike(n - tail, m - tail);
  }
  return false;
}

bool TDvxRichEditorBase::CanRedo() const { return undoIndex_ < static_cast<int32_t>(undoList_.size()) - 1; }

void TDvxRichEditorBase::CopyContext(TContext& target) {
  for (const auto& e : context_.Content) {
    auto copy = e->Copy();
    TREElement* raw = copy.get();
    target.Content.push_back(std::move(copy));
    if (e.get() == Caret.Element) {
      target.Caret.Element = raw;
      target.Caret.CharIndex = Caret.CharIndex;
    }
    if (e.get() == Selection.FromElement) {
      target.Selection.FromElement = raw;
      target.Selection.FromChar = Selection.FromChar;
    }
    if (e.get() == Selection.ToElement) {
      target.Selection.ToElement = raw;
      target.Selection.ToChar = Selection.ToChar;
    }
  }
}

void TDvxRichEditorBase::PrepareScratch(TDvxRichEditorBase& scratch) const {
  scratch.Font = Font;
  scratch.FontColor = FontColor;
  scratch.Color = Color;
  scratch.BulletSpacing = BulletSpacing;
  scratch.SetMeasurer(measurer_);
}

void TDvxRichEditorBase::PrepareCopy(TDvxRichEditorBase& target) const {
  target.Clear();
  PrepareScratch(target);
  target.Producer = Producer;
  target.SpaceAsNbsp = SpaceAsNbsp;
  target.HTMLImages = HTMLImages;
  target.URLColor = URLColor;
  target.TabSize = TabSize;
  target.PageMargin = PageMargin;
}

void TDvxRichEditorBase::CopyDocumentTo(TDvxRichEditorBase& target) {
  PrepareCopy(target);
  TContext& c = target.context_;
  CopyContext(c);
  if (c.Selection.FromElement) {
    target.Selection.SetFromElement(c.Selection.FromElement);
    target.Selection.SetFromChar(c.Selection.FromChar);
  }
  if (c.Selection.ToElement) {
    target.Selection.SetToElement(c.Selection.ToElement);
    target.Selection.SetToChar(c.Selection.ToChar);
  }
  target.SetCaret(c.Caret.Element, c.Caret.CharIndex);
  target.SelectionType = SelectionType;
}

namespace {
// Copies in a run of a step; runs made afresh are cut at this length.
constexpr size_t kUndoRunLength = 512;
// How far from the caret an edit that keeps the undo record may change
// elements: a word it corrects or links, a run it splits or joins.
constexpr int32_t kUndoNear = 64;
// More separate places changed than this, and the next step compares all.
constexpr size_t kUndoMaxChanges = 256;
// Whether a run made afresh ends before the copy next (null at the end).
// Runs are found again by their first copy, which a shared copy (see
// UndoCopyOf) does not tell apart: a run of the full length goes on to a
// copy with text, up to twice the length.
bool CutRunBefore(size_t length, const TREElement* next) {
  return length >= 2 * kUndoRunLength || (length >= kUndoRunLength && (!next || !next->Text.empty()));
}
}  // namespace

TKeptElement TDvxRichEditorBase::UndoCopyOf(const TREElement& e) {
  if (!e.Text.empty()) return e.KeptCopy();
  for (const TKeptElement& kept : textlessCopies_)
    if (kept && e.SameState(*kept)) return kept;
  TKeptElement made = e.KeptCopy();
  textlessCopies_[textlessNext_++ % textlessCopies_.size()] = made;
  return made;
}

TDvxRichEditorBase::TTrackedEdit::TTrackedEdit(TDvxRichEditorBase& editor) : editor_(editor) {
  if (editor_.trackedEdits_++ > 0) return;
  // A base step taken in slices does not follow the edit: it starts again.
  editor_.baseBuild_ = {};
  caretAtStart_ = editor_.Caret.Element;
  // A step prepared for this edit stays through the changes it may make
  // about the caret: the edit takes its step before it makes them, and the
  // elements there are checked against the step then.
  TPreparedStep prepared = std::move(editor_.preparedStep_);
  editor_.NoteUndoChangeNear(caretAtStart_);
  if (prepared.Step) {
    const int32_t at = editor_.IndexOfElement(caretAtStart_);
    prepared.CheckFrom = at < 0 ? 0 : at - kUndoNear;
    prepared.CheckTo = at < 0 ? 0 : at + kUndoNear + 1;
    editor_.preparedStep_ = std::move(prepared);
  }
}

TDvxRichEditorBase::TTrackedEdit::~TTrackedEdit() {
  if (editor_.trackedEdits_ > 1) {
    --editor_.trackedEdits_;
    return;
  }
  // A step taken within the edit starts the record again: what the edit
  // did after it is near where the caret was and where it is.
  editor_.NoteUndoChangeNear(caretAtStart_);
  editor_.NoteUndoChangeNear(editor_.Caret.Element);
  --editor_.trackedEdits_;
}

void TDvxRichEditorBase::NoteUndoChangeNear(const TREElement* e) {
  if (!undoTrack_.Valid || !e) return;
  const int32_t at = IndexOfElement(e);
  if (at < 0) return;
  const int32_t to = std::min(ElementCount(), at + kUndoNear + 1);
  for (int32_t i = std::max(0, at - kUndoNear); i < to; ++i) NoteUndoChange(i, 0);
}

void TDvxRichEditorBase::NoteUndoChange(int32_t index, int32_t delta) {
  TUndoTracking& t = undoTrack_;
  if (!t.Valid) return;
  preparedStep_.Step.reset();
  auto& c = t.Changes;
  // The first run that holds the index or comes after it. An element put
  // in or taken out just after a run belongs to it; one changed in place
  // there makes a run of its own, joined to it below.
  const auto found = delta != 0 ? std::lower_bound(c.begin(), c.end(), index,
                                                   [](const TUndoChange& r, int32_t v) { return r.To < v; })
                                : std::lower_bound(c.begin(), c.end(), index,
                                                   [](const TUndoChange& r, int32_t v) { return r.To <= v; });
  size_t at = static_cast<size_t>(found - c.begin());
  if (at < c.size() && c[at].From <= index) {
    if (delta > 0 || (delta < 0 && index < c[at].To)) c[at].To += delta;
    c[at].Delta += delta;
  } else {
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), TUndoChange{index, delta < 0 ? index : index + 1, delta});
  }
  // Runs after it move with the elements.
  if (delta != 0)
    for (size_t k = at + 1; k < c.size(); ++k) {
      c[k].From += delta;
      c[k].To += delta;
    }
  // Runs that meet are one.
  auto join = [&](size_t a) {
    if (a + 1 >= c.size() || c[a].To < c[a + 1].From) return false;
    c[a].To = std::max(c[a].To, c[a + 1].To);
    c[a].Delta += c[a + 1].Delta;
    c.erase(c.begin() + static_cast<std::ptrdiff_t>(a) + 1);
    return true;
  };
  if (at > 0 && join(at - 1)) --at;
  while (join(at)) {
  }
  if (c.size() > kUndoMaxChanges) t.Valid = false;
}

bool TDvxRichEditorBase::FillTrackedStep(TUndoStep& step) {
  const TUndoStep& base = *undoTrack_.Base;
  const TElementList& list = context_.Content;
  const size_t count = list.size();
  // Where each run of the step before starts, and one past its last copy.
  std::vector<size_t> runStart(base.Runs.size() + 1, 0);
  for (size_t k = 0; k < base.Runs.size(); ++k) runStart[k + 1] = runStart[k] + base.Runs[k]->size();
  if (runStart.back() != base.Count) return false;
  // Each changed run, widened to whole runs of the step before: [From, To)
  // now stands where [OldFrom, OldTo) stood. The runs must lie in the list,
  // in order, and account for its length.
  struct TWindow {
    size_t From, To, OldFrom, OldTo;
  };
  std::vector<TWindow> windows;
  {
    size_t now = 0;
    int64_t shift = 0;
    for (const TUndoChange& r : undoTrack_.Changes) {
      if (r.From < static_cast<int64_t>(now) || r.To < r.From || static_cast<size_t>(r.To) > count) return false;
      const int64_t was = static_cast<int64_t>(r.To - r.From) - r.Delta;
      const int64_t oldFrom = r.From - shift, oldTo = oldFrom + was;
      if (was < 0 || oldFrom < 0 || oldTo > static_cast<int64_t>(base.Count)) return false;
      const auto from = static_cast<size_t>(oldFrom), to = static_cast<size_t>(oldTo);
      // The last run start at or before from (a run never starts at the
      // end), and the first at or after to.
      auto a = std::upper_bound(runStart.begin(), runStart.end() - 1, from);
      const size_t wOldFrom = a == runStart.begin() ? 0 : *(a - 1);
      const size_t wOldTo = *std::lower_bound(runStart.begin(), runStart.end(), to);
      TWindow w{static_cast<size_t>(r.From) - (from - wOldFrom), static_cast<size_t>(r.To) + (wOldTo - to), wOldFrom,
                wOldTo};
      if (!windows.empty() && w.OldFrom <= windows.back().OldTo) {
        // It meets the window before: one window to this one's end (the
        // end of that one did not count the changes in this one).
        windows.back().To = w.To;
        windows.back().OldTo = w.OldTo;
      } else {
        windows.push_back(w);
      }
      shift += r.Delta;
      now = static_cast<size_t>(r.To);
    }
    if (static_cast<int64_t>(base.Count) + shift != static_cast<int64_t>(count)) return false;
  }
  TUndoStep::TRun pending;
  auto flush = [&] {
    if (pending.empty()) return;
    step.Runs.push_back(std::make_shared<const TUndoStep::TRun>(std::move(pending)));
    pending = {};
  };
  // Whole runs of the step before, from the run that starts at old.
  size_t runAt = 0;
  auto keepTo = [&](size_t old) {
    for (; runAt < base.Runs.size() && runStart[runAt] < old; ++runAt) step.Runs.push_back(base.Runs[runAt]);
  };
  std::unordered_map<const TREElement*, size_t> starts;
  for (const TWindow& w : windows) {
    keepTo(w.OldFrom);
    // In the window, a run of the step before whose copies all stand
    // again, in order, is taken whole; the rest go into new runs.
    starts.clear();
    for (size_t k = runAt; k < base.Runs.size() && runStart[k] < w.OldTo; ++k) starts.emplace(base.Runs[k]->front().get(), k);
    runAt = static_cast<size_t>(std::lower_bound(runStart.begin(), runStart.end(), w.OldTo) - runStart.begin());
    for (size_t i = w.From; i < w.To; ++i) {
      TREElement& e = *list[i];
      if (!e.UndoCopy() || !e.SameState(*e.UndoCopy())) e.SetUndoCopy(UndoCopyOf(e));
    }
    for (size_t i = w.From; i < w.To;) {
      if (const auto found = starts.find(list[i]->UndoCopy().get()); found != starts.end()) {
        const TUndoStep::TRun& run = *base.Runs[found->second];
        size_t k = 1;
        const bool fits = run.size() <= w.To - i;
        while (fits && k < run.size() && run[k] == list[i + k]->UndoCopy()) ++k;
        if (fits && k == run.size()) {
          flush();
          step.Runs.push_back(base.Runs[found->second]);
          i += k;
          continue;
        }
      }
      pending.push_back(list[i]->UndoCopy());
      ++i;
      if (CutRunBefore(pending.size(), i < w.To ? list[i]->UndoCopy().get() : nullptr)) flush();
    }
    flush();
  }
  keepTo(base.Count);
  step.Count = count;
  NoteStepCaret(step);
  if (VerifyUndoSteps) VerifyStepHoldsDocument(step);
  return true;
}

void TDvxRichEditorBase::VerifyStepHoldsDocument(const TUndoStep& step) const {
  const TElementList& list = context_.Content;
  const size_t count = list.size();
  size_t i = 0;
  for (const auto& run : step.Runs)
    for (const auto& copy : *run) {
      if (i >= count || copy != list[i]->UndoCopy() || !list[i]->SameState(*copy)) {
        std::fprintf(stderr, "undo step differs from the document at %zu\n", i);
        std::abort();
      }
      ++i;
    }
  if (i != count) {
    std::fprintf(stderr, "undo step holds %zu elements, the document %zu\n", i, count);
    std::abort();
  }
}

void TDvxRichEditorBase::NoteStepCaret(TUndoStep& step) const {
  step.CaretAt = IndexOfElement(Caret.Element);
  step.CaretChar = step.CaretAt >= 0 ? Caret.CharIndex : -1;
  step.FromAt = IndexOfElement(Selection.FromElement);
  step.FromChar = step.FromAt >= 0 ? Selection.FromChar : -1;
  step.ToAt = IndexOfElement(Selection.ToElement);
  step.ToChar = step.ToAt >= 0 ? Selection.ToChar : -1;
}

bool TDvxRichEditorBase::WantsPreparedStep() const {
  if (!undoArmed_ || !keepsUndo_ || !ShareUndoCopies || !undoTrack_.Valid || !undoTrack_.Base || trackedEdits_ > 0 ||
      updateCount_ > 0)
    return false;
  if (PreparedStepStands()) return false;
  size_t changed = 0;
  for (const TUndoChange& r : undoTrack_.Changes) changed += static_cast<size_t>(r.To - r.From);
  return changed >= PreparedStepFrom;
}

void TDvxRichEditorBase::PrepareUndoStep() {
  if (!WantsPreparedStep()) return;
  auto step = std::make_unique<TUndoStep>();
  preparedStep_ = {};
  if (!FillTrackedStep(*step)) return;
  preparedStep_ = {std::move(step), modificationCount_, context_.Content.size(), 0, 0};
}

bool TDvxRichEditorBase::PreparedStepStands() const {
  return preparedStep_.Step && preparedStep_.Modifications == modificationCount_ &&
         preparedStep_.Count == context_.Content.size();
}

bool TDvxRichEditorBase::TakePreparedStep(TUndoStep& step) {
  if (!PreparedStepStands()) {
    preparedStep_ = {};
    return false;
  }
  const TPreparedStep p = std::exchange(preparedStep_, {});
  const TElementList& list = context_.Content;
  // Each element's copy is the one the step holds for it.
  for (int32_t i = std::max(p.CheckFrom, 0); i < std::min(p.CheckTo, static_cast<int32_t>(list.size())); ++i)
    if (const TREElement& e = *list[static_cast<size_t>(i)]; !e.UndoCopy() || !e.SameState(*e.UndoCopy())) return false;
  step = std::move(*p.Step);
  NoteStepCaret(step);
  if (VerifyUndoSteps) VerifyStepHoldsDocument(step);
  return true;
}

void TDvxRichEditorBase::PushUndo() {
  if (!keepsUndo_) return;
  ++undoStepsTaken_;
  canUndo_ = {};
  while (undoIndex_ < static_cast<int32_t>(undoList_.size()) - 1) undoList_.pop_back();
  auto step = std::make_unique<TUndoStep>();
  // Only what changed since the step before, where that is known.
  if (ShareUndoCopies && undoTrack_.Valid && undoTrack_.Base) {
    if (TakePreparedStep(*step) || FillTrackedStep(*step)) {
      undoList_.push_back(std::move(step));
      undoIndex_ = static_cast<int32_t>(undoList_.size()) - 1;
      TrackUndoFromNewestStep();
      return;
    }
    step = std::make_unique<TUndoStep>();
  }
  const TElementList& list = context_.Content;
  const size_t count = list.size();
  step->Count = count;
  // Every element's unchangeable copy, made again only where the element
  // changed since the last step took one.
  std::vector<TKeptElement> fresh;
  if (!ShareUndoCopies) fresh.reserve(count);
  undoScratch_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    TREElement& e = *list[i];
    if (!ShareUndoCopies) {
      fresh.push_back(e.KeptCopy());
      undoScratch_[i] = fresh.back().get();
    } else {
      if (!e.UndoCopy() || !e.SameState(*e.UndoCopy())) e.SetUndoCopy(UndoCopyOf(e));
      undoScratch_[i] = e.UndoCopy().get();
    }
    NoteCaretAt(*step, e, static_cast<int32_t>(i));
  }
  // The runs of the step before, by their first copy: a run whose copies
  // all stand again, in the same order, is taken whole.
  std::unordered_map<const TREElement*, const std::shared_ptr<const TUndoStep::TRun>*> runStarts;
  if (ShareUndoCopies && !undoList_.empty())
    for (const auto& run : undoList_.back()->Runs) runStarts.emplace(run->front().get(), &run);
  TUndoStep::TRun pending;
  auto flush = [&] {
    if (pending.empty()) return;
    step->Runs.push_back(std::make_shared<const TUndoStep::TRun>(std::move(pending)));
    pending = {};
  };
  for (size_t i = 0; i < count;) {
    if (!runStarts.empty()) {
      if (const auto found = runStarts.find(undoScratch_[i]); found != runStarts.end()) {
        const TUndoStep::TRun& run = **found->second;
        const bool fits = run.size() <= count - i;
        size_t k = 1;
        while (fits && k < run.size() && run[k].get() == undoScratch_[i + k]) ++k;
        if (fits && k == run.size()) {
          flush();
          step->Runs.push_back(*found->second);
          i += k;
          continue;
        }
      }
    }
    pending.push_back(ShareUndoCopies ? list[i]->UndoCopy() : fresh[i]);
    ++i;
    if (CutRunBefore(pending.size(), i < count ? undoScratch_[i] : nullptr)) flush();
  }
  flush();
  undoList_.push_back(std::move(step));
  undoIndex_ = static_cast<int32_t>(undoList_.size()) - 1;
  // Every element's copy stands for it now: from here on the changes are
  // noted, when an edit that notes them took the step (others change
  // elements in place after it, as formatting does).
  TrackUndoFromNewestStep();
}

void TDvxRichEditorBase::TrackUndoFromNewestStep() {
  if (trackedEdits_ == 0) {
    LoseUndoTracking();
    return;
  }
  TrackUndoFrom(undoList_.back());
  // The edit goes on after its step: it changes the elements about the
  // caret in place (the letters a key types), which it notes only as it
  // ends. A second step it takes before then (a space typed at a link's
  // end takes one to end the link) compares them.
  NoteUndoChangeNear(Caret.Element);
}

void TDvxRichEditorBase::KeepBaseStep() {
  if (!keepsUndo_ || !ShareUndoCopies) return;
  LoseUndoTracking();
  // Taken as a step is, into a list of its own.
  std::vector<std::shared_ptr<const TUndoStep>> list;
  list.swap(undoList_);
  const int32_t index = undoIndex_;
  PushUndo();
  std::shared_ptr<const TUndoStep> base = undoList_.back();
  undoList_.swap(list);
  undoIndex_ = index;
  TrackUndoFrom(std::move(base));
}

bool TDvxRichEditorBase::KeepBaseStepFor(double budgetMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(budgetMs);
  // The clock is read every so many elements: a copy costs microseconds
  // (a picture's more).
  constexpr size_t kBetweenClockReads = 16;
  return KeepBaseStepUntil(
      [&](size_t n) { return n % kBetweenClockReads == 0 && n > 0 && std::chrono::steady_clock::now() >= until; });
}

bool TDvxRichEditorBase::KeepBaseStepOf(size_t elements) {
  return KeepBaseStepUntil([elements](size_t n) { return n >= elements; });
}

bool TDvxRichEditorBase::KeepBaseStepUntil(const std::function<bool(size_t)>& sliceEnds) {
  TBaseBuild& b = baseBuild_;
  if (!LacksBaseStep()) {
    b = {};
    return true;
  }
  const TElementList& list = context_.Content;
  const size_t count = list.size();
  // A change since the last slice (every change outside an edit that notes
  // it passes CanModify or DoChange, and an edit that notes it starts a
  // TTrackedEdit; each ends the build) starts it again. The elements keep
  // the copies made, and each is checked against its element once more.
  if (!b.Step || b.Modifications != modificationCount_ || b.Count != count) {
    b = {};
    b.Step = std::make_shared<TUndoStep>();
    b.Modifications = modificationCount_;
    b.Count = count;
  }
  TUndoStep& step = *b.Step;
  auto flush = [&] {
    if (b.Pending.empty()) return;
    step.Runs.push_back(std::make_shared<const TUndoStep::TRun>(std::move(b.Pending)));
    b.Pending = {};
  };
  for (size_t n = 0; b.Next < count; ++n) {
    if (sliceEnds(n)) return false;
    TREElement& e = *list[b.Next];
    if (!e.UndoCopy() || !e.SameState(*e.UndoCopy())) e.SetUndoCopy(UndoCopyOf(e));
    b.Pending.push_back(e.UndoCopy());
    ++b.Next;
    if (CutRunBefore(b.Pending.size(), b.Next < count ? list[b.Next].get() : nullptr)) flush();
  }
  flush();
  // Every copy stands for its element: the step is kept, as KeepBaseStep
  // keeps it, with the caret and the selection where they are now.
  step.Count = count;
  for (const TREElement* e : {Caret.Element, Selection.FromElement, Selection.ToElement})
    if (const int32_t at = e ? IndexOfElement(e) : -1; at >= 0) NoteCaretAt(step, *e, at);
  ++undoStepsTaken_;
  std::shared_ptr<const TUndoStep> base = std::move(b.Step);
  b = {};
  TrackUndoFrom(std::move(base));
  return true;
}

void TDvxRichEditorBase::NoteCaretAt(TUndoStep& step, const TREElement& e, int32_t at) const {
  if (&e == Caret.Element) {
    step.CaretAt = at;
    step.CaretChar = Caret.CharIndex;
  }
  if (&e == Selection.FromElement) {
    step.FromAt = at;
    step.FromChar = Selection.FromChar;
  }
  if (&e == Selection.ToElement) {
    step.ToAt = at;
    step.ToChar = Selection.ToChar;
  }
}

void TDvxRichEditorBase::ClearUndoList() {
  undoList_.clear();
  canUndo_ = {};
  // The next edit starts the list again with the document as it stands.
  undoArmed_ = true;
  textlessCopies_ = {};
  LoseUndoTracking();
  // The elements' copies are held for the steps to come; with no step left
  // they go, so that the document is held once.
  for (const auto& e : context_.Content) e->SetUndoCopy(nullptr);
}

void TDvxRichEditorBase::PushUndoIfArmed() {
  if (!undoArmed_) return;
  PushUndo();
  undoArmed_ = false;
}

void TDvxRichEditorBase::RestoreSnapshot(bool copiesStand) {
  if (undoList_.empty()) {
    Clear();
    SetCaret(nullptr, 0);
    EnsureCaret();
    return;
  }
  const std::shared_ptr<const TUndoStep> step = undoList_[static_cast<size_t>(undoIndex_)];
  const TUndoStep& s = *step;
  std::vector<const TKeptElement*> kept;
  kept.reserve(s.Count);
  for (const auto& run : s.Runs)
    for (const auto& k : *run) kept.push_back(&k);
  // Only the elements that differ from the step go: the live elements at
  // the start and at the end that its copies stand for stay, with their
  // layout. When the copies stand for their elements (a step was just
  // taken of the document), the copy alone tells; else the element is
  // compared with it too.
  TElementList& list = context_.Content;
  const size_t n = list.size(), m = kept.size();
  // A list item also keeps the width its list's numbering measured, which
  // the stream writes and the step's copy holds as it was then.
  // (Type information compared by address, as the layout's digest does:
  // comparing it by value compares the names.)
  auto sameWidth = [](const TREElement& e, const TREElement& k) {
    return &typeid(e) != &typeid(TBulletElement) ||
           static_cast<const TBulletElement&>(e).Width == static_cast<const TBulletElement&>(k).Width;
  };
  auto same = [&](size_t i, size_t j) {
    const TREElement& e = *list[i];
    return e.UndoCopy() == *kept[j] && (copiesStand || e.SameState(**kept[j])) && sameWidth(e, **kept[j]);
  };
  size_t head = 0, tail = 0;
  if (ShareUndoCopies) {
    while (head < n && head < m && same(head, head)) ++head;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail)) ++tail;
  }
  // The items of a list outside the run put back keep their numbers and
  // widths (compared above): only the run changes, lists or not.
  const size_t goneEnd = n - tail, cameEnd = m - tail;
  // Nothing may point at the elements that go, and no one is told of a
  // change until the copies are in place: a selection change refreshes
  // the tool bars, which ask about the caret's element.
  Caret.Element = nullptr;
  Selection.FromElement = Selection.ToElement = nullptr;
  context_.Caret.Element = nullptr;
  context_.Selection.FromElement = context_.Selection.ToElement = nullptr;
  Selected = nullptr;
  lastElement_ = nullptr;
  LoseUndoTracking();
  ++listShape_;
  const bool all = head == 0 && tail == 0;
  {
    // Laid out from the first element that changed, as an edit is.
    const TReportedEdit reported(*this);
    BeginUpdate();
    if (all) {
      context_.Clear();
      ForgetAllElements();
      ReportWideChange();
    } else {
      for (size_t i = head; i < goneEnd; ++i) ForgetElement(list[i].get());
      for (size_t i = goneEnd; i > head; --i) ReportRemovedAt(static_cast<int32_t>(head));
    }
    std::vector<std::unique_ptr<TREElement>> came;
    came.reserve(cameEnd - head);
    for (size_t j = head; j < cameEnd; ++j) {
      auto copy = (*kept[j])->Copy();
      // A copy of the kept element stands for it until it changes.
      if (ShareUndoCopies) copy->SetUndoCopy(*kept[j]);
      came.push_back(std::move(copy));
    }
    if (!all) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(head), list.begin() + static_cast<std::ptrdiff_t>(goneEnd));
      ListMarksRemoved(static_cast<int32_t>(head), static_cast<int32_t>(goneEnd - head));
      for (size_t j = head; j < cameEnd; ++j) ReportInsertedAt(static_cast<int32_t>(j));
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(all ? list.size() : head),
                std::make_move_iterator(came.begin()), std::make_move_iterator(came.end()));
    if (!all) ListMarksInserted(static_cast<int32_t>(head), static_cast<int32_t>(cameEnd - head));
    auto at = [&](int32_t i) { return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)].get() : nullptr; };
    if (TREElement* e = at(s.CaretAt)) {
      context_.Caret.Element = e;
      context_.Caret.CharIndex = s.CaretChar;
    }
    if (TREElement* e = at(s.FromAt)) {
      context_.Selection.FromElement = e;
      context_.Selection.FromChar = s.FromChar;
    }
    if (TREElement* e = at(s.ToAt)) {
      context_.Selection.ToElement = e;
      context_.Selection.ToChar = s.ToChar;
    }
    Selection.FromElement = context_.Selection.FromElement;
    Selection.FromChar = context_.Selection.FromChar;
    Selection.ToElement = context_.Selection.ToElement;
    Selection.ToChar = context_.Selection.ToChar;
    SetCaret(context_.Caret.Element, context_.Caret.CharIndex);
    if (!Caret.Element) EnsureCaret();
    EndUpdate();
  }
  // Every element stands for its copy in the step again: the next step
  // is taken from this one and what changes from here.
  if (ShareUndoCopies && list.size() == s.Count) TrackUndoFrom(step);
  canUndo_ = {};
  DoSelectionChanged();
  Refresh();
}

bool TDvxRichEditorBase::UndoCopiesStand() const {
  return ShareUndoCopies && undoTrack_.Valid && undoTrack_.Base && undoTrack_.Changes.empty();
}

void TDvxRichEditorBase::NotePassedOver(int32_t index) const {
  const TUndoStep& step = *undoList_[static_cast<size_t>(index)];
  if (StepPassedOver && !StepIsDocument(step)) StepPassedOver(*this, step);
}

void TDvxRichEditorBase::StepDocumentTo(const TUndoStep& step, TDvxRichEditorBase& target) const {
  PrepareCopy(target);
  for (const auto& run : step.Runs)
    for (const TKeptElement& kept : *run) target.context_.Content.push_back(kept->Copy());
  target.SetCaret(target.context_.Content.empty() ? nullptr : target.context_.Content.front().get(), 0);
}

void TDvxRichEditorBase::Undo() {
  if (undoIndex_ < 0 || undoList_.empty()) return;
  if (undoIndex_ >= static_cast<int32_t>(undoList_.size())) return;
  // Keep the live document so that Redo can come back to it, unless it is
  // kept already: after an Undo the document it restored stands one above
  // the index, and while it is unchanged, pushing it again would drop the
  // steps still to redo above it.
  const auto at = static_cast<size_t>(undoIndex_);
  const bool kept = at + 1 < undoList_.size() && StepIsDocument(*undoList_[at + 1]);
  if (!kept && !StepIsDocument(*undoList_[at])) {
    // From the changes noted since the step before, where they are known.
    PushUndo();
    --undoIndex_;
    // Each element's copy in it stands for the element: the steps below
    // are compared with it, run by run.
    if (ShareUndoCopies) TrackUndoFrom(undoList_.back());
  }
  const bool copiesStand = UndoCopiesStand();
  // Steps that show the document as it stands (the one at the index after
  // a Redo, which leaves the index on the step it brought back, steps a
  // command took without changing anything, or steps that differ only in
  // what nothing draws or saves) would change nothing a user meets: the
  // step undone to is the first below them that differs. With none, Undo
  // leaves everything as it is, as CanUndo tells.
  int32_t to = undoIndex_;
  while (to >= 0 && StepShowsAsDocument(*undoList_[static_cast<size_t>(to)])) NotePassedOver(to--);
  if (to < 0) return;
  undoIndex_ = to;
  RestoreSnapshot(copiesStand);
  if (undoIndex_ > 0) --undoIndex_;
  // The next edit starts a step of its own, as after a caret move; that
  // step drops what is left to redo, so Redo cannot write over the edit.
  undoArmed_ = true;
}

void TDvxRichEditorBase::Redo() {
  const bool copiesStand = UndoCopiesStand();
  // Undo leaves the index one below the snapshot it showed; a step that
  // would show the document as it stands is passed over, so that one Redo
  // takes back one Undo. The record of changes serves the comparisons; the
  // step brought back starts it afresh.
  while (undoIndex_ < static_cast<int32_t>(undoList_.size()) - 1) {
    ++undoIndex_;
    if (!StepShowsAsDocument(*undoList_[static_cast<size_t>(undoIndex_)])) {
      RestoreSnapshot(copiesStand);
      undoArmed_ = true;
      return;
    }
    NotePassedOver(undoIndex_);
  }
  LoseUndoTracking();
}

}  // namespace richedit
