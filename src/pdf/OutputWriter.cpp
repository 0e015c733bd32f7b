/*
 * Writes PDF page-description operators as text lines into in-memory byte streams. The writer owns
 * a list of object streams, of which the newest is current, and may hold one content stream that
 * takes every write while it is open; Target chooses between them and throws when neither is open.
 * Callers set the Font* properties before writing text. AddText splits bidirectional text into
 * display-order runs, and AddLogicalText and AddRightToLeftText pick a fall-back font for each
 * character. The text then goes out as an escaped single-byte literal or as four hex digits per
 * glyph id.
 */
#include "pdf/OutputWriter.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/rtl/Bidi.h"

namespace pdf {

using plat::UString;
using plat::UStringView;

// ---- character arrays ----

int32_t TDvxPDFGraphicsLibFontCharArray::IndexOf(uint32_t value) const {
  // v is sorted ascending and only its first c slots are in use; c is clamped to 0..v.size(), and
  // a binary search over that prefix gives the index or -1.
  auto end = v.begin() + std::min<size_t>(static_cast<size_t>(std::max(c, 0)), v.size());
  auto it = std::lower_bound(v.begin(), end, value);
  return it != end && *it == value ? static_cast<int32_t>(it - v.begin()) : -1;
}

// Keeps the used prefix sorted and free of duplicates. With v = {5, 9} and c = 2, Add(7) returns 1
// and leaves {5, 7, 9}; Add(9) then finds 9 at index 2 and returns ~2 = -3, so a duplicate always
// gives a negative result, even at index 0.
int32_t TDvxPDFGraphicsLibFontCharArray::Add(uint32_t value) {
  auto end = v.begin() + c;
  auto it = std::lower_bound(v.begin(), end, value);
  int32_t index = static_cast<int32_t>(it - v.begin());
  if (it != end && *it == value) return ~index;
  // Grows by 100 slots when full, so the move below has a free slot at position c.
  if (static_cast<size_t>(c) == v.size()) v.resize(v.size() + 100);
  std::move_backward(v.begin() + index, v.begin() + c, v.begin() + c + 1);
  v[index] = value;
  ++c;
  return index;
}

// ---- streams ----

TDvxPDFGraphicsLibOutputWriter::TDvxPDFGraphicsLibOutputWriter() { ClearProperties(); }

// The writer owns each stream; FStream points at the newest, and writes go there unless a content
// stream is open.
void TDvxPDFGraphicsLibOutputWriter::StartNewStream(TDvxGeneralPDFLibXRefObject* AReference) {
  auto s = std::make_unique<TDvxPDFGraphicsLibOutputWriterStream>();
  s->Reference = AReference;
  FStream = s.get();
  FStreams.push_back(std::move(s));
}

// Replaces any content stream still open, dropping its data.
void TDvxPDFGraphicsLibOutputWriter::StartContentStream(TDvxGeneralPDFLibXRefObject* AReference) {
  FContentStream = std::make_unique<TDvxPDFGraphicsLibOutputWriterStream>();
  FContentStream->Reference = AReference;
}

std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> TDvxPDFGraphicsLibOutputWriter::FinishContentStream(
    std::string_view AReference, bool ACompress, std::string_view AAdditionalFlags) {
  // AReference is a placeholder already written into the current stream; it is replaced with the
  // /Length and /Filter entries or removed.
  if (!FContentStream) {
    if (FStream) ReplaceString(AReference, "");
    return nullptr;
  }
  std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> result;
  if (ACompress) {
    result = CompressStream(*FContentStream);
  } else {
    result = std::make_unique<TDvxPDFGraphicsLibOutputWriterStream>();
    result->Data = FContentStream->Data;
  }
  // Compressing empty data gives nullptr, so the length is then 0.
  int64_t size = result ? result->Size() : 0;
  // The content stream is closed first, so ReplaceString below edits the enclosing object stream
  // and not the content data.
  FContentStream.reset();
  if (ACompress)
    ReplaceString(AReference,
                  "/Length " + std::to_string(size) + "/Filter/FlateDecode" + std::string(AAdditionalFlags));
  else
    ReplaceString(AReference, "");
  return result;
}

void TDvxPDFGraphicsLibOutputWriter::ClearStreams() {
  FContentStream.reset();
  FStream = nullptr;
  FStreams.clear();
}

// An open content stream takes priority over the current object stream.
std::string& TDvxPDFGraphicsLibOutputWriter::Target() {
  if (FContentStream) return FContentStream->Data;
  if (FStream) return FStream->Data;
  throw EDvxPDFLibException("No PDF stream is open for writing");
}

void TDvxPDFGraphicsLibOutputWriter::WriteString(UStringView AValue) { Target() += plat::ToAnsi(AValue); }
void TDvxPDFGraphicsLibOutputWriter::WriteAscii(std::string_view AValue) { Target() += AValue; }
void TDvxPDFGraphicsLibOutputWriter::Write(const void* Buffer, int32_t Count) {
  if (Count > 0) Target().append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
}

void TDvxPDFGraphicsLibOutputWriter::ReplaceString(std::string_view ASearchValue, std::string_view AValue) {
  ReplaceStrings({std::string(ASearchValue)}, {std::string(AValue)});
}

void TDvxPDFGraphicsLibOutputWriter::ReplaceStrings(const std::vector<std::string>& ASearchValues,
                                                    const std::vector<std::string>& AValues) {
  // Pairs are taken by index up to the shorter list. Each pair is applied to the text the previous
  // pair left, so a later search can match text that an earlier replacement inserted. Hits are
  // replaced left to right without overlap: "aaa" with "aa" to "b" gives "ba".
  if (ASearchValues.empty() || AValues.empty()) return;
  // Unlike Target, this does nothing when no stream is open.
  std::string* target = FContentStream ? &FContentStream->Data : FStream ? &FStream->Data : nullptr;
  if (!target) return;
  size_t n = std::min(ASearchValues.size(), AValues.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& from = ASearchValues[i];
    if (from.empty() || target->find(from) == std::string::npos) continue;
    std::string out;
    out.reserve(target->size());
    size_t pos = 0;
    for (size_t hit; (hit = target->find(from, pos)) != std::string::npos; pos = hit + from.size()) {
      out.append(*target, pos, hit - pos);
      out += AValues[i];
    }
    out.append(*target, pos, std::string::npos);
    target->swap(out);
  }
}

std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> TDvxPDFGraphicsLibOutputWriter::CompressBytes(
    std::string_view data) {
  // Empty input yields nullptr rather than an empty stream.
  if (data.empty()) return nullptr;
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  auto result = std::make_unique<TDvxPDFGraphicsLibOutputWriterStream>();
  result->Data.resize(bound);
  // compress2 writes zlib-format data, which is what the PDF FlateDecode filter reads; bound goes
  // in as the capacity and comes back as the compressed length.
  int rc = compress2(reinterpret_cast<Bytef*>(result->Data.data()), &bound, reinterpret_cast<const Bytef*>(data.data()),
                     static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  if (rc != Z_OK) throw EDvxPDFLibException("Compression failed");
  result->Data.resize(bound);
  return result;
}

std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> TDvxPDFGraphicsLibOutputWriter::CompressStream(
    const TDvxPDFGraphicsLibOutputWriterStream& AStream) {
  return CompressBytes(AStream.Data);
}

std::unique_ptr<TDvxPDFGraphicsLibOutputWriterStream> TDvxPDFGraphicsLibOutputWriter::CompressString(
    UStringView AValue) {
  return CompressBytes(plat::ToAnsi(AValue));
}

void TDvxPDFGraphicsLibOutputWriter::ClearProperties() {
  FontBase.clear();
  FontName.clear();
  FontRefName.clear();
  FontGlyphRefName.clear();
  FontUnicode = false;
  FontSize = 0;
  FontColor = 0;
  FontWordSpacing = 0;
  FontCharSpacing = 0;
  FontLeading = 0;
  FontStyle = {};
  FontCharWidths.clear();
  FontUsedCharArray = nullptr;
  FontShaper = nullptr;
  FontFallbacks.clear();
}

// ---- numbers ----

std::string TDvxPDFGraphicsLibOutputWriter::ConvertFloatToString(double AValue) {
  // NaN and infinities are written as 0.
  if (!std::isfinite(AValue)) return "0";
  // Rounds to hundredths by adding half and truncating toward zero: 2.718 gives 272.3, then 272,
  // then 2.72. For negatives this rounds upward, so -0.006 gives -0.1, which truncates to 0.
  long double scaled = static_cast<long double>(AValue) * 100.0L + 0.5L;
  // Beyond what an Int64 holds the value is written whole.
  if (std::fabs(scaled) >= 9.2e18L) scaled = std::trunc(static_cast<long double>(AValue)) * 100.0L;
  int64_t hundredths = static_cast<int64_t>(scaled);  // truncates toward zero
  double rounded = static_cast<double>(static_cast<long double>(hundredths) / 100.0L);
  char buf[40];
  // Up to 15 significant digits, with trailing zeros dropped: 2.5 prints "2.5" and 3.0 prints "3".
  auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  if (s == "-0") s = "0";
  return s;
}

std::string TDvxPDFGraphicsLibOutputWriter::ConvertColorToString(TAlphaColor AColor) {
  // Each 0..255 channel becomes a fraction with two decimals, so 128 gives 0.50196 and then "0.5";
  // alpha is not written.
  return ConvertFloatToString(TDvxGraphics::GetColorRed(AColor) / 255.0) + " " +
         ConvertFloatToString(TDvxGraphics::GetColorGreen(AColor) / 255.0) + " " +
         ConvertFloatToString(TDvxGraphics::GetColorBlue(AColor) / 255.0);
}

// Only the low 16 bits are written, as four upper-case hex digits: 300 gives "012C".
std::string TDvxPDFGraphicsLibOutputWriter::AddHex4(uint32_t AWordValue) {
  static const char* digits = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, AWordValue >>= 4) s[i] = digits[AWordValue & 0xF];
  return s;
}

// ---- text ----

bool TDvxPDFGraphicsLibOutputWriter::IsUnicodeString(UStringView AValue) {
  // True when any UTF-16 unit lies outside 7-bit ASCII; such text is written as hex glyph ids.
  return std::any_of(AValue.begin(), AValue.end(), [](char16_t c) { return c > 127; });
}

bool TDvxPDFGraphicsLibOutputWriter::FontCharArrayContainsValue(int32_t ACharValue) const {
  // FontUsedCharArray is kept sorted ascending; characters below 32 are never recorded.
  if (!FontUsedCharArray || ACharValue < 32) return false;
  return std::binary_search(FontUsedCharArray->begin(), FontUsedCharArray->end(), ACharValue);
}

void TDvxPDFGraphicsLibOutputWriter::FontCharArrayAddValue(int32_t ACharValue) {
  // Inserts without checking for a duplicate, so callers test FontCharArrayContainsValue first.
  if (!FontUsedCharArray || ACharValue < 32) return;
  auto it = std::lower_bound(FontUsedCharArray->begin(), FontUsedCharArray->end(), ACharValue);
  FontUsedCharArray->insert(it, ACharValue);
}

std::string TDvxPDFGraphicsLibOutputWriter::EscapeString(UStringView AValue) {
  std::string out;
  out.reserve(AValue.size() + 8);
  for (char16_t c : AValue) {
    // Every character written is recorded once as used by the font.
    if (!FontCharArrayContainsValue(c)) FontCharArrayAddValue(c);
    switch (c) {
      // Control characters become their PDF escape sequences, and the parentheses and backslash
      // that delimit a literal string are escaped.
      case 12:
        out += "\\f";
        break;
      case 8:
        out += "\\b";
        break;
      case 10:
        out += "\\n";
        break;
      case 13:
        out += "\\r";
        break;
      case 9:
        out += "\\t";
        break;
      case u'(':
        out += "\\(";
        break;
      case u')':
        out += "\\)";
        break;
      case u'\\':
        out += "\\\\";
        break;
      default: {
        // Other characters map to one byte of the single-byte encoding; a negative result, which
        // means no mapping, gives '?'.
        int b = plat::UnicodeToAnsi(c);
        out.push_back(static_cast<char>(b < 0 ? '?' : b));
      }
    }
  }
  return out;
}

namespace {
// Records c once, in sorted order; a null array and control characters are ignored.
void AddUsed(TDvxPDFGraphicsLibUsedFontCharArray* used, int32_t c) {
  if (!used || c < 32) return;
  auto it = std::lower_bound(used->begin(), used->end(), c);
  if (it == used->end() || *it != c) used->insert(it, c);
}
}  // namespace

std::string TDvxPDFGraphicsLibOutputWriter::HexGlyphs(UStringView text, const TDvxPDFGraphicsLibFontCharArray& chars,
                                                      const TDvxPDFGraphicsLibFontCharWidths& widths,
                                                      TDvxPDFGraphicsLibUsedFontCharArray* used) {
  std::string out;
  out.reserve(text.size() * 4);
  for (size_t i = 0; i < text.size();) {
    // A surrogate pair is read as one code point, so each character above 31 gives exactly four
    // hex digits: the 16-bit glyph id from widths[index].g.
    const char32_t c = plat::CodePointAt(text, i);
    i += plat::CodeUnitCount(c);
    if (c < 32) continue;
    AddUsed(used, static_cast<int32_t>(c));
    int32_t index = chars.IndexOf(c);
    // A character no face holds is shown as .notdef; the ToUnicode map keeps its text.
    out += AddHex4(index >= 0 && static_cast<size_t>(index) < widths.size() ? widths[index].g : 0);
  }
  return out;
}

std::string TDvxPDFGraphicsLibOutputWriter::ConvertStringToHex(UStringView AValue) {
  return HexGlyphs(AValue, FontCharArray, FontCharWidths, FontUsedCharArray);
}

int TDvxPDFGraphicsLibOutputWriter::FontForChar(char32_t c) const {
  // -1 means the primary font holds c, or that no font does; otherwise the first fall-back in list
  // order that holds c wins.
  if (FontCharArray.IndexOf(c) >= 0) return -1;
  for (size_t i = 0; i < FontFallbacks.size(); ++i)
    if (FontFallbacks[i].CharArray && FontFallbacks[i].CharArray->IndexOf(c) >= 0) return static_cast<int>(i);
  return -1;
}

int32_t TDvxPDFGraphicsLibOutputWriter::GetFontCharWidth(UStringView AText, size_t APos) const {
  // APos is one-based and names the character at APos - 1. Out-of-range positions, and characters
  // no font holds, get the default width 600.
  if (APos < 1 || APos > AText.size()) return 600;
  // The second unit of a surrogate pair: its code point was measured at the first.
  if (APos >= 2 && plat::IsLowSurrogate(AText[APos - 1]) && plat::IsHighSurrogate(AText[APos - 2])) return 0;
  const char32_t c = plat::CodePointAt(AText, APos - 1);
  int32_t index = FontCharArray.IndexOf(c);
  if (index >= 0 && static_cast<size_t>(index) < FontCharWidths.size()) return FontCharWidths[index].w;
  // Fall-backs are searched in the same order as FontForChar, so the widths match the glyphs that
  // are written.
  for (const TDvxPDFGraphicsLibFallbackFont& f : FontFallbacks) {
    index = f.CharArray ? f.CharArray->IndexOf(c) : -1;
    if (index >= 0 && static_cast<size_t>(index) < f.CharWidths->size()) return (*f.CharWidths)[index].w;
  }
  return 600;
}

// ---- operators ----

void TDvxPDFGraphicsLibOutputWriter::Line(std::string_view text) {
  std::string& t = Target();
  t += text;
  // Every operator line ends with CR LF.
  t += "\r\n";
}

void TDvxPDFGraphicsLibOutputWriter::BeginText() { Line("BT"); }
void TDvxPDFGraphicsLibOutputWriter::EndText() { Line("ET"); }

void TDvxPDFGraphicsLibOutputWriter::WriteFont() {
  // The size is written as laid out, not rounded to whole points.
  Line(plat::ToAnsi(FontRefName) + " " + ConvertFloatToString(FontSize) + " Tf");
}

void TDvxPDFGraphicsLibOutputWriter::WriteFontColor() { Line(ConvertColorToString(FontColor) + " rg"); }
void TDvxPDFGraphicsLibOutputWriter::WriteFontLeading() { Line(ConvertFloatToString(FontLeading) + " TL"); }

void TDvxPDFGraphicsLibOutputWriter::MoveTextTo(plat::TPointF p) {
  Line(ConvertFloatToString(p.X) + " " + ConvertFloatToString(p.Y) + " Td");
}

void TDvxPDFGraphicsLibOutputWriter::AddText(UStringView AValue) {
  // Reordering applies only on the hex path; single-byte literal text is always written in logical
  // order.
  if ((FontUnicode || IsUnicodeString(AValue)) && plat::HasRightToLeft(AValue)) {
    // A line with right-to-left text is drawn in display order, run by run.
    for (const plat::TBidiRun& run : plat::VisualRuns(AValue)) {
      const UStringView part = AValue.substr(run.Start, run.Length);
      if (run.RightToLeft)
        AddRightToLeftText(part);
      else
        AddLogicalText(part);
    }
    return;
  }
  AddLogicalText(AValue);
}

void TDvxPDFGraphicsLibOutputWriter::SelectFontRef(int font) {
  // font is -1 for the primary font or an index into FontFallbacks; the size stays the same.
  const UString& ref = font < 0 ? FontRefName : FontFallbacks[font].RefName;
  Line(plat::ToAnsi(ref) + " " + ConvertFloatToString(FontSize) + " Tf");
}

void TDvxPDFGraphicsLibOutputWriter::AddLogicalText(UStringView AValue) {
  // Characters are grouped into runs of one font, and flush writes a run, emitting Tf only when
  // the font differs from the last one selected. For "aβb" with β held only by fall-back 0, this
  // writes a with no Tf, then Tf for fall-back 0 with β, then Tf for the primary with b.
  if ((FontUnicode || IsUnicodeString(AValue)) && !FontFallbacks.empty()) {
    // Runs of characters the current font lacks are shown in their fall-back fonts.
    int current = -1;
    size_t start = 0;
    auto flush = [&](size_t end, int font) {
      if (end <= start) return;
      if (font != current) {
        SelectFontRef(font);
        current = font;
      }
      UStringView run = AValue.substr(start, end - start);
      std::string hex = font < 0 ? ConvertStringToHex(run)
                                 : HexGlyphs(run, *FontFallbacks[font].CharArray, *FontFallbacks[font].CharWidths,
                                             FontFallbacks[font].UsedCharArray);
      Line("<" + hex + "> Tj");
    };
    int runFont = -1;
    for (size_t i = 0; i < AValue.size(); ++i) {
      // Control characters and the second half of a surrogate pair never start a run; they stay
      // with the run before them.
      if (AValue[i] < 32 || (i > 0 && plat::IsLowSurrogate(AValue[i]) && plat::IsHighSurrogate(AValue[i - 1])))
        continue;
      int f = FontForChar(plat::CodePointAt(AValue, i));
      if (f != runFont) {
        // At i = 0 this flush writes nothing, since end <= start.
        flush(i, runFont);
        start = i;
        runFont = f;
      }
    }
    flush(AValue.size(), runFont);
    // Selects the primary font again, so later text is not written in a fall-back.
    if (current != -1) SelectFontRef(-1);
  } else if (FontUnicode || IsUnicodeString(AValue))
    Line("<" + ConvertStringToHex(AValue) + "> Tj");
  else
    Line("(" + EscapeString(AValue) + ") Tj");
}

void TDvxPDFGraphicsLibOutputWriter::AddRightToLeftText(UStringView AValue) {
  // Pieces of one font in logical order; the last piece is displayed first.
  struct Piece {
    size_t start, end;
    int font;
  };
  std::vector<Piece> pieces;
  for (size_t i = 0; i < AValue.size();) {
    const char32_t c = plat::CodePointAt(AValue, i);
    const size_t n = plat::CodeUnitCount(c);
    // A control character joins the preceding piece, so it causes no font switch.
    const int font = c < 32 && !pieces.empty() ? pieces.back().font : FontForChar(c);
    if (!pieces.empty() && pieces.back().font == font)
      pieces.back().end = i + n;
    else
      pieces.push_back({i, i + n, font});
    i += n;
  }
  int current = -1;
  // Pieces are written last to first, which reverses their order for right-to-left display.
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    if (piece->font != current) {
      SelectFontRef(piece->font);
      current = piece->font;
    }
    const UStringView run = AValue.substr(piece->start, piece->end - piece->start);
    const bool fallback = piece->font >= 0;
    IDvxPDFGraphicsLibRunShaper* shaper = fallback ? FontFallbacks[piece->font].Shaper : FontShaper;
    std::vector<uint16_t> glyphs;
    // A shaper's glyph ids are written as returned. With no shaper, or when it returns none, the
    // characters are reversed by code point and mapped to their own glyphs.
    if (shaper) glyphs = shaper->ShapeRightToLeft(run);
    std::string hex;
    if (!glyphs.empty()) {
      for (uint16_t g : glyphs) hex += AddHex4(g);
    } else {
      // No shaping: the characters' own glyphs, last character first.
      const UString reversed = plat::ReverseCodePoints(run);
      hex = fallback ? HexGlyphs(reversed, *FontFallbacks[piece->font].CharArray,
                                 *FontFallbacks[piece->font].CharWidths, FontFallbacks[piece->font].UsedCharArray)
                     : ConvertStringToHex(reversed);
    }
    if (!hex.empty()) Line("<" + hex + "> Tj");
  }
  if (current != -1) SelectFontRef(-1);
}

void TDvxPDFGraphicsLibOutputWriter::WriteFillColor(TAlphaColor c) { Line(ConvertColorToString(c) + " rg"); }
void TDvxPDFGraphicsLibOutputWriter::WriteStrokeColor(TAlphaColor c) { Line(ConvertColorToString(c) + " RG"); }
void TDvxPDFGraphicsLibOutputWriter::WriteStrokeWidth(float w) { Line(ConvertFloatToString(w) + " w"); }

void TDvxPDFGraphicsLibOutputWriter::WriteStrokeKind(TDvxGraphicsStrokeKind k) {
  // Dash arrays and phases for the PDF d operator; any other kind resets to a solid line.
  switch (k) {
    case TDvxGraphicsStrokeKind::gskDash:
      Line("[4] 1 d");
      break;
    case TDvxGraphicsStrokeKind::gskDot:
      Line("[2] 1 d");
      break;
    case TDvxGraphicsStrokeKind::gskDashDot:
      Line("[4 2 2 2] 2 d");
      break;
    case TDvxGraphicsStrokeKind::gskDashDotDot:
      Line("[4 2 1 2 1 2] 2 d");
      break;
    default:
      Line("[] 0 d");
  }
}

void TDvxPDFGraphicsLibOutputWriter::MoveTo(plat::TPointF p) {
  Line(ConvertFloatToString(p.X) + " " + ConvertFloatToString(p.Y) + " m");
}
void TDvxPDFGraphicsLibOutputWriter::LineTo(plat::TPointF p) {
  Line(ConvertFloatToString(p.X) + " " + ConvertFloatToString(p.Y) + " l");
}

// The c operator takes two control points and the end point; CurveTo2's v operator uses the
// current point as the first control point.
void TDvxPDFGraphicsLibOutputWriter::CurveTo(float a1, float a2, float a3, float a4, float a5, float a6) {
  std::string s;
  for (float v : {a1, a2, a3, a4, a5, a6}) s += ConvertFloatToString(v) + " ";
  Line(s + "c");
}

void TDvxPDFGraphicsLibOutputWriter::CurveTo2(float a1, float a2, float a3, float a4) {
  std::string s;
  for (float v : {a1, a2, a3, a4}) s += ConvertFloatToString(v) + " ";
  Line(s + "v");
}

void TDvxPDFGraphicsLibOutputWriter::WriteRectangle(const plat::TRectF& r) {
  // re takes a corner, a width and a height: here Left and Top, then Right - Left and Bottom -
  // Top.
  Line(ConvertFloatToString(r.Left) + " " + ConvertFloatToString(r.Top) + " " + ConvertFloatToString(r.Right - r.Left) +
       " " + ConvertFloatToString(r.Bottom - r.Top) + " re");
}

void TDvxPDFGraphicsLibOutputWriter::WriteMatrix(double m11, double m12, double m21, double m22, double dx, double dy) {
  std::string s;
  for (double v : {m11, m12, m21, m22, dx, dy}) s += ConvertFloatToString(v) + " ";
  Line(s + "cm");
}

// Maps the unit square to a box of the given size at p: a scale plus a translation, with no
// rotation.
void TDvxPDFGraphicsLibOutputWriter::WriteMatrix(plat::TPointF p, plat::TSizeF size) {
  Line(ConvertFloatToString(size.Width) + " 0 0 " + ConvertFloatToString(size.Height) + " " +
       ConvertFloatToString(p.X) + " " + ConvertFloatToString(p.Y) + " cm");
}

// ---- notifications ----

void TDvxPDFGraphicsLibOutputWriter::NotifyText(const UString& v) {
  // Each Notify method calls its callback only if one is set; with none set, the ref
  // out-parameters of NotifyBitmap and NotifyShading stay as passed.
  if (OnNotifyText) OnNotifyText(this, v);
}
void TDvxPDFGraphicsLibOutputWriter::NotifyUnicode(const UString& v) {
  if (OnNotifyUnicode) OnNotifyUnicode(this, v);
}
void TDvxPDFGraphicsLibOutputWriter::NotifyURL(const plat::TRectF& r, const UString& url) {
  if (OnNotifyURL) OnNotifyURL(this, r, url);
}
void TDvxPDFGraphicsLibOutputWriter::NotifyBitmap(const plat::TBitmap& b, TDvxPDFGraphicsLibImageType t, float q,
                                                  TAlphaColor bg, UString& ref) {
  if (OnNotifyBitmap) OnNotifyBitmap(this, b, t, q, bg, ref);
}
void TDvxPDFGraphicsLibOutputWriter::NotifyShading(TAlphaColor c, TAlphaColor to, TDvxGraphicsFillOrientation o,
                                                   UString& ref) {
  if (OnNotifyShading) OnNotifyShading(this, c, to, o, ref);
}
void TDvxPDFGraphicsLibOutputWriter::NotifyShadingRect(const plat::TRectF& r) {
  if (OnNotifyShadingRect) OnNotifyShadingRect(this, r);
}

}  // namespace pdf
