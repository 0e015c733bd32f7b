#pragma once
// How an outline is stroked: its fill, width, compound type, dashes, cap,
// join and line ends. Every value but the fill may be absent, so a shape's
// line can inherit what it leaves out from the theme. Line styles are
// immutable values shared through std::shared_ptr.
//
// CompareTo is no strict weak order (it orders by the fills' CompareTo): never
// hand it to a sort or an ordered container.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFillStyle;
class TDrawingColor;
using TFillStyleRef = std::shared_ptr<IFillStyle>;

// DrawingML "ctr", "in".
enum class TPenAlignment : int32_t { Center = 0, Inset = 1 };
// DrawingML "rnd", "sq", "flat".
enum class TLineCap : int32_t { Round = 0, Square = 1, Flat = 2 };
// DrawingML "sng", "dbl", "thickThin", "thinThick", "tri".
enum class TCompoundLineType : int32_t { Single = 0, Double = 1, ThickThin = 2, ThinThick = 3, Triple = 4 };
// DrawingML elements "bevel", "miter", "round".
enum class TLineJoin : int32_t { Bevel = 0, Miter = 1, Round = 2 };
// DrawingML "solid", "sysDash", "sysDot", "sysDashDot", "sysDashDotDot",
// "dot", "dash", "lgDash", "dashDot", "lgDashDot", "lgDashDotDot"; the names
// are those of the BIFF8 drawing dashes, which share the numbers.
enum class TLineDashing : int32_t {
  Solid = 0, DashSys = 1, DotSys = 2, DashDotSys = 3, DashDotDotSys = 4, DotGEL = 5, DashGEL = 6, LongDashGEL = 7,
  DashDotGEL = 8, LongDashDotGEL = 9, LongDashDotDotGEL = 10
};
// DrawingML "none", "triangle", "stealth", "diamond", "oval", "arrow".
enum class TArrowStyle : int32_t { None = 0, Triangle = 1, Stealth = 2, Diamond = 3, Oval = 4, Arrow = 5 };
// DrawingML "sm", "med", "lg".
enum class TArrowLen : int32_t { Small = 0, Medium = 1, Large = 2 };
enum class TArrowWidth : int32_t { Small = 0, Medium = 1, Large = 2 };

// A line end ("headEnd", "tailEnd"); one whose style is none is not written.
struct TLineArrow {
  TArrowStyle Style = TArrowStyle::None;
  TArrowLen Length = TArrowLen::Small;
  TArrowWidth Width = TArrowWidth::Small;

  static TLineArrow Create(TArrowStyle style, TArrowLen length, TArrowWidth width) { return {style, length, width}; }
  // None, medium, medium.
  static TLineArrow Default() { return {TArrowStyle::None, TArrowLen::Medium, TArrowWidth::Medium}; }
  // The all-zero end: none, small, small.
  static TLineArrow Clear() { return {}; }
  // Style, then length, then width.
  int32_t CompareTo(const TLineArrow& o) const;
  int32_t GetHashCode() const;
  friend bool operator==(const TLineArrow&, const TLineArrow&) = default;
};

class ILineStyle;
using TLineStyleRef = std::shared_ptr<ILineStyle>;
using TExtraXml = std::vector<plat::UString>;

class ILineStyle : public TRefCountObject {
 public:
  // An equal style with a clone of the fill.
  virtual TLineStyleRef CloneIntf() const = 0;
  // The fill with the theme placeholder colour replaced by color; none
  // without a fill.
  virtual TFillStyleRef GetFillWithColor(const TDrawingColor& color) const = 0;
  // Other not a line style: -1.
  virtual int32_t CompareTo(const TDudoZovObject* other) const = 0;
  virtual const TFillStyleRef& GetFill() const = 0;
  // EMU.
  virtual const Nullable<int32_t>& GetWidth() const = 0;
  virtual const Nullable<TPenAlignment>& GetPenAlignment() const = 0;
  virtual const Nullable<TLineCap>& GetCap() const = 0;
  virtual const Nullable<TCompoundLineType>& GetCompoundType() const = 0;
  virtual const Nullable<TLineDashing>& GetDashing() const = 0;
  virtual const Nullable<TLineJoin>& GetJoin() const = 0;
  // A ratio: 8.0 is 800 %.
  virtual const Nullable<double>& GetMiterLimit() const = 0;
  virtual const Nullable<TLineArrow>& GetHeadEnd() const = 0;
  virtual const Nullable<TLineArrow>& GetTailEnd() const = 0;
};

class TLineStyle final : public ILineStyle {
 public:
  // 0.75 point, the engine's standard thin line.
  static constexpr int32_t DefaultWidth = 9525;

  TLineStyle(TFillStyleRef fill, Nullable<int32_t> width, Nullable<TPenAlignment> penAlignment, Nullable<TLineCap> cap,
             Nullable<TCompoundLineType> compoundType, Nullable<TLineDashing> dashing, Nullable<TLineJoin> join,
             Nullable<double> miterLimit, Nullable<TLineArrow> headEnd, Nullable<TLineArrow> tailEnd,
             TExtraXml extraXml = {});

  static TLineStyleRef CreateIntfFill(TFillStyleRef fill);
  static TLineStyleRef CreateIntfWidth(TFillStyleRef fill, Nullable<int32_t> width);
  static TLineStyleRef CreateIntfDashed(TFillStyleRef fill, int32_t width, Nullable<TLineDashing> dashing);
  static TLineStyleRef CreateIntf(TFillStyleRef fill, Nullable<int32_t> width, Nullable<TPenAlignment> penAlignment,
                                  Nullable<TLineCap> cap, Nullable<TCompoundLineType> compoundType,
                                  Nullable<TLineDashing> dashing, Nullable<TLineJoin> join,
                                  Nullable<double> miterLimit, Nullable<TLineArrow> headEnd,
                                  Nullable<TLineArrow> tailEnd);
  // extraXml: the XML of each child element of a DrawingML line that the
  // model does not hold, in document order; written back after the tail end.
  static TLineStyleRef CreateIntfWithXml(TFillStyleRef fill, Nullable<int32_t> width,
                                         Nullable<TPenAlignment> penAlignment, Nullable<TLineCap> cap,
                                         Nullable<TCompoundLineType> compoundType, Nullable<TLineDashing> dashing,
                                         Nullable<TLineJoin> join, Nullable<double> miterLimit,
                                         Nullable<TLineArrow> headEnd, Nullable<TLineArrow> tailEnd,
                                         TExtraXml extraXml);
  // The kept XML of a line style (empty for none).
  static const TExtraXml& GetExtraXml(const ILineStyle* line);

  // Every field copied; the fill and the kept XML are shared.
  std::shared_ptr<TLineStyle> Clone() const;
  TLineStyleRef CloneIntf() const override;
  TFillStyleRef GetFillWithColor(const TDrawingColor& color) const override;
  int32_t CompareTo(const TDudoZovObject* other) const override;
  bool Equals(const TDudoZovObject* other) const override;
  // The fill and the kept XML take no part.
  int32_t GetHashCode() const override;

  const TFillStyleRef& GetFill() const override { return fill_; }
  const Nullable<int32_t>& GetWidth() const override { return width_; }
  const Nullable<TPenAlignment>& GetPenAlignment() const override { return penAlignment_; }
  const Nullable<TLineCap>& GetCap() const override { return cap_; }
  const Nullable<TCompoundLineType>& GetCompoundType() const override { return compoundType_; }
  const Nullable<TLineDashing>& GetDashing() const override { return dashing_; }
  const Nullable<TLineJoin>& GetJoin() const override { return join_; }
  const Nullable<double>& GetMiterLimit() const override { return miterLimit_; }
  const Nullable<TLineArrow>& GetHeadEnd() const override { return headEnd_; }
  const Nullable<TLineArrow>& GetTailEnd() const override { return tailEnd_; }

 private:
  TFillStyleRef fill_;
  Nullable<int32_t> width_;
  Nullable<TPenAlignment> penAlignment_;
  Nullable<TLineCap> cap_;
  Nullable<TCompoundLineType> compoundType_;
  Nullable<TLineDashing> dashing_;
  Nullable<TLineJoin> join_;
  Nullable<double> miterLimit_;
  Nullable<TLineArrow> headEnd_;
  Nullable<TLineArrow> tailEnd_;
  std::shared_ptr<const TExtraXml> extraXml_;  // none when empty; shared by clones, never changed
};

}  // namespace dzv
