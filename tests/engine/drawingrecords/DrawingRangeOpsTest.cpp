// Drawing objects following inserted, copied, deleted, moved and cleared
// rows of a workbook, checked in our saved file by the Python Escher walker,
// the OBJ walker and xlrd.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/SheetList.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/drawing/ExcelObjectList.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/core/RichString.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {
namespace {

using namespace biff8test;

// flags, col1, dx1, row1, dy1, col2, dx2, row2, dy2, as the walker prints them.
using TAnchor = std::array<int64_t, 9>;

struct TWalkedShape {
  int64_t ShapeId = 0;
  TAnchor Anchor{};
};

std::string Walk(const fs::path& xls, const std::string& script, const std::string& args = "") {
  std::string out;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", script)) + " " + args + " " +
                              Quote(xls),
                          out));
  return out;
}

// The top-level and grouped shapes of a sheet that have a client anchor.
std::vector<TWalkedShape> AnchoredShapes(const fs::path& xls, int32_t sheet) {
  std::vector<TWalkedShape> out;
  std::istringstream lines(Walk(xls, "escher_walker.py"));
  std::string line;
  bool inSheet = false;
  int64_t lastShape = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("sheet ", 0) == 0 || line == "group") {
      inSheet = line == "sheet " + std::to_string(sheet);
      continue;
    }
    if (!inSheet) continue;
    const size_t spid = line.find("spid=");
    if (spid != std::string::npos) lastShape = std::stoll(line.substr(spid + 5));
    const size_t anchor = line.find("anchor=");
    if (anchor == std::string::npos) continue;
    TWalkedShape shape;
    shape.ShapeId = lastShape;
    std::istringstream fields(line.substr(anchor + 7));
    std::string field;
    for (size_t i = 0; i < 9 && std::getline(fields, field, ','); ++i) shape.Anchor[i] = std::stoll(field);
    out.push_back(shape);
  }
  return out;
}

TAnchor Moved(TAnchor a, int64_t rows) {
  a[3] += rows;
  a[7] += rows;
  return a;
}

const TWalkedShape* FindShape(const std::vector<TWalkedShape>& shapes, int64_t shapeId) {
  for (const TWalkedShape& s : shapes)
    if (s.ShapeId == shapeId) return &s;
  return nullptr;
}

// The notes as xlrd reads them: "sheet row col text" lines.
std::string XlrdNotes(const fs::path& xls) {
  return XlrdPrint(xls,
                   "for i, s in enumerate(b.sheets()):\n"
                   "  for (r, c), n in sorted(s.cell_note_map.items()):\n"
                   "    print(i, r, c, n.text)\n");
}

fs::path SaveTo(TXlsTestBook& book, const TempFolder& folder, const std::string& name) {
  const fs::path file = folder.File(name);
  const plat::TBytes bytes = book.Save();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

TEscherDrawing& DrawingOf(TSheet& sheet) { return dynamic_cast<TEscherDrawing&>(*sheet.Drawing); }

TEscherImageAnchorRecord& AnchorOf(TSheet& sheet, int32_t object) {
  return dynamic_cast<TEscherImageAnchorRecord&>(*DrawingOf(sheet).Stream().DwgCache().AnchorCache->Item(object));
}

// rangeops.xls, sheet 1: object 0 the comment of B3, 1 "Sized" (rows 1-3,
// columns 1-2, kind 0), 2 "Kept" (rows 1-3, columns 4-5; made kind 2 here),
// 3 "Fixed" (rows 1-3, columns 7-8, kind 3), 4 "Low" (rows 20-21, kind 0),
// 5 a check box (rows 30-31, kind 3) linked to Sheet2!C1.
constexpr int64_t kSized = 1026, kKept = 1027, kFixed = 1028, kLow = 1029, kCheck = 1030;

struct TRangeOpsBook : TXlsTestBook {
  TRangeOpsBook() : TXlsTestBook(plat::ReadFileBytes(DataPath("drawingrecords", "rangeops.xls"))) {
    TSheet& sheet = Book.Sheet(0);
    AnchorOf(sheet, 2).Flags = 2;
    sheet.Drawing->SaveObjectCoords(sheet);
  }
};

const TXlsCellRange kRows1To3 = TXlsCellRange::Create(1, 0, 3, 255);

TEST(DrawingRangeOps, CopiedRowsCopyTheirObjectsWithNewShapeIdsAndNotesCopyTheComment) {
  TempFolder folder;
  const fs::path source = DataPath("drawingrecords", "rangeops.xls");
  const std::vector<TWalkedShape> before = AnchoredShapes(source, 0);
  TRangeOpsBook book;
  // Rows 1-3 copied twice at row 10: the copies land at rows 10 and 13.
  book.Book.InsertAndCopyRange(0, kRows1To3, 10, 0, 2, 0, 2, 0, false);
  const fs::path ours = SaveTo(book, folder, "copied.xls");
  const std::vector<TWalkedShape> after = AnchoredShapes(ours, 0);

  std::set<int64_t> ids;
  for (const TWalkedShape& s : after) EXPECT_TRUE(ids.insert(s.ShapeId).second) << "shape id " << s.ShapeId;
  std::set<int64_t> original;
  for (const TWalkedShape& s : before) original.insert(s.ShapeId);
  std::map<TAnchor, std::vector<int64_t>> newByAnchor;
  for (const TWalkedShape& s : after)
    if (!original.count(s.ShapeId)) newByAnchor[s.Anchor].push_back(s.ShapeId);

  for (const int64_t copied : {kSized, kKept}) {
    SCOPED_TRACE(copied);
    TAnchor anchor = FindShape(before, copied)->Anchor;
    if (copied == kKept) anchor[0] = 2;
    ASSERT_NE(nullptr, FindShape(after, copied));
    EXPECT_EQ(anchor, FindShape(after, copied)->Anchor);
    EXPECT_EQ(1u, newByAnchor[Moved(anchor, 9)].size());
    EXPECT_EQ(1u, newByAnchor[Moved(anchor, 12)].size());
  }
  // The kind-3 rectangle stays single and where it was; the rows below the
  // insertion move down by six.
  EXPECT_EQ(FindShape(before, kFixed)->Anchor, FindShape(after, kFixed)->Anchor);
  EXPECT_EQ(Moved(FindShape(before, kLow)->Anchor, 6), FindShape(after, kLow)->Anchor);
  // Two copies of each of the two rectangles, and one comment box per copy
  // made by the notes.
  EXPECT_EQ(before.size() + 6, after.size());
  EXPECT_EQ("0 2 1 inside\n0 11 1 inside\n0 14 1 inside\n", XlrdNotes(ours));
}

TEST(DrawingRangeOps, InsertedCopiesReportTheObjectsOfTheRangeAndTheirCopies) {
  TRangeOpsBook book;
  TSheet& sheet = book.Book.Sheet(0);
  TExcelObjectList report(true);
  TSheetInfo info = CreateSheetInfo(0, false, &sheet, &sheet, book.Book.Globals.get(), book.Book.Globals.get(), 0, 0);
  info.ObjectsReport = &report;
  // Rows 1-3 copied twice at row 10, with the copy mode that takes the
  // kind-3 rectangle too.
  sheet.InsertAndCopyRange(kRows1To3, 10, 0, 2, 0, 2, 4, info);
  ASSERT_EQ(3, report.Count());
  const std::vector<TIdAndShapeId> items = {report.GetItem(0), report.GetItem(1), report.GetItem(2)};
  const std::vector<TIdAndShapeId> expected = {{2, kSized}, {3, kKept}, {4, kFixed}};
  EXPECT_EQ(expected, items);
  ASSERT_EQ(1u, report.GetCopies().size());
  EXPECT_EQ(1, report.GetCurrentCopy());
  const std::vector<std::vector<int64_t>> copies = {report.GetCopies()[0], report.GetCurrentCopyIds()};
  TSheetDrawingObjects objects = DrawingOf(sheet).Objects();
  for (size_t k = 0; k < 2; ++k) {
    const std::vector<int64_t>& copy = copies[k];
    ASSERT_EQ(3u, copy.size());
    for (size_t i = 0; i < 3; ++i) {
      const int32_t index = objects.FindObjectByShapeId(copy[i]);
      ASSERT_GE(index, 0);
      const TEscherImageAnchorRecord& made = AnchorOf(sheet, index);
      const TEscherImageAnchorRecord& from = AnchorOf(sheet, expected[i].ObjectNumber - 1);
      EXPECT_EQ(from.Row1 + 9 + 3 * static_cast<int32_t>(k), made.Row1);
      EXPECT_EQ(from.Col1, made.Col1);
    }
  }
}

TEST(DrawingRangeOps, CopiesOfAShiftedSourceMoveFromWhereItWentAndCopyModesTwoAndThreeCopyNothing) {
  for (const int32_t copyMode : {0, 2, 3}) {
    SCOPED_TRACE(copyMode);
    TRangeOpsBook book;
    TSheet& sheet = book.Book.Sheet(0);
    const int32_t before = DrawingOf(sheet).ObjectCount();
    // Rows 20 and 21 copied twice at row 2: "Low" is pushed to rows 24-25
    // and its copies land at rows 2-3 and 4-5.
    book.Book.InsertAndCopyRange(0, TXlsCellRange::Create(20, 0, 21, 255), 2, 0, 2, 0, 2, copyMode, false);
    TEscherImageAnchorRecord& low = AnchorOf(sheet, 4);
    EXPECT_EQ(24, low.Row1);
    EXPECT_EQ(25, low.Row2);
    const int32_t copies = copyMode == 0 ? 2 : 0;
    ASSERT_EQ(before + copies, DrawingOf(sheet).ObjectCount());
    for (int32_t k = 0; k < copies; ++k) {
      const TEscherImageAnchorRecord& made = AnchorOf(sheet, before + k);
      EXPECT_EQ(2 + 2 * k, made.Row1);
      EXPECT_EQ(3 + 2 * k, made.Row2);
      EXPECT_EQ(low.Dy1, made.Dy1);
      EXPECT_EQ(low.Dx2, made.Dx2);
    }
  }
}

TEST(DrawingRangeOps, DeletedRowsTakeTheirObjectsAndPartlyCoveredOnesShrink) {
  TempFolder folder;
  const fs::path source = DataPath("drawingrecords", "rangeops.xls");
  const std::vector<TWalkedShape> before = AnchoredShapes(source, 0);
  TRangeOpsBook book;
  book.Book.DeleteRange(0, TXlsCellRange::Create(20, 0, 21, 255), false, 2);
  // Row 2 holds the comment's cell and a middle row of the rectangles.
  book.Book.DeleteRange(0, TXlsCellRange::Create(2, 0, 2, 255), false, 2);
  const fs::path ours = SaveTo(book, folder, "deleted.xls");
  const std::vector<TWalkedShape> after = AnchoredShapes(ours, 0);
  EXPECT_EQ(nullptr, FindShape(after, kLow));
  // Kind 0 shrinks by the deleted row; kind 2 keeps its top row and its
  // height; kind 3 stays where it was on the page.
  TAnchor sized = FindShape(before, kSized)->Anchor;
  sized[7] -= 1;
  ASSERT_NE(nullptr, FindShape(after, kSized));
  EXPECT_EQ(sized, FindShape(after, kSized)->Anchor);
  TAnchor kept = FindShape(before, kKept)->Anchor;
  kept[0] = 2;
  EXPECT_EQ(kept, FindShape(after, kKept)->Anchor);
  EXPECT_EQ(FindShape(before, kFixed)->Anchor, FindShape(after, kFixed)->Anchor);
  EXPECT_EQ(FindShape(before, kCheck)->Anchor, FindShape(after, kCheck)->Anchor);
  // The comment went with its cell.
  EXPECT_EQ(before.size() - 2, after.size());
  EXPECT_EQ("", XlrdNotes(ours));
}

TEST(DrawingRangeOps, MovedBlockTakesItsObjectsAndDeletesThoseItLandsOn) {
  TempFolder folder;
  const fs::path source = DataPath("drawingrecords", "rangeops.xls");
  const std::vector<TWalkedShape> before = AnchoredShapes(source, 0);
  TRangeOpsBook book;
  // Rows 1-3 of columns 0-5 go to row 20: "Low" lies inside the
  // destination and goes; "Fixed" (columns 7-8) stays.
  book.Book.MoveRange(0, TXlsCellRange::Create(1, 0, 3, 5), 20, 0);
  const fs::path ours = SaveTo(book, folder, "moved.xls");
  const std::vector<TWalkedShape> after = AnchoredShapes(ours, 0);
  EXPECT_EQ(nullptr, FindShape(after, kLow));
  EXPECT_EQ(Moved(FindShape(before, kSized)->Anchor, 19), FindShape(after, kSized)->Anchor);
  TAnchor kept = FindShape(before, kKept)->Anchor;
  kept[0] = 2;
  EXPECT_EQ(Moved(kept, 19), FindShape(after, kKept)->Anchor);
  EXPECT_EQ(FindShape(before, kFixed)->Anchor, FindShape(after, kFixed)->Anchor);
  EXPECT_EQ("0 21 1 inside\n", XlrdNotes(ours));

  // Clearing the block at its new place deletes the two rectangles; the
  // kind-3 check box of a cleared block would stay.
  book.Book.DeleteRange(0, TXlsCellRange::Create(20, 0, 31, 5), true, 0);
  const std::vector<TWalkedShape> cleared = AnchoredShapes(SaveTo(book, folder, "cleared.xls"), 0);
  EXPECT_EQ(nullptr, FindShape(cleared, kSized));
  EXPECT_EQ(nullptr, FindShape(cleared, kKept));
  EXPECT_NE(nullptr, FindShape(cleared, kCheck));
  EXPECT_NE(nullptr, FindShape(cleared, kFixed));
}

TEST(DrawingRangeOps, RowsInsertedOnAnotherSheetLeaveTheAnchorsAndMoveTheLinkedCell) {
  TempFolder folder;
  const fs::path source = DataPath("drawingrecords", "rangeops.xls");
  EXPECT_NE(std::string::npos, Walk(source, "obj_walker.py").find("ref 14 Sheet2!$C$1\n"));
  TRangeOpsBook book;
  book.Book.InsertAndCopyRange(1, TXlsCellRange::Create(0, 0, 0, 255), 0, 0, 3, 0, 2, 2, false);
  const fs::path ours = SaveTo(book, folder, "inserted.xls");
  std::vector<TWalkedShape> expected = AnchoredShapes(source, 0);
  expected[2].Anchor[0] = 2;
  const std::vector<TWalkedShape> after = AnchoredShapes(ours, 0);
  ASSERT_EQ(expected.size(), after.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(expected[i].Anchor, after[i].Anchor) << i;
  const std::string objs = Walk(ours, "obj_walker.py");
  EXPECT_NE(std::string::npos, objs.find("ref 14 Sheet2!$C$4\n")) << objs;
  EXPECT_EQ(std::string::npos, objs.find("Sheet2!$C$1")) << objs;
}

// drawings.xls: comments (kind 2) on A1 and C5, pictures and plain shapes of
// kind 3, a group and a connector of kind 0.
TEST(DrawingRangeOps, RowsInsertedAtTheTopMoveMovingObjectsAndCommentsByThree) {
  TempFolder folder;
  const fs::path source = DataPath("drawingrecords", "drawings.xls");
  TXlsTestBook book(plat::ReadFileBytes(source));
  book.Book.InsertAndCopyRange(0, TXlsCellRange::Create(0, 0, 0, 255), 0, 0, 3, 0, 2, 2, false);
  const fs::path ours = SaveTo(book, folder, "top.xls");
  const std::vector<TWalkedShape> before = AnchoredShapes(source, 0), after = AnchoredShapes(ours, 0);
  ASSERT_EQ(before.size(), after.size());
  int32_t moving = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].ShapeId);
    EXPECT_EQ(before[i].ShapeId, after[i].ShapeId);
    const bool moves = (before[i].Anchor[0] & 3) != 3;
    moving += moves ? 1 : 0;
    EXPECT_EQ(moves ? Moved(before[i].Anchor, 3) : before[i].Anchor, after[i].Anchor);
  }
  EXPECT_EQ(4, moving);
  std::string expected;
  std::istringstream lines(XlrdNotes(source));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    int32_t sheet = 0, row = 0, col = 0;
    f >> sheet >> row >> col;
    std::string text;
    std::getline(f, text);
    expected += std::to_string(sheet) + " " + std::to_string(sheet == 0 ? row + 3 : row) + " " +
                std::to_string(col) + text + "\n";
  }
  EXPECT_EQ(expected, XlrdNotes(ours));
}

// The md5s of the pictures of the store, as the walker computes them from
// their bytes.
std::set<std::string> PictureMd5s(const fs::path& xls) {
  std::set<std::string> out;
  std::istringstream lines(Walk(xls, "escher_walker.py", "--full"));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t md5 = line.find("md5=");
    if (md5 != std::string::npos) out.insert(line.substr(md5 + 4, 32));
  }
  return out;
}

// Into a sheet with a drawing, and into a new sheet that has none yet.
TEST(DrawingRangeOps, ObjectsCopiedIntoAnotherWorkbookKeepTheirPictures) {
  for (const bool newSheet : {false, true}) {
    SCOPED_TRACE(newSheet);
    TempFolder folder;
    const fs::path source = DataPath("drawingrecords", "drawings.xls");
    const fs::path target = DataPath("drawingrecords", "controls.xls");
    TXlsTestBook from(plat::ReadFileBytes(source));
    TXlsTestBook to(plat::ReadFileBytes(target));
    if (newSheet) to.Book.InsertSheets(-1, nullptr, 1, 1);
    const int32_t toIndex = newSheet ? 1 : 0;
    TSheet& fromSheet = from.Book.Sheet(0);
    TSheet& toSheet = to.Book.Sheet(toIndex);
    TSheetInfo info = CreateSheetInfo(toIndex, false, &toSheet, &fromSheet, to.Book.Globals.get(),
                                      from.Book.Globals.get(), toIndex, 0);
    // Rows 0-9 of the source (its three pictures and the rectangle with
    // text, all kind 3, and the two comments) go to row 40: forced, so that
    // kind 3 goes too; the comments are the notes' to copy.
    toSheet.CopyObjectsFromOtherSheet(fromSheet, TXlsCellRange::Create(0, 0, 9, 255), 40, 0, info, true);
    const fs::path ours = SaveTo(to, folder, "into.xls");

    const std::set<std::string> pictures = PictureMd5s(source);
    ASSERT_EQ(2u, pictures.size());
    const std::set<std::string> made = PictureMd5s(ours);
    for (const std::string& md5 : pictures) EXPECT_TRUE(made.count(md5)) << md5;

    const std::vector<TWalkedShape> sourceShapes = AnchoredShapes(source, 0);
    const std::vector<TWalkedShape> before = newSheet ? std::vector<TWalkedShape>() : AnchoredShapes(target, 0);
    std::vector<TWalkedShape> after = AnchoredShapes(ours, toIndex);
    // The new sheet's columns and rows have other sizes than the source's:
    // the copies keep their size, so only their first corners are the
    // source's.
    auto corner = [&](TAnchor a) {
      if (newSheet) std::fill(a.begin() + 5, a.end(), 0);
      return a;
    };
    for (TWalkedShape& s : after) s.Anchor = corner(s.Anchor);
    std::multiset<TAnchor> expected;
    for (const TWalkedShape& s : sourceShapes)
      if (s.Anchor[7] <= 9 && s.Anchor[0] != 2) expected.insert(corner(Moved(s.Anchor, 40)));
    EXPECT_EQ(5u, expected.size());
    ASSERT_EQ(before.size() + expected.size(), after.size());
    std::multiset<TAnchor> added;
    std::set<int64_t> ids;
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_TRUE(ids.insert(after[i].ShapeId).second);
      if (i < before.size())
        EXPECT_EQ(before[i].Anchor, after[i].Anchor);
      else
        added.insert(after[i].Anchor);
    }
    EXPECT_EQ(expected, added);
    // xlrd reads the file, the target's notes as they were.
    EXPECT_EQ(XlrdNotes(target), XlrdNotes(ours));
  }
}

TEST(DrawingRangeOps, ObjectsThatKeepTheirSizeGoBackToItWhenRowsChangeHeight) {
  TRangeOpsBook book;
  TSheet& sheet = book.Book.Sheet(0);
  const int32_t sizedRow2 = AnchorOf(sheet, 1).Row2, sizedDy2 = AnchorOf(sheet, 1).Dy2;
  TEscherImageAnchorRecord& kept = AnchorOf(sheet, 2);
  ASSERT_EQ(1, kept.Row1);
  ASSERT_EQ(64, kept.Dy1);
  ASSERT_EQ(3, kept.Row2);
  ASSERT_EQ(191, kept.Dy2);
  const int32_t height = sheet.GetRowHeight(2, true);
  sheet.SetRowHeight(2, 2 * height);
  sheet.RestoreObjectCoords();
  // The same height from row 1 at 64/255: the rest of row 1, then 2 - 64/255
  // rows of row 2 (twice as high), which is 223/255 of it.
  EXPECT_EQ(1, kept.Row1);
  EXPECT_EQ(64, kept.Dy1);
  EXPECT_EQ(2, kept.Row2);
  EXPECT_EQ(223, kept.Dy2);
  // Kind 0 sizes with its cells.
  EXPECT_EQ(sizedRow2, AnchorOf(sheet, 1).Row2);
  EXPECT_EQ(sizedDy2, AnchorOf(sheet, 1).Dy2);
}

// A file whose first option button is checked while the group's cell says 2:
// opened by the workbook object, the second one is checked.
TEST(DrawingRangeOps, OptionButtonsOfAnOpenedFileShowWhatTheirCellHolds) {
  TempFolder folder;
  const fs::path xls = folder.File("buttons.xls");
  {
    TDzvSpreadsheet book;
    book.NewFile(1);
    TSheet& sheet = book.Model().Sheet(0);
    auto& drawing = dynamic_cast<TEscherDrawing&>(*sheet.Drawing);
    const TSheetAnchorSizes sizes(sheet);
    TEscherClientDataRecord* data = nullptr;
    for (int32_t i = 0; i < 3; ++i)
      drawing.AddRadioButton(TClientAnchor::CreateChecked(0, 2 * i, 0, 0, 0, 2 * i + 1, 0, 2, 0),
                             TRichString(u"Option"), data, nullptr, u"Option " + plat::IntToStr(i + 1), nullptr, &sizes,
                             &book, i == 0 ? 1 : 0);
    drawing.Objects().SetLinkedCell(0, u"", &book, TCellAddress::Create(2, 5));  // E2
    book.SetCellNumber(2, 5, 2, 0);
    book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  }
  TDzvSpreadsheet reloaded;
  reloaded.OpenFile(plat::FromUtf8(xls.string()));
  TSheetDrawingObjects objects = DrawingOf(reloaded.Model().Sheet(0)).Objects();
  EXPECT_FALSE(objects.IsRadioButtonChecked(0, u""));
  EXPECT_TRUE(objects.IsRadioButtonChecked(1, u""));
  EXPECT_FALSE(objects.IsRadioButtonChecked(2, u""));
}

}  // namespace
}  // namespace dzv
