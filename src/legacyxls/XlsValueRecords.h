#pragma once
// The value cells that hold neither text nor a formula: BLANK, NUMBER,
// BOOLERR and the compact RK number, with the RK codec; and the MULBLANK and
// MULRK records of files, which are split into single cells as they are read
// and which runs of neighbouring blank and RK cells are joined back into
// when a row is written.

#include <cstdint>
#include <memory>

#include "legacyxls/XlsRowColRecords.h"

namespace legacyxls {

// True and the RK value when x has an RK form: the upper half of its double
// (low 34 bits zero) or a 30-bit integer, of x or of x x 100.
bool EncodeRK(double x, uint32_t& RK);
bool IsRK(double x);
double DecodeRK(uint32_t RK);

// The text of a BIFF8 error code ("#DIV/0!" for 7); nullptr for a code
// outside the seven.
const char16_t* ErrorCodeText(uint8_t Code);
// The code of an error text, matched exactly; -1 for none.
int32_t ErrorTextCode(plat::UStringView Text);

class TBlankRecord : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x0201;
  using TCellRecord::TCellRecord;
  static std::unique_ptr<TBlankRecord> CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF);

  bool CanJoinNext(const TCellRecord* NextRecord, int32_t MaxCol) const override;
  void SaveFirstMul(TOle2File& Workbook, uint16_t JoinedRecordSize) const override;
  void SaveMidMul(TOle2File& Workbook) const override;
  void SaveLastMul(TOle2File& Workbook) const override;
  int64_t TotalSizeFirst() const override { return 10; }
  int64_t TotalSizeMid() const override { return 2; }
  int64_t TotalSizeLast() const override { return 4; }
  LEGACYXLS_RECREATE(TBlankRecord)
};

class TNumberRecord : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x0203;
  using TCellRecord::TCellRecord;
  static std::unique_ptr<TNumberRecord> CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF);
  TXlsVariant GetValue() const override;
  void SetValue(const TXlsVariant& v) override;
  LEGACYXLS_RECREATE(TNumberRecord)
};

class TBoolErrRecord : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x0205;
  using TCellRecord::TCellRecord;
  static std::unique_ptr<TBoolErrRecord> CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF);
  // A Boolean, or the text of the error ("#NULL!" for a code it does not know).
  TXlsVariant GetValue() const override;
  void SetValue(const TXlsVariant& v) override;
  LEGACYXLS_RECREATE(TBoolErrRecord)
};

class TRKRecord : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x027E;
  using TCellRecord::TCellRecord;
  static std::unique_ptr<TRKRecord> CreateFromData(int32_t aRow, int32_t aCol, int32_t aXF);
  TXlsVariant GetValue() const override;
  // "Invalid cell value" for a number without an RK form (body unchanged).
  void SetValue(const TXlsVariant& v) override;

  bool CanJoinNext(const TCellRecord* NextRecord, int32_t MaxCol) const override;
  void SaveFirstMul(TOle2File& Workbook, uint16_t JoinedRecordSize) const override;
  void SaveMidMul(TOle2File& Workbook) const override;
  void SaveLastMul(TOle2File& Workbook) const override;
  int64_t TotalSizeFirst() const override { return 14; }
  int64_t TotalSizeMid() const override { return 6; }
  int64_t TotalSizeLast() const override { return 8; }
  LEGACYXLS_RECREATE(TRKRecord)
};

// A record of several cells of one row, handed out one cell at a time.
class TMultipleValueRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  virtual bool Eof() const = 0;
  virtual std::unique_ptr<TCellRecord> ExtractOneRecord() = 0;

 protected:
  int32_t CurrentCol = 0;
};

class TMulBlankRecord : public TMultipleValueRecord {
 public:
  static constexpr uint16_t kId = 0x00BE;
  using TMultipleValueRecord::TMultipleValueRecord;
  bool Eof() const override;
  std::unique_ptr<TCellRecord> ExtractOneRecord() override;
  LEGACYXLS_RECREATE(TMulBlankRecord)
};

class TMulRKRecord : public TMultipleValueRecord {
 public:
  static constexpr uint16_t kId = 0x00BD;
  using TMultipleValueRecord::TMultipleValueRecord;
  bool Eof() const override;
  std::unique_ptr<TCellRecord> ExtractOneRecord() override;
  LEGACYXLS_RECREATE(TMulRKRecord)
};

}  // namespace legacyxls
