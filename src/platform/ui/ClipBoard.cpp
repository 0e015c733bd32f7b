/*
 * Gathers clipboard formats for one copy in a pending QMimeData and hands it to Qt's clipboard
 * when Put runs or the object is destroyed. The static readers ask the clipboard for what is
 * offered at that moment. BmpFileOf writes a picture as a BMP file byte by byte, so that the BMP
 * format holds exactly the layout built here. Without an application object every reader returns
 * empty or false, and Put drops what was gathered.
 */
#include "platform/ui/ClipBoard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/ui/QtText.h"

namespace plat {

namespace {

// Qt's clipboard exists only once an application object does, so every reader and writer checks
// this first.
QClipboard* Clipboard() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

const QMimeData* Offered() {
  QClipboard* c = Clipboard();
  return c ? c->mimeData() : nullptr;
}

QByteArray Bytes(const TBytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

TBytes FromBytes(const QByteArray& a) { return TBytes(a.begin(), a.end()); }

// Writes the low size bytes of v, least significant first; for example 54 with size 4 gives 36 00
// 00 00.
void PutLE(TBytes& out, uint32_t v, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TBytes PngOf(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // A null picture or a failed save yields no bytes rather than a partial PNG.
  if (image.isNull() || !image.save(&buffer, "PNG")) return {};
  return FromBytes(data);
}

}  // namespace

TBytes BmpFileOf(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  // An empty picture still gives a 1x1 file whose one pixel is zero, because the sides are at
  // least 1.
  const uint32_t w = static_cast<uint32_t>(std::max(1, image.width()));
  const uint32_t h = static_cast<uint32_t>(std::max(1, image.height()));
  // Four bytes per pixel at 32 bits, so no row padding is needed; a 2x3 picture has 24 pixel bytes
  // and a file size of 78.
  const uint32_t imageSize = 4 * w * h;
  TBytes out;
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  PutLE(out, 54 + imageSize, 4);  // file size
  PutLE(out, 0, 4);               // reserved
  PutLE(out, 54, 4);              // pixel offset: both headers
  PutLE(out, 40, 4);
  PutLE(out, w, 4);
  PutLE(out, h, 4);
  PutLE(out, 1, 2);   // planes
  PutLE(out, 32, 2);  // bits per pixel
  PutLE(out, 0, 4);   // no compression
  PutLE(out, imageSize, 4);
  // Horizontal and vertical resolution, colours used and important colours, all left at zero.
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  // A positive height means the rows are stored bottom first, so y runs from h-1 down to 0.
  for (uint32_t y = h; y-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      const bool inside = static_cast<int>(x) < image.width() && static_cast<int>(y) < image.height();
      // An ARGB32 pixel written least significant byte first gives blue, green, red, alpha, the
      // byte order of a 32-bit BMP pixel.
      PutLE(out, inside ? image.pixel(static_cast<int>(x), static_cast<int>(y)) : 0u, 4);
    }
  }
  return out;
}

TDvxClipBoard::TDvxClipBoard() = default;

TDvxClipBoard::~TDvxClipBoard() {
  // A copy that was set but never put still reaches the clipboard.
  if (pending_) Put();
}

void TDvxClipBoard::Clear() {
  if (QClipboard* c = Clipboard()) c->clear();
  // Each later setter adds a format to this new copy instead of to formats left from an earlier
  // one.
  pending_ = std::make_unique<QMimeData>();
}

void TDvxClipBoard::SetRichTextStream(const TBytes& bytes) {
  if (!pending_) pending_ = std::make_unique<QMimeData>();
  pending_->setData(kMimeRichEditorText, Bytes(bytes));
}

void TDvxClipBoard::SetRTF(const std::string& rtf) {
  if (!pending_) pending_ = std::make_unique<QMimeData>();
  pending_->setData(kMimeRTF, QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size())));
}

void TDvxClipBoard::SetText(UStringView text) {
  if (!pending_) pending_ = std::make_unique<QMimeData>();
  pending_->setText(ToQString(text));
}

void TDvxClipBoard::SetHTML(UStringView html) {
  if (!pending_) pending_ = std::make_unique<QMimeData>();
  pending_->setHtml(ToQString(html));
}

void TDvxClipBoard::SetBitmap(const TBytes& png) {
  if (!pending_) pending_ = std::make_unique<QMimeData>();
  pending_->setData(kMimePNG, Bytes(png));
}

void TDvxClipBoard::SetBitmapWin(const QImage& image) {
  if (!pending_) pending_ = std::make_unique<QMimeData>();
  pending_->setData(kMimeBMP, Bytes(BmpFileOf(image)));
}

void TDvxClipBoard::Put() {
  if (!pending_) return;
  QClipboard* c = Clipboard();
  // Qt takes ownership of the data, so it is released rather than handed over as a copy.
  if (c) c->setMimeData(pending_.release());
  // When there was no clipboard, this deletes the gathered formats.
  pending_.reset();
}

bool TDvxClipBoard::HasFormat(TClipboardKind kind) {
  const QMimeData* d = Offered();
  if (!d) return false;
  switch (kind) {
    case TClipboardKind::Text: return d->hasText();
    case TClipboardKind::RTF: return d->hasFormat(kMimeRTF);
    case TClipboardKind::HTML: return d->hasHtml();
    case TClipboardKind::PNG: return d->hasFormat(kMimePNG);
    // A picture that other programs offer in their own image format counts too, not only BMP.
    case TClipboardKind::Bitmap: return d->hasFormat(kMimeBMP) || d->hasImage();
    case TClipboardKind::Stream: return d->hasFormat(kMimeStream);
    case TClipboardKind::RichEditorText: return d->hasFormat(kMimeRichEditorText);
  }
  return false;
}

bool TDvxClipBoard::HasContent() {
  using enum TClipboardKind;
  for (TClipboardKind k : {Text, RTF, PNG, Bitmap, RichEditorText, Stream})
    if (HasFormat(k)) return true;
  return false;
}

bool TDvxClipBoard::GetRichTextStream(TBytes& bytes) {
  const QMimeData* d = Offered();
  if (!d || !d->hasFormat(kMimeRichEditorText)) return false;
  bytes = FromBytes(d->data(kMimeRichEditorText));
  return true;
}

std::string TDvxClipBoard::GetRTF() {
  const QMimeData* d = Offered();
  if (!d) return {};
  // When RTF is not offered, data() gives an empty array and so this gives an empty string.
  const QByteArray a = d->data(kMimeRTF);
  return std::string(a.constData(), static_cast<size_t>(a.size()));
}

UString TDvxClipBoard::GetHTML() {
  const QMimeData* d = Offered();
  return d && d->hasHtml() ? FromQString(d->html()) : UString();
}

UString TDvxClipBoard::GetText() {
  const QMimeData* d = Offered();
  return d && d->hasText() ? FromQString(d->text()) : UString();
}

TBytes TDvxClipBoard::GetBitmap() {
  const QMimeData* d = Offered();
  return d && d->hasFormat(kMimePNG) ? FromBytes(d->data(kMimePNG)) : TBytes();
}

TBytes TDvxClipBoard::GetBitmapWin() {
  const QMimeData* d = Offered();
  if (!d) return {};
  QImage image;
  if (d->hasFormat(kMimeBMP)) image.loadFromData(d->data(kMimeBMP), "BMP");
  // When no BMP is offered or it cannot be read, any image Qt itself can give is used instead.
  if (image.isNull() && d->hasImage()) image = qvariant_cast<QImage>(d->imageData());
  return PngOf(image);
}

}  // namespace plat
