/*
 * Tests text conversion of doubles under the invariant settings: the general form with its
 * exponent and format pictures with #, 0, grouping, exponents and sections. It compares the plain
 * picture, which rounds the binary value, with a variant that rounds the 15-digit shown decimal.
 * Reading is checked bit for bit against std::from_chars, along with rejection of malformed text
 * and group separator handling.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <limits>
#include <string>

#include "platform/rtl/FloatText.h"

namespace plat {
namespace {

// At precision 15, 1e15 and 1e-5 switch to exponent form while 0.0001 stays fixed; 0.1 + 0.2 is
// 0.30000000000000004, and its 15 significant digits print as 0.3.
TEST(FloatText, GeneralForm) {
  const auto& s = TFormatSettings::Invariant();
  const std::pair<double, const char16_t*> cases[] = {
      {1e15, u"1E15"}, {1e-5, u"1E-5"}, {0.0001, u"0.0001"}, {123.456, u"123.456"}, {-1.5e-7, u"-1.5E-7"},
      {100, u"100"},   {0.1 + 0.2, u"0.3"},
  };
  for (auto [v, text] : cases) EXPECT_EQ(FormatFloatGeneral(v, 15, s), text) << v;
  // The signed-exponent form writes a plus sign for positive exponents, where the general form
  // writes none.
  EXPECT_EQ(FloatToStrGeneralSignedExp(15, 0, s, 1e20), u"1E+20");
  EXPECT_EQ(FloatToStrGeneralSignedExp(15, 0, s, 1e-20), u"1E-20");
  EXPECT_EQ(FormatFloatGeneral(std::numeric_limits<double>::infinity(), 15, s), u"INF");
}

// # suppresses a leading zero, E+ always signs the exponent and E- signs only negative ones, and ;
// separates the positive, negative and zero sections; the negative section prints the magnitude,
// and -0.2 rounded to 0 loses its sign.
TEST(FloatText, Pictures) {
  const auto& s = TFormatSettings::Invariant();
  struct Case {
    const char16_t* picture;
    double value;
    const char16_t* expected;
  } cases[] = {
      {u"0.00", 3.14159, u"3.14"},         {u"#,##0.0", 1234567.25, u"1,234,567.3"},
      {u"#.##", 0.5, u".5"},               {u"000", 7, u"007"},
      {u"0.00E+00", 12345, u"1.23E+04"},   {u"0.00E-00", 12345, u"1.23E04"},
      {u"0;(0)", -5, u"(5)"},              {u"0;(0);\"zero\"", 0, u"zero"},
      {u"\"$\"0.00", 2, u"$2.00"},         {u"0", -0.2, u"0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloatPicture(c.picture, c.value, s), c.expected) << c.value;
}

// The shown form rounds the number's 15-digit decimal, where the plain
// picture rounds its binary value: 1.15 is 1.149999... and 2.675 is
// 2.67499..., but both show a 5 in the place that decides.
TEST(FloatText, PicturesOfTheShownDecimal) {
  const auto& s = TFormatSettings::Invariant();
  struct Case {
    const char16_t* picture;
    double value;
    const char16_t* binary;
    const char16_t* shown;
  } cases[] = {
      {u"0.0", 1.15, u"1.1", u"1.2"},
      {u"0.00", 2.675, u"2.67", u"2.68"},
      {u"0.00", -2.675, u"-2.67", u"-2.68"},
      {u"#,##0.000", 1.0005, u"1.000", u"1.001"},
      {u"0.0E+00", 1.15, u"1.1E+00", u"1.2E+00"},
      {u"0.00E+00", 0.002675, u"2.67E-03", u"2.68E-03"},
      {u"0", 2.5, u"3", u"3"},
      {u"0.0", 9.96, u"10.0", u"10.0"},
      {u"0.00", 0.004, u"0.00", u"0.00"},
      {u"0", 0.5, u"1", u"1"},
      {u"0.00E+00", 9.995, u"9.99E+00", u"1.00E+01"},
      {u"0", 1.2345678901234568e17, u"123456789012345680", u"123456789012346000"},
      {u"0.0000000000000000000", 0.1, u"0.1000000000000000056", u"0.1000000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloatPicture(c.picture, c.value, s), c.binary) << c.value;
    EXPECT_EQ(FormatFloatPictureShown(c.picture, c.value, s), c.shown) << c.value;
  }
  // Returns the shown decimal already rounded to the given places, as ASCII text: 0.96 at zero
  // places carries into the units and gives 1.
  EXPECT_EQ(ShownFixedDigits(2.675, 2), "2.68");
  EXPECT_EQ(ShownFixedDigits(0.96, 0), "1");
  EXPECT_EQ(ShownFixedDigits(0.0004, 2), "0.00");
  EXPECT_EQ(ShownFixedDigits(0, 3), "0.000");
}

TEST(FloatText, DecimalsReadAsTheCorrectlyRoundedConversionReadsThem) {
  // Plain decimals take a shorter road than other forms; both must give the
  // double that std::from_chars gives, to the bit.
  const auto& inv = TFormatSettings::Invariant();
  const char* cases[] = {"0.1", "31.5", "3100030.5", "-12.375", "+7.25", "0", "-0", "-0.0", "007.50",
                         "9007199254740991", "9007199254740993", "900719925474099.7", "123456789012345.67",
                         "0.0000000000000000000001", "0.00000000000000000000001", "1.7976931348623157",
                         "2.2250738585072014", "1.", ".5", "1e5", "4.35", "0.3", "123.456"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // std::from_chars rejects a leading plus sign, so the reference text drops it.
    std::string ascii = text[0] == '+' ? text + 1 : text;
    double expected = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), expected);
    double v = -1;
    const bool ok = TryStrToFloat(FromAscii(text), inv, v);
    // The reference outcome is success only when from_chars reports no error and has used every
    // character.
    ASSERT_EQ(ok, ec == std::errc() && end == ascii.data() + ascii.size());
    if (ok) {
      // Comparing bit patterns also tells -0 from 0, which == treats as equal.
      EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(expected));
    }
  }
}

TEST(FloatText, ReadingNumbers) {
  const auto& inv = TFormatSettings::Invariant();
  double v = 0;
  // Surrounding spaces are allowed; an empty number, a lone sign, a bare exponent, a comma under
  // the invariant settings, trailing letters and the overflow 1e999 all fail.
  EXPECT_TRUE(TryStrToFloat(u" -1.5e3 ", inv, v));
  EXPECT_EQ(v, -1500);
  for (const char16_t* bad : {u"", u"-", u"1e", u"1,5", u"1.5x", u"1e999"}) EXPECT_FALSE(TryStrToFloat(bad, inv, v));
  // Separators are stripped from 9,876,543.5 and 1,234, where every group has three digits, but
  // 98,76.5 has a two-digit group and comes back unchanged, so the grouped read rejects it.
  EXPECT_EQ(RemoveGroupSeparators(u',', u'.', u"9,876,543.5"), u"9876543.5");
  EXPECT_EQ(RemoveGroupSeparators(u',', u'.', u"98,76.5"), u"98,76.5");
  EXPECT_EQ(RemoveGroupSeparators(u',', u'.', u"1,234"), u"1234");
  EXPECT_TRUE(TryStrToFloatGrouped(u"9,876,543.5", inv, v));
  EXPECT_EQ(v, 9876543.5);
  EXPECT_FALSE(TryStrToFloatGrouped(u"98,76.5", inv, v));
}

}  // namespace
}  // namespace plat
