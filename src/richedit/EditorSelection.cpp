// Cutting the selection into whole elements.
#include <algorithm>

#include "richedit/DvxRichEditorBase.h"

namespace richedit {

// Fills the reused member list selectionElements_ with the elements the selection covers. Text
// runs at either end are cut at the selection bounds, so each listed text run lies wholly inside
// the selection. Selection and caret are moved onto the cut pieces.
std::vector<TREElement*> TDvxRichEditorBase::CollectSelectionElements(TSelectionType type) {
  auto& out = selectionElements_;
  out.clear();
  // If there is no caret in a non-empty document, the caret goes to the first element, so the
  // empty-selection cases below have a place to start.
  if (!Caret.Element && !IsEmpty()) SetCaret(FirstElement(), 0);
  if (!Selection.FromElement && !Selection.ToElement && Caret.Element) CaretToSelection();
  const bool empty = !HasSelection();
  if (type == TSelectionType::stWord && empty) {
    SelectWordInsideCaret();
    // If no word is found in stWord mode and the start is a text run, nothing is collected.
    if (!HasSelection() && Is<TTextElement>(Selection.FromElement)) return out;
  }
  // In stLine mode with no selection, only the start element is collected, uncut.
  if (type == TSelectionType::stLine && !HasSelection() && Selection.FromElement) {
    out.push_back(Selection.FromElement);
    return out;
  }
  NormalizeSelection();
  TREElement* f = Selection.FromElement;
  TREElement* t = Selection.ToElement;
  // Either end missing, or no longer in the document, gives an empty list.
  if (!f || !t || IndexOfElement(f) < 0 || IndexOfElement(t) < 0) return out;
  const int32_t fromChar = std::max(0, Selection.FromChar);
  const int32_t toChar = std::max(0, Selection.ToChar);

  if (auto* fr = dynamic_cast<TTextElement*>(f)) {
    const UString s = fr->Text;
    const int32_t len = static_cast<int32_t>(s.size());
    // A start offset below m takes the whole run. That means offset 0 only, or offsets 0 and 1
    // when MergeRef is non-empty.
    const int32_t m = fr->MergeRef().empty() ? 1 : 2;
    TREElement* piece = nullptr;
    auto keptCopy = [&](UStringView text) {
      auto c = fr->Copy();
      c->Text = UString(text);
      return c;
    };
    if (fromChar < m) {
      out.push_back(fr);
      piece = fr;
      if (t == f) fr->Text = s.substr(0, static_cast<size_t>(std::min(toChar, len)));
    } else if (fromChar < len) {
      fr->Text = s.substr(0, static_cast<size_t>(fromChar));
      const int32_t stop = t == f ? std::min(toChar, len) : len;
      auto n = keptCopy(s.substr(static_cast<size_t>(fromChar), static_cast<size_t>(std::max(0, stop - fromChar))));
      TREElement* nr = InsertElementAt(IndexOfElement(fr) + 1, std::move(n));
      SetCaret(nr, 0);
      Selection.SetFromElement(nr);
      Selection.SetFromChar(0);
      out.push_back(nr);
      piece = nr;
    }
    if (t == f) {
      if (toChar < len && piece) {
        InsertElementAt(IndexOfElement(piece) + 1, keptCopy(s.substr(static_cast<size_t>(toChar))));
        Selection.SetToElement(piece);
        Selection.SetToChar(piece->TextLength());
      } else {
        Selection.SetToElement(Selection.FromElement);
        Selection.SetToChar(static_cast<int32_t>(Selection.FromElement->Text.size()));
      }
    }
  } else if (type != TSelectionType::stSingle) {
    out.push_back(f);
  }

  if (t != f) {
    // Every element strictly between the two ends is listed whole.
    for (int32_t i = IndexOfElement(f) + 1; i < IndexOfElement(t); ++i) out.push_back(ElementAt(i));
    if (auto* tr = dynamic_cast<TTextElement*>(t)) {
      const int32_t len = static_cast<int32_t>(tr->Text.size());
      // An end offset of 0 means the selection stops before t, so t is not listed.
      if (toChar > 0) {
        // The head before toChar becomes a new element before tr, and tr keeps the rest.
        if (toChar < len) {
          auto head = tr->Copy();
          head->Text = tr->Text.substr(0, static_cast<size_t>(toChar));
          tr->Text.erase(0, static_cast<size_t>(toChar));
          TREElement* h = InsertElementAt(IndexOfElement(tr), std::move(head));
          out.push_back(h);
          Selection.SetToElement(h);
          Selection.SetToChar(h->TextLength());
        } else {
          out.push_back(tr);
        }
      }
    } else {
      out.push_back(t);
    }
  }
  return out;
}

}  // namespace richedit
