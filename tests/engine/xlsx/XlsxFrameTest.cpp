// The frame of a sheet part both ways: properties, views, column widths,
// print settings, breaks, hyperlinks and protection. A workbook openpyxl
// wrote is opened and saved by us and openpyxl must read the same frame from
// our copy; single elements are read into a sheet and written back.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/PageSetup.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/xlsx/XlsxSheetFrame.h"
#include "engine/xlsx/XlsxTestSupport.h"
#include "support/Office.h"

namespace dzv {
namespace {

using biff8test::Quote;
using biff8test::RunCommand;
using testing::FragmentReader;
using testing::FragmentWriter;
namespace fs = std::filesystem;

using xlsxtest::Python;

// unzip -p prints one part to stdout; a nonzero exit fails the check and names the part.
std::string Unzipped(const fs::path& package, const std::string& part) {
  std::string output;
  EXPECT_EQ(0, RunCommand("unzip -p " + Quote(package) + " " + Quote(part), output)) << part;
  return output;
}

// The search resumes one character after each match, so overlapping matches are counted too.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class XlsxFrame : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() {
    // Runs the script once per suite; every test reads the frame.xlsx it leaves in the folder.
    MakePackages("make_frame_workbook.py");
  }
  static fs::path Save(TDzvSpreadsheet& book, const std::string& name) {
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
    return target;
  }
  static fs::path Source() { return folder_->File("frame.xlsx"); }
};

TEST_F(XlsxFrame, OpenpyxlReadsTheSameFrameFromOurCopy) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  const fs::path saved = Save(book, "frame-saved.xlsx");
  const std::string theirs = Python("dump_frame.py", Quote(Source()));
  // Checking for this line first makes sure the dump really holds the frame, before two dumps are
  // compared.
  ASSERT_NE(std::string::npos, theirs.find("Frame: zoom 85")) << theirs;
  EXPECT_EQ(theirs, Python("dump_frame.py", Quote(saved)));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  // And once more from our own copy.
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(saved.string()));
  // Saved again from our own copy, the result must still give openpyxl the original's dump.
  EXPECT_EQ(theirs, Python("dump_frame.py", Quote(Save(again, "frame-saved-twice.xlsx"))));
}

TEST_F(XlsxFrame, PartsPassXmllintAndLibreOfficeOpensThem) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  const fs::path saved = Save(book, "frame-lint.xlsx");
  const fs::path parts = folder_->File("frame-parts");
  std::string output;
  // Every .xml and .rels part of the copy must pass xmllint.
  ASSERT_EQ(0, RunCommand("mkdir -p " + Quote(parts) + " && cd " + Quote(parts) + " && unzip -qo " + Quote(saved) +
                              " && find . -name '*.xml' -o -name '*.rels' | xargs xmllint --noout 2>&1",
                          output))
      << output;
  const fs::path out = folder_->File("lo");
  // The office converter must open the copy; "top left" in its CSV output shows the cells were
  // read.
  ASSERT_EQ(0, RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to csv --outdir " +
                              Quote(out) + " " + Quote(saved) + " 2>&1",
                          output))
      << output;
  ASSERT_EQ(0, RunCommand("cat " + Quote(out / saved.filename().replace_extension(".csv")), output));
  EXPECT_NE(std::string::npos, output.find("top left")) << output;
}

// Each hyperlink takes a relationship number, with or without a target;
// the printer settings take the next.
TEST_F(XlsxFrame, HyperlinksAndPrinterSettingsNumberTheSheetRelationships) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  // Gives the sheet printer settings, so that a printerSettings part is written after the
  // hyperlinks.
  book.Model().Sheet(0).SetPrinterDriverSettings(plat::TBytes{1, 2, 3, 4, 5});
  const fs::path saved = Save(book, "frame-rels.xlsx");
  const std::string sheet = Unzipped(saved, "xl/worksheets/sheet1.xml");
  const std::string rels = Unzipped(saved, "xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_NE(std::string::npos, sheet.find("r:id=\"flId1\"")) << sheet;
  // The second hyperlink uses up flId2 but writes no r:id, so pageSetup gets flId3.
  EXPECT_EQ(std::string::npos, sheet.find("r:id=\"flId2\"")) << sheet;
  EXPECT_NE(std::string::npos, sheet.find("<pageSetup")) << sheet;
  EXPECT_NE(std::string::npos, sheet.find("r:id=\"flId3\"")) << sheet;
  EXPECT_NE(std::string::npos, rels.find("Target=\"../printerSettings/printerSettings1.bin\"")) << rels;
  EXPECT_NE(std::string::npos, rels.find("Id=\"flId3\"")) << rels;
  // An external target is marked TargetMode="External" in the relationships.
  EXPECT_NE(std::string::npos, rels.find("TargetMode=\"External\"")) << rels;
  EXPECT_EQ(std::string("\x01\x02\x03\x04\x05"), Unzipped(saved, "xl/printerSettings/printerSettings1.bin"));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(saved.string()));
  EXPECT_EQ((plat::TBytes{1, 2, 3, 4, 5}), again.Model().Sheet(0).GetPrinterDriverSettings());
}

TEST_F(XlsxFrame, FifteenHundredBreaksWriteTheFirst1023OrStopTheSave) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  auto& breaks = book.Model().Sheet(0).SheetGlobals.HPageBreaks;
  // 1500 manual breaks at rows 2, 4, … 3000.
  for (int32_t row = 1; row <= 1500; ++row) breaks.AddBreak(row * 2, 0, false, 16383);
  const fs::path saved = Save(book, "breaks.xlsx");
  const std::string sheet = Unzipped(saved, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(1023u, Occurrences(sheet, "<brk ")) << sheet.substr(0, 2000);
  EXPECT_NE(std::string::npos, sheet.find("<rowBreaks count=\"1023\" manualBreakCount=\"1023\">"));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  // With bit 1 of OptionFlags set, the same workbook's save throws instead of truncating.
  book.OptionFlags |= 1;
  EXPECT_THROW(Save(book, "breaks-stopped.xlsx"), plat::Exception);
}

// Single elements read into the first sheet of a new workbook and written
// back by the frame writer.
class XlsxFrameElements : public ::testing::Test {
 protected:
  // Tests that check several cases call SetUp again, so that each case starts from a fresh
  // one-sheet workbook.
  void SetUp() override { book_.NewFile(1); }
  TSheet& Sheet() { return book_.Model().Sheet(0); }
  // The element inside a sheet root, as the sheet reader meets it.
  void Read(const std::string& xml) {
    FragmentReader r("<worksheet>" + xml + "</worksheet>");
    // NextTag moves onto the element; ReadSheetFrameElement must claim it and leave the reader on
    // its end tag.
    r.Reader->NextTag();
    TXlsxFrameReadContext context;
    ASSERT_TRUE(ReadSheetFrameElement(*r.Reader, Sheet(), context)) << xml;
    EXPECT_TRUE(r.Reader->IsEndTag()) << xml;
  }
  template <typename F>
  std::string Write(F&& write) {
    FragmentWriter w;
    TXlsxSheetFrameWriter frame(w.Writer, Sheet(), *book_.Model().Globals, nullptr, 0);
    write(frame);
    std::string text = w.Text();
    // Removes the space the writer puts before "/>", so the expected texts can use the compact
    // form.
    for (size_t at; (at = text.find(" />")) != std::string::npos;) text.erase(at, 1);
    return text;
  }
  TDzvSpreadsheet book_;
};

TEST_F(XlsxFrameElements, ColumnsOutsideTheSheetAreDroppedOrClamped) {
  // The range starting at column 0 is dropped whole, and max 20000 is clamped to 16384, the last
  // column.
  Read("<cols><col min=\"0\" max=\"3\" width=\"30\" customWidth=\"1\"/>"
       "<col min=\"4\" max=\"20000\" width=\"12.5\" customWidth=\"1\" hidden=\"1\"/></cols>");
  const std::string xml = Write([](TXlsxSheetFrameWriter& f) { f.WriteCols(); });
  EXPECT_EQ("<cols><col min=\"4\" max=\"16384\" width=\"12.5\" hidden=\"1\" customWidth=\"1\"/></cols>", xml);
}

TEST_F(XlsxFrameElements, ANonCustomColumnOfTheStoredDefaultTakesTheSheetDefaultWidth) {
  Read("<sheetFormatPr defaultColWidth=\"11\" defaultRowHeight=\"15\"/>");
  // 9.140625 is the value DefaultColWidthFromBase(8, 7) gives, and this column is not custom, so
  // it takes the sheet's default: 2925 / 256 = 11.42578125.
  Read("<cols><col min=\"2\" max=\"2\" width=\"9.140625\" style=\"0\"/></cols>");
  const std::string xml = Write([](TXlsxSheetFrameWriter& f) { f.WriteCols(); });
  // The model keeps the default in whole characters: 11 is held as the
  // width of 10 characters, 2925.
  EXPECT_EQ("<cols><col min=\"2\" max=\"2\" width=\"11.42578125\"/></cols>", xml);
}

TEST_F(XlsxFrameElements, DefaultColumnWidthFromTheBaseWidth) {
  // Both forms agree: 2340 / 256 = 9.140625.
  EXPECT_DOUBLE_EQ(9.140625, DefaultColWidthFromBase(8, 7));
  EXPECT_DOUBLE_EQ(2340 / 256.0, DefaultColWidthFromBase(8, 7));
  // Calibri 11 at 96 dpi also has a 7-pixel digit; Arial 10 too.
  EXPECT_GT(DefaultColWidthFromBase(10, 7), DefaultColWidthFromBase(8, 7));
}

TEST_F(XlsxFrameElements, PanesAndSelections) {
  struct Case {
    const char* in;
    const char* pane;
  };
  // xSplit 3.9 of a frozen pane is truncated to 3. A split pane keeps xSplit 1200 but its state is
  // not written. frozenSplit is written as it was read.
  const Case cases[] = {
      {"<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"3.9\" ySplit=\"2\" topLeftCell=\"D3\" "
       "activePane=\"bottomRight\" state=\"frozen\"/></sheetView></sheetViews>",
       "<pane xSplit=\"3\" ySplit=\"2\" topLeftCell=\"D3\" activePane=\"bottomRight\" state=\"frozen\"/>"},
      {"<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"1200\" topLeftCell=\"C1\" activePane=\"topRight\" "
       "state=\"split\"/></sheetView></sheetViews>",
       "<pane xSplit=\"1200\" topLeftCell=\"C1\" activePane=\"topRight\"/>"},
      {"<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
       "state=\"frozenSplit\"/></sheetView></sheetViews>",
       "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozenSplit\"/>"},
  };
  for (const Case& c : cases) {
    Read(c.in);
    const std::string xml = Write([](TXlsxSheetFrameWriter& f) { f.WriteSheetViews(); });
    EXPECT_NE(std::string::npos, xml.find(c.pane)) << xml;
  }
}

TEST_F(XlsxFrameElements, TheLastOfTwoViewsIsTheSheetsAndOneIsWritten) {
  Read("<sheetViews><sheetView zoomScale=\"50\" workbookViewId=\"0\"/>"
       "<sheetView showGridLines=\"0\" zoomScale=\"130\" tabSelected=\"1\" topLeftCell=\"B3\" workbookViewId=\"1\">"
       "<selection activeCell=\"C4\" activeCellId=\"1\" sqref=\"A1:B2 C4\"/></sheetView></sheetViews>");
  const std::string xml = Write([](TXlsxSheetFrameWriter& f) { f.WriteSheetViews(); });
  // The second view wins and is written as workbook view 0, without its earlier zoom of 50, and
  // with zoomScale placed after topLeftCell.
  EXPECT_EQ("<sheetViews><sheetView showGridLines=\"0\" tabSelected=\"1\" topLeftCell=\"B3\" zoomScale=\"130\" "
            "workbookViewId=\"0\"><selection activeCell=\"C4\" activeCellId=\"1\" sqref=\"A1:B2 C4\"/>"
            "</sheetView></sheetViews>",
            xml);
}

// Children the model does not read come back in their places; a pivot's
// selection is dropped, and zoomToFit belongs to chart sheets alone.
TEST_F(XlsxFrameElements, UnreadViewChildrenAreKeptAndPivotSelectionsDropped) {
  Read("<sheetViews><sheetView zoomToFit=\"1\" workbookViewId=\"0\">"
       "<selection activeCell=\"B2\" sqref=\"B2\"/>"
       "<pivotSelection pane=\"topLeft\"><pivotArea/></pivotSelection>"
       "<extLst><ext uri=\"{view}\"><x:a xmlns:x=\"urn:x\" v=\"1\"/></ext></extLst></sheetView>"
       "<extLst><ext uri=\"{views}\"/></extLst></sheetViews>");
  // zoomToFit is read into the window but never written for a worksheet, and topLeftCell A1 is
  // added.
  EXPECT_TRUE(Sheet().Window.ZoomToFit);
  const std::string xml = Write([](TXlsxSheetFrameWriter& f) { f.WriteSheetViews(); });
  EXPECT_EQ("<sheetViews><sheetView topLeftCell=\"A1\" workbookViewId=\"0\">"
            "<selection activeCell=\"B2\" sqref=\"B2\"/>"
            "<extLst><ext uri=\"{view}\"><x:a xmlns:x=\"urn:x\" v=\"1\"/></ext></extLst></sheetView>"
            "<extLst><ext uri=\"{views}\"/></extLst></sheetViews>",
            xml);

  // A later view replaces what the earlier one kept.
  Read("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
  // The bare view clears ZoomToFit as well as both kept extension lists.
  EXPECT_FALSE(Sheet().Window.ZoomToFit);
  EXPECT_EQ("<sheetViews><sheetView topLeftCell=\"A1\" workbookViewId=\"0\"/></sheetViews>",
            Write([](TXlsxSheetFrameWriter& f) { f.WriteSheetViews(); }));
}

TEST_F(XlsxFrameElements, PageSetupAttributes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Printer defaults: the paper stays in the record but is not written.
      {"<pageSetup paperSize=\"9\" usePrinterDefaults=\"0\"/>", "<pageSetup usePrinterDefaults=\"0\"/>"},
      {"<pageSetup paperSize=\"9\" orientation=\"landscape\" cellComments=\"asDisplayed\" errors=\"NA\"/>",
       "<pageSetup paperSize=\"9\" orientation=\"landscape\" cellComments=\"asDisplayed\" errors=\"NA\"/>"},
      {"<pageSetup orientation=\"portrait\" cellComments=\"none\" errors=\"dash\" pageOrder=\"overThenDown\" "
       "fitToWidth=\"2\" fitToHeight=\"0\" copies=\"3\" horizontalDpi=\"300\"/>",
       "<pageSetup fitToWidth=\"2\" fitToHeight=\"0\" pageOrder=\"overThenDown\" orientation=\"portrait\" "
       "errors=\"dash\" horizontalDpi=\"300\" copies=\"3\"/>"},
      {"<pageSetup firstPageNumber=\"40000\" useFirstPageNumber=\"1\" cellComments=\"atEnd\"/>",
       "<pageSetup firstPageNumber=\"-25536\" orientation=\"portrait\" useFirstPageNumber=\"1\" "
       "cellComments=\"atEnd\"/>"},
  };
  for (const Case& c : cases) {
    // SetUp first, so that no case sees the page setup of the case before it.
    SetUp();
    Read(c.in);
    const std::string xml = Write([](TXlsxSheetFrameWriter& f) { f.WritePrintSettings(); });
    EXPECT_NE(std::string::npos, xml.find(c.out)) << c.in << "\n" << xml;
  }
  SetUp();
  Read("<pageSetup paperSize=\"9\" usePrinterDefaults=\"0\"/>");
  // usePrinterDefaults="0" marks the setup as having no printer data, while paperSize 9 is still
  // held.
  EXPECT_TRUE(Sheet().PageSetup.Setup->HasNoPrinterData());
}

TEST_F(XlsxFrameElements, MarginsHeaderAndFooter) {
  Read("<pageMargins/>");
  double left, top, right, bottom, header, footer;
  Sheet().GetPrintMargins(left, top, right, bottom, header, footer);
  // An empty pageMargins sets all six margins to 0.
  EXPECT_EQ(0, left + top + right + bottom + header + footer);
  Read("<headerFooter differentFirst=\"1\" scaleWithDoc=\"0\"><oddHeader>&amp;LA&amp;RB</oddHeader>"
       "<firstHeader></firstHeader></headerFooter>");
  const std::string xml = Write([](TXlsxSheetFrameWriter& f) { f.WritePrintSettings(); });
  // With differentFirst set, the empty firstHeader is kept and an empty firstFooter is added.
  EXPECT_NE(std::string::npos, xml.find("<headerFooter differentFirst=\"1\" scaleWithDoc=\"0\"><oddHeader>&amp;LA&amp;"
                                        "RB</oddHeader><firstHeader/><firstFooter/>"
                                        "</headerFooter>"))
      << xml;
}

TEST_F(XlsxFrameElements, AutomaticBreaksAreNotKept) {
  // A brk without man, or with man="0", is an automatic break and is not stored, so nothing is
  // written back.
  Read("<rowBreaks count=\"2\"><brk id=\"5\" max=\"16383\"/><brk id=\"9\" max=\"16383\" man=\"0\"/></rowBreaks>");
  EXPECT_EQ(0, Sheet().SheetGlobals.HPageBreaks.Count());
  EXPECT_EQ("", Write([](TXlsxSheetFrameWriter& f) { f.WriteBreaks(); }));
}

TEST_F(XlsxFrameElements, HyperlinkTypesFromTheirTargets) {
  // Targets come from relationships; a fragment has none, so the link types
  // of location-only links and the writer's ref forms are checked here and
  // the targets through packages above.
  Read("<hyperlinks><hyperlink ref=\"B2:C3\" location=\"Sheet1!A1\" display=\"go\"/>"
       "<hyperlink ref=\"B5\" location=\"A9\" tooltip=\"tip\"/></hyperlinks>");
  ASSERT_EQ(2, Sheet().HLinks.Count());
  // A link with only a location becomes a link into the current workbook.
  EXPECT_EQ(hl_CurrentWorkbook, Sheet().HLinks.Items(0).GetHyperLink().LinkType);
  EXPECT_EQ(u"tip", Sheet().HLinks.Items(1).GetHyperLink().Hint);
  const std::string xml = Write([](TXlsxSheetFrameWriter& f) { f.WriteHyperlinks(); });
  EXPECT_EQ("<hyperlinks><hyperlink ref=\"B2:C3\" location=\"Sheet1!A1\" display=\"go\"/>"
            "<hyperlink ref=\"B5\" location=\"A9\" tooltip=\"tip\"/></hyperlinks>",
            xml);
}

TEST_F(XlsxFrameElements, ProtectionWithoutAllowancesAllowsSelectingOnly) {
  Read("<sheetProtection password=\"CC1A\" sheet=\"1\"/>");
  const TSheetProtectionOptions options = Sheet().GetProtectionOptions();
  EXPECT_TRUE(options.Flags[0]);
  // Without allowance attributes, Flags[0] is set and, of flags 3 to 15, only 11 and 15 are.
  for (int32_t i = 3; i < 16; ++i) EXPECT_EQ(i == 11 || i == 15, options.Flags[i]) << i;
  EXPECT_EQ("<sheetProtection password=\"CC1A\" sheet=\"1\"/>",
            Write([](TXlsxSheetFrameWriter& f) { f.WriteSheetProtection(); }));
  SetUp();
  TSheetProtectionOptions open;
  open.Flags[3] = true;
  Sheet().SetProtectionOptions(open);
  // Options with only Flags[3] set write no sheetProtection element.
  EXPECT_EQ("", Write([](TXlsxSheetFrameWriter& f) { f.WriteSheetProtection(); }));
}

TEST_F(XlsxFrameElements, SheetPropertiesRoundTrip) {
  Read("<sheetPr codeName=\"Feuil1\" filterMode=\"1\" published=\"0\"><tabColor rgb=\"FF112233\"/>"
       "<outlinePr summaryBelow=\"0\" applyStyles=\"1\"/><pageSetUpPr autoPageBreaks=\"0\" fitToPage=\"1\"/>"
       "</sheetPr>");
  // The attributes come back in the writer's order: published before codeName, and applyStyles
  // before summaryBelow.
  EXPECT_EQ("<sheetPr published=\"0\" codeName=\"Feuil1\" filterMode=\"1\"><tabColor rgb=\"FF112233\"/>"
            "<outlinePr applyStyles=\"1\" summaryBelow=\"0\"/><pageSetUpPr autoPageBreaks=\"0\" fitToPage=\"1\"/>"
            "</sheetPr>",
            Write([](TXlsxSheetFrameWriter& f) { f.WriteSheetPr(); }));
  SetUp();
  // A new sheet has no properties to write, so no sheetPr element appears.
  EXPECT_EQ("", Write([](TXlsxSheetFrameWriter& f) { f.WriteSheetPr(); }));
}

}  // namespace
}  // namespace dzv
