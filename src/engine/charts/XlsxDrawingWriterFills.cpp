// The fill, line and effect writers of the drawing writer: no, solid,
// gradient, picture, pattern and group fills, the blips of picture fills
// with their transforms, lines (also under the element of a hidden line),
// effect lists with the kept 3-D settings of effect styles, the shape
// properties of the drawing object model with their extension list, and
// hyperlinks.

#include <cstdint>

#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/BlipTransform.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/FillDefinitions.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawing/ThemeStyles.h"
#include "engine/drawingrecords/DrawingMLNames.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"

namespace dzv {

namespace xlsx_drawing_writer_fills {

// The DrawingML name of a flip: "none" for 0 and any value outside the list.
plat::UString FlipName(TFlipMode flip) { return DrawingFlipModeName(flip); }

// Sizes 0 and 2 have their own names; every other value, 1 included, gives "med". Head and tail
// ends pass both width and length through here.
const char16_t* ArrowSizeName(int32_t size) {
  if (size == 0) return u"sm";
  if (size == 2) return u"lg";
  return u"med";
}

// TArrowStyle::None and any style not listed give "none". The head/tail writer in WriteLineElement
// skips None, so there "none" only comes from unlisted values.
const char16_t* ArrowStyleName(TArrowStyle style) {
  switch (style) {
    case TArrowStyle::Triangle: return u"triangle";
    case TArrowStyle::Stealth: return u"stealth";
    case TArrowStyle::Diamond: return u"diamond";
    case TArrowStyle::Oval: return u"oval";
    case TArrowStyle::Arrow: return u"arrow";
    default: return u"none";
  }
}

const char16_t* DashName(TLineDashing dashing) {
  // The table is indexed by the dashing value itself, so the order must match the enum. For
  // example, 6 gives "dash" and 10 gives "lgDashDotDot"; 0 and anything outside 1..10 fall back to
  // "solid".
  static const char16_t* const kNames[] = {u"solid",  u"sysDash", u"sysDot",  u"sysDashDot",
                                           u"sysDashDotDot", u"dot", u"dash", u"lgDash",
                                           u"dashDot", u"lgDashDot", u"lgDashDotDot"};
  const auto i = static_cast<int32_t>(dashing);
  return i >= 1 && i <= 10 ? kNames[i] : kNames[0];
}

}  // namespace xlsx_drawing_writer_fills

namespace fills = xlsx_drawing_writer_fills;

// ---------------------------------------------------------------------------
// Fills

void TXlsxDrawingWriter::WriteFill(const IFillStyle* fill, bool visible) {
  // A null fill writes nothing at all, not even noFill, so callers that need an explicit fill
  // element must pass a style.
  if (fill == nullptr) return;
  // When the fill is not visible, its type is ignored and kind 0 forces noFill. This is how a
  // hidden fill or line still gets an explicit noFill.
  const int32_t kind = visible ? static_cast<int32_t>(fill->GetFillType()) : 0;
  switch (kind) {
    case 0:
      w_.WriteStartElement2(u"noFill", false);
      break;
    case 1:
      w_.WriteStartElement2(u"solidFill", false);
      // The dynamic_cast to a reference requires the style's object to implement the interface its
      // fill type names; otherwise std::bad_cast is thrown.
      WriteColor(dynamic_cast<const ISolidFill&>(*fill).GetColor());
      break;
    case 2:
      w_.WriteStartElement2(u"gradFill", false);
      WriteGradient(dynamic_cast<const IGradientFill&>(*fill));
      break;
    case 3:
      w_.WriteStartElement2(u"blipFill", false);
      WriteBlipFillContent(dynamic_cast<const IBlipFill&>(*fill));
      break;
    case 4:
      w_.WriteStartElement2(u"pattFill", false);
      WritePattern(dynamic_cast<const IPatternFill&>(*fill));
      break;
    case 5:
      w_.WriteStartElement2(u"grpFill", false);
      break;
    // Fill types outside 0..5 raise a core error before any element is started.
    default: DzvRaiseCoreError(0);
  }
  // Each case opens exactly one element, which is closed here after its children and attributes.
  w_.WriteEndElement();
}

// This writes the prst attribute onto the pattFill element the caller has just opened, so it must
// run before any child element is written.
void TXlsxDrawingWriter::WritePattern(const IPatternFill& fill) {
  // A pattern outside the list is written as "cross".
  w_.WriteAttribute(u"prst", DrawingPatternToString(fill.GetPattern()));
  w_.WriteStartElement(u"fgClr");
  WriteColor(fill.GetForeColor());
  w_.WriteEndElement();
  w_.WriteStartElement(u"bgClr");
  WriteColor(fill.GetBackColor());
  w_.WriteEndElement();
}

// The attributes come first (flip only when not None, rotWithShape always), then gsLst, then at
// most one shade element, then tileRect, in the order the element's children need.
void TXlsxDrawingWriter::WriteGradient(const IGradientFill& fill) {
  if (fill.GetFlip() != TFlipMode::None) w_.WriteAttribute(u"flip", fills::FlipName(fill.GetFlip()));
  w_.WriteAttribute(u"rotWithShape", fill.GetRotateWithShape() ? u"1" : u"0");
  w_.WriteStartElement(u"gsLst");
  // Stops are written in the order the fill holds them, each as a position percentage followed by
  // its color.
  for (const TDrawingGradientStop& stop : fill.GetStops()) {
    w_.WriteStartElement(u"gs");
    w_.WritePercentAttribute(u"pos", stop.Position);
    WriteColor(stop.Color);
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
  const TDrawingGradientDef* shade = fill.GetGradientDef();
  // A shade that is neither linear nor path writes no shade element.
  if (const auto* linear = dynamic_cast<const TDrawingLinearGradient*>(shade)) {
    w_.WriteStartElement(u"lin");
    w_.WriteAngleAttribute(u"ang", WrapAngle(linear->GetAngle()));
    w_.WriteAttribute(u"scaled", linear->GetScaled() ? u"1" : u"0");
    w_.WriteEndElement();
  } else if (const auto* path = dynamic_cast<const TDrawingPathGradient*>(shade)) {
    w_.WriteStartElement(u"path");
    w_.WriteAttribute(u"path", DrawingPathShadeName(path->GetPath()));
    TDrawingRelativeRect rect;
    // fillToRect, like tileRect below, is written only when the nullable rectangle holds a value.
    if (TryGetValue(path->GetFillToRect(), rect)) WriteRelativeRect(u"fillToRect", rect);
    w_.WriteEndElement();
  }
  TDrawingRelativeRect tile;
  if (TryGetValue(fill.GetTileRect(), tile)) WriteRelativeRect(u"tileRect", tile);
}

// Each edge equal to 0 is left out, so a rectangle of all zeros gives an empty element.
void TXlsxDrawingWriter::WriteRelativeRect(plat::UStringView name, const TDrawingRelativeRect& rect) {
  w_.WriteStartElement2(name, false);
  if (rect.Left != 0) w_.WritePercentAttribute(u"l", rect.Left);
  if (rect.Top != 0) w_.WritePercentAttribute(u"t", rect.Top);
  if (rect.Right != 0) w_.WritePercentAttribute(u"r", rect.Right);
  if (rect.Bottom != 0) w_.WritePercentAttribute(u"b", rect.Bottom);
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteBlipFillContent(const IBlipFill& fill) {
  // A dpi of 0 leaves the attribute out; rotWithShape is always written.
  if (fill.GetDpi() != 0) w_.WriteAttributeInt(u"dpi", fill.GetDpi());
  w_.WriteAttribute(u"rotWithShape", fill.GetRotateWithShape() ? u"1" : u"0");
  if (const TBlipRef blip = fill.GetBlip()) WriteBlip(*blip);
  TDrawingRelativeRect source;
  if (TryGetValue(fill.GetSourceRect(), source)) WriteRelativeRect(u"srcRect", source);
  const TBlipFillMode* mode = fill.GetFillMode();
  // A fill mode that is neither tile nor stretch, or none at all, writes no mode element.
  if (const auto* tile = dynamic_cast<const TBlipFillTile*>(mode)) {
    w_.WriteStartElement(u"tile");
    w_.WriteAttributeInt64(u"tx", tile->GetTx().GetEmu());
    w_.WriteAttributeInt64(u"ty", tile->GetTy().GetEmu());
    w_.WritePercentAttribute(u"sx", tile->GetSx());
    w_.WritePercentAttribute(u"sy", tile->GetSy());
    // Unlike the gradient writer, the tile always writes flip, giving "none" for TFlipMode::None.
    w_.WriteAttribute(u"flip", fills::FlipName(tile->GetFlip()));
    w_.WriteAttribute(u"algn", DrawingRectAlignName(tile->GetAlignment()));
    w_.WriteEndElement();
  } else if (const auto* stretch = dynamic_cast<const TBlipFillStretch*>(mode)) {
    w_.WriteStartElement(u"stretch");
    // fillRect is always written under stretch, even as an empty element when every edge is 0.
    WriteRelativeRect(u"fillRect", stretch->GetFillRect());
    w_.WriteEndElement();
  }
}

void TXlsxDrawingWriter::WriteBlip(const IBlip& blip) {
  w_.WriteStartElement(u"blip");
  // Compression values 1..4 map to kStates[value - 1]; for example, 2 gives "screen". Any other
  // value leaves cstate out.
  static const char16_t* const kStates[] = {u"email", u"screen", u"print", u"hqprint"};
  const auto state = static_cast<int32_t>(blip.GetCompression());
  if (state >= 1 && state <= 4) w_.WriteAttribute(u"cstate", kStates[state - 1]);
  const int32_t index = blip.GetPictureIndex();
  // A negative picture index passes the blip's own data; otherwise null data is passed together
  // with the index.
  WriteImageReference(blip.GetContentType(), -1, true, index < 0 ? &blip.GetData() : nullptr, index);
  WriteBlipTransforms(blip.GetTransforms());
  w_.WriteEndElement();
}

// A null list writes no transforms, and null items in the list are skipped.
void TXlsxDrawingWriter::WriteBlipTransforms(const TBlipTransformList* transforms) {
  if (transforms != nullptr) {
    for (int32_t i = 0; i < transforms->GetCount(); ++i) {
      const TBlipTransform* transform = transforms->GetItem(i);
      if (transform == nullptr) continue;
      switch (transform->GetKind()) {
        case TBlipTransformType::Unknown:
          // Unknown transforms are written back as the XML kept for them.
          w_.WriteRaw(static_cast<const TUnknownBlipTransform&>(*transform).GetXml());
          break;
        case TBlipTransformType::ColorChange: {
          const auto& change = static_cast<const TColorChangeBlipTransform&>(*transform);
          w_.WriteStartElement(u"clrChange");
          // useA appears only when alpha is not used, so "0" is the only value written.
          if (!change.GetUseAlpha()) w_.WriteAttribute(u"useA", u"0");
          w_.WriteStartElement(u"clrFrom");
          WriteColor(change.GetColorFrom());
          w_.WriteEndElement();
          w_.WriteStartElement(u"clrTo");
          WriteColor(change.GetColorTo());
          w_.WriteEndElement();
          w_.WriteEndElement();
          break;
        }
        case TBlipTransformType::AlphaModFix:
          w_.WriteStartElement(u"alphaModFix");
          w_.WritePercentAttribute(u"amt", static_cast<const TAlphaModFixBlipTransform&>(*transform).GetAmount());
          w_.WriteEndElement();
          break;
        // Transform kinds not handled here are dropped from the output.
        default: break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Lines

void TXlsxDrawingWriter::WriteLine(const ILineStyle* line, bool visible, bool atOnce) {
  // The ordinary line is a:ln in the DrawingML main namespace; the hidden line in the shape
  // properties extensions reuses WriteLineElement under another name.
  WriteLineElement(line, visible, atOnce, w_.Namespaces()[TOfficeNamespace::DrawingMain], u"a", u"ln");
}

void TXlsxDrawingWriter::WriteLineElement(const ILineStyle* line, bool visible, bool atOnce,
                                          plat::UStringView namespaceUri, plat::UStringView prefix,
                                          plat::UStringView name) {
  if (line == nullptr) return;
  w_.WriteStartElementPrefixed(name, prefix, namespaceUri, !atOnce);
  // Width, cap, compound and alignment attributes are written only for a visible line. An
  // invisible one still gets its element, with a noFill child from WriteFill.
  if (visible) {
    if (line->GetWidth().GetHasValue()) w_.WriteAttributeInt(u"w", line->GetWidth().GetValue());
    if (line->GetCap().GetHasValue()) {
      const TLineCap cap = line->GetCap().GetValue();
      // Caps other than Round and Square are written as "flat".
      w_.WriteAttribute(u"cap", cap == TLineCap::Round ? u"rnd" : (cap == TLineCap::Square ? u"sq" : u"flat"));
    }
    if (line->GetCompoundType().GetHasValue()) {
      static const char16_t* const kCompound[] = {u"sng", u"dbl", u"thickThin", u"thinThick", u"tri"};
      const auto i = static_cast<int32_t>(line->GetCompoundType().GetValue());
      // Compound values outside 1..4 fall back to "sng".
      w_.WriteAttribute(u"cmpd", i >= 1 && i <= 4 ? kCompound[i] : kCompound[0]);
    }
    if (line->GetPenAlignment().GetHasValue())
      w_.WriteAttribute(u"algn", line->GetPenAlignment().GetValue() == TPenAlignment::Inset ? u"in" : u"ctr");
  }
  // The fill child must follow every attribute of the line element, which is why it sits between
  // the two visible blocks.
  WriteFill(line->GetFill().get(), visible);
  if (visible) {
    if (line->GetDashing().GetHasValue()) {
      w_.WriteStartElement(u"prstDash");
      w_.WriteAttribute(u"val", fills::DashName(line->GetDashing().GetValue()));
      w_.WriteEndElement();
    }
    if (line->GetJoin().GetHasValue()) {
      switch (line->GetJoin().GetValue()) {
        case TLineJoin::Bevel:
          w_.WriteStartElement2(u"bevel", false);
          w_.WriteEndElement();
          break;
        case TLineJoin::Miter:
          w_.WriteStartElement2(u"miter", false);
          // lim is written only for a miter join, and only when a miter limit is set.
          if (line->GetMiterLimit().GetHasValue()) w_.WritePercentAttribute(u"lim", line->GetMiterLimit().GetValue());
          w_.WriteEndElement();
          break;
        case TLineJoin::Round:
          w_.WriteStartElement2(u"round", false);
          w_.WriteEndElement();
          break;
        default: break;
      }
    }
    auto writeEnd = [this](plat::UStringView endName, const Nullable<TLineArrow>& arrow) {
      // An unset arrow end, or one of style None, writes no headEnd or tailEnd.
      if (!arrow.GetHasValue() || arrow.GetValue().Style == TArrowStyle::None) return;
      const TLineArrow a = arrow.GetValue();
      w_.WriteStartElement2(endName, false);
      w_.WriteAttribute(u"type", fills::ArrowStyleName(a.Style));
      w_.WriteAttribute(u"w", fills::ArrowSizeName(static_cast<int32_t>(a.Width)));
      w_.WriteAttribute(u"len", fills::ArrowSizeName(static_cast<int32_t>(a.Length)));
      w_.WriteEndElement();
    };
    writeEnd(u"headEnd", line->GetHeadEnd());
    writeEnd(u"tailEnd", line->GetTailEnd());
    // The line's extra kept XML is written raw, last among its children.
    for (const plat::UString& xml : TLineStyle::GetExtraXml(line)) w_.WriteRaw(xml);
  }
  w_.WriteEndElement();
}

}  // namespace dzv

// ---------------------------------------------------------------------------
// Effects

namespace dzv {

namespace xlsx_drawing_writer_fills {

// The attributes effects share, each left out at its default.
void WriteEmu(TOpenXmlWriter& w, plat::UStringView name, int64_t value) {
  // A value of 0 is left out.
  if (value != 0) w.WriteAttributeInt64(name, value);
}

// dir and fadeDir are wrapped into 0..360 by the caller.
void WriteDirection(TOpenXmlWriter& w, double wrapped) { w.WriteAngleAttributeDef(u"dir", 0, wrapped); }

// A scale of 1 is left out.
void WriteScales(TOpenXmlWriter& w, double sx, double sy) {
  if (sx != 1) w.WritePercentAttribute(u"sx", sx);
  if (sy != 1) w.WritePercentAttribute(u"sy", sy);
}

void WriteSkews(TOpenXmlWriter& w, double kx, double ky) {
  // Both skews go through WriteAngleAttributeClamped90 with a default of 0.
  w.WriteAngleAttributeClamped90(u"kx", 0, kx);
  w.WriteAngleAttributeClamped90(u"ky", 0, ky);
}

void WriteAlignmentAndRotation(TOpenXmlWriter& w, TDrawingRectAlign alignment, bool rotateWithShape) {
  // Bottom alignment is left out, and rotWithShape is written only when it is false.
  if (alignment != TDrawingRectAlign::Bottom) w.WriteAttribute(u"algn", DrawingRectAlignName(alignment));
  if (!rotateWithShape) w.WriteAttribute(u"rotWithShape", u"0");
}

}  // namespace xlsx_drawing_writer_fills

void TXlsxDrawingWriter::WriteEffectStyle(const TEffectStyle* style, bool onlyWhenSet) {
  // With onlyWhenSet false, an effectLst is always written, even an empty one for a null style.
  // With it true, the effectLst is written only when the style has effects. The kept 3-D XML
  // follows in either case.
  if (!onlyWhenSet || (style != nullptr && style->Effects))
    WriteEffects(style != nullptr ? style->Effects.get() : nullptr);
  if (style == nullptr) return;
  if (!style->Scene3DXml.empty()) w_.WriteRaw(style->Scene3DXml);
  if (!style->Shape3DXml.empty()) w_.WriteRaw(style->Shape3DXml);
}

void TXlsxDrawingWriter::WriteEffects(const IEffectProperties* effects) {
  // Effects kept as a container are written back as their raw XML in place of an effectLst.
  if (effects != nullptr && effects->IsContainer()) {
    w_.WriteRaw(effects->GetEffectContainer()->Xml);
    return;
  }
  // An effectLst is opened even when there is no list, giving an empty element.
  w_.WriteStartElement2(u"effectLst", false);
  const TEffectList* list = effects != nullptr ? effects->GetEffectList() : nullptr;
  if (list != nullptr) {
    // The children are written in a fixed order: blur, fillOverlay, glow, innerShdw, outerShdw,
    // prstShdw, reflection, softEdge.
    if (const TBlurEffect* blur = list->Blur.get()) {
      w_.WriteStartElement2(u"blur", false);
      fills::WriteEmu(w_, u"rad", blur->Radius);
      if (!blur->Grow) w_.WriteAttribute(u"grow", u"0");
      w_.WriteEndElement();
    }
    if (const TFillOverlayEffect* overlay = list->FillOverlay.get()) {
      static const char16_t* const kBlends[] = {u"over", u"mult", u"screen", u"darken", u"lighten"};
      w_.WriteStartElement2(u"fillOverlay", false);
      const auto blend = static_cast<int32_t>(overlay->Blend);
      // Blend values 0..4 map to names; any other value leaves blend out.
      if (blend >= 0 && blend <= 4) w_.WriteAttribute(u"blend", kBlends[blend]);
      // The overlay fill is always treated as visible; a null fill writes nothing inside
      // fillOverlay.
      WriteFill(overlay->Fill.get(), true);
      w_.WriteEndElement();
    }
    if (const TGlowEffect* glow = list->Glow.get()) {
      w_.WriteStartElement2(u"glow", false);
      fills::WriteEmu(w_, u"rad", glow->Radius);
      WriteColor(glow->Color);
      w_.WriteEndElement();
    }
    if (const TInnerShadowEffect* inner = list->InnerShadow.get()) {
      w_.WriteStartElement2(u"innerShdw", false);
      fills::WriteEmu(w_, u"blurRad", inner->BlurRadius);
      fills::WriteEmu(w_, u"dist", inner->Distance);
      fills::WriteDirection(w_, WrapAngle(inner->Direction));
      WriteColor(inner->Color);
      w_.WriteEndElement();
    }
    if (const TOuterShadowEffect* outer = list->OuterShadow.get()) {
      w_.WriteStartElement2(u"outerShdw", false);
      fills::WriteEmu(w_, u"blurRad", outer->BlurRadius);
      fills::WriteEmu(w_, u"dist", outer->Distance);
      fills::WriteDirection(w_, WrapAngle(outer->Direction));
      fills::WriteScales(w_, outer->ScaleX, outer->ScaleY);
      fills::WriteSkews(w_, outer->SkewX, outer->SkewY);
      fills::WriteAlignmentAndRotation(w_, outer->Alignment, outer->RotateWithShape);
      WriteColor(outer->Color);
      w_.WriteEndElement();
    }
    if (const TPresetShadowEffect* preset = list->PresetShadow.get()) {
      w_.WriteStartElement2(u"prstShdw", false);
      // Presets 0..19 map to shdw1..shdw20, so preset 0 gives "shdw1". Out-of-range presets leave
      // prst out.
      if (preset->Preset >= 0 && preset->Preset <= 19)
        w_.WriteAttribute(u"prst", u"shdw" + plat::IntToStr(preset->Preset + 1));
      fills::WriteEmu(w_, u"dist", preset->Distance);
      fills::WriteDirection(w_, WrapAngle(preset->Direction));
      WriteColor(preset->Color);
      w_.WriteEndElement();
    }
    if (const TReflectionEffect* reflection = list->Reflection.get()) {
      w_.WriteStartElement2(u"reflection", false);
      fills::WriteEmu(w_, u"blurRad", reflection->BlurRadius);
      // Each reflection attribute is compared with its own default: stA and endPos with 1, stPos
      // and endA with 0.
      if (reflection->StartAlpha != 1) w_.WritePercentAttribute(u"stA", reflection->StartAlpha);
      if (reflection->StartPosition != 0) w_.WritePercentAttribute(u"stPos", reflection->StartPosition);
      if (reflection->EndAlpha != 0) w_.WritePercentAttribute(u"endA", reflection->EndAlpha);
      if (reflection->EndPosition != 1) w_.WritePercentAttribute(u"endPos", reflection->EndPosition);
      fills::WriteEmu(w_, u"dist", reflection->Distance);
      fills::WriteDirection(w_, WrapAngle(reflection->Direction));
      w_.WriteAngleAttributeDef(u"fadeDir", 5400000, WrapAngle(reflection->FadeDirection));
      fills::WriteScales(w_, reflection->ScaleX, reflection->ScaleY);
      fills::WriteSkews(w_, reflection->SkewX, reflection->SkewY);
      fills::WriteAlignmentAndRotation(w_, reflection->Alignment, reflection->RotateWithShape);
      w_.WriteEndElement();
    }
    if (const TSoftEdgesEffect* soft = list->SoftEdges.get()) {
      w_.WriteStartElement2(u"softEdge", false);
      fills::WriteEmu(w_, u"rad", soft->Radius);
      w_.WriteEndElement();
    }
  }
  w_.WriteEndElement();
}

}  // namespace dzv

// ---------------------------------------------------------------------------
// Shape properties of the drawing object model, and hyperlinks

namespace dzv {

namespace xlsx_drawing_writer_fills {

constexpr TShapeOption kShadowFlagsOption = 0x023F;
// These are the uri values of the three a:ext elements that WriteShapePropertiesExtensions can
// write, in its order.
constexpr char16_t kShadowObscuredUri[] = u"{53640926-AAD7-44D8-BBD7-CCE9431645EC}";
constexpr char16_t kHiddenFillUri[] = u"{909E8E84-426E-40DD-AFC4-6F175D3DCCD1}";
constexpr char16_t kHiddenLineUri[] = u"{91240B29-F687-4F45-9708-019B960494DF}";

}  // namespace xlsx_drawing_writer_fills

// The spPr element and its children are written under the "a" prefix scope.
void TXlsxDrawingWriter::WriteObjectShapeProperties(const TObjectProperties& object) {
  const TXlsxPrefixScope prefix(w_, u"a");
  w_.WriteStartElement2(u"spPr", false);
  WriteShapePropertiesChildren(object);
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteShapePropertiesChildren(const TObjectProperties& object) {
  const TXlsxPrefixScope prefix(w_, u"a");
  // A fill or line that is present but not shown is written as noFill; its real style goes into
  // the extension list.
  if (object.Fill) WriteFill(object.Fill->GetFillStyle().get(), object.Fill->GetHasFill());
  if (object.Line) WriteLine(object.Line->GetLineStyle().get(), object.Line->GetHasLine(), true);
  // The effect style is passed with onlyWhenSet false, so a present style always yields an
  // effectLst.
  if (object.EffectStyle) WriteEffectStyle(object.EffectStyle.get(), false);
  // Bit 0 of the shadow flags option decides obscured; missing shape properties or options count
  // as false.
  const bool obscured = object.ShapeProperties && object.ShapeProperties->ShapeOptions &&
                        object.ShapeProperties->ShapeOptions->GetBoolBit(fills::kShadowFlagsOption, false, 0);
  WriteShapePropertiesExtensions(obscured, object.Fill.get(), object.Line.get());
}

void TXlsxDrawingWriter::WriteShapePropertiesExtensions(bool shadowObscured, const IShapeFill* fill,
                                                        const IShapeLine* line) {
  const TFillStyleRef fillStyle = fill != nullptr ? fill->GetFillStyle() : nullptr;
  const TLineStyleRef lineStyle = line != nullptr ? line->GetLineStyle() : nullptr;
  // A hidden fill needs a style, HasFill false, and a type other than NoFill. For example, a solid
  // style with HasFill false gives noFill in spPr and a solidFill inside a14:hiddenFill.
  const bool hiddenFill =
      fillStyle && !fill->GetHasFill() && fillStyle->GetFillType() != TFillStyleType::NoFill;
  const bool hiddenLine = lineStyle && !line->GetHasLine();
  // With none of the three cases present, no extLst is written.
  if (!shadowObscured && !hiddenFill && !hiddenLine) return;
  const TXlsxPrefixScope prefix(w_, u"a");
  w_.WriteStartElement(u"extLst");
  auto startExtension = [this](plat::UStringView uri) {
    w_.WriteStartElement2(u"ext", false);
    w_.WriteAttribute(u"uri", uri);
  };
  if (shadowObscured) {
    startExtension(fills::kShadowObscuredUri);
    w_.WriteStartElementPrefixed(u"shadowObscured", u"a14", kDrawing2010Namespace, false);
    w_.WriteAttribute(u"val", u"1");
    w_.WriteEndElement();
    // Two ends are needed: the first closes shadowObscured and the second closes its ext.
    w_.WriteEndElement();
  }
  if (hiddenFill) {
    startExtension(fills::kHiddenFillUri);
    w_.WriteStartElementPrefixed(u"hiddenFill", u"a14", kDrawing2010Namespace, true);
    WriteFill(fillStyle.get(), true);
    w_.WriteEndElement();
    w_.WriteEndElement();
  }
  if (hiddenLine) {
    startExtension(fills::kHiddenLineUri);
    // The hidden line is written as visible, so all its attributes appear. WriteLineElement closes
    // hiddenLine itself, leaving only the ext to close.
    WriteLineElement(lineStyle.get(), true, true, kDrawing2010Namespace, u"a14", u"hiddenLine");
    w_.WriteEndElement();
  }
  // This closes the extLst.
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteHyperlink(plat::UStringView name, const TDrawingHyperlink& hyperlink) {
  // An empty target writes nothing and uses up no relationship number.
  if (hyperlink.Target.empty()) return;
  w_.WriteStartElementPrefixed(name, u"a", u"", true);
  // One relationship number serves both the added relationship and the r:id attribute.
  const int32_t number = NextRelId();
  // Targets starting with '#' are added with mode 0 and all others with mode 1.
  const bool internal = hyperlink.Target[0] == u'#';
  w_.AddRelationship(hyperlink.Target, internal ? 0 : 1, w_.GetRelId(number),
                     w_.Namespaces()[TOfficeNamespace::RelHyperlink]);
  w_.WriteAttributePrefixed(u"r", u"id", w_.GetRelId(number), w_.Namespaces()[TOfficeNamespace::Relationships]);
  w_.WriteAttribute(u"action", hyperlink.Action);
  w_.WriteAttribute(u"tgtFrame", hyperlink.TargetFrame);
  w_.WriteAttribute(u"tooltip", hyperlink.Tooltip);
  // history is written only when false; highlightClick and endSnd only when true.
  if (!hyperlink.History) w_.WriteAttribute(u"history", u"0");
  if (hyperlink.HighlightClick) w_.WriteAttribute(u"highlightClick", u"1");
  if (hyperlink.EndSound) w_.WriteAttribute(u"endSnd", u"1");
  w_.WriteEndElement();
}

}  // namespace dzv
