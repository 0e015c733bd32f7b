// Comments and form controls through the workbook object, on LibreOffice's
// .xls fixtures: what xlrd reads of the saved files, and the values the
// controls answer from their linked cells.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/RichString.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/SheetDrawing.h"

namespace dzv {
namespace {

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


// ---- objects carried by sheet copies ----

// The independent drawing walker's counts of an .xls save: "sheet N
// objects=X images=Y" for each sheet drawing.
std::string PictureCounts(TDzvSpreadsheet& book, const TempDir& dir) {
  const auto path = dir / "counts.xls";
  book.SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xls, u'\t', nullptr);
  const auto result = testing::RunCommand(
      "/usr/bin/python3 " + testing::Quote(biff8test::DataPath("drawingrecords", "picture_counts.py")) + " " +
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

}  // namespace
}  // namespace dzv
