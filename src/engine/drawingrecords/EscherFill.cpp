// The fill of a property table: the fill properties read as a shape fill
// of the drawing model (solid, pattern, picture, gradient) and written back.

#include <algorithm>
#include <cmath>

#include "engine/containers/PictureParts.h"
#include "engine/containers/Pictures.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/GraphicsFactory.h"
#include "engine/core/UIImage.h"
#include "engine/drawing/BlipTransform.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/EscherShared.h"
#include "engine/drawingrecords/XlsxShapeRecord.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

// Reading and writing share these property ids, so a fill written by SetFill is found again by
// GetFill.
constexpr int32_t kFillType = 0x0180, kFillColor = 0x0181, kFillOpacity = 0x0182, kFillBackColor = 0x0183,
                  kFillBackOpacity = 0x0184, kFillBlip = 0x0186, kFillAngle = 0x018B, kFillFocus = 0x018C,
                  kFillToLeft = 0x018D, kFillToTop = 0x018E, kFillToRight = 0x018F, kFillToBottom = 0x0190,
                  kFillShadeColors = 0x0197, kFillBools = 0x01BF;

plat::UString MimeOf(TXlsImgType type) {
  plat::UString contentType = FindImageContentType(type);
  // When the type has no known content type, the generic octet-stream type is used.
  return contentType.empty() ? plat::UString(kOctetStreamContentType) : contentType;
}

// The picture type of a whole blip record by its instance; Unknown for
// any other record.
TXlsImgType BlipRecordType(const plat::TBytes& blip) {
  // Fewer than four bytes cannot hold a record header; shifting the first 16-bit word right by
  // four drops its low four bits and leaves the instance.
  if (blip.size() < 4) return TXlsImgType::Unknown;
  switch (BytesGetUInt16(blip, 0) >> 4) {
    case 0x3D4: return TXlsImgType::Emf;
    case 0x216: return TXlsImgType::Wmf;
    case 0x46A: return TXlsImgType::Jpeg;
    case 0x6E0: return TXlsImgType::Png;
    case 0x7A8: return TXlsImgType::Bmp;
    default: return TXlsImgType::Unknown;
  }
}

// The picture of a whole blip record as a file of its own, through a
// store entry made around it.
plat::TBytes PictureOfBlipRecord(const plat::TBytes& blip, TXlsImgType type) {
  // The store entry header is zeroed except for its first byte, which holds the blip kind of the
  // type, and the whole blip record follows the header, which lets SaveGraphicToStream write out
  // the picture.
  plat::TBytes data(kBSEHeaderSize, 0);
  data[0] = BlipKindOf(static_cast<int32_t>(type)).BtWin32;
  data.insert(data.end(), blip.begin(), blip.end());
  TEscherBSERecord entry(TEscherRecordHeader::Make(2, 0, kEscherBSEId, static_cast<int64_t>(data.size())), nullptr,
                         nullptr, nullptr);
  entry.Data = std::move(data);
  entry.LoadedDataSize = entry.TotalDataSize;
  plat::TMemoryStream out;
  entry.SaveGraphicToStream(out);
  return out.Bytes();
}

// When several Alpha transforms are present the last one wins; with none, found stays false and
// the result is 1.
double AlphaOf(const TDrawingColor& color, bool& found) {
  double alpha = 1;
  found = false;
  for (const TColorTransform& t : color.GetTransform())
    if (t.ColorTransformType == TColorTransformType::Alpha) {
      alpha = t.Value;
      found = true;
    }
  return alpha;
}

}  // namespace

// The layout is three 16-bit words, the count twice and then the entry size 8, followed by one
// 8-byte entry per stop holding the Escher colour and the 16.16 fixed position, so three stops
// make 30 bytes.
plat::TBytes GradientStopsToShadeColors(const std::vector<TDrawingGradientStop>& stops, IWorkbookApi* workbook,
                                        TSystemColor defaultSystemColor) {
  const size_t n = stops.size();
  plat::TBytes out(n * 8 + 6);
  BytesSetUInt16(out, 0, static_cast<uint32_t>(n));
  BytesSetUInt16(out, 2, static_cast<uint32_t>(n));
  BytesSetUInt16(out, 4, 8);
  for (size_t i = 0; i < n; ++i) {
    const int64_t at = 6 + static_cast<int64_t>(i) * 8;
    BytesSetUInt32(out, at, TEscherOPTRecord::DrawingColorToEscher(workbook, defaultSystemColor, stops[i].Color));
    BytesSetUInt32(out, at + 4, ToFixed(stops[i].Position));
  }
  return out;
}

plat::TBytes GradientStopAlphas(const std::vector<TDrawingGradientStop>& stops) {
  plat::TBytes out;
  for (const TDrawingGradientStop& s : stops) {
    bool found = false;
    const double alpha = AlphaOf(s.Color, found);
    // One byte per stop: alpha 0.2 becomes 51, and a stop with no Alpha transform becomes fully
    // opaque 255.
    out.push_back(found ? static_cast<uint8_t>(std::nearbyint(std::clamp(alpha, 0.0, 1.0) * 255)) : 255);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Reading

TShapeFillRef TEscherOPTRecord::GetFillForXlsx(IWorkbookApi* workbook) const {
  // A fill stored by SetFill wins, and only a clone is handed out so that callers cannot change
  // the cached fill.
  if (cachedFill_) return cachedFill_->CloneIntf();
  TEscherXlsxShapeRecord* kept = KeptXlsxShapeRecord();
  const TShapeFillRef fill = kept != nullptr ? kept->GetFill(workbook) : nullptr;
  return fill ? fill->CloneIntf() : nullptr;
}

TShapeFillRef TEscherOPTRecord::GetFill(IWorkbookApi* workbook, bool filledDefault, bool force) const {
  if (cachedFill_) return cachedFill_->CloneIntf();
  // Unless force is set, a table without a fill type or fill colour property has no fill and
  // yields null; type 0 and unknown types are read as solid.
  if (!force && !HasProperty(kFillType) && !HasProperty(kFillColor)) return nullptr;
  const int32_t fillType = GetInt(kFillType, 0);
  switch (fillType) {
    case 1: {
      auto it = Options.find(kFillBlip);
      // A pattern fill whose blip property holds complex data is read as a picture and recoloured
      // with the fore and back colours; without such data it is a plain two-colour pattern.
      if (it != Options.end() && it->second.IsComplex()) return GetPictureFill(workbook, filledDefault, fillType);
      return GetPatternFill(workbook, filledDefault);
    }
    case 2: case 3: return GetPictureFill(workbook, filledDefault, fillType);
    case 4: case 5: case 6: case 7: case 8: return GetGradientFill(workbook, filledDefault, fillType);
    default: return GetSolidFill(workbook, filledDefault);
  }
}

TShapeFillRef TEscherOPTRecord::GetSolidFill(IWorkbookApi* workbook, bool filledDefault) const {
  // A missing fill colour defaults to white, and a missing opacity to fully opaque.
  const TDrawingColor c = GetColor(kFillColor, 0xFFFFFF, 0, true, workbook, GetFixed(kFillOpacity, 1));
  return TShapeFill::CreateIntf(GetFilled(filledDefault), TSolidFill::CreateIntf(c));
}

TShapeFillRef TEscherOPTRecord::GetPatternFill(IWorkbookApi* workbook, bool filledDefault) const {
  const TDrawingColor fore = GetColor(kFillColor, 0xFFFFFF, 0, true, workbook, GetFixed(kFillOpacity, 1));
  const TDrawingColor back = GetColor(kFillBackColor, 0xFFFFFF, 0, true, workbook, GetFixed(kFillBackOpacity, 1));
  return TShapeFill::CreateIntf(GetFilled(filledDefault), TPatternFill::CreateIntf(fore, back, 1));
}

TShapeFillRef TEscherOPTRecord::GetPictureFill(IWorkbookApi* workbook, bool filledDefault, int32_t fillType) const {
  TBlipRef blip;
  std::unique_ptr<TBlipTransformList> transforms = GetBlipTransforms();
  const int32_t index = GetBlipIndex();
  // A non-negative index points at a store entry, so the blip carries no bytes of its own;
  // otherwise the blip record embedded in the fill-blip property is used.
  if (index >= 0) {
    blip = TBlip::CreateIntf3(TBlipCompression::None, {}, {}, MimeOf(static_cast<TXlsImgType>(GetImageType())),
                              transforms.get(), index);
  } else {
    const plat::TBytes record = GetComplexBytes(kFillBlip);
    const TXlsImgType type = BlipRecordType(record);
    // An embedded record of an unrecognised picture type gives an unfilled fill of the no-fill
    // kind.
    if (type == TXlsImgType::Unknown) return TShapeFill::CreateIntf(false, TNoFill::CreateIntf());
    plat::TBytes picture = PictureOfBlipRecord(record, type);
    TXlsImgType pictureType = type;
    if (fillType == 1) {
      // Black is painted in the back colour and white in the fore colour.
      IColorWorkbook* colors = ColorWorkbookOf(workbook);
      const double opacity = GetFixed(kFillOpacity, 1);
      // The default 0xFFFFFFFF decodes as white; both colours take the fore opacity, and only
      // their RGB enters the remap table.
      const TUIColor back = GetColor(kFillBackColor, 0xFFFFFFFF, 0, true, workbook, opacity).ToColor(colors);
      const TUIColor fore = GetColor(kFillColor, 0xFFFFFFFF, 0, true, workbook, opacity).ToColor(colors);
      try {
        plat::TMemoryStream in;
        in.WriteBytes(picture);
        in.SetPosition(0);
        std::unique_ptr<TUIImage> image = GetGraphicsFactory().CreateImageFromStream(in);
        std::unique_ptr<TUIImageAttributes> attributes = TUIImageAttributes::Create();
        // When the factory gives no image or no attributes, the picture and its type stay
        // unchanged; when recolouring does run, the result is stored as PNG.
        if (image && attributes) {
          attributes->SetRemapTable({{TUIColor::FromRgb(0, 0, 0), back}, {TUIColor::FromRgb(255, 255, 255), fore}});
          std::unique_ptr<TUIImage> colored = image->ApplyAttributes(*attributes);
          plat::TMemoryStream out;
          colored->SaveToStream(out, TXlsImgType::Png);
          picture = out.Bytes();
          pictureType = TXlsImgType::Png;
        }
      } catch (const EDudoZovException&) {
        // A binding that cannot recolour pictures: the pattern stays as it is.
      }
    }
    blip = TBlip::CreateIntf(TBlipCompression::None, picture, {}, MimeOf(pictureType), transforms.get());
  }
  std::unique_ptr<TBlipFillMode> mode;
  // Pattern and type-2 fills are tiled from the top-left at scale 1; type 3 and any other type
  // that reaches here is stretched.
  if (fillType == 1 || fillType == 2)
    mode = std::make_unique<TBlipFillTile>(TDrawingRectAlign::TopLeft, TFlipMode::None, TDrawingCoordinate(),
                                           TDrawingCoordinate(), 1.0, 1.0);
  else
    mode = std::make_unique<TBlipFillStretch>(TDrawingRelativeRect::Empty());
  return TShapeFill::CreateIntf(GetFilled(filledDefault),
                                TBlipFill::CreateIntf(0, true, blip, std::move(mode), TOptionalRelativeRect()));
}

TShapeFillRef TEscherOPTRecord::GetGradientFill(IWorkbookApi* workbook, bool filledDefault, int32_t fillType) const {
  const double fillOpacity = GetFixed(kFillOpacity, 1);
  const double backOpacity = GetFixed(kFillBackOpacity, 1);
  const TDrawingColor fillColor = GetColor(kFillColor, 0xFFFFFF, 0, true, workbook, fillOpacity);
  const TDrawingColor backColor = GetColor(kFillBackColor, 0xFFFFFF, 0, true, workbook, backOpacity);
  // oA and oB are the end opacities used to interpolate shade colours; they are swapped together
  // with the stops.
  double oA = fillOpacity, oB = backOpacity;

  const bool path = fillType == 5 || fillType == 6;
  // Path gradients ignore the angle, and linear angles are brought into the range (-360, 360)
  // before their sign is tested.
  double angle = path ? 0 : GetFixed(kFillAngle, 0);
  while (angle >= 360) angle -= 360;
  while (angle <= -360) angle += 360;
  const int32_t focus = std::clamp(GetInt(kFillFocus, 0), -100, 100);
  // e is how far the focus lies from the edge: focus 50 and focus -50 both give 0.5, while focus
  // 100 gives 0 and focus 0 or -100 gives 1.
  double e = 1 - (focus >= 0 ? focus : focus + 100) / 100.0;
  bool s = path != (focus >= 0);
  // A focus at the far end flips the direction instead of mirroring, so e is reset to 0 and no
  // mirrored stops are built.
  if (e >= 1) {
    s = !s;
    e = 0;
  }
  // The swap flag depends on the sign of the angle as well as on the focus.
  const bool swap = angle >= 0 ? s : !s;
  if (swap) std::swap(oA, oB);

  std::vector<TDrawingGradientStop> stops;
  const plat::TBytes shades = GetComplexBytes(kFillShadeColors);
  // Data shorter than the 6-byte header counts as no shade colours.
  const int64_t n = shades.size() < 6 ? 0 : (static_cast<int64_t>(shades.size()) - 6) / 8;
  for (int64_t i = 0; i < n; ++i) {
    double opacity;
    // Stored per-stop alphas are used only when their count matches the shades; otherwise opacity
    // is spread linearly, so three shades with oA 1 and oB 0.5 get 1, 0.75 and 0.5.
    if (static_cast<int64_t>(GradientAlphas.size()) == n)
      opacity = GradientAlphas[static_cast<size_t>(i)] / 255.0;
    else if (n == 1)
      opacity = fillOpacity;  // one shade colour: nothing to interpolate
    else
      opacity = oA + (oB - oA) * static_cast<double>(i) / static_cast<double>(n - 1);
    const uint32_t value = static_cast<uint32_t>(BytesGetUInt32(shades, 6 + 8 * i));
    // The middle two bytes of the 16.16 fixed position are read and divided by 256, so 0x00008000
    // gives 0x80/256 = 0.5 and 0x00010000 gives 1.
    const double position = BytesGetUInt16(shades, 6 + 8 * i + 5) / 256.0;
    stops.push_back(TDrawingGradientStop::Create(position, EscherToDrawingColor(value, workbook, 0, true, opacity)));
  }
  // With no stop at 0, the fill colour is added in front; this also happens when there are no
  // shades, so the list is never empty at the back() call.
  if (std::none_of(stops.begin(), stops.end(), [](const auto& st) { return st.Position == 0; }))
    stops.insert(stops.begin(), TDrawingGradientStop::Create(0, fillColor));
  if (stops.back().Position != 1) stops.push_back(TDrawingGradientStop::Create(1, backColor));
  if (swap) {
    std::reverse(stops.begin(), stops.end());
    // Reversing and mirroring the positions keeps them ascending: 0, 0.3, 1 becomes 0, 0.7, 1.
    for (auto& st : stops) st.Position = 1 - st.Position;
  }
  if (e > 0 && e < 1) {
    const double x = ((focus < 0) != swap) ? e : 1 - e;
    const size_t m = stops.size();
    // The stops are mirrored about x, and index m-1 is written by both loops with the second write
    // kept; for example, A at 0 and B at 1 with x 0.5 become B at 0, A at 0.5 and B at 1.
    std::vector<TDrawingGradientStop> mirrored(2 * m - 1);
    for (size_t i = 0; i < m; ++i) {
      const size_t j = m - 1 - i;
      mirrored[i] = TDrawingGradientStop::Create((1 - stops[j].Position) * x, stops[j].Color);
    }
    for (size_t i = 0; i < m; ++i) {
      const size_t j = m - 1 - i;
      mirrored[2 * m - 2 - i] = TDrawingGradientStop::Create(x + (1 - x) * stops[j].Position, stops[j].Color);
    }
    stops = std::move(mirrored);
  }
  std::unique_ptr<TDrawingGradientDef> def;
  if (path) {
    const double left = GetFixed(kFillToLeft, 0), top = GetFixed(kFillToTop, 0);
    // The path centre rectangle takes only the left and top properties and derives its right and
    // bottom edges from them.
    def = std::make_unique<TDrawingPathGradient>(TDrawingRelativeRect::Create(left, top, 1 - left, 1 - top),
                                                 TPathShadeType::Rect);
  } else {
    // Type 7 is the scaled linear kind, and the stored angle is turned by -angle - 90, so 0
    // becomes -90.
    def = std::make_unique<TDrawingLinearGradient>(fillType == 7, -angle - 90);
  }
  return TShapeFill::CreateIntf(
      GetFilled(filledDefault),
      TGradientFill::CreateIntf(TOptionalRelativeRect(), true, TFlipMode::XY, std::move(def), std::move(stops)));
}

std::unique_ptr<TBlipTransformList> TEscherOPTRecord::GetBlipTransforms() const {
  // A transform list stored by SetBlipTransforms wins over the properties; when neither the
  // transparent colour nor an opacity below 1 is present, the result is null.
  if (blipTransforms_) return blipTransforms_->Clone();
  TBlipTransformList::TEntries entries;
  if (HasProperty(kPictureTransparent)) {
    const uint32_t v = GetUInt(kPictureTransparent, 0);
    const TDrawingColor color =
        TDrawingColor::FromRgb(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16));
    entries.push_back(std::make_unique<TColorChangeBlipTransform>(
        color, color.SetTransform({TColorTransform::Create(TColorTransformType::Alpha, 0)}), true));
  }
  const double opacity = GetFixed(kFillOpacity, 1);
  if (opacity != 1) entries.push_back(std::make_unique<TAlphaModFixBlipTransform>(opacity));
  if (entries.empty()) return nullptr;
  return TBlipTransformList::CreateFrom(std::move(entries));
}

// ---------------------------------------------------------------------------
// Writing

void TEscherOPTRecord::SetFlagWithDefault(bool flag, int32_t id, int32_t bit) {
  const uint32_t value = GetUInt(id, 0);
  // Bit + 16 marks the flag as set explicitly, and an unmarked flag counts as true; for bit 4 that
  // means mark 0x100000 and value 0x10.
  const bool current = (value & (0x10000u << bit)) != 0 ? (value & (1u << bit)) != 0 : true;
  if (current == flag) return;
  if (flag) {
    // Setting to true writes the mark and the value bit together; the false branch clears the
    // value bit and then writes the mark.
    SetBits(id, 0x10001u << bit, true, false);
  } else {
    SetBits(id, ~(1u << bit), false, true);
    SetBits(id, 0x10000u << bit, true, false);
  }
}

void TEscherOPTRecord::SetFillOpacity(const TDrawingColor& color, bool first) {
  // Only Alpha transforms are written, and each one overwrites the same property, so the last one
  // wins.
  for (const TColorTransform& t : color.GetTransform())
    if (t.ColorTransformType == TColorTransformType::Alpha)
      SetFixed(first ? kFillOpacity : kFillBackOpacity, t.Value, 1.0);
}

void TEscherOPTRecord::SetFill(IWorkbookApi* workbook, const TShapeFillRef& fill, bool filled,
                               TSystemColor defaultSystemColor) {
  // The fill is kept so that GetFill and GetFillForXlsx return it unchanged instead of rebuilding
  // it from the properties.
  cachedFill_ = fill;
  TFillStyleRef style;
  if (fill) {
    style = fill->GetFillStyle();
    // A given fill's own has-fill flag replaces the filled argument; with a null fill, only the
    // flag from the argument is written.
    filled = fill->GetHasFill();
  }
  SetFlagWithDefault(filled, kFillBools, 4);
  // Fill styles other than solid, gradient and picture write only the filled flag.
  if (const auto* solid = dynamic_cast<const ISolidFill*>(style.get())) {
    SetColor(workbook, kFillColor, solid->GetColor(), defaultSystemColor);
    SetFillOpacity(solid->GetColor(), true);
  } else if (const auto* gradient = dynamic_cast<const IGradientFill*>(style.get())) {
    SetGradientFill(*gradient, workbook, defaultSystemColor);
  } else if (const auto* picture = dynamic_cast<const IBlipFill*>(style.get())) {
    const TBlipRef blip = picture->GetBlip();
    // A picture fill whose blip is missing or has no data writes neither a blip nor its
    // transforms.
    if (blip && !blip->GetData().empty()) {
      SetBlipFill(*picture);
      SetBlipTransforms(workbook, blip->GetTransforms());
    }
  }
}

void TEscherOPTRecord::SetGradientFill(const IGradientFill& gradient, IWorkbookApi* workbook,
                                       TSystemColor defaultSystemColor) {
  // Old alphas are dropped because new ones are stored only for more than two stops, and
  // GetGradientFill would otherwise pair stale alphas with a matching shade count.
  GradientAlphas.clear();
  // Focus 100 reads back with e = 0, so GetGradientFill builds no mirrored stops.
  SetIntNoDefault(kFillFocus, 100);
  const std::vector<TDrawingGradientStop>& stops = gradient.GetStops();
  auto writeStops = [&] {
    if (stops.empty()) return;
    SetColor(workbook, kFillColor, stops.front().Color, defaultSystemColor);
    SetFillOpacity(stops.front().Color, true);
    SetColor(workbook, kFillBackColor, stops.back().Color, defaultSystemColor);
    SetFillOpacity(stops.back().Color, false);
    // With two stops the fore and back colours are enough; longer lists also need the shade-colour
    // array and per-stop alphas.
    if (stops.size() > 2) {
      const plat::TBytes shades = GradientStopsToShadeColors(stops, workbook, defaultSystemColor);
      SetComplex(kFillShadeColors, &shades);
      GradientAlphas = GradientStopAlphas(stops);
    }
  };
  const TDrawingGradientDef* def = gradient.GetGradientDef();
  if (const auto* pathDef = dynamic_cast<const TDrawingPathGradient*>(def)) {
    TDrawingRelativeRect rect;
    // The fill-to properties are written only when the path gradient carries a rectangle.
    if (TryGetValue(pathDef->GetFillToRect(), rect)) {
      SetFixed(kFillToLeft, rect.Left, 0.0);
      SetFixed(kFillToRight, rect.Left, 0.0);
      SetFixed(kFillToTop, rect.Top, 0.0);
      SetFixed(kFillToBottom, rect.Top, 0.0);
    }
    writeStops();
    SetIntNoDefault(kFillType, 5);
    return;
  }
  const auto* linear = dynamic_cast<const TDrawingLinearGradient*>(def);
  // An unknown gradient definition or a scaled linear one is written as type 7, and an unscaled
  // linear one as type 4.
  SetIntNoDefault(kFillType, linear == nullptr || linear->GetScaled() ? 7 : 4);
  writeStops();
  if (linear != nullptr)
    SetFixed(kFillAngle, std::fmod(std::fmod(90 - linear->GetAngle(), 360) + 360, 360), 0.0);
}

void TEscherOPTRecord::SetBlipFill(const IBlipFill& fill) {
  // A stretched picture is written as type 3 and any other mode as type 2, the tiled type on
  // reading.
  SetIntNoDefault(kFillType, dynamic_cast<const TBlipFillStretch*>(fill.GetFillMode()) != nullptr ? 3 : 2);
  AddBlipProperty(kFillBlip, fill.GetBlip()->GetData());
}

void TEscherOPTRecord::SetBlipTransforms(IWorkbookApi* workbook, const TBlipTransformList* list) {
  // A clone is kept for GetBlipTransforms, and a null list clears it.
  blipTransforms_ = list != nullptr ? list->Clone() : nullptr;
  if (list == nullptr) return;
  IColorWorkbook* colors = ColorWorkbookOf(workbook);
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    const TBlipTransform* t = list->GetItem(i);
    if (const auto* change = dynamic_cast<const TColorChangeBlipTransform*>(t)) {
      const TUIColor from = change->GetColorFrom().ToColor(colors);
      const TUIColor to = change->GetColorTo().ToColor(colors);
      // Only a change from an opaque colour to the same RGB at zero alpha maps to the
      // transparent-colour property, packed with red in the low byte.
      if (from.GetA() == 255 && to.GetA() == 0 && from.GetR() == to.GetR() && from.GetG() == to.GetG() &&
          from.GetB() == to.GetB())
        SetIntNoDefault(kPictureTransparent, static_cast<int32_t>(from.GetR() | (from.GetG() << 8) |
                                                                  (from.GetB() << 16)));
    } else if (const auto* alpha = dynamic_cast<const TAlphaModFixBlipTransform*>(t)) {
      // An alpha modification multiplies the stored fill opacity, so 0.8 and an amount of 0.5 give
      // 0.4.
      SetFixed(kFillOpacity, GetFixed(kFillOpacity, 1) * alpha->GetAmount(), 1.0);
    }
  }
}

}  // namespace dzv
