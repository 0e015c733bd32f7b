#pragma once
// Root of every BIFF8 record the workbook model keeps. Records write
// themselves through the record writer (IDataStream), and those with a Pocket
// Excel form also to a TPxlStream.

#include <cassert>
#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"

namespace dzv {

class IDataStream;
class TPxlStream;
class TPxlSaveData;
class TSaveData;
class TSheetInfo;

class TBaseRecord : public TDudoZovObject {
 public:
  // Deep copy for the copy context.
  virtual std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const = 0;
  // A new object of the record's own class, which Clone then fills.
  virtual std::unique_ptr<TBaseRecord> ShallowClone() const = 0;
  virtual uint16_t GetId() const = 0;
  // The NUMBER record answers true for an infinite or NaN value.
  virtual bool HasInvalidValue() const { return false; }
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) = 0;
  // Only records with a Pocket Excel form write anything.
  virtual void SaveToPxl(TPxlStream& /*pxl*/, TPxlSaveData* /*saveData*/) {}
  // Bytes the record occupies when written, with and without the 4-byte headers.
  virtual int32_t TotalSize() const = 0;
  virtual int32_t TotalSizeNoHeaders() const = 0;
  // Order of sorted record lists.
  virtual int32_t CompareTo(const TBaseRecord* /*other*/) const { return 0; }

  // Row heights in twips are clipped to this.
  static constexpr int32_t MaxRowHeight = 8192;
  // The largest XF index: 4000 in xls mode, 65535 otherwise.
  static int32_t MaxXFIndex();

  static std::unique_ptr<TBaseRecord> CloneOrNil(const TBaseRecord* record, TSheetInfo* sheetInfo) {
    return record == nullptr ? nullptr : record->Clone(sheetInfo);
  }
};

// Clone of a record whose class the caller knows.
template <typename T>
std::unique_ptr<T> CloneRecordAs(const T& record, TSheetInfo* sheetInfo) {
  std::unique_ptr<TBaseRecord> copy = record.Clone(sheetInfo);
  // A record class without a ShallowClone of its own would clone as its base.
  assert(copy == nullptr || dynamic_cast<T*>(copy.get()) != nullptr);
  return std::unique_ptr<T>(static_cast<T*>(copy.release()));
}

}  // namespace dzv
