/*
 * Exercises operand tokens (plain, relative and 3D references, defined and external names,
 * constants) by evaluating small token lists against a test workbook. OperandEnv owns the
 * workbook, a linked workbook and one TCalcState that every call in a test shares, so a flag set
 * on it must be reset. Eval reads the tokens as a value with array aggregation, Ref asks for the
 * reference itself, and Where prints such a reference. Cell values encode their position,
 * row*10+col on Sheet1 and 100 more on Sheet2, with cells addressed 1-based while tokens and Info
 * use 0-based rows and columns.
 */
#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/TokenListBuilder.h"
#include "engine/formulas/TokenLists.h"
#include "engine/formulas/WorkbookInfo.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// Sheet1 and Sheet2, and a linked workbook Other.xlsx with a sheet Data.
struct OperandEnv {
  TTestWorkbook book;
  TTestWorkbook other{{u"Data"}};
  TCalcState state;
  OperandEnv() {
    // Each entry holds the file (empty for this workbook), then the first and last sheet. Entry 3
    // spans both local sheets, and entry 4 names a file that is never linked.
    book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
    book.ExternSheets[1] = {u"", u"Sheet2", u"Sheet2"};
    book.ExternSheets[2] = {u"Other.xlsx", u"Data", u"Data"};
    book.ExternSheets[3] = {u"", u"Sheet1", u"Sheet2"};
    book.ExternSheets[4] = {u"Missing.xlsx", u"Data", u"Data"};
    book.Linked[u"Other.xlsx"] = &other;
    // For example C2 on Sheet1 holds 2*10+3 = 23 and on Sheet2 holds 123.
    for (int32_t r = 1; r <= 5; ++r)
      for (int32_t c = 1; c <= 5; ++c) {
        book.Set(1, r, c, TCellValue::FromNumber(r * 10 + c));
        book.Set(2, r, c, TCellValue::FromNumber(100 + r * 10 + c));
      }
    // B2 of the linked workbook is the only filled cell there; the 3D references to entry 2 read
    // it.
    other.Set(1, 2, 2, TCellValue::FromNumber(99));
  }
  TWorkbookInfo Info(int32_t sheet = 1, int32_t row = 0, int32_t col = 0, int32_t rowOffset = 0,
                     int32_t colOffset = 0) {
    // The sheet and the 0-based row and column of the formula's cell come first; rowOffset and
    // colOffset shift relative tokens.
    return TWorkbookInfo(&book, sheet, row, col, 0, 0, rowOffset, colOffset, false);
  }
  TFormulaValue Eval(std::vector<TTokenPtr> tokens, TWorkbookInfo info) {
    TParsedTokenList list(std::move(tokens));
    // With ArrayAggregateAll an area comes back as an array of its values, such as {22,23;32,33},
    // instead of being reduced to one cell.
    return list.EvaluateWithAggregate(info, EmptyCalcFlags(), state, &ArrayAggregateAll());
  }
  TFormulaValue Ref(std::vector<TTokenPtr> tokens, TWorkbookInfo info) {
    TParsedTokenList list(std::move(tokens));
    // EvaluateRef keeps the reference instead of reading cells, so a non-reference result turns
    // into #N/A or passes its error through.
    return list.EvaluateRef(info, EmptyCalcFlags(), state);
  }
};

// "Sheet!R1C1:R2C2" style text of a reference value, rows and columns 1-based.
std::string Where(const TFormulaValue& v) {
  // Errors are returned as their text so a test can compare them like any other result.
  if (v.IsError()) return plat::ToUtf8(v.ToString());
  std::string r;
  const auto list = v.IsCellRange() ? v.GetAsCellRange() : v.GetAsCellAddress();
  for (size_t i = 0; i < list.size(); ++i) {
    // Addresses come in pairs, first and last corner of each area: an odd index joins with ":" and
    // an even one with ",", so four addresses print as "a:b,c:d".
    if (i > 0) r += i % 2 ? ":" : ",";
    r += std::to_string(list[i].Sheet) + "!R" + std::to_string(list[i].Row) + "C" + std::to_string(list[i].Col);
  }
  return r;
}

TEST(OperandTokens, ReferenceOperators) {
  OperandEnv e;
  // A1:C3 and B2:D4 overlap in B2:C3, seen here as a reference and on the next line as its values.
  EXPECT_EQ(Where(e.Ref(Tokens(Area(u"A1", u"C3"), Area(u"B2", u"D4"), Op(0x0F)), e.Info())), "1!R2C2:1!R3C3");
  EXPECT_EQ(Text(e.Eval(Tokens(Area(u"A1", u"C3"), Area(u"B2", u"D4"), Op(0x0F)), e.Info())), u"{22,23;32,33}");
  // Areas with no common cell give #NULL!.
  EXPECT_EQ(Text(e.Eval(Tokens(Area(u"A1", u"B2"), Area(u"C3", u"D4"), Op(0x0F)), e.Info())), u"#NULL!");
  // The range operator gives the bounding box of both operands: C3:D4 with A2 spans A2:D4.
  EXPECT_EQ(Where(e.Ref(Tokens(Area(u"C3", u"D4"), Ref(u"A2"), Op(0x11)), e.Info())), "1!R2C1:1!R4C4");
  // The union keeps its areas in the order written.
  EXPECT_EQ(Where(e.Ref(Tokens(Area(u"A1", u"A2"), Ref(u"C1"), Op(0x10)), e.Info())), "1!R1C1:1!R2C1,1!R1C3:1!R1C3");
  EXPECT_EQ(Text(e.Eval(Tokens(Area(u"A1", u"A2"), Area(u"C1", u"C2"), Op(0x10)), e.Info())), u"{11,13;21,23}");
  // A range operator over two sheets gives an empty value, not an error.
  const TFormulaValue twoSheets = e.Eval(
      Tokens(MakeToken<TRef3dToken>(0x3A, 0, 0, 0, false, false), MakeToken<TRef3dToken>(0x3A, 1, 1, 1, false, false),
             Op(0x11)),
      e.Info());
  EXPECT_TRUE(twoSheets.IsEmpty());
  // Intersections of multi-range values, and with the default aggregate.
  EXPECT_EQ(Where(e.Ref(Tokens(Area(u"A1", u"A2"), Area(u"C1", u"C2"), Op(0x10), Area(u"A2", u"C2"), Op(0x0F)),
                        e.Info())),
            "1!R2C1:1!R2C1,1!R2C3:1!R2C3");
  // Without the aggregate, the A1:A5 result is reduced to the formula's row. Info row 2 is the
  // third row, so A3, holding 31, is picked.
  TParsedTokenList implicit(Tokens(Area(u"A1", u"A5"), Area(u"A1", u"B5"), Op(0x0F)));
  TWorkbookInfo row3 = e.Info(1, 2, 4);
  EXPECT_EQ(implicit.Evaluate(row3, EmptyCalcFlags(), e.state).GetAsNumber(), 31);
}

TEST(OperandTokens, DefinedNames) {
  OperandEnv e;
  // Loop's tokens refer to name 1, Loop itself, so it cannot be evaluated; the result is #NAME?
  // with one entry recorded in Unsupported.
  const int32_t loop = e.book.AddName(u"Loop", Tokens(MakeToken<TNameToken>(0x23, 1), Num(1), Op(0x03)));
  ASSERT_EQ(loop, 1);
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TNameToken>(0x43, loop)), e.Info())), u"#NAME?");
  ASSERT_EQ(e.book.Unsupported.size(), 1u);
  EXPECT_EQ(e.book.Unsupported[0].first, 3);
  // Names are numbered from 1, so index 0 and an index past the last name both give #N/A.
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TNameToken>(0x43, 0)), e.Info())), u"#N/A");
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TNameToken>(0x43, 9)), e.Info())), u"#N/A");

  // A name of an area, as a value and as a reference; a name inside another.
  const int32_t block = e.book.AddName(u"Block", Tokens(Area(u"$B$2", u"$C$3")));
  // Twice doubles Block's cells; as an array formula B2:C3 gives 22*2 = 44 up to 33*2 = 66.
  const int32_t twice = e.book.AddName(u"Twice", Tokens(MakeToken<TNameToken>(0x43, block), Num(2), Op(0x05)));
  TWorkbookInfo arrayFormula = e.Info();
  arrayFormula.IsArrayFormula = true;
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TNameToken>(0x43, twice)), arrayFormula)), u"{44,46;64,66}");
  // The formula's cell is A1, which shares no row or column with B2:C3.
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TNameToken>(0x43, twice)), e.Info())), u"#VALUE!");  // no implicit cell
  EXPECT_EQ(Where(e.Ref(Tokens(MakeToken<TNameToken>(0x23, block)), e.Info())), "1!R2C2:1!R3C3");
  // A name with an empty token list evaluates to #NAME?.
  const int32_t empty = e.book.AddName(u"Empty", {});
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TNameToken>(0x43, empty)), e.Info())), u"#NAME?");

  // Macro function names: a registered user-defined function gives its name.
  e.book.Names.push_back({u"MyFunc", 0, nullptr, true});
  const int32_t func = static_cast<int32_t>(e.book.Names.size());
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TNameToken>(0x43, func)), e.Info())), u"#NAME?");
  EXPECT_EQ(e.book.Unsupported.back(), std::make_pair(1, plat::UString(u"MyFunc")));
  e.book.UserDefinedFunctions.insert(u"MyFunc");
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TNameToken>(0x43, func)), e.Info())), u"MyFunc");
  // While a user-defined function's name argument is evaluated.
  e.state.NoCache = true;
  // With NoCache set, a name of an area gives #REF!; the flag is cleared afterwards because
  // e.state is shared by all later calls in this test.
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TNameToken>(0x43, block)), e.Info())), u"#REF!");
  e.state.NoCache = false;

  // a and b share id and index, while c differs only in its id, which is enough for SameToken to
  // tell them apart.
  TNameToken a(0x23, 2), b(0x23, 2), c(0x43, 2);
  EXPECT_TRUE(a.SameToken(&b));
  EXPECT_FALSE(a.SameToken(&c));
  EXPECT_EQ(AsNameToken(&a), &a);
  TNameXToken x(0x39, 1, 2);
  EXPECT_EQ(AsNameToken(&x), &x);
  // AsNameToken accepts both the local and the external kind, yet the two never compare as the
  // same token.
  EXPECT_FALSE(a.SameToken(&x));
}

TEST(OperandTokens, ExternalNames) {
  OperandEnv e;
  e.other.AddName(u"Rate", Tokens(Num(0.25)));
  e.book.AddName(u"Local", Tokens(Num(1)));
  auto entry = [](plat::UString text, bool own, plat::UString file) {
    TExternNameTokens t;
    t.NameText = std::move(text);
    t.OwnWorkbook = own;
    t.FileName = std::move(file);
    return t;
  };
  // ExternNames is keyed by {ExternSheets index, name index}; entry 2 points at Other.xlsx and
  // entry 4 at the unlinked Missing.xlsx.
  e.book.ExternNames[{2, 1}] = entry(u"Rate", false, u"Other.xlsx");
  e.book.ExternNames[{2, 2}] = entry(u"Nothing", false, u"Other.xlsx");
  e.book.ExternNames[{4, 1}] = entry(u"Rate", false, u"Missing.xlsx");
  e.book.ExternNames[{0, 1}] = entry(u"Local", true, u"");
  e.book.ExternNames[{0, 2}] = entry(u"ADDIN.FUNC", true, u"");
  auto x = [&](int32_t sheet, int32_t index) {
    return Text(e.Eval(Tokens(MakeToken<TNameXToken>(0x59, index, sheet)), e.Info()));
  };
  EXPECT_EQ(x(2, 1), u"0.25");
  // A name absent from the linked workbook gives #REF!, while an index missing from the map gives
  // #N/A.
  EXPECT_EQ(x(2, 2), u"#REF!");
  EXPECT_EQ(x(2, 9), u"#N/A");
  EXPECT_EQ(x(0, 1), u"#REF!");  // a defined name written as an external one
  // An own-workbook external name that is not a defined name is #NAME? until registered as a
  // user-defined function.
  EXPECT_EQ(x(0, 2), u"#NAME?");
  e.book.UserDefinedFunctions.insert(u"ADDIN.FUNC");
  EXPECT_EQ(x(0, 2), u"ADDIN.FUNC");
  // Cleared so that the check below sees only what this call reports.
  e.book.Unsupported.clear();
  EXPECT_EQ(x(4, 1), u"#NAME?");  // no link at all
  ASSERT_FALSE(e.book.Unsupported.empty());
  EXPECT_EQ(e.book.Unsupported.back(), std::make_pair(4, plat::UString(u"Missing.xlsx")));
  e.book.UnloadedLinks.insert(u"Missing.xlsx");
  // Once the file is known as an unloaded link, the same name gives #REF! instead of #NAME?.
  EXPECT_EQ(x(4, 1), u"#REF!");
}

TEST(OperandTokens, RelativeTokens) {
  // In the BIFF8 format the row is kept as a signed 16-bit value, so 40000 becomes 40000 - 65536 =
  // -25536.
  TRefNToken wrapped(0x2C, FormatKindBiff8, 40000, 3, false, false);
  EXPECT_EQ(wrapped.Row, -25536);
  // A relative row of -1 offset by zero becomes an absolute TRefToken whose row wraps to 65535,
  // and the token id changes with the class.
  TRefNToken up(0x4C, FormatKindBiff8, -1, 0, false, true);
  const TTokenPtr copy = up.CreateOffsetCopy(0, 0, FormatKindBiff8);
  const auto* ref = dynamic_cast<const TRefToken*>(copy.get());
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(typeid(*ref), typeid(TRefToken));
  EXPECT_EQ(ref->Row, 65535);
  EXPECT_EQ(ref->Id, 0x44);
  TAreaNToken area(0x2D, FormatKindBiff8, -1, -1, 2, 300, false, false, true, false);
  EXPECT_EQ(area.FirstCol, -1);
  EXPECT_EQ(area.LastCol, 44);  // 300 - 256
  EXPECT_EQ(area.LastRow, 2);   // absolute: kept
  // FirstRow -1 plus 32768 gives 32767, written below as -32769 + 65536.
  area.OffsetInPlace(32768, 0, FormatKindBiff8);
  EXPECT_EQ(area.FirstRow, -32769 + 65536);
  // A 3D relative reference refuses an offset copy in format 1 by throwing the engine's exception.
  EXPECT_THROW(TRef3dNToken(0x3A, 1, 0, 0, 0, false, false).CreateOffsetCopy(0, 0, 1), EDudoZovCoreException);

  // A relative offset is read from the formula's cell.
  OperandEnv e;
  // Relative row 1 and column -1 from the cell at 0-based row 2, column 3 land on row 3, column 2,
  // which is D... on 1-based rows: row 4, column 3, holding 4*10+3 = 43.
  EXPECT_EQ(e.Eval(Tokens(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, 1, -1, false, false)), e.Info(1, 2, 3))
                .GetAsNumber(),
            43);
  // Rows 0..1 of column 0 relative to A1 give a two-element array.
  EXPECT_EQ(e.Eval(Tokens(MakeToken<TAreaNToken>(0x2D, FormatKindCurrent, 0, 0, 1, 0, false, false, false, false)),
                   e.Info(1, 0, 0))
                .GetAsArray()
                ->size(),
            2u);

  // Error forms.
  TAreaToken a(0x25, 0, 0, 1, 1, false, false, false, false);
  // Calling MakeRefError a second time leaves the id as the first call set it.
  a.MakeRefError();
  a.MakeRefError();
  EXPECT_EQ(a.Id, 0x2B);
  // A relative area becomes the same error id as a plain area.
  area.MakeRefError();
  EXPECT_EQ(area.Id, 0x2B);
  TArea3dToken a3(0x3B, 0, 0, 0, 1, 1, false, false, false, false);
  a3.MakeRefError();
  EXPECT_EQ(a3.Id, 0x3D);
  // A 3D area turned into its error form evaluates to #REF!.
  EXPECT_EQ(Text(e.Eval(Tokens(a3.CreateCopy()), e.Info())), u"#REF!");
  TRefNToken n(0x2C, 2, 0, 0, false, false);
  n.MakeRefError();
  EXPECT_EQ(n.Id, 0x2A);
}

TEST(OperandTokens, ThreeDimensionalReferences) {
  OperandEnv e;
  // A relative column pointing at another sheet ignores the context's offset.
  TWorkbookInfo shifted = e.Info(1, 0, 0, 0, 1);
  // Sheet2's C1 ignores the column offset and gives 113, while the same token on Sheet1 is shifted
  // one column to D1 and gives 14.
  EXPECT_EQ(e.Eval(Tokens(MakeToken<TRef3dToken>(0x3A, 1, 0, 2, false, false)), shifted).GetAsNumber(), 113);
  EXPECT_EQ(e.Eval(Tokens(MakeToken<TRef3dToken>(0x3A, 0, 0, 2, false, false)), shifted).GetAsNumber(), 14);
  // Another workbook, and a missing one.
  EXPECT_EQ(e.Eval(Tokens(MakeToken<TRef3dToken>(0x3A, 2, 1, 1, true, true)), e.Info()).GetAsNumber(), 99);
  // As a reference, a cell in another workbook carries the file name in its address Text.
  const TFormulaValue far = e.Ref(Tokens(MakeToken<TRef3dToken>(0x3A, 2, 1, 1, true, true)), e.Info());
  ASSERT_TRUE(far.IsCellAddress());
  EXPECT_EQ(far.GetAsCellAddress()[0].Text, u"Other.xlsx");
  // Entry 4's file has no link, so its cells read as #N/A.
  EXPECT_EQ(Text(e.Eval(Tokens(MakeToken<TRef3dToken>(0x3A, 4, 1, 1, true, true)), e.Info())), u"#N/A");
  // Sheet1:Sheet2!A1:B1 as a reference; a first column outside the sheet.
  EXPECT_EQ(Where(e.Ref(Tokens(MakeToken<TArea3dToken>(0x3B, 3, 0, 0, 0, 1, true, true, true, true)), e.Info())),
            "1!R1C1:2!R1C2");
  // A first column of 20000 lies outside the sheet, so the reference is #REF!.
  EXPECT_EQ(Text(e.Ref(Tokens(MakeToken<TArea3dToken>(0x3B, 0, 0, 20000, 0, 20001, true, true, true, true)),
                       e.Info())),
            u"#REF!");
  TRef3dToken p(0x3A, 1, 0, 0, false, false), q(0x3A, 2, 0, 0, false, false);
  // The tokens differ only in their ExternSheets index.
  EXPECT_FALSE(p.SameToken(&q));
  EXPECT_TRUE(p.SameToken(p.CreateCopy().get()));
}

TEST(OperandTokens, Constants) {
  // Equal numbers compare the same only within one token class; the integer copy keeps its own id.
  TNumDataToken one(1), oneAgain(1.0);
  TIntDataToken intOne(1);
  EXPECT_TRUE(one.SameToken(&oneAgain));
  EXPECT_FALSE(one.SameToken(&intOne));
  EXPECT_EQ(intOne.CreateCopy()->GetId(), 0x1E);
  const plat::UString longText(256, u'x');
  // A 256-character text is accepted when the second argument is false and rejected with a "(max
  // 255 chars)" message when it is true.
  EXPECT_NO_THROW(TStrDataToken(longText, false, u"=A1"));
  try {
    TStrDataToken(longText, true, u"=A1");
    FAIL();
  } catch (const EDudoZovCoreException& ex) {
    EXPECT_NE(ex.Message().find(u"(max 255 chars)"), plat::UString::npos);
  }
  OperandEnv e;
  // Asking a constant for a reference passes an error through and turns a number into #N/A.
  EXPECT_EQ(Text(e.Ref(Tokens(Err(ErrDiv0)), e.Info())), u"#DIV/0!");
  EXPECT_EQ(Text(e.Ref(Tokens(Num(3)), e.Info())), u"#N/A");
  EXPECT_TRUE(e.Eval(Tokens(Missing()), e.Info()).IsMissingArg());
  TTokenPtr paren = Paren();
  // Parenthesis tokens are shared: Clone returns the same instance, and evaluation leaves the
  // value inside unchanged.
  EXPECT_EQ(paren->Clone().get(), paren.get());
  EXPECT_EQ(e.Eval(Tokens(Num(4), Paren()), e.Info()).GetAsNumber(), 4);
}

// Constants keep their value through copies and moves into a list's block,
// a text's value outliving the token it was read from.
TEST(OperandTokens, ConstantValuesSurviveTheirCopies) {
  const plat::UString longText = u"a text constant longer than the shared ones";
  std::unique_ptr<TParsedTokenList> copy;
  {
    TParsedTokenListBuilder builder;
    builder.Add(builder.Make<TStrDataToken>(longText, true, u"=A1"));
    builder.Add(builder.Make<TStrDataToken>(u">", true, u"=A1"));
    builder.Add(builder.Make<TNumDataToken>(-0.25));
    builder.Add(builder.Make<TBoolDataToken>(true));
    builder.Add(builder.Make<TErrDataToken>(ErrDiv0));
    std::unique_ptr<TParsedTokenList> list = builder.ToTokenList();
    // The clone is taken inside the block, so once the builder and its list are gone the values
    // read below must come from the copy's own storage.
    copy = list->Clone(false, nullptr);
    EXPECT_TRUE(copy->SameTokens(list.get()));
  }
  // The cast relies on every token added above being a data token.
  const auto value = [&copy](int32_t i) { return static_cast<const TDataToken*>(copy->GetToken(i))->Value.Get(); };
  EXPECT_EQ(value(0).GetAsString(), longText);
  EXPECT_EQ(value(1).GetAsString(), u">");
  EXPECT_EQ(value(2).GetAsNumber(), -0.25);
  EXPECT_TRUE(value(3).IsBoolean() && value(3).GetAsBoolean());
  EXPECT_EQ(value(4).GetAsError(), ErrDiv0);
  // The comparison uses the text value only: "=B1" against the stored "=A1" still matches, while
  // "<" against ">" does not.
  TStrDataToken again(u">", true, u"=B1"), other(u"<", true, u"=B1");
  EXPECT_TRUE(again.SameToken(copy->GetToken(1)));
  EXPECT_FALSE(other.SameToken(copy->GetToken(1)));
}

}  // namespace
