// The typed records of .xls charts: what their accessors read, the fixes made
// on load, property tables split over records, DrawingML shape properties
// inside a record, and the fonts and number formats of a chart copied into
// another workbook.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/biff8/XlsTestBook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartRecordTestSupport.h"
#include "engine/charts/ChartRecords.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/SheetDrawing.h"

namespace dzv::biff8test {
namespace {

void SetDouble(plat::TBytes& body, int32_t pos, double value) {
  int64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  BytesSetInt64(body, pos, bits);
}

plat::TBytes Body(std::initializer_list<std::pair<int32_t, uint16_t>> words, size_t size) {
  plat::TBytes body(size, 0);
  for (const auto& [pos, value] : words) BytesSetUInt16(body, pos, value);
  return body;
}

TEST(ChartRecords, LoadFixesAndSignedFields) {
  // LINEFORMAT: automatic colour flag and index 77 agree after loading.
  auto automatic = MakeChartRecord<TChartLineFormatRecord>(kChartLineFormatId, Body({{8, 0x8}, {10, 10}}, 12));
  EXPECT_EQ(77, automatic->GetColorIndex());
  EXPECT_EQ(0x8, automatic->GetUInt16(8));
  auto indexOnly = MakeChartRecord<TChartLineFormatRecord>(kChartLineFormatId, Body({{8, 0}, {10, 77}}, 12));
  EXPECT_EQ(0x8, indexOnly->GetUInt16(8));
  EXPECT_TRUE(indexOnly->IsAutomaticColor());
  auto plain = MakeChartRecord<TChartLineFormatRecord>(kChartLineFormatId, Body({{8, 0x1}, {10, 12}}, 12));
  EXPECT_EQ(0x1, plain->GetUInt16(8));
  EXPECT_EQ(12, plain->GetColorIndex());

  // CHARTFORMAT: reserved bytes zeroed, flags keep fVaried only.
  plat::TBytes format(20, 0xAB);
  BytesSetUInt16(format, 16, 0x0003);
  BytesSetUInt16(format, 18, 2);
  auto chartFormat = MakeChartRecord<TChartChartFormatRecord>(kChartChartFormatId, format);
  plat::TBytes expected(20, 0);
  expected[16] = 1;
  expected[18] = 2;
  EXPECT_EQ(expected, chartFormat->Data);
  EXPECT_TRUE(chartFormat->IsVaried());
  EXPECT_EQ(2, chartFormat->GetDrawingOrder());

  EXPECT_EQ(-15, MakeChartRecord<TChart3DRecord>(kChart3DId, Body({{2, 0xFFF1}}, 14))->GetElevation());
  EXPECT_EQ(-1, MakeChartRecord<TChartDataFormatRecord>(kChartDataFormatId, Body({{0, 0xFFFF}}, 8))->GetPointIndex());
  EXPECT_EQ(65534, MakeChartRecord<TChartDataFormatRecord>(kChartDataFormatId, Body({{0, 0xFFFE}}, 8))->GetPointIndex());
  EXPECT_EQ(-1, MakeChartRecord<TChartLegendXnRecord>(kChartLegendXnId, Body({{0, 0xFFFF}}, 4))->GetEntryIndex());

  // TEXT positions are clamped to the chart area.
  plat::TBytes text(32, 0);
  BytesSetUInt32(text, 8, 5000);
  BytesSetUInt32(text, 12, static_cast<uint32_t>(-3));
  auto label = MakeChartRecord<TChartTextRecord>(kChartTextId, text);
  EXPECT_EQ(4000, label->GetX());
  EXPECT_EQ(0, label->GetY());

  // DATALABEXTCONTENTS of 12 bytes: nothing shown, no separator.
  auto contents = MakeChartRecord<TChartDataLabExtContentsRecord>(kChartDataLabExtContentsId, plat::TBytes(12, 0xFF));
  EXPECT_FALSE(contents->ShowSeriesName() || contents->ShowCategoryName() || contents->ShowValue() ||
               contents->ShowPercent() || contents->ShowBubbleSize());
  EXPECT_EQ(u"", contents->GetSeparator());
  plat::TBytes withSeparator = Body({{12, 0x5}, {14, 2}}, 19);
  withSeparator[16] = 0;
  withSeparator[17] = ';';
  withSeparator[18] = ' ';
  auto separated = MakeChartRecord<TChartDataLabExtContentsRecord>(kChartDataLabExtContentsId, withSeparator);
  EXPECT_TRUE(separated->ShowSeriesName());
  EXPECT_TRUE(separated->ShowValue());
  EXPECT_FALSE(separated->ShowCategoryName());
  EXPECT_EQ(u"; ", separated->GetSeparator());

  // A field past the body is the engine's range error, not a read past it.
  auto shortLine = MakeChartRecord<TChartLineFormatRecord>(kChartLineFormatId, plat::TBytes(4, 0));
  EXPECT_ANY_THROW((void)shortLine->GetWeight());
  EXPECT_ANY_THROW((void)MakeChartRecord<TChartValueRangeRecord>(kChartValueRangeId, plat::TBytes(12, 0))->GetMajor());
}

TEST(ChartRecords, AccessorTables) {
  struct Case {
    int32_t Kind;
    uint16_t Value;
    int32_t Expected;
  };
  // CRTMLFRT marker tokens: 30 bytes, 19 and 34 at 18 and 22, the kind at 24.
  for (const Case& c : std::vector<Case>{{0, 37, 1}, {0, 35, 0}, {0, 36, 2}, {0, 38, 3}, {0, 39, 4}, {0, 44, 9},
                                         {0, 45, 6}, {1, 37, 6}}) {
    auto token = MakeChartRecord(kChartCrtMlFrtId, Body({{18, 19}, {22, 34}, {24, c.Value}}, c.Kind == 0 ? 30 : 31));
    EXPECT_EQ(c.Expected, TChartCrtMlFrtRecord::GetMarkerType(*token, 6)) << c.Value;
  }
  EXPECT_EQ(105, TChartCrtMlFrtRecord::GetChartStyle(*MakeChartRecord(kChartCrtMlFrtId, Body({{18, 2}, {22, 3}, {24, 5}}, 29)), 1));
  EXPECT_EQ(1, TChartCrtMlFrtRecord::GetChartStyle(*MakeChartRecord(kChartCrtMlFrtId, Body({{18, 2}, {22, 3}, {24, 5}}, 28)), 1));

  // CRTLAYOUT12: the checksum is x xor y xor moved, sign-extended.
  auto layout = MakeChartRecord<TChartCrtLayout12Record>(kChartCrtLayout12Id, Body({{18, 1}}, 58));
  BytesSetUInt32(layout->Data, 12, static_cast<uint32_t>(static_cast<int16_t>(0x8001 ^ 0x0003 ^ 1)));
  EXPECT_TRUE(layout->MatchesPosition(0x8001, 3, true));
  EXPECT_FALSE(layout->MatchesPosition(0x8001, 3, false));
  // wXMode 1 with wYMode 0 is automatic.
  EXPECT_TRUE(layout->IsAutomatic());
  layout->SetUInt16(20, 2);
  EXPECT_FALSE(layout->IsAutomatic());

  // The same four modes in CRTLAYOUT12 and CRTLAYOUT12A give the same
  // rectangle modes.
  auto full = MakeChartRecord<TChartCrtLayout12Record>(kChartCrtLayout12Id, Body({{18, 1}, {20, 2}, {22, 2}, {24, 1}}, 58));
  auto plot = MakeChartRecord<TChartCrtLayout12ARecord>(kChartCrtLayout12AId, Body({{26, 1}, {28, 2}, {30, 2}, {32, 1}}, 66));
  SetDouble(full->Data, 42, 0.5);
  SetDouble(plot->Data, 50, 0.5);
  EXPECT_EQ(full->GetRectangle(), plot->GetRectangle());
  EXPECT_EQ(TChartLayoutMode::Factor, full->GetRectangle().HeightMode);
  EXPECT_EQ(0.5, full->GetRectangle().Width);
  EXPECT_FALSE(plot->IsAutomatic());
  EXPECT_TRUE(plot->MatchesCorners(0, 0, 0, 0));

  // A legend with a layout whose only mode is the height mode is placed
  // freely; without a layout its type, or 7 when its frame is sized by hand.
  TChartRecordList list;
  auto legend = MakeChartRecord<TChartLegendRecord>(kChartLegendId, Body({{16, 3}}, 20));
  legend->SetChildren(TChartRecordList::CreateWithCache(list.GetCache()));
  legend->Children->Add(MakeChartRecord(kChartBeginId, {}));
  legend->Children->Add(MakeChartRecord(kChartCrtLayout12Id, Body({{24, 1}, {16, 2 << 1}}, 58)));
  legend->Children->Add(MakeChartRecord(kChartEndId, {}));
  EXPECT_EQ(7, legend->GetPlacement());
  EXPECT_TRUE(legend->GetOverlay());
  auto bare = MakeChartRecord<TChartLegendRecord>(kChartLegendId, Body({{16, 3}}, 20));
  EXPECT_EQ(3, bare->GetPlacement());
  EXPECT_FALSE(bare->GetOverlay());
}

// An Escher property table (two properties: fill colour and fill type)
// behind an 8-byte header, cut into pieces.
plat::TBytes PropertyTable() {
  plat::TBytes table(8 + 12, 0);
  BytesSetUInt16(table, 0, static_cast<uint16_t>(0x3 | (2 << 4)));
  BytesSetUInt16(table, 2, 0xF00B);
  BytesSetUInt32(table, 4, 12);
  BytesSetUInt16(table, 8, 0x0181);
  BytesSetUInt32(table, 10, 0x0000FF);
  BytesSetUInt16(table, 14, 0x0180);
  BytesSetUInt32(table, 16, 0);
  return table;
}

TEST(ChartRecords, PropertyTablesRunOnInTheFollowingRecords) {
  const plat::TBytes table = PropertyTable();
  TChartRecordList list;
  list.Add(MakeChartRecord(kChartBeginId, {}));
  list.Add(MakeChartRecord(kChartGelFrameId, plat::TBytes(table.begin(), table.begin() + 13)));
  list.Add(MakeChartRecord(kChartGelFrameId, plat::TBytes(table.begin() + 13, table.end())));
  list.Add(MakeChartRecord(kChartEndId, {}));
  int32_t index = 1;
  std::unique_ptr<TEscherOPTRecord> opt = TChartGelFrameRecord::ReadOPT(list, index);
  EXPECT_EQ(2, index);
  EXPECT_EQ(0xFFu, opt->GetUInt(0x0181, 0));
  EXPECT_TRUE(opt->HasProperty(0x0180));

  // The list ends before the table does, or the next record is something
  // else: message 20.
  TChartRecordList cut;
  cut.Add(MakeChartRecord(kChartGelFrameId, plat::TBytes(table.begin(), table.begin() + 13)));
  index = 0;
  EXPECT_EQ(20, XlsMessageOf([&] { (void)TChartGelFrameRecord::ReadOPT(cut, index); }));
  cut.Add(MakeChartRecord(kChartSeriesId, plat::TBytes(12, 0)));
  index = 0;
  EXPECT_EQ(20, XlsMessageOf([&] { (void)TChartGelFrameRecord::ReadOPT(cut, index); }));
  TChartRecordList headerOnly;
  headerOnly.Add(MakeChartRecord(kChartGelFrameId, plat::TBytes(5, 0)));
  index = 0;
  EXPECT_EQ(20, XlsMessageOf([&] { (void)TChartGelFrameRecord::ReadOPT(headerOnly, index); }));
}

plat::TBytes ShapePropsBody(uint16_t context, const std::string& xml) {
  plat::TBytes body = Body({{12, context}, {20, static_cast<uint16_t>(xml.size())}}, 24);
  body.insert(body.end(), xml.begin(), xml.end());
  return body;
}

TEST(ChartRecords, ShapePropertiesAreParsedOnceAndShared) {
  const std::string xml =
      "<c:spPr xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:ln w=\"19050\"><a:noFill/></a:ln></c:spPr>";
  auto record = MakeChartRecord<TChartShapePropsStreamRecord>(kChartShapePropsStreamId, ShapePropsBody(1, xml));
  ASSERT_NE(nullptr, record->GetFill());
  const auto solid = std::dynamic_pointer_cast<ISolidFill>(record->GetFill()->GetFillStyle());
  ASSERT_NE(nullptr, solid);
  EXPECT_EQ(TUIColor::FromRgb(0xFF, 0, 0).Argb, solid->GetColor().GetRGB().Argb);
  ASSERT_NE(nullptr, record->GetLine());
  EXPECT_EQ(19050, record->GetLine()->GetLineStyle()->GetWidth().GetValueOrDefault());
  EXPECT_FALSE(record->IsAutomaticFill());
  EXPECT_FALSE(record->IsAutomaticLine());
  EXPECT_EQ(2, record->GetSeriesContext());
  EXPECT_EQ(2, record->GetContextKind());
  std::unique_ptr<TBaseRecord> copy = record->ShallowClone();
  auto* shared = dynamic_cast<TChartShapePropsStreamRecord*>(copy.get());
  ASSERT_NE(nullptr, shared);
  EXPECT_EQ(record->GetObjectProperties(), shared->GetObjectProperties());

  // The length at 20 is cut to the body; a body without XML has none.
  auto empty = MakeChartRecord<TChartShapePropsStreamRecord>(kChartShapePropsStreamId, Body({{12, 7}}, 16));
  EXPECT_EQ(nullptr, empty->GetObjectProperties());
  EXPECT_TRUE(empty->IsAutomaticFill());
  EXPECT_EQ(0, empty->GetSeriesContext());
  EXPECT_EQ(0, empty->GetContextKind());
  auto none = MakeChartRecord<TChartShapePropsStreamRecord>(kChartShapePropsStreamId, ShapePropsBody(0, "<c:spPr/>"));
  EXPECT_EQ(1, none->GetSeriesContext());
  EXPECT_TRUE(none->IsAutomaticFill());
  EXPECT_TRUE(none->IsAutomaticLine());
}

TEST(ChartRecords, EveryRecordKeepsItsClassInCopies) {
  for (int32_t id : {kChartLineFormatId, kChartTextId, kChartLegendId, kChartBarId, kChartGelFrameId, kChartFontXId,
                     kChartIFmtId, kChartALRunsId, kChartCrtMlFrtId, kChartBeginId}) {
    std::unique_ptr<TxBaseRecord> record = MakeChartRecord(id, plat::TBytes(64, 0));
    std::unique_ptr<TBaseRecord> copy = record->ShallowClone();
    EXPECT_EQ(typeid(*record), typeid(*copy)) << std::hex << id;
  }
}

// A chart copied into another workbook: its FONTX records name fonts of the
// same face and height there, its IFMT records the same format text.
TEST(ChartRecords, ChartsCopiedIntoAnotherWorkbookKeepFontsAndFormats) {
  TXlsTestBook source(plat::ReadFileBytes(DataPath("charts", "xls_charts.xls")));
  TXlsTestBook dest(plat::ReadFileBytes(DataPath("biff8", "lo_features.xls")));
  TWorkbookGlobals& from = *source.Book.Globals;
  TWorkbookGlobals& to = *dest.Book.Globals;
  // Fonts the destination does not have yet, and an own number format.
  const int32_t fontCount = from.Fonts.Count();
  for (int32_t i = 0; i < fontCount; ++i) {
    TDzvFont font = from.Fonts.GetItem(i)->GetDzvFont();
    font.Name = u"Dravix Test " + font.Name;
    from.Fonts.AddOrFindFont(font);
  }
  const int32_t ownFormat = from.Formats.AddFormat(u"0.000\"kg\"");
  int32_t checkedFonts = 0, checkedFormats = 0;
  for (TChartDef* def : ChartDefsOf(source.Book)) {
    std::vector<TChartFontXRecord*> fonts;
    std::vector<TChartIFmtRecord*> formats;
    CollectChartRecords(def->Records, fonts);
    CollectChartRecords(def->Records, formats);
    // Point the records at fonts and a format only the source has.
    for (size_t k = 0; k < fonts.size(); ++k)
      fonts[k]->SetUInt16(0, static_cast<uint16_t>(TFontRecordList::PositionToIndex(from.Fonts.Count() - 1 - int32_t(k % 3))));
    for (TChartIFmtRecord* f : formats) f->SetUInt16(0, static_cast<uint16_t>(ownFormat));

    std::unique_ptr<TCoreChartDef> copy = def->Clone(nullptr, &to);
    auto& copied = dynamic_cast<TChartDef&>(*copy);
    std::vector<TChartFontXRecord*> copiedFonts;
    std::vector<TChartIFmtRecord*> copiedFormats;
    CollectChartRecords(copied.Records, copiedFonts);
    CollectChartRecords(copied.Records, copiedFormats);
    ASSERT_EQ(fonts.size(), copiedFonts.size());
    ASSERT_EQ(formats.size(), copiedFormats.size());
    for (size_t k = 0; k < fonts.size(); ++k) {
      const TDzvFont a = from.Fonts.GetItem(TFontRecordList::IndexToPosition(fonts[k]->GetFontIndex()))->GetDzvFont();
      const int32_t position = TFontRecordList::IndexToPosition(copiedFonts[k]->GetFontIndex());
      ASSERT_GE(position, 0);
      ASSERT_LT(position, to.Fonts.Count());
      const TDzvFont b = to.Fonts.GetItem(position)->GetDzvFont();
      EXPECT_EQ(a.Name, b.Name);
      EXPECT_EQ(a.Size20, b.Size20);
      ++checkedFonts;
    }
    for (size_t k = 0; k < formats.size(); ++k) {
      EXPECT_EQ(u"0.000\"kg\"", to.Formats.GetFormatString(copiedFormats[k]->GetFormatIndex()));
      ++checkedFormats;
    }
    // The source keeps its own indexes.
    for (TChartIFmtRecord* f : formats) EXPECT_EQ(ownFormat, f->GetFormatIndex());
  }
  EXPECT_GT(checkedFonts, 0);
  EXPECT_GT(checkedFormats, 0);
}

}  // namespace
}  // namespace dzv::biff8test
