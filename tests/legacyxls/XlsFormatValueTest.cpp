// Number format rendering: (value, format) pairs rendered by LibreOffice
// (headless, en-US, a private profile) and by gnumeric's ssconvert, ours
// equal to one of them or listed below with the reason; the Part's own
// cases, colours, date and time reports, and values and formats that must
// not throw.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "Ole2TestKit.h"
#include "legacyxls/XlsFormatValue.h"
#include "platform/rtl/FloatText.h"

namespace legacyxls {
namespace {

using kit::RunCommand;

// UTF-8 to UTF-16 and back, for the tests' text.
std::u16string U(const std::string& s) { return plat::FromUtf8(s); }
std::string S(const std::u16string& s) { return plat::ToUtf8(s); }

// Renders with false for the date-system flag (true gives 1904 dates, as the last check of
// ThePartsCases shows); c starts at −1, meaning no colour, and is copied out only when asked for.
std::string Render(const TXlsVariant& v, const std::string& format, int32_t* color = nullptr) {
  int32_t c = -1;
  const std::string r = S(XlsFormatValue(v, U(format), false, nullptr, c));
  if (color) *color = c;
  return r;
}

// Rows of a CSV text (quotes doubled inside quoted fields).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // Starts with one empty row so the first field has somewhere to go.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote, and the second one is skipped.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field), field.clear();
    } else if (c == '\n') {
      rows.back().push_back(field), field.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
    any = true;
  }
  // Trace "a,b\n": a is pushed at the comma and b at the newline, which opens an empty row; at the
  // end the field and that row are both empty, so nothing is pushed and the row is popped, giving
  // [[a,b]]. An empty text gives no rows.
  if (!field.empty() || (any && !rows.back().empty())) rows.back().push_back(field);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement containing from isn't replaced
  // again.
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

// Where ours is neither LibreOffice's text nor gnumeric's, by format and
// value: our text and why.
struct Difference {
  std::string Ours;
  const char* Why;
};
// Keyed by the format and the value exactly as they appear in the cases file; built once, on the
// first call.
const std::map<std::pair<std::string, std::string>, Difference>& Differences() {
  static const std::map<std::pair<std::string, std::string>, Difference> d = {
      {{"0.0,,", "2345678.0"}, {"2345678.0,,", "the float picture takes trailing commas as text, no scaling by 1,000"}},
      {{"0.0,", "100.0"}, {"100.0,", "as above"}},
      {{"0,", "56789.0"}, {"56,789", "a comma after the digits turns on grouping in the float picture, no scaling"}},
      {{".00", "12.5"}, {".13", "\".\" belongs to the date-time class, which runs before the number step: the run "
                               "\".\" is a date picture and \"00\" the number rounded to a whole"}},
      {{"# ?/?", "1.25"}, {"1 1/1", "no fraction step: each \"?\" is a digit place of its own picture (the whole "
                                   "number rounded), \"/\" the date separator"}},
      {{"# ?/?", "2.75"}, {"3 3/3", "no fraction step"}},
      {{"# ?/?", "-2.5"}, {"-3 -3/-3", "no fraction step"}},
      {{"?\?/?\?", "0.75"}, {"1/1", "no fraction step"}},
      {{"mmmmm", "43466.0"}, {"January", "the date-time picture has no one-letter month: five m are its long name"}},
      {{"General", "1e-05"}, {"1E-5", "the run-time library's general text"}},
      {{"[>100]0;[<-100]0", "50.0"}, {"###################", "no section applies: 50 fits neither condition and "
                                                              "both sections have one"}},
      {{"[h]", "1e+300"}, {"##", "hours past any integer render \"##\" (the overflow the engine mends)"}},
      {{"##0.0E+0", "12300.0"}, {"123.0E+2", "the float picture has no engineering exponent (multiples of 3)"}},
      {{"# ?\?/16", "2.5"}, {"2.5", "no fraction step: \"/\" is a date picture and the digit 1 belongs to no class, "
                                  "so the whole output becomes the plain text"}},
      {{"# ??\?/??\?", "0.333333333"}, {" /", "no fraction step: \"?\" are digit places that show no zero, \"/\" "
                                            "the date separator"}},
      {{"# ?/8", "5.0625"}, {"5.0625", "no fraction step (8 belongs to no class: plain text)"}},
      {{"?/2", "0.5"}, {"0.5", "no fraction step (2 belongs to no class: plain text)"}},
      {{"000-00-0000", "123456789.0"}, {"123456789--", "the float picture writes the digits before the text "
                                                       "between its placeholders"}},
      {{"(000) 0000", "1234567.0"}, {"(1234567) 1234567", "\")\" and the space are literals, so each run of "
                                                            "zeros renders the whole number"}},
      {{"0;@", "-5.0"}, {"5", "the second section shows no minus sign and \"@\" is no step of a number section: "
                            "the plain text of the unsigned value"}},
      {{"0 \\@", "12.0"}, {"12", "after the literal space the backslash is taken by the date-time step, which "
                                 "drops it and stops at \"@\": nothing consumes \"@\", so the plain text"}},
      {{"0 \u20ac", "5.0"}, {"5", "an unquoted euro sign belongs to no class: the plain text"}},
  };
  return d;
}

// LibreOffice's text of each cell of the first sheet of a workbook in
// data, as shown (headless, en-US, a private profile), one row a line:
// out/<stem>.csv.
void LibreOfficeShownText(const std::string& data, const std::string& workbook, const std::string& out) {
  // HOME and the profile sit under the output directory, and LANG fixes en-US; the CSV lands in
  // out, named after the workbook.
  std::string log;
  ASSERT_EQ(RunCommand("cd '" + out + "' && HOME='" + out + "' LANG=en_US.UTF-8 soffice -env:UserInstallation=file://" +
                           out + "profile --headless --norestore --convert-to "
                                 "'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true' --outdir '" +
                           out + "' '" + data + workbook + "' >/dev/null 2>&1",
                       log),
            0)
      << "soffice (libreoffice-calc-nogui) failed " << log;
}

TEST(XlsFormatValue, PairsAgainstLibreOfficeAndGnumeric) {
  const std::string data = std::string(DVX_TEST_DATA_DIR) + "/legacyxls/";
  kit::Scratch dir;
  const std::string out = (dir / "").string();
  std::string log;
  // LibreOffice writes out/numfmt.csv.
  LibreOfficeShownText(data, "numfmt.xlsx", out);
  // Gnumeric writes the same cells' text to gnumeric.csv.
  ASSERT_EQ(RunCommand("ssconvert -O 'format=preserve' -T Gnumeric_stf:stf_assistant '" + data + "numfmt.xlsx' '" +
                           out + "gnumeric.csv' >/dev/null 2>&1",
                       log),
            0)
      << "ssconvert (gnumeric) failed " << log;
  // Each case row holds a kind, a value, a format and, in column 3, openpyxl's date verdict.
  const auto cases = ParseCsv(ReadText(data + "numfmt_cases.csv"));
  const auto lo = ParseCsv(ReadText(out + "numfmt.csv"));
  const auto gn = ParseCsv(ReadText(out + "gnumeric.csv"));
  // One output row per case, in order, so rows pair up by index.
  ASSERT_EQ(lo.size(), cases.size());
  ASSERT_EQ(gn.size(), cases.size());
  int agreed = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& kind = cases[i].at(0);
    const std::string& value = cases[i].at(1);
    const std::string& format = cases[i].at(2);
    // "s" marks a text value; any other kind is parsed as a double.
    const TXlsVariant v = kind == "s" ? TXlsVariant(U(value)) : TXlsVariant(std::stod(value));
    const std::string ours = Render(v, format);
    // A blank output row counts as empty text.
    const std::string theirLo = lo[i].empty() ? "" : lo[i][0];
    // Gnumeric writes U+2212 for minus; it becomes an ASCII hyphen before comparing.
    const std::string theirGn = Replace(gn[i].empty() ? "" : gn[i][0], "\u2212", "-");
    const auto d = Differences().find({format, value});
    if (d != Differences().end()) {
      EXPECT_EQ(ours, d->second.Ours) << format << " with " << value << ": " << d->second.Why;
      // A listed difference must still differ from both, so an entry that has come into agreement
      // fails until it is taken off the list.
      EXPECT_TRUE(ours != theirLo && ours != theirGn) << "no longer a difference: " << format << " with " << value;
      continue;
    }
    EXPECT_TRUE(ours == theirLo || ours == theirGn)
        << "row " << i + 1 << ": " << format << " with " << value << ": ours [" << ours << "] LibreOffice [" << theirLo
        << "] gnumeric [" << theirGn << "]";
    ++agreed;
  }
  // More than 80 rows must agree outright, so the list of differences can't stand in for the
  // comparison.
  EXPECT_GT(agreed, 80);
}

// Values with a 5 in the first place their format hides (rounding.xlsx,
// made by make_rounding.py: x.5, x.x5, x.xx5 and x.xxx5 at as many
// decimals, negative, grouped, percent, scientific and followed by a
// literal): ours equals LibreOffice's text in every case. The number
// rounds as it shows, from its 15 significant digits, with halves away
// from zero: 1.15 with 0.0 is 1.2 and 2.675 with 0.00 is 2.68, though
// both lie below the half in binary.
TEST(XlsFormatValue, HalvesRoundAsLibreOfficeShowsThem) {
  const std::string data = std::string(DVX_TEST_DATA_DIR) + "/legacyxls/";
  kit::Scratch dir;
  const std::string out = (dir / "").string();
  LibreOfficeShownText(data, "rounding.xlsx", out);
  const auto cases = ParseCsv(ReadText(data + "rounding_cases.csv"));
  const auto lo = ParseCsv(ReadText(out + "rounding.csv"));
  // All 300 cases are checked with no list of differences.
  ASSERT_EQ(cases.size(), 300u);
  ASSERT_EQ(lo.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& value = cases[i].at(0);
    const std::string& format = cases[i].at(1);
    EXPECT_EQ(Render(std::stod(value), format), lo[i].empty() ? "" : lo[i][0])
        << "row " << i + 1 << ": " << format << " with " << value;
  }
}

// HasXlsDateTime over the formats of the pairs against openpyxl's
// is_date_format (recorded when the fixture was made).
TEST(XlsFormatValue, DateTimeFormatsAsOpenpyxlJudgesThem) {
  const auto cases = ParseCsv(ReadText(std::string(DVX_TEST_DATA_DIR) + "/legacyxls/numfmt_cases.csv"));
  int dates = 0;
  for (const auto& c : cases) {
    const std::string& format = c.at(2);
    bool hasDate = false, hasTime = false;
    // Column 3 holds "1" where openpyxl judged the format a date.
    EXPECT_EQ(HasXlsDateTime(U(format), hasDate, hasTime, nullptr), c.at(3) == "1") << format;
    dates += c.at(3) == "1";
  }
  // Enough date formats in the fixture for the comparison to mean something.
  EXPECT_GT(dates, 20);
}

TEST(XlsFormatValue, ThePartsCases) {
  // Worked: 1.5 days is 36 hours; 0.75 is 18:00, so 6:00 PM; 65/86400 is 65 seconds, so 01:05; 0.1
  // day is 2.4 hours, so 02:24; 0.125 is 12.5%, rounded away from zero to 13%; a negative date
  // serial gives hashes.
  struct Case {
    TXlsVariant v;
    const char* format;
    const char* text;
  } cases[] = {
      {2.346, "0.00", "2.35"},
      {98765.0, "#,##0", "98,765"},
      {-5.0, "0.00;(0.00)", "(5.00)"},
      {-5.0, "0.00", "-5.00"},
      {50.0, "[>100]0;0", "50"},
      {-50.0, "[>100]0;0", "-50"},
      {50.0, "[>100]0;[<-100]0", "###################"},
      {0.125, "0%", "13%"},
      {1.5, "[h]:mm:ss", "36:00:00"},
      {1.5, "[h]", "36"},
      {0.75, "h:mm AM/PM", "6:00 PM"},
      {65.0 / 86400, "mm:ss", "01:05"},
      {TXlsDate{43466}, "mm/dd", "01/01"},
      {TXlsDate{-1}, "mm/dd", "###################"},
      {TXlsVariant(plat::UString(u"abc")), "0.00", "abc"},
      {TXlsVariant(plat::UString(u"abc")), "0;0;0;\"x\"@", "xabc"},
      {12345.678, "General", "12345.678"},
      {5.0, "0\u20AC", "5"},  // an unquoted euro sign: the plain text
      {int64_t{7}, "000", "007"},
      {true, "0.00", "TRUE"},
      {TXlsError{7}, "0", "#DIV/0!"},
      {TXlsVariant(), "0.00", ""},
      {TXlsNull{}, "0.00", ""},
      {1.5, "", "1.5"},
      {0.1, "hh:mm", "02:24"},
      {0.6, "hh \"h\" AM/PM", "02 h PM"},  // the hour of an earlier run on the 12-hour clock
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.v, c.format), c.text) << c.format;
  // true selects the 1904 date system, so serial 1 is 1904-01-02; the int from make_unique lives
  // until the end of the statement and gives the colour out-parameter somewhere to write.
  EXPECT_EQ(S(XlsFormatValue(TXlsDate{1}, u"yyyy-mm-dd", true, nullptr, *std::make_unique<int32_t>(-1))), "1904-01-02");
}

// Scientific pictures round halves of the decimal the number shows away
// from zero, as the fixed ones do.
TEST(XlsFormatValue, ScientificHalvesRoundAwayFromZero) {
  // Worked: 12.5 is 1.25E+1, and with no decimals the mantissa 1.25 becomes 1; 9.5 rounds its
  // mantissa up to 10, which renormalises to 1E+1.
  struct Case {
    double v;
    const char* format;
    const char* text;
  } cases[] = {
      {1.25, "0.0E+0", "1.3E+0"},     {2.5, "0E+0", "3E+0"},         {-2.5, "0E+0", "-3E+0"},
      {1.25, "0.0", "1.3"},           {12.5, "0.0E+0", "1.3E+1"},    {12.5, "0E+0", "1E+1"},
      {9.5, "0E+0", "1E+1"},          {0.375, "0.0E+0", "3.8E-1"},   {1.125, "0.00E+00", "1.13E+00"},
      {1.15, "0.0E+0", "1.2E+0"},  // 1.149999... in binary, but 1.15 shown
      {0.000125, "0.0E+00", "1.3E-04"}, {-0.0625, "0.00E+0", "-6.25E-2"}, {3.0, "0.0E+0", "3.0E+0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.v, c.format), c.text) << c.v << " " << c.format;
}

TEST(XlsFormatValue, ColoursAndDateTimeReports) {
  int32_t c = -1;
  Render(5.0, "[Red]0", &c);
  EXPECT_EQ(c, 0x0000FF);  // 0x00BBGGRR
  // Colour names count only in this capitalisation: "[red]" reports no colour, yet the tag leaves
  // no text behind, so the result is "5".
  Render(5.0, "[red]0", &c);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(Render(5.0, "[red]0"), "5");
  // −5 takes the second section and its Green, 0x008000.
  Render(-5.0, "[Blue]0;[Green]0", &c);
  EXPECT_EQ(c, 0x008000);
  Render(5.0, "0;[Yellow]0", &c);
  EXPECT_EQ(c, -1);  // the tag of the other section
  Render(5.0, "0[Cyan]", &c);
  EXPECT_EQ(c, -1);  // only at the start
  // A colour tag alone applies to text values as well.
  Render(TXlsVariant(plat::UString(u"t")), "[Magenta]", &c);
  EXPECT_EQ(c, 0xFF00FF);
  // "[White]" reports no colour.
  Render(TXlsVariant(plat::UString(u"t")), "[White]0", &c);
  EXPECT_EQ(c, -1);

  struct Case {
    const char* format;
    bool date, time;
  } cases[] = {{"dd/mm/yyyy", true, false}, {"hh:mm", false, true}, {"0.00", false, false}, {"General", false, false},
               {"[h]:mm", false, true},    {"mm:ss", false, true},  {"mmm", true, false},   {"[$-F800]", true, false},
               {"[$-F400]", false, true},  {"@", false, false}};
  // HasXlsDateTime returns true when either flag is set, and d and t report which one.
  for (const Case& k : cases) {
    bool d = false, t = false;
    EXPECT_EQ(HasXlsDateTime(U(k.format), d, t, nullptr), k.date || k.time) << k.format;
    EXPECT_EQ(d, k.date) << k.format;
    EXPECT_EQ(t, k.time) << k.format;
  }
}

TEST(XlsFormatValue, HugeValuesAndBrokenFormatsNeverThrow) {
  const double inf = std::numeric_limits<double>::infinity();
  // 1e300 days in hours is far past any integer, so hashes.
  EXPECT_EQ(Render(1e300, "[h]"), "##");
  EXPECT_EQ(Render(inf, "[h]:mm"), "##");
  EXPECT_EQ(Render(-inf, "[ss]"), "##");
  EXPECT_EQ(Render(std::nan(""), "[m]"), "##");
  EXPECT_EQ(Render(1e300, "yyyy"), "##");
  // 4e5 days × 86400 s = 34,560,000,000 seconds, printed in full.
  EXPECT_EQ(Render(4e5, "[s]"), "34560000000");
  // Each cut-off or malformed format is rendered with zero, a negative value, the largest
  // magnitude, both infinities, NaN and a string; any text is accepted, and only a throw fails.
  for (const char* f : {"[", "[$", "[$-", "\"", "\\", "*", "_", "[>", "[>1", "[<=x]0", ";;;;;;", "0;;", "[h", "[hm]",
                        "AM/", "a/p", "0.0E", "[$-F800", "@@@", "[Red"}) {
    for (double v : {0.0, -1.5, 1e308, inf, -inf, std::nan("")}) EXPECT_NO_THROW(Render(v, f)) << f;
    EXPECT_NO_THROW(Render(TXlsVariant(plat::UString(u"x")), f)) << f;
  }
}

TEST(XlsFormatValue, InvariantNumberTexts) {
  EXPECT_EQ(S(FloatToInvariantText(1.5)), "1.5");
  // Large values use an exponent with a capital E and no sign or padding.
  EXPECT_EQ(S(FloatToInvariantText(1e20)), "1E20");
  EXPECT_EQ(InvariantTextToFloat(u"2.25"), 2.25);
  EXPECT_EQ(InvariantTextToFloat(u"-1e3"), -1000);
  // The invariant form takes only a period as the decimal mark; a comma raises EConvertError.
  EXPECT_THROW(InvariantTextToFloat(u"2,25"), plat::EConvertError);
}

}  // namespace
}  // namespace legacyxls
