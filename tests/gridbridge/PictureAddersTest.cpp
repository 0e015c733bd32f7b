// Pictures added to a workbook of the record model and saved as .xls, read
// back by the independent drawing walker (tests/data/drawingrecords/
// escher_walker.py), python3-pil and xlrd: one store entry per picture,
// counted by its shapes; pictures the file cannot hold stored as PNG with
// their pixels; JPEG photos turned upright by their EXIF orientation;
// header and footer pictures in their own drawing; and the pictures of
// Excel 95 and Excel 4.0 files carried into the saved file.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PngPixels.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/biff8/Xls2_4RecordLoader.h"
#include "engine/biff8/Xls95RecordLoader.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/SaveData.h"
#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/ImageFixtures.h"
#include "engine/drawing/ImageProperties.h"
#include "gridbridge/QtGraphicsFactory.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {

using namespace biff8test;
using dzvtest::Bitmap32;
using dzvtest::ImageFixture;
using dzvtest::PilSizeAndPixels;

// The walker's output as sections ("group", "sheet 0", "hf sheet 0" ...)
// of lines.
std::map<std::string, std::vector<std::string>> Walk(const fs::path& xls) {
  std::string out;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "escher_walker.py")) + " --full " +
                              Quote(xls),
                          out));
  std::map<std::string, std::vector<std::string>> sections;
  std::vector<std::string>* current = nullptr;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (!std::isdigit(static_cast<unsigned char>(line[0])) && line.rfind("obj ", 0) != 0) {
      current = &sections[line];
      continue;
    }
    if (current != nullptr) current->push_back(line);
  }
  return sections;
}

// The lines of a section holding all the texts given.
std::vector<std::string> Having(const std::vector<std::string>& lines, std::initializer_list<std::string> texts) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    bool all = true;
    for (const std::string& t : texts) all = all && l.find(t) != std::string::npos;
    if (all) out.push_back(l);
  }
  return out;
}

// The value after "key=" on a line, up to the next space.
std::string Field(const std::string& line, const std::string& key);

// The store entry line whose picture has that md5 (the store keeps its
// entries in an order of its own); empty when none has.
std::string EntryOf(const std::vector<std::string>& entries, const std::string& md5) {
  for (const std::string& e : entries)
    if (Field(e, "md5") == md5) return e;
  return {};
}

// The value after "key=" on a line, up to the next space.
std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return {};
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

std::string Md5(const plat::TBytes& bytes, const TempFolder& temp) {
  const fs::path file = temp.File("md5.bin");
  plat::WriteFileAtomically(file.string(), bytes);
  std::string out;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import hashlib, sys; "
                          "print(hashlib.md5(open(sys.argv[1], 'rb').read()).hexdigest())\" " +
                              Quote(file),
                          out));
  return out.substr(0, 32);
}

// The picture of the Nth store entry (from 1) of a saved file.
plat::TBytes StoredPicture(const fs::path& xls, int32_t n, const TempFolder& temp) {
  const fs::path out = temp.File("blip" + std::to_string(n) + ".bin");
  std::string ignored;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "escher_walker.py")) + " --blip " +
                              std::to_string(n) + " " + Quote(out) + " " + Quote(xls),
                          ignored));
  return plat::ReadFileBytes(out.string());
}

// A JPEG photo with an EXIF orientation tag.
plat::TBytes Photo(int32_t exif) {
  const plat::TBytes plain = ImageFixture("jfif.jpg");
  const plat::TBytes app1 = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                             1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<uint8_t>(exif), 0, 0, 0, 0, 0, 0, 0};
  plat::TBytes photo(plain.begin(), plain.begin() + 2);
  photo.insert(photo.end(), app1.begin(), app1.end());
  photo.insert(photo.end(), plain.begin() + 2, plain.end());
  return photo;
}

// B2:D6 in 0-based rows and columns.
TImageProperties PictureAt(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const plat::UString& name) {
  return TImageProperties(TClientAnchor::CreateChecked(2, row1, 0, col1, 0, row2, 0, col2, 0), name, u"");
}

class PictureAddersTest : public ::testing::Test {
 protected:
  void SetUp() override { gridbridge::InstallQtGraphicsFactory(); }

  TempFolder temp_;
  TXlsTestBook book_{GetEmptyWorkbookStream(TSpreadsheetFormat::v2003)->Bytes()};

  fs::path Saved(const std::string& name) {
    const fs::path file = temp_.File(name);
    plat::WriteFileAtomically(file.string(), book_.Save());
    return file;
  }
};

// A new workbook gets a PNG over B2:D6: the drawing group and the sheet's
// drawing are made, the patriarch takes the drawing's first shape id and
// the picture the next; one store entry with the PNG's md5; a picture OBJ.
TEST_F(PictureAddersTest, FirstPictureOfANewWorkbook) {
  const plat::TBytes png = ImageFixture("red.png");
  EXPECT_EQ(book_.Book.AddImage(0, png, 3, PictureAt(1, 1, 3, 5, u"Picture 1")), 0);
  const fs::path xls = Saved("first.xls");
  auto walked = Walk(xls);

  const auto entries = Having(walked["group"], {" f007 "});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Field(entries[0], "md5"), Md5(png, temp_));
  EXPECT_EQ(Field(entries[0], "uid"), Md5(png, temp_));
  EXPECT_EQ(Field(entries[0], "cref"), "1");
  EXPECT_EQ(Field(entries[0], "win"), "6");  // PNG

  const auto& sheet = walked["sheet 0"];
  const auto shapes = Having(sheet, {" f00a "});
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(Field(shapes[0], "flags"), "5");  // group + patriarch
  const int32_t first = std::stoi(Field(shapes[0], "spid"));
  EXPECT_EQ(first % 1024, 0) << "the first id of a cluster";
  EXPECT_EQ(std::stoi(Field(shapes[1], "spid")), first + 1);
  EXPECT_EQ(Field(shapes[1], "flags"), "a00");  // anchored, with a shape type
  EXPECT_NE(shapes[1].find(" f00a 75 "), std::string::npos);
  const auto anchors = Having(sheet, {" f010 "});
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(Field(anchors[0], "anchor").substr(Field(anchors[0], "anchor").find(',')), ",1,0,1,0,3,0,5,0");
  EXPECT_EQ(Having(sheet, {"obj 8 "}).size(), 1u);
  EXPECT_EQ(Having(sheet, {"props=", "104:1"}).size(), 1u) << "the shape shows store entry 1";
  EXPECT_EQ(Having(sheet, {"380:'Picture 1'"}).size(), 1u);

  // xlrd opens the file and sees the sheet.
  EXPECT_EQ(XlrdPrint(xls, "print(b.nsheets, b.sheet_by_index(0).name)"), "1 Sheet1\n");
}

TEST_F(PictureAddersTest, TheSamePictureTwiceIsOneEntryCountedTwice) {
  const plat::TBytes png = ImageFixture("red.png");
  EXPECT_EQ(book_.Book.AddImage(0, png, 3, PictureAt(1, 1, 3, 5, u"A")), 0);
  EXPECT_EQ(book_.Book.AddImage(0, png, 3, PictureAt(5, 1, 7, 5, u"B")), 1);
  EXPECT_EQ(book_.Book.AddImage(0, ImageFixture("phys.png"), 3, PictureAt(5, 8, 7, 9, u"C")), 2);
  auto walked = Walk(Saved("twice.xls"));
  const auto entries = Having(walked["group"], {" f007 "});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Field(EntryOf(entries, Md5(png, temp_)), "cref"), "2");
  EXPECT_EQ(Field(EntryOf(entries, Md5(ImageFixture("phys.png"), temp_)), "cref"), "1");
  // Two shapes show one entry, the third the other.
  const size_t first = Having(walked["sheet 0"], {"props=104:1,"}).size();
  const size_t second = Having(walked["sheet 0"], {"props=104:2,"}).size();
  EXPECT_EQ(std::multiset<size_t>({first, second}), std::multiset<size_t>({1, 2}));
}

// Pictures the file cannot hold (a GIF, a 32-bit bitmap) are stored as PNG
// whose pixels python3-pil reads equal to the original's.
TEST_F(PictureAddersTest, GifAndDeepBitmapsBecomePngWithTheirPixels) {
  const plat::TBytes originals[] = {ImageFixture("picture.gif"), Bitmap32(5, 3)};
  book_.Book.AddImage(0, originals[0], 7, PictureAt(1, 1, 2, 2, u"gif"));
  book_.Book.AddImage(0, originals[1], 4, PictureAt(3, 1, 4, 2, u"bmp"));
  const fs::path xls = Saved("converted.xls");
  const auto entries = Having(Walk(xls)["group"], {" f007 "});
  ASSERT_EQ(entries.size(), 2u);
  std::multiset<std::string> stored, expected;
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Field(entries[static_cast<size_t>(i)], "win"), "6");
    const plat::TBytes picture = StoredPicture(xls, i + 1, temp_);
    EXPECT_EQ(dzvtest::PilPixels(picture).substr(0, 4), "PNG\n");
    stored.insert(PilSizeAndPixels(picture));
    expected.insert(PilSizeAndPixels(originals[i]));
  }
  EXPECT_EQ(stored, expected);
}

// A photo keeps its bytes (so its md5) and is turned by its shape: EXIF 6
// is rotation 90 without flips, EXIF 5 rotation 270 with the vertical flip.
TEST_F(PictureAddersTest, JpegPhotosAreTurnedUprightByTheirShapes) {
  const plat::TBytes six = Photo(6), five = Photo(5);
  book_.Book.AddImage(0, six, 2, PictureAt(1, 1, 2, 2, u"six"));
  book_.Book.AddImage(0, five, 2, PictureAt(3, 1, 4, 2, u"five"));
  book_.Book.AddImage(0, ImageFixture("jfif.jpg"), 2, PictureAt(5, 1, 6, 2, u"plain"));
  auto walked = Walk(Saved("photos.xls"));
  const auto entries = Having(walked["group"], {" f007 "});
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_NE(EntryOf(entries, Md5(six, temp_)), "") << "the photo's bytes are kept";
  EXPECT_NE(EntryOf(entries, Md5(five, temp_)), "");
  const auto& sheet = walked["sheet 0"];
  const auto shapes = Having(sheet, {" f00a 75 "});
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(Field(shapes[0], "flags"), "a00");
  EXPECT_EQ(Field(shapes[1], "flags"), "a80");  // flipped vertically
  EXPECT_EQ(Field(shapes[2], "flags"), "a00");
  const auto tables = Having(sheet, {"props="});
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(Field(tables[0], "props").rfind("4:5a0000,", 0), 0u) << tables[0];  // 90 in 16.16
  EXPECT_EQ(Field(tables[1], "props").rfind("4:10e0000,", 0), 0u) << tables[1];  // 270
  EXPECT_NE(Field(tables[2], "props").rfind("4:", 0), 0u) << tables[2];
}

TEST_F(PictureAddersTest, BytesThatAreNoPictureAreCoreError47) {
  const plat::TBytes garbage(64, 'x');
  try {
    book_.Book.AddImage(0, garbage, 8, PictureAt(1, 1, 2, 2, u"x"));
    ADD_FAILURE() << "no error";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 47);
  }
  EXPECT_EQ(book_.Book.Sheet(0).Drawing->ObjectCount(), 0);
  // Nothing half-made reaches the file.
  EXPECT_TRUE(Having(Walk(Saved("none.xls"))["sheet 0"], {" f00a "}).empty());
}

// The centre footer of the first page: a shape named "CF" + "FIRST" in the
// header and footer drawing, with the picture's size as its anchor and no
// OBJ; setting it again replaces the picture of that name.
TEST_F(PictureAddersTest, FirstPageCentreFooterPicture) {
  THeaderOrFooterImageProperties size;
  size.Anchor = THeaderOrFooterAnchor::Create(300, 200);
  book_.Book.SetHeaderFooterImage(0, 1, 4, size, ImageFixture("red.png"), 3);
  book_.Book.SetHeaderFooterImage(0, 1, 4, size, ImageFixture("phys.png"), 3);
  const fs::path xls = Saved("footer.xls");
  auto walked = Walk(xls);
  ASSERT_EQ(walked.count("hf sheet 0"), 1u);
  const auto& hf = walked["hf sheet 0"];
  EXPECT_EQ(Having(hf, {" f00a 75 "}).size(), 1u);
  EXPECT_EQ(Having(hf, {"380:'CFFIRST'"}).size(), 1u);
  EXPECT_EQ(Having(hf, {" f011 "}).size(), 0u) << "no client data";
  const auto anchors = Having(hf, {" f010 0 8"});
  ASSERT_EQ(anchors.size(), 1u);
  const auto entries = Having(walked["hf group"], {" f007 "});
  ASSERT_EQ(entries.size(), 1u) << "the replaced picture left the store";
  EXPECT_EQ(Field(entries[0], "md5"), Md5(ImageFixture("phys.png"), temp_));
  EXPECT_EQ(walked.count("sheet 0"), 0u) << "the sheet's own drawing stays empty";
  EXPECT_EQ(Having(walked["sheet 0"], {"obj "}).size(), 0u);
  EXPECT_EQ(XlrdPrint(xls, "print(b.nsheets)"), "1\n");
}

// The picture of an Excel 95 file (a bitmap over IMDATA and two CONTINUE
// records) and of an Excel 4.0 worksheet, saved as BIFF8: a PNG entry
// showing the bitmap's pixels, anchored as the OBJ record says.
TEST_F(PictureAddersTest, PicturesOfExcel95AndExcel4FilesAreKept) {
  const std::string expected =
      PilSizeAndPixels(plat::ReadFileBytes(DataPath("drawingrecords/old_pictures", "old_picture.bmp")));
  for (const char* name : {"old_picture_biff5.xls", "old_picture_biff4.xls"}) {
    SCOPED_TRACE(name);
    TFontWorkbook api;
    TWorkbook book(&api);
    api.Fonts = [&book] { return &book.Globals->Fonts; };
    const plat::TBytes file = plat::ReadFileBytes(DataPath("drawingrecords/old_pictures", name));
    plat::TMemoryStream stream(file);
    if (std::string(name).find("biff5") != std::string::npos) {
      TOle2File ole(stream);
      ole.OpenStreamByName(u"Book");
      LoadXls95Workbook(book, ole);
    } else {
      ASSERT_TRUE(TXls2_4RecordLoader::LoadWorkbook(book, stream, u"old_picture_biff4.xls"));
    }
    ASSERT_EQ(book.Sheet(0).Drawing->ObjectCount(), 1);

    // Saved in the streams of a BIFF8 file.
    const plat::TBytes container = plat::ReadFileBytes(DataPath("biff8", "gnumeric.xls"));
    plat::TMemoryStream input(container);
    TOle2File ole(input);
    plat::TMemoryStream output;
    TSaveData save;
    book.PrepareToSave();
    ole.PrepareForWrite(output, u"Workbook", {});
    book.SaveToStream(ole, &save);
    ole.FinishWrite();
    const fs::path xls = temp_.File(std::string("saved_") + name);
    plat::WriteFileAtomically(xls.string(), output.Bytes());

    auto walked = Walk(xls);
    const auto entries = Having(walked["group"], {" f007 "});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Field(entries[0], "win"), "6");
    const plat::TBytes stored = StoredPicture(xls, 1, temp_);
    EXPECT_EQ(dzvtest::PilPixels(stored).substr(0, 4), "PNG\n");
    EXPECT_EQ(PilSizeAndPixels(stored), expected);
    const auto anchors = Having(walked["sheet 0"], {" f010 "});
    ASSERT_EQ(anchors.size(), 1u);
    const std::string anchor = Field(anchors[0], "anchor");
    EXPECT_EQ(anchor.substr(anchor.find(',')), ",1,256,2,64,4,512,7,128");
    EXPECT_EQ(Having(walked["sheet 0"], {"obj 8 "}).size(), 1u);
    EXPECT_EQ(XlrdPrint(xls, "print(b.nsheets)"), "1\n");
  }
}

}  // namespace
}  // namespace dzv
