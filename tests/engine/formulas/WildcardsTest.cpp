#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/Wildcards.h"
#include "platform/rtl/UString.h"

using namespace dzv;

namespace {

TEST(Wildcards, Search) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    int32_t start, expected;
  } cases[] = {
      {u"b*", u"abc", 0, 1}, {u"*c", u"abc", 0, 0},   {u"a?c", u"abc", 0, 0},  {u"x", u"abc", 0, -1},
      {u"", u"abc", 0, 0},   {u"", u"abc", 2, 2},     {u"*c", u"abc", 1, 1},   {u"b", u"abcb", 2, 3},
      {u"?c", u"abc", 0, 1}, {u"B?", u"abc", 0, 1},   {u"~*", u"a*b", 0, 1},   {u"c", u"abc", 4, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchWithWildcards(c.pattern, c.text, c.start, 3), c.expected)
        << plat::ToUtf8(c.pattern) << " in " << plat::ToUtf8(c.text) << " from " << c.start;
}

TEST(Wildcards, WholeTextMatch) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    int32_t tildeMode, kind;
    bool expected;
  } cases[] = {
      {u"a*c", u"abc", 1, 3, true},   {u"a*c", u"ac", 1, 3, true},    {u"a*c", u"abcd", 1, 3, false},
      {u"a*", u"anything", 1, 3, true}, {u"a~*b", u"a*b", 1, 3, true}, {u"a~*b", u"axb", 1, 3, false},
      {u"a~xb", u"axb", 1, 3, true},  {u"ab~", u"ab", 1, 3, true},    {u"a?c", u"ABC", 1, 3, true},
      {u"a?c", u"ABC", 1, 0, false},  {u"a~xb", u"a~xb", 0, 3, true}, {u"a~*b", u"a*b", 0, 3, true},
      {u"a~*b", u"axb", 0, 3, false}, {u"", u"", 1, 3, true},         {u"", u"a", 1, 3, false},
      {u"*", u"", 1, 3, true},        {u"a*a*a", u"aa", 1, 3, false}, {u"a*a*a", u"aaa", 1, 3, true},
      {u"*ss*ss*", u"mississippi", 1, 3, true}, {u"a*?", u"a", 1, 3, false}, {u"ÉCLAIR", u"éclair", 1, 3, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchWithWildcards(c.pattern, c.text, c.kind, c.tildeMode), c.expected)
        << plat::ToUtf8(c.pattern) << " ~ " << plat::ToUtf8(c.text) << " mode " << c.tildeMode;
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& name) {
  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/formulas/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string f;
    while (std::getline(s, f, ',')) fields.push_back(f);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

// LibreOffice recalculated ROUND, COUNTIF and SEARCH over these cases
// (tests/data/formulas/make_fixture.py).
TEST(LibreOfficeFixture, RoundAgrees) {
  const auto rows = ReadCsv("round.csv");
  ASSERT_EQ(rows.size(), 32u);
  for (const auto& r : rows) {
    const double x = std::strtod(r[0].c_str(), nullptr), digits = std::strtod(r[1].c_str(), nullptr);
    const double theirs = std::strtod(r[2].c_str(), nullptr);
    // Where we differ on purpose: 0.49999999999999994 lies within the few
    // units in the last place that count as the half (the tolerance that
    // makes 1.005 round to 1.01), so it rounds to 1; LibreOffice gives 0.
    if (x == 0.49999999999999994) {
      EXPECT_EQ(RoundToDigits(x, digits), 1);
      EXPECT_EQ(theirs, 0);
      continue;
    }
    EXPECT_DOUBLE_EQ(RoundToDigits(x, digits), theirs) << "ROUND(" << r[0] << ", " << r[1] << ")";
  }
}

TEST(LibreOfficeFixture, CountIfAndSearchAgree) {
  // Where we differ on purpose:
  // - "ab~": a final tilde is dropped from a pattern (tilde mode 1), so it
  //   matches "ab"; LibreOffice keeps it as a literal character.
  // - "Straße" and "STRASSE": case is folded one UTF-16 code unit at a time,
  //   so positions and lengths stay those of the text; LibreOffice folds ß
  //   into SS when it searches.
  const std::vector<std::string> ours = {"ab~", "STRASSE"};
  const auto rows = ReadCsv("wildcards.csv");
  ASSERT_EQ(rows.size(), 34u);
  int differences = 0;
  for (const auto& r : rows) {
    const plat::UString text = plat::FromUtf8(r[0]), pattern = plat::FromUtf8(r[1]);
    const int countIf = MatchWithWildcards(pattern, text, 3, 1) ? 1 : 0;
    const int search = SearchWithWildcards(pattern, text, 0, 3) + 1;
    const bool listed = std::find(ours.begin(), ours.end(), r[1]) != ours.end();
    if (listed) {
      differences += countIf != std::stoi(r[2]) || search != std::stoi(r[3]);
      continue;
    }
    EXPECT_EQ(countIf, std::stoi(r[2])) << "COUNTIF(\"" << r[0] << "\", \"" << r[1] << "\")";
    EXPECT_EQ(search, std::stoi(r[3])) << "SEARCH(\"" << r[1] << "\", \"" << r[0] << "\")";
  }
  EXPECT_EQ(differences, 2);
}

}  // namespace
