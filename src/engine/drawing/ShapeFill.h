#pragma once
// The fill of a shape: whether it is filled and the fill style it paints
// with. Shared by reference; a clone shares the style.

#include <cstdint>
#include <memory>

#include "engine/drawing/FillStyle.h"

namespace dzv {

class IShapeFill;
using TShapeFillRef = std::shared_ptr<IShapeFill>;

class IShapeFill : public TRefCountObject {
 public:
  virtual TShapeFillRef CloneIntf() const = 0;
  virtual bool GetHasFill() const = 0;
  virtual void SetHasFill(bool value) = 0;
  // None when the shape names no style of its own.
  virtual TFillStyleRef GetFillStyle() const = 0;
  virtual void SetFillStyle(TFillStyleRef value) = 0;
  // The colour of a theme style reference; none without a reference colour.
  virtual const TDrawingColor* GetStyleColor() const = 0;
};

class TShapeFill final : public IShapeFill {
 public:
  TShapeFill(bool hasFill, TFillStyleRef fillStyle) : hasFill_(hasFill), fillStyle_(std::move(fillStyle)) {}
  static TShapeFillRef CreateIntf(bool hasFill, TFillStyleRef fillStyle);

  std::shared_ptr<TShapeFill> Clone() const;
  TShapeFillRef CloneIntf() const override { return Clone(); }
  bool GetHasFill() const override { return hasFill_; }
  void SetHasFill(bool value) override { hasFill_ = value; }
  TFillStyleRef GetFillStyle() const override { return fillStyle_; }
  void SetFillStyle(TFillStyleRef value) override { fillStyle_ = std::move(value); }
  const TDrawingColor* GetStyleColor() const override { return styleColor_ ? &*styleColor_ : nullptr; }
  void SetStyleColor(const TDrawingColor* color);

  // Same flag, equal styles (both absent or equal) and equal style colours.
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  bool hasFill_;
  TFillStyleRef fillStyle_;
  std::shared_ptr<const TDrawingColor> styleColor_;
};

}  // namespace dzv
