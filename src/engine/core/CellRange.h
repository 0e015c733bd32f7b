#pragma once
// Cell ranges (2D and 3D) and the reading of range texts such as
// Sheet1:Sheet3!A1:B2, B:D or 3:1.

#include <cstdint>
#include <span>

#include "engine/core/CellAddress.h"
#include "platform/rtl/UString.h"

namespace dzv {

// What references need of a workbook: its sheets by name and index and its
// linked (external) workbooks. The workbook object implements it.
class ISheetLookup {
 public:
  virtual ~ISheetLookup() = default;
  // 1-based sheet index; with raise false a missing name gives 0 or less.
  virtual int32_t GetSheetIndex(const plat::UString& name, bool raise) = 0;
  // The workbook of a linked file, or null.
  virtual ISheetLookup* GetLinkedFile(const plat::UString& name) = 0;
  // The name of a 1-based sheet index.
  virtual plat::UString GetSheetName(int32_t index) = 0;
  virtual int32_t GetSheetCount() = 0;
};

// The same record serves 0-based model ranges and 1-based API ranges.
struct TXlsCellRange {
  bool NotNull = false;
  int32_t Left = -1;
  int32_t Top = -1;
  int32_t Right = -1;
  int32_t Bottom = -1;

  static TXlsCellRange Create(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    return TXlsCellRange{true, left, top, right, bottom};
  }
  static TXlsCellRange Null() { return TXlsCellRange(); }
  static TXlsCellRange CreateZero() { return TXlsCellRange{true, 0, 0, 0, 0}; }
  // 1, 1 to the last row and column (1-based).
  static TXlsCellRange FullRange();
  // Core error 28 for text that is no range, or that names a sheet.
  static TXlsCellRange CreateFromText(plat::UStringView text) { return ParseText(text); }
  static TXlsCellRange ParseText(plat::UStringView text);
  TXlsCellRange Copy() const { return *this; }

  bool IsNull() const { return !NotNull; }
  int32_t RowCount() const { return Bottom - Top + 1; }
  int32_t ColCount() const { return Right - Left + 1; }
  bool HasRow(int32_t row) const { return row >= Top && row <= Bottom; }
  bool HasCol(int32_t col) const { return col >= Left && col <= Right; }
  bool HasRowCol(int32_t row, int32_t col) const { return HasRow(row) && HasCol(col); }
  bool IsOneCell() const { return Top == Bottom && Left == Right; }
  TXlsCellRange Offset(int32_t newTop, int32_t newLeft) const;
  // Insert mode 3 keeps the top at 0, mode 2 the left.
  TXlsCellRange OffsetForInsertMode(int32_t newTop, int32_t newLeft, int32_t insertMode) const;
  // The same range with its corners in order.
  TXlsCellRange Ordered() const {
    return TXlsCellRange{NotNull, Left < Right ? Left : Right, Top < Bottom ? Top : Bottom, Left < Right ? Right : Left,
                         Top < Bottom ? Bottom : Top};
  }
  // 0-based <-> 1-based.
  TXlsCellRange Inc() const { return TXlsCellRange{NotNull, Left + 1, Top + 1, Right + 1, Bottom + 1}; }
  TXlsCellRange Dec() const { return TXlsCellRange{NotNull, Left - 1, Top - 1, Right - 1, Bottom - 1}; }

  friend bool operator==(const TXlsCellRange&, const TXlsCellRange&) = default;
  bool Equal(const TXlsCellRange& o) const { return *this == o; }
  bool NotEqual(const TXlsCellRange& o) const { return !(*this == o); }
  int32_t GetHashCode() const;
};

// Smallest Top and Left of the ranges as a relative address, plus 1 when
// oneBased; no ranges give (0, 0) or (1, 1).
TCellAddress TopLeftOfRanges(std::span<const TXlsCellRange> ranges, bool oneBased);

struct TXls3DRange {
  bool NotNull = false;
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Bottom = 0;
  int32_t Right = 0;
  int32_t Sheet1 = 0;
  int32_t Sheet2 = 0;

  static TXls3DRange Create(int32_t sheet1, int32_t sheet2, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    return TXls3DRange{true, top, left, bottom, right, sheet1, sheet2};
  }
  void Clear() { *this = TXls3DRange(); }
  friend bool operator==(const TXls3DRange&, const TXls3DRange&) = default;
  bool Equal(const TXls3DRange& o) const { return *this == o; }
  bool IsOneCell() const { return NotNull && Top == Bottom && Left == Right && Sheet1 == Sheet2; }
};

struct TRangeTextResult {
  ISheetLookup* Workbook = nullptr;
  int32_t Sheet1 = -1, Sheet2 = -1;
  int32_t Row1 = 0, Col1 = 0, Row2 = 0, Col2 = 0;
};

// Reads a range text; rows and columns come out 1-based. Without "!" the
// sheets are defaultSheet; with it the workbook resolves them.
bool TryParseRangeTextEx(ISheetLookup* workbook, plat::UStringView text, int32_t defaultSheet, TRangeTextResult& r,
                         TReferenceStyle style, int32_t baseRow, int32_t baseCol);
inline bool TryParseRangeText(ISheetLookup* workbook, plat::UStringView text, int32_t defaultSheet,
                              TRangeTextResult& r) {
  return TryParseRangeTextEx(workbook, text, defaultSheet, r, TReferenceStyle::A1, 0, 0);
}
// Raises core error 26 with the text.
TRangeTextResult ParseRangeText(ISheetLookup* workbook, plat::UStringView text, int32_t defaultSheet);
// The sheets (and book) named by the text before "!".
bool TryGetSheetRange(ISheetLookup* workbook, plat::UStringView text, ISheetLookup*& resultWorkbook,
                      int32_t& sheet1, int32_t& sheet2);

}  // namespace dzv
