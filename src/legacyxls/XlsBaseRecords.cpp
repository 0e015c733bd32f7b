#include "legacyxls/XlsBaseRecords.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {

namespace xlsbaserecords {

#if defined(__SANITIZE_ADDRESS__)
#define LEGACYXLS_PLAIN_RECORD_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEGACYXLS_PLAIN_RECORD_HEAP 1
#endif
#endif

// Blocks of 16 to 192 bytes by steps of 16, carved from chunks that are
// kept for the life of the process (a block may be freed by a thread other
// than the one that took it). Each thread keeps its own free lists and
// hands them to the shared pool when it ends; a thread whose lists are
// empty takes the shared ones first. Larger objects use the general heap.
// A sanitizer build uses the general heap throughout, so that it still
// sees every record.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 12;
constexpr std::size_t kChunkBytes = 256 * 1024;

struct TFreeBlock {
  TFreeBlock* Next;
};

struct TSharedPool {
  std::mutex Lock;
  TFreeBlock* Free[kClasses] = {};
  std::vector<std::unique_ptr<std::byte[]>> Chunks;
};

// Never destroyed: records in static objects may be freed after it.
TSharedPool& Shared() {
  static TSharedPool* pool = new TSharedPool;
  return *pool;
}

// A thread's free lists and the rest of its current chunk. Trivially
// destructible, so reaching it costs no guard; TPoolDrain hands it back.
struct TThreadPool {
  TFreeBlock* Free[kClasses];
  std::byte* Next;
  std::size_t Left;
  bool DrainSet;

  void Push(std::size_t c, void* p) {
    auto* b = static_cast<TFreeBlock*>(p);
    b->Next = Free[c];
    Free[c] = b;
  }

  void* Take(std::size_t c) {
    if (TFreeBlock* b = Free[c]) {
      Free[c] = b->Next;
      return b;
    }
    return Refill(c);
  }

  // The rest of the chunk becomes free blocks, cut as large as fits.
  void CutRest() {
    while (Left >= kGrain) {
      const std::size_t k = std::min(Left / kGrain, kClasses) - 1;
      Push(k, Next);
      Next += (k + 1) * kGrain;
      Left -= (k + 1) * kGrain;
    }
  }

  void* Refill(std::size_t c);
};

constinit thread_local TThreadPool tPool{};

// Ends with its thread: the thread's blocks go to the shared lists.
struct TPoolDrain {
  ~TPoolDrain() {
    TThreadPool& pool = tPool;
    pool.CutRest();
    TSharedPool& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.Lock);
    for (std::size_t c = 0; c < kClasses; ++c) {
      while (TFreeBlock* b = pool.Free[c]) {
        pool.Free[c] = b->Next;
        b->Next = shared.Free[c];
        shared.Free[c] = b;
      }
    }
  }
};

void* TThreadPool::Refill(std::size_t c) {
  if (!DrainSet) {
    static thread_local TPoolDrain drain;
    (void)drain;
    DrainSet = true;
  }
  const std::size_t size = (c + 1) * kGrain;
  TSharedPool& shared = Shared();
  {
    std::lock_guard<std::mutex> lock(shared.Lock);
    if (TFreeBlock* b = shared.Free[c]) {
      // The whole shared list of the class moves to this thread.
      Free[c] = b->Next;
      shared.Free[c] = nullptr;
      return b;
    }
    if (Left < size) {
      CutRest();
      shared.Chunks.push_back(std::unique_ptr<std::byte[]>(new std::byte[kChunkBytes]));
      Next = shared.Chunks.back().get();
      Left = kChunkBytes;
    }
  }
  void* p = Next;
  Next += size;
  Left -= size;
  return p;
}

}  // namespace xlsbaserecords

#ifdef LEGACYXLS_PLAIN_RECORD_HEAP
void* TBaseRecord::operator new(std::size_t size) { return ::operator new(size); }
void TBaseRecord::operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
#else
void* TBaseRecord::operator new(std::size_t size) {
  using namespace xlsbaserecords;
  if (size == 0 || size > kClasses * kGrain) return ::operator new(size);
  return tPool.Take((size - 1) / kGrain);
}

void TBaseRecord::operator delete(void* p, std::size_t size) noexcept {
  using namespace xlsbaserecords;
  if (!p) return;
  if (size == 0 || size > kClasses * kGrain) return ::operator delete(p);
  tPool.Push((size - 1) / kGrain, p);
}
#endif

// A cell record with its body inline fills one 48-byte block of the pool.
static_assert(sizeof(TBaseRecord) <= 48);

TBaseRecord::TBaseRecord(uint16_t aId, TRecordBytes aData) : Id(aId), Data(std::move(aData)) {
  // A body longer than a header can announce never comes from a file; one
  // built in memory must not be written with a wrapped size.
  if (Data.size() > 0xFFFF) RaiseXls(msg::ErrExcelInvalid);
}

TBaseRecord::~TBaseRecord() = default;

std::unique_ptr<TBaseRecord> TBaseRecord::CopyTo(const TBaseRecord* aRecord) {
  if (!aRecord) return nullptr;
  return aRecord->DoCopyTo();
}

std::unique_ptr<TBaseRecord> TBaseRecord::DoCopyTo() const {
  std::unique_ptr<TBaseRecord> copy = Recreate(Id, Data);
  if (FContinue) {
    std::unique_ptr<TBaseRecord> chain = FContinue->DoCopyTo();
    copy->FContinue.reset(static_cast<TContinueRecord*>(chain.release()));
  }
  return copy;
}

std::unique_ptr<TBaseRecord> TBaseRecord::Recreate(uint16_t aId, TRecordBytes aData) const {
  return std::make_unique<TBaseRecord>(aId, std::move(aData));
}

void TBaseRecord::SaveDataToStream(TOle2File& Workbook, std::span<const uint8_t> aData) const {
  const uint16_t size = DataSize();
  if (aData.size() < size) RaiseXls(msg::ErrExcelInvalid);
  Workbook.WriteMem(&Id, 2);
  Workbook.WriteMem(&size, 2);
  if (size != 0) Workbook.WriteMem(aData.data(), size);
}

void TBaseRecord::SaveToStream(TOle2File& Workbook) const {
  SaveDataToStream(Workbook, Data);
  if (FContinue) FContinue->SaveToStream(Workbook);
}

int64_t TBaseRecord::TotalSize() const {
  int64_t r = static_cast<int64_t>(Data.size()) + 4;
  if (FContinue) r += FContinue->TotalSize();
  return r;
}

int64_t TBaseRecord::TotalSizeNoHeaders() const {
  int64_t r = static_cast<int64_t>(Data.size());
  if (FContinue) r += FContinue->TotalSizeNoHeaders();
  return r;
}

void TBaseRecord::AddContinue(std::unique_ptr<TContinueRecord> aContinue) {
  if (FContinue) RaiseXls(msg::ErrTwoContinues);
  FContinue = std::move(aContinue);
}

std::unique_ptr<TContinueRecord> TBaseRecord::DetachContinue() { return std::move(FContinue); }

bool TBaseRecord::TakesFollowing(uint16_t) const { return false; }

void TBaseRecord::TakeFollowing(std::unique_ptr<TBaseRecord>) { RaiseXls(msg::ErrExcelInvalid); }

std::unique_ptr<TSubListRecord> TSubListRecord::CreateAndAssign(TBaseRecordList* aSubList) {
  return std::make_unique<TSubListRecord>(aSubList);
}

TSubListRecord::TSubListRecord(TBaseRecordList* aSubList) : TBaseRecord(0, {}), FSubList(aSubList) {}

void TSubListRecord::SaveToStream(TOle2File& Workbook) const {
  if (FSubList) FSubList->SaveToStream(Workbook);
}

std::unique_ptr<TBaseRecord> TSubListRecord::DoCopyTo() const {
  RaiseAssertion(u"A sub list place holder can't be copied", u"XlsBaseRecords");
}

void ReadRecordBytes(const TBaseRecord*& aRecord, int64_t& aPos, int64_t aSize, void* pResult) {
  auto* out = static_cast<uint8_t*>(pResult);
  int64_t done = 0;
  while (true) {
    if (!aRecord || aPos < 0 || aPos > static_cast<int64_t>(aRecord->Data.size())) RaiseXls(msg::ErrReadingRecord);
    const int64_t available = static_cast<int64_t>(aRecord->Data.size()) - aPos;
    const int64_t n = std::min(available, aSize - done);
    if (n > 0) {
      if (out) std::memcpy(out + done, aRecord->Data.data() + aPos, static_cast<size_t>(n));
      aPos += n;
      done += n;
    }
    if (done >= aSize) return;
    aRecord = aRecord->Continue();
    if (!aRecord) RaiseXls(msg::ErrReadingRecord);
    aPos = 0;
  }
}

void ReadRecordChars(const TBaseRecord*& aRecord, int64_t& aPos, plat::TBytes& ShortData, plat::UString& WideData,
                     uint8_t& ActualOptionFlags, uint8_t& SegmentFlags, int64_t& DestPos, int64_t StrLen) {
  if (static_cast<int64_t>(ShortData.size()) < StrLen) ShortData.resize(static_cast<size_t>(StrLen));
  if (static_cast<int64_t>(WideData.size()) < StrLen) WideData.resize(static_cast<size_t>(StrLen));
  while (DestPos < StrLen) {
    if (!aRecord || aPos < 0 || aPos > static_cast<int64_t>(aRecord->Data.size())) RaiseXls(msg::ErrReadingRecord);
    if (aPos == static_cast<int64_t>(aRecord->Data.size())) {
      aRecord = aRecord->Continue();
      if (!aRecord || aRecord->Data.empty()) RaiseXls(msg::ErrReadingRecord);
      aPos = 1;
      SegmentFlags = aRecord->Data[0];
      if (SegmentFlags == 1 && (ActualOptionFlags & 1) == 0) {
        for (int64_t i = 0; i < DestPos; ++i) WideData[static_cast<size_t>(i)] = ShortData[static_cast<size_t>(i)];
        ActualOptionFlags |= 1;
      }
    }
    const int64_t charSize = (SegmentFlags & 1) ? 2 : 1;
    const int64_t wanted = (StrLen - DestPos) * charSize;
    const int64_t available = static_cast<int64_t>(aRecord->Data.size()) - aPos;
    // Whole characters only: half a 16-bit character at the end of a body
    // is not a string this format can hold.
    const int64_t n = std::min(available, wanted) / charSize;
    if (n == 0 && available > 0) RaiseXls(msg::ErrReadingRecord);
    const uint8_t* src = aRecord->Data.data() + aPos;
    for (int64_t i = 0; i < n; ++i) {
      const auto d = static_cast<size_t>(DestPos + i);
      if (charSize == 2) {
        WideData[d] = static_cast<char16_t>(src[2 * i] | (src[2 * i + 1] << 8));
      } else if (ActualOptionFlags & 1) {
        WideData[d] = src[i];
      } else {
        ShortData[d] = src[i];
      }
    }
    aPos += n * charSize;
    DestPos += n;
  }
}

void ReadRecordHeader(TOle2File& DataStream, TRecordHeader& RecordHeader) {
  if (DataStream.NextEof(3)) {
    RecordHeader = {recid::Eof, 0, true};
    return;
  }
  uint8_t h[4];
  DataStream.ReadMem(h, 4);
  RecordHeader.Id = static_cast<uint16_t>(h[0] | (h[1] << 8));
  RecordHeader.Size = static_cast<uint16_t>(h[2] | (h[3] << 8));
  RecordHeader.StreamEnd = false;
}

void CheckSectionGoesOn(const TRecordHeader& RecordHeader) {
  if (RecordHeader.StreamEnd) RaiseXls(msg::ErrExcelInvalid);
}

bool FollowsRecord(uint16_t aId) {
  switch (aId) {
    case recid::Continue:
    case recid::Table:
    case recid::Array:
    case recid::HLinkTooltip:
    case recid::String: return true;
    default: return false;
  }
}

void LoadFollowing(TBaseRecord& Record, TOle2File& DataStream, TRecordHeader& RecordHeader) {
  auto readBody = [&DataStream](uint16_t size) {
    TRecordBytes body;
    if (size != 0) {
      body.resize(size);
      DataStream.ReadMem(body.data(), size);
    }
    return body;
  };
  switch (RecordHeader.Id) {
    case recid::Continue: {
      TBaseRecord* last = &Record;
      while (RecordHeader.Id == recid::Continue) {
        auto c = std::make_unique<TContinueRecord>(recid::Continue, readBody(RecordHeader.Size));
        TBaseRecord* next = c.get();
        last->AddContinue(std::move(c));
        last = next;
        ReadRecordHeader(DataStream, RecordHeader);
      }
      break;
    }
    case recid::Table:
    case recid::Array:
      if (Record.Id != recid::Formula) RaiseXls(msg::ErrExcelInvalid);
      if (Record.TakesFollowing(RecordHeader.Id)) Record.TakeFollowing(LoadRecord(DataStream, RecordHeader));
      break;
    case recid::HLinkTooltip:
      if (Record.Id != recid::HLink) RaiseXls(msg::ErrExcelInvalid);
      if (Record.TakesFollowing(RecordHeader.Id)) Record.TakeFollowing(LoadRecord(DataStream, RecordHeader));
      break;
    case recid::String:
      if (Record.Id != recid::Formula && Record.Id != recid::ShrFmla && Record.Id != recid::Array &&
          Record.Id != recid::Table)
        RaiseXls(msg::ErrExcelInvalid);
      break;
    default:
      break;
  }
}

std::unique_ptr<TBaseRecord> LoadRecord(TOle2File& DataStream, TRecordHeader& RecordHeader) {
  TRecordBytes body;
  if (RecordHeader.Size != 0) {
    body.resize(RecordHeader.Size);
    DataStream.ReadMem(body.data(), RecordHeader.Size);
  }
  std::unique_ptr<TBaseRecord> record = CreateRecordOfId(RecordHeader.Id, std::move(body));
  ReadRecordHeader(DataStream, RecordHeader);
  LoadFollowing(*record, DataStream, RecordHeader);
  return record;
}

}  // namespace legacyxls
