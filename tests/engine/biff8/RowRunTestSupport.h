#pragma once
// The runs of rows without a ROW record as a walk one row at a time finds
// them, held against the runs the sheet sizes answer.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/biff8/CellList.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"

namespace dzv::biff8test {

// The run of rows without a ROW record around row, found one row at a time.
inline void WalkedRowRun(const TSheet& sheet, int32_t row, int32_t& first, int32_t& last) {
  const int32_t stored = sheet.Cells->Count();
  const auto has = [&](int32_t r) { return r >= 0 && r < stored && sheet.Cells->HasRowRecord(r); };
  first = last = row;
  if (has(row)) return;
  first = std::min(row, stored);
  while (first > 0 && !has(first - 1)) --first;
  while (last + 1 < stored && !has(last + 1)) ++last;
  if (last + 1 >= stored) last = SheetSizes::kRowsToEnd;
}

// Rows 0 to rows - 1.
inline void ExpectRowRunsAsWalked(const TSheet& sheet, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) {
    int32_t first = 0, last = 0, walkedFirst = 0, walkedLast = 0;
    SheetSizes::DefaultRowRun(sheet, r, first, last);
    WalkedRowRun(sheet, r, walkedFirst, walkedLast);
    ASSERT_EQ(walkedFirst, first) << r;
    ASSERT_EQ(walkedLast, last) << r;
  }
}

}  // namespace dzv::biff8test
