/*
 * Finds a TrueType face for a name and style, then reads its cmap, head, hhea and hmtx tables into
 * a table sorted by code that holds glyph ids and widths in thousandths of an em. The initializer
 * also collects the characters used and the glyphs of right-to-left shaped runs. The font,
 * descriptor, font-file, descendant and ToUnicode objects all read that shared state through the
 * font's Initializer. InitializeCharWidths must run before any lookup, and all shaping must finish
 * before InitializeFontFile, which drops the shaper and replaces the file bytes with a subset.
 */
#include "pdf/FontObjects.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "pdf/GeneralPDFLib.h"
#include "pdf/PDFText.h"
#include "platform/fonts/FontSubset.h"
#include "platform/fonts/TextShaper.h"

namespace pdf {

using plat::UString;

// Spaces are dropped and a style suffix is appended, so "Times New Roman" in bold and italic gives
// TimesNewRoman,BoldItalic.
UString PDFFontName(const UString& face, TFontStyles style) {
  UString name;
  for (char16_t c : face)
    if (c != u' ') name += c;
  bool bold = style.Has(TFontStyle::fsBold), italic = style.Has(TFontStyle::fsItalic);
  if (bold && italic) return name + u",BoldItalic";
  if (bold) return name + u",Bold";
  if (italic) return name + u",Italic";
  return name;
}

// ---- initializer ----

namespace {

// A big-endian view of an sfnt table that refuses to read past its end.
class SfntTable {
 public:
  // The view holds a reference, so the byte buffer must outlive it. Every read goes through U16,
  // which throws EReadError past the end.
  explicit SfntTable(const plat::TBytes& b) : b_(b) {}
  bool Has(size_t at, size_t n) const { return at + n <= b_.size(); }
  uint16_t U16(size_t at) const {
    if (!Has(at, 2)) throw plat::EReadError(plat::kStreamReadError);
    // Big-endian: the bytes 0x01 0x02 read as 258.
    return static_cast<uint16_t>((b_[at] << 8) | b_[at + 1]);
  }
  uint32_t U32(size_t at) const { return (uint32_t{U16(at)} << 16) | U16(at + 2); }
  size_t Size() const { return b_.size(); }

 private:
  const plat::TBytes& b_;
};

}  // namespace

TDvxGeneralPDFLibFontInitializer::TDvxGeneralPDFLibFontInitializer(const UString& ABase, TFontStyles AStyle,
                                                                   float ASize)
    : FBase(ABase), FStyle(AStyle), FSize(ASize) {
  // When no face is found or opening throws, FFace stays empty, and the metric and width methods
  // return early with defaults.
  if (auto location = plat::LocateFontFace(ABase, AStyle.Has(TFontStyle::fsBold), AStyle.Has(TFontStyle::fsItalic))) {
    try {
      FFace = plat::TFontFace::Open(*location);
    } catch (const plat::Exception&) {
      FFace.reset();
    }
  }
}

TDvxGeneralPDFLibFontInitializer::~TDvxGeneralPDFLibFontInitializer() = default;

TDvxGeneralPDFLibFontMetrics TDvxGeneralPDFLibFontInitializer::GetFontMetrics() const {
  TDvxGeneralPDFLibFontMetrics r;
  if (!FFace) return r;
  plat::TFontFaceMetrics m = FFace->Metrics();
  if (m.UnitsPerEm <= 0) return r;
  // Values are scaled to 1000 units per em through 64 bits so large ones don't overflow; with 2048
  // units per em an ascent of 1854 becomes 905 (truncated from 905.27).
  auto em = [&](int v) { return static_cast<int>(static_cast<int64_t>(v) * 1000 / m.UnitsPerEm); };
  r.Ascent = em(m.Ascent);
  r.Descent = em(m.Descent);
  r.CapHeight = em(m.CapHeight);
  r.BoxLeft = em(m.BoxLeft);
  r.BoxBottom = em(m.BoxBottom);
  r.BoxRight = em(m.BoxRight);
  r.BoxTop = em(m.BoxTop);
  r.ItalicAngle = static_cast<int>(m.ItalicAngle);
  r.Fixed = m.FixedPitch;
  r.TrueType = m.TrueType;
  return r;
}

void TDvxGeneralPDFLibFontInitializer::InitializeCharWidths() {
  if (!FFace) return;
  try {
    FTTFData = FFace->FileBytes();
    FTTCIndex = static_cast<unsigned>(FFace->Location().Index);
    // Embedding is possible only when the file bytes could be read and are non-empty.
    FTTFCreatePackage = !FTTFData.empty();
  } catch (const plat::Exception&) {
    FTTFCreatePackage = false;
  }
  plat::TBytes cmapBytes = FFace->Table("cmap"), headBytes = FFace->Table("head"), hmtxBytes = FFace->Table("hmtx"),
               hheaBytes = FFace->Table("hhea");
  // If any one of these four tables is missing, the character table is left as it was.
  if (cmapBytes.empty() || headBytes.empty() || hmtxBytes.empty() || hheaBytes.empty()) return;
  SfntTable cmap(cmapBytes), head(headBytes), hmtx(hmtxBytes), hhea(hheaBytes);
  std::vector<std::pair<uint32_t, uint16_t>> mapping;  // code point, glyph
  try {
    // The Windows Unicode (3,1) subtable, else the Windows symbol (3,0) one,
    // for the BMP; the full-repertoire (3,10) one for the planes above it.
    size_t offset = 0, fullOffset = 0;
    bool found = false;
    // In the cmap header, the number of encoding records is at offset 2; the 8-byte records follow
    // from offset 4, each holding platform, encoding and a 32-bit offset.
    uint16_t count = cmap.U16(2);
    for (uint16_t i = 0; i < count; ++i) {
      size_t rec = 4 + 8 * static_cast<size_t>(i);
      if (cmap.U16(rec) != 3) continue;
      uint16_t encoding = cmap.U16(rec + 2);
      const size_t at = (static_cast<size_t>(cmap.U16(rec + 4)) << 16) | cmap.U16(rec + 6);
      if (encoding == 10) fullOffset = at;
      // Encoding 1 wins over 0: a 0 record after a 1 is skipped, while a later 1 replaces an
      // earlier 0.
      if ((encoding != 0 && encoding != 1) || (found && encoding == 0)) continue;
      offset = at;
      found = true;
    }
    // Only a format 4 subtable at an even offset inside the table is read; otherwise no characters
    // are mapped.
    if (!found || offset % 2 || offset >= cmap.Size() || cmap.U16(offset) != 4) return;
    size_t segCount = cmap.U16(offset + 6) / 2;
    // Format 4 layout: the endCode array starts at +14, then comes a two-byte pad, then the
    // startCode, idDelta and idRangeOffset arrays of segCount entries each.
    size_t ends = offset + 14, starts = ends + 2 * segCount + 2, deltas = starts + 2 * segCount,
           ranges = deltas + 2 * segCount;
    for (size_t seg = 0; seg < segCount; ++seg) {
      uint16_t end = cmap.U16(ends + 2 * seg), start = cmap.U16(starts + 2 * seg);
      uint16_t delta = cmap.U16(deltas + 2 * seg), rangeOffset = cmap.U16(ranges + 2 * seg);
      // c is 32-bit, so a segment ending at 0xFFFF does not wrap round and loop forever.
      for (uint32_t c = start; c <= end; ++c) {
        uint16_t glyph;
        if (rangeOffset == 0) {
          // The addition wraps modulo 65536: code 0x41 with delta 0xFFE3 gives glyph 0x24 (36).
          glyph = static_cast<uint16_t>(c + delta);
        } else {
          // The glyph array entry that idRangeOffset points at from its own slot.
          size_t at = ranges + 2 * seg + rangeOffset + 2 * (c - start);
          // A pointer past the table ends only this segment; later segments are still read.
          if (!cmap.Has(at, 2)) break;
          uint16_t g = cmap.U16(at);
          glyph = g ? static_cast<uint16_t>(g + delta) : 0;
        }
        // Codes that lead to .notdef are not covered by the font.
        if (glyph != 0) mapping.emplace_back(c, glyph);
      }
    }
    if (fullOffset != 0 && fullOffset % 2 == 0 && cmap.Has(fullOffset, 16) && cmap.U16(fullOffset) == 12) {
      // Sequential groups: start code, end code, start glyph. Only code points
      // above the BMP are taken from here; the groups are bounded by the table.
      const size_t groups = cmap.U32(fullOffset + 12);
      // In format 12, the group count is at +12 and the 12-byte groups start at +16. The loop also
      // stops at the first group that would run past the table.
      for (size_t g = 0; g < groups && cmap.Has(fullOffset + 16 + 12 * g, 12); ++g) {
        const size_t at = fullOffset + 16 + 12 * g;
        // Each group is clipped to 0x10000..0x10FFFF, so BMP codes come only from format 4, and a
        // group lying wholly below 0x10000 yields nothing.
        const uint32_t first = std::max<uint32_t>(cmap.U32(at), 0x10000), last = std::min<uint32_t>(cmap.U32(at + 4), 0x10FFFF);
        const uint32_t glyph = cmap.U32(at + 8);
        for (uint32_t c = first; c <= last && c >= first; ++c) {
          // The glyph offset is taken from the group's unclipped start, so clipping does not shift
          // the ids.
          const uint32_t id = glyph + (c - cmap.U32(at));
          // Ids of 0 or above 0xFFFF are skipped because they can't be stored in 16 bits.
          if (id == 0 || id > 0xFFFF) continue;
          mapping.emplace_back(c, static_cast<uint16_t>(id));
        }
      }
    }
    // Sorting by code, then glyph, and dropping equal codes keeps the lowest glyph id for a code
    // mapped twice, and leaves FCharArray.v in ascending code order.
    std::sort(mapping.begin(), mapping.end());
    mapping.erase(
        std::unique(mapping.begin(), mapping.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        mapping.end());
    // unitsPerEm sits at offset 18 of head, and numberOfHMetrics at offset 34 of hhea.
    FUnitsPerEm = head.U16(18);
    size_t numberOfHMetrics = hhea.U16(34);
    FCharArray.v.clear();
    FCharArray.c = 0;
    FCharWidths.clear();
    FCharArray.v.reserve(mapping.size());
    FCharWidths.reserve(mapping.size());
    for (const auto& [code, glyph] : mapping) {
      FCharArray.v.push_back(code);
      FCharWidths.push_back({0, glyph, 0});
    }
    FCharArray.c = static_cast<int32_t>(FCharArray.v.size());
    // Without units per em or metrics, the codes are mapped but their widths are not filled in.
    if (FUnitsPerEm == 0 || numberOfHMetrics == 0) return;
    // Converts an advance to thousandths of an em: 1229 units at 2048 per em gives 600.
    auto scaled = [&](uint16_t advance) { return static_cast<uint16_t>(uint32_t{advance} * 1000 / FUnitsPerEm); };
    uint16_t defaultWidth = scaled(hmtx.U16(0));
    // Glyphs past the last long metric share its advance width.
    size_t lastMetric = std::min(numberOfHMetrics, hmtx.Size() / 4);
    // lastMetric is clamped to the entries the hmtx table really holds, each 4 bytes (advance and
    // side bearing).
    if (lastMetric == 0) return;
    uint16_t lastWidth = scaled(hmtx.U16(4 * (lastMetric - 1)));
    for (TDvxPDFGraphicsLibFontCharWidth& w : FCharWidths) {
      if (w.g == 0) continue;
      // In a fixed-width face every glyph gets the advance of the first metric.
      if (FIsFixedWidth)
        w.w = defaultWidth;
      else
        w.w = w.g < lastMetric ? scaled(hmtx.U16(4 * static_cast<size_t>(w.g))) : lastWidth;
    }
  } catch (const plat::EReadError&) {
    // A damaged table maps what was read before the damage.
    FCharArray.c = static_cast<int32_t>(std::min(FCharArray.v.size(), FCharWidths.size()));
  }
}

// Returns -1 for a code the font does not map, and its glyph id otherwise.
int32_t TDvxGeneralPDFLibFontInitializer::GlyphOf(uint32_t c) const {
  int32_t index = FCharArray.IndexOf(c);
  if (index < 0 || static_cast<size_t>(index) >= FCharWidths.size()) return -1;
  return FCharWidths[index].g;
}

std::vector<uint16_t> TDvxGeneralPDFLibFontInitializer::ShapeRightToLeft(plat::UStringView run) {
  // Shaping needs the font file bytes, so without them, or for an empty run, it returns no glyphs.
  if (!FTTFCreatePackage || FTTFData.empty() || run.empty()) return {};
  // The shaper is built once on the current file bytes and reused for later runs.
  if (!FShaper) FShaper = std::make_unique<plat::TTextShaper>(FTTFData, FTTCIndex);
  const unsigned upem = FShaper->UnitsPerEm();
  if (upem == 0) return {};
  const std::vector<plat::TShapedGlyph> shaped = FShaper->Shape(run, true);
  // A cluster's characters run from its start to the next cluster's start.
  std::vector<size_t> starts;
  // For example, clusters 0, 0 and 2 in a 4-unit run give starts {0, 2}, so the two glyphs of
  // cluster 0 stand for units 0..1 and the glyph of cluster 2 stands for units 2..3.
  for (const plat::TShapedGlyph& g : shaped) starts.push_back(g.Cluster);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<uint16_t> glyphs;
  glyphs.reserve(shaped.size());
  for (const plat::TShapedGlyph& g : shaped) {
    // Skipped here: ids that don't fit 16 bits, clusters outside the run, and clusters that start
    // with a control character below 32.
    if (g.Glyph > 0xFFFF || g.Cluster >= run.size() || run[g.Cluster] < 32) continue;
    const auto next = std::upper_bound(starts.begin(), starts.end(), g.Cluster);
    const size_t end = next == starts.end() ? run.size() : *next;
    const plat::UStringView text = run.substr(g.Cluster, end - g.Cluster);
    const auto glyph = static_cast<uint16_t>(g.Glyph);
    // Every kept glyph goes into the result in shaping order, even when its text was recorded
    // earlier. Negative advances count as 0, and the rest are scaled to thousandths of an em, so
    // 1024 at 2048 per em gives 500.
    glyphs.push_back(glyph);
    // The first text seen for a glyph is its text, in display order like the
    // glyphs: text readers turn right-to-left text back character by
    // character, so a ligature's letters come out in their logical order.
    // The characters are used too, so the subset and the map hold their own glyphs.
    if (!FShapedGlyphs.contains(glyph))
      FShapedGlyphs.emplace(glyph, TShapedGlyph{plat::ReverseCodePoints(text),
                                                static_cast<uint16_t>(std::max(0, g.Advance) * 1000 / upem)});
    // Steps by code point, so a surrogate pair counts as one character. Inserting at the lower
    // bound keeps FUsedCharArray sorted and free of duplicates.
    for (size_t i = 0; i < text.size();) {
      const char32_t c = plat::CodePointAt(text, i);
      i += plat::CodeUnitCount(c);
      auto it = std::lower_bound(FUsedCharArray.begin(), FUsedCharArray.end(), static_cast<int32_t>(c));
      if (c >= 32 && (it == FUsedCharArray.end() || *it != static_cast<int32_t>(c)))
        FUsedCharArray.insert(it, static_cast<int32_t>(c));
    }
  }
  return glyphs;
}

void TDvxGeneralPDFLibFontInitializer::InitializeFontFile() {
  if (!FTTFCreatePackage) return;
  FShaper.reset();  // it reads the file that the subset replaces
  // The subset is asked to keep both the used characters and the shaped glyphs, since a shaped
  // glyph such as a ligature need not be reachable from any single character.
  std::vector<uint32_t> codes(FUsedCharArray.begin(), FUsedCharArray.end());
  std::vector<uint32_t> shapedGlyphs;
  for (const auto& entry : FShapedGlyphs) shapedGlyphs.push_back(entry.first);
  plat::TBytes subset = plat::SubsetFontKeepingGlyphIds(FTTFData, FTTCIndex, codes, shapedGlyphs);
  // An empty result means no subset: the full file stays and FSubset is not set here, so the name
  // gets no tag.
  if (!subset.empty()) {
    FTTFData = std::move(subset);
    FSubset = true;
    return;
  }
  // A collection file is no font program: embed its one face whole.
  if (plat::IsFontCollection(FTTFData)) {
    try {
      FTTFData = plat::ExtractCollectionFace(FTTFData, FTTCIndex);
    } catch (const plat::Exception&) {
      // If extraction fails, the file bytes become empty.
      FTTFData.clear();
    }
  }
}

std::string TDvxGeneralPDFLibFontInitializer::SubsetTag() const {
  // FNV-1a over the face, its style and the characters of the subset.
  uint64_t h = 0xCBF29CE484222325ull;
  // Feeds each value as four bytes, low byte first.
  auto mix = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 0x100000001B3ull;
  };
  for (char16_t c : FBase) mix(c);
  mix(FStyle.Has(TFontStyle::fsBold) ? 1 : 0);
  mix(FStyle.Has(TFontStyle::fsItalic) ? 1 : 0);
  for (int32_t c : FUsedCharArray) mix(static_cast<uint32_t>(c));
  // The tag is six letters, the hash's base-26 digits lowest first, each 'A'..'Z'; the same face,
  // style and characters always give the same tag.
  std::string tag(6, 'A');
  for (char& letter : tag) {
    letter = static_cast<char>('A' + h % 26);
    h /= 26;
  }
  return tag;
}

// ---- font objects ----

std::string TDvxGeneralPDFLibFont::EmbeddedName() const {
  std::string name = PDFNameText(plat::ToUtf8(Name));
  // The tag prefix appears only when a file object exists and the file was subset, as in
  // ABCDEF+Arial.
  if (FontFile && Initializer.IsSubset()) return Initializer.SubsetTag() + "+" + name;
  return name;
}

TDvxGeneralPDFLibFont::TDvxGeneralPDFLibFont(TDvxGeneralPDFLib* lib, const UString& name, const UString& base,
                                             TFontStyles style, float size)
    : TDvxGeneralPDFLibObject(lib), Name(name), Base(base), Style(style), Size(size), Initializer(base, style, size) {}

void TDvxGeneralPDFLibFont::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  TDvxPDFGraphicsLibOutputWriter& out = lib.Output();
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  std::string s = "/Type/Font/BaseFont/" + EmbeddedName();
  // Unicode fonts are Type0 with two-byte Identity-H codes and a descendant. Other fonts are
  // simple TrueType fonts in WinAnsi with their own widths and descriptor.
  s += Unicode ? "/Subtype/Type0/Encoding/Identity-H" : "/Subtype/TrueType/Encoding/WinAnsiEncoding";
  if (FontDescriptor && !Unicode) s += "/FontDescriptor " + std::to_string(FontDescriptor->Number()) + " 0 R";
  s += "/Name" + RefName();
  if (FontDescendant && Unicode) s += "/DescendantFonts[" + std::to_string(FontDescendant->Number()) + " 0 R]";
  if (!Unicode) {
    const auto& used = Initializer.GetUsedCharArray();
    int first = used.empty() ? 0 : used.front(), last = used.empty() ? 0 : used.back();
    s += "/FirstChar " + std::to_string(first) + "/LastChar " + std::to_string(last) + "/Widths[";
    // Widths run from the lowest to the highest used code, with 0 for unused codes in between.
    // Used codes {65, 67} give FirstChar 65, LastChar 67 and three widths, the middle one 0. With
    // nothing used, it writes FirstChar 0, LastChar 0 and one width of 0.
    for (int c = first; c <= last; ++c) {
      int w = 0;
      if (std::binary_search(used.begin(), used.end(), c)) {
        int32_t index = Initializer.GetCharArray().IndexOf(static_cast<uint16_t>(c));
        if (index >= 0 && static_cast<size_t>(index) < Initializer.GetCharWidths().size())
          w = Initializer.GetCharWidths()[index].w;
      }
      if (c != first) s += ' ';
      s += std::to_string(w);
    }
    s += "]";
  }
  // Type0 fonts are always mapped back to Unicode, whatever EmbedFonts says.
  if (Unicode && FontUnicode) s += "/ToUnicode " + std::to_string(FontUnicode->Number()) + " 0 R";
  out.WriteAscii(s);
  lib.WriteObjectEnd();
}

void TDvxGeneralPDFLibFontDescriptor::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  const TDvxGeneralPDFLibFont& f = *FFont;
  std::string s = "/Type/FontDescriptor/FontName/" + f.EmbeddedName();
  s += "/Ascent " + std::to_string(f.Ascent) + "/CapHeight " + std::to_string(f.CapHeight) + "/Descent " +
       std::to_string(f.Descent) + "/ItalicAngle " + std::to_string(f.ItalicAngle) +
       "/StemV 87/Flags 32/MissingWidth 600/FontBBox[" + std::to_string(f.BoxLeft) + " " +
       std::to_string(f.BoxBottom) + " " + std::to_string(f.BoxRight) + " " + std::to_string(f.BoxTop) + "]";
  // FontFile2 is referenced only when a file object exists.
  if (f.FontFile) s += "/FontFile2 " + std::to_string(f.FontFile->Number()) + " 0 R";
  lib.Output().WriteAscii(s);
  lib.WriteObjectEnd();
}

void TDvxGeneralPDFLibFontFile::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  const plat::TBytes& data = FFont->Initializer.TTFData();
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  // The data is compressed before the object opens so its size is known for /Length. /Length1 is
  // the uncompressed size, and a null result writes /Length 0.
  auto compressed = TDvxPDFGraphicsLibOutputWriter::CompressBytes(bytes);
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  lib.Output().WriteAscii("/Length " + std::to_string(compressed ? compressed->Size() : 0) + "/Length1 " +
                          std::to_string(data.size()) + "/Filter/FlateDecode>>\r\nstream\r\n");
  lib.AppendStreamData(std::move(compressed));
}

void TDvxGeneralPDFLibFontDescendant::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  const TDvxGeneralPDFLibFont& f = *FFont;
  std::string s = "/Type/Font/Subtype/CIDFontType2";
  // The identity CID-to-glyph map is written only for the PDF/A-1 standard.
  if (lib.GetPDFStandard() == TDvxPDFLibStandard::pdfA1) s += "/CIDToGIDMap/Identity";
  s += "/BaseFont/" + f.EmbeddedName() +
       "/CIDSystemInfo<</Supplement 0/Ordering(Identity)/Registry(Adobe)>>/DW 600/W[";
  std::string widths;
  std::set<uint16_t> glyphs;
  // Each glyph is listed once as "gid[width]": characters first, in ascending code order, then any
  // shaped glyphs not already present, with their shaped advance.
  for (int32_t c : f.Initializer.GetUsedCharArray()) {
    int32_t index = f.Initializer.GetCharArray().IndexOf(static_cast<uint32_t>(c));
    if (index < 0 || static_cast<size_t>(index) >= f.Initializer.GetCharWidths().size()) continue;
    const TDvxPDFGraphicsLibFontCharWidth& w = f.Initializer.GetCharWidths()[index];
    if (!glyphs.insert(w.g).second) continue;
    widths += std::to_string(w.g) + "[" + std::to_string(w.w) + "] ";
  }
  for (const auto& [glyph, shaped] : f.Initializer.GetShapedGlyphs())
    if (glyphs.insert(glyph).second) widths += std::to_string(glyph) + "[" + std::to_string(shaped.Width) + "] ";
  while (!widths.empty() && widths.back() == ' ') widths.pop_back();
  s += widths + "]";
  if (f.FontDescriptor) s += "/FontDescriptor " + std::to_string(f.FontDescriptor->Number()) + " 0 R";
  lib.Output().WriteAscii(s);
  lib.WriteObjectEnd();
}

std::string TDvxGeneralPDFLibFontUnicode::CMapText() const {
  const TDvxGeneralPDFLibFont& f = *FFont;
  std::string n = f.RefNameNotEscaped();
  // Glyph id -> character; a character the font lacks is drawn as glyph 0.
  // Glyphs of shaped text stand for the characters they were shaped from.
  std::vector<std::pair<uint16_t, UString>> pairs;
  std::set<uint16_t> glyphs;
  std::vector<uint32_t> missing;
  auto text = [](uint32_t c) {
    UString s;
    plat::AppendCodePoint(s, c);
    return s;
  };
  // When several characters reach the same glyph, the lowest code becomes its text, since the used
  // codes are ascending.
  for (int32_t c : f.Initializer.GetUsedCharArray()) {
    int32_t g = f.Initializer.GlyphOf(static_cast<uint32_t>(c));
    if (g < 0) {
      missing.push_back(static_cast<uint32_t>(c));
      continue;
    }
    if (glyphs.insert(static_cast<uint16_t>(g)).second) pairs.emplace_back(static_cast<uint16_t>(g), text(c));
  }
  for (const auto& [glyph, shaped] : f.Initializer.GetShapedGlyphs())
    if (glyphs.insert(glyph).second) pairs.emplace_back(glyph, shaped.Text);
  // Glyph 0 stands for the missing characters: it maps to the one missing character if only one is
  // missing, and to U+FFFD otherwise. It is added only if no other entry has claimed glyph 0.
  if (!missing.empty() && glyphs.insert(0).second)
    pairs.emplace_back(0, text(missing.size() == 1 ? missing.front() : 0xFFFD));
  // Sorted by glyph id, which is unique after the set checks above.
  std::sort(pairs.begin(), pairs.end());

  std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n/Registry (" +
                  n + "+0)\n/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /" + n +
                  "+0 def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Entries go out in blocks of at most 100, so 250 pairs give blocks of 100, 100 and 50.
  for (size_t start = 0; start < pairs.size(); start += 100) {
    size_t count = std::min<size_t>(100, pairs.size() - start);
    s += std::to_string(count) + " beginbfchar\n";
    for (size_t i = start; i < start + count; ++i) {
      // The text of a glyph in UTF-16: a pair of units above the BMP.
      s += "<" + TDvxPDFGraphicsLibOutputWriter::AddHex4(pairs[i].first) + "><";
      for (char16_t unit : pairs[i].second) s += TDvxPDFGraphicsLibOutputWriter::AddHex4(unit);
      s += ">\n";
    }
    s += "endbfchar\n";
  }
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
  return s;
}

void TDvxGeneralPDFLibFontUnicode::Write() {
  TDvxGeneralPDFLib& lib = *PDFLib();
  // The whole CMap text is compressed before the object opens, so /Length can carry its compressed
  // size.
  auto compressed = TDvxPDFGraphicsLibOutputWriter::CompressBytes(CMapText());
  lib.OpenStream(this);
  lib.WriteObjectHeader(this);
  lib.Output().WriteAscii("/Length " + std::to_string(compressed ? compressed->Size() : 0) +
                          "/Filter/FlateDecode>>\r\nstream\r\n");
  lib.AppendStreamData(std::move(compressed));
}

}  // namespace pdf
