/*
 * Implements the shape outline: factories, cloning, equality and hashing, and the lookup of each
 * stroke property. A property is taken from the shape's own line style first, then from the
 * theme's line style at styleIndex_, then from a fixed default. The theme list is reached through
 * the workbook's format scheme, and Resolve walks this chain for any Nullable getter of
 * ILineStyle.
 */
#include "engine/drawing/ShapeLine.h"

#include "engine/core/Hashing.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/StyleMatrix.h"
#include "engine/drawing/Theme.h"

namespace dzv {

// The line gets no style colour and index 0, so GetLnRefIdx gives 1 when hasLine is true.
TShapeLineRef TShapeLine::CreateIntf(bool hasLine, TLineStyleRef lineStyle) {
  return std::make_shared<TShapeLine>(hasLine, std::move(lineStyle), std::nullopt, 0);
}

TShapeLineRef TShapeLine::CreateIntfFull(bool hasLine, TLineStyleRef lineStyle,
                                         std::optional<TDrawingColor> styleColor, int32_t styleIndex) {
  return std::make_shared<TShapeLine>(hasLine, std::move(lineStyle), std::move(styleColor), styleIndex);
}

TShapeLineRef TShapeLine::CreateDefaultIntf() {
  return CreateIntf(true, TLineStyle::CreateIntfFill(TSolidFill::CreateIntf(TDrawingColor::FromRgb(0, 0, 0))));
}

// The line style is cloned, so changing the clone's style leaves this line's style unchanged. A
// missing style stays missing.
TShapeLineRef TShapeLine::CloneIntf() const {
  return std::make_shared<TShapeLine>(hasLine_, lineStyle_ ? lineStyle_->CloneIntf() : nullptr, styleColor_,
                                      styleIndex_);
}

// The dynamic_cast makes a line of any other class, or null, unequal.
bool TShapeLine::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeLine*>(other);
  if (o == nullptr || hasLine_ != o->hasLine_ || styleIndex_ != o->styleIndex_) return false;
  if (!ObjEqualsIntf(lineStyle_, o->lineStyle_)) return false;
  return styleColor_ == o->styleColor_;
}

// The hash uses the same four fields that Equals compares. An absent style or colour contributes
// 0.
int32_t TShapeLine::GetHashCode() const {
  return HashCombineInts({hasLine_ ? 1 : 0, styleIndex_, lineStyle_ ? lineStyle_->GetHashCode() : 0,
                          styleColor_ ? styleColor_->GetHashCode() : 0});
}

namespace {

// Gives null when the workbook's theme has no format scheme.
const TLineStyleList* ThemeLineStyles(IDrawingWorkbook* workbook) {
  const IThemeFormatScheme* scheme = ThemeFormatScheme(workbook);
  return scheme != nullptr ? scheme->GetLineStyles() : nullptr;
}

}  // namespace

// A style colour is needed to tint the theme's line fill. Without one, and without an own fill,
// the line has no fill at all.
TFillStyleRef TShapeLine::GetFill(IDrawingWorkbook* workbook) const {
  if (lineStyle_ && lineStyle_->GetFill()) return lineStyle_->GetFill();
  if (!styleColor_) return nullptr;
  return ThemeLineStyleAt(ThemeLineStyles(workbook), styleIndex_)->GetFillWithColor(*styleColor_);
}

// Takes a pointer to a const ILineStyle getter returning Nullable<T>, so one body serves width,
// dashing, cap, compound type, join and both arrows.
template <typename T>
T TShapeLine::Resolve(IDrawingWorkbook* workbook, const Nullable<T>& (ILineStyle::*get)() const,
                      T fallback) const {
  if (lineStyle_) {
    const Nullable<T>& own = (lineStyle_.get()->*get)();
    if (own.GetHasValue()) return own.GetValue();
  }
  // A negative index means no theme reference, so the theme step is skipped. For example, with the
  // own width unset and the theme style at index 1 setting 2, GetWidth returns 2. If neither sets
  // it, GetWidth returns defaultWidth.
  if (styleIndex_ >= 0) {
    const TLineStyleRef theme = ThemeLineStyleAt(ThemeLineStyles(workbook), styleIndex_);
    const Nullable<T>& value = (theme.get()->*get)();
    if (value.GetHasValue()) return value.GetValue();
  }
  return fallback;
}

int32_t TShapeLine::GetWidth(IDrawingWorkbook* workbook, int32_t defaultWidth) const {
  return Resolve(workbook, &ILineStyle::GetWidth, defaultWidth);
}

TLineDashing TShapeLine::GetDashing(IDrawingWorkbook* workbook) const {
  return Resolve(workbook, &ILineStyle::GetDashing, TLineDashing::Solid);
}

TLineCap TShapeLine::GetCap(IDrawingWorkbook* workbook) const {
  return Resolve(workbook, &ILineStyle::GetCap, TLineCap::Flat);
}

TCompoundLineType TShapeLine::GetCompoundLineType(IDrawingWorkbook* workbook) const {
  return Resolve(workbook, &ILineStyle::GetCompoundType, TCompoundLineType::Single);
}

TLineJoin TShapeLine::GetJoin(IDrawingWorkbook* workbook) const {
  return Resolve(workbook, &ILineStyle::GetJoin, TLineJoin::Miter);
}

TLineArrow TShapeLine::GetHeadArrow(IDrawingWorkbook* workbook) const {
  return Resolve(workbook, &ILineStyle::GetHeadEnd, TLineArrow::Default());
}

TLineArrow TShapeLine::GetTailArrow(IDrawingWorkbook* workbook) const {
  return Resolve(workbook, &ILineStyle::GetTailEnd, TLineArrow::Default());
}

}  // namespace dzv
