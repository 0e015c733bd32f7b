// Tertiary property tables (0xF122): the tooltip and the DrawingML package
// of a shape, read on demand and handed to the shape's ordinary table; the
// table edited property by property; a shape hyperlink's tooltip through an
// .xls save.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/EscherTestSupport.h"
#include "engine/drawingrecords/ShapePresets.h"
#include "engine/drawingrecords/XlsxShapeRecord.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingRecords.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace xlsx_shape_record_test {

using namespace escher_test;
using biff8test::Quote;
using biff8test::RunCommand;

// Utf16z writes each UTF-16 code unit with Put16 and then a zero unit. For example, "Hi" gives
// three units, 6 bytes, which is the size the tooltip entry later expects.
TBytes Utf16z(const std::u16string& text) {
  TBytes b;
  for (char16_t c : text) Put16(b, c);
  Put16(b, 0);
  return b;
}

// A table of complex properties: entries, then their data.
TBytes Table(std::initializer_list<std::pair<uint32_t, TBytes>> properties) {
  TBytes entries, data;
  for (const auto& [key, bytes] : properties) {
    Put16(entries, key);
    Put32(entries, static_cast<uint32_t>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  entries.insert(entries.end(), data.begin(), data.end());
  return entries;
}

// Record wraps data in a version-3 tertiary-table header whose instance is the entry count the
// parser expects; a count above the real one is an error, as the test below shows. LoadedDataSize
// is set equal to TotalDataSize so the record holds all its data.
std::unique_ptr<TEscherXlsxShapeRecord> Record(int32_t instance, const TBytes& data) {
  auto record = std::make_unique<TEscherXlsxShapeRecord>(
      TEscherRecordHeader::Make(3, instance, kEscherTertiaryOPTId, static_cast<int64_t>(data.size())), nullptr,
      nullptr, nullptr);
  record->Data = data;
  record->LoadedDataSize = record->TotalDataSize;
  return record;
}

// A sheet drawing of one shape: its atom, a property table and the tertiary
// table.
TBytes ShapeStream(const TBytes& table) {
  // spAtom is the shape atom's two 32-bit values.
  TBytes spAtom;
  Put32(spAtom, 1025);
  Put32(spAtom, 0xA00);
  // The nesting is F002, then F003, then F004. Inside F004 the order is the F00A atom, an empty
  // F00B property table, then the tertiary table. The tests rely on this order when they index
  // ContainedRecords[1] and [2].
  return Container(0xF002, 0,
                   {Container(0xF003, 0,
                              {Container(0xF004, 0,
                                         {Atom(0xF00A, 1, spAtom, 2), Atom(0xF00B, 0, {}, 3),
                                          Atom(kEscherTertiaryOPTId, 1, table, 3)})})});
}

// The shape container of stream loaded into sheet, or none.
TEscherContainerRecord* LoadShape(TEscherDrawingStream& sheet, const TBytes& stream) {
  // The stream is cut into kDrawingRecordId records with 8224 as the split size, then loaded as
  // one sheet drawing.
  auto record = SplitIntoRecords(kDrawingRecordId, stream, 8224);
  sheet.Load({}, *record);
  if (!sheet.Loaded()) return nullptr;
  // The walk goes from the root F002 to its first child F003, and from there to that child's first
  // child, the F004 shape container.
  return dynamic_cast<TEscherContainerRecord*>(
      dynamic_cast<TEscherContainerRecord*>(sheet.Root()->ContainedRecords[0])->ContainedRecords[0]);
}

class XlsxShapeRecord : public ::testing::Test {
 protected:
  // metro_blob.py writes its packages into the folder and prints ElementTree's reading of
  // blob.zip, which is kept in facts_. The second script writes further packages into the same
  // folder, and output is reused for it. A failed ASSERT returns from setup early.
  static void SetUpTestSuite() {
    folder_ = new biff8test::TempFolder();
    std::string output;
    ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(biff8test::DataPath("drawingrecords", "metro_blob.py")) +
                                " " + Quote(folder_->File("")) + " 2>&1",
                            output))
        << output;
    facts_ = new std::string(output);
    ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(biff8test::DataPath("drawingrecords", "shape_packages.py")) +
                                " " + Quote(folder_->File("")) + " 2>&1",
                            output))
        << output;
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete facts_;
  }
  // Blob reads a package from the fixture folder, blob.zip unless another name is given.
  static TBytes Blob(const char* name = "blob.zip") { return plat::ReadFileBytes(folder_->File(name)); }
  inline static biff8test::TempFolder* folder_ = nullptr;
  inline static std::string* facts_ = nullptr;
};

// The table is parsed lazily on the first getter. With only a tooltip and no package, every
// DrawingML getter gives null, zero, empty or false.
TEST_F(XlsxShapeRecord, ATooltipAloneParsesWithoutAWorkbook) {
  auto record = Record(1, Table({{0xC38D, Utf16z(u"Look here")}}));
  EXPECT_FALSE(record->IsParsed());
  EXPECT_EQ(u"Look here", record->GetTooltip(nullptr));
  EXPECT_TRUE(record->IsParsed());
  EXPECT_EQ(nullptr, record->GetGeometry(nullptr));
  EXPECT_EQ(0, record->GetShapeType(nullptr));
  EXPECT_EQ(nullptr, record->GetFill(nullptr));
  EXPECT_EQ(nullptr, record->GetLine(nullptr));
  EXPECT_TRUE(record->GetTextProperties(nullptr).IsEmpty());
  EXPECT_FALSE(record->GetRotateTextWithShape(nullptr));
}

// facts_ holds ElementTree's reading of the same package: the preset, the line width, and the
// run's size, bold flag and colour. The record's getters below must agree with it.
TEST_F(XlsxShapeRecord, TheMetroBlobOfAnXlsxwriterShapeIsReadAsItsDrawingML) {
  // ElementTree's reading of the anchor the package holds.
  EXPECT_EQ("prst rect\nln 25400\nsz 1400 b 1 colour FF0000\n", *facts_);
  auto record = Record(2, Table({{0xC38D, Utf16z(u"Tip")}, {0xC3A9, Blob()}}));
  EXPECT_EQ(u"Tip", record->GetTooltip(nullptr));
  EXPECT_EQ(1, record->GetShapeType(nullptr));  // rect
  ASSERT_NE(nullptr, record->GetGeometry(nullptr));
  EXPECT_EQ(u"rect", record->GetGeometry(nullptr)->GetName());
  ASSERT_NE(nullptr, record->GetLine(nullptr));
  ASSERT_NE(nullptr, record->GetLine(nullptr)->GetLineStyle());
  EXPECT_EQ(25400, record->GetLine(nullptr)->GetLineStyle()->GetWidth().GetValue());
  const TDrawingRichString& text = record->GetTextProperties(nullptr).RichText;
  EXPECT_EQ(u"Hello", text.GetText());
  ASSERT_NE(nullptr, record->GetShapeExtra(nullptr));  // fontRef minor
  ASSERT_NE(nullptr, record->GetObjectExtra(nullptr));  // effectRef 0
  EXPECT_EQ(0, record->GetObjectExtra(nullptr)->GetEffectIndex());
  // upright is not set: the text turns with the shape.
  EXPECT_TRUE(record->GetRotateTextWithShape(nullptr));
  EXPECT_TRUE(record->GetTitle(nullptr).empty());
}

// A shape drawn on a chart keeps its one anchor's points, fractions of the
// chart area, as its child anchor; with two anchors it keeps none.
TEST_F(XlsxShapeRecord, AChartAnchorsPointsBecomeTheChildAnchor) {
  // chart_one.zip holds one chart anchor whose points are fractions of the chart area. They are
  // copied straight into Dx1, Dy1, Dx2 and Dy2.
  auto one = Record(1, Table({{0xC3A9, Blob("chart_one.zip")}}));
  const TChildAnchor& anchor = one->GetChildAnchor(nullptr);
  ASSERT_TRUE(anchor.IsNotNull());
  EXPECT_EQ(0.25, anchor.Dx1);
  EXPECT_EQ(0.5, anchor.Dy1);
  EXPECT_EQ(0.75, anchor.Dx2);
  EXPECT_EQ(1.0, anchor.Dy2);
  // The shape inside the chart anchor is not the package's own object.
  EXPECT_EQ(nullptr, one->GetGeometry(nullptr));

  // With two anchors in chart_two.zip, the child anchor stays null instead of picking one.
  auto two = Record(1, Table({{0xC3A9, Blob("chart_two.zip")}}));
  EXPECT_TRUE(two->GetChildAnchor(nullptr).IsNull());

  // Loaded after a property table, the table gets the child anchor.
  TEscherDrawingStream sheet(kDrawingRecordId, false);
  TEscherContainerRecord* shape = LoadShape(sheet, ShapeStream(Table({{0xC3A9, Blob("chart_one.zip")}})));
  ASSERT_NE(nullptr, shape);
  auto* opt = dynamic_cast<TEscherOPTRecord*>(shape->ContainedRecords[1]);
  ASSERT_NE(nullptr, opt);
  EXPECT_TRUE(opt->GetXlsxChildAnchor().Equals(anchor));
}

// A web extension keeps its part with the parts that part references, and
// the preview picture of the Fallback becomes the object's picture fill.
TEST_F(XlsxShapeRecord, AWebExtensionKeepsItsPartsAndItsPreviewPicture) {
  // The web extension package is loaded with no sheet or object context, and the result goes into
  // object's extension, shape name and picture fill.
  plat::TMemoryStream stream(Blob("webext.zip"));
  bool strict = false;
  std::unique_ptr<TOpenXmlReader> reader =
      TOpenXmlReader::CreateForPackage(stream, strict, false, false, 0, u"", nullptr, false);
  TObjectProperties object;
  object.ShapeProperties = TShapeProperties::CreateIntf();
  TXlsxDrawingLoader(*reader, nullptr, nullptr, nullptr).LoadShapeXml(nullptr, nullptr, object);
  ASSERT_NE(nullptr, object.Extension);
  EXPECT_EQ(5, object.Extension->Kind);
  auto* web = dynamic_cast<TXlsxWebExtension*>(object.Extension.get());
  ASSERT_NE(nullptr, web);
  ASSERT_NE(nullptr, web->Relationships);
  // The extension's relationship tree keeps webextension1.xml's bytes at the top and the
  // referenced picture as its one child.
  EXPECT_EQ(plat::ReadFileBytes(folder_->File("webextension1.xml")), *web->Relationships->Data);
  ASSERT_EQ(1u, web->Relationships->Children().size());
  EXPECT_EQ(plat::ReadFileBytes(biff8test::DataPath("drawingrecords", "picture.png")),
            *web->Relationships->Children()[0]->Data);
  EXPECT_EQ(u"Add-in 1", object.ShapeName);
  EXPECT_NE(nullptr, object.BlipFill);
  // A copy of the object extension owns its own parts.
  const std::unique_ptr<TXlsxObjectExtension> copy = web->Clone();
  auto* copied = dynamic_cast<TXlsxWebExtension*>(copy.get());
  ASSERT_NE(nullptr, copied);
  ASSERT_NE(nullptr, copied->Relationships);
  EXPECT_EQ(*web->Relationships->Data, *copied->Relationships->Data);
}

// After loading, the tertiary record stays at index 2 with no LinkedOPT, while the F00B table
// before it answers the shape-type, geometry, line, font-ref and text queries from the package.
TEST_F(XlsxShapeRecord, TheLoadedRecordHandsItsValuesToThePrecedingTableAndWritesBackUnchanged) {
  const TBytes stream = ShapeStream(Table({{0xC3A9, Blob()}}));
  TEscherDrawingStream sheet(kDrawingRecordId, false);
  TEscherContainerRecord* shape = LoadShape(sheet, stream);
  ASSERT_NE(nullptr, shape);
  auto* opt = dynamic_cast<TEscherOPTRecord*>(shape->ContainedRecords[1]);
  ASSERT_NE(nullptr, opt);
  TEscherXlsxShapeRecord* kept = FindXlsxShapeRecord(*shape);
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(shape->ContainedRecords[2], kept);
  EXPECT_EQ(nullptr, kept->LinkedOPT);
  EXPECT_EQ(1, opt->GetXlsxShapeType());
  EXPECT_TRUE(opt->HasXlsxGeometry());
  ASSERT_NE(nullptr, opt->GetLineForXlsx(nullptr));
  EXPECT_EQ(25400, opt->GetLineForXlsx(nullptr)->GetLineStyle()->GetWidth().GetValue());
  ASSERT_NE(nullptr, opt->GetFontRef(nullptr));
  EXPECT_EQ(1, opt->GetFontRef(nullptr)->GetFontIndex());
  EXPECT_EQ(u"Hello", opt->GetXlsxShapeText(nullptr));

  TCollectingStream out;
  sheet.SaveToStream(out, nullptr);
  ASSERT_GE(out.Bytes.size(), 4u);
  // The first four bytes of the saved output are skipped; everything after them must equal the
  // input stream byte for byte, so loading and handing values to the table changes nothing on
  // save.
  EXPECT_EQ(stream, TBytes(out.Bytes.begin() + 4, out.Bytes.end()));
}

TEST_F(XlsxShapeRecord, ABlobPastTheDataIsNotReadAndAnEntryPastItIsAnError) {
  // Cutting 10 bytes makes the blob entry's declared size run past the data. Parse then reads no
  // package and throws nothing.
  TBytes table = Table({{0xC3A9, Blob()}});
  table.resize(table.size() - 10);
  auto cut = Record(1, table);
  EXPECT_NO_THROW(cut->Parse(nullptr));
  EXPECT_EQ(0, cut->GetShapeType(nullptr));
  EXPECT_EQ(nullptr, cut->GetGeometry(nullptr));

  // The instance says two entries but the table holds one, so parsing reports ErrLoadingEscher.
  auto tooMany = Record(2, Table({{0xC38D, Utf16z(u"A")}}));
  EXPECT_EQ(EscherMsg::ErrLoadingEscher, testing::XlsMessageOf([&] { tooMany->Parse(nullptr); }));
  // A blob that is no package: the package reader's error.
  auto broken = Record(1, Table({{0xC3A9, TBytes{1, 2, 3}}}));
  EXPECT_THROW(broken->Parse(nullptr), plat::Exception);
}

TEST_F(XlsxShapeRecord, SetTooltipInsertsInNumberOrderAndAnEmptyOneRemovesIt) {
  // A simple property below the tooltip's number and a complex one above it.
  TBytes table;
  // 0x0100 is a simple property: its value 7 sits in the size field and it has no data. 0xC39F is
  // complex, with three data bytes.
  Put16(table, 0x0100);
  Put32(table, 7);
  Put16(table, 0xC39F);
  Put32(table, 3);
  table.insert(table.end(), {1, 2, 3});
  auto record = Record(2, table);
  // The tooltip entry 0xC38D goes between 0x0100 and 0xC39F by number. Its 6 bytes of data go
  // before 1, 2, 3, because data follow entry order. The instance rises from 2 to 3, and both data
  // sizes are updated to the new length.
  record->SetTooltip(u"Hi");
  EXPECT_EQ(3, record->Instance());
  EXPECT_EQ(static_cast<int64_t>(record->Data.size()), record->TotalDataSize);
  EXPECT_EQ(record->TotalDataSize, record->LoadedDataSize);
  TBytes expected;
  Put16(expected, 0x0100);
  Put32(expected, 7);
  Put16(expected, 0xC38D);
  Put32(expected, 6);
  Put16(expected, 0xC39F);
  Put32(expected, 3);
  const TBytes text = Utf16z(u"Hi");
  expected.insert(expected.end(), text.begin(), text.end());
  expected.insert(expected.end(), {1, 2, 3});
  EXPECT_EQ(Hex(expected.data(), expected.size()), Hex(record->Data.data(), record->Data.size()));
  EXPECT_EQ(u"Hi", record->GetTooltip(nullptr));
  record->SetTooltip(u"Longer tip");
  EXPECT_EQ(3, record->Instance());
  EXPECT_EQ(u"Longer tip", record->GetTooltip(nullptr));
  // An empty tooltip removes the entry, bringing back the original bytes and instance 2.
  record->SetTooltip(u"");
  EXPECT_EQ(2, record->Instance());
  EXPECT_EQ(table, record->Data);
  EXPECT_EQ(u"", record->GetTooltip(nullptr));

  // CreateWithTooltip makes a loaded version-3 record with one entry. CreateWithMetroBlob called
  // with no arguments gives null.
  const std::unique_ptr<TEscherXlsxShapeRecord> made =
      TEscherXlsxShapeRecord::CreateWithTooltip(u"New", nullptr, nullptr, nullptr);
  EXPECT_EQ(3, made->Version());
  EXPECT_EQ(1, made->Instance());
  EXPECT_TRUE(made->Loaded());
  EXPECT_EQ(u"New", made->GetTooltip(nullptr));
  EXPECT_EQ(nullptr, TEscherXlsxShapeRecord::CreateWithMetroBlob());
  // A copy keeps the bytes and what was read.
  std::unique_ptr<TEscherRecord> copy = made->CopyTo(0, 0, nullptr, nullptr, nullptr);
  auto* copied = dynamic_cast<TEscherXlsxShapeRecord*>(copy.get());
  ASSERT_NE(nullptr, copied);
  EXPECT_TRUE(copied->IsParsed());
  EXPECT_EQ(u"New", copied->GetTooltip(nullptr));
  EXPECT_EQ(made->Data, copied->Data);
}

// The tooltip of a shape's hyperlink read from .xlsx goes into a tertiary
// table of the .xls and comes back when the .xls is opened again.
TEST_F(XlsxShapeRecord, AShapeHyperlinksTooltipSurvivesAnXlsSave) {
  const std::filesystem::path xlsx = folder_->File("linked.xlsx");
  std::string output;
  // xlsxwriter writes a workbook whose one textbox at B2 has a hyperlink with a tip, the source of
  // both expected strings.
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlsxwriter; b = xlsxwriter.Workbook(sys.argv[1]); "
                          "b.add_worksheet().insert_textbox('B2', 'Go', {'url': 'https://example.com/a', "
                          "'tip': 'Open the page'}); b.close()\" " +
                              Quote(xlsx) + " 2>&1",
                          output))
      << output;
  const std::filesystem::path xls = folder_->File("linked.xls");
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(xlsx.string()));
    book.AllowOverwritingFiles = true;
    book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  }
  plat::UString tooltip, target;
  // The callback returns true while no table named "TextBox 1" is found on a sheet, and false once
  // one is.
  drawing_test::ForEachSheetDrawing(xls, nullptr, [&](TEscherDrawingStream& sheet) {
    TEscherOPTRecord* opt = sheet.DwgCache().OptByNameCache->FindUniqueByName(u"TextBox 1");
    if (opt == nullptr) return true;
    target = opt->GetShapeHyperlink().Target;
    // The tooltip comes from the tertiary record kept with the table, while the target comes from
    // the table's own hyperlink.
    if (TEscherXlsxShapeRecord* kept = opt->KeptXlsxShapeRecord()) tooltip = kept->GetTooltip(nullptr);
    return false;
  });
  EXPECT_EQ(u"https://example.com/a", target);
  EXPECT_EQ(u"Open the page", tooltip);
}

}  // namespace xlsx_shape_record_test
}  // namespace dzv
