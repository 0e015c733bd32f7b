/*
 * Builds and reads EXTERNNAME record bodies, and holds the cell values cached for external sheets.
 * Every factory goes through Build, which lays out options, scope, two zero bytes, the name and a
 * type-specific tail; the readers take the name back from offset 6. TExternalSheetData owns cell
 * records keyed by row and column and frees them itself. TSheetDataSet creates those per-sheet
 * stores on demand.
 */
#include "engine/biff8/ExternNames.h"

#include <algorithm>

#include "engine/biff8/CellRecords.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// options, scope, reserved, then the name with a one-byte count, then tail.
std::unique_ptr<TExternNameRecord> Build(uint16_t options, uint16_t scope, const plat::UString& name,
                                         const plat::TBytes& tail) {
  const TExcelString text(1, name, false);
  // Bytes 4 and 5 stay zero, and the tail starts right after the encoded name.
  plat::TBytes body(static_cast<size_t>(6 + text.TotalSize()) + tail.size(), 0);
  BytesSetUInt16(body, 0, options);
  BytesSetUInt16(body, 2, scope);
  text.CopyToBytes(body, 6);
  std::copy(tail.begin(), tail.end(), body.begin() + 6 + text.TotalSize());
  return std::make_unique<TExternNameRecord>(TExternNameRecord::kId, std::move(body));
}

}  // namespace

std::unique_ptr<TExternNameRecord> TExternNameRecord::CreateAddInFunction(const plat::UString& name) {
  return Build(0, 0, name, {0x02, 0x00, 0x1C, 0x17});
}

std::unique_ptr<TExternNameRecord> TExternNameRecord::CreateExternalName(int32_t scope, const plat::UString& name) {
  return Build(0, static_cast<uint16_t>(scope), name, {0x00, 0x00});
}

std::unique_ptr<TExternNameRecord> TExternNameRecord::CreateOleItem(const plat::UString& name, bool icon, bool advise,
                                                                    bool preferPic) {
  // Bit 0x0010 is set in 0x7FF0 and clear in the DDE base 0x7FE0, so IsDdeItem tells the two
  // apart; icon plus advise gives 0xFFF2.
  uint16_t options = 0x7FF0;
  if (advise) options |= 0x0002;
  if (preferPic) options |= 0x0004;
  if (icon) options |= 0x8000;
  return Build(options, 0, name, {});
}

std::unique_ptr<TExternNameRecord> TExternNameRecord::CreateDdeItem(const plat::UString& name, bool ole, bool advise,
                                                                    bool preferPic) {
  uint16_t options = 0x7FE0;
  if (advise) options |= 0x0002;
  if (preferPic) options |= 0x0004;
  if (ole) options |= 0x0008;
  return Build(options, 0, name, {});
}

std::unique_ptr<TBaseRecord> TExternNameRecord::ShallowClone() const {
  return std::make_unique<TExternNameRecord>(Id, Data);
}

int32_t TExternNameRecord::GetNameLength() const {
  // Byte 6 holds the name's one-byte character count, so at least seven bytes are needed.
  if (DataSize() < 7) throw plat::ERangeError("Index out of bounds");
  return Data[6];
}

plat::UString TExternNameRecord::GetName() const {
  int64_t size = 0;
  plat::UString text;
  ReadBiff8UnicodeString(false, Data, 6, size, text);
  return text;
}

bool TExternNameRecord::IsWellFormed() const {
  if (DataSize() < 7) return false;
  try {
    // The string measured from offset 6 must fit inside the body; a range error from measuring a
    // truncated string counts as malformed.
    return GetBiff8StrLen(false, Data, 6) + 6 <= DataSize();
  } catch (const plat::ERangeError&) {
    return false;
  }
}

TExternalSheetData::~TExternalSheetData() {
  // Each stored record is released here, so records passed to AddCell belong to this object.
  for (auto& [key, record] : cells_)
    if (record) record->FreeRowColRecord();
}

void TExternalSheetData::AddCell(int32_t row, int32_t col, TCellRecord* record) {
  // operator[] inserts a null slot for a new cell; re-adding the same record leaves it in place
  // instead of freeing it.
  TCellRecord*& slot = cells_[TCellRowAndCol::Create(row, col)];
  if (slot && slot != record) slot->FreeRowColRecord();
  slot = record;
}

TCellRecord* TExternalSheetData::GetCell(int32_t row, int32_t col) const {
  auto it = cells_.find(TCellRowAndCol::Create(row, col));
  return it == cells_.end() ? nullptr : it->second;
}

std::vector<std::pair<TCellRowAndCol, TCellRecord*>> TExternalSheetData::SortedCells() const {
  // The map is unordered, so a copy is sorted; the records stay owned by this object.
  std::vector<std::pair<TCellRowAndCol, TCellRecord*>> cells(cells_.begin(), cells_.end());
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
    return a.first.Row != b.first.Row ? a.first.Row < b.first.Row : a.first.Col < b.first.Col;
  });
  return cells;
}

TExternalSheetData* TSheetDataSet::GetSheet(int32_t index) {
  if (index < 0 || index > kMaxSheet) return nullptr;
  // From an empty set, GetSheet(3) grows the list to four slots, leaves slots 0 to 2 null and
  // creates slot 3.
  if (static_cast<size_t>(index) >= sheets_.size()) sheets_.resize(static_cast<size_t>(index) + 1);
  auto& slot = sheets_[static_cast<size_t>(index)];
  if (!slot) slot = std::make_unique<TExternalSheetData>();
  return slot.get();
}

}  // namespace dzv
