/*
 * Two wrappers over a platform stream that they reference but do not own. The read wrapper passes
 * every call straight through while tracking size and position, so asking for the current position
 * costs no call on the wrapped stream. The write wrapper gathers small appends in a 32 KB buffer
 * and sends writes over 16 KB directly. It also overwrites in place after a backward seek.
 * FlushBuffer must run before any call that moves the wrapped stream's position, which is why
 * Seek, SetSize and the destructor call it first.
 */
#include "engine/containers/BufferedStream.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Exception.h"

namespace dzv {

TBufferedReadStream::TBufferedReadStream(plat::TStream& stream)
    : stream_(stream), size_(stream.Size()), position_(stream.Position()) {}

// The cached position moves only by the bytes the wrapped stream reports, so a short or failed
// read leaves it where the data really stopped.
int64_t TBufferedReadStream::Read(void* buffer, int64_t count) {
  const int64_t got = stream_.Read(buffer, count);
  if (got > 0) position_ += got;
  return got;
}

int64_t TBufferedReadStream::Write(const void* buffer, int64_t count) {
  const int64_t written = stream_.Write(buffer, count);
  if (written > 0) position_ += written;
  return written;
}

int64_t TBufferedReadStream::Seek(int64_t offset, plat::TSeekOrigin origin) {
  // Asking for the current position is answered from the cache without touching the wrapped
  // stream.
  if (offset == 0 && origin == plat::TSeekOrigin::soCurrent) return position_;
  position_ = stream_.Seek(offset, origin);
  return position_;
}

void TBufferedReadStream::SetSize(int64_t newSize) {
  stream_.SetSize(newSize);
  // Both cached values are re-read, because the wrapped stream decides where its position ends up
  // after resizing.
  size_ = stream_.Size();
  position_ = stream_.Position();
}

TBufferedWriteStream::TBufferedWriteStream(plat::TStream& stream)
    : stream_(stream), size_(stream.Size()), position_(stream.Position()), buffer_(kBufferSize) {}

TBufferedWriteStream::~TBufferedWriteStream() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

void TBufferedWriteStream::FlushBuffer() {
  if (buffered_ == 0) return;
  stream_.WriteBuffer(buffer_.data(), static_cast<int64_t>(buffered_));
  buffered_ = 0;
}

int64_t TBufferedWriteStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  // Flushes when the new bytes would bring the buffer to one byte short of full; for example,
  // 32000 buffered plus 767 new gives 32767 and flushes first.
  if (static_cast<int64_t>(buffered_) + count >= static_cast<int64_t>(kBufferSize) - 1) FlushBuffer();
  // Large writes skip the buffer, so the pending bytes must land first to keep the output in
  // order.
  if (count > kDirectWrite) {
    FlushBuffer();
    stream_.WriteBuffer(p, count);
    position_ += count;
    size_ = std::max(size_, position_);
    return count;
  }
  int64_t left = count;
  if (position_ < size_) {
    // After a backward seek: overwrite in place up to the current end.
    const int64_t inside = std::min(left, size_ - position_);
    stream_.WriteBuffer(p, inside);
    position_ += inside;
    p += inside;
    left -= inside;
  }
  // Appends go through the buffer, and each copied chunk grows both position and size, since these
  // bytes extend the stream.
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(kBufferSize - buffered_)));
    std::memcpy(buffer_.data() + buffered_, p, n);
    buffered_ += n;
    p += n;
    left -= static_cast<int64_t>(n);
    position_ += static_cast<int64_t>(n);
    size_ += static_cast<int64_t>(n);
    if (buffered_ == kBufferSize) FlushBuffer();
  }
  return count;
}

int64_t TBufferedWriteStream::Seek(int64_t offset, plat::TSeekOrigin origin) {
  if (offset == 0 && origin == plat::TSeekOrigin::soCurrent) return position_;
  // Pending bytes are written before seeking, so they land at the old end and not at the new
  // position.
  FlushBuffer();
  stream_.Seek(offset, origin);
  switch (origin) {
    case plat::TSeekOrigin::soBeginning: position_ = offset; break;
    case plat::TSeekOrigin::soCurrent: position_ += offset; break;
    // The soEnd case uses the cached size, which already counts bytes still in the buffer.
    case plat::TSeekOrigin::soEnd: position_ = size_ + offset; break;
  }
  return position_;
}

int64_t TBufferedWriteStream::Read(void*, int64_t) { throw plat::Exception(u"Internal error"); }

void TBufferedWriteStream::SetSize(int64_t newSize) {
  FlushBuffer();
  stream_.SetSize(newSize);
  size_ = newSize;
  // A shrink that cuts off the current position moves it back to the new end, and the wrapped
  // stream is placed there too.
  position_ = std::min(position_, size_);
  stream_.SetPosition(position_);
}

}  // namespace dzv
