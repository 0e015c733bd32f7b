#pragma once
// Shape guides: the named values a DrawingML outline is drawn from, each
// computed by a small formula from other guides, adjust values and built-in
// variables of the shape's size, and cached for one evaluation pass.
//
// A formula keeps its literal and built-in argument guides alive; a named
// guide with a formula of its own is only linked weakly, and lives in the
// geometry (or with the caller that built it). So guides that reach each
// other in a cycle are still freed.
//
// Built-in guides are process-wide and cache per pass: geometry is evaluated
// on one thread at a time.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/MicroDictionary.h"
#include "engine/drawing/DrawingMeasures.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IShapeGeom;
class IShapeGuide;
class TShapeFormula;
using TShapeGuideRef = std::shared_ptr<IShapeGuide>;

// One drawing of one shape; 0 is never a pass.
using TShapePass = uint64_t;
TShapePass NewShapePass();

// Deeper requests give 0.
inline constexpr int32_t kMaxShapeGuideDepth = 1024;

class IShapeGuide : public TRefCountObject {
 public:
  virtual const plat::UString& GetName() const = 0;
  // The guide keeps the formula; none for a guide without one.
  virtual TShapeFormula* GetFormula() const = 0;
  // The value in the rectangle's units, computed once per pass; always finite.
  virtual double GetValue(int32_t depth, const TDrawingRelativeRect& rect, TShapePass pass) = 0;
  // In points: the value scaled by shapeSize / pathSize (unless pathSize is 0).
  virtual double GetLength(const TDrawingRelativeRect& rect, TShapePass pass, double pathSize, double shapeSize) = 0;
  // In points, from a path's coordinate space (width 0: unscaled).
  virtual double GetX(const TDrawingRelativeRect& rect, TShapePass pass, double pathWidth) = 0;
  virtual double GetY(const TDrawingRelativeRect& rect, TShapePass pass, double pathHeight) = 0;
  // The name, or the literal value as text: how an argument is written.
  virtual plat::UString GetText() = 0;
  // The guide as it belongs to geometry: its guide of the same name, or a
  // copy whose formula is bound to geometry.
  virtual TShapeGuideRef BindTo(IShapeGeom& geometry) = 0;
  // The value the pass reads, without evaluating the formula.
  virtual void SetPassValue(TShapePass pass, double value) = 0;
  virtual plat::UString ToString() const = 0;
};

class TShapeGuide final : public IShapeGuide {
 public:
  TShapeGuide(plat::UString name, std::unique_ptr<TShapeFormula> formula);
  ~TShapeGuide() override;
  static TShapeGuideRef Create(plat::UString name, std::unique_ptr<TShapeFormula> formula);

  const plat::UString& GetName() const override { return name_; }
  TShapeFormula* GetFormula() const override { return formula_.get(); }
  double GetValue(int32_t depth, const TDrawingRelativeRect& rect, TShapePass pass) override;
  double GetLength(const TDrawingRelativeRect& rect, TShapePass pass, double pathSize, double shapeSize) override;
  double GetX(const TDrawingRelativeRect& rect, TShapePass pass, double pathWidth) override;
  double GetY(const TDrawingRelativeRect& rect, TShapePass pass, double pathHeight) override;
  plat::UString GetText() override;
  TShapeGuideRef BindTo(IShapeGeom& geometry) override;
  void SetPassValue(TShapePass pass, double value) override;
  plat::UString ToString() const override;
  // Same name and equal formulas.
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  plat::UString name_;
  std::unique_ptr<TShapeFormula> formula_;
  double cachedValue_ = 0;
  TShapePass cachedPass_ = 0;
};

// Null-safe: two absent guides are equal.
bool ShapeGuidesEqual(const IShapeGuide* a, const IShapeGuide* b);
// The same for guides met depth levels down a comparison: past the depth
// limit the rest is taken as equal, so guides in a cycle compare too.
bool ShapeGuidesEqualAt(const IShapeGuide* a, const IShapeGuide* b, int32_t depth);
inline bool ShapeGuidesEqual(const TShapeGuideRef& a, const TShapeGuideRef& b) {
  return ShapeGuidesEqual(a.get(), b.get());
}

// Guides in insertion order with an index of the named ones (the later of
// two guides of one name wins the index; both stay in the list).
class TShapeGuideList {
 public:
  TShapeGuideList() = default;
  TShapeGuideList(const TShapeGuideList&) = delete;
  TShapeGuideList& operator=(const TShapeGuideList&) = delete;

  void Add(const TShapeGuideRef& guide);
  int32_t GetCount() const { return items_.Count(); }
  // "Index out of bounds" outside 0 .. count-1.
  const TShapeGuideRef& GetItem(int32_t index) const { return items_.GetItem(index); }
  TShapeGuideRef FindByName(const plat::UString& name) const;
  bool Equals(const TShapeGuideList& other) const;
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  TFList<TShapeGuideRef> items_;
  TFDictionary<plat::UString, TShapeGuideRef> byName_;
};

// A point of a path, handle or connection site; either guide may be absent.
struct TShapePoint {
  TShapeGuideRef X, Y;

  static TShapePoint Create(TShapeGuideRef x, TShapeGuideRef y) { return TShapePoint{std::move(x), std::move(y)}; }
  TShapePoint BindTo(IShapeGeom& geometry) const;
  bool Equals(const TShapePoint& other) const { return ShapeGuidesEqual(X, other.X) && ShapeGuidesEqual(Y, other.Y); }
};

// The fourteen built-in variables: "cd", "b", "h", "hc", "hd", "l", "ls",
// "r", "ss", "ssd", "t", "vc", "w", "wd", each unscaled.
const TFDictionary<plat::UString, TShapeGuideRef>& BuiltInGuides();
// "wd32" -> base "wd", divisor 32; "3cd4" -> multiplier 3, base "cd",
// divisor 4. The base is empty when the name has none; a multiplier or
// divisor that is no integer raises EConvertError.
plat::UString SplitBuiltInGuideName(const plat::UString& name, int32_t& multiplier, int32_t& divisor);
// The shared built-in for an unscaled name, a new guide bearing the whole
// name for a scaled one, false for anything else.
bool FindBuiltInGuide(const plat::UString& name, TShapeGuideRef& guide);

}  // namespace dzv
