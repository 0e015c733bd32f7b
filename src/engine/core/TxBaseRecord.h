#pragma once
// A record kept as its id and body bytes, with the chain of CONTINUE records
// that carries the rest of a long body. Records the model does not interpret
// are stored this way and written back unchanged.

#include <cstdint>
#include <memory>

#include "engine/core/BaseRecord.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TContinueRecord;

class TxBaseRecord : public TBaseRecord {
 public:
  // Takes over the chain and empties the caller's variable.
  TxBaseRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord);
  TxBaseRecord(int32_t id, plat::TBytes data);
  ~TxBaseRecord() override;

  int32_t Id;
  plat::TBytes Data;
  std::unique_ptr<TContinueRecord> Continue;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return static_cast<uint16_t>(Id); }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override;

  // Body accessors, little-endian; a value outside the body raises ERangeError.
  uint16_t GetUInt16(int32_t pos) const;
  int16_t GetInt16(int32_t pos) const { return static_cast<int16_t>(GetUInt16(pos)); }
  void SetUInt16(int32_t pos, uint16_t value);
  uint32_t GetUInt32(int32_t pos) const;
  void SetUInt32(int32_t pos, uint32_t value);
  plat::TBytes CopyData(int32_t pos, int32_t count) const;
  int32_t DataSize() const { return static_cast<int32_t>(Data.size()); }
  // Core error 0 when a chain is already attached.
  void AddContinue(std::unique_ptr<TContinueRecord> record);
};

class TContinueRecord final : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
};

}  // namespace dzv
