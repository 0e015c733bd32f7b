// Shape properties of drawing parts: spPr with its fill, line, transform,
// geometry, effects and extensions (hidden fill, hidden line, obscured
// shadow), and the fill, line and effect readers that text runs, themes and
// charts share.

#include <limits>
#include <utility>

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/Hashing.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/FillDefinitions.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeFormula.h"
#include "engine/drawing/ShapeGeom.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawing/ThemeStyles.h"
#include "engine/drawingrecords/DrawingMLNames.h"
#include "engine/drawingrecords/ShapePresets.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingScopes.h"
#include "engine/drawingrecords/XlsxDrawingTags.h"
#include "engine/drawingrecords/XlsxShapeReader.h"
#include "engine/containers/XmlChildren.h"

namespace dzv {

namespace {

// Shape options the reader sets (drawing property ids).
constexpr TShapeOption kRotationOption = 0x0004;
constexpr TShapeOption kBlackWhiteModeOption = 0x0304;
constexpr TShapeOption kShadowFlagsOption = 0x023F;

// Extension uris that ReadShapePropsExtensions compares with the uri attribute of each ext child
// of extLst.
constexpr char16_t kShadowObscuredUri[] = u"{53640926-AAD7-44D8-BBD7-CCE9431645EC}";
constexpr char16_t kHiddenFillUri[] = u"{909E8E84-426E-40DD-AFC4-6F175D3DCCD1}";
constexpr char16_t kHiddenLineUri[] = u"{91240B29-F687-4F45-9708-019B960494DF}";


// A 64-bit EMU value held in the frame's 32-bit fields, saturated.
int32_t FrameValue(int64_t emu) {
  // Clamps to the int32 range instead of wrapping: for example, 3,000,000,000 EMU becomes
  // 2,147,483,647, and -3,000,000,000 becomes the int32 minimum.
  if (emu > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (emu < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(emu);
}

// A null fill is not counted as NoFill, so callers that care about a missing fill test for null on
// their own.
bool IsNoFill(const TFillStyleRef& fill) { return fill && fill->GetFillType() == TFillStyleType::NoFill; }

// Each edge left out of the element reads as 0 percent.
TOptionalRelativeRect ReadRect(TOpenXmlReader& reader) {
  return TOptionalRelativeRect(TDrawingRelativeRect::Create(
      reader.GetAttributeAsPercent(u"l", 0), reader.GetAttributeAsPercent(u"t", 0),
      reader.GetAttributeAsPercent(u"r", 0), reader.GetAttributeAsPercent(u"b", 0)));
}

// Length and width go through the same size-name lookup, then are cast to their own enum types.
TLineArrow ReadArrow(TOpenXmlReader& reader) {
  return TLineArrow::Create(DrawingArrowStyleFromName(reader.GetAttribute(u"type")),
                            static_cast<TArrowLen>(DrawingArrowSizeFromName(reader.GetAttribute(u"len"))),
                            static_cast<TArrowWidth>(DrawingArrowSizeFromName(reader.GetAttribute(u"w"))));
}

// Alignment is Bottom when the algn attribute is absent; otherwise it is looked up by name.
TDrawingRectAlign ReadShadowAlign(TOpenXmlReader& reader) {
  return reader.HasAttribute(u"algn") ? DrawingRectAlignFromName(reader.GetAttribute(u"algn"))
                                      : TDrawingRectAlign::Bottom;
}

}  // namespace

// ---------------------------------------------------------------------------
// spPr

TShapeProperties& TXlsxDrawingLoader::ShapePropertiesOf(TObjectProperties& object) {
  // Creates the shape properties and then their option list on demand, so callers can set options
  // without null checks; repeated calls reuse what exists.
  if (!object.ShapeProperties) object.ShapeProperties = TShapeProperties::CreateIntf();
  if (!object.ShapeProperties->ShapeOptions) object.ShapeProperties->ShapeOptions = TShapeOptionList::CreateIntf();
  return *object.ShapeProperties;
}

void TXlsxDrawingLoader::ReadShapeProps(TObjectProperties& object) {
  // The reader's main namespace is DrawingML main for all of spPr's children and is put back when
  // the scope ends, even on an exception.
  TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
  TShapeProperties& shape = ShapePropertiesOf(object);
  const int32_t blackWhite = DrawingBlackWhiteModeFromName(reader_.GetAttribute(u"bwMode"));
  // Mode 0 from the name lookup is not stored as an option.
  if (blackWhite != 0) shape.ShapeOptions->SetNumber(kBlackWhiteModeOption, blackWhite, 0);
  ReadChildren(reader_, [&] {
    TFillStyleRef fill;
    // Fills are tried first, then effect elements, then the table of other spPr children; a true
    // result from ReadFill means the element was consumed.
    if (ReadFill(fill)) {
      // A fill element that gives no style (an empty solidFill) changes
      // nothing.
      if (fill) object.Fill = TShapeFill::CreateIntf(!IsNoFill(fill), fill);
      return;
    }
    // ReadEffectElement creates the effect style on the first effect element it meets and consumes
    // that element.
    if (ReadEffectElement(object.EffectStyle)) return;
    switch (LookupDrawingShapeProps(reader_.GetTagName())) {
      case xmltag::custGeom: {
        TShapeGeomRef geometry;
        // Custom geometry is read with an empty preset name; only prstGeom sets the shape type.
        TXlsxShapeReader(reader_).ReadGeometry(plat::UString(), geometry);
        shape.ShapeGeom = std::move(geometry);
        break;
      }
      case xmltag::prstGeom: ReadPresetGeometry(object); break;
      // An ln element always marks the line as present, even when its own fill is noFill.
      case xmltag::ln: SetLine(object, ReadLineStyle(), true); break;
      case xmltag::xfrm: ReadTransform(object); break;
      case xmltag::extLst: ReadShapePropsExtensions(object); break;
      // Unknown children of spPr are skipped unread.
      default: reader_.SkipTag(); break;
    }
  });
}

void TXlsxDrawingLoader::ReadPresetGeometry(TObjectProperties& object) {
  TShapeProperties& shape = ShapePropertiesOf(object);
  const plat::UString name = reader_.GetAttribute(u"prst");
  // The shape type comes from the preset name alone, before and apart from the geometry read.
  shape.ShapeType = PresetNameToShapeType(name);
  TShapeGeomRef geometry;
  TXlsxShapeReader(reader_).ReadGeometry(name, geometry);
  shape.ShapeGeom = geometry;
  // Without geometry there are no adjust values to turn into shape options.
  if (!geometry) return;
  for (const TShapeGuideRef& guide : geometry->GetAvList()) {
    int32_t id = 0;
    // Guides whose names have no adjust property id are left out, as are null guides.
    if (!guide || !TShapePresets::AdjustPropertyId(guide->GetName(), id)) continue;
    // Only constant guide formulas carry a value that can be stored; other formulas are skipped.
    const auto* value = dynamic_cast<const TShapeVal*>(guide->GetFormula());
    if (value == nullptr) continue;
    const double v = value->GetValue();
    // Keeps NaN and values outside about ±9.2e18 away from the int64 cast, which is undefined for
    // values beyond the int64 range.
    if (!(v > -9.2e18 && v < 9.2e18)) continue;
    int32_t defaultValue = 0;
    // The converter gives the stored number and fills in the option's default, which SetNumber
    // then receives.
    const int32_t stored = TShapePresets::AdjustToEscher(id, shape.ShapeType, defaultValue, static_cast<int64_t>(v));
    shape.ShapeOptions->SetNumber(id, stored, defaultValue);
  }
}

// An existing line object is updated in place, so a style index and colour set earlier by lnRef
// stay on it.
void TXlsxDrawingLoader::SetLine(TObjectProperties& object, TLineStyleRef style, bool hasLine) {
  if (object.Line) {
    object.Line->SetLineStyle(std::move(style));
    object.Line->SetHasLine(hasLine);
  } else {
    object.Line = TShapeLine::CreateIntf(hasLine, std::move(style));
  }
}

void TXlsxDrawingLoader::ReadTransform(TObjectProperties& object) {
  TXlsxMainNamespaceScope scope(reader_, reader_.Namespaces()[TOfficeNamespace::DrawingMain]);
  TShapeProperties& shape = ShapePropertiesOf(object);
  shape.FlipH = reader_.GetAttributeAsBool(u"flipH", false);
  shape.FlipV = reader_.GetAttributeAsBool(u"flipV", false);
  double rotation = reader_.GetAttributeAsAngle(u"rot", 0);
  // One flip without the other mirrors the turning direction: flipH true, flipV false and rot of
  // 30 degrees store -30; both flips or neither keep 30.
  if (shape.FlipH != shape.FlipV) rotation = -rotation;
  shape.ShapeOptions->SetFixed(kRotationOption, rotation, 0);
  ReadChildren(reader_, [&] {
    // The ext child is matched by name before the transform tag lookup is asked.
    if (IsDrawingTag(reader_, u"ext")) {
      object.Frame.Width = FrameValue(reader_.GetAttributeAsInt64(u"cx", 0));
      object.Frame.Height = FrameValue(reader_.GetAttributeAsInt64(u"cy", 0));
      // Returns after skipping so that ext is not skipped a second time at the end of the lambda.
      return reader_.SkipTag();
    }
    switch (LookupDrawingTransform(reader_.GetTagName())) {
      case xmltag::off:
        // Offsets go through the coordinate reader, while extents are read as plain int64 values;
        // both are clamped to the frame's int32 fields.
        object.Frame.X = FrameValue(reader_.GetAttributeAsCoordinate(u"x", 0));
        object.Frame.Y = FrameValue(reader_.GetAttributeAsCoordinate(u"y", 0));
        break;
      case xmltag::chOff:
        object.ChildFrame.X = FrameValue(reader_.GetAttributeAsCoordinate(u"x", 0));
        object.ChildFrame.Y = FrameValue(reader_.GetAttributeAsCoordinate(u"y", 0));
        break;
      case xmltag::chExt:
        object.ChildFrame.Width = FrameValue(reader_.GetAttributeAsInt64(u"cx", 0));
        object.ChildFrame.Height = FrameValue(reader_.GetAttributeAsInt64(u"cy", 0));
        break;
      default: break;
    }
    // Every child, known or not, is skipped here once its attributes are read; none of them is
    // descended into.
    reader_.SkipTag();
  });
}

void TXlsxDrawingLoader::ReadShapePropsExtensions(TObjectProperties& object) {
  ReadChildren(reader_, [&] {
    // Children of extLst other than ext are skipped.
    if (!IsDrawingTag(reader_, u"ext")) return reader_.SkipTag();
    const plat::UString uri = reader_.GetAttribute(u"uri");
    if (uri == kShadowObscuredUri) {
      ReadChildren(reader_, [&] {
        if (LookupDrawingExtension(reader_.GetTagName()) == xmltag::a14_shadowObscured)
          ShapePropertiesOf(object).ShapeOptions->SetBoolBit(kShadowFlagsOption,
                                                             reader_.GetAttributeAsBool(u"val", false), 0);
        reader_.SkipTag();
      });
    } else if (uri == kHiddenFillUri) {
      ReadChildren(reader_, [&] {
        if (LookupDrawingExtension(reader_.GetTagName()) != xmltag::a14_hiddenFill) return reader_.SkipTag();
        ReadChildren(reader_, [&] {
          TFillStyleRef hidden;
          // A child that is not a fill element is skipped; ReadFill has already consumed any fill
          // element.
          if (!ReadFill(hidden)) return reader_.SkipTag();
          // The fill the shape shows when its fill is switched on again.
          const TShapeFillRef& current = object.Fill;
          // The hidden fill replaces the shape's fill only when that fill is missing, has no
          // style, is NoFill or is switched off; it is stored switched off, so the shape still
          // shows no fill.
          if (!current || !current->GetFillStyle() || IsNoFill(current->GetFillStyle()) || !current->GetHasFill())
            object.Fill = TShapeFill::CreateIntf(false, hidden);
        });
      });
    } else if (uri == kHiddenLineUri) {
      ReadChildren(reader_, [&] {
        if (LookupDrawingExtension(reader_.GetTagName()) != xmltag::a14_hiddenLine) return reader_.SkipTag();
        const TShapeLineRef& line = object.Line;
        const TLineStyleRef style = line ? line->GetLineStyle() : nullptr;
        // The hidden line is read only when the shape has no line, no line style, no line fill, a
        // NoFill line fill or a line switched off; it is then stored with the line switched off.
        if (!line || !style || !style->GetFill() || IsNoFill(style->GetFill()) || !line->GetHasLine())
          SetLine(object, ReadLineStyle(), false);
        else
          reader_.SkipTag();
      });
    } else {
      // Extensions with any other uri are skipped whole.
      reader_.SkipTag();
    }
  });
}

// ---------------------------------------------------------------------------
// Fills

bool TXlsxDrawingLoader::ReadFill(TFillStyleRef& fill) {
  // Returns false without consuming anything when the current tag is not a fill element, so
  // callers can go on to test other element kinds.
  switch (LookupDrawingFill(reader_.GetTagName())) {
    case xmltag::noFill:
      fill = TNoFill::CreateIntf();
      reader_.SkipTag();
      return true;
    case xmltag::solidFill: {
      bool found = false;
      const TDrawingColor color = ReadColor(found);
      // The element still counts as a fill and true is returned, but the fill is null when no
      // colour child was found.
      fill = found ? TFillStyleRef(TSolidFill::CreateIntf(color)) : nullptr;
      return true;
    }
    // The gradient, blip and pattern readers consume the element themselves.
    case xmltag::gradFill: fill = ReadGradientFill(); return true;
    case xmltag::blipFill: fill = ReadBlipFill(); return true;
    case xmltag::pattFill: fill = ReadPatternFill(); return true;
    case xmltag::grpFill:
      fill = TGroupFill::CreateIntf();
      reader_.SkipTag();
      return true;
    default: return false;
  }
}

TFillStyleRef TXlsxDrawingLoader::ReadGradientFill() {
  const TFlipMode flip = DrawingFlipModeFromName(reader_.GetAttribute(u"flip"));
  // Gradients turn with the shape unless rotWithShape says otherwise.
  const bool rotateWithShape = reader_.GetAttributeAsBool(u"rotWithShape", true);
  TOptionalRelativeRect tileRect;
  std::unique_ptr<TDrawingGradientDef> shade;
  std::vector<TDrawingGradientStop> stops;
  ReadChildren(reader_, [&] {
    switch (LookupDrawingGradient(reader_.GetTagName())) {
      case xmltag::gsLst:
        // A gradient stop list with no stops raises the invalid-file error.
        if (reader_.IsEmptyTag()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
        ReadChildren(reader_, [&] {
          if (!IsDrawingTag(reader_, u"gs")) return reader_.SkipTag();
          // A stop without pos sits at 0 percent.
          const double position = reader_.GetAttributeAsPercent(u"pos", 0);
          bool found = false;
          const TDrawingColor color = ReadColor(found);
          // The stop is appended whether or not a colour was found, with whatever colour ReadColor
          // returned.
          stops.push_back(TDrawingGradientStop::Create(position, color));
        });
        break;
      case xmltag::lin:
        shade = std::make_unique<TDrawingLinearGradient>(reader_.GetAttributeAsBool(u"scaled", false),
                                                         reader_.GetAttributeAsAngle(u"ang", 0));
        reader_.SkipTag();
        break;
      case xmltag::path: {
        const TPathShadeType path = DrawingPathShadeFromName(reader_.GetAttribute(u"path"));
        TOptionalRelativeRect fillToRect;
        ReadChildren(reader_, [&] {
          // Only fillToRect is read; each child, including fillToRect, is then skipped.
          if (LookupDrawingPathShade(reader_.GetTagName()) == xmltag::fillToRect) fillToRect = ReadRect(reader_);
          reader_.SkipTag();
        });
        // A path shade is built even when no fillToRect was given; the rectangle is then empty.
        shade = std::make_unique<TDrawingPathGradient>(fillToRect, path);
        break;
      }
      case xmltag::tileRect:
        tileRect = ReadRect(reader_);
        reader_.SkipTag();
        break;
      default: reader_.SkipTag(); break;
    }
  });
  // The shade is null when neither lin nor path was present; when several are present, the last
  // one read wins.
  return TGradientFill::CreateIntf(tileRect, rotateWithShape, flip, std::move(shade), std::move(stops));
}

TFillStyleRef TXlsxDrawingLoader::ReadPatternFill() {
  const TDrawingPattern pattern = DrawingPatternFromString(reader_.GetAttribute(u"prst"));
  // Defaults are opaque black in front and opaque white behind; a colour child replaces one only
  // when ReadColor found a colour.
  TDrawingColor fore = TDrawingColor::FromColor(TUIColor::FromArgb(0xFF000000));
  TDrawingColor back = TDrawingColor::FromColor(TUIColor::FromArgb(0xFFFFFFFF));
  ReadChildren(reader_, [&] {
    bool found = false;
    switch (LookupDrawingPattern(reader_.GetTagName())) {
      case xmltag::fgClr: {
        const TDrawingColor color = ReadColor(found);
        if (found) fore = color;
        break;
      }
      case xmltag::bgClr: {
        const TDrawingColor color = ReadColor(found);
        if (found) back = color;
        break;
      }
      // Children other than fgClr and bgClr are skipped.
      default: reader_.SkipTag(); break;
    }
  });
  return TPatternFill::CreateIntf(fore, back, pattern);
}

// ---------------------------------------------------------------------------
// Lines

TLineStyleRef TXlsxDrawingLoader::ReadLineStyle() {
  Nullable<int32_t> width;
  // Width stays null when the w attribute is absent, so a missing width is told apart from 0.
  if (reader_.HasAttribute(u"w")) width = Nullable<int32_t>(reader_.GetAttributeAsInt(u"w", 0));
  const Nullable<TPenAlignment> alignment = DrawingPenAlignmentFromName(reader_.GetAttribute(u"algn"));
  const Nullable<TLineCap> cap = DrawingLineCapFromName(reader_.GetAttribute(u"cap"));
  const Nullable<TCompoundLineType> compound = DrawingCompoundLineFromName(reader_.GetAttribute(u"cmpd"));
  TFillStyleRef fill;
  Nullable<TLineJoin> join;
  Nullable<double> miterLimit;
  Nullable<TLineDashing> dashing;
  Nullable<TLineArrow> head, tail;
  TExtraXml kept;
  ReadChildren(reader_, [&] {
    TFillStyleRef lineFill;
    // A fill child replaces any fill read before it, so the last one wins.
    if (ReadFill(lineFill)) {
      fill = std::move(lineFill);
      return;
    }
    switch (LookupDrawingLine(reader_.GetTagName())) {
      case xmltag::bevel: join = Nullable<TLineJoin>(TLineJoin::Bevel); break;
      case xmltag::round: join = Nullable<TLineJoin>(TLineJoin::Round); break;
      case xmltag::miter:
        join = Nullable<TLineJoin>(TLineJoin::Miter);
        // The miter limit is kept only with a miter join and stays null when lim is absent.
        miterLimit = reader_.GetAttributeAsNullablePercent(u"lim");
        break;
      case xmltag::prstDash:
        dashing = Nullable<TLineDashing>(DrawingLineDashingFromName(reader_.GetAttribute(u"val")));
        break;
      case xmltag::headEnd: head = Nullable<TLineArrow>(ReadArrow(reader_)); break;
      case xmltag::tailEnd: tail = Nullable<TLineArrow>(ReadArrow(reader_)); break;
      default:
        // custDash, extLst and the like go back as they were.
        kept.push_back(reader_.ReadOuterXml());
        // ReadOuterXml has consumed the element, so the common SkipTag below must not run for it.
        return;
    }
    // Reached only for the join, dash and arrow elements, whose attributes are read in place.
    reader_.SkipTag();
  });
  return TLineStyle::CreateIntfWithXml(std::move(fill), width, alignment, cap, compound, dashing, join, miterLimit,
                                       head, tail, std::move(kept));
}

// ---------------------------------------------------------------------------
// Effects

bool TXlsxDrawingLoader::ReadEffectElement(std::unique_ptr<TEffectStyle>& style) {
  // A tag that is not an effect element gives false and is left unconsumed for the caller.
  const int32_t token = LookupDrawingEffectElement(reader_.GetTagName());
  if (token == xmltag::None) return false;
  // The effect style is created lazily and then shared by later effect elements of the same
  // parent.
  if (!style) style = std::make_unique<TEffectStyle>();
  switch (token) {
    case xmltag::effectLst:
      style->EnsureEffects();
      // An empty effectLst yields a null list, which replaces any list set before.
      style->Effects->SetEffectList(ReadEffectList());
      break;
    case xmltag::effectDag:
      style->EnsureEffects();
      // effectDag is not parsed; its XML is kept whole in an effect container.
      style->Effects->SetEffectContainer(std::make_unique<TEffectContainer>(reader_.ReadOuterXml()));
      break;
    // scene3d and sp3d are likewise kept only as raw XML.
    case xmltag::scene3d: style->Scene3DXml = reader_.ReadOuterXml(); break;
    case xmltag::sp3d: style->Shape3DXml = reader_.ReadOuterXml(); break;
    default: break;
  }
  return true;
}

std::unique_ptr<TEffectList> TXlsxDrawingLoader::ReadEffectList() {
  // An empty effectLst gives no list at all instead of an empty one.
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto list = std::make_unique<TEffectList>();
  ReadChildren(reader_, [&] {
    switch (LookupDrawingEffect(reader_.GetTagName())) {
      case xmltag::blur:
        // Blur grows by default when grow is absent.
        list->Blur = std::make_unique<TBlurEffect>(reader_.GetAttributeAsInt64(u"rad", 0),
                                                   reader_.GetAttributeAsBool(u"grow", true));
        break;
      case xmltag::fillOverlay: {
        const TOverlayBlendMode blend = DrawingBlendModeFromName(reader_.GetAttribute(u"blend"));
        TFillStyleRef fill;
        // Reads the overlay's children, keeping the last fill element and skipping all others.
        ReadChildren(reader_, [&] {
          TFillStyleRef read;
          if (ReadFill(read))
            fill = std::move(read);
          else
            reader_.SkipTag();
        });
        // An overlay with no usable fill is cleared instead of stored.
        list->FillOverlay = fill ? std::make_unique<TFillOverlayEffect>(fill, blend) : nullptr;
        // The children were already read, so the common SkipTag must not run.
        return;
      }
      case xmltag::glow: {
        // The radius is read into a variable first because the order in which function arguments
        // are evaluated is unspecified, and ReadColorChild reads the element's children.
        const int64_t radius = reader_.GetAttributeAsInt64(u"rad", 0);
        list->Glow = std::make_unique<TGlowEffect>(ReadColorChild(), radius);
        return;
      }
      case xmltag::innerShdw: {
        // Attributes are taken before ReadColorChild for the same reason as for glow; the returns
        // below skip the common SkipTag because the children are consumed.
        const int64_t blur = reader_.GetAttributeAsInt64(u"blurRad", 0);
        const int64_t distance = reader_.GetAttributeAsInt64(u"dist", 0);
        const double direction = reader_.GetAttributeAsAngle(u"dir", 0);
        list->InnerShadow = std::make_unique<TInnerShadowEffect>(ReadColorChild(), blur, distance, direction);
        return;
      }
      case xmltag::outerShdw: {
        const int64_t blur = reader_.GetAttributeAsInt64(u"blurRad", 0);
        const int64_t distance = reader_.GetAttributeAsInt64(u"dist", 0);
        const double direction = reader_.GetAttributeAsAngle(u"dir", 0);
        // Scales default to 1, that is 100 percent, and skews to 0.
        const double sx = reader_.GetAttributeAsPercent(u"sx", 1), sy = reader_.GetAttributeAsPercent(u"sy", 1);
        const double kx = reader_.GetAttributeAsAngle(u"kx", 0), ky = reader_.GetAttributeAsAngle(u"ky", 0);
        const TDrawingRectAlign alignment = ReadShadowAlign(reader_);
        const bool rotate = reader_.GetAttributeAsBool(u"rotWithShape", true);
        list->OuterShadow = std::make_unique<TOuterShadowEffect>(ReadColorChild(), blur, distance, direction, sx, sy,
                                                                 kx, ky, alignment, rotate);
        return;
      }
      case xmltag::prstShdw: {
        const TPresetShadowEffectType preset = DrawingPresetShadowFromName(reader_.GetAttribute(u"prst"));
        const int64_t distance = reader_.GetAttributeAsInt64(u"dist", 0);
        const double direction = reader_.GetAttributeAsAngle(u"dir", 0);
        list->PresetShadow = std::make_unique<TPresetShadowEffect>(ReadColorChild(), preset, distance, direction);
        return;
      }
      case xmltag::reflection:
        list->Reflection = std::make_unique<TReflectionEffect>(
            reader_.GetAttributeAsInt64(u"blurRad", 0), reader_.GetAttributeAsPercent(u"stA", 1),
            reader_.GetAttributeAsPercent(u"stPos", 0), reader_.GetAttributeAsPercent(u"endA", 0),
            reader_.GetAttributeAsPercent(u"endPos", 1), reader_.GetAttributeAsInt64(u"dist", 0),
            reader_.GetAttributeAsAngle(u"dir", 0), reader_.GetAttributeAsAngle(u"fadeDir", 5400000),
            reader_.GetAttributeAsPercent(u"sx", 1), reader_.GetAttributeAsPercent(u"sy", 1),
            reader_.GetAttributeAsAngle(u"kx", 0), reader_.GetAttributeAsAngle(u"ky", 0), ReadShadowAlign(reader_),
            reader_.GetAttributeAsBool(u"rotWithShape", true));
        // Reflection and soft edge have no children to read, so they fall through to the common
        // SkipTag.
        break;
      case xmltag::softEdge:
        list->SoftEdges = std::make_unique<TSoftEdgesEffect>(reader_.GetAttributeAsInt64(u"rad", 0));
        break;
      // Unknown effect elements are skipped.
      default: break;
    }
    reader_.SkipTag();
  });
  return list;
}

}  // namespace dzv
