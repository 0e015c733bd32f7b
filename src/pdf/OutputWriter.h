#pragma once
// The writer of every PDF byte: an ordered list of text streams that the
// document writer joins into the file, the open content stream, the content
// operators, number and colour texts, string escaping, glyph strings, Flate
// compression and placeholder replacement, plus the current font state.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/CoreLibBase.h"
#include "pdf/GraphicsTypes.h"
#include "platform/graphics/Geometry.h"
#include "platform/rtl/UString.h"

namespace plat {
class TBitmap;
}

namespace pdf {

class TDvxGeneralPDFLibXRefObject;

// One piece of the file. Reference is the cross-reference entry whose object
// the text belongs to (not owned), or nullptr.
struct TDvxPDFGraphicsLibOutputWriterStream {
  std::string Data;
  TDvxGeneralPDFLibXRefObject* Reference = nullptr;
  int64_t Size() const { return static_cast<int64_t>(Data.size()); }
};
using TDvxPDFGraphicsLibOutputWriterStreams = std::vector<std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream>>;

struct TDvxPDFGraphicsLibFontCharWidth {
  uint16_t w = 0;  // advance in 1/1000 em
  uint16_t g = 0;  // glyph id
  int32_t i = 0;
};
using TDvxPDFGraphicsLibFontCharWidths = std::vector<TDvxPDFGraphicsLibFontCharWidth>;

// Sorted characters without duplicates; v may hold more than the c used entries.
struct TDvxPDFGraphicsLibFontCharArray {
  std::vector<uint32_t> v;  // code points
  int32_t c = 0;
  // Index of value, or -1.
  int32_t IndexOf(uint32_t value) const;
  // Inserts value and returns its index; ~index when it was present.
  int32_t Add(uint32_t value);
};

// Draws right-to-left runs in a font by the font's own layout rules and
// remembers the glyphs it drew, so that the font's widths, subset and
// ToUnicode map hold them.
class IDvxPDFGraphicsLibRunShaper {
 public:
  virtual ~IDvxPDFGraphicsLibRunShaper() = default;
  // Glyph ids of the run in visual order; empty when the font cannot shape.
  virtual std::vector<uint16_t> ShapeRightToLeft(plat::UStringView run) = 0;
};

// Characters used with a font, ascending.
using TDvxPDFGraphicsLibUsedFontCharArray = std::vector<int32_t>;

// A further font for characters the current font lacks (per-character
// fall-back): its resource placeholder and its measured data, owned by the
// document writer's font object.
struct TDvxPDFGraphicsLibFallbackFont {
  plat::UString RefName;
  const TDvxPDFGraphicsLibFontCharArray* CharArray = nullptr;
  const TDvxPDFGraphicsLibFontCharWidths* CharWidths = nullptr;
  TDvxPDFGraphicsLibUsedFontCharArray* UsedCharArray = nullptr;
  IDvxPDFGraphicsLibRunShaper* Shaper = nullptr;
};

enum class TDvxPDFGraphicsLibImageType { itOriginal, itPNG, itJPG };

using TDvxTextNotifyEvent = std::function<void(const void* Sender, const plat::UString& AValue)>;
using TDvxBitmapNotifyEvent =
    std::function<void(const void* Sender, const plat::TBitmap& AValue, TDvxPDFGraphicsLibImageType AImageType,
                       float AQuality, TAlphaColor ABackgroundColor, plat::UString& ABitmapReference)>;
using TDvxShadingNotifyEvent =
    std::function<void(const void* Sender, TAlphaColor AFillColor, TAlphaColor AFillColorTo,
                       TDvxGraphicsFillOrientation AFillOrientation, plat::UString& AShadingReference)>;
using TDvxRectNotifyEvent = std::function<void(const void* Sender, const plat::TRectF& ARect)>;
using TDvxURLNotifyEvent =
    std::function<void(const void* Sender, const plat::TRectF& ARect, const plat::UString& AURL)>;

class TDvxPDFGraphicsLibOutputWriter {
 public:
  TDvxPDFGraphicsLibOutputWriter();
  TDvxPDFGraphicsLibOutputWriter(const TDvxPDFGraphicsLibOutputWriter&) = delete;
  TDvxPDFGraphicsLibOutputWriter& operator=(const TDvxPDFGraphicsLibOutputWriter&) = delete;

  // ---- streams ----
  void StartNewStream(TDvxGeneralPDFLibXRefObject* AReference);
  void StartContentStream(TDvxGeneralPDFLibXRefObject* AReference);
  // Closes the content stream; AReference (a placeholder in the current
  // object stream) becomes "/Length n/Filter/FlateDecode" + flags when
  // compressing, empty otherwise. The caller appends the result to Streams().
  std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> FinishContentStream(std::string_view AReference, bool ACompress,
                                                                            std::string_view AAdditionalFlags);
  TDvxPDFGraphicsLibOutputWriterStreams& Streams() { return FStreams; }
  TDvxPDFGraphicsLibOutputWriterStream* Stream() const { return FStream; }
  void SetStream(TDvxPDFGraphicsLibOutputWriterStream* s) { FStream = s; }
  TDvxPDFGraphicsLibOutputWriterStream* ContentStream() const { return FContentStream.get(); }
  void ClearStreams();

  // Text goes to the open content stream, or else the current object stream,
  // in the ANSI code page.
  void WriteString(plat::UStringView AValue);
  // ASCII text, copied unchanged.
  void WriteAscii(std::string_view AValue);
  void Write(const void* Buffer, int32_t Count);
  void ReplaceString(std::string_view ASearchValue, std::string_view AValue);
  void ReplaceStrings(const std::vector<std::string>& ASearchValues, const std::vector<std::string>& AValues);

  // zlib format at level 9; nullptr for empty input.
  static std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> CompressBytes(std::string_view data);
  static std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> CompressStream(
      const TDvxPDFGraphicsLibOutputWriterStream& AStream);
  // Compresses the ANSI bytes of AValue.
  static std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> CompressString(plat::UStringView AValue);

  void ClearProperties();

  // ---- content operators ----
  void BeginText();
  void EndText();
  void WriteFont();
  void WriteFontColor();
  void WriteFontLeading();
  void MoveTextTo(plat::TPointF APoint);
  void AddText(plat::UStringView AValue);
  void WriteFillColor(TAlphaColor AColor);
  void WriteStrokeColor(TAlphaColor AColor);
  void WriteStrokeWidth(float AWidth);
  void WriteStrokeKind(TDvxGraphicsStrokeKind AKind);
  void MoveTo(plat::TPointF APoint);
  void LineTo(plat::TPointF APoint);
  void CurveTo(float AX1, float AX2, float AX3, float AX4, float AX5, float AX6);
  void CurveTo2(float AX1, float AX2, float AX3, float AX4);
  void WriteRectangle(const plat::TRectF& ARect);
  void WriteMatrix(double m11, double m12, double m21, double m22, double dx, double dy);
  void WriteMatrix(plat::TPointF APoint, plat::TSizeF ASize);

  // ---- text helpers ----
  static bool IsUnicodeString(plat::UStringView AValue);
  std::string EscapeString(plat::UStringView AValue);
  std::string ConvertStringToHex(plat::UStringView AValue);
  static std::string AddHex4(uint32_t AWordValue);
  // At most two decimals, rounded half up, always a point as separator.
  static std::string ConvertFloatToString(double AValue);
  static std::string ConvertColorToString(TAlphaColor AColor);
  // Width in 1/1000 em of AText[APos] (APos from 1), 600 when not covered.
  int32_t GetFontCharWidth(plat::UStringView AText, size_t APos) const;
  bool FontCharArrayContainsValue(int32_t ACharValue) const;
  void FontCharArrayAddValue(int32_t ACharValue);

  // ---- notifications ----
  void NotifyText(const plat::UString& AValue);
  void NotifyUnicode(const plat::UString& AValue);
  void NotifyURL(const plat::TRectF& ARect, const plat::UString& AURL);
  void NotifyBitmap(const plat::TBitmap& AValue, TDvxPDFGraphicsLibImageType AImageType, float AQuality,
                    TAlphaColor ABackgroundColor, plat::UString& ABitmapReference);
  void NotifyShading(TAlphaColor AFillColor, TAlphaColor AFillColorTo, TDvxGraphicsFillOrientation AFillOrientation,
                     plat::UString& AShadingReference);
  void NotifyShadingRect(const plat::TRectF& ARect);

  // ---- font state (set by the document writer) ----
  plat::UString FontRefName, FontName, FontBase, FontGlyphRefName;
  float FontSize = 0;
  TAlphaColor FontColor = 0;
  TFontStyles FontStyle;
  int32_t FontWordSpacing = 0, FontCharSpacing = 0;
  float FontLeading = 0;
  TDvxPDFGraphicsLibFontCharWidths FontCharWidths;
  TDvxPDFGraphicsLibFontCharArray FontCharArray;
  TDvxPDFGraphicsLibUsedFontCharArray* FontUsedCharArray = nullptr;
  IDvxPDFGraphicsLibRunShaper* FontShaper = nullptr;
  bool FontUnicode = false;
  int32_t FontCapHeight = 0, FontUnitsPerEm = 0;
  bool FontEmbedding = false;
  // Fonts for the characters of Unicode text that the current font lacks.
  std::vector<TDvxPDFGraphicsLibFallbackFont> FontFallbacks;

  TNotifyEvent OnFontChanged;
  TDvxTextNotifyEvent OnNotifyText, OnNotifyUnicode;
  TDvxBitmapNotifyEvent OnNotifyBitmap;
  TDvxShadingNotifyEvent OnNotifyShading;
  TDvxRectNotifyEvent OnNotifyShadingRect;
  TDvxURLNotifyEvent OnNotifyURL;

 private:
  std::string& Target();
  // The fall-back font that draws c: -1 for the current font (also when no
  // font has c), else an index into FontFallbacks.
  int FontForChar(char32_t c) const;
  // Text in logical order, each character in the font that holds it.
  void AddLogicalText(plat::UStringView AValue);
  // A right-to-left run: drawn last character first, shaped by its font.
  void AddRightToLeftText(plat::UStringView AValue);
  void SelectFontRef(int font);
  static std::string HexGlyphs(plat::UStringView text, const TDvxPDFGraphicsLibFontCharArray& chars,
                               const TDvxPDFGraphicsLibFontCharWidths& widths,
                               TDvxPDFGraphicsLibUsedFontCharArray* used);
  void Line(std::string_view text);

  TDvxPDFGraphicsLibOutputWriterStream* FStream = nullptr;
  std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> FContentStream;
  TDvxPDFGraphicsLibOutputWriterStreams FStreams;
  std::string FLine;  // scratch for one operator line
};

}  // namespace pdf
