#include "engine/drawing/ShapeFill.h"

namespace dzv {

TShapeFillRef TShapeFill::CreateIntf(bool hasFill, TFillStyleRef fillStyle) {
  return std::make_shared<TShapeFill>(hasFill, std::move(fillStyle));
}

std::shared_ptr<TShapeFill> TShapeFill::Clone() const {
  auto c = std::make_shared<TShapeFill>(hasFill_, fillStyle_);
  c->styleColor_ = styleColor_;
  return c;
}

void TShapeFill::SetStyleColor(const TDrawingColor* color) {
  styleColor_ = color != nullptr ? std::make_shared<const TDrawingColor>(*color) : nullptr;
}

bool TShapeFill::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeFill*>(other);
  if (o == nullptr || hasFill_ != o->hasFill_) return false;
  if ((fillStyle_ == nullptr) != (o->fillStyle_ == nullptr)) return false;
  if (fillStyle_ && !fillStyle_->Equals(o->fillStyle_.get())) return false;
  if ((styleColor_ == nullptr) != (o->styleColor_ == nullptr)) return false;
  return styleColor_ == nullptr || *styleColor_ == *o->styleColor_;
}

int32_t TShapeFill::GetHashCode() const {
  int32_t h = hasFill_ ? 1 : 0;
  if (fillStyle_) h = h * 31 + fillStyle_->GetHashCode();
  if (styleColor_) h = h * 31 + styleColor_->GetHashCode();
  return h;
}

}  // namespace dzv
