// Comments and form controls through the workbook object, on LibreOffice's
// .xls fixtures: what xlrd reads of the saved files, and the values the
// controls answer from their linked cells.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/RowRunTestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/RichString.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/formulas/HeaderAndFooter.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/SheetDrawing.h"

namespace dzv {
namespace {
namespace comments_controls_api_test {

using testing::CoreErrorOf;
using testing::RunPython;
using testing::TempDir;
using testing::XlsMessageOf;

std::unique_ptr<TDzvSpreadsheet> Open(const char* folder, const char* name) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->OpenFile(plat::FromUtf8(biff8test::DataPath(folder, name).string()));
  book->AllowOverwritingFiles = true;
  return book;
}

std::string Comment(TDzvSpreadsheet& book, int32_t row, int32_t col) {
  TRichString text;
  book.GetComment(row, col, text);
  return plat::ToUtf8(text.GetValue());
}

// The book saved as .xls and script run over it with the sheet (0-based).
std::string PythonOnXls(TDzvSpreadsheet& book, const TempDir& dir, const std::string& script, int32_t sheet = 0) {
  const auto path = dir / "saved.xls";
  book.SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
  const auto result = RunPython(dir, script, testing::Quote(path) + " " + std::to_string(sheet));
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  return result.Output;
}

// xlrd's notes of a sheet: "row col author|text|shown" (1-based), one a
// line.
std::string XlrdNotes(TDzvSpreadsheet& book, const TempDir& dir, int32_t sheet = 0) {
  return PythonOnXls(book, dir, R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(int(sys.argv[2]))
for (r, c), n in sorted(s.cell_note_map.items()):
    print(r + 1, c + 1, n.author + '|' + n.text.encode('unicode-escape').decode() + '|' + str(n.show))
)", sheet);
}

TSheetDrawingObjects ObjectsOf(TDzvSpreadsheet& book, int32_t sheet = 1) {
  auto* drawing = dynamic_cast<TEscherDrawing*>(book.Model().Sheet(sheet - 1).Drawing.get());
  EXPECT_NE(nullptr, drawing);
  return drawing->Objects(&book.Model().Sheet(sheet - 1).Notes);
}

// The 1-based index of the nth object of an OBJ type, 0 when none.
int32_t ObjectOfType(TDzvSpreadsheet& book, int32_t type, int32_t nth = 0) {
  TSheetDrawingObjects objects = ObjectsOf(book);
  for (int32_t i = 0; i < objects.ObjectCount(); ++i) {
    const TMsObj* obj = objects.FindObjectOPT(i, u"")->GetMsObj();
    if (obj != nullptr && obj->GetObjType() == type && nth-- == 0) return i + 1;
  }
  return 0;
}

// ---- comments ----

// First row, first column, last row, last column.
std::string AnchorCells(const TClientAnchor& a) {
  return std::to_string(a.Row1) + " " + std::to_string(a.Col1) + " " + std::to_string(a.Row2) + " " +
         std::to_string(a.Col2);
}

// drawings.xls: "Shown note" on A1 (shown) and a CJK note on C5, both by
// "Dravix".
TEST(CommentsApi, ReadsCountsAndChecksTheIndexes) {
  auto book = Open("drawingrecords", "drawings.xls");
  EXPECT_EQ(5, book->GetCommentRowCount());
  EXPECT_EQ(1, book->CommentCountInRow(5));
  EXPECT_EQ(0, book->CommentCountInRow(2));
  EXPECT_EQ(0, book->CommentCountInRow(7));
  EXPECT_EQ(3, CoreErrorOf([&] { book->CommentCountInRow(0); }));
  TRichString text;
  // A row without comments: no elements; a row with one: out of range.
  EXPECT_EQ(6, CoreErrorOf([&] { book->GetCommentText(2, 1, text); }));
  EXPECT_EQ(5, CoreErrorOf([&] { book->GetCommentText(1, 2, text); }));
  EXPECT_EQ(4, CoreErrorOf([&] { book->GetComment(1, 0, text); }));
  EXPECT_EQ(3, book->GetCommentColumn(5, 1));
  EXPECT_EQ("Shown note", Comment(*book, 1, 1));
  EXPECT_EQ("注释：图形测试", Comment(*book, 5, 3));
  // No comment, no error.
  EXPECT_EQ("", Comment(*book, 5, 2));
  EXPECT_EQ("", Comment(*book, 60, 2));

  std::shared_ptr<TCommentProperties> shown, hidden, none;
  book->GetCommentProperties(1, 1, shown);
  book->GetCommentPropertiesByIndex(5, 1, hidden);
  book->GetCommentProperties(2, 2, none);
  ASSERT_NE(nullptr, shown);
  ASSERT_NE(nullptr, hidden);
  EXPECT_EQ(nullptr, none);
  EXPECT_FALSE(shown->Hidden);
  EXPECT_TRUE(hidden->Hidden);
  // The boxes' anchors, 1-based, as the record walker reads them from the
  // file (0-based there): A1's columns 1-2, rows 0-1; C5's columns 3-4,
  // rows 0-2.
  EXPECT_EQ("1 2 2 3", AnchorCells(shown->Anchor));
  EXPECT_EQ("1 4 3 5", AnchorCells(hidden->Anchor));
  ASSERT_NE(nullptr, shown->TextProperties);

  TDzvSpreadsheet empty;
  EXPECT_EQ(2, CoreErrorOf([&] { empty.GetCommentRowCount(); }));
}

TEST(CommentsApi, TextsChangeInPlaceAndEmptyTextsDelete) {
  auto book = Open("drawingrecords", "drawings.xls");
  const int32_t objects = ObjectsOf(*book).ObjectCount();
  // Properties nil: the text changes, author and box stay.
  book->SetComment(5, 3, true, nullptr, u"", TRichString(u"changed"));
  // Empty text, delete-when-empty off: an empty comment stays.
  book->SetCommentByIndex(1, 1, false, nullptr, TRichString());
  TempDir dir;
  // xlrd leaves out a note whose text box holds no text; our reader finds
  // it in the saved file.
  EXPECT_EQ(XlrdNotes(*book, dir), "5 3 Dravix|changed|0\n");
  EXPECT_EQ(objects, ObjectsOf(*book).ObjectCount());
  {
    TDzvSpreadsheet saved;
    saved.OpenFile(plat::FromUtf8((dir / "saved.xls").string()));
    EXPECT_EQ(1, saved.CommentCountInRow(1));
    EXPECT_EQ("", Comment(saved, 1, 1));
  }

  // Empty text with delete-when-empty: the note and its box go.
  book->SetComment(5, 3, true, nullptr, u"someone", TRichString());
  EXPECT_EQ(0, book->CommentCountInRow(5));
  EXPECT_EQ(objects - 1, ObjectsOf(*book).ObjectCount());
  // A comment whose text is empty goes when its box is set by index.
  book->SetCommentPropertiesByIndex(1, 1, nullptr);
  EXPECT_EQ(0, book->GetCommentRowCount() > 0 ? book->CommentCountInRow(1) : 0);
  EXPECT_EQ(objects - 2, ObjectsOf(*book).ObjectCount());
  EXPECT_EQ(XlrdNotes(*book, dir), "");
}


std::unique_ptr<TDzvSpreadsheet> NewBook(int32_t sheets = 1) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(sheets);
  book->AllowOverwritingFiles = true;
  return book;
}

// A new workbook's comments: xlrd reads text and author; n counts a row's
// comments in column order; an empty text deletes; setting a box on a cell
// without comment adds an empty one with that box.
TEST(CommentsApi, NewCommentsAreSavedWithTheirAuthorsAndBoxes) {
  auto book = NewBook();
  book->SetComment(3, 3, false, nullptr, u"Ann", TRichString(u"First try"));
  book->SetComment(4, 7, false, nullptr, u"Bob", TRichString(u"seven"));
  book->SetComment(4, 2, false, nullptr, u"", TRichString(u"two"));
  EXPECT_EQ(2, book->CommentCountInRow(4));
  EXPECT_EQ(2, book->GetCommentColumn(4, 1));
  EXPECT_EQ(7, book->GetCommentColumn(4, 2));
  TRichString text;
  book->GetCommentText(4, 1, text);
  EXPECT_EQ(u"two", text.GetValue());
  // The standard box: one row up, right of the cell, hidden.
  std::shared_ptr<TCommentProperties> box;
  book->GetCommentProperties(3, 3, box);
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(0u, AnchorCells(box->Anchor).rfind("2 4 ", 0)) << AnchorCells(box->Anchor);
  EXPECT_TRUE(box->Hidden);
  // A plain text gets the comment font.
  book->SetCommentText(5, 1, nullptr, u"plain");
  book->GetComment(5, 1, text);
  ASSERT_GE(text.GetRunCount(), 1);
  EXPECT_EQ(u"Tahoma", text.GetRun(0).Font.Name);
  EXPECT_EQ(180, text.GetRun(0).Font.Size20);

  book->SetComment(4, 7, true, nullptr, u"", TRichString());
  EXPECT_EQ(1, book->CommentCountInRow(4));
  // A box set where there is no comment: an empty comment with that box.
  auto given = std::make_shared<TCommentProperties>(*TCommentProperties::CreateStandard(9, 5, book->GetDrawingWorkbook()));
  given->Anchor = TClientAnchor::CreateChecked(2, 10, 0, 6, 0, 14, 0, 9, 0);  // F10:I14, 1-based
  book->SetCommentProperties(9, 5, given.get());
  EXPECT_EQ("", Comment(*book, 9, 5));
  book->GetCommentProperties(9, 5, box);
  ASSERT_NE(nullptr, box);
  EXPECT_EQ("10 6 14 9", AnchorCells(box->Anchor));
  // Without a box: an empty comment with the standard one.
  book->SetCommentProperties(12, 2, nullptr);
  EXPECT_EQ(1, book->CommentCountInRow(12));
  book->GetCommentProperties(12, 2, box);
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(0u, AnchorCells(box->Anchor).rfind("11 3 ", 0)) << AnchorCells(box->Anchor);
  // Re-created with its old text and without author (saved as "a").
  book->SetComment(6, 6, false, nullptr, u"Zed", TRichString(u"keep me"));
  given->Anchor = TClientAnchor::CreateChecked(2, 2, 0, 8, 0, 4, 0, 10, 0);
  book->SetCommentProperties(6, 6, given.get());
  EXPECT_EQ("keep me", Comment(*book, 6, 6));

  TempDir dir;
  EXPECT_EQ(XlrdNotes(*book, dir),
            "3 3 Ann|First try|0\n4 2 a|two|0\n5 1 a|plain|0\n6 6 a|keep me|0\n");
  // The anchors the independent walker reads (0-based): the given box of
  // E9 at F10:I14.
  const auto result = testing::RunCommand(DVX_TEST_PYTHON " " +
                                          testing::Quote(biff8test::DataPath("drawingrecords", "escher_walker.py")) +
                                          " " + testing::Quote(dir / "saved.xls"));
  ASSERT_EQ(0, result.ExitCode) << result.Output;
  EXPECT_NE(std::string::npos, result.Output.find(",5,0,9,0,8,0,13,0")) << result.Output;
}

// A value and a comment a row through the workbook object, in the orders an
// edit loop takes them: after every step the runs of rows without a ROW
// record are those a walk one row at a time finds, whether rows were added
// at the end, given a record where they had none, or moved up.
TEST(CommentsApi, RowRunsFollowAValueAndACommentPerRow) {
  constexpr int32_t kRows = 60;
  struct TCase {
    const char* Name;
    int32_t First, Step;  // 1-based rows First, First + Step, ... within 1..kRows
    int32_t HeightEvery;  // every so many steps a height for an earlier row; 0 none
    int32_t DeleteAt;     // the step after which rows 3 to 4 go; 0 none
  } cases[] = {{"down", 1, 1, 0, 0},          {"up", kRows, -1, 0, 0},       {"every third", 1, 3, 0, 0},
               {"every fifth up", kRows, -5, 0, 0}, {"heights between", 2, 2, 4, 0}, {"rows deleted", 1, 2, 0, 12}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto book = NewBook();
    const TSheet& sheet = book->Model().Sheet(0);
    int32_t step = 0;
    for (int32_t row = c.First; row >= 1 && row <= kRows; row += c.Step) {
      book->SetCellNumber(row, 1, row, -1);
      book->SetCommentText(row, 2, nullptr, u"note " + plat::IntToStr(row));
      ++step;
      if (c.HeightEvery > 0 && step % c.HeightEvery == 0) book->SetRowHeight(row - 1, 400);
      if (step == c.DeleteAt) book->DeleteRangeOnActiveSheet(TXlsCellRange::Create(3, 1, 4, 1), 2);
      ASSERT_NO_FATAL_FAILURE(biff8test::ExpectRowRunsAsWalked(sheet, kRows + 5)) << "row " << row;
    }
    EXPECT_GT(book->GetCommentRowCount(), 0);
  }
}

// ---- form controls ----

// controls.xls: a check box linked to C1, two option buttons (one group),
// a list box over E1:E3 linked to C4, a scroll bar 0-10 linked to C5.
TEST(FormControlsApi, CheckBoxStateComesFromItsLinkedCell) {
  auto book = Open("drawingrecords", "controls.xls");
  const int32_t box = ObjectOfType(*book, 11);
  ASSERT_GT(box, 0);
  // LibreOffice's check box keeps no state of its own: mixed (2).
  const int32_t own = ObjectsOf(*book).GetCheckBoxState(box - 1, u"");
  ASSERT_EQ(2, own);
  struct TCase {
    TCellValue Value;
    int32_t State;
  };
  const TCase cases[] = {
      {TCellValue::Empty(), 0},
      {TCellValue::FromString(u"yes"), own},
      {TCellValue::FromString(u"true"), 1},
      {TCellValue::FromNumber(0), 0},
      {TCellValue::FromNumber(5), 1},
      {TCellValue::FromBoolean(false), 0},
      {TCellValue::FromError(ErrNA), 2},
      {TCellValue::FromError(ErrDiv0), own},
  };
  for (const TCase& c : cases) {
    book->SetCellValue(1, 3, c.Value, -1);
    EXPECT_EQ(c.State, book->GetCheckboxState(box, u"")) << plat::ToUtf8(c.Value.ToString());
  }
  // Written: TRUE, #N/A, then any other state empties the cell.
  book->SetCheckboxState(box, u"", 1);
  EXPECT_TRUE(book->GetCellValue(1, 3).GetAsBoolean());
  book->SetCheckboxState(box, u"", 2);
  TempDir dir;
  const std::string script = R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(int(sys.argv[2]))
c = s.cell(0, 2)
print(c.ctype, xlrd.error_text_from_code.get(c.value, c.value) if c.ctype == xlrd.XL_CELL_ERROR else c.value)
)";
  EXPECT_EQ(PythonOnXls(*book, dir, script), "5 #N/A\n");
  book->SetCheckboxState(box, u"", 3);
  EXPECT_TRUE(book->GetCellValue(1, 3).IsEmpty());

  EXPECT_EQ(5, CoreErrorOf([&] { book->GetCheckboxState(0, u""); }));
  EXPECT_EQ(58, XlsMessageOf([&] { book->GetCheckboxState(0, u"@No such box"); }));
  book->SetActiveSheet(1);
  TDzvSpreadsheet other;
  other.NewFile(1);
  // A sheet without objects has no index to give.
  EXPECT_EQ(6, CoreErrorOf([&] { other.GetCheckboxState(1, u""); }));
  EXPECT_EQ(169, CoreErrorOf([&] { other.AddCheckbox(TClientAnchor::Null(), TRichString(), u"", TCellAddress(), 0); }));
}

TEST(FormControlsApi, OptionButtonsShareTheFirstButtonsCell) {
  auto book = Open("drawingrecords", "controls.xls");
  const int32_t first = ObjectOfType(*book, 12, 0), second = ObjectOfType(*book, 12, 1);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  // The group's link moved to C1 (setting it on any button sets the
  // group's).
  ObjectsOf(*book).SetLinkedCell(second - 1, u"", book.get(), TCellAddress::CreateAbs(1, 3, true, true));
  // LibreOffice's buttons keep no state of their own: the cell alone tells.
  book->SetRadioButtonState(second, u"", true);
  EXPECT_EQ(2, book->GetCellValue(1, 3).GetAsNumber());
  EXPECT_TRUE(book->GetRadioButtonState(second, u""));
  EXPECT_FALSE(book->GetRadioButtonState(first, u""));
  // The cell decides: its whole part names the selected button.
  book->SetCellNumber(1, 3, 1.7, -1);
  EXPECT_TRUE(book->GetRadioButtonState(first, u""));
  EXPECT_FALSE(book->GetRadioButtonState(second, u""));
  for (const TCellValue& none : {TCellValue::FromNumber(-1), TCellValue::FromNumber(3e10),
                                 TCellValue::FromError(ErrNA), TCellValue::Empty()}) {
    book->SetCellValue(1, 3, none, -1);
    EXPECT_FALSE(book->GetRadioButtonState(first, u"")) << plat::ToUtf8(none.ToString());
  }
  // Clearing a button empties the cell.
  book->SetCellNumber(1, 3, 2, -1);
  book->SetRadioButtonState(second, u"", false);
  EXPECT_TRUE(book->GetCellValue(1, 3).IsEmpty());
}

TEST(FormControlsApi, SelectionsAndValuesTakeTheWholePartOfTheLinkedNumber) {
  auto book = Open("drawingrecords", "controls.xls");
  const int32_t list = ObjectOfType(*book, 18), scroll = ObjectOfType(*book, 17);
  ASSERT_GT(list, 0);
  ASSERT_GT(scroll, 0);
  struct TCase {
    TCellValue Value;
    int32_t Whole;
  };
  const TCase cases[] = {
      {TCellValue::FromNumber(2.9), 2}, {TCellValue::FromNumber(-1), 0},  {TCellValue::FromNumber(3e10), 0},
      {TCellValue::FromError(ErrNA), 0}, {TCellValue::FromString(u"3"), 3}, {TCellValue::Empty(), 0},
  };
  for (const TCase& c : cases) {
    book->SetCellValue(4, 3, c.Value, -1);
    book->SetCellValue(5, 3, c.Value, -1);
    EXPECT_EQ(c.Whole, book->GetObjectSelection(list, u"")) << plat::ToUtf8(c.Value.ToString());
    EXPECT_EQ(c.Whole, book->GetObjectSpinValue(scroll, u"")) << plat::ToUtf8(c.Value.ToString());
  }
  // Written into the control and its cell.
  book->SetObjectSelection(list, u"", 3);
  book->SetObjectSpinValue(scroll, u"", 7);
  EXPECT_EQ(3, ObjectsOf(*book).GetListSelection(list - 1, u""));
  EXPECT_EQ(7, ObjectsOf(*book).GetScrollValue(scroll - 1, u""));
  TempDir dir;
  EXPECT_EQ(PythonOnXls(*book, dir, R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(int(sys.argv[2]))
print(s.cell_value(3, 2), s.cell_value(4, 2))
)"),
            "3.0 7.0\n");
  // Text that is no number falls back to the control's own.
  book->SetCellValue(4, 3, TCellValue::FromString(u"many"), -1);
  EXPECT_EQ(3, book->GetObjectSelection(list, u""));
  TSpinProperties spin;
  book->GetObjectSpinProperties(scroll, u"", spin);
  EXPECT_EQ(10, spin.Max);
  spin.Max = 40;
  book->SetObjectSpinProperties(scroll, u"", spin);
  book->GetObjectSpinProperties(scroll, u"", spin);
  EXPECT_EQ(40, spin.Max);
}



// B2:C3 moved down by rows (1-based).
TClientAnchor Box(int32_t rows) { return TClientAnchor::CreateChecked(2, 2 + rows, 0, 2, 0, 3 + rows, 0, 3, 0); }

// Controls a new workbook adds: they keep their own states, their linked
// cells follow, and the independent OBJ walker finds their kinds and links
// in the saved file.
TEST(FormControlsApi, AddedControlsKeepTheirStatesAndLinks) {
  auto book = NewBook();
  const TCellAddress c1 = TCellAddress::CreateAbs(1, 3, true, true);
  const int32_t box = book->AddCheckbox(Box(0), TRichString(u"Tick"), u"Box", c1, 1);
  EXPECT_EQ(1, box);
  // Linked and set at once.
  EXPECT_TRUE(book->GetCellValue(1, 3).GetAsBoolean());
  book->SetCellValue(1, 3, TCellValue::FromString(u"yes"), -1);
  EXPECT_EQ(1, book->GetCheckboxState(box, u""));
  book->SetCheckboxState(box, u"", 0);
  EXPECT_FALSE(book->GetCellValue(1, 3).GetAsBoolean());
  book->SetCellValue(1, 3, TCellValue::FromError(ErrDiv0), -1);
  EXPECT_EQ(0, book->GetCheckboxState(box, u""));
  book->SetCheckboxState(box, u"", 1);

  const int32_t first = book->AddRadioButton(Box(3), TRichString(u"One"), u"One");
  const int32_t second = book->AddRadioButton(Box(5), TRichString(u"Two"), u"Two");
  EXPECT_EQ(3, second);
  ObjectsOf(*book).SetLinkedCell(first - 1, u"", book.get(), TCellAddress::CreateAbs(2, 3, true, true));
  book->SetRadioButtonState(second, u"", true);
  EXPECT_EQ(2, book->GetCellValue(2, 3).GetAsNumber());
  EXPECT_FALSE(book->GetRadioButtonState(first, u""));
  EXPECT_TRUE(book->GetRadioButtonState(second, u""));
  // The buttons' own states follow too.
  EXPECT_FALSE(ObjectsOf(*book).IsRadioButtonChecked(first - 1, u""));
  EXPECT_TRUE(ObjectsOf(*book).IsRadioButtonChecked(second - 1, u""));

  const TCellAddressRange items{TCellAddress::CreateAbs(1, 5, true, true), TCellAddress::CreateAbs(3, 5, true, true)};
  const int32_t list =
      book->AddListBox(Box(8), u"List", 2, 0, items, TCellAddress::CreateAbs(4, 3, true, true));
  EXPECT_EQ(2, book->GetCellValue(4, 3).GetAsNumber());
  EXPECT_EQ(2, book->GetObjectSelection(list, u""));
  TSpinProperties spin = TSpinProperties::CreateDefault();
  spin.Max = 20;
  spin.Incr = 2;
  const int32_t spinner = book->AddSpinner(Box(11), u"Spin", spin, TCellAddress::CreateAbs(5, 3, true, true));
  TSpinProperties read;
  book->GetObjectSpinProperties(spinner, u"", read);
  EXPECT_EQ(20, read.Max);
  EXPECT_EQ(2, read.Incr);
  // All-zero settings leave a new control's own.
  const int32_t plain = book->AddScrollBar(Box(14), u"Scroll", TSpinProperties(), TCellAddress());
  TSpinProperties fresh;
  book->GetObjectSpinProperties(plain, u"", fresh);
  EXPECT_NE(TSpinProperties(), fresh);
  const int32_t button = book->AddButton(Box(17), TRichString(u"Run"), nullptr, u"Button");
  EXPECT_EQ(7, button);
  EXPECT_EQ(169, CoreErrorOf([&] { book->AddButton(TClientAnchor::Null(), TRichString(), nullptr, u""); }));

  TempDir dir;
  const auto path = dir / "controls.xls";
  book->SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
  const auto walked = testing::RunCommand(
      DVX_TEST_PYTHON " " + testing::Quote(biff8test::DataPath("drawingrecords", "obj_walker.py")) + " " +
      testing::Quote(path) + " | awk '$1 == \"obj\" {printf \"%s \", $3} $1 == \"ref\" {printf \"%s \", $3}'");
  ASSERT_EQ(0, walked.ExitCode) << walked.Output;
  EXPECT_EQ("11 $C$1 12 $C$2 12 18 $C$4 $E$1:$E$3 16 $C$5 17 7 ", walked.Output);
  const auto cells = PythonOnXls(*book, dir, R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(int(sys.argv[2]))
print([s.cell_value(r, 2) if r < s.nrows and s.ncols > 2 else '' for r in range(5)])
)");
  EXPECT_EQ("[1, 2.0, '', 2.0, '']\n", cells);
}

// ---- objects carried by sheet copies ----

// The independent drawing walker's counts of an .xls save: "sheet N
// objects=X images=Y" for each sheet drawing.
std::string PictureCounts(TDzvSpreadsheet& book, const TempDir& dir) {
  const auto path = dir / "counts.xls";
  book.SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
  const auto result = testing::RunCommand(
      DVX_TEST_PYTHON " " + testing::Quote(biff8test::DataPath("drawingrecords", "picture_counts.py")) + " " +
      testing::Quote(path));
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  return result.Output;
}

TEST(SheetCopies, CarryPicturesShapesAndCommentsWithinAndAcrossWorkbooks) {
  const std::string notes = "1 1 Dravix|Shown note|1\n5 3 Dravix|\\u6ce8\\u91ca\\uff1a\\u56fe\\u5f62\\u6d4b\\u8bd5|0\n";
  TempDir dir;
  {
    auto book = Open("drawingrecords", "drawings.xls");
    book->InsertAndCopySheets(1, 3, 1);
    EXPECT_EQ(PictureCounts(*book, dir),
              "sheet 0 objects=9 images=3\nsheet 1 objects=1 images=1\nsheet 2 objects=9 images=3\n");
    EXPECT_EQ(XlrdNotes(*book, dir, 2), notes);
  }
  // From another workbook, which is gone before the save.
  auto source = Open("drawingrecords", "drawings.xls");
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  book->AllowOverwritingFiles = true;
  book->SetActiveSheetName(u"Mine");
  book->InsertSheetsFromWorkbook({2, 1}, 1, source.get());
  book->InsertAndCopySheets(2, 4, source.get(), 1);
  source.reset();
  EXPECT_EQ(PictureCounts(*book, dir),
            "sheet 0 objects=1 images=1\nsheet 1 objects=9 images=3\nsheet 3 objects=1 images=1\n");
  EXPECT_EQ(XlrdNotes(*book, dir, 1), notes);
  EXPECT_EQ(XlrdNotes(*book, dir, 0), "");
}


// A picture of the centre footer of first pages, made by hand in the
// header and footer drawing of a new workbook's sheet, is in the copy of
// that sheet in another workbook, and in its .xls save.
TEST(SheetCopies, HeaderAndFooterPicturesComeAlong) {
  const plat::TBytes png = plat::ReadFileBytes(biff8test::DataPath("drawingrecords", "picture.png"));
  auto source = NewBook();
  auto& pictures = static_cast<TEscherDrawing&>(*source->Model().Sheet(0).HeaderImages);
  pictures.EnsureDrawing();
  TEscherDwgCache& cache = pictures.Stream().DwgCache();
  auto* shape = static_cast<TEscherSpContainerRecord*>(cache.Patriarch->ContainedRecords.Add(
      std::make_unique<TEscherSpContainerRecord>(TEscherRecordHeader::Make(0xF, 0, 0xF004, 0),
                                                 pictures.Stream().GroupCache(), &cache, cache.Patriarch)));
  shape->ContainedRecords.Add(std::make_unique<TEscherSpRecord>(0x2 | (75 << 4), 0x0A00, 3000,
                                                                pictures.Stream().GroupCache(), &cache, shape));
  shape->ContainedRecords.Add(TEscherOPTRecord::CreateFromDataImg(png, 3, TNewPictureSettings(), shape, &cache,
                                                                  pictures.Stream().GroupCache(), u"CFFIRST"));
  THeaderAndFooter page;
  source->GetPageHeaderAndFooter(page);
  page.FirstFooter = u"&C&G";
  page.DiffFirstPage = true;
  source->SetPageHeaderAndFooter(page);

  auto book = NewBook();
  book->SetActiveSheetName(u"Mine");
  book->InsertAndCopySheets(1, 2, source.get(), 1);
  source.reset();
  const auto pictureOf = [&](TDzvSpreadsheet& workbook) {
    auto& drawing = static_cast<TEscherDrawing&>(*workbook.Model().Sheet(1).HeaderImages);
    plat::TMemoryStream out;
    EXPECT_EQ(3, drawing.Objects().GetHeaderFooterImage(1, 4, out));
    return out.Bytes();
  };
  EXPECT_EQ(png, pictureOf(*book));
  TempDir dir;
  const auto path = dir / "footer.xls";
  book->SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
  TDzvSpreadsheet saved;
  saved.OpenFile(plat::FromUtf8(path.string()));
  EXPECT_EQ(png, pictureOf(saved));
}

// A range of another workbook copied to C4: its pictures, shapes and
// comments come along, moved by the copy's offsets (2 columns, 3 rows). The
// independent walker's anchors of the copy are the source's moved (objects
// that keep their size: their first corner), and xlrd finds the comments at
// their new cells (without authors, saved as "a").
TEST(RangeCopies, ObjectsAndCommentsOfAnotherWorkbookMoveWithTheRange) {
  auto source = Open("drawingrecords", "drawings.xls");
  auto book = NewBook();
  // LibreOffice anchors its pictures and shapes to neither move nor size
  // with cells: copy mode 4 takes those too.
  book->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 30, 12), 4, 3, 1, 0, 4, source.get(), 1, 0);
  source.reset();
  TempDir dir;
  EXPECT_EQ(XlrdNotes(*book, dir),
            "4 3 a|Shown note|1\n8 5 a|\\u6ce8\\u91ca\\uff1a\\u56fe\\u5f62\\u6d4b\\u8bd5|0\n");
  const auto result = RunPython(dir, R"(
import subprocess, sys
def anchors(path):
    out = subprocess.run([sys.executable, sys.argv[1], path], capture_output=True, text=True, check=True).stdout
    found, sheet = [], None
    for line in out.splitlines():
        if line.startswith('sheet '): sheet = int(line.split()[1])
        elif sheet == 0 and 'anchor=' in line:
            found.append([int(v) for v in line.split('anchor=')[1].split(',')])
    return found
# Objects that neither move nor size (flags 3) keep their size in pixels
# over this workbook's column widths: their first corner is compared.
def key(a): return tuple(a[:5]) if a[0] == 3 else tuple(a)
source = sorted(key([a[0], a[1] + 2, a[2], a[3] + 3, a[4], a[5] + 2, a[6], a[7] + 3, a[8]]) for a in anchors(sys.argv[2]))
copy = sorted(key(a) for a in anchors(sys.argv[3]))
print(len(source), source == copy)
)",
                                testing::Quote(biff8test::DataPath("drawingrecords", "escher_walker.py")) + " " +
                                    testing::Quote(biff8test::DataPath("drawingrecords", "drawings.xls")) + " " +
                                    testing::Quote(dir / "saved.xls"));
  ASSERT_EQ(0, result.ExitCode) << result.Output;
  EXPECT_EQ("9 True\n", result.Output);
  EXPECT_EQ(PictureCounts(*book, dir), "sheet 0 objects=9 images=3\n");
}

}  // namespace comments_controls_api_test
}  // namespace
}  // namespace dzv
