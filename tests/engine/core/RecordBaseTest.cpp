/*
 * Checks the record base layer: a record with a chain of continue records, the owning record list
 * and its hooks, the BIFF8 string readers and writer, and the short Pxl form of format and font
 * records. Records are built in memory, and results are read from their size methods or from the
 * bytes written to a collecting stream or TMemoryStream. The namespaces keep these helper names
 * apart from other tests.
 */
#include <gtest/gtest.h>

#include "engine/core/BaseRecordList.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/PxlStream.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/TxBaseRecord.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace record_base_test {

std::unique_ptr<TContinueRecord> Continue(size_t size) {
  // Fills the body with 0xAB so continue data can be told apart from the main record's bytes.
  return std::make_unique<TContinueRecord>(0x3C, plat::TBytes(size, 0xAB));
}

TEST(TxBaseRecord, SizesCountEveryRecordOfTheChain) {
  // Even with no data a record counts its 4-byte header.
  TxBaseRecord empty(0x0199, {});
  EXPECT_EQ(4, empty.TotalSize());
  EXPECT_EQ(0, empty.TotalSizeNoHeaders());

  auto chain = Continue(10);
  chain->AddContinue(Continue(0));
  // The constructor takes ownership of the chain and leaves the caller's pointer null. The total
  // is 8224 + 10 + 0 body bytes plus three 4-byte headers, 8246 bytes.
  TxBaseRecord big(0x00FC, plat::TBytes(8224, 1), chain);
  EXPECT_EQ(nullptr, chain);
  EXPECT_EQ(8224 + 4 + 10 + 4 + 0 + 4, big.TotalSize());
  EXPECT_EQ(8234, big.TotalSizeNoHeaders());

  TCollectingStream out;
  big.SaveToStream(out, nullptr, 0);
  EXPECT_EQ(static_cast<size_t>(big.TotalSize()), out.Bytes.size());
  // Offset 8228 is just past the main header and its 8224-byte body, where the continue record's
  // header starts with 0x3C. So the chain is written right after the main body.
  EXPECT_EQ(0x3C, out.Bytes[8228]);
}

TEST(TxBaseRecord, CloneCopiesTheChain) {
  auto chain = Continue(3);
  TxBaseRecord r(0x0199, {1, 2, 3, 4}, chain);
  // The copy is deep: writing to its data and its continue data below leaves the original
  // unchanged.
  auto copy = CloneRecordAs(r, nullptr);
  copy->Data[0] = 9;
  copy->Continue->Data[0] = 9;
  EXPECT_EQ(1, r.Data[0]);
  EXPECT_EQ(0xAB, r.Continue->Data[0]);
  EXPECT_EQ(r.TotalSize(), copy->TotalSize());
  // Reads are little-endian: bytes 1, 2 give 0x0201. Two bytes at offset 3 of a 4-byte body run
  // past the end, so that read throws.
  EXPECT_EQ(0x0201, r.GetUInt16(0));
  EXPECT_EQ(0x04030201u, r.GetUInt32(0));
  EXPECT_THROW(r.GetUInt16(3), plat::ERangeError);
  try {
    // r already holds a chain, and this call is expected to throw a core exception with error code
    // 0.
    r.AddContinue(Continue(1));
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(0, e.ErrorCode);
  }
}

// A list that logs its hooks.
class TLoggingList final : public TBaseRecordList<TxBaseRecord> {
 public:
  // Records each hook call in order as "+id@index" for an insert or "-id@index" for a delete.
  std::string Log;

 protected:
  void OnInsert(TxBaseRecord* r, int32_t i) override { Log += "+" + std::to_string(r->Id) + "@" + std::to_string(i); }
  void OnDelete(TxBaseRecord* r, int32_t i) override { Log += "-" + std::to_string(r->Id) + "@" + std::to_string(i); }
};

TEST(BaseRecordList, HooksRunAroundEveryChange) {
  TLoggingList list;
  // A new list counts as sorted; Add clears the flag until Sort sets it again.
  EXPECT_TRUE(list.GetSorted());
  list.Add(std::make_unique<TxBaseRecord>(1, plat::TBytes{}));
  EXPECT_FALSE(list.GetSorted());
  list.Add(std::make_unique<TxBaseRecord>(2, plat::TBytes{1}));
  list.SetItem(0, std::make_unique<TxBaseRecord>(3, plat::TBytes{}));
  list.Delete(1);
  // SetItem shows up as a delete of the old record followed by an insert of the new one at the
  // same index.
  EXPECT_EQ("+1@0+2@1-1@0+3@0-2@1", list.Log);
  // One record is left, id 3 with an empty body, so the total is its 4-byte header.
  EXPECT_EQ(4, list.TotalSize());
  EXPECT_THROW(list.GetItem(1), plat::Exception);

  TLoggingList other;
  other.CopyFrom(&list, nullptr);
  EXPECT_EQ("+3@0", other.Log);
  try {
    // Copying a list into itself is rejected with message id 0.
    other.CopyFrom(&other, nullptr);
    FAIL();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(0, e.MessageId);
  }
  // Clear runs OnDelete for each record it removes.
  other.Clear();
  EXPECT_EQ("+3@0-3@0", other.Log);
  list.Sort();
  EXPECT_TRUE(list.GetSorted());
}

plat::TBytes Bytes(std::initializer_list<int> v) {
  plat::TBytes b;
  // Keeps the low 8 bits of each value, so the byte tables can be written as plain ints.
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

TEST(Biff8Strings, ReadsEveryStoredForm) {
  int64_t size = 0;
  plat::UString text = u"x";
  // An empty string with a two-byte length takes only those two bytes; no option byte is counted.
  ReadBiff8UnicodeString(true, Bytes({0, 0}), 0, size, text);
  EXPECT_EQ(u"", text);
  EXPECT_EQ(2, size);

  ReadBiff8UnicodeString(false, Bytes({2, 0, 'h', 'i'}), 0, size, text);
  EXPECT_EQ(u"hi", text);
  EXPECT_EQ(4, size);

  ReadBiff8UnicodeString(true, Bytes({1, 0, 1, 0xAC, 0x20}), 0, size, text);
  EXPECT_EQ(u"\x20ac", text);
  EXPECT_EQ(5, size);

  // Two runs and four far-east bytes are skipped by the size.
  const plat::TBytes rich = Bytes({1, 0, 12, 2, 0, 4, 0, 0, 0, 'a', 1, 1, 1, 1, 2, 2, 2, 2, 9, 9, 9, 9});
  ReadBiff8UnicodeString(true, rich, 0, size, text);
  EXPECT_EQ(u"a", text);
  // The size covers the whole 22-byte block, run and far-east bytes included, and GetBiff8StrLen
  // agrees with it without reading the text.
  EXPECT_EQ(static_cast<int64_t>(rich.size()), size);
  EXPECT_EQ(size, GetBiff8StrLen(true, rich, 0));

  // Both inputs end early: the first claims 5 characters but holds 1, and the second is too short
  // for its length field.
  EXPECT_THROW(ReadBiff8UnicodeString(true, Bytes({5, 0, 0, 'a'}), 0, size, text), plat::ERangeError);
  EXPECT_THROW(ReadBiff8UnicodeString(true, Bytes({5}), 0, size, text), plat::ERangeError);

  ReadBiff8UnicodeString(false, Bytes({0, 'o', 'k'}), 0, size, text, 2, true);
  EXPECT_EQ(u"ok", text);

  // The old form is one length byte followed by 8-bit characters, so 0xE9 reads as é and the size
  // is 5.
  EXPECT_EQ(u"caf\u00e9", ReadOldBiffString(false, Bytes({4, 'c', 'a', 'f', 0xE9}), 0, nullptr, size));
  EXPECT_EQ(5, size);
  EXPECT_THROW(ReadOldBiffString(true, Bytes({9, 0, 'x'}), 0, nullptr, size), plat::ERangeError);
}

TEST(Biff8Strings, TheWriterPicksItsCharacterWidth) {
  plat::TBytes out(6);
  TExcelString(2, u"abc", false).CopyToBytes(out, 0);
  // The first argument sets the length field to two bytes. Every character fits in one byte, so
  // the option byte is 0 and each character takes one byte.
  EXPECT_EQ(Bytes({3, 0, 0, 'a', 'b', 'c'}), out);
  plat::TBytes wide(6);
  TExcelString(1, u"a\x20ac", false).CopyToBytes(wide, 0);
  // With a one-byte length field, € (0x20AC) does not fit in 8 bits. The option byte becomes 1 and
  // every character is written as two little-endian bytes.
  EXPECT_EQ(Bytes({2, 1, 'a', 0, 0xAC, 0x20}), wide);
  // 256 characters overflow a one-byte length field and are rejected; a two-byte field accepts
  // them.
  EXPECT_THROW(TExcelString(1, plat::UString(256, u'a'), false), EDudoZovDirIvevideException);
  EXPECT_NO_THROW(TExcelString(2, plat::UString(256, u'a'), false));
  // The string needs 6 bytes, so a 5-byte span is too small.
  EXPECT_THROW(TExcelString(2, u"abc", false).CopyToBytes(std::span<uint8_t>(out).first(5), 0), plat::ERangeError);
}

TEST(PxlStream, PocketFormsOfFontAndFormat) {
  plat::TMemoryStream stream;
  TPxlStream pxl(stream);
  TFormatRecord format(u"0.0", u"", false, 164);
  format.SaveToPxl(pxl, nullptr);
  TDzvFont font = TDzvFont::Default();
  font.Name = u"Ab";
  font.Color = TExcelColor::FromIndex(3);
  TFontRecord::CreateFromFont(font)->SaveToPxl(pxl, nullptr);
  pxl.WriteString16(u"");
  const plat::TBytes& b = stream.Bytes();
  ASSERT_EQ(static_cast<size_t>(2 + 6 + 1 + 14 + 1 + 4 + 2), b.size());
  EXPECT_EQ(Bytes({30, 3, '0', 0, '.', 0, '0', 0, 49}), plat::TBytes(b.begin(), b.begin() + 9));
  EXPECT_EQ(2, b[9 + 4]);  // palette position of colour 3
  // The tail is the font name, a count byte followed by two-byte characters, and then what
  // WriteString16 writes for an empty string.
  EXPECT_EQ(Bytes({2, 'A', 0, 'b', 0, 0, 0}), plat::TBytes(b.begin() + 23, b.end()));
}

}  // namespace record_base_test
}  // namespace
}  // namespace dzv
