#pragma once
// What the .xlsx readers and writers share: the limits of a sheet, the A1
// name of a cell and the Dublin Core namespaces of the core properties.

#include <cstdint>

#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

// The last row and column of an .xlsx sheet, 0-based.
inline constexpr int32_t kMaxXlsxRow = 1048575;
inline constexpr int32_t kMaxXlsxCol = 16383;

inline constexpr char16_t kDcNamespace[] = u"http://purl.org/dc/elements/1.1/";
inline constexpr char16_t kDcTermsNamespace[] = u"http://purl.org/dc/terms/";

// A range with ordered corners inside the sheet.
inline bool ValidRange(const TXlsCellRange& r) {
  return !r.IsNull() && r.Top >= 0 && r.Left >= 0 && r.Bottom <= kMaxXlsxRow && r.Right <= kMaxXlsxCol &&
         r.Top <= r.Bottom && r.Left <= r.Right;
}

// Column letters and row number of a 0-based cell, such as "B3".
inline plat::UString CellA1(int32_t row, int32_t col) {
  plat::UString letters;
  for (int32_t c = col + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
  return letters + plat::IntToStr(row + 1);
}

}  // namespace dzv
