// The control's clipboard operations in their plain form: text and
// pictures through the system clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextMeasurer.h"
#include "richedit/DvxRichEditor.h"

namespace richedit {

namespace {

QClipboard* Clipboard() {
  plat::EnsureGuiApplication();
  return QGuiApplication::clipboard();
}

}  // namespace

void TDvxRichEditor::CopyToClipboard() { CopySelectionToClipboard(SelectedText()); }

void TDvxRichEditor::CopySelectionToClipboard(UStringView /*text*/) {
  if (IsEmpty()) return;
  const UString text = SelectedText();
  Clipboard()->setText(QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
}

void TDvxRichEditor::CopyBitmapToClipboard(const plat::TBitmap& bitmap) { Clipboard()->setImage(bitmap.Image()); }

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
  const QMimeData* data = Clipboard()->mimeData();
  if (!data) return;
  if (data->hasText() && !data->text().isEmpty()) {
    const QString text = data->text();
    if (HasSelection()) DeleteSelection();
    InsertMultiLineText(UStringView(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
  } else if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return;
    plat::TBitmap bitmap;
    bitmap.Image() = image.convertToFormat(QImage::Format_ARGB32);
    InsertImage(bitmap, 0, 0);
  }
  Refresh();
}

bool TDvxRichEditor::ClipboardHasContent() {
  const QMimeData* data = Clipboard()->mimeData();
  return data && ((data->hasText() && !data->text().isEmpty()) || data->hasImage());
}

}  // namespace richedit
