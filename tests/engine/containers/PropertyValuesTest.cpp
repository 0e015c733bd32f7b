/*
 * Tests for OLE property values: LazyEncoding decodes bytes with one code page, TUnconvertedString
 * keeps raw bytes until ToString trims trailing zeros and decodes them, and TOleProperty turns
 * each kind of value into text.
 */
#include "engine/containers/PropertyValues.h"

#include <gtest/gtest.h>

namespace dzv {
namespace {

using plat::TBytes;

TEST(LazyEncoding, CreatesTheDecoderOnlyWhenAStringNeedsIt) {
  LazyEncoding encoding(1252);
  EXPECT_EQ(encoding.GetString(TBytes{'T', 'i', 't', 'l', 'e'}), u"Title");
  EXPECT_EQ(encoding.GetString(TBytes{}), u"");
  // Plain ASCII text and empty input have not created the decoder yet.
  EXPECT_FALSE(encoding.HasDecoder());
  // Under code page 1252, 0xE9 is e acute and 0x80 is the euro sign; this string creates the
  // decoder, and it stays for later calls.
  EXPECT_EQ(encoding.GetString(TBytes{'c', 'a', 'f', 0xE9, 0x80}), u"caf\u00E9\u20AC");
  EXPECT_TRUE(encoding.HasDecoder());
  EXPECT_EQ(encoding.GetString(TBytes{'a'}), u"a");
  EXPECT_FALSE(encoding.IsUnicode());
  // 1200 is the UTF-16 code page.
  EXPECT_TRUE(LazyEncoding(1200).IsUnicode());
}

TEST(UnconvertedString, DropsTrailingZeros) {
  LazyEncoding encoding(1252);
  EXPECT_EQ((TUnconvertedString{{'a', 'b', 0, 0, 0}, false}).ToString(encoding), u"ab");
  EXPECT_EQ((TUnconvertedString{{0, 0}, false}).ToString(encoding), u"");
  // UTF-16: zeros go in pairs, so of three trailing zero bytes one stays as
  // the high byte of the last character.
  EXPECT_EQ((TUnconvertedString{{'a', 0, 'b', 0, 0, 0}, true}).ToString(encoding), u"ab");
  EXPECT_EQ((TUnconvertedString{{'a', 0, 0, 0}, true}).ToString(encoding), u"a");
  // UTF-16 bytes are little endian, so AC 20 is U+20AC.
  EXPECT_EQ((TUnconvertedString{{0xAC, 0x20, 0, 0}, true}).ToString(encoding), u"\u20AC");
  // The name keeps its id, and its single-byte text loses the trailing zero.
  const TOlePropertyName name = TUnconvertedOlePropertyName{7, {{'N', 0xE9, 0}, false}}.ToPropertyName(encoding);
  EXPECT_EQ(name.Id, 7);
  EXPECT_EQ(name.Name, u"N\u00E9");
}

TEST(OleProperty, ValuesAsText) {
  const std::pair<TOleProperty, plat::UString> cases[] = {
      {TOleProperty(), u""},
      {TOleProperty::FromString(u"text"), u"text"},
      {TOleProperty::FromUnconverted({{'x'}, false}), u""},
      {TOleProperty::FromInteger(-1234567890123), u"-1234567890123"},
      {TOleProperty::FromDouble(1.5), u"1.5"},
      {TOleProperty::FromSingle(0.25f), u"0.25"},
      {TOleProperty::FromDateTime(plat::EncodeDateTime(2024, 3, 9, 14, 5, 6, 0)), u"2024-03-09T14:05:06Z"},
      {TOleProperty::FromBoolean(true), u"TRUE"},
      {TOleProperty::FromBoolean(false), u"FALSE"},
      {TOleProperty::FromBytes({1, 2}), u""},
  };
  // Unconverted strings and byte arrays give empty text, dates are written as UTC with a Z, and
  // booleans are upper case.
  for (const auto& [value, text] : cases) EXPECT_EQ(value.ToText(), text) << value.Kind;
  const TOleProperty name = TOleProperty::FromUnconvertedName({3, {{'a', 0}, true}});
  EXPECT_EQ(name.Kind, TOleProperty::kName);
  EXPECT_TRUE(name.IsName && name.Unconverted && name.IsUnicode);
  EXPECT_EQ(name.Id, 3);
  TOleValAndType v(30, {TOleProperty::FromInteger(1), TOleProperty::FromInteger(2)});
  // Clear empties the list of values.
  v.Clear();
  EXPECT_TRUE(v.Values.empty());
}

}  // namespace
}  // namespace dzv
