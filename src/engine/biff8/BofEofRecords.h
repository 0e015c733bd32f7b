#pragma once
// The records that open and close each substream of a workbook stream: BOF
// (0x0809) and EOF (0x000A). Kept as their bodies for now; the section code
// reads their fields.

#include "engine/core/TxBaseRecord.h"

namespace dzv {

class TBOFRecord : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x0809;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
};

class TEOFRecord : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x000A;
  using TxBaseRecord::TxBaseRecord;
  // An empty body.
  TEOFRecord() : TxBaseRecord(kId, plat::TBytes()) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // The single byte 10.
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
};

}  // namespace dzv
