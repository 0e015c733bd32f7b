/*
 * Implements the shape fill declared in ShapeFill.h, which resolves the style a shape is painted
 * with. GetFill returns the shape's own fill style when it has one. Otherwise it takes the fill
 * list or the background fill list from the workbook's theme format scheme, and GetFillFromList
 * picks the entry at the style index and puts the style colour in place of its placeholder colour.
 * Equality and hashing cover the same five fields, so equal fills hash alike.
 */
#include "engine/drawing/ShapeFill.h"

#include "engine/core/Hashing.h"
#include "engine/drawing/StyleMatrix.h"
#include "engine/drawing/Theme.h"

namespace dzv {

TShapeFillRef TShapeFill::CreateIntf(bool hasFill, TFillStyleRef fillStyle) {
  return std::make_shared<TShapeFill>(hasFill, std::move(fillStyle));
}

TShapeFillRef TShapeFill::CreateIntf2(TFillStyleRef fillStyle, bool hasFill, int32_t styleIndex,
                                      bool useBackgroundStyles, const TDrawingColor& styleColor) {
  auto f = std::make_shared<TShapeFill>(hasFill, std::move(fillStyle));
  f->styleIndex_ = styleIndex;
  f->useBackgroundStyles_ = useBackgroundStyles;
  // The colour is copied into a new shared const object, so later changes to the caller's colour
  // do not reach this fill.
  f->SetStyleColor(&styleColor);
  return f;
}

std::shared_ptr<TShapeFill> TShapeFill::Clone() const {
  auto c = std::make_shared<TShapeFill>(hasFill_, fillStyle_);
  // The style colour pointer is shared with the clone rather than copied; this works because the
  // colour is const and SetStyleColor replaces the pointer instead of changing the colour it
  // points to.
  c->styleColor_ = styleColor_;
  c->styleIndex_ = styleIndex_;
  c->useBackgroundStyles_ = useBackgroundStyles_;
  return c;
}

TFillStyleRef TShapeFill::GetFill(IDrawingWorkbook* workbook) const {
  if (fillStyle_) return fillStyle_;
  const IThemeFormatScheme* scheme = ThemeFormatScheme(workbook);
  const TFillStyleList* list = nullptr;
  // Without a theme scheme the list stays null, and GetFillFromList treats it as an empty list.
  if (scheme != nullptr) list = useBackgroundStyles_ ? scheme->GetBackgroundFillStyles() : scheme->GetFillStyles();
  return GetFillFromList(workbook, list);
}

TFillStyleRef TShapeFill::GetFillFromList(IDrawingWorkbook* /*workbook*/, const TFillStyleList* list) const {
  if (!styleColor_) return TNoFill::CreateIntf();
  // Past the list (and for an absent entry) the default style of the index
  // stands in: a background default for a background reference, as the
  // theme writer fills the background list.
  return ThemeFillStyleAt(list, styleIndex_, useBackgroundStyles_)->ReplacePlaceholderColor(*styleColor_);
}

int32_t TShapeFill::GetFillRefIdx() const {
  // For example, a filled background reference with style index 2 gives 3 + 1000 = 1003, and an
  // unfilled one gives 1000.
  const int32_t idx = hasFill_ ? styleIndex_ + 1 : 0;
  return useBackgroundStyles_ ? idx + 1000 : idx;
}

void TShapeFill::SetStyleColor(const TDrawingColor* color) {
  styleColor_ = color != nullptr ? std::make_shared<const TDrawingColor>(*color) : nullptr;
}

bool TShapeFill::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeFill*>(other);
  if (o == nullptr || hasFill_ != o->hasFill_ || styleIndex_ != o->styleIndex_ ||
      useBackgroundStyles_ != o->useBackgroundStyles_)
    return false;
  if (!ObjEqualsIntf(fillStyle_, o->fillStyle_)) return false;
  // Style colours are equal when both are absent or when both are present with equal values.
  if ((styleColor_ == nullptr) != (o->styleColor_ == nullptr)) return false;
  return styleColor_ == nullptr || *styleColor_ == *o->styleColor_;
}

int32_t TShapeFill::GetHashCode() const {
  return HashCombineInts({hasFill_ ? 1 : 0, useBackgroundStyles_ ? 1 : 0, styleIndex_,
                          fillStyle_ ? fillStyle_->GetHashCode() : 0, styleColor_ ? styleColor_->GetHashCode() : 0});
}

}  // namespace dzv
