// The small workbook and sheet records: palette completion and errors,
// SHEETEXT, outline gutters, tab ids, sheet names, WSBOOL, the calculation
// records, and BOUNDSHEET's unencrypted stream position.

#include <gtest/gtest.h>

#include "engine/biff8/BoundSheets.h"
#include "engine/biff8/CalcOptions.h"
#include "engine/biff8/OptionRecords.h"
#include "engine/biff8/PaletteRecord.h"
#include "engine/biff8/SmallRecords.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/RecordTestHelpers.h"

namespace dzv {
namespace {

using dzv::testing::CoreErrorOf;
using dzv::testing::XlsMessageOf;

TEST(PaletteRecord, SixteenColoursAreCompletedFromTheDefaults) {
  // The body is a count word of 16 followed by 16 four-byte entries, each with i + 1 in its first
  // (red) byte.
  plat::TBytes body(2 + 16 * 4, 0);
  BytesSetUInt16(body, 0, 16);
  for (int i = 0; i < 16; ++i) body[static_cast<size_t>(2 + 4 * i)] = static_cast<uint8_t>(i + 1);
  TPaletteRecord palette(TPaletteRecord::kId, body);
  // The palette always grows to 56 entries: 2 + 56 × 4 = 226 bytes, and the count word reads 56.
  EXPECT_EQ(226, palette.DataSize());
  EXPECT_EQ(56, palette.GetUInt16(0));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(TUIColor::FromRgb(uint8_t(i + 1), 0, 0), palette.GetColor(i));
  const TPaletteRecord& d = TPaletteRecord::Default();
  for (int i = 16; i < 56; ++i) EXPECT_EQ(d.GetRawColor(i), palette.GetRawColor(i)) << i;
  // Indexes 24, 40, 55 and 63 of BIFF8 are entries 16, 32, 47 and 55.
  EXPECT_EQ(TUIColor::FromRgb(0x99, 0x99, 0xFF), palette.GetColor(16));
  EXPECT_EQ(TUIColor::FromRgb(0x00, 0xCC, 0xFF), palette.GetColor(32));
  EXPECT_EQ(TUIColor::FromRgb(0x96, 0x96, 0x96), palette.GetColor(47));
  EXPECT_EQ(TUIColor::FromRgb(0x33, 0x33, 0x33), palette.GetColor(55));
  // The first 16 entries differ from the defaults, so the palette is no longer the default one.
  EXPECT_FALSE(palette.IsDefault());
}

TEST(PaletteRecord, IndexErrorsAndColourIndex) {
  auto palette = TPaletteRecord::CreateDefault();
  EXPECT_TRUE(palette->IsDefault());
  // The valid indexes are 0 to 55. An out-of-range set raises message 1, while the getters below
  // raise 31.
  EXPECT_EQ(1, XlsMessageOf([&] { palette->SetColor(56, TUIColor::FromRgb(1, 2, 3)); }));
  EXPECT_EQ(31, XlsMessageOf([&] { palette->GetColor(-1); }));
  EXPECT_EQ(31, XlsMessageOf([&] { palette->GetLabColor(56); }));
  const TUIColor odd = TUIColor::FromRgb(1, 2, 3);
  EXPECT_FALSE(palette->ContainsColor(odd));
  palette->SetColor(0, odd);
  EXPECT_TRUE(palette->ContainsColor(odd));
  // Black was entry 0 only; white stays.
  EXPECT_FALSE(palette->ContainsColor(TUIColor::FromRgb(0, 0, 0)));
  EXPECT_TRUE(palette->ContainsColor(TUIColor::FromRgb(255, 255, 255)));
  // One SetColor call counts as one change.
  EXPECT_EQ(1u, palette->ChangeCount());
  // The copy holds its own colours, so resetting entry 0 of the source afterwards leaves the
  // copy's entry 0 as odd.
  auto copy = CloneRecordAs(*palette, nullptr);
  palette->SetColor(0, TUIColor::FromRgb(0, 0, 0));
  EXPECT_TRUE(copy->ContainsColor(odd));
  EXPECT_EQ(odd, copy->GetColor(0));
  EXPECT_EQ(TUIColor::FromRgb(0, 0, 0), palette->GetColor(0));
}

TEST(SheetExtRecord, ShortBodyReadsCalculatedAndWritesFortyBytes) {
  // The 20-byte body ends right after the colour index at offset 16, so it holds no flags word.
  plat::TBytes body(20, 0);
  BytesSetUInt16(body, 0, 0x0862);
  BytesSetUInt32(body, 16, 10);  // red
  auto record = TSheetExtRecord::Create(body);
  // A body with no flags word reads with CondFmtCalc set.
  EXPECT_TRUE(record->CondFmtCalc);
  EXPECT_FALSE(record->NotPublished);
  EXPECT_EQ(TColorType::Indexed, record->TabColor.ColorType);
  const plat::TBytes written = WrittenBody(*record);
  ASSERT_EQ(40u, written.size());
  EXPECT_EQ(10u, BytesGetUInt32(written, 16));
  // The dword at 20 holds the index in its low bits, with 0x80 for CondFmtCalc; the next test
  // shows 0x100 for NotPublished.
  EXPECT_EQ(10u | 0x80u, BytesGetUInt32(written, 20));
  // At 24 the colour type is stored: 1 for indexed here, and 2 for RGB in the next test.
  EXPECT_EQ(1u, BytesGetUInt32(written, 24));
  EXPECT_EQ(10u, BytesGetUInt32(written, 28));
  // Read back: the extended colour and the flags.
  auto again = TSheetExtRecord::Create(written);
  EXPECT_TRUE(again->CondFmtCalc);
  EXPECT_EQ(TColorType::Indexed, again->TabColor.ColorType);
  EXPECT_EQ(10, again->TabColor.GetBiff8Index(nullptr, 0));
}

TEST(SheetExtRecord, ExtendedRgbColourAndFlags) {
  TSheetExtRecord record(TExcelColor::FromArgbTint(0xFF123456, 0.25));
  record.CondFmtCalc = false;
  record.NotPublished = true;
  const plat::TBytes written = WrittenBody(record);
  // No workbook: no nearest palette entry, plain index 127.
  EXPECT_EQ(127u, BytesGetUInt32(written, 16));
  EXPECT_EQ(127u | 0x100u, BytesGetUInt32(written, 20));
  EXPECT_EQ(2u, BytesGetUInt32(written, 24));
  // The RGB value 0x123456 is stored as the bytes 12 34 56 FF, read back as the little-endian
  // dword 0xFF563412.
  EXPECT_EQ(0xFF563412u, BytesGetUInt32(written, 28));
  auto back = TSheetExtRecord::Create(written);
  EXPECT_FALSE(back->CondFmtCalc);
  EXPECT_TRUE(back->NotPublished);
  ASSERT_EQ(TColorType::RGB, back->TabColor.ColorType);
  EXPECT_EQ(TUIColor::FromRgb(0x12, 0x34, 0x56), back->TabColor.GetRGB());
  EXPECT_DOUBLE_EQ(0.25, back->TabColor.Tint);
}

TEST(OptionRecords, GutsLevels) {
  struct Case {
    int level, gutter, word;
  };
  // From the cases, the gutter is 29 + 12 × level for levels 1 to 7 (1→41, 3→65, 7→113), and the
  // stored level word is level + 1. Level 9 is clamped to 7, and -2 gives the same as 0.
  for (const Case c : {Case{3, 65, 4}, Case{9, 113, 8}, Case{0, 0, 0}, Case{1, 41, 2}, Case{7, 113, 8}, Case{-2, 0, 0}}) {
    TGutsRecord guts;
    guts.SetRowLevel(c.level);
    guts.SetColLevel(c.level);
    EXPECT_EQ(c.gutter, guts.GetUInt16(0)) << c.level;
    EXPECT_EQ(c.word, guts.GetRowLevel()) << c.level;
    EXPECT_EQ(c.gutter, guts.GetUInt16(2)) << c.level;
    EXPECT_EQ(c.word, guts.GetColLevel()) << c.level;
  }
}

TEST(OptionRecords, WsBool) {
  const TSheetOptions bit11 = WsBoolFromBytes({0x00, 0x08});
  EXPECT_TRUE(bit11.DisplayGuts);
  // DisplayGuts is read from bit 11 but written back as 0x0400.
  EXPECT_EQ(0x0400, WsBoolWord(bit11));
  TSheetOptions fresh;
  SetDefaultSheetOptions(fresh);
  EXPECT_EQ(0x04C1, WsBoolWord(fresh));
  TCollectingStream out;
  WriteWsBool(out, fresh);
  EXPECT_EQ((plat::TBytes{0x81, 0x00, 0x02, 0x00, 0xC1, 0x04}), out.Bytes);
  // Bits 1-3 and 9 are not kept; every kept bit comes back.
  EXPECT_EQ(0xF5F1, WsBoolWord(WsBoolFromBytes({0xFF, 0xFF})));
  // A body shorter than two bytes throws ERangeError.
  EXPECT_THROW(WsBoolFromBytes({0x01}), plat::ERangeError);
}

TEST(OptionRecords, DefaultsAndAccessors) {
  EXPECT_EQ((plat::TBytes{0x00, 0x00, 0xFF, 0x00}), TDefaultRowHeightRecord().Data);

  TMTRSettingsRecord mtr;
  // -1 is the default; 2000 is clamped to 1024; 0 is kept.
  EXPECT_EQ(-1, mtr.GetThreadCount());
  mtr.SetThreadCount(2000);
  EXPECT_EQ(1024, mtr.GetThreadCount());
  mtr.SetThreadCount(4);
  EXPECT_EQ(4, mtr.GetThreadCount());
  mtr.SetThreadCount(0);
  EXPECT_EQ(0, mtr.GetThreadCount());
  plat::TBytes read = TFrtFlagRecord::NewBody(0x089A, std::array<uint32_t, 3>{1, 1, 0});
  TMTRSettingsRecord fromFile(0x089A, read);
  EXPECT_EQ(1, fromFile.GetThreadCount());

  TBookBoolRecord book;
  book.SetUpdateLinks(2);
  const plat::TBytes before = book.Data;
  book.SetUpdateLinks(3);
  // An update-links value of 3 leaves the body untouched, so the value 2 set before it stays in
  // place.
  EXPECT_EQ(before, book.Data);
  EXPECT_EQ(2, book.GetUpdateLinks());
  EXPECT_TRUE(book.GetSaveExternalLinkValues());
  book.SetSaveExternalLinkValues(false);
  EXPECT_FALSE(book.GetSaveExternalLinkValues());

  TCompressPicturesRecord pictures;
  EXPECT_EQ(16, pictures.DataSize());
  EXPECT_EQ(1, pictures.Data[15]);
  EXPECT_FALSE(pictures.GetFlag());
  TCompat12Record compat;
  EXPECT_FALSE(compat.GetFlag());

  auto sync = TSyncRecord::Create({10, 0, 2, 0});
  TCollectingStream out;
  sync->SaveToStream(out, nullptr, 0);
  EXPECT_EQ((plat::TBytes{0x97, 0x00, 0x04, 0x00, 10, 0, 2, 0}), out.Bytes);

  for (int id : {0x00CD, 0x00DC, 0x01AD, 0x0802, 0x0807, 0x080A, 0x0864, 0x0895}) EXPECT_TRUE(IsQueryTableRecordId(id));
  for (int id : {0x0801, 0x0808, 0x00B0, 0x0896}) EXPECT_FALSE(IsQueryTableRecordId(id));

  TRecalcIdRecord recalc(0x01C1, plat::TBytes{0xC1, 0x01});
  // A 2-byte body reads build 0 and is widened to 8 bytes once a build is set.
  EXPECT_EQ(0u, recalc.GetBuild());
  recalc.SetBuild(179021);
  EXPECT_EQ(8, recalc.DataSize());
  EXPECT_EQ(179021u, recalc.GetBuild());

  TBookExtRecord ext;
  EXPECT_EQ(22, ext.DataSize());
  EXPECT_TRUE(ext.GetConditionalOption(0, 1));
  TBookExtRecord shortExt(0x0863, plat::TBytes(21, 0));
  // On a 21-byte body the set has no effect, so the option still reads false.
  shortExt.SetConditionalOption(1, 1, true);
  EXPECT_FALSE(shortExt.GetConditionalOption(1, 1));
}

TEST(CalcOptions, NewWorkbookRecordsInOrder) {
  TCalcOptions options;
  TCollectingStream out;
  options.SaveToStream(out);
  // The expected bytes are six records, 0x0D, 0x0C, 0x0F, 0x11, 0x10 and 0x5F, in that order. Five
  // have 2-byte bodies and one has an 8-byte body: 5 × 6 + 12 = 42 bytes.
  ASSERT_EQ(static_cast<size_t>(TCalcOptions::TotalSize()), out.Bytes.size());
  const plat::TBytes expected{0x0D, 0, 2, 0, 1, 0,  0x0C, 0, 2, 0, 100, 0, 0x0F, 0, 2, 0, 1, 0,
                              0x11, 0, 2, 0, 0, 0,  0x10, 0, 8, 0, 0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F,
                              0x5F, 0, 2, 0, 1, 0};
  EXPECT_EQ(expected, out.Bytes);

  TDConn dconn;
  dconn.Records.Add(std::make_unique<TDConRefRecord>(0x0051, plat::TBytes{1, 2, 3}));
  TCollectingStream none;
  // Even with a record in its list, TDConn writes nothing and reports size 0.
  dconn.SaveToStream(none, nullptr);
  EXPECT_TRUE(none.Bytes.empty());
  EXPECT_EQ(0, dconn.TotalSize());

  TScenarios scenarios;
  scenarios.Scenarios.Add(std::make_unique<TScenarioRecord>(0x00AF, plat::TBytes{9}));
  TCollectingStream alone;
  scenarios.SaveToStream(alone, nullptr);
  // The scenario record is written alone, with nothing around it: a 4-byte header plus 1 body
  // byte, for 5 bytes in total.
  EXPECT_EQ((plat::TBytes{0xAF, 0, 1, 0, 9}), alone.Bytes);
  EXPECT_EQ(5, scenarios.TotalSize());
}

TEST(BoundSheets, MakeValidSheetName) {
  // Each case shows a mapping: ':' becomes '.', '/', '\\', '?', '[', ']' and a trailing apostrophe
  // become '_', an empty name becomes one space, and long names are cut to 31 characters.
  EXPECT_EQ(u"a.b_c", MakeValidSheetName(u"a:b/c"));
  EXPECT_EQ(u" ", MakeValidSheetName(u""));
  EXPECT_EQ(u"O'Brien_", MakeValidSheetName(u"O'Brien'"));
  EXPECT_EQ(u"_x_y_z_", MakeValidSheetName(u"\\x?y[z]"));
  EXPECT_EQ(plat::UString(31, u'q'), MakeValidSheetName(plat::UString(40, u'q')));
}

TEST(BoundSheets, TabIds) {
  TBoundSheetList list;
  for (const char16_t* name : {u"A", u"B", u"C"}) list.Add(TBoundSheetRecord::Create(0, name, 0));
  // With no tab ids loaded, the list writes no TABID record, and TabId answers position + 1.
  EXPECT_EQ(0, list.TabIdSize());
  EXPECT_EQ(3u, list.TabId(2));

  TTabIdRecord zero(0x013D, plat::TBytes{1, 0, 2, 0, 0, 0, 5, 0});
  // A body containing a zero id is rejected as a whole, leaving the list empty.
  list.LoadTabIds(zero);
  EXPECT_TRUE(list.TabIds().empty());

  TTabIdRecord ids(0x013D, plat::TBytes{1, 0, 2, 0, 3, 0});
  list.LoadTabIds(ids);
  // 4 header bytes plus 3 two-byte ids make 10 bytes.
  EXPECT_EQ(10, list.TabIdSize());
  // The inserted sheet gets id 4, one above the highest, at its position. Its name, Sheet4, is
  // found again regardless of case.
  list.InsertSheet(1, 0, u"Sheet");
  EXPECT_EQ((std::vector<uint32_t>{1, 4, 2, 3}), list.TabIds());
  EXPECT_EQ(4u, list.HighestTabId());
  EXPECT_EQ(u"Sheet4", list.Sheet(1)->GetName());
  EXPECT_EQ(1, list.SheetNames.IndexOf(u"sheet4"));
  EXPECT_EQ(2, list.SheetNames.IndexOf(u"B"));
  list.DeleteSheet(0);
  // Deleting position 0 removes id 1 and moves every later name down by one.
  EXPECT_EQ((std::vector<uint32_t>{4, 2, 3}), list.TabIds());
  EXPECT_EQ(0, list.SheetNames.IndexOf(u"Sheet4"));
  EXPECT_EQ(2, list.SheetNames.IndexOf(u"c"));
  TCollectingStream out;
  list.SaveTabIds(out);
  EXPECT_EQ((plat::TBytes{0x3D, 0x01, 6, 0, 4, 0, 2, 0, 3, 0}), out.Bytes);

  // Position 5 of three sheets and position -1 both raise message 34.
  EXPECT_EQ(34, XlsMessageOf([&] { list.SheetRecordSize(5); }));
  TCollectingStream unused;
  EXPECT_EQ(34, XlsMessageOf([&] { list.SaveSheetRecord(unused, nullptr, -1); }));
}

TEST(BoundSheets, TooManyTabIdsWriteNoRecord) {
  TBoundSheetList list;
  plat::TBytes body;
  // Ids 1 to 4113 need 8226 body bytes, two more than the 8224 that 4112 ids take.
  for (int i = 0; i < 4113; ++i) {
    list.Add(TBoundSheetRecord::Create(0, u"S" + plat::IntToStr(i), 0));
    body.push_back(static_cast<uint8_t>((i + 1) & 0xFF));
    body.push_back(static_cast<uint8_t>((i + 1) >> 8));
  }
  list.LoadTabIds(TTabIdRecord(0x013D, body));
  EXPECT_EQ(4113u, list.TabIds().size());
  EXPECT_EQ(0, list.TabIdSize());
  TCollectingStream out;
  list.SaveTabIds(out);
  EXPECT_TRUE(out.Bytes.empty());
}

TEST(BoundSheets, SheetNameList) {
  TBoundSheetList list;
  list.Add(TBoundSheetRecord::Create(0, u"SHEET1", 0));
  // Names are compared without regard to case, so Sheet1 duplicates SHEET1.
  EXPECT_EQ(35, XlsMessageOf([&] { list.Add(TBoundSheetRecord::Create(0, u"Sheet1", 0)); }));
  // A sheet may be renamed to its own name in a different case.
  list.Rename(0, u"Sheet1");
  EXPECT_EQ(u"Sheet1", list.Sheet(0)->GetName());
  list.Add(TBoundSheetRecord::Create(0, u"Other", 0));
  list.Add(TBoundSheetRecord::Create(0, u"Third", 0));
  EXPECT_EQ(35, XlsMessageOf([&] { list.Rename(1, u"THIRD"); }));
  // GetIndex raises core error 9 for an unknown name, whereas IndexOf returns -1.
  EXPECT_EQ(9, CoreErrorOf([&] { list.SheetNames.GetIndex(u"missing"); }));
  // Names 1..3 are Sheet1, Other, Third: Sheet4 first, then Sheet5.
  list.InsertSheet(3, 0, u"Sheet");
  EXPECT_EQ(u"Sheet4", list.Sheet(3)->GetName());
  list.InsertSheet(4, 0, u"Sheet");
  EXPECT_EQ(u"Sheet5", list.Sheet(4)->GetName());
  // Deleting position 1 of five moves the later names down.
  list.DeleteSheet(1);
  EXPECT_EQ(1, list.SheetNames.GetIndex(u"third"));
  EXPECT_EQ(2, list.SheetNames.GetIndex(u"SHEET4"));
  EXPECT_EQ(-1, list.SheetNames.IndexOf(u"Other"));
}

// Encrypts (complements) what it is given unless it is written raw.
class TComplementingStream final : public IDataStream {
 public:
  TCollectingStream Out;
  void WriteRecordHeader(uint16_t id, uint16_t size) override { Out.WriteRecordHeader(id, size); }
  void WriteRow(int32_t) override {}
  void WriteCol(int32_t) override {}
  void WriteColByte(int32_t) override {}
  // Every value write is bitwise-complemented. Record headers and the raw writes go to Out
  // unchanged, so the output shows which bytes were sent raw.
  void WriteByte(uint8_t v) override { Out.WriteByte(static_cast<uint8_t>(~v)); }
  void WriteUInt16(uint16_t v) override { Out.WriteUInt16(static_cast<uint16_t>(~v)); }
  void WriteUInt32(uint32_t v) override { Out.WriteUInt32(~v); }
  void WriteInt32(int32_t v) override { WriteUInt32(static_cast<uint32_t>(v)); }
  void WriteBuffer(const void* buffer, int32_t count) override {
    for (int32_t i = 0; i < count; ++i) WriteByte(static_cast<const uint8_t*>(buffer)[i]);
  }
  void WriteBytes(const plat::TBytes& bytes, int32_t count) override { WriteBuffer(bytes.data(), count); }
  void WriteBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) override {
    WriteBuffer(bytes.data() + offset, count);
  }
  void WriteRawBytes(const plat::TBytes& bytes, int32_t count) override { Out.WriteBytes(bytes, count); }
  void WriteRawBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) override {
    Out.WriteBytesRange(bytes, offset, count);
  }
  int64_t GetPosition() override { return Out.GetPosition(); }
  plat::UString GetFileName() override { return u""; }
  TEncryptionData& GetEncryptionData() override { return Out.GetEncryptionData(); }
};

TEST(BoundSheets, RecordFieldsAndUnencryptedPosition) {
  auto record = TBoundSheetRecord::Create(0x0201, u"Chart", 0x12345678);
  EXPECT_EQ(0x0201, record->GetOptions());
  // The low byte 0x01 of the options gives visibility 1, and the high byte 0x02 gives sheet type
  // 2.
  EXPECT_EQ(1, record->GetVisibility());
  EXPECT_EQ(2, record->GetSheetType());
  EXPECT_EQ(u"Chart", record->GetName());
  record->SetName(u"A longer name");
  // Renaming changes the record size but keeps the stream position and the options.
  EXPECT_EQ(0x12345678u, record->GetStreamPosition());
  EXPECT_EQ(0x0201, record->GetOptions());
  EXPECT_EQ(u"A longer name", record->GetName());
  // A 256-character name raises message 15.
  EXPECT_EQ(15, XlsMessageOf([] { TBoundSheetRecord::Create(0, plat::UString(256, u'x'), 0); }));

  TComplementingStream out;
  record->SaveToStream(out, nullptr, 0);
  const plat::TBytes& b = out.Out.Bytes;
  ASSERT_EQ(static_cast<size_t>(record->TotalSize()), b.size());
  EXPECT_EQ((plat::TBytes{0x85, 0, static_cast<uint8_t>(record->DataSize()), 0, 0x78, 0x56, 0x34, 0x12}),
            plat::TBytes(b.begin(), b.begin() + 8));
  // The options' low byte that follows is written through the complementing path.
  EXPECT_EQ(static_cast<uint8_t>(~0x01), b[8]);
}

}  // namespace
}  // namespace dzv
