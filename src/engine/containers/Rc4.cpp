/*
 * Implements the RC4 key schedule and key stream, and an incremental MD5 that collects bytes into
 * 64-byte blocks. TDudoZovRC4 keeps its permutation and both indices between Transform calls, so
 * successive calls continue one key stream until SetKey restarts it. TMd5Stream holds a partial
 * block in buffer_ until Block can take a full one and counts all bytes in length_. Finish pads,
 * appends the bit length, reads out the state and resets, so one object can digest several inputs
 * in turn.
 */
#include "engine/containers/Rc4.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/XlsMessages.h"

namespace dzv {

void TDudoZovRC4::SetKey(const uint8_t* key, int32_t keyLength) {
  for (int k = 0; k < 256; ++k) state_[k] = static_cast<uint8_t>(k);
  uint8_t j = 0;
  for (int k = 0; k < 256; ++k) {
    // j wraps modulo 256 through the uint8_t cast, and the key index cycles: with a 5-byte key,
    // step 5 uses key[0] again. A keyLength of 0 or less adds nothing, leaving only the
    // permutation's own mixing.
    j = static_cast<uint8_t>(j + state_[k] + (keyLength > 0 ? key[k % keyLength] : 0));
    std::swap(state_[k], state_[j]);
  }
  // Zeroed indices make the key stream start from its first byte for the new key.
  i_ = 0;
  j_ = 0;
}

void TDudoZovRC4::Transform(uint8_t* buffer, int64_t count) {
  // The indices are worked on as locals and stored back at the end, so the next call resumes the
  // stream: calls of 3 and then 5 bytes give the same stream as one call of 8.
  uint8_t i = i_, j = j_;
  for (int64_t k = 0; k < count; ++k) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state_[i]);
    std::swap(state_[i], state_[j]);
    // The state still steps when buffer is null, which lets a caller skip count bytes of the key
    // stream.
    if (buffer) buffer[k] ^= state_[static_cast<uint8_t>(state_[i] + state_[j])];
  }
  i_ = i;
  j_ = j;
}

namespace {
// One additive constant per step of Block, indexed by step; kShift gives each step's left
// rotation.
constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// c is always between 4 and 23 here, so neither shift reaches 32.
uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }
}  // namespace

// These are the initial chaining words; length_ counts bytes written, not blocks.
void TMd5Stream::Reset() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  length_ = 0;
}

void TMd5Stream::Block(const uint8_t* block) {
  uint32_t m[16];
  // Words are read little-endian; the top byte is widened to uint32_t before the shift by 24 so
  // that shift is done unsigned.
  for (int k = 0; k < 16; ++k)
    m[k] = block[4 * k] | (block[4 * k + 1] << 8) | (block[4 * k + 2] << 16) |
           (static_cast<uint32_t>(block[4 * k + 3]) << 24);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int k = 0; k < 64; ++k) {
    uint32_t f;
    int g;
    // Each group of 16 steps has its own mixing function and message-word order; for example, step
    // 17 reads m[(5*17+1)%16] = m[6].
    if (k < 16) {
      f = (b & c) | (~b & d);
      g = k;
    } else if (k < 32) {
      f = (d & b) | (~d & c);
      g = (5 * k + 1) % 16;
    } else if (k < 48) {
      f = b ^ c ^ d;
      g = (3 * k + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * k) % 16;
    }
    // The registers rotate one place; b is the only newly computed value.
    const uint32_t next = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kK[k] + m[g], kShift[k]);
    a = next;
  }
  // Adding the block's starting state back chains this block to the next.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

int64_t TMd5Stream::Read(void* /*buffer*/, int64_t /*count*/) { return 0; }

int64_t TMd5Stream::Write(const void* buffer, int64_t count) {
  if (!buffer || count <= 0) return 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  int64_t left = count;
  // used is the number of bytes of a partial block already waiting in buffer_.
  size_t used = length_ % 64;
  length_ += static_cast<uint64_t>(count);
  // The buffered block is completed first; with 10 buffered bytes and 20 new ones, the new bytes
  // only join the buffer and nothing is hashed.
  if (used) {
    const size_t take = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(64 - used)));
    std::memcpy(buffer_ + used, p, take);
    p += take;
    left -= static_cast<int64_t>(take);
    if (used + take < 64) return count;
    Block(buffer_);
  }
  // Full blocks are hashed straight from the input; the remainder, under 64 bytes, waits in
  // buffer_.
  for (; left >= 64; left -= 64, p += 64) Block(p);
  if (left) std::memcpy(buffer_, p, static_cast<size_t>(left));
  return count;
}

// Nothing moves; the call reports the byte count, so a position query sees how much was written.
int64_t TMd5Stream::Seek(int64_t /*offset*/, plat::TSeekOrigin /*origin*/) { return static_cast<int64_t>(length_); }

void TMd5Stream::SetSize(int64_t /*newSize*/) { DzvRaiseXlsError(XlsMsg::InternalError); }

plat::TBytes TMd5Stream::Finish() {
  // bits is taken before padding, because the padding Writes grow length_.
  const uint64_t bits = length_ * 8;
  static constexpr uint8_t kPad[64] = {0x80};
  const size_t used = length_ % 64;
  // The pad brings the length to 56 mod 64 so the 8-byte length closes a block: with 10 bytes used
  // it writes 46, and with 60 it writes 60, reaching 120 = 64 + 56.
  Write(kPad, static_cast<int64_t>(used < 56 ? 56 - used : 120 - used));
  uint8_t tail[8];
  for (int k = 0; k < 8; ++k) tail[k] = static_cast<uint8_t>(bits >> (8 * k));
  Write(tail, 8);
  plat::TBytes digest(16);
  // The digest is the four state words, each low byte first.
  for (int k = 0; k < 16; ++k) digest[k] = static_cast<uint8_t>(state_[k / 4] >> (8 * (k % 4)));
  Reset();
  return digest;
}

plat::TBytes TMd5Stream::Digest(const uint8_t* data, int64_t count) {
  TMd5Stream md5;
  md5.Write(data, count);
  return md5.Finish();
}

}  // namespace dzv
