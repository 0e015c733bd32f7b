/*
 * Checks how parsed token lists are rewritten in several cases: rows, columns or cell blocks
 * inserted, deleted or moved; formulas copied to other sheets or workbooks; and defined names
 * marked and renumbered. Each test builds an AdjustEnv, parses formula text, runs one
 * TTokenManipulator call and compares the printed text or token fields. Ranges given to the
 * manipulator are 0-based while formula text is 1-based. Inserting two rows at 0-based 4 therefore
 * turns A5 into A7. The last test replays the operations of a CSV fixture and compares against its
 * recorded texts, apart from listed differences.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AdjustModel.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/formulas/FormulaBounds.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/TestRecordModel.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenAdjust.h"
#include "engine/formulas/TokenLists.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/formulas/TokensToText.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// A workbook of three sheets, a record model that prints text against it, and an adjust model the
// manipulator consults. Members are built in declaration order, so book must stay first: the other
// two are constructed from it.
struct AdjustEnv {
  TRecordTestWorkbook book{{u"Sheet1", u"Sheet2", u"Sheet3"}};
  TTestRecordModel model{book};
  TAdjustModel adjust{book};
  AdjustEnv() {
    // Entries 0 and 1 have no file name, so they are local references to Sheet1 and Sheet2.
    book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
    book.ExternSheets[1] = {u"", u"Sheet2", u"Sheet2"};
  }
  // Parsed on a 1-based sheet.
  std::unique_ptr<TParsedTokenList> Parse(const plat::UString& text, int32_t sheet = 1) {
    TFormulaConvertTextToInternal parser(&book, text, sheet);
    parser.Parse();
    return parser.TakeParsedTokens();
  }
  std::string Text(const TParsedTokenList& tokens) {
    // Printed through the record model, so names and external sheets read from this env's book.
    return plat::ToUtf8(GetFormulaTextEx(tokens, 0, 0, 0, false, -1, &model, &model));
  }
  // Sheet info for changes on 0-based insSheet of a formula on sourceSheet.
  TSheetInfo Info(int32_t insSheet = 0, int32_t sourceSheet = 0) {
    TSheetInfo info;
    info.InsSheet = insSheet;
    // Source and destination sheets are the same by default. Copy tests override DestSheet,
    // DestReferences and DestNames afterwards.
    info.SourceSheet = info.DestSheet = sourceSheet;
    // Both sides point at the same adjust model, so name and sheet lookups stay within one
    // workbook unless a test redirects the destination.
    info.SourceReferences = info.DestReferences = &adjust;
    info.SourceNames = info.DestNames = &adjust;
    return info;
  }
};

// The last 0-based column, so a range ending here spans whole rows.
const int32_t kLastCol = 16383;

struct Case {
  // The source text is UTF-16 for the parser. The expected text is UTF-8 to match Text().
  const char16_t* before;
  const char* after;
};

// Rows (0-based top, count) inserted (mult 1) or deleted (-1) in columns left..right of Sheet1.
void CheckRows(AdjustEnv& e, const std::vector<Case>& cases, int32_t top, int32_t count, int32_t mult, int32_t left = 0,
               int32_t right = kLastCol, int32_t formulaSheet = 0) {
  for (const Case& c : cases) {
    auto tokens = e.Parse(c.before, formulaSheet + 1);
    // The changed range covers rows top..top+count-1; top 4 and count 2 give 0-based rows 4..5,
    // printed rows 5..6. mult is passed in the row-multiplier slot with the column multiplier at
    // 0. The formula sits at row 0, column 0.
    TTokenManipulator::ArrangeInsertRange(*tokens, TXlsCellRange::Create(top, left, top + count - 1, right), 0, nullptr,
                                          false, e.Info(0, formulaSheet), 0, 0, 0, mult, 0);
    EXPECT_EQ(e.Text(*tokens), c.after) << plat::ToUtf8(c.before);
  }
}

// With printed rows 5 and 6 inserted, A5 sits on the insertion row and moves to A7 while A4 stays.
// An area straddling the rows only stretches its end. Whole columns and references to Sheet2 are
// untouched. A1048575 would move past the last row, so it breaks.
TEST(TokenAdjust, InsertedRowsMoveReferencesBelow) {
  AdjustEnv e;
  CheckRows(e,
            {{u"=A10", "=A12"},
             {u"=$A$10", "=$A$12"},
             {u"=A3", "=A3"},
             {u"=A5", "=A7"},
             {u"=A4", "=A4"},
             {u"=SUM(A3:B20)", "=SUM(A3:B22)"},
             {u"=SUM(A6:A20)", "=SUM(A8:A22)"},
             {u"=SUM(A:A)", "=SUM(A:A)"},
             {u"=SUM(3:10)", "=SUM(3:12)"},
             {u"=Sheet2!A10", "=Sheet2!A10"},
             {u"=A1048575", "=#REF!"}},
            4, 2, 1);
  // A formula on another sheet follows through its 3-D reference only.
  CheckRows(e, {{u"=Sheet1!A10+A10", "=Sheet1!A12+A10"}, {u"=SUM(Sheet1!A3:A20)", "=SUM(Sheet1!A3:A22)"}}, 4, 2, 1, 0,
            kLastCol, 1);
}

TEST(TokenAdjust, InsertionInsideColumnsMovesOnlyThoseColumns) {
  AdjustEnv e;
  // Only columns 1..2 (B and C) shift. A1:C20 reaches outside those columns, so it is left as it
  // was.
  CheckRows(e,
            {{u"=A10", "=A10"},
             {u"=SUM(A1:C20)", "=SUM(A1:C20)"},
             {u"=B10", "=B12"},
             {u"=SUM(B1:C20)", "=SUM(B1:C22)"},
             {u"=D10", "=D10"}},
            4, 2, 1, 1, 2);
}

// Printed rows 5..7 are deleted. A10 moves up three to A7. A6:A20 keeps its surviving rows 8..20,
// printed as A5:A17. A3:A6 is clipped to A3:A4. An area lying wholly inside the rows, or a single
// cell inside them, becomes #REF!.
TEST(TokenAdjust, DeletedRowsShrinkAreasAndBreakReferences) {
  AdjustEnv e;
  CheckRows(e,
            {{u"=A6", "=#REF!"},
             {u"=A10", "=A7"},
             {u"=A4", "=A4"},
             {u"=SUM(A3:A20)", "=SUM(A3:A17)"},
             {u"=SUM(A6:A7)", "=SUM(#REF!)"},
             {u"=SUM(A6:A20)", "=SUM(A5:A17)"},
             {u"=SUM(A3:A6)", "=SUM(A3:A4)"},
             {u"=SUM(A:A)", "=SUM(A:A)"},
             {u"=SUM(A3:A4)", "=SUM(A3:A4)"}},
            4, 3, -1);
}

TEST(TokenAdjust, ColumnsInsertedAndDeleted) {
  AdjustEnv e;
  for (const auto& [before, after, mult] : std::vector<std::tuple<const char16_t*, const char*, int32_t>>{
           {u"=D1+A1+SUM(A1:E1)+SUM(1:1)", "=F1+A1+SUM(A1:G1)+SUM(1:1)", 1},
           {u"=E1+C1+SUM(A1:E1)+SUM(C1:C9)", "=C1+#REF!+SUM(A1:C1)+SUM(#REF!)", -1}}) {
    auto tokens = e.Parse(before);
    // Columns C..D (0-based 2..3) over every row. mult is passed in the column-multiplier slot
    // this time. Deleting them sends E1 to C1 and clips A1:E1 to A1:C1. C1 and C1:C9 lie inside
    // the deleted columns and break.
    TTokenManipulator::ArrangeInsertRange(*tokens, TXlsCellRange::Create(0, 2, DzvConsts::MaxRow(), 3), 0, nullptr,
                                          false, e.Info(), 0, 0, mult, 0, 0);
    EXPECT_EQ(e.Text(*tokens), after) << plat::ToUtf8(before);
  }
}

// RefN offsets are relative to the shared formula's member row, given as the third argument.
TEST(TokenAdjust, SharedFormulaOffsetsFollowTheirCell) {
  AdjustEnv e;
  const TXlsCellRange inserted = TXlsCellRange::Create(4, 0, 5, kLastCol);
  // The member on row 11 (0-based 10) refers to row 4 (0-based 3): the distance grows by 2.
  TParsedTokenList above(Tokens(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, -7, 0, false, false)));
  // The member on row 10 moves to 12, while its target on row 3 stays, so the offset becomes 3 -
  // 12 = -9.
  TTokenManipulator::ArrangeInsertRange(above, inserted, 10, nullptr, false, e.Info(), 0, 0, 0, 1, 0);
  EXPECT_EQ(static_cast<TRefNToken*>(above.GetToken(0))->Row, -9);
  // Formula and target both below: the offset stays.
  TParsedTokenList below(Tokens(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, 2, 0, false, false)));
  TTokenManipulator::ArrangeInsertRange(below, inserted, 10, nullptr, false, e.Info(), 0, 0, 0, 1, 0);
  EXPECT_EQ(static_cast<TRefNToken*>(below.GetToken(0))->Row, 2);
  // A formula above a target below: the offset grows; a deleted target breaks it.
  TParsedTokenList down(Tokens(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, 8, 0, false, false)));
  // The member on row 1 stays, and its target on row 9 moves to 11, so the offset becomes 10.
  TTokenManipulator::ArrangeInsertRange(down, inserted, 1, nullptr, false, e.Info(), 0, 0, 0, 1, 0);
  EXPECT_EQ(static_cast<TRefNToken*>(down.GetToken(0))->Row, 10);
  TParsedTokenList gone(Tokens(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, 4, 0, false, false)));
  // The target row 1 + 4 = 5 falls among the deleted rows 4..5, so the token is replaced by one
  // with base id 0x2A.
  TTokenManipulator::ArrangeInsertRange(gone, inserted, 1, nullptr, false, e.Info(), 0, 0, 0, -1, 0);
  EXPECT_EQ(gone.GetToken(0)->GetBaseId(), 0x2A);
  // An area of a shared formula shrinks like any other.
  TParsedTokenList area(
      Tokens(MakeToken<TAreaNToken>(0x2D, FormatKindCurrent, -8, 0, 9, 0, false, false, false, false)));
  // Deleting three rows (4..6) moves the member from row 10 to row 7. The area's rows 2..19 become
  // 2..16, so the offsets are 2 - 7 = -5 and 16 - 7 = 9.
  TTokenManipulator::ArrangeInsertRange(area, TXlsCellRange::Create(4, 0, 6, kLastCol), 10, nullptr, false, e.Info(), 0,
                                        0, 0, -1, 0);
  auto* a = static_cast<TAreaNToken*>(area.GetToken(0));
  // Rows 3..20 (0-based 2..19) become 2..16, seen from the member's new row 7.
  EXPECT_EQ(a->FirstRow, -5);
  EXPECT_EQ(a->LastRow, 9);
}

TEST(TokenAdjust, CopyOffsetsAndAbsoluteCoordinates) {
  AdjustEnv e;
  const TXlsCellRange none = TXlsCellRange::Create(0, 0, -1, -1);
  auto keep = e.Parse(u"=A1+$A$1+A$1+SUM(A1:$B$2)");
  // With the keep-absolute flag set, only relative parts take the column offset 1 and the row
  // offset 2. In A1:$B$2, only the first corner moves.
  TTokenManipulator::ArrangeInsertRange(*keep, none, 0, nullptr, true, e.Info(), 1, 2, 0, 0, 0);
  EXPECT_EQ(e.Text(*keep), "=B3+$A$1+B$1+SUM(B3:$B$2)");
  auto all = e.Parse(u"=A1+$A$1+A$1");
  // With the flag clear, absolute parts move too.
  TTokenManipulator::ArrangeInsertRange(*all, none, 0, nullptr, false, e.Info(), 1, 2, 0, 0, 0);
  EXPECT_EQ(e.Text(*all), "=B3+$B$3+B$3");
  // Semi-absolute: absolute corners inside the block take the offsets.
  TSheetInfo semi = e.Info();
  semi.SemiAbsolute = true;
  auto inside = e.Parse(u"=$A$1+$D$4");
  // $A$1 lies inside the 0..1 block and takes the offsets. $D$4 lies outside and keeps its place.
  TTokenManipulator::ArrangeInsertRange(*inside, TXlsCellRange::Create(0, 0, 1, 1), 0, nullptr, true, semi, 1, 2, 0, 0,
                                        0);
  EXPECT_EQ(e.Text(*inside), "=$B$3+$D$4");
  auto off = e.Parse(u"=A1+B2");
  // A column offset of -1 pushes A1 left of the first column, so it breaks, while B2 becomes A2.
  TTokenManipulator::ArrangeInsertRange(*off, none, 0, nullptr, false, e.Info(), -1, 0, 0, 0, 0);
  EXPECT_EQ(e.Text(*off), "=#REF!+A2");
  // Bounds take every sheet, row and column the references end on.
  TFormulaBounds bounds;
  auto wide = e.Parse(u"=C5+SUM(B2:D9)+Sheet2!Z1");
  // A row is inserted at printed row 5. The bounds are read after the shift: D10 gives LastRow 9,
  // Sheet2!Z1 gives FirstRow 0, LastCol 25 and LastSheet 1, and B gives FirstCol 1.
  TTokenManipulator::ArrangeInsertRange(*wide, TXlsCellRange::Create(4, 0, 4, kLastCol), 0, &bounds, false, e.Info(), 0,
                                        0, 0, 1, 0);
  EXPECT_EQ(e.Text(*wide), "=C6+SUM(B2:D10)+Sheet2!Z1");
  EXPECT_EQ(bounds.FirstSheet, 0);
  EXPECT_EQ(bounds.LastSheet, 1);
  EXPECT_EQ(bounds.FirstRow, 0);
  EXPECT_EQ(bounds.LastRow, 9);
  EXPECT_EQ(bounds.FirstCol, 1);
  EXPECT_EQ(bounds.LastCol, 25);
  EXPECT_FALSE(bounds.Unbounded);
}

TEST(TokenAdjust, MovedBlockCarriesItsReferencesAndOverwritesDestination) {
  AdjustEnv e;
  for (const Case& c : std::vector<Case>{{u"=B2", "=E5"},
                                         {u"=F6", "=#REF!"},
                                         {u"=$C$3", "=$F$6"},
                                         {u"=A1", "=A1"},
                                         {u"=SUM(B2:C3)", "=SUM(E5:F6)"},
                                         {u"=SUM(E5:F6)", "=SUM(#REF!)"},
                                         {u"=SUM(A1:C3)", "=SUM(A1:C3)"},
                                         {u"=Sheet1!B2", "=Sheet1!E5"}}) {
    auto tokens = e.Parse(c.before);
    // Block B2:C3 (0-based 1..2) moves to top-left (4,4), three rows and three columns on.
    // References inside the block follow it. References to cells the block lands on, such as F6
    // and E5:F6, break. A1:C3 only partly covers the block, so it stays.
    TTokenManipulator::ArrangeMoveRange(*tokens, TXlsCellRange::Create(1, 1, 2, 2), 0, nullptr, e.Info(), 4, 4, 0);
    EXPECT_EQ(e.Text(*tokens), c.after) << plat::ToUtf8(c.before);
  }
  // Seen from another sheet, only 3-D references move.
  auto other = e.Parse(u"=Sheet1!B2+B2", 2);
  // The formula is parsed on Sheet2 and its source sheet is 1, so only its 3-D reference to Sheet1
  // moves.
  TTokenManipulator::ArrangeMoveRange(*other, TXlsCellRange::Create(1, 1, 2, 2), 0, nullptr, e.Info(0, 1), 4, 4, 0);
  EXPECT_EQ(e.Text(*other), "=Sheet1!E5+B2");
}

TEST(TokenAdjust, MasterCellsMoveOrRefuse) {
  AdjustEnv e;
  const TXlsCellRange deleted = TXlsCellRange::Create(4, 0, 6, kLastCol);
  TParsedTokenList below(Tokens(MakeToken<TExp_Token>(9, 0)));
  TFormulaBounds bounds;
  // The master cell on row 9 lies below deleted rows 4..6 and moves up three to row 6. The bounds
  // are marked unbounded.
  TTokenManipulator::ArrangeInsertRange(below, deleted, 9, &bounds, false, e.Info(), 0, 0, 0, -1, 0);
  EXPECT_EQ(static_cast<TExp_Token*>(below.GetToken(0))->Row, 6);
  EXPECT_TRUE(bounds.Unbounded);
  TParsedTokenList hit(Tokens(MakeToken<TExp_Token>(5, 0)));
  try {
    // A master on row 5 lies inside the deleted rows, so the call throws with XLS message 71.
    TTokenManipulator::ArrangeInsertRange(hit, deleted, 9, nullptr, false, e.Info(), 0, 0, 0, -1, 0);
    FAIL() << "deleting a master cell must fail";
  } catch (const EDudoZovException& ex) {
    EXPECT_EQ(plat::ToUtf8(ex.Message()), plat::ToUtf8(DzvGetXlsMessage(71)));
  }
  // Masters on other sheets stay.
  TParsedTokenList elsewhere(Tokens(MakeToken<TExp_Token>(5, 0)));
  // The source sheet is 1 while the change is on sheet 0, so the master keeps row 5.
  TTokenManipulator::ArrangeInsertRange(elsewhere, deleted, 9, nullptr, false, e.Info(0, 1), 0, 0, 0, -1, 0);
  EXPECT_EQ(static_cast<TExp_Token*>(elsewhere.GetToken(0))->Row, 5);

  const TXlsCellRange block = TXlsCellRange::Create(1, 1, 2, 2);
  TParsedTokenList inside(Tokens(MakeToken<TExp_Token>(1, 1)));
  // A master inside the moved block moves with it, from (1,1) to (4,4).
  TTokenManipulator::ArrangeMoveRange(inside, block, 1, nullptr, e.Info(), 4, 4, 1);
  EXPECT_EQ(static_cast<TExp_Token*>(inside.GetToken(0))->Row, 4);
  EXPECT_EQ(static_cast<TExp_Token*>(inside.GetToken(0))->Col, 4);
  TParsedTokenList overwritten(Tokens(MakeToken<TExp_Token>(4, 4)));
  try {
    // A master at (4,4) lies outside the block but is overwritten by it, so the core exception is
    // expected.
    TTokenManipulator::ArrangeMoveRange(overwritten, block, 4, nullptr, e.Info(), 4, 4, 4);
    FAIL() << "moving onto a master cell must fail";
  } catch (const EDudoZovCoreException& ex) {
    EXPECT_EQ(plat::ToUtf8(ex.Message()), "DudoZov: Internal Error.");
  }
}

TEST(TokenAdjust, CopiedSheetTakesItsOwnNamesAndSheet) {
  AdjustEnv e;
  // NameIndex is 1-based: Rate (scope 1) is 1, Global is 2, and RATE (scope 3) is 3.
  e.book.AddName(u"Rate", Tokens(Num(1)), 1);
  e.book.AddName(u"Global", Tokens(Num(2)));
  e.book.AddName(u"RATE", Tokens(Num(3)), 3);
  auto tokens = e.Parse(u"=Rate+Global+Sheet1!A1+Sheet2!A1+A1");
  // Guards that the parser chose the name scoped to Sheet1, which the later rename depends on.
  ASSERT_EQ(static_cast<TNameToken*>(tokens->GetToken(0))->NameIndex, 1);
  // Sheet1 (0) copied as Sheet3 (2).
  TSheetInfo info = e.Info(2, 0);
  info.DestSheet = 2;
  // The sheet-scoped Rate is swapped for the name of the same text on the destination sheet, which
  // is RATE. Global keeps index 2, Sheet1!A1 follows to Sheet3, and Sheet2!A1 stays.
  TTokenManipulator::ArrangeSheetReferences(*tokens, info);
  EXPECT_EQ(static_cast<TNameToken*>(tokens->GetToken(0))->NameIndex, 3);
  EXPECT_EQ(static_cast<TNameToken*>(tokens->GetToken(1))->NameIndex, 2);
  EXPECT_EQ(e.Text(*tokens), "=RATE+Global+Sheet3!A1+Sheet2!A1+A1");
}

TEST(TokenAdjust, CopiesToAnotherWorkbookFindOrAddTheirNames) {
  AdjustEnv from, to;
  from.book.AddName(u"Rate", Tokens(Num(1)));
  from.book.AddName(u"Local", Tokens(Num(2)), 1);
  from.book.AddName(u"Empty", {});
  // Scope 2 is 0-based sheet 1, the destination sheet, so this name is the match for the source's
  // global Rate.
  to.book.AddName(u"RATE", Tokens(Num(9)), 2);
  auto tokens = from.Parse(u"=Rate+Local+Empty+Sheet2!A1");
  TSheetInfo info = from.Info(1, 0);
  info.DestSheet = 1;
  info.DestReferences = &to.adjust;
  info.DestNames = &to.adjust;
  // The empty range and zero offsets leave references alone, so only the move to the other
  // workbook's names and sheets acts.
  TTokenManipulator::ArrangeInsertRange(*tokens, TXlsCellRange::Create(0, 0, -1, -1), 0, nullptr, false, info, 0, 0, 0,
                                        0, 0);
  // The destination's own name of the sheet, then copies: Local on the
  // destination sheet, Empty (no formula) for the whole workbook.
  EXPECT_EQ(static_cast<TNameToken*>(tokens->GetToken(0))->NameIndex, 1);
  // In RPN order the tokens are Rate, Local, +, Empty, +, Sheet2!A1, +, which is why indices 3 and
  // 5 are checked.
  EXPECT_EQ(static_cast<TNameToken*>(tokens->GetToken(1))->NameIndex, 2);
  EXPECT_EQ(static_cast<TNameToken*>(tokens->GetToken(3))->NameIndex, 3);
  ASSERT_EQ(to.book.Names.size(), 3u);
  EXPECT_EQ(plat::ToUtf8(to.book.Names[1].Text), "Local");
  EXPECT_EQ(to.book.Names[1].Scope, 2);
  EXPECT_EQ(plat::ToUtf8(to.book.Names[2].Text), "Empty");
  EXPECT_EQ(to.book.Names[2].Scope, 0);
  // A sheet the destination cannot designate reads as #REF!.
  EXPECT_EQ(tokens->GetToken(5)->GetExternSheet(), 999);
}

TEST(TokenAdjust, FutureFunctionsKeepTheirNames) {
  AdjustEnv e;
  auto tokens = e.Parse(u"=CONCAT(A1,B1)");
  // The names are cleared after parsing, so the function name must be added again while the
  // references are arranged.
  e.book.Names.clear();
  TTokenManipulator::ArrangeSheetReferences(*tokens, e.Info(2, 0));
  ASSERT_EQ(e.book.Names.size(), 1u);
  EXPECT_EQ(plat::ToUtf8(e.book.Names[0].Text), "_xlfn.CONCAT");
  EXPECT_TRUE(e.book.Names[0].FunctionName);
  // Marked holds 0-based indices, so the re-added name is 0.
  TTokenManipulator::MarkReferencedNames(*tokens, e.adjust);
  EXPECT_EQ(e.adjust.Marked, (std::set<int32_t>{0}));
}

TEST(TokenAdjust, StructuredReferencesToMissingTablesBreakWhileMarking) {
  AdjustEnv e;
  TParsedTokenList tokens(
      Tokens(MakeToken<TStructRefToken>(&e.book, true, 0, u"=Gone[#All]", u"#All", u"Gone", -1), Ref(u"A1"), Op(0x03)));
  TTokenManipulator::MarkReferencedNames(tokens, e.adjust);
  // Marking replaces the reference it cannot resolve with a token of base id 0x2A.
  EXPECT_EQ(tokens.GetToken(0)->GetBaseId(), 0x2A);
  EXPECT_EQ(e.Text(tokens), "=#REF!+A1");
}

TEST(TokenAdjust, MemoryAreasAreDroppedAndJumpsKeepTheirTargets) {
  AdjustEnv e;
  auto plain = e.Parse(u"=IF(A1,B1,C1)+D1");
  // The same formula with a memory area in front of B1.
  int32_t at = -1;
  // Finds the reference to column B (0-based 1), which the memory area is placed in front of.
  for (int32_t i = 0; i < plain->Count() && at < 0; ++i)
    if (auto* ref = dynamic_cast<TRefToken*>(plain->GetToken(i)); ref && ref->Col == 1) at = i;
  ASSERT_GT(at, 0);
  std::vector<TTokenPtr> withMem;
  for (int32_t i = 0; i < plain->Count(); ++i) {
    if (i == at)
      withMem.push_back(MakeToken<TMemAreaToken>(0x26, at + 1, std::vector<TMemAreaToken::TRange>{{0, 1, 0, 1}}));
    // A clone: shared tokens (the IF) stay the workbook's, the others are copies.
    TTokenPtr copy = plain->GetToken(i)->Clone();
    // Jumps aimed at or past the inserted position shift by one, so the copy stays consistent with
    // the extra token.
    if (auto* jump = dynamic_cast<TAttrGotoToken*>(copy.get()); jump && jump->JumpTo >= at) ++jump->JumpTo;
    withMem.push_back(std::move(copy));
  }
  TParsedTokenList tokens(std::move(withMem));
  // With an empty range and no offsets, the only change is dropping the memory area and pulling
  // the jumps back. The result must then match the plain list token for token.
  TTokenManipulator::ArrangeInsertRange(tokens, TXlsCellRange::Create(0, 0, -1, -1), 0, nullptr, false, e.Info(), 0, 0,
                                        0, 0, 0);
  EXPECT_TRUE(tokens.SameTokens(plain.get()));
}

TEST(TokenAdjust, MarkedNamesAreRenumberedAfterDeletion) {
  AdjustEnv e;
  e.book.AddName(u"Unused", Tokens(Num(1)));
  e.book.AddName(u"Used", Tokens(Num(2)));
  e.book.AddName(u"Inner", Tokens(Num(3)));
  e.book.AddName(u"Outer", {});
  // Outer's formula refers to Inner, so marking reaches Inner only through Outer.
  e.book.Names[3].Tokens = e.Parse(u"=Inner*2");
  e.book.AddName(u"AlsoUnused", Tokens(Num(5)));
  auto tokens = e.Parse(u"=Used+Outer");
  TTokenManipulator::MarkReferencedNames(*tokens, e.adjust);
  // Used, Inner and Outer are reached; Unused and AlsoUnused are not.
  EXPECT_EQ(e.adjust.Marked, (std::set<int32_t>{1, 2, 3}));
  // Unused (0) and AlsoUnused (4) go.
  e.adjust.Deleted = {0, 4};
  e.adjust.Update = true;
  // With Update set, the same walk renumbers. Used, 0-based 1, becomes 0, printed 1-based as 1.
  // Outer, 0-based 3, becomes 2, printed as 3.
  TTokenManipulator::MarkReferencedNames(*tokens, e.adjust);
  EXPECT_EQ(static_cast<TNameToken*>(tokens->GetToken(0))->NameIndex, 1);
  EXPECT_EQ(static_cast<TNameToken*>(tokens->GetToken(1))->NameIndex, 3);
  auto dangling = e.Parse(u"=Unused");
  try {
    // A token that still names a deleted name makes the renumbering throw instead of pointing
    // elsewhere.
    TTokenManipulator::MarkReferencedNames(*dangling, e.adjust);
    FAIL() << "a reference to a deleted name must fail";
  } catch (const plat::Exception& ex) {
    EXPECT_EQ(plat::ToUtf8(ex.Message()),
              "Can't delete ranges that have references. Excel does not do it, and doesn't provide a way to create "
              "invalid references for ranges.");
  }
}

TEST(TokenAdjust, ReferenceInspectionAndNTokens) {
  AdjustEnv e;
  e.book.AddName(u"Rate", Tokens(Num(1)));
  EXPECT_FALSE(TTokenManipulator::Has3dReferences(*e.Parse(u"=A1+Rate"), false));
  // With the flag set, a defined name counts as a 3-D reference; without it, only sheet references
  // do.
  EXPECT_TRUE(TTokenManipulator::Has3dReferences(*e.Parse(u"=A1+Rate"), true));
  EXPECT_TRUE(TTokenManipulator::Has3dReferences(*e.Parse(u"=Sheet2!A1"), false));
  // Entry 1 has no file name, so it is not external. Entry 5, added next, names a file and is
  // external.
  EXPECT_FALSE(TTokenManipulator::HasExternalReferences(*e.Parse(u"=Sheet2!A1"), e.adjust));
  e.book.ExternSheets[5] = {u"Other.xls", u"Data", u"Data"};
  TParsedTokenList external(Tokens(MakeToken<TRef3dToken>(0x3A, 5, 0, 0, false, false)));
  EXPECT_TRUE(TTokenManipulator::HasExternalReferences(external, e.adjust));

  TParsedTokenList shared(Tokens(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, -1, 1, false, true),
                                 MakeToken<TAreaNToken>(0x2D, FormatKindCurrent, 0, 0, 2, 1, false, false, true, true),
                                 Op(0x03)));
  // N tokens become plain references at base row 4, column 2. The relative row -1 gives 0-based 3,
  // printed 4, beside the absolute column B. The area's relative corner 0,0 gives C5, and its
  // absolute corner stays at $B$3.
  TTokenManipulator::ConvertNTokens(shared, 4, 2, FormatKindCurrent);
  EXPECT_EQ(e.Text(shared), "=$B4+C5:$B$3");
  EXPECT_EQ(shared.GetToken(0)->GetBaseId(), 0x24);
  EXPECT_EQ(shared.GetToken(1)->GetBaseId(), 0x25);
  TParsedTokenList offsets(Tokens(MakeToken<TRefNToken>(0x2C, FormatKindCurrent, 1, 1, false, false)));
  // Offsets add to the stored values: row 1 + 2 = 3 and column 1 + 3 = 4.
  TTokenManipulator::OffsetNTokens(offsets, 2, 3, FormatKindCurrent);
  EXPECT_EQ(static_cast<TRefNToken*>(offsets.GetToken(0))->Row, 3);
  EXPECT_EQ(static_cast<TRefNToken*>(offsets.GetToken(0))->Col, 4);
}

}  // namespace

namespace {

// LibreOffice made the fixture's changes on an xlsx file and saved it again;
// our adjustment of the same formulas must print the same texts.
TEST(TokenAdjust, SameTextsAsLibreOffice) {
  AdjustEnv e;
  const int32_t lastRow = DzvConsts::MaxRow();
  // Where LibreOffice differs, and why.
  const std::map<std::pair<std::string, std::string>, std::string> differences = {
      // A reference to cells the moved block overwrites becomes #REF! here (as
      // in the file format's original application); LibreOffice keeps it.
      {{"move_b2c3_e5", "=F6"}, "=#REF!"},
      {{"move_b2c3_e5", "=E5"}, "=#REF!"},
      {{"move_b2c3_e5", "=SUM(E5:F6)"}, "=SUM(#REF!)"},
      {{"move_b2c3_e5", "=E6-B3"}, "=#REF!-E6"},
  };
  int32_t checked = 0;
  // Each row holds the operation, the formula's 0-based row and column, the text before, and the
  // text LibreOffice saved.
  for (const auto& row : ReadFixtureCsv("libreoffice_adjust.csv")) {
    ASSERT_EQ(row.size(), 5u);
    const std::string& op = row[0];
    const int32_t formulaRow = std::stoi(row[1]), formulaCol = std::stoi(row[2]);
    auto tokens = e.Parse(plat::FromUtf8(row[3]));
    // The ranges repeat those of the earlier tests. The formula's row and column are passed so
    // shared offsets and master cells are judged from its cell.
    if (op == "insert_rows")
      TTokenManipulator::ArrangeInsertRange(*tokens, TXlsCellRange::Create(4, 0, 5, kLastCol), formulaRow, nullptr,
                                            false, e.Info(), 0, 0, 0, 1, formulaCol);
    else if (op == "delete_rows")
      TTokenManipulator::ArrangeInsertRange(*tokens, TXlsCellRange::Create(4, 0, 6, kLastCol), formulaRow, nullptr,
                                            false, e.Info(), 0, 0, 0, -1, formulaCol);
    else if (op == "insert_cols")
      TTokenManipulator::ArrangeInsertRange(*tokens, TXlsCellRange::Create(0, 2, lastRow, 3), formulaRow, nullptr,
                                            false, e.Info(), 0, 0, 1, 0, formulaCol);
    else if (op == "delete_cols")
      TTokenManipulator::ArrangeInsertRange(*tokens, TXlsCellRange::Create(0, 2, lastRow, 3), formulaRow, nullptr,
                                            false, e.Info(), 0, 0, -1, 0, formulaCol);
    else if (op == "insert_cells_bc")
      TTokenManipulator::ArrangeInsertRange(*tokens, TXlsCellRange::Create(4, 1, 5, 2), formulaRow, nullptr, false,
                                            e.Info(), 0, 0, 0, 1, formulaCol);
    else if (op == "move_b2c3_e5")
      TTokenManipulator::ArrangeMoveRange(*tokens, TXlsCellRange::Create(1, 1, 2, 2), formulaRow, nullptr, e.Info(), 4,
                                          4, formulaCol);
    else
      FAIL() << "unknown operation " << op;
    // LibreOffice writes the constant FALSE as the call FALSE().
    std::string expected = row[4];
    // Erases the two characters after "FALSE", so "=IF(A1,FALSE(),1)" becomes "=IF(A1,FALSE,1)".
    for (size_t at; (at = expected.find("FALSE()")) != std::string::npos;) expected.erase(at + 5, 2);
    auto listed = differences.find({op, row[3]});
    if (listed != differences.end()) {
      // A listed difference that now matches the fixture fails here, so stale entries do not
      // linger.
      EXPECT_NE(listed->second, expected) << op << " " << row[3] << ": no longer differs";
      expected = listed->second;
    }
    EXPECT_EQ(e.Text(*tokens), expected) << op << " " << row[3];
    ++checked;
  }
  // Guards against a truncated or replaced fixture passing with fewer rows.
  EXPECT_EQ(checked, 300);
}

}  // namespace
