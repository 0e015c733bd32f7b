#pragma once
// How an area is painted: not at all, with a colour, a gradient, a picture, a
// two-colour pattern or the enclosing group's fill. Fills are immutable values
// shared through std::shared_ptr; equal values compare, order and hash alike.
//
// CompareTo is no strict weak order (a no fill and a solid fill each answer -1
// to the other): never hand it to a sort or an ordered container.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/ExcelGradient.h"
#include "engine/drawing/Blip.h"
#include "engine/drawing/DrawingMeasures.h"
#include "engine/drawing/FillDefinitions.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum class TFillStyleType : int32_t { NoFill = 0, Solid = 1, Gradient = 2, Blip = 3, Pattern = 4, Group = 5 };

// The 54 preset patterns, 0 "pct5" to 53 "zigZag".
using TDrawingPattern = int32_t;
inline constexpr TDrawingPattern kDrawingPatternCross = 22;
inline constexpr int32_t kDrawingPatternCount = 54;
// A value outside the list gives "cross".
plat::UString DrawingPatternToString(TDrawingPattern pattern);
// A text outside the list gives cross.
TDrawingPattern DrawingPatternFromString(plat::UStringView text);

class IFillStyle;
using TFillStyleRef = std::shared_ptr<IFillStyle>;

class IFillStyle : public TRefCountObject {
 public:
  virtual TFillStyleRef CloneIntf() const = 0;
  virtual int32_t CompareTo(const TDudoZovObject* other) const = 0;
  // A new fill in which every placeholder colour (theme slot phClr) is
  // color, followed by the placeholder's own transforms.
  virtual TFillStyleRef ReplacePlaceholderColor(const TDrawingColor& color) const = 0;
  virtual TFillStyleType GetFillType() const = 0;
};

class INoFill : public virtual IFillStyle {};
class IGroupFill : public virtual IFillStyle {};

class ISolidFill : public virtual IFillStyle {
 public:
  virtual const TDrawingColor& GetColor() const = 0;
};

class IGradientFill : public virtual IFillStyle {
 public:
  virtual bool GetRotateWithShape() const = 0;
  virtual const TOptionalRelativeRect& GetTileRect() const = 0;
  virtual TFlipMode GetFlip() const = 0;
  // Sorted by position, then colour.
  virtual const std::vector<TDrawingGradientStop>& GetStops() const = 0;
  // The fill keeps the definition; none when it has none.
  virtual const TDrawingGradientDef* GetGradientDef() const = 0;
};

class IPatternFill : public virtual IFillStyle {
 public:
  virtual const TDrawingColor& GetForeColor() const = 0;
  virtual const TDrawingColor& GetBackColor() const = 0;
  virtual TDrawingPattern GetPattern() const = 0;
};

class IBlipFill : public virtual IFillStyle {
 public:
  // 0 when not given.
  virtual int32_t GetDpi() const = 0;
  virtual bool GetRotateWithShape() const = 0;
  virtual TBlipRef GetBlip() const = 0;
  // The cropping of the picture.
  virtual const TOptionalRelativeRect& GetSourceRect() const = 0;
  // The fill keeps the mode.
  virtual const TBlipFillMode* GetFillMode() const = 0;
  // Hands the mode to the caller and leaves the fill without one.
  virtual std::unique_ptr<TBlipFillMode> DetachFillMode() = 0;
};

// What every fill class shares: its kind.
class TFillStyle : public virtual IFillStyle {
 public:
  TFillStyleType GetFillType() const override { return kind_; }
  // Other not a fill: -1; else the kinds.
  int32_t CompareTo(const TDudoZovObject* other) const override;
  // Other is a fill of the same kind.
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override { return HashKind(); }
  TFillStyleRef CloneIntf() const override { return Clone(); }
  TFillStyleRef ReplacePlaceholderColor(const TDrawingColor& color) const override;
  virtual TFillStyleRef Clone() const = 0;

 protected:
  explicit TFillStyle(TFillStyleType kind) : kind_(kind) {}
  int32_t HashKind() const;

 private:
  TFillStyleType kind_;
};

class TNoFill final : public TFillStyle, public INoFill {
 public:
  TNoFill() : TFillStyle(TFillStyleType::NoFill) {}
  static std::shared_ptr<INoFill> CreateIntf();
  TFillStyleRef Clone() const override;
  bool Equals(const TDudoZovObject* other) const override;
};

class TGroupFill final : public TFillStyle, public IGroupFill {
 public:
  TGroupFill() : TFillStyle(TFillStyleType::Group) {}
  static std::shared_ptr<IGroupFill> CreateIntf();
  TFillStyleRef Clone() const override;
  int32_t CompareTo(const TDudoZovObject* other) const override;
  bool Equals(const TDudoZovObject* other) const override;
};

class TSolidFill final : public TFillStyle, public ISolidFill {
 public:
  explicit TSolidFill(const TDrawingColor& color) : TFillStyle(TFillStyleType::Solid), color_(color) {}
  static std::shared_ptr<ISolidFill> CreateIntf(const TDrawingColor& color);
  const TDrawingColor& GetColor() const override { return color_; }

  TFillStyleRef Clone() const override;
  int32_t CompareTo(const TDudoZovObject* other) const override;
  TFillStyleRef ReplacePlaceholderColor(const TDrawingColor& color) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  TDrawingColor color_;
};

class TPatternFill final : public TFillStyle, public IPatternFill {
 public:
  TPatternFill(const TDrawingColor& foreColor, const TDrawingColor& backColor, TDrawingPattern pattern)
      : TFillStyle(TFillStyleType::Pattern), foreColor_(foreColor), backColor_(backColor), pattern_(pattern) {}
  static std::shared_ptr<IPatternFill> CreateIntf(const TDrawingColor& foreColor, const TDrawingColor& backColor,
                                                  TDrawingPattern pattern);
  const TDrawingColor& GetForeColor() const override { return foreColor_; }
  const TDrawingColor& GetBackColor() const override { return backColor_; }
  TDrawingPattern GetPattern() const override { return pattern_; }

  TFillStyleRef Clone() const override;
  int32_t CompareTo(const TDudoZovObject* other) const override;
  TFillStyleRef ReplacePlaceholderColor(const TDrawingColor& color) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  TDrawingColor foreColor_, backColor_;
  TDrawingPattern pattern_;
};

class TGradientFill final : public TFillStyle, public IGradientFill {
 public:
  using TStops = std::vector<TDrawingGradientStop>;

  // Sorts a copy of the stops; takes the definition.
  TGradientFill(const TOptionalRelativeRect& tileRect, bool rotateWithShape, TFlipMode flip,
                std::unique_ptr<TDrawingGradientDef> gradientDef, std::vector<TDrawingGradientStop> stops);
  static std::shared_ptr<IGradientFill> CreateIntf(const TOptionalRelativeRect& tileRect, bool rotateWithShape,
                                                   TFlipMode flip, std::unique_ptr<TDrawingGradientDef> gradientDef,
                                                   std::vector<TDrawingGradientStop> stops);
  bool GetRotateWithShape() const override { return rotateWithShape_; }
  const TOptionalRelativeRect& GetTileRect() const override { return tileRect_; }
  TFlipMode GetFlip() const override { return flip_; }
  const TStops& GetStops() const override { return *stops_; }
  const TDrawingGradientDef* GetGradientDef() const override { return gradientDef_.get(); }

  TFillStyleRef Clone() const override;
  int32_t CompareTo(const TDudoZovObject* other) const override;
  // Each stop is rebuilt through the validating constructor: core error 5
  // naming "Position" for a position outside 0..1.
  TFillStyleRef ReplacePlaceholderColor(const TDrawingColor& color) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  // Clones share the sorted stops, which never change.
  TGradientFill(const TOptionalRelativeRect& tileRect, bool rotateWithShape, TFlipMode flip,
                std::unique_ptr<TDrawingGradientDef> gradientDef, std::shared_ptr<const TStops> sortedStops);

  TOptionalRelativeRect tileRect_;
  bool rotateWithShape_;
  TFlipMode flip_;
  std::shared_ptr<const TStops> stops_;
  std::unique_ptr<TDrawingGradientDef> gradientDef_;
};

class TBlipFill final : public TFillStyle, public IBlipFill {
 public:
  // Keeps a copy of blip; takes the fill mode.
  TBlipFill(int32_t dpi, bool rotateWithShape, const TBlipRef& blip, std::unique_ptr<TBlipFillMode> fillMode,
            const TOptionalRelativeRect& sourceRect);
  static std::shared_ptr<IBlipFill> CreateIntf(int32_t dpi, bool rotateWithShape, const TBlipRef& blip,
                                               std::unique_ptr<TBlipFillMode> fillMode,
                                               const TOptionalRelativeRect& sourceRect);
  int32_t GetDpi() const override { return dpi_; }
  bool GetRotateWithShape() const override { return rotateWithShape_; }
  TBlipRef GetBlip() const override { return blip_; }
  const TOptionalRelativeRect& GetSourceRect() const override { return sourceRect_; }
  const TBlipFillMode* GetFillMode() const override { return fillMode_.get(); }
  std::unique_ptr<TBlipFillMode> DetachFillMode() override { return std::move(fillMode_); }

  TFillStyleRef Clone() const override;
  int32_t CompareTo(const TDudoZovObject* other) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  struct TShare {};
  TBlipFill(TShare, int32_t dpi, bool rotateWithShape, TBlipRef blip, std::unique_ptr<TBlipFillMode> fillMode,
            const TOptionalRelativeRect& sourceRect);

  int32_t dpi_;
  bool rotateWithShape_;
  TBlipRef blip_;
  TOptionalRelativeRect sourceRect_;
  std::unique_ptr<TBlipFillMode> fillMode_;
};

}  // namespace dzv
