#pragma once
// The fill of a shape: whether it is filled, the fill style of its own, and
// its reference into the theme's fill styles (an index and the colour that
// stands for the style's placeholder colour). Shared by reference; a clone
// shares the style.

#include <cstdint>
#include <memory>

#include "engine/drawing/FillStyle.h"

namespace dzv {

class IDrawingWorkbook;
class IShapeFill;
class TFillStyleList;
using TShapeFillRef = std::shared_ptr<IShapeFill>;

class IShapeFill : public TRefCountObject {
 public:
  virtual TShapeFillRef CloneIntf() const = 0;
  // The fill to paint with: the shape's own style when it has one, else the
  // theme's fill (or background fill) style at StyleIndex in StyleColor; a
  // no fill without a style colour.
  virtual TFillStyleRef GetFill(IDrawingWorkbook* workbook) const = 0;
  // As GetFill without an own style, from the given list (none counts as
  // empty); a negative StyleIndex with a style colour raises the list index
  // error.
  virtual TFillStyleRef GetFillFromList(IDrawingWorkbook* workbook, const TFillStyleList* list) const = 0;
  // The "idx" of "fillRef": 0 without fill, else StyleIndex + 1; 1000 more
  // for a background style.
  virtual int32_t GetFillRefIdx() const = 0;
  virtual bool GetHasFill() const = 0;
  virtual void SetHasFill(bool value) = 0;
  // None when the shape names no style of its own.
  virtual TFillStyleRef GetFillStyle() const = 0;
  virtual void SetFillStyle(TFillStyleRef value) = 0;
  // The colour of a theme style reference; none without a reference colour.
  virtual const TDrawingColor* GetStyleColor() const = 0;
  virtual void SetStyleColor(const TDrawingColor* color) = 0;
  // 0-based index into the theme's fill (or background fill) styles.
  virtual int32_t GetStyleIndex() const = 0;
  virtual void SetStyleIndex(int32_t value) = 0;
  virtual bool GetUseBackgroundStyles() const = 0;
  virtual void SetUseBackgroundStyles(bool value) = 0;
};

class TShapeFill final : public IShapeFill {
 public:
  TShapeFill(bool hasFill, TFillStyleRef fillStyle) : hasFill_(hasFill), fillStyle_(std::move(fillStyle)) {}
  // No style colour, style index 0, not a background style.
  static TShapeFillRef CreateIntf(bool hasFill, TFillStyleRef fillStyle);
  // A fill with a theme reference in styleColor.
  static TShapeFillRef CreateIntf2(TFillStyleRef fillStyle, bool hasFill, int32_t styleIndex,
                                   bool useBackgroundStyles, const TDrawingColor& styleColor);

  // The five values; the fill style is shared.
  std::shared_ptr<TShapeFill> Clone() const;
  TShapeFillRef CloneIntf() const override { return Clone(); }
  TFillStyleRef GetFill(IDrawingWorkbook* workbook) const override;
  TFillStyleRef GetFillFromList(IDrawingWorkbook* workbook, const TFillStyleList* list) const override;
  int32_t GetFillRefIdx() const override;
  bool GetHasFill() const override { return hasFill_; }
  void SetHasFill(bool value) override { hasFill_ = value; }
  TFillStyleRef GetFillStyle() const override { return fillStyle_; }
  void SetFillStyle(TFillStyleRef value) override { fillStyle_ = std::move(value); }
  const TDrawingColor* GetStyleColor() const override { return styleColor_ ? &*styleColor_ : nullptr; }
  void SetStyleColor(const TDrawingColor* color) override;
  int32_t GetStyleIndex() const override { return styleIndex_; }
  void SetStyleIndex(int32_t value) override { styleIndex_ = value; }
  bool GetUseBackgroundStyles() const override { return useBackgroundStyles_; }
  void SetUseBackgroundStyles(bool value) override { useBackgroundStyles_ = value; }

  // Same flag, equal styles (both absent or equal), equal style colours,
  // same index and same list.
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  bool hasFill_;
  TFillStyleRef fillStyle_;
  std::shared_ptr<const TDrawingColor> styleColor_;
  int32_t styleIndex_ = 0;
  bool useBackgroundStyles_ = false;
};

}  // namespace dzv
