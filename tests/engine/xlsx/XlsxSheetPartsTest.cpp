// The drawings, VML drawings, comments and tables of .xlsx sheets survive an
// open and a save: packages of openpyxl and of LibreOffice (made by
// make_sheet_parts.py and make_converted.sh) compared with zipfile,
// ElementTree and openpyxl before and after our save, checked by the package
// lint and xmllint; and what sheet copies, renames, deletions and .xls saves
// do with them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/XlsTraces.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "support/Office.h"

namespace dzv {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
namespace fs = std::filesystem;

using xlsxtest::Python;

struct TraceMessages {
  std::vector<std::string> Messages;
  TraceMessages() {
    DudoZovTrace::SetEnabled(true);
    DudoZovTrace::SetHandler([this](const TDudoZovErrorInfo& info) {
      if (info.ErrorType == kXlsxDroppedPartTrace) Messages.push_back(plat::ToUtf8(info.FileName));
    });
  }
  ~TraceMessages() {
    DudoZovTrace::SetHandler(nullptr);
    DudoZovTrace::SetEnabled(false);
  }
};

class XlsxSheetParts : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_sheet_parts.py"); }

  static fs::path SaveAs(TDzvSpreadsheet& book, const std::string& name, TFileFormats format = TFileFormats::Xlsx) {
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), format, u'\t', nullptr);
    return target;
  }
  static fs::path OpenAndSave(const fs::path& source, const std::string& name) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(source.string()));
    return SaveAs(book, name);
  }
  // No lint fault, every part well-formed, no part in two sheets' trees.
  static void ExpectSoundPackage(const fs::path& path) {
    EXPECT_EQ("", Python("lint_xlsx.py", Quote(path)));
    EXPECT_EQ("", Python("dump_sheet_parts.py", "--check " + Quote(path)));
  }
};

// A dump without the hashes of the parts written from the model (tables,
// drawings, charts), whose bytes change; what openpyxl reads of them and
// the parts they refer to stay.
std::string WithoutHashes(std::string dump, std::initializer_list<const char*> markers) {
  for (const std::string marker : markers)
    for (size_t at = dump.find(marker); at != std::string::npos; at = dump.find(marker, at + 1)) {
      const size_t start = at + marker.size();
      dump.erase(start, dump.find('\n', start) - start);
    }
  return dump;
}
std::string WithoutModelHashes(const std::string& dump) {
  return WithoutHashes(dump, {"spreadsheetml.table+xml ", "officedocument.drawing+xml ", "drawingml.chart+xml "});
}

TEST_F(XlsxSheetParts, ASavedCopyKeepsTheDrawingsCommentsAndTablesOfEverySheet) {
  // openpyxl's package, LibreOffice's and the one the test script writes now.
  const std::vector<fs::path> sources = {DataPath("xlsx", "sheet_parts.xlsx"), DataPath("xlsx", "lo_parts.xlsx"),
                                         folder_->File("sheet_parts.xlsx")};
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].string());
    const std::string theirs = Python("dump_sheet_parts.py", Quote(sources[i]));
    ASSERT_NE(std::string::npos, theirs.find(" chart ")) << theirs;
    ASSERT_NE(std::string::npos, theirs.find(" comment C4 ")) << theirs;
    ASSERT_NE(std::string::npos, theirs.find(" table StockTable A1:C6")) << theirs;
    // An external relationship of a kept part (the picture's link) is kept too.
    ASSERT_NE(std::string::npos, theirs.find("hyperlink external https://example.com/stock")) << theirs;
    const fs::path saved = OpenAndSave(sources[i], "saved" + std::to_string(i) + ".xlsx");
    const std::string ours = Python("dump_sheet_parts.py", Quote(saved));
    EXPECT_EQ(WithoutModelHashes(theirs), WithoutModelHashes(ours));
    ExpectSoundPackage(saved);
    // Our own copy opened and saved again: the same bytes, tables and
    // drawings included. The chart of LibreOffice's package keeps text
    // properties as read XML, whose namespace declarations the first
    // reading of our copy spells differently: its bytes change once.
    const fs::path twice = OpenAndSave(saved, "twice" + std::to_string(i) + ".xlsx");
    EXPECT_EQ(WithoutHashes(ours, {"drawingml.chart+xml "}),
              WithoutHashes(Python("dump_sheet_parts.py", Quote(twice)), {"drawingml.chart+xml "}));
    ExpectSoundPackage(twice);
  }
}

TEST_F(XlsxSheetParts, KeptPartsTakeTheWritersNamesAndNumbersAfterTheHyperlinks) {
  const fs::path saved = OpenAndSave(folder_->File("sheet_parts.xlsx"), "named.xlsx");
  const std::string layout = Python("dump_sheet_parts.py", "--layout " + Quote(saved));
  // Media names 1 and 2 belong to the two pictures of the workbook's
  // picture store, which the drawings, written from the model, show.
  for (const char* name : {"xl/comments1.xml", "xl/comments2.xml", "xl/tables/table1.xml", "xl/tables/table2.xml",
                           "xl/drawings/drawing1.xml", "xl/drawings/drawing2.xml", "xl/drawings/vmlDrawing1.vml",
                           "xl/drawings/vmlDrawing2.vml", "xl/charts/chart1.xml", "xl/media/image1.png",
                           "xl/media/image2.png"})
    EXPECT_NE(std::string::npos, layout.find(std::string(name) + "\n")) << name << "\n" << layout;
  // The hyperlink takes the first number, then the elements in sheet order,
  // then the comments that no element names.
  EXPECT_NE(std::string::npos, layout.find("sheet Sales flId1=hyperlink flId2=drawing flId3=vmlDrawing flId4=table "
                                           "flId5=comments"))
      << layout;
  EXPECT_NE(std::string::npos,
            layout.find("sheet Stock flId1=drawing flId2=vmlDrawing flId3=table flId4=comments"))
      << layout;
}

TEST_F(XlsxSheetParts, CopiesRenamesAndDeletionsKeepThePackageSound) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("sheet_parts.xlsx").string()));
  // A copy of a sheet holds only the tables of the kept parts, under names
  // of their own (SalesTable beside SalesTable is SalesTable2), and the
  // comments; the source keeps them all.
  book.InsertAndCopySheets(1, 3, 1);
  book.SetActiveSheet(3);
  const std::string copy = plat::ToUtf8(book.GetActiveSheetName());
  book.SetActiveSheet(2);
  book.SetActiveSheetName(u"Stock room");
  const fs::path copied = SaveAs(book, "copied.xlsx");
  ExpectSoundPackage(copied);
  const std::string dump = Python("dump_sheet_parts.py", Quote(copied));
  EXPECT_NE(std::string::npos, dump.find("openpyxl Sales\n comment B3 Tester 'Checked on Monday'\n table SalesTable"))
      << dump;
  EXPECT_NE(std::string::npos, dump.find("openpyxl Stock room\n comment C4 Tester 'Recount needed'\n table StockTable"))
      << dump;
  // The copy's comment is a note of its own, with a VML drawing of its own;
  // its drawing is written from the model, with the source's picture and
  // chart.
  EXPECT_NE(std::string::npos,
            dump.find("sheet " + copy + "\n elements drawing legacyDrawing tableParts\n comments ")) << dump;
  EXPECT_TRUE(dump.ends_with("openpyxl " + copy + "\n comment B3 Tester 'Checked on Monday'\n table SalesTable2 A1:C6 "
                             "['Item', 'Count', 'Price']\n"))
      << dump;
  // A deleted sheet's parts go with it.
  book.DeleteSheet(1, 1);
  const fs::path deleted = SaveAs(book, "deleted.xlsx");
  ExpectSoundPackage(deleted);
  const std::string rest = Python("dump_sheet_parts.py", Quote(deleted));
  EXPECT_EQ(std::string::npos, rest.find("Sales\n comment")) << rest;
  // The chart is the copy's now.
  EXPECT_NE(std::string::npos, rest.find("sheet " + copy + "\n elements drawing legacyDrawing tableParts\n comments "
                                         "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\n "
                                         "drawing application/vnd.openxmlformats-officedocument.drawing+xml "))
      << rest;
  EXPECT_EQ(rest.find(" chart "), rest.rfind(" chart ")) << rest;
  EXPECT_GT(rest.find(" chart "), rest.find("sheet " + copy)) << rest;
  EXPECT_NE(std::string::npos, rest.find(" table StockTable A1:C6")) << rest;
}

TEST_F(XlsxSheetParts, AnXlsSaveLeavesTheKeptPartsOutAndTracesEachSheet) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("sheet_parts.xlsx").string()));
  TraceMessages trace;
  SaveAs(book, "parts.xls", TFileFormats::Xls);
  // Charts of chart parts have no records here: each is left out and said
  // so on its own.
  std::vector<std::string> parts;
  for (const std::string& m : trace.Messages)
    if (m.rfind("The chart ", 0) != 0) parts.push_back(m);
  ASSERT_EQ(2u, parts.size());
  EXPECT_NE(std::string::npos, parts[0].find("\"Sales\"")) << parts[0];
  EXPECT_NE(std::string::npos, parts[1].find("\"Stock\"")) << parts[1];
  // The workbook still saves them to .xlsx afterwards.
  const fs::path saved = SaveAs(book, "after-xls.xlsx");
  EXPECT_EQ(WithoutModelHashes(Python("dump_sheet_parts.py", Quote(folder_->File("sheet_parts.xlsx")))),
            WithoutModelHashes(Python("dump_sheet_parts.py", Quote(saved))));
}

TEST_F(XlsxSheetParts, AnElementNamingNoPartIsLeftOutAndTraced) {
  TraceMessages trace;
  const fs::path saved = OpenAndSave(folder_->File("sheet_parts_unlinked.xlsx"), "unlinked.xlsx");
  ExpectSoundPackage(saved);
  const std::string dump = Python("dump_sheet_parts.py", Quote(saved));
  EXPECT_NE(std::string::npos, dump.find("sheet Sales\n elements drawing legacyDrawing\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("openpyxl Sales\n comment B3 Tester 'Checked on Monday'\nopenpyxl Stock"))
      << dump;
  EXPECT_NE(std::string::npos, dump.find(" table StockTable A1:C6")) << dump;
  EXPECT_EQ(1u, trace.Messages.size());
}

// A part a sheet links that the package holds without a content type is left
// out as a missing one is, with a trace; the rest of the workbook loads.
TEST_F(XlsxSheetParts, ARelatedPartWithoutAContentTypeIsLeftOutAsAMissingOne) {
  std::vector<std::string> missing;
  DudoZovTrace::SetEnabled(true);
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) {
    if (auto* part = dynamic_cast<const TXlsxMissingPartError*>(&info)) missing.push_back(plat::ToUtf8(part->PartName));
  });
  const fs::path saved = OpenAndSave(DataPath("xlsx", "related_part_untyped.xlsx"), "untyped.xlsx");
  DudoZovTrace::SetHandler(nullptr);
  DudoZovTrace::SetEnabled(false);
  EXPECT_EQ(std::vector<std::string>{"/xl/embeddings/data.xlsx"}, missing);
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  EXPECT_EQ("xl/worksheets/sheet1.xml\n",
            xlsxtest::PythonCode("import sys, zipfile\n"
                                 "for n in zipfile.ZipFile(sys.argv[1]).namelist():\n"
                                 "    if n.startswith(('xl/worksheets/sheet', 'xl/embeddings/')): print(n)\n",
                                 saved));
}

// The part of a dump that openpyxl read: comments and tables.
std::string OpenpyxlPart(const std::string& dump) {
  const size_t at = dump.find("openpyxl ");
  return at == std::string::npos ? std::string() : dump.substr(at);
}

TEST_F(XlsxSheetParts, LibreOfficeReadsTheCommentsTablesChartAndPicturesOfOurCopy) {
  const fs::path saved = OpenAndSave(folder_->File("sheet_parts.xlsx"), "forlo.xlsx");
  const fs::path out = folder_->File("lo");
  std::string output;
  ASSERT_EQ(0, biff8test::RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to xlsx --outdir " + Quote(out) + " " +
                                         Quote(saved) + " 2>&1",
                                     output))
      << output;
  const std::string theirs = Python("dump_sheet_parts.py", Quote(out / "forlo.xlsx"));
  // As in LibreOffice's copy of the source (which writes comments without
  // their authors).
  EXPECT_EQ(OpenpyxlPart(Python("dump_sheet_parts.py", Quote(DataPath("xlsx", "lo_parts.xlsx")))),
            OpenpyxlPart(theirs));
  EXPECT_NE(std::string::npos, theirs.find(" chart ")) << theirs;
  size_t pictures = 0;
  for (size_t at = theirs.find(" image image/png"); at != std::string::npos; at = theirs.find(" image image/png", at + 1))
    ++pictures;
  EXPECT_EQ(2u, pictures) << theirs;
}

// Saved in the strict class, the kept elements and relationships take its
// relationship namespace and types, and LibreOffice still finds every part.
TEST_F(XlsxSheetParts, AStrictSaveNamesTheKeptPartsInTheStrictClass) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("sheet_parts.xlsx").string()));
  book.SetXlsxStrict(true);
  const fs::path saved = SaveAs(book, "strict.xlsx");
  std::string output;
  ASSERT_EQ(0, biff8test::RunCommand(
                   DVX_TEST_PYTHON " -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                   "t = z.read('xl/worksheets/sheet1.xml').decode() + z.read('xl/worksheets/_rels/sheet1.xml.rels')"
                   ".decode(); print(t.count('schemas.openxmlformats.org/officeDocument/2006/relationships'), "
                   "t.count('purl.oclc.org/ooxml/officeDocument/relationships/comments'), "
                   "t.count('purl.oclc.org/ooxml/officeDocument/relationships/table'))\" " +
                       Quote(saved),
                   output))
      << output;
  EXPECT_EQ("0 1 1\n", output);
  const fs::path out = folder_->File("lostrict");
  ASSERT_EQ(0, biff8test::RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to xlsx --outdir " + Quote(out) + " " +
                                         Quote(saved) + " 2>&1",
                                     output))
      << output;
  EXPECT_EQ(OpenpyxlPart(Python("dump_sheet_parts.py", Quote(DataPath("xlsx", "lo_parts.xlsx")))),
            OpenpyxlPart(Python("dump_sheet_parts.py", Quote(out / "strict.xlsx"))));
}

// LibreOffice spells the core properties type with "officedocument" in lower
// case: the part is read as the core properties, not kept as an unknown
// part (which made the save write /docProps/core.xml twice).
TEST_F(XlsxSheetParts, CorePropertiesUnderTheLowerCaseTypeAreReadAndWrittenOnce) {
  const fs::path saved = OpenAndSave(DataPath("xlsx", "lo_parts.xlsx"), "lo-props.xlsx");
  EXPECT_NE(std::string::npos, Python("dump_props.py", Quote(saved)).find("creator: openpyxl\n"));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

}  // namespace
}  // namespace dzv
