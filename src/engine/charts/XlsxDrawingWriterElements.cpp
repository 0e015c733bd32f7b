// The element writers of the drawing writer that other writers share:
// DrawingML colours with their transforms and the name tables, and shape
// geometries (presets and custom geometries); the geometry text of shape
// descriptions; the writer's installation behind the sheet writer's hook.

#include <cmath>
#include <memory>

#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/ShapeFormula.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/xlsx/XlsxDrawingPartWriter.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

// The text of a guide reference; empty for none.
plat::UString RefText(const TShapeGuideRef& guide) { return guide ? guide->GetText() : plat::UString(); }

// One DrawingML colour transform element: its name and how its value attribute is written.
struct TTransformElement {
  const char16_t* Name;
  // 0 none, 1 percentage, 2 hue (wrapped), 3 angle clamped to 0..360.
  int32_t Value;
};

// WriteColorTransforms indexes this table by the numeric value of a transform's type, so an
// entry's place alone ties it to a type. It raises the core error for a value beyond these 28
// entries. Note that hue is wrapped while hueOff is clamped.
constexpr TTransformElement kTransformElements[] = {
    {u"tint", 1},     {u"shade", 1},    {u"comp", 0},     {u"inv", 0},       {u"gray", 0},     {u"alpha", 1},
    {u"alphaOff", 1}, {u"alphaMod", 1}, {u"hue", 2},      {u"hueOff", 3},    {u"hueMod", 1},   {u"sat", 1},
    {u"satOff", 1},   {u"satMod", 1},   {u"lum", 1},      {u"lumOff", 1},    {u"lumMod", 1},   {u"red", 1},
    {u"redOff", 1},   {u"redMod", 1},   {u"green", 1},    {u"greenOff", 1},  {u"greenMod", 1}, {u"blue", 1},
    {u"blueOff", 1},  {u"blueMod", 1},  {u"gamma", 0},    {u"invGamma", 0},
};

}  // namespace

// ---------------------------------------------------------------------------
// Colours

double TXlsxDrawingWriter::WrapAngle(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  // std::fmod keeps the sign of its first argument, so 725 gives 5 while -90 stays -90 and the
  // next line makes it 270.
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  // What rounds to a whole turn is no turn.
  if (std::llround(wrapped * 60000) >= 21600000) wrapped = 0;
  // E.g. 359.999995 gives 21599999.7, which rounds to 21600000 and becomes 0; 359.99999 gives
  // 21599999.4 and is kept.
  return wrapped;
}

// Slots 0..11 are the twelve theme colours, 256..259 the background and text aliases, and -1 the
// placeholder colour. Any other value gives empty text, which WriteColor takes as unnamed and
// writes as RGB.
plat::UString TXlsxDrawingWriter::GetSchemeColorName(int32_t value) {
  static const char16_t* const kSlots[] = {u"lt1",     u"dk1",     u"lt2",     u"dk2",     u"accent1", u"accent2",
                                           u"accent3", u"accent4", u"accent5", u"accent6", u"hlink",   u"folHlink"};
  static const char16_t* const kTexts[] = {u"bg1", u"tx1", u"bg2", u"tx2"};
  if (value >= 0 && value <= 11) return kSlots[value];
  if (value >= 256 && value <= 259) return kTexts[value - 256];
  if (value == -1) return u"phClr";
  return {};
}

// Only the twelve slots: the aliases 256..259 and -1 that GetSchemeColorName accepts give empty
// text here.
plat::UString TXlsxDrawingWriter::GetThemeColorName(int32_t index) {
  return index >= 0 && index <= 11 ? GetSchemeColorName(index) : plat::UString();
}

plat::UString TXlsxDrawingWriter::GetPresetColorName(int32_t id) { return PresetColorName(id); }

plat::UString TXlsxDrawingWriter::GetSystemColorName(int32_t id) { return SystemColorDrawingMLName(id); }

// The first switch looks up the name and raises the error for an unknown colour type before
// anything is written. The second switch opens the element for a named or direct colour; its
// transforms and the closing follow for every kind.
void TXlsxDrawingWriter::WriteColor(const TDrawingColor& color) {
  // An id outside its table has no name: the colour it stands for is
  // written as RGB.
  plat::UString name;
  bool named = true;
  switch (color.ColorType) {
    case TDrawingColorType::Preset: named = !(name = GetPresetColorName(color.GetPreset())).empty(); break;
    case TDrawingColorType::System: named = !(name = GetSystemColorName(color.GetSystem())).empty(); break;
    case TDrawingColorType::Theme: named = !(name = GetSchemeColorName(color.GetTheme())).empty(); break;
    case TDrawingColorType::HSL:
    case TDrawingColorType::RGB:
    case TDrawingColorType::scRGB: break;
    default: DzvRaiseXlsError(0);
  }
  // The workbook may be none (the geometry or colour writer over a memory stream), and then the
  // colour is resolved without the workbook's colour tables.
  if (!named) {
    IColorWorkbook* colors =
        workbook_ != nullptr && workbook_->Globals ? workbook_->Globals->FormatTables().ColorWorkbook() : nullptr;
    // Resolving with an empty transform list keeps the transforms out of the RGB value, since
    // WriteColorTransforms writes them as children below.
    const TUIColor resolved = color.SetTransform({}).ToColor(colors);
    Trace(u"A colour of kind " + DrawingColorTypeToString(color.ColorType) +
          u" names no entry of its table and is written as RGB.");
    w_.WriteStartElement(u"srgbClr");
    // The mask keeps the red, green and blue bytes and drops alpha: 0xFF336699 writes 336699 in
    // hex.
    w_.WriteAttributeHex(u"val", false, resolved.ToArgb() & 0xFFFFFF);
    WriteColorTransforms(color);
    w_.WriteEndElement();
    return;
  }
  // No default is needed here: the first switch already raised the error for every other type.
  switch (color.ColorType) {
    case TDrawingColorType::HSL: {
      const THSLColor& hsl = color.GetHSL();
      w_.WriteStartElement(u"hslClr");
      // The hue is wrapped into 0..360, so -30 degrees is written as 330.
      w_.WriteAngleAttribute(u"hue", WrapAngle(hsl.Hue));
      w_.WritePercentAttribute(u"sat", hsl.Saturation);
      w_.WritePercentAttribute(u"lum", hsl.Luminance);
      break;
    }
    case TDrawingColorType::Preset:
      w_.WriteStartElement(u"prstClr");
      w_.WriteAttribute(u"val", name);
      break;
    case TDrawingColorType::RGB:
      w_.WriteStartElement(u"srgbClr");
      w_.WriteAttributeHex(u"val", false, color.GetRGB().ToArgb() & 0xFFFFFF);
      break;
    case TDrawingColorType::scRGB: {
      const TScRGBColor& sc = color.GetScRGB();
      w_.WriteStartElement(u"scrgbClr");
      w_.WritePercentAttribute(u"r", sc.R);
      w_.WritePercentAttribute(u"g", sc.G);
      w_.WritePercentAttribute(u"b", sc.B);
      break;
    }
    case TDrawingColorType::System:
      w_.WriteStartElement(u"sysClr");
      w_.WriteAttribute(u"val", name);
      // lastClr holds the colour the system colour resolves to now, masked to RGB like the others.
      w_.WriteAttributeHex(u"lastClr", false, SystemColorToColor(color.GetSystem()).ToArgb() & 0xFFFFFF);
      break;
    case TDrawingColorType::Theme:
      w_.WriteStartElement(u"schemeClr");
      w_.WriteAttribute(u"val", name);
      break;
  }
  WriteColorTransforms(color);
  w_.WriteEndElement();
}

// Each transform becomes one child element in list order; a colour without transforms writes none.
void TXlsxDrawingWriter::WriteColorTransforms(const TDrawingColor& color) {
  if (!color.HasTransforms()) return;
  for (const TColorTransform& transform : color.GetTransform()) {
    const auto kind = static_cast<int32_t>(transform.ColorTransformType);
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kTransformElements))) DzvRaiseCoreError(0);
    const TTransformElement& element = kTransformElements[kind];
    // Kinds marked 0 (comp, inv, gray, gamma, invGamma) take no value and are written as empty
    // elements.
    if (element.Value == 0) {
      w_.WriteStartElement2(element.Name, false);
      w_.WriteEndElement();
      continue;
    }
    w_.WriteStartElement(element.Name);
    const double v = transform.Value;
    // Kind 1 is a percentage, 2 a wrapped angle and 3 an angle clamped to 0..360. So hueOff -20
    // writes 0 and 400 writes 360, while hue 400 writes 40.
    if (element.Value == 1)
      w_.WritePercentAttribute(u"val", v);
    else if (element.Value == 2)
      w_.WriteAngleAttribute(u"val", WrapAngle(v));
    else
      w_.WriteAngleAttribute(u"val", v < 0 ? 0 : (v > 360 ? 360 : v));
    w_.WriteEndElement();
  }
}

// ---------------------------------------------------------------------------
// Geometry

void TXlsxDrawingWriter::WriteGeometry(const TShapeGeomRef& geometry) {
  // A missing geometry is written as the "rect" preset.
  const TShapeGeomRef geom = geometry ? geometry : TShapeGeom::CreateIntf(u"rect");
  // Every element below goes into the "a" prefix, and the one before comes back on leaving, also
  // after an error.
  const TXlsxPrefixScope prefix(w_, u"a");
  // The list element is written even when it is empty. Guides without a name are skipped, and fmla
  // is the operator name, a space and the argument text, or empty without a formula.
  auto writeGuides = [this](plat::UStringView listName, const TShapeGuideList& guides) {
    w_.WriteStartElement2(listName, false);
    for (const TShapeGuideRef& guide : guides) {
      if (!guide || guide->GetName().empty()) continue;
      w_.WriteStartElement2(u"gd", false);
      w_.WriteAttribute(u"name", guide->GetName());
      const TShapeFormula* formula = guide->GetFormula();
      w_.WriteAttribute(u"fmla",
                        formula ? formula->GetOperatorName() + u" " + formula->GetArgumentText() : plat::UString());
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
  };
  auto writeAttr = [this](plat::UStringView name, const TShapeGuideRef& guide) {
    w_.WriteAttributeOrEmpty(name, RefText(guide), true);
  };
  auto writePoint = [&](const TShapePoint& point) {
    w_.WriteStartElement2(u"pt", false);
    writeAttr(u"x", point.X);
    writeAttr(u"y", point.Y);
    w_.WriteEndElement();
  };
  auto writePos = [&](const TShapePoint& point) {
    w_.WriteStartElement2(u"pos", false);
    writeAttr(u"x", point.X);
    writeAttr(u"y", point.Y);
    w_.WriteEndElement();
  };

  IShapeGeom& g = *geom;
  // A named geometry is a preset: only prst and its adjust values are written, and the other lists
  // are ignored.
  if (!g.GetName().empty()) {
    w_.WriteStartElement2(u"prstGeom", false);
    w_.WriteAttribute(u"prst", g.GetName());
    writeGuides(u"avLst", g.GetAvList());
    w_.WriteEndElement();
    return;
  }
  // Children follow the DrawingML schema order: avLst, gdLst, ahLst, cxnLst, rect, pathLst.
  w_.WriteStartElement2(u"custGeom", false);
  writeGuides(u"avLst", g.GetAvList());
  writeGuides(u"gdLst", g.GetGdList());
  w_.WriteStartElement2(u"ahLst", false);
  for (const auto& handle : g.GetAhList()) {
    // A handle's guide reference with its limits; nothing without one.
    auto writeReference = [&](plat::UStringView refName, plat::UStringView minName, plat::UStringView maxName,
                              const TShapeGuideRef& guide, const TShapeGuideRef& min, const TShapeGuideRef& max) {
      // Without a guide reference its limits are left out as well.
      if (!guide) return;
      w_.WriteAttributeOrEmpty(refName, guide->GetName(), true);
      writeAttr(minName, min);
      writeAttr(maxName, max);
    };
    // Handles that are neither XY nor polar write nothing.
    if (const auto* xy = dynamic_cast<const TShapeAdjustHandleXY*>(handle)) {
      w_.WriteStartElement2(u"ahXY", false);
      writeReference(u"gdRefX", u"minX", u"maxX", xy->GdRefX, xy->MinX, xy->MaxX);
      writeReference(u"gdRefY", u"minY", u"maxY", xy->GdRefY, xy->MinY, xy->MaxY);
      writePos(xy->Pos);
      w_.WriteEndElement();
    } else if (const auto* polar = dynamic_cast<const TShapeAdjustHandlePolar*>(handle)) {
      w_.WriteStartElement2(u"ahPolar", false);
      writeReference(u"gdRefR", u"minR", u"maxR", polar->GdRefR, polar->MinR, polar->MaxR);
      writeReference(u"gdRefAng", u"minAng", u"maxAng", polar->GdRefAng, polar->MinAng, polar->MaxAng);
      writePos(polar->Pos);
      w_.WriteEndElement();
    }
  }
  w_.WriteEndElement();
  w_.WriteStartElement2(u"cxnLst", false);
  for (const auto& site : g.GetCxnList()) {
    w_.WriteStartElement2(u"cxn", false);
    writeAttr(u"ang", site->Ang);
    writePos(site->Pos);
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
  // The text rectangle is optional; without one, no rect element is written.
  if (const TShapeTextRect* rect = g.GetTextRect()) {
    w_.WriteStartElement2(u"rect", false);
    writeAttr(u"l", rect->L);
    writeAttr(u"t", rect->T);
    writeAttr(u"r", rect->R);
    writeAttr(u"b", rect->B);
    w_.WriteEndElement();
  }
  // Indexed by the path's fill value; a value outside 1..5 writes "norm", the entry at 0.
  static const char16_t* const kFills[] = {u"norm", u"none", u"lighten", u"lightenLess", u"darken", u"darkenLess"};
  w_.WriteStartElement2(u"pathLst", false);
  for (const auto& path : g.GetPathList()) {
    w_.WriteStartElement2(u"path", false);
    // Width and height are written only when set, i.e. not 0.
    if (path->W != 0) w_.WriteAttributeInt64(u"w", path->W);
    if (path->H != 0) w_.WriteAttributeInt64(u"h", path->H);
    const auto fill = static_cast<int32_t>(path->Fill);
    w_.WriteAttribute(u"fill", fill >= 1 && fill <= 5 ? kFills[fill] : kFills[0]);
    // stroke and extrusionOk are written only when switched off.
    if (!path->Stroke) w_.WriteAttribute(u"stroke", u"0");
    if (!path->ExtrusionOk) w_.WriteAttribute(u"extrusionOk", u"0");
    for (const auto& action : path->Actions) {
      switch (action->GetKind()) {
        case TShapeActionKind::Close:
          w_.WriteStartElement2(u"close", false);
          break;
        case TShapeActionKind::MoveTo:
        case TShapeActionKind::LineTo:
          w_.WriteStartElement2(action->GetKind() == TShapeActionKind::MoveTo ? u"moveTo" : u"lnTo", false);
          writePoint(static_cast<const TShapeActionPointTo&>(*action).Point);
          break;
        case TShapeActionKind::ArcTo: {
          const auto& arc = static_cast<const TShapeActionArcTo&>(*action);
          w_.WriteStartElement2(u"arcTo", false);
          writeAttr(u"wR", arc.WR);
          writeAttr(u"hR", arc.HR);
          writeAttr(u"stAng", arc.StAng);
          writeAttr(u"swAng", arc.SwAng);
          break;
        }
        case TShapeActionKind::CubicBezierTo:
        case TShapeActionKind::QuadBezierTo:
          w_.WriteStartElement2(action->GetKind() == TShapeActionKind::CubicBezierTo ? u"cubicBezTo" : u"quadBezTo",
                                false);
          for (const TShapePoint& point : static_cast<const TShapeActionBezierTo&>(*action).Points) writePoint(point);
          break;
        // An unknown action opens nothing, so continue skips the closing below, which would
        // otherwise close the path.
        default: continue;
      }
      // Closes the element the case opened.
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
  }
  // Closes pathLst, then custGeom.
  w_.WriteEndElement();
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteGeometryFromShape(const TEscherOPTRecord& opt) { WriteGeometry(opt.GetShapeGeom()); }

// Writes one geometry as a standalone document with the "shapeGeom" root, using a drawing writer
// without a workbook, and returns the UTF-8 bytes as text.
plat::UString ShapeGeomXml(const TShapeGeomRef& geometry) {
  plat::TMemoryStream stream;
  TOpenXmlWriter writer(nullptr, false, true);
  writer.SetXmlStream(stream, false);
  writer.WriteStartDocument(u"shapeGeom", u"a", writer.Namespaces()[TOfficeNamespace::DrawingMain]);
  TXlsxDrawingWriter(writer, nullptr).WriteGeometry(geometry);
  writer.WriteEndDocument();
  // Flushing first makes the buffered output reach the stream before its bytes are read.
  writer.Flush();
  const plat::TBytes bytes = stream.Bytes();
  return plat::FromUtf8(std::string(bytes.begin(), bytes.end()));
}

// ---------------------------------------------------------------------------
// Installation

namespace {

// Adapts the drawing writer to the sheet writer's hook. One drawing writer lives for each setup,
// so relationship numbers and queued charts are shared across every part written through it.
class TXlsxDrawingPartWriterImpl final : public IXlsxDrawingPartWriter {
 public:
  explicit TXlsxDrawingPartWriterImpl(const TXlsxDrawingPartWriterSetup& setup)
      : writer_(*setup.Writer, setup.Book,
                TXlsxDrawingWriterOptions{setup.RowColSizePercent, setup.RowColSizeFactor1, setup.RowColSizeFactor2,
                                          setup.NextMediaNumber}) {}
  int32_t StoredPictureCount() override { return writer_.StoredPictureCount(); }
  bool CanWriteChartSheet(const TSheet& sheet) override { return TXlsxDrawingWriter::CanWriteChartSheet(sheet); }
  // A sheet without a drawing part still gets the notes on the objects left out.
  bool NeedsDrawingPart(const TSheet& sheet) override {
    if (writer_.NeedsDrawingPart(sheet)) return true;
    writer_.TraceObjectsLeftOut(sheet);
    return false;
  }
  void WriteDrawingPart(int32_t relId, TSheet& sheet, plat::UStringView sheetPartName,
                        int32_t drawingNumber) override {
    // Clearing first lets a picture be related once in each drawing part, not once per package.
    writer_.ClearLinkedIds();
    writer_.WriteDrawingPart(relId, sheet, sheetPartName, drawingNumber);
  }
  void WriteWebExtensionParts() override { writer_.WriteWebExtensionParts(); }
  void WriteChartParts() override { writer_.WriteChartParts(); }
  void WriteStoredPictures() override { writer_.WriteStoredPictures(); }
  // The theme goes to "/xl/theme/theme1.xml", related from the workbook part.
  void WriteThemePart(int32_t relNumber) override { writer_.WriteTheme(false, relNumber); }
  plat::UString StoredPicturePart(bool header, int32_t position, plat::UStringView contentType) override {
    return writer_.UseStoredPicture(header, position, contentType);
  }

 private:
  TXlsxDrawingWriter writer_;
};

// The factory installed behind the hook: each call makes a fresh writer with its own counters.
std::unique_ptr<IXlsxDrawingPartWriter> CreateXlsxDrawingPartWriter(const TXlsxDrawingPartWriterSetup& setup) {
  return std::make_unique<TXlsxDrawingPartWriterImpl>(setup);
}

}  // namespace

// Installs the part writer factory, the geometry text writer and the theme writer together.
void InstallXlsxDrawingWriter() {
  SetXlsxDrawingPartWriterFactory(&CreateXlsxDrawingPartWriter);
  SetShapeGeomXmlWriter(&ShapeGeomXml);
  InstallXlsxThemeWriter();
}

void UninstallXlsxDrawingWriter() {
  // The factory is reset only while it is still this one, so a factory installed later is kept.
  // The geometry and theme writers are reset in any case.
  if (XlsxDrawingPartWriterFactory() == &CreateXlsxDrawingPartWriter) SetXlsxDrawingPartWriterFactory(nullptr);
  SetShapeGeomXmlWriter(nullptr);
  UninstallXlsxThemeWriter();
}

// The module pairs the install and uninstall functions above.
TEngineModule XlsxDrawingWriterModule{"xlsx drawing writer", &InstallXlsxDrawingWriter, &UninstallXlsxDrawingWriter};

}  // namespace dzv
