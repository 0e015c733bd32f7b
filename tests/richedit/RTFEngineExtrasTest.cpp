/*
 * Checks TRTFEngine's table, HTML and merge calls against the exact RTF body they write. Each test
 * drives a fresh engine through its calls in order and compares the result. Body cuts off the
 * fixed header and the closing paragraph mark, so every expectation holds only what the calls
 * themselves produced. Colour and font tables are checked separately by searching the full text
 * from GetText.
 */
#include <gtest/gtest.h>

#include "richedit/EditorTestSupport.h"
#include "richedit/RTFEngine.h"

using namespace richedit;
using richedit::test::U8;

namespace {


// The body between the header and the closing "\par}".
std::string Body(const TRTFEngine& e) {
  std::string t = U8(e.GetText());
  size_t at = t.find("\\viewkind4\\uc1") + 14;
  // The 5 drops the trailing "\par}", which is 5 characters.
  return t.substr(at, t.size() - at - 5);
}

}  // namespace

TEST(RTFEngineTables, RowsWithColouredCells) {
  TRTFEngine e;
  e.StartTable(TAlignment::taCenter, false);
  // Column widths add up into right edges: 1000 and 2000 come out as \cellx1000 and \cellx3000.
  e.AddColumn(1000);
  e.AddColumn(2000);
  e.StartRow();
  e.AddText(u"a");
  // The cell colour lands in the colour table as entry 0, so the first cell's shading below is
  // \clcfpat0. The second cell has no colour of its own and uses entry 1, white.
  e.AddCellColor(0xFFFF0000u);
  e.NextCell();
  e.AddText(u"b");
  e.EndRow();
  e.EndTable();
  EXPECT_EQ(Body(e),
            "\\trowd\\trgaph108\\trleft-108\\trqc\\cellx1000\\cellx3000\\pard\\intbl a\\cell b \\cell\\pard \\intbl "
            "{\\rtlch \\af0 \\ltrch \\trowd \\ltrrow \\ts15\\trgaph108\\trleft-108\\trqc"
            "\\clcfpat0\\clshdng10000\\clcfpatraw0\\clshdngraw10000  \\cellx1000"
            "\\clcfpat1\\clshdng10000\\clcfpatraw1\\clshdngraw10000  \\cellx3000\\row }\\pard\\par");
  EXPECT_NE(U8(e.GetText()).find("{\\colortbl \\red255\\green0\\blue0;\\red255\\green255\\blue255;}"),
            std::string::npos);
}

TEST(RTFEngineTables, BordersAndOutOfPlaceCalls) {
  TRTFEngine e;
  // Ending a row or a table that was never started writes nothing, as the empty body shows.
  e.EndRow();
  e.EndTable();
  EXPECT_EQ(Body(e), "");
  // Passing true for the second argument adds border words to the row definition, starting with
  // the left border at width 10.
  e.StartTable(TAlignment::taLeftJustify, true);
  EXPECT_NE(Body(e).find("\\trql\\clbrdrl\\brdrw10\\brdrs\\brdrcf0"), std::string::npos);
}

TEST(RTFEngineHtml, TagsBecomeEngineCalls) {
  TRTFEngine e;
  e.AddHTML(u"<B>bold</B> <FONT FACE=\"Courier New\" COLOR=\"#00FF00\" SIZE=\"4\">x</FONT>"
            u"<font color=clRed>r</font> &lt;&amp;&euro;<BR><A HREF=\"http://a\">link</A><Z>hidden</Z>"
            u"<UL><LI>one</LI><LI>two</LI></UL>");
  const std::string body = Body(e);
  // Colours number in order of use: green 0, black 1, red 2, the link's blue 3.
  EXPECT_EQ(body.rfind("\\b bold\\b0  \\f0\\cf0\\fs28 x\\cf1\\fs24\\cf2 r\\cf1  <&&\\u8364G\\par{\\field", 0), 0u)
      << body;
  EXPECT_NE(body.find("HYPERLINK \"http://a\""), std::string::npos);
  EXPECT_NE(body.find("\\cf3 link}}}"), std::string::npos);
  // The contents of the unknown tag Z are dropped entirely.
  EXPECT_EQ(body.find("hidden"), std::string::npos);
  // List items carry \ls1\ilvl0 and a \listtext label in font 1.
  EXPECT_NE(body.find("\\ls1\\ilvl0\\cf1{\\listtext\\f1 \\'B7\\tab}one\\par"), std::string::npos) << body;
  EXPECT_NE(body.find( " two\\par\\par\\pard\\ltrpar"), std::string::npos) << body;
}

TEST(RTFEngineMerge, AnotherEnginesBodyIsRenumbered) {
  TRTFEngine other;
  // Merging renumbers the other engine's entries. Its font 0 and colour 0 come after e's Arial and
  // black, so they become \f1 and \cf1.
  other.AddFontName(u"Times New Roman");
  other.AddForeColor(0xFF00FF00u);
  other.AddBold(true);
  other.AddText(u"green");
  other.AddFontSize(30);
  other.AddSubScript();
  other.AddNewLine();
  TRTFEngine e;
  e.AddFontName(u"Arial");
  e.AddForeColor(0xFF000000u);
  e.AddRTF(other.GetText());
  // AddFontSize(30) appears as \fs30 and the subscript as \dn4. AddNewLine gives one \par and the
  // merged text's closing paragraph mark gives the second.
  EXPECT_EQ(Body(e), "\\f0\\cf0\\f1\\cf1\\b green\\fs30\\dn4\\par\\par");
  EXPECT_NE(U8(e.GetText()).find("{\\f1\\fnil Times New Roman;}"), std::string::npos);
}
