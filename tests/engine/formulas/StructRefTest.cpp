/*
 * Tests structured table references and INDIRECT on a fixture book holding two tables, a defined
 * name and a linked workbook. A TStructRefToken parses its specifier while it is constructed, so
 * malformed text fails there with a core exception. Evaluated as a reference, the token gives an
 * area, which Where prints as one-based R/C corners. Further tests cover writing the text back in
 * short or long form, renamed columns and tables, a this-row reference resolved once the tables
 * are known, and INDIRECT turning text into references.
 */
#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/IndirectToken.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/TokenLists.h"
#include "engine/formulas/WorkbookInfo.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// Sales on A1:D4 of Sheet1: a header row (Region, Amount, Amt[1], Total)
// and three data rows, no totals row. Books on F1:G5 with a totals row.
struct StructRefEnv {
  TTestWorkbook book;
  TTestWorkbook other{{u"Data"}};
  TCalcState state;
  StructRefEnv() {
    // Extern sheet 0 points at Sheet1 of this book; the linked book holds 99 at B2 of its Data
    // sheet.
    book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
    book.Linked[u"Other.xlsx"] = &other;
    other.Set(1, 2, 2, TCellValue::FromNumber(99));
    const char16_t* headers[] = {u"Region", u"Amount", u"Amt[1]", u"Total"};
    auto sales = TTableDefinition::Create();
    sales->SetName(u"Sales");
    // Zero-based rows 0 to 3 and columns 0 to 3 make A1:D4; column ids run 1 to 4.
    sales->SetRange(TXlsCellRange::Create(0, 0, 3, 3));
    for (int32_t c = 0; c < 4; ++c) {
      sales->AddColumn({headers[c], c + 1});
      book.Set(1, 1, c + 1, TCellValue::FromString(headers[c]));
      // Data cells hold row × 10 + column, so B3 is 32 and B4 is 42.
      for (int32_t r = 2; r <= 4; ++r) book.Set(1, r, c + 1, TCellValue::FromNumber(r * 10 + c + 1));
    }
    book.Tables.push_back({sales, 1});
    auto books = TTableDefinition::Create();
    books->SetName(u"Books");
    books->SetRange(TXlsCellRange::Create(0, 5, 4, 6));
    // F1:G5, with its last row as totals. Only the header cells are filled.
    books->SetHasTotalsRow(true);
    books->AddColumn({u"Title", 7});
    books->AddColumn({u"Pages", 8});
    book.Set(1, 1, 6, TCellValue::FromString(u"Title"));
    book.Set(1, 1, 7, TCellValue::FromString(u"Pages"));
    book.Tables.push_back({books, 1});
    book.AddName(u"Block", Tokens(Area(u"$B$2", u"$C$3")));
  }
  // Row 9, column 9 lies outside both tables.
  TWorkbookInfo Info(int32_t row = 9, int32_t col = 9) { return TWorkbookInfo(&book, 1, row, col, 0, 0, 0, 0, false); }
  TTokenPtr Struct(const char16_t* table, const char16_t* specifier) {
    // The formula text is rebuilt as "=Table[spec]". Because the token parses while it is built,
    // ParseError only needs to construct it.
    return MakeToken<TStructRefToken>(&book, false, 0, plat::UString(u"=") + table + u"[" + specifier + u"]",
                                      specifier, table, -1);
  }
  std::string Where(TTokenPtr token, TWorkbookInfo info) {
    TParsedTokenList list(Tokens(std::move(token)));
    const TFormulaValue v = list.EvaluateRef(info, EmptyCalcFlags(), state);
    // Errors print as their text; areas print as first and last corner, one-based.
    if (v.IsError()) return plat::ToUtf8(v.ToString());
    const auto a = v.GetAsCellRange();
    return "R" + std::to_string(a[0].Row) + "C" + std::to_string(a[0].Col) + ":R" + std::to_string(a[1].Row) + "C" +
           std::to_string(a[1].Col);
  }
  std::string Where(const char16_t* table, const char16_t* specifier) { return Where(Struct(table, specifier), Info()); }
  // The core error a parse raises, with its text.
  std::pair<int32_t, plat::UString> ParseError(const char16_t* table, const char16_t* specifier) {
    try {
      Struct(table, specifier);
    } catch (const EDudoZovCoreException& ex) {
      return {ex.ErrorCode, ex.Message()};
    }
    return {-1, u""};
  }
};

TEST(StructRefs, AreasOfTheSpecifiers) {
  StructRefEnv e;
  // An empty specifier means the data rows, 2 to 4; #All adds the header row.
  EXPECT_EQ(e.Where(u"Sales", u""), "R2C1:R4C4");
  EXPECT_EQ(e.Where(u"Sales", u"#All"), "R1C1:R4C4");
  EXPECT_EQ(e.Where(u"Sales", u"[#Headers],[#Data]"), "R1C1:R4C4");
  EXPECT_EQ(e.Where(u"Sales", u"#Headers"), "R1C1:R1C4");
  // Sales has no totals row, so #Totals has no area.
  EXPECT_EQ(e.Where(u"Sales", u"#Totals"), "#REF!");
  EXPECT_EQ(e.Where(u"Sales", u"Amount"), "R2C2:R4C2");
  // Table names match regardless of case, and an apostrophe escapes a bracket inside a column
  // name.
  EXPECT_EQ(e.Where(u"sales", u"Amt'[1']"), "R2C3:R4C3");
  EXPECT_EQ(e.Where(u"Sales", u"[Region]:[Amount]"), "R2C1:R4C2");
  // A keyword combined with a column range keeps the header row of columns 1 to 2.
  EXPECT_EQ(e.Where(u"Sales", u"[#Headers],[Region]:[Amount]"), "R1C1:R1C2");
  EXPECT_EQ(e.Where(u"Books", u"#All"), "R1C6:R5C7");
  EXPECT_EQ(e.Where(u"Books", u"[#Headers],[#Data]"), "R1C6:R4C7");
  // Data and totals together span rows 2 to 5 of Books, limited to the Pages column, printed as
  // C7.
  EXPECT_EQ(e.Where(u"Books", u"[#Data],[#Totals],[Pages]"), "R2C7:R5C7");
  EXPECT_EQ(e.Where(u"Books", u"#Totals"), "R5C6:R5C7");
  // A column bare after a keyword, as xlsxwriter writes [@Amount]: the
  // bracketed column.
  EXPECT_EQ(e.Where(u"Sales", u"[#Headers],Amount"), "R1C2:R1C2");
  // Spaces around a bare column are ignored.
  EXPECT_EQ(e.Where(u"Sales", u"[#Data], Amount "), "R2C2:R4C2");
  EXPECT_EQ(e.Where(u"Sales", u"[#Headers],Region:[Amount]"), "R1C1:R1C2");
  EXPECT_EQ(e.Where(u"sales", u"[#Headers],Amt'[1']"), "R1C3:R1C3");

  // [@Amount] inside the table: the row of the formula's cell, resolved once
  // the tables are known.
  auto thisRow = MakeToken<TStructRefToken>(&e.book, true, 0, u"=[@Amount]", u"@Amount", u"", -1);
  auto* token = static_cast<TStructRefToken*>(thisRow.get());
  TPendingStructRef pending;
  pending.Token = token;
  pending.Sheet = 1;
  // The base cell at row 2, column 3 lies within Sales, so the pending reference takes that
  // table's name.
  pending.BaseRow = 2;
  pending.BaseCol = 3;
  pending.Specifier = u"@Amount";
  token->ResolvePending(&e.book, pending);
  EXPECT_EQ(token->TableName, u"Sales");
  // With the formula at zero-based row 2, the this-row reference is Amount in one-based row 3.
  EXPECT_EQ(e.Where(token->CreateCopy(), e.Info(2, 3)), "R3C2:R3C2");
  EXPECT_EQ(e.Where(token->CreateCopy(), e.Info(0, 3)), "#VALUE!");  // the header row
  // Row 7 lies below the table, so it has no this row either.
  EXPECT_EQ(e.Where(token->CreateCopy(), e.Info(7, 3)), "#VALUE!");
  TParsedTokenList list(Tokens(token->CreateCopy()));
  TWorkbookInfo info = e.Info(3, 3);
  // At row 3 the reference reads B4, which holds 4 × 10 + 2 = 42.
  EXPECT_EQ(list.Evaluate(info, EmptyCalcFlags(), e.state).GetAsNumber(), 42);

  TParsedTokenList column(Tokens(e.Struct(u"Sales", u"Amount")));
  // Through the all-values aggregate, the column gives its three data cells as one column array.
  EXPECT_EQ(Text(column.EvaluateWithAggregate(info, EmptyCalcFlags(), e.state, &ArrayAggregateAll())),
            u"{22;32;42}");
}

TEST(StructRefs, ParseErrors) {
  StructRefEnv e;
  auto [code14, text14] = e.ParseError(u"Sales", u"[Region]:[Amount]:[Total]");
  EXPECT_EQ(code14, 14);
  // Three parts joined by colons are rejected with code 14, and the message quotes the whole
  // formula.
  EXPECT_EQ(text14, u"Unexpected character \":\" at pos 23 on formula: \"=Sales[[Region]:[Amount]:[Total]]\"");
  // Adjacent brackets, an empty part, a trailing comma and bare text after a plain column all fail
  // with code 14.
  EXPECT_EQ(e.ParseError(u"Sales", u"[Region][Amount]").first, 14);
  EXPECT_EQ(e.ParseError(u"Sales", u"[Region],,[Amount]").first, 14);
  EXPECT_EQ(e.ParseError(u"Sales", u"[Region],").first, 14);
  EXPECT_EQ(e.ParseError(u"Sales", u"[Region],x").first, 14);
  // Bare only after a keyword, and not after the colon of a range.
  EXPECT_EQ(e.ParseError(u"Sales", u"[#Headers],[Region]:Amount").first, 14);
  EXPECT_EQ(e.ParseError(u"Sales", u"[#Headers],Region,Amount").first, 14);
  // A bare name after a keyword passes the syntax but must be a column, so it fails with code 199
  // rather than 14.
  EXPECT_EQ(e.ParseError(u"Sales", u"[#Headers],Nope").first, 199);
  auto [code18, text18] = e.ParseError(u"Sales", u"[Region");
  EXPECT_EQ(code18, 18);
  // The message rebuilds the text with the inner bracket that was left open.
  EXPECT_EQ(text18, u"Missing closing square bracket on formula: \"Sales[[Region]\"");
  auto [code199, text199] = e.ParseError(u"Sales", u"Nope");
  EXPECT_EQ(code199, 199);
  EXPECT_EQ(text199, u"The column \"Nope\" in formula \"=Sales[Nope]\" doesn't exist.");
  // An unknown table is code 15.
  EXPECT_EQ(e.ParseError(u"Nope", u"").first, 15);
  try {
    e.book.Tables[0].Definition->GetColumn(4);
    FAIL();
  } catch (const EDudoZovCoreException& ex) {
    // Column positions are zero-based, 0 to 3 for four columns.
    EXPECT_EQ(ex.Message(), u"Invalid value for parameter \"columnPosition\": 4 is not on the range 0 - 3");
  }
}

TEST(StructRefs, TextAndRenaming) {
  StructRefEnv e;
  auto text = [&](const char16_t* specifier, bool longForm = false, IFormulaWorkbook* book = nullptr) {
    const TTokenPtr t = e.Struct(u"Sales", specifier);
    return static_cast<const TStructRefToken*>(t.get())->GetText(longForm, book);
  };
  EXPECT_EQ(text(u""), u"Sales[]");
  EXPECT_EQ(text(u"Amount"), u"Sales[Amount]");
  // GetText drops the brackets around a single column or a lone keyword, but keeps apostrophe
  // escapes and spaces as written.
  EXPECT_EQ(text(u"[Amount]"), u"Sales[Amount]");
  EXPECT_EQ(text(u"Amt'[1']"), u"Sales[Amt'[1']]");
  EXPECT_EQ(text(u"[#Headers],[#Data]"), u"Sales[[#Headers],[#Data]]");
  EXPECT_EQ(text(u"[#Headers], [Region]:[Amount]"), u"Sales[[#Headers], [Region]:[Amount]]");
  EXPECT_EQ(text(u" [#All] "), u"Sales[ #All ]");
  EXPECT_EQ(text(u"@Amount"), u"Sales[@Amount]");
  // The long form spells @ as [#This Row] and brackets the column. The short form turns [#This
  // Row],Amount back into @Amount.
  EXPECT_EQ(text(u"@Amount", true), u"Sales[[#This Row],[Amount]]");
  EXPECT_EQ(text(u"@[Region]:[Amount]"), u"Sales[@[Region]:[Amount]]");
  EXPECT_EQ(text(u"[#This Row],Amount"), u"Sales[@Amount]");
  EXPECT_EQ(text(u"[#This Row],Amount", true), u"Sales[[#This Row],[Amount]]");
  EXPECT_EQ(text(u"[#Headers],Region:[Amount]"), u"Sales[[#Headers],[Region]:[Amount]]");

  // A header cell renamed: found and written under its new text.
  const TTokenPtr amount = e.Struct(u"Sales", u"Amount");
  e.book.Set(1, 1, 2, TCellValue::FromString(u"Value"));
  // Given a book, GetText reads the header cell, so column id 2 prints under its new text. Lookup
  // by name also uses the current text regardless of case, and the old name no longer matches.
  EXPECT_EQ(static_cast<const TStructRefToken*>(amount.get())->GetText(false, &e.book), u"Sales[Value]");
  EXPECT_EQ(e.book.Tables[0].Definition->FindColumnByName(u"value", &e.book, 1).Id, 2);
  EXPECT_EQ(e.book.Tables[0].Definition->FindColumnByName(u"Amount", &e.book, 1).Id, -1);
  EXPECT_EQ(e.Where(u"Sales", u"Value"), "R2C2:R4C2");
  // A column that is gone.
  e.book.Tables[0].Definition->ClearColumns();
  // With no columns left, the reference prints #REF!.
  EXPECT_EQ(static_cast<const TStructRefToken*>(amount.get())->GetText(false, &e.book), u"#REF!");

  // Renaming the table renames every reference to it, whatever the case.
  StructRefEnv f;
  TParsedTokenList list(Tokens(f.Struct(u"sales", u"Amount"), f.Struct(u"SALES", u"#All"), f.Struct(u"Books", u""),
                               Op(0x10), Op(0x10)));
  // RenameTable matches "sales" and "SALES" alike and leaves Books untouched.
  list.RenameTable(u"Sales", u"Revenue");
  EXPECT_EQ(static_cast<const TStructRefToken*>(list.GetToken(0))->GetText(false, nullptr), u"Revenue[Amount]");
  EXPECT_EQ(static_cast<const TStructRefToken*>(list.GetToken(1))->GetText(false, nullptr), u"Revenue[#All]");
  EXPECT_EQ(static_cast<const TStructRefToken*>(list.GetToken(2))->GetText(false, nullptr), u"Books[]");

  const TTokenPtr a = f.Struct(u"Sales", u"Amount"), b = f.Struct(u"sales", u"[Amount]"), c = f.Struct(u"Sales", u"Total");
  // SameToken ignores the table name's case and the brackets around a single column.
  EXPECT_TRUE(a->SameToken(b.get()));
  EXPECT_FALSE(a->SameToken(c.get()));
  EXPECT_EQ(a->GetIdForWrite(), -1);
  TStructRefArgs args;
  args.FirstColumnName = u"Total";
  const TTokenPtr fromArgs = TStructRefToken::CreateFromArgs(&f.book, args, u"Sales", -1);
  // CreateFromArgs turns a column name into its id: Total is column 4.
  EXPECT_EQ(static_cast<const TStructRefToken*>(fromArgs.get())->Args.FirstColumn, 4);
}

TEST(Indirect, TextsBecomeReferences) {
  StructRefEnv e;
  e.book.Set(2, 3, 2, TCellValue::FromNumber(777));
  const TCellFunctionData& indirect = TXlsFunction::GetFunctionById(148);
  ASSERT_EQ(indirect.Name, u"INDIRECT");
  // Function tokens are shared through the workbook's cache, which owns them.
  TFunctionCache cache;
  auto call = [&](int32_t args) {
    // Reuses a token the cache already holds for id 148, 0x62 and this argument count; otherwise
    // it builds one whose source is tied to the cache.
    if (TBaseFunctionToken* found = cache.TryGetFunctionToken(148, 0x62, args)) return TTokenPtr(found);
    return MakeToken<TIndirectToken>(args, 0x62, TFunctionTokenSource::Create(&indirect, &cache));
  };
  auto value = [&](std::vector<TTokenPtr> tokens) {
    TParsedTokenList list(std::move(tokens));
    // The formula sits at zero-based row 5, column 1, which is B6.
    TWorkbookInfo info = e.Info(5, 1);
    return Text(list.Evaluate(info, EmptyCalcFlags(), e.state));
  };
  auto where = [&](std::vector<TTokenPtr> tokens) {
    TParsedTokenList list(std::move(tokens));
    TWorkbookInfo info = e.Info(5, 1);
    const TFormulaValue v = list.EvaluateRef(info, EmptyCalcFlags(), e.state);
    return plat::ToUtf8(v.ToString());
  };
  EXPECT_EQ(value(Tokens(Str(u"B3"), call(1))), u"32");
  EXPECT_EQ(value(Tokens(Str(u"R3C2"), Bool(false), call(2))), u"32");
  // Relative to B6, R[-3]C is row 6 - 3 = 3 of column B, so B3 = 32.
  EXPECT_EQ(value(Tokens(Str(u"R[-3]C"), Bool(false), call(2))), u"32");  // from B6
  // A sheet prefix reads Sheet2 of this book, and a bracketed file name reads the linked book.
  EXPECT_EQ(value(Tokens(Str(u"Sheet2!B3"), call(1))), u"777");
  EXPECT_EQ(value(Tokens(Str(u"[Other.xlsx]Data!B2"), call(1))), u"99");
  // A defined name or a structured reference gives its area; text naming nothing, an unknown
  // column or row 0 gives #REF!.
  EXPECT_EQ(where(Tokens(Str(u"Block"), call(1))), "Sheet1!B2:Sheet1!C3");
  EXPECT_EQ(where(Tokens(Str(u"Sales[Amount]"), call(1))), "Sheet1!B2:Sheet1!B4");
  EXPECT_EQ(where(Tokens(Str(u"garbage"), call(1))), "#REF!");
  EXPECT_EQ(where(Tokens(Str(u"Sales[Nope]"), call(1))), "#REF!");
  EXPECT_EQ(where(Tokens(Str(u"A0"), call(1))), "#REF!");
  // A second argument that is not Boolean gives #VALUE!, and an error argument is passed on
  // unchanged.
  EXPECT_EQ(value(Tokens(Str(u"B3"), Str(u"x"), call(2))), u"#VALUE!");
  EXPECT_EQ(value(Tokens(Err(ErrDiv0), call(1))), u"#DIV/0!");
  // The area of a name through the aggregate of the caller.
  TParsedTokenList list(Tokens(Str(u"Block"), call(1)));
  TWorkbookInfo info = e.Info();
  // Block is B2:C3, so the array holds 22, 23 over 32, 33.
  EXPECT_EQ(Text(list.EvaluateWithAggregate(info, EmptyCalcFlags(), e.state, &ArrayAggregateAll())),
            u"{22,23;32,33}");
}

}  // namespace
