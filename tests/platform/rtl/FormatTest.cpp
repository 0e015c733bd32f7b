/*
 * Tests Format, a printf-like formatter over FormatArg lists: width, precision, left alignment,
 * uppercase hex, unsigned views of negatives, indexed arguments and %%, plus EConvertError for
 * mismatched, missing or unknown arguments and the list index message.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Format.h"

namespace plat {
namespace {

TEST(Format, PlaceholdersAsTheRunTimeLibraryWritesThem) {
  struct Case {
    const char16_t* format;
    std::initializer_list<FormatArg> args;
    const char16_t* expected;
  };
  // %2x pads 0xA to width 2 with a space; %x and %u show -1 and -2 as 32-bit unsigned; after %0:s,
  // a plain %s continues with the next argument, index 1.
  const Case cases[] = {
      {u"Too many entries for this kind of record (%d out of a maximum of %d)", {65536, 65535},
       u"Too many entries for this kind of record (65536 out of a maximum of 65535)"},
      {u"Record with ID 0x%x is invalid", {0x3c}, u"Record with ID 0x3C is invalid"},
      {u"Token Id: 0x%2x", {0xa}, u"Token Id: 0x A"},
      {u"Token Id: 0x%2x", {0x1234}, u"Token Id: 0x1234"},
      {u"[%-4d|%.3d|%5s|%.2s]", {7, 5, u"ab", u"xyz"}, u"[7   |005|   ab|xy]"},
      {u"%x %u", {-1, -2}, u"FFFFFFFF 4294967294"},
      {u"%d %s %d", {-12, u"\"q\"", INT64_MIN}, u"-12 \"q\" -9223372036854775808"},
      {u"%1:s %0:s %s", {u"a", u"b"}, u"b a b"},
      {u"100%%", {}, u"100%"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(Format(c.format, c.args)), ToUtf8(c.expected));
}

TEST(Format, MismatchedArgumentsAreConvertErrors) {
  EXPECT_THROW(Format(u"%d", {u"text"}), EConvertError);
  EXPECT_THROW(Format(u"%s", {3}), EConvertError);
  EXPECT_THROW(Format(u"%d %d", {3}), EConvertError);
  EXPECT_THROW(Format(u"%q", {3}), EConvertError);
  EXPECT_THROW(Format(u"trailing %", {3}), EConvertError);
}

TEST(Format, ListIndexError) {
  try {
    RaiseListIndexError(-1);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (-1)");
  }
}

}  // namespace
}  // namespace plat
