// Formatting and text records of .xls charts read as chart options: lines
// of LINEFORMAT, fills of AREAFORMAT, frames, text options with their
// position and layout, data label flags and the label of a TEXT record; and
// damaged series links.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/biff8/XlsTestBook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartFrameOptions.h"
#include "engine/charts/ChartRecordTestSupport.h"
#include "engine/charts/ChartRecords.h"
#include "engine/charts/ChartSeriesOptions.h"
#include "engine/charts/ChartTextOptions.h"
#include "engine/charts/DataLabel.h"
#include "engine/core/ByteRoutines.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"

namespace dzv::biff8test {
namespace {

// Builds a zero-filled body of `size` bytes and writes each (byte offset, value) pair as a 16-bit
// word, or as 32 bits when `wide`. Pairs are written in order, so a later pair wins where two
// overlap. For example, Words({{2, 1}}, 4) gives four bytes with 1 in the word at offset 2.
plat::TBytes Words(std::initializer_list<std::pair<int32_t, uint32_t>> words, size_t size, bool wide = false) {
  plat::TBytes body(size, 0);
  for (const auto& [pos, value] : words) {
    if (wide)
      BytesSetUInt32(body, pos, value);
    else
      BytesSetUInt16(body, pos, value);
  }
  return body;
}

// A record with sub-records in order, BEGIN and END around them.
template <typename T>
void Adopt(T& parent, TChartRecordList& owner, std::vector<std::unique_ptr<TxBaseRecord>> children) {
  // The child list shares the owner's cache, so records placed under the parent register in the
  // same cache as the owner list. BEGIN comes first and END last, with the given children kept in
  // order between them.
  parent.SetChildren(TChartRecordList::CreateWithCache(owner.GetCache()));
  parent.Children->Add(MakeChartRecord(kChartBeginId, {}));
  for (auto& child : children) parent.Children->Add(std::move(child));
  parent.Children->Add(MakeChartRecord(kChartEndId, {}));
}

// A 12-byte LINEFORMAT body: colour at 0, pattern at 4, weight at 6 and flags at 8, with the last
// two bytes left zero. A negative weight is stored as its 16-bit two's complement, so -1 becomes
// 0xFFFF.
plat::TBytes LineFormat(uint32_t rgb, uint16_t pattern, int16_t weight, uint16_t flags) {
  plat::TBytes body(12, 0);
  BytesSetUInt32(body, 0, rgb);
  BytesSetUInt16(body, 4, pattern);
  BytesSetUInt16(body, 6, static_cast<uint16_t>(weight));
  BytesSetUInt16(body, 8, flags);
  return body;
}

// Each case pairs a pattern and weight with the expected line. Weights -1, 0, 1 and 2 give widths
// 3175, 12700, 25400 and 38100. Weight 3 falls back to 12700, as does the pattern 5 row, which has
// no line but keeps a solid style.
TEST(ChartRecordOptions, LinesFromLineFormats) {
  struct Case {
    uint16_t Pattern;
    int16_t Weight;
    bool HasLine;
    int32_t Width;
    TLineDashing Dashing;
  };
  for (const Case& c : std::vector<Case>{{0, -1, true, 3175, TLineDashing::Solid},
                                         {1, 0, true, 12700, TLineDashing::LongDashGEL},
                                         {2, 1, true, 25400, TLineDashing::DashSys},
                                         {3, 2, true, 38100, TLineDashing::LongDashDotGEL},
                                         {4, 3, true, 12700, TLineDashing::LongDashDotDotGEL},
                                         {5, 3, false, 12700, TLineDashing::Solid},
                                         {7, 1, true, 25400, TLineDashing::Solid}}) {
    // The colour word 0x00332211 is read low byte first as red 0x11, green 0x22, blue 0x33. Flag
    // 0x1 is what makes every case report an automatic line.
    auto record = MakeChartRecord<TChartLineFormatRecord>(kChartLineFormatId, LineFormat(0x00332211, c.Pattern, c.Weight, 0x1));
    std::unique_ptr<TChartSeriesLineOptions> line = record->ToSeriesLineOptions();
    ASSERT_NE(nullptr, line->ShapeLine);
    EXPECT_EQ(c.HasLine, line->ShapeLine->GetHasLine()) << c.Pattern;
    // The pattern "none" keeps colour and width.
    const TLineStyleRef style = line->ShapeLine->GetLineStyle();
    ASSERT_NE(nullptr, style);
    EXPECT_EQ(c.Width, style->GetWidth().GetValueOrDefault()) << c.Weight;
    EXPECT_EQ(c.Dashing, style->GetDashing().GetValueOrDefault()) << c.Pattern;
    const auto solid = std::dynamic_pointer_cast<ISolidFill>(style->GetFill());
    ASSERT_NE(nullptr, solid);
    EXPECT_EQ(TUIColor::FromRgb(0x11, 0x22, 0x33).Argb, solid->GetColor().GetRGB().Argb);
    EXPECT_TRUE(line->AutomaticLine);
  }
}

TEST(ChartRecordOptions, FillsAndFrames) {
  // A 16-byte AREAFORMAT body with a 32-bit colour at 0. The pattern word at offset 8 is still
  // zero here, which reads as no fill.
  plat::TBytes area = Words({{0, 0x0000FF00}}, 16, true);
  auto none = MakeChartRecord<TChartAreaFormatRecord>(kChartAreaFormatId, area);
  EXPECT_FALSE(none->ToFillOptions()->ShapeFill->GetHasFill());
  // Pattern 1 at offset 8 turns the same body into a solid fill. Flags 0x3 at offset 10 then set
  // both automatic fill and invert-if-negative.
  BytesSetUInt16(area, 8, 1);
  BytesSetUInt16(area, 10, 0x3);
  auto solid = MakeChartRecord<TChartAreaFormatRecord>(kChartAreaFormatId, area);
  std::unique_ptr<TChartSeriesFillOptions> fill = solid->ToSeriesFillOptions();
  EXPECT_TRUE(fill->ShapeFill->GetHasFill());
  EXPECT_TRUE(fill->AutomaticFill);
  EXPECT_TRUE(fill->InvertIfNegative);

  // A frame: its LINEFORMAT and AREAFORMAT in order.
  TChartRecordList owner;
  // Four-byte FRAME body with the word 1 at offset 2; the same body is reused for the shaped frame
  // below.
  auto frame = MakeChartRecord<TChartFrameRecord>(kChartFrameId, Words({{2, 1}}, 4));
  std::vector<std::unique_ptr<TxBaseRecord>> children;
  children.push_back(MakeChartRecord(kChartLineFormatId, LineFormat(0, 0, 1, 0)));
  children.push_back(MakeChartRecord(kChartAreaFormatId, area));
  Adopt(*frame, owner, std::move(children));
  // Both sub-records are present, so line and fill come from them, and invert-if-negative comes
  // from the area's flags. With no shape-properties record, the frame reports that it does not use
  // shape properties.
  const TChartFrameOptionsRef options = frame->ToFrameOptions(nullptr, true);
  ASSERT_NE(nullptr, options->GetLine());
  ASSERT_NE(nullptr, options->GetFill());
  EXPECT_TRUE(options->GetInvertIfNegative());
  EXPECT_FALSE(options->GetUsesShapeProperties());

  // Shape properties without a line: a line of no style, drawn as the
  // caller's default says; without a fill, no fill.
  const std::string xml = "<c:spPr xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>";
  // Twenty-four header bytes with the XML length as the word at offset 20, followed by the XML
  // text itself. The length word therefore counts exactly the appended bytes.
  plat::TBytes props = Words({{20, static_cast<uint16_t>(xml.size())}}, 24);
  props.insert(props.end(), xml.begin(), xml.end());
  auto shaped = MakeChartRecord<TChartFrameRecord>(kChartFrameId, Words({{2, 1}}, 4));
  std::vector<std::unique_ptr<TxBaseRecord>> shapedChildren;
  shapedChildren.push_back(MakeChartRecord(kChartAreaFormatId, area));
  shapedChildren.push_back(MakeChartRecord(kChartShapePropsStreamId, props));
  Adopt(*shaped, owner, std::move(shapedChildren));
  // The shape-properties record takes precedence over the AREAFORMAT child: its XML has no fill
  // element, so the frame reports a null fill.
  const TChartFrameOptionsRef withProps = shaped->ToFrameOptions(nullptr, true);
  EXPECT_TRUE(withProps->GetUsesShapeProperties());
  EXPECT_EQ(nullptr, withProps->GetFill());
  ASSERT_NE(nullptr, withProps->GetLine());
  EXPECT_TRUE(withProps->GetLine()->ShapeLine->GetHasLine());
  // The second argument decides whether a style-less line from shape properties is drawn: true
  // gives a line, false none.
  EXPECT_FALSE(shaped->ToFrameOptions(nullptr, false)->GetLine()->ShapeLine->GetHasLine());
}

// A 32-byte TEXT body: horizontal alignment in byte 0, vertical in byte 1, byte 2 set to 1, colour
// at 4, x at 8, y at 12, flags at 24, label placement at 28, rotation 45 in byte 30. Every case
// below expects a transparent background and rotation 45 from these fixed bytes.
plat::TBytes TextBody(uint8_t at, uint8_t vat, int32_t x, int32_t y, uint16_t flags, uint16_t dlp) {
  plat::TBytes body(32, 0);
  body[0] = at;
  body[1] = vat;
  body[2] = 1;
  BytesSetUInt32(body, 4, 0x000000FF);
  BytesSetUInt32(body, 8, static_cast<uint32_t>(x));
  BytesSetUInt32(body, 12, static_cast<uint32_t>(y));
  BytesSetUInt16(body, 24, flags);
  BytesSetUInt16(body, 28, dlp);
  body[30] = 45;
  return body;
}

TEST(ChartRecordOptions, TextOptionsPositionsAndLayouts) {
  struct Align {
    uint8_t At, Vat;
    THDzvAlignment H;
    TVDzvAlignment V;
  };
  // Codes 1 and 7 both give left/top. Horizontal code 4 maps to the enumerator value 5, which has
  // no name here.
  for (const Align& a : std::vector<Align>{{7, 7, THDzvAlignment::Left, TVDzvAlignment::Top},
                                           {2, 2, THDzvAlignment::Center, TVDzvAlignment::Center},
                                           {3, 3, THDzvAlignment::Right, TVDzvAlignment::Bottom},
                                           {4, 4, static_cast<THDzvAlignment>(5), TVDzvAlignment::Justify},
                                           {1, 1, THDzvAlignment::Left, TVDzvAlignment::Top}}) {
    auto text = MakeChartRecord<TChartTextRecord>(kChartTextId, TextBody(a.At, a.Vat, 0, 0, 0, 0));
    const std::unique_ptr<TChartTextOptions> options = text->ToTextOptions();
    EXPECT_EQ(a.H, options->HAlign) << int(a.At);
    EXPECT_EQ(a.V, options->VAlign) << int(a.Vat);
    EXPECT_EQ(45, options->Rotation);
    EXPECT_EQ(TBackgroundMode::Transparent, options->BackgroundMode);
  }

  // Without POS: the absolute position, clamped.
  TChartRecordList owner;
  // Without a POS child the position is absolute and clamped: x 5000 becomes 4000 and y -3 becomes
  // 0. Reading an explicit position also clears `automatic`.
  auto text = MakeChartRecord<TChartTextRecord>(kChartTextId, TextBody(1, 1, 5000, -3, 0, 0));
  TXlsChartLabelPosition position;
  TNullableChartRelativeRectangle layout;
  bool automatic = true;
  (void)text->ToTextOptions(position, layout, automatic);
  EXPECT_EQ(TChartLabelPositionMode::Absolute, position.Mode);
  EXPECT_EQ(4000, position.X);
  EXPECT_EQ(0, position.Y);
  EXPECT_FALSE(automatic);

  // A POS child gives an offset; a CRTLAYOUT12 whose checksum matches gives
  // the layout, one whose checksum does not is ignored.
  auto withLayout = [&](int32_t checksum) {
    // Placement 10 with a POS and a CRTLAYOUT12 child; the same `position` and `layout` variables
    // are overwritten by each call.
    auto label = MakeChartRecord<TChartTextRecord>(kChartTextId, TextBody(1, 1, 0, 0, 0, 10));
    std::vector<std::unique_ptr<TxBaseRecord>> children;
    // POS body of 20 bytes with x = 100 at offset 4 and y = 200 at offset 8.
    children.push_back(MakeChartRecord(kChartPosId, Words({{4, 100}, {8, 200}}, 20)));
    // CRTLAYOUT12 body of 58 bytes: words 1 and 2 at offsets 18 and 20, and a 32-bit checksum at
    // 12.
    plat::TBytes crt = Words({{18, 1}, {20, 2}}, 58);
    BytesSetUInt32(crt, 12, static_cast<uint32_t>(checksum));
    children.push_back(MakeChartRecord(kChartCrtLayout12Id, crt));
    Adopt(*label, owner, std::move(children));
    return label;
  };
  // 100 ^ 200 ^ 1 is 173, which is accepted and yields a layout in factor mode. 100 ^ 200 is 172,
  // so the stale layout below clears `layout` instead.
  auto matching = withLayout(100 ^ 200 ^ 1);
  (void)matching->ToTextOptions(position, layout, automatic);
  EXPECT_EQ(TChartLabelPositionMode::Offset, position.Mode);
  EXPECT_EQ(100, position.X);
  EXPECT_EQ(200, position.Y);
  ASSERT_TRUE(layout.GetHasValue());
  EXPECT_EQ(TChartLayoutMode::Factor, layout.GetValue().XMode);
  auto stale = withLayout(100 ^ 200);
  (void)stale->ToTextOptions(position, layout, automatic);
  EXPECT_FALSE(layout.GetHasValue());
}

TEST(ChartRecordOptions, DataLabelsOfTexts) {
  TChartRecordList owner;
  // fShowLabelAndPerc alone shows the category name, not the percent.
  auto both = MakeChartRecord<TChartTextRecord>(kChartTextId, TextBody(1, 1, 0, 0, 0x800, 3));
  const TDataLabelRef label = both->ToDataLabel(nullptr, nullptr, true, false, false, 1);
  EXPECT_TRUE(label->GetLabelOptions()->ShowCategoryName);
  EXPECT_FALSE(label->GetLabelOptions()->ShowPercent);
  EXPECT_EQ(TDataLabelPosition::Center, label->GetLabelOptions()->Position);

  // DATALABEXTCONTENTS after the flags overrides them and adds the series
  // name; OBJECTLINK says what the label belongs to.
  auto extended = MakeChartRecord<TChartTextRecord>(kChartTextId, TextBody(1, 1, 0, 0, 0x4 | 0x1000 | 0x4000, 0));
  std::vector<std::unique_ptr<TxBaseRecord>> children;
  children.push_back(MakeChartRecord(kChartDataLabExtContentsId, Words({{12, 0x1 | 0x8}}, 16)));
  // OBJECTLINK: kind 4 at 0, series 2 at 2, and point 0xFFFF at 4, which reads back as -1.
  children.push_back(MakeChartRecord(kChartObjectLinkId, Words({{0, 4}, {2, 2}, {4, 0xFFFF}}, 6)));
  Adopt(*extended, owner, std::move(children));
  const TDataLabelRef data = extended->ToDataLabel(nullptr, nullptr, true, false, false, 1);
  EXPECT_TRUE(data->GetLabelOptions()->ShowSeriesName);
  EXPECT_TRUE(data->GetLabelOptions()->ShowPercent);
  EXPECT_FALSE(data->GetLabelOptions()->ShowValue);
  EXPECT_FALSE(data->GetLabelOptions()->ShowCategoryName);
  EXPECT_EQ(static_cast<TLinkOption>(4), data->GetLinkKind());
  EXPECT_EQ(2, data->GetSeriesIndex());
  EXPECT_EQ(-1, data->GetPointIndex());
}

// A series link cut short, or whose formula runs past its body, is a damaged
// file: message 4.
TEST(ChartRecordOptions, CutSeriesLinksAreInvalid) {
  // A 5-byte body is too short for the series-link header.
  EXPECT_EQ(4, XlsMessageOf([] { (void)MakeChartRecord<TChartAIRecord>(kChartAIId, plat::TBytes(5, 0)); }));
  // Formula size at offset 6: a size of 4 fits the 12-byte body, while 9 runs past it and is
  // rejected as damage.
  EXPECT_EQ(4, XlsMessageOf([] { (void)MakeChartRecord<TChartAIRecord>(kChartAIId, Words({{0, 0x0201}, {6, 9}}, 12)); }));
  EXPECT_NE(nullptr, MakeChartRecord<TChartAIRecord>(kChartAIId, Words({{0, 0x0201}, {6, 4}}, 12)));
}

}  // namespace
}  // namespace dzv::biff8test
