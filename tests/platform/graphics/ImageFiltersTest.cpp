/*
 * Exercises the image filter registry. Filters are looked up by name without regard to case, each
 * declares named parameters with a default, minimum and maximum, and values set outside that range
 * are clamped. Each test gets a fresh filter from TFilterManager::FilterByName, sets it up with
 * SetFilterValuesAsFloat and runs it with Apply. Output is checked against exact formulas, a count
 * of distinct levels, a guarantee that size and alpha are kept, and ImageMagick's -negate as an
 * external oracle.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageFilters.h"
#include "support/Shell.h"

namespace {

namespace fs = std::filesystem;
using plat::TBitmap;
using plat::TFilterManager;

// Loads the picture again on every call, so pixel edits made in one test never reach another.
TBitmap Photo() {
  TBitmap b;
  b.LoadFromFile(fs::path(DVX_TEST_DATA_DIR) / "pictures" / "photo.png");
  return b;
}

TEST(ImageFilters, FoundByNameInAnyCase) {
  for (const char16_t* name : {u"EmBoss", u"emboss", u"CONTRAST", u"HueAdjust", u"invert", u"PaperSketch",
                               u"pencilstroke", u"Toon"}) {
    EXPECT_NO_THROW(TFilterManager::FilterByName(name)) << plat::ToUtf8(name);
  }
  // A name that no registered filter has throws EFilterException.
  EXPECT_THROW(TFilterManager::FilterByName(u"Blur"), plat::EFilterException);
}

TEST(ImageFilters, DeclaredParameters) {
  struct Case {
    const char16_t* filter;
    size_t position;
    const char16_t* name;
    float def, min, max;
  } cases[] = {
      {u"Contrast", 0, u"Brightness", 0, -1, 1},   {u"Contrast", 1, u"Contrast", 1.5f, 0, 2},
      {u"HueAdjust", 0, u"Hue", 0, -1, 1},         {u"EmBoss", 0, u"Amount", 0.5f, 0, 1},
      {u"EmBoss", 1, u"Width", 3, 1, 10},          {u"PaperSketch", 0, u"brushSize", 3, 0.6f, 10},
      {u"PencilStroke", 0, u"brushSize", 5, 1, 19}, {u"Toon", 0, u"Levels", 5, 3, 15},
  };
  for (const Case& c : cases) {
    const plat::TFilterRec rec = TFilterManager::FilterAttr(c.filter);
    // Asserts the parameter exists before indexing it, so a short list fails cleanly instead of
    // reading past its end.
    ASSERT_GT(rec.Values.size(), c.position);
    const plat::TFilterValueRec& v = rec.Values[c.position];
    EXPECT_EQ(v.Name, c.name);
    EXPECT_FLOAT_EQ(v.Default, c.def);
    EXPECT_FLOAT_EQ(v.Min, c.min);
    EXPECT_FLOAT_EQ(v.Max, c.max);
  }
  EXPECT_TRUE(TFilterManager::FilterAttr(u"Invert").Values.empty());
}

TEST(ImageFilters, ValuesAreClampedAndNamesChecked) {
  auto f = TFilterManager::FilterByName(u"Toon");
  // The parameter name matches without regard to case, and 100 is clamped to Levels' maximum of
  // 15.
  f->SetFilterValuesAsFloat(u"levels", 100);
  EXPECT_FLOAT_EQ(f->FilterValuesAsFloat(u"Levels"), 15);
  f->SetFilterValuesAsFloat(u"Levels", -4);
  EXPECT_FLOAT_EQ(f->FilterValuesAsFloat(u"Levels"), 3);
  // An unknown parameter name, or a bitmap input the filter does not declare, throws rather than
  // being ignored.
  EXPECT_THROW(f->SetFilterValuesAsFloat(u"Radius", 1), plat::EFilterException);
  EXPECT_THROW(f->SetFilterValuesAsBitmap(u"Source", Photo()), plat::EFilterException);
  // Before any input has been given, the output is an empty bitmap.
  EXPECT_TRUE(f->GetFilterValuesAsBitmap(u"OUTPUT").IsEmpty());  // no input yet
}

using testsupport::Shell;

TEST(ImageFilters, InvertEqualsImageMagickNegate) {
  const fs::path convert = "/usr/bin/convert";
  // Fails rather than skips, because ImageMagick is a required test dependency.
  if (!fs::exists(convert)) FAIL() << "ImageMagick is not installed (scripts/install-deps installs it)";
  const fs::path dir = fs::temp_directory_path() / ("dvx-invert-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A picture with transparent parts as well: alpha must stay.
  TBitmap in = Photo();
  // Row 3 gets alpha x*4 in the top byte over colour 0x336699; for example, x = 10 gives
  // 0x28336699.
  for (int x = 0; x < in.Width(); ++x) in.SetPixel(x, 3, (static_cast<uint32_t>(x * 4) << 24) | 0x00336699u);
  in.SaveToFile(dir / "in.png");
  // ImageMagick's -negate produces the expected picture.
  Shell(convert.string() + " " + (dir / "in.png").string() + " -negate " + (dir / "out.png").string());
  TBitmap expected;
  expected.LoadFromFile(dir / "out.png");
  const TBitmap ours = TFilterManager::FilterByName(u"Invert")->Apply(in);
  ASSERT_EQ(ours.Width(), expected.Width());
  ASSERT_EQ(ours.Height(), expected.Height());
  int differing = 0;
  for (int y = 0; y < ours.Height(); ++y) {
    for (int x = 0; x < ours.Width(); ++x) {
      const uint32_t a = ours.Pixel(x, y), b = expected.Pixel(x, y);
      // A fully transparent pixel has no colour to compare.
      if ((a >> 24) == 0 && (b >> 24) == 0) continue;
      if (a != b) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  fs::remove_all(dir);
}

TEST(ImageFilters, ToonLeavesAtMostLevelsValuesPerChannel) {
  auto f = TFilterManager::FilterByName(u"Toon");
  f->SetFilterValuesAsFloat(u"Levels", 3);
  const TBitmap out = f->Apply(Photo());
  std::set<uint32_t> red, green, blue;
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) {
      const uint32_t p = out.Pixel(x, y);
      red.insert((p >> 16) & 0xFF);
      green.insert((p >> 8) & 0xFF);
      blue.insert(p & 0xFF);
    }
  }
  EXPECT_LE(red.size(), 3u);
  EXPECT_LE(green.size(), 3u);
  EXPECT_LE(blue.size(), 3u);
  // With 3 levels, red takes exactly 0, 128 and 255.
  EXPECT_EQ(red, (std::set<uint32_t>{0, 128, 255}));
}

TEST(ImageFilters, ContrastFormula) {
  TBitmap in(3, 1);
  in.SetPixel(0, 0, 0xFF000000);
  in.SetPixel(1, 0, 0xFF808080);
  in.SetPixel(2, 0, 0x80C0C0C0);
  auto f = TFilterManager::FilterByName(u"Contrast");
  // With Contrast 1 and Brightness left at 0, the filter must return every pixel unchanged.
  f->SetFilterValuesAsFloat(u"Contrast", 1);
  const TBitmap same = f->Apply(in);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(same.Pixel(x, 0), in.Pixel(x, 0));
  f->SetFilterValuesAsFloat(u"Contrast", 2);
  f->SetFilterValuesAsFloat(u"Brightness", 0.25f);
  const TBitmap out = f->Apply(in);
  // (c - 0.5) * 2 + 0.5 + 0.25: 0 -> 0, 128/255 -> 0.754 (192), 192/255 -> 1
  EXPECT_EQ(out.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(out.Pixel(1, 0), 0xFFC0C0C0u);
  // The third pixel clips at 1 in every channel but keeps its 0x80 alpha.
  EXPECT_EQ(out.Pixel(2, 0), 0x80FFFFFFu);
}

TEST(ImageFilters, EveryFilterKeepsSizeAndAlpha) {
  TBitmap in = Photo();
  // One half-transparent pixel checks that every filter carries alpha through unchanged.
  in.SetPixel(5, 5, 0x40112233);
  for (const plat::UString& name : TFilterManager::FilterNames()) {
    const TBitmap out = TFilterManager::FilterByName(name)->Apply(in);
    ASSERT_EQ(out.Width(), in.Width()) << plat::ToUtf8(name);
    ASSERT_EQ(out.Height(), in.Height());
    EXPECT_EQ(out.Pixel(5, 5) >> 24, 0x40u) << plat::ToUtf8(name);
  }
  // Hue 0 changes nothing; a half turn moves red towards cyan.
  auto hue = TFilterManager::FilterByName(u"HueAdjust");
  // Hue starts at 0, so the filter as created leaves pixels alone.
  EXPECT_EQ(hue->Apply(in).Pixel(10, 10), in.Pixel(10, 10));
  TBitmap red(1, 1);
  red.SetPixel(0, 0, 0xFFFF0000);
  hue->SetFilterValuesAsFloat(u"Hue", 1);
  const uint32_t turned = hue->Apply(red).Pixel(0, 0);
  // After the turn, red has dropped below blue.
  EXPECT_LT((turned >> 16) & 0xFF, turned & 0xFF);
  // An even picture has no relief: emboss gives flat grey.
  TBitmap flat(8, 8);
  flat.Clear(0xFF406080);
  const uint32_t grey = TFilterManager::FilterByName(u"EmBoss")->Apply(flat).Pixel(4, 4);
  EXPECT_EQ(grey, 0xFF808080u);
  // Sketches of an even picture are white paper.
  EXPECT_EQ(TFilterManager::FilterByName(u"PaperSketch")->Apply(flat).Pixel(4, 4), 0xFFFFFFFFu);
}

}  // namespace
