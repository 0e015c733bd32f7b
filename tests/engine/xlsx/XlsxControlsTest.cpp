// Form controls and embedded objects of .xlsx sheets read into the sheet's
// drawing: the package of make_controls.py (a VML drawing with a control of
// each kind, the sheet's "controls" and "oleObjects" entries, control
// properties parts) opened, its controls asked for through the workbook
// API, saved as .xls and read back by LibreOffice; the VML shape reader and
// the control entry readers on small texts.

#include <gtest/gtest.h>

#include <string>
#include <memory>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/CommentLocator.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/xlsx/XlsxControls.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/xlsx/XlsxVml.h"
#include "support/Office.h"

namespace dzv {
namespace {

using biff8test::Quote;
namespace fs = std::filesystem;

using xlsxtest::Python;

class XlsxControls : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_controls.py"); }
  static fs::path Source(const std::string& name) { return folder_->File(name); }
};

// What the workbook API answers for each object of the active sheet.
std::string DescribeObjects(TDzvSpreadsheet& book) {
  std::string out;
  for (int32_t i = 1; i <= book.GetObjectCount(); ++i) {
    plat::UString name;
    book.GetObjectName(i, name);
    std::shared_ptr<TShapeProperties> properties;
    book.GetObjectProperties(i, u"", properties, false);
    TClientAnchor anchor;
    book.GetObjectAnchor(i, u"", anchor);
    out += plat::ToUtf8(name) + " type=" + std::to_string(properties ? properties->ObjectType : -1) +
           " id=" + std::to_string(book.GetObjectShapeId(i)) + " at=" + std::to_string(anchor.Col1) + "," +
           std::to_string(anchor.Row1) + "-" + std::to_string(anchor.Col2) + "," + std::to_string(anchor.Row2);
    TCellAddress cell;
    book.GetObjectLinkedCell(i, u"", cell);
    if (cell.Row > 0) out += " link=" + std::to_string(cell.Row) + "," + std::to_string(cell.Col);
    TCellAddressRange range;
    book.GetObjectInputRange(i, u"", range);
    if (range.TopLeft.Row > 0)
      out += " range=" + std::to_string(range.TopLeft.Row) + ":" + std::to_string(range.BottomRight.Row);
    plat::UString macro;
    book.GetObjectMacro(i, u"", macro);
    if (!macro.empty()) out += " macro=" + plat::ToUtf8(macro);
    const int32_t type = properties ? properties->ObjectType : -1;
    if (type == 11) out += " checked=" + std::to_string(book.GetCheckboxState(i, u""));
    if (type == 18 || type == 20) out += " sel=" + std::to_string(book.GetObjectSelection(i, u""));
    if (type == 16 || type == 17) {
      TSpinProperties spin;
      book.GetObjectSpinProperties(i, u"", spin);
      out += " spin=" + std::to_string(spin.Value) + "," + std::to_string(spin.Min) + "," + std::to_string(spin.Max) +
             "," + std::to_string(spin.Incr) + "," + std::to_string(spin.Page) + (spin.Horizontal ? ",horiz" : "");
    }
    out += "\n";
  }
  return out;
}

TEST_F(XlsxControls, EveryControlReachesTheSheetDrawing) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("controls.xlsx").string()));
  // Anchors 1-based; the macro names a VBA procedure, no name of the
  // workbook, so the button keeps none.
  EXPECT_EQ(" type=8 id=1025 at=2,9-4,13\n"
            "Checkbox 2 type=11 id=1026 at=4,2-6,3 checked=2\n"
            "Radio 3 type=12 id=1027 at=4,4-6,5 link=1,3\n"
            "List 4 type=18 id=1028 at=7,2-9,7 range=1:5 sel=0\n"
            "Drop 5 type=20 id=1029 at=7,8-9,9 range=1:5 sel=2\n"
            "Scroll 6 type=17 id=1030 at=10,2-13,3 link=1,4 spin=5,0,100,1,10,horiz\n"
            "Button 7 type=7 id=1031 at=10,5-12,7\n",
            DescribeObjects(book));
}

// LibreOffice reads the controls of our .xls save with their texts, cell
// links, list ranges, selection kinds, drop-down lines and scroll values.
TEST_F(XlsxControls, LibreOfficeReadsTheControlsOfAnXlsSave) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("controls.xlsx").string()));
  const fs::path xls = Source("controls.xls");
  book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  std::string output;
  ASSERT_EQ(0, biff8test::RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) +
                                         " --convert-to ods --outdir " + Quote(folder_->File("ods")) + " " +
                                         Quote(xls) + " 2>&1",
                                     output))
      << output;
  EXPECT_EQ("checkbox name=Checkbox 2 label=Check me\n"
            "radio name=Radio 3 label=Option linked-cell=Controls.C1 value=1\n"
            "listbox name=List 4 source-cell-range=Controls.A1:Controls.A5 multiple=true\n"
            "listbox name=Drop 5 source-cell-range=Controls.A1:Controls.A5 dropdown=true size=12\n"
            "value-range name=Scroll 6 linked-cell=Controls.D1 min-value=0 max-value=100 value=5\n"
            "button name=Button 7 label=Run\n",
            Python("dump_ods_forms.py", Quote(folder_->File("ods") / "controls.ods")));
}

// An .xlsx save writes the controls from the sheet's drawing: VML shapes
// with the source's client data (a multi-selection from the highest item
// down), entries with their properties (embedded objects wrapped for the
// 2009 extension too), control properties parts, and the embedded
// object's part byte for byte; ElementTree reads them.
TEST_F(XlsxControls, AnXlsxSaveWritesTheControlsFromTheSheetDrawing) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("controls.xlsx").string()));
  const fs::path saved = Source("controls-saved.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  // The source's settings; besides, the option button's state, and the
  // scroll settings of the list and the drop-down.
  EXPECT_EQ("Pict\n"
            "Checkbox Checked=2 NoThreeD= text=Check me\n"
            "Radio Checked=0 FmlaLink=$C$1 FirstButton= text=Option\n"
            "List FmlaRange=$A$1:$A$5 Sel=0 SelType=Multi MultiSel=3, 1 Val=0 Min=0 Max=0 Inc=1 Page=0 Dx=16 "
            "NoThreeD2=\n"
            "Drop FmlaRange=$A$1:$A$5 Sel=2 DropLines=12 Val=0 Min=0 Max=0 Inc=1 Page=0 Dx=16\n"
            "Scroll FmlaLink=$D$1 Val=5 Min=0 Max=100 Inc=1 Page=10 Dx=16 Horiz=\n"
            "Button FmlaMacro=[0]!say_hello text=Run\n",
            Python("dump_controls.py", "vml " + Quote(saved)));
  // Scroll settings for every control that has them; the list's selection
  // from the highest item down.
  EXPECT_EQ("checked=Mixed lockText=1 noThreeD=1 objectType=CheckBox\n"
            "dropLines=12 dropStyle=combo dx=16 fmlaRange=$A$1:$A$5 objectType=Drop sel=2 val=0\n"
            "dx=16 fmlaLink=$D$1 horiz=1 max=100 objectType=Scroll page=10 val=5\n"
            "dx=16 fmlaRange=$A$1:$A$5 multiSel=3, 1 noThreeD=1 objectType=List sel=0 seltype=multi val=0\n"
            "firstButton=1 fmlaLink=$C$1 lockText=1 objectType=Radio\n"
            "lockText=1 objectType=Button\n",
            Python("dump_controls.py", "props " + Quote(saved)));
  EXPECT_EQ(Python("dump_controls.py", "md5 " + Quote(Source("controls.xlsx"))),
            Python("dump_controls.py", "md5 " + Quote(saved)));
  std::string entries = Python("dump_controls.py", "sheet " + Quote(Source("controls.xlsx")));
  entries.replace(entries.find("oleObjects bare"), 15, "oleObjects wrapped");
  EXPECT_EQ(entries, Python("dump_controls.py", "sheet " + Quote(saved)));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  // Read back, the controls are what they were; the embedded object, which
  // had no name, has its default name, "Object" and its shape id.
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(saved.string()));
  std::string before = DescribeObjects(book);
  ASSERT_EQ(0u, before.find(" type=8 id=1025")) << before;
  EXPECT_EQ("Object 1025" + before, DescribeObjects(again));
}

// A sheet with an ActiveX control writes its controls bare, the ActiveX
// entry with a fallback, and the control's part as it was read.
TEST_F(XlsxControls, AnActiveXControlLeavesTheListBareWithAFallback) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("activex.xlsx").string()));
  const fs::path saved = Source("activex-saved.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  EXPECT_EQ(Python("dump_controls.py", "sheet " + Quote(Source("activex.xlsx"))),
            Python("dump_controls.py", "sheet " + Quote(saved)));
  const std::string md5 = Python("dump_controls.py", "md5 " + Quote(saved));
  EXPECT_EQ(Python("dump_controls.py", "md5 " + Quote(Source("activex.xlsx"))), md5);
  EXPECT_FALSE(md5.empty());
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

// Controls a new workbook adds through the API reach an .xlsx save: a mixed
// check box writes "Mixed" and x:Checked 2, a drop-down of the standard 8
// lines no dropLines in its control properties; form controls alone wrap
// "controls".
TEST_F(XlsxControls, ControlsAddedThroughTheApiAreWrittenToAnXlsxSave) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  auto box = [](int32_t row) { return TClientAnchor::CreateChecked(2, row, 0, row, 0, 4, 0, row + 1, 0); };
  const TCellAddressRange items{TCellAddress::CreateAbs(1, 1, true, true), TCellAddress::CreateAbs(5, 1, true, true)};
  book.AddCheckbox(box(2), TRichString(u"Both"), u"Mixed box", TCellAddress(), 2);
  book.AddComboBox(box(5), u"Eight", 2, items, TCellAddress());
  const int32_t list = book.AddListBox(box(8), u"Many", 1, 1, items, TCellAddress());
  book.SetObjectSelection(list, u"", 3);
  const fs::path saved = Source("api-controls.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const std::string props = Python("dump_controls.py", "props " + Quote(saved));
  EXPECT_NE(std::string::npos, props.find("checked=Mixed")) << props;
  EXPECT_NE(std::string::npos, props.find("objectType=Drop")) << props;
  EXPECT_EQ(std::string::npos, props.find("dropLines")) << props;
  const std::string vml = Python("dump_controls.py", "vml " + Quote(saved));
  EXPECT_NE(std::string::npos, vml.find("Checkbox Checked=2")) << vml;
  // VML keeps the drop lines whatever their number.
  EXPECT_NE(std::string::npos, vml.find("DropLines=8")) << vml;
  const std::string entries = Python("dump_controls.py", "sheet " + Quote(saved));
  EXPECT_EQ(0u, entries.find("controls wrapped\n")) << entries;
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(saved.string()));
  EXPECT_EQ(DescribeObjects(book), DescribeObjects(again));
  EXPECT_EQ(2, again.GetCheckboxState(1, u""));
}

// ---------------------------------------------------------------------------
// Header and footer pictures

struct THeaderPicture {
  plat::TBytes Bytes;
  TXlsImgType Type = TXlsImgType::Unknown;
  std::shared_ptr<THeaderOrFooterImageProperties> Properties;
};

THeaderPicture HeaderPicture(TDzvSpreadsheet& book, int32_t section, int32_t page) {
  THeaderPicture picture;
  plat::TMemoryStream stream;
  book.GetHeaderFooterImage(section, page, picture.Type, stream);
  picture.Bytes = stream.Bytes();
  book.GetHeaderFooterImageProperties(section, page, picture.Properties);
  return picture;
}

// xlsxwriter's centre header picture and the shapes added to its VML part:
// sections and page kinds by the shape ids, sizes in pixels, crops, flags;
// an id naming no section is passed over. An .xls save keeps them.
TEST_F(XlsxControls, HeaderAndFooterPicturesBySectionAndPage) {
  const plat::TBytes logo = plat::ReadFileBytes(Source("logo.png"));
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("header_pictures.xlsx").string()));
  const auto expect = [&](TDzvSpreadsheet& b, const std::string& step) {
    const THeaderPicture centre = HeaderPicture(b, 1, 0);
    EXPECT_EQ(logo, centre.Bytes) << step;
    EXPECT_EQ(TXlsImgType::Png, centre.Type) << step;
    ASSERT_TRUE(centre.Properties) << step;
    EXPECT_EQ(96, centre.Properties->Anchor.Width) << step;
    EXPECT_EQ(48, centre.Properties->Anchor.Height) << step;
    EXPECT_TRUE(centre.Properties->LockAspectRatio) << step;

    const THeaderPicture even = HeaderPicture(b, 1, 2);
    EXPECT_EQ(logo, even.Bytes) << step;
    ASSERT_TRUE(even.Properties) << step;
    EXPECT_EQ(96, even.Properties->Anchor.Width) << step;
    EXPECT_EQ(48, even.Properties->Anchor.Height) << step;
    EXPECT_EQ(6554, even.Properties->CropArea.CropFromTop) << step;
    EXPECT_EQ(6553, even.Properties->CropArea.CropFromLeft) << step;

    const THeaderPicture left = HeaderPicture(b, 0, 0);
    ASSERT_TRUE(left.Properties) << step;
    EXPECT_EQ(48, left.Properties->Anchor.Width) << step;
    EXPECT_EQ(24, left.Properties->Anchor.Height) << step;
    EXPECT_FALSE(left.Properties->PreferRelativeSize) << step;
    EXPECT_FALSE(left.Properties->LockAspectRatio) << step;
    // Nothing else: LHX names no section.
    for (int32_t section = 0; section < 6; ++section)
      for (int32_t page = 0; page < 3; ++page) {
        const bool given = (section == 1 && (page == 0 || page == 2)) || (section == 0 && page == 0);
        EXPECT_EQ(given, !HeaderPicture(b, section, page).Bytes.empty()) << step << " " << section << " " << page;
      }
  };
  expect(book, "xlsx");
  const fs::path xls = Source("header_pictures.xls");
  book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(xls.string()));
  expect(again, "xls");
  // An .xlsx save writes them from the model, as does one of the .xls file.
  for (TDzvSpreadsheet* from : {&book, &again}) {
    const fs::path saved = Source(from == &book ? "header_pictures-saved.xlsx" : "header_pictures-xls.xlsx");
    from->SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
    TDzvSpreadsheet reread;
    reread.OpenFile(plat::FromUtf8(saved.string()));
    expect(reread, saved.filename().string());
  }
}

// ElementTree finds in our header and footer VML part the shapes of the
// source's sections with their sizes in points, crops as 16.16 numbers, the
// flags that differ from their defaults, and the source's picture.
TEST_F(XlsxControls, HeaderPicturesAreWrittenToTheirVmlPart) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source("header_pictures.xlsx").string()));
  const fs::path saved = Source("header_pictures-vml.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  // The source's picture, as its first shape shows it.
  const std::string source = Python("dump_controls.py", "header " + Quote(Source("header_pictures.xlsx")));
  const size_t at = source.find("md5=") + 4;
  const std::string md5 = source.substr(at, source.find('\n', at) - at);
  EXPECT_EQ("CH type=#_x0000_t75 size=72ptx36pt md5=" + md5 +
                "\n"
                "CHEVEN type=#_x0000_t75 size=72ptx36pt croptop=6554f cropleft=6553f md5=" +
                md5 +
                "\n"
                "LH type=#_x0000_t75 size=36ptx18pt preferrelative=f aspectratio=f md5=" + md5 + "\n",
            Python("dump_controls.py", "header " + Quote(saved)));
  // The background picture is the sheet's too.
  EXPECT_EQ(md5 + " image/png\n", Python("dump_controls.py", "background " + Quote(saved)));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

// ---------------------------------------------------------------------------
// The VML shape reader

constexpr char kVmlHead[] =
    "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">";

struct TVmlRead {
  TCommentLocator Locator;
  TVmlKeptShapes Kept;
  TLegacyInfo Legacy;
};

void ReadVml(TSheet& sheet, const std::string& shapes, TVmlRead& read, int32_t screenScaling = 100) {
  const std::string xml = kVmlHead + shapes + "</xml>";
  TVmlReadContext context;
  context.ScreenScaling = screenScaling;
  ReadXlsxVmlDrawingBytes(std::vector<uint8_t>(xml.begin(), xml.end()), sheet, context, read.Locator, &read.Legacy,
                          read.Kept);
}

std::string Shape(const std::string& type, const std::string& data, const std::string& extra = "",
                  const std::string& attributes = "") {
  return "<v:shape id=\"Control\" o:spid=\"_x0000_s1030\"" + attributes + ">" + extra + "<x:ClientData ObjectType=\"" +
         type + "\"><x:Anchor>1, 15, 2, 10, 3, 30, 4, 5</x:Anchor>" + data + "</x:ClientData></v:shape>";
}

class XlsxVmlObjects : public ::testing::Test {
 protected:
  void SetUp() override { book_.NewFile(1); }
  TDzvSpreadsheet book_;
  TSheet& Sheet() { return book_.Model().Sheet(0); }
  TObjectPropertiesRef ReadOne(const std::string& shape, int32_t screenScaling = 100) {
    TVmlRead read;
    ReadVml(Sheet(), shape, read, screenScaling);
    EXPECT_EQ(1, read.Kept.ShapeCount);
    if (read.Legacy.ObjProps.Count() != 1) return nullptr;
    return read.Legacy.ObjProps.GetItem(0);
  }
};

TEST_F(XlsxVmlObjects, ClientDataSettingsOfEachKind) {
  const TObjectPropertiesRef box = ReadOne(Shape(
      "Checkbox", "<x:Checked>2</x:Checked><x:FmlaLink>$B$2</x:FmlaLink><x:NoThreeD/><x:Locked>False</x:Locked>"
                  "<x:PrintObject>f</x:PrintObject><x:Disabled/><x:LockText>False</x:LockText>"
                  "<x:TextHAlign>Right</x:TextHAlign><x:TextVAlign>Bottom</x:TextVAlign>"));
  ASSERT_TRUE(box);
  EXPECT_EQ(11, box->ShapeProperties->ObjectType);
  EXPECT_EQ(plat::UString(u"\0s1030", 6), box->LegacyShapeKey);
  EXPECT_EQ(u"Control", box->ShapeName);
  EXPECT_EQ(2, box->Checked);
  EXPECT_EQ(u"$B$2", box->LinkedCell);
  EXPECT_FALSE(box->ThreeD);
  EXPECT_FALSE(box->Lock);
  EXPECT_FALSE(box->Print);
  EXPECT_TRUE(box->Disabled);
  EXPECT_FALSE(box->TextProperties->LockText);
  EXPECT_EQ(3, box->TextProperties->HAlignment);
  EXPECT_EQ(2, box->TextProperties->VAlignment);

  const TObjectPropertiesRef list = ReadOne(Shape(
      "List", "<x:FmlaRange>$A$1:$A$9</x:FmlaRange><x:Sel>3</x:Sel><x:SelType>Extend</x:SelType>"
              "<x:MultiSel>1,3</x:MultiSel><x:DropLines>12</x:DropLines>"));
  ASSERT_TRUE(list && list->ComboBoxProperties);
  EXPECT_EQ(u"$A$1:$A$9", list->ComboBoxProperties->ListFillRange);
  EXPECT_EQ(3, list->ComboBoxProperties->Selected);
  EXPECT_EQ(2, list->ComboBoxProperties->SelectionType);
  EXPECT_EQ((std::vector<bool>{true, false, true}), list->ComboBoxProperties->MultiSelection);
  EXPECT_EQ(12, list->ComboBoxProperties->DropLines);

  // x:Horiz written with an end tag reads like the empty element; the spin
  // settings start from zero with a width of 16.
  const TObjectPropertiesRef scroll =
      ReadOne(Shape("Scroll", "<x:Val>7</x:Val><x:Max>50</x:Max><x:Horiz></x:Horiz>"));
  ASSERT_TRUE(scroll);
  EXPECT_EQ(7, scroll->SpinProperties.Value);
  EXPECT_EQ(50, scroll->SpinProperties.Max);
  EXPECT_EQ(0, scroll->SpinProperties.Incr);
  EXPECT_EQ(16, scroll->SpinProperties.Dx);
  EXPECT_TRUE(scroll->SpinProperties.Horizontal);

  const TObjectPropertiesRef button = ReadOne(Shape("Button", "<x:FmlaMacro>[0]!Run</x:FmlaMacro>"));
  ASSERT_TRUE(button);
  EXPECT_EQ(7, button->ShapeProperties->ObjectType);
  EXPECT_EQ(u"[0]!Run", button->Macro);
}

TEST_F(XlsxVmlObjects, AnchorTypesAndScaledOffsets) {
  const struct {
    const char* Data;
    int32_t Type;
  } cases[] = {{"<x:MoveWithCells/>", 3},
               {"<x:SizeWithCells/>", 2},
               {"<x:SizeWithCells>False</x:SizeWithCells>", 0},
               {"<x:MoveWithCells/><x:SizeWithCells/>", 3},
               {"", 0}};
  for (const auto& c : cases) {
    const TObjectPropertiesRef object = ReadOne(Shape("GBox", c.Data));
    ASSERT_TRUE(object) << c.Data;
    EXPECT_EQ(c.Type, object->Anchor.AnchorFlags) << c.Data;
    // 1-based, as legacy drawings count.
    EXPECT_EQ(3, object->Anchor.Row1);
    EXPECT_EQ(2, object->Anchor.Col1);
    EXPECT_EQ(5, object->Anchor.Row2);
    EXPECT_EQ(4, object->Anchor.Col2);
  }
  // Written at a screen scaling of 200, the offsets are half as many pixels.
  const TObjectPropertiesRef plain = ReadOne(Shape("GBox", ""));
  const TObjectPropertiesRef scaled = ReadOne(
      "<v:shape id=\"Control\"><x:ClientData ObjectType=\"GBox\"><x:Anchor>1, 30, 2, 20, 3, 60, 4, 10</x:Anchor>"
      "</x:ClientData></v:shape>",
      200);
  ASSERT_TRUE(plain && scaled);
  EXPECT_EQ(plain->Anchor.Dx1, scaled->Anchor.Dx1);
  EXPECT_EQ(plain->Anchor.Dy1, scaled->Anchor.Dy1);
  EXPECT_EQ(plain->Anchor.Dx2, scaled->Anchor.Dx2);
  EXPECT_EQ(plain->Anchor.Dy2, scaled->Anchor.Dy2);
  // Other counts of parts give no anchor: the shape is only kept.
  TVmlRead read;
  ReadVml(Sheet(),
          "<v:shape><x:ClientData ObjectType=\"GBox\"><x:Anchor>1, 0, 2</x:Anchor></x:ClientData></v:shape>"
          "<v:shape><x:ClientData ObjectType=\"Unknown\"><x:Anchor>1, 0, 2, 0, 3, 0, 4, 0</x:Anchor>"
          "</x:ClientData></v:shape>",
          read);
  EXPECT_EQ(0, read.Legacy.ObjProps.Count());
  EXPECT_EQ(2, read.Kept.ShapeCount);
}

TEST_F(XlsxVmlObjects, StrokeFillAndTextBox) {
  const TObjectPropertiesRef object = ReadOne(Shape(
      "Label", "",
      "<v:stroke dashstyle=\"longDashDot\" joinstyle=\"bevel\" endcap=\"flat\" linestyle=\"thickThin\"/>"
      "<v:textbox style=\"layout-flow:vertical;mso-layout-flow-alt:top-to-bottom;mso-fit-shape-to-text:t\">"
      "<div style=\"text-align:left\"><font face=\"Tahoma\" size=\"200\" color=\"auto\">Big </font>"
      "<font face=\"Tahoma\" size=\"160\" color=\"auto\"><b>bold</b></font></div></v:textbox>",
      " strokecolor=\"#ff0000\" strokeweight=\"2pt\" fillcolor=\"infoBackground [80]\" style=\"visibility:hidden\""));
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->Hidden);
  ASSERT_TRUE(object->Line && object->Line->GetHasLine());
  const ILineStyle* line = object->Line->GetLineStyle().get();
  ASSERT_NE(nullptr, line);
  EXPECT_EQ(25400, line->GetWidth().GetValue());
  EXPECT_EQ(TLineDashing::LongDashDotGEL, line->GetDashing().GetValue());
  EXPECT_EQ(TLineJoin::Bevel, line->GetJoin().GetValue());
  EXPECT_EQ(TLineCap::Flat, line->GetCap().GetValue());
  EXPECT_EQ(TCompoundLineType::ThickThin, line->GetCompoundType().GetValue());
  EXPECT_EQ(3, object->TextProperties->TextRotation);
  EXPECT_TRUE(object->TextBody.BodyPr.AutoFit);
  // The text box's HTML, sizes in twentieths of a point.
  const TRichString text = object->TextBody.RichText.ToRichString(nullptr, nullptr);
  EXPECT_EQ(u"Big bold", text.GetValue());
  ASSERT_EQ(2, text.GetRunCount());
  EXPECT_EQ(200, text.GetRun(0).Font.Size20);
  EXPECT_EQ(160, text.GetRun(1).Font.Size20);
  EXPECT_TRUE(text.GetRun(1).Font.Style & FsBold);
}

// ---------------------------------------------------------------------------
// Control entries and control properties

TEST(XlsxControlEntries, FormControlPropertiesAttributes) {
  const auto read = [](const std::string& attributes) {
    const std::string xml = "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" " +
                            attributes + "><itemLst><item val=\"a\"/></itemLst></formControlPr>";
    TFormControlProperties properties;
    ReadXlsxFormControlPart(std::vector<uint8_t>(xml.begin(), xml.end()), properties);
    return properties;
  };
  const TFormControlProperties label = read("objectType=\"Label\" fmlaTxbx=\"$A$1\" lockText=\"1\"");
  EXPECT_EQ(14, label.ObjectType);
  EXPECT_EQ(u"$A$1", label.FmlaLink);
  EXPECT_TRUE(label.LockText);
  EXPECT_EQ(-1, label.Checked);
  EXPECT_TRUE(label.ThreeD);

  const TFormControlProperties box = read("objectType=\"CheckBox\" checked=\"Mixed\" noThreeD=\"1\" "
                                          "fmlaLink=\"$B$1\" fmlaTxbx=\"$A$1\"");
  EXPECT_EQ(11, box.ObjectType);
  EXPECT_EQ(2, box.Checked);
  EXPECT_EQ(u"$B$1", box.FmlaLink);
  EXPECT_FALSE(box.ThreeD);

  const TFormControlProperties list = read("objectType=\"List\" multiSel=\"1,3\" seltype=\"multi\" sel=\"2\"");
  EXPECT_EQ((std::vector<bool>{true, false, true}), list.MultiSel);
  EXPECT_EQ(1, list.SelType);
  EXPECT_EQ(2, list.Sel);
  EXPECT_EQ(-1, list.DropLines);
  EXPECT_EQ(-1, list.Val);
  EXPECT_EQ(1, list.Inc);

  const TFormControlProperties other = read("objectType=\"Dial\" checked=\"Maybe\" horiz=\"1\" dropLines=\"12\"");
  EXPECT_EQ(-1, other.ObjectType);
  EXPECT_EQ(-1, other.Checked);
  EXPECT_TRUE(other.Horiz);
  EXPECT_EQ(12, other.DropLines);
}

TEST(XlsxControlEntries, EntriesWithTheirPropertiesAndNegativeIdsDropped) {
  TLegacyInfo legacy;
  ReadXlsxControlsXml(
      u"<controls xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      u"<mc:AlternateContent><mc:Choice Requires=\"x14\"><control shapeId=\"1026\" name=\"Check Box 2\">"
      u"<controlPr locked=\"0\" print=\"0\" macro=\"Run\" altText=\"Tick\" linkedCell=\"$A$1\"/></control>"
      u"</mc:Choice></mc:AlternateContent><control shapeId=\"-1\" name=\"Lost\"/></controls>",
      TXlsxControlsContext(), legacy);
  ReadXlsxControlsXml(u"<oleObjects><oleObject progId=\"Package\" dvAspect=\"DVASPECT_ICON\" shapeId=\"1025\" "
                      u"autoLoad=\"1\" oleUpdate=\"OLEUPDATE_ALWAYS\"><objectPr dde=\"1\" cf=\"\"/></oleObject>"
                      u"</oleObjects>",
                      TXlsxControlsContext(), legacy);
  ASSERT_EQ(2u, legacy.Controls.size());
  const TControlDefinition& control = *legacy.Controls.at(1026);
  EXPECT_TRUE(control.IsControl);
  EXPECT_EQ(u"Check Box 2", control.Name);
  ASSERT_TRUE(control.ControlProperties);
  EXPECT_FALSE(control.ControlProperties->Locked);
  EXPECT_FALSE(control.ControlProperties->Print);
  EXPECT_TRUE(control.ControlProperties->DefaultSize);
  EXPECT_EQ(u"Run", control.ControlProperties->Macro);
  EXPECT_EQ(u"Tick", control.ControlProperties->AltText);
  EXPECT_EQ(u"$A$1", control.ControlProperties->LinkedCell);
  EXPECT_FALSE(control.ControlProperties->Dde);
  const TControlDefinition& ole = *legacy.Controls.at(1025);
  EXPECT_FALSE(ole.IsControl);
  EXPECT_EQ(u"Package", ole.ProgId);
  EXPECT_TRUE(ole.ShowAsIcon);
  EXPECT_TRUE(ole.AutoLoad);
  EXPECT_EQ(u"OLEUPDATE_ALWAYS", ole.OleUpdate);
  ASSERT_TRUE(ole.ControlProperties);
  EXPECT_TRUE(ole.ControlProperties->Dde);
  EXPECT_EQ(u"pict", ole.ControlProperties->Cf);
}

}  // namespace
}  // namespace dzv
