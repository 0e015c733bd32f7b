/*
 * Tests reading and writing of differential format records. Bodies built by an independent Python
 * script are parsed with TDXFRecord::CreateFromBiff8 and must come back byte for byte from
 * GetBiff8Body. Bodies() runs the script once and keeps its named bodies for every test, which
 * refer to them by names such as every, gradient, single-fg and longname. Further tests build
 * records by hand to check the writer's sizes and automatic colours, how a record's fill is
 * applied to a cell's fill, equality and hashing, and how TDXFRecordList shares equal records by
 * index.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/ExcelGradient.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/RecordTestHelpers.h"

namespace dzv {
namespace {
namespace differential_formats_test {

// Reads two hex digits per byte from the start. A trailing odd digit is ignored, and a non-hex
// pair makes std::stoi throw.
plat::TBytes FromHex(const std::string& hex) {
  plat::TBytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The bodies the independent script builds from the property layout.
const std::map<std::string, plat::TBytes>& Bodies() {
  // A function-local static, so the script runs once, on first use, and later calls return the
  // same map.
  static const std::map<std::string, plat::TBytes> bodies = [] {
    std::map<std::string, plat::TBytes> m;
    std::istringstream lines(
        dzvtest::RunTool(DVX_TEST_PYTHON " " + std::string(DVX_TEST_DATA_DIR) + "/formats/dxf_bodies.py"));
    std::string name, hex;
    while (lines >> name >> hex) m[name] = FromHex(hex);
    return m;
  }();
  return bodies;
}

TEST(DXFRecord, EveryBodyReadsAndWritesBackItsBytes) {
  // Requiring more than 30 bodies stops a script that printed little or nothing from letting the
  // loop below pass with nothing checked.
  ASSERT_GT(Bodies().size(), 30u);
  for (const auto& [name, body] : Bodies()) {
    // longname is left out because the writer keeps only the first 32 characters of a name, so its
    // bytes can't come back unchanged; WriterEdgeCases checks it instead.
    if (name == "longname") continue;
    auto dxf = TDXFRecord::CreateFromBiff8(body);
    const plat::TBytes written = dxf->GetBiff8Body(nullptr);
    // The index of the first differing byte is used only in the failure message.
    size_t at = 0;
    while (at < written.size() && at < body.size() && written[at] == body[at]) ++at;
    EXPECT_EQ(written, body) << name << ": first difference at byte " << at;
    // The size the record reports without its header must equal the length of the body it was read
    // from.
    EXPECT_EQ(dxf->TotalSizeNoHeaders(), static_cast<int32_t>(body.size())) << name;
  }
}

TEST(DXFRecord, PropertiesLandInTheirFieldsAndFlags) {
  auto dxf = TDXFRecord::CreateFromBiff8(Bodies().at("every"));
  EXPECT_EQ(dxf->FillPattern.Pattern, TDzvPatternStyle::LightGray);
  EXPECT_TRUE(dxf->ApplyFill.Pattern && dxf->ApplyFill.FgColor && dxf->ApplyFill.BgColor);
  EXPECT_EQ(dxf->FillPattern.FgColor.GetRGB().Argb & 0xFFFFFF, 0xFF0000u);
  // A tint stored as -8192 reads back as -8192/32767, about -0.25.
  EXPECT_NEAR(dxf->FillPattern.BgColor.Tint, -8192 / 32767.0, 1e-12);
  EXPECT_EQ(dxf->Font.Name, u"Liberation Sans");
  EXPECT_EQ(dxf->Font.Size20, 240);
  EXPECT_EQ(dxf->Font.Underline, TDzvUnderline::DoubleAccounting);
  EXPECT_EQ(dxf->Font.Scheme, TFontScheme::Major);
  EXPECT_EQ(dxf->Font.Style, 0x01 | 0x02 | 0x08 | 0x20 | 0x80);
  // ApplyFont.StyleMask carries bits that Font.Style lacks, so which styles are applied is kept
  // apart from which are on.
  EXPECT_EQ(dxf->ApplyFont.StyleMask, 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100);
  EXPECT_EQ(dxf->Borders.Right.Style, TDzvBorderStyle::SlantDashDot);
  ASSERT_NE(dxf->OutsideBorders, nullptr);
  EXPECT_TRUE(dxf->OutsideBorders->HasVertical && dxf->OutsideBorders->HasHorizontal);
  EXPECT_EQ(dxf->Alignment.HAlignment, THDzvAlignment::Distributed);
  EXPECT_EQ(dxf->Alignment.Rotation, 45);
  EXPECT_EQ(dxf->Alignment.Indent, 3);
  EXPECT_EQ(dxf->Alignment.RelativeIndent, 2);
  ASSERT_NE(dxf->NumberFormat, nullptr);
  EXPECT_EQ(dxf->NumberFormat->Text(), u"0.00%");
  EXPECT_EQ(dxf->NumberFormat->FormatId(), 10);
  EXPECT_FALSE(dxf->Protection.Locked);
  EXPECT_TRUE(dxf->Protection.Hidden && dxf->ApplyProtection.Locked && dxf->ApplyProtection.Hidden);

  auto gradient = TDXFRecord::CreateFromBiff8(Bodies().at("gradient"));
  ASSERT_EQ(gradient->FillPattern.Pattern, TDzvPatternStyle::Gradient);
  // The gradient comes back through a base pointer. dynamic_pointer_cast yields null unless it is
  // rectangular, which the next line checks.
  const auto rect = std::dynamic_pointer_cast<TExcelRectangularGradient>(gradient->FillPattern.GetGradient());
  ASSERT_NE(rect, nullptr);
  EXPECT_DOUBLE_EQ(rect->Left(), 0.25);
  EXPECT_DOUBLE_EQ(rect->Top(), 0.5);
  EXPECT_EQ(rect->GetStops().size(), 2u);

  // One colour property alone is a solid fill in that colour.
  auto fg = TDXFRecord::CreateFromBiff8(Bodies().at("single-fg"));
  EXPECT_EQ(fg->FillPattern.Pattern, TDzvPatternStyle::Solid);
  EXPECT_TRUE(fg->ApplyFill.FgColor && !fg->ApplyFill.Pattern && !fg->ApplyFill.BgColor);
}

TEST(DXFRecord, WriterEdgeCases) {
  TDXFRecord colourOnly;
  colourOnly.EnsureFont();
  colourOnly.ApplyFont.Color = true;
  colourOnly.Font.Color = TExcelColor::FromArgb(0xFF123456);
  // A font part holding only a colour makes a 30-byte body; on the stream the record adds a 4-byte
  // header, 34 bytes in all.
  EXPECT_EQ(colourOnly.TotalSizeNoHeaders(), 30);
  EXPECT_EQ(colourOnly.TotalSize(), 34);
  TCollectingStream stream;
  colourOnly.SaveToStream(stream, nullptr, 0);
  EXPECT_EQ(stream.Bytes.size(), 34u);
  // The stream holds the header and then the body; the header's third byte carries the body
  // length, 30.
  EXPECT_EQ(stream.Bytes[0], 0x8D);
  EXPECT_EQ(stream.Bytes[2], 30);

  auto longName = TDXFRecord::CreateFromBiff8(Bodies().at("longname"));
  EXPECT_EQ(longName->Font.Name.size(), 40u);
  const plat::TBytes written = longName->GetBiff8Body(nullptr);
  // The character count at offset 22 of the written body is cut from 40 to 32.
  EXPECT_EQ(BytesGetUInt16(written, 18 + 4), 32);  // the first 32 characters

  // Automatic colours: sub-kind 1 is type 0 with alpha 0; the plain automatic
  // colour as a foreground is type 1 with the default index 64.
  TDXFRecord autos;
  // Only the foreground is applied, so the written bytes describe that one colour.
  autos.ApplyFill = TCondFmtApplyFill::Create(false, true, false);
  autos.FillPattern.FgColor = TExcelColor::FromAutomaticKind(1);
  plat::TBytes b = autos.GetBiff8Body(nullptr);
  // Byte 22 holds 1 in bit 0 and the colour type from bit 1 upward; byte 29 holds the alpha.
  EXPECT_EQ(b[22], 1 | 0 << 1);
  EXPECT_EQ(b[29], 0);
  autos.FillPattern.FgColor = TExcelColor::Automatic();
  b = autos.GetBiff8Body(nullptr);
  EXPECT_EQ(b[22], 1 | 1 << 1);
  EXPECT_EQ(b[23], 64);
  EXPECT_EQ(b[29], 255);
}

TEST(DXFRecord, DamagedBodiesEndInCleanErrors) {
  std::mt19937 rng(30);
  int refused = 0;
  for (const auto& [name, good] : Bodies()) {
    // Every prefix of every body, from empty to one byte short, is read. Only ERangeError is
    // caught, so any other exception or a crash fails the test.
    for (size_t n = 0; n < good.size(); ++n) {
      try {
        TDXFRecord::CreateFromBiff8(std::span<const uint8_t>(good.data(), n));
      } catch (const plat::ERangeError&) {
        ++refused;
      }
    }
  }
  // At least one prefix must be refused, which shows the reader checks lengths.
  EXPECT_GT(refused, 0);
  const plat::TBytes& every = Bodies().at("every");
  // 300 copies of the every body, each with four bytes overwritten at random. The fixed seed
  // repeats the same damage on each run.
  for (int i = 0; i < 300; ++i) {
    plat::TBytes bad = every;
    for (int k = 0; k < 4; ++k) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
    try {
      TDXFRecord::CreateFromBiff8(bad);
    } catch (const plat::ERangeError&) {
    } catch (const EDudoZovDirIvevideException& e) {
      // Damage may also end in message 81.
      EXPECT_EQ(e.MessageId, 81);
    } catch (const EDudoZovCoreException& e) {
      // A stop position outside 0..1, or a theme colour past the scheme.
      EXPECT_TRUE(e.ErrorCode == 5 || e.ErrorCode == 165) << e.ErrorCode;
    }
  }
}

TEST(DXFRecord, ApplyFillToAndEquality) {
  TDXFRecord solidRed;
  solidRed.SetFill(TDzvFillPattern::Init(), true, false, true);
  solidRed.FillPattern.Pattern = TDzvPatternStyle::Solid;
  solidRed.FillPattern.BgColor = TExcelColor::FromArgb(0xFFFF0000);
  TDzvFillPattern cell = TDzvFillPattern::Init();
  cell.Pattern = TDzvPatternStyle::None;
  // The record's solid fill is applied to a cell with no pattern: the cell becomes solid, and its
  // foreground takes the record's background colour.
  solidRed.ApplyFillTo(cell);
  EXPECT_EQ(cell.Pattern, TDzvPatternStyle::Solid);
  EXPECT_TRUE(cell.FgColor.Equal(TExcelColor::FromArgb(0xFFFF0000)));

  TDXFRecord patterned;
  patterned.ApplyFill = TCondFmtApplyFill::Create(false, true, false);
  patterned.FillPattern.FgColor = TExcelColor::FromArgb(0xFF00FF00);
  TDzvFillPattern grid = TDzvFillPattern::Init();
  grid.Pattern = TDzvPatternStyle::LightGrid;
  // Only the foreground is applied, so the cell keeps its own LightGrid pattern.
  patterned.ApplyFillTo(grid);
  EXPECT_TRUE(grid.FgColor.Equal(TExcelColor::FromArgb(0xFF00FF00)));
  EXPECT_EQ(grid.Pattern, TDzvPatternStyle::LightGrid);

  // A solid fill's background takes no part in equality.
  TDXFRecord a, b;
  for (TDXFRecord* r : {&a, &b}) {
    r->ApplyFill = TCondFmtApplyFill::CreateAll(true);
    r->FillPattern.Pattern = TDzvPatternStyle::Solid;
  }
  a.FillPattern.BgColor = TExcelColor::FromArgb(0xFF0000FF);
  b.FillPattern.BgColor = TExcelColor::FromArgb(0xFFFFFF00);
  // Only the backgrounds differ, so the records compare equal; setting a foreground on one then
  // makes them differ.
  EXPECT_TRUE(a.Equals(&b));
  b.FillPattern.FgColor = TExcelColor::FromArgb(0xFF00FF00);
  EXPECT_FALSE(a.Equals(&b));
  // Records read from equal bodies are equal and hash alike.
  auto x = TDXFRecord::CreateFromBiff8(Bodies().at("every"));
  auto y = TDXFRecord::CreateFromBiff8(Bodies().at("every"));
  EXPECT_TRUE(x->Equals(y.get()));
  // Records that are equal must also give equal hash codes.
  EXPECT_EQ(x->GetHashCode(), y->GetHashCode());
  auto copy = x->Clone(nullptr);
  EXPECT_TRUE(copy->Equals(x.get()));
  // The clone holds its own number format object instead of sharing the pointer.
  EXPECT_NE(static_cast<TDXFRecord&>(*copy).NumberFormat.get(), x->NumberFormat.get());
}

TEST(DXFRecordList, FindOrAddSharesEqualRecords) {
  TDXFRecordList list;
  for (int i = 0; i < 5; ++i) {
    auto r = std::make_unique<TDXFRecord>();
    r->EnsureFont();
    r->ApplyFont.Size = true;
    // Sizes 200, 220, 240, 260 and 280 give five distinct records at indexes 0 to 4.
    r->Font.Size20 = 200 + 20 * i;
    bool existed = true;
    EXPECT_EQ(list.FindOrAdd(std::move(r), existed), i);
    EXPECT_FALSE(existed);
  }
  auto again = std::make_unique<TDXFRecord>();
  again->EnsureFont();
  again->ApplyFont.Size = true;
  again->Font.Size20 = 260;
  bool existed = false;
  // 260 equals the record added when i was 3, so index 3 comes back with existed set, and the list
  // stays at five.
  EXPECT_EQ(list.FindOrAdd(std::move(again), existed), 3);
  EXPECT_TRUE(existed);
  EXPECT_EQ(list.Count(), 5);
  // The index follows a removal before it.
  list.Delete(0);
  auto third = std::make_unique<TDXFRecord>();
  third->EnsureFont();
  third->ApplyFont.Size = true;
  third->Font.Size20 = 260;
  // With index 0 removed, the 260 record moves from 3 to 2, and the lookup follows it.
  EXPECT_EQ(list.FindOrAdd(std::move(third), existed), 2);
  EXPECT_TRUE(existed);
}

}  // namespace differential_formats_test
}  // namespace
}  // namespace dzv
