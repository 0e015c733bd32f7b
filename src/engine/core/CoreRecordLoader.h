#pragma once
// Reading fields of a record body that may run on into its CONTINUE chain,
// and the counter checks that turn "too many" into messages. When the chain
// is used up, a loader can supply the next record of the stream.

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TxBaseRecord;

// The part of a record loader that the record readers need.
class TCoreBaseRecordLoader : public TDudoZovObject {
 public:
  // The next record of the stream with its CONTINUE chain, or none.
  virtual std::unique_ptr<TxBaseRecord> ReadRawRecord() = 0;
};

// Bytes of the body of record from pos to the end of its chain.
int64_t BytesLeftInChain(const TxBaseRecord* record, int64_t pos);
// Whether at least count bytes follow pos in the record and its chain; the
// walk stops as soon as they do.
bool ChainHolds(const TxBaseRecord* record, int64_t pos, int64_t count);

// Reads count bytes from pos on into dest (nullptr skips them), going on in
// the CONTINUE chain and then, with a loader, in following records that have
// the same id (which join the chain). record and pos end where reading
// stopped. Reading past what there is raises message 14.
void ReadMem(TxBaseRecord*& record, int32_t& pos, uint8_t* dest, TCoreBaseRecordLoader* loader, int64_t count);
inline void ReadBytes(TxBaseRecord*& record, int32_t& pos, plat::TBytes& dest) {
  ReadMem(record, pos, dest.data(), nullptr, static_cast<int64_t>(dest.size()));
}

// Adds delta to the 16-bit value at pos of bytes, or to counter; a result
// below 0 or above max raises messageIndex with result + 1 and max + 1.
void IncUInt16Checked(plat::TBytes& bytes, int32_t pos, int32_t delta, int32_t messageIndex, int32_t max);
void IncCounterChecked(int32_t& counter, int64_t delta, int64_t max, int32_t messageIndex);

}  // namespace dzv
