#pragma once
// The base of every part of a workbook stream that is read and written as a
// substream of its own (the workbook globals and the sheets): it owns the BOF
// and EOF records that open and close it, and the xlsx parts it keeps only to
// write them back.

#include <cstdint>
#include <memory>

#include "engine/biff8/BofEofRecords.h"
#include "engine/core/DudoZovTypes.h"

namespace dzv {

class TFutureStorage;
class TFutureStorageRecord;
class TSaveData;
struct TXlsCellRange;

class TBaseSection : public TDudoZovObject {
 public:
  TBaseSection();
  ~TBaseSection() override;

  std::unique_ptr<TBOFRecord> Bof;
  std::unique_ptr<TEOFRecord> Eof;
  std::unique_ptr<TFutureStorage> FutureStorage;

  // The bytes of the substream: BOF and EOF here, descendants add their
  // records. Message 29 when the BOF or the EOF is missing.
  virtual int32_t TotalSize(TSaveData* saveData) const;
  virtual int32_t TotalRangeSize(TSaveData* saveData, const TXlsCellRange& range) const;

  // Free the record held before and take the new one.
  void SetBOF(std::unique_ptr<TBOFRecord> record) { Bof = std::move(record); }
  void SetEOF(std::unique_ptr<TEOFRecord> record) { Eof = std::move(record); }
  // Keeps an xlsx record, creating the storage on first use.
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record);

 protected:
  // Message 29 unless both BOF and EOF are there.
  void CheckLoaded() const;
};

}  // namespace dzv
