/*
 * Checks the shared error texts and the little-endian record helpers: message templates filled
 * with arguments, counters that raise instead of overflowing, byte accessors that refuse
 * out-of-range offsets, BIFF8 string sizing and reading, and 8-bit text conversion. Each failure
 * is observed through MessageOf, which turns whatever the lambda raises into its message text, or
 * yields "(nothing raised)" when the lambda returns normally. Accessor tests also check that
 * neighbouring bytes come through untouched.
 */
#include <gtest/gtest.h>

#include "legacyxls/Ole2TestKit.h"
#include "legacyxls/XlsMessages.h"

namespace legacyxls {
namespace {

using kit::MessageOf;

TEST(XlsMessages, PlaceholdersFilledAsTheRunTimeLibraryDoes) {
  // A one-digit token id comes out space-padded to two places, while 0x3c below comes out in upper
  // case.
  EXPECT_EQ(MessageOf([] { RaiseXls(msg::ErrBadToken, {0x0A}); }),
            "Error reading formula, Token Id: 0x A is not supported");
  EXPECT_EQ(MessageOf([] { RaiseXls(msg::ErrBadFormula, {3, 4, 0xFF}); }),
            "Formula at Row 3, column 4 is not supported. Token Id: 0xFF");
  EXPECT_EQ(MessageOf([] { RaiseXls(msg::ErrInvalidRecordId, {0x3c}); }), "Record with ID 0x3C is invalid");
  EXPECT_EQ(MessageOf([] { RaiseXls(msg::ErrBadName, {u"Sheet 1", 0x3A}); }),
            "Error in Worksheet name: \"Sheet 1\". Token Id: 0x3A");
  // Without arguments a text is raised as it stands.
  EXPECT_EQ(MessageOf([] { RaiseXls(msg::ErrInvalidOleStream); }), "Invalid OLE Stream operation on stream: \"%s\"");
  EXPECT_EQ(MessageOf([] { RaiseAssertion(u"New Stream IO Error", u"Ole2Impl"); }),
            "New Stream IO Error (Ole2Impl)");
}

TEST(XlsMessages, GuardedCounters) {
  struct Case {
    uint16_t start;
    int32_t delta;
    int32_t max;
    const char* message;  // nullptr: stored
    uint16_t stored;
  };
  // Each case is start plus delta against max: 65534+1 reaches 65535 and is stored; 65534+2 gives
  // 65536 and 0-1 gives -1, both raised with that sum in the text and the old value kept; 10+5
  // equals the max of 15 and is allowed.
  const Case cases[] = {
      {65534, 1, 65535, nullptr, 65535},
      {65534, 2, 65535, "Too many entries for this kind of record (65536 out of a maximum of 65535)", 65534},
      {0, -1, 65535, "Too many entries for this kind of record (-1 out of a maximum of 65535)", 0},
      {10, 5, 15, nullptr, 15},
  };
  for (const Case& c : cases) {
    // The word sits little-endian at offset 1 between two guard bytes, which must come through
    // unchanged.
    plat::TBytes data = {0xAA, static_cast<uint8_t>(c.start), static_cast<uint8_t>(c.start >> 8), 0xBB};
    const std::string message = MessageOf([&] { IncWordChecked(data, 1, c.delta, c.max); });
    EXPECT_EQ(message, c.message ? c.message : "(nothing raised)") << c.start << " + " << c.delta;
    EXPECT_EQ(GetWord(data, 1), c.stored);
    EXPECT_EQ(data[0], 0xAA);
    EXPECT_EQ(data[3], 0xBB);
    uint16_t w = c.start;
    // The variable form must raise the same text and leave the same value as the buffer form.
    EXPECT_EQ(MessageOf([&] { IncWordVarChecked(w, c.delta, c.max); }), message);
    EXPECT_EQ(w, c.stored);
  }
  plat::TBytes b = {250};
  IncByteChecked(b, 0, 5, 255);
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(MessageOf([&] { IncByteChecked(b, 0, 1, 255); }),
            "Too many entries for this kind of record (256 out of a maximum of 255)");
  uint16_t w = 10;
  // With a max of 100 and a min of 0, 10-20 clamps up to 0 and 0+500 clamps down to 100, raising
  // nothing.
  IncWordClamped(w, -20, 100, 0);
  EXPECT_EQ(w, 0);
  IncWordClamped(w, 500, 100, 0);
  EXPECT_EQ(w, 100);
  plat::TBytes c = {0xFF, 0xFF, 0xFF, 0xFF};
  // No guard here: 0xFFFFFFFF plus 2 wraps around to 1.
  IncCardinal(c, 0, 2);
  EXPECT_EQ(GetCardinal(c, 0), 1u);
}

TEST(XlsMessages, AccessorsCheckTheirFields) {
  plat::TBytes data(6, 0);
  SetCardinal(data, 2, 0x01020304);
  // Little-endian: the low byte 04 lands first, at offset 2, so the word at offset 4 reads 02 01
  // as 0x0102.
  EXPECT_EQ(data, (plat::TBytes{0, 0, 4, 3, 2, 1}));
  EXPECT_EQ(GetWord(data, 4), 0x0102);
  const std::string invalid = "Error reading Excel records. File invalid";
  // Each access below needs bytes past the sixth; a word at 5 needs bytes 5 and 6, and the
  // SIZE_MAX - 1 case needs the bound check to hold where offset plus width would wrap.
  EXPECT_EQ(MessageOf([&] { GetWord(data, 5); }), invalid);
  EXPECT_EQ(MessageOf([&] { GetCardinal(data, 3); }), invalid);
  EXPECT_EQ(MessageOf([&] { GetCardinal(data, SIZE_MAX - 1); }), invalid);
  EXPECT_EQ(MessageOf([&] { SetWord(data, 6, 1); }), invalid);
  EXPECT_EQ(MessageOf([&] { IncWordChecked(data, 5, 1, 10); }), invalid);
  EXPECT_EQ(MessageOf([&] { GetByte({}, 0); }), invalid);
}

TEST(XlsMessages, Biff8Strings) {
  // "Hello": 16-bit count, options, characters; then wide; then two runs.
  plat::TBytes compressed = {5, 0, 0, 'H', 'e', 'l', 'l', 'o'};
  // 2-byte count + options + 5 one-byte characters = 8.
  EXPECT_EQ(Biff8StringSize(true, compressed, 0), 8);
  plat::TBytes wide = {5, 0, 1};
  for (char16_t ch : std::u16string(u"H\u00e9llo")) {
    wide.push_back(static_cast<uint8_t>(ch));
    wide.push_back(static_cast<uint8_t>(ch >> 8));
  }
  // Options bit 0 marks 16-bit characters: 2 + 1 + 5*2 = 13.
  EXPECT_EQ(Biff8StringSize(true, wide, 0), 13);
  plat::TBytes runs = {5, 0, 9, 2, 0};
  runs.insert(runs.end(), wide.begin() + 3, wide.end());
  runs.insert(runs.end(), 8, 0);
  // Options 9 adds rich-text runs: 2 count + 1 options + 2 run count + 10 characters + 2 runs of 4
  // bytes = 23.
  EXPECT_EQ(Biff8StringSize(true, runs, 0), 23);
  // Extended data: its size counts, and the string may go on past the buffer.
  const plat::TBytes ext = {3, 4, 100, 0, 0, 0, 'a', 'b', 'c'};
  // With false the count is one byte; options 4 adds a 4-byte extended size, here 100, counted
  // even though the buffer ends after "abc".
  EXPECT_EQ(Biff8StringSize(false, ext, 0), 1 + 1 + 4 + 3 + 100);
  EXPECT_EQ(Biff8StringSize(false, plat::TBytes{0, 'x', 'y'}, 0, 2, true), 3);

  int64_t total = 0;
  plat::UString text;
  ReadBiff8String(true, runs, 0, total, text);
  EXPECT_EQ(total, 23);
  EXPECT_EQ(text, u"H\u00e9llo");
  ReadBiff8String(false, ext, 0, total, text);
  EXPECT_EQ(text, u"abc");
  plat::TBytes latin = {2, 0, 0, 0xE9, 0xFF};
  ReadBiff8String(true, latin, 0, total, text);
  // 8-bit characters are taken as Latin-1, so 0xE9 and 0xFF become U+00E9 and U+00FF.
  EXPECT_EQ(text, u"\u00e9\u00ff");
  const std::string invalid = "Error reading Excel records. File invalid";
  // Too few bytes: six characters claimed with one present, then two wide characters with only
  // three bytes.
  EXPECT_EQ(MessageOf([&] { ReadBiff8String(true, plat::TBytes{6, 0, 0, 'a'}, 0, total, text); }), invalid);
  EXPECT_EQ(MessageOf([&] { ReadBiff8String(true, plat::TBytes{2, 0, 1, 'a', 0, 'b'}, 0, total, text); }), invalid);
  // No options byte at all, then a rich-text flag followed by only one byte of run count.
  EXPECT_EQ(MessageOf([&] { Biff8StringSize(true, plat::TBytes{1, 0}, 0); }), invalid);
  EXPECT_EQ(MessageOf([&] { Biff8StringSize(true, plat::TBytes{1, 0, 8, 1}, 0); }), invalid);
}

TEST(XlsMessages, CompressedText) {
  EXPECT_TRUE(IsWideText(u"a\u20ac"));
  EXPECT_FALSE(IsWideText(u"a\u00ff"));
  // WideToCompressed keeps only the low byte of U+20AC, whereas WideToCompressedAt below writes
  // '?' for it and leaves the bytes outside the target range alone.
  EXPECT_EQ(WideToCompressed(u"A\u20ac"), (plat::TBytes{'A', 0xAC}));
  plat::TBytes dest(5, '-');
  WideToCompressedAt(u"1\u20ac\u00e9", dest, 1);
  EXPECT_EQ(dest, (plat::TBytes{'-', '1', '?', 0xE9, '-'}));
  // Three bytes from offset 3 would run past the five-byte buffer.
  EXPECT_EQ(MessageOf([&] { WideToCompressedAt(u"abc", dest, 3); }), "Error reading Excel records. File invalid");
  EXPECT_EQ(CompressedToWide(plat::TBytes{'a', 0xE9}), u"a\u00e9");
}

}  // namespace
}  // namespace legacyxls
