/*
 * Describes how a gradient fill runs (a linear angle, or a path shape with its focus rectangle)
 * and how a picture fill covers its area (stretched into a rectangle, or tiled with offset, scale,
 * alignment and flip). Both families are polymorphic values held through std::unique_ptr and
 * copied with Clone, which is how TGradientFill and TBlipFill copy their parts. Ordering goes
 * through CompareTo, whose base versions return 0. Equality and hashing come from the
 * TDudoZovObject overrides.
 */
#pragma once
// The parts a fill owns: how a gradient runs (linear or along a path) and how
// a picture covers its area (stretched or tiled).

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/DrawingMeasures.h"

namespace dzv {

// DrawingML "none", "x", "y", "xy".
enum class TFlipMode : int32_t { None = 0, X = 1, Y = 2, XY = 3 };
// DrawingML "shape", "circle", "rect".
enum class TPathShadeType : int32_t { Shape = 0, Circle = 1, Rect = 2 };
// DrawingML "tl", "t", "tr", "l", "ctr", "r", "bl", "b", "br".
enum class TDrawingRectAlign : int32_t {
  // The nine anchors form a 3×3 grid numbered row by row, so value = row * 3 + column; BottomRight
  // is 2 * 3 + 2 = 8 and Center is 1 * 3 + 1 = 4.
  TopLeft = 0, Top = 1, TopRight = 2, Left = 3, Center = 4, Right = 5, BottomLeft = 6, Bottom = 7, BottomRight = 8
};

class TDrawingGradientDef : public TDudoZovObject {
 public:
  virtual std::unique_ptr<TDrawingGradientDef> CreateCopy() const = 0;
  // A non-virtual entry point: each subclass supplies the copy through CreateCopy, so the result
  // keeps its dynamic type.
  std::unique_ptr<TDrawingGradientDef> Clone() const { return CreateCopy(); }
  // The base answers 0, so two definitions count as tied unless the subclass overrides this.
  virtual int32_t CompareTo(const TDrawingGradientDef* /*other*/) const { return 0; }
};

// Angle in degrees.
class TDrawingLinearGradient final : public TDrawingGradientDef {
 public:
  // The parameters come as (scaled, angle) but the fields are stored angle first; because bool and
  // double convert into each other, swapped arguments still compile.
  TDrawingLinearGradient(bool scaled, double angle) : angle_(angle), scaled_(scaled) {}
  double GetAngle() const { return angle_; }
  bool GetScaled() const { return scaled_; }

  std::unique_ptr<TDrawingGradientDef> CreateCopy() const override;
  int32_t CompareTo(const TDrawingGradientDef* other) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  double angle_;
  bool scaled_;
};

class TDrawingPathGradient final : public TDrawingGradientDef {
 public:
  TDrawingPathGradient(const TOptionalRelativeRect& fillToRect, TPathShadeType path)
      : fillToRect_(fillToRect), path_(path) {}
  const TOptionalRelativeRect& GetFillToRect() const { return fillToRect_; }
  TPathShadeType GetPath() const { return path_; }

  std::unique_ptr<TDrawingGradientDef> CreateCopy() const override;
  int32_t CompareTo(const TDrawingGradientDef* other) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  TOptionalRelativeRect fillToRect_;
  TPathShadeType path_;
};

class TBlipFillMode : public TDudoZovObject {
 public:
  // As with TDrawingGradientDef, the base order ties every pair; TBlipFill::CompareTo falls back
  // to pointer identity when two modes are unequal yet compare 0.
  virtual int32_t CompareTo(const TBlipFillMode* /*other*/) const { return 0; }
  virtual std::unique_ptr<TBlipFillMode> Clone() const = 0;
};

class TBlipFillStretch final : public TBlipFillMode {
 public:
  explicit TBlipFillStretch(const TDrawingRelativeRect& fillRect) : fillRect_(fillRect) {}
  const TDrawingRelativeRect& GetFillRect() const { return fillRect_; }

  int32_t CompareTo(const TBlipFillMode* other) const override;
  std::unique_ptr<TBlipFillMode> Clone() const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  TDrawingRelativeRect fillRect_;
};

// Tx and Ty offset the first tile; Sx and Sy scale the picture (1.0 is 100 %).
class TBlipFillTile final : public TBlipFillMode {
 public:
  TBlipFillTile(TDrawingRectAlign alignment, TFlipMode flip, TDrawingCoordinate tx, TDrawingCoordinate ty, double sx,
                double sy)
      : alignment_(alignment), flip_(flip), tx_(tx), ty_(ty), sx_(sx), sy_(sy) {}
  TDrawingRectAlign GetAlignment() const { return alignment_; }
  TFlipMode GetFlip() const { return flip_; }
  TDrawingCoordinate GetTx() const { return tx_; }
  TDrawingCoordinate GetTy() const { return ty_; }
  double GetSx() const { return sx_; }
  double GetSy() const { return sy_; }

  int32_t CompareTo(const TBlipFillMode* other) const override;
  std::unique_ptr<TBlipFillMode> Clone() const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  TDrawingRectAlign alignment_;
  TFlipMode flip_;
  TDrawingCoordinate tx_, ty_;
  double sx_, sy_;
};

}  // namespace dzv
