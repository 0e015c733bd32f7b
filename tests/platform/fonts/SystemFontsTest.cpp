/*
 * Checks font lookup against the fonts installed on the test machine. Family names are matched
 * without regard to case, well-known family names map to metric-compatible installed families, and
 * an unknown face resolves to empty text rather than a generic default. Located faces are opened
 * to read metrics, raw tables and glyph indices, and a covering family is searched for given code
 * points. The last test subsets one face of a font collection, writes it to a temporary file and
 * reopens it to confirm that glyph ids stay unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fonts/FontSubset.h"
#include "platform/fonts/SystemFonts.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

using namespace plat;

namespace {
// The name is fixed and has no per-process part, so concurrent runs would share the same path.
std::filesystem::path TempFile(const char* name) { return std::filesystem::temp_directory_path() / name; }
}  // namespace

TEST(SystemFonts, FamiliesAndMetricAliases) {
  EXPECT_TRUE(IsFontFamilyInstalled(u"dejavu sans"));
  EXPECT_EQ(ResolveInstalledFamily(u"DejaVu Sans"), u"DejaVu Sans");
  // A family that is not installed resolves to its installed metric twin.
  EXPECT_EQ(ResolveInstalledFamily(u"Arial"), u"Liberation Sans");
  EXPECT_EQ(ResolveInstalledFamily(u"Times New Roman"), u"Liberation Serif");
  EXPECT_EQ(ResolveInstalledFamily(u"Courier New"), u"Liberation Mono");
  // A face that is not installed and has no metric twin resolves to nothing,
  // not to fontconfig's generic default.
  EXPECT_EQ(ResolveInstalledFamily(u"No Such Face 123"), u"");
}

TEST(SystemFonts, FacesMetricsAndTables) {
  auto loc = LocateFontFace(u"DejaVu Sans", true, false);
  ASSERT_TRUE(loc);
  auto face = TFontFace::Open(*loc);
  EXPECT_EQ(face->FamilyName(), u"DejaVu Sans");
  TFontFaceMetrics m = face->Metrics();
  EXPECT_EQ(m.UnitsPerEm, 2048);
  EXPECT_TRUE(m.TrueType);
  EXPECT_GT(m.Ascent, 0);
  EXPECT_LT(m.Descent, 0);
  TBytes head = face->Table("head");
  // The OpenType head table is 54 bytes long, and unitsPerEm is stored big-endian at offset 18.
  ASSERT_EQ(head.size(), 54u);
  EXPECT_EQ((head[18] << 8) | head[19], 2048);  // unitsPerEm
  // An unknown table tag gives empty bytes rather than throwing.
  EXPECT_TRUE(face->Table("zzzz").empty());
  // Glyph 0 is .notdef, so a nonzero index means the character is mapped.
  EXPECT_NE(face->GlyphIndex(U'H'), 0u);
  EXPECT_FALSE(LocateFontFace(u"No Such Face 123", false, false));
}

TEST(SystemFonts, CoverageFindsACjkFace) {
  EXPECT_EQ(FindFamilyCovering(U"\u65E5\u672C\u8A9E"), u"WenQuanYi Micro Hei");
  // When the preferred family covers the whole text, that family is returned.
  EXPECT_EQ(FindFamilyCovering(U"Hello", u"DejaVu Sans"), u"DejaVu Sans");
  EXPECT_EQ(FindFamilyCovering(U"\U000F0001"), u"");  // private use plane: nobody
}

TEST(FontSubset, CollectionFaceSubsetKeepsGlyphIds) {
  auto loc = LocateFontFace(u"WenQuanYi Micro Hei", false, false);
  ASSERT_TRUE(loc);
  auto face = TFontFace::Open(*loc);
  TBytes collection = face->FileBytes();
  ASSERT_TRUE(IsFontCollection(collection));
  // loc->Index picks the face inside the collection file.
  TBytes subset = SubsetFontKeepingGlyphIds(collection, loc->Index, {U'\u65E5', U'\u672C', U'A'});
  ASSERT_FALSE(subset.empty());
  EXPECT_FALSE(IsFontCollection(subset));
  EXPECT_EQ(subset[0], 0);
  // The subset starts with the 0x00010000 sfnt version, so it is a single face rather than a
  // collection.
  EXPECT_EQ(subset[1], 1);  // TrueType outlines
  EXPECT_LT(subset.size() * 5, collection.size());
  std::filesystem::path p = TempFile("dvx_subset_test.ttf");
  WriteFileAtomically(p, subset);
  auto sub = TFontFace::Open({p, 0});
  // Glyph ids match the source face, so text already laid out with the original ids stays valid
  // against the subset.
  EXPECT_EQ(sub->GlyphIndex(U'\u65E5'), face->GlyphIndex(U'\u65E5'));
  EXPECT_EQ(sub->GlyphIndex(U'A'), face->GlyphIndex(U'A'));
  EXPECT_EQ(sub->GlyphIndex(U'\u8A9E'), 0u);  // not kept

  // Extracting without subsetting keeps every glyph, including the one the subset dropped.
  TBytes single = ExtractCollectionFace(collection, loc->Index);
  WriteFileAtomically(p, single);
  auto whole = TFontFace::Open({p, 0});
  EXPECT_EQ(whole->GlyphIndex(U'\u8A9E'), face->GlyphIndex(U'\u8A9E'));
  std::filesystem::remove(p);

  TBytes damaged(collection.begin(), collection.begin() + 40);
  EXPECT_THROW(ExtractCollectionFace(damaged, 0), EReadError);
  // On the same truncated data, extraction throws while subsetting returns empty bytes.
  EXPECT_TRUE(SubsetFontKeepingGlyphIds(damaged, 0, {U'A'}).empty());
}
