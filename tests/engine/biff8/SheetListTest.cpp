// The sheet list and the copy context: differential formats copied into
// another workbook reuse an equal one there, deleting sheets stops at the
// end of the list, sheets are found by identifier, and copied objects are
// numbered from the source workbook's stamp.

#include <gtest/gtest.h>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/SheetList.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/DzvConsts.h"
#include "engine/formulas/TokensToText.h"
#include "platform/rtl/Stream.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/SaveData.h"
#include "engine/containers/OpenXmlReader.h"

namespace dzv {
namespace {

using biff8test::RecordsOf;
using biff8test::DataPath;
using biff8test::TFontWorkbook;

std::unique_ptr<TDXFRecord> FillDxf(uint32_t argb) {
  auto dxf = std::make_unique<TDXFRecord>();
  TDzvFillPattern fill = TDzvFillPattern::Init();
  fill.Pattern = TDzvPatternStyle::Solid;
  fill.FgColor = TExcelColor::FromArgb(argb);
  dxf->SetFill(fill, true, true, false);
  return dxf;
}

TEST(CopyContext, DxfCopiedIntoAnotherWorkbookReusesAnEqualOne) {
  TWorkbookGlobals source(nullptr), dest(nullptr);
  bool existed = false;
  source.DXFs.FindOrAdd(FillDxf(0xFF112233), existed);
  source.DXFs.FindOrAdd(FillDxf(0xFF445566), existed);
  dest.DXFs.FindOrAdd(FillDxf(0xFF000000), existed);
  dest.DXFs.FindOrAdd(FillDxf(0xFF445566), existed);

  const TSheetInfo info = CreateSheetInfo(0, false, nullptr, nullptr, &dest, &source, 0, 0);
  ASSERT_TRUE(info.CopiesBetweenWorkbooks());
  EXPECT_EQ(1, info.RemapDxf(1));  // the equal one
  EXPECT_EQ(2, dest.DXFs.Count());
  EXPECT_EQ(2, info.RemapDxf(0));  // appended
  EXPECT_EQ(3, dest.DXFs.Count());
  EXPECT_TRUE(dest.DXFs.GetItem(2)->Equals(source.DXFs.GetItem(0)));
  EXPECT_EQ(2, info.RemapDxf(0));  // and found again
  EXPECT_EQ(-1, info.RemapDxf(-1));

  // Within one workbook the index stays and nothing is added.
  const TSheetInfo same = CreateSheetInfo(0, false, nullptr, nullptr, &source, &source, 0, 0);
  EXPECT_FALSE(same.CopiesBetweenWorkbooks());
  EXPECT_EQ(7, same.RemapDxf(7));
  EXPECT_EQ(2, source.DXFs.Count());
}

TEST(CopyContext, SheetsFromListsAndTheSourceStamp) {
  TWorkbookGlobals g(nullptr);
  TSheetList list;
  list.Add(std::make_unique<TWorkSheet>(&g));
  list.Add(std::make_unique<TWorkSheet>(&g));
  const TSheetInfo info = CreateSheetInfoFromLists(1, true, &list, &list, &g, &g, 1, 5);
  EXPECT_EQ(list.GetSheet(1), info.DestSheetRef);
  EXPECT_EQ(nullptr, info.SourceSheetRef);
  EXPECT_TRUE(info.SemiAbsolute);
  EXPECT_EQ(0, info.OptionValue);
  EXPECT_EQ(5, info.GetSourceSheet());
  EXPECT_EQ(1, info.GetDestSheet());

  info.NextSourceObjectNumber();
  info.NextSourceObjectNumber();
  TCopyStamp stamp;
  info.GetCopyStamp(stamp);
  EXPECT_EQ(2, stamp.Counter);
  info.NewSourceGeneration();
  EXPECT_EQ(0, g.CopyStamp.Counter);
  EXPECT_EQ(1, g.CopyStamp.Generation);

  const TSheetInfo& empty = EmptySheetInfo();
  EXPECT_EQ(-1, empty.InsSheet);
  EXPECT_EQ(-1, empty.GetSourceSheet());
  EXPECT_EQ(-1, empty.GetDestSheet());
  EXPECT_FALSE(empty.CopiesBetweenWorkbooks());
  empty.GetCopyStamp(stamp);
  EXPECT_EQ(TCopyStamp(), stamp);
}

TEST(SheetList, DeleteStopsAtTheEndAndGuidsFindSheets) {
  TWorkbookGlobals g(nullptr);
  TSheetList list;
  for (uint32_t i = 1; i <= 4; ++i) {
    auto sheet = std::make_unique<TWorkSheet>(&g);
    sheet->SheetId.D1 = i;
    list.Add(std::move(sheet));
  }
  TGUID third;
  third.D1 = 3;
  EXPECT_EQ(2, list.IndexOfGuid(third));
  TGUID unknown;
  unknown.D1 = 99;
  EXPECT_EQ(-1, list.IndexOfGuid(unknown));

  list.DeleteSheets(2, 10);
  EXPECT_EQ(2, list.GetCount());
  EXPECT_EQ(-1, list.IndexOfGuid(third));
  list.DeleteSheets(5, 1);
  EXPECT_EQ(2, list.GetCount());
  EXPECT_THROW(list.GetSheet(2), std::exception);

  list.Insert(0, std::make_unique<TMacroSheet>(&g));
  EXPECT_EQ(skMacro, list.GetSheet(0)->GetSheetKind());
  list.SetSheet(0, std::make_unique<TWorkSheet>(&g));
  EXPECT_EQ(skWorksheet, list.GetSheet(0)->GetSheetKind());
  EXPECT_EQ(3, list.GetCount());
}

TEST(SheetList, DeletingSheetsMakesFormulasForgetTheSheetsTheyRead) {
  TWorkbookGlobals g(nullptr);
  TSheetList list;
  for (int i = 0; i < 3; ++i) list.Add(std::make_unique<TWorkSheet>(&g));
  // A formula on the first sheet that reads the third, and one that reads
  // only its own sheet: the first's sheet span is wrong once sheet 1 goes,
  // and a row insert on the old third sheet would pass it by.
  TFormulaRecord other, own;
  other.Bounds = std::make_unique<TFormulaBounds>();
  other.Bounds->AddSheet(2);
  other.Bounds->AddRow(4);
  own.Bounds = std::make_unique<TFormulaBounds>();
  own.Bounds->AddRow(4);
  TFormulaCache& formulas = list.GetSheet(0)->Cells->FormulaCache();
  formulas.Add(&other);
  formulas.Add(&own);
  list.DeleteSheets(1, 1);
  EXPECT_EQ(nullptr, other.Bounds);
  ASSERT_NE(nullptr, own.Bounds);
  EXPECT_EQ(4, own.Bounds->FirstRow);
  EXPECT_EQ(2, list.GetCount());
  formulas.Remove(&own);
  formulas.Remove(&other);
}

// The LibreOffice file of the range operation tests: "Data", and "Other"
// whose A2 reads Data!A3 and Data!B2:B6; the name Total is Data!$A$1:$A$10.
struct TRangeOpsBook {
  TFontWorkbook Api;
  TWorkbook Book{&Api};
  TRangeOpsBook() {
    const plat::TBytes file = plat::ReadFileBytes(DataPath("biff8", "rangeops_source.xls"));
    plat::TMemoryStream stream(file);
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Workbook");
    Book.LoadFromOle(ole);
  }
  std::string Formula(int32_t sheet, int32_t row, int32_t col) {
    TCellValue value;
    int32_t xf = -1;
    Book.Sheet(sheet).Cells->GetValueAndXF(row, col, -1, value, xf);
    return plat::ToUtf8(value.GetAsFormula().Text);
  }
  std::string Name(const char16_t* name) {
    TWorkbookGlobals& g = *Book.Globals;
    for (int32_t i = 0; i < g.Names.Count(); ++i)
      if (g.Names[i]->GetName() == name)
        return plat::ToUtf8(GetFormulaTextEx(*g.Names[i]->Formula, 0, 0, 0, true, -1, &g.Links, nullptr));
    return {};
  }
};

TEST(SheetList, RangeOperationsOnOneSheetAreFollowedByTheOthers) {
  TRangeOpsBook f;
  TWorkbook& book = f.Book;
  ASSERT_EQ(u"Data", book.Globals->GetSheetName(0));
  ASSERT_EQ("=Data!A3+SUM(Data!B2:B6)", f.Formula(1, 1, 0));
  ASSERT_EQ("Data!$A$1:$A$10", f.Name(u"Total"));
  const TXlsCellRange row2 = TXlsCellRange::Create(1, 0, 1, DzvConsts::MaxColumn());
  TSheetInfo info = CreateSheetInfo(0, false, &book.Sheet(0), &book.Sheet(0), book.Globals.get(),
                                    book.Globals.get(), 0, 0);

  // Two rows in before row 2 of Data: Other's references and the name move
  // down; the context handed in keeps naming Data.
  book.Sheets.InsertAndCopyRange(row2, 1, 0, 2, 0, 2, 2, info);
  book.Globals->InsertAndCopyRange(row2, 1, 0, 2, 0, 2, info);
  EXPECT_EQ("=Data!A5+SUM(Data!B4:B8)", f.Formula(1, 1, 0));
  EXPECT_EQ("Data!$A$1:$A$12", f.Name(u"Total"));
  EXPECT_EQ(0, info.SourceSheet);
  EXPECT_EQ(0, info.DestSheet);

  // A moved block: the other sheets follow only when asked to.
  const TXlsCellRange a5 = TXlsCellRange::Create(4, 0, 4, 0);
  book.Sheets.MoveRange(a5, 19, 2, info, false);
  EXPECT_EQ("=Data!A5+SUM(Data!B4:B8)", f.Formula(1, 1, 0));
  book.Sheets.MoveRange(a5, 19, 2, info);
  EXPECT_EQ("=Data!C20+SUM(Data!B4:B8)", f.Formula(1, 1, 0));

  // The first row deleted: everything below moves up by one.
  const TXlsCellRange row1 = TXlsCellRange::Create(0, 0, 0, DzvConsts::MaxColumn());
  book.Sheets.DeleteRange(row1, 1, 0, info);
  book.Globals->DeleteRange(row1, 1, 0, info);
  EXPECT_EQ("=Data!C19+SUM(Data!B3:B7)", f.Formula(1, 1, 0));
  EXPECT_EQ("Data!$A$1:$A$11", f.Name(u"Total"));

  // An operation on the second sheet leaves Data's own formulas alone
  // unless they read it: Data!F6 reads Other!A1.
  TSheetInfo onOther = CreateSheetInfo(1, false, &book.Sheet(1), &book.Sheet(1), book.Globals.get(),
                                       book.Globals.get(), 1, 1);
  const std::string before = f.Formula(0, 4, 4);
  ASSERT_EQ("=Other!A1*2", before);
  book.Sheets.InsertAndCopyRange(row1, 0, 0, 1, 0, 2, 2, onOther);
  EXPECT_EQ("=Other!A2*2", f.Formula(0, 4, 4));
}

// Notes the sheet the save context names at every BOF.
class TSheetNotingStream final : public TCollectingStream {
 public:
  explicit TSheetNotingStream(const TSaveData& data) : data_(data) {}
  std::vector<int32_t> SheetAtBof;
  void WriteRecordHeader(uint16_t id, uint16_t size) override {
    if (id == 0x0809) SheetAtBof.push_back(data_.CurrentSheet);
    TCollectingStream::WriteRecordHeader(id, size);
  }

 private:
  const TSaveData& data_;
};

TEST(SheetList, NewSheetsWriteTheirDefaultsAndSaveInOrder) {
  TFontWorkbook api;
  TWorkbookGlobals g(&api);
  TSheetList list;
  list.Add(CreateEmptyWorkSheet(g, TSpreadsheetFormat::v2003));
  list.Add(CreateEmptyWorkSheet(g, TSpreadsheetFormat::v2010));
  list.Add(TWorkSheet(&g).NewSheet(&g));
  list.Add(TMacroSheet(&g).NewSheet(&g));
  EXPECT_EQ(skMacro, list.GetSheet(3)->GetSheetKind());
  for (int32_t i = 0; i < list.GetCount(); ++i) list.GetSheet(i)->CompleteDefaults();

  TSaveData data;
  TSheetNotingStream stream(data);
  list.SaveToStream(stream, &data);
  EXPECT_EQ(-1, data.CurrentSheet);
  EXPECT_EQ(stream.SheetAtBof, (std::vector<int32_t>{0, 1, 2, 3}));
  int64_t size = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) size += list.GetSheet(i)->TotalSize(&data);
  EXPECT_EQ(size, static_cast<int64_t>(stream.Bytes.size()));

  // Every sheet: WSBOOL 0x04C1 and GRIDSET 1.
  const std::vector<plat::TBytes> wsbool = RecordsOf(stream.Bytes, 0x0081);
  const std::vector<plat::TBytes> gridset = RecordsOf(stream.Bytes, 0x0082);
  ASSERT_EQ(4u, wsbool.size());
  ASSERT_EQ(4u, gridset.size());
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wsbool[i], (plat::TBytes{0x81, 0x00, 0x02, 0x00, 0xC1, 0x04}));
    EXPECT_EQ(gridset[i], (plat::TBytes{0x82, 0x00, 0x02, 0x00, 0x01, 0x00}));
  }
}

TEST(SheetList, TakeOverFromTakesEachSheetsSettings) {
  TWorkbookGlobals g(nullptr);
  TSheetList ours, theirs;
  auto withHeight = [&g](int32_t twips, int32_t widthChars) {
    auto sheet = std::make_unique<TWorkSheet>(&g);
    sheet->SheetGlobals.DefaultRowHeight = std::make_unique<TDefaultRowHeightRecord>();
    sheet->SheetGlobals.DefaultRowHeight->SetHeight(twips);
    sheet->ColInfo.DefColWidthChars = widthChars;
    return sheet;
  };
  for (int32_t i = 0; i < 2; ++i) {
    ours.Add(withHeight(200, 8));
    theirs.Add(withHeight(300 + i, 12 + i));
  }
  ours.TakeOverFrom(theirs);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(300 + i, ours.GetSheet(i)->SheetGlobals.GetDefaultRowHeight());
    EXPECT_EQ(12 + i, ours.GetSheet(i)->ColInfo.DefColWidthChars);
    // The row heights change places.
    EXPECT_EQ(200, theirs.GetSheet(i)->SheetGlobals.GetDefaultRowHeight());
  }
  theirs.Add(std::make_unique<TWorkSheet>(&g));
  EXPECT_THROW(ours.TakeOverFrom(theirs), std::exception);
}

}  // namespace
}  // namespace dzv
