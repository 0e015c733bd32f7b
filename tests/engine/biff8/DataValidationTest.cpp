// Data validation rules: DVAL/DV records, merging, the API description and
// checking cells against a fake workbook.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>

#include "engine/biff8/DataValidation.h"
#include "engine/biff8/HLinks.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFont.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TestRecordModel.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {
namespace {
namespace data_validation_test {

// Runs the action and returns the MessageId of the EDudoZovDirIvevideException it throws, or -1 if
// it returns normally. Any other exception passes through to the test.
int32_t XlsMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

// A one-sheet record workbook with its test model. Book is declared first because Model is built
// from it.
struct TBook {
  dzvtest::TRecordTestWorkbook Book{{u"Sheet1"}};
  dzvtest::TTestRecordModel Model{Book};
  // The model serves as names, references and globals at once. The pointers stay valid only while
  // this TBook lives.
  TDataValidationContext Context() {
    TDataValidationContext c;
    c.Names = &Model;
    c.References = &Model;
    c.Cache = &Book.Cache;
    c.Globals = &Model;
    c.Workbook = &Book;
    return c;
  }
};

// Cell values by (row, col); formula texts that are numbers or quoted texts
// evaluate to themselves, a reference to the cell it names.
class TFakeApi final : public IWorkbookApi {
 public:
  // Values keyed by the row and column that CheckCell passes down.
  std::map<std::pair<int32_t, int32_t>, TCellValue> Cells;
  TDzvFont GetFont(int32_t) override { return TDzvFont(); }
  int32_t AddFont(const TDzvFont&) override { return 0; }
  void GetCellCalcValue(int32_t, int32_t row, int32_t col, TCellValue& value) override {
    auto it = Cells.find({row, col});
    // A cell with no entry reads as an empty value.
    value = it == Cells.end() ? TCellValue() : it->second;
  }
  // Empty text gives an empty value, and a quoted text gives its content without the quotes. Text
  // starting with a capital is a one-letter column and a row: "C9" becomes column 3, row 9, with A
  // as column 1. Anything else is read as a number by std::stod, which throws on text it cannot
  // read.
  void EvaluateFormulaText(int32_t, int32_t, int32_t, const plat::UString& text, TCellValue& value) override {
    value = TCellValue();
    if (text.empty()) return;
    if (text.front() == u'"') {
      value = TCellValue::FromString(text.substr(1, text.size() - 2));
    } else if (text.front() >= u'A' && text.front() <= u'Z') {
      const int32_t col = text.front() - u'A' + 1;
      const int32_t row = std::stoi(plat::ToUtf8(text.substr(1)));
      GetCellCalcValue(1, row, col, value);
    } else {
      value = TCellValue::FromNumber(std::stod(plat::ToUtf8(text)));
    }
  }
};

// The records of a written stream: (id, body).
std::vector<std::pair<int32_t, plat::TBytes>> Records(const plat::TBytes& bytes) {
  // Each record has a 4-byte little-endian header of id and body size, followed by the body. The
  // loop stops once fewer than 4 bytes remain.
  std::vector<std::pair<int32_t, plat::TBytes>> out;
  size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const int32_t id = bytes[pos] | (bytes[pos + 1] << 8);
    const size_t size = bytes[pos + 2] | (bytes[pos + 3] << 8);
    out.push_back({id, plat::TBytes(bytes.begin() + pos + 4, bytes.begin() + pos + 4 + size)});
    pos += 4 + size;
  }
  return out;
}

// Besides writing, it checks that TotalSize predicts exactly the bytes SaveToStream writes, with
// or without a block.
plat::TBytes Save(TDataValidationList& list, const TDataValidationContext& c, const TXlsCellRange* block = nullptr) {
  MemOle2 out;
  list.SaveToStream(out, c, block);
  EXPECT_EQ(list.TotalSize(c, block), out.Size());
  return out.GetBytes();
}

// Reads written records back into a new list.
void Load(const plat::TBytes& bytes, TDataValidationList& list, const TDataValidationContext& c) {
  for (auto& [id, body] : Records(bytes)) {
    TxBaseRecord record(id, body);
    if (id == TDataValidationList::DValId) {
      list.LoadDVal(record);
    } else {
      auto v = std::make_unique<TDataValidation>();
      v->LoadFromRecord(record, c, nullptr);
      list.Add(std::move(v));
    }
  }
}

// Validation type 1 with operator 0 and both limits, with the error box shown.
TDataValidationInfo Whole(const char16_t* f1, const char16_t* f2) {
  TDataValidationInfo info;
  info.ValidationType = 1;
  info.Operator = 0;
  info.Formula1Text = f1;
  info.Formula2Text = f2;
  info.ShowErrorBox = true;
  return info;
}

TEST(DataValidation, ManyRangesCountDvRecordsInDval) {
  TBook book;
  auto c = book.Context();
  TDataValidationList list;
  list.AddValidation(TXlsCellRange::Create(0, 0, 0, 0), Whole(u"1", u"10"), c, false, true);
  // 433 single-cell ranges on every second row, so none of them join into a larger range.
  for (int32_t i = 1; i < 433; ++i) list.Items(0).AddRange(TXlsCellRange::Create(2 * i, 0, 2 * i, 0));
  ASSERT_EQ(list.Items(0).Ranges().Count(), 433);
  const auto bytes = Save(list, c);
  const auto records = Records(bytes);
  // One DVAL and two DV records: one rule with this many ranges is written as two records.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].first, 0x01B2);
  // Byte 14 of the DVAL body holds the number of DV records that follow.
  EXPECT_EQ(records[0].second[14], 2);  // DV records that follow
  EXPECT_EQ(records[1].first, 0x01BE);
  EXPECT_EQ(records[2].first, 0x01BE);

  TDataValidationList back;
  Load(bytes, back, c);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Items(0).Ranges().Count() + back.Items(1).Ranges().Count(), 433);
  // Read back, the two records are two rules that share one definition and whose ranges add up to
  // 433.
  EXPECT_TRUE(back.Items(0).SameDefinition(back.Items(1)));
  EXPECT_EQ(back.Items(0).GetInfo(c, true), Whole(u"1", u"10"));
}

TEST(DataValidation, EqualRulesMergeAndOthersTakeTheirCells) {
  TBook book;
  auto c = book.Context();
  TDataValidationList list;
  list.AddValidation(TXlsCellRange::Create(0, 1, 0, 1), Whole(u"1", u"10"), c, false, true);
  // The same definition on the cell below joins the first range, giving one range of rows 0-1 in
  // column 1.
  list.AddValidation(TXlsCellRange::Create(1, 1, 1, 1), Whole(u"1", u"10"), c, false, true);
  ASSERT_EQ(list.Count(), 1);
  ASSERT_EQ(list.Items(0).Ranges().Count(), 1);
  EXPECT_EQ(list.Items(0).Ranges().Items(0), TExcelRange::Create(0, 1, 1, 1));

  // A different definition takes cell (1, 1) away from the first rule, which shrinks to row 0. The
  // new rule is appended as a second rule.
  list.AddValidation(TXlsCellRange::Create(1, 1, 1, 1), Whole(u"2", u"5"), c, false, true);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).Ranges().Items(0), TExcelRange::Create(0, 0, 1, 1));
  TDataValidationInfo info;
  TXlsCellRange at;
  ASSERT_TRUE(list.GetInfoAtCell(1, 1, c, true, info, at));
  EXPECT_EQ(info.Formula1Text, u"2");
  EXPECT_FALSE(list.GetInfoAtCell(5, 5, c, true, info, at));
  // When no rule covers the cell, the output info is reset to Empty rather than left as it was.
  EXPECT_EQ(info, TDataValidationInfo::Empty());

  // Clearing a block that covers both rules removes both, and an empty list writes no bytes at
  // all.
  list.ClearRange(TXlsCellRange::Create(0, 0, 10, 10), true);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.HasDValData());
  EXPECT_TRUE(Save(list, c).empty());
}

// Adds checked against adding rule by rule: the range is cleared out of
// every rule (rules left empty go), then joined to the first rule of an equal
// definition (to its last range it touches along an edge) or appended as a
// new rule. Ranges of a few cells on a 24 x 24 block, so that some adds meet
// earlier ranges and most do not; "$a$1" is the same definition as "$A$1".
TEST(DataValidation, AddsKeepTheOrderAndJoinsOfAddingRuleByRule) {
  // Each definition has an id for the model. "$a$1" shares id 2 with "$A$1", so the list must
  // treat the two as the same definition.
  const std::pair<TDataValidationInfo, int> definitions[] = {
      {Whole(u"1", u"10"), 0}, {Whole(u"1", u"20"), 1}, {Whole(u"$A$1", u"10"), 2}, {Whole(u"$a$1", u"10"), 2}};
  for (const uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    TBook book;
    auto c = book.Context();
    TDataValidationList list;
    // The model: for each rule, its definition id and its ranges, in list order.
    std::vector<std::pair<int, TRangeValuesList>> model;
    for (int32_t step = 1; step <= 400; ++step) {
      const int32_t top = pick(24), left = pick(24);
      // In one of four steps a range is two rows tall, and in one of four it is three columns
      // wide.
      const int32_t tall = pick(4) == 0 ? 2 : 1, wide = pick(4) == 0 ? 3 : 1;
      const TXlsCellRange range = TXlsCellRange::Create(top, left, top + tall - 1, left + wide - 1);
      const auto& [info, id] = definitions[pick(4)];
      list.AddValidation(range, info, c, false, true);

      // Mirrors AddValidation: the range is cleared from every rule, and rules left empty are
      // dropped.
      for (auto& [_, ranges] : model) ranges.ClearRange(range);
      std::erase_if(model, [](const auto& m) { return m.second.Count() == 0; });
      auto equal = std::find_if(model.begin(), model.end(), [&](const auto& m) { return m.first == id; });
      if (equal == model.end()) {
        model.emplace_back(id, TRangeValuesList(TRangeListSettings::DataValidation()));
        equal = model.end() - 1;
      }
      // Joins the new range to the first rule of the same definition, or to a new rule appended at
      // the end.
      equal->second.AddJoined(TExcelRange::FromCellRange(range, false));

      if (step % 100 != 0) continue;  // the lists are compared now and then: a look drops the index
      ASSERT_EQ(list.Count(), static_cast<int32_t>(model.size())) << step;
      for (int32_t i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Items(i).Ranges().Ranges(), model[static_cast<size_t>(i)].second.Ranges()) << step << " " << i;
        // SameDefinition against rule 0 must hold exactly when the model ids match.
        EXPECT_TRUE(list.Items(i).SameDefinition(list.Items(0)) == (model[static_cast<size_t>(i)].first == model[0].first));
      }
    }
  }
}

// One definition down a column, and up another: each cell joins the range
// before it, in a run of adds long enough that a scan per add would show.
TEST(DataValidation, ManyAddsOfOneDefinitionJoin) {
  TBook book;
  auto c = book.Context();
  TDataValidationList list;
  // 2000 cells down column 1, each joining the range above it into one range of rows 0-1999.
  for (int32_t row = 0; row < 2000; ++row)
    list.AddValidation(TXlsCellRange::Create(row, 1, row, 1), Whole(u"1", u"10"), c, false, true);
  list.AddValidation(TXlsCellRange::Create(0, 2, 0, 2), Whole(u"1", u"20"), c, false, true);
  // Column 3 is filled bottom up, so each cell joins the range below it.
  for (int32_t row = 1999; row >= 0; --row)
    list.AddValidation(TXlsCellRange::Create(row, 3, row, 3), Whole(u"1", u"10"), c, false, true);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).Ranges().Ranges(),
            (std::vector<TExcelRange>{TExcelRange::Create(0, 1999, 1, 1), TExcelRange::Create(0, 1999, 3, 3)}));
  // A later rule takes its cell from the joined range.
  list.AddValidation(TXlsCellRange::Create(7, 1, 7, 1), Whole(u"1", u"20"), c, false, true);
  // Row 7 is cut out of the column-1 range. The two pieces, rows 8-1999 and 0-6, come after the
  // column-3 range.
  EXPECT_EQ(list.Items(0).Ranges().Ranges(),
            (std::vector<TExcelRange>{TExcelRange::Create(0, 1999, 3, 3), TExcelRange::Create(8, 1999, 1, 1),
                                      TExcelRange::Create(0, 6, 1, 1)}));
  // Cell (7, 1) does not touch C1, so it is appended as a second range of the later rule.
  EXPECT_EQ(list.Items(1).Ranges().Ranges(),
            (std::vector<TExcelRange>{TExcelRange::Create(0, 0, 2, 2), TExcelRange::Create(7, 7, 1, 1)}));
}

TEST(DataValidation, TextsAreCutAndEmptyTextsRoundTrip) {
  TBook book;
  auto c = book.Context();
  TDataValidationList list;
  TDataValidationInfo info;
  // Type 7, a custom formula, so no operator or second formula is needed.
  info.ValidationType = 7;
  info.Formula1Text = u"A1>0";
  // 40 characters, written cut down to 32.
  info.InputTitle = plat::UString(40, u'T');
  info.InputMessage = u"Type a positive number \u00e9\u4e2d";
  info.ErrorStyle = 1;
  info.AllowBlank = true;
  info.ShowDropDown = true;
  info.ImeMode = 3;
  list.AddValidation(TXlsCellRange::Create(2, 2, 4, 3), info, c, false, true);
  TDataValidationList back;
  Load(Save(list, c), back, c);
  ASSERT_EQ(back.Count(), 1);
  TDataValidationInfo read = back.Items(0).GetInfo(c, true);
  // The title comes back cut to 32 characters, and the empty error title comes back empty.
  EXPECT_EQ(read.InputTitle, plat::UString(32, u'T'));
  EXPECT_EQ(read.ErrorTitle, u"");
  // With the title put back, every other field must round-trip unchanged.
  read.InputTitle = info.InputTitle;
  EXPECT_EQ(read, info);
}

TEST(DataValidation, MissingFormulasAreRefused) {
  TBook book;
  auto c = book.Context();
  TDataValidationInfo list;
  list.ValidationType = 3;
  // A list rule with no source is refused with message 77.
  EXPECT_EQ(XlsMessageOf([&] { TDataValidation::CreateFromInfo(list, c, false); }), 77);
  // Between with no second formula gives 78 when the last argument is false, and no error when it
  // is true.
  EXPECT_EQ(XlsMessageOf([&] { TDataValidation::CreateFromInfo(Whole(u"1", u""), c, false); }), 78);
  EXPECT_EQ(XlsMessageOf([&] { TDataValidation::CreateFromInfo(Whole(u"1", u""), c, true); }), -1);
  // A 256-character formula is refused with message 75.
  EXPECT_EQ(XlsMessageOf([&] { TDataValidation::CreateFromInfo(Whole(plat::UString(256, u'1').c_str(), u"2"), c, false); }),
            75);
  TDataValidationList any;
  // A rule with the empty info still writes records.
  any.AddValidation(TXlsCellRange::Create(0, 0, 0, 0), TDataValidationInfo::Empty(), c, false, true);
  EXPECT_FALSE(Save(any, c).empty());
}

TEST(DataValidation, CheckCellWholeNumberAndList) {
  TBook book;
  auto c = book.Context();
  TFakeApi api;
  auto whole = TDataValidation::CreateFromInfo(Whole(u"1", u"10"), c, false);
  // Whole numbers from 1 to 10, limits included: 2.5 fails as not whole, 11 and 0 fall outside,
  // and 10 and 1 pass.
  for (auto [value, ok] : std::vector<std::pair<double, bool>>{{2.5, false}, {11, false}, {10, true}, {1, true}, {0, false}}) {
    api.Cells[{1, 1}] = TCellValue::FromNumber(value);
    EXPECT_EQ(whole->CheckCell(api, c, 1, 1, 1), ok) << value;
  }
  api.Cells[{1, 1}] = TCellValue::FromString(u"5");
  // The text "5" fails: it is not treated as a number.
  EXPECT_FALSE(whole->CheckCell(api, c, 1, 1, 1));

  // An empty limit cell lets every number pass with AllowBlank.
  auto info = Whole(u"C9", u"10");
  info.AllowBlank = true;
  // "C9" names a cell TFakeApi leaves empty, so the lower limit is blank.
  auto blankLimit = TDataValidation::CreateFromInfo(info, c, false);
  api.Cells[{1, 1}] = TCellValue::FromNumber(500);
  EXPECT_TRUE(blankLimit->CheckCell(api, c, 1, 1, 1));

  TDataValidationInfo listInfo;
  listInfo.ValidationType = 3;
  listInfo.ExplicitList = true;
  // The items are separated by '\0' inside one quoted text.
  listInfo.Formula1Text = plat::UString(u"\"Apple") + u'\0' + u"Pear" + u'\0' + u"Plum\"";
  auto list = TDataValidation::CreateFromInfo(listInfo, c, false);
  api.Cells[{1, 1}] = TCellValue::FromString(u"Pear");
  EXPECT_TRUE(list->CheckCell(api, c, 1, 1, 1));
  api.Cells[{1, 1}] = TCellValue::FromString(u"PEAR");
  // The match is case-sensitive, so "PEAR" fails where "Pear" passes.
  EXPECT_FALSE(list->CheckCell(api, c, 1, 1, 1));

  TDataValidationList rules;
  rules.Add(std::move(list));
  rules.Items(0).AddRange(TXlsCellRange::Create(0, 0, 0, 0));
  // The rule's range (0, 0, 0, 0) is 0-based while the cell arguments are those TFakeApi keys on.
  // At (1, 1) the rule applies and fails on "PEAR", giving index 0; at (2, 2) no rule applies,
  // giving -1.
  EXPECT_EQ(rules.InvalidRuleAtCell(api, c, 1, 1, 1), 0);
  EXPECT_EQ(rules.InvalidRuleAtCell(api, c, 1, 2, 2), -1);
}

TEST(DataValidation, DamagedRecordsAreMessage4) {
  TBook book;
  auto c = book.Context();
  TDataValidationList list;
  list.AddValidation(TXlsCellRange::Create(0, 0, 0, 0), Whole(u"1", u"10"), c, false, true);
  const auto records = Records(Save(list, c));
  ASSERT_EQ(records.size(), 2u);
  // The body of the one DV record, cut at every length below.
  const plat::TBytes full = records[1].second;
  // Every cut of the body, and a range count past the bytes.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    TxBaseRecord record(0x01BE, plat::TBytes(full.begin(), full.begin() + cut));
    TDataValidation v;
    EXPECT_EQ(XlsMessageOf([&] { v.LoadFromRecord(record, c, nullptr); }), 4) << cut;
  }
  plat::TBytes bigCount = full;
  // Raises the range count so that the ranges would run past the end of the body.
  bigCount[full.size() - 10] = 0x50;
  TxBaseRecord record(0x01BE, bigCount);
  TDataValidation v;
  EXPECT_EQ(XlsMessageOf([&] { v.LoadFromRecord(record, c, nullptr); }), 4);
  // A 6-byte DVAL is too short to read.
  TxBaseRecord shortDval(0x01B2, plat::TBytes(6, 0));
  EXPECT_EQ(XlsMessageOf([&] { list.LoadDVal(shortDval); }), 4);
}

TEST(DataValidation, WindowPositionsAreChecked) {
  TDataValidationList list;
  // Window positions take 0 to 65535; outside that range the setters throw a core exception.
  list.SetXWindow(300);
  list.SetYWindow(65535);
  EXPECT_EQ(list.GetXWindow(), 300);
  EXPECT_EQ(list.GetYWindow(), 65535);
  EXPECT_THROW(list.SetXWindow(70000), EDudoZovCoreException);
  EXPECT_THROW(list.SetYWindow(-1), EDudoZovCoreException);
  EXPECT_EQ(list.DValData()[10], 0xFF);
  // Copying a list onto itself is refused with message id 0.
  EXPECT_EQ(XlsMessageOf([&] { list.CopyFrom(list); }), 0);
}

// Validation type 3 (a list) reading its items from the given source.
TDataValidationInfo ListOf(const char16_t* source) {
  TDataValidationInfo info;
  info.ValidationType = 3;
  info.Formula1Text = source;
  return info;
}

// Rows top to bottom across columns 0 to 255.
TXlsCellRange AllColumns(int32_t top, int32_t bottom) { return TXlsCellRange::Create(top, 0, bottom, 255); }

// Inserted copies of a rule's last row extend it unless nothing is copied;
// a rule whose cells are all deleted goes; edits on another sheet move
// only the references to that sheet.
TEST(DataValidation, RulesFollowSheetEdits) {
  for (const int32_t copyMode : {0, 2}) {
    TBook book;
    auto c = book.Context();
    TDataValidationList list;
    list.AddValidation(TXlsCellRange::Create(0, 1, 2, 1), Whole(u"1", u"10"), c, false, true);
    list.AddValidation(TXlsCellRange::Create(5, 3, 5, 3), ListOf(u"$A$1:$A$3"), c, false, true);
    TSheetInfo info;
    // The rule on rows 0-2 reaches row 3 with copyMode 0 and stays at row 2 with copyMode 2. The
    // list rule on row 5 moves down one row.
    list.InsertAndCopyRange(AllColumns(2, 2), 3, info, 2, copyMode, 0, 1, 0);
    SCOPED_TRACE(copyMode);
    EXPECT_EQ(list.Items(0).Ranges().Items(0), TExcelRange::Create(0, copyMode == 2 ? 2 : 3, 1, 1));
    EXPECT_EQ(list.Items(1).Ranges().Items(0), TExcelRange::Create(6, 6, 3, 3));
    TDataValidationInfo at;
    TXlsCellRange range;
    ASSERT_TRUE(list.GetInfoAtCell(6, 3, c, true, at, range));
    EXPECT_EQ(at.Formula1Text, u"$A$1:$A$3");  // rows inserted below row 3
  }
  TBook book;
  auto c = book.Context();
  TDataValidationList list;
  list.AddValidation(TXlsCellRange::Create(5, 3, 5, 3), ListOf(u"$A$1:$A$3"), c, false, true);
  list.AddValidation(TXlsCellRange::Create(8, 3, 9, 3), Whole(u"1", u"10"), c, false, true);
  TSheetInfo info;
  // Inserting two rows inside A1:A3 grows it to $A$1:$A$5, moves the list rule from row 5 to row
  // 7, and moves the whole-number rule to rows 10-11.
  list.InsertAndCopyRange(AllColumns(1, 1), 1, info, 2, 2, 0, 2, 0);
  TDataValidationInfo at;
  TXlsCellRange range;
  ASSERT_TRUE(list.GetInfoAtCell(7, 3, c, true, at, range));
  EXPECT_EQ(at.Formula1Text, u"$A$1:$A$5");
  // Deleting rows 10-11 removes every cell of the whole-number rule, so that rule goes.
  list.DeleteRange(AllColumns(10, 11), 1, info, 0);
  ASSERT_EQ(list.Count(), 1);

  // Rows inserted on sheet 1 leave this sheet's rule and its own references.
  TSheetInfo other;
  other.InsSheet = 1;
  other.SourceSheet = other.DestSheet = 0;
  // The insertion is on sheet 1, so references that this sheet's rule makes to its own sheet stay
  // put.
  list.ArrangeFormulasFromOtherSheet(AllColumns(0, 0), 3, 0, other);
  ASSERT_TRUE(list.GetInfoAtCell(7, 3, c, true, at, range));
  EXPECT_EQ(at.Formula1Text, u"$A$1:$A$5");

  // A move takes the rule's cells and the cells its list reads.
  list.MoveRange(TXlsCellRange::Create(0, 0, 9, 3), 0, info, 5);
  EXPECT_FALSE(list.GetInfoAtCell(7, 3, c, true, at, range));
  ASSERT_TRUE(list.GetInfoAtCell(7, 8, c, true, at, range));
  EXPECT_EQ(at.Formula1Text, u"$F$1:$F$5");
}

}  // namespace data_validation_test
}  // namespace
}  // namespace dzv
