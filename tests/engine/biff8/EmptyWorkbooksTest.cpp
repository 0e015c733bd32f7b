// The empty workbooks built into the engine: each opens in xlrd and olefile
// with one sheet, carries its version's default font and the BOF that names
// its version, and gives a new sheet its defaults, read against the target
// workbook's own tables.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/biff8/Sections.h"
#include "engine/containers/OpenXmlReader.h"

namespace dzv::biff8test {
namespace {

// One expected row per built-in template. Height20 is the first font's height in twentieths of a
// point, as xlrd reports it, so 200 is 10 pt and 220 is 11 pt. RowHeight is checked both against
// xlrd's default_row_height and against a new sheet's GetDefaultRowHeight.
struct TTemplateCase {
  TSpreadsheetFormat Format;
  const char* Entry;
  const char* Font;
  int32_t Height20;
  int32_t RowHeight;
};

const TTemplateCase kCases[] = {
    {TSpreadsheetFormat::v2003, "EmptyWorkbook.xls", "Arial", 200, 255},
    {TSpreadsheetFormat::v2007, "EmptyWorkbook2007.xls", "Calibri", 220, 300},
    {TSpreadsheetFormat::v2010, "EmptyWorkbook2010.xls", "Calibri", 220, 300},
    {TSpreadsheetFormat::v2013, "EmptyWorkbook2013.xls", "Calibri", 220, 300},
    {TSpreadsheetFormat::v2016, "EmptyWorkbook2016.xls", "Calibri", 220, 300},
    {TSpreadsheetFormat::v2019, "EmptyWorkbook2019.xls", "Calibri", 220, 300},
};

// The stream must come back at position 0, so a reader starts at its first byte without seeking;
// the check fails the calling test if it does not.
plat::TBytes TemplateBytes(TSpreadsheetFormat format) {
  std::unique_ptr<plat::TMemoryStream> stream = GetEmptyWorkbookStream(format);
  EXPECT_EQ(0, stream->Position());
  return stream->Bytes();
}

TEST(EmptyWorkbooks, EachOpensInXlrdAndOlefileWithItsVersionsFont) {
  TempFolder folder;
  for (const TTemplateCase& c : kCases) {
    SCOPED_TRACE(c.Entry);
    // Entry names are ASCII, so widening each char to a UTF-16 unit gives the same text.
    EXPECT_EQ(plat::UString(c.Entry, c.Entry + std::strlen(c.Entry)), EmptyWorkbookEntry(c.Format));
    const fs::path file = folder.File(c.Entry);
    const plat::TBytes bytes = TemplateBytes(c.Format);
    // The template is written to disk so the Python tools, which take a path, can open it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string output;
    // The script prints the OLE directory, then the sheet names, the first font's name and height,
    // the XF count, the first sheet's default row height and column width, and the Normal style's
    // entry.
    ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd, olefile\n"
                            "print(olefile.OleFileIO(sys.argv[1]).listdir())\n"
                            "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                            "s = b.sheet_by_index(0)\n"
                            "print(b.sheet_names(), b.font_list[0].name, b.font_list[0].height, len(b.xf_list),"
                            " s.default_row_height, s.defcolwidth, b.style_name_map['Normal'])\" " +
                                Quote(file),
                            output));
    // For v2003 the expected output is "[['Workbook']]\n['Sheet1'] Arial 200 16 255 8 (1, 0)\n".
    // Every template has 16 XFs, an 8-character column width and the same Normal entry.
    EXPECT_EQ("[['Workbook']]\n['Sheet1'] " + std::string(c.Font) + " " + std::to_string(c.Height20) + " 16 " +
                  std::to_string(c.RowHeight) + " 8 (1, 0)\n",
              output);

    // The BOF names the version.
    TOpenedXls opened(bytes);
    // ReadHeader must run before ReadBOF so the loader is placed at the first record of the
    // stream.
    opened.Loader->ReadHeader();
    std::unique_ptr<TBOFRecord> bof = opened.Loader->ReadBOF();
    ASSERT_NE(nullptr, bof);
    EXPECT_EQ(c.Format, bof->GetLastSavedVersion());
  }
}

// The sheet is built from the format alone against empty globals. It must get the format's row
// height, an 8-character default column width, a WINDOW2 that is not selected, a page setup
// without PLS, and no cells.
TEST(EmptyWorkbooks, NewSheetTakesTheTemplatesDefaultsAndIsNotSelected) {
  for (const TTemplateCase& c : kCases) {
    SCOPED_TRACE(c.Entry);
    TFontWorkbook api;
    TWorkbookGlobals globals(&api);
    std::unique_ptr<TWorkSheet> sheet = CreateEmptyWorkSheet(globals, c.Format);
    ASSERT_NE(nullptr, sheet->Bof);
    ASSERT_NE(nullptr, sheet->Eof);
    EXPECT_EQ(c.RowHeight, sheet->SheetGlobals.GetDefaultRowHeight());
    EXPECT_EQ(8, sheet->ColInfo.DefColWidthChars);
    ASSERT_NE(nullptr, sheet->Window.Window2);
    EXPECT_FALSE(sheet->Window.Window2->GetSelected());
    EXPECT_EQ(nullptr, sheet->PageSetup.Pls);
    EXPECT_NE(nullptr, sheet->PageSetup.Setup);
    EXPECT_EQ(0, sheet->Cells->Count());
  }
}

}  // namespace
}  // namespace dzv::biff8test
