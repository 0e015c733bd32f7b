/*
 * Streams over one entry's bytes inside a shared archive stream, built on zlib raw deflate.
 * TStoredStream copies bytes as is: in read mode over a fixed range, in write mode from a start
 * offset. TXDecompressStream inflates a range on demand, and TXCompressStream deflates into the
 * archive using a TDeflater's reusable z_stream. The reading streams feed TEntryCrcCheck, and the
 * inflating stream charges its output to a TInflateBudget shared across entries. Each stream
 * reseeks the archive before touching it, because other streams may have moved the position.
 */
#include "engine/containers/ZipStreams.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

constexpr size_t kChunk = 64 * 1024;

// crc32 takes a uInt length, so large counts are fed in pieces of at most its maximum.
uint32_t UpdateCrc(uint32_t crc, const void* data, int64_t count) {
  const auto* p = static_cast<const Bytef*>(data);
  while (count > 0) {
    const uInt n = static_cast<uInt>(std::min<int64_t>(count, std::numeric_limits<uInt>::max()));
    crc = static_cast<uint32_t>(crc32(crc, p, n));
    p += n;
    count -= n;
  }
  return crc;
}

[[noreturn]] void ThrowCantSeek() { throw plat::Exception(u"Can't seek in a compression stream."); }
[[noreturn]] void ThrowCantRead() { throw plat::Exception(u"Can't read from a compression stream."); }

// Resolves the origin to an absolute target; bounds are checked by the callers.
int64_t SeekTarget(int64_t offset, plat::TSeekOrigin origin, int64_t position, int64_t size) {
  switch (origin) {
    case plat::TSeekOrigin::soBeginning: return offset;
    case plat::TSeekOrigin::soCurrent: return position + offset;
    case plat::TSeekOrigin::soEnd: return size + offset;
  }
  return position;
}

}  // namespace

struct InflateState {
  z_stream s{};
};
struct DeflateState {
  z_stream s{};
};

// --- TEntryCrcCheck ---

void TEntryCrcCheck::Update(const void* data, int64_t count, int64_t positionBefore) {
  // The CRC covers only data read in order from byte 0. Example: reading 0-99 and then reading at
  // 200 breaks the check, and Finish then does nothing.
  if (broken_ || count <= 0) return;
  if (positionBefore != covered_) {
    broken_ = true;
    return;
  }
  crc_ = UpdateCrc(crc_, data, count);
  covered_ += count;
}

void TEntryCrcCheck::Finish() {
  // done_ makes the comparison run once, even when Read is called again at the end.
  if (broken_ || done_) return;
  done_ = true;
  if (crc_ != expected_)
    throw plat::Exception(u"CRC error in the zip entry \"" + name_ + u"\": its data is damaged.");
}

// Used when inflation restarts from byte 0, so a fresh in-order read is checked again.
void TEntryCrcCheck::Reset() {
  crc_ = 0;
  covered_ = 0;
  broken_ = false;
  done_ = false;
}

// --- TStoredStream ---

TStoredStream::TStoredStream(plat::TStream& archive, int64_t start, int64_t size, plat::UString entryName,
                             uint32_t crc)
    : archive_(archive), start_(start), size_(size), writeMode_(false), check_(std::move(entryName), crc) {}

TStoredStream::TStoredStream(plat::TStream& archive, int64_t start)
    : archive_(archive), start_(start), size_(0), writeMode_(true), check_(u"", 0) {}

int64_t TStoredStream::Read(void* buffer, int64_t count) {
  if (writeMode_) ThrowCantRead();
  count = std::min(count, size_ - position_);
  if (count <= 0) {
    if (position_ == size_) check_.Finish();
    return 0;
  }
  // Reseeks only when another reader or write moved the shared archive position.
  if (archive_.Position() != start_ + position_) archive_.SetPosition(start_ + position_);
  const int64_t got = archive_.Read(buffer, count);
  // An archive that runs out inside the declared range is a read error, so Read never returns zero
  // before the end.
  if (got <= 0) throw plat::EReadError(plat::kStreamReadError);
  check_.Update(buffer, got, position_);
  position_ += got;
  if (position_ == size_) check_.Finish();
  return got;
}

int64_t TStoredStream::Write(const void* buffer, int64_t count) {
  if (!writeMode_) throw plat::Exception(u"Can't write to a zip entry that is being read.");
  if (count <= 0) return 0;
  if (archive_.Position() != start_ + position_) archive_.SetPosition(start_ + position_);
  archive_.WriteBuffer(buffer, count);
  crc_ = UpdateCrc(crc_, buffer, count);
  position_ += count;
  // size_ tracks the furthest byte written; it is what BytesWritten would reflect to FinishEntry.
  size_ = std::max(size_, position_);
  return count;
}

int64_t TStoredStream::Seek(int64_t offset, plat::TSeekOrigin origin) {
  const int64_t target = SeekTarget(offset, origin, position_, size_);
  // In write mode only a seek to the current position is accepted.
  if (writeMode_) {
    if (target != position_) ThrowCantSeek();
    return position_;
  }
  if (target < 0 || target > size_) throw plat::Exception(u"Trying to read after the end of the stream.");
  position_ = target;
  return position_;
}

void TStoredStream::SetSize(int64_t) { ThrowCantSeek(); }

// --- TXDecompressStream ---

TXDecompressStream::TXDecompressStream(plat::TStream& archive, int64_t start, int64_t compressedSize,
                                       int64_t uncompressedSize, plat::UString entryName, uint32_t crc,
                                       TInflateBudget* budget)
    : archive_(archive),
      start_(start),
      compressedSize_(compressedSize),
      uncompressedSize_(uncompressedSize),
      name_(entryName),
      z_(std::make_unique<InflateState>()),
      check_(std::move(entryName), crc),
      budget_(budget) {
  // Window bits -15 select raw deflate data without a zlib header or checksum, the form zip
  // entries hold.
  if (inflateInit2(&z_->s, -15) != Z_OK) {
    throw plat::Exception(u"Out of memory while inflating a zip entry.");
  }
}

TXDecompressStream::~TXDecompressStream() {
  inflateEnd(&z_->s);
}

// Used grows even when the limit throws, so later reads keep failing. Example: with Limit 1000 and
// Used 900, Take(200) makes 1100 and throws.
void TInflateBudget::Take(int64_t bytes) {
  Used += bytes;
  if (Used > Limit)
    throw EDudoZovException(u"The file holds more than " + plat::IntToStr(Limit) +
                            u" bytes once decompressed, the most an open reads.");
}

void TXDecompressStream::ThrowCorrupt() const {
  throw plat::Exception(u"The compressed data of the zip entry \"" + name_ + u"\" is damaged.");
}

void TXDecompressStream::Restart() {
  inflateReset(&z_->s);
  z_->s.avail_in = 0;
  inputUsed_ = 0;
  position_ = 0;
  check_.Reset();
}

int64_t TXDecompressStream::Read(void* buffer, int64_t count) {
  count = std::min(count, uncompressedSize_ - position_);
  if (count <= 0) {
    if (position_ == uncompressedSize_) check_.Finish();
    return 0;
  }
  z_stream& s = z_->s;
  auto* out = static_cast<Bytef*>(buffer);
  int64_t produced = 0;
  while (produced < count) {
    // Input is refilled at most 64 KiB at a time, from where the previous refill stopped.
    if (s.avail_in == 0) {
      const int64_t left = compressedSize_ - inputUsed_;
      if (left <= 0) ThrowCorrupt();  // the data ends before the declared size
      const int64_t n = std::min<int64_t>(left, kChunk);
      input_.resize(kChunk);
      if (archive_.Position() != start_ + inputUsed_) archive_.SetPosition(start_ + inputUsed_);
      archive_.ReadBuffer(input_.data(), n);
      inputUsed_ += n;
      s.next_in = input_.data();
      s.avail_in = static_cast<uInt>(n);
    }
    // avail_out is a uInt, so each pass asks for at most its maximum.
    const int64_t want = std::min<int64_t>(count - produced, std::numeric_limits<uInt>::max());
    s.next_out = out + produced;
    s.avail_out = static_cast<uInt>(want);
    const int ret = inflate(&s, Z_NO_FLUSH);
    produced += want - static_cast<int64_t>(s.avail_out);
    // Reaching the end of the deflate stream before count bytes means the declared size exceeds
    // the data.
    if (ret == Z_STREAM_END) {
      if (produced < count) ThrowCorrupt();
      break;
    }
    // Z_BUF_ERROR means no progress without more input, so the loop refills and tries again.
    if (ret != Z_OK && ret != Z_BUF_ERROR) ThrowCorrupt();
  }
  if (budget_) budget_->Take(produced);
  check_.Update(buffer, produced, position_);
  position_ += produced;
  if (position_ == uncompressedSize_) check_.Finish();
  return produced;
}

int64_t TXDecompressStream::Write(const void*, int64_t) {
  throw plat::Exception(u"Can't write to a zip entry that is being read.");
}

int64_t TXDecompressStream::Seek(int64_t offset, plat::TSeekOrigin origin) {
  const int64_t target = SeekTarget(offset, origin, position_, uncompressedSize_);
  if (target == position_) return position_;
  if (target < 0 || target > uncompressedSize_) throw plat::Exception(u"Trying to read after the end of the stream.");
  // A backward seek restarts inflation from byte 0. Either way, bytes up to the target are
  // inflated and discarded through a scratch buffer of at most 64 KiB, so cost grows with the
  // distance.
  if (target < position_) Restart();
  std::vector<uint8_t> scratch(static_cast<size_t>(std::min<int64_t>(target - position_, kChunk)));
  while (position_ < target) {
    const int64_t n = std::min<int64_t>(target - position_, static_cast<int64_t>(scratch.size()));
    if (Read(scratch.data(), n) <= 0) ThrowCorrupt();
  }
  return position_;
}

void TXDecompressStream::SetSize(int64_t) { throw plat::Exception(u"Can't write to a zip entry that is being read."); }

// --- TXCompressStream ---

TDeflater::TDeflater() : state_(std::make_unique<DeflateState>()) {
  // A single z_stream reused for every entry: raw deflate (-15), default level, memory level 8.
  if (deflateInit2(&state_->s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw plat::Exception(u"Out of memory while compressing a zip entry.");
  }
}

TDeflater::~TDeflater() {
  deflateEnd(&state_->s);
}

TXCompressStream::TXCompressStream(plat::TStream& archive, int64_t start, TDeflater& deflater)
    : archive_(archive), start_(start), z_(deflater.State()), output_(kChunk) {
  // Reset so each entry starts a new deflate stream on the shared state.
  deflateReset(&z_.s);
}

TXCompressStream::~TXCompressStream() = default;

// With Z_NO_FLUSH, output that does not fill the buffer means deflate took all its input. Z_FINISH
// loops until Z_STREAM_END, so all pending output reaches the archive.
void TXCompressStream::Deflate(int flush) {
  z_stream& s = z_.s;
  for (;;) {
    s.next_out = output_.data();
    s.avail_out = static_cast<uInt>(output_.size());
    const int ret = deflate(&s, flush);
    if (ret == Z_STREAM_ERROR) throw plat::Exception(u"Internal error in the zip compressor.");
    const size_t have = output_.size() - s.avail_out;
    if (have > 0) archive_.WriteBuffer(output_.data(), static_cast<int64_t>(have));
    if (flush == Z_FINISH) {
      if (ret == Z_STREAM_END) return;
    } else if (s.avail_out != 0) {
      return;
    }
  }
}

int64_t TXCompressStream::Write(const void* buffer, int64_t count) {
  if (finished_) throw plat::Exception(u"Compression mode not supported.");
  if (count <= 0) return 0;
  // The CRC and count cover the raw input, which FinishEntry stores in the headers.
  crc_ = UpdateCrc(crc_, buffer, count);
  uncompressed_ += count;
  const auto* p = static_cast<const Bytef*>(buffer);
  while (count > 0) {
    const uInt n = static_cast<uInt>(std::min<int64_t>(count, std::numeric_limits<uInt>::max()));
    z_.s.next_in = const_cast<Bytef*>(p);
    z_.s.avail_in = n;
    Deflate(Z_NO_FLUSH);
    p += n;
    count -= n;
  }
  return static_cast<int64_t>(p - static_cast<const Bytef*>(buffer));
}

void TXCompressStream::Finish() {
  // Runs once; a Write after it throws.
  if (finished_) return;
  finished_ = true;
  z_.s.next_in = nullptr;
  z_.s.avail_in = 0;
  Deflate(Z_FINISH);
}

int64_t TXCompressStream::Read(void*, int64_t) { ThrowCantRead(); }

int64_t TXCompressStream::Seek(int64_t offset, plat::TSeekOrigin origin) {
  // Only a seek landing on the current count succeeds (for example offset 0 from soCurrent), and
  // it returns the bytes written so far.
  if (SeekTarget(offset, origin, uncompressed_, uncompressed_) != uncompressed_) ThrowCantSeek();
  return uncompressed_;
}

void TXCompressStream::SetSize(int64_t) { ThrowCantSeek(); }

}  // namespace dzv
