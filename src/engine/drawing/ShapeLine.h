#pragma once
// The outline of a shape: whether it has one, the line style it is drawn
// with, and the theme line it refers to (an index into the theme's line
// styles and the colour that replaces the style's placeholder colour).

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/DrawingColor.h"
#include "engine/drawing/LineStyle.h"

namespace dzv {

class IDrawingWorkbook;
class IShapeLine;
using TShapeLineRef = std::shared_ptr<IShapeLine>;

class IShapeLine : public TRefCountObject {
 public:
  // A new line with the same values and a clone of the line style.
  virtual TShapeLineRef CloneIntf() const = 0;
  // The fill to stroke with: the own style's fill when it has one, else the
  // fill of the theme's line style at StyleIndex in StyleColor; none without
  // a style colour.
  virtual TFillStyleRef GetFill(IDrawingWorkbook* workbook) const = 0;
  // Each value from the own style when it sets it, else from the theme's
  // line style at StyleIndex (not for a negative index) when that sets it,
  // else the default: defaultWidth, solid, flat, single, miter, and the
  // default arrow.
  virtual int32_t GetWidth(IDrawingWorkbook* workbook, int32_t defaultWidth) const = 0;
  virtual TLineDashing GetDashing(IDrawingWorkbook* workbook) const = 0;
  virtual TLineCap GetCap(IDrawingWorkbook* workbook) const = 0;
  virtual TCompoundLineType GetCompoundLineType(IDrawingWorkbook* workbook) const = 0;
  virtual TLineJoin GetJoin(IDrawingWorkbook* workbook) const = 0;
  virtual TLineArrow GetHeadArrow(IDrawingWorkbook* workbook) const = 0;
  virtual TLineArrow GetTailArrow(IDrawingWorkbook* workbook) const = 0;
  // 0 without a line, else the style index + 1 (the idx of "lnRef").
  virtual int32_t GetLnRefIdx() const = 0;
  virtual bool GetHasLine() const = 0;
  virtual void SetHasLine(bool value) = 0;
  // None when the shape names no line style of its own.
  virtual TLineStyleRef GetLineStyle() const = 0;
  virtual void SetLineStyle(TLineStyleRef value) = 0;
  virtual int32_t GetStyleIndex() const = 0;
  virtual void SetStyleIndex(int32_t value) = 0;
  // The colour of the theme reference; none without one.
  virtual const std::optional<TDrawingColor>& GetStyleColor() const = 0;
  virtual void SetStyleColor(std::optional<TDrawingColor> value) = 0;
};

class TShapeLine final : public IShapeLine {
 public:
  TShapeLine(bool hasLine, TLineStyleRef lineStyle, std::optional<TDrawingColor> styleColor, int32_t styleIndex)
      : hasLine_(hasLine), lineStyle_(std::move(lineStyle)), styleColor_(std::move(styleColor)),
        styleIndex_(styleIndex) {}

  static TShapeLineRef CreateIntf(bool hasLine, TLineStyleRef lineStyle);
  static TShapeLineRef CreateIntfFull(bool hasLine, TLineStyleRef lineStyle, std::optional<TDrawingColor> styleColor,
                                      int32_t styleIndex);
  // A line of its own: a solid opaque black fill and nothing else.
  static TShapeLineRef CreateDefaultIntf();

  TShapeLineRef CloneIntf() const override;
  TFillStyleRef GetFill(IDrawingWorkbook* workbook) const override;
  int32_t GetWidth(IDrawingWorkbook* workbook, int32_t defaultWidth) const override;
  TLineDashing GetDashing(IDrawingWorkbook* workbook) const override;
  TLineCap GetCap(IDrawingWorkbook* workbook) const override;
  TCompoundLineType GetCompoundLineType(IDrawingWorkbook* workbook) const override;
  TLineJoin GetJoin(IDrawingWorkbook* workbook) const override;
  TLineArrow GetHeadArrow(IDrawingWorkbook* workbook) const override;
  TLineArrow GetTailArrow(IDrawingWorkbook* workbook) const override;
  int32_t GetLnRefIdx() const override { return hasLine_ ? styleIndex_ + 1 : 0; }
  bool GetHasLine() const override { return hasLine_; }
  void SetHasLine(bool value) override { hasLine_ = value; }
  TLineStyleRef GetLineStyle() const override { return lineStyle_; }
  void SetLineStyle(TLineStyleRef value) override { lineStyle_ = std::move(value); }
  int32_t GetStyleIndex() const override { return styleIndex_; }
  void SetStyleIndex(int32_t value) override { styleIndex_ = value; }
  const std::optional<TDrawingColor>& GetStyleColor() const override { return styleColor_; }
  void SetStyleColor(std::optional<TDrawingColor> value) override { styleColor_ = std::move(value); }

  // Same flag, equal styles (both absent or equal), equal style colours and
  // the same index.
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  // The value the own style sets, else the one the theme's line style at
  // StyleIndex sets, else fallback.
  template <typename T>
  T Resolve(IDrawingWorkbook* workbook, const Nullable<T>& (ILineStyle::*get)() const, T fallback) const;

  bool hasLine_;
  TLineStyleRef lineStyle_;
  std::optional<TDrawingColor> styleColor_;
  int32_t styleIndex_;
};

// The effect reference of a shape's style ("effectRef"): an index into the
// theme's effect styles, as read, and its colour.
class IShapeEffects;
using TShapeEffectsRef = std::shared_ptr<IShapeEffects>;

class IShapeEffects : public TRefCountObject {
 public:
  virtual TShapeEffectsRef CloneIntf() const = 0;
  virtual int32_t GetEffectIndex() const = 0;
  virtual void SetEffectIndex(int32_t value) = 0;
  virtual const TDrawingColor& GetColor() const = 0;
  virtual void SetColor(const TDrawingColor& value) = 0;
};

class TShapeEffects final : public IShapeEffects {
 public:
  TShapeEffects(int32_t effectIndex, TDrawingColor color) : effectIndex_(effectIndex), color_(std::move(color)) {}
  static TShapeEffectsRef CreateIntf(int32_t effectIndex, const TDrawingColor& color) {
    return std::make_shared<TShapeEffects>(effectIndex, color);
  }
  TShapeEffectsRef CloneIntf() const override { return CreateIntf(effectIndex_, color_); }
  int32_t GetEffectIndex() const override { return effectIndex_; }
  void SetEffectIndex(int32_t value) override { effectIndex_ = value; }
  const TDrawingColor& GetColor() const override { return color_; }
  void SetColor(const TDrawingColor& value) override { color_ = value; }
  bool Equals(const TDudoZovObject* other) const override {
    const auto* o = dynamic_cast<const TShapeEffects*>(other);
    return o != nullptr && effectIndex_ == o->effectIndex_ && color_ == o->color_;
  }
  int32_t GetHashCode() const override { return effectIndex_ * 31 + color_.GetHashCode(); }

 private:
  int32_t effectIndex_;
  TDrawingColor color_;
};

}  // namespace dzv
