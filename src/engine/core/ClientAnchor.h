#pragma once
// Where an object sits on a sheet: the top-left and bottom-right cells with
// offsets inside them (Dx in 1/1024 of the column, Dy in 1/255 of the row),
// and inside a group, the fractions of the group's rectangle.

#include <cstdint>

#include "engine/core/UIRectangle.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IRowColSize;

struct TChildAnchor {
  plat::UString NotNullMarker;  // "n" when set
  double Dx1 = 0;
  double Dy1 = 0;
  double Dx2 = 0;
  double Dy2 = 0;

  static TChildAnchor Create(double dx1, double dy1, double dx2, double dy2);
  static TChildAnchor Null() { return TChildAnchor(); }
  void Clear() { *this = TChildAnchor(); }
  TChildAnchor Copy() const { return *this; }
  bool IsNull() const { return NotNullMarker.empty(); }
  bool IsNotNull() const { return !IsNull(); }
  bool Equals(const TChildAnchor& o) const {
    return NotNullMarker == o.NotNullMarker && Dx1 == o.Dx1 && Dy1 == o.Dy1 && Dx2 == o.Dx2 && Dy2 == o.Dy2;
  }
};

// Anchor flags of the BIFF8 client anchor.
inline constexpr int32_t kAnchorMoveAndResize = 0;
inline constexpr int32_t kAnchorMoveDontResize = 2;
inline constexpr int32_t kAnchorDontMoveDontResize = 3;

struct TClientAnchor {
  bool ChartCoordinates = false;
  int32_t AnchorFlags = 0;
  int32_t Col1 = 0;
  int32_t Dx1 = 0;
  int32_t Row1 = 0;
  int32_t Dy1 = 0;
  int32_t Col2 = 0;
  int32_t Dx2 = 0;
  int32_t Row2 = 0;
  int32_t Dy2 = 0;
  plat::UString NotNullMarker = u"n";
  int32_t ExtraValue = 2;  // carried, never compared
  // Set where a corner in a hidden column or row keeps the offset a drawing
  // part gave it in EMU, as a share of the cell as shown: a drawing part is
  // written with that length again, which its readers place past the hidden
  // cell as they placed the original. Otherwise such a corner lies at its
  // cell's start, where an .xls anchor's offset (a share of no size) puts
  // it. Carried, never compared.
  bool HiddenCellOffsetsKept = false;
  TChildAnchor ChildAnchor;

  // Checks rows against 0 .. MaxRow + 1 (error 3) and columns against
  // 0 .. MaxColumn + 1 (error 4) unless the numbers are chart coordinates.
  static TClientAnchor Create(bool chartCoordinates, int32_t anchorFlags, int32_t row1, int32_t dy1, int32_t col1,
                              int32_t dx1, int32_t row2, int32_t dy2, int32_t col2, int32_t dx2);
  static TClientAnchor CreateChecked(int32_t anchorFlags, int32_t row1, int32_t dy1, int32_t col1, int32_t dx1,
                                     int32_t row2, int32_t dy2, int32_t col2, int32_t dx2) {
    return Create(false, anchorFlags, row1, dy1, col1, dx1, row2, dy2, col2, dx2);
  }
  // An object of the given pixel size whose top-left corner is dy1/dx1
  // pixels into row1/col1; kept inside the sheet.
  static TClientAnchor CreateFromSize(int32_t anchorFlags, int32_t row1, double dy1, int32_t col1, double dx1,
                                      double height, double width, IRowColSize* workbook);
  // Both corners as cells with pixel offsets.
  static TClientAnchor CreateFromPoints(int32_t anchorFlags, int32_t row1, double dy1, int32_t col1, double dx1,
                                        int32_t row2, double dy2, int32_t col2, double dx2, IRowColSize* workbook,
                                        bool normalize);
  static TClientAnchor Null();
  static constexpr int32_t BiffDataSize() { return 18; }

  void Clear() { *this = TClientAnchor(); }
  // Rows and columns one higher (0-based to 1-based) or one lower;
  // overflow raises plat::EOverflow.
  TClientAnchor Inc() const;
  TClientAnchor Dec() const;
  TClientAnchor Copy() const { return *this; }
  bool IsNull() const { return NotNullMarker.empty(); }
  bool IsNotNull() const { return !IsNull(); }
  // Every field but ExtraValue.
  bool Equals(const TClientAnchor& o) const;
  friend bool operator==(const TClientAnchor& a, const TClientAnchor& b) { return a.Equals(b); }
  // True when b lies within a.
  static bool Contains(const TClientAnchor& a, const TClientAnchor& b);

  int32_t GetDx1() const { return ClampDx(Dx1); }
  int32_t GetDy1() const { return ClampDy(Dy1); }
  int32_t GetDx2() const { return ClampDx(Dx2); }
  int32_t GetDy2() const { return ClampDy(Dy2); }
  void SetDx1(int32_t v) { Dx1 = ClampDx(v); }
  void SetDy1(int32_t v) { Dy1 = ClampDy(v); }
  void SetDx2(int32_t v) { Dx2 = ClampDx(v); }
  void SetDy2(int32_t v) { Dy2 = ClampDy(v); }

  // Offsets in pixels.
  int32_t GetDx1Points(IRowColSize& workbook) const;
  int32_t GetDx2Points(IRowColSize& workbook) const;
  int32_t GetDy1Points(const IRowColSize& workbook) const;
  int32_t GetDy2Points(const IRowColSize& workbook) const;
  // Offsets in display points.
  double GetDx1PointsF(IRowColSize& workbook) const;
  double GetDy1PointsF(const IRowColSize& workbook) const;

  // Top, left, width and height in pixels.
  TUIRectangle CalcImageRect(IRowColSize& workbook) const;
  // Width and height in pixels, and in display points.
  TUISize CalcImageSize(IRowColSize& workbook) const;
  TUISize CalcImageSizePoints(IRowColSize& workbook) const;
  // Height in twentieths of a point.
  static double CalcHeight(const TClientAnchor& anchor, const IRowColSize& workbook);
  // The rectangle of a grouped shape inside its group's rectangle.
  static TUIRectangle ApplyChildAnchor(const TClientAnchor& anchor, const TUIRectangle& group);

  // A cell and pixel offset turned into a cell and anchor offset (Dx 0..1024,
  // Dy 0..255); with normalize the offsets may walk into other cells.
  struct TCellPoint {
    int32_t Row = 0;
    double Y = 0;  // pixels into Row
    int32_t Col = 0;
    double X = 0;
    int32_t Dy = 0;
    int32_t Dx = 0;
  };
  static TCellPoint PixelsToCell(int32_t row, double y, int32_t col, double x, IRowColSize& workbook, bool normalize);

 private:
  static int32_t ClampDx(int32_t v) { return v < 0 ? 0 : (v > 1024 ? 1024 : v); }
  static int32_t ClampDy(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
};

}  // namespace dzv
