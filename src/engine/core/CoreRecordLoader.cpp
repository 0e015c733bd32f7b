/*
 * Walks a record's CONTINUE chain to measure and read bytes that cross record boundaries, and
 * checks counter steps against a limit. ReadMem consumes the current record from pos and moves to
 * the next chained record when one is used up. With a loader, it also appends further same-id
 * records read from the stream. Because record and pos are updated, consecutive reads resume where
 * the last one stopped.
 */
#include "engine/core/CoreRecordLoader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/ByteRoutines.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
// HFPICTURE continues with a copy of itself, whose body starts with a 14-byte
// future-record header.
constexpr int32_t kHFPictureId = 0x0866;
constexpr int32_t kHFPictureHeader = 14;
}  // namespace

// A pos past the record's end makes the first term negative, so the total shrinks by that much.
int64_t BytesLeftInChain(const TxBaseRecord* record, int64_t pos) {
  int64_t n = record->DataSize() - pos;
  for (const TxBaseRecord* c = record->Continue.get(); c; c = c->Continue.get()) n += c->DataSize();
  return n;
}

bool ChainHolds(const TxBaseRecord* record, int64_t pos, int64_t count) {
  int64_t n = record->DataSize() - pos;
  for (const TxBaseRecord* c = record->Continue.get(); n < count && c; c = c->Continue.get()) n += c->DataSize();
  return n >= count;
}

void ReadMem(TxBaseRecord*& record, int32_t& pos, uint8_t* dest, TCoreBaseRecordLoader* loader, int64_t count) {
  while (count > 0) {
    const int32_t size = record->DataSize();
    if (pos < 0 || pos > size) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
    // Reading moves on only at the exact end. The next record's bytes start at 0, or after the
    // 14-byte header for HFPICTURE.
    if (pos == size) {
      if (!record->Continue) {
        std::unique_ptr<TxBaseRecord> next = loader ? loader->ReadRawRecord() : nullptr;
        if (!next || next->Id != record->Id) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
        const int32_t id = next->Id;
        record->AddContinue(std::make_unique<TContinueRecord>(id, std::move(next->Data), next->Continue));
        record = record->Continue.get();
        pos = id == kHFPictureId ? kHFPictureHeader : 0;
      } else {
        record = record->Continue.get();
        pos = 0;
      }
      continue;
    }
    const int64_t n = std::min<int64_t>(count, size - pos);
    if (dest) {
      std::memcpy(dest, record->Data.data() + pos, static_cast<size_t>(n));
      dest += n;
    }
    pos += static_cast<int32_t>(n);
    count -= n;
  }
}

void IncUInt16Checked(plat::TBytes& bytes, int32_t pos, int32_t delta, int32_t messageIndex, int32_t max) {
  const int64_t result = static_cast<int64_t>(BytesGetUInt16(bytes, pos)) + delta;
  // E.g. value 65535, delta 1, max 65535: result 65536 fails and the message gets 65537 and 65536.
  if (result < 0 || result > max) DzvRaiseXlsError(messageIndex, {result + 1, static_cast<int64_t>(max) + 1});
  BytesSetUInt16(bytes, pos, static_cast<uint32_t>(result));
}

void IncCounterChecked(int32_t& counter, int64_t delta, int64_t max, int32_t messageIndex) {
  const int64_t result = static_cast<int64_t>(counter) + delta;
  if (result < 0 || result > max) DzvRaiseXlsError(messageIndex, {result + 1, max + 1});
  counter = static_cast<int32_t>(result);
}

}  // namespace dzv
