/*
 * Checks the formula engine's value helpers: rounding, ordering of mixed values, conversions
 * between booleans, numbers, texts and dates, ISO date text, keyword tables, workbook info,
 * calculation state copies and formula records. Each test builds values through the three small
 * factories below or the TFormulaValue statics, and compares the results with fixed expectations.
 * Several conversions take a boolean which, when set, gives date serials 1462 lower, so that a
 * date counts in the workbook's own date system. The only state a test uses is the test workbook
 * it creates itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/DateSerials.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/KeywordIds.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "platform/rtl/DateTime.h"

using namespace dzv;

namespace {

// Shorthands that wrap texts, numbers and booleans as formula values for the case tables.
TFormulaValue TextValue(const char16_t* s) { return TFormulaValue::FromString(s); }
TFormulaValue NumValue(double v) { return TFormulaValue::FromDouble(v); }
TFormulaValue BoolValue(bool v) { return TFormulaValue::FromBoolean(v); }

// Halves round away from zero in both signs, so 2.5 gives 3 and -2.5 gives -3. Values such as
// 1.005, stored just below the half, still round up to 1.01. Digits are truncated toward zero, so
// 0.9 digits acts as 0, and -15 digits pulls 987654321 down to 0.
TEST(RoundToDigits, HalvesGoAwayFromZeroAndDecimalHalvesRoundUp) {
  struct Case {
    double digits, x, expected;
  } cases[] = {
      {2, 1.005, 1.01}, {0, 2.5, 3},        {0, -2.5, -3},      {-1, 15, 20},       {2, 2.675, 2.68},
      {0, 0.49, 0},     {3, 1.0005, 1.001}, {-15, 987654321, 0}, {0.9, 2.5, 3},     {2, 1e17, 1e17},
      {0, 4503599627370497.0, 4503599627370497.0},  // whole numbers near 2^52 stay as they are
  };
  // The streamed digits and x name the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(RoundToDigits(c.x, c.digits), c.expected) << c.digits << " " << c.x;
  EXPECT_TRUE(std::isnan(RoundToDigits(NAN, 2)));
  EXPECT_EQ(PowerOfTen(0), 0);
  // PowerOfTen caps its exponent, so 20 yields 1e15. It truncates a fractional exponent, so -2.7
  // acts as -2 and gives 0.01.
  EXPECT_EQ(PowerOfTen(20), 1e15);
  EXPECT_DOUBLE_EQ(PowerOfTen(-2.7), 0.01);
}

// Numbers sort below texts and texts sort below booleans. Texts compare without case. An empty
// value equals the blank of the other side's kind (0 or false), but it sorts below text.
TEST(CompareFormulaValues, OrdersEmptyNumbersTextsAndBooleans) {
  struct Case {
    TFormulaValue a, b;
    // An error result is folded into the same integer as 100 plus its code, so errors share one
    // table with -1, 0 and 1. A missing argument on either side gives the same code.
    int32_t expected;  // -1, 0, 1, or an error code + 100
  } cases[] = {
      {TFormulaValue(), TextValue(u"a"), -1}, {BoolValue(true), NumValue(1), 1},      {NumValue(2), NumValue(10), -1},
      {TextValue(u"b"), TextValue(u"A"), 1},       {TextValue(u"a"), TextValue(u"A"), 0},  {TFormulaValue(), TFormulaValue(), 0},
      {NumValue(0), TFormulaValue(), 0},      {TFormulaValue(), BoolValue(false), 0}, {TextValue(u"1"), NumValue(5), 1},
      {NumValue(5), TextValue(u"1"), -1},          {BoolValue(false), BoolValue(true), -1}, {BoolValue(true), TextValue(u"z"), 1},
      {TextValue(u"z"), BoolValue(false), -1},     {TFormulaValue::FromError(ErrDiv0), TFormulaValue::FromError(ErrRef), 107},
      {NumValue(1), TFormulaValue::FromError(ErrRef), 123}, {TFormulaValue::MissingArg(), NumValue(1), 142},
      {BoolValue(true), TFormulaValue::MissingArg(), 142},
  };
  for (const Case& c : cases) {
    const TFormulaValue r = CompareFormulaValues(c.a, c.b);
    // Non-error results are the numbers -1, 0 or 1, so the cast to an integer is exact.
    const int32_t got = r.IsError() ? 100 + r.GetAsError() : static_cast<int32_t>(r.GetAsNumber());
    EXPECT_EQ(got, c.expected) << plat::ToUtf8(c.a.ToString()) << " vs " << plat::ToUtf8(c.b.ToString());
  }
  // With the flag set, "a*" is a pattern matched without case, so "Apple" matches it. With the
  // flag cleared, the star is literal and only the identical text matches.
  EXPECT_EQ(CompareForLookup(TextValue(u"Apple"), TextValue(u"a*"), true, 1).GetAsNumber(), 0);
  EXPECT_EQ(CompareForLookup(TextValue(u"Pear"), TextValue(u"a*"), true, 1).GetAsNumber(), -1);
  EXPECT_EQ(CompareForLookup(TextValue(u"a*"), TextValue(u"a*"), false, 1).GetAsNumber(), 0);
}

TEST(ValueConversions, BooleansNumbersAndTexts) {
  bool flag = true;
  // Boolean text is accepted in any case. Empty text, an empty value and errors fail, while a
  // missing argument counts as false and NaN, being nonzero, counts as true.
  EXPECT_TRUE(TryValueToBoolean(TextValue(u"true"), flag) && flag);
  EXPECT_TRUE(TryValueToBoolean(TextValue(u"False"), flag) && !flag);
  EXPECT_FALSE(TryValueToBoolean(TextValue(u""), flag));
  EXPECT_TRUE(TryValueToBoolean(NumValue(0.0), flag) && !flag);
  EXPECT_TRUE(TryValueToBoolean(NumValue(NAN), flag) && flag);
  EXPECT_TRUE(TryValueToBoolean(TFormulaValue::MissingArg(), flag) && !flag);
  EXPECT_FALSE(TryValueToBoolean(TFormulaValue(), flag));
  EXPECT_FALSE(TryValueToBoolean(TFormulaValue::FromError(ErrNA), flag));

  double n = -1;
  // Date text parses to its serial, and with the flag set the same text yields 1462 less.
  EXPECT_TRUE(TryValueToDouble(TextValue(u"1/2/2000"), n, false));
  EXPECT_EQ(n, 36527);
  EXPECT_TRUE(TryValueToDouble(TextValue(u"1/2/2000"), n, true));
  EXPECT_EQ(n, 36527 - 1462);
  EXPECT_FALSE(TryValueToDouble(TextValue(u"abc"), n, false));
  EXPECT_FALSE(TryValueToDouble(TextValue(u""), n, false));
  EXPECT_FALSE(TryValueToDouble(TFormulaValue::FromError(ErrNum), n, false));
  // An empty value converts to 0, unlike empty text, which fails.
  EXPECT_TRUE(TryValueToDouble(TFormulaValue(), n, false) && n == 0);
  // TryValueToNumber also takes a boolean as 1 or 0 and a 1x1 array by its only element, but a
  // larger array fails.
  EXPECT_TRUE(TryValueToNumber(BoolValue(true), n, false) && n == 1);
  TFormulaValue boolArray = TFormulaValue::CreateArray(1, 1);
  boolArray.SetElement(0, 0, TSingleFormulaValue::FromBoolean(true));
  EXPECT_TRUE(TryValueToNumber(boolArray, n, false) && n == 1);
  EXPECT_FALSE(TryValueToNumber(TFormulaValue::CreateArray(2, 2), n, false));

  int32_t kind = 0, error = 0;
  // The function returns the cell's number and writes a kind code and an error code through its
  // references. A text cell returns 1 with error 255, and an error cell returns 0 with its own
  // code.
  EXPECT_EQ(CellValueToKindAndNumber(TCellValue::FromString(u"x"), false, kind, error), 1);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(error, 255);
  EXPECT_EQ(CellValueToKindAndNumber(TCellValue::FromError(ErrDiv0), false, kind, error), 0);
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(error, ErrDiv0);
  // A date counts in the workbook's own date system.
  EXPECT_EQ(CellValueToKindAndNumber(TCellValue::FromDateTime(36527), false, kind, error), 36527);
  EXPECT_EQ(CellValueToKindAndNumber(TCellValue::FromDateTime(36527), true, kind, error), 36527 - 1462);
  // Booleans print in capitals, and an empty cell prints as empty text.
  EXPECT_EQ(CellValueAsText(TCellValue::FromBoolean(true)), u"TRUE");
  EXPECT_EQ(CellValueAsText(TCellValue()), u"");

  // PrepareForCompare turns a date into a plain number shifted by the flag, and turns a missing
  // argument into 0.
  const TFormulaValue prepared = PrepareForCompare(TFormulaValue::FromDateTime(36527), true);
  EXPECT_TRUE(prepared.IsNumber());
  EXPECT_EQ(prepared.GetAsNumber(), 36527 - 1462);
  EXPECT_EQ(PrepareForCompare(TFormulaValue::MissingArg(), false).GetAsNumber(), 0);
  // SameKind is not symmetric: a number matches an empty value, but an empty value does not match
  // a number.
  EXPECT_TRUE(SameKind(NumValue(1), TFormulaValue()));
  EXPECT_FALSE(SameKind(TFormulaValue(), NumValue(1)));
}

// A whole serial prints as a date alone, a serial below 1 as a time alone, and a mixed one as
// date, "T", then time with milliseconds. Parsing reverses this and takes the same 1462 flag. It
// reads empty text as 0 and throws EConvertError on text it cannot read.
TEST(IsoText, SerialsAndTexts) {
  EXPECT_EQ(SerialToIsoText(false, 0.5), u"12:00:00.000");
  EXPECT_EQ(SerialToIsoText(false, 36527.25), u"2000-01-02T06:00:00.000");
  EXPECT_EQ(SerialToIsoText(false, 36527), u"2000-01-02");
  EXPECT_EQ(IsoTextToSerial(u"2000-01-02T06:00:00.000", false), 36527.25);
  EXPECT_EQ(IsoTextToSerial(u"2000-01-02", true), 36527 - 1462);
  EXPECT_EQ(IsoTextToSerial(u"12:00:00", false), 0.5);
  EXPECT_EQ(IsoTextToSerial(u"", false), 0);
  EXPECT_THROW(IsoTextToSerial(u"not a date", false), plat::EConvertError);
}

TEST(Keywords, TablesAnswerTheirWordsOnly) {
  // Only 1/true/on and 0/false/off are accepted, and any other word throws core error 1 quoting
  // the text.
  EXPECT_TRUE(XmlTextToBoolean(u"1") && XmlTextToBoolean(u"true") && XmlTextToBoolean(u"on"));
  EXPECT_FALSE(XmlTextToBoolean(u"0") || XmlTextToBoolean(u"false") || XmlTextToBoolean(u"off"));
  try {
    XmlTextToBoolean(u"yes");
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 1);
    EXPECT_EQ(e.Message(), u"Invalid cell value: \"yes\"");
  }
  // Each keyword lookup answers its id for a word in its table and 0 otherwise. Built-in names are
  // found only with the "_xlnm." prefix.
  EXPECT_EQ(StructRefItemId(u"#this row"), StructRefThisRow);
  EXPECT_EQ(StructRefItemId(u"#All"), 0);
  EXPECT_EQ(CellInfoKeyword(u"filename"), CellInfoFilename);
  EXPECT_EQ(CellInfoKeyword(u"color"), 0);
  EXPECT_EQ(BuiltInNameKeyword(u"_xlnm.Print_Area"), 7);
  EXPECT_EQ(BuiltInNameKeyword(u"_xlnm._FilterDatabase"), 14);
  EXPECT_EQ(BuiltInNameKeyword(u"Print_Area"), 0);
}

TEST(WorkbookInfo, ReadsTheDateSystemAndClones) {
  dzvtest::TTestWorkbook book;
  book.Dates1904 = true;
  // The first argument becomes SheetIndex, and the date system is read through the workbook
  // pointer.
  TWorkbookInfo info(&book, 2, 4, 5, 0, 0, 1, 1, false);
  EXPECT_TRUE(info.Dates1904());
  info.ArrayDepth = 3;
  // CloneInfo copies the workbook pointer and fields changed after construction, such as
  // ArrayDepth.
  const auto copy = CloneInfo(info);
  EXPECT_EQ(copy->Xls(), &book);
  EXPECT_EQ(copy->ArrayDepth, 3);
  EXPECT_EQ(copy->SheetIndex, 2);
  // Reports go into the workbook's Unsupported list. Once SetXls(nullptr) detaches the workbook,
  // Dates1904 reads false and reports are dropped.
  ReportUnsupported(*copy, 1, u"FOO");
  ASSERT_EQ(book.Unsupported.size(), 1u);
  info.SetXls(nullptr);
  EXPECT_FALSE(info.Dates1904());
  ReportUnsupported(info, 1, u"BAR");
  EXPECT_EQ(book.Unsupported.size(), 1u);
}

// Clone keeps the caller's settings and data-table inputs, but resets Circular, NoCache,
// ReferenceArray and InsideRangeFunction.
TEST(CalcState, CopyKeepsSettingsAndClearsWhatACalculationMet) {
  TCalcState s;
  s.SkipHiddenRows = s.IgnoreErrors = s.Circular = s.NoCache = s.ReferenceArray = s.InsideRangeFunction = true;
  s.DataTableRow = 3;
  s.RowInputValue = TCellValue::FromNumber(7);
  const TCalcState c = s.Clone();
  EXPECT_TRUE(c.SkipHiddenRows && c.IgnoreErrors);
  EXPECT_EQ(c.DataTableRow, 3);
  EXPECT_EQ(c.RowInputValue, TCellValue::FromNumber(7));
  EXPECT_FALSE(c.Circular || c.NoCache || c.ReferenceArray || c.InsideRangeFunction);
  // This is checked at compile time, so EmptyCalcFlags, FromBits and IsEmpty must stay usable in
  // constant expressions.
  static_assert(EmptyCalcFlags().IsEmpty() && !TCalcFlags::FromBits(1).IsEmpty());
}

}  // namespace

namespace {

TEST(FormulaRecords, SpanCountsAndFormulaEquality) {
  // Create takes row count, column count and the top-left flag; a 3x2 span is neither top-left nor
  // one cell.
  TFormulaSpan span = TFormulaSpan::Create(3, 2, false);
  EXPECT_EQ(span.RowCount(), 3);
  EXPECT_FALSE(span.IsTopLeft() || span.IsOneCell());
  span.SetRowCount(1);
  span.SetColCount(1);
  span.SetTopLeft(true);
  EXPECT_TRUE(span.Equal(TFormulaSpan::SingleCell()) && span.IsOneCell());
  // Zero counts are treated as a single cell.
  EXPECT_TRUE(TFormulaSpan::Create(0, 0, true).IsOneCell());
  EXPECT_TRUE(span.NotEqual(TFormulaSpan::Create(2, 1, true)));

  TFormula f = TFormula::Create(u"=A1", TSingleFormulaValue::FromNumber(1));
  // Formula equality ignores the cached result, but it compares the text with case and also
  // compares the span.
  EXPECT_TRUE(f.Equal(TFormula::Create(u"=A1", TSingleFormulaValue::FromNumber(2))));
  EXPECT_FALSE(f.Equal(TFormula::Create(u"=a1")));
  EXPECT_FALSE(f.Equal(TFormula::Create(u"=A1", {}, TFormulaSpan::Create(2, 1, true))));
  // Clear empties text and result and returns the span to a single cell.
  f.Clear();
  EXPECT_TRUE(f.Text.empty() && f.Result.IsEmpty() && f.Span.Equal(TFormulaSpan::SingleCell()));
}

}  // namespace
