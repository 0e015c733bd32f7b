// Strings inside record bodies and their CONTINUE chains, the BIFF8 string
// value, and the small conversions and checks of the record readers.

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/CoreRecordLoader.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/RichString.h"
#include "engine/core/SaveData.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// Keeps only the low 8 bits of each value, so byte lists can be written as plain int literals.
plat::TBytes Bytes(std::initializer_list<int> v) {
  plat::TBytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

using dzvtest::XlsErrorOf;

// A record whose body is head, continued by the bodies in rest.
std::unique_ptr<TxBaseRecord> Chain(plat::TBytes head, std::vector<plat::TBytes> rest) {
  // Builds the CONTINUE list back to front: each new 0x3C record takes the list built so far as
  // its Continue. After the loop, chain points at the record for rest[0], so the order of rest is
  // kept.
  std::unique_ptr<TContinueRecord> chain;
  for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
    auto c = std::make_unique<TContinueRecord>(0x3C, std::move(*it));
    c->Continue = std::move(chain);
    chain = std::move(c);
  }
  return std::make_unique<TxBaseRecord>(0x00FC, std::move(head), chain);
}

// The 3-byte header gives 300 characters with option byte 0, so the body holds 200 one-byte
// characters. The continuation opens with its own option byte 0x01, so the remaining 100 are two
// bytes each, low byte first.
TEST(ExcelString, A300CharacterStringTurning16BitInItsContinueReadsWhole) {
  plat::UString expected;
  plat::TBytes head = Bytes({0x2C, 0x01, 0x00});  // 300 characters, 8-bit
  for (int i = 0; i < 200; ++i) {
    head.push_back(static_cast<uint8_t>('a' + i % 26));
    expected.push_back(static_cast<char16_t>('a' + i % 26));
  }
  plat::TBytes next = {0x01};
  for (int i = 0; i < 100; ++i) {
    const char16_t c = static_cast<char16_t>(0x4E00 + i);
    next.push_back(static_cast<uint8_t>(c));
    next.push_back(static_cast<uint8_t>(c >> 8));
    expected.push_back(c);
  }
  next.push_back(0x77);  // what follows the string
  auto record = Chain(head, {next});
  TxBaseRecord* at = record.get();
  int32_t pos = 0;
  // Load moves at and pos as it reads, leaving them on the first byte after the string.
  const TExcelString s = TExcelString::Load(2, at, pos, true);
  EXPECT_EQ(expected, s.Text());
  // Bit 0 of the option flags is set because the string ended in a 16-bit piece.
  EXPECT_EQ(1, s.OptionFlags() & 1);
  EXPECT_EQ(record->Continue.get(), at);
  // pos is counted inside the continuation: 1 option byte plus 100 × 2 bytes gives 201, the offset
  // of the 0x77 byte.
  EXPECT_EQ(201, pos);
  EXPECT_EQ(HashString(expected), s.Hash());
}

// The head's option byte 1 makes its three characters two bytes each. Each continuation's leading
// byte, 1 or 0, sets the width of its own characters, and a narrow continuation after a wide head
// still leaves the whole string wide.
TEST(ExcelString, PiecesTakeTheWidthTheirOwnOptionByteGives) {
  // 5 characters, 16-bit: three in the body, two in the continuation.
  const plat::TBytes head = Bytes({5, 0, 1, 'a', 0, 'b', 0, 'c', 0});
  TxBaseRecord* at = nullptr;
  int32_t pos = 0;
  auto wide = Chain(head, {Bytes({1, 'd', 0, 'e', 0})});
  at = wide.get();
  EXPECT_EQ(u"abcde", TExcelString::Load(2, at, pos, true).Text());
  auto narrow = Chain(head, {Bytes({0, 'd', 'e'})});
  at = narrow.get();
  pos = 0;
  const TExcelString s = TExcelString::Load(2, at, pos, true);
  EXPECT_EQ(u"abcde", s.Text());
  EXPECT_TRUE(s.Wide());
  // Characters missing at the end of the chain.
  auto shortChain = Chain(head, {Bytes({0, 'd'})});
  at = shortChain.get();
  pos = 0;
  // Only 'd' follows, so the fifth character cannot be read and Load raises ErrReadingRecord
  // instead of returning a short string.
  EXPECT_EQ(XlsMsg::ErrReadingRecord, XlsErrorOf([&] { TExcelString::Load(2, at, pos, true); }));
}

TEST(ExcelString, AnEightByteLabelBodyHoldsAnEmptyString) {
  TxBaseRecord label(0x0204, Bytes({1, 0, 2, 0, 15, 0, 0, 0}));
  TxBaseRecord* at = &label;
  int32_t pos = 6;
  // Starting at offset 6 leaves exactly the 2-byte zero count with no option byte after it; Load
  // accepts that and stops at 8.
  const TExcelString s = TExcelString::Load(2, at, pos, true);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(0, s.OptionFlags());
  EXPECT_EQ(8, pos);
  // A longer body must hold the option byte.
  TxBaseRecord longer(0x0204, Bytes({1, 0, 2, 0, 15, 0, 0, 0, 0}));
  at = &longer;
  pos = 6;
  // With one byte left after the count, that byte is read as the option byte, so pos ends at 9.
  EXPECT_TRUE(TExcelString::Load(2, at, pos, true).IsEmpty());
  EXPECT_EQ(9, pos);
}

// Each body names a size larger than what follows it: a count of 0xFFFF for one character, 0xFFFF
// runs (option bit 8), a 4-byte far-east size (option bit 4), that size read as -1, and option 12
// with the header both fields need cut off.
TEST(ExcelString, SizesFromTheFileAreCheckedBeforeBuffersAreMade) {
  struct Case {
    const char* name;
    plat::TBytes body;
  } cases[] = {
      {"count past the body", Bytes({0xFF, 0xFF, 0, 'a'})},
      {"runs past the body", Bytes({1, 0, 8, 0xFF, 0xFF, 'a', 1, 2, 3, 4})},
      {"far-east size past the body", Bytes({1, 0, 4, 0, 0, 0, 0x70, 'a'})},
      {"negative far-east size", Bytes({1, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
      {"header cut", Bytes({1, 0, 12, 1})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TxBaseRecord r(0x00FC, c.body);
    TxBaseRecord* at = &r;
    int32_t pos = 0;
    EXPECT_EQ(XlsMsg::ErrReadingRecord, XlsErrorOf([&] { TExcelString::Load(2, at, pos, true); }));
  }
  // Without keep the sizes are only recorded.
  TxBaseRecord r(0x00FC, Bytes({1, 0, 8, 0xFF, 0xFF, 'a'}));
  TxBaseRecord* at = &r;
  int32_t pos = 0;
  // With false as the last argument, the 0xFFFF run count is kept only as a size of 4 bytes per
  // run and no run bytes are read. So a body ending right after 'a' is no error.
  const TExcelString s = TExcelString::Load(2, at, pos, false);
  EXPECT_EQ(u"a", s.Text());
  EXPECT_EQ(4 * 0xFFFF, s.RichRunsSize());
  EXPECT_TRUE(s.RichRuns().empty());
}

// GetFont throws through vector::at on a bad index. AddFont returns the index of the first equal
// font and appends only when none matches, so an equal font never takes a second slot.
class TFontTable final : public IWorkbookApi {
 public:
  std::vector<TDzvFont> Fonts;
  TDzvFont GetFont(int32_t index) override { return Fonts.at(static_cast<size_t>(index)); }
  int32_t AddFont(const TDzvFont& font) override {
    for (size_t i = 0; i < Fonts.size(); ++i)
      if (Fonts[i].Equal(font)) return static_cast<int32_t>(i);
    Fonts.push_back(font);
    return static_cast<int32_t>(Fonts.size() - 1);
  }
};

// The five default fonts take indexes 0 to 4. Bold differs by name and is appended at 5, while the
// default font matches index 0, so the runs are stored as (position 1, font 5) and (position 3,
// font 0), each a pair of 16-bit values.
TEST(ExcelString, RunsBecomeFontIndexesAndReadBack) {
  TFontTable table;
  table.Fonts.resize(5, TDzvFont::Default());
  TDzvFont bold = TDzvFont::Default();
  bold.Name = u"Bold One";
  const std::vector<TRTFRun> runs = {TRTFRun::Create(1, bold), TRTFRun::Create(3, TDzvFont::Default())};
  const TExcelString s = TExcelString::FromText(2, u"abcd", false, runs, &table);
  EXPECT_EQ(8, s.OptionFlags());
  EXPECT_EQ(Bytes({1, 0, 5, 0, 3, 0, 0, 0}), s.RichRuns());
  // 17 bytes: a 2-byte count, 1 option byte, a 2-byte run count, 4 one-byte characters and 2 runs
  // of 4 bytes.
  EXPECT_EQ(2 + 1 + 2 + 4 + 8, s.TotalSize());
  plat::TBytes body(static_cast<size_t>(s.TotalSize()));
  s.CopyToBytes(body, 0);
  TxBaseRecord r(0x00FD, body);
  TxBaseRecord* at = &r;
  int32_t pos = 0;
  const TExcelString back = TExcelString::Load(2, at, pos, true);
  EXPECT_TRUE(back == s);
  EXPECT_EQ(s.TotalSize(), pos);
  // Equality covers the runs: the same text without them compares unequal.
  EXPECT_FALSE(back == TExcelString(2, u"abcd", false));
  // Fonts can't be turned into indexes without an IWorkbookApi, so a null one raises
  // InternalError.
  EXPECT_EQ(XlsMsg::InternalError,
            XlsErrorOf([&] { TExcelString::FromText(2, u"abcd", false, runs, nullptr); }));
}

// The bytes we write decode to the same text with xlrd's own reader.
TEST(ExcelString, XlrdReadsWhatWeWrite) {
  struct Case {
    int32_t lengthSize;
    plat::UString text;
    bool force16;
  } cases[] = {
      {1, u"plain", false},
      {2, u"caf\u00e9 au lait", false},
      {1, u"\u65e5\u672c\u8a9e", false},
      {2, u"mixed \u4e2d\u6587 text", false},
      {2, u"forced", true},
      {2, plat::UString(3000, u'\u4e00'), false},
      {1, u"", false},
  };
  // Each case adds one script line that decodes its hex bytes with unpack_unicode, passing the
  // case's count-field width as lenlen, and writes the text as UTF-8 followed by a newline.
  std::string script = "import sys\nfrom xlrd.biffh import unpack_unicode\n";
  for (const auto& c : cases) {
    const TExcelString s(c.lengthSize, c.text, c.force16);
    plat::TBytes b(static_cast<size_t>(s.TotalSize()));
    s.CopyToBytes(b, 0);
    std::string hex;
    char h[3];
    // Two lowercase hex digits per byte, as bytes.fromhex expects; h holds the two digits and the
    // terminator.
    for (uint8_t x : b) {
      std::snprintf(h, sizeof h, "%02x", x);
      hex += h;
    }
    script += "sys.stdout.buffer.write(unpack_unicode(bytes.fromhex('" + hex + "'), 0, lenlen=" +
              std::to_string(c.lengthSize) + ").encode('utf-8') + b'\\n')\n";
  }
  // All cases run in one interpreter call. The script file is removed before the output is
  // compared.
  const std::string path = dzvtest::WriteTempFile(script, "unpack");
  const std::string out = dzvtest::RunTool(DVX_TEST_PYTHON " " + path);
  std::remove(path.c_str());
  std::string expected;
  for (const auto& c : cases) expected += plat::ToUtf8(c.text) + "\n";
  EXPECT_EQ(expected, out);
}

TEST(ExcelString, WriterLimits) {
  // A 1-byte count field holds at most 255, so 256 characters make the constructor raise
  // ErrInvalidString.
  EXPECT_EQ(XlsMsg::ErrInvalidString, XlsErrorOf([] { TExcelString(1, plat::UString(256, u'a'), false); }));
  const TExcelString s(2, u"abc", false);
  plat::TBytes b(4);
  // false leaves out the count field: the 4 bytes are option byte 0 and the three one-byte
  // characters.
  s.CopyToBytes(b, 0, false);
  EXPECT_EQ(Bytes({0, 'a', 'b', 'c'}), b);
}

TEST(Biff8Strings, PackingIntoBytes) {
  plat::TBytes b(3, 0xEE);
  // CompressBestUnicode writes one byte per character, puts '?' (0x3F) for any above 0xFF and
  // returns false when it had to. CompressUnicode stops at the first such character, leaves the
  // rest of the buffer (0xEE) as it was and returns false.
  EXPECT_FALSE(CompressBestUnicode(u"a\u20acb", b, 0));
  EXPECT_EQ(Bytes({0x61, 0x3F, 0x62}), b);
  EXPECT_TRUE(CompressBestUnicode(u"a\u00ffb", b, 0));
  b.assign(3, 0xEE);
  EXPECT_FALSE(CompressUnicode(u"a\u20acb", b, 0));
  EXPECT_EQ(Bytes({0x61, 0xEE, 0xEE}), b);
  EXPECT_TRUE(CompressUnicode(u"xyz", b, 0));
  // Four characters don't fit the 3-byte buffer, so the write raises ERangeError instead of
  // truncating.
  EXPECT_THROW(CompressBestUnicode(u"abcd", b, 0), plat::ERangeError);
  EXPECT_TRUE(IsWide(u"a\u0100"));
  EXPECT_FALSE(IsWide(u"a\u00ff"));
  // Reading starts at index 1, and the count of 10 is cut to the bytes that are there; each byte
  // becomes the code point of the same value. Starting at the end gives an empty string.
  EXPECT_EQ(u"b\u00e9", BytesToLatin1String(Bytes({'a', 'b', 0xE9}), 1, 10));
  EXPECT_EQ(u"", BytesToLatin1String(Bytes({'a'}), 1, 3));
}

TEST(XlsMessages, FormattedTexts) {
  // Message 3 prints its number in hex with a 0x prefix. Message 8 prints row and column in
  // decimal and the token as two hex digits, so 10 becomes 0x0A.
  EXPECT_EQ(u"Record with ID 0x3C is invalid", DzvGetXlsMessage(3, {0x3C}));
  EXPECT_EQ(u"Formula at Row 12, column 3  is not supported. Token Id: 0x0A", DzvGetXlsMessage(8, {12, 3, 10}));
  EXPECT_NE(plat::UString::npos, DzvGetXlsMessage(55, {u"n"}).find(u"no more than 254 characters"));
}

TEST(XlsMessages, RowAndColumnConversions) {
  // The mode is set first because the row and column limits below depend on it.
  SetFileFormatMode(0);
  // The last BIFF row 65535 and column 255 are read as the sheet's last row and column; lower
  // values pass through unchanged.
  EXPECT_EQ(DzvConsts::MaxRow(), BiffRowToRow(65535));
  EXPECT_EQ(65534, BiffRowToRow(65534));
  EXPECT_EQ(DzvConsts::MaxColumn(), BiffColToCol(255));
  EXPECT_EQ(3, BiffColToCol(3));
  // Writing maps both 1048575 and 65535 to 65535, but 70000, between them, raises ErrTooManyRows.
  // Columns work alike with 16383 and 256.
  EXPECT_EQ(65535, RowToBiffRow(1048575));
  EXPECT_EQ(65535, RowToBiffRow(65535));
  EXPECT_EQ(XlsMsg::ErrTooManyRows, XlsErrorOf([] { RowToBiffRow(70000); }));
  EXPECT_EQ(255, ColToBiffCol(16383));
  EXPECT_EQ(XlsMsg::ErrTooManyColumns, XlsErrorOf([] { ColToBiffCol(256); }));
  // 4000 is accepted and returned; 4001 and -1 both raise message 74.
  EXPECT_EQ(4000, CheckBiff8XF(4000));
  EXPECT_EQ(74, XlsErrorOf([] { CheckBiff8XF(4001); }));
  EXPECT_EQ(74, XlsErrorOf([] { CheckBiff8XF(-1); }));
}

TEST(RecordReading, CounterChecks) {
  plat::TBytes b = Bytes({0xF9, 0xFF});  // 65529
  // Adding 1 to 65529 reaches the limit 65530 and is allowed. The next add would pass it and
  // raises message 51.
  IncUInt16Checked(b, 0, 1, 51, 65530);
  EXPECT_EQ(65530, BytesGetUInt16(b, 0));
  try {
    IncUInt16Checked(b, 0, 1, 51, 65530);
    FAIL();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(51, e.MessageId);
    // The text shows the would-be count 65531 and the limit 65530, each plus one.
    EXPECT_EQ(u"Too many sheets in the file (65532): Maximum is 65531.", e.Message());
  }
  int32_t counter = 65535;
  // The counter must stay within 0 to 65535. Passing the top raises 49 and leaves the counter at
  // 65535; going down to exactly 0 is allowed, and one step below raises 49.
  EXPECT_EQ(49, XlsErrorOf([&] { IncCounterChecked(counter, 1, 65535, 49); }));
  EXPECT_EQ(65535, counter);
  IncCounterChecked(counter, -65535, 65535, 49);
  EXPECT_EQ(0, counter);
  EXPECT_EQ(49, XlsErrorOf([&] { IncCounterChecked(counter, -1, 65535, 49); }));

  plat::TBytes c = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
  // The 32-bit field wraps, so 0xFFFFFFFF + 2 gives 1, but a delta of INT64_MAX raises EOverflow
  // instead of wrapping.
  BytesIncUInt32(c, 0, 2);
  EXPECT_EQ(1u, BytesGetUInt32(c, 0));
  EXPECT_THROW(BytesIncUInt32(c, 0, INT64_MAX), plat::EOverflow);
}

TEST(SaveData, CellXFsMapToFileXFs) {
  TSaveData d;
  // Negative cell XFs map to 0, and with the defaults XF 0 maps to 15 and XF 1 to 16. After
  // StyleXFCount 20 and XFOffset 2, XF 3 maps to 20 + 2 + 3 = 25.
  EXPECT_EQ(0, d.MapXFForSave(-3));
  EXPECT_EQ(15, d.MapXFForSave(0));
  EXPECT_EQ(16, d.MapXFForSave(1));
  d.StyleXFCount = 20;
  d.XFOffset = 2;
  EXPECT_EQ(25, d.MapXFForSave(3));
  d.SaveOptions = 0x05;
  // HasSaveOption takes a bit index: 0x05 has bits 0 and 2 set, so option 2 is on and option 1 is
  // off.
  EXPECT_TRUE(d.HasSaveOption(2));
  EXPECT_FALSE(d.HasSaveOption(1));
}

}  // namespace
}  // namespace dzv
