// The shapes of .xlsx workbooks as the workbook describes them (names,
// presets, lines with their arrowheads, text runs with size, bold and
// colour) against what ElementTree reads of the drawing parts; and what the
// shape records say (types, anchors, child anchors, connections, text) of
// the workbook against the same of it saved as .xls and opened again.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeGeom.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeProperties.h"
#include "platform/rtl/UString.h"

namespace dzv {
namespace xlsx_drawing_facts_test {

const std::filesystem::path kData = std::filesystem::path(DVX_TEST_DATA_DIR) / "drawingrecords";

std::string Hex(const TDrawingColor& color, IDrawingWorkbook* workbook) {
  uint8_t r = 0, g = 0, b = 0;
  color.ToRgbBytes(workbook, r, g, b);
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", r, g, b);
  return text;
}

std::string ArrowText(TArrowStyle style) {
  static const char* const kNames[] = {"none", "triangle", "stealth", "diamond", "oval", "arrow"};
  const auto index = static_cast<size_t>(style);
  return index < std::size(kNames) ? kNames[index] : "?";
}

std::string RunsText(const TDrawingRichString& text, IDrawingWorkbook* workbook) {
  std::string out;
  for (int32_t p = 0; p < text.GetParagraphCount(); ++p) {
    if (p > 0) out += "/";
    bool first = true;
    for (const TDrawingTextRun& run : text.GetParagraph(p).Runs()) {
      if (run.IsLineBreak() || run.Text.empty()) continue;
      if (!first) out += ";";
      first = false;
      const TDrawingTextAttributes& a = run.Properties.Attributes;
      std::string colour = "-";
      if (auto* solid = dynamic_cast<const ISolidFill*>(run.Properties.Fill.get())) colour = Hex(solid->GetColor(), workbook);
      out += plat::ToUtf8(run.Text) + ":" + (a.Size.GetHasValue() ? std::to_string(a.Size.GetValue()) : "-") + ":" +
             (a.Bold.GetHasValue() && a.Bold.GetValue() ? "1" : "0") + ":" + colour;
    }
  }
  return out;
}

bool IsGroup(const TShapeProperties& shape) { return shape.ObjectType == 0 || shape.GetChildCount() > 0; }

// What drawing_facts.py writes of a shape and its members: name, preset,
// line width and arrowheads, runs.
void DescribeDrawingML(const TShapeProperties& shape, IDrawingWorkbook* workbook, std::string& out) {
  const bool group = IsGroup(shape);
  std::string line = plat::ToUtf8(shape.ShapeName) + "|";
  line += !group && shape.ShapeGeom ? plat::ToUtf8(shape.ShapeGeom->GetName()) : "-";
  std::string width = "-", head = "none", tail = "none";
  if (!group && shape.ShapeLine) {
    const TLineStyleRef style = shape.ShapeLine->GetLineStyle();
    const TFillStyleRef lineFill = shape.ShapeLine->GetFill(workbook);
    const bool drawn = shape.ShapeLine->GetHasLine() && !(lineFill && lineFill->GetFillType() == TFillStyleType::NoFill);
    if (drawn && style && style->GetWidth().GetHasValue()) width = std::to_string(style->GetWidth().GetValue());
    head = ArrowText(shape.ShapeLine->GetHeadArrow(workbook).Style);
    tail = ArrowText(shape.ShapeLine->GetTailArrow(workbook).Style);
  }
  line += "|" + width + "|" + head + "|" + tail + "|" + RunsText(shape.Text, workbook);
  out += line + "\n";
  for (int32_t i = 1; i <= shape.GetChildCount(); ++i) DescribeDrawingML(*shape.GetChild(i), workbook, out);
}

std::string AnchorText(const TClientAnchor& a) {
  if (a.IsNull()) return "-";
  return std::to_string(a.AnchorFlags) + "," + std::to_string(a.Row1) + "," + std::to_string(a.Dy1) + "," +
         std::to_string(a.Col1) + "," + std::to_string(a.Dx1) + "," + std::to_string(a.Row2) + "," +
         std::to_string(a.Dy2) + "," + std::to_string(a.Col2) + "," + std::to_string(a.Dx2);
}

std::string ChildAnchorText(const TChildAnchor& a) {
  if (a.IsNull()) return "-";
  char text[128];
  std::snprintf(text, sizeof text, "%.6g,%.6g,%.6g,%.6g", a.Dx1, a.Dy1, a.Dx2, a.Dy2);
  return text;
}

std::string ConnectionText(const TShapeConnectionRef& c) {
  return c.IsEmpty() ? "-" : std::to_string(c.GetShapeId()) + ":" + std::to_string(c.GetSite());
}

// What the records of a shape say, the same in an .xls file: name, shape
// and object types, anchors, flips, connections, visibility, text runs. The
// engine's own DrawingML shape types (1000 on) go to a file as the nearest
// file type: a right arrow as 13, a flipped line (1047) as a line (8)
// flipped the other way, the rest as 0.
void DescribeRecords(const TShapeProperties& shape, IDrawingWorkbook* workbook, std::string& out) {
  int32_t type = shape.ShapeType;
  bool flipV = shape.FlipV;
  if (type == 1021) type = 13;
  if (type == 1047) {
    type = 8;
    flipV = !flipV;
  }
  if (type >= 1000) type = 0;
  out += plat::ToUtf8(shape.ShapeName) + "|" + std::to_string(shape.ShapeId) + "|" + std::to_string(type) + "|" +
         std::to_string(shape.ObjectType) + "|" + AnchorText(shape.ClientAnchor) + "|" +
         ChildAnchorText(shape.ChildAnchor) + "|" + (shape.FlipH ? "h" : "") + (flipV ? "v" : "") +
         (shape.IsConnector ? "c" : "") + "|" + ConnectionText(shape.StartConnection) + "|" +
         ConnectionText(shape.EndConnection) + "|" + (shape.Visible ? "1" : "0") + (shape.Print ? "1" : "0") + "|" +
         RunsText(shape.Text, workbook) + "\n";
  for (int32_t i = 1; i <= shape.GetChildCount(); ++i) DescribeRecords(*shape.GetChild(i), workbook, out);
}

// Every object of every sheet; drawingML: as drawing_facts.py writes it,
// leaving out the comment boxes, which are not in the drawing parts.
std::string DescribeBook(const std::filesystem::path& file, bool drawingML) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file.string()));
  std::string out;
  for (int32_t sheet = 1; sheet <= book.GetSheetCount(); ++sheet) {
    book.SetActiveSheet(sheet);
    out += "sheet " + std::to_string(sheet) + "\n";
    for (int32_t i = 1; i <= book.GetObjectCount(); ++i) {
      std::shared_ptr<TShapeProperties> shape;
      book.GetObjectProperties(i, u"", shape, true);
      if (!shape) continue;
      if (!drawingML)
        DescribeRecords(*shape, book.GetDrawingWorkbook(), out);
      else if (!shape->IsInternal)
        DescribeDrawingML(*shape, book.GetDrawingWorkbook(), out);
    }
  }
  return out;
}

std::string Facts(const std::filesystem::path& file) {
  const auto read = testing::RunCommand(DVX_TEST_PYTHON " " + testing::Quote(kData / "drawing_facts.py") + " " +
                                        testing::Quote(file));
  EXPECT_EQ(0, read.ExitCode) << read.Output;
  return read.Output;
}

TEST(XlsxDrawingFacts, ShapesEqualElementTreesReadingAndTheirXlsReading) {
  testing::TempDir dir;
  const auto box = dir / "box.xlsx";
  const auto made = testing::RunCommand(DVX_TEST_PYTHON " " + testing::Quote(kData / "text_runs.py") + " --make " +
                                        testing::Quote(box));
  ASSERT_EQ(0, made.ExitCode) << made.Output;
  const auto group = dir / "group.xlsx";
  const auto grouped = testing::RunCommand(DVX_TEST_PYTHON " " + testing::Quote(kData / "make_xlsx_shapes.py") + " " +
                                           testing::Quote(group));
  ASSERT_EQ(0, grouped.ExitCode) << grouped.Output;
  for (const std::filesystem::path& xlsx :
       {kData / "drawings.xlsx", kData / "shapes.xlsx", kData / "gradient.xlsx", box, group}) {
    SCOPED_TRACE(xlsx.filename().string());
    EXPECT_EQ(Facts(xlsx), DescribeBook(xlsx, true));
    const std::string ours = DescribeBook(xlsx, false);
    const auto xls = dir / (xlsx.stem().string() + ".xls");
    {
      TDzvSpreadsheet book;
      book.OpenFile(plat::FromUtf8(xlsx.string()));
      book.AllowOverwritingFiles = true;
      book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
    }
    EXPECT_EQ(ours, DescribeBook(xls, false));
  }
}

}  // namespace xlsx_drawing_facts_test
}  // namespace dzv
