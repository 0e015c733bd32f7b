// What the workbook sees of loaded sheet drawings: pictures with their bytes,
// types, anchors and names; objects, their descriptions and drawing order;
// cleared pictures; header pictures by name; object texts; control values.
// Checked against the source pictures, openpyxl, the drawing walker, the
// property table lister, xlrd and python3-pil.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/containers/Rc4.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv::drawing_test {
namespace {

using namespace biff8test;

// Exercises TSheetDrawingObjects, the per-sheet object list a TEscherDrawing hands out through
// Objects(), on two sample workbooks and on drawings built in memory with TMemoryDrawing. Most
// tests load a workbook with TXlsTestBook, read or change objects through the list, save into the
// shared Temp folder and load the save again. The helpers below turn the text printed by outside
// tools into strings shaped like the engine's own answers, so both sides compare as plain text.
// Each test saves under its own file name in Temp, so no test reads another's output.
const fs::path kDrawings = DataPath("drawingrecords", "drawings.xls");
const fs::path kControls = DataPath("drawingrecords", "controls.xls");
// One temporary folder for the whole file; Temp.File gives each test's saved workbook its path
// inside it.
const TempFolder Temp;

// Opens in binary mode and truncates any earlier content, so the outside tools read exactly the
// saved bytes.
void WriteFile(const fs::path& file, const plat::TBytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The digest is 16 bytes, printed as 32 hex digits; pictures are compared by these strings so a
// mismatch shows as readable text.
std::string Md5Hex(const plat::TBytes& bytes) {
  const auto digest = TMd5Stream::Digest(bytes);
  return escher_test::Hex(digest.data(), 16);
}

// The sheet's drawing must be a TEscherDrawing; the list it returns is what the tests read and
// change before saving.
TSheetDrawingObjects ObjectsOf(TWorkbook& book, int32_t sheet) {
  auto* drawing = dynamic_cast<TEscherDrawing*>(book.Sheet(sheet).Drawing.get());
  EXPECT_NE(nullptr, drawing);
  return drawing->Objects();
}

// The property tables of a drawing in tree order.
void CollectTables(const TEscherRecord* record, std::vector<const TEscherOPTRecord*>& out) {
  // A record is added before its contained records are walked, so parents come before their
  // contents and siblings keep their stored order.
  if (const auto* opt = dynamic_cast<const TEscherOPTRecord*>(record)) out.push_back(opt);
  if (const auto* c = dynamic_cast<const TEscherContainerRecord*>(record))
    for (int32_t i = 0; i < c->ContainedRecords.Count(); ++i) CollectTables(c->ContainedRecords[i], out);
}

// The shape name (property 0x0380) of each table the lister prints, in file
// order: the table's fixed part, then the complex data in property order.
std::vector<std::string> ListedShapeNames(const fs::path& file) {
  std::string out;
  // The lister prints one line per table with three fields: the header word in hex, the table
  // bytes in hex, and a third field that is read but not used here.
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "opt_tables.py")) + " " +
                              Quote(file),
                          out));
  std::vector<std::string> names;
  std::istringstream lines(out);
  std::string pre, data, sorted;
  while (lines >> pre >> data >> sorted) {
    // Byte i of the table is the i-th pair of hex digits in the data field.
    auto byte = [&](size_t i) { return static_cast<uint32_t>(std::stoul(data.substr(2 * i, 2), nullptr, 16)); };
    // The header's bits above the low four hold the property count; a header of 0x63 gives 6
    // properties, a fixed part of 6 * 6 = 36 bytes, and complex data starting at byte 36.
    const uint32_t count = static_cast<uint32_t>(std::stoul(pre, nullptr, 16)) >> 4;
    size_t complex = 6 * count;
    std::string name;
    for (uint32_t p = 0; p < count; ++p) {
      // Each fixed entry is 6 bytes: a 16-bit id and a 32-bit operand, both little-endian.
      const uint32_t id = byte(6 * p) | byte(6 * p + 1) << 8;
      const uint32_t op = byte(6 * p + 2) | byte(6 * p + 3) << 8 | byte(6 * p + 4) << 16 | byte(6 * p + 5) << 24;
      // Only ids with bit 0x8000 own complex data, and for them the operand is that data's length,
      // so skipping the others keeps the complex offset in step.
      if ((id & 0x8000) == 0) continue;
      // The name is UTF-16 little-endian: each byte pair is one unit, zero units such as the
      // terminator are dropped, and a trailing odd byte is never read.
      if ((id & 0x3FFF) == 0x0380)
        for (size_t c = 0; c + 1 < op; c += 2)
          if (uint32_t ch = byte(complex + c) | byte(complex + c + 1) << 8; ch != 0) name += static_cast<char>(ch);
      complex += op;
    }
    // A table without a name still adds an empty entry, so entry k is always the k-th table the
    // lister printed.
    names.push_back(name);
  }
  return names;
}

// Each sheet's anchors ("FLAGS,COL1,DX1,ROW1,DY1,COL2,DX2,ROW2,DY2") and
// top-level shape ids in the walker's order.
struct TWalked {
  // The sheet's anchor texts in walker order, in the format AnchorText builds.
  std::vector<std::string> Anchors;
  // Shape ids taken from the lines that start with "3 f00a", in walker order.
  std::vector<int64_t> ShapeIds;
};
std::map<int32_t, TWalked> WalkSheets(const fs::path& file) {
  std::map<int32_t, TWalked> out;
  std::istringstream lines(Walker("", file));
  std::string line;
  int32_t sheet = -1;
  while (std::getline(lines, line)) {
    // A "sheet N" line starts collecting for sheet N.
    if (line.rfind("sheet ", 0) == 0) sheet = std::stoi(line.substr(6));
    // A "group" line stops collecting until the next "sheet" line, so nothing after it counts for
    // the sheet before.
    if (line == "group") sheet = -1;
    if (sheet < 0) continue;
    // Everything after "anchor=" up to the end of the line is the anchor text.
    if (size_t at = line.find("anchor="); at != std::string::npos) out[sheet].Anchors.push_back(line.substr(at + 7));
    // Only lines beginning "3 f00a" give shape ids; an id on any other line, even of the same
    // sheet, is skipped.
    if (size_t at = line.find("spid="); at != std::string::npos && line.rfind("3 f00a", 0) == 0)
      out[sheet].ShapeIds.push_back(std::stoll(line.substr(at + 5)));
  }
  return out;
}

// Joins the nine fields with commas, flags first, in the walker's order; flags 3, column 2 offset
// 46, row 5 offset 57 and so on read "3,2,46,5,57,...".
std::string AnchorText(const TClientAnchor& a) {
  return std::to_string(a.AnchorFlags) + "," + std::to_string(a.Col1) + "," + std::to_string(a.Dx1) + "," +
         std::to_string(a.Row1) + "," + std::to_string(a.Dy1) + "," + std::to_string(a.Col2) + "," +
         std::to_string(a.Dx2) + "," + std::to_string(a.Row2) + "," + std::to_string(a.Dy2);
}

// The pictures of a workbook as it was read and as we saved it: counts,
// bytes, types, anchors and names.
TEST(DrawingObjects, PicturesOfTheSourceAndOfOurSaveAreTheOnesThatWentIn) {
  // Hashes of the files the pictures were made from; each loaded picture must hash to one of
  // these.
  const std::string png = Md5Hex(plat::ReadFileBytes(DataPath("drawingrecords", "picture.png")));
  const std::string jpeg = Md5Hex(plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg")));
  // openpyxl's cells of LibreOffice's .xlsx of the same source (rows and
  // columns from 0): from row, from column, to row, to column.
  std::string openpyxl;
  // The script prints "sheet fromRow fromCol toRow toCol" per picture, the line format the loop
  // below builds in cells.
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
                          "for i, s in enumerate(openpyxl.load_workbook(sys.argv[1]).worksheets):\n"
                          "  for im in s._images:\n"
                          "    f, t = im.anchor._from, im.anchor.to\n"
                          "    print(i, f.row, f.col, t.row, t.col)\" " +
                              Quote(DataPath("drawingrecords", "drawings.xlsx")),
                          openpyxl));
  // Saved once before the loop so the same checks run on the source and on our save.
  const fs::path ours = Temp.File("drawing_objects_pictures.xls");
  {
    TXlsTestBook book(plat::ReadFileBytes(kDrawings));
    WriteFile(ours, book.Save());
  }
  // Listed from the source only, so our save must keep the property tables in the same order for
  // these indices to hold for both files.
  const std::vector<std::string> listedNames = ListedShapeNames(kDrawings);
  for (const fs::path& file : {kDrawings, ours}) {
    SCOPED_TRACE(file.string());
    TXlsTestBook book(plat::ReadFileBytes(file));
    const auto walked = WalkSheets(file);
    const struct {
      int32_t Count;
      std::vector<int32_t> Types;
      std::vector<std::string> Md5;
    } expected[] = {{3, {3, 3, 2}, {png, png, jpeg}}, {1, {3}, {png}}};
    std::string cells;
    // The lister numbers tables across all sheets, so this counts the tables of earlier sheets to
    // offset this sheet's positions.
    size_t tablesBefore = 0;
    for (int32_t s = 0; s < 2; ++s) {
      TSheetDrawingObjects objects = ObjectsOf(book.Book, s);
      ASSERT_EQ(expected[s].Count, objects.ImageCount());
      std::vector<const TEscherOPTRecord*> tables;
      CollectTables(static_cast<TEscherDrawing&>(*book.Book.Sheet(s).Drawing).Stream().Root(), tables);
      for (int32_t i = 0; i < objects.ImageCount(); ++i) {
        plat::TMemoryStream bytes;
        // GetImage returns the picture's type and writes its bytes into the stream.
        EXPECT_EQ(expected[s].Types[i], objects.GetImage(i, u"", bytes));
        EXPECT_EQ(expected[s].Md5[i], Md5Hex(bytes.Bytes()));
        const std::unique_ptr<TImageProperties> p = objects.GetImageProperties(&book.Api, i);
        // The walker lists the anchors of the top-level shapes in drawing
        // order; the picture's object index picks its one.
        const int32_t object = objects.ImageToObjectIndex(i);
        ASSERT_GE(object, 0);
        // The picture-to-object and object-to-picture maps must be inverses for each picture.
        EXPECT_EQ(i, objects.ObjectToImageIndex(object));
        EXPECT_EQ(walked.at(s).Anchors.at(static_cast<size_t>(object)), AnchorText(p->Anchor));
        cells += std::to_string(s) + " " + std::to_string(p->Anchor.Row1) + " " + std::to_string(p->Anchor.Col1) +
                 " " + std::to_string(p->Anchor.Row2) + " " + std::to_string(p->Anchor.Col2) + "\n";
        // The picture's table is found by pointer; its position plus the earlier sheets' tables
        // picks the lister's name for it.
        const auto at = std::find(tables.begin(), tables.end(), objects.GetImageOPT(i)) - tables.begin();
        EXPECT_EQ(listedNames.at(tablesBefore + static_cast<size_t>(at)), plat::ToUtf8(p->ShapeName));
        EXPECT_EQ(p->ShapeName, objects.GetImageName(i));
        EXPECT_FALSE(p->ShapeName.empty());
      }
      // Every table of the sheet counts here, not only those of pictures, since the lister prints
      // each one.
      tablesBefore += tables.size();
    }
    // openpyxl's pictures must come in the same order as ours: sheet by sheet, then by picture
    // index.
    EXPECT_EQ(openpyxl, cells);
  }
}

TEST(DrawingObjects, AGroupAConnectorAndACommentAsTheirShapePropertiesTellThem) {
  TXlsTestBook book(plat::ReadFileBytes(kDrawings));
  TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
  // Nine top-level objects; the group's members are not counted.
  ASSERT_EQ(9, objects.ObjectCount());
  // The group is the eighth object; its members come after its own shape.
  const int32_t group = objects.FindObjectByShapeId(1032);
  // Object indices count from 0 while paths count from 1: index 7 is path "\8".
  ASSERT_EQ(7, group);
  // An unknown shape id gives -2.
  EXPECT_EQ(-2, objects.FindObjectByShapeId(4321));
  TShapePropertiesRef g = objects.GetObjectProperties(&book.Api, group, u"", false);
  EXPECT_EQ(u"\\8", g->ObjectPath);
  EXPECT_EQ(1032, g->ShapeId);
  EXPECT_EQ(0, g->ObjectType);
  ASSERT_EQ(2, g->GetChildCount());
  EXPECT_EQ(u"\\8\\1", g->Children[0]->ObjectPath);
  EXPECT_EQ(u"\\8\\2", g->Children[1]->ObjectPath);
  EXPECT_EQ(1033, g->Children[0]->ShapeId);
  // By a member's shape id: its whole top-level object.
  TShapePropertiesRef byId = objects.GetObjectPropertiesByShapeId(&book.Api, false, 1034);
  ASSERT_NE(nullptr, byId);
  EXPECT_EQ(u"\\8", byId->ObjectPath);
  EXPECT_EQ(2, byId->GetChildCount());
  EXPECT_EQ(nullptr, objects.GetObjectPropertiesByShapeId(&book.Api, false, 4321));
  EXPECT_EQ(1034, g->Children[1]->ShapeId);
  EXPECT_TRUE(g->Children[1]->ChildAnchor.IsNotNull());
  // A member by path: the group's anchor with the member's place inside.
  const TClientAnchor member = objects.GetObjectAnchor(0, u"\\8\\2");
  EXPECT_EQ(AnchorText(objects.GetObjectAnchor(group, u"")), AnchorText(member));
  // The child anchor is a share of the group, so a Dx1 above 0.5 puts the member's left edge in
  // the group's right half.
  EXPECT_GT(member.ChildAnchor.Dx1, 0.5);
  EXPECT_EQ(objects.GetObjectName(group), objects.FindObjectOPT(0, u"\\8")->GetShapeName());
  // A path past the group's two members fails with message 58.
  EXPECT_EQ(dzv::testing::XlsMessageOf([&] { objects.GetObjectAnchor(0, u"\\8\\3"); }), 58);
  // Without the geometry flag an empty option list, with it the table's.
  EXPECT_TRUE(g->Children[0]->ShapeOptions->GetKeys().empty());
  EXPECT_EQ(nullptr, g->Children[0]->ShapeGeom);
  // With the geometry flag set, the member's options are read from its property table.
  const TShapePropertiesRef withGeometry = objects.GetObjectProperties(&book.Api, group, u"", true);
  EXPECT_FALSE(withGeometry->Children[0]->ShapeOptions->GetKeys().empty());

  // The comment box: object type 25 and internal; the rectangle is not.
  TShapePropertiesRef comment = objects.GetObjectProperties(&book.Api, 0, u"", false);
  EXPECT_EQ(25, comment->ObjectType);
  EXPECT_TRUE(comment->IsInternal);
  EXPECT_EQ(u"Shown note", comment->Text.GetPlainText());
  // Object 5 is the rectangle with text that later tests use again.
  TShapePropertiesRef rectangle = objects.GetObjectProperties(&book.Api, 5, u"", false);
  EXPECT_FALSE(rectangle->IsInternal);
  EXPECT_EQ(1, rectangle->ShapeType);
  EXPECT_FALSE(rectangle->Text.IsEmpty());
  EXPECT_TRUE(rectangle->Print);
  // The first object's container has the path "\1".
  EXPECT_EQ(u"\\1", GetObjectPath(objects.GetObjectContainer(0)));
}

// A photo's orientation turns its shape: rotation 90 without flips for a
// photo turned right, 270 with a vertical flip for one also mirrored; the
// picture's own flips reverse the orientation's.
TEST(DrawingObjects, JpegOrientationTurnsThePictureShape) {
  // One case: the orientation value, the picture's own flips, and the rotation and flip bits
  // expected after the call.
  struct Case {
    int32_t orientation;
    bool ownFlipH, ownFlipV;
    double rotation;
    uint32_t flips;
  };
  // Third case traced: orientation 4 alone adds the vertical flip; the picture's own horizontal
  // and vertical flips toggle that, leaving only the horizontal flip, with rotation 270.
  const Case cases[] = {
      {5, false, false, 90, 0},
      {4, false, false, 270, TEscherSpRecord::kFlipV},
      {4, true, true, 270, TEscherSpRecord::kFlipH},
      {1, false, true, 0, TEscherSpRecord::kFlipH | TEscherSpRecord::kFlipV},
      {2, false, false, 180, 0},
  };
  for (const Case& c : cases) {
    TMemoryDrawing d;
    TEscherSpContainerRecord* sp = d.AddShape(Anchor(2, 1, 0, 1, 0, 3, 0, 4, 0));
    // A new empty property table, so the rotation read afterwards comes only from the call.
    auto* options = static_cast<TEscherOPTRecord*>(
        sp->ContainedRecords.Add(std::make_unique<TEscherOPTRecord>(&d.GroupCache, &d.Cache, sp)));
    // The fresh shape's flags, so each case compares only the bits the call adds.
    const uint32_t before = sp->Sp->GetFlags();
    ApplyJpegOrientation(c.orientation, c.ownFlipH, c.ownFlipV, *sp->Sp, *options);
    EXPECT_EQ(options->GetRotation(), c.rotation) << c.orientation;
    EXPECT_EQ(sp->Sp->GetFlags(), before | c.flips) << c.orientation;
  }
  // Orientation 0 leaves the shape's own rotation and flips.
  TMemoryDrawing d;
  TEscherSpContainerRecord* sp = d.AddShape(Anchor(2, 1, 0, 1, 0, 3, 0, 4, 0));
  auto* options = static_cast<TEscherOPTRecord*>(
      sp->ContainedRecords.Add(std::make_unique<TEscherOPTRecord>(&d.GroupCache, &d.Cache, sp)));
  // Property 0x0004 holds the rotation; 45 whole degrees here, which GetRotation reads back as 45.
  options->SetFixed(0x0004, 45, 0);
  // A flip the shape already has, so the check also covers flips kept as they were.
  sp->Sp->SetFlags(sp->Sp->GetFlags() | TEscherSpRecord::kFlipH);
  const uint32_t flags = sp->Sp->GetFlags();
  ApplyJpegOrientation(0, false, false, *sp->Sp, *options);
  EXPECT_EQ(options->GetRotation(), 45);
  EXPECT_EQ(sp->Sp->GetFlags(), flags);
}

TEST(DrawingObjects, AConnectorReportsItsShapesUntilOneGoes) {
  TMemoryDrawing d;
  // Each shape gets an empty property table for GetShapeProperties to read.
  auto shape = [&](const TClientAnchor& anchor) {
    TEscherSpContainerRecord* sp = d.AddShape(anchor);
    sp->ContainedRecords.Add(std::make_unique<TEscherOPTRecord>(&d.GroupCache, &d.Cache, sp));
    return sp;
  };
  // The line is the third shape added, hence its path "\3" below.
  TEscherSpContainerRecord* start = shape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0));
  TEscherSpContainerRecord* end = shape(Anchor(2, 5, 0, 5, 0, 6, 0, 6, 0));
  TEscherSpContainerRecord* line = shape(Anchor(2, 2, 0, 2, 0, 5, 0, 5, 0));
  // The rule joins the line to the start and end shapes through the drawing's solver container.
  d.Solver->ContainedRecords.Add(TEscherConnectorRuleRecord::CreateNew(
      d.Solver, false, 3, 1, line->Sp->GetShapeId(), end->Sp->GetShapeId(), start->Sp->GetShapeId()));
  d.Solver->FixPointers();
  TSheetDrawingObjects objects(d.Cache);
  TShapePropertiesRef p = objects.GetShapeProperties(nullptr, line, true, u"\\3");
  EXPECT_EQ(start->Sp->GetShapeId() + 1, p->StartConnection.ShapeIdPlusOne);
  // Connection sites come back one higher, so 0 means no connection: start site plus one is 2, end
  // site plus one is 4.
  EXPECT_EQ(2, p->StartConnection.SitePlusOne);
  EXPECT_EQ(end->Sp->GetShapeId() + 1, p->EndConnection.ShapeIdPlusOne);
  EXPECT_EQ(4, p->EndConnection.SitePlusOne);
  // Without the geometry flag no connections.
  EXPECT_TRUE(objects.GetShapeProperties(nullptr, line, false, u"\\3")->StartConnection.IsEmpty());
  // Deleting the end shape leaves two objects and makes the line the second, path "\2".
  objects.DeleteObject(objects.FindObjectByShapeId(end->Sp->GetShapeId()));
  ASSERT_EQ(2, objects.ObjectCount());
  p = objects.GetShapeProperties(nullptr, line, true, u"\\2");
  EXPECT_EQ(start->Sp->GetShapeId() + 1, p->StartConnection.ShapeIdPlusOne);
  // Only the end connection goes; the start one stays.
  EXPECT_TRUE(p->EndConnection.IsEmpty());
}

TEST(DrawingObjects, DrawingOrderChangesMoveTheContainersInTheSavedStream) {
  const fs::path unchanged = Temp.File("drawing_objects_order_same.xls");
  const fs::path swapped = Temp.File("drawing_objects_order_swapped.xls");
  // A save with no change, which the saves after no-op moves must match byte for byte.
  plat::TBytes plain;
  {
    TXlsTestBook book(plat::ReadFileBytes(kDrawings));
    plain = book.Save();
  }
  {
    TXlsTestBook book(plat::ReadFileBytes(kDrawings));
    TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
    // The last object is already at the front and the first already at the back, so neither call
    // moves anything.
    objects.BringToFront(objects.ObjectCount() - 1);
    objects.SendToBack(0);
    objects.SwapObjects(0, objects.ObjectCount());  // outside: nothing
    WriteFile(unchanged, book.Save());
  }
  EXPECT_EQ(plain, plat::ReadFileBytes(unchanged));
  {
    TXlsTestBook book(plat::ReadFileBytes(kDrawings));
    TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
    objects.SwapObjects(1, 2);
    // Before the swap objects 1 and 2 have shape ids 1026 and 1027.
    EXPECT_EQ(1027, objects.GetObjectShapeId(1));
    EXPECT_EQ(1026, objects.GetObjectShapeId(2));
    WriteFile(swapped, book.Save());
  }
  std::vector<int64_t> before = WalkSheets(kDrawings).at(0).ShapeIds;
  const std::vector<int64_t> after = WalkSheets(swapped).at(0).ShapeIds;
  // The walker's list starts with the patriarch's own shape.
  std::swap(before[2], before[3]);
  // Objects 1 and 2 are entries 2 and 3 of the walker's list, so swapping those in the source list
  // must give the saved list.
  EXPECT_EQ(before, after);

  // Bringing the first object to the front walks it past every other.
  TXlsTestBook book(plat::ReadFileBytes(kDrawings));
  TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
  // Object 0, shape id 1025, moves to index 8, the last of nine, and every other object moves down
  // one, so 1026 becomes object 0.
  objects.BringToFront(0);
  EXPECT_EQ(1025, objects.GetObjectShapeId(8));
  EXPECT_EQ(1026, objects.GetObjectShapeId(0));
  // One step backward puts it at index 7.
  objects.SendBackward(8);
  EXPECT_EQ(1025, objects.GetObjectShapeId(7));
}

TEST(DrawingObjects, AClearedPictureIsOneWhitePixelAndTheOldPictureLosesAReference) {
  const fs::path ours = Temp.File("drawing_objects_cleared.xls");
  const fs::path bitmap = Temp.File("drawing_objects_cleared.bmp");
  {
    TXlsTestBook book(plat::ReadFileBytes(kDrawings));
    TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
    objects.ClearImage(0);
    plat::TMemoryStream bytes;
    EXPECT_EQ(4, objects.GetImage(0, u"", bytes));
    WriteFile(bitmap, bytes.Bytes());
    // The placeholder is 44 bytes, a size the store check below relies on.
    EXPECT_EQ(44u, PlaceholderBitmap().size());
    WriteFile(ours, book.Save());
  }
  std::string pixels;
  // PIL opens the written bytes and prints the size and the first pixel, which must be one white
  // pixel.
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys; from PIL import Image\n"
                          "im = Image.open(sys.argv[1]).convert('RGB')\n"
                          "print(im.size, im.getpixel((0, 0)))\" " +
                              Quote(bitmap),
                          pixels));
  EXPECT_EQ("(1, 1) (255, 255, 255)\n", pixels);
  // The references of each store entry by its size.
  auto crefs = [](const fs::path& file) {
    std::map<int64_t, int32_t> out;
    std::istringstream lines(Walker("", file));
    std::string line;
    while (std::getline(lines, line))
      if (size_t at = line.find("cref="); at != std::string::npos)
        out[std::stoll(line.substr(line.find("size=") + 5))] = std::stoi(line.substr(at + 5));
    return out;
  };
  // The PNG was shown three times, the JPEG once; the bitmap is new.
  const std::map<int64_t, int32_t> before = crefs(kDrawings), after = crefs(ours);
  ASSERT_EQ(2u, before.size());
  // A store entry's size is the picture's bytes plus 25, so the placeholder's is 44 + 25 = 69.
  const int64_t pngSize = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png")).size() + 25;
  EXPECT_EQ(3, before.at(pngSize));
  ASSERT_EQ(3u, after.size());
  // Clearing moved one of the PNG's three references to the new bitmap entry.
  EXPECT_EQ(2, after.at(pngSize));
  EXPECT_EQ(1, after.at(44 + 25));
  TXlsTestBook again(plat::ReadFileBytes(ours));
  plat::TMemoryStream bytes;
  // The reloaded save still gives the placeholder for the first picture.
  EXPECT_EQ(4, ObjectsOf(again.Book, 0).GetImage(0, u"", bytes));
}

TEST(DrawingObjects, ReplacingAndDeletingPictures) {
  TXlsTestBook book(plat::ReadFileBytes(kDrawings));
  TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
  const plat::TBytes jpeg = plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg"));
  // SetImage takes the bytes and their type, 2 for the JPEG as in the first test.
  objects.SetImage(0, u"", jpeg, 2);
  plat::TMemoryStream bytes;
  EXPECT_EQ(2, objects.GetImage(0, u"", bytes));
  EXPECT_EQ(Md5Hex(jpeg), Md5Hex(bytes.Bytes()));
  // Empty bytes: the placeholder.
  objects.SetImage(1, u"", {}, 3);
  plat::TMemoryStream cleared;
  EXPECT_EQ(4, objects.GetImage(1, u"", cleared));
  // A path naming a shape without picture writes nothing.
  plat::TMemoryStream none;
  // Path "\6" names the sixth object, a shape without picture: type Unknown and an empty stream.
  EXPECT_EQ(static_cast<int32_t>(TXlsImgType::Unknown), objects.GetImage(0, u"\\6", none));
  EXPECT_EQ(0, none.Size());
  // With three pictures index 3 is past the end and throws; a negative index does the same for
  // names.
  EXPECT_THROW(objects.GetImage(3, u"", none), plat::ERangeError);
  EXPECT_THROW(objects.GetImageName(-1), plat::ERangeError);
  // Deleting the third picture deletes its shape as well: one object fewer and shape id 1029 no
  // longer found.
  objects.DeleteImage(2);
  EXPECT_EQ(2, objects.ImageCount());
  EXPECT_EQ(8, objects.ObjectCount());
  EXPECT_EQ(-2, objects.FindObjectByShapeId(1029));
  // The sheet without drawing tree: message 20.
  TSheetDrawingObjects empty = static_cast<TEscherDrawing&>(*book.Book.Sheet(0).HeaderImages).Objects();
  EXPECT_EQ(0, empty.ImageCount());
  EXPECT_EQ(dzv::testing::XlsMessageOf([&] { empty.GetImage(0, u"", none); }), 20);
}

TEST(DrawingObjects, HeaderPicturesAreFoundByNameAndTheNewestWins) {
  const struct {
    int32_t Section, Position;
    const char16_t* Name;
  } names[] = {{0, 0, u"LH"}, {0, 5, u"RF"}, {1, 4, u"CFFIRST"}, {2, 1, u"CHEVEN"}, {3, 2, u"RH"}, {0, 6, u""},
               {1, -1, u"FIRST"}};
  // Section 1 position 4 gives "CFFIRST", section 0 position 6 an empty name, and position -1 in
  // section 1 only "FIRST".
  for (const auto& n : names) EXPECT_EQ(n.Name, GetHeaderFooterImageName(n.Section, n.Position));

  // Two pictures of the name, made by hand in the second sheet's drawing.
  TXlsTestBook book(plat::ReadFileBytes(kDrawings));
  auto& drawing = static_cast<TEscherDrawing&>(*book.Book.Sheet(1).Drawing);
  TEscherDwgCache& cache = drawing.Stream().DwgCache();
  const plat::TBytes first = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  const plat::TBytes second = plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg"));
  // The added shapes get ids 3001 and 3002.
  int64_t shapeId = 3000;
  // The second name differs from the first only in case, and the lookups below take it as the same
  // name.
  for (const auto& [bytes, type, name] : {std::tuple{first, 3, u"CFFIRST"}, std::tuple{second, 2, u"cfFirst"}}) {
    // Each picture gets a shape container under the patriarch holding a shape record and a picture
    // table made from its bytes.
    auto* sp = static_cast<TEscherSpContainerRecord*>(cache.Patriarch->ContainedRecords.Add(
        std::make_unique<TEscherSpContainerRecord>(TEscherRecordHeader::Make(0xF, 0, 0xF004, 0),
                                                   drawing.Stream().GroupCache(), &cache, cache.Patriarch)));
    sp->ContainedRecords.Add(std::make_unique<TEscherSpRecord>(0x2 | (75 << 4), 0x0A00, ++shapeId,
                                                               drawing.Stream().GroupCache(), &cache, sp));
    sp->ContainedRecords.Add(TEscherOPTRecord::CreateFromDataImg(bytes, type, TNewPictureSettings(), sp, &cache,
                                                                 drawing.Stream().GroupCache(), name));
  }
  TSheetDrawingObjects objects = drawing.Objects();
  // The sheet's own picture plus the two added.
  ASSERT_EQ(3, objects.ImageCount());
  plat::TMemoryStream out;
  // Both added pictures match section 1 position 4, and the newer one, the JPEG, is returned.
  EXPECT_EQ(2, objects.GetHeaderFooterImage(1, 4, out));
  EXPECT_EQ(Md5Hex(second), Md5Hex(out.Bytes()));
  plat::TMemoryStream none;
  // Section 0 position 4 has no picture: -1, no bytes and no properties.
  EXPECT_EQ(-1, objects.GetHeaderFooterImage(0, 4, none));
  EXPECT_EQ(nullptr, objects.GetHeaderFooterImageProperties(0, 4));
  ASSERT_NE(nullptr, objects.GetHeaderFooterImageProperties(1, 4));
  // Replacing keeps one picture of the name; deleting takes the newest.
  THeaderOrFooterImageProperties props;
  // True when a picture of the name was replaced; false for section 2 position 4, which has none,
  // and that call adds nothing, as the unchanged count shows.
  EXPECT_TRUE(objects.SetHeaderFooterImage(1, 4, props, first, 3));
  EXPECT_FALSE(objects.SetHeaderFooterImage(2, 4, props, first, 3));
  EXPECT_EQ(3, objects.ImageCount());
  plat::TMemoryStream replaced;
  EXPECT_EQ(3, objects.GetHeaderFooterImage(1, 4, replaced));
  EXPECT_EQ(Md5Hex(first), Md5Hex(replaced.Bytes()));
  // Deleting removes the newest picture of the name, leaving the first added, named "CFFIRST".
  objects.DeleteHeaderFooterImage(1, 4);
  EXPECT_EQ(2, objects.ImageCount());
  EXPECT_EQ(u"CFFIRST", objects.FindHeaderFooterImage(1, 4)->GetShapeName());
}

// The first run of the text box of an object.
TRichString BoxText(TSheetDrawingObjects& objects, int32_t index, IWorkbookApi* workbook) {
  // FindObjectOPT must find the object; an object without a text box gives an empty rich string.
  TTXO* txo = objects.FindObjectOPT(index, u"")->GetTXO();
  return txo != nullptr ? txo->GetRichText(workbook) : TRichString();
}

TEST(DrawingObjects, PlainTextTakesTheFormatOfTheOldText) {
  TXlsTestBook book(plat::ReadFileBytes(kDrawings));
  TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
  const int32_t rectangle = 5;
  const TRichString before = BoxText(objects, rectangle, &book.Api);
  ASSERT_GT(before.GetRunCount(), 0);
  const TDzvFont bold = before.GetRun(0).Font;
  ASSERT_TRUE(bold.Style & FsBold);

  // The text comes as a drawing string without runs of its own, with the third argument 0.
  objects.SetObjectText(&book.Api, nullptr, 0, nullptr, TDrawingRichString::FromText(u"abc"), TRichString(), u"",
                        rectangle);
  const TRichString after = BoxText(objects, rectangle, &book.Api);
  EXPECT_EQ(u"abc", after.GetValue());
  ASSERT_EQ(1, after.GetRunCount());
  EXPECT_EQ(0, after.GetRun(0).FirstChar);
  // The one run at 0 takes the old text's first font, the bold one.
  EXPECT_TRUE(after.GetRun(0).Font.Equal(bold));

  // A rich string with runs keeps them.
  TDzvFont italic = TDzvFont::Default();
  italic.Style = FsItalic;
  // With the third argument 1 a rich string is passed instead, and its run at character 1 stays at
  // 1.
  objects.SetObjectText(&book.Api, nullptr, 1, nullptr, TDrawingRichString(),
                        TRichString::CreateWithRuns(u"xyz", {TRTFRun::Create(1, italic)}), u"", rectangle);
  const TRichString rich = BoxText(objects, rectangle, &book.Api);
  ASSERT_EQ(1, rich.GetRunCount());
  EXPECT_EQ(1, rich.GetRun(0).FirstChar);

  // Two paragraphs as plain text: one text with a line feed.
  TDrawingTextParagraphs paragraphs{TDrawingTextParagraph::CreateFromText(u"one", TDrawingParagraphProperties::Default()),
                                    TDrawingTextParagraph::CreateFromText(u"two", TDrawingParagraphProperties::Default())};
  objects.SetObjectText(&book.Api, nullptr, 0, nullptr, TDrawingRichString::Create(paragraphs), TRichString(), u"",
                        rectangle);
  // The two paragraphs are joined by a single line feed.
  EXPECT_EQ(u"one\ntwo", BoxText(objects, rectangle, &book.Api).GetValue());

  // An empty text drops the box and the text properties.
  TEscherOPTRecord* opt = objects.FindObjectOPT(rectangle, u"");
  bool hadText = false;
  // Ids 128 to 255 are the text properties an empty text must remove; this first checks the
  // rectangle has some.
  for (const auto& [id, value] : opt->Options) hadText |= id >= 128 && id <= 255;
  EXPECT_TRUE(hadText);
  objects.SetObjectText(&book.Api, nullptr, 0, nullptr, TDrawingRichString(), TRichString(), u"", rectangle);
  // The same table loses its text box record.
  EXPECT_EQ(nullptr, opt->GetTXO());
  for (const auto& [id, value] : opt->Options) EXPECT_FALSE(id >= 128 && id <= 255) << id;
  // An object without a box gets one, empty.
  objects.SetObjectText(&book.Api, nullptr, 0, nullptr, TDrawingRichString(), TRichString(), u"", rectangle);
  ASSERT_NE(nullptr, opt->GetTXO());
  EXPECT_EQ(u"", opt->GetTXO()->Text.GetValue());
  // A path "@name" looks an object up by name; an unknown name fails with message 58.
  EXPECT_EQ(dzv::testing::XlsMessageOf([&] {
              objects.SetObjectText(&book.Api, nullptr, 0, nullptr, TDrawingRichString(), TRichString(), u"@nothing",
                                    0);
            }),
            58);
}

TEST(DrawingObjects, ACommentTextSetHereIsWhatXlrdReads) {
  const fs::path ours = Temp.File("drawing_objects_comment.xls");
  {
    TXlsTestBook book(plat::ReadFileBytes(kDrawings));
    TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
    objects.SetObjectText(&book.Api, nullptr, 0, nullptr, TDrawingRichString::FromText(u"New comment"),
                          TRichString(), u"", 0);
    WriteFile(ours, book.Save());
  }
  // The script prints "row col text" for each note, sorted by cell.
  const std::string script =
      "for (r, c), n in sorted(b.sheets()[0].cell_note_map.items()):\n"
      "  sys.stdout.buffer.write(('%d %d %s\\\\n' % (r, c, n.text)).encode())\n";
  std::string expected = XlrdPrint(kDrawings, script);
  // The source's first note is at row 0 column 0 with the text "Shown note", the comment box that
  // is object 0.
  ASSERT_EQ(0u, expected.find("0 0 Shown note\n"));
  // The first 14 characters are exactly "0 0 Shown note"; keeping the rest means no other note may
  // change.
  expected.replace(0, 14, "0 0 New comment");
  EXPECT_EQ(expected, XlrdPrint(ours, script));
}

// Returns the index of the nth match (from 0) among objects whose object record has the given
// type, or -1 if there are fewer; with nth 1 the first match only lowers nth to 0 and the second
// is returned. Objects without an object record are skipped.
int32_t ObjectOfType(TSheetDrawingObjects& objects, int32_t type, int32_t nth = 0) {
  for (int32_t i = 0; i < objects.ObjectCount(); ++i) {
    const TMsObj* obj = objects.FindObjectOPT(i, u"")->GetMsObj();
    if (obj != nullptr && obj->GetObjType() == type && nth-- == 0) return i;
  }
  return -1;
}

TEST(DrawingObjects, CaptionsOfCheckBoxesStartWithTheCaptionFont) {
  // A check box made from the template, without text box yet.
  TMemoryDrawing d;
  TObjectProperties props;
  int32_t last = 0;
  // A check box from the template with an empty table but no text box yet.
  TEscherSpContainerRecord* sp = d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 3, 0), TMsObj::CreateCheckBox(last, &props));
  sp->ContainedRecords.Add(std::make_unique<TEscherOPTRecord>(&d.GroupCache, &d.Cache, sp));
  TCellWorkbook book;
  TSheetDrawingObjects objects(d.Cache);
  // As the workbook API sets a rich string: with the drawing text made of it.
  auto setRich = [&](const TRichString& text) {
    objects.SetObjectText(&book, nullptr, 1, nullptr,
                          TDrawingRichString::FromRichString(text, nullptr, TDrawingAlignment::Left), text, u"", 0);
  };
  setRich(TRichString(u"Pick"));
  TRichString caption = BoxText(objects, 0, &book);
  EXPECT_EQ(u"Pick", caption.GetValue());
  ASSERT_EQ(1, caption.GetRunCount());
  EXPECT_EQ(0, caption.GetRun(0).FirstChar);
  // The caption font starts the text as a run at 0: Tahoma at size 160.
  EXPECT_EQ(u"Tahoma", caption.GetRun(0).Font.Name);
  EXPECT_EQ(160, caption.GetRun(0).Font.Size20);
  // Its DrawingML text is made again from the box's text.
  EXPECT_EQ(u"Pick", objects.FindObjectOPT(0, u"")->GetTxPr(&book).RichText.GetPlainText());

  TDzvFont bold = TDzvFont::Default();
  bold.Style = FsBold;
  // A bold run from character 3 is kept, with the caption font's run at 0 put before it: two runs.
  setRich(TRichString::CreateWithRuns(u"Pick me", {TRTFRun::Create(3, bold)}));
  caption = BoxText(objects, 0, &book);
  ASSERT_EQ(2, caption.GetRunCount());
  EXPECT_EQ(0, caption.GetRun(0).FirstChar);
  EXPECT_EQ(u"Tahoma", caption.GetRun(0).Font.Name);
  EXPECT_EQ(3, caption.GetRun(1).FirstChar);
  EXPECT_TRUE(caption.GetRun(1).Font.Style & FsBold);

  // Its state: 0, 1, and 2 for any other value.
  EXPECT_EQ(0, objects.GetCheckBoxState(0, u""));
  // A new state returns true and the same state again false; any other value, such as 9, is stored
  // as 2.
  EXPECT_TRUE(objects.SetCheckBoxState(0, u"", 1));
  EXPECT_EQ(1, objects.GetCheckBoxState(0, u""));
  EXPECT_FALSE(objects.SetCheckBoxState(0, u"", 1));
  EXPECT_TRUE(objects.SetCheckBoxState(0, u"", 9));
  EXPECT_EQ(2, objects.GetCheckBoxState(0, u""));
  EXPECT_FALSE(objects.IsRadioButtonChecked(0, u""));

  // Other objects leave a caption as it is.
  EXPECT_EQ(0, ControlCaptionFont(TRichString(u"x"), &book, nullptr).GetRunCount());

  // LibreOffice's check box has a run of its own at 0, which a new caption
  // without runs takes over.
  TXlsTestBook xls(plat::ReadFileBytes(kControls));
  TSheetDrawingObjects controls = ObjectsOf(xls.Book, 0);
  const int32_t box = ObjectOfType(controls, 11);
  ASSERT_GE(box, 0);
  const TRichString before = BoxText(controls, box, &xls.Api);
  ASSERT_GT(before.GetRunCount(), 0);
  // The new caption has no runs, so the box's old run at 0 carries on with its font.
  controls.SetObjectText(&xls.Api, nullptr, 1, nullptr, TDrawingRichString(), TRichString(u"Pick"), u"", box);
  caption = BoxText(controls, box, &xls.Api);
  ASSERT_EQ(1, caption.GetRunCount());
  EXPECT_TRUE(caption.GetRun(0).Font.Equal(before.GetRun(0).Font));
}

TEST(DrawingObjects, ControlValuesOfLibreOfficesControls) {
  TXlsTestBook book(plat::ReadFileBytes(kControls));
  TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
  EXPECT_TRUE(objects.HasLegacyControls());
  // The first and second objects of type 12 in drawing order, the two option buttons.
  const int32_t first = ObjectOfType(objects, 12, 0), second = ObjectOfType(objects, 12, 1);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // LibreOffice links each button to a cell of its own (C2 and C3) and
  // marks neither as first: grouped by where they lie, the first in drawing
  // order leads the group and takes the group's link, and both buttons
  // answer the leader's cell.
  const TCellAddress leaderCell = objects.GetLinkedCell(first, u"", &book.Api);
  // Positions in the group count from 1.
  EXPECT_EQ(1, objects.GetRadioButtonPosition(first, u"", &book.Api));
  EXPECT_EQ(2, objects.GetRadioButtonPosition(second, u"", &book.Api));
  // Which of the two linked cells belongs to the first button in drawing order is left open here,
  // so its row may be 2 or 3.
  const TCellAddress own = objects.GetObjectClientData(first)->Obj()->GetCellLinkAddress(&book.Api);
  EXPECT_EQ(3, own.Col);
  EXPECT_TRUE(own.Row == 2 || own.Row == 3);
  for (int32_t button : {first, second}) {
    const TCellAddress cell = objects.GetLinkedCell(button, u"", &book.Api);
    EXPECT_EQ(own.Row, cell.Row);
    EXPECT_EQ(own.Col, cell.Col);
  }
  EXPECT_EQ(own.Row, leaderCell.Row);
  const int32_t list = ObjectOfType(objects, 18);
  ASSERT_GE(list, 0);
  // The list's input range reads as E1 to E3, absolute.
  EXPECT_EQ("$E$1:$E$3", obj_test::RangeText(objects.GetInputRange(list, u"", &book.Api)));
  const int32_t scroll = ObjectOfType(objects, 17);
  ASSERT_GE(scroll, 0);
  const TSpinProperties spin = objects.GetSpinProperties(scroll, u"");
  EXPECT_EQ(0, spin.Min);
  EXPECT_EQ(10, spin.Max);
  // A value within the range 0 to 10 is stored as given.
  objects.SetScrollValue(scroll, u"", 7);
  EXPECT_EQ(7, objects.GetScrollValue(scroll, u""));
  // Objects of another type answer the neutral values.
  EXPECT_EQ(2, objects.GetCheckBoxState(list, u""));
  EXPECT_FALSE(objects.IsRadioButtonChecked(list, u""));
  EXPECT_TRUE(objects.GetInputRange(first, u"", &book.Api).IsEmpty());
}

TEST(DrawingObjects, CheckingAnOptionButtonUnchecksTheOthersOfItsGroup) {
  TMemoryDrawing d;
  TObjectProperties props;
  int32_t last = 0;
  // Both buttons come from the template through the same counter and properties.
  auto button = [&] { return TMsObj::CreateRadioButton(last, &props); };
  d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0), button());
  // Same rows as the first button, columns 3 to 4; the results below treat the two as one group.
  d.AddShape(Anchor(2, 3, 0, 1, 0, 4, 0, 2, 0), button());
  TCellWorkbook book;
  TSheetDrawingObjects objects(d.Cache);
  int32_t position = -1;
  // Checking returns true and sets position to the checked button's place, 1.
  EXPECT_TRUE(objects.SetRadioButton(0, u"", true, &book, position));
  EXPECT_EQ(1, position);
  EXPECT_TRUE(objects.IsRadioButtonChecked(0, u""));
  // Checking the second moves the group's position to 2 and unchecks the first.
  objects.SetRadioButton(1, u"", true, &book, position);
  EXPECT_EQ(2, position);
  EXPECT_TRUE(objects.IsRadioButtonChecked(1, u""));
  EXPECT_FALSE(objects.IsRadioButtonChecked(0, u""));
  EXPECT_EQ(2, objects.GetRadioButtonPosition(1, u"", &book));
  EXPECT_TRUE(objects.HasLegacyControls());
}

TEST(DrawingObjects, AGroupedShapeOnTheSheetAndTheSettersOfObjects) {
  TXlsTestBook book(plat::ReadFileBytes(kDrawings));
  TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
  std::shared_ptr<RowColSize> sizes = RowColSize::Create(100, book.Book.Sheet(0), 1, 1);
  // The second member fills the group's right 40 % (walker: member box
  // 9793-10359 of the group's 8942-10359) down to the group's bottom.
  const TClientAnchor group = objects.GetObjectAnchor(7, u"");
  // The member's absolute anchor resolves its child anchor against the group's sheet anchor.
  const TClientAnchor member = objects.GetObjectAbsoluteAnchor(objects.FindObjectOPT(0, u"\\8\\2"), *sizes);
  // For a top-level object the absolute anchor is its own anchor.
  EXPECT_EQ(AnchorText(group), AnchorText(objects.GetObjectAbsoluteAnchor(objects.GetObjectOPT(7), *sizes)));
  const TUIRectangle g = group.CalcImageRect(*sizes), m = member.CalcImageRect(*sizes);
  // share = 851 / 1417, about 0.60: the member's left edge lies that far across the group's width.
  const double share = (9793.0 - 8942) / (10359 - 8942);
  EXPECT_NEAR(g.Left + g.Width * share, m.Left, 1.5);
  EXPECT_NEAR(g.Left + g.Width, m.Left + m.Width, 1.5);
  EXPECT_NEAR(g.Top + g.Height, m.Top + m.Height, 1.5);
  // Without a table the anchor is null.
  EXPECT_TRUE(objects.GetObjectAbsoluteAnchor(nullptr, *sizes).IsNull());

  // Names, Boolean groups (value bit and its use bit) and strings.
  objects.SetObjectName(5, u"", u"Box");
  EXPECT_EQ(u"Box", objects.GetObjectName(5));
  // A named object's path is "@" and its name, and FindObjectOPT accepts that path back.
  EXPECT_EQ(u"@Box", objects.FindObjectPath(u"Box"));
  EXPECT_EQ(5, objects.FindObjectByShapeId(objects.FindObjectOPT(0, u"@Box")->GetShapeId()));
  // Value bit 0x2 of property 0x03BF is set with its use bit 0x20000, sixteen places higher; with
  // the value set the shape is not visible.
  objects.SetObjectBoolProperty(5, u"", 1, true, 0x03BF);
  EXPECT_EQ(0x00020002u, objects.GetObjectOPT(5)->GetUInt(0x03BF, 0) & 0x00020002u);
  EXPECT_FALSE(objects.GetObjectOPT(5)->IsVisible());
  // False clears only the value bit; the use bit stays and the shape is visible again.
  objects.SetObjectBoolProperty(5, u"", 1, false, 0x03BF);
  EXPECT_EQ(0x00020000u, objects.GetObjectOPT(5)->GetUInt(0x03BF, 0) & 0x00020002u);
  EXPECT_TRUE(objects.GetObjectOPT(5)->IsVisible());
  // Rotation is 16.16 fixed point: 90 << 16 = 5898240 reads back as 90.0.
  objects.SetObjectLongProperty(5, u"", 0x0004, 90 << 16);
  EXPECT_EQ(90.0, objects.GetObjectOPT(5)->GetRotation());
  // Property 0x0381 holds the description, the alt text.
  objects.SetObjectStringProperty(5, u"", 0x0381, u"Alt");
  EXPECT_EQ(u"Alt", objects.GetObjectOPT(5)->GetDescription());
  EXPECT_FALSE(objects.HasLegacyControls());
  EXPECT_EQ(nullptr, objects.GetChart(5, u""));
  EXPECT_EQ(std::vector<int64_t>{1}, objects.GetShapeIdBlocks());

  // A member goes by its path; the group keeps the other.
  objects.DeleteObjectByPath(0, u"\\8\\1");
  // The group keeps one child and the sheet still has nine top-level objects.
  EXPECT_EQ(1, objects.GetObjectProperties(&book.Api, 7, u"", false)->GetChildCount());
  EXPECT_EQ(9, objects.ObjectCount());
  // "\8\5" is past the remaining member: message 58.
  EXPECT_EQ(dzv::testing::XlsMessageOf([&] { objects.DeleteObjectByPath(0, u"\\8\\5"); }), 58);
}

TEST(DrawingObjects, PictureSettingsSetHereAreSaved) {
  const fs::path ours = Temp.File("drawing_objects_settings.xls");
  {
    TXlsTestBook book(plat::ReadFileBytes(kDrawings));
    TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
    // Picture 2 is the JPEG, object 4, whose anchor is the fifth in walker order.
    std::unique_ptr<TImageProperties> p = objects.GetImageProperties(&book.Api, 2);
    // Both rows move by 3, so the picture keeps its height in rows.
    p->Anchor.Row1 += 3;
    p->Anchor.Row2 += 3;
    p->ShapeName = u"Photo";
    p->AltText = u"A photo";
    objects.SetImageProperties(2, *p, nullptr);
    WriteFile(ours, book.Save());
  }
  // The walker reads the moved anchor; our reader the name and text.
  EXPECT_EQ("3,2,46,5,57,4,45,7,56", WalkSheets(ours).at(0).Anchors.at(4));
  TXlsTestBook again(plat::ReadFileBytes(ours));
  TSheetDrawingObjects objects = ObjectsOf(again.Book, 0);
  const std::unique_ptr<TImageProperties> p = objects.GetImageProperties(&again.Api, 2);
  EXPECT_EQ(u"Photo", p->ShapeName);
  EXPECT_EQ(u"A photo", p->AltText);
  EXPECT_EQ(u"@Photo", objects.FindObjectPath(u"Photo"));
  // Settings not touched read back as no transparent color (-1), contrast 0x10000 and printing on.
  EXPECT_EQ(-1, p->TransparentColor);
  EXPECT_EQ(0x10000, p->Contrast);
  EXPECT_TRUE(p->Print);
}

TEST(DrawingObjects, CheckBoxListAndLinkSettersOfLibreOfficesControls) {
  TXlsTestBook book(plat::ReadFileBytes(kControls));
  TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
  const int32_t box = ObjectOfType(objects, 11), list = ObjectOfType(objects, 18), scroll = ObjectOfType(objects, 17);
  ASSERT_GE(box, 0);
  // LibreOffice's check box has no check-box data: the mixed state, which
  // cannot be set.
  EXPECT_EQ(2, objects.GetCheckBoxState(box, u""));
  // Setting fails and the mixed state stays.
  EXPECT_FALSE(objects.SetCheckBoxState(box, u"", 1));
  // CreateAbs takes row then column, both from 1: row 8, column 4.
  objects.SetLinkedCell(box, u"", &book.Api, TCellAddress::CreateAbs(8, 4, true, true));
  EXPECT_EQ(8, objects.GetLinkedCell(box, u"", &book.Api).Row);
  // Rows 2 to 4 of column 6 read "$F$2:$F$4".
  objects.SetInputRange(list, u"", &book.Api,
                        {TCellAddress::CreateAbs(2, 6, true, true), TCellAddress::CreateAbs(4, 6, true, true)});
  EXPECT_EQ("$F$2:$F$4", obj_test::RangeText(objects.GetInputRange(list, u"", &book.Api)));
  // Not for a scroll bar.
  objects.SetInputRange(scroll, u"", &book.Api,
                        {TCellAddress::CreateAbs(2, 6, true, true), TCellAddress::CreateAbs(4, 6, true, true)});
  EXPECT_TRUE(objects.GetInputRange(scroll, u"", &book.Api).IsEmpty());
  objects.SetListSelection(list, u"", 2);
  EXPECT_EQ(2, objects.GetListSelection(list, u""));
  TSpinProperties spin = objects.GetSpinProperties(scroll, u"");
  spin.Max = 50;
  spin.Incr = 5;
  // Spin properties are read, changed and written back as a whole.
  objects.SetSpinProperties(scroll, u"", spin);
  EXPECT_EQ(50, objects.GetSpinProperties(scroll, u"").Max);
  EXPECT_EQ(5, objects.GetSpinProperties(scroll, u"").Incr);
}

// A one-token formula with an absolute reference; row and column count from 1 here and the token
// stores them from 0, so RefTo(2, 2) reads "=$B$2" and RefTo(3, 4) "=$D$3".
std::unique_ptr<TParsedTokenList> RefTo(int32_t row, int32_t col) {
  std::vector<TTokenPtr> list;
  list.push_back(MakeToken<TRefToken>(0x24, row - 1, col - 1, true, true));
  return std::make_unique<TParsedTokenList>(std::move(list));
}

TEST(DrawingObjects, MacrosAndTextBoxesLinkedToCellsAndAnEmptiedTextSaved) {
  const fs::path ours = Temp.File("drawing_objects_linked.xls");
  {
    TXlsTestBook book(plat::ReadFileBytes(kDrawings));
    TSheetDrawingObjects objects = ObjectsOf(book.Book, 0);
    // The rectangle has no macro at first.
    EXPECT_EQ(u"", objects.GetMacro(5, u"", nullptr));
    objects.SetMacro(5, u"", RefTo(2, 2));
    EXPECT_EQ(u"=$B$2", objects.GetMacro(5, u"", nullptr));
    TEscherContainerRecord* rectangle = objects.GetObjectContainer(5);
    // Static: it works on a container rather than an object index.
    TSheetDrawingObjects::SetTextBoxFormula(rectangle, RefTo(3, 4));
    EXPECT_EQ(u"=$D$3", objects.FindObjectOPT(5, u"")->GetTXO()->GetFormulaText());
    // A null formula removes the link, leaving an empty formula text.
    TSheetDrawingObjects::SetTextBoxFormula(rectangle, nullptr);
    EXPECT_EQ(u"", objects.FindObjectOPT(5, u"")->GetTXO()->GetFormulaText());
    // The rectangle loses its text box; the comments keep theirs.
    objects.SetObjectText(&book.Api, nullptr, 0, nullptr, TDrawingRichString(), TRichString(), u"", 5);
    WriteFile(ours, book.Save());
  }
  // xlrd reads the file with both comments; the walker finds one text box
  // less on the first sheet.
  EXPECT_EQ("2\n", XlrdPrint(ours, "print(len(b.sheets()[0].cell_note_map))\n"));
  auto boxes = [](const fs::path& file) {
    const std::string tree = Walker("", file);
    size_t count = 0;
    // Counts each occurrence of " f00d " in the walker's output.
    for (size_t at = tree.find(" f00d "); at != std::string::npos; at = tree.find(" f00d ", at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(boxes(kDrawings) - 1, boxes(ours));
  TXlsTestBook again(plat::ReadFileBytes(ours));
  // The macro set before the save is read back after it.
  EXPECT_EQ(u"=$B$2", ObjectsOf(again.Book, 0).GetMacro(5, u"", nullptr));
}

}  // namespace
}  // namespace dzv::drawing_test
