/*
 * Tests for TCellValue and nearby engine pieces. The value tests cover equality, hashing, text,
 * in-place assignment, conversion to and from formula values, sort order, and parsing numbers,
 * dates and durations from text. Further tests cover the trace sink, protected ranges, parameter
 * names, virtual-cell read arguments, and the document-properties wrapper. The wrapper runs
 * against a fake workbook kept in maps, which shows which workbook call each property operation
 * reaches. The trace test sets a global handler and resets it at the end so later tests start
 * without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "engine/core/CellValue.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DocumentProperties.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Protection.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/VirtualCells.h"

namespace dzv {
namespace {

// Rich and plain text with the same characters are unequal under == yet hash alike. Formulas
// compare by text only: results 3 and 4 still give equal values, and ToString shows the stored
// result. Empty hashes to 17, NaN is unequal to itself, and GetAsNumber on text throws with the
// quoted message.
TEST(CellValue, EqualityHashAndKinds) {
  TDzvFont bold = TDzvFont::Default();
  bold.Style = FsBold;
  const TCellValue plain = TCellValue::FromString(u"a");
  const TCellValue rich = TCellValue::FromRichString(TRichString::CreateWithRuns(u"a", {TRTFRun::Create(0, bold)}));
  EXPECT_FALSE(plain == rich);
  EXPECT_EQ(plain.GetHashCode(), rich.GetHashCode());
  const TCellValue f1 = TCellValue::FromFormula(TFormula::Create(u"=A1", TSingleFormulaValue::FromNumber(3), {}));
  const TCellValue f2 = TCellValue::FromFormula(TFormula::Create(u"=A1", TSingleFormulaValue::FromNumber(4), {}));
  EXPECT_TRUE(f1 == f2);
  EXPECT_EQ(f1.ToString(), u"3");
  EXPECT_EQ(TCellValue::FromError(7).ToString(), u"#DIV/0!");
  EXPECT_EQ(TCellValue::FromBoolean(true).ToString(), u"TRUE");
  EXPECT_EQ(TCellValue::Empty().GetHashCode(), 17);
  EXPECT_FALSE(TCellValue::FromNumber(NAN) == TCellValue::FromNumber(NAN));
  try {
    plain.GetAsNumber();
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.Message(), u"The TCellValue contains a StringValue and it can't be automatically converted to Number");
  }
  EXPECT_EQ(rich.ToRichString().GetRunCount(), 1);
  EXPECT_EQ(f1.GetAsFormula().Text, u"=A1");
}

// A value filled in place for cell after cell: whatever it held before
// (a formula with its result and span, a text with runs) is gone, as if it
// were made new.
TEST(CellValue, AssignInPlaceLeavesNothingOfTheOldValue) {
  TDzvFont bold = TDzvFont::Default();
  bold.Style = FsBold;
  // The old values cover empty, a formula with a text result and a 2 by 3 span, rich text with a
  // run, and an error, so each kind of leftover state is exercised.
  const TCellValue before[] = {
      TCellValue(),
      TCellValue::FromFormula(TFormula::Create(u"=A1&\"x\"", TSingleFormulaValue::FromString(u"long result text"),
                                               TFormulaSpan::Create(2, 3, false))),
      TCellValue::FromRichString(TRichString::CreateWithRuns(u"a longer text", {TRTFRun::Create(1, bold)})),
      TCellValue::FromError(7)};
  for (const TCellValue& old : before) {
    // Each pair couples a value made from scratch with the in-place assignment meant to reproduce
    // it; Boolean true is passed as payload 1.
    const std::pair<TCellValue, std::function<void(TCellValue&)>> cases[] = {
        {TCellValue(), [](TCellValue& v) { v.Assign(TCellValueKind::Empty, 0); }},
        {TCellValue::FromNumber(2.5), [](TCellValue& v) { v.Assign(TCellValueKind::Number, 2.5); }},
        {TCellValue::FromBoolean(true), [](TCellValue& v) { v.Assign(TCellValueKind::Boolean, 1); }},
        {TCellValue::FromError(42), [](TCellValue& v) { v.Assign(TCellValueKind::Error, 42); }},
        {TCellValue::FromString(u"shared text"), [](TCellValue& v) { v.AssignString(u"shared text"); }}};
    for (const auto& [made, assign] : cases) {
      // A fresh copy per case, so every assignment starts from the same old value.
      TCellValue v = old;
      assign(v);
      EXPECT_TRUE(v == made) << plat::ToUtf8(v.ToString());
      // These fields are checked directly because == alone need not see them; formulas, for one,
      // compare by text only.
      EXPECT_EQ(v.RichString.GetRunCount(), 0);
      EXPECT_TRUE(v.FormulaResult.IsEmpty());
      EXPECT_TRUE(v.FormulaResult.Text.empty());
      EXPECT_EQ(v.FormulaSpan.RowCount(), 1);
      EXPECT_FALSE(v.FormulaSpan.NotTopLeft);
    }
  }
}

// An address pair and a missing argument both become empty. A single address becomes its A1-style
// text, an error keeps its code, and an array value throws plat::Exception. Rich text converts to
// a string formula value.
TEST(CellValue, FormulaValueConversions) {
  const TAddress a = TAddress::Create(nullptr, 1, 1, 1), b = TAddress::Create(nullptr, 1, 2, 2);
  EXPECT_TRUE(TCellValue::FromSingleFormulaValue(TSingleFormulaValue::FromAddressPair(a, b, true)).IsEmpty());
  EXPECT_TRUE(TCellValue::FromSingleFormulaValue(TSingleFormulaValue::MissingArg()).IsEmpty());
  EXPECT_EQ(TCellValue::FromSingleFormulaValue(TSingleFormulaValue::FromAddress(b)).GetAsString(), u"B2");
  EXPECT_EQ(TCellValue::FromFormulaValue(TFormulaValue::FromError(42)).GetAsError(), 42);
  EXPECT_THROW(TCellValue::FromFormulaValue(TFormulaValue::CreateArray(2, 2)), plat::Exception);
  const TCellValue rich = TCellValue::FromRichString(TRichString::CreateWithRuns(u"t", {TRTFRun::Create(0, TDzvFont::Default())}));
  EXPECT_TRUE(rich.ToFormulaValue().IsString());
  EXPECT_EQ(TCellValue::FromBoolean(true).ToFormulaValue(), TFormulaValue::FromBoolean(true));
}

// The expected order puts numbers first, ranked by their numeric value whether they are a formula
// result (0.5), a plain number or a date (1.5). Text follows, compared without case, then FALSE,
// TRUE, errors and finally empty.
TEST(CellValue, SortOrder) {
  std::vector<TCellValue> column = {
      TCellValue::Empty(),           TCellValue::FromError(42),      TCellValue::FromBoolean(true),
      TCellValue::FromString(u"b"),  TCellValue::FromNumber(2),      TCellValue::FromDateTime(1.5),
      TCellValue::FromString(u"A"),  TCellValue::FromBoolean(false), TCellValue::FromError(7),
      TCellValue::FromFormula(TFormula::Create(u"=1", TSingleFormulaValue::FromNumber(0.5), {})),
      TCellValue::FromNumber(1),
  };
  // Sorted in place; texts mirrors the result so the order can be checked as strings.
  SortCellValues(column);
  std::vector<plat::UString> texts;
  for (const auto& v : column) texts.push_back(v.ToString());
  EXPECT_EQ(texts[0], u"0.5");
  EXPECT_EQ(texts[1], u"1");
  EXPECT_TRUE(column[2].IsDateTime());
  EXPECT_EQ(std::vector<plat::UString>(texts.begin() + 3, texts.end()),
            (std::vector<plat::UString>{u"2", u"A", u"b", u"FALSE", u"TRUE", u"#DIV/0!", u"#N/A", u""}));
  // A total preorder: antisymmetric and transitive over every triple.
  for (const auto& x : column)
    for (const auto& y : column) {
      // The nested loops check all 11×11 pairs for antisymmetry and all 1331 triples for
      // transitivity.
      EXPECT_EQ(TCellValue::CompareForSort(x, y), -TCellValue::CompareForSort(y, x));
      for (const auto& z : column)
        if (TCellValue::CompareForSort(x, y) <= 0 && TCellValue::CompareForSort(y, z) <= 0) {
          EXPECT_LE(TCellValue::CompareForSort(x, z), 0);
        }
    }
  EXPECT_EQ(TCellValue::CompareForSort(TCellValue::FromString(u"abc"), TCellValue::FromString(u"ABC")), 0);
}

// Percent may stand on either side. Grouping commas must come in threes ("1,25.5" fails), and
// surrounding spaces are allowed. Currency and empty text fail. v starts at -1, so a success is
// seen to write the value.
TEST(CellValue, TypedNumbers) {
  struct Case {
    const char16_t* text;
    bool ok;
    double value;
  } cases[] = {
      {u"12%", true, 0.12}, {u"%12", true, 0.12},     {u"1,250.5", true, 1250.5}, {u" 3 ", true, 3},
      {u"$12", false, 0},   {u"1,25.5", false, 0},    {u"1e3", true, 1000},       {u"", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(TryStrToNumber(c.text, false, v), c.ok) << plat::ToUtf8(c.text);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << plat::ToUtf8(c.text);
    }
  }
  // The Ex variant fails on currency but still reports HasCurrency, also for the "(12 $)" form,
  // and flags an exponent.
  TNumberTextInfo info;
  double v = 0;
  EXPECT_FALSE(TryStrToNumberEx(u"$12", false, v, info));
  EXPECT_TRUE(info.HasCurrency);
  EXPECT_TRUE(TryStrToNumberEx(u"-1e5", false, v, info));
  EXPECT_TRUE(info.HasExponent);
  EXPECT_FALSE(TryStrToNumberEx(u"(12 $)", false, v, info));
  EXPECT_TRUE(info.HasCurrency);
  // The scope holds the comma-decimal settings until the test ends. Under them, with the second
  // argument true, point groups and comma separates decimals, so the point-decimal form fails.
  TThreadFormatSettingsScope scope(dzvtest::CommaDecimalSettings());
  EXPECT_TRUE(TryStrToNumber(u"1.250,5", true, v));
  EXPECT_EQ(v, 1250.5);
  EXPECT_FALSE(TryStrToNumber(u"1,250.5", true, v));
}

// "25:30" allows hours past 24: 25.5/24 = 1.0625 days. "10:20" is 620 minutes of a 1440-minute
// day. "10000:00" and empty text fail.
TEST(CellValue, TypedDatesAndDurations) {
  double v = 0;
  ASSERT_TRUE(TryStrToDateTimeSerial(u"25:30", v));
  EXPECT_DOUBLE_EQ(DateTimeToSerial(false, v), 1.0625);
  ASSERT_TRUE(TryStrToDateTimeSerial(u"10:20", v));
  EXPECT_NEAR(v, (10 * 60 + 20) / 1440.0, 1e-12);
  ASSERT_TRUE(TryStrToDateTimeSerial(u"3/4/2019", v));  // the system settings read month first
  EXPECT_EQ(v, plat::EncodeDate(2019, 3, 4));
  EXPECT_FALSE(TryStrToDateTimeSerial(u"10000:00", v));
  EXPECT_FALSE(TryStrToDateTimeSerial(u"", v));
  // A duration of two fields reads as minutes:seconds, giving (750 + 0.5)/86400. Three fields read
  // as hours:minutes:seconds, with 100 hours allowed. The leading-zero "007:00" and the missing
  // field in ":30" both fail.
  ASSERT_TRUE(TryStrToDuration(u"12:30.5", v));
  EXPECT_NEAR(DateTimeToSerial(false, v), (12 * 60 + 30.5) / 86400, 1e-12);
  ASSERT_TRUE(TryStrToDuration(u"100:00:30", v));
  EXPECT_NEAR(DateTimeToSerial(false, v), 100.0 / 24 + 30.0 / 86400, 1e-12);
  EXPECT_FALSE(TryStrToDuration(u"007:00", v));
  EXPECT_FALSE(TryStrToDuration(u":30", v));
  const plat::UString formats[] = {u"dd.MM.yyyy"};
  // With an explicit day-first format, "03.04.2019" is 3 April, and the slash form no longer
  // parses.
  EXPECT_TRUE(TryStrToDateTimeSerialEx(u"03.04.2019", formats, v));
  EXPECT_EQ(v, plat::EncodeDate(2019, 4, 3));
  EXPECT_FALSE(TryStrToDateTimeSerialEx(u"3/4/2019", formats, v));
}

// Counts its own destruction through the caller's int, so the test can see that Write released it.
struct CountedRecord : TDudoZovErrorInfo {
  explicit CountedRecord(int* freed) : TDudoZovErrorInfo(1, u"m"), freed(freed) {}
  ~CountedRecord() override { ++*freed; }
  int* freed;
};

// With tracing disabled, Write still destroys the record and the handler is not called. Once
// enabled, the handler receives the record and adds its ErrorType, so the expected total equals
// that record's type.
TEST(Trace, RecordsAlwaysReleased) {
  int freed = 0, seen = 0;
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& r) { seen += r.ErrorType; });
  DudoZovTrace::SetEnabled(false);
  EXPECT_FALSE(DudoZovTrace::HasListener());
  DudoZovTrace::Write(std::make_unique<CountedRecord>(&freed));
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(seen, 0);
  DudoZovTrace::SetEnabled(true);
  EXPECT_TRUE(DudoZovTrace::HasListener());
  DudoZovTrace::Write(std::make_unique<TPdfFontNotFoundError>(DzvGetMessage(150, {u"Arial", u"Liberation Sans"}),
                                                              u"Arial", u"Liberation Sans"));
  EXPECT_EQ(seen, 768);
  DudoZovTrace::SetHandler(nullptr);
}

// SetPasswordHash clears the plain password, and ranges with the same hash compare equal. A null
// entry at index 1 of SetRanges throws code 169, naming that element.
TEST(Protection, RangesAndNames) {
  TProtectedRange a, b;
  a.Password = u"secret";
  a.SetPasswordHash(u"CC1A");
  EXPECT_TRUE(a.Password.empty());
  EXPECT_FALSE(a == b);
  b.SetPasswordHash(u"CC1A");
  EXPECT_TRUE(a == b);
  const TXlsCellRange r = TXlsCellRange::Create(1, 1, 2, 2);
  try {
    a.SetRanges(std::vector<const TXlsCellRange*>{&r, nullptr});
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 169);
    EXPECT_EQ(e.Message(), u"The parameter \"aRanges[1]\" cannot be null.");
  }
  // Parameter names come from a numbered table: 0 and 26 name parameters, while 27 gives empty
  // text.
  EXPECT_EQ(DzvParamName(27), u"");
  EXPECT_EQ(DzvParamName(26), u"Position");
  EXPECT_EQ(DzvParamName(0), u"ActiveSheet");
  // DoPassword calls the OnPassword handler, which writes the password into the arguments.
  TProtection p(nullptr);
  EXPECT_FALSE(p.HasPasswordHandler());
  p.OnPassword = [](TOnPasswordEventArgs& e) { e.Password = u"pw"; };
  TOnPasswordEventArgs args(nullptr);
  p.DoPassword(args);
  EXPECT_EQ(args.Password, u"pw");

  // SetCell with first argument 2 takes "Two" from the two-name list and resets Reply to 0. With
  // 3, past the list, the sheet name is empty.
  TVirtualCellReadEventArgs read({u"One", u"Two"});
  read.Reply = 5;
  read.SetCell(2, 1, 1, 1, 0, TCellValue::FromNumber(1));
  EXPECT_EQ(read.SheetName, u"Two");
  EXPECT_EQ(read.Reply, 0);
  read.SetCell(3, 1, 1, 9, 0, TCellValue::FromNumber(1));
  EXPECT_EQ(read.SheetName, u"");
}

}  // namespace
}  // namespace dzv

namespace {
// Records what the properties object asks, so a call that reaches the wrong
// workbook operation shows.
class FakePropertiesWorkbook : public dzv::IDocumentPropertiesWorkbook {
 public:
  // Property texts by id; a std::map, so GetUsedPropertyIds yields them in ascending order.
  std::map<int32_t, plat::UString> texts;
  std::map<plat::UString, dzv::TDocumentCustomProperty> custom;
  bool removed = false;
  // Returns a marker with the id, so a test can tell when a read fell through to this call.
  plat::UString GetDocumentProperty(int32_t id) override { return u"kept:" + plat::IntToStr(id); }
  // Ids never set fall back to GetDocumentProperty, which gives the marker text.
  plat::UString GetFilePropertyText(int32_t id) override {
    auto it = texts.find(id);
    return it == texts.end() ? GetDocumentProperty(id) : it->second;
  }
  // With onlyUsual, only ids below 100 are listed.
  std::vector<int32_t> GetUsedPropertyIds(bool onlyUsual) override {
    std::vector<int32_t> ids;
    for (const auto& [id, text] : texts)
      if (!onlyUsual || id < 100) ids.push_back(id);
    return ids;
  }
  void SetFilePropertyText(int32_t id, const plat::UString& text) override { texts[id] = text; }
  dzv::TDocumentCustomProperty GetCustomProperty(const plat::UString& name) override {
    auto it = custom.find(name);
    return it == custom.end() ? dzv::TDocumentCustomProperty::Empty() : it->second;
  }
  // Keeps name, type, value and id, and leaves the other text fields empty.
  void SetCustomProperty(const plat::UString& name, int32_t type, const plat::UString& value, int32_t id) override {
    custom[name] = dzv::TDocumentCustomProperty::Create(name, u"", id, value, u"", type);
  }
  std::vector<plat::UString> GetCustomPropertyNames() override {
    std::vector<plat::UString> names;
    for (const auto& [name, p] : custom) names.push_back(name);
    return names;
  }
  void RemoveDocumentProperties() override { removed = true; }
};
}  // namespace

// Before any set, id 2 reads the fallback marker. Afterwards GetFilePropertyText returns the
// stored text, while GetDocumentProperty still gives the marker, showing the two reach different
// workbook calls. 65550 is left out of the usual ids. A missing custom property gives Empty's
// type, 5.
TEST(DocumentProperties, ForwardsToTheWorkbook) {
  FakePropertiesWorkbook wb;
  dzv::TDocumentProperties props(wb);
  EXPECT_EQ(props.GetFilePropertyText(2), u"kept:2");
  props.SetFilePropertyText(2, u"Title");
  props.SetFilePropertyText(65550, u"Company");
  EXPECT_EQ(props.GetFilePropertyText(2), u"Title");
  EXPECT_EQ(props.GetDocumentProperty(2), u"kept:2");
  EXPECT_EQ(props.GetUsedPropertyIds(true), (std::vector<int32_t>{2}));
  EXPECT_EQ(props.GetUsedPropertyIds(false), (std::vector<int32_t>{2, 65550}));
  props.SetCustomProperty(u"Owner", 0, u"Ann", 7);
  const auto p = props.GetCustomProperty(u"Owner");
  EXPECT_EQ(p.Text1, u"Ann");
  EXPECT_EQ(p.PropertyId, 7);
  EXPECT_EQ(p.PropertyType, 0);
  EXPECT_EQ(props.GetCustomProperty(u"None").PropertyType, 5);
  EXPECT_EQ(props.GetCustomPropertyNames(), (std::vector<plat::UString>{u"Owner"}));
  props.RemoveDocumentProperties();
  EXPECT_TRUE(wb.removed);
}

