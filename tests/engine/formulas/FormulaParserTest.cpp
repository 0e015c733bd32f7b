/*
 * Tests the parser that turns formula text into token lists. ParserEnv builds a workbook with two
 * extern sheets, the name Rate and the table Sales. Parse runs TFormulaConvertTextToInternal,
 * optionally after a setup callback, and takes its tokens. Dump renders a list as one word per
 * token in reverse Polish order, so each expectation reads as a short string. Error turns an
 * EDudoZovCoreException into its code and message, or returns -1 when the text parses. The cases
 * cover operator order, references, names, tables, spacing, error texts, limits, operand classes,
 * evaluation, R1C1 style and random input.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/CellAddress.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenLists.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// Builds A1-style text from a 0-based row and column. For example, row 9, column 1 with neither
// part absolute gives "B10", and row 0, column 0 with both absolute gives "$A$1".
std::string RefText(int32_t row, int32_t col, bool rowAbs, bool colAbs) {
  return (colAbs ? "$" : "") + plat::ToUtf8(ColToLetters(col + 1)) + (rowAbs ? "$" : "") + std::to_string(row + 1);
}

// One word per token, in list order.
std::string Dump(const TParsedTokenList& list) {
  // Indexed by token id, for tokens that no cast below matches. Ids 3 to 22 give operator words,
  // "()" for a parenthesis token and "miss" for a missing argument. Ids 0 to 2 give an empty word,
  // and ids outside 0 to 22 print as "?" followed by the id.
  static const char* const kOps[] = {"", "", "", "+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>",
                                     "isect", "union", "range", "u+", "u-", "%", "()", "miss"};
  std::string r;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TBaseParsedToken* t = list.GetToken(i);
    std::string w;
    const int32_t id = t->GetId();
    // The casts run in this order, so a token that matches both a 3D cast and a plain cast prints
    // with its sheet prefix.
    if (auto* n = dynamic_cast<const TDataToken*>(t)) {
      // String values are wrapped in quotes but inner quotes are not doubled again, so ="a""b"
      // dumps as "a"b".
      w = n->Value.IsString() ? "\"" + plat::ToUtf8(n->Value.GetAsString()) + "\"" : plat::ToUtf8(n->Value.ToString());
    } else if (auto* a = dynamic_cast<const TArea3dToken*>(t)) {
      // The sheet prints as its extern-sheet index, so Sheet2 becomes "1!".
      w = std::to_string(a->ExternSheet) + "!" + RefText(a->FirstRow, a->FirstCol, a->FirstRowAbsolute, a->FirstColAbsolute) +
          ":" + RefText(a->LastRow, a->LastCol, a->LastRowAbsolute, a->LastColAbsolute);
    } else if (auto* a = dynamic_cast<const TAreaToken*>(t)) {
      w = RefText(a->FirstRow, a->FirstCol, a->FirstRowAbsolute, a->FirstColAbsolute) + ":" +
          RefText(a->LastRow, a->LastCol, a->LastRowAbsolute, a->LastColAbsolute);
    } else if (auto* r3 = dynamic_cast<const TRef3dToken*>(t)) {
      // A reference that holds a #REF! error prints as #REF! instead of coordinates.
      w = std::to_string(r3->ExternSheet) + "!" + (r3->IsRefError() ? "#REF!" : RefText(r3->Row, r3->Col, r3->RowAbsolute, r3->ColAbsolute));
    } else if (auto* ref = dynamic_cast<const TRefToken*>(t)) {
      w = ref->IsRefError() ? "#REF!" : RefText(ref->Row, ref->Col, ref->RowAbsolute, ref->ColAbsolute);
    } else if (auto* f = AsFunctionToken(t)) {
      // A function prints as its name and argument count, for example SUM/3.
      w = plat::ToUtf8(f->GetFunctionData()->Name) + "/" + std::to_string(f->ArgCount);
    } else if (auto* s = dynamic_cast<const TAttrSpaceToken*>(t)) {
      // A run of blanks prints as its kind and count; a single space gives sp0:1.
      w = "sp" + std::to_string(s->SpaceKind) + ":" + std::to_string(s->SpaceCount);
    } else if (auto* x = dynamic_cast<const TNameXToken*>(t)) {
      w = "namex" + std::to_string(x->ExternSheet) + ":" + std::to_string(x->NameIndex);
    } else if (auto* nm = dynamic_cast<const TNameToken*>(t)) {
      w = "name" + std::to_string(nm->NameIndex);
    } else if (auto* ar = dynamic_cast<const TArrayDataToken*>(t)) {
      // Arrays print through Text, which shows strings without quotes, for example {a,b}.
      w = plat::ToUtf8(Text(TFormulaValue::FromArray(ar->Data)));
    } else if (auto* sr = dynamic_cast<const TStructRefToken*>(t)) {
      w = plat::ToUtf8(sr->GetText(false, nullptr));
    } else if (id >= 0 && id < 23) {
      w = kOps[id];
    } else {
      w = "?" + std::to_string(id);
    }
    // Words are joined with single spaces and there is no leading space.
    r += (r.empty() ? "" : " ") + w;
  }
  return r;
}

// Extern sheets 0 and 1 are Sheet1 and Sheet2, so Sheet2!B3 dumps as "1!B3", and the span
// Sheet1:Sheet2 gets the next index, 2. Rate is the first name, name1. Sales covers rows 0 to 3 of
// columns 0 to 1, with its header texts in A1 and B1.
struct ParserEnv {
  TTestWorkbook book;
  ParserEnv() {
    book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
    book.ExternSheets[1] = {u"", u"Sheet2", u"Sheet2"};
    book.AddName(u"Rate", Tokens(Num(0.25)));
    auto sales = TTableDefinition::Create();
    sales->SetName(u"Sales");
    sales->SetRange(TXlsCellRange::Create(0, 0, 3, 1));
    sales->AddColumn({u"Region", 1});
    sales->AddColumn({u"Amount", 2});
    book.Set(1, 1, 1, TCellValue::FromString(u"Region"));
    book.Set(1, 1, 2, TCellValue::FromString(u"Amount"));
    book.Tables.push_back({sales, 1});
  }
  // The setup runs before Parse, so options such as RelativeForms or the base cell are in place
  // when the text is read.
  std::unique_ptr<TParsedTokenList> Parse(const char16_t* text, std::function<void(TFormulaConvertTextToInternal&)> setup = {}) {
    TFormulaConvertTextToInternal parser(&book, text, 1);
    if (setup) setup(parser);
    parser.Parse();
    return parser.TakeParsedTokens();
  }
  std::string Rpn(const char16_t* text, std::function<void(TFormulaConvertTextToInternal&)> setup = {}) {
    return Dump(*Parse(text, std::move(setup)));
  }
  // Only EDudoZovCoreException is caught, so any other exception escapes to the test. A successful
  // parse returns {-1, ""}.
  std::pair<int32_t, std::string> Error(const plat::UString& text) {
    try {
      Parse(text.c_str());
    } catch (const EDudoZovCoreException& e) {
      return {e.ErrorCode, plat::ToUtf8(e.Message())};
    }
    return {-1, ""};
  }
};

// The cases show that operators of equal rank group from the left (2^3^2), that a leading minus
// binds tighter than ^, and that whole rows or columns become areas spanning the last column XFD
// or the last row 1048576.
TEST(FormulaParser, ReversePolishOrder) {
  ParserEnv e;
  const std::vector<std::pair<const char16_t*, std::string>> cases = {
      {u"=1+2*3", "1 2 3 * +"},
      {u"=(1+2)*3", "1 2 + () 3 *"},
      {u"=-2^2", "2 u- 2 ^"},
      {u"=2^3^2", "2 3 ^ 2 ^"},
      {u"=50%%", "50 % %"},
      {u"=1-2-3", "1 2 - 3 -"},
      {u"=1<2=TRUE", "1 2 < TRUE ="},
      {u"=1<=2", "1 2 <="},
      {u"=1<>2", "1 2 <>"},
      {u"=1>=2", "1 2 >="},
      {u"=\"a\"&\"b\"\"c\"", "\"a\" \"b\"c\" &"},
      {u"=+-A1", "A1 u- u+"},
      {u"=-A1:B2", "A1:B2 u-"},
      {u"=SUM(A1, ,B1)", "A1 sp0:1 miss B1 SUM/3"},
      {u"=SUM(A1,)", "A1 miss SUM/2"},
      {u"=NOW()", "NOW/0"},
      {u"=SUM((A1,B1))", "A1 B1 union () SUM/1"},
      {u"=SUM(A1,B1)", "A1 B1 SUM/2"},
      {u"=A1:B2 B1:C3", "A1:B2 B1:C3 isect"},
      {u"=A1:B2  B1:C3", "A1:B2 sp0:1 B1:C3 isect"},
      {u"=A1,B1", "A1 B1 union"},
      {u"=1:1", "$A1:$XFD1"},
      {u"=A:A", "A$1:A$1048576"},
      {u"=$B$2:C3", "$B$2:C3"},
      {u"=1", "1"},
      {u"=1.5E+3", "1500"},
      {u"=.5", "0.5"},
      {u"=true", "TRUE"},
      {u"=#N/A", "#N/A"},
      {u"=#REF!", "#REF!"},
      {u"=#ref!+1", "#REF! 1 +"},
      {u"={1,2;3,4}", "{1,2;3,4}"},
      {u"={\"a,\"\"b\",TRUE,#N/A}", "#ERR"},
      {u"=sum(1)", "1 SUM/1"},
      {u"=Rate*2", "name1 2 *"},
      {u"=Sheet2!B3", "1!B3"},
      {u"='Sheet2'!B3:C4", "1!B3:C4"},
      {u"=Sheet1:Sheet2!A1", "2!A1"},
      {u"=Sheet2!#REF!", "1!#REF!"},
      {u"=Sales[Amount]", "Sales[Amount]"},
      {u"=SUM(Sales[[#Headers],[Amount]])", "Sales[[#Headers],[Amount]] SUM/1"},
      {u"=SUM(1\n   )", "1 sp5:1 sp4:3 SUM/1"},
      {u"= 1 + 2", "sp0:1 1 sp0:1 2 sp0:1 +"},  // each blank stays with its element
      {u"=IF(A1,,2)", "A1 miss 2 IF/3"},
      {u"=A1:Rate", "A1 name1 range"},
      {u"=INDEX(A1:B2,1,1):B3", "A1:B2 1 1 INDEX/3 B3 range"},
  };
  // Rows whose expected dump is "#ERR" are checked only for error code 12.
  for (const auto& [text, rpn] : cases) {
    SCOPED_TRACE(plat::ToUtf8(text));
    if (rpn == "#ERR") {
      EXPECT_EQ(e.Error(text).first, 12);
      continue;
    }
    EXPECT_EQ(e.Rpn(text), rpn);
  }
}

// Each case pairs a text with its error code and its full message. An empty message means only the
// code is checked.
TEST(FormulaParser, ErrorsWithTheirTexts) {
  ParserEnv e;
  const std::vector<std::tuple<plat::UString, int32_t, std::string>> cases = {
      {u"=\"abc", 12, "Unterminated string on formula: \"=\"abc\""},
      {u"=#XYZ", 13, "Unexpected Identifier: \"#X\" on formula \"=#XYZ\""},
      {u"=Nothing", 13, "Unexpected Identifier: \"NOTHING\" on formula \"=Nothing\""},
      {u"=A1 ", 14, "Unexpected character \" \" at pos 3 on formula: \"=A1 \""},
      {u"=1+)", 14, "Unexpected character \")\" at pos 4 on formula: \"=1+)\""},
      {u"=Nope[x]", 15, "Table \"Nope\" doesn't exist at pos 5 on formula: \"=Nope[x]\""},
      {u"=(1", 17, "Missing closing parentheses on formula: \"=(1\""},
      {u"=SUM(1", 17, "Missing closing parentheses on formula: \"=SUM(1\""},
      {u"=ABS(1,2)", 19,
       "Invalid number of parameters to function \"ABS\": Expected between 1 and 1 parameters and found 2"},
      {u"=1+", 20, "Unexpected end of formula: \"=1+\""},
      {u"=SUM(1,", 20, "Unexpected end of formula: \"=SUM(1,\""},
      // The message formatter of the core drops both braces of "{{".
      {u" =1", 21, "Formula must start with \"=\" or \"=\": \" =1\"'"},
      {u"=NOPE(1)", 24, "Function not found: \"NOPE\" on formula \"=NOPE(1)\""},
      {u"={1,2;3}", 102, "Error on formula \"={1,2;3}\" Arrays must have the same number of columns on each row."},
      {u"={#XYZ}", 105, "Invalid error code: \"#XYZ\"."},
      {u"={1,,2}", 206, "Empty array member in the formula \"={1,,2}\". Arrays in Excel formulas can't have empty elements."},
      {u"={x}", 207, ""},
      {u"=Sheet9!A1", 9, ""},
      {u"=1 2", 14, ""},
      {u"=(A1)(B1)", 14, ""},
      {u"=1:2:", 20, ""},
  };
  for (const auto& [text, code, message] : cases) {
    SCOPED_TRACE(plat::ToUtf8(text));
    const auto [gotCode, gotText] = e.Error(text);
    EXPECT_EQ(gotCode, code);
    // An empty expected message skips the text comparison.
    if (!message.empty()) {
      EXPECT_EQ(gotText, message);
    }
  }
  // Nesting far beyond real formulas stops instead of exhausting the stack.
  EXPECT_EQ(e.Error(u"=" + plat::UString(8000, u'(') + u"1").first, 14);
  EXPECT_EQ(e.Error(u"=" + plat::UString(8000, u'-') + u"1").first, 14);
  // Three hundred balanced levels still parse, so the depth limit lies somewhere between 300 and
  // 8000.
  EXPECT_EQ(e.Error(u"=" + plat::UString(300, u'(') + u"1" + plat::UString(300, u')')).first, -1);
}

// sum31 passes 31 arguments to SUM. long1024 starts at 2 characters and grows 2 at a time, so it
// ends at exactly 1024 characters. Both parse in mode 0; in mode 1 they are refused with codes 19
// and 10.
TEST(FormulaParser, LimitsOfXlsMode) {
  ParserEnv e;
  plat::UString sum31 = u"=SUM(1";
  for (int i = 1; i < 31; ++i) sum31 += u",1";
  sum31 += u")";
  plat::UString long1024 = u"=1";
  while (long1024.size() < 1024) long1024 += u"+1";
  EXPECT_EQ(e.Error(sum31).first, -1);
  EXPECT_EQ(e.Error(long1024).first, -1);
  SetFileFormatMode(1);
  EXPECT_EQ(e.Error(sum31).first, 19);
  EXPECT_EQ(e.Error(long1024).first, 10);
  // The mode is set outside ParserEnv, so leaving it at 1 would carry over into later tests.
  SetFileFormatMode(0);
}

TEST(FormulaParser, IdentifiersAndClasses) {
  ParserEnv e;
  // Parses with the given setup and returns the whole list, so a case can look at any token.
  auto first = [&](const char16_t* text, auto setup) {
    auto list = e.Parse(text, setup);
    return list;
  };
  auto none = [](TFormulaConvertTextToInternal&) {};
  // The integer 65535 gets one token id and 65536 gets another, the same id that 1.5 gets.
  EXPECT_EQ(first(u"=65535", none)->GetToken(0)->GetId(), 0x1E);
  EXPECT_EQ(first(u"=65536", none)->GetToken(0)->GetId(), 0x1F);
  EXPECT_EQ(first(u"=1.5", none)->GetToken(0)->GetId(), 0x1F);
  // A leading minus stays a separate operator instead of becoming a negative literal.
  EXPECT_EQ(e.Rpn(u"=-1"), "1 u-");

  // SetBaseCell takes a 1-based row and column, so here the base is the 0-based row 9, column 1.
  auto relative = [](TFormulaConvertTextToInternal& p) {
    p.RelativeForms = true;
    p.SetBaseCell(10, 2);
  };
  auto n = first(u"=C12", relative);
  const auto* refN = dynamic_cast<const TRefNToken*>(n->GetToken(0));
  ASSERT_NE(refN, nullptr);
  // C12 is 0-based row 11, column 2. Relative to the base that gives 11 - 9 = 2 and 2 - 1 = 1.
  EXPECT_EQ(refN->Row, 2);
  EXPECT_EQ(refN->Col, 1);
  // A fully absolute reference with no sheet stays a plain TRefToken, while the same reference
  // with a sheet below still becomes an N form.
  EXPECT_EQ(typeid(*first(u"=$C$12", relative)->GetToken(0)), typeid(TRefToken));
  auto n3 = first(u"=Sheet2!$C$12", relative);
  const auto* ref3dN = dynamic_cast<const TRef3dNToken*>(n3->GetToken(0));
  ASSERT_NE(ref3dN, nullptr);
  EXPECT_EQ(ref3dN->Row, 11);
  EXPECT_EQ(ref3dN->Col, 2);
  auto a3 = first(u"=Sheet2!A$1:B2", relative);
  const auto* area3dN = dynamic_cast<const TArea3dNToken*>(a3->GetToken(0));
  ASSERT_NE(area3dN, nullptr);
  EXPECT_EQ(area3dN->FirstRow, 0);
  // The absolute row A$1 keeps 0, while the relative B2 becomes 1 - 9 = -8, so offsets can be
  // negative.
  EXPECT_EQ(area3dN->LastRow, 1 - 9);
  auto bound = first(u"=A1", [](TFormulaConvertTextToInternal& p) {
    p.SheetBound = true;
    p.BoundSheet = u"Sheet2";
  });
  // SheetBound makes a reference without a sheet point at BoundSheet, so A1 dumps as extern sheet
  // 1.
  EXPECT_EQ(Dump(*bound), "1!A1");

  // Operand classes.
  EXPECT_EQ(first(u"=SUM(A1:A3)", none)->GetToken(1)->GetId(), 0x42);
  EXPECT_EQ(first(u"=ABS(A1)", none)->GetToken(1)->GetId(), 0x41);
  EXPECT_EQ(first(u"=SUM(A1:A3)", none)->GetToken(0)->GetId(), 0x25);
  auto product = first(u"{=SUM(A1:A3*B1:B3)}", none);
  EXPECT_EQ(product->GetToken(0)->GetId(), 0x65);
  EXPECT_EQ(product->GetToken(1)->GetId(), 0x65);
  auto plain = first(u"=SUM(A1:A3*B1:B3)", none);
  EXPECT_EQ(plain->GetToken(0)->GetId(), 0x45);
  EXPECT_EQ(plain->GetToken(1)->GetId(), 0x45);
  auto sumproduct = first(u"=SUMPRODUCT(A1:A3*B1:B3)", none);
  EXPECT_EQ(sumproduct->GetToken(0)->GetId(), 0x65);
  EXPECT_EQ(first(u"=A1", none)->GetToken(0)->GetId(), 0x44);

  // Loaded text: "_xlfn." prefixes, undefined names are added.
  TPendingStructRefList pending;
  // The prefix is dropped from the token, but the workbook's FunctionNames keeps the full text.
  // Undefined is added as name2.
  auto loaded = first(u"=_xlfn.STDEV.S(A1)+Undefined+[@Amount]", [&](TFormulaConvertTextToInternal& p) {
    p.SetPendingStructRefs(&pending);
    p.SetBaseCell(3, 2);
  });
  // [@Amount] cannot be resolved while parsing, so it is queued with the 0-based base row, 2, and
  // filled in by ResolvePending.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].BaseRow, 2);
  pending[0].Token->ResolvePending(&e.book, pending[0]);
  EXPECT_EQ(Dump(*loaded), "A1 STDEV.S/1 name2 + Sales[@Amount] +");
  EXPECT_EQ(e.book.FunctionNames[0].first, u"_xlfn.STDEV.S");

  // User-defined functions: an add-in becomes a call of USER.DEFINED.
  e.book.UdfKinds[u"MyAddIn"] = 0;
  // The lookup ignores case. The function reference comes first and counts as an argument, so one
  // argument gives /2.
  EXPECT_EQ(e.Rpn(u"=myaddin(1)"), "namex100:1 1 USER.DEFINED/2");
  e.book.UdfKinds[u"Internal"] = 1;
  EXPECT_EQ(e.Rpn(u"=Internal()"), "name2 USER.DEFINED/1");  // the second function name
  // Undefined names are added when the workbook accepts them.
  e.book.AllowUndefinedNames = true;
  // With AllowUndefinedNames set, Other is added as the next name, name3.
  EXPECT_EQ(e.Rpn(u"=Other+1"), "name3 1 +");
}

// B3 holds 5 and each formula is evaluated at 0-based row 9, column 9, so B3*Rate = 5 * 0.25 =
// 1.25. The intersection B2:B3 has two cells, and the expected single result is #VALUE!.
TEST(FormulaParser, ParsedFormulasEvaluate) {
  ParserEnv e;
  e.book.Set(1, 3, 2, TCellValue::FromNumber(5));
  const std::vector<std::pair<const char16_t*, plat::UString>> cases = {
      {u"=1+2*3", u"7"},        {u"=(1+2)*3", u"9"},     {u"=-2^2", u"4"},          {u"=2^3^2", u"64"},
      {u"=50%%", u"0.005"},     {u"=B3*Rate", u"1.25"},  {u"=\"a\"&B3", u"a5"},     {u"=B3>4", u"TRUE"},
      {u"={1,2}+10", u"{11,12}"}, {u"=A1:B3 B2:C3", u"#VALUE!"},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(plat::ToUtf8(text));
    auto list = e.Parse(text);
    TCalcState state;
    TWorkbookInfo info(&e.book, 1, 9, 9, 0, 0, 0, 0, false);
    EXPECT_EQ(Text(list->Evaluate(info, EmptyCalcFlags(), state)), value);
  }
}

}  // namespace

namespace {

// Random texts and mutations of valid formulas: every text parses or is
// refused with an engine error; nothing crashes, hangs or leaks.
TEST(FormulaParser, RandomTextsAreParsedOrRefused) {
  ParserEnv e;
  // Besides the formula syntax characters, the alphabet includes a newline and a non-ASCII letter.
  const plat::UString alphabet = u"=+-*/^&%<>:,; ()[]{}!$'\"#@._\\?ABCDEFXYZabcrRcC0123456789E\n\u00e9";
  const std::vector<plat::UString> valid = {
      u"=SUM(A1:B2,Sheet2!C3)*2",   u"=IF(A1>0,\"yes\",\"no\")",  u"={1,2;3,4}",
      u"=Sales[[#Headers],[Amount]]", u"=-2^2%+Rate",             u"=INDEX(A:A,1):B3 C1:C9",
      u"='Sheet2'!$A$1&\"x\"\"y\"",   u"=#N/A+#REF!",              u"{=SUM(A1:A3*B1:B3)}",
      u"=SUM(1\n   ,2 )",
  };
  // A fixed seed makes every run produce the same texts.
  uint64_t seed = 12345;
  auto next = [&seed](uint64_t n) {
    // This is one step of a 64-bit linear congruential generator; the high bits are then reduced
    // modulo n.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<size_t>((seed >> 33) % n);
  };
  int32_t parsed = 0, refused = 0;
  // Any plat::Exception counts as a refusal; any other exception escapes and fails the test.
  auto attempt = [&](const plat::UString& text) {
    try {
      e.Parse(text.c_str());
      ++parsed;
    } catch (const plat::Exception&) {
      ++refused;
    }
  };
  for (int32_t i = 0; i < 100000; ++i) {
    // Three texts in four start with "=", and the random part is 0 to 23 characters long.
    plat::UString text = next(4) != 0 ? u"=" : u"";
    const size_t length = next(24);
    for (size_t k = 0; k < length; ++k) text += alphabet[next(alphabet.size())];
    attempt(text);
  }
  for (int32_t i = 0; i < 100000; ++i) {
    plat::UString text = valid[next(valid.size())];
    // Applies 1 to 3 erasures, insertions or replacements. The loop stops on an empty text,
    // because next(0) would take a remainder by zero.
    for (size_t m = 0, count = 1 + next(3); m < count && !text.empty(); ++m) {
      const size_t at = next(text.size());
      switch (next(3)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, alphabet[next(alphabet.size())]); break;
        default: text[at] = alphabet[next(alphabet.size())]; break;
      }
    }
    attempt(text);
  }
  // Both counts must be large, so that the inputs test successful parsing as well as refusal.
  EXPECT_GT(parsed, 1000);
  EXPECT_GT(refused, 1000);
}

}  // namespace

namespace {

// More texts and their reverse Polish dumps ("error N" for a refusal).
TEST(FormulaParser, MoreReversePolishDumps) {
  // Worth noting among the cases: B2:A1 is kept in its written order, a third range operand
  // becomes a range operator, XFE1 and A1048577 lie past the last column and row, and Sheet1!Rate
  // becomes an external name.
  ParserEnv e;
  const std::vector<std::pair<const char16_t*, std::string>> cases = {
      {u"=1+2+3", "1 2 + 3 +"},
      {u"=1*2+3*4", "1 2 * 3 4 * +"},
      {u"=(1)", "1 ()"},
      {u"=((1))", "1 () ()"},
      {u"=-(-1)", "1 u- () u-"},
      {u"=--1", "1 u- u-"},
      {u"=1-", "error 20"},
      {u"=2*-3", "2 3 u- *"},
      {u"=2^-1", "2 1 u- ^"},
      {u"=-2%", "2 u- %"},
      {u"=A1%", "A1 %"},
      {u"=1&2&3", "1 2 & 3 &"},
      {u"=\"x\"&1+2", "\"x\" 1 2 + &"},
      {u"=1=1=TRUE", "1 1 = TRUE ="},
      {u"=1<2<3", "1 2 < 3 <"},
      {u"=1+\"2\"", "1 \"2\" +"},
      {u"=TRUE+FALSE", "TRUE FALSE +"},
      {u"=#DIV/0!", "#DIV/0!"},
      {u"=#NULL!", "#NULL!"},
      {u"=#NAME?", "#NAME?"},
      {u"=#NUM!", "#NUM!"},
      {u"=#VALUE!", "#VALUE!"},
      {u"=#GETTING_DATA", "#GETTING_DATA"},
      {u"=A1", "A1"},
      {u"=$A$1", "$A$1"},
      {u"=A$1", "A$1"},
      {u"=$A1", "$A1"},
      {u"=XFD1048576", "XFD1048576"},
      {u"=XFE1", "error 13"},
      {u"=A1048577", "error 13"},
      {u"=a1", "A1"},
      {u"=AB12:CD34", "AB12:CD34"},
      {u"=A1:A1", "A1:A1"},
      {u"=B2:A1", "B2:A1"},
      {u"=$A:$C", "$A$1:$C$1048576"},
      {u"=1:3", "$A1:$XFD3"},
      {u"=$1:$3", "$A$1:$XFD$3"},
      {u"=A1:B2:C3", "A1:B2 C3 range"},
      {u"=A1 B1", "A1 B1 isect"},
      {u"=(A1,B1) C1", "A1 B1 union () C1 isect"},
      {u"=A1:B2,C3:D4", "A1:B2 C3:D4 union"},
      {u"=SUM(A1:B2 B1:C3)", "A1:B2 B1:C3 isect SUM/1"},
      {u"=SUM(A1,(B1,C1))", "A1 B1 C1 union () SUM/2"},
      {u"=Sheet2!A1:B2", "1!A1:B2"},
      {u"=Sheet2!$A:$A", "1!$A$1:$A$1048576"},
      {u"=Sheet2!1:1", "1!$A1:$XFD1"},
      {u"='Sheet2'!A1", "1!A1"},
      {u"='Sheet1:Sheet2'!A1", "2!A1"},
      {u"=SUM(Sheet1:Sheet2!A1:B2)", "2!A1:B2 SUM/1"},
      {u"=Rate", "name1"},
      {u"=rate", "name1"},
      {u"=Rate+Rate", "name1 name1 +"},
      {u"=Sheet1!Rate", "namex0:1"},
      {u"=IF(1,2)", "1 2 IF/2"},
      {u"=IF(1,2,3)", "1 2 3 IF/3"},
      {u"=IF(,,)", "miss miss miss IF/3"},
      {u"=IF(1,,)", "1 miss miss IF/3"},
      {u"=CHOOSE(2,\"a\",\"b\",\"c\")", "2 \"a\" \"b\" \"c\" CHOOSE/4"},
      {u"=SUM()", "SUM/0"},
      {u"=SUM(1,2,3,4,5)", "1 2 3 4 5 SUM/5"},
      {u"=ABS(-1)", "1 u- ABS/1"},
      {u"=ABS(ABS(ABS(1)))", "1 ABS/1 ABS/1 ABS/1"},
      {u"=MAX(MIN(1,2),3)", "1 2 MIN/2 3 MAX/2"},
      {u"=ROUND(PI(),2)", "PI/0 2 ROUND/2"},
      {u"=TODAY()", "TODAY/0"},
      {u"=RAND()", "RAND/0"},
      {u"=AND(TRUE,FALSE)", "TRUE FALSE AND/2"},
      {u"=NOT(1)", "1 NOT/1"},
      {u"=LEN(\"abc\")", "\"abc\" LEN/1"},
      {u"=CONCATENATE(\"a\",\"b\")", "\"a\" \"b\" CONCATENATE/2"},
      {u"=INDIRECT(\"A1\")", "\"A1\" INDIRECT/1"},
      {u"=OFFSET(A1,1,1)", "A1 1 1 OFFSET/3"},
      {u"=VLOOKUP(1,A1:B3,2,FALSE)", "1 A1:B3 2 FALSE VLOOKUP/4"},
      {u"=SUMPRODUCT({1,2},{3,4})", "{1,2} {3,4} SUMPRODUCT/2"},
      {u"={1}", "{1}"},
      {u"={1,2,3}", "{1,2,3}"},
      {u"={1;2;3}", "{1;2;3}"},
      {u"={\"a\",\"b\"}", "{a,b}"},
      {u"={TRUE,FALSE}", "{TRUE,FALSE}"},
      {u"={#N/A,1}", "{#N/A,1}"},
      {u"={-1,+2}", "{-1,2}"},
      {u"={1.5E3}", "{1500}"},
      {u"= {1}", "sp0:1 {1}"},
      {u"=SUM( 1 )", "sp0:1 1 sp4:1 SUM/1"},
      {u"=SUM(1 , 2)", "1 sp0:1 2 SUM/2"},
      {u"=1 + 2", "1 sp0:1 2 sp0:1 +"},
      {u"=1 +2", "1 2 sp0:1 +"},
      {u"=A1 + B1", "A1 sp0:1 B1 sp0:1 +"},
      {u"=( 1 )", "sp0:1 1 sp4:1 ()"},
      {u"=Sales[]", "Sales[]"},
      {u"=Sales[#All]", "Sales[#All]"},
      {u"=Sales[[#Data],[Region]]", "Sales[[#Data],[Region]]"},
      {u"=Sales[Region]:Sales[Amount]", "Sales[Region] Sales[Amount] range"},
      {u"=\"a\"\"b\"", "\"a\"b\""},
      {u"=\"\"\"\"", "\"\"\""},
      {u"=\"\"", "\"\""},
      {u"=\"a\" & \"b\"", "\"a\" sp0:1 \"b\" sp0:1 &"},
      {u"=1e5", "100000"},
      {u"=1E-5", "1E-5"},
      {u"=1.", "1"},
      {u"=0.5e1", "5"},
      {u"=65535.5", "65535.5"},
      {u"=100000", "100000"},
      {u"=4294967296", "4294967296"},
      {u"=IFERROR(1/0,\"x\")", "1 0 / \"x\" IFERROR/2"},
      {u"=STDEV.S(A1:A3)", "A1:A3 STDEV.S/1"},
      {u"=SUMIFS(A1:A3,B1:B3,\">1\")", "A1:A3 B1:B3 \">1\" SUMIFS/3"},
      {u"=COUNTIF(A:A,\"x\")", "A$1:A$1048576 \"x\" COUNTIF/2"},
      {u"=INDEX(A1:C3,2,2)", "A1:C3 2 2 INDEX/3"},
      {u"=ISREF(A1)", "A1 ISREF/1"},
      {u"=ROW()", "ROW/0"},
      {u"=COLUMN(A1)", "A1 COLUMN/1"},
      {u"=NA()", "NA/0"},
      {u"=1+NA()", "1 NA/0 +"},
      {u"=SUM(A1:A3)/COUNT(A1:A3)", "A1:A3 SUM/1 A1:A3 COUNT/1 /"},
  };
  // Any refusal is turned into "error N", so parsed and refused texts are compared the same way.
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(plat::ToUtf8(text));
    std::string out;
    try {
      out = e.Rpn(text);
    } catch (const EDudoZovCoreException& ex) {
      out = "error " + std::to_string(ex.ErrorCode);
    }
    EXPECT_EQ(out, expected);
  }
}

// With reference style 1, the texts are read in R1C1 form relative to the 1-based base cell (5,
// 5), which is E5. So R[1]C[-1] is D6, and C3 means all of column 3 rather than cell C3.
TEST(FormulaParser, R1C1References) {
  ParserEnv e;
  e.book.ReferenceStyle = 1;
  auto at = [](TFormulaConvertTextToInternal& p) { p.SetBaseCell(5, 5); };
  EXPECT_EQ(e.Rpn(u"=R1C1", at), "$A$1");
  EXPECT_EQ(e.Rpn(u"=R[1]C[-1]", at), "D6");
  EXPECT_EQ(e.Rpn(u"=RC", at), "E5");
  EXPECT_EQ(e.Rpn(u"=R1C1:R2C2", at), "$A$1:$B$2");
  EXPECT_EQ(e.Rpn(u"=R2", at), "$A$2:$XFD$2");
  EXPECT_EQ(e.Rpn(u"=SUM(C3)", at), "$C$1:$C$1048576 SUM/1");
  EXPECT_EQ(e.Rpn(u"=Sheet2!R1C1", at), "1!$A$1");
}

}  // namespace
