// The workbook object: its slot table, the checks every slot runs first,
// copies that share the model (either may be freed first), the settings a
// copy takes, and what it answers before anything is open.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AggregateCache.h"

namespace dzv {
namespace {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::XlsMessageOf;

TEST(SpreadsheetSlots, NumbersAreUniqueAndInRange) {
  std::set<int32_t> seen;
  std::set<std::string> names;
  for (const TSpreadsheetSlot& slot : SpreadsheetSlots()) {
    EXPECT_GE(slot.Number, 0) << slot.Name;
    EXPECT_LT(slot.Number, kSpreadsheetSlotCount) << slot.Name;
    EXPECT_TRUE(seen.insert(slot.Number).second) << "slot " << slot.Number << " twice";
    names.insert(slot.Name);
  }
  // Slots 0 to 3 and the sheet slots are declared now.
  for (int32_t n : {0, 1, 2, 3, 15, 16, 17, 18, 19, 20, 21, 22, 206, 262, 263, 264, 267, 268, 271, 272, 276, 279})
    EXPECT_TRUE(seen.count(n)) << "slot " << n;
  std::string missing;
  int32_t count = 0;
  for (int32_t n = 0; n < kSpreadsheetSlotCount; ++n)
    if (!seen.count(n)) {
      missing += " " + std::to_string(n);
      ++count;
    }
  std::cout << "slots not yet declared (" << count << "):" << missing << "\n";
  EXPECT_EQ(count + static_cast<int32_t>(seen.size()), kSpreadsheetSlotCount);
}

// CheckParameterRange throws a message that names the parameter and gives the range as "low -
// high"; here 0 is below the low bound of 1.
TEST(SpreadsheetChecks, ParameterRangeNamesTheParameter) {
  EXPECT_EQ(MessageOf([] { CheckParameterRange(0, 1, 3, DzvParam::ActiveSheet); }),
            u"Invalid value for parameter \"ActiveSheet\": 0 is not on the range 1 - 3");
  // A range whose low bound is above its high bound, 5 - 4, gives core error 6, not the 5 that an
  // out-of-range value gives (see NewFile(0) below).
  EXPECT_EQ(CoreErrorOf([] { CheckParameterRange(7, 5, 4, DzvParam::SheetCount); }), 6);
  // The bounds are inclusive: 1 and 3 on the range 1 - 3 throw nothing, and CoreErrorOf then
  // answers -1.
  EXPECT_EQ(CoreErrorOf([] { CheckParameterRange(1, 1, 3, 0); }), -1);
  EXPECT_EQ(CoreErrorOf([] { CheckParameterRange(3, 1, 3, 0); }), -1);
  // An object addressed by a path is checked by the path lookup.
  EXPECT_EQ(CoreErrorOf([] { CheckObjectIndexRange(u"a|b", 99, 1, 3, 7); }), -1);
  // With an empty path the index itself is checked, so 99 on the range 1 - 3 gives 5.
  EXPECT_EQ(CoreErrorOf([] { CheckObjectIndexRange(u"", 99, 1, 3, 7); }), 5);
}

TEST(SpreadsheetObject, NothingOpenAnswersNoOpenFile) {
  TDzvSpreadsheet book;
  // GetActiveSheet answers 0 instead of throwing, unlike the other slots below.
  EXPECT_EQ(book.GetActiveSheet(), 0);
  EXPECT_EQ(MessageOf([&] { book.GetActiveSheetName(); }), u"There is no open file.");
  EXPECT_EQ(CoreErrorOf([&] { book.DeleteSheet(1, 1); }), 2);
  EXPECT_EQ(CoreErrorOf([&] { book.HasHPageBreak(1); }), 2);
  plat::TMemoryStream out;
  EXPECT_EQ(CoreErrorOf([&] { book.SaveToStream(out, TFileFormats::Xls, u'\t', nullptr); }), 2);
  EXPECT_EQ(CoreErrorOf([&] { book.SaveRepeatable(out, 0); }), 2);
  // Both refused saves return before writing, so the stream stays empty.
  EXPECT_EQ(out.Size(), 0);
  // Plain fields may be set before anything is open.
  book.SetActiveFileName(u"x.xls");
  book.SetKeepEmptyStrings(true);
  EXPECT_EQ(book.GetActiveFileName(), u"x.xls");
  EXPECT_TRUE(book.GetKeepEmptyStrings());
}

TEST(SpreadsheetObject, NewFileCountsSheets) {
  TDzvSpreadsheet book;
  // NewFile(3) makes three worksheets, marks the first active and sets the format to xls.
  book.NewFile(3);
  EXPECT_EQ(book.GetSheetCount(), 3);
  EXPECT_EQ(book.GetWorksheetCount(), 3);
  EXPECT_EQ(book.GetActiveSheet(), 1);
  EXPECT_EQ(book.GetOpenedFileFormat(), TFileFormats::Xls);
  EXPECT_FALSE(book.KeptContainer().empty());
  // 65531 is the largest sheet count a new file takes, so 65532 is the first value refused.
  EXPECT_EQ(MessageOf([&] { book.NewFile(65532); }),
            u"Invalid value for parameter \"SheetCount\": 65532 is not on the range 1 - 65531");
  // 0 is below the low bound 1, which gives core error 5, the out-of-range code.
  EXPECT_EQ(CoreErrorOf([&] { book.NewFile(0); }), 5);
  // A failed check changes nothing.
  EXPECT_EQ(book.GetSheetCount(), 3);
}

TEST(SpreadsheetObject, ActiveSheetChecksItsRange) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  // Activating sheet 2 also selects it and unselects sheet 1.
  book.SetActiveSheet(2);
  EXPECT_EQ(book.GetActiveSheet(), 2);
  EXPECT_TRUE(book.GetSheetSelected(2));
  EXPECT_FALSE(book.GetSheetSelected(1));
  // The range is 1 to the current sheet count, here 2.
  EXPECT_EQ(MessageOf([&] { book.SetActiveSheet(3); }),
            u"Invalid value for parameter \"ActiveSheet\": 3 is not on the range 1 - 2");
  EXPECT_EQ(CoreErrorOf([&] { book.SetActiveSheet(0); }), 5);
  // Both refused calls left the active sheet at 2.
  EXPECT_EQ(book.GetActiveSheet(), 2);
  book.SetActiveSheetByName(book.GetSheetName(1));
  EXPECT_EQ(book.GetActiveSheet(), 1);
  // A name that matches no sheet gives core error 9.
  EXPECT_EQ(CoreErrorOf([&] { book.SetActiveSheetByName(u"nope"); }), 9);
}

// Each case shows how a name is cleaned: "/", "\", "?", "[", "]" and "*" become "_", ":" becomes
// ".", an empty name becomes one space, a trailing apostrophe becomes "_", and a 40-character name
// is cut to its first 31 characters.
TEST(SpreadsheetObject, RenamingCleansTheName) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  struct {
    const char16_t* given;
    plat::UString stored;
  } cases[] = {
      {u"a/b:c", u"a_b.c"},
      {u"x\\y?z[1]*", u"x_y_z_1__"},
      {u"", u" "},
      {u"Tom's'", u"Tom's_"},
      {u"0123456789012345678901234567890123456789", u"0123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    book.SetActiveSheetName(c.given);
    EXPECT_EQ(book.GetActiveSheetName(), c.stored);
    // The cleaned name, not the given one, is the one the lookup finds, as 1-based index 1.
    EXPECT_EQ(book.GetSheetIndex(c.stored, false), 1);
  }
  book.SetActiveSheet(2);
  // Cut to 31 characters, this name equals sheet 1's stored name, so the duplicate check runs
  // after cleaning and refuses it with xls message 35.
  EXPECT_EQ(XlsMessageOf([&] { book.SetActiveSheetName(u"0123456789012345678901234567890xyz"); }), 35);
  // An unknown name answers -1 here rather than throwing.
  EXPECT_EQ(book.GetSheetIndex(u"missing", false), -1);
}

TEST(SpreadsheetObject, SheetsInsertCopyAndDelete) {
  TDzvSpreadsheet book;
  book.NewFile(3);
  book.SetActiveSheet(2);
  book.SetActiveSheetName(u"two");
  // The arguments are source sheet, insert position and copy count; source 0 with position 4 on a
  // three-sheet book adds one sheet at the end.
  book.InsertAndCopySheets(0, 4, 1);  // appended
  EXPECT_EQ(book.GetSheetCount(), 4);
  book.InsertAndCopySheets(2, 1, 2);  // two copies of "two" in front
  EXPECT_EQ(book.GetSheetCount(), 6);
  // The active index stays 2 even though two sheets went in front of it.
  EXPECT_EQ(book.GetActiveSheet(), 2);
  // With 6 sheets, source 7 and position 8 (one past 6 + 1) are both refused with 5.
  EXPECT_EQ(CoreErrorOf([&] { book.InsertAndCopySheets(7, 1, 1); }), 5);
  EXPECT_EQ(CoreErrorOf([&] { book.InsertAndCopySheets(0, 8, 1); }), 5);
  // The count range shrinks with the book: 65531 minus the 6 sheets already there gives the upper
  // bound 65525.
  EXPECT_EQ(MessageOf([&] { book.InsertAndCopySheets(0, 1, 65531); }),
            u"Invalid value for parameter \"SheetCount\": 65531 is not on the range 1 - 65525");

  // The arguments are first sheet and count: 5 plus 3 sheets runs past sheet 6 (xls 101), deleting
  // all 6 gives 42, and a first sheet of 7 gives 34.
  EXPECT_EQ(XlsMessageOf([&] { book.DeleteSheet(5, 3); }), 101);
  EXPECT_EQ(XlsMessageOf([&] { book.DeleteSheet(1, 6); }), 42);
  EXPECT_EQ(XlsMessageOf([&] { book.DeleteSheet(7, 1); }), 34);
  // A count of 0 deletes nothing and throws nothing.
  book.DeleteSheet(3, 0);
  EXPECT_EQ(book.GetSheetCount(), 6);
  book.SetActiveSheet(6);
  book.DeleteSheet(5, 2);  // the active last sheet goes: the new last is active
  EXPECT_EQ(book.GetSheetCount(), 4);
  EXPECT_EQ(book.GetActiveSheet(), 4);
  // Deleting sheets 1 and 2 while sheet 4 is active moves the active index down by two, to 2.
  book.DeleteSheet(1, 2);
  EXPECT_EQ(book.GetActiveSheet(), 2);
  EXPECT_EQ(book.GetActiveSheetName(), book.GetSheetName(2));
}

TEST(SpreadsheetObject, PageBreaksOfTheActiveSheet) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  EXPECT_FALSE(book.HasHPageBreak(0));
  book.InsertHPageBreak(10);
  // Inserting the same row twice keeps one break, since one delete below removes it.
  book.InsertHPageBreak(10);
  book.InsertVPageBreak(3);
  EXPECT_TRUE(book.HasHPageBreak(10));
  EXPECT_TRUE(book.HasVPageBreak(3));
  // An out-of-range row gives 3 and a negative column gives 4, so each axis has its own code.
  EXPECT_EQ(CoreErrorOf([&] { book.HasHPageBreak(DzvConsts::MaxRow() + 2); }), 3);
  EXPECT_EQ(CoreErrorOf([&] { book.HasVPageBreak(-1); }), 4);
  book.DeleteHPageBreak(10);
  EXPECT_FALSE(book.HasHPageBreak(10));
  book.ClearPageBreaks();
  EXPECT_FALSE(book.HasVPageBreak(3));
}

// Each copy may be freed first; the survivor keeps working on the model.
TEST(SpreadsheetCopies, EitherCopyMayGoFirst) {
  // The same steps run twice: once the copy is freed first, once the source is.
  for (bool sourceFirst : {false, true}) {
    auto source = std::make_unique<TDzvSpreadsheet>();
    source->NewFile(2);
    // These are set before Clone so the checks can see what the copy takes.
    source->Protection->OpenPassword = u"pw";
    source->OptionFlags = 3;
    std::unique_ptr<TSpreadsheet> copy = source->Clone();
    EXPECT_EQ(copy->GetSheetCount(), 2);
    // The copy shares the source's Protection object and copies OptionFlags, but gets its own
    // AggregateCache.
    EXPECT_EQ(copy->Protection.get(), source->Protection.get());
    EXPECT_EQ(copy->OptionFlags, 3);
    EXPECT_NE(copy->AggregateCache.get(), source->AggregateCache.get());
    std::unique_ptr<TSpreadsheet> survivor;
    if (sourceFirst) {
      source.reset();
      survivor = std::move(copy);
    } else {
      copy.reset();
      survivor = std::move(source);
    }
    // Copying sheet 1 to position 3 appends, after the other object has been destroyed.
    survivor->InsertAndCopySheets(1, 3, 1);
    EXPECT_EQ(survivor->GetSheetCount(), 3);
    // An open password alone does not count as a workbook password.
    EXPECT_FALSE(survivor->Protection->HasWorkbookPassword());
    // The open password is cleared so the save below runs without one.
    survivor->Protection->OpenPassword.clear();
    plat::TMemoryStream out;
    survivor->SaveToStream(out, TFileFormats::Xls, u'\t', nullptr);
    EXPECT_GT(out.Size(), 0);
  }
}

TEST(SpreadsheetCopies, ASharedViewLeavesTheSelectionAlone) {
  TDzvSpreadsheet book;
  book.NewFile(3);
  std::unique_ptr<TSpreadsheet> view = book.Clone();
  // SharesModel is set before the sheet change, and the view's active sheet then moves to 3 while
  // the book's selection stays on sheet 1.
  view->SharesModel = true;
  view->SetActiveSheet(3);
  EXPECT_EQ(view->GetActiveSheet(), 3);
  EXPECT_TRUE(book.GetSheetSelected(1));
  EXPECT_FALSE(book.GetSheetSelected(3));
  view.reset();
  // Freeing the view leaves the book's sheets in place.
  EXPECT_EQ(book.GetSheetCount(), 3);
}

TEST(SpreadsheetObject, LaterOperationsNameThemselves) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // A workbook without tables answers for none.
  EXPECT_EQ(book.FindTableSheet(u"T"), -1);
  // Only GetTableSheet throws (core error 16); the other lookups answer -1, null or an empty name.
  EXPECT_EQ(CoreErrorOf([&] { book.GetTableSheet(u"T"); }), 16);
  EXPECT_EQ(book.GetTable(u"T"), nullptr);
  EXPECT_EQ(book.GetTableNameAtCell(1, 1, 1), u"");
  // Sheet 9 does not exist in this one-sheet book, yet the lookup answers an empty name rather
  // than a range error.
  EXPECT_EQ(book.GetTableNameAtCell(9, 1, 1), u"");
  // Notes of the older forms are dropped, not refused.
  EXPECT_EQ(CoreErrorOf([&] { book.SetComment(1, 1, false, nullptr, u"", TRichString()); }), -1);
}

}  // namespace
}  // namespace dzv
