// The records that open and close a substream and the fixed records of the
// globals: the version stamp every save carries, the BOF bodies the engine
// builds, the version that last saved a file, and the section sizes.

#include <gtest/gtest.h>

#include "engine/biff8/BaseSection.h"
#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/GlobalRecordSaver.h"
#include "engine/biff8/OptionRecords.h"
#include "engine/biff8/SheetGlobals.h"
#include "engine/biff8/SmallRecords.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/CellRange.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/PxlStream.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/SaveData.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {

using dzv::testing::XlsMessageOf;

// Saves one record at offset 0 and returns its raw bytes, header included, so expectations compare
// whole records.
plat::TBytes Written(TBaseRecord& record, TSaveData* saveData) {
  TCollectingStream out;
  record.SaveToStream(out, saveData, 0);
  return out.Bytes;
}

TEST(BOFRecord, LoadedBodyIsWrittenWithTheSavesStampKeepingTypeAndLastBytes) {
  // Build 8000 (0x1F40), last saved 2, a chart substream, reserved bytes AB CD.
  plat::TBytes body = {0x00, 0x06, 0x20, 0x00, 0x40, 0x1F, 0xCC, 0x07,
                       0x11, 0x22, 0x33, 0x44, 0x05, 0x02, 0xAB, 0xCD};
  TBOFRecord bof(TBOFRecord::kId, body);
  EXPECT_EQ(TBOFRecord::kChart, bof.BOFType());

  // The header and the first four body bytes are written as loaded, keeping the chart type; only
  // the ten stamp bytes after them depend on the save mode, and modes 0 and 2 write the same
  // stamp.
  const plat::TBytes header = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x20, 0x00};
  struct Case {
    int32_t mode;
    plat::TBytes stamp;
  } cases[] = {
      {0, {0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04}},
      {2, {0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04}},
      {1, {0x1C, 0x20, 0xCD, 0x07, 0xC9, 0xC0, 0x00, 0x00, 0x06, 0x03}},
  };
  for (const Case& c : cases) {
    TSaveData save;
    save.SaveMode = c.mode;
    plat::TBytes expected = header;
    expected.insert(expected.end(), c.stamp.begin(), c.stamp.end());
    expected.push_back(0xAB);
    expected.push_back(0xCD);
    // Each save writes header, stamp and the loaded trailing AB CD, and TotalSize must agree with
    // that length.
    EXPECT_EQ(expected, Written(bof, &save)) << c.mode;
    EXPECT_EQ(static_cast<int32_t>(expected.size()), bof.TotalSize());
  }
  // The body itself is untouched: a later save still reads the loaded values.
  EXPECT_EQ(body, bof.Data);

  TSaveData omit;
  // Setting the kSaveNoBof bit in SaveOptions makes the record write nothing at all.
  omit.SaveOptions = 1 << TBOFRecord::kSaveNoBof;
  EXPECT_TRUE(Written(bof, &omit).empty());
}

TEST(BOFRecord, OnlyBiff8VersionsAreRead) {
  plat::TBytes excel95 = {0x00, 0x05, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07};
  // A version word of 0x0500 is refused with message 16 through both constructors, and a body of
  // only two bytes with message 4.
  EXPECT_EQ(16, XlsMessageOf([&] { TBOFRecord(TBOFRecord::kId, excel95); }));
  std::unique_ptr<TContinueRecord> none;
  EXPECT_EQ(16, XlsMessageOf([&] { TBOFRecord(TBOFRecord::kId, excel95, none); }));
  EXPECT_EQ(4, XlsMessageOf([] { TBOFRecord(TBOFRecord::kId, plat::TBytes{0x00, 0x06}); }));
}

TEST(BOFRecord, LastSavedVersionFromByte13AndBuild) {
  struct Case {
    uint8_t lastSaved;
    uint16_t build;
    TSpreadsheetFormat expected;
  } cases[] = {
      {0, 8000, TSpreadsheetFormat::v2003},  {3, 8000, TSpreadsheetFormat::v2003},
      {4, 8000, TSpreadsheetFormat::v2007},  {5, 8000, TSpreadsheetFormat::v2019},
      {6, 8000, TSpreadsheetFormat::v2010},  {7, 8000, TSpreadsheetFormat::v2013},
      {8, 16729, TSpreadsheetFormat::v2016}, {8, 16730, TSpreadsheetFormat::v2019},
      {9, 100, TSpreadsheetFormat::v2019},
  };
  // Byte 13 picks the format: 0 and 3 give 2003, 6 and 7 give 2010 and 2013, 5 and 9 give 2019
  // whatever the build, and only 8 looks at the build, staying 2016 at 16729 and turning 2019 at
  // 16730.
  for (const Case& c : cases) {
    plat::TBytes body = {0x00, 0x06, 0x05, 0x00, 0, 0, 0xCD, 0x07, 0, 0, 0, 0, 6, c.lastSaved, 0, 0};
    // The build goes little-endian into bytes 4 and 5 of an otherwise fixed BIFF8 body.
    body[4] = static_cast<uint8_t>(c.build);
    body[5] = static_cast<uint8_t>(c.build >> 8);
    EXPECT_EQ(c.expected, TBOFRecord(TBOFRecord::kId, body).GetLastSavedVersion()) << int(c.lastSaved) << " " << c.build;
  }
}

// Bits 14-17 of the file history flags at offset 8.
int32_t HistoryVersionBits(const TBOFRecord& bof) { return static_cast<int32_t>((bof.GetUInt32(8) >> 14) & 0xF); }

TEST(BOFRecord, GlobalsBodiesFromTheTemplate) {
  const plat::TBytes tmpl = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};
  // First argument 4 with build -1 returns the template unchanged.
  EXPECT_EQ(tmpl, TBOFRecord::CreateGlobalsBOF(4, -1)->Data);

  // With first argument 6 the build decides: 14419 sets byte 13 and the history bits to 7, 14420
  // sets both to 8, which reads back as 2016; the build itself is stored at offset 4 either way.
  auto before = TBOFRecord::CreateGlobalsBOF(6, 14419);
  EXPECT_EQ(7, before->Data[13]);
  EXPECT_EQ(0x7, HistoryVersionBits(*before));
  EXPECT_EQ(14419, before->GetUInt16(4));
  auto after = TBOFRecord::CreateGlobalsBOF(6, 14420);
  EXPECT_EQ(8, after->Data[13]);
  EXPECT_EQ(0x8, HistoryVersionBits(*after));
  EXPECT_EQ(TSpreadsheetFormat::v2016, after->GetLastSavedVersion());

  // First argument 5 stores 6 at byte 13 and keeps the given build.
  auto v2010 = TBOFRecord::CreateGlobalsBOF(5, 4505);
  EXPECT_EQ(6, v2010->Data[13]);
  EXPECT_EQ(4505, v2010->GetUInt16(4));
}

TEST(BOFRecord, BodiesForSheetKindsAndLikeAnother) {
  EXPECT_EQ(TBOFRecord::kWorksheet, TBOFRecord::CreateWorksheetBOF()->BOFType());
  // Sheet kinds 0 to 4 map to these BOF types in order, kinds 0 and 2 sharing one.
  const uint16_t byKind[] = {0x0010, 0x0020, 0x0010, 0x0040, 0x0005};
  for (int kind = 0; kind < 5; ++kind) EXPECT_EQ(byKind[kind], TBOFRecord::CreateBOFForSheetKind(kind)->BOFType());

  plat::TBytes loaded = {0x00, 0x06, 0x05, 0x00, 0x40, 0x1F, 0xCC, 0x07, 0, 0, 0, 0, 6, 8, 0xAB, 0xCD};
  // A loaded globals body, with its own build and trailing bytes, is replaced by the template
  // globals body; changing its type word to 0x0040 gives the body of sheet kind 3 instead.
  EXPECT_EQ(TBOFRecord::CreateGlobalsBOF(4, -1)->Data, TBOFRecord::CreateBOFLike(TBOFRecord(TBOFRecord::kId, loaded))->Data);
  loaded[2] = 0x40;
  EXPECT_EQ(TBOFRecord::CreateBOFForSheetKind(3)->Data, TBOFRecord::CreateBOFLike(TBOFRecord(TBOFRecord::kId, loaded))->Data);
}

TEST(BOFRecord, PocketExcelFormOnlyForGlobalsAndWorksheets) {
  plat::TMemoryStream mem;
  TPxlStream pxl(mem);
  // The Pxl form of a worksheet BOF is these five bytes; a sheet of kind 1 has no Pxl form and
  // throws.
  TBOFRecord::CreateWorksheetBOF()->SaveToPxl(pxl, nullptr);
  const plat::TBytes expected = {0x09, 0x0F, 0x01, 0x10, 0x00};
  EXPECT_EQ(expected, mem.Bytes());
  EXPECT_THROW(TBOFRecord::CreateBOFForSheetKind(1)->SaveToPxl(pxl, nullptr), EDudoZovException);
}

TEST(BaseSection, SizeNeedsBothBofAndEof) {
  TBaseSection section;
  TSaveData save;
  // TotalSize raises message 29 while either the BOF or the EOF is missing.
  EXPECT_EQ(29, XlsMessageOf([&] { section.TotalSize(&save); }));
  section.SetBOF(TBOFRecord::CreateWorksheetBOF());
  EXPECT_EQ(29, XlsMessageOf([&] { section.TotalSize(&save); }));
  section.SetEOF(std::make_unique<TEOFRecord>());
  // A 16-byte BOF body plus an empty EOF, each with a 4-byte header, makes 24; an empty cell range
  // gives the same size.
  EXPECT_EQ(20 + 4, section.TotalSize(&save));
  EXPECT_EQ(24, section.TotalRangeSize(&save, TXlsCellRange{}));
  // A BOF taken later replaces the first.
  section.SetBOF(TBOFRecord::CreateGlobalsBOF(4, -1));
  EXPECT_EQ(TBOFRecord::kGlobals, section.Bof->BOFType());
}

TEST(GlobalRecordSaver, FixedRecords) {
  TCollectingStream out;
  TSaveData save;
  TGlobalRecordSaver saver(out, save);
  // With no loaded record a default country body is written; a loaded one is written with its own
  // body.
  saver.WriteCountry(nullptr);
  EXPECT_EQ((plat::TBytes{0x8C, 0x00, 0x04, 0x00, 0x01, 0x00, 0x01, 0x00}), out.Bytes);
  EXPECT_EQ(8, TGlobalRecordSaver::CountrySize(nullptr));

  out.Bytes.clear();
  TCountryRecord country(0x008C, plat::TBytes{0x01, 0x00, 0x31, 0x00});
  saver.WriteCountry(&country);
  EXPECT_EQ((plat::TBytes{0x8C, 0x00, 0x04, 0x00, 0x01, 0x00, 0x31, 0x00}), out.Bytes);

  out.Bytes.clear();
  // The template record is written as a bare header, DSF with a two-byte zero body, and a null
  // optional record adds nothing; TemplateSize is 4 when asked for and 0 otherwise.
  saver.WriteTemplate();
  saver.WriteDsf();
  saver.WriteOptionalRecord(nullptr);
  EXPECT_EQ((plat::TBytes{0x60, 0x00, 0x00, 0x00, 0x61, 0x01, 0x02, 0x00, 0x00, 0x00}), out.Bytes);
  EXPECT_EQ(4, TGlobalRecordSaver::TemplateSize(true));
  EXPECT_EQ(0, TGlobalRecordSaver::TemplateSize(false));
  EXPECT_EQ(6, TGlobalRecordSaver::DsfSize());
}

}  // namespace
}  // namespace dzv

namespace dzv {
namespace {

// Records of a writer's output as (id, body).
std::vector<std::pair<uint16_t, plat::TBytes>> RecordsOf(const plat::TBytes& bytes) {
  // Walks 4-byte headers of little-endian id and body size, stopping once fewer than four bytes
  // remain.
  std::vector<std::pair<uint16_t, plat::TBytes>> out;
  for (size_t pos = 0; pos + 4 <= bytes.size();) {
    const uint16_t id = static_cast<uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
    const size_t size = static_cast<size_t>(bytes[pos + 2] | (bytes[pos + 3] << 8));
    out.emplace_back(id, plat::TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(pos + 4 + size)));
    pos += 4 + size;
  }
  return out;
}

TEST(SheetGlobals, NewSheetWritesItsDefaultsInOrder) {
  TSheetGlobals globals;
  TCollectingStream out;
  // All four extra arguments are null, so only the block's own defaults are written, and TotalSize
  // must match the bytes written.
  globals.SaveToStream(out, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), globals.TotalSize(nullptr));
  const auto records = RecordsOf(out.Bytes);
  std::vector<uint16_t> ids;
  for (const auto& r : records) ids.push_back(r.first);
  // A new block writes exactly these six records in this order.
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x002A, 0x002B, 0x0082, 0x0080, 0x0225, 0x0081}));
  EXPECT_EQ(records[2].second, (plat::TBytes{0x01, 0x00}));  // GRIDSET 1
  EXPECT_EQ(records[4].second, (plat::TBytes{0x00, 0x00, 0xFF, 0x00}));  // 255 twips
  EXPECT_EQ(records[5].second, (plat::TBytes{0xC1, 0x04}));  // WSBOOL
}

TEST(SheetGlobals, OptionalRecordsAndBreaksAreSized) {
  TSheetGlobals globals;
  // The loaded record and the page breaks follow the six defaults, horizontal breaks before
  // vertical ones.
  globals.Lpr = std::make_unique<TLprRecord>(0x0098, plat::TBytes{});
  globals.HPageBreaks.InsertBreak(10, false);
  globals.HPageBreaks.InsertBreak(20, false);
  globals.VPageBreaks.InsertBreak(3, false);
  TCollectingStream out;
  globals.SaveToStream(out, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), globals.TotalSize(nullptr));
  std::vector<uint16_t> ids;
  for (const auto& r : RecordsOf(out.Bytes)) ids.push_back(r.first);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x002A, 0x002B, 0x0082, 0x0080, 0x0225, 0x0081, 0x0098, 0x001B, 0x001A}));
}

TEST(SheetGlobals, DefaultRowHeight) {
  TSheetGlobals globals;
  // Without a default-row-height record the height is 255; CompleteDefaults creates one that
  // SetHeight changes.
  EXPECT_EQ(255, globals.GetDefaultRowHeight());
  globals.CompleteDefaults();
  globals.DefaultRowHeight->SetHeight(300);
  EXPECT_EQ(300, globals.GetDefaultRowHeight());
  // Options 0x02 make the height read as 0.
  globals.DefaultRowHeight->SetOptions(0x02);
  EXPECT_EQ(0, globals.GetDefaultRowHeight());
  TSheetGlobals other;
  // Exchanging swaps the records, so this block, now without one, falls back to 255 and the other
  // takes the 0.
  globals.ExchangeDefaultRowHeight(other);
  EXPECT_EQ(255, globals.GetDefaultRowHeight());
  EXPECT_EQ(0, other.GetDefaultRowHeight());
}

TEST(SheetGlobals, DefaultRowHeightAdjustedToTheDefaultFont) {
  TWorkbookGlobals book(nullptr);
  book.CompleteLoad(true);
  TDzvFont arial = TDzvFont::Default();  // Arial 10, no style
  arial.Style = 0;
  book.Fonts.SetFont(0, arial);
  ASSERT_EQ(u"Arial", book.GetDefaultFont().Name);
  TSheetGlobals globals;
  globals.CompleteDefaults();
  globals.DefaultRowHeight->SetHeight(400);
  struct Case {
    int32_t options;
    bool adjust;
    int32_t expected;
  };
  // Arial 10 is 255 twips high; a custom height stays; hidden rows are 0.
  for (const Case& c : {Case{0, false, 400}, Case{0, true, 255}, Case{1, true, 400}, Case{2, true, 0},
                        Case{3, true, 0}}) {
    // Only options 0 with adjusting replace the custom 400 by the font's height; options 1 keep
    // 400, and options 2 and 3 give 0 either way.
    globals.DefaultRowHeight->SetOptions(c.options);
    EXPECT_EQ(c.expected, globals.GetDefaultRowHeight(book, c.adjust)) << c.options << " " << c.adjust;
  }
  globals.DefaultRowHeight->SetOptions(0);
  TDzvFont big = book.GetDefaultFont();
  big.Size20 = 480;
  book.Fonts.SetFont(0, big);
  // A 24-point font takes its height from ExcelMetrics::FontRowHeight, above 255, and a 3-point
  // font gives 120; with no record left the height is 255 even when adjusting.
  EXPECT_EQ(ExcelMetrics::FontRowHeight(big), globals.GetDefaultRowHeight(book, true));
  EXPECT_GT(globals.GetDefaultRowHeight(book, true), 255);
  TDzvFont tiny = big;
  tiny.Size20 = 60;  // 3 points: from the small-font table
  book.Fonts.SetFont(0, tiny);
  EXPECT_EQ(120, globals.GetDefaultRowHeight(book, true));
  globals.DefaultRowHeight.reset();
  EXPECT_EQ(255, globals.GetDefaultRowHeight(book, true));
}

TEST(SheetGlobals, CloneForCopiesEveryPartDeeply) {
  TSheetGlobals source;
  source.PrintHeaders = true;
  source.GridSet = false;
  source.Options.Dialog = true;
  source.CompleteDefaults();
  source.DefaultRowHeight->SetHeight(321);
  source.Guts->Recalc = true;
  source.Sync = std::make_unique<TSyncRecord>(1, 2);
  source.HPageBreaks.InsertBreak(10, false);
  source.VPageBreaks.InsertBreak(4, true);

  // Copies must own their records rather than share them, and the absent Lpr stays absent.
  const std::unique_ptr<TSheetGlobals> copy = source.CloneFor(nullptr);
  ASSERT_TRUE(copy->DefaultRowHeight && copy->Guts && copy->Sync);
  EXPECT_NE(source.DefaultRowHeight.get(), copy->DefaultRowHeight.get());
  EXPECT_NE(source.Sync.get(), copy->Sync.get());
  EXPECT_FALSE(copy->Lpr);
  EXPECT_TRUE(copy->PrintHeaders);
  EXPECT_FALSE(copy->GridSet);
  EXPECT_TRUE(copy->Options.Dialog);
  EXPECT_TRUE(copy->Guts->Recalc);
  EXPECT_EQ(321, copy->GetDefaultRowHeight());
  ASSERT_EQ(1, copy->HPageBreaks.Count());
  EXPECT_EQ(10, copy->HPageBreaks.Items(0).Position);
  ASSERT_EQ(1, copy->VPageBreaks.Count());
  EXPECT_TRUE(copy->VPageBreaks.Items(0).KeepPosition);

  // The copy writes what the source writes, and changing one leaves the other.
  TCollectingStream a, b;
  source.SaveToStream(a, nullptr, nullptr, nullptr, nullptr);
  copy->SaveToStream(b, nullptr, nullptr, nullptr, nullptr);
  // Both write the same bytes; then edits to the copy's height and breaks leave the source's 321
  // and single break.
  EXPECT_EQ(a.Bytes, b.Bytes);
  copy->DefaultRowHeight->SetHeight(500);
  copy->HPageBreaks.InsertBreak(30, false);
  EXPECT_EQ(321, source.GetDefaultRowHeight());
  EXPECT_EQ(1, source.HPageBreaks.Count());

  // Copying into a block that held breaks replaces them.
  source.CopyFrom(*copy, nullptr);
  // The two horizontal breaks and height 500 come from the copy, replacing the source's one break.
  EXPECT_EQ(2, source.HPageBreaks.Count());
  EXPECT_EQ(1, source.VPageBreaks.Count());
  EXPECT_EQ(500, source.GetDefaultRowHeight());
}

}  // namespace
}  // namespace dzv

namespace dzv {
namespace {

TEST(GlobalRecordSaver, RecalcIdByRecalculationVersion) {
  TCollectingStream out;
  TSaveData save;
  TGlobalRecordSaver saver(out, save);
  TRecalcIdRecord stored(0x01C1, plat::TBytes{0xC1, 0x01, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04});
  // Indexed by recalculation version; entries 0 and 1 go unread since those versions write nothing
  // or the stored record.
  const uint32_t builds[] = {0, 0, 179021, 114210, 125725, 145621, 152511, 171027, 179021};
  for (int32_t version = 0; version <= 8; ++version) {
    out.Bytes.clear();
    saver.WriteRecalcId(version, &stored);
    EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), TGlobalRecordSaver::RecalcIdSize(version, &stored)) << version;
    // Version 0 writes nothing, version 1 writes the loaded record unchanged, and versions 2 to 8
    // write a fresh 8-byte body ending in the build from the table; RecalcIdSize agrees in each
    // case.
    if (version == 0) {
      EXPECT_TRUE(out.Bytes.empty());
    } else if (version == 1) {
      EXPECT_EQ(Written(stored, &save), out.Bytes);
    } else {
      const uint32_t b = builds[version];
      EXPECT_EQ(out.Bytes, (plat::TBytes{0xC1, 0x01, 0x08, 0x00, 0xC1, 0x01, 0x00, 0x00, uint8_t(b), uint8_t(b >> 8),
                                         uint8_t(b >> 16), uint8_t(b >> 24)}))
          << version;
    }
  }
  out.Bytes.clear();
  // Version 1 with no stored record writes nothing and sizes 0.
  saver.WriteRecalcId(1, nullptr);
  EXPECT_TRUE(out.Bytes.empty());
  EXPECT_EQ(0, TGlobalRecordSaver::RecalcIdSize(1, nullptr));
  // Versions outside 0 to 8 raise core error 0 from both the writer and the size function.
  for (int32_t bad : {9, -1}) {
    EXPECT_EQ(0, dzv::testing::CoreErrorOf([&] { saver.WriteRecalcId(bad, nullptr); })) << bad;
    EXPECT_EQ(0, dzv::testing::CoreErrorOf([&] { TGlobalRecordSaver::RecalcIdSize(bad, nullptr); })) << bad;
  }
}

}  // namespace
}  // namespace dzv
