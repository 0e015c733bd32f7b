#pragma once
// The parts a cell format is assembled from and that the workbook stores once
// and shares: border lines, the fill (a pattern with two colours, or a
// gradient). Enumeration values are the numbers the file formats use.

#include <cstdint>
#include <memory>

#include "engine/core/Comparers.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/ExcelGradient.h"

namespace dzv {

// The BIFF8 border line code.
enum class TDzvBorderStyle : int32_t {
  None = 0,
  Thin = 1,
  Medium = 2,
  Dashed = 3,
  Dotted = 4,
  Thick = 5,
  Double = 6,
  Hair = 7,
  MediumDashed = 8,
  DashDot = 9,
  MediumDashDot = 10,
  DashDotDot = 11,
  MediumDashDotDot = 12,
  SlantDashDot = 13,
};

// The BIFF8 two-bit diagonal code.
enum class TDzvDiagonalBorder : int32_t { None = 0, DiagDown = 1, DiagUp = 2, Both = 3 };

// 1..19 are the BIFF8 fill pattern code plus one; a gradient has no BIFF8
// code and is written as solid. 0 is never produced.
enum class TDzvPatternStyle : int32_t {
  None = 1,
  Solid = 2,
  MediumGray = 3,
  DarkGray = 4,
  LightGray = 5,
  DarkHorizontal = 6,
  DarkVertical = 7,
  DarkDown = 8,
  DarkUp = 9,
  DarkGrid = 10,
  DarkTrellis = 11,
  LightHorizontal = 12,
  LightVertical = 13,
  LightDown = 14,
  LightUp = 15,
  LightGrid = 16,
  LightTrellis = 17,
  Gray125 = 18,
  Gray0625 = 19,
  Gradient = 40,
};

struct TDzvOneBorder {
  TDzvBorderStyle Style = TDzvBorderStyle::None;
  TExcelColor Color;

  static TDzvOneBorder Create(TDzvBorderStyle style, const TExcelColor& color) { return TDzvOneBorder{style, color}; }
  // Two lines of style None are equal whatever their colours.
  bool Equals(const TDzvOneBorder& o) const;
  int32_t GetHashCode() const;
  friend bool operator==(const TDzvOneBorder& a, const TDzvOneBorder& b) { return a.Equals(b); }
};

struct TDzvBorders {
  // In the order of the four BIFF8 border nibbles, then the diagonal.
  TDzvOneBorder Left, Right, Top, Bottom, Diagonal;
  TDzvDiagonalBorder DiagonalStyle = TDzvDiagonalBorder::None;

  // Zero-filled, marked as set, the four sides None in the automatic colour.
  static TDzvBorders Init();
  // A zero-filled record: null until Init.
  static TDzvBorders Zero();
  bool IsNull() const { return !initialised_; }
  bool IsNotNull() const { return initialised_; }

  // The null marker takes no part in equality or hashing.
  bool Equals(const TDzvBorders& o) const;
  int32_t GetHashCode() const;
  friend bool operator==(const TDzvBorders& a, const TDzvBorders& b) { return a.Equals(b); }

 private:
  bool initialised_ = false;
};

struct TDzvFillPattern {
  TDzvPatternStyle Pattern = TDzvPatternStyle::None;
  TExcelColor FgColor;  // the colour of a Solid fill
  TExcelColor BgColor;  // ignored by Solid

  // Pattern None, both colours automatic, no gradient.
  static TDzvFillPattern Init();
  // The gradient only while Pattern is Gradient.
  std::shared_ptr<TExcelGradient> GetGradient() const;
  // Stores a clone and makes the fill a gradient; nullptr clears the gradient
  // and leaves Pattern as it is.
  void SetGradient(const std::shared_ptr<TExcelGradient>& gradient);
  // A field copy with its own gradient object.
  TDzvFillPattern Copy() const;
  // The gradient object held, whatever Pattern says.
  const std::shared_ptr<TExcelGradient>& HeldGradient() const { return gradient_; }

  bool Equals(const TDzvFillPattern& o) const;
  // The background enters the hash of a Solid fill although equality ignores it.
  int32_t GetHashCode() const;
  friend bool operator==(const TDzvFillPattern& a, const TDzvFillPattern& b) { return a.Equals(b); }

 private:
  std::shared_ptr<TExcelGradient> gradient_;
};

class TBorderEqualityComparer final : public IEqualityComparer<TDzvBorders> {
 public:
  bool Equals(const TDzvBorders& a, const TDzvBorders& b) const override { return a.Equals(b); }
  int32_t GetHashCode(const TDzvBorders& key) const override { return key.GetHashCode(); }
};

class TPatternEqualityComparer final : public IEqualityComparer<TDzvFillPattern> {
 public:
  bool Equals(const TDzvFillPattern& a, const TDzvFillPattern& b) const override { return a.Equals(b); }
  int32_t GetHashCode(const TDzvFillPattern& key) const override { return key.GetHashCode(); }
};

}  // namespace dzv
