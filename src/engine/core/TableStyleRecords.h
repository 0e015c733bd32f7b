#pragma once
// TABLESTYLES, TABLESTYLE and TABLESTYLEELEMENT records: the custom table
// styles of a BIFF8 file, kept as read and written back after the styles.

#include <memory>

#include "engine/core/BaseRecordList.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

// The table style records of a BIFF8 file, kept as read.
class TTableStylesRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TTableStylesRecord>(Id, Data); }
};
class TTableStyleRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TTableStyleRecord>(Id, Data); }
};
class TTableStyleElementRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override {
    return std::make_unique<TTableStyleElementRecord>(Id, Data);
  }
};
class TTableStyleRecordList : public TMiscRecordList {};


// The record of a table style id (0x088D and 0x088E table styles, 0x088F a
// table style, 0x0890 an element); nullptr for other ids.
std::unique_ptr<TxBaseRecord> CreateTableStyleRecord(int32_t id, plat::TBytes body);

}  // namespace dzv
