// Hostile documents for the editor's readers: pictures past the pixel cap
// and text full of links end in a bounded result.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/graphics/Bitmap.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"

using namespace richedit;
using richedit::test::Describe;
using V = std::vector<std::string>;

namespace {

// Checks that hostile input to the rich editor's RTF and text readers ends in a bounded element
// list, read back with Describe. PngHex hex-encodes an all-black PNG of a given size for an RTF
// picture group. The tests insert pictures on either side of the pixel cap and a picture group
// that is the outermost group, and load a file of links.
std::string PngHex(int width, int height) {
  plat::TBitmap image(width, height);
  image.Clear(0xFF000000u);
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (uint8_t c : image.SaveToBytes(plat::TImageFormat::Png)) {
    // High nibble first: byte 0x89 becomes "8" then "9".
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

TEST(HostileRichText, PicturesPastSixteenMegapixelsAreNotDecoded) {
  // 4000 x 4000 is 16,000,000 pixels and is kept, while 5000 x 4000 is 20,000,000 and is not, so
  // "a" and "b" merge into one run.
  for (const auto& [width, height, kept] : {std::tuple{4000, 4000, true}, std::tuple{5000, 4000, false}}) {
    TDvxRichEditorBase ed;
    ed.InsertAsRTF(plat::FromAscii("{\\rtf1 a{\\pict\\pngblip\\picscalex1\\picscaley1 " + PngHex(width, height) + "}b}"));
    EXPECT_EQ(Describe(ed), kept ? (V{"T:a", "PIC", "T:b"}) : (V{"T:ab"})) << width << " x " << height;
  }
}

TEST(HostileRichText, APictureGroupOutsideEveryOtherGroupIsDropped) {
  // A 1 x 1, 24-bit metafile bitmap whose group is the outermost one.
  const std::string wmf = std::string(36, '0') + "22000000" + "430f" + std::string(44, '0') + "28000000" +
                          "01000000" "01000000" "0100" "1800" + std::string(48, '0') + "ff000000";
  TDvxRichEditorBase ed;
  ed.InsertAsRTF(plat::FromAscii("{\\pict\\wmetafile8 " + wmf + "} after"));
  EXPECT_EQ(Describe(ed), V{});
}

TEST(HostileRichText, EveryLinkOfALineBecomesItsOwnRun) {
  const std::string path = ::testing::TempDir() + "/hostile_links.txt";
  std::ofstream(path, std::ios::binary) << "a http://x.org b  http://y.z\nhttp://q.r\n";
  TDvxRichEditorBase ed;
  ed.LoadFromTextFile(path);
  EXPECT_EQ(Describe(ed), (V{"T:a ", "T:http://x.org", "T: b  ", "T:http://y.z", "T:", "LB", "T:http://q.r", "T:", "LB"}));
  EXPECT_EQ(ed.ElementAt(3)->URL(), u"http://y.z");
  EXPECT_EQ(ed.PlainText(), u"a http://x.org b  http://y.z\r\nhttp://q.r\r\n");
}

}  // namespace
