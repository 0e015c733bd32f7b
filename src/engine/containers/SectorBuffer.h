#pragma once
// One sector of a compound file staged in memory: reads inside the held
// sector cost no stream access, and a patched sector is written back. A
// load may read the sectors that follow it in file order along with it, in
// one read, so that a stream stored in sequence costs a read per run of
// sectors instead of one per sector.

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

  // A short read raises the read error; nothing stays held then. following
  // sectors after it (those the caller will read next) are read along with
  // it where the file holds them.
  void Load(uint32_t sector, uint32_t following = 0);
  // The sector is held, or was read along with another.
  bool Holds(uint32_t sector) const { return held_ == static_cast<int64_t>(sector) || InRun(sector); }
  // The most sectors one load reads.
  int32_t MaxRun() const { return maxRun_; }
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
  bool InRun(uint32_t sector) const {
    return runFirst_ >= 0 && sector >= runFirst_ && sector < runFirst_ + runCount_;
  }

  const TOle2Header* header_;
  plat::TStream* stream_;
  std::vector<uint8_t> data_;
  // The sectors read along: runCount_ of them from runFirst_.
  std::vector<uint8_t> run_;
  int64_t runFirst_ = -1;
  int64_t runCount_ = 0;
  int32_t maxRun_;
  bool dirty_ = false;
  int64_t held_ = -1;
};

}  // namespace dzv
