// The text functions against Python as the oracle (text_oracle.py beside
// this file): UPPER, LOWER and LEN over 500 generated texts, CHAR and CODE
// for all 256 codes of Windows-1252, BASE and DECIMAL over 1,000 random
// values and radixes; and ROMAN read back by ARABIC for 1 to 3999.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "engine/functions/TextInfoTestWorkbook.h"

namespace dzvtest {
namespace {

// One oracle line split at its first two tabs. Argument and Expected are hex-encoded text or plain
// numbers depending on Kind, and each test decodes them as its kind needs.
struct TOracleCase {
  std::string Kind, Argument, Expected;
};

// Each pair of hex digits becomes one byte, so "4142" gives "AB". A trailing odd digit is dropped
// because the loop needs i + 1 < size, and an empty string gives an empty result.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::vector<TOracleCase> OracleCases() {
  // The script's whole standard output is read before parsing. If popen fails, the list is empty,
  // and SetUp's size assertion reports that.
  const std::string command = DVX_TEST_PYTHON " " + std::string(DVX_SOURCE_DIR) + "/tests/engine/functions/text_oracle.py";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  pclose(pipe);
  std::vector<TOracleCase> cases;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    // Lines with fewer than two tabs are skipped; any tabs after the second stay inside Expected.
    if (a == std::string::npos || b == std::string::npos) continue;
    cases.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return cases;
}

class TextOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTextAndInfoFunctions();
    cases = OracleCases();
    // The kinds counted below total 3,756 (1,500 text, 256 CHAR and 2,000 BASE/DECIMAL), so a
    // short or failed run of the script stops every test here.
    ASSERT_GT(cases.size(), 3000u);
  }
  TTextInfoWorkbook book;
  std::vector<TOracleCase> cases;
};

TEST_F(TextOracle, CaseMappingAndLengthAgreeWithPython) {
  int checked = 0;
  for (const TOracleCase& c : cases) {
    if (c.Kind != "UPPER" && c.Kind != "LOWER" && c.Kind != "LEN") continue;
    const std::string text = FromHex(c.Argument);
    book.SetText("A1", text);
    const dzv::TFormulaValue v = book.Eval(c.Kind + "(A1)");
    // LEN's expected value is plain number text. The case mappings are hex-encoded and compared
    // quoted, as Show prints text.
    const std::string expected = c.Kind == "LEN" ? c.Expected : "'" + FromHex(c.Expected) + "'";
    EXPECT_EQ(Show(v), expected) << c.Kind << " of " << text;
    ++checked;
  }
  EXPECT_EQ(checked, 1500);
}

TEST_F(TextOracle, CharAndCodeFollowWindows1252) {
  int checked = 0;
  for (const TOracleCase& c : cases) {
    if (c.Kind != "CHAR") continue;
    const std::string ch = FromHex(c.Expected);
    // The same byte then goes back through CODE, which must give the original code number as text.
    EXPECT_EQ(Show(book.Eval("CHAR(" + c.Argument + ")")), "'" + ch + "'") << c.Argument;
    book.SetText("A1", ch);
    EXPECT_EQ(Show(book.Eval("CODE(A1)")), c.Argument);
    ++checked;
  }
  EXPECT_EQ(checked, 256);
}

TEST_F(TextOracle, BaseAndDecimalAgreeWithPython) {
  int checked = 0;
  for (const TOracleCase& c : cases) {
    if (c.Kind == "BASE") {
      EXPECT_EQ(Show(book.Eval("BASE(" + c.Argument + ")")), "'" + FromHex(c.Expected) + "'") << c.Argument;
      ++checked;
    } else if (c.Kind == "DECIMAL") {
      // Argument holds the hex-encoded digits, a comma, then the radix as plain text.
      const size_t comma = c.Argument.find(',');
      book.SetText("A1", FromHex(c.Argument.substr(0, comma)));
      const dzv::TFormulaValue v = book.Eval("DECIMAL(A1," + c.Argument.substr(comma + 1) + ")");
      ASSERT_TRUE(v.IsNumber()) << c.Argument;
      EXPECT_EQ(v.GetAsNumber(), std::stod(c.Expected)) << c.Argument;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2000);
}

TEST_F(TextOracle, RomanReadsBackThroughArabic) {
  // Five forms over 1 to 3999 make 19,995 formulas. ASSERT stops at the first mismatch rather than
  // flooding the log.
  for (int form = 0; form <= 4; ++form)
    for (int n = 1; n <= 3999; ++n) {
      book.SetNumber("A1", n);
      const std::string formula = "ARABIC(ROMAN(A1," + std::to_string(form) + "))";
      ASSERT_EQ(Show(book.Eval(formula)), std::to_string(n)) << formula << " at " << n;
    }
}

}  // namespace
}  // namespace dzvtest
