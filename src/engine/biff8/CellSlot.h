#pragma once
// The cell slot: what a row list stores for one cell. The flag word holds the
// XF (bits 0-15), the column (bits 16-29), the number flag (bit 30) and the
// inline flag (bit 31); the value holds the 32-bit RK number (inline), the
// 64-bit double of a NUMBER cell (inline and number), or the cell's record,
// which the slot owns (shared records are given up through their own
// FreeRowColRecord). An inline number behaves in every way as a NUMBER
// record of the same value would.
//
// A record reference is 64 bits, so the value takes two 32-bit words and a
// slot is 12 bytes, aligned to 4: the pointer is read and written with
// memcpy, which costs the same as an aligned load on the machines we build
// for. A 16-byte slot would spend 4 more bytes on padding per cell; an 8-byte
// slot with a 32-bit index into a per-sheet record table would need that
// table's 8-byte entry for every record cell and the table at hand for every
// slot operation and every copy between sheets.

#include <cstdint>
#include <cstring>

#include "engine/biff8/CellRecords.h"

namespace dzv {

class TSSTEntry;

class TCell {
 public:
  TCell() = default;

  // Takes the record over; an RK record is stored inline and freed.
  static TCell Create(int32_t col, int32_t xf, TBaseRowColRecord* record);
  static TCell CreateInline(int32_t col, int32_t xf, uint32_t rk) {
    TCell c;
    c.flags_ = MakeFlags(col, xf) | kInlineBit;
    c.words_[0] = rk;
    return c;
  }
  // A NUMBER cell kept in the slot itself.
  static TCell CreateNumber(int32_t col, int32_t xf, double value) {
    TCell c;
    c.flags_ = MakeFlags(col, xf) | kInlineBit | kNumberBit;
    std::memcpy(c.words_, &value, sizeof value);
    return c;
  }
  // A record that is no RK record, taken over as it is.
  static TCell CreateForRecord(int32_t col, int32_t xf, TBaseRowColRecord* record) {
    TCell c;
    c.flags_ = MakeFlags(col, xf);
    c.SetRecord(record);
    return c;
  }
  static TCell CreateBlank(int32_t col, int32_t xf) { return Create(col, xf, TBlankRecord::Shared()); }
  static TCell Clear() { return TCell(); }

  // An RK or NUMBER value kept in the slot, without a record.
  bool IsInline() const { return (flags_ & kInlineBit) != 0; }
  bool IsInlineRK() const { return (flags_ & (kInlineBit | kNumberBit)) == kInlineBit; }
  bool IsInlineNumber() const { return (flags_ & (kInlineBit | kNumberBit)) == (kInlineBit | kNumberBit); }
  int32_t GetCol() const { return static_cast<int32_t>((flags_ >> 16) & 0x3FFF); }
  int32_t GetXF() const { return static_cast<int32_t>(flags_ & 0xFFFF); }
  uint32_t Flags() const { return flags_; }
  // The RK number of an inline RK slot.
  uint32_t GetRK() const { return words_[0]; }
  // The double of an inline NUMBER slot.
  double GetInlineNumber() const {
    double d;
    std::memcpy(&d, words_, sizeof d);
    return d;
  }
  // The record; nothing for an inline slot.
  TBaseRowColRecord* GetRecord() const {
    if (IsInline()) return nullptr;
    TBaseRowColRecord* r;
    std::memcpy(&r, words_, sizeof r);
    return r;
  }
  // The record as a cell record, when it is one.
  TCellRecord* GetCellRecord() const;
  TSSTEntry* GetSSTEntry() const;

  bool IsCellRecord() const;
  bool IsBlank() const;
  bool IsFormulaOrNote() const;
  bool HasData() const { return IsInline() || GetRecord() != nullptr; }
  bool IsNil() const { return !HasData(); }
  bool IsEmpty() const { return flags_ == 0 && words_[0] == 0 && words_[1] == 0; }

  // Same flags, the inline value copied, the record cloned (shared records
  // gain a reference).
  TCell Clone(TSheetInfo* sheetInfo) const;
  TCell CloneAtCol(TSheetInfo* sheetInfo, int32_t newCol) const { return Clone(sheetInfo).WithCol(newCol); }
  TCell CloneWithColXF(TSheetInfo* sheetInfo, int32_t newCol, int32_t newXF) const {
    return Clone(sheetInfo).WithCol(newCol).WithXF(newXF);
  }
  // The same record (not cloned) under new flags.
  TCell WithXF(int32_t newXF) const {
    TCell c = *this;
    c.flags_ = (flags_ & ~0xFFFFu) | (static_cast<uint32_t>(newXF) & 0xFFFF);
    return c;
  }
  TCell WithCol(int32_t newCol) const {
    TCell c = *this;
    c.flags_ = (flags_ & ~(0x3FFFu << 16)) | ((static_cast<uint32_t>(newCol) & 0x3FFF) << 16);
    return c;
  }
  // Overflow of the column raises EOverflow.
  TCell OffsetCol(int32_t delta) const;
  // Gives the record up.
  void Free() const {
    if (TBaseRowColRecord* r = GetRecord()) r->FreeRowColRecord();
  }

  void GetValue(IWorkbookApi* workbook, TCellValue& value) const;
  double GetNumber(TCellValueKind& kind, int32_t& error) const;

  int32_t TotalSize() const;
  int32_t TotalSizeNoHeaders() const;
  int32_t MulFirstSize() const;
  int32_t MulMiddleSize() const;
  int32_t MulLastSize() const;
  // next directly follows previous, within lastCol, and both are RK or both blank.
  static bool CanJoinMul(const TCell& previous, const TCell& next, int32_t lastCol);
  void SaveMulFirst(IDataStream& writer, TSaveData* saveData, int32_t runSize, int32_t row) const;
  void SaveMulMiddle(IDataStream& writer, TSaveData* saveData) const;
  void SaveMulLast(IDataStream& writer, TSaveData* saveData) const;

  void ArrangeCopyRange(const TXlsCellRange& range, int32_t row, TSheetInfo* sheetInfo, int32_t colOffset,
                        int32_t rowOffset) const;
  // xfMode 1 maps the XF through the save settings, -1 writes 0, 0 writes none.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t xfMode, int32_t row) const;
  void SaveToPxl(TPxlStream& pxl, int32_t row, int32_t xfMode, bool writeCol, TPxlSaveData* saveData) const;
  // Inside an open c element.
  void SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const;

 private:
  static constexpr uint32_t kInlineBit = 0x80000000u;
  static constexpr uint32_t kNumberBit = 0x40000000u;
  static uint32_t MakeFlags(int32_t col, int32_t xf) {
    return ((static_cast<uint32_t>(col) & 0x3FFF) << 16) | (static_cast<uint32_t>(xf) & 0xFFFF);
  }
  void SetRecord(TBaseRowColRecord* r) { std::memcpy(words_, &r, sizeof r); }
  // The record an inline number stands for, made on the stack.
  TNumberRecord NumberRecord() const;

  uint32_t flags_ = 0;
  uint32_t words_[2] = {0, 0};
};

static_assert(sizeof(TCell) == 12 && alignof(TCell) == 4);

}  // namespace dzv
