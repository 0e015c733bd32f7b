/*
 * Hashes the alignment, protection and apply-alignment records by passing every field, with enums
 * and bytes cast to int, to HashVarRecArray in declaration order, so records equal under their
 * defaulted == also hash alike.
 */
#include "engine/core/CellAlignment.h"

#include "engine/core/Hashing.h"

namespace dzv {

int32_t TDzvCellAlignment::GetHashCode() const {
  return HashVarRecArray({static_cast<int32_t>(HAlignment), static_cast<int32_t>(VAlignment),
                          static_cast<int32_t>(Rotation), WrapText, static_cast<int32_t>(Indent), JustifyLastLine,
                          ShrinkToFit, static_cast<int32_t>(ReadingOrder), RelativeIndent});
}

int32_t TDzvProtection::GetHashCode() const { return HashVarRecArray({Locked, Hidden}); }

int32_t TDzvApplyCellAlignment::GetHashCode() const {
  return HashVarRecArray(
      {Horizontal, Vertical, TextRotation, WrapText, Indent, JustifyLastLine, ShrinkToFit, ReadingOrder, RelativeIndent});
}

}  // namespace dzv
