// Sheet sections: a worksheet, a chart sheet and a sheet of an unknown kind
// read from their substream and written back. The size a sheet reports is
// what it writes; a written sheet read again writes the same bytes; chart
// and unknown substreams keep their records; copies and cut-off streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/Sections.h"
#include "engine/core/SaveData.h"

namespace dzv::biff8test {
namespace {
namespace sheet_section_test {

// Copied unchanged into every BOF body that BofBody builds, between its type word and the two
// trailing zero bytes.
const plat::TBytes kStamp = {0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04};

// Each body is 16 bytes: the two leading bytes, the little-endian type word, the ten kStamp bytes
// and two zero bytes. With the 4-byte record header, a BOF record takes 20 bytes, which the chart
// test relies on when it slices the input.
plat::TBytes BofBody(uint16_t type) {
  plat::TBytes b = {0x00, 0x06};
  PutUInt16(b, type);
  b.insert(b.end(), kStamp.begin(), kStamp.end());
  b.push_back(0);
  b.push_back(0);
  return b;
}

// A two-byte little-endian body for one-word records, such as 0x0055 and 0x1001 below.
plat::TBytes Word(uint16_t v) {
  plat::TBytes b;
  PutUInt16(b, v);
  return b;
}

// A sheet read from a compound file whose stream holds its substream alone,
// on globals of their own.
struct TLoadedSheet {
  // Members are built in declaration order: File first, so MakeXls has run before anything reads
  // it, and Api before Globals, so the address passed to Globals already refers to a built object.
  explicit TLoadedSheet(const plat::TBytes& substream) : File(MakeXls(substream)), Globals(&Api) {
    // This must come before the loader is built, because the loader is handed Globals.XFMap.get().
    Globals.CreateXFMap();
    // The stream and the compound-file reader are held as members because Loader keeps reading
    // through them during LoadFromStream.
    stream_ = std::make_unique<plat::TMemoryStream>(File);
    ole_ = std::make_unique<TOle2File>(*stream_);
    ole_->OpenStreamByName(u"Workbook");
    Loader = std::make_unique<TXlsRecordLoader>(*ole_, &Globals, &Globals.FunctionCache, nullptr, nullptr, 0, nullptr,
                                                &Globals.Patterns, &Globals.Borders, &Api, &Globals.SST,
                                                Globals.XFMap.get());
    // The header is read first, then the BOF, and only then the rest of the substream, in that
    // order.
    Loader->ReadHeader();
    std::unique_ptr<TBOFRecord> bof = Loader->ReadBOF();
    // With no BOF, construction fails with a runtime_error before any sheet object exists.
    if (!bof) throw std::runtime_error("no BOF");
    // The sheet class is chosen from the BOF type. Any type other than worksheet, chart or macro
    // sheet falls to TDzvUnsupportedSheet. For example, BofBody(0x0006) in the unsupported-sheet
    // test is reported as skUnsupported.
    switch (bof->BOFType()) {
      case TBOFRecord::kWorksheet: Sheet = std::make_unique<TWorkSheet>(&Globals); break;
      case TBOFRecord::kChart: Sheet = std::make_unique<TDzvChart>(&Globals, false); break;
      case TBOFRecord::kMacroSheet: Sheet = std::make_unique<TMacroSheet>(&Globals); break;
      default: Sheet = std::make_unique<TDzvUnsupportedSheet>(&Globals);
    }
    // The BOF record's ownership moves into the sheet, which then reads up to its end. A cut-off
    // substream surfaces here as an XLS message.
    Sheet->LoadFromStream(*Loader, std::move(bof));
  }
  plat::TBytes File;
  TFontWorkbook Api;
  TWorkbookGlobals Globals;
  std::unique_ptr<TXlsRecordLoader> Loader;
  std::unique_ptr<TSheet> Sheet;

 private:
  std::unique_ptr<plat::TMemoryStream> stream_;
  std::unique_ptr<TOle2File> ole_;
};

// The default null range selects a whole-sheet save; any other range uses the range pair. Either
// way, the size reported must equal the bytes written. This is checked with EXPECT rather than
// ASSERT, so the bytes are still returned for the caller's checks.
plat::TBytes Save(TSheet& sheet, const TXlsCellRange& range = TXlsCellRange::Null()) {
  TSaveData save;
  TCollectingStream out;
  if (range.IsNull()) {
    sheet.SaveToStream(out, &save);
    EXPECT_EQ(static_cast<size_t>(sheet.TotalSize(&save)), out.Bytes.size());
  } else {
    sheet.SaveRangeToStream(out, &save, range);
    EXPECT_EQ(static_cast<size_t>(sheet.TotalRangeSize(&save, range)), out.Bytes.size());
  }
  return out.Bytes;
}

// Ids of the records of a written substream, in order.
std::vector<int32_t> Ids(const plat::TBytes& b) {
  std::vector<int32_t> ids;
  // Each record is a 4-byte header (id, then body size) followed by its body. For example, 55 00
  // 02 00 0C 00 yields id 0x0055 and moves pos on by 6. Fewer than 4 trailing bytes end the walk
  // without adding an id.
  for (size_t pos = 0; pos + 4 <= b.size();) {
    ids.push_back(GetUInt16At(b, pos));
    pos += 4 + GetUInt16At(b, pos + 2);
  }
  return ids;
}

bool Has(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The fields are the row, the first column and one past the last column. The remaining word and
// two dwords are the same for every row built here, so Row(4, 2, 3) covers column 2 of row 4 only.
plat::TBytes Row(uint16_t row, uint16_t first, uint16_t lastPlus1) {
  plat::TBytes b;
  PutUInt16(b, row);
  PutUInt16(b, first);
  PutUInt16(b, lastPlus1);
  PutUInt16(b, 255);
  PutUInt32(b, 0);
  PutUInt32(b, 0x0F0100);
  return b;
}

// The double's bits are copied with memcpy and written low dword first, giving a 14-byte body:
// row, column, the fixed word 15, then the 8 value bytes.
plat::TBytes Number(uint16_t row, uint16_t col, double v) {
  plat::TBytes b;
  PutUInt16(b, row);
  PutUInt16(b, col);
  PutUInt16(b, 15);
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  PutUInt32(b, static_cast<uint32_t>(bits));
  PutUInt32(b, static_cast<uint32_t>(bits >> 32));
  return b;
}

TEST(SheetSection, WorksheetSavedAndReadAgainWritesTheSameBytes) {
  TStreamBuilder s;
  s.Record(0x0809, BofBody(TBOFRecord::kWorksheet))
      .Record(0x0055, Word(12))
      .Record(0x0208, Row(0, 0, 1))
      .Record(0x0208, Row(4, 2, 3))
      .Record(0x0203, Number(0, 0, 1.5))
      .Record(0x0203, Number(4, 2, -3))
      .Record(0x001C, {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 'x', 0})
      .Record(0x00E5, {1, 0, 0, 0, 1, 0, 0, 0, 2, 0})
      .Record(0x01BA, {3, 0, 0, 'A', 'b', 'c'})
      .Record(0x000A, {});
  TLoadedSheet first(s.Bytes);
  EXPECT_EQ(skWorksheet, first.Sheet->GetSheetKind());
  const plat::TBytes written = Save(*first.Sheet);
  const std::vector<int32_t> ids = Ids(written);
  // Must stop the test here, since front() and back() on an empty vector are undefined.
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(0x0809, ids.front());
  EXPECT_EQ(0x000A, ids.back());
  // Defaults a saved sheet always has.
  for (int32_t id : {0x0080, 0x0225, 0x00A1, 0x023E, 0x0200, 0x001C, 0x00E5, 0x01BA}) EXPECT_TRUE(Has(ids, id)) << id;
  EXPECT_EQ(2, std::count(ids.begin(), ids.end(), 0x0208));
  // DEFCOLWIDTH keeps its 12 characters.
  const plat::TBytes defColWidth = {0x55, 0x00, 0x02, 0x00, 0x0C, 0x00};
  EXPECT_NE(written.end(), std::search(written.begin(), written.end(), defColWidth.begin(), defColWidth.end()));
  // A number may be written back either as 0x0203 or as 0x027E, so only the total of the two ids
  // is checked.
  EXPECT_EQ(2, std::count(ids.begin(), ids.end(), 0x0203) + std::count(ids.begin(), ids.end(), 0x027E));

  // The first save adds default records, so it need not equal the input. A second load of that
  // output, however, must save exactly the same bytes.
  TLoadedSheet second(written);
  EXPECT_EQ(written, Save(*second.Sheet));
}

TEST(SheetSection, RangeSaveLeavesOutDrawingAndNotes) {
  TStreamBuilder s;
  s.Record(0x0809, BofBody(TBOFRecord::kWorksheet))
      .Record(0x0208, Row(0, 0, 1))
      .Record(0x0208, Row(9, 0, 1))
      .Record(0x0203, Number(0, 0, 1.5))
      .Record(0x0203, Number(9, 0, 2.5))
      .Record(0x001C, {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 'x', 0})
      .Record(0x000A, {});
  TLoadedSheet loaded(s.Bytes);
  // Create takes first row, first column, last row and last column, all inclusive. Rows 0 to 3
  // keep the number at (0,0) but not the one at (9,0).
  const std::vector<int32_t> ids = Ids(Save(*loaded.Sheet, TXlsCellRange::Create(0, 0, 3, 3)));
  EXPECT_FALSE(Has(ids, 0x001C));
  EXPECT_EQ(1, std::count(ids.begin(), ids.end(), 0x0203));
}

TEST(SheetSection, CutOffSheetIsMessage4) {
  TStreamBuilder s;
  // The stream ends right after a number record, with no EOF.
  s.Record(0x0809, BofBody(TBOFRecord::kWorksheet)).Record(0x0203, Number(0, 0, 1));
  EXPECT_EQ(4, XlsMessageOf([&] { TLoadedSheet loaded(s.Bytes); }));
  TStreamBuilder u;
  // Two BOFs are followed by a single EOF, which leaves the outer substream open.
  u.Record(0x0809, BofBody(0x0100)).Record(0x0809, BofBody(0x0020)).Record(0x000A, {});
  EXPECT_EQ(4, XlsMessageOf([&] { TLoadedSheet loaded(u.Bytes); }));
}

TEST(SheetSection, UnsupportedSheetKeepsEveryRecordNestedOnesIncluded) {
  TStreamBuilder s;
  // The nested BOF must be closed by the first EOF, not the outer one. Otherwise 0x1234 and the
  // final EOF would not be read, and the byte-for-byte comparisons would fail.
  s.Record(0x0809, BofBody(0x0006))
      .Record(0x0203, Number(0, 0, 1))
      .Record(0x0809, BofBody(TBOFRecord::kChart))
      .Record(0x1001, Word(0))
      .Record(0x000A, {})
      .Record(0x1234, {1, 2, 3})
      .Record(0x000A, {});
  TLoadedSheet loaded(s.Bytes);
  EXPECT_EQ(skUnsupported, loaded.Sheet->GetSheetKind());
  EXPECT_EQ(s.Bytes, Save(*loaded.Sheet));
  // A range save of this sheet still writes every record, the nested substream included.
  EXPECT_EQ(s.Bytes, Save(*loaded.Sheet, TXlsCellRange::Create(0, 0, 0, 0)));
}

TEST(SheetSection, ChartSheetSeriesAreaPrintSizeAndEmbeddedForm) {
  plat::TBytes dims;
  PutUInt32(dims, 0);
  PutUInt32(dims, 10);
  PutUInt16(dims, 0);
  PutUInt16(dims, 3);
  PutUInt16(dims, 0);
  TStreamBuilder s;
  s.Record(0x0809, BofBody(TBOFRecord::kChart))
      .Record(0x1001, Word(7))
      .Record(0x1002, plat::TBytes(16, 0))
      .Record(0x1033, {})
      .Record(0x1034, {})
      .Record(0x0200, dims)
      .Record(0x000A, {});
  TLoadedSheet loaded(s.Bytes);
  auto& chart = dynamic_cast<TDzvChart&>(*loaded.Sheet);
  EXPECT_EQ(skChart, chart.GetSheetKind());
  EXPECT_EQ(TXlsCellRange::Create(0, 0, 9, 2), chart.SeriesData.Range);
  EXPECT_EQ(3, chart.PageSetup.PrintSize);
  const plat::TBytes written = Save(chart);
  std::vector<int32_t> ids = Ids(written);
  EXPECT_TRUE(Has(ids, 0x0033));
  EXPECT_TRUE(Has(ids, 0x023E));
  // UNITS, the chart records and the series area come back as read.
  const plat::TBytes units = {0x01, 0x10, 0x02, 0x00, 0x07, 0x00};
  EXPECT_NE(written.end(), std::search(written.begin(), written.end(), units.begin(), units.end()));
  // Skips the 20-byte BOF record and the 6-byte UNITS record, then takes 28 bytes: 0x1002 (4 + 16)
  // plus the two empty records 0x1033 and 0x1034 (4 each).
  plat::TBytes chartRecords(s.Bytes.begin() + 20 + 6, s.Bytes.begin() + 20 + 6 + 20 + 4 + 4);
  EXPECT_NE(written.end(), std::search(written.begin(), written.end(), chartRecords.begin(), chartRecords.end()));
  TLoadedSheet again(written);
  EXPECT_EQ(written, Save(*again.Sheet));

  // Flipping Embedded on the loaded chart changes what it writes: the window record 0x023E and
  // 0x00A0 are no longer saved.
  chart.Embedded = true;
  ids = Ids(Save(chart));
  EXPECT_FALSE(Has(ids, 0x023E));
  EXPECT_FALSE(Has(ids, 0x00A0));
}

TEST(SheetSection, CopyHasANewIdentifierNoCodeNameAndIsNotSelected) {
  TStreamBuilder s;
  s.Record(0x0809, BofBody(TBOFRecord::kWorksheet))
      .Record(0x0208, Row(2, 1, 2))
      .Record(0x0203, Number(2, 1, 42.5))
      .Record(0x023E, {0xB6, 0x06, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
      .Record(0x01BA, {3, 0, 0, 'A', 'b', 'c'})
      .Record(0x000A, {});
  TLoadedSheet loaded(s.Bytes);
  // A fresh id is set so that the inequality below compares against a real value.
  loaded.Sheet->SheetId = NewSheetGuid();
  std::unique_ptr<TSheet> copy = loaded.Sheet->Clone(nullptr);
  EXPECT_FALSE(GuidEquals(copy->SheetId, loaded.Sheet->SheetId));
  EXPECT_EQ(nullptr, copy->CodeName);
  ASSERT_NE(nullptr, copy->Window.Window2);
  // The copy has both 0x0600 bits cleared, which the source had set.
  EXPECT_EQ(0, copy->Window.Window2->Options & 0x0600);
  // Everything else is the source's: the saves differ by the code name and
  // the window bits only.
  const plat::TBytes copied = Save(*copy);
  TLoadedSheet again(copied);
  EXPECT_EQ(copied, Save(*again.Sheet));
  const std::vector<int32_t> copiedIds = Ids(copied);
  EXPECT_EQ(1, std::count(copiedIds.begin(), copiedIds.end(), 0x0203));
  // The copy carries no code name, so no 0x01BA record is written.
  EXPECT_FALSE(Has(copiedIds, 0x01BA));

  // Unlike Clone, ClearSheet keeps the sheet id and the code name but drops the cells.
  std::unique_ptr<TSheet> cleared = loaded.Sheet->ClearSheet();
  EXPECT_TRUE(GuidEquals(cleared->SheetId, loaded.Sheet->SheetId));
  ASSERT_NE(nullptr, cleared->CodeName);
  const std::vector<int32_t> clearedIds = Ids(Save(*cleared));
  EXPECT_FALSE(Has(clearedIds, 0x0203));
}

TEST(SheetSection, MissingBofOrEofIsMessage29) {
  // A sheet that was never loaded, and built on null globals, has neither a BOF nor an EOF, so
  // sizing and saving both raise message 29.
  TWorkSheet sheet(nullptr);
  TSaveData save;
  TCollectingStream out;
  EXPECT_EQ(29, XlsMessageOf([&] { sheet.TotalSize(&save); }));
  EXPECT_EQ(29, XlsMessageOf([&] { sheet.SaveToStream(out, &save); }));
  TDzvUnsupportedSheet unsupported(nullptr);
  EXPECT_EQ(29, XlsMessageOf([&] { unsupported.SaveToStream(out, &save); }));
}

}  // namespace sheet_section_test
}  // namespace
}  // namespace dzv::biff8test
