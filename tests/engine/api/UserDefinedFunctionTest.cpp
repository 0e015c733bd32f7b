// The lists of user-defined functions, the dropout stack, the day-count
// helpers of the analysis functions and the hyperlink factory.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/api/DayCount.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/UserDefinedFunction.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/PasswordHash.h"
#include "engine/core/CellValue.h"
#include "engine/core/HyperLink.h"
#include "engine/drawing/HLinkFactory.h"
#include "platform/rtl/DateTime.h"

namespace dzv {
namespace {

using testing::CoreErrorOf;

// Tests of the lists of user-defined functions, the argument helpers, a bounded stack, the
// day-count helpers and the hyperlink factory. A list finds a function by display name regardless
// of case, or by internal name, and refuses a second name that differs only in case. A workbook's
// lookup also reaches the process-wide list and the analysis pack. The argument helpers stop at
// the first error value, and the day-count helpers turn one argument into a basis of 0 to 4 or an
// error status. TConstant returns 1 for any arguments and serves wherever only registration
// matters.
class TConstant final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs&, const std::vector<TFormulaValue>&) override {
    return TFormulaValue::FromDouble(1);
  }
};

// Wraps a TConstant in a container at location 0, so a list can be filled without a real
// calculation behind it.
std::unique_ptr<TUserDefinedFunctionContainer> Container(const char16_t* name, const char16_t* internalName) {
  return std::make_unique<TUserDefinedFunctionContainer>(0, std::make_unique<TConstant>(name, internalName));
}

TEST(UserDefinedFunctions, FoundByNameAndByInternalName) {
  TCustomFormulaList list;
  list.Add(Container(u"F", u"_xlfn.F"));
  list.Add(Container(u"G", u"G"));
  // FindByName ignores case but never matches the internal name, while FindByInternalName does;
  // Remove matches "_XLFN.f" against "_xlfn.F", so it ignores case too.
  EXPECT_NE(list.FindByName(u"F"), nullptr);
  EXPECT_NE(list.FindByName(u"f"), nullptr);
  EXPECT_NE(list.FindByInternalName(u"_xlfn.F"), nullptr);
  EXPECT_EQ(list.FindByName(u"_xlfn.F"), nullptr);
  EXPECT_NE(list.FindByName(u"g"), nullptr);
  // A name equal to "F" but for case raises core error 0 and leaves the count at 2.
  EXPECT_EQ(CoreErrorOf([&] { list.Add(Container(u"f", u"other")); }), 0);
  EXPECT_EQ(list.Count(), 2);
  // Removing clears both lookups, and a second Remove of the same function returns false.
  EXPECT_TRUE(list.Remove(u"_XLFN.f"));
  EXPECT_EQ(list.FindByName(u"F"), nullptr);
  EXPECT_EQ(list.FindByInternalName(u"_xlfn.F"), nullptr);
  EXPECT_FALSE(list.Remove(u"_xlfn.F"));
}

TEST(UserDefinedFunctions, AnalysisPackAndLookupOrder) {
  const TCustomFormulaList& pack = AnalysisPackFunctions();
  // The pack holds 48 functions; NETWORKDAYS.INTL sits at location 1 with its "_xlfn." internal
  // name, and XNPV sits at location 0.
  EXPECT_EQ(pack.Count(), 48);
  const TUserDefinedFunctionContainer* intl = pack.FindByName(u"networkdays.intl");
  ASSERT_NE(intl, nullptr);
  EXPECT_EQ(intl->Location, 1);
  EXPECT_EQ(intl->Function->InternalName, u"_xlfn.NETWORKDAYS.INTL");
  EXPECT_EQ(pack.FindByInternalName(u"XNPV")->Location, 0);
  TDzvSpreadsheet book;
  TUdfEventArgs args;
  args.Workbook = &book;
  // Called with no arguments: a fixed count of two.
  EXPECT_EQ(pack.FindByName(u"EDATE")->Function->Evaluate(args, {}).GetAsError(), ErrValue);

  // Location 1 registers MINE in the workbook, where it is found with the flag false. Location 0
  // puts SHARED into the process-wide list, found with the flag true. Location 7 is accepted
  // without error, but NOWHERE is never found.
  AddUserDefinedFunction(book.UserDefinedFunctions(), 1, 0, std::make_unique<TConstant>(u"MINE"));
  AddUserDefinedFunction(book.UserDefinedFunctions(), 0, 0, std::make_unique<TConstant>(u"SHARED"));
  AddUserDefinedFunction(book.UserDefinedFunctions(), 7, 0, std::make_unique<TConstant>(u"NOWHERE"));
  EXPECT_NE(FindUserDefinedFunction(book.UserDefinedFunctions(), u"mine", false), nullptr);
  EXPECT_NE(FindUserDefinedFunction(book.UserDefinedFunctions(), u"SHARED", true), nullptr);
  EXPECT_EQ(FindUserDefinedFunction(book.UserDefinedFunctions(), u"NOWHERE", false), nullptr);
  // YEARFRAC was never added to the workbook; the lookup reaches it through the analysis pack.
  EXPECT_NE(FindUserDefinedFunction(book.UserDefinedFunctions(), u"YEARFRAC", false), nullptr);
  // ProcessFunctions is shared by the whole process, so it is changed only under
  // ProcessFunctionsLock, and SHARED is removed so that later tests do not see it.
  std::lock_guard<std::mutex> hold(ProcessFunctionsLock());
  EXPECT_TRUE(ProcessFunctions().Remove(u"SHARED"));
}

TEST(UserDefinedFunctions, ArgumentHelpers) {
  int32_t error = 0;
  const std::vector<TFormulaValue> args = {TFormulaValue::FromDouble(1), TFormulaValue::FromError(ErrDiv0)};
  // A fixed count of 1 against two arguments gives ErrValue; with -1 no count is checked and the
  // first error argument, ErrDiv0, is reported.
  EXPECT_FALSE(TUserDefinedFunction::CheckParameters(args, 1, error));
  EXPECT_EQ(error, ErrValue);
  EXPECT_FALSE(TUserDefinedFunction::CheckParameters(args, -1, error));
  EXPECT_EQ(error, ErrDiv0);
  EXPECT_TRUE(TUserDefinedFunction::CheckParameters({TFormulaValue::FromDouble(1)}, -1, error));

  TDzvSpreadsheet book;
  book.NewFile(1);
  book.Model().Sheet(0).Cells->SetCellValue(0, 0, TCellValue::FromNumber(7), -1);
  double n = 0;
  EXPECT_TRUE(
      TUserDefinedFunction::TryGetDouble(book, TFormulaValue::FromAddress(TAddress::Create(&book, 1, 1, 1)), n, error));
  EXPECT_EQ(n, 7);

  // Adds every number it is given and never reports an error, so only the walk itself can fail.
  struct TSum final : IUserDefinedFunctionAggregator {
    double Total = 0;
    bool AddNumber(double value, int32_t&) override {
      Total += value;
      return true;
    }
  } sum;
  const std::vector<TFormulaValue> walk = {TFormulaValue::FromDouble(2), TFormulaValue::FromString(u"3"),
                                           TFormulaValue::FromError(ErrNA), TFormulaValue::FromDouble(100)};
  // Trace: 2 is added, the string "3" is converted and added for a total of 5, then ErrNA stops
  // the walk with that error, so 100 is never added.
  EXPECT_FALSE(TUserDefinedFunction::AggregateArguments(book, walk, 0, -1, sum, error));
  EXPECT_EQ(error, ErrNA);
  EXPECT_EQ(sum.Total, 5);
  // With 9 in place of 0 the call returns true, so the ErrNA argument no longer stops it.
  EXPECT_TRUE(TUserDefinedFunction::AggregateArguments(book, walk, 9, -1, sum, error));
}

TEST(DropoutStack, KeepsTheNewestAndCountsTheDropped) {
  // Capacity 2: pushing A, B and C drops A, and ToArray lists the kept entries oldest first.
  TDropoutStack<char> stack(2);
  for (char c : {'A', 'B', 'C'}) stack.Push(c);
  EXPECT_EQ(stack.ToArray(), (std::vector<char>{'B', 'C'}));
  EXPECT_EQ(stack.Count(), 2);
  // Pops return C, then B, then nullopt once, and the pop after that raises core error 205.
  EXPECT_EQ(stack.Pop(), std::optional<char>('C'));
  EXPECT_EQ(stack.Pop(), std::optional<char>('B'));
  EXPECT_EQ(stack.Pop(), std::nullopt);
  EXPECT_EQ(CoreErrorOf([&] { stack.Pop(); }), 205);
}

TEST(DayCount, Basis) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  struct TCase {
    TFormulaValue Value;
    int32_t Basis;
    int32_t Error;  // -1: the empty status
  };
  // Numbers are truncated (4.9 gives 4, 0.99 gives 0). "3" is parsed and true counts as 1. Empty
  // and missing arguments give 0. Negative values, 5 and more, 1E300 and NaN all give ErrNum, an
  // error argument passes through, and text that is not a number gives ErrValue.
  const TCase cases[] = {
      {TFormulaValue::FromDouble(4.9), 4, -1},
      {TFormulaValue::FromDouble(0.99), 0, -1},
      {TFormulaValue::FromString(u"3"), 3, -1},
      {TFormulaValue::FromBoolean(true), 1, -1},
      {TFormulaValue::Clear(), 0, -1},
      {TFormulaValue::MissingArg(), 0, -1},
      {TFormulaValue::FromDouble(-0.5), 0, ErrNum},
      {TFormulaValue::FromDouble(5), 0, ErrNum},
      {TFormulaValue::FromDouble(1E300), 0, ErrNum},
      {TFormulaValue::FromDouble(std::numeric_limits<double>::quiet_NaN()), 0, ErrNum},
      {TFormulaValue::FromError(ErrDiv0), 0, ErrDiv0},
      {TFormulaValue::FromString(u"x"), 0, ErrValue},
  };
  for (const TCase& c : cases) {
    // Starting at -7 proves that every call writes the basis, including the 0 left behind on each
    // error.
    int32_t basis = -7;
    const TFormulaValue status = GetDayCountBasis(book, {TFormulaValue::FromDouble(1), c.Value}, 1, basis);
    EXPECT_EQ(basis, c.Basis) << plat::ToUtf8(c.Value.ToString());
    if (c.Error < 0)
      EXPECT_TRUE(status.IsEmpty()) << plat::ToUtf8(c.Value.ToString());
    else
      EXPECT_EQ(status.IsError() ? status.GetAsError() : -1, c.Error) << plat::ToUtf8(c.Value.ToString());
  }
  int32_t basis = -7;
  // With an empty list, index 3 is treated as a missing basis: 0 and no error.
  EXPECT_TRUE(GetDayCountBasis(book, {}, 3, basis).IsEmpty());
  EXPECT_EQ(basis, 0);
}

TEST(DayCount, UncheckedDates) {
  // The half day is dropped; only year, month and day are kept.
  const TUncheckedDate march = TUncheckedDate::FromDateTime(plat::EncodeDate(2024, 3, 15) + 0.5);
  EXPECT_EQ(march.Year, 2024);
  EXPECT_EQ(march.Month, 3);
  EXPECT_EQ(march.Day, 15);
  const TUncheckedDate newYear = TUncheckedDate::FromDateTime(plat::EncodeDate(2025, 1, 1));
  TUncheckedDate december = TUncheckedDate::FromDateTime(plat::EncodeDate(2024, 12, 31));
  // Subtract360 takes raw field differences with no end-of-month adjustment: 1*360 + (1-12)*30 +
  // (1-31) = 0, and with day 30 the result is 1.
  EXPECT_EQ(TUncheckedDate::Subtract360(newYear, december), 0);
  december.Day = 30;
  EXPECT_EQ(TUncheckedDate::Subtract360(newYear, december), 1);
  EXPECT_LT(TUncheckedDate::Subtract360(december, newYear), 0);
  // February 30 is held as it is; 30/360 gives 30 against January 30, but ToDateTime raises
  // EConvertError.
  const TUncheckedDate february{2023, 2, 30};
  EXPECT_EQ(TUncheckedDate::Subtract360(february, TUncheckedDate{2023, 1, 30}), 30);
  EXPECT_THROW(february.ToDateTime(), plat::EConvertError);
  EXPECT_THROW((TUncheckedDate{-1, 1, 1}.ToDateTime()), plat::ERangeError);
  // A year of 2000000000 times 360 leaves the integer range and raises EOverflow.
  EXPECT_THROW(TUncheckedDate::Subtract360(TUncheckedDate{2000000000, 0, 0}, TUncheckedDate{}), plat::EOverflow);
  // At a serial of -700000 the three fields add up to 0.
  const TUncheckedDate early = TUncheckedDate::FromDateTime(-700000);
  EXPECT_EQ(early.Year + early.Month + early.Day, 0);
}

TEST(HyperLinkFactory, RegisteredAtStartup) {
  THLinkFactory& factory = THLinkFactory::Get();
  // The factory is ready through Get with no setup here, and its verifier agrees with
  // CalcPasswordVerifier.
  EXPECT_EQ(factory.GetPasswordVerifier(u"abc"), CalcPasswordVerifier(u"abc"));
  THyperLink link;
  link.Text = u"https://example.org/";
  link.Description = u"Example";
  const auto record = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(0, 0, 0, 0), link);
  // Eight zero bytes go ahead of the record body, the layout DecodeHyperLink reads, and text and
  // description come back unchanged.
  plat::TBytes bytes(8, 0);
  const plat::TBytes body = record->GetBodyBytes();
  bytes.insert(bytes.end(), body.begin(), body.end());
  THyperLink decoded;
  factory.DecodeHyperLink(bytes, decoded);
  EXPECT_EQ(decoded.Text, link.Text);
  EXPECT_EQ(decoded.Description, link.Description);
}

}  // namespace
}  // namespace dzv
