#pragma once
// Stream wrappers that make many small operations cheap: the read wrapper
// answers position and size queries from its cache, the write wrapper gathers
// small writes into 32 KB blocks. Neither owns the wrapped stream.

#include <cstdint>
#include <vector>

#include "platform/rtl/Stream.h"

namespace dzv {

class TBufferedReadStream : public plat::TStream {
 public:
  // The wrapped stream must not change size while wrapped.
  explicit TBufferedReadStream(plat::TStream& stream);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return size_; }

 private:
  plat::TStream& stream_;
  int64_t size_;
  int64_t position_;
};

class TBufferedWriteStream : public plat::TStream {
 public:
  explicit TBufferedWriteStream(plat::TStream& stream);
  // Flushes; a failure there is lost, so callers that care call FlushBuffer.
  ~TBufferedWriteStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return size_; }
  void FlushBuffer();

 private:
  static constexpr size_t kBufferSize = 32768;
  static constexpr int64_t kDirectWrite = 16384;

  plat::TStream& stream_;
  int64_t size_;
  int64_t position_;
  std::vector<uint8_t> buffer_;
  size_t buffered_ = 0;
};

}  // namespace dzv
