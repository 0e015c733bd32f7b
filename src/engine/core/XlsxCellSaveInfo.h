#pragma once
// What the xlsx sheet writer tells each cell it saves: the workbook's date
// system, whether the cell's format shows dates, and whether palette colours
// are written as their RGB value.

namespace dzv {

struct TXlsxCellSaveInfo {
  bool Dates1904 = false;
  bool IsDateFormat = false;
  bool IndexedColorsAsRgb = false;

  void Clear() { *this = TXlsxCellSaveInfo(); }
  static TXlsxCellSaveInfo Create(bool dates1904, bool isDateFormat, bool indexedColorsAsRgb) {
    TXlsxCellSaveInfo info;
    info.Dates1904 = dates1904;
    info.IsDateFormat = isDateFormat;
    info.IndexedColorsAsRgb = indexedColorsAsRgb;
    return info;
  }
};

}  // namespace dzv
