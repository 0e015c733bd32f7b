// Theme parts read into theme records: the parts openpyxl and xlsxwriter
// write and one of a theme of its own, compared with ElementTree's reading;
// the elements the model does not hold kept in their lists; the format
// scheme's style lists; a THEME record's package; a package whose workbook
// names no theme.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/drawing/ThemeStyles.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/xlsx/XlsxTheme.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace xlsx_theme_test {

namespace fs = std::filesystem;
using biff8test::Quote;
using biff8test::RunCommand;

// ThemeScript runs theme_parts.py under the test Python with the given arguments and stderr merged
// into stdout. A nonzero exit fails the current test and prints the script's output. The output is
// returned either way, so a caller that compares it sees the script's error text as a mismatch.
std::string ThemeScript(const std::string& arguments) {
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(biff8test::DataPath("drawingrecords", "theme_parts.py")) + " " +
                              arguments + " 2>&1",
                          output))
      << output;
  return output;
}

// Bytes and Text copy char for char with no encoding conversion, so a part is handed to the reader
// as the UTF-8 bytes the fixture holds.
plat::TBytes Bytes(const std::string& text) { return plat::TBytes(text.begin(), text.end()); }
std::string Text(const plat::TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What theme_parts.py dump prints, from the record's theme.
std::string Dump(const TThemeRecord& record) {
  // Dump's lines must equal the script's dump character for character, so these names and their
  // index order must match what the script prints for slots 0 to 11.
  static constexpr const char* kSlots[] = {"lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                                           "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  const ITheme& theme = *record.GetTheme();
  const TThemeElementsRef elements = theme.GetElements();
  std::ostringstream out;
  out << "name " << plat::ToUtf8(theme.GetName()) << '\n';
  for (int32_t slot = 0; slot < 12; ++slot) {
    // Each slot is printed as six uppercase hex digits, red then green then blue. For example,
    // r=255, g=0, b=0 prints "FF0000". hex has room for the six digits and snprintf's terminator.
    const TUIColor c = elements->GetColorScheme()->GetColor(slot).ToColor(nullptr);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.GetR(), c.GetG(), c.GetB());
    out << kSlots[slot] << ' ' << hex << '\n';
  }
  out << "majorFont " << plat::ToUtf8(elements->GetFontScheme()->GetMajorFont()->Latin.Typeface) << '\n';
  out << "minorFont " << plat::ToUtf8(elements->GetFontScheme()->GetMinorFont()->Latin.Typeface) << '\n';
  const TThemeFormatSchemeRef format = elements->GetFormatScheme();
  // Only the number of styles in each format-scheme list is compared with the script, not the
  // styles themselves.
  out << "fillStyleLst " << format->GetFillStyles()->GetCount() << '\n';
  out << "bgFillStyleLst " << format->GetBackgroundFillStyles()->GetCount() << '\n';
  out << "lnStyleLst " << format->GetLineStyles()->GetCount() << '\n';
  out << "effectStyleLst " << format->GetEffectStyles()->GetCount() << '\n';
  return out.str();
}

// ReadPart reads into a fresh record, and any exception from ReadThemePart reaches the caller.
std::unique_ptr<TThemeRecord> ReadPart(const std::string& xml) {
  auto record = std::make_unique<TThemeRecord>();
  XlsxThemeCodec().ReadThemePart(Bytes(xml), *record);
  return record;
}

// The kept elements of a slot, one per line, without the declaration of the
// DrawingML prefix the reader adds to each.
std::string Kept(const TThemeRecord& record, int32_t slot) {
  // A slot whose preserved part is null or is not a TFutureStorage gives an empty string, because
  // the loop never runs.
  const auto* storage = dynamic_cast<const TFutureStorage*>(record.GetPreservedPart(slot));
  std::string out;
  for (int32_t i = 0; storage != nullptr && i < storage->GetCount(); ++i)
    out += plat::ToUtf8(storage->GetItem(i).Text()) + "\n";
  // The reader adds this declaration to each kept element, so it is stripped to let expectations
  // be written as the elements appear in the part.
  static const std::string kDeclaration = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  for (size_t at; (at = out.find(kDeclaration)) != std::string::npos;) out.erase(at, kDeclaration.size());
  // Each " />" loses its space, so `<a:objectDefaults />` becomes `<a:objectDefaults/>`. The loop
  // repeats until none remain.
  for (size_t at; (at = out.find(" />")) != std::string::npos;) out.erase(at, 1);
  return out;
}

class XlsxDrawingTheme : public ::testing::Test {
 protected:
  // The temporary folder lives for the whole suite. The lambda runs the script's make command,
  // which writes the .xml, .zip and .xlsx fixtures that Part and folder_->File read.
  static void SetUpTestSuite() {
    folder_ = new biff8test::TempFolder();
    biff8test::MakeFixturesOnce("drawingrecords/theme_parts.py make", folder_->File(""),
                                [] { ThemeScript("make " + Quote(folder_->File(""))); });
  }
  static void TearDownTestSuite() {
    // Nulling the pointer after deleting leaves no dangling folder for a later use.
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Part(const std::string& name) { return Text(plat::ReadFileBytes(folder_->File(name))); }
  inline static biff8test::TempFolder* folder_ = nullptr;
};

// For each of the three parts, the engine's dump must equal the script's dump of the same file, so
// colours, fonts and list counts follow ElementTree's reading.
TEST_F(XlsxDrawingTheme, ColoursFontsAndStyleCountsAreElementTreesReading) {
  for (const char* name : {"openpyxl.xml", "xlsxwriter.xml", "harbour.xml"}) {
    SCOPED_TRACE(name);
    const std::unique_ptr<TThemeRecord> record = ReadPart(Part(name));
    EXPECT_EQ(ThemeScript("dump " + Quote(folder_->File(name))), Dump(*record));
    // Every style the lists hold is a style.
    const TThemeFormatSchemeRef format = record->GetTheme()->GetElements()->GetFormatScheme();
    for (int32_t i = 0; i < format->GetFillStyles()->GetCount(); ++i)
      EXPECT_NE(nullptr, format->GetFillStyles()->GetItem(i));
    for (int32_t i = 0; i < format->GetLineStyles()->GetCount(); ++i)
      EXPECT_NE(nullptr, format->GetLineStyles()->GetItem(i));
  }
}

// Three unmodelled elements are spliced into openpyxl's part: an extLst inside majorFont, an
// unknown element inside clrScheme, and a custClrLst right after objectDefaults.
TEST_F(XlsxDrawingTheme, UnmodelledElementsAreKeptVerbatimInTheirLists) {
  std::string xml = Part("openpyxl.xml");
  const std::string extension =
      "<a:extLst><a:ext uri=\"{05A4C25C-085E-4340-85A3-A5531E510DB2}\"><a:mark v=\"1\"/></a:ext></a:extLst>";
  xml.insert(xml.find("</a:majorFont>"), extension);
  xml.insert(xml.find("</a:clrScheme>"), "<a:odd><a:srgbClr val=\"010203\"/></a:odd>");
  // The offset 19 is the length of "<a:objectDefaults/>", so the insert lands just after that
  // element's end.
  xml.insert(xml.find("<a:objectDefaults/>") + 19, "<a:custClrLst><a:custClr name=\"x\"/></a:custClrLst>");
  const std::unique_ptr<TThemeRecord> record = ReadPart(xml);
  // openpyxl's part has an empty extraClrSchemeLst after objectDefaults.
  EXPECT_EQ("<a:objectDefaults/>\n<a:custClrLst><a:custClr name=\"x\"/></a:custClrLst>\n<a:extraClrSchemeLst/>\n",
            Kept(*record, 1));
  // From these expectations: slot 1 collects the theme-level elements after themeElements, slot 3
  // the clrScheme's unknown element and slot 5 the major font's extLst. Slots 2 and 6 stay empty.
  EXPECT_EQ("", Kept(*record, 2));
  EXPECT_EQ("<a:odd><a:srgbClr val=\"010203\"/></a:odd>\n", Kept(*record, 3));
  EXPECT_EQ(extension + "\n", Kept(*record, 5));
  EXPECT_EQ("", Kept(*record, 6));
  // The unknown slot element takes no slot: the twelve are ElementTree's.
  EXPECT_EQ(ThemeScript("dump " + Quote(folder_->File("openpyxl.xml"))), Dump(*record));
  // The fifth list is the major font's.
  EXPECT_EQ(record->GetPreservedPart(5),
            record->PreservedPartOf(record->GetTheme()->GetPreservedPartOwner(0)).get());
  // A second read with theme elements replaces the kept lists.
  XlsxThemeCodec().ReadThemePart(Bytes(Part("openpyxl.xml")), *record);
  EXPECT_EQ("", Kept(*record, 5));
  EXPECT_EQ("<a:objectDefaults/>\n<a:extraClrSchemeLst/>\n", Kept(*record, 1));
}

TEST_F(XlsxDrawingTheme, FormatSchemeListsHoldTheirStylesInOrder) {
  // The hand-written part interleaves unknown elements (a:bogus, a:other) among the styles. The
  // counts below show that those elements are skipped rather than counted, and that the remaining
  // styles keep document order.
  const std::string xml =
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><a:themeElements>"
      "<a:fmtScheme name=\"F\"><a:fillStyleLst><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
      "<a:noFill/><a:bogus/><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"000000\"/></a:gs></a:gsLst>"
      "</a:gradFill></a:fillStyleLst><a:lnStyleLst><a:ln w=\"9525\"/><a:other/><a:ln w=\"25400\"/></a:lnStyleLst>"
      "<a:effectStyleLst><a:effectStyle><a:effectLst/><a:scene3d><a:camera prst=\"orthographicFront\"/></a:scene3d>"
      "</a:effectStyle><a:effectStyle/></a:effectStyleLst><a:bgFillStyleLst><a:solidFill/></a:bgFillStyleLst>"
      "</a:fmtScheme></a:themeElements></a:theme>";
  const std::unique_ptr<TThemeRecord> record = ReadPart(xml);
  const TThemeFormatSchemeRef format = record->GetTheme()->GetElements()->GetFormatScheme();
  EXPECT_EQ(u"F", format->GetName());
  // There are three fills, solid, noFill and gradFill, in that order; the a:bogus between them
  // adds nothing.
  ASSERT_EQ(3, format->GetFillStyles()->GetCount());
  EXPECT_EQ(TFillStyleType::Solid, format->GetFillStyles()->GetItem(0)->GetFillType());
  EXPECT_EQ(TFillStyleType::NoFill, format->GetFillStyles()->GetItem(1)->GetFillType());
  EXPECT_EQ(TFillStyleType::Gradient, format->GetFillStyles()->GetItem(2)->GetFillType());
  // A solid fill without a colour gives no style.
  EXPECT_EQ(0, format->GetBackgroundFillStyles()->GetCount());
  // The a:other between the two lines is dropped, and the widths stay in order, 9525 then 25400.
  ASSERT_EQ(2, format->GetLineStyles()->GetCount());
  EXPECT_EQ(9525, format->GetLineStyles()->GetItem(0)->GetWidth().GetValue());
  EXPECT_EQ(25400, format->GetLineStyles()->GetItem(1)->GetWidth().GetValue());
  ASSERT_EQ(2, format->GetEffectStyles()->GetCount());
  EXPECT_NE(std::string::npos, plat::ToUtf8(format->GetEffectStyles()->GetItem(0)->Scene3DXml).find("camera"));
  // An effectStyle with no children gives a style whose Effects is null, while the first keeps its
  // scene3d as XML text.
  EXPECT_EQ(nullptr, format->GetEffectStyles()->GetItem(1)->Effects);
  // The part's fmtScheme is also kept as written, for a changed theme.
  const std::string kept = plat::ToUtf8(record->FormatSchemeXml());
  // The kept XML must start at offset 0 with the fmtScheme start tag, so the whole element is
  // stored and not just its children.
  EXPECT_EQ(0u, kept.find("<a:fmtScheme ")) << kept;
  EXPECT_NE(std::string::npos, kept.find("\"F\"")) << kept;
  EXPECT_NE(std::string::npos, kept.find("<a:bgFillStyleLst>")) << kept;
}

// A root other than a:theme, even one wrapping a theme element, leaves the record's theme object
// unchanged. Truncated XML throws and leaves it unchanged too, so the name is still Harbour.
TEST_F(XlsxDrawingTheme, APartWithoutAThemeRootAndDamagedXml) {
  const std::unique_ptr<TThemeRecord> record = ReadPart(Part("harbour.xml"));
  const TThemeRef before = record->GetTheme();
  XlsxThemeCodec().ReadThemePart(Bytes("<other><theme/></other>"), *record);
  EXPECT_EQ(before, record->GetTheme());
  // Damaged XML: the reader's error, and the record as it was.
  EXPECT_THROW(XlsxThemeCodec().ReadThemePart(Bytes("<a:theme xmlns:a=\"urn:a\"><a:themeElements>"), *record),
               plat::Exception);
  EXPECT_EQ(before, record->GetTheme());
  EXPECT_EQ(u"Harbour", record->GetTheme()->GetName());
}

// A THEME record's zipped package must read exactly as openpyxl.xml does, both in the dump and in
// the elements kept in slot 1.
TEST_F(XlsxDrawingTheme, AThemeRecordsPackageReadsAsItsPart) {
  const plat::TBytes package = plat::ReadFileBytes(folder_->File("theme-package.zip"));
  TThemeRecord record;
  XlsxThemeCodec().ReadThemePackage(package.data(), package.size(), record);
  EXPECT_EQ(ThemeScript("dump " + Quote(folder_->File("openpyxl.xml"))), Dump(record));
  EXPECT_EQ("<a:objectDefaults/>\n<a:extraClrSchemeLst/>\n", Kept(record, 1));
}

// Through the package: the workbook's theme relationship, or none.
TEST_F(XlsxDrawingTheme, TheWorkbooksThemeRelationshipIsFollowed) {
  // Each pair is a package and the part whose dump is expected; an empty part name means the
  // workbook has no theme relationship.
  for (const auto& [name, part] : {std::pair<std::string, std::string>{"openpyxl.xlsx", "openpyxl.xml"},
                                   std::pair<std::string, std::string>{"libreoffice.xlsx", ""}}) {
    SCOPED_TRACE(name);
    plat::TMemoryStream stream(plat::ReadFileBytes(folder_->File(name)));
    bool strict = false;
    std::unique_ptr<TOpenXmlReader> reader =
        TOpenXmlReader::CreateForPackage(stream, strict, true, false, 0, u"", nullptr, false);
    TThemeRecord record;
    // before is compared by reference afterwards, so "unchanged" means the same theme object, not
    // an equal one.
    const TThemeRef before = record.GetTheme();
    // ReadTheme finds the theme through the package's workbook relationships, not by a fixed path.
    TXlsxDrawingLoader(*reader, nullptr, nullptr, nullptr).ReadTheme(record, true);
    if (part.empty()) {
      // LibreOffice writes no theme part: the record stays as it was.
      EXPECT_EQ(before, record.GetTheme());
    } else {
      EXPECT_EQ(ThemeScript("dump " + Quote(folder_->File(part))), Dump(record));
    }
  }
}

}  // namespace xlsx_theme_test
}  // namespace dzv
