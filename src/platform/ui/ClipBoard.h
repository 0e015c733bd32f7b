#pragma once
// The clipboard utility over Qt's clipboard. Each format kind has its MIME
// type; one copy gathers its formats and offers them together as one
// QMimeData (Put, or the destructor). Reading needs a QGuiApplication.
#include <cstdint>
#include <memory>

#include "platform/rtl/UString.h"

class QImage;
class QMimeData;

namespace plat {

enum class TClipboardKind { Text, RTF, HTML, PNG, Bitmap, Stream, RichEditorText };

inline constexpr char kMimeText[] = "text/plain";
inline constexpr char kMimeRTF[] = "text/rtf";
inline constexpr char kMimeHTML[] = "text/html";
inline constexpr char kMimePNG[] = "image/png";
inline constexpr char kMimeBMP[] = "image/bmp";
inline constexpr char kMimeStream[] = "application/x-dravix-stream";
inline constexpr char kMimeRichEditorText[] = "application/x-dravix-richeditortext";

// A BMP file of a picture: the 14-byte file header, a 40-byte information
// header (32 bits per pixel, no compression, sides at least 1) and the
// pixels bottom row first.
TBytes BmpFileOf(const QImage& image);

class TDvxClipBoard {
 public:
  TDvxClipBoard();
  ~TDvxClipBoard();  // puts what was set and not put yet
  TDvxClipBoard(const TDvxClipBoard&) = delete;
  TDvxClipBoard& operator=(const TDvxClipBoard&) = delete;

  // Empties the clipboard and starts a new copy.
  void Clear();
  // Each adds its format to the copy.
  void SetRichTextStream(const TBytes& bytes);
  void SetRTF(const std::string& rtfBytes);
  void SetText(UStringView text);
  void SetHTML(UStringView html);
  void SetBitmap(const TBytes& png);
  void SetBitmapWin(const QImage& image);
  // Offers the formats set since Clear as one QMimeData.
  void Put();

  static bool HasFormat(TClipboardKind kind);
  // Text, RTF, PNG, bitmap, editor document or stream (HTML alone is not).
  static bool HasContent();
  static bool GetRichTextStream(TBytes& bytes);
  static std::string GetRTF();  // the bytes, one character per byte
  static UString GetHTML();
  static UString GetText();
  // The PNG bytes offered, or empty.
  static TBytes GetBitmap();
  // Any picture offered (BMP or another kind Qt reads), as PNG bytes.
  static TBytes GetBitmapWin();

 private:
  std::unique_ptr<QMimeData> pending_;
};

}  // namespace plat
