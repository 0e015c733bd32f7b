#pragma once
// The RC4 stream cipher and a streaming MD5 digest (RFC 1321), as the xls
// encryption and the picture digests use them.

#include <cstdint>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TDudoZovRC4 : public TDudoZovObject {
 public:
  // The key schedule over all keyLength bytes of key, used cyclically.
  void SetKey(const uint8_t* key, int32_t keyLength);
  void SetKey(const plat::TBytes& key) { SetKey(key.data(), static_cast<int32_t>(key.size())); }
  // Xors count bytes of buffer with the key stream; a null buffer only
  // advances it.
  void Transform(uint8_t* buffer, int64_t count);

 private:
  uint8_t state_[256] = {};
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

// A write-only stream whose bytes feed an MD5 digest; reads return 0 bytes.
class TMd5Stream : public plat::TStream {
 public:
  TMd5Stream() { Reset(); }
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return static_cast<int64_t>(length_); }

  // Appends the tail, returns the 16-byte digest and starts over.
  plat::TBytes Finish();
  void Reset();

  static plat::TBytes Digest(const uint8_t* data, int64_t count);
  static plat::TBytes Digest(const plat::TBytes& data) {
    return Digest(data.data(), static_cast<int64_t>(data.size()));
  }

 private:
  void Block(const uint8_t* block);

  uint32_t state_[4] = {};
  uint8_t buffer_[64] = {};
  uint64_t length_ = 0;
};

}  // namespace dzv
