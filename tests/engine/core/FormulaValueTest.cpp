/*
 * Tests for formula values. A TFormulaValue is either a single value kept inline (number, text,
 * error, boolean and others) or a shared pointer to a two-dimensional array of single values. The
 * tests cover the kind checks and their errors, array shape and sharing, the layout of array rows
 * as views into one contiguous block, reuse of large freed blocks until FormulaCellsLetGo,
 * symmetric equality, text output under the thread's format settings, lenient number conversion,
 * and the case-insensitive equality and hashing used by lookup caches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/core/DzvMessages.h"
#include "engine/core/FormulaValue.h"
#include "engine/core/LookupValue.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/TestHelpers.h"

namespace dzv {
namespace {

using K = TFormulaValueKind;

// A book of one sheet: every name maps to sheet 1, named "S", and there are no linked files. It
// lets addresses print with a sheet prefix.
class OneSheetBook : public ISheetLookup {
 public:
  int32_t GetSheetIndex(const plat::UString&, bool) override { return 1; }
  ISheetLookup* GetLinkedFile(const plat::UString&) override { return nullptr; }
  plat::UString GetSheetName(int32_t) override { return u"S"; }
  int32_t GetSheetCount() override { return 1; }
};

TEST(FormulaValue, InlineAndStoredKinds) {
  const TFormulaValue s = TFormulaValue::FromString(u"x");
  EXPECT_TRUE(s.IsString());
  // A text value reports kind 7.
  EXPECT_EQ(s.Kind, 7);
  EXPECT_FALSE(s.IsArray());
  // A plain value acts as a 1 x 1 array for ArrayLength.
  EXPECT_EQ(s.ArrayLength(0), 1);
  EXPECT_EQ(s.ArrayLength(1), 1);
  EXPECT_EQ(dzvtest::MessageOf([&] { s.GetAsNumber(); }), "Wrong formula type.");
  EXPECT_EQ(dzvtest::MessageOf([&] { TFormulaValue::FromDouble(1).GetAsString(); }),
            "Formula value is an array. Expecting simple type.");
  EXPECT_EQ(TFormulaValue::FromError(7).GetAsError(), 7);
  EXPECT_TRUE(TFormulaValue::FromBoolean(true).GetAsBoolean());
  // 2^40 is converted exactly to 1099511627776.
  EXPECT_EQ(TFormulaValue::FromInt64(int64_t(1) << 40).GetAsNumber(), 1099511627776.0);
  // 3e9 is out of the 32-bit integer range and throws, while -2.9 is truncated toward zero to -2.
  EXPECT_THROW(TFormulaValue::FromDouble(3e9).ToInteger(), plat::ERangeError);
  EXPECT_EQ(TFormulaValue::FromDouble(-2.9).ToInteger(), -2);
}

TEST(FormulaValue, Arrays) {
  TFormulaValue a = TFormulaValue::CreateArray(2, 3);
  EXPECT_TRUE(a.IsArray());
  EXPECT_FALSE(a.IsEmpty());
  // Dimension 0 counts rows and dimension 1 counts columns, so (2, 3) means two rows of three.
  EXPECT_EQ(a.ArrayLength(0), 2);
  EXPECT_EQ(a.ArrayLength(1), 3);
  EXPECT_EQ(dzvtest::MessageOf([&] { a.ArrayLength(2); }), "Dimension must be 0 or 1");
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(a.GetElement(r, c).IsEmpty());
  // Row 2 is past the last row of a two-row array.
  EXPECT_THROW(a.GetElement(2, 0), plat::ERangeError);

  // Copies share the elements; FormulaArrayCopy does not.
  TFormulaValue shared = a;
  const TFormulaValueArray2 own = FormulaArrayCopy(a.Array);
  shared.SetElement(1, 2, TSingleFormulaValue::FromNumber(9));
  EXPECT_EQ(a.GetElement(1, 2).GetAsNumber(), 9);
  EXPECT_TRUE((*own)[1][2].IsEmpty());

  TFormulaValue one = TFormulaValue::CreateArray(1, 1);
  one.SetElement(0, 0, TSingleFormulaValue::FromNumber(4));
  // A 1 x 1 array is read through its only element, so asking for a number fails once that element
  // is text.
  EXPECT_EQ(one.GetAsNumber(), 4);
  one.SetElement(0, 0, TSingleFormulaValue::FromString(u"t"));
  try {
    one.GetAsNumber();
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.Message(), u"Formula value is of type StringValue and should be of type Number");
    // The type mismatch is raised with error code 0.
    EXPECT_EQ(e.ErrorCode, 0);
  }
  // Setting (0, 0) of a plain value replaces the whole value.
  TFormulaValue plain = TFormulaValue::FromDouble(1);
  plain.SetElement(0, 0, TSingleFormulaValue::FromString(u"s"));
  EXPECT_TRUE(plain.IsString());

  // A null array counts as one row of no columns, and copying it gives that one empty row.
  EXPECT_EQ(FormulaArrayLength(nullptr, 0), 1);
  EXPECT_EQ(FormulaArrayLength(nullptr, 1), 0);
  const TFormulaValueArray2 emptyCopy = FormulaArrayCopy(nullptr);
  ASSERT_EQ(emptyCopy->size(), 1u);
  EXPECT_TRUE((*emptyCopy)[0].empty());
}

// An array is one block of elements; its rows are views into it.
TEST(FormulaValue, ArrayRowsAreViewsOfOneBlock) {
  const TFormulaValueArray2 a = FormulaArrayCreate(3, 2);
  int n = 0;
  // Filling row by row numbers the elements 1 to 6, so (2, 1), the last one, holds 6.
  for (auto& row : *a)
    for (TSingleFormulaValue& e : row) e = TSingleFormulaValue::FromNumber(++n);
  EXPECT_EQ((*a)[2][1].GetAsNumber(), 6);
  // Element (1, 0) directly follows (0, 1) in memory, so the rows lie one after another in one
  // block.
  EXPECT_EQ(&(*a)[1][0], &(*a)[0][1] + 1);
  // Copying a row copies only the view, so writing through it changes the array itself.
  const auto second = (*a)[1];
  second[0] = TSingleFormulaValue::FromString(u"x");
  EXPECT_TRUE((*a)[1][0].IsString());
  // at() checks bounds on both a row and the row list.
  EXPECT_THROW((*a)[0].at(2), std::out_of_range);
  EXPECT_THROW(a->at(3), std::out_of_range);

  // Keeping two rows leaves 1..4, so (1, 1) holds 4.
  a->TruncateRows(2);
  EXPECT_EQ(FormulaArrayLength(a, 0), 2);
  EXPECT_EQ(FormulaArrayLength(a, 1), 2);
  EXPECT_EQ((*a)[1][1].GetAsNumber(), 4);

  // Rows of no elements keep their count; no rows copy as one empty row.
  const TFormulaValueArray2 narrow = FormulaArrayCreate(3, 0);
  EXPECT_EQ(FormulaArrayLength(narrow, 0), 3);
  EXPECT_EQ(FormulaArrayLength(narrow, 1), 0);
  // An array of no rows, once copied, becomes a single empty row, like a null one.
  const TFormulaValueArray2 noRows = FormulaArrayCopy(FormulaArrayCreate(0, 4));
  ASSERT_EQ(noRows->size(), 1u);
  EXPECT_TRUE((*noRows)[0].empty());

  // Rows of other lengths: the short ones are filled up to the longest.
  const TFormulaValueGrid grid = TFormulaValueGrid::FromRows(
      {{TSingleFormulaValue::FromNumber(1)}, {TSingleFormulaValue::FromNumber(2), TSingleFormulaValue::FromNumber(3)}},
      TSingleFormulaValue::FromError(ErrNA));
  // The longer row sets the width to 2, and the short row is padded with the given #N/A error.
  ASSERT_EQ(grid.Cols(), 2u);
  EXPECT_EQ(grid[0][1].GetAsError(), ErrNA);
  EXPECT_EQ(grid[1][1].GetAsNumber(), 3);

  // The block of a large array freed serves the next one of its size, empty.
  const int32_t rows = static_cast<int32_t>((size_t{4} << 20) / sizeof(TSingleFormulaValue)) + 1;
  TFormulaValueArray2 column = FormulaArrayCreate(rows, 1);
  (*column)[5][0] = TSingleFormulaValue::FromString(u"kept");
  const TSingleFormulaValue* block = &(*column)[0][0];
  column.reset();
  column = FormulaArrayCreate(rows, 1);
  // The same size asked for again gets the same block back, and the element written before is
  // empty again.
  EXPECT_EQ(&(*column)[0][0], block);
  EXPECT_TRUE((*column)[5][0].IsEmpty());
  // A recalculation's end gives the kept blocks back.
  column.reset();
  // After the second release the pool holds exactly one block of rows * element size bytes, until
  // FormulaCellsLetGo empties it.
  EXPECT_EQ(FormulaCellsKept(), static_cast<size_t>(rows) * sizeof(TSingleFormulaValue));
  FormulaCellsLetGo();
  EXPECT_EQ(FormulaCellsKept(), 0u);
}

TEST(FormulaValue, EqualityIsSymmetric) {
  EXPECT_TRUE(TFormulaValue::FromDouble(1) == TFormulaValue::FromDouble(1));
  // NaN is unequal to itself, and an error is never equal to a number of the same value.
  EXPECT_FALSE(TFormulaValue::FromDouble(NAN) == TFormulaValue::FromDouble(NAN));
  EXPECT_FALSE(TFormulaValue::FromError(7) == TFormulaValue::FromDouble(7));
  const TFormulaValue emptyArray = TFormulaValue::CreateArray(1, 1);
  const TFormulaValue five = TFormulaValue::FromDouble(5);
  EXPECT_FALSE(emptyArray == five);
  EXPECT_FALSE(five == emptyArray);
  // A 1 x 1 array of Empty, a null array and the cleared value all compare equal, and each
  // comparison is checked in both orders.
  EXPECT_TRUE(emptyArray == TFormulaValue::FromArray(nullptr));
  EXPECT_TRUE(TFormulaValue::FromArray(nullptr) == emptyArray);
  // [[Empty]] and the cleared value are equal, in both directions.
  const TFormulaValue cleared = TFormulaValue::Clear();
  EXPECT_TRUE(emptyArray == cleared);
  EXPECT_TRUE(cleared == emptyArray);
  EXPECT_FALSE(TFormulaValue::MissingArg() == emptyArray);
  EXPECT_FALSE(TFormulaValue::FromString(u"x") == cleared);
  // Arrays compare element by element, and text compares case-sensitively.
  TFormulaValue x1 = TFormulaValue::CreateArray(1, 2), x2 = TFormulaValue::CreateArray(1, 2);
  x1.SetElement(0, 1, TSingleFormulaValue::FromString(u"a"));
  EXPECT_FALSE(x1 == x2);
  x2.SetElement(0, 1, TSingleFormulaValue::FromString(u"a"));
  EXPECT_TRUE(x1 == x2);
  EXPECT_TRUE(TFormulaValue::FromString(u"q") == TFormulaValue::FromString(u"q"));
  EXPECT_FALSE(TFormulaValue::FromString(u"q") == TFormulaValue::FromString(u"Q"));
}

TEST(FormulaValue, Texts) {
  TFormulaValue a = TFormulaValue::CreateArray(2, 2);
  a.SetElement(0, 0, TSingleFormulaValue::FromNumber(1));
  a.SetElement(0, 1, TSingleFormulaValue::FromNumber(2));
  a.SetElement(1, 0, TSingleFormulaValue::FromString(u"a"));
  a.SetElement(1, 1, TSingleFormulaValue::FromBoolean(true));
  // Rows are printed inside parentheses and joined with ", ", and the whole array sits in braces.
  EXPECT_EQ(a.ToString(), u"{(1, 2), (a, TRUE)}");
  EXPECT_EQ(TFormulaValue::FromError(42).ToString(), u"#N/A");
  EXPECT_EQ(TFormulaValue::FromArray(nullptr).ToString(), u"{}");
  EXPECT_EQ(TFormulaValue::MissingArg().ToString(), u"");
  OneSheetBook book;
  const TAddress a1 = TAddress::Create(&book, 1, 1, 1), b2 = TAddress::Create(&book, 1, 2, 2);
  // The flag picks the joiner: true gives a range with ":", false a list with ", ".
  EXPECT_EQ(TSingleFormulaValue::FromAddressPair(a1, b2, true).ToString(), u"S!A1:S!B2");
  EXPECT_EQ(TSingleFormulaValue::FromAddressPair(a1, b2, false).ToString(), u"S!A1, S!B2");
  EXPECT_EQ(TSingleFormulaValue::FromRange3D(TXls3DRange::Create(1, 3, 1, 1, 2, 2)).ToString(), u"[1:3!A1:B2");
  // An average is its sum over its count, so 3 / 2 prints 1.5, and a count of 0 prints a division
  // error.
  EXPECT_EQ(TFormulaValue::FromAverage(TAverageValue::Create(3, 2)).ToString(), u"1.5");
  EXPECT_EQ(TFormulaValue::FromAverage(TAverageValue::Create(3, 0)).ToString(), u"#DIV/0!");
  // The scope puts comma-decimal settings on this thread, so the number after it prints with a
  // comma.
  TThreadFormatSettingsScope scope(dzvtest::CommaDecimalSettings());
  EXPECT_EQ(TFormulaValue::FromDouble(0.25).ToString(), u"0,25");
}

TEST(FormulaValue, TryGetAsNumber) {
  double n = -1;
  // The cleared value counts as 0.
  EXPECT_TRUE(TFormulaValue::Clear().TryGetAsNumber(n, false));
  EXPECT_EQ(n, 0);
  // Text converts only when all of it parses as a number: "12.5" succeeds, "12x" fails.
  EXPECT_TRUE(TFormulaValue::FromString(u"12.5").TryGetAsNumber(n, false));
  EXPECT_EQ(n, 12.5);
  EXPECT_FALSE(TFormulaValue::FromString(u"12x").TryGetAsNumber(n, false));
  EXPECT_FALSE(TFormulaValue::FromDateTime(3).TryGetAsNumber(n, false));
  // A boolean converts, with true giving 1.
  EXPECT_TRUE(TFormulaValue::FromBoolean(true).TryGetAsNumber(n, false));
  EXPECT_EQ(n, 1);
  TFormulaValue one = TFormulaValue::CreateArray(1, 1);
  one.SetElement(0, 0, TSingleFormulaValue::FromNumber(4));
  // A 1 x 1 array gives its element only when the second argument is true.
  EXPECT_FALSE(one.TryGetAsNumber(n, false));
  EXPECT_TRUE(one.TryGetAsNumber(n, true));
  EXPECT_EQ(n, 4);
}

TEST(LookupValue, TextsIgnoreCase) {
  const TFormulaValue abc = TFormulaValue::FromString(u"ABC"), lower = TFormulaValue::FromString(u"abc");
  // Text matches ignoring case and hashes the same, but a number never matches text in either
  // order.
  EXPECT_TRUE(LookupValueEquals(abc, lower));
  EXPECT_EQ(LookupValueHash(abc), LookupValueHash(lower));
  EXPECT_FALSE(LookupValueEquals(TFormulaValue::FromDouble(1), TFormulaValue::FromString(u"1")));
  EXPECT_FALSE(LookupValueEquals(TFormulaValue::FromString(u"1"), TFormulaValue::FromDouble(1)));
  EXPECT_TRUE(LookupValueEquals(TFormulaValue::Clear(), TFormulaValue::Clear()));
  // The cleared value hashes to 0 and a missing argument to -1.
  EXPECT_EQ(LookupValueHash(TFormulaValue::Clear()), 0);
  EXPECT_EQ(LookupValueHash(TFormulaValue::MissingArg()), -1);

  // A dictionary using the lookup comparer finds keys by the same case-insensitive rule. The
  // eszett is the same in both keys, so only the other letters differ by case.
  TuDictionary<TFormulaValue, int32_t> cache(std::make_shared<TLookupCacheValueComparer>());
  cache.Add(TFormulaValue::FromString(u"Stra\u00DFe"), 1);
  cache.Add(TFormulaValue::FromDouble(2), 2);
  EXPECT_EQ(cache.GetItem(TFormulaValue::FromString(u"STRA\u00DFE")), 1);
  EXPECT_EQ(cache.GetItem(TFormulaValue::FromDouble(2)), 2);
}

}  // namespace
}  // namespace dzv
