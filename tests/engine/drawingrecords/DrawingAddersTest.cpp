// The steps every adder of drawing objects shares, on the drawing of a new
// workbook's sheet, saved and read back by the independent drawing walker
// (tests/data/drawingrecords/escher_walker.py): shapes inside groups, the
// description written into a shape without being used up, shape options,
// object formulas, stand-ins for DrawingML content; and the metafile
// picture of an Excel 95 file.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/biff8/Xls95RecordLoader.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/SaveData.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using namespace biff8test;

// The walker's lines of one section ("sheet 0", "group" ...).
std::vector<std::string> Section(const fs::path& xls, const std::string& name) {
  std::string out;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "escher_walker.py")) + " --full " +
                              Quote(xls),
                          out));
  std::vector<std::string> lines;
  bool in = false;
  std::istringstream text(out);
  std::string line;
  while (std::getline(text, line)) {
    const bool header = !line.empty() && !std::isdigit(static_cast<unsigned char>(line[0])) && line.rfind("obj ", 0);
    if (header) {
      in = line == name;
      continue;
    }
    if (in) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Having(const std::vector<std::string>& lines, const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

class DrawingAddersTest : public ::testing::Test {
 protected:
  TempFolder temp_;
  TXlsTestBook book_{GetEmptyWorkbookStream(TSpreadsheetFormat::v2003)->Bytes()};
  TEscherDrawing& drawing_ = dynamic_cast<TEscherDrawing&>(*book_.Book.Sheet(0).Drawing);
  const plat::TBytes png_ = plat::ReadFileBytes(DataPath("images", "red.png"));

  fs::path Saved(const std::string& name) {
    const fs::path file = temp_.File(name);
    plat::WriteFileAtomically(file.string(), book_.Save());
    return file;
  }
  // A top-level group with its own shape; its container.
  TEscherSpgrContainerRecord* AddGroup() {
    std::unique_ptr<TEscherSpgrContainerRecord> group = drawing_.NewGroupContainer(nullptr);
    TEscherSpgrContainerRecord* g = group.get();
    drawing_.Stream().DwgCache().Patriarch->ContainedRecords.Add(std::move(group));
    std::unique_ptr<TEscherSpContainerRecord> own = drawing_.NewShapeContainer(g);
    own->ContainedRecords.Add(TEscherSpgrRecord::Create(0, 0, 1000, 1000, own->DwgGroupCache, own->DwgCache,
                                                        own.get()));
    TNewShape shape;
    shape.Group = true;
    shape.AppendTo = g;
    shape.ClientAnchor = TClientAnchor::CreateChecked(2, 1, 0, 1, 0, 9, 0, 5, 0);
    drawing_.CreateShape(std::move(own), std::move(shape));
    return g;
  }
};

// A shape inside a group: the child flag, and a child anchor turned about
// its centre for a quarter turn; the group's own shape comes first.
TEST_F(DrawingAddersTest, ShapesInsideAGroupGetChildAnchors) {
  TEscherSpgrContainerRecord* group = AddGroup();
  std::unique_ptr<TEscherSpContainerRecord> container = drawing_.NewShapeContainer(group);
  TNewShape shape;
  shape.ParentGroup = group;
  shape.AppendTo = group;
  shape.ShapeType = 1;
  shape.Rotation = 90;
  shape.ChildFrame = TObjectFrame{10, 20, 100, 50};
  shape.Options = TEscherOPTRecord::CreateFromDataShape(container->DwgGroupCache, container->DwgCache,
                                                        container.get());
  int32_t lastId = drawing_.Stream().DwgCache().MaxObjId;
  shape.Obj = TMsObj::CreateShape(lastId, nullptr, true);
  TEscherClientDataRecord* data = drawing_.CreateShape(std::move(container), std::move(shape));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(drawing_.ObjectCount(), 1) << "one top-level object: the group";

  const auto sheet = Section(Saved("group.xls"), "sheet 0");
  const auto shapes = Having(sheet, " f00a ");
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_NE(shapes[1].find("flags=201"), std::string::npos) << shapes[1];  // group, anchored
  EXPECT_NE(shapes[2].find("flags=a02"), std::string::npos) << shapes[2];  // child, anchored, typed
  // Centre (60, 45); width and height exchanged.
  EXPECT_EQ(Having(sheet, " f00f ").size(), 1u);
  EXPECT_EQ(Having(sheet, "box=35,-5,85,95").size(), 1u);
  EXPECT_EQ(Having(sheet, "box=0,0,1000,1000").size(), 1u);
}

// The listed fault: writing a description into a shape used up its fill,
// line and hyperlinks, so the same description added twice gave a bare
// second shape.
TEST_F(DrawingAddersTest, ADescriptionAddedTwiceGivesTheSameFillTwice) {
  TObjectPropertiesRef description =
      TObjectProperties::CreateIntf(TClientAnchor::CreateChecked(2, 1, 0, 1, 0, 4, 0, 3, 0), u"Framed");
  description->Fill = TShapeFill::CreateIntf(true, TSolidFill::CreateIntf(TDrawingColor::FromRgb(0x12, 0x34, 0x56)));
  description->HyperlinkClick.Target = u"https://example.invalid/";
  for (int i = 0; i < 2; ++i)
    drawing_.AddPicture(&book_.Api, png_, 3, 0, false, nullptr, 0, nullptr, u"Framed", false, description.get());
  EXPECT_TRUE(description->Fill) << "the caller's description keeps its fill";
  EXPECT_FALSE(description->HyperlinkClick.IsEmpty());

  const auto tables = Having(Section(Saved("twice.xls"), "sheet 0"), "props=");
  ASSERT_EQ(tables.size(), 2u);
  for (const std::string& t : tables) {
    EXPECT_NE(t.find(",181:563412,"), std::string::npos) << t;  // fill colour, BGR
    EXPECT_NE(t.find(",382:["), std::string::npos) << t;        // the click hyperlink
  }
}

// Shape options: flips, integer options, and the connector style a
// connector's shape type implies when the options give none.
TEST_F(DrawingAddersTest, ShapeOptionsGiveFlipsOptionsAndConnectorStyles) {
  struct TCase {
    int32_t ShapeType;
    const char* Style;  // property 0x303, or none
  };
  const TCase cases[] = {{32, "303:0"}, {34, "303:1"}, {38, "303:2"}, {1, nullptr}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ShapeType);
    std::unique_ptr<TEscherSpContainerRecord> container = drawing_.NewShapeContainer(nullptr);
    TEscherSpContainerRecord* sp = container.get();
    auto options = TEscherOPTRecord::CreateFromDataShape(sp->DwgGroupCache, sp->DwgCache, sp);
    TEscherOPTRecord* table = options.get();
    drawing_.CreateShapeWithAnchor(std::move(container), c.ShapeType, nullptr, std::move(options), nullptr,
                                   TClientAnchor::CreateChecked(2, 1, 0, 1, 0, 2, 0, 2, 0));
    TShapeProperties properties;
    properties.ShapeType = c.ShapeType;
    properties.FlipV = true;
    properties.ShapeOptions->SetNumber(0x0004, 45 << 16, 0);
    drawing_.ApplyShapeOptions(&properties, *table, *sp);
    EXPECT_EQ(sp->Sp->GetFlags() & (TEscherSpRecord::kFlipH | TEscherSpRecord::kFlipV), TEscherSpRecord::kFlipV);
    EXPECT_EQ(table->GetRotation(), 45);
    EXPECT_EQ(TEscherDrawing::GetRotation(properties.ShapeOptions.get()), 45);
    if (c.Style != nullptr) {
      EXPECT_EQ(table->GetInt(0x0303, -1), c.Style[4] - '0');
    } else {
      EXPECT_FALSE(table->HasProperty(0x0303));
    }
  }
  EXPECT_EQ(TEscherDrawing::GetRotation(nullptr), 0);
}

// A workbook API object that also answers for formulas, as the workbook
// object does.
struct TFormulaApi : TFontWorkbook, dzvtest::TTestWorkbook {};

TEST_F(DrawingAddersTest, ObjectFormulasAreParsedWithTheirEqualsSign) {
  TFormulaApi api;
  EXPECT_EQ(TEscherDrawing::ParseObjectFormula(&api, 0, u""), nullptr);
  std::unique_ptr<TParsedTokenList> tokens = TEscherDrawing::ParseObjectFormula(&api, 0, u"Sheet2!$B$2:$C$4");
  ASSERT_NE(tokens, nullptr);
  EXPECT_EQ(tokens->Count(), 1);
  EXPECT_THROW(TEscherDrawing::ParseObjectFormula(&api, 0, u"B2+"), plat::Exception);
  // Without formulas the text cannot be read: the parser's error passes on.
  EXPECT_THROW(TEscherDrawing::ParseObjectFormula(&book_.Api, 0, u"B2"), plat::Exception);
}

// Content the records cannot hold goes with the OBJ as a copy; a slicer's
// stand-in is white with its fixed text.
TEST_F(DrawingAddersTest, StandInsForSlicersKeepTheDescriptionsContent) {
  TImageProperties description;
  description.Extension = std::make_shared<TXlsxObjectExtension>(2, u"<slicer/>");
  std::unique_ptr<TEscherSpContainerRecord> container = drawing_.NewShapeContainer(nullptr);
  auto options = TEscherOPTRecord::CreateFromDataShape(container->DwgGroupCache, container->DwgCache,
                                                       container.get());
  TMsObj obj;
  const plat::UString text = drawing_.ApplySpecialShape(&book_.Api, &description, &obj, *options);
  EXPECT_EQ(text.substr(0, 34), u"This shape represents a slicer. Sl");
  ASSERT_TRUE(obj.Extension);
  EXPECT_EQ(obj.Extension->Xml, u"<slicer/>");
  ASSERT_TRUE(description.Extension) << "the description keeps its own";
  EXPECT_EQ(options->GetUInt(0x0181, 0), 0x00FFFFFFu);
  description.Extension->Kind = 5;
  EXPECT_EQ(drawing_.ApplySpecialShape(&book_.Api, &description, &obj, *options), u"");
}

// A picture added to a drawing read from a file takes the next id of the
// drawing's cluster. The store tells pictures apart by size, identifier and
// bytes: the file's entry of the same bytes has an identifier of its own
// (not their md5), so the added picture gets an entry of its own, and the
// file's entry keeps its count.
TEST(DrawingAdders, PicturesJoinTheDrawingOfAFile) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("drawingrecords", "drawings.xls")));
  const plat::TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  const TClientAnchor anchor = TClientAnchor::CreateChecked(2, 10, 0, 1, 0, 14, 0, 3, 0);
  EXPECT_EQ(book.Book.AddImage(1, png, 3, TImageProperties(anchor, u"Again", u"")), 1);
  TempFolder temp;
  const fs::path xls = temp.File("joined.xls");
  plat::WriteFileAtomically(xls.string(), book.Save());

  const auto entries = Having(Section(xls, "group"), "md5=17514be62d9c1cf32e79ff0e50c8792c");
  ASSERT_EQ(entries.size(), 2u);
  const auto added = Having(entries, "uid=17514be62d9c1cf32e79ff0e50c8792c ");
  ASSERT_EQ(added.size(), 1u) << "the new entry's identifier is the md5";
  EXPECT_NE(added[0].find(" cref=1 "), std::string::npos) << added[0];
  EXPECT_EQ(Having(entries, " cref=3 ").size(), 1u) << "the file's entry keeps its count";
  const auto sheet = Section(xls, "sheet 1");
  const auto shapes = Having(sheet, " f00a ");
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_NE(shapes[2].find("spid=2050 "), std::string::npos) << shapes[2];
  EXPECT_EQ(Having(sheet, "csp=3 spidCur=2050").size(), 1u);
  EXPECT_EQ(Having(Section(xls, "sheet 0"), " f00a ").size(), 12u) << "the other sheet is untouched";
}

// An Excel 95 picture that is a Windows metafile needs no image converter:
// saved as BIFF8 it is one metafile entry holding the file's metafile.
TEST(DrawingAdders, MetafilePictureOfAnExcel95File) {
  TFontWorkbook api;
  TWorkbook book(&api);
  api.Fonts = [&book] { return &book.Globals->Fonts; };
  const plat::TBytes file = plat::ReadFileBytes(DataPath("drawingrecords/old_pictures", "old_metafile_biff5.xls"));
  plat::TMemoryStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Book");
  LoadXls95Workbook(book, ole);
  ASSERT_EQ(book.Sheet(0).Drawing->ObjectCount(), 1);

  const plat::TBytes container = plat::ReadFileBytes(DataPath("biff8", "gnumeric.xls"));
  plat::TMemoryStream input(container);
  TOle2File target(input);
  plat::TMemoryStream output;
  TSaveData save;
  book.PrepareToSave();
  target.PrepareForWrite(output, u"Workbook", {});
  book.SaveToStream(target, &save);
  target.FinishWrite();
  TempFolder temp;
  const fs::path xls = temp.File("metafile.xls");
  plat::WriteFileAtomically(xls.string(), output.Bytes());

  const auto entries = Having(Section(xls, "group"), " f007 ");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find(" win=3 "), std::string::npos) << entries[0];
  std::string md5;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import hashlib, sys; "
                          "print(hashlib.md5(open(sys.argv[1], 'rb').read()).hexdigest())\" " +
                              Quote(DataPath("drawingrecords/old_pictures", "old_metafile.wmf")),
                          md5));
  EXPECT_NE(entries[0].find("md5=" + md5.substr(0, 32)), std::string::npos) << entries[0];
  EXPECT_EQ(Having(Section(xls, "sheet 0"), "anchor=").size(), 1u);
}

}  // namespace
}  // namespace dzv
