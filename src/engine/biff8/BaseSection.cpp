/*
 * Implements the shared part of a substream section: a load check that both boundary records are
 * present, size reporting built on that check, and storage for kept xlsx records that is created
 * on first use.
 */
#include "engine/biff8/BaseSection.h"

#include "engine/containers/FutureStorage.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/core/CellRange.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
}  // namespace

TBaseSection::TBaseSection() = default;
TBaseSection::~TBaseSection() = default;

void TBaseSection::CheckLoaded() const {
  if (!Bof || !Eof) DzvRaiseXlsError(kSectionNotLoadedMessage);
}

int32_t TBaseSection::TotalSize(TSaveData* /*saveData*/) const {
  CheckLoaded();
  // Only the two boundary records are counted here; descendants add their own records on top.
  return Bof->TotalSize() + Eof->TotalSize();
}

int32_t TBaseSection::TotalRangeSize(TSaveData* saveData, const TXlsCellRange& /*range*/) const {
  // The range is ignored, so at this level a range save costs the same as a full one.
  return TBaseSection::TotalSize(saveData);
}

void TBaseSection::AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) {
  if (!FutureStorage) FutureStorage = std::make_unique<TFutureStorage>();
  FutureStorage->Add(std::move(record));
}

}  // namespace dzv
