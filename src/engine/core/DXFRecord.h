#pragma once
// Differential formats: partial cell formats whose flagged parts go on top of
// a cell's own format. Conditional formats and table style elements refer to
// them by their index in the workbook's DXF list, which shares equal records.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/ApplyFormat.h"
#include "engine/core/BaseRecordList.h"
#include "engine/core/CellAlignment.h"
#include "engine/core/CellFormatParts.h"
#include "engine/core/DzvFont.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/KeptData.h"
#include "engine/core/RecordValueCache.h"

namespace dzv {

// The bits of a differential font's style word: bold and italic, strike-through.
inline constexpr uint16_t kBoldItalic = 0x03;
inline constexpr uint16_t kStrikeOut = 0x04;

class IColorWorkbook;
class TFutureStorageRecord;

// The inner lines of a range that a differential format may carry besides
// the four of a cell.
class TDzvOutsideBorders : public TDudoZovObject {
 public:
  TDzvOneBorder Horizontal;
  bool HasHorizontal = false;
  TDzvOneBorder Vertical;
  bool HasVertical = false;

  std::unique_ptr<TDzvOutsideBorders> Clone() const { return std::make_unique<TDzvOutsideBorders>(*this); }
  bool IsEmpty() const { return !HasHorizontal && !HasVertical; }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TDXFRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x088D;

  // No part set: no font, no number format, no fill flags, null borders;
  // bottom vertical alignment and locked, neither flagged.
  TDXFRecord();
  // A BIFF8 DXF body; a property running past the body raises a range error.
  static std::unique_ptr<TDXFRecord> CreateFromBiff8(std::span<const uint8_t> body);

  TDzvFont Font;  // empty (no name) without a font part
  TDzvApplyFont ApplyFont;
  std::unique_ptr<TFormatRecord> NumberFormat;
  TDzvFillPattern FillPattern;
  TCondFmtApplyFill ApplyFill;
  TDzvCellAlignment Alignment;
  TDzvApplyCellAlignment ApplyAlignment;
  TDzvBorders Borders;  // null when never set
  TDzvApplyBorders ApplyBorders;
  std::unique_ptr<TDzvOutsideBorders> OutsideBorders;
  TDzvProtection Protection;
  TDzvProtection ApplyProtection;  // the two flags
  std::unique_ptr<IKeptData> KeptData;

  void EnsureFont();
  void EnsureBorders();
  void EnsureBorderTracking();
  void SetNumberFormat(std::unique_ptr<TFormatRecord> format) { NumberFormat = std::move(format); }
  void SetFill(const TDzvFillPattern& fill, bool pattern, bool fgColor, bool bgColor);

  // The flagged parts on top of a cell format's own.
  void ApplyFillTo(TDzvFillPattern& fill) const;
  void ApplyBordersTo(TDzvBorders& borders) const;
  void ApplyFontTo(TDzvFont& font) const;

  // The body as written: colours resolved with the workbook (may be null).
  plat::TBytes GetBiff8Body(IColorWorkbook* workbook) const;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TDXFRecord>(); }
  uint16_t GetId() const override { return kId; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
  int32_t TotalSizeNoHeaders() const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  void ReadBiff8Body(std::span<const uint8_t> body);
  // Counts (out null) or writes the properties; answers the body size.
  int32_t WriteProps(IColorWorkbook* workbook, plat::TBytes* out, int32_t& count) const;
};

// The workbook's differential formats, each value once in the cache.
class TDXFRecordList : public TBaseRecordList<TDXFRecord> {
 public:
  // The index of an equal listed record (existed true; the caller keeps its
  // record), or of the record appended.
  int32_t FindOrAdd(std::unique_ptr<TDXFRecord> record, bool& existed);

 protected:
  void OnInsert(TDXFRecord* record, int32_t index) override { cache_.Inserted(*this, record, index); }
  void OnDelete(TDXFRecord* record, int32_t index) override { cache_.Deleted(*this, record, index); }

 private:
  TRecordValueCache<TDXFRecord> cache_;
};

}  // namespace dzv
