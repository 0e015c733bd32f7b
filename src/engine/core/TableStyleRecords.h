#pragma once
// TABLESTYLES, TABLESTYLE and TABLESTYLEELEMENT records: the custom table
// styles of a BIFF8 file, read into the workbook's table style list and
// written from it after the styles.

#include <cstdint>
#include <memory>
#include <span>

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


class TXlsxTableStyleRecordList;

// Reads the table style records of one globals stream into list: TABLESTYLES
// gives the default names, each TABLESTYLE appends a style (one named like
// an earlier style is passed over, with its elements) and the
// TABLESTYLEELEMENT records after it set its elements. A record too short
// for what it says is passed over.
class TBiff8TableStyleReader {
 public:
  explicit TBiff8TableStyleReader(TXlsxTableStyleRecordList& list) : list_(list) {}
  void Read(int32_t id, std::span<const uint8_t> body);

 private:
  TXlsxTableStyleRecordList& list_;
  // The style the element records go to; -1 for none.
  int32_t current_ = -1;
};

// The records that hold list in a BIFF8 globals stream, in their order;
// none when the list is empty. Default names too long for a record are left
// out.
void CreateBiff8TableStyleRecords(const TXlsxTableStyleRecordList& list, TTableStyleRecordList& records);

// The record of a table style id (0x088D and 0x088E table styles, 0x088F a
// table style, 0x0890 an element); nullptr for other ids.
std::unique_ptr<TxBaseRecord> CreateTableStyleRecord(int32_t id, plat::TBytes body);

}  // namespace dzv
