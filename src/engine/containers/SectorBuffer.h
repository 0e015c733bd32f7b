#pragma once
// One sector of a compound file staged in memory: reads inside the held
// sector cost no stream access, and a patched sector is written back.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/Stream.h"

namespace dzv {

class TOle2Header;

class TSectorBuffer : public TDudoZovObject {
 public:
  TSectorBuffer(const TOle2Header& header, plat::TStream& stream);

  // A short read raises the read error; nothing stays held then.
  void Load(uint32_t sector);
  void Flush();
  // Copies min(end - start, remaining) bytes from buffer offset start to
  // destination[destinationOffset] (nothing copied without a destination)
  // and returns that count.
  int64_t CopyOut(uint8_t* destination, int64_t destinationSize, int32_t end, int64_t remaining, int32_t start,
                  int64_t destinationOffset) const;
  // Bytes that would not fit inside the sector are not written.
  void Patch(std::span<const uint8_t> bytes, int32_t offset);

  const uint8_t* Data() const { return data_.data(); }
  int64_t HeldSector() const { return held_; }

 private:
  const TOle2Header* header_;
  plat::TStream* stream_;
  std::vector<uint8_t> data_;
  bool dirty_ = false;
  int64_t held_ = -1;
};

}  // namespace dzv
