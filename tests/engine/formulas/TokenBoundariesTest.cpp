#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/FormulaParser.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/FunctionTable.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// The parser's grammar with emitters that note where each operand, call and
// parenthesis ends: the token boundaries that openpyxl's Tokenizer also
// reports (tests/data/formulas/make_tokenizer.py).
class TBoundaryParser final : public TBaseFormulaParser {
 public:
  TBoundaryParser(IFormulaWorkbook* workbook, const plat::UString& text) : TBaseFormulaParser(workbook, 1, true, 0, text) {}
  std::vector<int32_t> Ends;
  void Run() { ParseFormula(); }

 protected:
  void Operand(bool isReference = false) {
    WhiteSpace.Pop();
    // The name argument of a user-defined call is written by the call.
    if (Pos < static_cast<int32_t>(Text.size()) && Text[static_cast<size_t>(Pos)] == u'(') return;
    Ends.push_back(Pos);
    reference_ = isReference;
  }
  void AddInt(int32_t) override { Operand(); }
  void AddNumber(double) override { Operand(); }
  void AddString(const plat::UString&) override { Operand(); }
  void AddBool(bool) override { Operand(); }
  void AddError(int32_t) override { Operand(); }
  void AddName(int32_t) override { Operand(true); }
  void AddNameX(int32_t, int32_t) override { Operand(true); }
  void AddQualifiedName(const plat::UString&, const plat::UString&) override { Operand(true); }
  void AddRef(int32_t, int32_t, bool, bool) override { Operand(true); }
  void AddRefError() override { Operand(true); }
  void AddArea(int32_t, int32_t, bool, bool, bool, bool, int32_t, int32_t) override { Operand(true); }
  void AddRef3d(const plat::UString&, int32_t, int32_t, bool, bool) override { Operand(true); }
  void AddRef3dError(const plat::UString&) override { Operand(true); }
  void AddArea3d(const plat::UString&, int32_t, int32_t, bool, bool, bool, bool, int32_t, int32_t) override {
    Operand(true);
  }
  void AddStructRef(int32_t, const plat::UString&, const plat::UString&) override { Operand(true); }
  void AddArray(const TFormulaValueArray2&) override { Operand(); }
  void AddSpace(int32_t, int32_t) override {}
  void AddParen() override { Operand(reference_); }
  void AddRangeOperator(int32_t) override {
    WhiteSpace.Pop();
    reference_ = true;
  }
  void AddOperator(int32_t) override {
    WhiteSpace.Pop();
    reference_ = false;
  }
  void AddFunction(const TCellFunctionData&, int32_t) override { Operand(); }
  void AddMissingArg() override { WhiteSpace.Pop(); }
  void ConvertLastOperandClass(int32_t, const TParseState&, bool) override {}
  bool LastOperandIsReference() override { return reference_; }
  void MakeLastOperandReference() override {}

 private:
  bool reference_ = false;
};

std::string Joined(const std::vector<int32_t>& v) {
  std::string r;
  for (int32_t x : v) r += (r.empty() ? "" : ",") + std::to_string(x);
  return r;
}

TEST(TokenBoundaries, AgreeWithOpenpyxlOverXlsxWriterFormulas) {
  // Texts the parser refuses, with the reason.
  const std::set<std::string> refused = {
      // A call of the value of a call (a lambda applied at once): no such grammar here.
      "=_xlfn.LAMBDA(_xlpm.temp, (5/9) * (_xlpm.temp-32))(32)",
  };
  const auto lines = ReadFixtureLines("tokenizer.txt");
  ASSERT_GT(lines.size(), 40u);
  for (const std::string& line : lines) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    const std::string formula = line.substr(0, tab), expected = line.substr(tab + 1);
    SCOPED_TRACE(formula);
    TTestWorkbook book;
    TBoundaryParser parser(&book, plat::FromUtf8(formula));
    try {
      parser.Run();
    } catch (const EDudoZovCoreException& e) {
      EXPECT_TRUE(refused.count(formula)) << plat::ToUtf8(e.Message());
      continue;
    }
    EXPECT_FALSE(refused.count(formula));
    EXPECT_EQ(Joined(parser.Ends), expected);
  }
}

// One call per name of openpyxl's function list, with the least arguments
// our table asks (one for names it lacks, which load as user-defined calls).
TEST(TokenBoundaries, EveryOpenpyxlFunctionNameParses) {
  const auto names = ReadFixtureLines("functions.txt");
  ASSERT_GT(names.size(), 300u);
  int32_t known = 0, skipped = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // openpyxl's list runs a few names together ("STDEV STDEVA", "WORKDAY ").
    if (name.find(' ') != std::string::npos) {
      ++skipped;
      continue;
    }
    const TCellFunctionData* row = TXlsFunction::FindFunctionByName(plat::FromUtf8(name));
    known += row != nullptr;
    const int32_t count = row ? row->MinArgCount : 1;
    std::string text = "=" + name + "(";
    std::vector<int32_t> ends;
    for (int32_t i = 0; i < count; ++i) {
      text += i == 0 ? "1" : ",1";
      ends.push_back(static_cast<int32_t>(text.size()));
    }
    text += ")";
    ends.push_back(static_cast<int32_t>(text.size()));
    TTestWorkbook book;
    TBoundaryParser parser(&book, plat::FromUtf8(text));
    EXPECT_NO_THROW(parser.Run());
    EXPECT_EQ(Joined(parser.Ends), Joined(ends));
  }
  EXPECT_GT(known, 240);  // the others (EDATE, WORKDAY ...) load as user-defined calls
  EXPECT_LT(skipped, 10);
}

}  // namespace
