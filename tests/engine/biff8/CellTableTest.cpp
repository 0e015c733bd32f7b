// The cell table, the cell row writer and the formula records: values as
// stored and written, shared formulas expanded while reading, the STRING
// record of text results and calculation through the cell table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "engine/biff8/CellList.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/SeriesAndViewRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/biff8/XlsRecordLoader.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/DateTime.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/TokensToText.h"
#include "engine/formulas/TextToTokens.h"

namespace dzv::biff8test {
namespace {

// Tests the BIFF8 cell table, the row writer and the formula records through a one-sheet workbook,
// TSheetBook, whose TCellList stores the cells and also answers the formula engine's cell lookups.
// Writing tests save rows or the whole table into a collecting stream and cut the bytes back into
// records with Split, then check record ids and body bytes. Most of them also check that the bytes
// written equal TotalSize or TotalRangeSize, so the size estimate stays in step with the writer.
// Reading tests feed FORMULA bodies to a TFormulaReadState, followed by the SHRFMLA, ARRAY, TABLE
// or STRING records that attach to the formula just read. The fixture tests load the first sheet
// of a sample file, and a seeded run mutates its records and expects each load to finish or to
// throw plat::Exception.
class TSheetBook;

// Workbook globals of one sheet whose formulas read the cell table.
class TSheetBook final : public dzvtest::TTestWorkbook, public ICellTableGlobals {
 public:
  // Table gets this object as its globals, so it reaches the SST, fonts and formula workbook
  // through the overrides below; Fonts and SST are declared before Table and so are constructed
  // before it.
  TSheetBook() : Table(this, false, nullptr, nullptr) {}
  TFontWorkbook Fonts;
  TSST SST;
  TCellList Table;
  TFormulaCalcSettings Settings;

  IWorkbookApi* GetWorkbookApi() override { return &Fonts; }
  TSST& GetSST() override { return SST; }
  bool GetDates1904() override { return false; }
  IFormulaWorkbook* GetFormulaWorkbook() override { return this; }
  IFormulaGlobals* GetFormulaGlobals() override { return nullptr; }

  // The formula engine passes 1-based rows and columns, and the table is 0-based, so both are
  // reduced by one; the table call also takes state and flags in the opposite order.
  TCellValue GetCellValueForCalc(int32_t sheet, int32_t row, int32_t col, TCalcFlags flags, TCalcState& state,
                                 int32_t) override {
    return Table.GetCellValueForCalc(sheet, row - 1, col - 1, state, flags, Settings);
  }
  // The count of row slots in the table, used as the sheet's row count whatever sheet is asked
  // for.
  int32_t GetRowCountOnSheet(int32_t) override { return Table.Count(); }
  // cellIndex is the 1-based position of a cell inside its row list, not a column; the result is
  // that cell's 1-based column, or 0 when the row is missing or the index is outside 1..Count. For
  // example, a row with cells at columns 0 and 5 gives 6 for cellIndex 2.
  int32_t GetColFromIndex(int32_t, int32_t row, int32_t cellIndex) override {
    // Rows at or past Count have no list, so GetRow is only reached for rows the table holds.
    const TBaseRowColRecordList* list = row - 1 < Table.Count() ? Table.GetRow(row - 1) : nullptr;
    if (!list || cellIndex < 1 || cellIndex > list->Count()) return 0;
    return list->GetItem(cellIndex - 1).GetCol() + 1;
  }
  // Returns the position Find reports for the 0-based column, made 1-based, and 0 for a missing or
  // empty row.
  int32_t GetColIndexInRow(int32_t, int32_t row, int32_t col) override {
    const TBaseRowColRecordList* list = row - 1 < Table.Count() ? Table.GetRow(row - 1) : nullptr;
    if (!list || list->Count() == 0) return 0;
    int32_t index;
    list->Find(col - 1, index);
    return index + 1;
  }
};

// Formats bytes as uppercase two-digit pairs separated by single spaces, from index from for at
// most count bytes, stopping at the end of the buffer; {0x07, 0x00} gives "07 00".
std::string Hex(const plat::TBytes& b, size_t from = 0, size_t count = std::string::npos) {
  std::string s;
  char buf[4];
  for (size_t i = from; i < b.size() && i - from < count; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

// One record as Split cuts it: the id and the body without its 4-byte header.
struct TRec {
  uint16_t Id;
  plat::TBytes Body;
};

// Walks the little-endian record headers (2-byte id, 2-byte body size) and copies each body; a
// trailing piece shorter than a header is left unread and then fails the check below.
std::vector<TRec> Split(const plat::TBytes& bytes) {
  std::vector<TRec> r;
  size_t p = 0;
  while (p + 4 <= bytes.size()) {
    const uint16_t id = static_cast<uint16_t>(bytes[p] | (bytes[p + 1] << 8));
    const size_t size = bytes[p + 2] | (bytes[p + 3] << 8);
    r.push_back({id, plat::TBytes(bytes.begin() + p + 4, bytes.begin() + p + 4 + size)});
    p += 4 + size;
  }
  EXPECT_EQ(p, bytes.size());
  return r;
}

// Saves the cells of one row that fall in range and checks the byte count against TotalRangeSize
// for that row alone. For a row list holding a ROW record the range size counts that record as
// well (4-byte header plus 16-byte body, 20 bytes), while SaveRangeToStream writes only cells, so
// 20 is taken off.
std::vector<TRec> WriteRow(const TCellRecordList& list, int32_t row, const TXlsCellRange& range) {
  TCollectingStream out;
  list.SaveRangeToStream(out, nullptr, range, row);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()),
            list.TotalRangeSize(TXlsCellRange::Create(row, range.Left, range.Bottom, range.Right)) -
                (dynamic_cast<const TCellAndRowRecordList*>(&list) &&
                         static_cast<const TCellAndRowRecordList&>(list).RowRecord
                     ? 20
                     : 0));
  return Split(out.Bytes);
}

// The whole BIFF8 sheet, rows 0..65535 and columns 0..255, given as top, left, bottom, right.
TXlsCellRange Whole() { return TXlsCellRange::Create(0, 0, 65535, 255); }

// The row writer.

TEST(CellRowWriter, RKRunsAndBlankRunsBecomeMulRecords) {
  // Inline RK cells at columns 0, 1, 2 and 5 and blanks at 3 and 4: the three neighbouring RKs
  // join into one MULRK, the two blanks into one MULBLANK, and the lone RK at 5 stays a plain RK.
  TCellAndRowRecordList row(nullptr, 0);
  for (int32_t col : {0, 1, 2, 5}) row.AddSorted(TCell::CreateInline(col, 0, 0x3FF00000));
  row.AddSorted(TCell::CreateBlank(3, 0));
  row.AddSorted(TCell::CreateBlank(4, 0));
  const auto recs = WriteRow(row, 7, Whole());
  ASSERT_EQ(3u, recs.size());
  EXPECT_EQ(0x00BD, recs[0].Id);  // MULRK 0..2
  // The MULRK body is row (2) plus first column (2) plus three 6-byte XF and RK entries plus last
  // column (2), which is 24 bytes; it starts with row 7 and first column 0 and ends with last
  // column 2.
  EXPECT_EQ(24u, recs[0].Body.size());  // 28 bytes with the header
  EXPECT_EQ("07 00 00 00", Hex(recs[0].Body, 0, 4));
  EXPECT_EQ("02 00", Hex(recs[0].Body, 22, 2));
  EXPECT_EQ(0x00BE, recs[1].Id);  // MULBLANK 3..4
  // MULBLANK body: row 7, first column 3, two 2-byte XFs of 0, last column 4.
  EXPECT_EQ("07 00 03 00 00 00 00 00 04 00", Hex(recs[1].Body));
  EXPECT_EQ(0x027E, recs[2].Id);  // RK at 5
  EXPECT_EQ("07 00 05 00", Hex(recs[2].Body, 0, 4));
}

TEST(CellRowWriter, RangeCutsRunsAndNumbersBreakThem) {
  TCellAndRowRecordList row(nullptr, 0);
  for (int32_t col : {0, 1, 2, 3}) row.AddSorted(TCell::CreateInline(col, 0, 0x3FF00000));
  // With the range cut at column 1, only columns 0 and 1 are written, so the MULRK ends at last
  // column 1.
  auto recs = WriteRow(row, 0, TXlsCellRange::Create(0, 0, 10, 1));
  ASSERT_EQ(1u, recs.size());
  EXPECT_EQ(0x00BD, recs[0].Id);
  EXPECT_EQ("01 00", Hex(recs[0].Body, recs[0].Body.size() - 2));

  // A NUMBER record at column 1 splits the run: the RK at 0 stands alone, then NUMBER (0x0203),
  // then a MULRK for columns 2 and 3.
  row.Replace(1, TCell::Create(1, 0, new TNumberRecord(0.07)));
  recs = WriteRow(row, 0, Whole());
  ASSERT_EQ(3u, recs.size());
  EXPECT_EQ(0x027E, recs[0].Id);
  EXPECT_EQ(0x0203, recs[1].Id);
  EXPECT_EQ(0x00BD, recs[2].Id);
}

TEST(CellRowWriter, ChartSeriesCellsAreWrittenAloneWithXFZero) {
  // The blanks are added out of order and with XF 7, yet each comes out as its own BLANK record
  // (0x0201) whose XF bytes 4..5 are zero.
  TChartCellList cells;
  cells.AddCell(TCell::CreateBlank(4, 7), 2);
  cells.AddCell(TCell::CreateBlank(3, 7), 2);
  const auto recs = WriteRow(*static_cast<TCellRecordList*>(cells.GetRow(2)), 2, Whole());
  ASSERT_EQ(2u, recs.size());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(0x0201, recs[i].Id);
    EXPECT_EQ("00 00", Hex(recs[i].Body, 4, 2));
  }
  // Of columns 0, 3, 4 and 5 in row 2, only column 0 is left after TruncateColumns(2).
  cells.AddCell(TCell::CreateInline(0, 0, 0x3FF00000), 2);
  cells.AddCell(TCell::CreateInline(5, 0, 0x3FF00000), 2);
  cells.TruncateColumns(2);
  EXPECT_EQ(1, cells.GetRow(2)->Count());
  EXPECT_EQ(0, cells.GetRow(2)->GetItem(0).GetCol());
}

// Writing cells.

TEST(CellTable, SetCellValueStoresTheRecordOfEachKind) {
  TSheetBook book;
  TCellList& cells = book.Table;
  // An XF of -1 leaves the cell's format to the table; the date cell further down reads back XF 0.
  cells.SetCellValue(0, 0, TCellValue::FromNumber(1), -1);
  EXPECT_TRUE(cells.GetCell(0, 0).IsInline());
  // 0.1 has the exact RK form 0x40240001 (10 / 100); 0.07 has none.
  cells.SetCellValue(0, 1, TCellValue::FromNumber(0.1), -1);
  EXPECT_TRUE(cells.GetCell(0, 1).IsInline());
  EXPECT_EQ(0x40240001u, cells.GetCell(0, 1).GetRK());
  cells.SetCellValue(0, 1, TCellValue::FromNumber(0.07), -1);
  ASSERT_FALSE(cells.GetCell(0, 1).IsInline());
  EXPECT_EQ(TNumberRecord::kId, cells.GetCell(0, 1).GetRecord()->GetId());
  // With the 1900 date system (GetDates1904 returns false), 2020-01-01 reads back as the serial
  // 43831.
  cells.SetCellValue(0, 2, TCellValue::FromDateTime(plat::EncodeDate(2020, 1, 1)), -1);
  TCellValue v;
  int32_t xf;
  cells.GetValueAndXF(0, 2, -1, v, xf);
  EXPECT_DOUBLE_EQ(43831, v.GetAsNumber());
  EXPECT_EQ(0, xf);
  // Setting a value also creates the row's ROW record, and its height reads back as 255.
  EXPECT_TRUE(cells.HasRowRecord(0));
  EXPECT_EQ(255, cells.GetRowHeight(0, false));

  // An empty string with XF -1 removes the cell; with XF 5 it leaves a blank that keeps the
  // format; an empty TCellValue with XF 0 removes it again.
  cells.SetCellValue(0, 0, TCellValue::FromString(u""), -1);
  EXPECT_FALSE(cells.GetCell(0, 0).HasData());
  cells.SetCellValue(0, 1, TCellValue::FromString(u""), 5);
  EXPECT_TRUE(cells.GetCell(0, 1).IsBlank());
  EXPECT_EQ(5, cells.GetCell(0, 1).GetXF());
  cells.SetCellValue(0, 1, TCellValue(), 0);
  EXPECT_FALSE(cells.GetCell(0, 1).HasData());

  // Equal texts share one SST entry whose reference count follows the cells: 2 for two cells, 1
  // after one is deleted.
  cells.SetCellValue(3, 0, TCellValue::FromString(u"same"), -1);
  cells.SetCellValue(4, 0, TCellValue::FromString(u"same"), -1);
  ASSERT_EQ(1, book.SST.Count());
  EXPECT_EQ(2, book.SST.Entry(0)->RefCount);
  cells.DeleteCell(4, 0);
  EXPECT_EQ(1, book.SST.Entry(0)->RefCount);

  cells.SetCellValue(1, 0, TCellValue::FromBoolean(true), -1);
  cells.SetCellValue(1, 1, TCellValue::FromError(ErrDiv0), -1);
  cells.GetValueAndXF(1, 1, -1, v, xf);
  EXPECT_EQ(ErrDiv0, v.GetAsError());
}

// A negative row raises message 37 for writes and reads alike; a column of 99999, past 255, raises
// 38.
TEST(CellTable, PositionsOutsideTheSheetRaise37And38) {
  TSheetBook book;
  EXPECT_EQ(37, XlsMessageOf([&] { book.Table.SetCellValue(-1, 0, TCellValue::FromNumber(1), -1); }));
  EXPECT_EQ(38, XlsMessageOf([&] { book.Table.SetCellValue(0, 99999, TCellValue::FromNumber(1), -1); }));
  TCellValue v;
  int32_t xf;
  EXPECT_EQ(37, XlsMessageOf([&] { book.Table.GetValueAndXF(-5, 0, -1, v, xf); }));
}

// AddCell puts the cell in row 4 without creating a ROW record, and SetCellXF must still find it
// there.
TEST(CellTable, SetCellXFFindsCellsOfRowsWithoutRowRecord) {
  TSheetBook book;
  // A loaded cell in a row that had no ROW record.
  book.Table.AddCell(TCell::Create(2, 0, new TNumberRecord(2.5)), 4);
  ASSERT_FALSE(book.Table.HasRowRecord(4));
  book.Table.SetCellXF(4, 2, 9);
  TCellValue v;
  int32_t xf;
  book.Table.GetValueAndXF(4, 2, -1, v, xf);
  EXPECT_DOUBLE_EQ(2.5, v.GetAsNumber());
  EXPECT_EQ(9, xf);
  // XF -1 on an existing cell keeps the value and reads back XF 0; on an empty position it creates
  // nothing, while XF 3 creates a blank there.
  book.Table.SetCellXF(4, 2, -1);
  EXPECT_EQ(0, book.Table.GetXF(4, 2, -1));
  book.Table.SetCellXF(4, 3, -1);
  EXPECT_FALSE(book.Table.GetCell(4, 3).HasData());
  book.Table.SetCellXF(4, 3, 3);
  EXPECT_TRUE(book.Table.GetCell(4, 3).IsBlank());
}

TEST(CellTable, LoadingMergesResultsAndKeepsTheFirstRowRecord) {
  TSheetBook book;
  // A formula cell for =1+1 at B1 is loaded first; a NUMBER at the same cell, added with the last
  // argument true, does not become a second cell. Its value becomes the formula's cached result
  // (2) and its XF (4) the cell's XF.
  auto f = TFormulaRecord::CreateFromTokens(0, false, 0, TSingleFormulaValue(), nullptr,
                                            book.Table.ParseFormula(u"=1+1", 0, 1), TXlsCellRange::Null(), 1, 0);
  book.Table.AddCell(TCell::Create(1, 0, f.release()), 0);
  book.Table.AddCell(TCell::Create(1, 4, new TNumberRecord(2)), 0, true);
  EXPECT_EQ(1, book.Table.GetRow(0)->Count());
  EXPECT_EQ(1, book.Table.FormulaCache().Count());
  TFormulaRecord* formula = book.Table.GetFormula(0, 1);
  ASSERT_NE(nullptr, formula);
  EXPECT_DOUBLE_EQ(2, formula->CachedResult.Number);
  EXPECT_EQ(4, book.Table.GetXF(0, 1, -1));

  // Of two ROW records for one row, the first one set is kept: the height stays 300.
  book.Table.SetRowRecord(0, TRowRecord::CreateWithHeight(300));
  book.Table.SetRowRecord(0, TRowRecord::CreateWithHeight(400));
  EXPECT_EQ(300, book.Table.GetRowHeight(0, false));
  // Deleting the cell also unlinks its formula from the formula cache.
  book.Table.DeleteCell(0, 1);
  EXPECT_EQ(0, book.Table.FormulaCache().Count());
}

// Cells at A1 and C10 give a column count of 3, the last column plus one.
TEST(CellTable, DimensionsAndColCount) {
  TSheetBook book;
  book.Table.SetCellValue(0, 0, TCellValue::FromNumber(1), -1);
  book.Table.SetCellValue(9, 2, TCellValue::FromNumber(1), -1);
  EXPECT_EQ(3, book.Table.GetColCount());
  TCollectingStream out;
  book.Table.SaveToStream(out, nullptr, TXlsCellRange::Null());
  const auto recs = Split(out.Bytes);
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(0x0200, recs[0].Id);
  // DIMENSIONS body: first row 0 and last row plus one (9 + 1 = 0x0A) as 4-byte values, then first
  // column 0, last column plus one 3, and 2 reserved bytes.
  EXPECT_EQ("00 00 00 00 0A 00 00 00 00 00 03 00 00 00", Hex(recs[0].Body));
  // ROW records of the block first, then the cells.
  ASSERT_EQ(5u, recs.size());
  EXPECT_EQ(0x0208, recs[1].Id);
  EXPECT_EQ(0x0208, recs[2].Id);
  EXPECT_EQ(0x027E, recs[3].Id);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), book.Table.TotalSize());
}

TEST(CellTable, StatisticsOverRanges) {
  TSheetBook book;
  book.Table.SetCellValue(0, 0, TCellValue::FromNumber(1), -1);
  book.Table.SetCellValue(1, 0, TCellValue::FromNumber(4), -1);
  book.Table.SetCellValue(2, 0, TCellValue::FromString(u"abc"), -1);
  book.Table.SetCellValue(3, 0, TCellValue::FromString(u"ABC"), -1);
  book.Table.SetCellValue(4, 0, TCellValue::FromNumber(1), -1);
  std::vector<double> numbers;
  std::vector<TCellAddress> positions;
  double sum = 0;
  // These ranges are 1-based: rows 1..10 of column 1 cover the cells written at rows 0..4 of
  // column 0.
  const std::vector<TXlsCellRange> ranges = {TXlsCellRange::Create(1, 1, 10, 1)};
  book.Table.CollectRangeValues(ranges, &numbers, &positions, sum);
  // Only numbers are summed: 1 + 4 + 1 = 6 from three numeric cells.
  EXPECT_DOUBLE_EQ(6, sum);
  EXPECT_EQ(3u, numbers.size());
  // The expected positions are the cells whose value occurs more than once, with 1-based rows: 3
  // and 4 (the texts "abc" and "ABC", equal when case is ignored), then 1 and 5 (both 1). Row 2,
  // the only cell holding 4, is absent.
  ASSERT_EQ(4u, positions.size());
  EXPECT_EQ(3, positions[0].Row);
  EXPECT_EQ(4, positions[1].Row);
  EXPECT_EQ(1, positions[2].Row);
  EXPECT_EQ(5, positions[3].Row);
  int64_t count;
  double s, mn, mx;
  // The stats cover the three numbers only: count 3, minimum 1, maximum 4.
  book.Table.GetRangeValueStats(ranges, count, s, mn, mx);
  EXPECT_EQ(3, count);
  EXPECT_DOUBLE_EQ(1, mn);
  EXPECT_DOUBLE_EQ(4, mx);
}

// Formula records.

TEST(FormulaRecord, TextResultWritesStringRecord) {
  // A formula with a text result is written as FORMULA followed by STRING, since the FORMULA body
  // has no room for the text.
  TSheetBook book;
  book.Table.SetCellValue(0, 0, TCellValue::FromFormula(TFormula::Create(u"=\"abc\"",
                                                                          TSingleFormulaValue::FromString(u"abc"))),
                          -1);
  TCollectingStream out;
  book.Table.GetRow(0)->SaveToStream(out, nullptr, 0);
  const auto recs = Split(out.Bytes);
  ASSERT_EQ(2u, recs.size());
  EXPECT_EQ(0x0006, recs[0].Id);
  // Bytes 6..13 hold the cached result: a type byte of 0 for text, zeros, and FF FF in the last
  // two bytes to mark a non-numeric result.
  EXPECT_EQ("00 00 00 00 00 00 FF FF", Hex(recs[0].Body, 6, 8));
  // The option flags at byte 14 have the bits of 0x0A clear, among them bit 3, the shared-formula
  // bit.
  EXPECT_EQ(0, recs[0].Body[14] & 0x0A);
  EXPECT_EQ(0x0207, recs[1].Id);
  // STRING body: character count 3 as 2 bytes, a flag byte of 0 for one byte per character, then
  // the text "abc".
  EXPECT_EQ("03 00 00 61 62 63", Hex(recs[1].Body));
  // The row list's size counts its ROW record too.
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()) + 20, book.Table.GetRow(0)->TotalSize());

  // Read back: the STRING gives its text to the formula.
  TFormulaReadState state(nullptr, book.Cache);
  auto f = state.ReadFormula(recs[0].Body);
  EXPECT_TRUE(f->CachedResult.IsString());
  TStringRecord s(0x0207, recs[1].Body);
  state.ReadString(s);
  EXPECT_EQ(u"abc", f->CachedResult.Text);
}

// Each TSingleFormulaValue kind with the 8 bytes EncodeCachedResult writes. A number or a date is
// a raw double, so 2020-01-01 gives the double 43831. The others carry a type byte (3 empty text,
// 1 boolean, 2 error), a value byte at offset 2 and FF FF at the end. An empty value is written as
// an error result, not as empty text.
TEST(FormulaRecord, CachedResultEncodings) {
  struct Case {
    TSingleFormulaValue Value;
    const char* Bytes;
  };
  const Case cases[] = {
      {TSingleFormulaValue::FromNumber(1.5), "00 00 00 00 00 00 F8 3F"},
      {TSingleFormulaValue::FromDateTime(plat::EncodeDate(2020, 1, 1)), "00 00 00 00 E0 66 E5 40"},
      {TSingleFormulaValue::FromString(u""), "03 00 00 00 00 00 FF FF"},
      {TSingleFormulaValue::FromBoolean(true), "01 00 01 00 00 00 FF FF"},
      {TSingleFormulaValue::FromError(ErrDiv0), "02 00 07 00 00 00 FF FF"},
      {TSingleFormulaValue(), "02 00 2A 00 00 00 FF FF"},
  };
  for (const Case& c : cases) {
    TFormulaRecord f;
    f.CachedResult = c.Value;
    uint8_t b[8];
    f.EncodeCachedResult(b, false);
    EXPECT_EQ(c.Bytes, Hex(plat::TBytes(b, b + 8)));
  }
}

TEST(FormulaRecord, LongWideTextSplitsIntoContinueRecords) {
  // 20000 characters that need two bytes each, far more than one record body holds.
  const plat::UString text(20000, u'\u4E2D');
  TStringRecordData data(text);
  ASSERT_GE(data.Records.size(), 2u);
  // The first record's body is 8219 bytes: a 2-byte count, a flag byte and (8219 - 3) / 2 = 4108
  // characters.
  EXPECT_EQ(8219u + 4, data.Records[0].size());
  size_t chars = (8219 - 3) / 2;
  for (size_t i = 1; i < data.Records.size(); ++i) {
    // Each CONTINUE record (id 0x3C at byte 0) starts its body at byte 4 with a flag byte of 1,
    // marking two-byte characters again, and holds only whole characters.
    EXPECT_EQ(0x3C, data.Records[i][0]);
    EXPECT_EQ(0x01, data.Records[i][4]);
    EXPECT_LE(data.Records[i].size(), 8219u + 4);
    chars += (data.Records[i].size() - 5) / 2;
  }
  // Adding up the characters of all the records must give the whole text, so none is lost or split
  // between records.
  EXPECT_EQ(text.size(), chars);
  // Read back through the record chain.
  TCollectingStream out;
  data.SaveToStream(out);
  const auto recs = Split(out.Bytes);
  TStringRecord s(0x0207, recs[0].Body);
  TxBaseRecord* last = &s;
  // Each CONTINUE is hung on the record before it, forming the chain GetText joins back into one
  // string.
  for (size_t i = 1; i < recs.size(); ++i) {
    auto next = std::make_unique<TContinueRecord>(0x3C, recs[i].Body);
    TxBaseRecord* raw = next.get();
    last->AddContinue(std::move(next));
    last = raw;
  }
  EXPECT_EQ(text, s.GetText());
}

// A1 reads itself and B1 reads A1. A1 ends with the #REF! error and Circular is set, yet the
// workbook gets only one report, with code 3.
TEST(FormulaRecord, SelfReferenceCalculatesToRefWithOneCircularReport) {
  TSheetBook book;
  book.Table.SetCellValue(0, 0, TCellValue::FromFormula(TFormula::Create(u"=A1+1")), -1);
  book.Table.SetCellValue(0, 1, TCellValue::FromFormula(TFormula::Create(u"=A1*2")), -1);
  TCalcState state;
  // The calc flags are reset before walking the cache's First/Next chain, so every formula is
  // worked out in this pass.
  book.Table.FormulaCache().ResetCalcFlags();
  for (TFormulaRecord* f = book.Table.FormulaCache().First(); f; f = f->Next)
    f->Recalc(&book.Table, &book, 1, EmptyCalcFlags(), state, book.Settings);
  TFormulaRecord* a1 = book.Table.GetFormula(0, 0);
  ASSERT_TRUE(a1->CachedResult.IsError());
  EXPECT_EQ(ErrRef, a1->CachedResult.GetAsError());
  EXPECT_EQ(1u, book.Unsupported.size());
  EXPECT_EQ(3, book.Unsupported[0].first);
  EXPECT_TRUE(state.Circular);
}

TEST(FormulaRecord, RecalcUsesCellValuesAndArrays) {
  TSheetBook book;
  book.Table.SetCellValue(0, 0, TCellValue::FromNumber(3), -1);
  // A1 is 3, so A2 = 3 * 2 = 6, and the two-row array C1:C2 = A1:A2 + 1 gives 4 and 7.
  book.Table.SetCellValue(1, 0, TCellValue::FromFormula(TFormula::Create(u"=A1*2")), -1);
  TFormula array = TFormula::Create(u"{=A1:A2+1}", TSingleFormulaValue(), TFormulaSpan::Create(2, 1, true));
  book.Table.SetCellValue(0, 2, TCellValue::FromFormula(array), -1);
  TCalcState state;
  book.Table.FormulaCache().ResetCalcFlags();
  for (TFormulaRecord* f = book.Table.FormulaCache().First(); f; f = f->Next)
    f->Recalc(&book.Table, &book, 1, EmptyCalcFlags(), state, book.Settings);
  EXPECT_DOUBLE_EQ(6, book.Table.GetFormula(1, 0)->CachedResult.Number);
  EXPECT_DOUBLE_EQ(4, book.Table.GetFormula(0, 2)->CachedResult.Number);
  EXPECT_DOUBLE_EQ(7, book.Table.GetFormula(1, 2)->CachedResult.Number);
  TCellValue v;
  int32_t xf;
  // C2 is part of the array but is not its top-left cell, and its span still covers both rows.
  book.Table.GetValueAndXF(1, 2, -1, v, xf);
  EXPECT_FALSE(v.GetAsFormula().Span.IsTopLeft());
  EXPECT_EQ(2, v.GetAsFormula().Span.RowCount());
}

TEST(FormulaRecord, PrecisionAsDisplayedRoundsToTheFormat) {
  TSheetBook book;
  book.Settings.PrecisionAsDisplayed = true;
  // The format has two sections: 0.0% for positive numbers and (0.00) for negative ones.
  book.Settings.VisibleFormat = [](int32_t, int32_t) { return plat::UString(u"0.0%;(0.00)"); };
  TFormulaRecord f;
  // 0.123456 shows as 12.3%, so the stored value becomes 0.123.
  f.SetCachedResult(TFormulaValue::FromDouble(0.123456), book.Settings);
  EXPECT_DOUBLE_EQ(0.123, f.CachedResult.Number);
  // -1.23456 takes the negative section with two decimals, (1.23), and becomes -1.23.
  f.SetCachedResult(TFormulaValue::FromDouble(-1.23456), book.Settings);
  EXPECT_DOUBLE_EQ(-1.23, f.CachedResult.Number);
  // An infinite result becomes the #NUM! error even with default settings.
  f.SetCachedResult(TFormulaValue::FromDouble(std::numeric_limits<double>::infinity()), TFormulaCalcSettings());
  EXPECT_EQ(ErrNum, f.CachedResult.GetAsError());
}

// Reading shared formulas, arrays and tables.

plat::TBytes FormulaBody(int32_t row, int32_t col, const plat::TBytes& expr, uint16_t flags) {
  // FORMULA body: row (2 bytes), column (2), XF 15 (2), an 8-byte numeric result, option flags
  // (2), four marker bytes AA BB CC DD that later checks find kept, the expression length (2),
  // then the expression.
  plat::TBytes b = {static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(col), 0, 15, 0,
                    0, 0, 0, 0, 0, 0, 0xF0, 0x3F, static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8),
                    0xAA, 0xBB, 0xCC, 0xDD, static_cast<uint8_t>(expr.size()), 0};
  b.insert(b.end(), expr.begin(), expr.end());
  return b;
}

plat::TBytes ExpBytes(int32_t row, int32_t col) {
  // A tExp token (0x01) pointing to the formula's anchor cell: row as 2 bytes, column as 2 bytes.
  return {0x01, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(col), 0};
}

TEST(FormulaReading, SharedFormulaIsExpandedIntoEveryCell) {
  TSheetBook book;
  // =A1+1 stored relative to B1: tRefN with row offset 0 and column offset -1.
  const plat::TBytes shared = {0x2C, 0x00, 0x00, 0xFF, 0xFF, 0x1E, 0x01, 0x00, 0x03};
  // SHRFMLA body: first row 0 and last row 2 (2 bytes each), first and last column 1 (1 byte
  // each), a reserved byte, a use count of 3, then the expression length and its tokens.
  plat::TBytes shrfmla = {0, 0, 2, 0, 1, 1, 0, 3, static_cast<uint8_t>(shared.size()), 0};
  shrfmla.insert(shrfmla.end(), shared.begin(), shared.end());

  TFormulaReadState state(nullptr, book.Cache);
  // Every B cell holds only a tExp to B1 with option bit 3 set. SetLastFormula tells the state
  // which formula the next record belongs to, and the SHRFMLA is read right after B1, the first
  // formula of its range.
  for (int32_t row = 0; row < 3; ++row) {
    auto f = state.ReadFormula(FormulaBody(row, 1, ExpBytes(0, 1), 8));
    TFormulaRecord* raw = f.get();
    book.Table.AddCell(TCell::Create(1, 15, f.release()), row);
    state.SetLastFormula(raw);
    if (row == 0) state.ReadSharedFormula(shrfmla);
  }
  const char16_t* expected[] = {u"=A1+1", u"=A2+1", u"=A3+1"};
  for (int32_t row = 0; row < 3; ++row) {
    TFormulaRecord* f = book.Table.GetFormula(row, 1);
    ASSERT_NE(nullptr, f);
    // The relative reference is worked out against each cell's own row, so B1, B2 and B3 read A1,
    // A2 and A3, and the shared bit is gone.
    EXPECT_EQ(expected[row], GetFormulaText(*f->Tokens, row, 1, 0, &book.Table));
    EXPECT_EQ(0, f->OptionFlags & 8);
  }
  // Written back: FORMULA records in full, no SHRFMLA.
  book.Table.EnsureRowRecords(0);
  TCollectingStream out;
  book.Table.SaveToStream(out, nullptr, TXlsCellRange::Null());
  int32_t formulas = 0;
  // When written back there is no SHRFMLA (0x04BC), and each FORMULA ends with the tAdd of its own
  // tokens.
  for (const TRec& r : Split(out.Bytes)) {
    EXPECT_NE(0x04BC, r.Id);
    if (r.Id != 0x0006) continue;
    ++formulas;
    EXPECT_EQ(0, r.Body[14] & 0x0A);
    EXPECT_EQ("AA BB CC DD", Hex(r.Body, 16, 4));
    EXPECT_EQ(0x03, r.Body.back());  // tAdd: no tExp left
  }
  EXPECT_EQ(3, formulas);
}

TEST(FormulaReading, RecordsWithoutFormulaRaiseMessage4) {
  TSheetBook book;
  TFormulaReadState state(nullptr, book.Cache);
  const plat::TBytes body(20, 0);
  // Before any formula has been read, SHRFMLA, ARRAY, TABLE and STRING have nothing to attach to
  // and each raises message 4.
  EXPECT_EQ(4, XlsMessageOf([&] { state.ReadSharedFormula(body); }));
  EXPECT_EQ(4, XlsMessageOf([&] { state.ReadArray(body, 0x0221); }));
  EXPECT_EQ(4, XlsMessageOf([&] { state.ReadTable(body, 0x0236); }));
  TStringRecord s(0x0207, plat::TBytes{1, 0, 0, 'x'});
  EXPECT_EQ(4, XlsMessageOf([&] { state.ReadString(s); }));
  // SHRFMLA after a formula that is not a single tExp.
  auto f = state.ReadFormula(FormulaBody(0, 0, {0x1E, 0x01, 0x00}, 0));
  EXPECT_EQ(4, XlsMessageOf([&] { state.ReadSharedFormula(body); }));
  // A formula body too short for its expression.
  EXPECT_EQ(4, XlsMessageOf([&] { state.ReadFormula(plat::TBytes(10, 0)); }));
}

TEST(FormulaReading, ArrayIsWrittenOnlyAfterItsAnchor) {
  TSheetBook book;
  // A 2 x 2 array anchored at B2.
  TFormula array = TFormula::Create(u"{=A1:B2*2}", TSingleFormulaValue(), TFormulaSpan::Create(2, 2, true));
  book.Table.SetCellValue(1, 1, TCellValue::FromFormula(array), -1);
  TCollectingStream out;
  book.Table.SaveToStream(out, nullptr, TXlsCellRange::Null());
  std::vector<uint16_t> ids;
  std::vector<TRec> recs = Split(out.Bytes);
  for (const TRec& r : recs)
    if (r.Id == 0x0006 || r.Id == 0x0221) ids.push_back(r.Id);
  // Five records: the four FORMULAs of the array's cells and one ARRAY, which comes right after
  // the anchor's FORMULA.
  ASSERT_EQ(5u, ids.size());
  EXPECT_EQ(0x0006, ids[0]);
  EXPECT_EQ(0x0221, ids[1]);
  for (const TRec& r : recs)
    if (r.Id == 0x0221) {
      // ARRAY body: first row 1 and last row 2 as 2-byte values, then first column 1 and last
      // column 2 as single bytes.
      EXPECT_EQ("01 00 02 00 01 02", Hex(r.Body, 0, 6));
    }
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), book.Table.TotalSize());
}

TEST(FormulaReading, DataTableTextsAndDeletedInputs) {
  TSheetBook book;
  // A data table over D3:D5 with an empty first argument and B1 as the second.
  TFormula table = TFormula::Create(u"{=TABLE(,B1)}", TSingleFormulaValue(), TFormulaSpan::Create(3, 1, true));
  book.Table.SetCellValue(2, 3, TCellValue::FromFormula(table), -1);
  TTableRecord* t = nullptr;
  ASSERT_TRUE(book.Table.GetTableRecord(2, 3, t));
  // The row-input flag is clear, yet the single input B1 (row 0, column 1) sits in the RowInput
  // fields.
  EXPECT_EQ(0, t->OptionFlags & TTableRecord::kRowInput);
  EXPECT_EQ(0, t->RowInputRow);
  EXPECT_EQ(1, t->RowInputCol);
  TXlsCellRange range;
  TCellAddress rowInput, colInput;
  // GetDataTableInfo reports 1-based values: rows 3..5 of column 4 (D3:D5), and column 2 (B) for
  // the input.
  book.Table.GetDataTableInfo(2, 3, range, rowInput, colInput);
  EXPECT_EQ(TXlsCellRange::Create(3, 4, 5, 4), range);
  EXPECT_EQ(2, colInput.Col);
  // A1 has no table, which raises 40; asking the table cell for array tokens raises 8.
  EXPECT_EQ(40, XlsMessageOf([&] { book.Table.GetTable(0, 0); }));
  EXPECT_EQ(8, XlsMessageOf([&] { book.Table.GetArrayTokens(2, 3); }));

  // The input cell goes away: written as FFFF FFFF with its deleted bit.
  t->RowInputRow = 70000;
  TCollectingStream out;
  t->SaveToStream(out, nullptr, 0);
  EXPECT_EQ("FF FF FF FF", Hex(out.Bytes, 12, 4));
  EXPECT_EQ(TTableRecord::kDeleted1, out.Bytes[10] & TTableRecord::kDeleted1);
}

TEST(FormulaRecord, InsertingRowsMovesTheCellAndItsReferences) {
  TSheetBook book;
  book.Table.SetCellValue(5, 0, TCellValue::FromFormula(TFormula::Create(u"=A10+A3")), -1);
  TFormulaRecord* f = book.Table.GetFormula(5, 0);
  TSheetInfo info;
  // The inserted range covers rows 4..5, two rows above the formula, so the cell moves from row 5
  // to 7. A10 lies below the insertion and becomes A12; A3 lies above it and stays.
  f->ArrangeInsertRange(TXlsCellRange::Create(4, 0, 5, 255), 0, info, 0, 1);
  EXPECT_EQ(7, f->Row);
  EXPECT_EQ(u"=A12+A3", GetFormulaText(*f->Tokens, f->Row, f->Col, 0, &book.Table));
  // In file format mode 1, a cell already on row 65535 cannot move down and the insert raises 49;
  // the mode is set back to 0 so later tests run with the default.
  SetFileFormatMode(1);
  f->Row = 65535;
  EXPECT_EQ(49, XlsMessageOf([&] { f->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, 255), 0, info, 0, 1); }));
  SetFileFormatMode(0);
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

TEST(SeriesRecords, EnsureIndexesAddsTheMissingOnes) {
  TSeriesData data;
  // The indexes 2 and 3 exist; EnsureIndexes appends the missing 1 at the end, so position 2 holds
  // NumIndex 1, and the range becomes the zero range.
  data.Add(std::make_unique<TChartSIIndexRecord>(2));
  data.Add(std::make_unique<TChartSIIndexRecord>(3));
  data.EnsureIndexes();
  ASSERT_EQ(3, data.SIIndexes.Count());
  EXPECT_EQ(1, data.SIIndexes[2]->NumIndex);
  EXPECT_EQ(TXlsCellRange::CreateZero(), data.Range);
  TSeriesData empty;
  // With no indexes at all, it adds 1, 2 and 3 in that order.
  empty.EnsureIndexes();
  ASSERT_EQ(3, empty.SIIndexes.Count());
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(i + 1, empty.SIIndexes[i]->NumIndex);

  // Cells go into the index at position 0, whose NumIndex is 2, and are added with XF 5.
  data.SIIndexes[0]->Cells.AddCell(TCell::Create(0, 5, new TNumberRecord(1.5)), 0);
  data.SIIndexes[0]->Cells.AddCell(TCell::CreateBlank(1, 5), 0);
  TCollectingStream out;
  data.SaveToStream(out, nullptr);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), data.TotalSize());
  const auto recs = Split(out.Bytes);
  // Six records; the first three are DIMENSIONS, that index's SIINDEX (0x1065) and the NUMBER,
  // whose XF bytes 4..5 are written as zero in place of 5.
  ASSERT_EQ(6u, recs.size());
  EXPECT_EQ(0x0200, recs[0].Id);
  EXPECT_EQ(0x1065, recs[1].Id);
  EXPECT_EQ(0x0203, recs[2].Id);
  EXPECT_EQ("00 00", Hex(recs[2].Body, 4, 2));
}

TEST(SmallRecords, InterfaceHeaderNameCommentAndCodeName) {
  std::unique_ptr<TContinueRecord> none;
  // With an empty body and no CONTINUE, the record still writes a 2-byte body, so TotalSize is 4 +
  // 2 = 6.
  TInterfaceHdrRecord hdr(0x00E1, {}, none);
  TCollectingStream out;
  hdr.SaveToStream(out, nullptr, 0);
  EXPECT_EQ("E1 00 02 00 B0 04", Hex(out.Bytes));
  EXPECT_EQ(6, hdr.TotalSize());

  plat::TBytes body(12, 0);
  // After 12 zero bytes come the name length 3 and the comment length 2, then the name with flag 0
  // (one byte per character) and the comment with flag 1 (two bytes per character).
  body.insert(body.end(), {3, 0, 2, 0, 0, 'a', 'b', 'c', 1, 'h', 0, 'i', 0});
  auto cmt = TNameCmtRecord::Create(body);
  EXPECT_EQ(u"abc", cmt->Name);
  EXPECT_EQ(u"hi", cmt->Comment);
  // With two bytes cut, the comment runs past the body and Create raises message 4.
  body.resize(body.size() - 2);
  EXPECT_EQ(4, XlsMessageOf([&] { TNameCmtRecord::Create(body); }));

  auto code = TCodeNameRecord::Create(u"Sheet\u4E2D");
  EXPECT_EQ(u"Sheet\u4E2D", code->GetText());
  // A character outside the one-byte range makes the record store the text with two bytes per
  // character, which shows as 1 in the flag at Data[2].
  EXPECT_EQ(1, code->Data[2]);
}

TEST(SmallRecords, CustomViewSizeMatchesWhatIsWritten) {
  plat::TBytes begin(64, 0);
  // The GUID starts at body offset 0, so its first byte reads back as 0x12.
  begin[0] = 0x12;
  TCustomView view(std::make_unique<TUserSViewBeginRecord>(0x01AA, begin));
  view.AutoFilter.ArrowCount = 2;
  view.HPageBreaks.InsertBreak(10, false);
  const TXlsCellRange range = TXlsCellRange::Create(0, 0, 100, 10);
  TCollectingStream out;
  view.SaveToStream(out, nullptr, range);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), view.TotalSize(range));
  // The stream ends with the view's closing record (0x01AB) and its 2-byte body 01 00.
  EXPECT_EQ("AB 01 02 00 01 00", Hex(out.Bytes, out.Bytes.size() - 6));
  EXPECT_EQ(0x12, view.Begin->GetGuid()[0]);
  auto copy = view.Clone(nullptr);
  TCollectingStream again;
  copy->SaveToStream(again, nullptr, range);
  // The copy keeps the SETUP and PLS bodies (they were once lost by the clone).
  ASSERT_EQ(out.Bytes.size(), again.Bytes.size());
  // The clone must save exactly the same bytes, checked one by one so a failure names the first
  // differing offset.
  for (size_t i = 0; i < out.Bytes.size(); ++i) ASSERT_EQ(out.Bytes[i], again.Bytes[i]) << i;
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

// The records of the first sheet of a file, CONTINUE chains joined.
std::vector<std::unique_ptr<TxBaseRecord>> FirstSheetRecords(const plat::TBytes& file) {
  // ReadHeader must run before any record is read. Records before the second BOF (0x0809) belong
  // to the workbook globals and are skipped. The second BOF itself is kept, and the first EOF
  // (0x000A) after it stops the walk without being kept.
  TOpenedXls xls(file);
  TXlsRecordLoader& loader = *xls.Loader;
  loader.ReadHeader();
  std::vector<std::unique_ptr<TxBaseRecord>> records;
  int32_t bofs = 0;
  while (!loader.AtStreamEnd()) {
    std::unique_ptr<TxBaseRecord> r = loader.ReadRawRecord();
    if (r->Id == 0x0809) ++bofs;
    if (bofs < 2) continue;
    if (r->Id == 0x000A) break;
    records.push_back(std::move(r));
  }
  return records;
}

// Hands the cell records to the cell table as the record dispatcher does.
void LoadRecords(TSheetBook& book, std::vector<std::unique_ptr<TxBaseRecord>>& records) {
  // One read state serves every record, so a SHRFMLA, ARRAY, TABLE or STRING reaches the formula
  // read before it.
  TFormulaReadState state(nullptr, book.Cache);
  for (auto& r : records) {
    switch (r->Id) {
      case TFormulaRecord::kId: {
        auto f = state.ReadFormula(r->Data);
        // Row and column come from the read formula and the XF from body bytes 4..5.
        const int32_t row = f->Row, col = f->Col, xf = r->GetUInt16(4);
        book.Table.AddCell(TCell::Create(col, xf, f.release()), row);
        break;
      }
      case 0x04BC: state.ReadSharedFormula(r->Data); break;
      case TArrayRecord::kId: state.ReadArray(r->Data, r->Id); break;
      case TTableRecord::kId: state.ReadTable(r->Data, r->Id); break;
      case TStringRecord::kId: {
        TStringRecord s(r->Id, r->Data, r->Continue);
        state.ReadString(s);
        break;
      }
      case TRKRecord::kId:
        // RK body: row at bytes 0..1, column from the low byte of bytes 2..3, XF at bytes 4..5.
        book.Table.AddCell(TCell::Create(r->GetUInt16(2) & 0xFF, r->GetUInt16(4),
                                         TRKRecord::FromBody(r->Data).release()),
                           r->GetUInt16(0));
        break;
      // Each ROW record is keyed by the row in its body bytes 0..1; records of other ids are
      // skipped.
      case TRowRecord::kId: book.Table.SetRowRecord(r->GetUInt16(0), TRowRecord::Create(r->Data, nullptr)); break;
      default: break;
    }
  }
}

void LoadFirstSheet(TSheetBook& book, const plat::TBytes& file) {
  auto records = FirstSheetRecords(file);
  LoadRecords(book, records);
}

TEST(FormulaFixture, LibreOfficeSharedFormulasAndArraysReadAndWriteBack) {
  TSheetBook book;
  LoadFirstSheet(book, plat::ReadFileBytes(DataPath("biff8", "shared_formulas.xls")));
  // B1:B3 come from one shared formula and cache 2, 3 and 4, that is row + 2. C1 anchors a
  // three-row array and D1 caches the text "abc1", which makes 3 + 3 + 1 = 7 formulas in the
  // cache.
  const char16_t* expected[] = {u"=A1+1", u"=A2+1", u"=A3+1"};
  for (int32_t row = 0; row < 3; ++row) {
    TFormulaRecord* f = book.Table.GetFormula(row, 1);
    ASSERT_NE(nullptr, f) << row;
    EXPECT_EQ(expected[row], GetFormulaText(*f->Tokens, row, 1, 0, &book.Table));
    EXPECT_DOUBLE_EQ(row + 2, f->CachedResult.Number);
  }
  TFormulaRecord* c1 = book.Table.GetFormula(0, 2);
  ASSERT_NE(nullptr, c1);
  ASSERT_NE(nullptr, c1->ArrayRecord());
  EXPECT_EQ(3, c1->ArrayRecord()->RowCount());
  EXPECT_EQ(u"abc1", book.Table.GetFormula(0, 3)->CachedResult.Text);
  EXPECT_EQ(7, book.Table.FormulaCache().Count());

  TCollectingStream out;
  book.Table.SaveToStream(out, nullptr, TXlsCellRange::Null());
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), book.Table.TotalSize());
  TempFolder dir;
  dzv::testing::WriteFile(dir.File("rows.bin"), out.Bytes);
  std::string output;
  // The saved bytes go to a file that an external Python record walker lists in its own text form.
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " --formulas " +
                              Quote(dir.File("rows.bin")),
                          output))
      << output;
  // xlrd reads our formula bytes; SHRFMLA is gone, option bit 3 is clear, and
  // ARRAY follows only the FORMULA of C1.
  std::string lines;
  // rfind(prefix, 0) == 0 tests whether a line starts with prefix; lines for ROW (208), DIMENSIONS
  // (200), RK (27e) and MULRK (bd) are dropped so that only formula, array and string lines are
  // compared.
  for (size_t p = 0, q; p < output.size(); p = q + 1) {
    q = output.find('\n', p);
    const std::string line = output.substr(p, q - p);
    if (line.rfind("record 208", 0) == 0 || line.rfind("record 200", 0) == 0 || line.rfind("record 27e", 0) == 0 ||
        line.rfind("record bd", 0) == 0)
      continue;
    lines += line + "\n";
  }
  // The C cells are written as references to the anchor at row 0, column 2, which the walker
  // prints with its shared-formula wording; only C1 is followed by its ARRAY line, and D1 by its
  // STRING.
  EXPECT_EQ(lines,
            "formula 0 1 0 A1+1.0\n"
            "formula 0 2 0 SHARED FMLA at rowx=0 colx=2\n"
            "array 0 2 2 2\n"
            "formula 0 3 0 \"abc\"&A1\n"
            "string abc1\n"
            "formula 1 1 0 A2+1.0\n"
            "formula 1 2 0 SHARED FMLA at rowx=0 colx=2\n"
            "formula 2 1 0 A3+1.0\n"
            "formula 2 2 0 SHARED FMLA at rowx=0 colx=2\n");
}

TEST(FormulaFixture, MutatedSheetRecordsEndInAMessageOrATable) {
  const plat::TBytes file = plat::ReadFileBytes(DataPath("biff8", "shared_formulas.xls"));
  // A fixed seed makes the 1000 mutated runs the same each time.
  std::mt19937 random(42);
  int32_t loaded = 0, refused = 0;
  for (int32_t i = 0; i < 1000; ++i) {
    auto records = FirstSheetRecords(file);
    // Bytes of the bodies changed, bodies cut short, records dropped or doubled.
    const int32_t edits = 1 + static_cast<int32_t>(random() % 6);
    for (int32_t k = 0; k < edits; ++k) {
      TxBaseRecord& r = *records[random() % records.size()];
      switch (random() % 4) {
        case 0:
        case 1:
          if (!r.Data.empty()) r.Data[random() % r.Data.size()] = static_cast<uint8_t>(random());
          break;
        case 2: r.Data.resize(random() % (r.Data.size() + 1)); break;
        default: {
          const size_t at = random() % records.size();
          if (random() % 2)
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(at));
          else
            records.insert(records.begin() + static_cast<std::ptrdiff_t>(at),
                           std::make_unique<TxBaseRecord>(records[at]->Id, records[at]->Data));
          break;
        }
      }
    }
    // A run counts as loaded only if saving gives as many bytes as TotalSize and every cached
    // formula yields a value; any plat::Exception counts it as refused, and both outcomes must
    // occur at least once.
    try {
      TSheetBook book;
      LoadRecords(book, records);
      TCollectingStream out;
      book.Table.SaveToStream(out, nullptr, TXlsCellRange::Null());
      EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), book.Table.TotalSize());
      for (TFormulaRecord* f = book.Table.FormulaCache().First(); f; f = f->Next) {
        TCellValue v;
        f->GetValueEx(&book.Table, 0, false, v);
      }
      ++loaded;
    } catch (const plat::Exception&) {
      ++refused;
    }
  }
  EXPECT_EQ(1000, loaded + refused);
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

TEST(CellTable, FormulaTextsEvaluatedAndTheirRanges) {
  TSheetBook book;
  book.Table.SetCellValue(0, 0, TCellValue::FromNumber(4), -1);
  // A1 holds 4, so =A1*2 evaluates to 8 on sheet 1; empty text evaluates to an empty value.
  EXPECT_DOUBLE_EQ(8, book.Table.EvaluateFormulaText(1, u"=A1*2", 5, 5).GetAsNumber());
  EXPECT_TRUE(book.Table.EvaluateFormulaText(1, u"", 5, 5).IsEmpty());
  const auto ranges = book.Table.GetFormulaRanges(1, u"=B2:C4", 0, 0);
  ASSERT_EQ(1u, ranges.size());
  // The range comes back 1-based: rows 2..4, columns 2..3, as B2:C4 reads.
  EXPECT_EQ(TXlsCellRange::Create(2, 2, 4, 3), ranges[0].Range);
  EXPECT_TRUE(book.Table.GetFormulaRanges(1, u"=1+2", 0, 0).empty());
}

TEST(FormulaRecord, PrecisionAsDisplayedWithoutASectionGivesHashes) {
  TFormulaCalcSettings settings;
  settings.PrecisionAsDisplayed = true;
  // Both sections carry conditions, and no section without a condition is left for other values.
  settings.VisibleFormat = [](int32_t, int32_t) { return plat::UString(u"[>100]0.0;[<-100]0.0"); };
  TFormulaRecord f;
  // 5 meets neither condition, so the result becomes text of 19 '#' characters; 123.456 meets >100
  // and rounds to one decimal, 123.5.
  f.SetCachedResult(TFormulaValue::FromDouble(5), settings);
  EXPECT_EQ(plat::UString(19, u'#'), f.CachedResult.Text);
  f.SetCachedResult(TFormulaValue::FromDouble(123.456), settings);
  EXPECT_DOUBLE_EQ(123.5, f.CachedResult.Number);
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

TEST(FormulaRecord, MovesFollowReferencesOnceBoundsAreKnown) {
  TSheetBook book;
  book.Table.SetCellValue(9, 0, TCellValue::FromFormula(TFormula::Create(u"=B2+1")), -1);
  book.Table.SetCellValue(9, 1, TCellValue::FromFormula(TFormula::Create(u"=A1+1")), -1);
  TSheetInfo info;
  // An insertion far below fills the bounds without changing anything.
  book.Table.FormulaCache().ArrangeInsertRows(TXlsCellRange::Create(50, 0, 50, 255), 1, info, 0);
  ASSERT_NE(nullptr, book.Table.GetFormula(9, 0)->Bounds);
  // The moved block covers B2:C3. A10's reference to B2 lies inside it and follows it to E5, while
  // B10's reference to A1 lies outside and stays.
  book.Table.FormulaCache().ArrangeMove(TXlsCellRange::Create(1, 1, 2, 2), 4, info, 4, 0);
  TFormulaRecord* a = book.Table.GetFormula(9, 0);
  TFormulaRecord* b = book.Table.GetFormula(9, 1);
  EXPECT_EQ(u"=E5+1", GetFormulaText(*a->Tokens, a->Row, a->Col, 0, &book.Table));
  EXPECT_EQ(u"=A1+1", GetFormulaText(*b->Tokens, b->Row, b->Col, 0, &book.Table));
  // A formula cell has a token list; the empty cell at F10 gives nullptr.
  EXPECT_NE(nullptr, book.Table.GetFormulaTokenList(9, 0));
  EXPECT_EQ(nullptr, book.Table.GetFormulaTokenList(9, 5));
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

TEST(CellTable, FormulaChainFollowsRowsAndCellsThatGo) {
  TSheetBook book;
  for (int32_t row = 0; row < 4; ++row)
    book.Table.SetCellValue(row, 0, TCellValue::FromFormula(TFormula::Create(u"=1+" + plat::IntToStr(row))), -1);
  EXPECT_EQ(4, book.Table.FormulaCache().Count());
  // Removing a row, or writing a number over a formula, unlinks that formula from the cache.
  book.Table.DeleteRow(1);
  EXPECT_EQ(3, book.Table.FormulaCache().Count());
  book.Table.SetCellValue(0, 0, TCellValue::FromNumber(5), -1);
  EXPECT_EQ(2, book.Table.FormulaCache().Count());
  std::vector<TCellAddress> addresses;
  book.Table.FormulaCache().FormulaAddresses(addresses);
  ASSERT_EQ(2u, addresses.size());
  EXPECT_EQ(3, addresses[0].Row);
  // DeleteAll on one row list unlinks that row's formulas too, and Clear leaves the chain empty
  // with First returning nullptr.
  book.Table.GetRow(1)->DeleteAll();
  EXPECT_EQ(1, book.Table.FormulaCache().Count());
  book.Table.Clear();
  EXPECT_EQ(0, book.Table.FormulaCache().Count());
  EXPECT_EQ(nullptr, book.Table.FormulaCache().First());
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

TEST(CellTable, RowSettings) {
  TSheetBook book;
  TCellList& t = book.Table;
  // Row 3 has no ROW record yet, so these options are dropped and read back false.
  t.SetRowAutofitOptions(3, true, false, 400, 10, 5, 1.5);
  EXPECT_FALSE(t.GetRowAutofitOption(3));  // no record: nothing happens
  // 9000 is above the height limit and is stored as 8192, with auto height off.
  t.SetRowHeight(3, 9000);
  EXPECT_EQ(8192, t.GetRowHeight(3, false));
  EXPECT_FALSE(t.IsRowAutoHeight(3));
  // Now that the row has a record, the same call keeps its options.
  t.SetRowAutofitOptions(3, true, false, 400, 10, 5, 1.5);
  EXPECT_TRUE(t.GetRowAutofitOption(3));
  t.SetRowAutoHeight(3, true);
  EXPECT_TRUE(t.IsRowAutoHeight(3));
  // Above the low byte, auto height leaves only the value 256 in the options; row 7 has no record
  // and reports 0.
  EXPECT_EQ(256, t.GetRowOptions(3) & ~0xFF);
  EXPECT_EQ(0, t.GetRowOptions(7));
  // Rows 2..6 get group level 2; setting rows 0..100 to level 0 clears every level.
  t.SetRowGroupLevel(2, 6, false, 2);
  EXPECT_EQ(2, t.GetRowGroupLevel(5));
  EXPECT_TRUE(t.HasRowGroupLevels());
  t.SetRowGroupLevel(0, 100, true, 0);
  EXPECT_FALSE(t.HasRowGroupLevels());
  // Row 50 has no height of its own and reports -1.
  EXPECT_EQ(-1, t.GetRowHeight(50, false));
  // Rows without cells and with default records go; the last row entry too.
  t.NormalizeRows(255, 0, {});
  EXPECT_FALSE(t.HasRowRecord(5));
  EXPECT_TRUE(t.HasRowRecord(3));  // custom height kept
}

}  // namespace
}  // namespace dzv::biff8test
