// The theme part both ways: a package with a theme of its own opens with
// that theme's colours and fonts (as ElementTree reads them from the part),
// a preset named by defaultThemeVersion stands in for the part, the part
// read is written back from the model, and a theme changed through the workbook
// is written with its new colours and fonts.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/XFRecord.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"

namespace dzv {
namespace {
namespace xlsx_theme_test {

using biff8test::Quote;
using biff8test::RunCommand;
namespace fs = std::filesystem;

using xlsxtest::Python;

std::string Hex(TUIColor c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c.GetR(), c.GetG(), c.GetB());
  return text;
}

// What dump_theme.py prints, from the workbook's theme.
std::string OurTheme(TDzvSpreadsheet& book) {
  static constexpr const char* kNames[] = {"dk1",     "lt1",     "dk2",     "lt2",   "accent1", "accent2",
                                           "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
  static constexpr int32_t kSlots[] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
  std::ostringstream out;
  out << "name " << plat::ToUtf8(book.Model().Globals->Theme->GetTheme()->GetName()) << '\n';
  for (size_t i = 0; i < std::size(kNames); ++i)
    out << kNames[i] << ' ' << Hex(book.GetColorTheme(kSlots[i]).ToColor(&book)) << '\n';
  out << "majorFont " << plat::ToUtf8(book.GetThemeFont(2)->Latin.Typeface) << '\n';
  out << "minorFont " << plat::ToUtf8(book.GetThemeFont(1)->Latin.Typeface) << '\n';
  return out.str();
}

std::string ThemePart(const fs::path& package) {
  std::string output;
  EXPECT_EQ(0, RunCommand("unzip -p " + Quote(package) + " xl/theme/theme1.xml", output));
  return output;
}

class XlsxTheme : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_theme_workbook.py"); }
  static void Open(TDzvSpreadsheet& book, const std::string& name) {
    book.OpenFile(plat::FromUtf8(folder_->File(name).string()));
  }
  static fs::path Save(TDzvSpreadsheet& book, const std::string& name) {
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
    return target;
  }
};

TEST_F(XlsxTheme, ThePartsColoursAndFontsAreRead) {
  TDzvSpreadsheet book;
  Open(book, "theme.xlsx");
  EXPECT_EQ(Python("dump_theme.py", Quote(folder_->File("theme.xlsx"))), OurTheme(book));
  // The cell's font colour is the theme's accent 1.
  const TDzvFormat format = book.Model().Globals->GetCellFormat(book.Model().Sheet(0).Cells->GetXF(0, 0, 0));
  EXPECT_EQ("FF0000", Hex(format.Font.Color.ToColor(&book)));
  // The script fonts come along.
  EXPECT_EQ(u"Yu Mincho", book.GetThemeFont(2)->GetScriptFont(u"Jpan"));
}

// The part read stands whole in the model: the save writes it from there,
// with the same colours, fonts and script fonts.
TEST_F(XlsxTheme, ThePartReadIsWrittenBackFromTheModel) {
  TDzvSpreadsheet book;
  Open(book, "theme.xlsx");
  const fs::path saved = Save(book, "theme-saved.xlsx");
  EXPECT_EQ(Python("dump_theme.py", Quote(folder_->File("theme.xlsx"))), Python("dump_theme.py", Quote(saved)));
  EXPECT_NE(std::string::npos, ThemePart(saved).find("script=\"Jpan\" typeface=\"Yu Mincho\"")) << ThemePart(saved);
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  // And read again from our copy.
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(saved.string()));
  EXPECT_EQ(OurTheme(book), OurTheme(again));
}

// defaultThemeVersion 153222 names the 2013 preset: its colours stand, not
// the part's, and the save writes the preset's part.
TEST_F(XlsxTheme, APresetVersionStandsInForThePart) {
  TDzvSpreadsheet book;
  Open(book, "theme2013.xlsx");
  EXPECT_EQ(153222, book.Model().Globals->Theme->GetTheme()->GetThemeVersion());
  const std::string ours = OurTheme(book);
  EXPECT_EQ(std::string::npos, ours.find("accent1 FF0000")) << ours;
  const fs::path saved = Save(book, "theme2013-saved.xlsx");
  EXPECT_EQ(Python("dump_theme.py", Quote(saved)), ours);
}

TEST_F(XlsxTheme, AThemeChangedThroughTheWorkbookIsWrittenWithItsChanges) {
  TDzvSpreadsheet book;
  Open(book, "theme.xlsx");
  book.SetColorTheme(5, TDrawingColor::FromRgb(0x11, 0x22, 0x33));
  std::unique_ptr<TThemeFont> minor = book.GetThemeFont(1);
  minor->Latin.Typeface = u"Verdana";
  book.SetThemeFont(1, *minor);
  const fs::path saved = Save(book, "theme-changed.xlsx");
  std::string expected = Python("dump_theme.py", Quote(folder_->File("theme.xlsx")));
  expected.replace(expected.find("accent2 00A050"), 14, "accent2 112233");
  expected.replace(expected.find("minorFont Arial"), 15, "minorFont Verdana");
  EXPECT_EQ(expected, Python("dump_theme.py", Quote(saved)));
  EXPECT_EQ(expected, OurTheme(book));
  std::string output;
  ASSERT_EQ(0, RunCommand("unzip -p " + Quote(saved) + " xl/theme/theme1.xml | xmllint --noout - 2>&1", output))
      << output;
  // The format scheme read with the theme is written in place of the
  // standard one: ElementTree finds the same element in both parts.
  EXPECT_EQ(u"Harbour Format", book.Model().Globals->Theme->GetTheme()->GetElements()->GetFormatScheme()->GetName());
  const std::string script =
      DVX_TEST_PYTHON " -c \"import sys, zipfile, xml.etree.ElementTree as E; "
      "f = lambda p: E.tostring(E.fromstring(zipfile.ZipFile(p).read('xl/theme/theme1.xml')).find("
      "'{http://schemas.openxmlformats.org/drawingml/2006/main}themeElements/"
      "{http://schemas.openxmlformats.org/drawingml/2006/main}fmtScheme')); "
      "print(f(sys.argv[1]) == f(sys.argv[2]), b'6350' in f(sys.argv[2]))\" ";
  ASSERT_EQ(0, RunCommand(script + Quote(folder_->File("theme.xlsx")) + " " + Quote(saved) + " 2>&1", output))
      << output;
  EXPECT_EQ("True True\n", output);
}

// An .xls save of a workbook with a theme of its own writes the theme as a
// package in the THEME record: its theme part, read with olefile and
// zipfile, has the source's colours and fonts, and our reader takes them
// back from the record.
TEST_F(XlsxTheme, AnXlsSaveWritesAThemeOfItsOwnAsAPackage) {
  TDzvSpreadsheet book;
  Open(book, "theme.xlsx");
  const fs::path xls = folder_->File("theme.xls");
  book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  const fs::path part = folder_->File("theme-from-xls.xml");
  const std::string record = Python("xls_theme_record.py", Quote(xls) + " " + Quote(part));
  EXPECT_NE(std::string::npos,
            record.find(" 0\n[Content_Types].xml _rels/.rels theme/theme/_rels/themeManager.xml.rels "
                        "theme/theme/theme1.xml theme/theme/themeManager.xml\n"))
      << record;
  const std::string theirs = Python("dump_theme.py", Quote(folder_->File("theme.xlsx")));
  EXPECT_EQ(theirs, Python("dump_theme.py", Quote(part)));
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(xls.string()));
  EXPECT_EQ(theirs, OurTheme(again));
  // Saved as .xlsx from there, the part read from the record goes back.
  const fs::path back = Save(again, "theme-from-xls.xlsx");
  EXPECT_EQ(theirs, Python("dump_theme.py", Quote(back)));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(back)));
}

// A theme changed after the load is written as a package with its changes;
// the standard theme is written in the 16-byte form, also after a load.
TEST_F(XlsxTheme, AChangedThemeGoesToTheXlsPackageAndTheStandardFormStays) {
  TDzvSpreadsheet book;
  Open(book, "theme2013.xlsx");
  book.SetColorTheme(4, TDrawingColor::FromRgb(0x12, 0x34, 0x56));
  const fs::path changed = folder_->File("changed.xls");
  book.SaveToFile(plat::FromUtf8(changed.string()), TFileFormats::Xls, u'\t', nullptr);
  const fs::path part = folder_->File("changed.xml");
  EXPECT_NE(std::string::npos, Python("xls_theme_record.py", Quote(changed) + " " + Quote(part)).find(" 0\n"));
  EXPECT_NE(std::string::npos, Python("dump_theme.py", Quote(part)).find("accent1 123456\n"));

  // A new workbook has the standard theme: a record of the 16-byte form,
  // the Office theme's version and no package.
  TDzvSpreadsheet plain;
  plain.NewFile(1);
  const fs::path first = folder_->File("standard.xls");
  plain.SaveToFile(plat::FromUtf8(first.string()), TFileFormats::Xls, u'\t', nullptr);
  const std::string expected = "16 " + std::to_string(kOfficeThemeVersion) + "\n";
  EXPECT_EQ(expected, Python("xls_theme_record.py", Quote(first)));
  TDzvSpreadsheet reread;
  reread.OpenFile(plat::FromUtf8(first.string()));
  EXPECT_TRUE(reread.Model().Globals->Theme->GetTheme()->IsStandardTheme());
  const fs::path second = folder_->File("standard2.xls");
  reread.SaveToFile(plat::FromUtf8(second.string()), TFileFormats::Xls, u'\t', nullptr);
  EXPECT_EQ(expected, Python("xls_theme_record.py", Quote(second)));
}

}  // namespace xlsx_theme_test
}  // namespace
}  // namespace dzv
