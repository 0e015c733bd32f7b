// The line of a property table read as a shape line of the drawing model
// and written back; the whole table as an option list; the DrawingML
// objects kept for shapes that come from or go to xlsx files (fill, line,
// geometry, style references, effects) and the conversion of arrow adjust
// values between the two files' conventions.

#include <algorithm>
#include <cmath>

#include "engine/biff8/RowColSize.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/ShapeFormula.h"
#include "engine/drawing/ThemeStyles.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/EscherShared.h"
#include "engine/drawingrecords/XlsxShapeRecord.h"
#include "engine/drawingrecords/ShapePresets.h"
#include "engine/drawingrecords/ShapeRecords.h"

namespace dzv {

namespace {

// Property ids of the shape property table that this file reads and writes; kAdjustValue and
// kAdjust2Value swap roles for shape type 70 (see HeadAdjustOf).
constexpr int32_t kLineColor = 0x01C0, kLineWidth = 0x01CB, kLineMiterLimit = 0x01CC, kLineStyle = 0x01CD,
                  kLineDashing = 0x01CE, kLineStartArrowhead = 0x01D0, kLineEndArrowhead = 0x01D1,
                  kLineStartArrowWidth = 0x01D2, kLineStartArrowLength = 0x01D3, kLineEndArrowWidth = 0x01D4,
                  kLineEndArrowLength = 0x01D5, kLineJoinStyle = 0x01D6, kLineEndCapStyle = 0x01D7,
                  kLineBools = 0x01FF, kShadowColor = 0x0201, kShadowHighlight = 0x0202, kShadowOpacity = 0x0204,
                  kAdjustValue = 0x0147, kAdjust2Value = 0x0148;
// Used as the width read under force when none is stored and as the width written for an empty
// one, so reading and writing agree on it.
constexpr int32_t kDefaultLineWidth = 9525;

// A value of an enumeration numbered 0 .. last as the files number it; any
// other value is the default.
template <typename E>
E EnumOf(int32_t value, int32_t last, E defaultValue) {
  // For example, EnumOf(7, 5, TArrowStyle::None) and EnumOf(-1, 5, TArrowStyle::None) both give
  // None, while 3 is cast straight through.
  return value >= 0 && value <= last ? static_cast<E>(value) : defaultValue;
}

// The held value, or defaultValue when the Nullable is empty.
template <typename T>
T ValueOr(const Nullable<T>& value, T defaultValue) {
  return value.GetHasValue() ? value.GetValue() : defaultValue;
}

// Builds one arrow end from three stored ints; a style above 5 falls back to None, and a length or
// width above 2 falls back to Medium.
TLineArrow ArrowOf(int32_t kind, int32_t length, int32_t width) {
  return TLineArrow::Create(EnumOf(kind, 5, TArrowStyle::None), EnumOf(length, 2, TArrowLen::Medium),
                            EnumOf(width, 2, TArrowWidth::Medium));
}

// Types 67, 68 and 70 take the arrow length from the anchor's height; all other types take it from
// the width (see GetArrowMeasures).
bool IsVerticalArrow(int32_t shapeType) { return shapeType == 67 || shapeType == 68 || shapeType == 70; }
// For these types the stored head position is used as it is; for every other type it is mirrored
// as 21600 minus it.
bool ArrowHeadAtStart(int32_t shapeType) {
  return shapeType == 66 || shapeType == 68 || shapeType == 69 || shapeType == 70;
}
// Type 70 swaps the two adjust ids, so its head is kAdjust2Value and its shaft is kAdjustValue.
int32_t HeadAdjustOf(int32_t shapeType) { return shapeType == 70 ? kAdjust2Value : kAdjustValue; }
int32_t ShaftAdjustOf(int32_t shapeType) { return shapeType == 70 ? kAdjustValue : kAdjust2Value; }

// Truncates toward zero and clamps to the int32 range; NaN and infinities give 0, 3e10 gives
// 2147483647, and -2.7 gives -2.
int32_t TruncToInt(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines

TShapeLineRef TEscherOPTRecord::GetLine(IWorkbookApi* workbook, bool hasLine, bool force, int32_t shadowSelector,
                                        bool useShadowColor, bool lineDefault) const {
  // A line kept from an xlsx shape wins over the table; it is cloned so that callers cannot change
  // the kept one.
  if (line_) return line_->CloneIntf();
  if (!force && !HasProperty(kLineColor)) return nullptr;
  const uint32_t c = GetUInt(kLineColor, 0);
  // Bit 0x0008 of the line booleans is the on flag, the same bit 3 that SetLine writes;
  // lineDefault applies when that bit is not stored.
  const bool on = GetBool(kLineBools, 0x0008, lineDefault);
  // hasLine yields a line object even when the line is switched off; without it, an off line gives
  // null.
  if (!hasLine && !on) return nullptr;
  Nullable<int32_t> width;
  // The width stays empty unless forced or stored, so the style can tell a missing width apart
  // from 9525.
  if (force || HasProperty(kLineWidth)) width = GetInt(kLineWidth, kDefaultLineWidth);
  TDrawingColor color = EscherToDrawingColor(c, workbook, 0, false, 1);
  if (!hasLine && color == TDrawingColor::Transparent()) return nullptr;
  // The shadow color replaces the line color: a selector above 1 reads kShadowHighlight, otherwise
  // kShadowColor (default 0x808080), with shadow opacity defaulting to 1. A transparent result
  // drops the line even when hasLine is set.
  if (useShadowColor) {
    color = EscherToDrawingColor(GetUInt(shadowSelector > 1 ? kShadowHighlight : kShadowColor, 0x808080), workbook,
                                 0, true, GetFixed(kShadowOpacity, 1));
    if (color == TDrawingColor::Transparent()) return nullptr;
  }
  Nullable<double> miter;
  // -1 marks a missing miter limit and leaves miter empty.
  if (const double m = GetFixed(kLineMiterLimit, -1); m != -1) miter = m;
  // Inset alignment needs bit 0x0040 set and bit 0x0020 either set or not stored; every other
  // combination centers the pen.
  const bool inset = GetBool(kLineBools, 0x0040, false) && GetBool(kLineBools, 0x0020, true);
  // Unstored values take the defaults passed to GetInt; stored values out of range fall back to
  // Flat, Single, Solid and Miter.
  TLineStyleRef style = TLineStyle::CreateIntf(
      TSolidFill::CreateIntf(color), width, inset ? TPenAlignment::Inset : TPenAlignment::Center,
      EnumOf(GetInt(kLineEndCapStyle, 2), 2, TLineCap::Flat),
      EnumOf(GetInt(kLineStyle, 0), 4, TCompoundLineType::Single),
      EnumOf(GetInt(kLineDashing, 0), 10, TLineDashing::Solid), EnumOf(GetInt(kLineJoinStyle, 1), 2, TLineJoin::Miter),
      miter,
      ArrowOf(GetInt(kLineStartArrowhead, 0), GetInt(kLineStartArrowLength, 1), GetInt(kLineStartArrowWidth, 1)),
      ArrowOf(GetInt(kLineEndArrowhead, 0), GetInt(kLineEndArrowLength, 1), GetInt(kLineEndArrowWidth, 1)));
  return TShapeLine::CreateIntf(on, std::move(style));
}

void TEscherOPTRecord::SetLine(IWorkbookApi* workbook, const TShapeLineRef& line, TSystemColor defaultSystemColor) {
  // The line is kept as a clone, which GetLine and GetLineForXlsx hand out later; a null line
  // clears the kept one.
  line_ = line ? line->CloneIntf() : nullptr;
  const TLineStyleRef style = line ? line->GetLineStyle() : nullptr;
  const TFillStyleRef fill = style ? style->GetFill() : nullptr;
  // Only a solid fill writes the line color; with any other fill the stored color is left as it
  // was.
  if (const auto* solid = dynamic_cast<const ISolidFill*>(fill.get()))
    SetColor(workbook, kLineColor, solid->GetColor(), defaultSystemColor);
  // The flag is off for a null line, for a line marked off, and for a line with no fill.
  const bool on = line && line->GetHasLine() && dynamic_cast<const INoFill*>(fill.get()) == nullptr;
  SetFlagWithDefault(on, kLineBools, 3);
  // Without a style, only the color and the on flag are written.
  if (!line || !style) return;
  // An empty width, dashing or arrow end is written as 9525, Solid or TLineArrow::Default(), which
  // are the same defaults GetLine reads back.
  SetInt(kLineWidth, ValueOr(style->GetWidth(), kDefaultLineWidth), kDefaultLineWidth);
  SetInt(kLineDashing, static_cast<int32_t>(ValueOr(style->GetDashing(), TLineDashing::Solid)), 0);
  const TLineArrow head = ValueOr(style->GetHeadEnd(), TLineArrow::Default());
  SetInt(kLineStartArrowhead, static_cast<int32_t>(head.Style), 0);
  SetInt(kLineStartArrowLength, static_cast<int32_t>(head.Length), 1);
  SetInt(kLineStartArrowWidth, static_cast<int32_t>(head.Width), 1);
  const TLineArrow tail = ValueOr(style->GetTailEnd(), TLineArrow::Default());
  SetInt(kLineEndArrowhead, static_cast<int32_t>(tail.Style), 0);
  SetInt(kLineEndArrowLength, static_cast<int32_t>(tail.Length), 1);
  SetInt(kLineEndArrowWidth, static_cast<int32_t>(tail.Width), 1);
}

TShapeLineRef TEscherOPTRecord::GetLineForXlsx(IWorkbookApi* workbook) const {
  // Unlike GetLine, this returns the kept line itself rather than a clone; without one it asks the
  // kept xlsx shape record, and gives null if there is none.
  if (line_) return line_;
  TEscherXlsxShapeRecord* kept = KeptXlsxShapeRecord();
  return kept != nullptr ? kept->GetLine(workbook) : nullptr;
}

// ---------------------------------------------------------------------------
// The option list

TShapeOptionListRef TEscherOPTRecord::GetShapeOptions() const {
  const int64_t imageIndex = GetImageIndex();  // renumbers the drawing's pictures first
  TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  // Gradient alphas go along as extra data only when there are some.
  if (!GradientAlphas.empty()) list->SetExtraData(&GradientAlphas);
  for (const auto& [id, v] : Options) {
    switch (v.Kind) {
      // Every picture entry gets the single image index computed above.
      case TEscherValueKind::BSE: list->SetValue(id, TShapeOptionValue::FromPictureIndex(true, imageIndex)); break;
      case TEscherValueKind::EmptyBlip: list->SetValue(id, TShapeOptionValue::FromNumber(0)); break;
      case TEscherValueKind::ComplexData:
        list->SetValue(id, TShapeOptionValue::FromBytes(v.Data, false));
        // The hyperlink option also carries the click hyperlink of the kept text, or an empty
        // hyperlink when no text is kept.
        if (id == kHyperlink) list->SetHyperlink(keptText_ ? keptText_->Click : TDrawingHyperlink());
        break;
      case TEscherValueKind::Number:
        // The transparent picture color comes from GetTransparentColor, not from the stored value.
        list->SetValue(id, TShapeOptionValue::FromNumber(id == kPictureTransparent ? GetTransparentColor()
                                                                                     : static_cast<int64_t>(v.Value)));
        break;
      case TEscherValueKind::Empty: break;
    }
  }
  return list;
}

// ---------------------------------------------------------------------------
// Kept DrawingML objects

void TEscherOPTRecord::SetXlsxShape(int32_t shapeType, const TShapeFillRef& fill, const TChildAnchor& childAnchor,
                                    const IShapeOptionList* options, const TShapeEffectsRef& effectRef,
                                    const TShapeFontRef& fontRef, const TShapeGeomRef& geometry,
                                    const TShapeLineRef& line) {
  const int32_t entryType = GetShapeType();
  // The stored shape type is replaced only by xlsx types from 1000 to 4094, and never when the
  // stored type is 75.
  if (shapeType >= 1000 && shapeType <= 4094 && entryType != 75) SetShapeType(shapeType);
  xlsxShapeType_ = shapeType;
  cachedFill_ = fill;
  line_ = line;
  // When the xlsx type equals the stored type and that type is 0, 75 or 4095, geometry and options
  // are not taken; fill, line, font, effects and anchor are kept in every case.
  const bool noPrimitive = shapeType == entryType && (entryType == 0 || entryType == 75 || entryType == 4095);
  if (!noPrimitive) {
    geometry_ = geometry;
    if (options != nullptr) {
      for (TShapeOption id : options->GetKeys()) {
        // Each option is copied with the setter of its declared type.
        switch (ShapeOptionTypeOf(id)) {
          case TShapeOptionType::FixedPoint: SetFixed(id, options->GetFixed(id, 0), std::nullopt); break;
          case TShapeOptionType::SignedInteger: SetInt(id, options->GetInt(id, 0), std::nullopt); break;
          case TShapeOptionType::UnsignedInteger: SetUInt(id, options->GetCardinal(id, 0), std::nullopt); break;
          case TShapeOptionType::String: SetString(id, options->GetString(id, {})); break;
          default: break;  // Boolean groups, arrays, pictures and hyperlinks stay behind
        }
      }
    }
  }
  fontRef_ = fontRef;
  effectRef_ = effectRef;
  xlsxChildAnchor_ = childAnchor;
}

TShapeGeomRef TEscherOPTRecord::GetShapeGeom() const {
  if (!geometry_) return nullptr;
  // Unnamed geometry is instantiated from itself; a name with no preset entry also falls back to
  // that.
  if (geometry_->GetName().empty()) return geometry_->Instantiate();
  const TShapeGeomRef* preset = TShapePresets::ShapeList().Find(geometry_->GetName());
  if (preset == nullptr || !*preset) return geometry_->Instantiate();
  // A named preset is rebuilt using the kept adjust list.
  return (*preset)->InstantiateWith(geometry_->GetAvList());
}

TShapeGeomRef TEscherOPTRecord::GetGeometryForXlsx(IWorkbookApi* workbook) const {
  // Kept geometry is returned uncloned. Otherwise a preset geometry is rebuilt from the shape
  // type, trying the stored type first and the xlsx type second.
  if (geometry_) return geometry_;
  plat::UString name = ShapeTypeToPresetName(GetShapeType());
  if (name.empty()) name = ShapeTypeToPresetName(xlsxShapeType_);
  if (name.empty()) return nullptr;
  TShapeGeomRef result = TShapeGeom::CreateIntf(name);
  const TShapeGeomRef* preset = TShapePresets::ShapeList().Find(name);
  // A name with no preset gives a geometry that carries only the name and no adjusts.
  if (preset == nullptr || !*preset) return result;
  const TShapePass pass = NewShapePass();
  for (const TShapeGuideRef& guide : (*preset)->GetAvList()) {
    int32_t id = 0;
    // Guides with no matching property id are skipped.
    if (!guide || !TShapePresets::AdjustPropertyId(guide->GetName(), id)) continue;
    // A stored property wins. Otherwise the preset guide's default is multiplied by 0.216 (21600 /
    // 100000) and truncated, and either value is then converted through GetXlsxAdjustValue.
    const int64_t value =
        HasProperty(id) ? GetInt(id, 0) : TruncToInt(guide->GetValue(0, TDrawingRelativeRect(), pass) * 0.216);
    result->GetAvList().Add(TShapeGuide::Create(
        guide->GetName(),
        TShapeVal::Create(static_cast<double>(GetXlsxAdjustValue(workbook, id, guide->GetName(), value)))));
  }
  return result;
}

TShapeFontRef TEscherOPTRecord::GetFontRef(IWorkbookApi* workbook) const {
  // A kept font reference wins; otherwise it comes from the kept xlsx shape record, if any.
  if (fontRef_) return fontRef_;
  TEscherXlsxShapeRecord* kept = KeptXlsxShapeRecord();
  return kept != nullptr ? kept->GetShapeExtra(workbook) : nullptr;
}

TShapeEffectsRef TEscherOPTRecord::GetEffectRef(IWorkbookApi* workbook) const {
  // A kept effect reference wins; otherwise it comes from the kept xlsx shape record, if any.
  if (effectRef_) return effectRef_;
  TEscherXlsxShapeRecord* kept = KeptXlsxShapeRecord();
  return kept != nullptr ? kept->GetObjectExtra(workbook) : nullptr;
}

void TEscherOPTRecord::SetEffectStyle(const TEffectStyle* style) {
  // Null clears the effect style; otherwise a clone is kept.
  effectStyle_ = style != nullptr ? style->Clone() : nullptr;
}

void TEscherOPTRecord::CopyKeptObjects(TEscherOPTRecord& to) const {
  // Each kept object is cloned, so changing the target's kept line, geometry, font, effects,
  // effect style or text leaves this record's own objects unchanged.
  to.line_ = line_ ? line_->CloneIntf() : nullptr;
  to.geometry_ = geometry_ ? geometry_->Instantiate() : nullptr;
  to.fontRef_ = fontRef_ ? fontRef_->Clone() : nullptr;
  to.effectRef_ = effectRef_ ? effectRef_->CloneIntf() : nullptr;
  to.xlsxShapeType_ = xlsxShapeType_;
  to.effectStyle_ = effectStyle_ ? effectStyle_->Clone() : nullptr;
  to.xlsxChildAnchor_ = xlsxChildAnchor_;
  to.keptText_ = keptText_ ? std::make_unique<TKeptText>(TKeptText{keptText_->TxPr.Clone(), keptText_->Click,
                                                                      keptText_->Hover})
                           : nullptr;
  to.xlsxShapeText_ = xlsxShapeText_;
}

// ---------------------------------------------------------------------------
// Arrow adjusts

bool TEscherOPTRecord::IsArrowShapeType(int32_t shapeType) {
  switch (shapeType) {
    case 13: case 14: case 66: case 67: case 68: case 69: case 70: case 93: case 94: case 1021: return true;
    default: return false;
  }
}

// The arrow conversion needs kept geometry; without it, GetXlsxAdjustValue uses the generic preset
// conversion.
bool TEscherOPTRecord::HasArrowAdjusts() const { return geometry_ != nullptr && IsArrowShapeType(GetShapeType()); }

TArrowMeasures TEscherOPTRecord::GetArrowMeasures(IRowColSize* sizes) const {
  const TEscherSpContainerRecord* c = ShapeContainer();
  const auto* anchor = c != nullptr ? dynamic_cast<const TEscherImageAnchorRecord*>(c->ClientAnchor) : nullptr;
  // Without an image anchor or sizes, both measures stay 0, and the conversions below then give 0.
  if (anchor == nullptr || sizes == nullptr) return {};
  const TUISize size = anchor->GetAnchor().CalcImageSizePoints(*sizes);
  TArrowMeasures m;
  m.Length = IsVerticalArrow(GetShapeType()) ? size.Height : size.Width;
  // Side is the smaller of the two sizes, in points.
  m.Side = std::min(size.Height, size.Width);
  return m;
}

void TEscherOPTRecord::ConvertArrowAdjusts(const TArrowMeasures& m, int32_t& headId, int32_t& head, int32_t& shaftId,
                                           int32_t& shaft) const {
  const int32_t shapeType = GetShapeType();
  headId = HeadAdjustOf(shapeType);
  shaftId = ShaftAdjustOf(shapeType);
  // For example, a=10800 with Length 200 and Side 100 gives d=5400, which is the head at the start
  // and 16200 otherwise; d is clamped to 0..21600.
  const int32_t a = GetInt(kAdjust2Value, 10800);
  if (m.Length != 0) {
    const double d = std::min(std::max(0.0, a / m.Length * m.Side), 21600.0);
    head = ArrowHeadAtStart(shapeType) ? TruncToInt(d) : 21600 - TruncToInt(d);
  } else {
    head = 0;
  }
  // For example, kAdjustValue 5400 gives shaft 8100; integer division truncates an odd value.
  shaft = 10800 - GetInt(kAdjustValue, 0) / 2;
}

int64_t TEscherOPTRecord::ArrowHeadToXlsx(const TArrowMeasures& m, int32_t a) const {
  // Zero measures give 0 instead of dividing by zero.
  if (m.Length == 0 || m.Side == 0) return 0;
  const double value = ArrowHeadAtStart(GetShapeType()) ? a : 21600.0 - a;
  // For example, a=5400 with the head at the start, Length 200 and Side 100 gives
  // 5400/21600*100000*2 = 50000; mirrored, 16200 gives 150000.
  return TruncToInt(value / 21600 * 100000 * m.Length / m.Side);
}

int64_t TEscherOPTRecord::GetXlsxAdjustValue(IWorkbookApi* workbook, int32_t propertyId, const plat::UString&,
                                             int64_t value) const {
  if (HasArrowAdjusts()) {
    const int32_t shapeType = GetShapeType();
    // The shaft id is answered from kAdjustValue through ArrowHeadToXlsx, using the anchor's size
    // in points as measured by the workbook's row and column sizes.
    if (propertyId == ShaftAdjustOf(shapeType)) {
      IRowColSize* sizes = workbook != nullptr ? workbook->GetRowColSize() : nullptr;
      return ArrowHeadToXlsx(GetArrowMeasures(sizes), GetInt(kAdjustValue, 0));
    }
    // (10800 - kAdjust2Value) / 10800 * 100000; for example, the default 5400 gives 50000.
    if (propertyId == HeadAdjustOf(shapeType))
      return TruncToInt((10800.0 - GetInt(kAdjust2Value, 5400)) / 10800 * 100000);
  }
  // Non-arrow shapes, and arrows without kept geometry, use the generic preset conversion.
  return TShapePresets::AdjustFromEscher(value);
}

IRowColSize* TEscherOPTRecord::SheetSizesForSave(std::shared_ptr<IRowColSize>& own) const {
  const auto* sheet = DwgCache != nullptr ? dynamic_cast<const TSheetAnchorSizes*>(DwgCache->Sheet) : nullptr;
  // Only a drawing whose cache holds sheet anchor sizes can be measured.
  if (sheet == nullptr) return nullptr;
  // Measured at zoom 100; the measuring only reads the sheet (and keeps the
  // default font's width in the workbook's cache).
  own = RowColSize::Create(100, const_cast<TSheet&>(sheet->Sheet()), 1, 1);
  // own holds the measurer, so the returned pointer stays valid only while the caller keeps own.
  return own.get();
}

}  // namespace dzv
