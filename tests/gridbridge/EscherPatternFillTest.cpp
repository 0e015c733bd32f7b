// A pattern fill whose fill blip holds a two-colour 8 x 8 bitmap, read as a
// picture fill through the Qt binding: the picture comes out as PNG with
// black painted in the back colour and white in the fore colour, as
// python3-pil reads it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/drawingrecords/EscherOPT.h"
#include "gridbridge/QtGraphicsFactory.h"
#include "platform/rtl/Stream.h"

using namespace dzv;

namespace {

void Put16(plat::TBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(plat::TBytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Row r from the bottom: 0xAA on even rows, 0x55 on odd ones (1 is white).
uint8_t RowBits(int r) { return r % 2 == 0 ? 0xAA : 0x55; }

// The DIB blip record of the pattern.
plat::TBytes PatternBlip() {
  plat::TBytes dib;
  for (uint32_t v : {40u, 8u, 8u}) Put32(dib, v);
  Put16(dib, 1);
  Put16(dib, 1);
  for (uint32_t v : {0u, 32u, 0u, 0u, 2u, 0u}) Put32(dib, v);
  Put32(dib, 0x00000000);
  Put32(dib, 0x00FFFFFF);
  for (int r = 0; r < 8; ++r) {
    dib.push_back(RowBits(r));
    for (int i = 0; i < 3; ++i) dib.push_back(0);
  }
  plat::TBytes blip;
  Put16(blip, 0x7A8 << 4);
  Put16(blip, 0xF01F);
  Put32(blip, static_cast<uint32_t>(17 + dib.size()));
  for (int i = 0; i < 16; ++i) blip.push_back(static_cast<uint8_t>(i));
  blip.push_back(0xFF);
  blip.insert(blip.end(), dib.begin(), dib.end());
  return blip;
}

std::string RunCommand(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  size_t n;
  while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

TEST(EscherPatternFill, APatternBitmapIsRecolouredToAPng) {
  gridbridge::InstallQtGraphicsFactory();
  const plat::TBytes blip = PatternBlip();
  plat::TBytes table;
  Put16(table, 0x0180);
  Put32(table, 1);  // pattern
  Put16(table, 0x0181);
  Put32(table, 0x0000FF);  // red
  Put16(table, 0x0183);
  Put32(table, 0xFF0000);  // blue
  Put16(table, 0x8186);
  Put32(table, static_cast<uint32_t>(blip.size()));
  table.insert(table.end(), blip.begin(), blip.end());
  TEscherOPTRecord r(TEscherRecordHeader::Make(3, 4, kEscherOPTId, static_cast<int64_t>(table.size())), nullptr,
                     nullptr, nullptr);
  r.LoadFromBytes(table);

  const TShapeFillRef fill = r.GetFill(nullptr, true, false);
  ASSERT_NE(nullptr, fill);
  EXPECT_TRUE(fill->GetHasFill());
  auto* picture = dynamic_cast<const IBlipFill*>(fill->GetFillStyle().get());
  ASSERT_NE(nullptr, picture);
  EXPECT_NE(nullptr, dynamic_cast<const TBlipFillTile*>(picture->GetFillMode()));
  EXPECT_EQ(u"image/png", picture->GetBlip()->GetContentType());
  const plat::TBytes& png = picture->GetBlip()->GetData();
  ASSERT_GT(png.size(), 8u);

  const std::string path = ::testing::TempDir() + "/pattern_" + std::to_string(getpid()) + ".png";
  plat::WriteFileAtomically(path, png);
  const std::string pixels =
      RunCommand(DVX_TEST_PYTHON " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
          "print(im.format if im.format else 'PNG', im.size[0], im.size[1]); "
          "print('\\n'.join(' '.join('%02x%02x%02x' % im.getpixel((x, y)) for x in range(im.size[0])) "
          "for y in range(im.size[1])))\" '" + path + "'");
  std::remove(path.c_str());
  std::string expected = "PNG 8 8\n";
  for (int y = 0; y < 8; ++y) {
    const uint8_t bits = RowBits(7 - y);
    for (int x = 0; x < 8; ++x) expected += std::string(x ? " " : "") + ((bits >> (7 - x)) & 1 ? "ff0000" : "0000ff");
    expected += "\n";
  }
  EXPECT_EQ(expected, pixels);
  EXPECT_EQ(0x89, png[0]);
}

}  // namespace
