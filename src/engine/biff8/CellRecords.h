#pragma once
// The records that carry cell values. A cell's row, column and XF live in its
// slot (TCell) and row list; a cell record keeps only the value, and its
// SaveToStream writes the bytes after the 6-byte row/column/XF header. RK
// numbers never live as records: a slot keeps the 32-bit value inline.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/BaseRecord.h"
#include "engine/core/CellValue.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class IColorWorkbook;
class IFormulaGlobals;
class IWorkbookApi;
class TBiff8XFMap;
class TCell;
class TOpenXmlWriter;
struct TCellAddress;
struct TXlsCellRange;

// What a cell needs to write itself into an xlsx sheet.
struct TXlsxCellContext {
  // Bits 0-7 the date system (non-zero: 1904), bits 8-15 "write as ISO date",
  // bits 16-23 passed on to the inline-string writer.
  int32_t Options = 0;
  IWorkbookApi* Workbook = nullptr;
  IColorWorkbook* Colors = nullptr;
  // What formulas name outside their sheet (other sheets, names, external
  // books) is written through; without it such references are unnamed.
  IFormulaGlobals* Globals = nullptr;
  // The sheet being written, for the notes of what this format cannot hold.
  const plat::UString* SheetName = nullptr;
  // When set, each cell whose formula this format cannot hold, written as
  // its value, is added here.
  std::vector<TCellAddress>* CellsSavedAsValues = nullptr;

  bool Dates1904() const { return (Options & 0xFF) != 0; }
  bool AsIsoDate() const { return ((Options >> 8) & 0xFF) != 0; }
};

// Storage kinds of a record in a slot.
enum class TStorageKind : int32_t { Record = 0, Inline = 1, SharedBlank = 2 };

// A record that stands at a row and a column.
class TBaseRowColRecord : public TBaseRecord {
 public:
  int32_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
  int32_t TotalSizeNoHeaders() const override { return 4; }

  // Formula and comment records answer true.
  virtual bool IsFormula() const { return false; }
  // The type byte of the Pocket Excel form.
  virtual int32_t GetCellKind() const = 0;
  // Gives the record up: frees it, or drops a reference of a shared one.
  virtual void FreeRowColRecord() { delete this; }
  virtual TStorageKind GetStorageKind() const { return TStorageKind::Record; }
  // Adjusts the record when its cell is copied by the offsets.
  virtual void ArrangeCopyRange(const TXlsCellRange& /*range*/, int32_t /*row*/, TSheetInfo* /*sheetInfo*/,
                                int32_t /*colOffset*/, int32_t /*rowOffset*/) {}
  virtual bool IsCellRecord() const { return false; }
  // The record a copied slot holds: a clone, or the same shared record with
  // a reference added.
  virtual TBaseRowColRecord* CloneForSlot(TSheetInfo* sheetInfo) const;
};

// A record that holds a cell value.
class TCellRecord : public TBaseRowColRecord {
 public:
  int32_t TotalSizeNoHeaders() const override { return 6; }
  bool IsCellRecord() const override { return true; }

  virtual void GetValue(IWorkbookApi* workbook, TCellValue& value) const;
  // The value as the calculator sees it; error 255 is none.
  virtual double GetNumberValue(TCellValueKind& kind, int32_t& error) const = 0;
  // The pieces of a MULRK or MULBLANK run; nothing for other records.
  virtual void SaveFirstMul(IDataStream& /*writer*/, TSaveData* /*saveData*/, int32_t /*runSize*/, int32_t /*row*/,
                            int32_t /*col*/, int32_t /*xf*/) const {}
  virtual void SaveMidMul(IDataStream& /*writer*/, int32_t /*xf*/, TSaveData* /*saveData*/) const {}
  virtual void SaveLastMul(IDataStream& /*writer*/, int32_t /*col*/, TSaveData* /*saveData*/, int32_t /*xf*/) const {}
  virtual int32_t TotalSizeFirstMul() const { return TotalSize(); }
  virtual int32_t TotalSizeMidMul() const { return TotalSize(); }
  virtual int32_t TotalSizeLastMul() const { return TotalSize(); }
  // The t attribute and the value inside an open c element.
  virtual void SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const = 0;
};

// BLANK: one shared instance stands for every blank cell.
class TBlankRecord final : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x0201;
  static TBlankRecord* Shared();

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TBlankRecord>(); }
  uint16_t GetId() const override { return kId; }
  void SaveToStream(IDataStream& /*writer*/, TSaveData* /*saveData*/, int32_t /*row*/) override {}
  int32_t GetCellKind() const override { return 1; }
  void FreeRowColRecord() override;
  TStorageKind GetStorageKind() const override { return TStorageKind::SharedBlank; }
  TBaseRowColRecord* CloneForSlot(TSheetInfo* sheetInfo) const override;
  double GetNumberValue(TCellValueKind& kind, int32_t& error) const override;
  void SaveFirstMul(IDataStream& writer, TSaveData* saveData, int32_t runSize, int32_t row, int32_t col,
                    int32_t xf) const override;
  void SaveMidMul(IDataStream& writer, int32_t xf, TSaveData* saveData) const override;
  void SaveLastMul(IDataStream& writer, int32_t col, TSaveData* saveData, int32_t xf) const override;
  int32_t TotalSizeMidMul() const override { return 2; }
  int32_t TotalSizeLastMul() const override { return 4; }
  void SaveToXlsx(TOpenXmlWriter& /*writer*/, const TXlsxCellContext& /*context*/) const override {}
};

// RK: a number in its 32-bit form. Only lives while a slot is made from it.
class TRKRecord final : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x027E;
  TRKRecord() = default;
  explicit TRKRecord(uint32_t rk) : RK(rk) {}
  // The u32 at offset 6 of a cell body.
  static std::unique_ptr<TRKRecord> FromBody(const plat::TBytes& body);
  // Core error 1 for a number without RK form.
  static std::unique_ptr<TRKRecord> FromNumber(double number);

  uint32_t RK = 0;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TRKRecord>(); }
  uint16_t GetId() const override { return kId; }
  int32_t TotalSizeNoHeaders() const override { return 10; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
  int32_t GetCellKind() const override { return 3; }
  TStorageKind GetStorageKind() const override { return TStorageKind::Inline; }
  void GetValue(IWorkbookApi* workbook, TCellValue& value) const override;
  double GetNumberValue(TCellValueKind& kind, int32_t& error) const override;
  void SaveFirstMul(IDataStream& writer, TSaveData* saveData, int32_t runSize, int32_t row, int32_t col,
                    int32_t xf) const override {
    SaveFirstMulRK(writer, saveData, runSize, row, col, xf, RK);
  }
  void SaveMidMul(IDataStream& writer, int32_t xf, TSaveData* saveData) const override {
    SaveMidMulRK(writer, xf, saveData, RK);
  }
  void SaveLastMul(IDataStream& writer, int32_t col, TSaveData* saveData, int32_t xf) const override {
    SaveLastMulRK(writer, col, saveData, xf, RK);
  }
  int32_t TotalSizeMidMul() const override { return 6; }
  int32_t TotalSizeLastMul() const override { return 8; }
  void SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const override {
    SaveRKToXlsx(writer, context, RK);
  }

  // The same writers for an RK value kept inline in a slot.
  static void SaveFirstMulRK(IDataStream& writer, TSaveData* saveData, int32_t runSize, int32_t row, int32_t col,
                             int32_t xf, uint32_t rk);
  static void SaveMidMulRK(IDataStream& writer, int32_t xf, TSaveData* saveData, uint32_t rk);
  static void SaveLastMulRK(IDataStream& writer, int32_t col, TSaveData* saveData, int32_t xf, uint32_t rk);
  static void SaveRKToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context, uint32_t rk);
  static void SaveRKToPxl(TPxlStream& pxl, uint32_t rk);
};

// NUMBER: an IEEE double. An infinite or NaN value is written as BOOLERR #NUM!.
class TNumberRecord final : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x0203;
  TNumberRecord() = default;
  explicit TNumberRecord(double value) : Value(value) {}
  static std::unique_ptr<TNumberRecord> FromBody(const plat::TBytes& body);

  double Value = 0;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TNumberRecord>(); }
  uint16_t GetId() const override { return kId; }
  bool HasInvalidValue() const override;
  // 14, or 8 for the BOOLERR written in place of an invalid value.
  int32_t TotalSizeNoHeaders() const override { return HasInvalidValue() ? 8 : 14; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
  int32_t GetCellKind() const override { return 3; }
  void GetValue(IWorkbookApi* workbook, TCellValue& value) const override;
  double GetNumberValue(TCellValueKind& kind, int32_t& error) const override;
  void SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const override;

  // A number in a c element: t="d" with the ISO text when asked and within
  // the dates, t="e" #NUM! when not finite, else the number.
  static void SaveNumberToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context, double value);
};

// BOOLERR: a Boolean (flag 0) or an error code (flag 1).
class TBoolErrRecord final : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x0205;
  TBoolErrRecord() = default;
  TBoolErrRecord(uint8_t value, uint8_t errorFlag) : Value(value), ErrorFlag(errorFlag) {}
  // An error code that is none of the eight is read as #N/A; a body shorter
  // than 8 bytes raises ERangeError.
  static std::unique_ptr<TBoolErrRecord> FromBody(const plat::TBytes& body);
  static std::unique_ptr<TBoolErrRecord> FromBoolean(bool value) {
    return std::make_unique<TBoolErrRecord>(value ? 1 : 0, 0);
  }
  static std::unique_ptr<TBoolErrRecord> FromError(uint8_t code) { return std::make_unique<TBoolErrRecord>(code, 1); }

  uint8_t Value = 0;
  uint8_t ErrorFlag = 0;
  bool IsError() const { return ErrorFlag != 0; }

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TBoolErrRecord>(); }
  uint16_t GetId() const override { return kId; }
  int32_t TotalSizeNoHeaders() const override { return 8; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
  int32_t GetCellKind() const override { return 5; }
  void GetValue(IWorkbookApi* workbook, TCellValue& value) const override;
  double GetNumberValue(TCellValueKind& kind, int32_t& error) const override;
  void SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const override;
};

// LABEL and RSTRING as read: the body (and any CONTINUE chain) kept whole.
// Worksheet texts become shared strings; chart series labels stay these.
class TTextCellRecord : public TCellRecord {
 public:
  explicit TTextCellRecord(std::unique_ptr<TxBaseRecord> raw) : raw_(std::move(raw)) {}

  const TxBaseRecord& Raw() const { return *raw_; }
  uint16_t GetId() const override { return raw_->GetId(); }
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override { return raw_->DataSize(); }
  // The body from offset 6 on, then the CONTINUE records.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t GetCellKind() const override { return 4; }
  void GetValue(IWorkbookApi* workbook, TCellValue& value) const override;
  double GetNumberValue(TCellValueKind& kind, int32_t& error) const override;
  void SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const override;
  // The text at offset 6 with the runs of an RSTRING; message 14 when the
  // body does not hold it.
  TRichString ReadText(IWorkbookApi* workbook) const;

 protected:
  std::unique_ptr<TxBaseRecord> raw_;
};

class TLabelRecord final : public TTextCellRecord {
 public:
  static constexpr uint16_t kId = 0x0204;
  using TTextCellRecord::TTextCellRecord;
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
};

class TRStringRecord final : public TTextCellRecord {
 public:
  static constexpr uint16_t kId = 0x00D6;
  using TTextCellRecord::TTextCellRecord;
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
};

// The text of an xlsx cell of type "str" on its way to the formula that owns
// the cell. Never written: both writers raise core error 0.
class TxLabelRecord final : public TCellRecord {
 public:
  TxLabelRecord() = default;
  explicit TxLabelRecord(plat::UString text) : Text(std::move(text)) {}
  plat::UString Text;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TxLabelRecord>(); }
  uint16_t GetId() const override { return TLabelRecord::kId; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t GetCellKind() const override { return 4; }
  void GetValue(IWorkbookApi* workbook, TCellValue& value) const override;
  double GetNumberValue(TCellValueKind& kind, int32_t& error) const override;
  void SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const override;
};

// MULRK and MULBLANK as read, while they are split into slots.
class TMultipleValueRecord : public TxBaseRecord {
 public:
  TMultipleValueRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord,
                       const TBiff8XFMap* xfMap, int32_t itemSize);

  // No whole item left.
  bool Eof() const;
  // The slot of the next cell, its XF mapped to a cell XF; ERangeError when
  // the body does not hold it.
  TCell ExtractOneRecord();
  int32_t Count = 0;

 private:
  const TBiff8XFMap* xfMap_;
  int32_t itemSize_;
};

class TMulRKRecord final : public TMultipleValueRecord {
 public:
  static constexpr uint16_t kId = 0x00BD;
  TMulRKRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord,
               const TBiff8XFMap* xfMap)
      : TMultipleValueRecord(id, std::move(data), continueRecord, xfMap, 6) {}
};

class TMulBlankRecord final : public TMultipleValueRecord {
 public:
  static constexpr uint16_t kId = 0x00BE;
  TMulBlankRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord,
                  const TBiff8XFMap* xfMap)
      : TMultipleValueRecord(id, std::move(data), continueRecord, xfMap, 2) {}
};

// Adds delta to a row or column; a result outside 0..max raises
// messageIndex with the result + 1 and max + 1.
void IncRowColChecked(int32_t& value, int32_t delta, int32_t max, int32_t messageIndex);

// The XF a cell writes: mapped through the save settings, or as given
// without them.
int32_t SaveXF(const TSaveData* saveData, int32_t xf);

}  // namespace dzv
