/*
 * Writes the PDF objects for images, axial gradients and link annotations to the output of a
 * TDvxGeneralPDFLib. Each Write asks the library to open a stream for the object and write its
 * header, then writes the dictionary entries; the shading, function, subfunction and pattern
 * objects close with WriteObjectEnd. The bitmap and link objects close their dictionaries in their
 * own text instead. Gradients form a chain of object references written as "N 0 R": a pattern
 * refers to its shading, the shading to its function, and the function to its subfunctions.
 * SameImage lets a caller reuse an existing image object for equal input.
 */
#include "pdf/ResourceObjects.h"

#include <QImage>
#include <cstdio>

#include "pdf/GeneralPDFLib.h"
#include "platform/graphics/JpegOverBackground.h"
#include "platform/rtl/Math.h"

namespace pdf {

namespace {
// PDF coordinates here are written as whole numbers rounded with plat::Round, so fractional
// positions lose their decimals.
std::string Int(float v) { return std::to_string(plat::Round(v)); }
}  // namespace

TDvxGeneralPDFLibBitmap::TDvxGeneralPDFLibBitmap(TDvxGeneralPDFLib* lib, const plat::TBitmap& bitmap,
                                                 TDvxPDFGraphicsLibImageType type, float quality,
                                                 TAlphaColor background)
    : TDvxGeneralPDFLibXObject(lib), Bitmap(bitmap), ImageType(type), Quality(quality), BackgroundColor(background) {}

// Cheap checks run first: quality is compared exactly as a float, then size, format and byte
// count, and only then the pixel bytes. sizeInBytes covers the whole buffer, so any row padding
// bytes are compared too.
bool TDvxGeneralPDFLibBitmap::SameImage(const plat::TBitmap& bitmap, float quality, TAlphaColor background) const {
  if (quality != Quality || background != BackgroundColor) return false;
  const QImage& a = Bitmap.Image();
  const QImage& b = bitmap.Image();
  // When both images point at the same pixel buffer, the byte-by-byte comparison is skipped.
  return a.size() == b.size() && a.format() == b.format() && a.sizeInBytes() == b.sizeInBytes() &&
         (a.constBits() == b.constBits() || std::equal(a.constBits(), a.constBits() + a.sizeInBytes(), b.constBits()));
}

void TDvxGeneralPDFLibBitmap::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  // Transparent parts take the background colour; none (0) or all bits set means white.
  TAlphaColor background = BackgroundColor == 0 || BackgroundColor == 0xFFFFFFFF ? 0xFFFFFFFF : BackgroundColor;
  // Quality is a fraction scaled to the JPEG range and clamped. For example, 0.75 gives 75, 1.3
  // gives 130 and is capped at 100, and a negative value gives 0.
  int quality = static_cast<int>(std::clamp<int64_t>(plat::Round(Quality * 100.0), 0, 100));
  // Transparent pixels are encoded over the chosen background. The byte count of the result
  // becomes the Length entry below, so the two must stay the same data.
  plat::TBytes jpeg = plat::EncodeJpegOverBackground(Bitmap, background, quality);
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  // The dictionary is closed here and followed by the stream keyword, so WriteObjectEnd is not
  // called. The image data is handed over in the next steps rather than written here.
  lib.Output().WriteAscii("/Type/XObject/Subtype/Image/Filter/DCTDecode/Width " + std::to_string(Bitmap.Width()) +
                          "/Height " + std::to_string(Bitmap.Height()) +
                          "/ColorSpace/DeviceRGB/BitsPerComponent 8/Length " + std::to_string(jpeg.size()) +
                          ">>\r\nstream\r\n");
  auto data = std::make_unique<TDvxPDFGraphicsLibOutputWriterStream>();
  data->Data.assign(jpeg.begin(), jpeg.end());
  // The stream object passes to the library by unique_ptr, which appends the JPEG bytes after the
  // text written above.
  lib.AppendStreamData(std::move(data));
}

// Horizontal gradients run along the top edge from left to right; any other orientation runs up
// the left edge from bottom to top. For a Rect with Left 10, Top 20, Right 110 and Bottom 70, the
// result is "10 20 110 20" or "10 70 10 20".
std::string TDvxGeneralPDFLibLinearGradient::RectAsString() const {
  if (FillOrientation == TDvxGraphicsFillOrientation::gfoHorizontal)
    return Int(Rect.Left) + " " + Int(Rect.Top) + " " + Int(Rect.Right) + " " + Int(Rect.Top);
  return Int(Rect.Left) + " " + Int(Rect.Bottom) + " " + Int(Rect.Left) + " " + Int(Rect.Top);
}

void TDvxGeneralPDFLibShading::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  // The false/false Extend values leave the area beyond the ends of the axis unpainted. Coords
  // comes from the virtual RectAsString, which gives zeros in this base class. The Function entry
  // is left out when no function is set.
  std::string s = "/ShadingType 2/Extend[false false]/ColorSpace/DeviceRGB/Coords[" + RectAsString() + "]";
  if (Function) s += "/Function " + std::to_string(Function->Number()) + " 0 R";
  lib.Output().WriteAscii(s);
  lib.WriteObjectEnd();
}

void TDvxGeneralPDFLibShadingFunction::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  std::string refs;
  // Subfunction references are joined with single spaces; objects 7 and 8 give "7 0 R 8 0 R".
  for (const TDvxGeneralPDFLibShadingSubFunction* f : SubFunctions) {
    if (!refs.empty()) refs += ' ';
    refs += std::to_string(f->Number()) + " 0 R";
  }
  // Domain, Encode and Bounds are constants: Encode has two pairs and Bounds one split point,
  // which matches two entries in Functions.
  lib.Output().WriteAscii("/FunctionType 3/Domain[0 1]/Encode[0 1 0 1]/Bounds[1]/Functions[" + refs + "]");
  lib.WriteObjectEnd();
}

void TDvxGeneralPDFLibShadingSubFunction::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  // A type 2 function with N 1 interpolates linearly from the C0 colour at 0 to the C1 colour at
  // 1.
  lib.Output().WriteAscii("/FunctionType 2/Domain[0 1]/C0[" +
                          TDvxPDFGraphicsLibOutputWriter::ConvertColorToString(FillColor) + "]/C1[" +
                          TDvxPDFGraphicsLibOutputWriter::ConvertColorToString(FillColorTo) + "]/N 1");
  lib.WriteObjectEnd();
}

void TDvxGeneralPDFLibPattern::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  // Pattern type 2 is a shading pattern. The Shading entry is left out when no shading is set.
  std::string s = "/Type/Pattern/PatternType 2";
  if (Shading) s += "/Shading " + std::to_string(Shading->Number()) + " 0 R";
  lib.Output().WriteAscii(s);
  lib.WriteObjectEnd();
}

// The URL is trimmed before use. Only the scheme check uses the lower-cased copy; the result keeps
// the original case.
std::string URIActionString(const plat::UString& url) {
  std::string utf8 = plat::ToUtf8(plat::Trim(url));
  std::string lower;
  // Only ASCII A-Z are lowered, by adding 32; the bytes of multi-byte UTF-8 sequences stay
  // unchanged.
  for (char c : utf8) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (!lower.starts_with("http://") && !lower.starts_with("https://") && !lower.starts_with("mailto:")) return {};
  std::string s;
  char buf[4];
  // Bytes are read as unsigned char so that bytes of 0x80 and above compare as large values. A
  // space becomes "%20" and the two UTF-8 bytes C3 A9 become "%C3%A9". buf holds the three
  // characters plus the terminator.
  for (unsigned char c : utf8) {
    if (c <= 0x20 || c >= 0x7F) {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      s += buf;
    } else if (c == '\\' || c == '(' || c == ')') {
      s += '\\';
      s += static_cast<char>(c);
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

void TDvxGeneralPDFLibURL::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  // A border width of 0 leaves the link without a visible frame. A rejected URL gives an empty URI
  // "()". Rect is written in Left, Top, Right, Bottom order as stored, and this method writes
  // endobj itself instead of calling WriteObjectEnd.
  lib.Output().WriteAscii("/Type/Annot/Subtype/Link/A<</Type/Action/S/URI/URI(" + URIActionString(URL) +
                          ")>>/BS<</W 0/S/S>>/Rect[" + Int(Rect.Left) + " " + Int(Rect.Top) + " " + Int(Rect.Right) +
                          " " + Int(Rect.Bottom) + "]>>\r\nendobj\r\n");
}

}  // namespace pdf
