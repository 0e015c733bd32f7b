// The control's pointer, wheel, focus and input-method handling, its
// context menu, hyperlinks and tool bar registration.
#include <algorithm>
#include <cmath>

#include "platform/rtl/DesktopOpen.h"
#include "richedit/DvxRichEditor.h"

namespace richedit {

namespace {

// Distance, in the same units as element positions, within which Near counts a pointer as on a
// picture corner: for a corner at x = 100, any dx from 97 to 103 hits.
constexpr int32_t kHotSpot = 3;
// Height of the band at the top and bottom of the control in which a drag scrolls, and the amount
// each move scrolls there.
constexpr int32_t kAutoScroll = 20;

// Web and mail addresses are the only ones the control opens itself.
bool IsOpenableAddress(UStringView url) {
  // The scheme is the text before the first colon, lowered for ASCII capitals only, so "HTTPS:x"
  // passes as "https"; text with no colon is refused.
  const size_t colon = url.find(u':');
  if (colon == UStringView::npos) return false;
  UString scheme(url.substr(0, colon));
  for (char16_t& c : scheme)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

bool Near(int32_t a, int32_t b) { return std::abs(a - b) <= kHotSpot; }

}  // namespace

// ---- caret timer and focus

void TDvxRichEditor::SetCaretTimer(bool on) {
  // Only a change of state reaches OnCaretTimer, so repeated calls with the same value notify
  // once.
  if (caretTimer_ == on) return;
  caretTimer_ = on;
  if (OnCaretTimer) OnCaretTimer(on);
}

void TDvxRichEditor::FocusIn() {
  Focused = true;
  // A caret with no element or with CharIndex -1 is reset to no element at index 0 before the
  // caret is shown.
  if (!Caret.Element || Caret.CharIndex == -1) {
    Caret.Element = nullptr;
    Caret.CharIndex = 0;
  }
  doCaret_ = true;
  SetCaretTimer(true);
  Refresh();
}

void TDvxRichEditor::FocusOut() {
  Focused = false;
  SetCaretTimer(false);
  Refresh();
}

void TDvxRichEditor::SetReadOnly(bool v) {
  scroller_.SetReadOnly(v);
  // Only top-level items other than tag 3 (Copy) follow the read-only state; items with a parent
  // keep their own flag.
  for (TEditorMenuItem& item : menu_)
    if (item.Parent < 0 && item.Tag != 3) item.Visible = !v;
  Refresh();
}

// ---- tool bars and notifications

void TDvxRichEditor::AddToolBar(IDvxRichEditorToolBar* toolBar) {
  // Null is ignored; the same bar added twice is kept twice and updated twice, and RemoveToolBar
  // takes out one entry per call.
  if (toolBar) toolBars_.push_back(toolBar);
}

void TDvxRichEditor::RemoveToolBar(IDvxRichEditorToolBar* toolBar) {
  auto it = std::find(toolBars_.begin(), toolBars_.end(), toolBar);
  if (it != toolBars_.end()) toolBars_.erase(it);
}

void TDvxRichEditor::DoSelectionChanged() {
  TDvxRichEditorBase::DoSelectionChanged();
  UpdateToolBars();
}

void TDvxRichEditor::UpdateToolBars() {
  // A tool bar may unregister itself while it updates.
  const std::vector<IDvxRichEditorToolBar*> bars = toolBars_;
  // Iterates over a copy, and each bar is checked against the live list, so a bar removed by
  // another bar's update during the loop is skipped.
  for (IDvxRichEditorToolBar* bar : bars)
    if (std::find(toolBars_.begin(), toolBars_.end(), bar) != toolBars_.end()) bar->UpdateState();
}

TDvxRichEditor::TToolBarRefresh::~TToolBarRefresh() {
  // Updates only if the modification count moved since this object was made and some bar is
  // registered; no exception may leave the destructor.
  if (editor_.modificationCount_ == modification_ || editor_.toolBars_.empty()) return;
  try {
    editor_.UpdateToolBars();
  } catch (...) {
    // A tool bar that cannot show the state leaves the edit done as it is.
  }
}

// ---- hyperlinks

void TDvxRichEditor::DoClickHyperlink(const UString& url, const UString& text) {
  if (OnClickHyperlink) {
    OnClickHyperlink(url);
    return;
  }
  // A link whose address is "#" uses its own text as the address.
  const UString& address = url == u"#" ? text : url;
  if (IsOpenableAddress(address)) plat::OpenUrl(plat::ToUtf8(address));
}

void TDvxRichEditor::FollowLink(TREElement* e) { DoClickHyperlink(e->URL(), e->Text); }

// ---- mouse

void TDvxRichEditor::MouseDown(const TShiftState& shift, float x, float y) {
  if (!shift.Left) return;
  RepaintIfModified();
  if (shift.Double) {
    if (AllowSelect) {
      SelectWordAtCaret();
      mouseDown_ = false;
      Refresh();
      DoSelectionChanged();
    }
    return;
  }
  // The caret before the click, kept because XYToCaret below moves it; a Shift click selects from
  // here.
  TREElement* const oldElement = Caret.Element;
  const int32_t oldIndex = Caret.CharIndex;
  // Resizing starts only if hovering in MouseMove already set a corner cursor and resizeCorner_.
  doImageResize_ = Cursor == TEditorCursor::crSizeNWSE || Cursor == TEditorCursor::crSizeNESW;
  mouseDown_ = true;
  if (!Focused) FocusIn();
  downPos_ = {x, y};
  bool selected = false;
  // The lines hit testing reads there, as a paint leaves them.
  WalkLinesAt(RoundInt(y));
  XYToCaret(x, y, false, selected);

  TREElement* c = Caret.Element;
  // The link opens on any plain click in read-only mode or when selecting is off, and otherwise
  // only with the modifier that URLOpen names.
  if (c && !c->URL().empty() && URLOpen != TURLOpen::uoNone &&
      (ReadOnly() || (URLOpen == TURLOpen::uoCtrl && shift.Ctrl) || (URLOpen == TURLOpen::uoAlt && shift.Alt) ||
       URLOpen == TURLOpen::uoClick || !AllowSelect))
    FollowLink(c);

  if (!AllowSelect) {
    mouseDown_ = false;
    return;
  }
  doCaret_ = true;
  SetCaretTimer(false);
  const plat::TPoint scroll = scroller_.TopLeft();
  TREElement* el = nullptr;
  // XYToElement works in document coordinates: the client point plus the scroll offset.
  XYToElement(RoundInt(x + static_cast<float>(scroll.X)), RoundInt(y + static_cast<float>(scroll.Y)), el);
  Selected = nullptr;
  // A click on a graphic selects that element alone, from char 0 to char 0.
  if (IsGraphic(el)) {
    Selected = el;
    Selection.SetFromElement(el);
    Selection.SetFromChar(0);
    Selection.SetToElement(el);
    Selection.SetToChar(0);
    Refresh();
  }
  if (shift.Shift && oldElement) {
    Selection.SetFromElement(oldElement);
    Selection.SetFromChar(oldIndex);
    Selection.FromXY = ElementXY(oldElement);
    Selection.SetToElement(Caret.Element);
    Selection.SetToChar(Caret.CharIndex);
    Selection.ToXY = Caret.XY;
    Refresh();
  }
  UpdateSelectionPoints();
}

void TDvxRichEditor::MouseMove(const TShiftState& shift, float x, float y) {
  UpdateSelectionPoints();
  const float mh = static_cast<float>(PageMargin.Horizontal), mv = static_cast<float>(PageMargin.Vertical);
  const float w = scroller_.Width(), h = scroller_.Height();
  // inside is judged before the clamping below, and it has no bottom limit.
  const bool inside = x >= mh && y >= mv && x <= w - mh;
  // The point is clamped into the page margins, so a drag beyond the text still finds the nearest
  // element.
  if (x < mh) x = mh + 3;
  if (y < mv) y = mv + 3;
  if (x > w - mh) x = w - mh;
  if (y > h) y = h;
  const plat::TPoint scroll = scroller_.TopLeft();
  const int32_t dx = RoundInt(x + static_cast<float>(scroll.X)), dy = RoundInt(y + static_cast<float>(scroll.Y));
  TREElement* el = nullptr;
  XYToElement(dx, dy, el);
  const bool active = el || Selected;

  if (mouseDown_ && active) {
    if (Selected && doImageResize_) {
      // Deltas are mirrored per corner so that dragging outward grows the picture: at the top-left
      // corner, a move 10 left gives ddx = +10.
      float ddx = x - downPos_.X, ddy = y - downPos_.Y;
      if (resizeCorner_ == TImageResizeCorner::irTopLeft) ddx = -ddx, ddy = -ddy;
      if (resizeCorner_ == TImageResizeCorner::irTopRight) ddy = -ddy;
      if (resizeCorner_ == TImageResizeCorner::irBottomLeft) ddx = -ddx;
      if (ddx != 0 || ddy != 0) {
        if (auto* pic = dynamic_cast<TPictureElement*>(Selected)) {
          // Ctrl keeps the aspect ratio by following the larger delta: a 200x100 picture with ddy
          // = 5 and ddx = 3 gets ddx = 10.
          if (shift.Ctrl && pic->PictureHeight() > 0) {
            const double ratio = static_cast<double>(pic->PictureWidth()) / pic->PictureHeight();
            if (ddy >= ddx)
              ddx = static_cast<float>(RoundInt(ddy * ratio));
            else
              ddy = static_cast<float>(RoundInt(ddx / ratio));
          }
          const int32_t nw = RoundInt(pic->PictureWidth() + ddx), nh = RoundInt(pic->PictureHeight() + ddy);
          // A size that would reach zero or less is skipped, and that dimension stays as it was.
          if (nw > 0) pic->SetPictureWidth(nw);
          if (nh > 0) pic->SetPictureHeight(nh);
        } else if (auto* g = dynamic_cast<TGraphicElement*>(Selected)) {
          const int32_t nw = RoundInt(g->Width + ddx), nh = RoundInt(g->Height + ddy);
          if (nw > 0) g->Width = nw;
          if (nh > 0) g->Height = nh;
        }
        Modified = true;
        Relayout();
        DoChange();
        RepaintWhole();
        // The press point moves with each step, so the next move adds only its own delta.
        downPos_ = {x, y};
      }
      return;
    }
    if (Selected) {
      if (el) {
        Selection.SetToElement(el);
        // A selected graphic ends the selection after itself (char 1) when the pointer is past its
        // middle, and before itself otherwise.
        Selection.SetToChar(dx > el->Place.X + el->Size().Width / 2 ? 1 : 0);
      }
    } else if (Is<TTextElement>(el)) {
      int32_t cx = 0, cy = 0;
      const int32_t v = XYToChar(dx, dy, el, cx, cy);
      if (v >= 0) {
        Selection.SetToElement(el);
        Selection.SetToChar(v);
      }
    } else if (IsGraphic(el)) {
      Selection.SetToElement(el);
      Selection.SetToChar(0);
    } else if (Is<TLineBreakElement>(el)) {
      // A pointer within the break's line ends the selection at the break. Below it, bullets are
      // skipped to reach the next element; if there is none, or it is another break, only the char
      // index changes to 1 and the end element stays as it was.
      if (ElementXY(el).Y + el->LH >= dy) {
        Selection.SetToElement(el);
        Selection.SetToChar(0);
      } else {
        TREElement* n = NextElement(el);
        while (Is<TBulletStart>(n) || Is<TBulletElement>(n)) n = NextElement(n);
        if (!n || Is<TLineBreakElement>(n)) {
          Selection.SetToChar(1);
        } else {
          Selection.SetToElement(n);
          Selection.SetToChar(0);
        }
      }
    }
    Caret.Element = Selection.ToElement;
    Caret.SetCharIndex(Selection.ToChar);
    // Dragging into the top or bottom band scrolls by kAutoScroll each move.
    if (y < kAutoScroll) scroller_.LineUp(kAutoScroll);
    if (y > h - kAutoScroll) scroller_.LineDown(kAutoScroll);
    SyncClientArea();
    Refresh();
    return;
  }

  if (mouseDown_) return;
  // Hovering: the cursor tells what a press would do.
  auto restore = [&] {
    if (hasOrigCursor_) Cursor = origCursor_;
    hasOrigCursor_ = false;
  };
  if (!inside) {
    Cursor = TEditorCursor::crDefault;
    return;
  }
  if (!active || !el) {
    restore();
  } else if (IsGraphic(el) && (el->URL().empty() || (dx >= el->XYE.X && dy >= el->XYE.Y))) {
    Cursor = TEditorCursor::crIBeam;
    const TSize size = GetPictureSize(el);
    const plat::TPoint at = ElementXY(el);
    const int32_t left = at.X, top = at.Y, right = left + size.Width, bottom = top + size.Height;
    auto hit = [&](int32_t cx, int32_t cy, TEditorCursor cursor, TImageResizeCorner corner) {
      if (Near(dx, cx) && Near(dy, cy)) {
        Cursor = cursor;
        resizeCorner_ = corner;
      }
    };
    hit(left, top, TEditorCursor::crSizeNWSE, TImageResizeCorner::irTopLeft);
    hit(right, top, TEditorCursor::crSizeNESW, TImageResizeCorner::irTopRight);
    hit(right, bottom, TEditorCursor::crSizeNWSE, TImageResizeCorner::irBottomRight);
    hit(left, bottom, TEditorCursor::crSizeNESW, TImageResizeCorner::irBottomLeft);
  } else if (IsGraphic(el) ||
             (!el->URL().empty() && dy < el->XYE.Y && (dx < el->XYE.X || dy > ElementXY(el).Y + el->LH))) {
    // The cursor is saved only when it is not already the hand, so repeated hovering never saves
    // the hand itself.
    if (Cursor != TEditorCursor::crHandPoint) {
      origCursor_ = Cursor;
      hasOrigCursor_ = true;
    }
    Cursor = TEditorCursor::crHandPoint;
  } else {
    restore();
  }
}

void TDvxRichEditor::MouseUp(float /*x*/, float /*y*/) {
  doImageResize_ = false;
  mouseDown_ = false;
  SetCaretTimer(true);
  Refresh();
  mouseFollow_ = false;
  if (HasSelection()) DoSelectionChanged();
}

void TDvxRichEditor::MouseWheel(int32_t delta) {
  SetCaretTimer(false);
  // Scrolls by the caret's line height, or by 20 before one is known; a negative delta scrolls
  // down.
  const int32_t step = Caret.LH > 0 ? Caret.LH : 20;
  if (delta < 0)
    scroller_.LineDown(step);
  else
    scroller_.LineUp(step);
  SyncClientArea();
  Refresh();
  SetCaretTimer(true);
}

void TDvxRichEditor::DoubleTap() {
  SelectWordAtCaret();
  Refresh();
  DoSelectionChanged();
}

void TDvxRichEditor::LongTap(float /*x*/, float /*y*/) {
  if (!Focused) FocusIn();
  mouseFollow_ = true;
}

// ---- context menu

void TDvxRichEditor::BuildContextMenu() {
  // Tags identify items for MenuItem and ContextMenuClick; "-" items are separators, and Left,
  // Center and Right have Align (6) as their parent.
  menu_ = {{0, u"Clear", u"DvxRECLEAR"},
           {1, u"-", u""},
           {2, u"Cut", u"DvxRECUT"},
           {3, u"Copy", u"DvxRECOPY"},
           {4, u"Paste", u"DvxREPASTE"},
           {5, u"-", u""},
           {6, u"Align", u""},
           {7, u"Left", u"DvxREALIGNLEFT", 6},
           {8, u"Center", u"DvxREALIGNCENTER", 6},
           {9, u"Right", u"DvxREALIGNRIGHT", 6}};
}

TEditorMenuItem* TDvxRichEditor::MenuItem(int32_t tag) {
  for (TEditorMenuItem& item : menu_)
    if (item.Tag == tag) return &item;
  return nullptr;
}

void TDvxRichEditor::ContextMenuPopup() {
  // Expects BuildContextMenu to have run, since the items are used without a null check.
  const bool some = HasSelection() || Selected;
  MenuItem(2)->Enabled = some;
  MenuItem(3)->Enabled = some;
  MenuItem(4)->Enabled = ClipboardHasContent();
}

void TDvxRichEditor::ClearDocument() {
  if (!CanModify()) return;
  PushUndo();
  // Clear starts the undo list over at its first step; the step just taken
  // must stay the one Undo goes back to.
  const int32_t kept = undoIndex_;
  Clear();
  undoIndex_ = kept;
  // Arms undo so that the cleared document can be taken back in one step.
  undoArmed_ = true;
  Modified = true;
  DoChange();
}

void TDvxRichEditor::ContextMenuClick(int32_t tag) {
  const TEditorMenuItem* item = MenuItem(tag);
  // Clicks on hidden or disabled items, or on unknown tags, do nothing.
  if (!item || !item->Visible || !item->Enabled) return;
  // Updates the tool bars on leaving, but only if the action changed the document.
  const TToolBarRefresh refresh(*this);
  switch (tag) {
    case 0: ClearDocument(); break;
    case 2: CutToClipboard(); break;
    case 3:
      // A selected picture is copied as a bitmap, another selected graphic copies nothing, and
      // with no element selected the selected text is copied.
      if (auto* pic = dynamic_cast<TPictureElement*>(Selected))
        CopyBitmapToClipboard(pic->Picture());
      else if (!Selected)
        CopySelectionToClipboard(SelectedText());
      break;
    case 4: PasteFromClipboard(); break;
    case 7: SetSelectionAttribute(TAlignment::taLeftJustify); break;
    case 8: SetSelectionAttribute(TAlignment::taCenter); break;
    case 9: SetSelectionAttribute(TAlignment::taRightJustify); break;
    default: break;
  }
  Refresh();
}

// ---- input-method composition

void TDvxRichEditor::ImeStart() {
  // Ignored while a composition is active or the control is read-only; the undo snapshot is left
  // to the first non-empty update.
  if (imeActive_ || ReadOnly()) return;
  EnsureCaret();
  imeActive_ = true;
  imeSnapshotTaken_ = false;
  imeElement_ = nullptr;
  imeLength_ = 0;
}

void TDvxRichEditor::ImeUpdate(UStringView composition) {
  if (ReadOnly()) return;
  if (!imeActive_) ImeStart();
  // The snapshot is taken at the first non-empty composition, so one that stays empty leaves no
  // undo step.
  if (!imeSnapshotTaken_) {
    if (composition.empty()) return;
    PushUndo();
    undoArmed_ = false;
    imeSnapshotTaken_ = true;
  }
  // A target element is picked again when there is none or it has left the document.
  if (!imeElement_ || IndexOfElement(imeElement_) < 0) {
    if (HasSelection()) DeleteSelection();
    if (auto* run = dynamic_cast<TTextElement*>(Caret.Element); run && run->MergeRef().empty()) {
      imeElement_ = run;
      // The caret index is clamped into the run's text: index 9 in "abc" becomes 3.
      imeStartIndex_ = std::clamp(Caret.CharIndex, 0, static_cast<int32_t>(run->Text.size()));
    } else {
      // A caret on a non-text or merged element gets a new empty run, so the composition starts at
      // 0.
      TREElement* added = InsertElementAtCaret(NewRun(u""));
      if (!added) return;
      imeElement_ = added;
      imeStartIndex_ = 0;
    }
    imeLength_ = 0;
  }
  // Each update replaces the previous composition in place: at start 2, "ka" followed by "kan"
  // replaces 2 chars with 3 and sets imeLength_ to 3.
  imeElement_->Text.replace(static_cast<size_t>(imeStartIndex_), static_cast<size_t>(imeLength_), composition);
  imeLength_ = static_cast<int32_t>(composition.size());
  Caret.Element = imeElement_;
  Caret.SetCharIndex(imeStartIndex_ + imeLength_);
  CaretToSelection();
  Modified = true;
  Relayout();
  DoChange();
  RepaintWhole();
  // Keep the composed text in view.
  const plat::TPoint scroll = scroller_.TopLeft();
  const int32_t width = RoundInt(GetClientWidth()), height = RoundInt(GetClientHeight());
  // A caret outside the visible width is scrolled to the middle; one whose line ends below the
  // view scrolls down one line.
  if (Caret.XY.X - scroll.X > width || Caret.XY.X < scroll.X) SetScrollLeft(Caret.XY.X - width / 2);
  if (Caret.XY.Y + Caret.LH - scroll.Y > height) {
    scroller_.LineDown(Caret.LH);
    SyncClientArea();
  }
  if (composition.empty()) RestoreComposedWord();
}

void TDvxRichEditor::RestoreComposedWord() {
  // An empty composition leaves the word as it was before it.
  if (imeElement_ && imeElement_->Text.empty() && IndexOfElement(imeElement_) >= 0) {
    RemoveElement(imeElement_);
    imeElement_ = nullptr;
  }
  Refresh();
}

void TDvxRichEditor::ImeCommit(UStringView text) {
  if (ReadOnly()) return;
  const TToolBarRefresh refresh(*this);
  // With a composition in progress, the committed text replaces it through ImeUpdate under the
  // snapshot already taken; otherwise it is typed char by char.
  if (imeActive_ && imeSnapshotTaken_) {
    ImeUpdate(text);
    imeActive_ = false;
    imeSnapshotTaken_ = false;
    imeElement_ = nullptr;
    DoChange();
    return;
  }
  imeActive_ = false;
  imeElement_ = nullptr;
  for (char16_t ch : text) InsertChar(ch);
}

plat::TRect TDvxRichEditor::ImeCaretRect() {
  const plat::TPoint scroll = scroller_.TopLeft();
  const int32_t x = Caret.XY.X - scroll.X, y = Caret.XY.Y - scroll.Y;
  // The caret in client coordinates, one unit wide and at least one unit high.
  return {x, y, x + 1, y + std::max(Caret.LH, 1)};
}

}  // namespace richedit
