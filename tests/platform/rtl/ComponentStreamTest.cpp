/*
 * Checks the component stream format from both sides: a writer builds records that start with
 * "TPF0", a class name and a property list, and a reader parses written or hand-built bytes back
 * into a TStreamComponent. Two helpers wrap one property in a record named TCarrier and slice out
 * its value bytes, so tests can compare exact tags and payloads. Other tests feed the reader
 * truncated, corrupted, oversized or deeply nested input and require an EReadError, not a crash or
 * a huge allocation.
 */
#include "platform/rtl/ComponentStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "platform/rtl/Exception.h"

using namespace plat;

namespace {

// Runs body between BeginRecord and EndRecord on a fresh memory stream and returns the whole byte
// image, so every record carries the class name TCarrier followed by whatever body wrote.
TBytes Record(const std::function<void(TComponentWriter&)>& body) {
  TMemoryStream m;
  TComponentWriter w(m);
  w.BeginRecord("TCarrier");
  body(w);
  w.EndRecord();
  return m.Bytes();
}

// The bytes of the value that follows the first property name "P".
TBytes ValueBytes(const TBytes& rec) {
  // "TPF0" 08 "TCarrier" 00 01 'P' <value> 00 00
  size_t at = 4 + 1 + 8 + 1 + 2;
  // Offset 16 is 4 signature bytes, the name length, the 8 letters of TCarrier, one zero byte,
  // then the length 01 and the letter P; dropping the last two zero bytes leaves only the value,
  // which holds only when the record has exactly one property named P.
  return TBytes(rec.begin() + static_cast<long>(at), rec.end() - 2);
}

}  // namespace

// Each value takes the narrowest tag that holds it: 128 overflows a signed byte and becomes 03 80
// 00, 32768 overflows 16 bits and takes four bytes, and 2^40 takes tag 13 with eight little-endian
// bytes, the 1 landing in the sixth.
TEST(ComponentStream, IntegerTagsTakeTheSmallestWidth) {
  struct Case {
    int64_t v;
    TBytes bytes;
  } cases[] = {
      {0, {0x02, 0x00}},
      {-128, {0x02, 0x80}},
      {127, {0x02, 0x7F}},
      {128, {0x03, 0x80, 0x00}},
      {-32768, {0x03, 0x00, 0x80}},
      {32768, {0x04, 0x00, 0x80, 0x00, 0x00}},
      {-16777216, {0x04, 0x00, 0x00, 0x00, 0xFF}},
      {int64_t(1) << 40, {0x13, 0, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueBytes(Record([&](TComponentWriter& w) { w.WriteInteger("P", c.v); })), c.bytes) << c.v;
  }
}

// The ASCII strings here take 06 with a one-byte length up to 255 characters and 0C beyond; the
// non-ASCII ones take 14 (UTF-8) when the UTF-8 bytes are fewer than twice the UTF-16 units,
// otherwise 12 (UTF-16).
TEST(ComponentStream, StringTagFollowsTheEncodingRule) {
  auto tagOf = [](UStringView s) { return ValueBytes(Record([&](TComponentWriter& w) { w.WriteString("P", s); }))[0]; };
  EXPECT_EQ(tagOf(u"abc"), 0x06);
  EXPECT_EQ(tagOf(UString(255, u'a')), 0x06);
  EXPECT_EQ(tagOf(UString(256, u'a')), 0x0C);
  EXPECT_EQ(tagOf(u"caf\u00E9"), 0x14);         // 5 UTF-8 bytes < 2 * 4
  EXPECT_EQ(tagOf(u"\u65E5\u672C\u8A9E"), 0x12);  // 9 UTF-8 bytes >= 2 * 3
  // The wide form is a four-byte little-endian unit count, 01 00 00 00, followed by the single
  // unit E9 00.
  EXPECT_EQ(ValueBytes(Record([](TComponentWriter& w) { w.WriteString("P", u"\u00E9"); })),
            (TBytes{0x12, 0x01, 0, 0, 0, 0xE9, 0x00}));  // 2 bytes is not shorter than 2 * 1
}

TEST(ComponentStream, ReaderAcceptsEveryTagItIsGiven) {
  // A hand-built header: signature, name length 3, "TCx", and the zero byte that the writer also
  // places after the class name.
  TBytes rec = {'T', 'P', 'F', '0', 3, 'T', 'C', 'x', 0};
  // Appends one property as a length-prefixed name followed by raw value bytes, so each tag and
  // payload below is spelled out literally.
  auto prop = [&](const char* name, TBytes value) {
    rec.push_back(static_cast<uint8_t>(strlen(name)));
    rec.insert(rec.end(), name, name + strlen(name));
    rec.insert(rec.end(), value.begin(), value.end());
  };
  prop("i8", {0x02, 0xFF});
  prop("i16", {0x03, 0x00, 0x80});
  prop("i32", {0x04, 0x78, 0x56, 0x34, 0x12});
  // Low byte 01 and high byte 80 give 0x8000000000000001, one above the most negative int64, which
  // tests the sign of a full eight-byte read.
  prop("i64", {0x13, 1, 0, 0, 0, 0, 0, 0, 0x80});
  prop("s", {0x06, 2, 'h', 'i'});
  prop("ls", {0x0C, 1, 0, 0, 0, 'x'});
  prop("u8", {0x14, 2, 0, 0, 0, 0xC3, 0xA9});
  prop("w", {0x12, 1, 0, 0, 0, 0xE5, 0x65});
  prop("id", {0x07, 3, 'a', 'b', 'c'});
  prop("t", {0x09});
  prop("set", {0x0B, 6, 'f', 's', 'B', 'o', 'l', 'd', 0});
  prop("bin", {0x0A, 3, 0, 0, 0, 1, 2, 3});
  prop("dbl", {0x15, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
  // Tag 01 opens a list holding an int8 5 and a one-byte 08 item, closed by 00, so the reader must
  // count two items.
  prop("lst", {0x01, 0x02, 5, 0x08, 0x00});
  // These two trailing zero bytes close the record; AtEnd below confirms that the reader consumed
  // them.
  rec.push_back(0);
  rec.push_back(0);
  TComponentReader r(rec);
  TStreamComponent c = r.ReadRecord();
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(c.ClassName, "TCx");
  ASSERT_EQ(c.Properties.size(), 14u);
  const auto& p = c.Properties;
  EXPECT_EQ(p[0].Value.Int, -1);
  EXPECT_EQ(p[1].Value.Int, -32768);
  EXPECT_EQ(p[2].Value.Int, 0x12345678);
  EXPECT_EQ(p[3].Value.Int, static_cast<int64_t>(0x8000000000000001ull));
  EXPECT_EQ(p[4].Value.Str, u"hi");
  EXPECT_EQ(p[5].Value.Str, u"x");
  EXPECT_EQ(p[6].Value.Str, u"\u00E9");
  EXPECT_EQ(p[7].Value.Str, u"\u65E5");
  EXPECT_EQ(p[8].Value.Ident, "abc");
  EXPECT_TRUE(p[9].Value.AsBoolean());
  EXPECT_EQ(p[10].Value.Members, std::vector<std::string>{"fsBold"});
  EXPECT_EQ(p[11].Value.Binary, (TBytes{1, 2, 3}));
  EXPECT_EQ(p[12].Value.Float, 1.5);
  ASSERT_EQ(p[13].Value.Items.size(), 2u);
}

// Only the first signature byte is wrong, and the message must equal kInvalidStreamFormat exactly.
TEST(ComponentStream, MissingSignatureIsInvalidStreamFormat) {
  TBytes junk = {'X', 'P', 'F', '0', 0, 0, 0, 0};
  TComponentReader r(junk);
  try {
    r.ReadRecord();
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), kInvalidStreamFormat);
  }
}

// Every prefix, from empty to one byte short, must throw, so each length field and terminator is
// checked against what remains; the 300-character string takes the long form, so its four-byte
// length can be cut too.
TEST(ComponentStream, EveryTruncationOfARecordThrows) {
  TBytes rec = Record([](TComponentWriter& w) {
    w.WriteString("Text", UString(300, u'a'));
    w.WriteBinary("Data", TBytes(50, 7));
    w.WriteSet("Style", {"fsBold", "fsItalic"});
  });
  for (size_t n = 0; n < rec.size(); ++n) {
    TBytes cut(rec.begin(), rec.begin() + static_cast<long>(n));
    TComponentReader r(cut);
    EXPECT_THROW(r.ReadRecord(), EReadError) << n;
  }
}

// The first three values claim lengths far past the two bytes that follow, and 0x42 is none of the
// tags accepted above; the reader must compare claimed lengths with the remaining input before it
// allocates.
TEST(ComponentStream, LengthsBeyondTheDataThrowWithoutAllocating) {
  // A long string claiming 4 GB, a wide string claiming 2^31 units.
  for (TBytes value : {TBytes{0x0C, 0xFF, 0xFF, 0xFF, 0xFF}, TBytes{0x12, 0xFF, 0xFF, 0xFF, 0x7F},
                       TBytes{0x0A, 0x00, 0x00, 0x00, 0x80}, TBytes{0x42}}) {
    TBytes rec = {'T', 'P', 'F', '0', 1, 'C', 0, 1, 'P'};
    rec.insert(rec.end(), value.begin(), value.end());
    rec.insert(rec.end(), {'a', 'b', 0, 0});
    TComponentReader r(rec);
    EXPECT_THROW(r.ReadRecord(), EReadError);
  }
}

// The fixed seed 7 makes the 2000 corrupted copies the same on every run; a parsed record and an
// EReadError both pass, while any other exception or a crash fails.
TEST(ComponentStream, GarbageEndsInAnErrorOrARecord) {
  std::mt19937 rng(7);
  TBytes base = Record([](TComponentWriter& w) {
    w.WriteInteger("A", 5);
    w.WriteString("B", u"text");
    w.WriteIdent("C", "taCenter");
  });
  for (int round = 0; round < 2000; ++round) {
    TBytes b = base;
    // Indices start at 4, so the signature survives and the corruption reaches the parser past it.
    for (int k = 0; k < 3; ++k) b[4 + rng() % (b.size() - 4)] = static_cast<uint8_t>(rng());
    TComponentReader r(b);
    try {
      r.ReadRecord();
    } catch (const EReadError&) {
    }
  }
  // Deeply nested lists stop at the depth limit.
  TBytes deep = {'T', 'P', 'F', '0', 1, 'C', 0, 1, 'P'};
  // 10000 list-open tags with no closing byte must end in EReadError at the depth limit rather
  // than nesting 10000 levels deep.
  deep.insert(deep.end(), 10000, 0x01);
  TComponentReader r(deep);
  EXPECT_THROW(r.ReadRecord(), EReadError);
}

// 3000 items are accepted and two million are rejected, so the reader's limit on list items lies
// between those two counts.
TEST(ComponentStream, ListItemsAreBoundedByTheInput) {
  // A list of one-byte items (False) of the given count.
  auto listRecord = [](size_t count) {
    TBytes rec = {'T', 'P', 'F', '0', 1, 'C', 0, 1, 'P', 0x01};
    rec.insert(rec.end(), count, 0x08);
    // Three zeros close the list, the property list and the record.
    rec.insert(rec.end(), {0, 0, 0});
    return rec;
  };
  const TBytes small = listRecord(3000);
  TStreamComponent c = TComponentReader(small).ReadRecord();
  ASSERT_EQ(c.Properties.size(), 1u);
  EXPECT_EQ(c.Properties[0].Value.Items.size(), 3000u);
  // Two million one-byte items would decode into some 300 MB.
  const TBytes big = listRecord(2'000'000);
  EXPECT_THROW(TComponentReader(big).ReadRecord(), EReadError);
}
