/*
 * Maps XF indexes as numbered in a BIFF8 file to positions in two lists, one of style XFs and one
 * of cell XFs. AddXF must be called in file order, since its n-th call defines file index n. GetXF
 * and ApplyXFExts both look positions up through that map.
 */
#include "engine/core/Biff8XFMap.h"

#include "engine/core/TxBaseRecord.h"
#include "engine/core/XFRecordList.h"

namespace dzv {

void TBiff8XFMap::AddXF(std::unique_ptr<TXFRecord> record) {
  const bool isStyle = record->IsStyle;
  TXFRecordList& list = isStyle ? styles_ : cells_;
  positions_.push_back({list.Add(std::move(record)), isStyle});
}

bool TBiff8XFMap::GetXF(int32_t fileIndex, int32_t& index, bool& isStyle) const {
  if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= positions_.size()) {
    index = 0;
    isStyle = false;
    return false;
  }
  index = positions_[static_cast<size_t>(fileIndex)].Index;
  isStyle = positions_[static_cast<size_t>(fileIndex)].IsStyle;
  return true;
}

int32_t TBiff8XFMap::StyleXF(int32_t fileIndex) const {
  int32_t index;
  bool isStyle;
  return GetXF(fileIndex, index, isStyle) && isStyle ? index : 0;
}

int32_t TBiff8XFMap::CellXF(int32_t fileIndex) const {
  int32_t index;
  bool isStyle;
  // File index 0 and below give 0 without a lookup; a style or unknown index also gives 0.
  if (fileIndex <= 0) return 0;
  return GetXF(fileIndex, index, isStyle) && !isStyle ? index : 0;
}

int32_t TBiff8XFMap::Count() const { return styles_.Count() + cells_.Count(); }

void TBiff8XFMap::ApplyXFExts(const std::vector<std::unique_ptr<TxBaseRecord>>& xfExts, IFormatGlobals& globals) {
  for (const auto& ext : xfExts) {
    if (!ext || ext->DataSize() < 20) continue;
    int32_t index;
    bool isStyle;
    // The XF index is the 16-bit value at offset 14.
    if (!GetXF(ext->GetUInt16(14), index, isStyle)) continue;
    (isStyle ? styles_ : cells_).AddExt(*ext, index, globals);
  }
}

}  // namespace dzv
