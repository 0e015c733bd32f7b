/*
 * Stages one compound-file sector in data_, and optionally a run of following sectors in run_ read
 * in one call. Load serves a sector from run_ when it lies there and otherwise reads it from the
 * stream. Patch marks the held sector dirty; Flush writes it to its file position and into run_,
 * so a later load from the run sees the patched bytes.
 */
#include "engine/containers/SectorBuffer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/XlsMessages.h"
#include "engine/containers/Ole2Header.h"
#include "engine/containers/Ole2Io.h"

namespace dzv {
namespace {

// What one load reads at most.
constexpr int32_t kRunBytes = 64 * 1024;

}  // namespace

TSectorBuffer::TSectorBuffer(const TOle2Header& header, plat::TStream& stream)
    : header_(&header),
      stream_(&stream),
      data_(static_cast<size_t>(header.GetSectorSize()), 0),
      maxRun_(std::max(1, kRunBytes / header.GetSectorSize())) {}

void TSectorBuffer::Load(uint32_t sector, uint32_t following) {
  // Flushing comes before the held check, so patched bytes reach the stream even when the same
  // sector is requested again.
  if (dirty_) Flush();
  if (held_ == static_cast<int64_t>(sector)) return;
  if (sector > MAXREGSECT) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // held_ is cleared before any read, so a read that throws leaves nothing held.
  held_ = -1;
  const size_t size = data_.size();
  if (InRun(sector)) {
    std::memcpy(data_.data(), run_.data() + static_cast<size_t>(sector - runFirst_) * size, size);
    held_ = sector;
    return;
  }
  // The run is capped to fit kRunBytes and to end at MAXREGSECT: 512-byte sectors give maxRun_
  // 128, so at most 127 following sectors.
  following = std::min<uint32_t>(following, static_cast<uint32_t>(maxRun_ - 1));
  following = std::min<uint32_t>(following, MAXREGSECT - sector);
  if (following > 0) {
    // runFirst_ stays -1 until the read succeeds, so a failed read leaves no stale run behind.
    runFirst_ = -1;
    run_.resize((following + 1) * size);
    try {
      Ole2ReadAt(*stream_, header_->SectorPosition(sector), run_);
      runFirst_ = sector;
      runCount_ = following + 1;
      std::memcpy(data_.data(), run_.data(), size);
      held_ = sector;
      return;
    } catch (const plat::EReadError&) {
      // The file ends inside the run: the sector alone, as without one.
    }
  }
  Ole2ReadAt(*stream_, header_->SectorPosition(sector), data_);
  held_ = sector;
}

void TSectorBuffer::Flush() {
  if (!dirty_) return;
  stream_->SetPosition(header_->SectorPosition(static_cast<uint32_t>(held_)));
  Ole2Write(*stream_, data_);
  if (InRun(static_cast<uint32_t>(held_)))
    std::memcpy(run_.data() + static_cast<size_t>(held_ - runFirst_) * data_.size(), data_.data(), data_.size());
  dirty_ = false;
}

int64_t TSectorBuffer::CopyOut(uint8_t* destination, int64_t destinationSize, int32_t end, int64_t remaining,
                               int32_t start, int64_t destinationOffset) const {
  const int64_t count = std::min<int64_t>(end - start, remaining);
  if (destination != nullptr && count > 0) {
    if (start < 0 || start + count > static_cast<int64_t>(data_.size()) || destinationOffset < 0 ||
        destinationOffset + count > destinationSize)
      throw plat::ERangeError("Range check error");
    std::memcpy(destination + destinationOffset, data_.data() + start, static_cast<size_t>(count));
  }
  return count;
}

void TSectorBuffer::Patch(std::span<const uint8_t> bytes, int32_t offset) {
  if (offset < 0 || offset + static_cast<int64_t>(bytes.size()) > static_cast<int64_t>(data_.size())) return;
  // With no sector held there is nothing to write back to, so the patch is dropped.
  if (held_ < 0) return;
  std::copy(bytes.begin(), bytes.end(), data_.begin() + offset);
  dirty_ = true;
}

}  // namespace dzv
