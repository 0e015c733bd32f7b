/*
 * Checks that formula text survives parsing and printing, both directly and after a trip through
 * BIFF8 bytes, and that xlsx texts from fixture files print back unchanged. Further checks cover
 * how numbers, R1C1 references, shared-formula members, data tables and placeholders print, length
 * limits and unprintable tokens. The public token list built from parsed tokens is checked as
 * well. TextEnv gives each test a three-sheet workbook with four local extern-sheet entries, two
 * names and one user-defined function, plus helpers that parse, print and round-trip through
 * bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/PublicTokenConversion.h"
#include "engine/formulas/PublicTokens.h"
#include "engine/formulas/TestRecordModel.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenLists.h"
#include "engine/formulas/TokensToText.h"

using namespace dzv;
using namespace dzvtest;

namespace {

struct TextEnv {
  TRecordTestWorkbook book{{u"Sheet1", u"Sheet2", u"My Sheet"}};
  TTestRecordModel model{book};
  TextEnv() {
    // Entries 0 to 3 hold the three single sheets and the Sheet1:Sheet2 span that the 3-D formulas
    // use.
    book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
    book.ExternSheets[1] = {u"", u"Sheet2", u"Sheet2"};
    book.ExternSheets[2] = {u"", u"My Sheet", u"My Sheet"};
    book.ExternSheets[3] = {u"", u"Sheet1", u"Sheet2"};
    // Rate is workbook-wide and Local belongs to sheet 1; both hold a number.
    book.AddName(u"Rate", Tokens(Num(0.25)));
    book.AddName(u"Local", Tokens(Num(1)), 1);
    // Registering MyFunc lets "=MyFunc(1,2)" parse, and PublicTokensOfUserDefinedCalls expects it
    // marked user-defined.
    book.UdfKinds[u"MyFunc"] = 1;
  }
  // The parser works on sheet 1. With loading set, structured references are collected during the
  // parse and resolved against the book only after the whole text is read.
  std::unique_ptr<TParsedTokenList> Parse(const plat::UString& text, bool loading = false) {
    TFormulaConvertTextToInternal parser(&book, text, 1);
    TPendingStructRefList pending;
    if (loading) parser.SetPendingStructRefs(&pending);
    parser.Parse();
    for (const TPendingStructRef& p : pending) p.Token->ResolvePending(&book, p);
    return parser.TakeParsedTokens();
  }
  // Style 0 prints A1 references and 1 prints R1C1 relative to row and col, both counted from 0.
  plat::UString Text(const TParsedTokenList& tokens, bool xlsx = false, int32_t style = 0, int32_t row = 0,
                     int32_t col = 0) {
    return GetFormulaTextEx(tokens, row, col, style, xlsx, -1, &model, &model);
  }
  // Encodes to BIFF8 bytes, then decodes them from offset 0 over the encoded length using the
  // book's function cache.
  std::unique_ptr<TParsedTokenList> ThroughBytes(const TParsedTokenList& tokens, int32_t kind = 0) {
    plat::TBytes bytes;
    int32_t length = 0;
    EncodeTokensToBiff8(&model, tokens, kind, bytes, length);
    TFormulaConvertBiff8ToInternal reader;
    reader.Cache = &book.Cache;
    return reader.Convert(&model, 0, 0, bytes, 0, length);
  }
};

// Formulas of every kind of token the text holds; each also runs with
// blanks and line breaks where the parser keeps them.
const char16_t* const kFormulas[] = {
    u"=1+2*3", u"=(1+2)*3", u"=-A1", u"=+A1", u"=A1%", u"=2^3^2", u"=\"a\"&\"b\"", u"=\"say \"\"hi\"\"\"",
    u"=A1<B1", u"=A1<=B1", u"=A1=B1", u"=A1>=B1", u"=A1>B1", u"=A1<>B1", u"=TRUE", u"=FALSE", u"=1.5",
    u"=65535", u"=65536", u"=0.0015", u"=1E-05", u"=2E+15", u"=123456789012", u"=$A$1", u"=A$1", u"=$A1",
    u"=B2:C3", u"=$B$2:$C$3", u"=A:A", u"=$3:$3", u"=A1:B2 B1:C3", u"=SUM((A1,B1))", u"=SUM(A1:A10)",
    u"=SUM(A1,B2,C3)", u"=SUM(A1:B2,C3)*2", u"=AVERAGE(A1:A4)+MAX(B1:B4)", u"=ROUND(A1,2)", u"=ABS(-3)",
    u"=PI()", u"=NOW()", u"=IF(A1>0,1,2)", u"=IF(A1,,2)", u"=IF(A1>1,IF(A2>2,1,2),3)",
    u"=VLOOKUP(A1,B1:C10,2,FALSE)", u"=COUNTIF(A1:A10,\">5\")", u"=#DIV/0!", u"=#N/A", u"=ISERROR(1/0)",
    u"={1,2;3,4}", u"={\"a\",TRUE;#N/A,-1.5}", u"=Rate*2", u"=Sheet2!B3", u"='My Sheet'!B3:C4",
    u"=Sheet1:Sheet2!A1", u"=SUM(Sheet2!A1:A3)", u"=IFERROR(1/0,0)", u"=MyFunc(1,2)", u"=-(-1)", u"=50%%",
    u"=INDEX(A1:C3,2,2):B3", u"=CHOOSE(2,\"a\",\"b\",\"c\")", u"=MID(\"abcdef\",2,3)&LEN(\"x\")",
    u"=SUMPRODUCT((A1:A3>1)*B1:B3)",
};

// Returns the formula plus variants with a blank or line break after '=' and blanks or breaks
// around commas, parentheses, plus and asterisk. For example "=1+2*3" also yields "=1 + 2*3".
std::vector<plat::UString> Spaced(const plat::UString& f) {
  auto replace = [&](const plat::UString& from, const plat::UString& to) {
    plat::UString r;
    bool quoted = false, array = false;
    for (size_t i = 0; i < f.size(); ++i) {
      if (f[i] == u'"') quoted = !quoted;
      if (!quoted && (f[i] == u'{' || f[i] == u'}')) array = f[i] == u'{';
      // Blanks inside array constants are not kept.
      if (array) {
        r += f[i];
        continue;
      }
      // A plus right after E belongs to an exponent, so 2E+15 stays unspaced; quoted text is never
      // touched.
      if (!quoted && f.compare(i, from.size(), from) == 0 && !(i > 0 && f[i - 1] == u'E')) {
        r += to;
        // Skips the rest of the matched text.
        i += from.size() - 1;
      } else {
        r += f[i];
      }
    }
    return r;
  };
  std::vector<plat::UString> v = {f, u"= " + f.substr(1), u"=\n" + f.substr(1), replace(u",", u", "),
                                  replace(u"(", u"( "), replace(u")", u" )"), replace(u"+", u" + "),
                                  replace(u"*", u" *\n "), replace(u"(", u"(\n\n")};
  // Formulas lacking a character give repeated variants; dropping them tests each text once.
  std::vector<plat::UString> unique;
  for (auto& s : v)
    if (std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);
  return unique;
}

TEST(FormulaText, TextTokensTextAndBytesKeepEveryBlank) {
  TextEnv e;
  int32_t count = 0;
  for (const char16_t* base : kFormulas) {
    for (const plat::UString& text : Spaced(base)) {
      SCOPED_TRACE(plat::ToUtf8(text));
      auto tokens = e.Parse(text);
      EXPECT_EQ(plat::ToUtf8(e.Text(*tokens)), plat::ToUtf8(text));
      auto read = e.ThroughBytes(*tokens);
      EXPECT_EQ(plat::ToUtf8(e.Text(*read)), plat::ToUtf8(text));
      // The token sequence must also match after the byte trip, so an encoding that loses a token
      // cannot pass just because its text happens to agree.
      EXPECT_TRUE(read->SameTokens(tokens.get()));
      ++count;
    }
  }
  // Every formula yields at least three distinct texts; the threshold checks that the spaced
  // variants are still being produced.
  EXPECT_GT(count, 200);
}

// The texts of xlsx files, parsed as the xlsx reader parses them and printed
// for xlsx, come back as they were.
TEST(FormulaText, XlsxTextsComeBack) {
  const std::map<std::string, std::string> differ = {
      // A call of the value of a call: no such grammar here (the parser refuses it).
      {"=_xlfn.LAMBDA(_xlpm.temp, (5/9) * (_xlpm.temp-32))(32)", "refused"},
  };
  std::vector<std::string> texts;
  // Tokenizer fixture lines carry the formula before the first tab.
  for (const std::string& line : ReadFixtureLines("tokenizer.txt")) texts.push_back(line.substr(0, line.find('\t')));
  for (const std::string& name : ReadFixtureLines("functions.txt")) {
    if (name.find(' ') != std::string::npos) continue;
    const TCellFunctionData* row = TXlsFunction::FindFunctionByName(plat::FromUtf8(name));
    // Each call gets its minimum number of 1s, or a single 1 when the function table lacks the
    // name: a minimum of 2 gives "=NAME(1,1)".
    const int32_t count = row ? row->MinArgCount : 1;
    std::string text = "=" + std::string(row && row->XlsxPrefix ? "_xlfn." : "") + name + "(";
    for (int32_t i = 0; i < count; ++i) text += i == 0 ? "1" : ",1";
    texts.push_back(text + ")");
  }
  ASSERT_GT(texts.size(), 390u);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // A fresh environment per text keeps anything one parse adds to the book from affecting the
    // next.
    TextEnv e;
    std::string result;
    try {
      // Xlsx output has no leading '=', so one is added before comparing with the fixture text.
      result = "=" + plat::ToUtf8(e.Text(*e.Parse(plat::FromUtf8(text), true), true));
    } catch (const EDudoZovCoreException&) {
      result = "refused";
    }
    auto it = differ.find(text);
    EXPECT_EQ(result, it == differ.end() ? text : it->second);
  }
}

TEST(FormulaText, NumbersReferencesAndPlaceholders) {
  TextEnv e;
  const std::vector<std::pair<const char16_t*, std::string>> numbers = {
      {u"=0.00001", "=1E-05"}, {u"=2*10^15", "=2*10^15"}, {u"=0.5", "=0.5"}, {u"=0", "=0"},
      {u"=2000000000000000", "=2E+15"}, {u"=100000000000000", "=1E+14"}, {u"=99999999999999", "=99999999999999"},
      {u"=1E+300", "=1E+300"},
      // Numbers from 0.001 down take the exponent form.
      {u"=0.001", "=1E-03"}, {u"=0.0011", "=0.0011"},
  };
  for (const auto& [text, expected] : numbers) EXPECT_EQ(plat::ToUtf8(e.Text(*e.Parse(text))), expected) << plat::ToUtf8(text);

  // R1C1 from the cell the formula belongs to.
  auto above = e.Parse(u"=B2+$B$2+B$3+C:C+4:4+B2:C3");
  // Printed from 0-based row 2, column 1, i.e. cell B3: B2 is one row up in the same column, so
  // R[-1]C; C:C is one column right, so C[1]; 4:4 is one row down, so R[1].
  EXPECT_EQ(plat::ToUtf8(e.Text(*above, false, 1, 2, 1)), "=R[-1]C+R2C2+R3C+C[1]+R[1]+R[-1]C:RC[1]");
  EXPECT_EQ(plat::ToUtf8(e.Text(*above, false, 0, 2, 1)), "=B2+$B$2+B$3+C:C+4:4+B2:C3");
  // Without a cell list the style is A1.
  EXPECT_EQ(plat::ToUtf8(GetFormulaTextEx(*above, 2, 1, 1, false, -1, &e.model, nullptr)), "=B2+$B$2+B$3+C:C+4:4+B2:C3");
  EXPECT_EQ(plat::ToUtf8(e.Text(*e.Parse(u"=A:A+3:3"))), "=A:A+3:3");
  // A range over every column prints as whole rows.
  EXPECT_EQ(plat::ToUtf8(e.Text(*e.Parse(u"=A1:XFD1048576"), true)), "1:1048576");

  // Shared-formula members show the master's text.
  e.book.SetFormula(1, 3, 2, Tokens(Ref(u"A1"), Num(1), Op(0x03)));
  TParsedTokenList member(Tokens(MakeToken<TExp_Token>(2, 1)));
  EXPECT_EQ(plat::ToUtf8(e.Text(member)), "={=A1+1}");
  EXPECT_EQ(plat::ToUtf8(e.Text(member, true)), "A1+1");
  // With no model the member cannot be resolved and prints a placeholder.
  EXPECT_EQ(plat::ToUtf8(GetFormulaText(member, 0, 0, 0, nullptr)), "= <Ref> ");
  // A master pointing at itself stops.
  e.book.SetFormula(1, 1, 1, Tokens(MakeToken<TExp_Token>(0, 0)));
  TParsedTokenList self(Tokens(MakeToken<TExp_Token>(0, 0)));
  EXPECT_NO_THROW(e.Text(self));

  // Data tables.
  TParsedTokenList table(Tokens(MakeToken<TTableToken>(4, 4)));
  EXPECT_EQ(plat::ToUtf8(e.Text(table)), "= <Table> ");
  e.model.DataTables[{4, 4}] = TFormulaDataTable{0, 0, 0, 0, false, false};
  EXPECT_EQ(plat::ToUtf8(e.Text(table)), "={=TABLE(A1,)}");
  // Row 1 and column 2 counted from 0 print as C2; the expected texts show the flags deciding
  // which of the two argument slots is filled.
  e.model.DataTables[{4, 4}] = TFormulaDataTable{1, 2, 0, 0, true, false};
  EXPECT_EQ(plat::ToUtf8(e.Text(table)), "={=TABLE(,C2)}");
  e.model.DataTables[{4, 4}] = TFormulaDataTable{1, 2, 3, 4, false, true};
  EXPECT_EQ(plat::ToUtf8(e.Text(table)), "={=TABLE(C2,E4)}");
  EXPECT_EQ(plat::ToUtf8(e.Text(table, false, 1)), "={=TABLE(R2C3,R4C5)}");

  // An empty list gives an empty text; names and 3-D references without the workbook.
  EXPECT_EQ(plat::ToUtf8(GetFormulaText(TParsedTokenList(), 0, 0, 0, &e.model)), "");
  EXPECT_EQ(plat::ToUtf8(GetFormulaText(TParsedTokenList(Tokens(MakeToken<TExp_Token>(9, 9))), 0, 0, 0, nullptr)), "= <Ref> ");
  auto named = e.Parse(u"=Rate+Sheet2!A1+'My Sheet'!A1+Sheet1:Sheet2!B2:C3");
  EXPECT_EQ(plat::ToUtf8(GetFormulaText(*named, 0, 0, 0, nullptr)), "= <Name> + <Ref> + <Ref> + <Ref> ");
  EXPECT_EQ(plat::ToUtf8(e.Text(*named)), "=Rate+Sheet2!A1+'My Sheet'!A1+Sheet1:Sheet2!B2:C3");
  // References outside the sheet read #REF!.
  TParsedTokenList outside(Tokens(MakeToken<TRefToken>(0x24, DzvConsts::MaxRow() + 1, 0, false, false)));
  EXPECT_EQ(plat::ToUtf8(e.Text(outside)), "=#REF!");
}

TEST(FormulaText, LongTextsAndUnwritableTokens) {
  TextEnv e;
  // 300 characters plus '=' and two quotes give 303.
  const plat::UString text(300, u'x');
  TParsedTokenList tokens(Tokens(Str(text.c_str())));
  EXPECT_EQ(e.Text(tokens).size(), 303u);
  try {
    // A limit of 255 is passed here, and the 303-character text must raise error code 166.
    GetFormulaTextEx(tokens, 0, 0, 0, false, 255, &e.model, &e.model);
    FAIL();
  } catch (const EDudoZovCoreException& ex) {
    EXPECT_EQ(ex.ErrorCode, 166);
  }
  TParsedTokenList unknown(Tokens(MakeToken<TUnsupportedToken>(0, 0x18)));
  try {
    e.Text(unknown);
    FAIL();
  } catch (const EDudoZovDirIvevideException& ex) {
    EXPECT_EQ(ex.MessageId, 10);
    // The message must name the token's id in hex.
    EXPECT_NE(plat::ToUtf8(ex.Message()).find("0x18"), std::string::npos);
  }
  // An operator without operands is an invalid formula, not a crash.
  TParsedTokenList lonely(Tokens(Op(0x03)));
  EXPECT_THROW(e.Text(lonely), EDudoZovDirIvevideException);
}

TEST(FormulaText, PublicTokensOfUserDefinedCalls) {
  TextEnv e;
  auto tokens = e.Parse(u"=MyFunc(1, A1)+SUM(Rate)");
  auto list = ConvertParsedTokensToTokenList(&e.model, *tokens);
  std::vector<TTokenType> types;
  for (const auto& t : *list) types.push_back(t->Type);
  // Tokens come in evaluation order, with arguments before their function and operands before the
  // operator; the blank after the comma stays as its own Whitespace token.
  const std::vector<TTokenType> expected = {TTokenType::Data,     TTokenType::Whitespace, TTokenType::CellAddress,
                                            TTokenType::Function, TTokenType::Name,       TTokenType::Function,
                                            TTokenType::Operator};
  EXPECT_EQ(types, expected);
  const auto& udf = static_cast<const TTokenFunction&>(list->Get(3));
  EXPECT_TRUE(udf.IsUserDefined);
  EXPECT_EQ(plat::ToUtf8(udf.Name), "MyFunc");
  EXPECT_EQ(udf.ArgumentCount, 2);
  const auto& sum = static_cast<const TTokenFunction&>(list->Get(5));
  EXPECT_FALSE(sum.IsUserDefined);
  EXPECT_EQ(sum.ArgumentCount, 1);
  EXPECT_EQ(plat::ToUtf8(static_cast<const TTokenName&>(list->Get(4)).Name), "Rate");

  // Public range coordinates count from 1 (B2:C3 gives FirstRow 2 and LastCol 3), and a
  // sheet-scoped name carries its sheet's name.
  auto local = ConvertParsedTokensToTokenList(&e.model, *e.Parse(u"=Sheet2!B2:C3+Local"));
  ASSERT_EQ(local->Count(), 3);
  const auto& range = static_cast<const TTokenCellRange&>(local->Get(0));
  EXPECT_EQ(plat::ToUtf8(range.Range.FirstSheet), "Sheet2");
  EXPECT_EQ(range.Range.FirstRow, 2);
  EXPECT_EQ(range.Range.LastCol, 3);
  EXPECT_EQ(plat::ToUtf8(static_cast<const TTokenName&>(local->Get(1)).Sheet), "Sheet1");
}

}  // namespace
