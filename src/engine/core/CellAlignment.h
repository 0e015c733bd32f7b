#pragma once
// The alignment and protection parts that cell and differential formats
// share, and the flags that say which alignment parts a format sets.

#include <cstdint>

namespace dzv {

// The BIFF8 alignment codes; the xlsx names in the comments.
enum class THDzvAlignment : int32_t {
  General = 0,                // "general"
  Left = 1,                   // "left"
  Center = 2,                 // "center"
  Right = 3,                  // "right"
  Fill = 4,                   // "fill"
  Justify = 5,                // "justify"
  CenterAcrossSelection = 6,  // "centerContinuous"
  Distributed = 7,            // "distributed"
};
enum class TVDzvAlignment : int32_t { Top = 0, Center = 1, Bottom = 2, Justify = 3, Distributed = 4 };
enum class TDzvReadingOrder : int32_t { Context = 0, LeftToRight = 1, RightToLeft = 2 };

struct TDzvCellAlignment {
  THDzvAlignment HAlignment = THDzvAlignment::General;
  TVDzvAlignment VAlignment = TVDzvAlignment::Top;
  uint8_t Rotation = 0;
  bool WrapText = false;
  uint8_t Indent = 0;
  bool JustifyLastLine = false;
  bool ShrinkToFit = false;
  uint8_t ReadingOrder = 0;
  int32_t RelativeIndent = 0;

  static TDzvCellAlignment Empty() { return TDzvCellAlignment(); }
  void Clear() { *this = TDzvCellAlignment(); }
  static bool Equal(const TDzvCellAlignment& a, const TDzvCellAlignment& b) { return a == b; }
  static bool NotEqual(const TDzvCellAlignment& a, const TDzvCellAlignment& b) { return !(a == b); }
  int32_t GetHashCode() const;
  friend bool operator==(const TDzvCellAlignment&, const TDzvCellAlignment&) = default;
};

// Also the apply flags of a protection part.
struct TDzvProtection {
  bool Locked = false;
  bool Hidden = false;

  static TDzvProtection Empty() { return TDzvProtection(); }
  void Clear() { *this = TDzvProtection(); }
  static bool Equal(const TDzvProtection& a, const TDzvProtection& b) { return a == b; }
  static bool NotEqual(const TDzvProtection& a, const TDzvProtection& b) { return !(a == b); }
  int32_t GetHashCode() const;
  friend bool operator==(const TDzvProtection&, const TDzvProtection&) = default;
};

// For each of the nine alignment parts, whether a format sets it.
struct TDzvApplyCellAlignment {
  bool Horizontal = false;
  bool Vertical = false;
  bool TextRotation = false;
  bool WrapText = false;
  bool Indent = false;
  bool JustifyLastLine = false;
  bool ShrinkToFit = false;
  bool ReadingOrder = false;
  bool RelativeIndent = false;

  static TDzvApplyCellAlignment CreateNone() { return TDzvApplyCellAlignment(); }
  void Clear() { *this = TDzvApplyCellAlignment(); }
  static bool Equal(const TDzvApplyCellAlignment& a, const TDzvApplyCellAlignment& b) { return a == b; }
  static bool NotEqual(const TDzvApplyCellAlignment& a, const TDzvApplyCellAlignment& b) { return !(a == b); }
  int32_t GetHashCode() const;
  friend bool operator==(const TDzvApplyCellAlignment&, const TDzvApplyCellAlignment&) = default;
};

}  // namespace dzv
