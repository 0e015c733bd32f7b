/*
 * Tests reference tokens on a book whose column A holds each row's number in rows 1 to 10. Each
 * token is evaluated alone in a TParsedTokenList with a chosen row offset. The tests cover
 * relative rows following that offset, rows past the file format's limit, the #REF! forms of token
 * ids, moving references when rows are deleted or inserted, and the helpers that wrap rows and
 * columns into a format's range.
 */
#include <gtest/gtest.h>

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/WorkbookInfo.h"

using namespace dzv;
using namespace dzvtest;

namespace {

struct Book {
  TTestWorkbook book;
  TCalcState state;
  Book() {
    // Cell A r holds r, so the value read names the one-based row the reference landed on.
    for (int32_t r = 1; r <= 10; ++r) book.Set(1, r, 1, TCellValue::FromNumber(r));
  }
  TFormulaValue Eval(TTokenPtr token, int32_t row, int32_t rowOffset) {
    std::vector<TTokenPtr> t;
    t.push_back(std::move(token));
    TParsedTokenList list(std::move(t));
    TWorkbookInfo info(&book, 1, row, 0, 0, 0, rowOffset, 0, false);
    return list.Evaluate(info, EmptyCalcFlags(), state);
  }
};

TEST(RefToken, RelativeReferencesFollowTheOffset) {
  Book b;
  EXPECT_EQ(b.Eval(MakeToken<TRefToken>(0x24, 2, 0, false, false), 0, 0).GetAsNumber(), 3);  // A3
  // Row 2 is zero-based, so the token reads A3 = 3; an offset of 2 moves it to A5 = 5.
  EXPECT_EQ(b.Eval(MakeToken<TRefToken>(0x24, 2, 0, false, false), 0, 2).GetAsNumber(), 5);
  // This token keeps row 2 despite the offset of 2.
  EXPECT_EQ(b.Eval(MakeToken<TRefToken>(0x44, 2, 0, true, false), 0, 2).GetAsNumber(), 3);
  // An offset that pushes the row below 0 or past INT32_MAX gives #REF! rather than wrapping.
  EXPECT_EQ(b.Eval(MakeToken<TRefToken>(0x24, 2, 0, false, false), 0, -3).GetAsError(), ErrRef);
  EXPECT_EQ(b.Eval(MakeToken<TRefToken>(0x24, 2, 0, false, false), 0, INT32_MAX).GetAsError(), ErrRef);
  const TRefToken t(0x24, 2, 0, false, false);
  EXPECT_EQ(t.GetRowFor(5), 2);
}

TEST(RefToken, RowsBeyondTheFormatAreRefErrors) {
  Book b;
  // The file format mode is global, so the test saves it and restores it at the end.
  const int32_t saved = FileFormatMode();
  SetFileFormatMode(1);
  // Under mode 1, row 65535 is the last readable one and 65536 is #REF!; under mode 0 the same
  // 65536 is an empty cell.
  EXPECT_EQ(b.Eval(MakeToken<TRefToken>(0x24, 65536, 0, true, true), 0, 0).GetAsError(), ErrRef);
  EXPECT_EQ(b.Eval(MakeToken<TRefToken>(0x24, 65535, 0, true, true), 0, 0).IsEmpty(), true);
  SetFileFormatMode(0);
  EXPECT_TRUE(b.Eval(MakeToken<TRefToken>(0x24, 65536, 0, true, true), 0, 0).IsEmpty());
  SetFileFormatMode(saved);
}

TEST(RefToken, RefErrorForms) {
  struct Case {
    int32_t id, expected;
  } cases[] = {{0x24, 0x2A}, {0x44, 0x4A}, {0x64, 0x6A}, {0x2A, 0x2A}};
  for (const Case& c : cases) {
    TRefToken t(c.id, 0, 0, false, false);
    t.MakeRefError();
    EXPECT_EQ(t.Id, c.expected);
    t.MakeRefError();
    EXPECT_EQ(t.Id, c.expected);
    EXPECT_TRUE(t.IsRefError());
  }
  Book b;
  EXPECT_EQ(b.Eval(MakeToken<TRefToken>(0x2A, 0, 0, false, false), 0, 0).GetAsError(), ErrRef);
  // The token's value as a reference.
  std::vector<TTokenPtr> t;
  t.push_back(MakeToken<TRefToken>(0x24, 1, 0, false, true));
  TParsedTokenList list(std::move(t));
  TWorkbookInfo info(&b.book, 1, 0, 0, 0, 0, 3, 0, false);
  // Row 1 plus the offset of 3 is zero-based row 4, so the one-based address is row 5, column 1.
  EXPECT_EQ(list.EvaluateRef(info, EmptyCalcFlags(), b.state).GetAsCellAddress()[0], TAddress::Create(&b.book, 1, 5, 1));
}

TEST(RefToken, MoveBy) {
  struct Case {
    int32_t coordinate, bandStart, delta;
    bool deleting;
    int32_t expected;  // -1: #REF!
  } cases[] = {
      {7, 5, -5, true, -1},  {12, 5, -5, true, 7},  {5, 5, -5, true, -1},  {9, 5, -5, true, -1},
      {10, 5, -5, true, 5},  {4, 5, -5, true, -1},  // moved below row 0
      {3, 5, 2, false, 5},   {65534, 5, 2, false, -1}, {INT32_MAX, 0, 5, false, -1},
  };
  for (const Case& c : cases) {
    TRefToken t(0x24, c.coordinate, 0, false, false);
    int32_t v = c.coordinate;
    t.MoveBy(v, c.bandStart, c.deleting, 65535, c.delta);
    if (c.expected < 0) {
      EXPECT_TRUE(t.IsRefError()) << c.coordinate;
      // On #REF!, the coordinate passed by reference is left untouched.
      EXPECT_EQ(v, c.coordinate);
    } else {
      EXPECT_FALSE(t.IsRefError()) << c.coordinate;
      EXPECT_EQ(v, c.expected);
    }
  }
}

TEST(RefToken, Wrapping) {
  // Relative rows wrap to signed 16 bits unless the second argument is true: 32768 becomes -32768
  // and -32769 becomes 32767.
  EXPECT_EQ(WrapRelativeRow(32768, false, FormatKindBiff8), -32768);
  EXPECT_EQ(WrapRelativeRow(-32769, false, FormatKindBiff8), 32767);
  EXPECT_EQ(WrapRelativeRow(-32768, false, FormatKindBiff8), -32768);
  EXPECT_EQ(WrapRelativeRow(40000, true, FormatKindBiff8), 40000);
  // Relative columns wrap to signed 8 bits, so 128 becomes -128.
  EXPECT_EQ(WrapRelativeCol(128, false, FormatKindBiff8), -128);
  // Absolute rows and columns wrap into the format's range: 65536 goes to 0, -1 to 0x3FFF, and 770
  // = 3 × 256 + 2 to 2.
  EXPECT_EQ(WrapRow(65536, FormatKindBiff8), 0);
  EXPECT_EQ(WrapRow(-1, FormatKindOld), 0x3FFF);
  EXPECT_EQ(WrapCol(256 * 3 + 2, FormatKindBiff8), 2);
  EXPECT_EQ(MaxRowForKind(FormatKindOld), 0x3FFF);
  EXPECT_EQ(MaxColForKind(FormatKindCurrent), DzvConsts::MaxColumn());
  // WrapSigned of a large value agrees with wrapping its remainder modulo 256.
  EXPECT_EQ(WrapSigned(INT64_MAX / 4, 255), WrapSigned((INT64_MAX / 4) % 256, 255));
  EXPECT_THROW(TRefToken(0x24, 0, 0, false, false).CreateOffsetCopy(1, 1, 2), EDudoZovCoreException);
}

}  // namespace
