// Text box data (TXO): the records written for a text, its runs and
// widths, the alignment values, a box linked to a cell, and LibreOffice's
// sheet drawings with their OBJ and TXO records written back byte for byte.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/FontRecord.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/SaveData.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv::drawing_test {
namespace {

struct TWritten {
  int32_t Id;
  TBytes Body;
};

// Reads each 4-byte header (little-endian id, then body size) and takes that many bytes as the
// body; for example B6 01 12 00 gives id 0x01B6 with an 18-byte body. The loop stops when fewer
// than 4 bytes remain.
std::vector<TWritten> Split(const TBytes& bytes) {
  std::vector<TWritten> out;
  for (size_t pos = 0; pos + 4 <= bytes.size();) {
    const size_t size = bytes[pos + 2] | bytes[pos + 3] << 8;
    const auto body = bytes.begin() + static_cast<long>(pos + 4);
    out.push_back({bytes[pos] | bytes[pos + 1] << 8, TBytes(body, body + static_cast<long>(size))});
    pos += 4 + size;
  }
  return out;
}

std::vector<TWritten> Write(TTXO& txo, IWorkbookApi* workbook) {
  TCollectingStream out;
  txo.SaveWith(out, workbook, nullptr);
  // The size the TXO reports for itself must match the bytes it actually wrote.
  EXPECT_EQ(static_cast<size_t>(txo.TotalSize()), out.Bytes.size());
  return Split(out.Bytes);
}

int32_t Word(const TBytes& b, size_t pos) { return b[pos] | b[pos + 1] << 8; }

// The default options word 0x0212 decodes, as the alignment test reads it, to horizontal bits 1,
// vertical bits 1 and the lock bit 0x200; offset 10 holds the character count and offset 12 the
// byte count of the runs.
TEST(TextBox, AbcIsWrittenWithItsTextAndTwoRuns) {
  TCellWorkbook book;
  TTXO txo;
  txo.Text = TRichString(u"abc");
  const auto records = Write(txo, &book);
  // The three records are the TXO, a CONTINUE record with the text, and a CONTINUE record with the
  // runs.
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ(kTxoRecordId, records[0].Id);
  ASSERT_EQ(18u, records[0].Body.size());
  EXPECT_EQ(0x0212, Word(records[0].Body, 0));
  EXPECT_EQ(3, Word(records[0].Body, 10));
  EXPECT_EQ(16, Word(records[0].Body, 12));
  EXPECT_EQ(0, Word(records[0].Body, 16));
  EXPECT_EQ(0x3C, records[1].Id);
  // A leading flag of 0 means one byte per character.
  EXPECT_EQ((TBytes{0x00, 0x61, 0x62, 0x63}), records[1].Body);
  // Each run takes 8 bytes: character position, font index and 4 zero bytes. Plain text gets a run
  // at 0 with font 0 and a closing run at 3, the text length.
  EXPECT_EQ((TBytes{0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}), records[2].Body);

  // Runs keep their fonts; a run at the end of the text is the closing one.
  TDzvFont bold = TDzvFont::Default();
  bold.Size20 = 400;
  txo.Text = TRichString::CreateWithRuns(u"abc", {TRTFRun::Create(1, bold), TRTFRun::Create(3, bold)});
  const auto runs = Write(txo, &book)[2].Body;
  // 24 bytes make three runs: one added at position 0, the run at 1, and the run at 3, which
  // serves as the closing run, so no fourth run is added.
  ASSERT_EQ(24u, runs.size());
  EXPECT_EQ(1, Word(runs, 8));
  // The font index is whatever the workbook gives for the font, so both runs share one index.
  EXPECT_EQ(book.AddFont(bold), Word(runs, 10));
  EXPECT_EQ(3, Word(runs, 16));
  EXPECT_EQ(book.AddFont(bold), Word(runs, 18));
}

TEST(TextBox, LongAndWideTextsSplitIntoContinueRecords) {
  TTXO txo;
  txo.Text = TRichString(plat::UString(10000, u'x'));
  auto records = Write(txo, nullptr);
  ASSERT_EQ(4u, records.size());
  // A record body holds at most 8224 bytes. The text is split as 1 flag byte plus 8222 characters,
  // then 1 flag byte plus the remaining 1778 characters; every piece repeats its flag.
  EXPECT_EQ(8223u, records[1].Body.size());
  EXPECT_EQ(1779u, records[2].Body.size());
  EXPECT_EQ(0, records[2].Body[0]);

  txo.Text = TRichString(u"a\u20ACb");
  records = Write(txo, nullptr);
  // The euro sign forces flag 1, so every character is written as UTF-16LE, including "a" and "b".
  EXPECT_EQ((TBytes{0x01, 0x61, 0x00, 0xAC, 0x20, 0x62, 0x00}), records[1].Body);
  txo.Text = TRichString(plat::UString(5000, u'\u0416'));
  records = Write(txo, nullptr);
  EXPECT_EQ(8223u, records[1].Body.size());
  // Wide characters fit 4111 to a record (1 + 2*4111 = 8223), leaving 889 for the second record.
  EXPECT_EQ(1u + 2 * (5000 - 4111), records[2].Body.size());

  // Runs beyond one record's 1,028 entries go on in the next one.
  TRTFRunArray many;
  TDzvFont f = TDzvFont::Default();
  for (int32_t i = 0; i < 1500; ++i) {
    f.Size20 = 200 + (i % 2) * 20;
    many.push_back(TRTFRun::Create(i, f));
  }
  TCellWorkbook book;
  txo.Text = TRichString::CreateWithRuns(plat::UString(1500, u'r'), many);
  records = Write(txo, &book);
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ(8u * 1028, records[2].Body.size());
  // The 1500 runs plus the closing run at position 1500 make 1501; the last record holds the
  // remaining 473.
  EXPECT_EQ(8u * (1501 - 1028), records[3].Body.size());
  // The run byte count in the TXO covers the runs of every record: 8 * 1501 = 12008.
  EXPECT_EQ(8 * 1501, Word(records[0].Body, 12));
  for (const auto& r : records) EXPECT_LE(r.Body.size(), 8224u);

  // Read back: the same text and runs.
  auto body = std::make_unique<TxBaseRecord>(records[0].Id, records[0].Body);
  TxBaseRecord* tail = body.get();
  for (size_t i = 1; i < records.size(); ++i) {
    tail->AddContinue(std::make_unique<TContinueRecord>(0x3C, records[i].Body));
    tail = tail->Continue.get();
  }
  TTXO back;
  back.Load(std::move(body), [&](int32_t i) { return book.GetFont(i); }, nullptr, nullptr);
  EXPECT_EQ(txo.Text, back.Text);
  EXPECT_EQ(nullptr, back.TrailingRecords);
}

TEST(TextBox, ContinueRecordsAfterTheRunsStayAsTrailingRecords) {
  TTXO txo;
  txo.Text = TRichString(u"ab");
  const auto records = Write(txo, nullptr);
  auto body = std::make_unique<TxBaseRecord>(records[0].Id, records[0].Body);
  body->AddContinue(std::make_unique<TContinueRecord>(0x3C, records[1].Body));
  body->Continue->AddContinue(std::make_unique<TContinueRecord>(0x3C, records[2].Body));
  // A CONTINUE record that comes after the runs is kept untouched as a trailing record rather than
  // read as text.
  body->Continue->Continue->AddContinue(std::make_unique<TContinueRecord>(0x3C, TBytes{0x0F, 0, 2, 0xF0}));
  TTXO back;
  back.Load(std::move(body), [](int32_t) { return TDzvFont::Default(); }, nullptr, nullptr);
  EXPECT_EQ(u"ab", back.Text.GetValue());
  ASSERT_NE(nullptr, back.TrailingRecords);
  EXPECT_EQ((TBytes{0x0F, 0, 2, 0xF0}), back.TrailingRecords->Data);
}

TEST(TextBox, AlignmentAndRotationValues) {
  TTXO txo;
  EXPECT_EQ(1, txo.GetHAlignment());
  EXPECT_EQ(0, txo.GetVAlignment());
  EXPECT_TRUE(txo.GetLockText());
  EXPECT_EQ(0, txo.GetTextRotation());
  struct Case {
    int32_t Api, Bits;
  };
  // Each setter value is stored as bits 1-3 of Options. API value 4 is stored as 1, the same as
  // value 1, and reads back as 1.
  for (const Case& c : {Case{2, 2}, Case{3, 3}, Case{5, 4}, Case{7, 7}, Case{4, 1}}) {
    txo.SetHAlignment(c.Api);
    EXPECT_EQ(c.Bits, (txo.Options >> 1) & 7);
    EXPECT_EQ(c.Api == 4 ? 1 : c.Api, txo.GetHAlignment());
  }
  // Vertical values go into bits 4-6. Values 1-3 are stored as one more than themselves, 4 as 7
  // and 0 as 1.
  for (const Case& c : {Case{1, 2}, Case{2, 3}, Case{3, 4}, Case{4, 7}, Case{0, 1}}) {
    txo.SetVAlignment(c.Api);
    EXPECT_EQ(c.Bits, (txo.Options >> 4) & 7);
    EXPECT_EQ(c.Api, txo.GetVAlignment());
  }
  for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{2, 3}, Case{3, 1}}) {
    txo.SetTextRotation(c.Api);
    EXPECT_EQ(c.Bits, txo.Rotation);
    EXPECT_EQ(c.Api, txo.GetTextRotation());
  }
  // A rotation outside 0-3 is stored as 1, the same as value 3.
  txo.SetTextRotation(9);
  EXPECT_EQ(1, txo.Rotation);
  txo.SetLockText(false);
  EXPECT_EQ(0, txo.Options & 0x200);
}

TEST(TextBox, ABoxLinkedToACellShowsItsFormattedValueInItsOwnRuns) {
  TCellWorkbook book;
  book.Cells[{1, 2, 3}] = {TCellValue::FromNumber(0.5), u"0%"};
  TTXO txo;
  TDzvFont big = TDzvFont::Default();
  big.Size20 = 480;
  txo.Text = TRichString::CreateWithRuns(u"old", {TRTFRun::Create(0, big)});
  std::vector<TTokenPtr> tokens;
  // Row 1 and column 2, counted from zero, both absolute, which prints as $C$2.
  tokens.push_back(MakeToken<TRefToken>(0x24, 1, 2, true, true));
  txo.LinkFormula = std::make_unique<TObjFormula>(std::make_unique<TParsedTokenList>(std::move(tokens)));
  EXPECT_EQ(u"=$C$2", txo.GetFormulaText());
  // The shown text is the linked cell's value in its number format, 0.5 in "0%" becoming "50%",
  // while the box keeps its own run font.
  const TRichString& shown = txo.GetRichText(&book);
  EXPECT_EQ(u"50%", shown.GetValue());
  ASSERT_EQ(1, shown.GetRunCount());
  EXPECT_TRUE(shown.GetRun(0).Font.Equal(big));
  // Written with the cell's text and the formula after the fixed fields.
  const auto records = Write(txo, &book);
  EXPECT_EQ(3, Word(records[0].Body, 10));
  EXPECT_EQ((TBytes{0x00, '5', '0', '%'}), records[1].Body);
  // The link formula is written after the 18 fixed bytes.
  EXPECT_GT(records[0].Body.size(), 18u);
  // Read back, the formula is there again.
  auto body = std::make_unique<TxBaseRecord>(records[0].Id, records[0].Body);
  TTXO back;
  back.Load(std::move(body), [](int32_t) { return TDzvFont::Default(); }, nullptr, nullptr);
  EXPECT_EQ(u"=$C$2", back.GetFormulaText());
  EXPECT_EQ(1, back.GetClientDataKind());
}

// The fonts of a workbook read from a file: BIFF index i holds a font of
// its own, and saving finds the same index again.
class TFontBook final : public obj_test::TFakeWorkbook {
 public:
  // Forty fonts whose sizes run from 100 to 880 in steps of 20, so no two are equal and looking up
  // a font finds its own index.
  TWorkbookGlobals Globals{nullptr};
  TFontBook() {
    for (int32_t i = 0; i < 40; ++i) {
      TDzvFont f = TDzvFont::Default();
      f.Size20 = 100 + 20 * i;
      Globals.Fonts.AddRecord(TFontRecord::CreateFromFont(f));
    }
  }
  TDzvFont GetFont(int32_t index) override { return Globals.Fonts.GetFont(index); }
  int32_t AddFont(const TDzvFont& font) override { return Globals.Fonts.AddOrFindFont(font); }
};

// Records as one stream, "ID HEX" lines parsed back.
TBytes Join(const std::vector<TWritten>& records) {
  // Undoes Split: writes each id and body size as little-endian words, followed by the body.
  TBytes out;
  for (const TWritten& w : records) {
    for (int32_t v : {w.Id, static_cast<int32_t>(w.Body.size())}) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
    out.insert(out.end(), w.Body.begin(), w.Body.end());
  }
  return out;
}

// Reads whitespace-separated pairs of a hexadecimal id and a hex body.
std::vector<TWritten> Parse(const std::string& listing) {
  std::vector<TWritten> out;
  std::istringstream in(listing);
  std::string id, hex;
  while (in >> id >> hex) out.push_back({std::stoi(id, nullptr, 16), obj_test::FromHex(hex)});
  return out;
}

// The listing with the list data's continuation word of OBJ records masked.
std::string Listing(std::vector<TWritten> records) {
  // The masking works on a whole stream, so the records are joined first and then split again.
  TBytes stream = Join(records);
  biff8test::MaskObjListData(stream);
  std::string out;
  char id[16];
  for (const TWritten& w : Split(stream)) {
    std::snprintf(id, sizeof id, "%x ", w.Id);
    out += id + obj_test::ToHex(w.Body) + "\n";
  }
  return out;
}

// LibreOffice leaves out the closing run of a control's label: written
// back, the runs end with it.
void AddClosingRuns(std::vector<TWritten>& records) {
  // Needs a TXO with text and exactly one 8-byte run, and a runs record two places after it.
  for (size_t i = 0; i + 2 < records.size(); ++i) {
    TWritten& txo = records[i];
    if (txo.Id != kTxoRecordId || Word(txo.Body, 12) != 8 || Word(txo.Body, 10) == 0) continue;
    // The run byte count becomes 16; the closing run added at the text length has font 0 and zero
    // padding.
    txo.Body[12] = 16;
    const int32_t cch = Word(txo.Body, 10);
    TBytes& runs = records[i + 2].Body;
    for (int32_t v : {cch, 0, 0, 0}) {
      runs.push_back(static_cast<uint8_t>(v));
      runs.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
}

// The sheet drawing written with its object data: the records of the file.
void CheckWrittenBack(TEscherDrawingStream& sheet, TFontBook& fonts, const std::string& expected,
                      const std::string& name) {
  ASSERT_TRUE(sheet.Loaded());
  // After loading, no shape may still be waiting for its object data.
  EXPECT_FALSE(sheet.Root()->WaitingClientData());
  TSaveData save;
  save.Spreadsheet = &fonts;
  TCollectingStream out;
  const int64_t written = sheet.SaveToStream(out, &save);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), written);
  std::vector<TWritten> records = Parse(expected);
  // Only this file's labels lack the closing run, so only its expected records are adjusted before
  // comparing.
  if (name == "controls.xls") AddClosingRuns(records);
  EXPECT_EQ(Listing(records), Listing(Split(out.Bytes)));
}

TEST(TextBox, LibreOfficeDrawingsAreWrittenBackWithTheirObjAndTxoRecords) {
  for (const char* name : {"drawings.xls", "controls.xls"}) {
    SCOPED_TRACE(name);
    const auto file = biff8test::DataPath("drawingrecords", name);
    const std::string expected = Walker("--drawing-hex 0", file);
    TFontBook fonts;
    ForEachSheetDrawing(file, &fonts.Globals, [&](TEscherDrawingStream& sheet) {
      CheckWrittenBack(sheet, fonts, expected, name);
      return false;
    });
  }
}

}  // namespace
}  // namespace dzv::drawing_test
