#pragma once
// A cell by row and column: the key of the engine's dictionaries of cells.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace dzv {

struct TOneCellRef {
  int32_t Row = 0;
  int32_t Col = 0;

  friend bool operator==(const TOneCellRef&, const TOneCellRef&) = default;
  // Row by row, then column by column.
  friend auto operator<=>(const TOneCellRef&, const TOneCellRef&) = default;
};

struct TOneCellRefHash {
  size_t operator()(const TOneCellRef& cell) const {
    return std::hash<uint64_t>()((uint64_t(uint32_t(cell.Row)) << 32) | uint32_t(cell.Col));
  }
};

}  // namespace dzv
