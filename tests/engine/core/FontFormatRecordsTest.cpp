/*
 * Tests font and number format records and their lists. A fixture runs a sample workbook once per
 * suite through an xlrd-based Python script. The script writes the workbook stream to a temporary
 * file and prints one pipe-separated line per font and format. WalkGlobals splits the stream into
 * records, and each parsed record must agree with xlrd's values and write back its own bytes.
 * Hand-built bodies then cover underline and weight mapping, the unused font index 4, lookup,
 * adding, replacing, deleting and moving in both lists, length and id limits, and cut or mutated
 * bodies that may fail only with range or xls errors.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"

namespace dzv {
namespace {

// A record's id and its body, without the four-byte header.
struct RawRecord {
  uint16_t Id;
  plat::TBytes Body;
};

// The records of the globals substream, up to its EOF.
std::vector<RawRecord> WalkGlobals(const std::string& stream) {
  std::vector<RawRecord> out;
  size_t p = 0;
  // Each record is a little-endian 16-bit id and size followed by the body. A header or body that
  // runs past the end stops the walk, and id 0x000A is kept and then ends it.
  while (p + 4 <= stream.size()) {
    const auto* b = reinterpret_cast<const uint8_t*>(stream.data()) + p;
    const uint16_t id = static_cast<uint16_t>(b[0] | b[1] << 8);
    const uint16_t size = static_cast<uint16_t>(b[2] | b[3] << 8);
    if (p + 4 + size > stream.size()) break;
    out.push_back({id, plat::TBytes(b + 4, b + 4 + size)});
    p += 4 + size;
    if (id == 0x000A) break;
  }
  return out;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  std::string part;
  while (std::getline(in, part, '|')) parts.push_back(part);
  return parts;
}

plat::UString FromHex16(const std::string& hex) {
  plat::UString s;
  // Four hex digits per character, low byte first, so 4100 reads as u'A'.
  for (size_t i = 0; i + 3 < hex.size(); i += 4) {
    const auto lo = static_cast<char16_t>(std::stoi(hex.substr(i, 2), nullptr, 16));
    const auto hi = static_cast<char16_t>(std::stoi(hex.substr(i + 2, 2), nullptr, 16));
    s.push_back(static_cast<char16_t>(lo | hi << 8));
  }
  return s;
}

class LibreOfficeFixture : public ::testing::Test {
 protected:
  // Runs once before the suite's tests; the results live in static members shared by every test of
  // the fixture.
  static void SetUpTestSuite() {
    const std::string xls = std::string(DVX_TEST_DATA_DIR) + "/formats/fonts_formats.xls";
    // An empty temporary file whose path the script receives as its second argument; it comes back
    // filled with the stream bytes.
    const std::string stream = dzvtest::WriteTempFile("", "wb");
    const std::string dump =
        dzvtest::RunTool(DVX_TEST_PYTHON " " + std::string(DVX_TEST_DATA_DIR) + "/formats/xlrd_dump.py " + xls + " " +
                         stream);
    std::ifstream in(stream, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(stream.c_str());
    records_ = WalkGlobals(bytes);
    std::stringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
      auto parts = Split(line);
      // Lines are told apart by their first field; other lines are ignored.
      if (parts[0] == "font") fonts_.push_back(parts);
      if (parts[0] == "format") formats_.push_back(parts);
    }
  }
  static std::vector<RawRecord> records_;
  static std::vector<std::vector<std::string>> fonts_, formats_;
};
std::vector<RawRecord> LibreOfficeFixture::records_;
std::vector<std::vector<std::string>> LibreOfficeFixture::fonts_, LibreOfficeFixture::formats_;

TEST_F(LibreOfficeFixture, FontRecordsAgreeWithXlrdAndWriteBackTheirBytes) {
  TFontRecordList list;
  std::vector<plat::TBytes> bodies;
  for (const RawRecord& r : records_) {
    if (r.Id != TFontRecord::kId) continue;
    bodies.push_back(r.Body);
    list.AddRecord(TFontRecord::CreateFromBytes(r.Id, nullptr, r.Body));
  }
  // Requiring at least 15 fonts guards against an empty or short read.
  ASSERT_GE(list.Count(), 15);
  // xlrd inserts a dummy font at index 4, as BIFF font indexes skip it.
  ASSERT_EQ(fonts_.size(), static_cast<size_t>(list.Count()) + 1);
  for (int32_t p = 0; p < list.Count(); ++p) {
    // Positions from 4 on map to one index higher, so position 4 is font 5 and xlrd's dummy entry
    // is never read.
    const int32_t index = TFontRecordList::PositionToIndex(p);
    const auto& x = fonts_[static_cast<size_t>(index)];
    SCOPED_TRACE("font " + std::to_string(index));
    TFontRecord* rec = list.GetFontRecord(index);
    const TDzvFont f = list.GetFont(index);
    EXPECT_EQ(std::stoi(x[1]), f.Size20);
    EXPECT_EQ(std::stoi(x[2]) != 0, (f.Style & FsItalic) != 0);
    EXPECT_EQ(std::stoi(x[3]) != 0, (f.Style & FsStrikeOut) != 0);
    // Only a weight of exactly 700 counts as bold.
    EXPECT_EQ(std::stoi(x[4]) == 700, (f.Style & FsBold) != 0);
    const int esc = std::stoi(x[5]);
    EXPECT_EQ(esc == 1, (f.Style & FsSuperscript) != 0);
    EXPECT_EQ(esc == 2, (f.Style & FsSubscript) != 0);
    const int underline = std::stoi(x[6]);
    // xlrd reports the two accounting underlines by their raw values 0x21 and 0x22, which the
    // model numbers 3 and 4.
    const int expectedUnderline = underline == 0x21 ? 3 : underline == 0x22 ? 4 : underline;
    EXPECT_EQ(expectedUnderline, static_cast<int>(f.Underline));
    EXPECT_EQ(std::stoi(x[7]), f.Family);
    EXPECT_EQ(std::stoi(x[8]), f.CharSet);
    EXPECT_EQ(std::stoi(x[9]), f.Color.GetBiff8Index(nullptr, 8));
    EXPECT_EQ(FromHex16(x[10]), f.Name);

    plat::TBytes expected = bodies[static_cast<size_t>(p)];
    // The writer sets the bit of value 4 in the options word at offset 2 only for a single
    // underline, so the expected bytes clear it otherwise before the comparison.
    if (rec->Underline != 1) BytesSetUInt16(expected, 2, BytesGetUInt16(expected, 2) & ~4u);
    EXPECT_EQ(expected, WrittenBody(*rec));
  }
}

TEST_F(LibreOfficeFixture, FormatRecordsAgreeWithXlrdAndWriteBackTheirBytes) {
  TFormatRecordList list;
  int n = 0;
  for (const RawRecord& r : records_) {
    if (r.Id != TFormatRecord::kId) continue;
    auto rec = TFormatRecord::CreateFromBytes(r.Body);
    // Each format record must write back exactly the bytes it was read from.
    EXPECT_EQ(r.Body, WrittenBody(*rec));
    list.AddRecord(std::move(rec));
    ++n;
  }
  ASSERT_GE(n, 14);
  int checked = 0;
  for (const auto& x : formats_) {
    const int id = std::stoi(x[1]);
    // Ids below the lowest own id are built-in formats that are not stored as records, so only own
    // ids are compared.
    if (id < list.LowestId()) continue;
    SCOPED_TRACE("format " + std::to_string(id));
    EXPECT_EQ(FromHex16(x[2]), list.GetFormatString(id));
    ++checked;
  }
  // The counts agree, so xlrd lists as many own formats as records were read.
  EXPECT_EQ(n, checked);
}

plat::TBytes FontBody(uint16_t height, uint16_t options, uint16_t color, uint16_t weight, uint16_t escapement,
                      uint8_t underline, const std::u16string& name) {
  // 14 fixed bytes: height, options, colour, weight and escapement as 16-bit little-endian values,
  // then the underline byte and three more fixed bytes.
  plat::TBytes b(14);
  BytesSetUInt16(b, 0, height);
  BytesSetUInt16(b, 2, options);
  BytesSetUInt16(b, 4, color);
  BytesSetUInt16(b, 6, weight);
  BytesSetUInt16(b, 8, escapement);
  b[10] = underline;
  b[11] = 2;
  b[12] = 0;
  b[13] = 0;
  // The name follows as a one-byte character count, a flag byte of 1, and two bytes per character,
  // low byte first.
  b.push_back(static_cast<uint8_t>(name.size()));
  b.push_back(1);
  for (char16_t c : name) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

TEST(FontRecord, AccountingUnderlinesAndOddValues) {
  struct Case {
    uint8_t biff, model;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {0x21, 3}, {0x22, 4}, {0x05, 0}};
  for (const Case& c : cases) {
    // The options carry the bit of value 4 only for a single underline, matching the writer, so
    // these bodies can round trip.
    const plat::TBytes body = FontBody(200, c.biff == 1 ? 4 : 0, 8, 400, 0, c.biff, u"Arial");
    auto rec = TFontRecord::CreateFromBytes(TFontRecord::kId, nullptr, body);
    EXPECT_EQ(c.model, rec->Underline);
    // 0x05 reads as underline 0, so writing it back can't reproduce the byte, and that comparison
    // is skipped.
    if (c.biff != 5) {
      EXPECT_EQ(body, WrittenBody(*rec));
    }
  }
  // A weight of 701 is not bold, while 700 is.
  EXPECT_EQ(0, TFontRecord::CreateFromBytes(0x31, nullptr, FontBody(200, 0, 8, 701, 0, 0, u"A"))->Style & FsBold);
  EXPECT_NE(0, TFontRecord::CreateFromBytes(0x31, nullptr, FontBody(200, 0, 8, 700, 0, 0, u"A"))->Style & FsBold);

  TDzvFont both = TDzvFont::Default();
  both.Style = FsSuperscript | FsSubscript;
  auto rec = TFontRecord::CreateFromFont(both);
  // With both the superscript and subscript styles set, the escapement written at offset 8 is 2.
  EXPECT_EQ(2, BytesGetUInt16(WrittenBody(*rec), 8));

  TDzvFont longName = TDzvFont::Default();
  longName.Name = plat::UString(256, u'x');
  auto tooLong = TFontRecord::CreateFromFont(longName);
  TCollectingStream out;
  try {
    // A 256-character name is accepted in memory but refused on save with message 15.
    tooLong->SaveToStream(out, nullptr, 0);
    FAIL();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(15, e.MessageId);
  }
}

TDzvFont NamedFont(const char16_t* name) {
  TDzvFont f = TDzvFont::Default();
  f.Name = name;
  return f;
}

TEST(FontRecordList, IndexesSkipFour) {
  TFontRecordList list;
  EXPECT_EQ(u"Arial", list.GetFont(0).Name);  // the default font of an empty list
  const char16_t* names[] = {u"F0", u"F1", u"F2", u"F3", u"F5", u"F6"};
  std::vector<int32_t> indexes;
  for (const char16_t* n : names) indexes.push_back(list.AddRecord(TFontRecord::CreateFromFont(NamedFont(n))));
  // AddRecord returns the index, so the fifth record lands at 5 and index 4 stays unused.
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 5, 6}), indexes);
  // Index 4 and indexes past the end fall back to font 0.
  EXPECT_EQ(u"F0", list.GetFont(4).Name);
  EXPECT_EQ(u"F6", list.GetFont(6).Name);
  EXPECT_EQ(u"F0", list.GetFont(7).Name);
  EXPECT_EQ(5, list.AddOrFindFont(NamedFont(u"F5")));
  EXPECT_EQ(6, list.Count());

  // Setting index 4 has no effect; font 0 keeps its name.
  list.SetFont(4, NamedFont(u"ignored"));
  EXPECT_EQ(u"F0", list.GetFont(0).Name);
  list.SetFont(5, NamedFont(u"G5"));
  EXPECT_EQ(u"G5", list.GetFont(5).Name);
  EXPECT_EQ(5, list.AddOrFindFont(NamedFont(u"G5")));
}

TEST(FontRecordList, NewFontsAfterThreeAndFour) {
  for (int count : {3, 4}) {
    TFontRecordList list;
    for (int i = 0; i < count; ++i) list.AddRecord(TFontRecord::CreateFromFont(NamedFont(u"F")));
    list.GetFontRecord(0)->Name = u"A";
    // With indexes 0 to 2 in use, the next free one is 3. With 0 to 3 in use, 4 is skipped and the
    // new font gets 5.
    EXPECT_EQ(count == 4 ? 5 : 3, list.AddOrFindFont(NamedFont(u"new"))) << count;
    // Equal fonts map to the lowest index.
    EXPECT_EQ(1, list.AddOrFindFont(NamedFont(u"F")));
  }
}

TEST(FontRecordList, UnsharedFontsAreNeverFound) {
  TFontRecordList list;
  list.AddRecord(TFontRecord::CreateFromFontShared(NamedFont(u"Start"), false));
  // A font added as unshared is never matched, so the first call adds a new record at 1 and the
  // second finds that one.
  EXPECT_EQ(1, list.AddOrFindFont(NamedFont(u"Start")));
  EXPECT_EQ(1, list.AddOrFindFont(NamedFont(u"Start")));
}

TEST(FontRecordList, DeletingKeepsTheLookupTruthful) {
  TFontRecordList list;
  for (const char16_t* n : {u"A", u"B", u"C"}) list.AddOrFindFont(NamedFont(n));
  // Removing B shifts C from 2 to 1; B is then added again at 2.
  list.Delete(1);
  EXPECT_EQ(1, list.AddOrFindFont(NamedFont(u"C")));
  EXPECT_EQ(2, list.AddOrFindFont(NamedFont(u"B")));
}

TEST(FontRecordList, MoveFromTakesFontZeroAndAppendsTheRest) {
  TFontRecordList a, b;
  a.AddRecord(TFontRecord::CreateFromFont(NamedFont(u"a0")));
  a.AddRecord(TFontRecord::CreateFromFont(NamedFont(u"a1")));
  for (const char16_t* n : {u"b0", u"b1", u"b2"}) b.AddRecord(TFontRecord::CreateFromFont(NamedFont(n)));
  a.MoveFrom(b);
  ASSERT_EQ(4, a.Count());
  EXPECT_EQ(u"b0", a.GetFont(0).Name);
  EXPECT_EQ(u"b2", a.GetFont(3).Name);
  EXPECT_EQ(3, b.Count());
  // b keeps its count of 3, but slot 1 is now empty because its record moved to a.
  EXPECT_EQ(nullptr, b.GetItem(1));
}

TEST(FormatRecordList, BuiltInAndOwnIds) {
  TFormatRecordList list;
  // A text that matches a built-in format returns its id: 0 for the empty text and 49 for @. New
  // texts get ids from 164 on, and a repeated text reuses its id.
  EXPECT_EQ(2, list.AddFormat(u"0.00"));
  EXPECT_EQ(0, list.AddFormat(u""));
  EXPECT_EQ(49, list.AddFormat(u"@"));
  EXPECT_EQ(164, list.AddFormat(u"0.000"));
  EXPECT_EQ(164, list.AddFormat(u"0.000"));
  EXPECT_EQ(165, list.AddFormat(u"0.0000"));
  // The pxl index turns own ids 164 and 165 into 233 and 234, built-in 2 into 1, and an unknown
  // text into 0.
  EXPECT_EQ(233, list.GetPxlFormatIndex(u"0.000"));
  EXPECT_EQ(234, list.GetPxlFormatIndex(u"0.0000"));
  EXPECT_EQ(1, list.GetPxlFormatIndex(u"0.00"));
  EXPECT_EQ(0, list.GetPxlFormatIndex(u"unknown"));

  TFormatRecordList high;
  high.AddRecord(std::make_unique<TFormatRecord>(u"x", u"", false, 200));
  // A new format takes the id after the highest one present, here 201.
  EXPECT_EQ(201, high.AddFormat(u"y"));
  EXPECT_EQ(200, high.LowestId());

  // Id 5 has no text here, ids 14 and 22 follow the local date formats, and an unknown id gives
  // the empty text.
  EXPECT_EQ(u"", list.GetFormatString(5));
  EXPECT_EQ(u"0.00", list.GetFormatString(2));
  EXPECT_EQ(TDzvNumberFormat::GetLocalDateFormat(), list.GetFormatString(14));
  EXPECT_EQ(TDzvNumberFormat::GetLocalDateTimeFormat(), list.GetFormatString(22));
  EXPECT_EQ(u"0.000", list.GetFormatString(164));
  EXPECT_EQ(u"", list.GetFormatString(1000));
  EXPECT_EQ(nullptr, list.GetRecord(100));
  // Id 100 is within range but empty, so GetRecord returns null; 1000 is out of range and raises.
  EXPECT_THROW(list.GetRecord(1000), plat::ERangeError);
}

TEST(FormatRecordList, ReplacingARecordMovesItsText) {
  TFormatRecordList list;
  // Both records carry id 170, so the second replaces the first: b owns 170, and a, no longer
  // listed, is added at 171.
  list.AddRecord(std::make_unique<TFormatRecord>(u"a", u"", false, 170));
  list.AddRecord(std::make_unique<TFormatRecord>(u"b", u"", false, 170));
  EXPECT_EQ(170, list.AddFormat(u"b"));
  EXPECT_EQ(171, list.AddFormat(u"a"));
}

TEST(FormatRecordList, OldAndPocketTables) {
  // Entry 12 escapes the bracket, like entries 10 and 11.
  EXPECT_EQ(u"$#,##0.00_);[Red]\\($#,##0.00\\)", TFormatRecordList::GetOldBuiltInFormat(12));
  EXPECT_EQ(u"$#,##0.00_);\\($#,##0.00\\)", TFormatRecordList::GetOldBuiltInFormat(11));
  EXPECT_EQ(TDzvNumberFormat::GetLocalDateFormat(), TFormatRecordList::GetOldBuiltInFormat(19));
  // Past the end of each table, the old and pxl lookups give the empty text.
  EXPECT_EQ(u"", TFormatRecordList::GetOldBuiltInFormat(32));
  EXPECT_EQ(u"m/d/yyyy h:mm AM/PM", TFormatRecordList::GetPxlBuiltInFormat(157));
  EXPECT_EQ(u"", TFormatRecordList::GetPxlBuiltInFormat(42));
}

TEST(FormatRecord, LengthAndIdLimits) {
  const plat::UString long256(256, u'0');
  // A text of 256 characters is refused with message 81, while 255 still fits.
  EXPECT_EQ(81, [&] {
    try {
      TFormatRecord(long256, u"A1", false, 164);
    } catch (const EDudoZovDirIvevideException& e) {
      return e.MessageId;
    }
    return -1;
  }());
  EXPECT_NO_THROW(TFormatRecord(plat::UString(255, u'0'), u"A1", false, 164));
  // A negative id is refused.
  EXPECT_THROW(TFormatRecord(u"0", u"", false, -1), EDudoZovDirIvevideException);

  std::vector<plat::UString> traced;
  DudoZovTrace::SetEnabled(true);
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) {
    if (info.ErrorType == TRecoveryInvalidFormat::kType)
      traced.push_back(static_cast<const TRecoveryInvalidFormat&>(info).SourceReference);
  });
  // With the third argument true, the over-long text is kept and reported to the trace handler
  // with its source reference instead of raising. The handler is cleared right after, so later
  // tests don't collect traces.
  TFormatRecord kept(long256, u"Sheet1!A1", true, 164);
  DudoZovTrace::SetHandler(nullptr);
  EXPECT_EQ(std::vector<plat::UString>{u"Sheet1!A1"}, traced);
  // Cloning checks the length again and raises.
  EXPECT_THROW(kept.Clone(nullptr), EDudoZovDirIvevideException);

  TFormatRecord high(u"0", u"", false, 383);
  TCollectingStream out;
  // Id 383 can be constructed but not saved.
  EXPECT_THROW(high.SaveToStream(out, nullptr, 0), EDudoZovDirIvevideException);
}

// Damaged bodies end in a range error or an xls message, never a read past the data.
template <typename F>
void ExpectCleanFailureOrSuccess(const plat::TBytes& body, F read) {
  try {
    // Any other exception type reaches the test framework and fails the test.
    read(body);
  } catch (const plat::ERangeError&) {
  } catch (const EDudoZovDirIvevideException&) {
  }
}

TEST(FontFormatRecords, CutAndMutatedBodies) {
  const plat::TBytes font = FontBody(200, 2, 10, 700, 1, 0x21, u"Liberation Sans");
  // Format body: the 16-bit id 170, then the character count as two bytes, a flag byte of 1, and
  // UTF-16 characters low byte first.
  plat::TBytes format(2);
  BytesSetUInt16(format, 0, 170);
  const plat::UString text = u"#,##0.00 \x20ac";
  format.push_back(static_cast<uint8_t>(text.size()));
  format.push_back(0);
  format.push_back(1);
  for (char16_t c : text) {
    format.push_back(static_cast<uint8_t>(c));
    format.push_back(static_cast<uint8_t>(c >> 8));
  }
  const auto readFont = [](const plat::TBytes& b) { TFontRecord::CreateFromBytes(0x31, nullptr, b); };
  const auto readFormat = [](const plat::TBytes& b) { TFormatRecord::CreateFromBytes(b); };
  // Up to the name's count the body is too short; a count with nothing after
  // it is an empty name; a cut inside the characters is too short again.
  for (size_t n = 0; n < font.size(); ++n) {
    // Length 15 ends right after the count byte; that reads as an empty name rather than an error.
    if (n == 15) continue;
    EXPECT_THROW(readFont(plat::TBytes(font.begin(), font.begin() + n)), plat::ERangeError) << n;
  }
  EXPECT_EQ(u"", TFontRecord::CreateFromBytes(0x31, nullptr, plat::TBytes(font.begin(), font.begin() + 15))->Name);
  // Cut format bodies may parse or fail, but only in the two accepted ways.
  for (size_t n = 0; n < format.size(); ++n)
    ExpectCleanFailureOrSuccess(plat::TBytes(format.begin(), format.begin() + n), readFormat);
  std::mt19937 rng(25);
  // 300 rounds each overwrite four random bytes in both bodies, under a fixed seed.
  for (int i = 0; i < 300; ++i) {
    plat::TBytes f = font, g = format;
    for (int k = 0; k < 4; ++k) {
      f[rng() % f.size()] = static_cast<uint8_t>(rng());
      g[rng() % g.size()] = static_cast<uint8_t>(rng());
    }
    ExpectCleanFailureOrSuccess(f, readFont);
    ExpectCleanFailureOrSuccess(g, readFormat);
  }
}

}  // namespace
}  // namespace dzv
