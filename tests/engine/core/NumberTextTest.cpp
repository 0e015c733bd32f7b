/*
 * Checks the core library's number and text conversions: number to text and back, rounding
 * helpers, GUID text, Base64 output and encoding names. Two tests build a temporary file and run
 * an outside tool on it. One is the Python interpreter named by DVX_TEST_PYTHON and the other is
 * the coreutils base64 command. Each compares the tool's output with the library's, so both tools
 * must be reachable from the shell. The only thread state changed is the comma-decimal format
 * scope in StoredNumberText, which lasts until that test returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>

#include "engine/core/DzvMath.h"
#include "engine/core/Encodings.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/Identifiers.h"
#include "engine/core/NumberText.h"

namespace dzv {
namespace {

TEST(NumberText, StoredNumberText) {
  // The stored form keeps at most 15 significant digits: 1/3 becomes 0.333333333333333 and
  // 1.23456789012345678e300 becomes 1.23456789012346E+300. Exponents carry a sign and at least two
  // digits. The expectations put 0.001 and 1e14 in exponent form but not 0.0011 or 99999999999999.
  const std::pair<double, const char16_t*> cases[] = {
      {0.001, u"1E-03"},
      {0.0011, u"0.0011"},
      {1e14, u"1E+14"},
      {987654321098765.0, u"9.87654321098765E+14"},
      {0, u"0"},
      {-0.5, u"-0.5"},
      {123456.789, u"123456.789"},
      {99999999999999.0, u"99999999999999"},
      {1.0 / 3, u"0.333333333333333"},
      {-2.5e-7, u"-2.5E-07"},
      {1.23456789012345678e300, u"1.23456789012346E+300"},
  };
  for (auto [v, text] : cases) EXPECT_EQ(DoubleToStrInvariant(v), text) << v;
  // The scope installs comma-decimal settings for this thread until the test returns.
  // DoubleToStrCulture with 1 follows them and gives "1,5", while 0 still gives the invariant
  // "1.5".
  TThreadFormatSettingsScope scope(dzvtest::CommaDecimalSettings());
  EXPECT_EQ(DoubleToStrCulture(1, 1.5), u"1,5");
  EXPECT_EQ(DoubleToStrCulture(0, 1.5), u"1.5");
}

TEST(NumberText, RoundTripReadsBackExactlyInPython) {
  const double values[] = {1.0 / 3, 2.0 / 3, 0.1, 0.1 + 0.2, M_PI * 1e20, 1e-300 / 3, 5e-324, 123456789.123456789,
                           -7.0 / 9};
  std::ostringstream script;
  script << "import sys\nok = True\n";
  for (double v : values) {
    char hex[64];
    // %a prints the exact binary value as a hex float, and Python's float.fromhex rebuilds the
    // same double with no decimal rounding. The comparison therefore tests only our decimal text.
    std::snprintf(hex, sizeof hex, "%a", v);
    script << "t = '" << plat::ToUtf8(DoubleToStrRoundTrip(0, v)) << "'\n"
           << "if float(t) != float.fromhex('" << hex << "'): print('mismatch', t); ok = False\n";
  }
  script << "print('ok' if ok else 'bad')\n";
  const std::string path = dzvtest::WriteTempFile(script.str(), "py");
  // Any mismatch line printed by the script makes the output differ from "ok\n", so one comparison
  // covers every value.
  const std::string out = dzvtest::RunTool(DVX_TEST_PYTHON " " + path);
  std::remove(path.c_str());
  EXPECT_EQ(out, "ok\n");
  EXPECT_EQ(DoubleToStrRoundTrip(0, 0.1), u"0.1");
  // 0.1 stays in its short form, while 1/3 is written with 17 significant digits.
  EXPECT_EQ(DoubleToStrRoundTrip(0, 1.0 / 3), u"0.33333333333333331");
}

TEST(NumberText, ReadingNumbers) {
  EXPECT_THROW(StrToDoubleCulture(u"abc", 0), plat::EConvertError);
  EXPECT_EQ(StrToDoubleCulture(u"-1.5e3", 0), -1500);
  EXPECT_EQ(HexToInt(u"FF"), 255);
  int32_t i = 0;
  // 4294967296 is 2^32, above the int32_t range, so the call reports failure.
  EXPECT_FALSE(TryStrToIntEx(u"4294967296", i));
  EXPECT_TRUE(TryStrToIntEx(u"-12", i));
  EXPECT_EQ(i, -12);
}

TEST(NumberText, Rounding) {
  // Ties go to the even neighbour for both signs. 0.49999999999999994 is the largest double below
  // 0.5; computing floor(x + 0.5) would give 1 because the sum rounds to 1.0, but 0 is expected.
  const std::pair<double, double> halfEven[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.49999999999999994, 0}};
  for (auto [x, r] : halfEven) EXPECT_EQ(MathRound(x), r) << x;
  // With true, ties go toward positive infinity (2.5 to 3, -2.5 to -2). With false, 2.5 gives 2.
  EXPECT_EQ(MathRoundHalfUp(true, 2.5), 3);
  EXPECT_EQ(MathRoundHalfUp(true, -2.5), -2);
  EXPECT_EQ(MathRoundHalfUp(false, 2.5), 2);
  // 1.125 is exact in binary, so this is a true tie at the second digit and it goes to the even
  // 1.12. A digit count of 21 is out of range.
  EXPECT_EQ(MathRoundDigits(2, 1.125), 1.12);
  EXPECT_THROW(MathRoundDigits(21, 1.0), plat::ERangeError);
  // -7.5 goes to the even -8. 3e9 is above the int32_t maximum, so it throws instead of wrapping.
  EXPECT_EQ(RoundToInt(-7.5), -8);
  EXPECT_THROW(RoundToInt(3e9), plat::ERangeError);
  EXPECT_EQ(MathCeiling(-1.5), -1);
  EXPECT_EQ(MathFloor(-1.5), -2);
  EXPECT_EQ(MathFloor(2.0), 2);
  EXPECT_NEAR(FloatRemainder(-7, 3), -1, 1e-12);  // the sign of x
  // exp(710) overflows a double and exp(-746) underflows to 0; NaN input is expected to give
  // infinity.
  EXPECT_EQ(SafeExp(710), std::numeric_limits<double>::infinity());
  EXPECT_EQ(SafeExp(-746), 0);
  EXPECT_EQ(SafeExp(std::nan("")), std::numeric_limits<double>::infinity());
  // Fractions of a day are dropped and the sign follows the order: from 10.75 back to 3.0 is -7
  // whole days.
  EXPECT_EQ(DaysBetweenSigned(10.75, 3.0), -7);
  // Values 1e-14 apart count as equal. A NaN compares below any number.
  EXPECT_EQ(CompareDouble(1.0, 1.0 + 1e-14), 0);
  EXPECT_EQ(CompareDouble(std::nan(""), 1), -1);
  EXPECT_EQ(CompareDouble(2, 1), 1);
}

TEST(NumberText, GuidTexts) {
  EXPECT_EQ(GuidToBracedString(TGUID{}), u"{00000000-0000-0000-0000-000000000000}");
  const TGUID g{0x981FC349, 0x805E, 0x496D, {0xA0, 0xDA, 0xF8, 0x1B, 0xFC, 0x66, 0xF1, 0x24}};
  // GuidToString gives lower-case groups without braces, and GuidToHex32 gives the same 32 digits
  // in upper case with no dashes.
  EXPECT_EQ(GuidToString(g), u"981fc349-805e-496d-a0da-f81bfc66f124");
  EXPECT_EQ(GuidToHex32(g), u"981FC349805E496DA0DAF81BFC66F124");
  EXPECT_TRUE(GuidEquals(g, g));
  EXPECT_FALSE(GuidEquals(g, TGUID{}));
}

TEST(NumberText, Base64AgreesWithCoreutils) {
  const std::vector<uint8_t> abc{'a', 'b', 'c'};
  EXPECT_EQ(BytesToBase64(abc), u"YWJj");
  EXPECT_EQ(BytesToBase64(std::vector<uint8_t>{'a', 'b'}), u"YWI=");
  std::mt19937 rng(7);
  // 57 bytes encode to exactly 76 characters, one full line at -w 76. So 56, 57, 58 and 114 fall
  // just short of a line, fill one exactly, go just over, and fill two.
  for (size_t n : {size_t(1), size_t(56), size_t(57), size_t(58), size_t(114), size_t(1000)}) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    const std::string path = dzvtest::WriteTempFile(bytes, "b64");
    std::string expected = dzvtest::RunTool("base64 -w 76 " + path);
    std::remove(path.c_str());
    // base64 ends every line with LF, the last one too; ours uses CR LF and
    // ends the last line only when it is full.
    std::string ours = plat::ToUtf8(BytesToBase64(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), n)));
    std::string normalized;
    for (char c : ours)
      if (c != '\r') normalized += c;
    // Only a last line that is not full lacks a break in our output, so one LF is added to match
    // base64's final newline.
    if (n % 57 != 0) normalized += '\n';
    EXPECT_EQ(normalized, expected) << n;
    // A CR LF appears once at least one full 76-character line is written, that is when n is 57 or
    // more.
    EXPECT_EQ(ours.find("\r\n") == std::string::npos, n < 57) << n;
  }
}

TEST(NumberText, EncodingNames) {
  EXPECT_EQ(EncodingWebName(1252), u"Windows-1252");
  EXPECT_EQ(EncodingWebName(65001), u"utf-8");
  EXPECT_EQ(EncodingWebName(37), u"IBM037");
  EXPECT_EQ(EncodingWebName(12345), u"");
  EXPECT_EQ(EncodingWebName(932), u"shift_jis");
  // The MIME charset name can differ from the web name of the same code page, as 932 shows.
  EXPECT_EQ(MimeCharsetName(932), u"iso-2022-jp");
  EXPECT_EQ(MimeCharsetName(50221), u"iso-2022-jp");
  EXPECT_EQ(MimeCharsetName(50225), u"euc-kr");
  EXPECT_EQ(MimeCharsetName(65001), u"utf-8");
  EXPECT_TRUE(TUTF8EncodingNoBom().Preamble().empty());
  // With its second argument true the encoding has a three-byte preamble, the UTF-8 byte order
  // mark; the no-BOM encoder has none.
  EXPECT_EQ(TDzvEncoding(65001, true).Preamble().size(), 3u);
  EXPECT_EQ(TUTF8EncodingNoBom().GetBytes(u"\u00E9"), (plat::TBytes{0xC3, 0xA9}));
}

}  // namespace
}  // namespace dzv
