// Pictures and drawing objects through the workbook object: LibreOffice's
// workbook read through the slots (1-based indexes and anchors) and checked
// against openpyxl and the drawing record walker, the checks that run before
// anything changes, setters whose results the walker reads back from our
// save, the cleared picture as python3-pil sees it, drawing order, the
// sheet background, and the not-supported rendering slots.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/UIRectangle.h"
#include "engine/core/XlsImgType.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/EmbeddedObjects.h"
#include "engine/drawing/ExcelObjectList.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace images_objects_api_test {

using biff8test::DataPath;
using testing::CoreErrorOf;
using testing::MessageOf;
using testing::Quote;
using testing::RunCommand;
using testing::TempDir;
using testing::XlsMessageOf;

// The tests below expect nine objects on this file's first sheet, three of them pictures, and one
// picture on its second sheet.
const std::filesystem::path kDrawings = DataPath("drawingrecords", "drawings.xls");

// Each test opens its own book. Saves go to a temporary folder and never back to the opened file.
std::unique_ptr<TDzvSpreadsheet> Open(const std::filesystem::path& file) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->OpenFile(plat::FromUtf8(file.string()));
  return book;
}

// Always saves in the .xls format, with overwriting allowed.
void Save(TDzvSpreadsheet& book, const std::filesystem::path& file) {
  book.AllowOverwritingFiles = true;
  book.SaveToFile(plat::FromUtf8(file.string()), TFileFormats::Xls, u'\t', nullptr);
}

// The type is reset to Unknown before the call, so a caller can tell a call that wrote no type
// from one that did. The bytes are whatever GetImage wrote into the stream, and empty if it wrote
// nothing.
plat::TBytes ImageBytes(TDzvSpreadsheet& book, int32_t index, const plat::UString& path, bool byPath,
                        TXlsImgType& type) {
  plat::TMemoryStream stream;
  type = TXlsImgType::Unknown;
  book.GetImage(index, path, byPath, stream, type);
  return stream.Bytes();
}

// "row1 col1 row2 col2" of an anchor.
std::string Cells(const TClientAnchor& a) {
  // Uses the same format as WalkedAnchors, so anchors from the API and from the walker compare as
  // text.
  return std::to_string(a.Row1) + " " + std::to_string(a.Col1) + " " + std::to_string(a.Row2) + " " +
         std::to_string(a.Col2);
}

// The client anchors of sheet n of a file as the record walker reads them,
// one per top-level object in drawing order, rows and columns made 1-based:
// "row1 col1 row2 col2".
std::vector<std::string> WalkedAnchors(const std::filesystem::path& file, int32_t sheet) {
  // Runs the walker script over the whole file on each call, then reads its output line by line.
  const auto walked =
      RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "escher_walker.py")) + " " + Quote(file));
  EXPECT_EQ(0, walked.ExitCode) << walked.Output;
  std::vector<std::string> anchors;
  std::istringstream lines(walked.Output);
  std::string line;
  // Holds the sheet currently being read, or -1 while anchor lines are to be skipped.
  int32_t current = -1;
  while (std::getline(lines, line)) {
    // "sheet " is 6 characters long, so the rest of the line is the 0-based sheet number; callers
    // pass sheet - 1.
    if (line.rfind("sheet ", 0) == 0) current = std::stoi(line.substr(6));
    // After a "group" line, anchor lines are skipped until the next "sheet" line.
    if (line == "group") current = -1;
    const size_t at = line.find("anchor=");
    if (current != sheet || at == std::string::npos) continue;
    std::vector<int32_t> v;
    // 7 is the length of "anchor=", so the comma-separated numbers follow it.
    std::istringstream fields(line.substr(at + 7));
    // For example, "anchor=2,1,0,1,0,3,0,5,0" gives row1 1+1, col1 1+1, row2 5+1 and col2 3+1,
    // that is "2 2 6 4".
    for (std::string f; std::getline(fields, f, ',');) v.push_back(std::stoi(f));
    // flags, col1, dx1, row1, dy1, col2, dx2, row2, dy2
    anchors.push_back(std::to_string(v.at(3) + 1) + " " + std::to_string(v.at(1) + 1) + " " +
                      std::to_string(v.at(7) + 1) + " " + std::to_string(v.at(5) + 1));
  }
  return anchors;
}

// The shape ids of the top-level objects in drawing order.
std::vector<int64_t> ShapeIds(TDzvSpreadsheet& book) {
  std::vector<int64_t> ids;
  // Indexes run from 1 to GetObjectCount, so ids[0] is object 1. SendObjectToBack makes an object
  // number 1.
  for (int32_t i = 1; i <= book.GetObjectCount(); ++i) ids.push_back(book.GetObjectShapeId(i));
  return ids;
}

// Format, size and first pixel of a picture file as python3-pil reads them.
std::string PilSummary(const std::filesystem::path& file) {
  // Converts to RGB so the first pixel prints as three numbers whatever the file's own mode. A
  // one-pixel white bitmap prints "BMP (1, 1) (255, 255, 255)".
  return RunCommand(DVX_TEST_PYTHON " -c \"import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                    "print(im.format, im.size, im.convert('RGB').getpixel((0, 0)))\" " +
                    Quote(file))
      .Output;
}

// The index counts from 0 here, so API object 6 is index 5. The dynamic_cast to a reference throws
// std::bad_cast if the sheet's drawing is of another type.
const TEscherOPTRecord* ObjectTable(TDzvSpreadsheet& book, int32_t sheet, int32_t index) {
  const auto& drawing = dynamic_cast<const TEscherDrawing&>(*book.Model().Sheet(sheet).Drawing);
  return drawing.Objects().GetObjectOPT(index);
}

TEST(ImagesObjectsApi, PicturesOfLibreOfficesWorkbookWithOneBasedAnchors) {
  // openpyxl's picture anchors of LibreOffice's .xlsx of the same source,
  // made 1-based.
  const auto openpyxl = RunCommand(
      DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
      "for i, s in enumerate(openpyxl.load_workbook(sys.argv[1]).worksheets):\n"
      "  for im in s._images:\n"
      "    f, t = im.anchor._from, im.anchor.to\n"
      "    print(i + 1, f.row + 1, f.col + 1, t.row + 1, t.col + 1)\" " +
      Quote(DataPath("drawingrecords", "drawings.xlsx")));
  // openpyxl prints one "sheet row1 col1 row2 col2" line per picture, in the same format that ours
  // is built in below.
  ASSERT_EQ(0, openpyxl.ExitCode) << openpyxl.Output;
  const plat::TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  const plat::TBytes jpeg = plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg"));
  // Indexed by [sheet - 1][picture - 1]. Sheet 1 holds PNG, PNG and JPEG; sheet 2 holds one PNG.
  // Its two unset entries are never read because the count is asserted first.
  const struct {
    TXlsImgType Type;
    const plat::TBytes* Bytes;
  } expected[2][3] = {{{TXlsImgType::Png, &png}, {TXlsImgType::Png, &png}, {TXlsImgType::Jpeg, &jpeg}},
                      {{TXlsImgType::Png, &png}}};

  auto book = Open(kDrawings);
  std::string ours;
  for (int32_t sheet = 1; sheet <= 2; ++sheet) {
    SCOPED_TRACE(sheet);
    // Pictures belong to the active sheet, so each sheet is selected before its pictures are
    // counted.
    book->SetActiveSheet(sheet);
    const std::vector<std::string> walked = WalkedAnchors(kDrawings, sheet - 1);
    ASSERT_EQ(sheet == 1 ? 3 : 1, book->GetImageCount());
    for (int32_t i = 1; i <= book->GetImageCount(); ++i) {
      SCOPED_TRACE(i);
      TXlsImgType type;
      // Picture index i, with no path and byPath false, gives bytes equal to the source file.
      EXPECT_EQ(*expected[sheet - 1][i - 1].Bytes, ImageBytes(*book, i, u"", false, type));
      EXPECT_EQ(expected[sheet - 1][i - 1].Type, type);

      std::shared_ptr<IImageProperties> properties;
      book->GetImageProperties(i, properties);
      ASSERT_NE(nullptr, properties);
      const TClientAnchor anchor = properties->GetAnchor();
      ours += std::to_string(sheet) + " " + Cells(anchor) + "\n";
      // The whole description comes out, not only the three names.
      const auto* full = dynamic_cast<const TImageProperties*>(properties.get());
      ASSERT_NE(nullptr, full);
      EXPECT_EQ(0x10000, full->Contrast);

      plat::UString name;
      book->GetImageName(i, name);
      EXPECT_EQ(properties->GetShapeName(), name);
      EXPECT_FALSE(name.empty());

      // The picture as an object: same anchor, same bytes by object index.
      const int32_t object = book->GetObjectIndexOfImage(i);
      ASSERT_GE(object, 1);
      EXPECT_EQ(i, book->GetImageIndexOfObject(object));
      EXPECT_EQ(walked.at(static_cast<size_t>(object - 1)), Cells(anchor));
      TClientAnchor objectAnchor;
      book->GetObjectAnchor(object, u"", objectAnchor);
      EXPECT_EQ(anchor, objectAnchor);
      TXlsImgType byObjectType;
      // With byPath true and an empty path, the first argument is taken as an object index, so the
      // same bytes and type come back.
      EXPECT_EQ(*expected[sheet - 1][i - 1].Bytes, ImageBytes(*book, object, u"", true, byObjectType));
      EXPECT_EQ(type, byObjectType);
    }
  }
  EXPECT_EQ(openpyxl.Output, ours);

  // Objects that show no picture: index 0, and nothing written by object.
  book->SetActiveSheet(1);
  // Object 6 shows no picture, so its picture index is 0. GetImage by object writes no bytes and
  // leaves the type Unknown.
  EXPECT_EQ(0, book->GetImageIndexOfObject(6));
  TXlsImgType untouched;
  EXPECT_TRUE(ImageBytes(*book, 6, u"", true, untouched).empty());
  EXPECT_EQ(TXlsImgType::Unknown, untouched);
}

TEST(ImagesObjectsApi, ObjectsByIndexPathNameAndShapeIdWithOneBasedAnchors) {
  auto book = Open(kDrawings);
  ASSERT_EQ(9, book->GetObjectCount());
  const std::vector<std::string> walked = WalkedAnchors(kDrawings, 0);
  ASSERT_EQ(9u, walked.size());
  for (int32_t i = 1; i <= 9; ++i) {
    TClientAnchor anchor;
    book->GetObjectAnchor(i, u"", anchor);
    EXPECT_EQ(walked.at(static_cast<size_t>(i - 1)), Cells(anchor)) << i;
  }

  // The group is object 8 (shape 1032) with two members.
  EXPECT_EQ(8, book->FindObjectByShapeId(1032));
  EXPECT_EQ(1032, book->GetObjectShapeId(8));
  // An unknown shape id gives -1, not an error.
  EXPECT_EQ(-1, book->FindObjectByShapeId(4321));
  std::shared_ptr<TShapeProperties> group;
  book->GetObjectProperties(8, u"", group, false);
  ASSERT_NE(nullptr, group);
  EXPECT_EQ(walked.at(7), Cells(group->ClientAnchor));
  ASSERT_EQ(2, group->GetChildCount());
  EXPECT_EQ(1034, group->GetChild(2)->ShapeId);  // members count from 1
  // By a member's id: the whole group, anchors 1-based as well.
  std::shared_ptr<TShapeProperties> byId;
  book->GetObjectPropertiesByShapeId(false, byId, 1034);
  ASSERT_NE(nullptr, byId);
  EXPECT_EQ(walked.at(7), Cells(byId->ClientAnchor));
  // An unknown id sets the result to null.
  book->GetObjectPropertiesByShapeId(false, byId, 4321);
  EXPECT_EQ(nullptr, byId);

  // A path skips the index check: a member by its "\" path, an object by
  // its unique name.
  TClientAnchor member;
  // 99 is past the count but is ignored because a path is given. "\8\2" is member 2 of object 8;
  // its anchor reads as the group's cells, and its ChildAnchor is set.
  book->GetObjectAnchor(99, u"\\8\\2", member);
  EXPECT_EQ(walked.at(7), Cells(member));
  EXPECT_TRUE(member.ChildAnchor.IsNotNull());
  // Naming object 6 makes "@Box" a path to it. FindObjectPath returns that path for the name and
  // an empty one for an unknown name.
  book->SetObjectName(6, u"", u"Box");
  plat::UString name, path;
  book->GetObjectName(6, name);
  EXPECT_EQ(u"Box", name);
  book->FindObjectPath(u"Box", path);
  EXPECT_EQ(u"@Box", path);
  book->FindObjectPath(u"Nothing", path);
  EXPECT_EQ(u"", path);
  TClientAnchor named;
  book->GetObjectAnchor(0, u"@Box", named);
  EXPECT_EQ(walked.at(5), Cells(named));
  // An unknown name and a member past the group's two both fail with message code 58.
  EXPECT_EQ(58, XlsMessageOf([&] { book->GetObjectAnchor(1, u"@Nothing", named); }));
  EXPECT_EQ(58, XlsMessageOf([&] { book->GetObjectAnchor(1, u"\\8\\3", named); }));
  // The shape id path.
  TClientAnchor byShapeId;
  // A "|" followed by the shape id in decimal is a third path form, here naming object 6.
  book->GetObjectAnchor(0, u"|" + plat::IntToStr(book->GetObjectShapeId(6)), byShapeId);
  EXPECT_EQ(walked.at(5), Cells(byShapeId));
}

TEST(ImagesObjectsApi, IndexesAreCheckedBeforeAnythingChanges) {
  TDzvSpreadsheet closed;
  TXlsImgType type = TXlsImgType::Unknown;
  plat::TMemoryStream stream;
  // A book that was never made or opened fails with code 2, both for a picture read and for a
  // shape id search.
  EXPECT_EQ(2, CoreErrorOf([&] { closed.GetImage(1, u"", false, stream, type); }));
  EXPECT_EQ(2, CoreErrorOf([&] { closed.FindObjectByShapeId(1); }));

  // A new sheet: no pictures, no objects; the finders answer "none".
  TDzvSpreadsheet fresh;
  fresh.NewFile(1);
  // Asking for the first picture on a sheet with none fails with code 6, and the message names
  // "ImageIndex".
  const plat::UString noPictures = MessageOf([&] { fresh.GetImage(1, u"", false, stream, type); });
  EXPECT_EQ(6, CoreErrorOf([&] { fresh.GetImage(1, u"", false, stream, type); }));
  EXPECT_NE(plat::UString::npos, noPictures.find(u"\"ImageIndex\"")) << plat::ToUtf8(noPictures);
  EXPECT_NE(plat::UString::npos, MessageOf([&] { fresh.DeleteObject(1); }).find(u"\"ObjectIndex\""));
  // The finders don't throw on an empty sheet: they give -1, an emptied path ("old" is cleared),
  // an empty list and a null result.
  EXPECT_EQ(-1, fresh.FindObjectByShapeId(1024));
  plat::UString path = u"old";
  fresh.FindObjectPath(u"Box", path);
  EXPECT_EQ(u"", path);
  TExcelObjectList none;
  fresh.GetObjectsInRange(TXlsCellRange::Create(1, 1, 100, 100), none);
  EXPECT_EQ(0, none.Count());
  std::shared_ptr<TShapeProperties> nothing;
  fresh.GetObjectPropertiesByShapeId(false, nothing, 1024);
  EXPECT_EQ(nullptr, nothing);

  auto book = Open(kDrawings);
  const std::vector<int64_t> ids = ShapeIds(*book);
  struct Case {
    const char* What;
    std::function<void()> Call;
    int32_t Error;
  };
  // The second, fourth, sixth and eighth arguments become Row1, Col1, Row2 and Col2 (1, 1, 2, 2).
  // The anchor is valid, so only the index can make the call fail.
  const TClientAnchor anchor = TClientAnchor::CreateChecked(0, 1, 0, 1, 0, 2, 0, 2, 0);
  // Every case passes an index just outside 1 to 9 objects or 1 to 3 pictures, and each expects
  // code 5.
  const Case cases[] = {
      {"picture 0", [&] { book->GetImage(0, u"", false, stream, type); }, 5},
      {"picture 4 of 3", [&] { book->ClearImage(4); }, 5},
      {"delete picture 4", [&] { book->DeleteImage(4); }, 5},
      {"picture by object 10", [&] { book->SetImage(10, {1, 2}, u"", true, TXlsImgType::Png); }, 5},
      {"object 10 of 9", [&] { book->SetObjectAnchor(10, u"", anchor); }, 5},
      {"object 0", [&] { book->SendObjectToBack(0); }, 5},
      {"delete object 10", [&] { book->DeleteObject(10, u""); }, 5},
      {"name of object 10", [&] { book->SetObjectName(10, u"", u"x"); }, 5},
      {"number option", [&] { book->SetObjectNumberOption(10, u"", 1.5, 4); }, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Error, CoreErrorOf(c.Call)) << c.What;
  // After all the failures, the picture count and the shape id order match the start, so no
  // refused call changed anything.
  EXPECT_EQ(3, book->GetImageCount());
  EXPECT_EQ(ids, ShapeIds(*book));
}

TEST(ImagesObjectsApi, SettersAreSavedAsTheWalkerReadsThem) {
  TempDir dir;
  const auto saved = dir / "setters.xls";
  // Read from the original file, to compare the photo's anchor before and after the save.
  const std::vector<std::string> walked = WalkedAnchors(kDrawings, 0);
  TCropArea crop;
  {
    auto book = Open(kDrawings);
    // The photo: anchor, name and text change; its crop does not.
    std::shared_ptr<IImageProperties> properties;
    book->GetImageProperties(3, properties);
    auto changed = std::dynamic_pointer_cast<TImageProperties>(properties);
    ASSERT_NE(nullptr, changed);
    // Keeps the crop from before the change, because the reopened file must still carry it even
    // though a new crop was set.
    crop = changed->CropArea;
    changed->Anchor.Row1 += 3;
    changed->Anchor.Row2 += 3;
    changed->ShapeName = u"Photo";
    changed->AltText = u"A photo";
    changed->CropArea = TCropArea{1000, 2000, 3000, 4000};
    book->SetImageProperties(3, changed.get());
    book->SetImageProperties(3, nullptr);  // nothing

    // The rectangle moves to B2:D6 (1-based cells).
    book->SetObjectAnchor(6, u"", TClientAnchor::CreateChecked(0, 2, 0, 2, 0, 6, 0, 4, 0));
    // The saved object's option table reads this string back through GetDescription at the end of
    // the test.
    book->SetObjectStringOption(6, u"", u"Alt text", 0x0381);
    book->SetObjectText(6, u"", u"Plain words");
    Save(*book, saved);
  }
  const std::vector<std::string> after = WalkedAnchors(saved, 0);
  ASSERT_EQ(9u, after.size());
  // Object 6 sits at position 5 of the walker's 0-based list.
  EXPECT_EQ("2 2 6 4", after.at(5));
  auto again = Open(saved);
  // Finds where picture 3 sits in the object order and uses that position in both walker lists.
  const int32_t photo = again->GetObjectIndexOfImage(3);
  std::istringstream before(walked.at(static_cast<size_t>(photo - 1)));
  int32_t r1, c1, r2, c2;
  before >> r1 >> c1 >> r2 >> c2;
  // Rows 1 and 2 are moved down by 3 and the columns are unchanged. For example, "4 1 8 3" before
  // would read "7 1 11 3" after.
  EXPECT_EQ(std::to_string(r1 + 3) + " " + std::to_string(c1) + " " + std::to_string(r2 + 3) + " " +
                std::to_string(c2),
            after.at(static_cast<size_t>(photo - 1)));
  std::shared_ptr<IImageProperties> properties;
  again->GetImageProperties(3, properties);
  EXPECT_EQ(u"Photo", properties->GetShapeName());
  EXPECT_EQ(u"A photo", properties->GetAltText());
  // The crop equals the one from before the change: SetImageProperties applied the anchor, name
  // and alt text but not CropArea.
  EXPECT_EQ(crop, dynamic_cast<const TImageProperties&>(*properties).CropArea);
  // The picture found by its new name.
  TXlsImgType type;
  // Index 0 with "@Photo": after the reopen, the new name works as a path to the picture.
  EXPECT_EQ(plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg")), ImageBytes(*again, 0, u"@Photo", true, type));
  EXPECT_EQ(TXlsImgType::Jpeg, type);
  std::shared_ptr<TShapeProperties> box;
  again->GetObjectProperties(6, u"", box, false);
  EXPECT_EQ(u"Plain words", box->Text.GetPlainText());
  EXPECT_EQ(u"Alt text", ObjectTable(*again, 0, 5)->GetDescription());
}

// 16.16 fixed point: the integer part high, the fraction times 65536 low.
TEST(ImagesObjectsApi, NumberOptionsAreSixteenDotSixteen) {
  auto book = Open(kDrawings);
  const struct {
    double Value;
    uint32_t Stored;
  } cases[] = {{1.5, 0x00018000u}, {2.25, 0x00024000u}, {90.0, 0x005A0000u}, {0.0, 0u},
               {-1.5, 0xFFFE8000u}, {1.0 / 65536 / 2, 0u}};
  for (const auto& c : cases) {
    book->SetObjectNumberOption(6, u"", c.Value, 0x0004);
    EXPECT_EQ(c.Stored, ObjectTable(*book, 0, 5)->GetUInt(0x0004, 7)) << c.Value;
  }
  // 5e9 has an integer part far beyond the 16 high bits, and NaN has no value at all; both throw
  // plat::ERangeError.
  EXPECT_THROW(book->SetObjectNumberOption(6, u"", 5e9, 0x0004), plat::ERangeError);
  EXPECT_THROW(book->SetObjectNumberOption(6, u"", std::nan(""), 0x0004), plat::ERangeError);
  // Flags: the value bit and its use bit.
  book->SetObjectFlagOption(6, u"", true, 1, 0x03BF);
  EXPECT_EQ(0x00020002u, ObjectTable(*book, 0, 5)->GetUInt(0x03BF, 0) & 0x00020002u);
  book->SetObjectFlagOption(6, u"", false, 1, 0x03BF);
  EXPECT_EQ(0x00020000u, ObjectTable(*book, 0, 5)->GetUInt(0x03BF, 0) & 0x00020002u);
  // An integer option stores the 32 bits as given.
  book->SetObjectIntegerOption(6, u"", 0x12345678, 0x0181);
  EXPECT_EQ(0x12345678u, ObjectTable(*book, 0, 5)->GetUInt(0x0181, 0));
}

TEST(ImagesObjectsApi, AClearedPictureIsOneWhitePixelAsPilReadsIt) {
  TempDir dir;
  const auto saved = dir / "cleared.xls";
  {
    auto book = Open(kDrawings);
    // The clearing is saved, and the checks below read the reopened file.
    book->ClearImage(3);
    Save(*book, saved);
  }
  auto book = Open(saved);
  TXlsImgType type;
  const plat::TBytes bitmap = ImageBytes(*book, 3, u"", false, type);
  EXPECT_EQ(TXlsImgType::Bmp, type);
  // 'B' and 'M' are the first two bytes of every BMP file.
  ASSERT_GE(bitmap.size(), 2u);
  EXPECT_EQ('B', bitmap[0]);
  EXPECT_EQ('M', bitmap[1]);
  const auto file = dir / "cleared.bmp";
  testing::WriteFile(file, bitmap);
  EXPECT_EQ("BMP (1, 1) (255, 255, 255)\n", PilSummary(file));
  // The other pictures keep theirs.
  EXPECT_EQ(plat::ReadFileBytes(DataPath("drawingrecords", "picture.png")), ImageBytes(*book, 1, u"", false, type));
}

// "A user's first try": a PNG anchored B2:D6, read back before and after an
// .xls save, found by a record reader over olefile in the blip store, then
// cleared to the one white pixel.
TEST(ImagesObjectsApi, AnAddedPictureComesBackAndIsInTheBlipStore) {
  TempDir dir;
  const auto saved = dir / "added.xls";
  const plat::TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  const plat::TBytes jpeg = plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg"));
  {
    TDzvSpreadsheet book;
    book.NewFile(1);
    const auto properties =
        TImageProperties::CreateIntf(TClientAnchor::CreateChecked(0, 2, 0, 2, 0, 6, 0, 4, 0), u"Logo", u"");
    book.AddImage(png, TXlsImgType::Png, *properties);
    ASSERT_EQ(1, book.GetImageCount());
    TXlsImgType type;
    // Before any save, the bytes and type read back from memory unchanged.
    EXPECT_EQ(png, ImageBytes(book, 1, u"", false, type));
    EXPECT_EQ(TXlsImgType::Png, type);
    std::shared_ptr<IImageProperties> read;
    book.GetImageProperties(1, read);
    EXPECT_EQ("2 2 6 4", Cells(read->GetAnchor()));
    EXPECT_EQ(u"Logo", read->GetShapeName());
    // A second picture, by the interface alone.
    class TPlain final : public IImageProperties {
     public:
      // Only the three interface getters exist, so AddImage needs nothing more than
      // IImageProperties. The anchor covers rows 8 to 12 and columns 1 to 3.
      TClientAnchor GetAnchor() const override { return TClientAnchor::CreateChecked(0, 8, 0, 1, 0, 12, 0, 3, 0); }
      plat::UString GetShapeName() const override { return u"Photo"; }
      plat::UString GetAltText() const override { return u"A photo"; }
    } plain;
    book.AddImage(jpeg, TXlsImgType::Jpeg, plain);
    ASSERT_EQ(2, book.GetImageCount());
    // Found through the name its GetShapeName returned, with the path "@Photo".
    EXPECT_EQ(jpeg, ImageBytes(book, 0, u"@Photo", true, type));
    EXPECT_EQ(TXlsImgType::Jpeg, type);
    Save(book, saved);
  }
  // The walker lists the pictures in the order they were added.
  EXPECT_EQ((std::vector<std::string>{"2 2 6 4", "8 1 12 3"}), WalkedAnchors(saved, 0));
  // The script walks the Workbook stream as records, each a 2-byte id, a 2-byte size and a body.
  // It joins the bodies of 0xEB records and of the 0x3C records that directly follow them; last
  // stays 0xEB along such a chain. A picture split across records is therefore matched whole. It
  // prints, for each source file, whether its bytes occur in the joined data.
  const auto store = RunCommand(
      DVX_TEST_PYTHON " -c \"import sys, struct, olefile\n"
      "data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
      "group, pos, last = b'', 0, None\n"
      "while pos + 4 <= len(data):\n"
      "  rid, size = struct.unpack_from('<HH', data, pos)\n"
      "  body = data[pos + 4:pos + 4 + size]\n"
      "  if rid == 0xEB or (rid == 0x3C and last == 0xEB): group += body; last = 0xEB\n"
      "  else: last = rid\n"
      "  pos += 4 + size\n"
      "print(open(sys.argv[2], 'rb').read() in group, open(sys.argv[3], 'rb').read() in group)\" " +
      Quote(saved) + " " + Quote(DataPath("drawingrecords", "picture.png")) + " " +
      Quote(DataPath("drawingrecords", "photo.jpg")));
  EXPECT_EQ("True True\n", store.Output);

  auto again = Open(saved);
  ASSERT_EQ(2, again->GetImageCount());
  TXlsImgType type;
  EXPECT_EQ(png, ImageBytes(*again, 1, u"", false, type));
  EXPECT_EQ(TXlsImgType::Png, type);
  std::shared_ptr<IImageProperties> read;
  again->GetImageProperties(1, read);
  EXPECT_EQ("2 2 6 4", Cells(read->GetAnchor()));

  // Clearing in memory also gives the one-pixel white bitmap, without any save.
  again->ClearImage(1);
  const plat::TBytes bitmap = ImageBytes(*again, 1, u"", false, type);
  EXPECT_EQ(TXlsImgType::Bmp, type);
  const auto file = dir / "cleared.bmp";
  testing::WriteFile(file, bitmap);
  EXPECT_EQ("BMP (1, 1) (255, 255, 255)\n", PilSummary(file));
}

// Header and footer pictures by section and page kind: added under their
// name, replaced, kept by a save, deleted with null bytes.
TEST(ImagesObjectsApi, HeaderAndFooterPicturesBySectionAndPageKind) {
  TempDir dir;
  const auto saved = dir / "header.xls";
  const plat::TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  const plat::TBytes jpeg = plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg"));
  THeaderOrFooterImageProperties properties;
  // Only the anchor's Width and Height are set, and the same properties serve every call.
  properties.Anchor.Width = 960;
  properties.Anchor.Height = 480;
  {
    TDzvSpreadsheet book;
    book.NewFile(1);
    book.SetHeaderFooterImage(1, 2, &properties, TXlsImgType::Png, &png);  // centre header, even pages
    book.SetHeaderFooterImage(5, 1, &properties, TXlsImgType::Png, &png);  // right footer, first page
    // A second call with the same section and page kind replaces the picture; it does not add one.
    book.SetHeaderFooterImage(5, 1, &properties, TXlsImgType::Jpeg, &jpeg);
    EXPECT_EQ(0, book.GetImageCount());  // not pictures of the sheet
    Save(book, saved);
  }
  auto book = Open(saved);
  plat::TMemoryStream stream;
  TXlsImgType type = TXlsImgType::Unknown;
  book->GetHeaderFooterImage(1, 2, type, stream);
  EXPECT_EQ(png, stream.Bytes());
  EXPECT_EQ(TXlsImgType::Png, type);
  plat::TMemoryStream replaced;
  book->GetHeaderFooterImage(5, 1, type, replaced);
  EXPECT_EQ(jpeg, replaced.Bytes());
  EXPECT_EQ(TXlsImgType::Jpeg, type);
  const auto& drawing = dynamic_cast<const TEscherDrawing&>(*book->Model().Sheet(0).HeaderImages);
  // The header drawing holds two pictures: the PNG of (1, 2) and the JPEG that replaced the PNG of
  // (5, 1).
  EXPECT_EQ(2, drawing.Objects().ImageCount());
  std::shared_ptr<THeaderOrFooterImageProperties> read;
  book->GetHeaderFooterImageProperties(1, 2, read);
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(960, read->Anchor.Width);
  // Other sections and page kinds have none: nothing written, type kept.
  for (const auto& [section, kind] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{4, 2}}) {
    plat::TMemoryStream none;
    type = TXlsImgType::Unknown;
    book->GetHeaderFooterImage(section, kind, type, none);
    EXPECT_EQ(0, none.Size());
    EXPECT_EQ(TXlsImgType::Unknown, type);
    book->GetHeaderFooterImageProperties(section, kind, read);
    EXPECT_EQ(nullptr, read);
  }
  // Null properties and null bytes delete only the picture of (1, 2); (5, 1) still has properties.
  book->SetHeaderFooterImage(1, 2, nullptr, TXlsImgType::Png, nullptr);
  book->GetHeaderFooterImageProperties(1, 2, read);
  EXPECT_EQ(nullptr, read);
  book->GetHeaderFooterImageProperties(5, 1, read);
  EXPECT_NE(nullptr, read);
}

// A shape described with a 1-based anchor lands on those cells; the result
// is the new object count.
TEST(ImagesObjectsApi, AnAutoShapeIsAddedAtItsOneBasedAnchor) {
  TempDir dir;
  const auto saved = dir / "shape.xls";
  {
    TDzvSpreadsheet book;
    book.NewFile(1);
    // A null description fails with code 169.
    EXPECT_EQ(169, CoreErrorOf([&] { book.AddAutoShape(nullptr); }));
    TShapePropertiesRef oval = TShapeProperties::CreateIntf();
    oval->ShapeType = 3;
    oval->ShapeName = u"Oval 1";
    oval->ClientAnchor = TClientAnchor::CreateChecked(0, 2, 0, 2, 0, 4, 0, 4, 0);  // B2:D4
    oval->ShapeGeomXml = u"<shapeGeom><prstGeom prst=\"ellipse\"/></shapeGeom>";
    // The result is the new object count, so adding the same description again gives 2 and a
    // second object on the same cells.
    EXPECT_EQ(1, book.AddAutoShape(oval.get()));
    EXPECT_EQ(2, book.AddAutoShape(oval.get()));
    TClientAnchor anchor;
    book.GetObjectAnchor(1, u"", anchor);
    EXPECT_EQ("2 2 4 4", Cells(anchor));
    EXPECT_EQ("2 2 4 4", Cells(oval->ClientAnchor));  // the caller's description is left alone
    Save(book, saved);
  }
  EXPECT_EQ((std::vector<std::string>{"2 2 4 4", "2 2 4 4"}), WalkedAnchors(saved, 0));
}

// New data for a picture: by picture index, by object index, by shape id; no
// bytes put the blank bitmap in.
TEST(ImagesObjectsApi, ReplacedPictureDataByPictureObjectAndName) {
  const plat::TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  const plat::TBytes jpeg = plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg"));
  auto book = Open(kDrawings);
  TXlsImgType type;
  // With byPath false, 3 is a picture index, and the JPEG photo becomes a PNG.
  book->SetImage(3, png, u"", false, TXlsImgType::Png);
  EXPECT_EQ(png, ImageBytes(*book, 3, u"", false, type));
  EXPECT_EQ(TXlsImgType::Png, type);
  // With byPath true and an empty path, the first argument is an object index, here the object of
  // picture 1.
  book->SetImage(book->GetObjectIndexOfImage(1), jpeg, u"", true, TXlsImgType::Jpeg);
  EXPECT_EQ(jpeg, ImageBytes(*book, 1, u"", false, type));
  EXPECT_EQ(TXlsImgType::Jpeg, type);
  const int64_t id = book->GetObjectShapeId(book->GetObjectIndexOfImage(2));
  // Index 0 with a "|" shape id path and empty bytes: picture 2 becomes the blank bitmap, and the
  // picture count stays 3.
  book->SetImage(0, {}, u"|" + plat::IntToStr(id), true, TXlsImgType::Png);
  const plat::TBytes blank = ImageBytes(*book, 2, u"", false, type);
  EXPECT_EQ(TXlsImgType::Bmp, type);
  ASSERT_GE(blank.size(), 2u);
  EXPECT_EQ('B', blank[0]);
  EXPECT_EQ(3, book->GetImageCount());
}

TEST(ImagesObjectsApi, DrawingOrderMovesStepByStepAndStopsAtTheEnds) {
  auto book = Open(kDrawings);
  const std::vector<int64_t> ids = ShapeIds(*book);
  // Maps positions in the starting order to the expected list of ids. For example, {3, 0, 1, ...}
  // means the fourth object now comes first.
  auto moved = [&](std::vector<size_t> order) {
    std::vector<int64_t> v;
    for (size_t i : order) v.push_back(ids[i]);
    return v;
  };
  // Object 4 (ids[3]) moves to position 1, and the objects before it move up one.
  book->SendObjectToBack(4);
  EXPECT_EQ(moved({3, 0, 1, 2, 4, 5, 6, 7, 8}), ShapeIds(*book));
  // Object 1 is now ids[3], and it moves to the last position.
  book->BringObjectToFront(1);
  EXPECT_EQ(moved({0, 1, 2, 4, 5, 6, 7, 8, 3}), ShapeIds(*book));
  book->BringObjectForward(9);  // already in front
  book->SendObjectBackward(1);  // already at the back
  EXPECT_EQ(moved({0, 1, 2, 4, 5, 6, 7, 8, 3}), ShapeIds(*book));
  // Forward swaps objects 2 and 3 (ids[1] and ids[2]). Backward swaps the last object with the one
  // before it (ids[3] and ids[8]).
  book->BringObjectForward(2);
  book->SendObjectBackward(9);
  EXPECT_EQ(moved({0, 2, 1, 4, 5, 6, 7, 3, 8}), ShapeIds(*book));

  // The saved file draws them in that order.
  TempDir dir;
  const auto saved = dir / "order.xls";
  Save(*book, saved);
  auto again = Open(saved);
  // The reopened file keeps the same order.
  EXPECT_EQ(moved({0, 2, 1, 4, 5, 6, 7, 3, 8}), ShapeIds(*again));
}

TEST(ImagesObjectsApi, ObjectsInARangeAndDeletingObjects) {
  auto book = Open(kDrawings);
  const std::vector<int64_t> ids = ShapeIds(*book);
  TExcelObjectList all;
  // 65536 rows by 256 columns covers every object. Results come in object order, with a 1-based
  // ObjectNumber.
  book->GetObjectsInRange(TXlsCellRange::Create(1, 1, 65536, 256), all);
  ASSERT_EQ(9, all.Count());
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(i + 1, all.GetItem(i).ObjectNumber);
    EXPECT_EQ(ids[static_cast<size_t>(i)], all.GetItem(i).ShapeId);
  }
  // Exactly the cells of the rectangle's anchor: the rectangle and what lies
  // wholly inside it.
  TClientAnchor box;
  book->GetObjectAnchor(6, u"", box);
  TExcelObjectList inBox;
  // Uses the rectangle's own anchor as the range. Every result lies within it, and the rectangle
  // itself is among them.
  book->GetObjectsInRange(TXlsCellRange::Create(box.Row1, box.Col1, box.Row2, box.Col2), inBox);
  bool found = false;
  for (int32_t i = 0; i < inBox.Count(); ++i) {
    TClientAnchor a;
    book->GetObjectAnchor(inBox.GetItem(i).ObjectNumber, u"", a);
    EXPECT_TRUE(a.Row1 >= box.Row1 && a.Row2 <= box.Row2 && a.Col1 >= box.Col1 && a.Col2 <= box.Col2);
    found = found || inBox.GetItem(i).ObjectNumber == 6;
  }
  EXPECT_TRUE(found);
  // One row one column past the sheet's last object: nothing.
  TExcelObjectList outside;
  book->GetObjectsInRange(TXlsCellRange::Create(60000, 200, 60001, 201), outside);
  EXPECT_EQ(0, outside.Count());

  // A member of the group goes by its path, the group stays; a picture goes
  // by its picture index.
  book->DeleteObject(0, u"\\8\\1");
  std::shared_ptr<TShapeProperties> group;
  book->GetObjectProperties(8, u"", group, false);
  EXPECT_EQ(1, group->GetChildCount());
  EXPECT_EQ(9, book->GetObjectCount());
  // Deleting picture 1 removes its object too: pictures go from 3 to 2 and objects from 9 to 8.
  book->DeleteImage(1);
  EXPECT_EQ(2, book->GetImageCount());
  EXPECT_EQ(8, book->GetObjectCount());
  book->DeleteObject(1);
  EXPECT_EQ(7, book->GetObjectCount());
}

TEST(ImagesObjectsApi, TheSheetBackgroundIsKeptWithTheTypeOfItsBytes) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // Starts with Png and one byte, so the test can see both overwritten when there is no
  // background.
  TXlsImgType type = TXlsImgType::Png;
  plat::TBytes bytes{1};
  book.GetSheetBackground(type, bytes);
  EXPECT_EQ(TXlsImgType::Unknown, type);
  EXPECT_TRUE(bytes.empty());
  const plat::TBytes jpeg = plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg"));
  // The type comes from the bytes: the JPEG file reads back as Jpeg.
  book.SetSheetBackground(&jpeg);
  book.GetSheetBackground(type, bytes);
  EXPECT_EQ(TXlsImgType::Jpeg, type);
  EXPECT_EQ(jpeg, bytes);
  const plat::TBytes empty;
  // Empty bytes read back with type Unknown, and null removes the background, leaving BgPic null.
  book.SetSheetBackground(&empty);
  book.GetSheetBackground(type, bytes);
  EXPECT_EQ(TXlsImgType::Unknown, type);
  book.SetSheetBackground(&jpeg);
  book.SetSheetBackground(nullptr);
  EXPECT_EQ(nullptr, book.Model().Sheet(0).BgPic);
}

TEST(ImagesObjectsApi, MacrosAreFormulasOfTheActiveSheet) {
  TempDir dir;
  const auto saved = dir / "macro.xls";
  {
    auto book = Open(kDrawings);
    // "old" shows that GetObjectMacro overwrites the string with an empty one when object 6 has no
    // macro.
    plat::UString macro = u"old";
    book->GetObjectMacro(6, u"", macro);
    EXPECT_EQ(u"", macro);
    const plat::UString name = u"ShowTotals";
    book->SetObjectMacro(6, u"", &name);
    book->GetObjectMacro(6, u"", macro);
    // The name reads back with a leading "=", as a formula.
    EXPECT_EQ(u"=ShowTotals", macro);
    book->SetObjectMacro(2, u"", &name);
    // Null removes the macro set just before.
    book->SetObjectMacro(2, u"", nullptr);
    book->GetObjectMacro(2, u"", macro);
    EXPECT_EQ(u"", macro);
    Save(*book, saved);
  }
  auto again = Open(saved);
  plat::UString macro;
  again->GetObjectMacro(6, u"", macro);
  EXPECT_EQ(u"=ShowTotals", macro);
}

// LibreOffice's form controls: a check box linked to C1, a list box filled
// from E1:E3 (make_controls.py); cells 1-based.
TEST(ImagesObjectsApi, LinkedCellsAndInputRangesOfLibreOfficesControls) {
  TempDir dir;
  const auto saved = dir / "controls.xls";
  // Returns the first object, 1-based, whose ObjectType matches, or 0 when there is none.
  auto ofType = [](TDzvSpreadsheet& book, int32_t type) {
    for (int32_t i = 1; i <= book.GetObjectCount(); ++i) {
      std::shared_ptr<TShapeProperties> p;
      book.GetObjectProperties(i, u"", p, false);
      if (p->ObjectType == type) return i;
    }
    return 0;
  };
  {
    auto book = Open(DataPath("drawingrecords", "controls.xls"));
    const int32_t box = ofType(*book, 11), list = ofType(*book, 18);
    ASSERT_GT(box, 0);
    ASSERT_GT(list, 0);
    TCellAddress cell;
    book->GetObjectLinkedCell(box, u"", cell);
    // C1 is row 1, column 3.
    EXPECT_EQ(1, cell.Row);
    EXPECT_EQ(3, cell.Col);
    TCellAddressRange range;
    book->GetObjectInputRange(list, u"", range);
    // E1:E3 is rows 1 to 3, column 5.
    EXPECT_EQ(1, range.TopLeft.Row);
    EXPECT_EQ(5, range.TopLeft.Col);
    EXPECT_EQ(3, range.BottomRight.Row);
    EXPECT_EQ(5, range.BottomRight.Col);
    book->GetObjectInputRange(box, u"", range);
    // The object found by type 11 has no input range, and the read gives an empty range rather
    // than failing.
    EXPECT_TRUE(range.IsEmpty());
    // The new linked cell is D8 (row 8, column 4), and the new input range below is F2:F4.
    book->SetObjectLinkedCell(box, u"", TCellAddress::CreateAbs(8, 4, true, true));
    book->SetObjectInputRange(list, u"",
                              {TCellAddress::CreateAbs(2, 6, true, true), TCellAddress::CreateAbs(4, 6, true, true)});
    Save(*book, saved);
  }
  auto book = Open(saved);
  TCellAddress cell;
  book->GetObjectLinkedCell(ofType(*book, 11), u"", cell);
  EXPECT_EQ(8, cell.Row);
  EXPECT_EQ(4, cell.Col);
  TCellAddressRange range;
  book->GetObjectInputRange(ofType(*book, 18), u"", range);
  EXPECT_EQ(2, range.TopLeft.Row);
  EXPECT_EQ(6, range.BottomRight.Col);
  EXPECT_EQ(4, range.BottomRight.Row);
}

// LibreOffice's rectangle linked to a web address (shapes.xls): the click
// hyperlink option replaced, kept by a save, and removed by an empty one.
TEST(ImagesObjectsApi, TheClickHyperlinkOptionOfAShape) {
  TempDir dir;
  const auto saved = dir / "link.xls";
  constexpr int32_t kClickHyperlink = 0x0382;
  // Finds the first object, 1-based, whose option table holds a shape hyperlink, or 0 for none.
  // The tables count from 0, hence i - 1.
  auto linked = [](TDzvSpreadsheet& book) {
    for (int32_t i = 1; i <= book.GetObjectCount(); ++i)
      if (ObjectTable(book, 0, i - 1)->GetShapeHyperlink().HasValue()) return i;
    return 0;
  };
  {
    auto book = Open(DataPath("drawingrecords", "shapes.xls"));
    const int32_t shape = linked(*book);
    ASSERT_GT(shape, 0);
    book->SetObjectHyperlinkOption(shape, u"", TDrawingHyperlink::Create(u"https://example.org/new", u"", u"", u"",
                                                                         false, false, false),
                                   kClickHyperlink);
    Save(*book, saved);
  }
  auto book = Open(saved);
  const int32_t shape = linked(*book);
  ASSERT_GT(shape, 0);
  // Only the target is checked after the reopen.
  EXPECT_EQ(u"https://example.org/new", ObjectTable(*book, 0, shape - 1)->GetShapeHyperlink().Target);
  // TDrawingHyperlink::Empty() removes the option, so no object has a link any more.
  book->SetObjectHyperlinkOption(shape, u"", TDrawingHyperlink::Empty(), kClickHyperlink);
  EXPECT_EQ(0, linked(*book));
}

TEST(ImagesObjectsApi, RenderingSlotsCheckThenSayTheyAreNotSupported) {
  auto book = Open(kDrawings);
  plat::TMemoryStream stream;
  // Row 0 fails with code 3 and column 16385 with code 4, before any "not supported" message.
  // Object 10 of 9 gives code 5, and an unknown name path gives message code 58.
  EXPECT_EQ(3, CoreErrorOf([&] { book->RenderCells(0, 1, 2, 2, stream); }));
  EXPECT_EQ(4, CoreErrorOf([&] { book->RenderCells(1, 1, 2, 16385, stream); }));
  EXPECT_EQ(5, CoreErrorOf([&] { book->RenderObject(10, u"", nullptr, stream); }));
  EXPECT_EQ(58, XlsMessageOf([&] { book->RenderObjectAsSVG(1, u"@Nothing", stream); }));
  // With valid arguments, each rendering slot throws a message containing "not supported".
  for (const plat::UString& message :
       {MessageOf([&] { book->RenderCells(1, 1, 2, 2, stream); }),
        MessageOf([&] { book->RenderObject(1, u"", nullptr, stream); }),
        MessageOf([&] { book->RenderObjectAsSVG(1, u"", stream); })})
    EXPECT_NE(plat::UString::npos, message.find(u"not supported")) << plat::ToUtf8(message);
  // None of the calls wrote to the stream.
  EXPECT_EQ(0, stream.Size());
}

// The size of a block of cells is measured: a column twice as wide and a
// row three times as high show in the block's width and height.
TEST(ImagesObjectsApi, CellBlocksAreMeasured) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // Column 1 is set to twice column 2's width, and row 1 to three times row 2's height.
  book.SetColWidth(1, book.GetColWidth(2) * 2);
  book.SetRowHeight(1, book.GetRowHeight(2) * 3);
  // Measures the single cells A1 and B2.
  const TUIRectangle first = book.CalcCellRangeSize(1, 1, 1, 1, false);
  const TUIRectangle second = book.CalcCellRangeSize(2, 2, 2, 2, false);
  // A tolerance of 1.0 allows for rounding in the measured sizes.
  EXPECT_NEAR(first.Width, 2 * second.Width, 1.0);
  EXPECT_NEAR(first.Height, 3 * second.Height, 1.0);
  // A1:B2 measures as the two cells' widths added together and their heights added together.
  const TUIRectangle both = book.CalcCellRangeSize(1, 1, 2, 2, false);
  EXPECT_NEAR(first.Width + second.Width, both.Width, 1.0);
  EXPECT_NEAR(first.Height + second.Height, both.Height, 1.0);
  EXPECT_EQ(4, CoreErrorOf([&] { book.CalcCellRangeSize(1, 0, 1, 1, false); }));
  EXPECT_EQ(3, CoreErrorOf([&] { book.CalcCellRangeSize(1, 1, 1048577, 1, false); }));
}

TEST(ImagesObjectsApi, TheDrawingModelReachesObjectsThroughEmbeddedObjects) {
  auto book = Open(kDrawings);
  IEmbeddedObjects& objects = book->EmbeddedObjects();
  // The same object comes back on each call, and the book sees changes made through it.
  EXPECT_EQ(&objects, &book->EmbeddedObjects());
  EXPECT_EQ(9, objects.GetObjectCount());
  const std::shared_ptr<TShapeProperties> group = objects.GetObjectProperties(8, false);
  TClientAnchor anchor;
  book->GetObjectAnchor(8, u"", anchor);
  EXPECT_EQ(Cells(anchor), Cells(group->ClientAnchor));
  // Text set through the drawing model reads back through the book's own getter.
  objects.SetObjectText(6, u"", u"From the drawing");
  std::shared_ptr<TShapeProperties> box;
  book->GetObjectProperties(6, u"", box, false);
  EXPECT_EQ(u"From the drawing", box->Text.GetPlainText());
  plat::TMemoryStream stream;
  TXlsImgType type = TXlsImgType::Unknown;
  objects.GetImage(3, u"", false, stream, type);
  EXPECT_EQ(TXlsImgType::Jpeg, type);
  // Deleting through the model lowers the count from 9 to 8.
  objects.DeleteObject(9);
  EXPECT_EQ(8, objects.GetObjectCount());
}

}  // namespace images_objects_api_test
}  // namespace
}  // namespace dzv
