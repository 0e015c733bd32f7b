// The control's keyboard: routing of key presses, and the navigation,
// clipboard and format keys.
#include <algorithm>

#include "richedit/DvxRichEditor.h"

namespace richedit {

namespace {

// Letters that reach the key handler with Ctrl.
bool IsShortcutLetter(uint16_t key) {
  return key < 128 && UStringView(u"ABCEILRUVXYZ").find(static_cast<char16_t>(key)) != UStringView::npos;
}

bool OneOf(uint16_t key, std::initializer_list<uint16_t> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

struct TSelectionValues {
  TREElement* from;
  TREElement* to;
  int32_t fromChar, toChar;
  bool operator==(const TSelectionValues&) const = default;
};

TSelectionValues ValuesOf(const TSelection& s) { return {s.FromElement, s.ToElement, s.FromChar, s.ToChar}; }

}  // namespace

int32_t ShiftMode(const TShiftState& s) {
  if (s.Shift) return s.Ctrl ? 3 : 1;
  if (s.Ctrl && !s.Alt) return 2;
  return 0;
}

bool TDvxRichEditor::KeyDown(uint16_t key, char16_t ch, const TShiftState& shift) {
  if (ReadOnly()) return false;
  const TToolBarRefresh refresh(*this);
  EnsureCaret();
  doCaret_ = true;
  if (key != vk::ProcessKey && ch != 0) SetCaretTimer(false);
  const int32_t mode = ShiftMode(shift);
  // Keys that may join, split or cut lists number the lists about the
  // caret and the selection again, when they put in or took out a list's
  // start, end or item: a key that left every list as it was changes no
  // numbers, and costs what it costs outside a list.
  struct TRenumber {
    TDvxRichEditor& ed;
    const TListSpan span = ed.CaretSpan();
    const uint64_t shape = ed.listShape_;
    ~TRenumber() {
      // The span stood before the key, and the caret stands after it: the
      // key changed elements between the two and next to them (Backspace
      // takes an item's mark and its list's start before the caret, Delete
      // the element after it); past them, the numbering walks on as far
      // as numbers are wrong.
      if (ed.listShape_ == shape) return;
      const TListSpan now = ed.CaretSpan();
      if (span.From < 0 || now.From < 0) {
        ed.RenumberListsIn(ed.WidenedListSpan(span));
        return;
      }
      ed.RenumberListsIn(
          {std::max(std::min(span.From, now.From) - 2, 0), std::max(std::min(span.FromEnd, now.FromEnd) - 2, 0)});
    }
  };
  if (OneOf(key, {vk::Prior, vk::Next, vk::Left, vk::Right, vk::Delete}) ||
      (mode == 2 && IsShortcutLetter(key)) || OneOf(key, {vk::End, vk::Home, vk::Up, vk::Down, vk::Insert})) {
    if (key == vk::Delete || (mode == 2 && key == 'X') || (mode == 1 && key == vk::Insert)) {
      const TRenumber renumber{*this};
      HandleKey(key, mode);
    } else {
      HandleKey(key, mode);
    }
    return true;
  }
  const TRenumber renumber{*this};
  if (key == vk::Return) {
    TBulletType type;
    int32_t index = 0, indent = 0;
    if (!shift.Shift && IsCaretInBulletList(type, index, indent))
      BreakBulletParagraph(type, indent);
    else
      BreakParagraph(shift.Shift);
    DoFollowedChange();
    return true;
  }
  if (key == vk::Space || ch == u' ' || ch == u'\u3000') {
    InsertChar(u' ');
  } else if (key == vk::Back) {
    BackspaceChar();
  } else if (ch != 0 && !imeActive_) {
    InsertChar(ch);
  }
  return true;
}

void TDvxRichEditor::KeyUp() { SetCaretTimer(true); }

bool TDvxRichEditor::DialogKey(uint16_t key) {
  if (key != vk::Tab || !WantTab || ReadOnly()) return false;
  const TToolBarRefresh refresh(*this);
  EnsureCaret();
  InsertTab();
  return true;
}

void TDvxRichEditor::KeepCaretOnScreenAfter(bool right) {
  const plat::TPoint scroll = scroller_.TopLeft();
  const int32_t width = RoundInt(GetClientWidth()), height = RoundInt(GetClientHeight());
  if (!right) {
    if (Caret.XY.X - LeftOffset() < scroll.X) SetScrollLeft(Caret.XY.X - LeftOffset());
    if (Caret.XY.Y - TopOffset() < scroll.Y) SetScrollTop(Caret.XY.Y - TopOffset());
  } else {
    if (Caret.XY.X - scroll.X >= width - LeftOffset()) SetScrollLeft(Caret.XY.X + LeftOffset() - width);
    if (Caret.XY.Y + Caret.LH - scroll.Y >= height - TopOffset())
      SetScrollTop(Caret.XY.Y + Caret.LH + TopOffset() - height);
  }
}

void TDvxRichEditor::HandleKey(uint16_t key, int32_t mode) {
  if (!Selection.FromElement && !Selection.ToElement) CaretToSelection();
  TREElement* const oldElement = Caret.Element;
  const int32_t oldIndex = Caret.CharIndex;
  const TSelectionValues oldSelection = ValuesOf(Selection);
  const bool hadSelection = HasSelection();
  // The anchor a Shift motion keeps.
  TREElement* anchor = Selection.FromElement ? Selection.FromElement : FirstElement();
  int32_t anchorChar = Selection.FromElement ? Selection.FromChar : 0;
  auto selectToCaret = [&](TREElement* from, int32_t fromChar) {
    Selection.SetFromElement(from);
    Selection.SetFromChar(fromChar);
    Selection.SetToElement(Caret.Element);
    Selection.SetToChar(Caret.CharIndex);
  };
  // Hit testing reads the positions, ends and heights a paint gives the
  // elements, and the caret's point comes from the walk after a move. With
  // the layout current, only the lines they are read from are walked: those
  // about the point hit, and the caret's; else the whole document.
  auto navigate = [&] {
    // After a change, once: the caret's point as the change left it.
    if (modificationCount_ != repaintedModification_ && modificationCount_ != caretWalkedModification_) {
      if (WalkCaretLines())
        caretWalkedModification_ = modificationCount_;
      else
        RepaintIfModified();
    }
    ArmUndo();
  };
  auto placeCaret = [&] {
    if (WalkCaretLines())
      Refresh();
    else
      RepaintWhole();
  };
  auto moveTo = [&](int32_t x, int32_t y) {
    bool selected = false;
    WalkLinesAt(y);
    XYToCaret(x, y, false, selected);
    placeCaret();
  };
  const plat::TPoint scroll = scroller_.TopLeft();
  const int32_t caretX = Caret.XY.X - scroll.X, caretY = Caret.XY.Y - scroll.Y;
  const int32_t width = RoundInt(GetClientWidth()), height = RoundInt(GetClientHeight());
  TPictureElement* picture = dynamic_cast<TPictureElement*>(Selected);
  auto copy = [&] {
    if (picture)
      CopyBitmapToClipboard(picture->Picture());
    else if (!IsGraphic(Selected))
      CopySelectionToClipboard(SelectedText());
  };

  switch (key) {
    case vk::Prior:
    case vk::Next: {
      navigate();
      const int32_t oldTop = scroller_.TopLeft().Y;
      const int32_t lh = Caret.LH;
      const bool moved = key == vk::Prior ? scroller_.PageUp() : scroller_.PageDown();
      SyncClientArea();
      if (key == vk::Prior)
        moved ? moveTo(Caret.XY.X, Caret.XY.Y - oldTop) : moveTo(LeftOffset(), TopOffset() + 2);
      else
        moved ? moveTo(Caret.XY.X, Caret.XY.Y + lh - oldTop) : moveTo(width, height);
      if (mode == 1) selectToCaret(anchor, anchorChar);
      break;
    }
    case vk::End:
    case vk::Home: {
      navigate();
      const bool end = key == vk::End;
      if (mode == 0 || mode == 1) {
        TREElement* from = hadSelection ? Selection.FromElement : Caret.Element;
        const int32_t fromChar = hadSelection ? Selection.FromChar : Caret.CharIndex;
        SetScrollLeft(end ? 1000 : 0);
        if (end)
          moveTo(width - LeftOffset() - 4, caretY + 4);
        else
          moveTo(LeftOffset(), caretY + 4);
        Caret.EOL = end;
        if (mode == 1) {
          if (end && !hadSelection && Is<TLineBreakElement>(Caret.Element)) {
            if (TREElement* p = PreviousElement(Caret.Element)) SetCaret(p, p->IndexAtEnd());
          }
          selectToCaret(from, fromChar);
        }
      } else if (IsEmpty()) {
        if (mode == 2) ClearSelection();
      } else {
        TREElement* from = Caret.Element;
        const int32_t fromChar = Caret.CharIndex;
        if (mode == 2) {
          ClearSelection();
          end ? scroller_.ScrollToEndPosition() : scroller_.ScrollToStartPosition();
          SyncClientArea();
        }
        if (end) {
          // The document's end: after its last text, or after the picture
          // it ends with.
          TREElement* last = LastElement();
          SetCaret(last, IsGraphic(last) ? 1 : static_cast<int32_t>(last->Text.size()));
        } else
          SetCaret(FirstElement(), 0);
        Caret.EOL = end && mode == 3;
        if (mode == 2) {
          if (!end) Caret.EOL = false;
          CaretToSelection();
        } else {
          selectToCaret(from, fromChar);
        }
        Refresh();
      }
      break;
    }
    case vk::Left:
    case vk::Right: {
      navigate();
      const bool right = key == vk::Right;
      switch (mode) {
        case 1: right ? SelectRight() : SelectLeft(); break;
        case 2: right ? CaretWordRight(true) : CaretWordLeft(true); break;
        case 3: right ? SelectWordRight() : SelectWordLeft(); break;
        default: right ? CaretRight(true) : CaretLeft(true); break;
      }
      placeCaret();
      KeepCaretOnScreenAfter(right);
      break;
    }
    case vk::Up:
    case vk::Down: {
      navigate();
      Caret.EOL = false;
      if (key == vk::Up) {
        if (caretY - 4 < 0) break;
        moveTo(caretX, caretY - 4);
        const int32_t top = Caret.XY.Y - scroller_.TopLeft().Y;
        if (top - Caret.LH - 4 < TopOffset()) {
          scroller_.LineUp(Caret.LH);
          SyncClientArea();
        }
      } else {
        moveTo(caretX, caretY + Caret.LH + Caret.LH / 4);
        const int32_t top = Caret.XY.Y - scroller_.TopLeft().Y;
        if (top + 2 * Caret.LH + 4 > height) {
          scroller_.LineDown(Caret.LH);
          SyncClientArea();
        }
      }
      if (mode == 1) selectToCaret(anchor, anchorChar);
      break;
    }
    case vk::Insert:
      if (mode == 2) copy();
      if (mode == 1) PasteFromClipboard();
      break;
    case vk::Delete: {
      if (mode == 1) {
        if (picture)
          CopyBitmapToClipboard(picture->Picture());
        else
          CopySelectionToClipboard(SelectedText());
      }
      auto* run = dynamic_cast<TTextElement*>(Caret.Element);
      const bool marked = run && run->Error;
      if (Selected) {
        DeleteSelected();
      } else if (HasSelection()) {
        DeleteSelection();
        CaretToSelection();
      } else {
        DeleteCharAt(false);  // renumbers a list it deletes in
      }
      if (marked && IndexOfElement(run) >= 0) {
        CorrectAfterDelete(run);
        Refresh();
      }
      break;
    }
    case 'A':
      SelectAll();
      break;
    case 'B':
    case 'I':
    case 'U':
      if (AllowFormatShortCuts) {
        if (key == 'B') SetSelectionBold(!IsSelectionBold());
        if (key == 'I') SetSelectionItalic(!IsSelectionItalic());
        if (key == 'U') SetSelectionUnderline(!IsSelectionUnderline());
        DoChange();
      }
      break;
    case 'E':
    case 'L':
    case 'R':
      if (AllowFormatShortCuts) {
        SetSelectionAttribute(key == 'E'   ? TAlignment::taCenter
                              : key == 'L' ? TAlignment::taLeftJustify
                                           : TAlignment::taRightJustify);
        DoChange();
      }
      break;
    case 'C':
      copy();
      break;
    case 'V':
      lastElement_ = nullptr;
      PasteFromClipboard();
      if (lastElement_)
        SetCaret(lastElement_, Is<TTextElement>(lastElement_) ? static_cast<int32_t>(lastElement_->Text.size()) : 1);
      break;
    case 'X':
      if (picture) {
        CopyBitmapToClipboard(picture->Picture());
        DeleteSelection();
        DeleteSelected();
      } else {
        CopySelectionToClipboard(SelectedText());
        DeleteSelection();
      }
      if (Selected) {
        DeleteSelection();
        DeleteSelected();
      }
      break;
    case 'Y':
      Redo();
      DoFollowedChange();
      break;
    case 'Z':
      Undo();
      DoFollowedChange();
      break;
    default:
      break;
  }

  // A style shortcut with nothing selected stays pending for the next
  // character typed, as the format bar's buttons leave it; any other key
  // drops it.
  const bool styleShortcut = AllowFormatShortCuts && (key == 'B' || key == 'I' || key == 'U');
  if (!styleShortcut) TypingAttributesChanged = false;
  if (Caret.Element != oldElement || Caret.CharIndex != oldIndex) DoCaretChanged();
  if (!(ValuesOf(Selection) == oldSelection)) DoSelectionChanged();
}

}  // namespace richedit
