#pragma once
// Root of every BIFF8 record the workbook model keeps. Records write
// themselves through the record writer (IDataStream).

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"

namespace dzv {

class IDataStream;
class TSaveData;
class TSheetInfo;

class TBaseRecord : public TDudoZovObject {
 public:
  // Deep copy for the copy context.
  virtual std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const = 0;
  virtual uint16_t GetId() const = 0;
  // The NUMBER record answers true for an infinite or NaN value.
  virtual bool HasInvalidValue() const { return false; }
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) = 0;
  // Bytes the record occupies when written, with and without the 4-byte headers.
  virtual int32_t TotalSize() const = 0;
  virtual int32_t TotalSizeNoHeaders() const = 0;
  // Order of sorted record lists.
  virtual int32_t CompareTo(const TBaseRecord* /*other*/) const { return 0; }

  static std::unique_ptr<TBaseRecord> CloneOrNil(const TBaseRecord* record, TSheetInfo* sheetInfo) {
    return record == nullptr ? nullptr : record->Clone(sheetInfo);
  }
};

}  // namespace dzv
