#pragma once
// ROW: the height, format, outline level and hidden state of one row; and
// DIMENSIONS: the used range of a sheet.

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/biff8/CellRecords.h"
#include "engine/biff8/RowArena.h"

namespace dzv {

class TBiff8XFMap;

// Counts every ROW record made, copied or freed and every change of a
// record's height or hidden state, in any workbook, so that what is worked
// out from row heights can tell whether it is still up to date.
class TRowHeightsGeneration {
 public:
  TRowHeightsGeneration() { Advance(); }
  TRowHeightsGeneration(const TRowHeightsGeneration& /*other*/) { Advance(); }
  TRowHeightsGeneration& operator=(const TRowHeightsGeneration& /*other*/) {
    Advance();
    return *this;
  }
  ~TRowHeightsGeneration() { Advance(); }
  static void Advance() { value_.fetch_add(1, std::memory_order_relaxed); }
  static uint64_t Current() { return value_.load(std::memory_order_relaxed); }

 private:
  static inline std::atomic<uint64_t> value_{0};
};

class TRowRecord final : public TBaseRowColRecord {
 public:
  static constexpr uint16_t kId = 0x0208;
  // Flag bits.
  static constexpr uint8_t kCollapsed = 0x10;
  static constexpr uint8_t kHidden = 0x20;
  static constexpr uint8_t kCustomHeight = 0x40;
  static constexpr uint8_t kHasFormat = 0x80;
  // Option bits.
  static constexpr uint32_t kThickTop = 1u << 1;
  static constexpr uint32_t kThickBottom = 1u << 2;
  static constexpr uint32_t kPhonetic = 1u << 4;

  TRowRecord() = default;
  // From a ROW body of 16 bytes (ERangeError when shorter). With a map the XF
  // is the mapped one when the row has a format and 0 otherwise; without
  // one the 12-bit value is kept.
  static std::unique_ptr<TRowRecord> Create(std::span<const uint8_t> body, const TBiff8XFMap* xfMap);
  static std::unique_ptr<TRowRecord> CreateFromValues(int32_t xf, bool thickBottom, bool thickTop, bool phonetic,
                                                      int32_t outlineLevel, bool hidden, bool collapsed,
                                                      bool customHeight, int32_t height, bool hasFormat);
  // In the arena of the cell table's rows when one is given.
  static std::unique_ptr<TRowRecord> CreateWithHeight(int32_t height, TRowArena* arena = nullptr);

  static void* operator new(size_t size) { return TRowArena::AllocateTagged(nullptr, size); }
  static void* operator new(size_t size, TRowArena* arena) { return TRowArena::AllocateTagged(arena, size); }
  static void operator delete(void* p, size_t size) noexcept { TRowArena::FreeTagged(p, size); }
  static void operator delete(void* p, TRowArena* /*arena*/) noexcept { TRowArena::FreeTagged(p, sizeof(TRowRecord)); }

  uint16_t Height = 0;
  uint16_t Reserved = 0;
  uint8_t Flags = 0;
  int32_t XF = 0;
  uint32_t Options = 0;
  // Set with the autofit marks (option bits 8 and 16) by the row autofit.
  int32_t AutofitParams[5] = {0, 0, 0, 0, 0};
  // How strongly the row stays on one printed page with its neighbours (0:
  // not at all). Kept while the workbook is open; no file form holds it.
  int32_t KeepTogetherLevel = 0;

  void SetHeight(int32_t height);
  bool IsAutoHeight() const { return (Flags & kCustomHeight) == 0; }
  void SetCustomHeight() { Flags |= kCustomHeight; }
  void SetAutoHeight() { Flags &= static_cast<uint8_t>(~kCustomHeight); }
  bool IsHidden() const { return (Flags & kHidden) != 0; }
  void SetHidden(bool value) { SetFlag(kHidden, value); }
  bool IsCollapsed() const { return (Flags & kCollapsed) != 0; }
  void SetCollapsed(bool value) { SetFlag(kCollapsed, value); }
  bool HasFormat() const { return (Flags & kHasFormat) != 0; }
  int32_t GetXF() const { return HasFormat() ? XF : 0; }
  void SetXF(int32_t xf) {
    Flags |= kHasFormat;
    XF = xf;
  }
  int32_t GetOutlineLevel() const { return Flags & 7; }
  void SetOutlineLevel(int32_t level) { Flags = static_cast<uint8_t>((Flags & ~7) | (level & 7)); }
  void SetFlags(uint8_t flags) {
    TRowHeightsGeneration::Advance();
    Flags = flags;
  }
  // The flags byte and the byte 1 that follows it in the record.
  int32_t GetFlagsWord() const { return Flags + 256; }
  bool ThickTop() const { return (Options & kThickTop) != 0; }
  bool ThickBottom() const { return (Options & kThickBottom) != 0; }
  bool Phonetic() const { return (Options & kPhonetic) != 0; }
  void SetOption(uint32_t bit, bool value) { Options = value ? (Options | bit) : (Options & ~bit); }

  bool DiffersFromDefault(int32_t defaultHeight, bool defaultHidden) const;
  // Mode 1 marks hidden rows collapsed, mode 2 clears the mark.
  void ApplyOutlineLevel(int32_t level, int32_t mode, bool markCollapsed);

  // The columns are those of the row's cells cut to the range's columns.
  void SaveRangeToStream(IDataStream& writer, const TSaveData* saveData, int32_t lastColPlus1, int32_t firstCol,
                         int32_t row, int32_t rangeLastCol, int32_t rangeFirstCol) const;
  // Rows are written through SaveRangeToStream only: core error 0.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  // The Pocket Excel form (it needs the row number).
  void SaveToPxlRow(TPxlStream& pxl, int32_t row, const TPxlSaveData* saveData = nullptr) const;
  int32_t GetCellKind() const override { return 8; }
  int32_t TotalSizeNoHeaders() const override { return 16; }
  uint16_t GetId() const override { return kId; }
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TRowRecord>(); }

 private:
  void SetFlag(uint8_t bit, bool value) {
    if (bit == kHidden) TRowHeightsGeneration::Advance();
    Flags = value ? (Flags | bit) : (Flags & static_cast<uint8_t>(~bit));
  }
  [[no_unique_address]] TRowHeightsGeneration generation_;
};

static_assert(alignof(TRowRecord) <= TRowArena::kTaggedAlign);

// DIMENSIONS as read.
class TDimensionsRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0200;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TDimensionsRecord>(Id, Data); }

  uint32_t FirstRow() const { return GetUInt32(0); }
  uint32_t LastRowPlus1() const { return GetUInt32(4); }
  uint16_t FirstCol() const { return GetUInt16(8); }
  uint16_t LastColPlus1() const { return GetUInt16(10); }

  // Writes a DIMENSIONS record, each value cut to what BIFF8 holds.
  static void Write(IDataStream& writer, int64_t firstRow, int64_t lastRowPlus1, int64_t firstCol,
                    int64_t lastColPlus1);
};

}  // namespace dzv
