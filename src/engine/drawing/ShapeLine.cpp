#include "engine/drawing/ShapeLine.h"

#include "engine/drawing/FillStyle.h"

namespace dzv {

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

TShapeLineRef TShapeLine::CloneIntf() const {
  return std::make_shared<TShapeLine>(hasLine_, lineStyle_ ? lineStyle_->CloneIntf() : nullptr, styleColor_,
                                      styleIndex_);
}

bool TShapeLine::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeLine*>(other);
  if (o == nullptr || hasLine_ != o->hasLine_ || styleIndex_ != o->styleIndex_) return false;
  if (!ObjEqualsIntf(lineStyle_, o->lineStyle_)) return false;
  return styleColor_ == o->styleColor_;
}

int32_t TShapeLine::GetHashCode() const {
  int32_t h = (hasLine_ ? 1 : 0) * 31 + styleIndex_;
  if (lineStyle_) h = h * 31 + lineStyle_->GetHashCode();
  if (styleColor_) h = h * 31 + styleColor_->GetHashCode();
  return h;
}

}  // namespace dzv
