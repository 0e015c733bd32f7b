/*
 * Holds the members of a group and the per-shape record, with deep copying, 1-based child access,
 * fallbacks from a group to its first member, and extraction of fill pictures. CloneIntf starts
 * from the protected field-by-field Clone, then replaces each shared part with its own copy,
 * recursing through Children via CloneDeep. GetEffectiveOptions feeds GetAltText. GetFillImage
 * reads the fill picture option: it hands a picture record's bytes to BlipToImageStream, which
 * classifies the record and asks the workbook for its image data, and it looks up a numeric
 * picture index in the workbook's picture store under the nested path.
 */
#include "engine/drawing/ShapeProperties.h"

#include "engine/core/MicroCollections.h"
#include "engine/drawing/DrawingWorkbook.h"

namespace dzv {

// ---------------------------------------------------------------------------
// TShapePropertiesList

int32_t TShapePropertiesList::Add(TShapePropertiesRef properties) {
  items_.push_back(std::move(properties));
  // The index is the count after the push minus one, so the first Add returns 0.
  return GetCount() - 1;
}

void TShapePropertiesList::Insert(int32_t index, TShapePropertiesRef properties) {
  // An index equal to the count appends at the end; any other index outside 0..count raises before
  // the vector changes.
  if (index < 0 || index > GetCount()) RaiseIndexOutOfBounds();
  items_.insert(items_.begin() + index, std::move(properties));
}

const TShapePropertiesRef& TShapePropertiesList::GetItem(int32_t index) const {
  if (index < 0 || index >= GetCount()) RaiseIndexOutOfBounds();
  return items_[static_cast<size_t>(index)];
}

int32_t TShapePropertiesList::BinarySearch(const TShapeProperties* properties,
                                           const TShapePropertiesComparer& comparer) const {
  // Without a comparer, pointers are ordered by std::less, which gives a total order even for
  // unrelated objects, so the list must then be sorted by address.
  auto compare = [&](const TShapeProperties* a) -> int32_t {
    if (comparer) return comparer(a, properties);
    const std::less<const TShapeProperties*> less;
    return less(a, properties) ? -1 : (less(properties, a) ? 1 : 0);
  };
  int32_t lo = 0;
  int32_t hi = GetCount() - 1;
  bool found = false;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = compare(items_[static_cast<size_t>(mid)].get());
    if (c < 0) {
      lo = mid + 1;
    } else {
      // A match keeps the search moving left, so lo ends at the first equal item. Searching B in
      // [A, B, B, C] returns 1; a missing item whose insertion point is 2 returns ~2, that is -3.
      if (c == 0) found = true;
      hi = mid - 1;
    }
  }
  return found ? lo : ~lo;
}

TShapePropertiesList TShapePropertiesList::CloneDeep() const {
  TShapePropertiesList list;
  list.items_.reserve(items_.size());
  // Null members stay null in the copy.
  for (const TShapePropertiesRef& item : items_) list.items_.push_back(item ? item->CloneIntf() : nullptr);
  return list;
}

// ---------------------------------------------------------------------------
// TShapeProperties

TShapePropertiesRef TShapeProperties::CloneIntf() const {
  TShapePropertiesRef c = Clone();
  // Clone left every part shared with this object, so each is replaced by its own copy here; the
  // anchor is copied only when it is set.
  if (!c->ClientAnchor.IsNull()) c->ClientAnchor = ClientAnchor.Copy();
  c->Children = Children.CloneDeep();
  if (ShapeOptions) c->ShapeOptions = ShapeOptions->Clone();
  if (ShapeGeom) c->ShapeGeom = ShapeGeom->Instantiate();
  if (ShapeFill) c->ShapeFill = ShapeFill->CloneIntf();
  if (ShapeLine) c->ShapeLine = ShapeLine->CloneIntf();
  if (ShapeFont) c->ShapeFont = ShapeFont->Clone();
  return c;
}

// Callers count from 1 and the list from 0, so GetChild(1) is the first member.
const TShapePropertiesRef& TShapeProperties::GetChild(int32_t index) const { return Children.GetItem(index - 1); }

TRichString TShapeProperties::GetRichText(IDrawingWorkbook* workbook) const {
  if (Text.IsEmpty()) return TRichString();
  return Text.ToRichString(workbook, ShapeFont.get());
}

TShapeOptionListRef TShapeProperties::GetEffectiveOptions() const {
  // A shape with its own anchor or with no members answers for itself. Otherwise the first member
  // answers, recursively through nested groups, and a null first member yields null.
  if (!ClientAnchor.IsNull() || GetChildCount() == 0) return ShapeOptions;
  const TShapePropertiesRef& first = Children.GetItem(0);
  return first ? first->GetEffectiveOptions() : nullptr;
}

TClientAnchor TShapeProperties::GetEffectiveAnchor() const {
  // Only a group with no anchor and at least two members borrows an anchor, and only from a first
  // member whose ShapeType is 0.
  if (ClientAnchor.IsNull() && GetChildCount() > 1) {
    const TShapePropertiesRef& first = Children.GetItem(0);
    if (first && first->ShapeType == 0) return first->ClientAnchor;
  }
  return ClientAnchor;
}

plat::UString TShapeProperties::GetAltText() const {
  const TShapeOptionListRef options = GetEffectiveOptions();
  if (!options) return {};
  plat::UString text = options->GetString(897, {});  // wzDescription
  if (!text.empty()) return text;
  text = options->GetString(192, {});  // gtextUNICODE
  if (!text.empty()) return text;
  // ShapeName is the last fallback, returned when option 193 is absent.
  return options->GetString(193, ShapeName);  // gtextRTF
}

plat::UString TShapeProperties::GetNestedPath() const {
  if (ObjectPath.empty() || ObjectPath[0] != u'\\') return {};
  // For "\8\2\5" the second backslash is at index 2, so the result is "2\5". A path with no second
  // backslash, such as "\8", gives empty.
  const size_t second = ObjectPath.find(u'\\', 1);
  return second == plat::UString::npos ? plat::UString() : ObjectPath.substr(second + 1);
}

plat::UString TShapeProperties::GetShapeIdKey() const { return u"|" + plat::IntToStr(ShapeId); }

plat::TBytes TShapeProperties::GetFillImage(IDrawingWorkbook* workbook, double& width, double& height) const {
  // The sizes are zeroed first so that every empty return also reports no size.
  width = 0;
  height = 0;
  if (!ShapeOptions) return {};
  constexpr TShapeOption kFillBlip = 390, kFillWidth = 393, kFillHeight = 394;
  const TShapeOptionValue blip = ShapeOptions->GetValue(kFillBlip);
  plat::TBytes image;
  if (blip.IsByteArray() || blip.IsImageByteArray()) {
    // Kind 8 means the record is not a known picture kind, and the shape then has no fill image.
    if (BlipToImageStream(workbook, blip.GetBytes(), image) == 8) return {};
  } else if (blip.IsNumber() && blip.Number > 0 && workbook != nullptr) {
    image = PictureOf(*workbook, static_cast<int32_t>(blip.Number), GetNestedPath());
  }
  if (image.empty()) return {};
  // 12700 EMU make one point, so a fillWidth of 1270000 gives 100. An absent size gives 0.
  width = ShapeOptions->GetNumber(kFillWidth, 0) / 12700.0;
  height = ShapeOptions->GetNumber(kFillHeight, 0) / 12700.0;
  return image;
}

int32_t BlipToImageStream(IDrawingWorkbook* workbook, const plat::TBytes& blip, plat::TBytes& image) {
  image.clear();
  // Fewer than 4 bytes cannot hold a record header.
  if (blip.size() < 4) return 8;
  int32_t kind = 8;
  // The first two bytes, read little-endian and shifted right by 4, give the record instance.
  // Bytes 0x60 0x21 give 0x2160, instance 0x216 and kind 1.
  switch ((blip[0] | (blip[1] << 8)) >> 4) {
    case 0x216: kind = 1; break;
    case 0x3D4: kind = 0; break;
    case 0x46A: kind = 2; break;
    case 0x6E0: kind = 3; break;
    case 0x7A8: kind = 4; break;
    default: return 8;
  }
  // Without a workbook the kind is still returned, but the image stays empty.
  if (workbook != nullptr) image = workbook->GetBlipImageData(blip, kind);
  return kind;
}

}  // namespace dzv
