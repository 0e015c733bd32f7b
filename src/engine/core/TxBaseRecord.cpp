/*
 * Keeps a record as its id, its body bytes and an owned, singly linked chain of continue records
 * hanging off Continue. Saving, sizing and cloning all walk that chain from the head, one link at
 * a time, through each Continue pointer. On save, each link becomes its own header-plus-body
 * entry, written in chain order.
 */
#include "engine/core/TxBaseRecord.h"

#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

// File format mode 1 gives 4000; any other mode gives 65535.
int32_t TBaseRecord::MaxXFIndex() { return FileFormatMode() == 1 ? 4000 : 65535; }

TxBaseRecord::TxBaseRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord)
    : Id(id), Data(std::move(data)), Continue(std::move(continueRecord)) {}

TxBaseRecord::TxBaseRecord(int32_t id, plat::TBytes data) : Id(id), Data(std::move(data)) {}

TxBaseRecord::~TxBaseRecord() {
  // Unlinks the chain one record at a time, so a long chain never recurses deeply.
  std::unique_ptr<TContinueRecord> next = std::move(Continue);
  while (next) next = std::move(next->Continue);
}

// Copies only the id and the body; the chain is left empty.
std::unique_ptr<TBaseRecord> TxBaseRecord::ShallowClone() const { return std::make_unique<TxBaseRecord>(Id, Data); }

// This override keeps the copy a TContinueRecord, so a cloned link stays a continue record.
std::unique_ptr<TBaseRecord> TContinueRecord::ShallowClone() const {
  return std::make_unique<TContinueRecord>(Id, Data);
}

// Makes a deep copy: a shallow head, then a fresh continue record for each link. The tail pointer
// tracks the end, so each append needs no walk. The sheet info is ignored.
std::unique_ptr<TBaseRecord> TxBaseRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  std::unique_ptr<TBaseRecord> copy = ShallowClone();
  auto* head = static_cast<TxBaseRecord*>(copy.get());
  TxBaseRecord* tail = head;
  for (const TContinueRecord* c = Continue.get(); c; c = c->Continue.get()) {
    tail->Continue = std::make_unique<TContinueRecord>(c->Id, c->Data);
    tail = tail->Continue.get();
  }
  return copy;
}

void TxBaseRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  for (TxBaseRecord* r = this; r; r = r->Continue.get()) {
    // Head first, then each link, each with its own header carrying that link's id and body
    // length.
    writer.WriteRecordHeader(static_cast<uint16_t>(r->Id), static_cast<uint16_t>(r->Data.size()));
    writer.WriteBytes(r->Data, static_cast<int32_t>(r->Data.size()));
  }
}

int32_t TxBaseRecord::TotalSize() const {
  int32_t n = 0;
  // Each link counts 4 header bytes plus its body. A 10-byte head with one 6-byte continue gives
  // 14 + 10 = 24.
  for (const TxBaseRecord* r = this; r; r = r->Continue.get()) n = CheckedAdd(n, CheckedAdd(r->DataSize(), 4));
  return n;
}

int32_t TxBaseRecord::TotalSizeNoHeaders() const {
  int32_t n = 0;
  // The same walk without header bytes: the example above gives 16.
  for (const TxBaseRecord* r = this; r; r = r->Continue.get()) n = CheckedAdd(n, r->DataSize());
  return n;
}

uint16_t TxBaseRecord::GetUInt16(int32_t pos) const { return BytesGetUInt16(Data, pos); }
void TxBaseRecord::SetUInt16(int32_t pos, uint16_t value) { BytesSetUInt16(Data, pos, value); }
uint32_t TxBaseRecord::GetUInt32(int32_t pos) const { return static_cast<uint32_t>(BytesGetUInt32(Data, pos)); }
void TxBaseRecord::SetUInt32(int32_t pos, uint32_t value) { BytesSetUInt32(Data, pos, value); }

plat::TBytes TxBaseRecord::CopyData(int32_t pos, int32_t count) const {
  // A negative count gives an empty buffer; BytesCopy handles the range of pos.
  plat::TBytes out(static_cast<size_t>(count < 0 ? 0 : count));
  BytesCopy(Data, pos, out, count, 0);
  return out;
}

void TxBaseRecord::AddContinue(std::unique_ptr<TContinueRecord> record) {
  if (Continue) DzvRaiseCoreError(0);
  Continue = std::move(record);
}

}  // namespace dzv
