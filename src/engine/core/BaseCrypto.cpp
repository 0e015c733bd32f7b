/*
 * Holds the process-wide encryption factory behind a mutex and implements TCryptoStream, which
 * passes data through an ICryptoTransform in chunks of at most 4096 bytes. Writing gathers plain
 * bytes at the start of the work buffer, encrypts every whole block and leaves the remainder
 * waiting for the next Write or for Finish. Reading decrypts chunk by chunk and keeps the bytes of
 * an incomplete block for the next refill. The mode is fixed at construction; calls meant for the
 * other mode, and any seek, raise.
 */
#include "engine/core/BaseCrypto.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

std::mutex& FactoryLock() {
  // Function-local statics are built on first use, so the lock and the slot exist before any
  // caller can reach them.
  static std::mutex lock;
  return lock;
}

std::unique_ptr<TEncryptionFactory>& FactorySlot() {
  static std::unique_ptr<TEncryptionFactory> factory;
  return factory;
}

[[noreturn]] void RaiseUnsupported() { throw plat::EInvalidOperation(u"Unsupported operation."); }

}  // namespace

void TEncryptionFactory::SetFactory(std::unique_ptr<TEncryptionFactory> factory) {
  // The previous factory is moved into old and destroyed when old leaves scope, after the lock has
  // been released.
  std::unique_ptr<TEncryptionFactory> old;
  {
    std::lock_guard<std::mutex> guard(FactoryLock());
    old = std::move(FactorySlot());
    FactorySlot() = std::move(factory);
  }
}

TEncryptionFactory& TEncryptionFactory::GetFactory() {
  std::lock_guard<std::mutex> guard(FactoryLock());
  if (!FactorySlot()) throw plat::Exception(kNoEncryptionFactory);
  return *FactorySlot();
}

TCryptoStream::TCryptoStream(plat::TStream& stream, std::shared_ptr<ICryptoTransform> transform,
                             TCryptoStreamMode mode)
    : mode_(mode), stream_(stream), transform_(std::move(transform)), streamSize_(stream.Size()),
      blockSize_(transform_->GetBlockSize()), work_(kWorkBufferSize) {
  // The block size must divide 4096 so that whole chunks are whole blocks; a 16-byte block passes,
  // while 0 or 3 raises core error 0.
  if (blockSize_ <= 0 || blockSize_ > kChunkSize || kChunkSize % blockSize_ != 0) DzvRaiseCoreError(0);
}

TCryptoStream::~TCryptoStream() {
  if (mode_ != TCryptoStreamMode::Write) return;
  try {
    Finish();
  } catch (...) {
    // A destructor cannot report; Finish raised to the caller that called it.
  }
}

void TCryptoStream::Finish() {
  if (mode_ != TCryptoStreamMode::Write) return;
  int32_t length = 0;
  const int32_t count = waiting_;
  waiting_ = 0;
  // After Write, fewer bytes than one block wait, so the zero-filled final block fits in the
  // 5120-byte buffer.
  transform_->EncryptBlocks(work_.data(), count, length, true, kWorkBufferSize);
  if (length > 0) stream_.WriteBuffer(work_.data(), length);
}

int64_t TCryptoStream::Write(const void* buffer, int64_t count) {
  if (mode_ != TCryptoStreamMode::Write) RaiseUnsupported();
  if (count <= 0) return 0;
  const auto* data = static_cast<const uint8_t*>(buffer);
  int64_t taken = 0;
  // With 16-byte blocks, 10 waiting bytes and 30 new ones make 40, so a 32-byte chunk takes 22
  // from the caller and the last 8 wait; when more than 4096 bytes are available, the chunk is
  // 4096.
  while (waiting_ + (count - taken) >= blockSize_) {
    const int64_t available = waiting_ + (count - taken);
    const int32_t chunk = available > kChunkSize ? kChunkSize
                                                 : static_cast<int32_t>(available / blockSize_ * blockSize_);
    const int32_t fromCaller = chunk - waiting_;
    std::memcpy(work_.data() + waiting_, data + taken, static_cast<size_t>(fromCaller));
    taken += fromCaller;
    int32_t length = 0;
    transform_->EncryptBlocks(work_.data(), chunk, length, false, kWorkBufferSize);
    waiting_ = 0;
    stream_.WriteBuffer(work_.data(), length);
  }
  const auto rest = static_cast<int32_t>(count - taken);
  std::memcpy(work_.data() + waiting_, data + taken, static_cast<size_t>(rest));
  waiting_ += rest;
  return count;
}

// Reads the next chunk of cipher text after the kept incomplete block and
// decrypts it in the work buffer: whole blocks, or everything at the end of
// the stream. False when nothing more can come.
bool TCryptoStream::Refill() {
  if (ended_) return false;
  const auto kept = static_cast<int32_t>(tail_.size());
  std::copy(tail_.begin(), tail_.end(), work_.begin());
  tail_.clear();
  int32_t total = kept;
  while (total < kChunkSize) {
    const int64_t got = stream_.Read(work_.data() + total, kChunkSize - total);
    if (got <= 0) break;
    total += static_cast<int32_t>(got);
    if (total >= blockSize_) break;
  }
  const int64_t position = stream_.Position();
  // streamSize_ is taken at construction, so the end is judged against the size the source had
  // then; reading fewer bytes than one block also ends the stream.
  const bool atEnd = position >= streamSize_ || total < blockSize_;
  ready_ = 0;
  if (atEnd) {
    ended_ = true;
    // An incomplete last block is decrypted as a whole one; its missing
    // bytes are zeros, never what the buffer held before.
    const int32_t rounded = (total + blockSize_ - 1) / blockSize_ * blockSize_;
    // With 16-byte blocks and 20 bytes read, rounded is 32 and bytes 20..31 are zeroed.
    std::fill(work_.begin() + total, work_.begin() + rounded, 0);
    int32_t length = 0;
    transform_->DecryptBlocks(work_.data(), total, length, true);
    readyEnd_ = std::clamp(length, 0, rounded);
    return readyEnd_ > 0;
  }
  const int32_t whole = total / blockSize_ * blockSize_;
  // Here total is at least one block: with 20 bytes read and 16-byte blocks, 16 are decrypted and
  // the 4 left over are kept in tail_ for the front of the next refill.
  tail_.assign(work_.begin() + whole, work_.begin() + total);
  int32_t length = 0;
  transform_->DecryptBlocks(work_.data(), whole, length, false);
  readyEnd_ = std::clamp(length, 0, whole);
  return true;
}

int64_t TCryptoStream::Read(void* buffer, int64_t count) {
  if (mode_ != TCryptoStreamMode::Read) RaiseUnsupported();
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    // Read stops early and returns fewer bytes only when Refill has nothing more to give.
    if (ready_ == readyEnd_ && !Refill()) break;
    const int64_t n = std::min<int64_t>(readyEnd_ - ready_, count - done);
    std::memcpy(out + done, work_.data() + ready_, static_cast<size_t>(n));
    ready_ += static_cast<int32_t>(n);
    done += n;
  }
  return done;
}

int64_t TCryptoStream::Seek(int64_t /*offset*/, plat::TSeekOrigin /*origin*/) { RaiseUnsupported(); }
void TCryptoStream::SetSize(int64_t /*newSize*/) { RaiseUnsupported(); }
int64_t TCryptoStream::Size() { RaiseUnsupported(); }

}  // namespace dzv
