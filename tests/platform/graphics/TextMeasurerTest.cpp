#include "platform/graphics/TextMeasurer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace {

// Reads advances and line metrics straight from the font file with FreeType,
// unscaled, as an oracle that does not go through Qt's font engine.
class FontFile {
 public:
  // Runs fontconfig's config and default substitution before matching, so a family that is not
  // installed resolves to the same file the application would get.
  explicit FontFile(const char* family) {
    FT_Init_FreeType(&library_);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    path_ = reinterpret_cast<const char*>(file);
    // The face index selects the right face when the matched file is a collection.
    FT_New_Face(library_, path_.c_str(), index, &face_);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  // The face is released before the library that owns it.
  ~FontFile() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  const std::string& Path() const { return path_; }
  double Advance(char32_t c, double pixels) const {
    // NO_SCALE gives the advance in font units, which is then scaled to pixels; for example, 1024
    // units in a 2048-unit em at 12 px gives 6 px.
    FT_Load_Char(face_, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    return face_->glyph->advance.x * pixels / face_->units_per_EM;
  }
  double LineHeight(double pixels) const {
    // descender is negative, so this adds the depths above and below the baseline.
    return (face_->ascender - face_->descender) * pixels / face_->units_per_EM;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::string path_;
};

}  // namespace

TEST(QtTextMeasurer, SizesArePixelsAndWidthsMatchTheFontFile) {
  TQtTextMeasurer m;
  FontFile arial("Arial");
  // Ensures the oracle really read the substitute file, so the comparison is against the face the
  // measurer uses.
  ASSERT_NE(arial.Path().find("LiberationSans-Regular"), std::string::npos) << arial.Path();
  for (float size : {12.0f, 96.0f}) {
    TFont font{u"Arial", size, {}};
    const TSizeF extent = m.TextExtent(font, u"WWWWgh");
    // The expected width is a plain sum of advances, so kerning between these letters is not
    // expected.
    const double expected = 4 * arial.Advance(U'W', size) + arial.Advance(U'g', size) + arial.Advance(U'h', size);
    // Allows a 2% difference plus half a pixel for rounding in the measurer.
    EXPECT_NEAR(extent.Width, expected, 0.02 * expected + 0.5) << size;
    EXPECT_NEAR(extent.Height, arial.LineHeight(size), 1.0) << size;
  }
}

TEST(QtTextMeasurer, SampleTextTakesTheCjkFallbackLine) {
  TQtTextMeasurer m;
  FontFile arial("Arial");
  FontFile cjk("WenQuanYi Micro Hei");
  ASSERT_NE(cjk.Path().find("wqy-microhei"), std::string::npos) << cjk.Path();
  const float size = 48;
  TFont font{u"Arial", size, {}};
  const TSizeF sample = m.TextExtent(font, u"\u3042gh");
  const TSizeF latin = m.TextExtent(font, u"gh");
  const double cjkLine = cjk.LineHeight(size);
  // Guards the test: unless the two line heights differ by more than 2 px, the checks below could
  // not tell which font set the height.
  ASSERT_GT(cjkLine, arial.LineHeight(size) + 2);  // the fonts differ enough to tell
  EXPECT_NEAR(sample.Height, cjkLine, 1.0);
  EXPECT_NEAR(latin.Height, arial.LineHeight(size), 1.0);
  // The extra width comes from the single CJK character, so it must equal that face's advance.
  EXPECT_NEAR(sample.Width - latin.Width, cjk.Advance(U'\u3042', size), 1.0);
}

TEST(QtTextMeasurer, SymbolFontMeasuresItsStandIns) {
  TQtTextMeasurer m;
  const TFont symbol{u"Wingdings", 20, {}};
  const TFont standIn{u"DejaVu Sans", 20, {}};
  const struct {
    char16_t code, shown;
  } cases[] = {{0x9F, u'\u2022'}, {0xA7, u'\u25AA'}, {0xE0, u'\u2192'}, {0xFC, u'\u2713'}, {0xAB, u'\u2605'}};
  for (auto c : cases) {
    const TSizeF a = m.TextExtent(symbol, UString(1, c.code));
    const TSizeF b = m.TextExtent(standIn, UString(1, c.shown));
    EXPECT_GT(a.Width, 0);
    EXPECT_EQ(a, b) << int(c.code);
  }
  // For a font that is not a symbol font, the text is left unchanged.
  EXPECT_EQ(SymbolStandInText({u"Arial", 12, {}}, u"\u009F"), u"\u009F");
}

TEST(QtTextMeasurer, BoldIsWiderAndMemoIsKeyedByStyle) {
  TQtTextMeasurer m;
  TFont regular{u"Arial", 30, {}};
  TFont bold{u"Arial", 30, TFontStyle::fsBold};
  const float w1 = m.TextExtent(regular, u"mmmm").Width;
  const float w2 = m.TextExtent(bold, u"mmmm").Width;
  EXPECT_GT(w2, w1);
  // Measuring the regular text again after the bold text still gives the regular width, so the
  // memo keeps the two styles apart.
  EXPECT_EQ(m.TextExtent(regular, u"mmmm").Width, w1);
}

TEST(FixedTextMeasurer, AdvancePerUnitAndLogs) {
  TFixedTextMeasurer m(10, 1.5f);
  // Width is 10 per character whatever the size, so 4 × 10 = 40; height is size × 1.5, so 12 gives
  // 18 and 20 gives 30, even for empty text.
  EXPECT_EQ(m.TextExtent({u"Arial", 12, {}}, u"ab c"), (TSizeF{40, 18}));
  EXPECT_EQ(m.TextExtent({u"Arial", 20, {}}, u""), (TSizeF{0, 30}));
  // The measurer counts how many times each text was measured; "ab c" was measured once.
  EXPECT_EQ(m.TimesMeasured(u"ab c"), 1u);
}
