// The control's clipboard: the editor's own document, RTF and text on a
// copy; pictures as PNG and BMP; a paste takes the richest format offered.
#include <QImage>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/rtl/Stream.h"
#include "platform/ui/ClipBoard.h"
#include "richedit/DvxRichEditor.h"

namespace richedit {

namespace {

// The first "<HTML" (any case) of a clipboard text, or npos.
size_t FindHtmlTag(UStringView text) {
  for (size_t i = 0; i + 5 <= text.size(); ++i) {
    if (text[i] != u'<') continue;
    size_t k = 0;
    for (; k < 4; ++k) {
      char16_t c = text[i + 1 + k];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      if (c != u"HTML"[k]) break;
    }
    if (k == 4) return i;
  }
  return UStringView::npos;
}

}  // namespace

void TDvxRichEditor::CopyToClipboard() { CopySelectionToClipboard(SelectedText()); }

void TDvxRichEditor::CopySelectionToClipboard(UStringView /*text*/) {
  if (IsEmpty()) return;
  plat::EnsureGuiApplication();
  // The writers cut runs at the selection's ends: they work on a copy, so
  // the document and its undo list stay as they are.
  TDvxRichEditorBase copy;
  CopyDocumentTo(copy);
  plat::TDvxClipBoard clipboard;
  clipboard.Clear();
  plat::TMemoryStream m;
  copy.SaveSelectionToStream(m);
  clipboard.SetRichTextStream(m.Bytes());
  clipboard.SetRTF(plat::ToAnsi(copy.SelectionAsRTF()));
  clipboard.SetText(copy.SelectedText());
  clipboard.Put();
}

void TDvxRichEditor::CopyBitmapToClipboard(const plat::TBitmap& bitmap) {
  plat::EnsureGuiApplication();
  plat::TDvxClipBoard clipboard;
  clipboard.Clear();
  clipboard.SetBitmap(bitmap.SaveToBytes(plat::TImageFormat::Png));
  clipboard.SetBitmapWin(bitmap.Image());
  clipboard.Put();
}

void TDvxRichEditor::CutToClipboard() {
  if (auto* pic = dynamic_cast<TPictureElement*>(Selected)) {
    CopyBitmapToClipboard(pic->Picture());
    DeleteSelection();
    DeleteSelected();
    return;
  }
  CopySelectionToClipboard(SelectedText());
  DeleteSelection();
}

void TDvxRichEditor::PasteFromClipboard() {
  if (ReadOnly()) return;
  plat::EnsureGuiApplication();
  using plat::TClipboardKind;
  using Clip = plat::TDvxClipBoard;
  if (plat::TBytes bytes; Clip::GetRichTextStream(bytes)) {
    // Read it whole first: a damaged stream fails before anything changes.
    {
      TDvxRichEditorBase check;
      plat::TMemoryStream probe(bytes);
      check.LoadFromStream(probe);
    }
    plat::TMemoryStream m(std::move(bytes));
    PushUndo();
    if (HasSelection()) DeleteSelection();
    ReadMemoState(m);
    InsertFromStream(m, Producer == TRTEProducer::pFMX ? 1.0 : 4.0 / 3.0);
  } else if (Clip::HasFormat(TClipboardKind::RTF)) {
    const std::string rtf = Clip::GetRTF();
    if (!rtf.empty()) {
      if (HasSelection()) DeleteSelection();
      InsertAsRTF(plat::FromAnsi(rtf));
      Refresh();
    }
  } else if (Clip::HasFormat(TClipboardKind::HTML)) {
    UString html = Clip::GetHTML();
    if (!html.empty()) {
      // Our own pages start with <HTML>; other programs' fragments are read whole.
      if (const size_t at = FindHtmlTag(html); at != UString::npos) html.erase(0, at);
      InsertHTMLText(html, &BitmapContainer);
    }
  } else if (Clip::HasFormat(TClipboardKind::Text)) {
    const UString text = Clip::GetText();
    // The step and the text put in are followed, as typing is.
    const TTrackedEdit tracked(*this);
    // One paste is one undo step, as the RTF and HTML imports are.
    if (!text.empty()) PushUndo();
    if (HasSelection()) DeleteSelection();
    InsertMultiLineText(text);
  } else if (const plat::TBytes png = Clip::GetBitmap(); !png.empty()) {
    plat::TBitmap bitmap;
    bitmap.LoadFromBytes(png);
    InsertImage(bitmap, 0, 0);
  } else if (const plat::TBytes picture = Clip::GetBitmapWin(); !picture.empty()) {
    plat::TBitmap bitmap;
    bitmap.LoadFromBytes(picture);
    auto element = std::make_unique<TPictureElement>();
    element->SetPicture(bitmap);
    if (bitmap.IsEmpty()) return;
    PushUndo();
    element->FitToPage(RoundInt(GetClientWidth()), RoundInt(GetClientHeight()));
    InsertElementAtCaret(std::move(element));
    undoArmed_ = true;
  }
  Refresh();
}

bool TDvxRichEditor::ClipboardHasContent() {
  plat::EnsureGuiApplication();
  return plat::TDvxClipBoard::HasContent();
}

}  // namespace richedit
