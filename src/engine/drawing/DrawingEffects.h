#pragma once
// Visual effects of shapes, pictures and text: the eight DrawingML effects,
// the list that holds at most one of each ("effectLst"), the container that
// keeps an effect graph ("effectDag") as its XML, and the effect properties
// that hold either.
//
// Lengths are EMU, angles degrees, alphas, positions and scales fractions
// (1.0 is 100 %). Each field starts at the value the DrawingML reader assumes
// for an absent attribute.
//
// The lists' CompareTo orders two different effects of one kind by object
// identity: it is no strict weak order, so sort nothing by it.

#include <cstdint>
#include <memory>
#include <tuple>

#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/FillDefinitions.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFillStyle;
using TFillStyleRef = std::shared_ptr<IFillStyle>;

// DrawingML "over", "mult", "screen", "darken", "lighten".
enum class TOverlayBlendMode : int32_t { Over = 0, Mult = 1, Screen = 2, Darken = 3, Lighten = 4 };
// 0 to 19: DrawingML "shdw1" to "shdw20".
using TPresetShadowEffectType = int32_t;

class TDrawingEffect : public TDudoZovObject {
 public:
  // Other of another class (or none): -1.
  virtual int32_t CompareTo(const TDudoZovObject* other) const = 0;
  bool Equals(const TDudoZovObject* other) const override { return CompareTo(other) == 0; }
};

// Compares, equates and hashes an effect field by field, in declaration
// order (the Fields() tuple of each class).
template <class T>
class TFieldwiseEffect : public TDrawingEffect {
 public:
  int32_t CompareTo(const TDudoZovObject* other) const override;
  int32_t CompareTo(const T* other) const;
  int32_t GetHashCode() const override;
};

// "blur"
class TBlurEffect final : public TFieldwiseEffect<TBlurEffect> {
 public:
  int64_t Radius = 0;
  bool Grow = true;

  TBlurEffect() = default;
  TBlurEffect(int64_t radius, bool grow) : Radius(radius), Grow(grow) {}
  std::unique_ptr<TBlurEffect> Clone() const { return std::make_unique<TBlurEffect>(*this); }
  auto Fields() const { return std::tie(Radius, Grow); }
};

// "fillOverlay". Fills compare by content, so a clone equals its source.
class TFillOverlayEffect final : public TFieldwiseEffect<TFillOverlayEffect> {
 public:
  TFillStyleRef Fill;
  TOverlayBlendMode Blend = TOverlayBlendMode::Over;

  TFillOverlayEffect() = default;
  TFillOverlayEffect(TFillStyleRef fill, TOverlayBlendMode blend) : Fill(std::move(fill)), Blend(blend) {}
  // Holds a clone of the fill.
  std::unique_ptr<TFillOverlayEffect> Clone() const;
  auto Fields() const { return std::tie(Fill, Blend); }
};

// "glow"
class TGlowEffect final : public TFieldwiseEffect<TGlowEffect> {
 public:
  TDrawingColor Color;
  int64_t Radius = 0;

  TGlowEffect() = default;
  TGlowEffect(const TDrawingColor& color, int64_t radius) : Color(color), Radius(radius) {}
  std::unique_ptr<TGlowEffect> Clone() const { return std::make_unique<TGlowEffect>(*this); }
  auto Fields() const { return std::tie(Color, Radius); }
};

// "innerShdw"
class TInnerShadowEffect final : public TFieldwiseEffect<TInnerShadowEffect> {
 public:
  TDrawingColor Color;
  int64_t BlurRadius = 0;
  int64_t Distance = 0;
  double Direction = 0;

  TInnerShadowEffect() = default;
  TInnerShadowEffect(const TDrawingColor& color, int64_t blurRadius, int64_t distance, double direction)
      : Color(color), BlurRadius(blurRadius), Distance(distance), Direction(direction) {}
  std::unique_ptr<TInnerShadowEffect> Clone() const { return std::make_unique<TInnerShadowEffect>(*this); }
  auto Fields() const { return std::tie(Color, BlurRadius, Distance, Direction); }
};

// "outerShdw"
class TOuterShadowEffect final : public TFieldwiseEffect<TOuterShadowEffect> {
 public:
  TDrawingColor Color;
  int64_t BlurRadius = 0;
  int64_t Distance = 0;
  double Direction = 0;
  double ScaleX = 1.0, ScaleY = 1.0;
  double SkewX = 0, SkewY = 0;
  TDrawingRectAlign Alignment = TDrawingRectAlign::Bottom;
  bool RotateWithShape = true;

  TOuterShadowEffect() = default;
  TOuterShadowEffect(const TDrawingColor& color, int64_t blurRadius, int64_t distance, double direction,
                     double scaleX, double scaleY, double skewX, double skewY, TDrawingRectAlign alignment,
                     bool rotateWithShape)
      : Color(color), BlurRadius(blurRadius), Distance(distance), Direction(direction), ScaleX(scaleX),
        ScaleY(scaleY), SkewX(skewX), SkewY(skewY), Alignment(alignment), RotateWithShape(rotateWithShape) {}
  std::unique_ptr<TOuterShadowEffect> Clone() const { return std::make_unique<TOuterShadowEffect>(*this); }
  auto Fields() const {
    return std::tie(Color, BlurRadius, Distance, Direction, ScaleX, ScaleY, SkewX, SkewY, Alignment, RotateWithShape);
  }
};

// "prstShdw"
class TPresetShadowEffect final : public TFieldwiseEffect<TPresetShadowEffect> {
 public:
  TDrawingColor Color;
  TPresetShadowEffectType Preset = 0;
  int64_t Distance = 0;
  double Direction = 0;

  TPresetShadowEffect() = default;
  TPresetShadowEffect(const TDrawingColor& color, TPresetShadowEffectType preset, int64_t distance, double direction)
      : Color(color), Preset(preset), Distance(distance), Direction(direction) {}
  std::unique_ptr<TPresetShadowEffect> Clone() const { return std::make_unique<TPresetShadowEffect>(*this); }
  auto Fields() const { return std::tie(Color, Preset, Distance, Direction); }
};

// "reflection"
class TReflectionEffect final : public TFieldwiseEffect<TReflectionEffect> {
 public:
  int64_t BlurRadius = 0;
  double StartAlpha = 1.0;
  double StartPosition = 0;
  double EndAlpha = 0;
  double EndPosition = 1.0;
  int64_t Distance = 0;
  double Direction = 0;
  double FadeDirection = 90;
  double ScaleX = 1.0, ScaleY = 1.0;
  double SkewX = 0, SkewY = 0;
  TDrawingRectAlign Alignment = TDrawingRectAlign::Bottom;
  bool RotateWithShape = true;

  TReflectionEffect() = default;
  TReflectionEffect(int64_t blurRadius, double startAlpha, double startPosition, double endAlpha, double endPosition,
                    int64_t distance, double direction, double fadeDirection, double scaleX, double scaleY,
                    double skewX, double skewY, TDrawingRectAlign alignment, bool rotateWithShape)
      : BlurRadius(blurRadius), StartAlpha(startAlpha), StartPosition(startPosition), EndAlpha(endAlpha),
        EndPosition(endPosition), Distance(distance), Direction(direction), FadeDirection(fadeDirection),
        ScaleX(scaleX), ScaleY(scaleY), SkewX(skewX), SkewY(skewY), Alignment(alignment),
        RotateWithShape(rotateWithShape) {}
  std::unique_ptr<TReflectionEffect> Clone() const { return std::make_unique<TReflectionEffect>(*this); }
  auto Fields() const {
    return std::tie(BlurRadius, StartAlpha, StartPosition, EndAlpha, EndPosition, Distance, Direction, FadeDirection,
                    ScaleX, ScaleY, SkewX, SkewY, Alignment, RotateWithShape);
  }
};

// "softEdge"
class TSoftEdgesEffect final : public TFieldwiseEffect<TSoftEdgesEffect> {
 public:
  int64_t Radius = 0;

  TSoftEdgesEffect() = default;
  explicit TSoftEdgesEffect(int64_t radius) : Radius(radius) {}
  std::unique_ptr<TSoftEdgesEffect> Clone() const { return std::make_unique<TSoftEdgesEffect>(*this); }
  auto Fields() const { return std::tie(Radius); }
  // The radius alone.
  int32_t GetHashCode() const override;
};

extern template class TFieldwiseEffect<TBlurEffect>;
extern template class TFieldwiseEffect<TFillOverlayEffect>;
extern template class TFieldwiseEffect<TGlowEffect>;
extern template class TFieldwiseEffect<TInnerShadowEffect>;
extern template class TFieldwiseEffect<TOuterShadowEffect>;
extern template class TFieldwiseEffect<TPresetShadowEffect>;
extern template class TFieldwiseEffect<TReflectionEffect>;
extern template class TFieldwiseEffect<TSoftEdgesEffect>;

// At most one effect of each kind, in the order of "effectLst"; owns them.
class TEffectList final : public TDudoZovObject {
 public:
  std::unique_ptr<TBlurEffect> Blur;
  std::unique_ptr<TFillOverlayEffect> FillOverlay;
  std::unique_ptr<TGlowEffect> Glow;
  std::unique_ptr<TInnerShadowEffect> InnerShadow;
  std::unique_ptr<TOuterShadowEffect> OuterShadow;
  std::unique_ptr<TPresetShadowEffect> PresetShadow;
  std::unique_ptr<TReflectionEffect> Reflection;
  std::unique_ptr<TSoftEdgesEffect> SoftEdges;

  std::unique_ptr<TEffectList> Clone() const;
  // Member by member: equal ones go on, an absent one first, two different
  // ones by identity.
  int32_t CompareTo(const TDudoZovObject* other) const;
  bool Equals(const TDudoZovObject* other) const override { return CompareTo(other) == 0; }
  int32_t GetHashCode() const override;
};

// An effect graph ("effectDag"), kept as the XML read and written back as it
// stands.
class TEffectContainer final : public TDrawingEffect {
 public:
  explicit TEffectContainer(plat::UString xml) : Xml(std::move(xml)) {}
  std::unique_ptr<TEffectContainer> Clone() const { return std::make_unique<TEffectContainer>(Xml); }
  // Other not a container: 1; else an empty text first, then the texts.
  int32_t CompareTo(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

  plat::UString Xml;
};

class IEffectProperties;
using TEffectPropertiesRef = std::shared_ptr<IEffectProperties>;

class IEffectProperties : public TRefCountObject {
 public:
  virtual TEffectPropertiesRef Clone() const = 0;
  // Same object 0; none -1; effect properties by the typed order; else -1.
  virtual int32_t CompareTo(const TDudoZovObject* other) const = 0;
  // The lists, then the containers, each as the members of an effect list.
  virtual int32_t CompareTo(const IEffectProperties* other) const = 0;
  virtual const TEffectList* GetEffectList() const = 0;
  // Stores the list and drops the container.
  virtual void SetEffectList(std::unique_ptr<TEffectList> list) = 0;
  virtual const TEffectContainer* GetEffectContainer() const = 0;
  // Stores the container and drops the list.
  virtual void SetEffectContainer(std::unique_ptr<TEffectContainer> container) = 0;
  virtual bool HasEffects() const = 0;
  // Equal lists and equal containers.
  virtual bool IsSame(const IEffectProperties* other) const = 0;
  // The writer writes the container's XML, else an "effectLst".
  virtual bool IsContainer() const = 0;
};

class TEffectProperties final : public IEffectProperties {
 public:
  static TEffectPropertiesRef CreateIntf();

  TEffectPropertiesRef Clone() const override;
  int32_t CompareTo(const TDudoZovObject* other) const override;
  int32_t CompareTo(const IEffectProperties* other) const override;
  const TEffectList* GetEffectList() const override { return list_.get(); }
  void SetEffectList(std::unique_ptr<TEffectList> list) override;
  const TEffectContainer* GetEffectContainer() const override { return container_.get(); }
  void SetEffectContainer(std::unique_ptr<TEffectContainer> container) override;
  bool HasEffects() const override { return list_ || container_; }
  bool IsSame(const IEffectProperties* other) const override;
  bool IsContainer() const override { return container_ != nullptr; }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  std::unique_ptr<TEffectList> list_;
  std::unique_ptr<TEffectContainer> container_;
};

}  // namespace dzv
