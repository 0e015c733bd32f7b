// LibreOffice's .xls and .xlsx of one source with a right arrow, a
// five-point star, a dashed line with arrowheads and a rectangle linked to a
// web address: what we read of the .xls matches what xmllint reads of the
// .xlsx (preset names, line widths, arrowheads).

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/ShapePresets.h"

namespace dzv::drawing_test {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;

// The address make_fixtures.py links the rectangle to.
constexpr char16_t kShapesUrl[] = u"https://example.com/dravix/shapes";

struct TShapeFacts {
  std::string Preset;
  std::string Width;  // EMU; empty without a line width
  std::string Head;   // DrawingML arrow type; empty without one
  std::string Tail;
  friend bool operator==(const TShapeFacts&, const TShapeFacts&) = default;
};

void PrintTo(const TShapeFacts& f, std::ostream* os) {
  *os << "{" << f.Preset << ", " << f.Width << ", " << f.Head << ", " << f.Tail << "}";
}

// By shape name, from the attributes xmllint lists in document order.
std::map<std::string, TShapeFacts> XlsxFacts() {
  biff8test::TempFolder folder;
  std::string out;
  EXPECT_EQ(0, RunCommand("cd " + Quote(folder.File("")) + " && unzip -q -o " +
                              Quote(DataPath("drawingrecords", "shapes.xlsx")) +
                              " xl/drawings/drawing1.xml && xmllint --xpath "
                              "'//*[local-name()=\"cNvPr\"]/@name | //*[local-name()=\"prstGeom\"]/@prst | "
                              "//*[local-name()=\"spPr\"]/*[local-name()=\"ln\"]/@w | "
                              "//*[local-name()=\"headEnd\"]/@type | //*[local-name()=\"tailEnd\"]/@type' "
                              "xl/drawings/drawing1.xml",
                          out));
  std::map<std::string, TShapeFacts> facts;
  TShapeFacts* current = nullptr;
  const std::regex attribute("(name|prst|w|type)=\"([^\"]*)\"");
  bool head = true;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), attribute); it != std::sregex_iterator(); ++it) {
    const std::string key = (*it)[1], value = (*it)[2];
    if (key == "name") {
      current = &facts[value];
      head = true;
    } else if (current == nullptr) {
      ADD_FAILURE() << "attribute before a shape name: " << key;
    } else if (key == "prst") {
      current->Preset = value;
    } else if (key == "w") {
      current->Width = value;
    } else if (head) {
      current->Head = value;
      head = false;
    } else {
      current->Tail = value;
    }
  }
  return facts;
}

std::string ArrowName(const Nullable<TLineArrow>& arrow) {
  static const char* const kNames[] = {"", "triangle", "stealth", "diamond", "oval", "arrow"};
  if (arrow.IsNull()) return "";
  return kNames[static_cast<int32_t>(arrow.GetValue().Style)];
}

// What we read of the shapes of an .xls file, by the names of expected.
std::map<std::string, TShapeFacts> XlsFacts(const std::filesystem::path& file,
                                            const std::map<std::string, TShapeFacts>& expected, plat::UString& link) {
  std::map<std::string, TShapeFacts> ours;
  ForEachSheetDrawing(file, nullptr, [&](TEscherDrawingStream& sheet) {
    for (const auto& [name, facts] : expected) {
      TEscherOPTRecord* opt = sheet.DwgCache().OptByNameCache->FindUniqueByName(plat::FromUtf8(name));
      if (opt == nullptr) continue;
      TShapeFacts& f = ours[name];
      f.Preset = plat::ToUtf8(ShapeTypeToPresetName(opt->GetShapeType()));
      const TShapeLineRef line = opt->GetLine(nullptr, false, false, 0, false, true);
      if (line && line->GetLineStyle()) {
        const ILineStyle& style = *line->GetLineStyle();
        if (!style.GetWidth().IsNull()) f.Width = std::to_string(style.GetWidth().GetValue());
        f.Head = ArrowName(style.GetHeadEnd());
        f.Tail = ArrowName(style.GetTailEnd());
      }
      if (name == "LinkedBox") link = opt->GetShapeHyperlink().Target;
    }
    return true;
  });
  return ours;
}

TEST(ShapesFixture, PresetsLinesAndArrowsOfTheXlsAreThoseOfLibreOfficesXlsx) {
  const std::map<std::string, TShapeFacts> expected = XlsxFacts();
  ASSERT_EQ(4u, expected.size());
  plat::UString link;
  EXPECT_EQ(expected, XlsFacts(DataPath("drawingrecords", "shapes.xls"), expected, link));
  EXPECT_EQ(plat::UString(kShapesUrl), link);
}

TEST(ShapesFixture, ShapesReadFromTheXlsxKeepTheirPresetsLinesArrowsAndLinksSavedAsXls) {
  const std::map<std::string, TShapeFacts> expected = XlsxFacts();
  ASSERT_EQ(4u, expected.size());
  biff8test::TempFolder folder;
  const std::filesystem::path xls = folder.File("saved.xls");
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(DataPath("drawingrecords", "shapes.xlsx").string()));
    book.AllowOverwritingFiles = true;
    book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  }
  plat::UString link;
  EXPECT_EQ(expected, XlsFacts(xls, expected, link));
  // LibreOffice's .xlsx carries no link for the rectangle.
  EXPECT_EQ(u"", link);
}

}  // namespace
}  // namespace dzv::drawing_test
