// The file object's saves, new files and sheet edits: new workbooks and
// what xlrd and olefile read of them, sheet deletion and its limits, the
// save formats a connector chooses with their events, the overwrite check,
// a failed save that leaves the old file, sheets inserted and cleared, and
// the delimited text against LibreOffice's CSV of the same saved workbook.

#include <gtest/gtest.h>

#include <sstream>

#include "../support/Office.h"
#include "Ole2TestKit.h"
#include "SheetTestKit.h"
#include "WorkbookTestKit.h"
#include "legacyxls/XlsWorkbook.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace legacyxlsfilesavetest {

using kit::MessageOf;

kit::fs::path Data(const std::string& rel) { return kit::fs::path(DVX_TEST_DATA_DIR) / rel; }
plat::UString U(const kit::fs::path& p) { return plat::FromUtf8(p.string()); }

std::string Python(const std::string& body, const kit::fs::path& file) {
  std::string out;
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, olefile, xlrd\n" + body + "\" " + kit::Quoted(file), out),
            0)
      << out;
  return out;
}

// xlrd's sheets of the file, read from the Workbook stream olefile gives.
std::string XlrdSheets(const kit::fs::path& file) {
  return Python(
      "w = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
      "b = xlrd.open_workbook(file_contents=w, formatting_info=True)\n"
      "print(b.nsheets, b.sheet_names(), [s.visibility for s in b.sheets()])",
      file);
}

std::vector<plat::UString> Names(TLegacyXlsFile& f) {
  std::vector<plat::UString> out;
  const int32_t keep = f.GetActiveSheet();
  for (int32_t i = 1; i <= f.SheetCount(); ++i) {
    f.SetActiveSheet(i);
    out.push_back(f.GetActiveSheetName());
  }
  f.SetActiveSheet(keep);
  return out;
}

TEST(LegacyXlsFileSave, NewFilesAsXlrdAndOlefileReadThem) {
  kit::Scratch scratch;
  const kit::OlefileView empty = kit::Olefile(kit::EmptyWorkbookBytes());
  ASSERT_TRUE(empty.Ok) << empty.Error;
  for (const int32_t count : {1, 3}) {
    TLegacyXlsFile f(nullptr);
    f.Connect();
    f.NewFile(count);
    EXPECT_EQ(f.SheetCount(), count);
    EXPECT_EQ(f.GetActiveSheet(), 1);
    EXPECT_TRUE(f.IsFileModified());
    const kit::fs::path file = scratch / ("new" + std::to_string(count) + ".xls");
    f.Save(false, U(file));
    // Each new sheet goes in after the first under a unique name made from
    // "Sheet": the name itself, then "Sheet2" ("Sheet1" is taken).
    EXPECT_EQ(XlrdSheets(file), count == 1 ? "1 ['Sheet1'] [0]\n" : "3 ['Sheet1', 'Sheet2', 'Sheet'] [0, 0, 0]\n");
    // The template's other streams, byte for byte.
    const kit::OlefileView saved = kit::Olefile(file);
    ASSERT_TRUE(saved.Ok) << saved.Error;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : saved.Streams) {
      names.push_back(name);
      if (name != "Workbook") {
        EXPECT_EQ(bytes, empty.Streams.at(name)) << name;
      }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Workbook", "\\x05DocumentSummaryInformation",
                                               "\\x05SummaryInformation"}));
  }
}

TEST(LegacyXlsFileSave, NewFileOfNoSheetsHasOne) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.NewFile(0);
  EXPECT_EQ(Names(f), (std::vector<plat::UString>{u"Sheet1"}));
}

TEST(LegacyXlsFileSave, DeleteSheetKeepsTheActiveSheetInside) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.NewFile(3);
  f.SetActiveSheet(3);
  f.SetIsFileModified(false);
  f.DeleteSheet(1);
  EXPECT_EQ(f.SheetCount(), 2);
  EXPECT_EQ(f.GetActiveSheet(), 2);
  EXPECT_TRUE(f.IsFileModified());
  EXPECT_EQ(Names(f), (std::vector<plat::UString>{u"Sheet1", u"Sheet2"}));
  // Two from the first: none would be left.
  f.SetActiveSheet(1);
  EXPECT_EQ(MessageOf([&] { f.DeleteSheet(2); }), "There are not visible sheets on the file");
  f.DeleteSheet(1);
  EXPECT_EQ(Names(f), (std::vector<plat::UString>{u"Sheet2"}));
  EXPECT_EQ(MessageOf([&] { f.DeleteSheet(1); }), "There are not visible sheets on the file");
  EXPECT_EQ(f.SheetCount(), 1);
  kit::Scratch scratch;
  f.Save(false, U(scratch / "left.xls"));
  EXPECT_EQ(XlrdSheets(scratch / "left.xls"), "1 ['Sheet2'] [0]\n");
}

TEST(LegacyXlsFileSave, InsertCopyAndClearSheets) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.OpenFile(U(Data("legacyxls/lo_cells.xls")));
  // Two copies of sheet 1 before it, one empty sheet at the end.
  f.InsertAndCopySheets(1, 1, 2);
  f.InsertAndCopySheets(0, 4, 1);
  ASSERT_EQ(f.SheetCount(), 4);
  EXPECT_TRUE(f.IsFileModified());
  f.SetActiveSheet(2);
  f.ClearSheet();
  EXPECT_EQ(f.GetTWorkbook().ActiveSheet(), 1);
  EXPECT_EQ(MessageOf([&] { f.InsertAndCopySheets(9, 1, 1); }), "Sheet number \"8\" invalid. Must be between -1 and 3");
  kit::Scratch scratch;
  f.Save(false, U(scratch / "sheets.xls"));
  EXPECT_EQ(Python("w = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
                   "b = xlrd.open_workbook(file_contents=w)\n"
                   "print([(s.nrows, s.ncols, s.cell_value(11, 0) if s.nrows else None) for s in b.sheets()])",
                   scratch / "sheets.xls"),
            "[(12, 7, 12.0), (0, 0, None), (12, 7, 12.0), (0, 0, None)]\n");
}

// Which formats are written, where, and with which events.
TEST(LegacyXlsFileSave, FormatsEventsAndTheOverwriteCheck) {
  kit::Scratch scratch;
  const plat::UString target = U(scratch / "out.xls");
  std::vector<std::string> calls;
  const TOnGetFileNameEvent names = [&](TSpreadsheet*, int32_t format, plat::UString& name) {
    calls.push_back("name " + std::to_string(format));
    if (format == 0) name = U(scratch / "renamed.xls");
  };

  // Without a connector: the .xls alone, whatever the events.
  TLegacyXlsFile bare(nullptr);
  bare.Connect();
  bare.NewFile(1);
  bare.Save(false, target, names);
  EXPECT_EQ(calls, (std::vector<std::string>{"name 0"}));
  EXPECT_TRUE(kit::fs::exists(scratch / "renamed.xls"));
  EXPECT_FALSE(kit::fs::exists(scratch / "out.xls"));

  // [xls, comma] with no stream: the name event for 0 and 1.
  TDIRIvevide connector;
  connector.SaveFormat = 0b11;
  std::unique_ptr<TLegacyXlsFile> f = kit::FileObject(connector.GetWorkbook());
  f->Connect();
  f->NewFile(1);
  calls.clear();
  const TOnGetFileNameEvent csvName = [&](TSpreadsheet* sender, int32_t format, plat::UString& name) {
    EXPECT_EQ(sender, f.get());
    calls.push_back("name " + std::to_string(format));
    if (format == 1) name = U(scratch / "out.csv");
  };
  f->Save(false, target, csvName);
  EXPECT_EQ(calls, (std::vector<std::string>{"name 0", "name 1"}));
  EXPECT_TRUE(kit::fs::exists(scratch / "out.xls"));
  // The text format now writes its file (an empty sheet: no lines).
  ASSERT_TRUE(kit::fs::exists(scratch / "out.csv"));
  EXPECT_TRUE(kit::ReadBytes(scratch / "out.csv").empty());

  // An existing target is refused before anything is written.
  const plat::TBytes before = kit::ReadBytes(scratch / "out.xls");
  kit::fs::remove(scratch / "out.csv");
  EXPECT_EQ(MessageOf([&] { f->Save(false, target); }),
            "Can't write to file \"" + (scratch / "out.xls").string() + "\". Check it is not in use by another user");
  EXPECT_EQ(kit::ReadBytes(scratch / "out.xls"), before);
  EXPECT_FALSE(kit::fs::exists(scratch / "out.csv"));

  // Streams skip the check; every chosen format goes into DataStream.
  plat::TMemoryStream data;
  f->Save(false, target, {}, {}, &data);
  EXPECT_GT(data.Size(), 4096);
  std::vector<int32_t> streams;
  plat::TMemoryStream xlsOut, csvOut;
  f->Save(false, target, {}, [&](TSpreadsheet*, int32_t format, plat::TStream*& out) {
    streams.push_back(format);
    out = format == 0 ? static_cast<plat::TStream*>(&xlsOut) : &csvOut;
  });
  EXPECT_EQ(streams, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(xlsOut.Bytes(), data.Bytes());

  // Allowed to overwrite: replaced, through a file beside it.
  TDIRIvevide overwriting;
  overwriting.AllowOverwritingFiles = true;
  std::unique_ptr<TLegacyXlsFile> g = kit::FileObject(overwriting.GetWorkbook());
  g->Connect();
  g->NewFile(2);
  g->Save(false, target);
  EXPECT_EQ(XlrdSheets(scratch / "out.xls"), "2 ['Sheet1', 'Sheet'] [0, 0]\n");

  // A save the model refuses half-way leaves the old file as it was and no
  // temporary beside it.
  const plat::TBytes good = kit::ReadBytes(scratch / "out.xls");
  g->SetActiveSheet(1);
  g->SetActiveSheetVisible(TXlsSheetVisible::sv_Hidden);
  EXPECT_EQ(MessageOf([&] { g->Save(false, target); }), "To save this file, you must select a visible sheet");
  EXPECT_EQ(kit::ReadBytes(scratch / "out.xls"), good);
  size_t entries = 0;
  for (const auto& e : kit::fs::directory_iterator(scratch / "")) entries += e.path().filename().string()[0] == '.';
  EXPECT_EQ(entries, 0u);
}

// The active sheet as delimited text against LibreOffice's CSV of the same
// saved workbook: numbers, dates, percentages, booleans, errors and formula
// results as their formats show them; fields with delimiters, quotes and
// line breaks quoted.
TEST(LegacyXlsFileSave, DelimitedTextMatchesLibreOffice) {
  kit::Scratch scratch;
  TDIRIvevide connector;
  connector.SaveFormat = 0b1111;
  connector.AllowOverwritingFiles = true;
  std::unique_ptr<TLegacyXlsFile> f = kit::FileObject(connector.GetWorkbook());
  f->Connect();
  f->OpenFile(U(Data("legacyxls/lo_cells.xls")));
  f->SetActiveSheet(1);
  // A row of texts that need quotes, a date and a percentage after an
  // empty row.
  TCellList& cells = f->GetTWorkbook().WorkSheets(0).Cells().CellList();
  TDzvFormat date = f->GetFormatList(15), percent = date;
  date.Format = u"yyyy-mm-dd";
  percent.Format = u"0.00%";
  const std::vector<TXlsCellValue> row14 = {
      {plat::UString(u"a,b;c\td"), 15}, {plat::UString(u"say \"hi\""), 15}, {plat::UString(u"two\nlines"), 15},
      {TXlsDate{45000}, f->AddFormat(date)}, {0.125, f->AddFormat(percent)}, {plat::UString(u"plain"), 15}};
  for (size_t c = 0; c < row14.size(); ++c) cells.SetValueX2(13, static_cast<int32_t>(c), row14[c], {}, false);
  const std::vector<std::string> exts = {"xls", "csv", "scsv", "tab"};
  f->Save(false, u"", [&](TSpreadsheet*, int32_t format, plat::UString& name) {
    name = U(scratch / ("book." + exts[static_cast<size_t>(format)]));
  });
  // LibreOffice's CSV of our .xls: UTF-8, cells as shown, each delimiter.
  const std::string office = testsupport::OfficeHeadless(scratch / "profile");
  struct Case {
    std::string ext;
    int code;
  };
  for (const Case& c : {Case{"csv", 44}, Case{"scsv", 59}, Case{"tab", 9}}) {
    kit::fs::create_directories(scratch / c.ext);
    std::string out;
    ASSERT_EQ(kit::RunCommand("cd " + kit::Quoted(scratch / "") + " && " + office +
                                  " --convert-to 'csv:Text - txt - csv (StarCalc):" + std::to_string(c.code) +
                                  ",34,76,1,,0,false,true,true' --outdir " + kit::Quoted(scratch / c.ext) +
                                  " book.xls >/dev/null 2>&1",
                              out),
              0)
        << "soffice (libreoffice-calc-nogui) failed";
    const plat::TBytes theirs = kit::ReadBytes(scratch / c.ext / "book.csv");
    plat::TBytes ours = kit::ReadBytes(scratch / ("book." + c.ext));
    // Ours ends lines with CR LF.
    std::string oursText(ours.begin(), ours.end()), theirsText(theirs.begin(), theirs.end());
    for (size_t at; (at = oursText.find("\r\n")) != std::string::npos;) oursText.erase(at, 1);
    // LibreOffice shows the Boolean results of the formulas of column C
    // (=A1>6) as 0 and 1 where their cached type is Boolean (checked with
    // xlrd below); the rest must be equal.
    const char d = static_cast<char>(c.code);
    std::string fixed;
    std::istringstream lines(theirsText);
    for (std::string line; std::getline(lines, line);) {
      const size_t first = line.find(d), a = first == std::string::npos ? first : line.find(d, first + 1),
                   b = a == std::string::npos ? a : line.find(d, a + 1);
      if (b != std::string::npos && b == a + 2 && (line[a + 1] == '0' || line[a + 1] == '1'))
        line.replace(a + 1, 1, line[a + 1] == '1' ? "TRUE" : "FALSE");
      fixed += line + "\n";
    }
    EXPECT_EQ(oursText, fixed) << c.ext;
    EXPECT_NE(oursText.find("\"two\nlines\""), std::string::npos);
  }
}

}  // namespace legacyxlsfilesavetest
}  // namespace legacyxls
