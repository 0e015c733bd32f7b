#pragma once
// Font objects of a PDF document: measured once from the installed face,
// written at the end of the document as a simple TrueType font (WinAnsi,
// /Widths) or a Type0 font over a CIDFontType2 with a ToUnicode map, with the
// face embedded and subset to the characters used.

#include <map>
#include <memory>
#include <string>

#include "pdf/CoreLibBase.h"
#include "pdf/OutputWriter.h"
#include "pdf/PDFLibObjects.h"
#include "platform/fonts/SystemFonts.h"

namespace plat {
class TTextShaper;
}

namespace pdf {

struct TDvxGeneralPDFLibFontMetrics {
  int CapHeight = 0, Ascent = 0, Descent = 0;
  int BoxLeft = 0, BoxTop = 0, BoxRight = 0, BoxBottom = 0;
  int ItalicAngle = 0;
  bool Fixed = false, TrueType = false;
};

// The measured data of one font: character map, widths in 1/1000 em, the
// font file, and the characters used.
class TDvxGeneralPDFLibFontInitializer : public IDvxPDFGraphicsLibRunShaper {
 public:
  // A glyph drawn by shaping: the characters it stands for and its width.
  struct TShapedGlyph {
    plat::UString Text;
    uint16_t Width = 0;  // 1/1000 em
  };

  TDvxGeneralPDFLibFontInitializer(const plat::UString& ABase, TFontStyles AStyle, float ASize);
  ~TDvxGeneralPDFLibFontInitializer() override;

  // All zero when the face is not installed.
  TDvxGeneralPDFLibFontMetrics GetFontMetrics() const;
  // Reads the font file, the Unicode cmap and the advance widths.
  void InitializeCharWidths();
  // Replaces the font file by a subset of the used characters that keeps
  // glyph ids; on failure a single face of a collection is kept.
  void InitializeFontFile();

  bool HasFontFile() const { return FTTFCreatePackage; }
  // The font program is a subset of the face (InitializeFontFile made one).
  bool IsSubset() const { return FSubset; }
  // Six capital letters that name the subset: the same for the same face
  // and characters, different (as far as a hash goes) for another subset.
  std::string SubsetTag() const;
  const plat::TBytes& TTFData() const { return FTTFData; }
  unsigned GetUnitsPerEm() const { return FUnitsPerEm; }
  TDvxPDFGraphicsLibUsedFontCharArray& GetUsedCharArray() { return FUsedCharArray; }
  const TDvxPDFGraphicsLibUsedFontCharArray& GetUsedCharArray() const { return FUsedCharArray; }
  const TDvxPDFGraphicsLibFontCharArray& GetCharArray() const { return FCharArray; }
  const TDvxPDFGraphicsLibFontCharWidths& GetCharWidths() const { return FCharWidths; }
  void SetIsFixedWidth(bool v) { FIsFixedWidth = v; }
  // Glyph id of a character, or -1 when the font does not map it.
  int32_t GlyphOf(uint32_t c) const;
  std::vector<uint16_t> ShapeRightToLeft(plat::UStringView run) override;
  // Glyphs drawn by shaping, by glyph id.
  const std::map<uint16_t, TShapedGlyph>& GetShapedGlyphs() const { return FShapedGlyphs; }

 private:
  plat::UString FBase;
  TFontStyles FStyle;
  float FSize;
  std::unique_ptr<plat::TFontFace> FFace;
  bool FTTFCreatePackage = false;
  bool FSubset = false;
  plat::TBytes FTTFData;
  unsigned FTTCIndex = 0;
  TDvxPDFGraphicsLibUsedFontCharArray FUsedCharArray;
  TDvxPDFGraphicsLibFontCharArray FCharArray;
  TDvxPDFGraphicsLibFontCharWidths FCharWidths;
  unsigned FUnitsPerEm = 0;
  bool FIsFixedWidth = false;
  std::unique_ptr<plat::TTextShaper> FShaper;  // over FTTFData, made when first needed
  std::map<uint16_t, TShapedGlyph> FShapedGlyphs;
};

class TDvxGeneralPDFLibFontFile;
class TDvxGeneralPDFLibFontDescriptor;
class TDvxGeneralPDFLibFontDescendant;
class TDvxGeneralPDFLibFontUnicode;

// Objects of this phase are written first at the end of the document.
inline constexpr int kFontWritePhase = 1;

class TDvxGeneralPDFLibFont : public TDvxGeneralPDFLibObject {
 public:
  TDvxGeneralPDFLibFont(TDvxGeneralPDFLib* lib, const plat::UString& name, const plat::UString& base, TFontStyles style,
                        float size);
  std::string RefNameBase() const override { return "FT"; }
  int WritePhase() const override { return kFontWritePhase; }
  void Write() override;

  plat::UString Name, Base;
  TFontStyles Style;
  float Size;
  bool Unicode = false;
  int Ascent = 0, Descent = 0, CapHeight = 0, ItalicAngle = 0;
  int BoxLeft = 0, BoxTop = 0, BoxRight = 0, BoxBottom = 0;
  unsigned UnitsPerEm = 0;
  bool TrueType = false;
  TDvxGeneralPDFLibFontInitializer Initializer;
  TDvxGeneralPDFLibFontFile* FontFile = nullptr;
  TDvxGeneralPDFLibFontDescriptor* FontDescriptor = nullptr;
  TDvxGeneralPDFLibFontDescendant* FontDescendant = nullptr;
  TDvxGeneralPDFLibFontUnicode* FontUnicode = nullptr;

  // The name written as /BaseFont and /FontName: an embedded subset carries
  // its tag and "+" before the name.
  std::string EmbeddedName() const;
};

// The parts of a font: written with it, never without it.
class TDvxGeneralPDFLibFontPart : public TDvxGeneralPDFLibObject {
 public:
  TDvxGeneralPDFLibFontPart(TDvxGeneralPDFLib* lib, TDvxGeneralPDFLibFont* font)
      : TDvxGeneralPDFLibObject(lib), FFont(font) {}
  bool IsInactive() const override { return FFont->IsInactive(); }
  int WritePhase() const override { return kFontWritePhase; }

 protected:
  TDvxGeneralPDFLibFont* FFont;
};

class TDvxGeneralPDFLibFontFile : public TDvxGeneralPDFLibFontPart {
 public:
  using TDvxGeneralPDFLibFontPart::TDvxGeneralPDFLibFontPart;
  void Write() override;
};
class TDvxGeneralPDFLibFontDescriptor : public TDvxGeneralPDFLibFontPart {
 public:
  using TDvxGeneralPDFLibFontPart::TDvxGeneralPDFLibFontPart;
  void Write() override;
};
class TDvxGeneralPDFLibFontDescendant : public TDvxGeneralPDFLibFontPart {
 public:
  using TDvxGeneralPDFLibFontPart::TDvxGeneralPDFLibFontPart;
  void Write() override;
};
class TDvxGeneralPDFLibFontUnicode : public TDvxGeneralPDFLibFontPart {
 public:
  using TDvxGeneralPDFLibFontPart::TDvxGeneralPDFLibFontPart;
  void Write() override;
  // The CMap text of the font's used characters.
  std::string CMapText() const;
};

// The PDF font name: the face without blanks, with ",Bold", ",Italic" or ",BoldItalic".
plat::UString PDFFontName(const plat::UString& face, TFontStyles style);

}  // namespace pdf
