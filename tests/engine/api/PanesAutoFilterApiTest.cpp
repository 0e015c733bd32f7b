// Panes, selection, autofilter and picture bytes through the workbook
// object: frozen panes read by openpyxl and xlrd, the autofilter by
// openpyxl, xlrd and our own look at the .xls drop-down objects (olefile),
// and a DIB blip written as a bitmap file that python3-pil opens.

#include <gtest/gtest.h>

#include "engine/api/ApiTestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellValue.h"
#include "engine/core/ShapeTypes.h"
#include "engine/core/XlsImgType.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace panes_autofilter_api_test {

using testing::CoreErrorOf;
using testing::RunPython;
using testing::RunPythonOnSaved;
using testing::TempDir;

// Fails the test when the Python helper exits nonzero and shows its output; it still returns the
// text, so the caller's comparison also fails with something readable.
std::string Output(const testing::CommandResult& result) {
  EXPECT_EQ(0, result.ExitCode) << result.Output;
  return result.Output;
}

TEST(PanesApi, FrozenPanesAreWhatOtherReadersSee) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // B2 is row 2, column 2, so the first row and first column are fixed; the active pane becomes
  // the lower right one, and GetSplitWindow reads 0, 0 because the panes are frozen rather than
  // split.
  book.FreezePanes(TCellAddress::Create(2, 2));
  EXPECT_EQ(TCellAddress::Create(2, 2), book.GetFrozenPanes());
  EXPECT_EQ(TPanePosition::LowerRight, static_cast<TPanePosition>(book.Model().Sheet(0).GetActivePane()));
  const TUIPoint split = book.GetSplitWindow();
  EXPECT_EQ(0, split.X);
  EXPECT_EQ(0, split.Y);
  TempDir dir;
  EXPECT_EQ("B2\n", Output(RunPythonOnSaved(book, dir, "frozen.xlsx", TFileFormats::Xlsx, R"(
import sys, openpyxl
print(openpyxl.load_workbook(sys.argv[1]).active.freeze_panes)
)")));
  // xlrd counts the rows and columns above and left of the freeze, so B2 reads as split positions
  // 1 and 1.
  EXPECT_EQ("1 1 1\n", Output(RunPythonOnSaved(book, dir, "frozen.xls", TFileFormats::Xls, R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)
print(int(s.panes_are_frozen), s.horz_split_pos, s.vert_split_pos)
)")));

  // A1 unfreezes.
  book.FreezePanes(TCellAddress::Create(1, 1));
  // A1 has nothing above or to the left, so it reads back as no freeze, and openpyxl sees None.
  EXPECT_EQ(TCellAddress::Create(1, 1), book.GetFrozenPanes());
  EXPECT_EQ("None\n", Output(RunPythonOnSaved(book, dir, "thawed.xlsx", TFileFormats::Xlsx, R"(
import sys, openpyxl
print(openpyxl.load_workbook(sys.argv[1]).active.freeze_panes)
)")));
  // Row 0 lies below the 1-based range and gives core error 3; column 0 gives error 4, as in the
  // pane, selection and autofilter checks below.
  EXPECT_EQ(3, CoreErrorOf([&] { book.FreezePanes(TCellAddress::Create(0, 2)); }));
}

TEST(PanesApi, SplitPanesAndTheFirstVisibleCells) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // Nonzero offsets make split panes, not frozen ones, so GetFrozenPanes still reports A1.
  book.SplitWindow(1200, 600);
  TUIPoint split = book.GetSplitWindow();
  EXPECT_EQ(1200, split.X);
  EXPECT_EQ(600, split.Y);
  EXPECT_EQ(TCellAddress::Create(1, 1), book.GetFrozenPanes());
  // Only the upper left and lower right corners are set; the other two panes are read as mixes of
  // these two.
  book.SetPaneTopLeftCell(TPanePosition::UpperLeft, 5, 3);
  book.SetPaneTopLeftCell(TPanePosition::LowerRight, 40, 12);
  EXPECT_EQ(TCellAddress::Create(5, 3), book.GetPaneTopLeftCell(TPanePosition::UpperLeft));
  EXPECT_EQ(TCellAddress::Create(40, 12), book.GetPaneTopLeftCell(TPanePosition::LowerRight));
  // The upper right pane: the window's rows, the pane's columns.
  EXPECT_EQ(TCellAddress::Create(5, 12), book.GetPaneTopLeftCell(TPanePosition::UpperRight));
  // The lower left pane takes the lower pane's row 40 and the upper left pane's column 3.
  EXPECT_EQ(TCellAddress::Create(40, 3), book.GetPaneTopLeftCell(TPanePosition::LowerLeft));
  EXPECT_EQ(4, CoreErrorOf([&] { book.SetPaneTopLeftCell(TPanePosition::UpperLeft, 1, 0); }));

  // (0, 0) removes the panes; the lower panes then read the first cell.
  book.SplitWindow(0, 0);
  split = book.GetSplitWindow();
  EXPECT_EQ(0, split.X);
  EXPECT_EQ(0, split.Y);
  // With no split left, the sheet window has no pane record at all.
  EXPECT_EQ(nullptr, book.Model().Sheet(0).Window.Pane);
  // The lower right pane falls back to A1, but the upper left corner keeps the 5, 3 set earlier.
  EXPECT_EQ(TCellAddress::Create(1, 1), book.GetPaneTopLeftCell(TPanePosition::LowerRight));
  EXPECT_EQ(TCellAddress::Create(5, 3), book.GetPaneTopLeftCell(TPanePosition::UpperLeft));
}

TEST(PanesApi, SelectionsOfTheActivePane) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetSelection({});
  // An empty list is not stored as empty: the selection reads back as the single cell A1.
  EXPECT_EQ((std::vector<TXlsCellRange>{TXlsCellRange::Create(1, 1, 1, 1)}), book.GetSelection());
  const std::vector<TXlsCellRange> ranges = {TXlsCellRange::Create(2, 2, 4, 3), TXlsCellRange::Create(7, 1, 7, 5)};
  book.SetSelection(ranges);
  EXPECT_EQ(ranges, book.GetSelection());
  // Frozen panes move the selection to the lower right pane.
  book.FreezePanes(TCellAddress::Create(3, 2));
  // 0 is the value the first test compares with LowerRight after a freeze.
  EXPECT_EQ(0, book.Model().Sheet(0).GetActivePane());
  EXPECT_EQ(ranges, book.GetSelection());
  EXPECT_EQ(28, CoreErrorOf([&] { book.SetSelection({TXlsCellRange::Null()}); }));
  EXPECT_EQ(3, CoreErrorOf([&] { book.SetSelection({TXlsCellRange::Create(0, 1, 1, 1)}); }));
  // Both refused calls leave the earlier selection in place.
  EXPECT_EQ(ranges, book.GetSelection());
  TempDir dir;
  // openpyxl joins the ranges with spaces; Create(2, 2, 4, 3) is top, left, bottom, right, so rows
  // 2 to 4 and columns 2 to 3 give B2:C4.
  EXPECT_EQ("B2:C4 A7:E7\n", Output(RunPythonOnSaved(book, dir, "selection.xlsx", TFileFormats::Xlsx, R"(
import sys, openpyxl
print(openpyxl.load_workbook(sys.argv[1]).active.views.sheetView[0].selection[-1].sqref)
)")));
}

// The hidden filter database name and the drop-down objects (OBJ records
// of object type 20) of the first sheet of an .xls.
constexpr const char* kXlsFilter = R"(
import sys, struct, olefile, xlrd
book = xlrd.open_workbook(sys.argv[1])
print([(n.name, n.hidden, n.scope) for n in book.name_obj_list])
data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
pos, bofs, dropdowns = 0, 0, 0
while pos + 4 <= len(data):
    rid, size = struct.unpack_from('<HH', data, pos)
    body = data[pos + 4:pos + 4 + size]
    if rid == 0x0809:
        bofs += 1
    if rid == 0x005D and bofs == 2 and len(body) >= 6 and struct.unpack_from('<HHH', body, 0)[0] == 0x15:
        dropdowns += struct.unpack_from('<HHH', body, 0)[2] == 20
    pos += 4 + size
print('dropdowns', dropdowns)
)";

TEST(AutoFilterApi, FourHeadersGetAFilterOtherReadersSee) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  for (int32_t col = 1; col <= 4; ++col)
    book.SetCellValue(1, col, TCellValue::FromString(u"H" + plat::IntToStr(col)), -1);
  book.SetCellValue(2, 1, TCellValue::FromNumber(1), -1);
  book.SetAutoFilter(1, 1, 4);
  EXPECT_TRUE(book.HasAutoFilter());
  // The filter range covers only the header row, A1:D1, not the data in A2.
  EXPECT_EQ(TXlsCellRange::Create(1, 1, 1, 4), book.GetAutoFilterRange());
  EXPECT_TRUE(book.HasAutoFilterAt(1, 4));
  EXPECT_FALSE(book.HasAutoFilterAt(1, 5));
  // HasAutoFilterAt is true only inside the header row and its four columns, so E1 and A2 are both
  // outside.
  EXPECT_FALSE(book.HasAutoFilterAt(2, 1));
  TempDir dir;
  EXPECT_EQ("A1:D1\n[('_xlnm._FilterDatabase', '1')]\n",
            Output(RunPythonOnSaved(book, dir, "filter.xlsx", TFileFormats::Xlsx, R"(
import sys, zipfile, xml.etree.ElementTree as ET, openpyxl
print(openpyxl.load_workbook(sys.argv[1]).active.auto_filter.ref)
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
names = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/workbook.xml')).iter(M + 'definedName')
print([(n.get('name'), n.get('hidden')) for n in names])
)")));
  // In the .xls the filter's name is hidden, and each of the four header cells gets its own
  // drop-down object.
  EXPECT_EQ("[('_FilterDatabase', 1, 0)]\ndropdowns 4\n",
            Output(RunPythonOnSaved(book, dir, "filter.xls", TFileFormats::Xls, kXlsFilter)));

  // Over an empty row the filter goes, with its drop-downs.
  book.SetAutoFilter(5, 1, 4);
  EXPECT_FALSE(book.HasAutoFilter());
  // The old A1:D1 filter is not kept: the range reads as null, and the .xls save has no drop-downs
  // left.
  EXPECT_TRUE(book.GetAutoFilterRange().IsNull());
  EXPECT_NE(std::string::npos,
            Output(RunPythonOnSaved(book, dir, "nofilter.xls", TFileFormats::Xls, kXlsFilter)).find("dropdowns 0"));
  EXPECT_EQ(4, CoreErrorOf([&] { book.SetAutoFilter(1, 0, 4); }));
}

TEST(AutoFilterApi, DropDownsFollowTheCellsAndMergedAreasOfTheRow) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellValue(1, 1, TCellValue::FromString(u"A"), -1);
  // Merges B1:C1, which holds no value but still counts as one header for a drop-down.
  book.MergeCells(1, 2, 1, 3);
  book.SetCellValue(1, 5, TCellValue::FromString(u"E"), -1);
  book.SetAutoFilter(1, 1, 6);
  // Six columns, three drop-downs: A, the merged B:C and E.
  EXPECT_EQ(TXlsCellRange::Create(1, 1, 1, 6), book.GetAutoFilterRange());
  TempDir dir;
  EXPECT_NE(std::string::npos,
            Output(RunPythonOnSaved(book, dir, "spans.xls", TFileFormats::Xls, kXlsFilter)).find("dropdowns 3"));
  // Removing the filter also removes the drop-down objects from the saved .xls.
  book.RemoveAutoFilter();
  EXPECT_FALSE(book.HasAutoFilter());
  EXPECT_NE(std::string::npos,
            Output(RunPythonOnSaved(book, dir, "removed.xls", TFileFormats::Xls, kXlsFilter)).find("dropdowns 0"));
}

// A DIB blip record: header, one identifier, the tag byte, then a 2 x 1
// bitmap of 24 bits (red, blue); with the two-identifier instance a second
// identifier comes first.
plat::TBytes DibBlip(bool twoIdentifiers) {
  // A 40-byte bitmap info header with size 40, width 2, height 1, one plane and 24 bits per pixel;
  // resize pads the remaining fields with zeros.
  plat::TBytes dib = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
  dib.resize(40, 0);
  const uint8_t pixels[] = {0, 0, 255, 255, 0, 0, 0, 0};  // BGR rows padded to 4 bytes
  dib.insert(dib.end(), std::begin(pixels), std::end(pixels));
  // The instance value decides whether one or two 16-byte identifiers come before the tag byte.
  const uint16_t verInst = twoIdentifiers ? 0x7A90 : 0x7A80;
  // The DIB is 40 header bytes plus 8 pixel bytes, 48 in all, so the length is 48 + 16 + 1 = 65
  // with one identifier and 48 + 32 + 1 = 81 with two.
  const uint32_t length = static_cast<uint32_t>(dib.size()) + (twoIdentifiers ? 33 : 17);
  // An 8-byte little-endian record header: the version and instance, record type 0xF01F, and a
  // 32-bit length whose upper two bytes are zero because the length stays below 65536.
  plat::TBytes record = {static_cast<uint8_t>(verInst), static_cast<uint8_t>(verInst >> 8), 0x1F, 0xF0,
                         static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0, 0};
  // The identifier bytes are filled with 0xAB; only their count matters here.
  record.insert(record.end(), twoIdentifiers ? 32 : 16, 0xAB);
  record.push_back(0xFF);
  record.insert(record.end(), dib.begin(), dib.end());
  return record;
}

TEST(PictureBytesApi, ADibBlipBecomesABitmapFile) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TempDir dir;
  for (const bool two : {false, true}) {
    plat::TBytes bytes = {1, 2, 3};  // the record starts at an offset
    const plat::TBytes record = DibBlip(two);
    bytes.insert(bytes.end(), record.begin(), record.end());
    plat::TMemoryStream out;
    // Offset 3 skips the three leading bytes; for Bmp the writer builds a whole bitmap file from
    // the DIB.
    book.WriteImageToStream(bytes, 3, TXlsImgType::Bmp, out);
    const auto path = dir / (two ? "two.bmp" : "one.bmp");
    testing::WriteFile(path, out.Bytes());
    // PIL must see a 2 x 1 BMP in which the stored blue, green, red bytes 0, 0, 255 come out as
    // red (255, 0, 0), followed by blue.
    EXPECT_EQ("BMP (2, 1) (255, 0, 0) (0, 0, 255)\n", Output(RunPython(dir, R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.format, im.size, im.convert('RGB').getpixel((0, 0)), im.convert('RGB').getpixel((1, 0)))
)",
                                                                         testing::Quote(path))));
  }
  // Other types are copied after the identifier and the tag byte.
  plat::TBytes png = {0x00, 0x6E, 0x1E, 0xF0, 21, 0, 0, 0};
  // With 16 zero identifier bytes, the tag byte and four PNG bytes, the record body is 16 + 1 + 4
  // = 21, the length given in the header.
  png.insert(png.end(), 16, 0);
  png.push_back(0xFF);
  for (uint8_t b : {uint8_t{0x89}, uint8_t{'P'}, uint8_t{'N'}, uint8_t{'G'}}) png.push_back(b);
  plat::TMemoryStream copied;
  book.WriteImageToStream(png, 0, TXlsImgType::Png, copied);
  // Only the bytes after the identifier and tag byte reach the stream.
  EXPECT_EQ((plat::TBytes{0x89, 'P', 'N', 'G'}), copied.Bytes());
  plat::TMemoryStream none;
  // Ten zero bytes are refused with plat::Exception, not written.
  EXPECT_THROW(book.WriteImageToStream(plat::TBytes(10, 0), 0, TXlsImgType::Png, none), plat::Exception);
}

}  // namespace panes_autofilter_api_test
}  // namespace
}  // namespace dzv
