// Shapes, groups, connectors, graphic frames and style references of
// DrawingML drawing parts, read element by element and through whole files.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/drawing/TxPr.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingScopes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace xlsx_shapes_test {

// Set as the reader's main namespace by TShapeFragment; it is the same namespace the xdr prefix is
// bound to in kShapeNamespaces, so the fragments' xdr elements are read in it.
constexpr char16_t kSpreadsheetDrawingNs[] = u"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
// TShapeFragment::Root splices these declarations into each fragment's root element. The fragments
// use the a, xdr, r, mc and sle15 prefixes without declaring them, so they rely on this text. The
// sle15 binding is what the Choice in the slicer test names in its Requires attribute.
constexpr char kShapeNamespaces[] =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:sle15=\"http://schemas.microsoft.com/office/drawing/2012/slicer\"";

// Copies each char into one byte with no encoding step; every fragment in these tests is plain
// ASCII text.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// An object element of a drawing part read by ReadObject, the reader at the
// drawing part's main namespace and file-format level.
struct TShapeFragment {
  // Members are built in declaration order: Reader is made from Stream and Loader from *Reader, so
  // these three fields must stay in this order.
  plat::TMemoryStream Stream;
  std::unique_ptr<TOpenXmlReader> Reader;
  TXlsxDrawingLoader Loader;
  // A fresh object for each fragment, so no test sees properties left over from another read.
  TObjectPropertiesRef Object = TObjectProperties::CreateIntf();

  explicit TShapeFragment(const std::string& xml)
      : Stream(Bytes(Root(xml))), Reader(TOpenXmlReader::CreateStreamReader(Stream, false)),
        Loader(*Reader, nullptr, nullptr, nullptr) {
    // Created before the read; the tests read ShapeProperties fields such as ObjectType,
    // IsConnector and ShapeFont from every object they load.
    Object->ShapeProperties = TShapeProperties::CreateIntf();
    Reader->SetMainNamespace(kSpreadsheetDrawingNs);
    // Moves the reader onto the fragment's root element, so ReadObject starts at the object
    // element itself.
    Reader->NextTag();
  }
  // The namespaces go on the root element, after its name.
  static std::string Root(const std::string& xml) {
    // Finds where the root's name ends: the first space, slash or '>' after the opening '<'. For
    // example, "<xdr:sp macro=..." gives 7 and "<xdr:grpSp>" gives 10. Only the outermost element
    // gets the declarations, and nested elements inherit them from it.
    const size_t end = xml.find_first_of(" />", 1);
    return xml.substr(0, end) + kShapeNamespaces + xml.substr(end);
  }
  // Reads the root object at the 2013 format level. The scope object lives only until this method
  // returns. EXPECT_TRUE records a false result but lets the test go on, and returning *this lets
  // callers chain .Object.
  TShapeFragment& Read() {
    TXlsxFileFormatScope level(*Reader, TSpreadsheetFormat::v2013);
    EXPECT_TRUE(Loader.ReadObject(*Object, nullptr, nullptr));
    return *this;
  }
};

// The fragment is a temporary that lives until the end of this full expression; Object is copied
// into the return value before that.
TObjectPropertiesRef ReadShapeXml(const std::string& xml) { return TShapeFragment(xml).Read().Object; }

// Builds a non-visual properties element with the given id and name; the name is inserted without
// escaping, so callers pass plain names.
std::string CNvPr(int id, const std::string& name) {
  return "<xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name + "\"/>";
}

// Root attributes map onto object fields: macro goes to Macro, textlink to LinkedCell,
// fLocksText="0" clears LockText and fPublished sets Published. The unknown child element at the
// end is skipped and the read still succeeds.
TEST(XlsxDrawingShapes, ShapeAttributesPropertiesAndNonVisualProperties) {
  const TObjectPropertiesRef shape = ReadShapeXml(
      "<xdr:sp macro=\"Mod.Run\" textlink=\"$A$1\" fLocksText=\"0\" fPublished=\"1\">"
      "<xdr:nvSpPr>" + CNvPr(7, "Box") + "<xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr>"
      "<xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
      "<a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln></xdr:spPr>"
      "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>Hi</a:t></a:r></a:p></xdr:txBody>"
      "<xdr:unknown><a:x/></xdr:unknown></xdr:sp>");
  EXPECT_EQ(u"Mod.Run", shape->Macro);
  EXPECT_EQ(u"$A$1", shape->LinkedCell);
  EXPECT_TRUE(shape->Published);
  ASSERT_NE(nullptr, shape->TextProperties);
  EXPECT_FALSE(shape->TextProperties->LockText);
  // Id and name come from cNvPr inside nvSpPr.
  EXPECT_EQ(7, shape->ShapeId);
  EXPECT_EQ(u"Box", shape->ShapeName);
  ASSERT_NE(nullptr, shape->Line);
  ASSERT_NE(nullptr, shape->Line->GetLineStyle());
  // The width of 25400 comes from the ln element in spPr.
  EXPECT_EQ(25400, shape->Line->GetLineStyle()->GetWidth().GetValue());

  // Defaults: not published, text locked.
  const TObjectPropertiesRef plain = ReadShapeXml("<xdr:sp><xdr:nvSpPr>" + CNvPr(2, "P") + "</xdr:nvSpPr></xdr:sp>");
  // With no attributes on the root, Published is false, LockText is true and Macro stays empty.
  EXPECT_FALSE(plain->Published);
  ASSERT_NE(nullptr, plain->TextProperties);
  EXPECT_TRUE(plain->TextProperties->LockText);
  EXPECT_TRUE(plain->Macro.empty());
}

// Members are read in document order, a nested group keeps its own members, and the sp wrapped in
// an unknown element does not become a member.
TEST(XlsxDrawingShapes, GroupsHoldTheirMembersInOrderAndNest) {
  const TObjectPropertiesRef group = ReadShapeXml(
      "<xdr:grpSp><xdr:nvGrpSpPr>" + CNvPr(2, "Outer") + "<xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
      "<xdr:grpSpPr><a:xfrm><a:off x=\"10\" y=\"20\"/><a:ext cx=\"300\" cy=\"400\"/>"
      "<a:chOff x=\"1\" y=\"2\"/><a:chExt cx=\"3\" cy=\"4\"/></a:xfrm><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></xdr:grpSpPr>"
      "<xdr:sp><xdr:nvSpPr>" + CNvPr(3, "First") + "</xdr:nvSpPr></xdr:sp>"
      "<xdr:notAnObject><xdr:sp/></xdr:notAnObject>"
      "<xdr:grpSp><xdr:nvGrpSpPr>" + CNvPr(4, "Inner") + "</xdr:nvGrpSpPr>"
      "<xdr:cxnSp><xdr:nvCxnSpPr>" + CNvPr(5, "Line") + "</xdr:nvCxnSpPr></xdr:cxnSp></xdr:grpSp>"
      "</xdr:grpSp>");
  EXPECT_EQ(0, group->ShapeProperties->ObjectType);
  EXPECT_EQ(u"Outer", group->ShapeName);
  // The frame is taken from off and ext only, which gives 10, 20, 300 and 400; chOff and chExt do
  // not change it.
  EXPECT_EQ((TObjectFrame{10, 20, 300, 400}), group->Frame);
  // The group's solidFill is present in the XML, yet Fill stays null.
  EXPECT_EQ(nullptr, group->Fill);  // only the transform of grpSpPr is read
  // Two members, First and Inner; the sp inside notAnObject is not counted.
  ASSERT_EQ(2u, group->Children.size());
  EXPECT_EQ(u"First", group->Children[0]->ShapeName);
  EXPECT_EQ(-1, group->Children[0]->ShapeProperties->ObjectType);
  const TObjectPropertiesRef& inner = group->Children[1];
  EXPECT_EQ(0, inner->ShapeProperties->ObjectType);
  ASSERT_EQ(1u, inner->Children.size());
  // The inner group's only member is the cxnSp, which is flagged as a connector.
  EXPECT_TRUE(inner->Children[0]->ShapeProperties->IsConnector);
}

// 100000 levels of group nesting go past kMaxGroupDepth. The read is expected to end with
// ErrExcelInvalid, which XlsMessageOf takes from the error the read raises.
TEST(XlsxDrawingShapes, DeeplyNestedGroupsEndInAnEngineError) {
  constexpr int kDepth = 100000;
  std::string xml;
  xml.reserve(kDepth * 20);
  for (int i = 0; i < kDepth; ++i) xml += "<xdr:grpSp>";
  for (int i = 0; i < kDepth; ++i) xml += "</xdr:grpSp>";
  TShapeFragment f(xml);
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, testing::XlsMessageOf([&] { f.Read(); }));
  // Nesting up to the limit reads.
  std::string deep;
  // Exactly kMaxGroupDepth levels still load, so the limit itself is allowed and only deeper
  // nesting fails.
  for (int i = 0; i < TXlsxDrawingLoader::kMaxGroupDepth; ++i) deep += "<xdr:grpSp>";
  for (int i = 0; i < TXlsxDrawingLoader::kMaxGroupDepth; ++i) deep += "</xdr:grpSp>";
  EXPECT_EQ(0, ReadShapeXml(deep)->ShapeProperties->ObjectType);
}

// A missing stCxn or endCxn leaves the shape id and the site at -1. An endCxn without idx keeps
// its id but has site -1. A child element under endCxn and a cxnSpLocks before it do not disturb
// the read.
TEST(XlsxDrawingShapes, ConnectorEnds) {
  struct {
    const char* Ends;
    int64_t StartId;
    int32_t StartSite;
    int64_t EndId;
    int32_t EndSite;
  } cases[] = {
      {"<a:stCxn id=\"3\" idx=\"1\"/>", 3, 1, -1, -1},
      {"<a:stCxn id=\"3\" idx=\"1\"/><a:endCxn id=\"9\" idx=\"0\"><a:x/></a:endCxn>", 3, 1, 9, 0},
      {"<a:cxnSpLocks noGrp=\"1\"/><a:endCxn id=\"4\"/>", -1, -1, 4, -1},
      {"", -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ends);
    // Every case wraps its ends in the same connector with id 6 and a straightConnector1 geometry,
    // so only the connection fields differ.
    const TObjectPropertiesRef connector = ReadShapeXml(
        std::string("<xdr:cxnSp macro=\"\"><xdr:nvCxnSpPr>") + CNvPr(6, "C") + "<xdr:cNvCxnSpPr>" + c.Ends +
        "</xdr:cNvCxnSpPr></xdr:nvCxnSpPr><xdr:spPr><a:prstGeom prst=\"straightConnector1\"/></xdr:spPr></xdr:cxnSp>");
    const TShapeProperties& shape = *connector->ShapeProperties;
    EXPECT_TRUE(shape.IsConnector);
    EXPECT_EQ(6, connector->ShapeId);
    EXPECT_EQ(c.StartId, shape.StartConnection.GetShapeId());
    EXPECT_EQ(c.StartSite, shape.StartConnection.GetSite());
    EXPECT_EQ(c.EndId, shape.EndConnection.GetShapeId());
    EXPECT_EQ(c.EndSite, shape.EndConnection.GetSite());
  }
}

// Builds a shape whose spPr and style contents come from the caller; either may be empty.
std::string Styled(const std::string& spPr, const std::string& style) {
  return "<xdr:sp><xdr:nvSpPr>" + CNvPr(2, "S") + "</xdr:nvSpPr><xdr:spPr>" + spPr + "</xdr:spPr><xdr:style>" +
         style + "</xdr:style></xdr:sp>";
}

// lnRef idx 0 and 1000 give no line. Idx 1 gives style index 0, idx 2 gives 1 and idx 1003 gives
// 2. Every case keeps the reference colour.
TEST(XlsxDrawingShapes, LineReferences) {
  struct {
    const char* Idx;
    bool HasLine;
    int32_t StyleIndex;
  } cases[] = {{"0", false, 0}, {"1000", false, 0}, {"1", true, 0}, {"2", true, 1}, {"1003", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Idx);
    const TObjectPropertiesRef shape =
        ReadShapeXml(Styled("", std::string("<a:lnRef idx=\"") + c.Idx + "\"><a:schemeClr val=\"accent2\"/></a:lnRef>"));
    ASSERT_NE(nullptr, shape->Line);
    EXPECT_EQ(c.HasLine, shape->Line->GetHasLine());
    // With no ln element of the shape's own, no line style is made from the reference.
    EXPECT_EQ(nullptr, shape->Line->GetLineStyle());
    EXPECT_EQ(c.StyleIndex, shape->Line->GetStyleIndex());
    ASSERT_TRUE(shape->Line->GetStyleColor().has_value());
    // The test compares with ReadThemeColorName instead of a literal, so it does not depend on the
    // numeric theme value.
    EXPECT_EQ(TXlsxDrawingLoader::ReadThemeColorName(u"accent2"), shape->Line->GetStyleColor()->GetTheme());
  }
  // A line of the shape's own keeps its style and takes index and colour.
  const TObjectPropertiesRef own = ReadShapeXml(
      Styled("<a:ln w=\"12700\"/>", "<a:lnRef idx=\"3\"><a:schemeClr val=\"accent1\"/></a:lnRef>"));
  ASSERT_NE(nullptr, own->Line);
  EXPECT_TRUE(own->Line->GetHasLine());
  ASSERT_NE(nullptr, own->Line->GetLineStyle());
  EXPECT_EQ(12700, own->Line->GetLineStyle()->GetWidth().GetValue());
  EXPECT_EQ(2, own->Line->GetStyleIndex());
}

// fillRef idx 1001 gives a fill with style index 0 and background styles. Idx 3 gives index 2. Idx
// 0 gives no fill. A noFill in spPr turns the fill off but keeps the reference's index, and a
// solidFill with idx 0 still counts as a fill.
TEST(XlsxDrawingShapes, FillAndFontReferences) {
  struct {
    const char* SpPr;
    const char* Idx;
    bool HasFill;
    int32_t StyleIndex;
    bool Background;
  } cases[] = {
      {"", "1001", true, 0, true},
      {"", "3", true, 2, false},
      {"", "0", false, 0, false},
      {"<a:noFill/>", "2", false, 1, false},
      {"<a:solidFill><a:srgbClr val=\"112233\"/></a:solidFill>", "0", true, 0, false},
      {"<a:noFill/>", "0", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.SpPr) + " " + c.Idx);
    const TObjectPropertiesRef shape = ReadShapeXml(
        Styled(c.SpPr, std::string("<a:fillRef idx=\"") + c.Idx + "\"><a:schemeClr val=\"accent1\"/></a:fillRef>"));
    ASSERT_NE(nullptr, shape->Fill);
    EXPECT_EQ(c.HasFill, shape->Fill->GetHasFill());
    EXPECT_EQ(c.StyleIndex, shape->Fill->GetStyleIndex());
    EXPECT_EQ(c.Background, shape->Fill->GetUseBackgroundStyles());
    ASSERT_NE(nullptr, shape->Fill->GetStyleColor());
    EXPECT_EQ(TXlsxDrawingLoader::ReadThemeColorName(u"accent1"), shape->Fill->GetStyleColor()->GetTheme());
    // *c.SpPr != 0 is true when the case has spPr text, so a fill style exists exactly when spPr
    // named a fill, whether solidFill or noFill.
    EXPECT_EQ(*c.SpPr != 0, shape->Fill->GetFillStyle() != nullptr);
  }
  struct {
    const char* Idx;
    int32_t Font;
  } fonts[] = {{"minor", 1}, {"major", 2}, {"none", 0}};
  for (const auto& c : fonts) {
    const TObjectPropertiesRef shape = ReadShapeXml(
        Styled("", std::string("<a:effectRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:effectRef><a:fontRef idx=\"") +
                       c.Idx + "\"><a:schemeClr val=\"lt1\"/></a:fontRef>"));
    ASSERT_NE(nullptr, shape->ShapeProperties->ShapeFont);
    EXPECT_EQ(c.Font, shape->ShapeProperties->ShapeFont->GetFontIndex());
    // The font colour comes from the schemeClr inside fontRef.
    EXPECT_EQ(TXlsxDrawingLoader::ReadThemeColorName(u"lt1"), shape->ShapeProperties->ShapeFont->GetColor().GetTheme());
    // The effect reference is kept with its index and colour.
    ASSERT_NE(nullptr, shape->EffectRef);
    EXPECT_EQ(2, shape->EffectRef->GetEffectIndex());
    EXPECT_EQ(TXlsxDrawingLoader::ReadThemeColorName(u"accent1"), shape->EffectRef->GetColor().GetTheme());
  }
}

// A graphic frame holding slicer graphic data, with noChangeAspect set and a transform of 1, 2, 3,
// 4; the id varies so callers can tell frames apart.
std::string SlicerFrame(int id) {
  return "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr>" + CNvPr(id, "Slicer") +
         "<xdr:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></xdr:cNvGraphicFramePr>"
         "</xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></xdr:xfrm>"
         "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/drawing/2010/slicer\">"
         "<sle:slicer xmlns:sle=\"http://schemas.microsoft.com/office/drawing/2010/slicer\" name=\"Region\"/>"
         "</a:graphicData></a:graphic></xdr:graphicFrame>";
}

// The plain slicer gives Extension Kind 2, the same frame under a Choice that requires sle15 gives
// 3, and the timeslicer URI gives 4.
TEST(XlsxDrawingShapes, GraphicFramesKeepSlicersAndTimelines) {
  const TObjectPropertiesRef plain = ReadShapeXml(SlicerFrame(4));
  ASSERT_NE(nullptr, plain->Extension);
  EXPECT_EQ(2, plain->Extension->Kind);
  // The slicer element is kept as XML text, attributes included.
  EXPECT_NE(std::u16string::npos, plain->Extension->Xml.find(u"name=\"Region\""));
  // LockAspectRatio comes from the noChangeAspect lock, and Frame comes from the frame's own xfrm.
  EXPECT_TRUE(plain->LockAspectRatio);
  EXPECT_EQ(4, plain->ShapeId);
  EXPECT_EQ((TObjectFrame{1, 2, 3, 4}), plain->Frame);

  // Under a Choice that requires the 2012 slicer namespace.
  const TObjectPropertiesRef group = ReadShapeXml(
      "<xdr:grpSp><mc:AlternateContent><mc:Choice Requires=\"sle15\">" + SlicerFrame(5) +
      "</mc:Choice><mc:Fallback><xdr:sp/></mc:Fallback></mc:AlternateContent></xdr:grpSp>");
  // Only the Choice branch is read; the sp in the Fallback does not become a second member.
  ASSERT_EQ(1u, group->Children.size());
  ASSERT_NE(nullptr, group->Children[0]->Extension);
  EXPECT_EQ(3, group->Children[0]->Extension->Kind);

  const TObjectPropertiesRef timeline = ReadShapeXml(
      "<xdr:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/drawing/2012/timeslicer\">"
      "<x/></a:graphicData></a:graphic></xdr:graphicFrame>");
  ASSERT_NE(nullptr, timeline->Extension);
  EXPECT_EQ(4, timeline->Extension->Kind);

  // Unknown graphic data: the frame stays, without an extension.
  const TObjectPropertiesRef unknown = ReadShapeXml(
      "<xdr:graphicFrame><a:graphic><a:graphicData uri=\"urn:other\"><x/></a:graphicData></a:graphic>"
      "</xdr:graphicFrame>");
  // The frame still loads, and only Extension stays null.
  EXPECT_EQ(nullptr, unknown->Extension);

  // A web extension without its reference keeps none either, and a later
  // graphic replaces what an earlier one gave.
  const TObjectPropertiesRef web = ReadShapeXml(
      "<xdr:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/drawing/2012/timeslicer\">"
      "<x/></a:graphicData></a:graphic><a:graphic><a:graphicData "
      "uri=\"http://schemas.microsoft.com/office/webextensions/webextension/2010/11\"><other/></a:graphicData>"
      "</a:graphic></xdr:graphicFrame>");
  EXPECT_EQ(nullptr, web->Extension);
}

// A chart graphic frame inside a group is dropped, and the group's only member is the sp after it.
TEST(XlsxDrawingShapes, ChartFramesInsideGroupsAreLeftOut) {
  const TObjectPropertiesRef group = ReadShapeXml(
      "<xdr:grpSp><xdr:graphicFrame><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId9\"/></a:graphicData></a:graphic>"
      "</xdr:graphicFrame><xdr:sp/></xdr:grpSp>");
  ASSERT_EQ(1u, group->Children.size());
  EXPECT_EQ(nullptr, group->Children[0]->Extension);
}

// End to end: a Python script writes an .xlsx file, the engine opens it and saves it as .xls, and
// a walker script prints the saved drawing records one per line. On each line the first field is
// the record's depth, followed by the record type.
TEST(XlsxDrawingShapes, GroupAndConnectorSavedAsXls) {
  testing::TempDir dir;
  const auto data = std::filesystem::path(DVX_TEST_DATA_DIR) / "drawingrecords";
  const auto xlsx = dir / "shapes.xlsx";
  // DVX_TEST_PYTHON is joined to the next literal by string-literal concatenation, so it must
  // expand to a string literal.
  const auto made = testing::RunCommand(DVX_TEST_PYTHON " " + testing::Quote(data / "make_xlsx_shapes.py") + " " +
                                        testing::Quote(xlsx));
  // The script's output is streamed into the failure message, so a failed build shows why.
  ASSERT_EQ(0, made.ExitCode) << made.Output;
  const auto xls = dir / "saved.xls";
  {
    // The spreadsheet sits in its own block, so it is destroyed before the walker reads the saved
    // file.
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(xlsx.string()));
    // Set before SaveToFile.
    book.AllowOverwritingFiles = true;
    book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  }
  const auto walked =
      testing::RunCommand(DVX_TEST_PYTHON " " + testing::Quote(data / "escher_walker.py") + " " + testing::Quote(xls));
  ASSERT_EQ(0, walked.ExitCode) << walked.Output;
  // The group container at depth 2 holds its own shape and the two
  // rectangles, each with a child anchor in the group's box.
  std::vector<std::string> lines;
  std::istringstream in(walked.Output);
  // Splits the walker's output into one entry per record line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::map<std::string, std::string> spidOf;  // the rectangles' and the connector's saved ids, in order
  std::vector<std::string> memberIds;
  size_t group = 0;
  while (group < lines.size() && lines[group].rfind("2 f003 ", 0) != 0) ++group;
  // Fails with the full dump if no line at depth 2 has the group container's type.
  ASSERT_LT(group, lines.size()) << walked.Output;
  // The second line after the group container must carry the group's box of 0,0,3000000,1000000.
  EXPECT_NE(std::string::npos, lines[group + 2].find("box=0,0,3000000,1000000")) << walked.Output;
  int members = 0, onCells = 0;
  // Walks the records below the group container, stopping at the first line whose depth digit is 2
  // or less.
  for (size_t i = group + 1; i < lines.size() && lines[i][0] > '2'; ++i) {
    if (lines[i].rfind("3 f004 ", 0) == 0) ++members;
    // Keeps the four characters after "spid=", so the saved ids are compared as four-character
    // text.
    if (lines[i].rfind("4 f00a 1 ", 0) == 0) memberIds.push_back(lines[i].substr(lines[i].find("spid=") + 5, 4));
    if (lines[i].rfind("4 f010 ", 0) == 0) ++onCells;
  }
  // Only one record below the group has this type.
  EXPECT_EQ(1, onCells) << "only the group's own shape lies on cells\n" << walked.Output;
  EXPECT_EQ(3, members);  // the group's own shape and two rectangles
  ASSERT_EQ(2u, memberIds.size()) << walked.Output;
  // The two rectangles' child anchors are 0 to 1000000 and 2000000 to 3000000, the two ends of the
  // group's box.
  EXPECT_NE(std::string::npos, walked.Output.find("4 f00f 0 16 box=0,0,1000000,1000000")) << walked.Output;
  EXPECT_NE(std::string::npos, walked.Output.find("4 f00f 0 16 box=2000000,0,3000000,1000000")) << walked.Output;
  // The connector's rule names both rectangles by their saved ids.
  const std::regex rule("rule=\\d+,(\\d+),(\\d+),(\\d+),3,1");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(walked.Output, m, rule)) << walked.Output;
  // The first two captures must equal the rectangles' saved ids, in the order they were saved.
  EXPECT_EQ(memberIds[0], m[1].str());
  EXPECT_EQ(memberIds[1], m[2].str());
  // The third capture is the connector's id; its shape record must carry these flags.
  EXPECT_NE(std::string::npos, walked.Output.find("spid=" + m[3].str() + " flags=b00")) << walked.Output;
}

// ---------------------------------------------------------------------------
// Text bodies

TObjectPropertiesRef TextShape(const std::string& body) {
  // Wraps a text body's contents in a shape with id 2, so each test supplies only the txBody
  // contents.
  return ReadShapeXml("<xdr:sp><xdr:nvSpPr>" + CNvPr(2, "T") + "</xdr:nvSpPr><xdr:txBody>" + body +
                      "</xdr:txBody></xdr:sp>");
}

// An empty bodyPr gives insets of 91440 and 45720 EMU, a Top anchor, wrap on, no rotation, no
// auto-fit and Vertical 0.
TEST(XlsxDrawingShapes, BodyProperties) {
  {
    const TObjectPropertiesRef shape = TextShape("<a:bodyPr/><a:lstStyle><a:lvl1pPr/></a:lstStyle>");
    const TBodyPr& body = shape->TextBody.BodyPr;
    ASSERT_TRUE(body.HasValue);
    EXPECT_EQ(91440, body.LeftInset);
    EXPECT_EQ(45720, body.TopInset);
    EXPECT_EQ(91440, body.RightInset);
    EXPECT_EQ(45720, body.BottomInset);
    EXPECT_EQ(TBodyAnchor::Top, body.Anchor);
    EXPECT_TRUE(body.Wrap);
    EXPECT_FALSE(body.Rotation.has_value());
    EXPECT_FALSE(body.AutoFit);
    EXPECT_EQ(0, body.Vertical);
    // The bodyPr and lstStyle elements are also kept as raw XML text.
    EXPECT_NE(std::u16string::npos, body.Xml.find(u"bodyPr"));
    EXPECT_NE(std::u16string::npos, shape->TextBody.ListStyleXml.find(u"lvl1pPr"));
  }
  struct {
    const char* BodyPr;
    int32_t Vertical;
    bool Wrap, AutoFit;
    int32_t VAlignment, HAlignment;
  } cases[] = {
      {"<a:bodyPr vert=\"eaVert\" wrap=\"square\"><a:spAutoFit/></a:bodyPr>", 4, true, true, 0, 1},
      {"<a:bodyPr vert=\"other\" wrap=\"none\"><a:normAutofit/></a:bodyPr>", 0, false, false, 0, 1},
      {"<a:bodyPr anchor=\"ctr\" anchorCtr=\"1\"/>", 0, true, false, 1, 2},
      {"<a:bodyPr anchor=\"dist\" rot=\"5400000\"/>", 0, true, false, 4, 1},
      {"<a:bodyPr anchor=\"b\" lIns=\"0\"><a:prstTxWarp prst=\"textNoShape\"/></a:bodyPr>", 0, true, false, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.BodyPr);
    const TObjectPropertiesRef shape = TextShape(c.BodyPr);
    const TBodyPr& body = shape->TextBody.BodyPr;
    EXPECT_EQ(c.Vertical, body.Vertical);
    EXPECT_EQ(c.Wrap, body.Wrap);
    EXPECT_EQ(c.AutoFit, body.AutoFit);
    EXPECT_EQ(c.VAlignment, shape->TextProperties->VAlignment);
    EXPECT_EQ(c.HAlignment, shape->TextProperties->HAlignment);
  }
  // rot is read in sixtieths of a thousand of a degree: 5400000 / 60000 = 90. value_or(0) makes a
  // missing rotation fail the check.
  EXPECT_EQ(90.0, TextShape("<a:bodyPr rot=\"5400000\"/>")->TextBody.BodyPr.Rotation.value_or(0));
  // An explicit lIns of 0 replaces the 91440 default.
  EXPECT_EQ(0, TextShape("<a:bodyPr lIns=\"0\"/>")->TextBody.BodyPr.LeftInset);
}

// The first paragraph's algn decides HAlignment even though anchorCtr="1" is present, and the
// second paragraph's "r" is ignored. just and justLow both give 5, while thaiDist, l and an
// unknown value all give 1.
TEST(XlsxDrawingShapes, FirstParagraphGivesTheHorizontalAlignment) {
  struct {
    const char* Algn;
    int32_t HAlignment;
  } cases[] = {{"ctr", 2}, {"r", 3}, {"just", 5}, {"justLow", 5}, {"dist", 7}, {"thaiDist", 1}, {"l", 1}, {"x", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Algn);
    const TObjectPropertiesRef shape = TextShape(std::string("<a:bodyPr anchorCtr=\"1\"/><a:p><a:pPr algn=\"") +
                                                 c.Algn + "\"/></a:p><a:p><a:pPr algn=\"r\"/></a:p>");
    EXPECT_EQ(c.HAlignment, shape->TextProperties->HAlignment);
  }
}

TEST(XlsxDrawingShapes, ParagraphsRunsBreaksAndFields) {
  const TObjectPropertiesRef shape = TextShape(
      "<a:bodyPr/><a:p><a:pPr marL=\"10\" lvl=\"2\" indent=\"-5\" rtl=\"1\" fontAlgn=\"t\">"
      "<a:defRPr sz=\"900\"/></a:pPr>"
      "<a:r><a:rPr lang=\"en-US\" sz=\"1100\" b=\"1\" u=\"dbl\" strike=\"sngStrike\" cap=\"all\" "
      "baseline=\"30000\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
      "<a:latin typeface=\"Calibri\" pitchFamily=\"34\"/><a:uLn w=\"100\"/><a:uFillTx/></a:rPr><a:t>A</a:t></a:r>"
      "<a:br><a:rPr sz=\"1200\"/></a:br>"
      "<a:fld id=\"{1}\" type=\"TxLink\"><a:t>linked</a:t></a:fld>"
      "<a:r><a:t>B</a:t></a:r>"
      "<a:fld id=\"{2}\" type=\"slidenum\"><a:t>7</a:t></a:fld>"
      "<a:endParaRPr lang=\"de-DE\" i=\"0\"/></a:p><a:p/>");
  const TDrawingRichString& text = shape->TextBody.RichText;
  // The trailing empty <a:p/> still counts as a paragraph.
  ASSERT_EQ(2, text.GetParagraphCount());
  const TDrawingTextParagraph& p = text.GetParagraph(0);
  // The runs are A, the break, B and the slidenum field's "7"; the TxLink field's text is not
  // among them.
  ASSERT_EQ(4, p.RunCount());
  EXPECT_EQ(u"A", p.GetRun(0).Text);
  EXPECT_TRUE(p.GetRun(1).IsLineBreak());
  // A break keeps the size from its own rPr.
  EXPECT_EQ(1200, p.GetRun(1).Properties.Attributes.Size.GetValue());
  EXPECT_EQ(u"B", p.GetRun(2).Text);
  EXPECT_EQ(u"7", p.GetRun(3).Text);
  const TDrawingTextAttributes& a = p.GetRun(0).Properties.Attributes;
  EXPECT_EQ(1100, a.Size.GetValue());
  EXPECT_TRUE(a.Bold.GetValue());
  EXPECT_TRUE(a.Italic.IsNull());
  // u="dbl" gives 3, strike="sngStrike" gives 1 and cap="all" gives 2.
  EXPECT_EQ(3, a.Underline.GetValue());
  EXPECT_EQ(1, a.Strike.GetValue());
  EXPECT_EQ(2, a.Capitalization.GetValue());
  EXPECT_EQ(u"en-US", a.Lang);
  EXPECT_NE(nullptr, p.GetRun(0).Properties.Fill);
  EXPECT_EQ(u"Calibri", p.GetRun(0).Properties.Latin.GetValue().Typeface);
  EXPECT_EQ(34, p.GetRun(0).Properties.Latin.GetValue().PitchFamily);
  // CharSet reads as 1 although the latin element has no charset attribute.
  EXPECT_EQ(1, p.GetRun(0).Properties.Latin.GetValue().CharSet);
  EXPECT_NE(std::u16string::npos, p.GetRun(0).Properties.Underline.LineXml.find(u"uLn"));
  EXPECT_NE(std::u16string::npos, p.GetRun(0).Properties.Underline.FillXml.find(u"uFillTx"));
  // Run B has no rPr, so its Bold stays null; run A's attributes do not carry over to it.
  EXPECT_TRUE(p.GetRun(2).Properties.Attributes.Bold.IsNull());
  EXPECT_EQ(10, p.Properties.MarL);
  EXPECT_EQ(2, p.Properties.Lvl);
  EXPECT_EQ(-5, p.Properties.Indent.GetEmu());
  EXPECT_TRUE(p.Properties.RightToLeft.GetValue());
  // fontAlgn="t" gives 1.
  EXPECT_EQ(1, p.Properties.FontAlignment);
  EXPECT_EQ(900, p.Properties.DefaultRunProperties.Attributes.Size.GetValue());
  EXPECT_EQ(u"de-DE", p.EndParagraphProperties.Attributes.Lang);
  // i="0" is stored as an explicit false, not left null.
  EXPECT_FALSE(p.EndParagraphProperties.Attributes.Italic.GetValue());
  // An empty paragraph: defaults, no runs.
  const TDrawingTextParagraph& empty = text.GetParagraph(1);
  EXPECT_EQ(0, empty.RunCount());
  // A paragraph with no pPr takes these MarL, Indent and FontAlignment values.
  EXPECT_EQ(347663, empty.Properties.MarL);
  EXPECT_EQ(-342900, empty.Properties.Indent.GetEmu());
  EXPECT_EQ(3, empty.Properties.FontAlignment);
  // An empty text body changes nothing.
  EXPECT_TRUE(ReadShapeXml("<xdr:sp><xdr:txBody/></xdr:sp>")->TextBody.IsEmpty());
}

TEST(XlsxDrawingShapes, XlsxwriterTextBoxKeepsItsRunsSavedAsXls) {
  // What ElementTree reads of xlsxwriter's text box is what it reads of
  // LibreOffice's .xlsx of our .xls.
  testing::TempDir dir;
  const auto data = std::filesystem::path(DVX_TEST_DATA_DIR) / "drawingrecords";
  // Shared command prefix: with --make the script writes the file, and otherwise it prints what it
  // reads from the given file.
  const std::string runs = DVX_TEST_PYTHON " " + testing::Quote(data / "text_runs.py") + " ";
  const auto xlsx = dir / "box.xlsx";
  const auto made = testing::RunCommand(runs + "--make " + testing::Quote(xlsx));
  ASSERT_EQ(0, made.ExitCode) << made.Output;
  const auto expected = testing::RunCommand(runs + testing::Quote(xlsx));
  ASSERT_EQ(0, expected.ExitCode) << expected.Output;
  // The two texts, Hello and world, come out split by a -- line, each followed by the same three
  // fields.
  EXPECT_EQ("Hello|1|1400|FF0000\n--\nworld|1|1400|FF0000\n", expected.Output);

  const auto xls = dir / "box.xls";
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(xlsx.string()));
    book.AllowOverwritingFiles = true;
    // Saves the engine's .xls copy of the text box.
    book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  }
  // Converts the saved .xls back to .xlsx headlessly with soffice. -env:UserInstallation points it
  // at a profile inside the temporary directory, and the result lands in dir/lo under the .xls
  // file's base name.
  const auto converted = testing::RunCommand("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                             " --headless --convert-to xlsx --outdir " + testing::Quote(dir / "lo") +
                                             " " + testing::Quote(xls));
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  const auto found = testing::RunCommand(runs + testing::Quote(dir / "lo" / "box.xlsx"));
  ASSERT_EQ(0, found.ExitCode) << found.Output;
  // The engine's .xls must give back the same runs the script read from the first file.
  EXPECT_EQ(expected.Output, found.Output);
}

}  // namespace xlsx_shapes_test
}  // namespace dzv
