#include "engine/containers/SectorBuffer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/XlsMessages.h"
#include "engine/containers/Ole2Header.h"
#include "engine/containers/Ole2Io.h"

namespace dzv {

TSectorBuffer::TSectorBuffer(const TOle2Header& header, plat::TStream& stream)
    : header_(&header), stream_(&stream), data_(static_cast<size_t>(header.GetSectorSize()), 0) {}

void TSectorBuffer::Load(uint32_t sector) {
  if (dirty_) Flush();
  if (held_ == static_cast<int64_t>(sector)) return;
  if (sector > MAXREGSECT) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  held_ = -1;
  Ole2ReadAt(*stream_, header_->SectorPosition(sector), data_);
  held_ = sector;
}

void TSectorBuffer::Flush() {
  if (!dirty_) return;
  stream_->SetPosition(header_->SectorPosition(static_cast<uint32_t>(held_)));
  Ole2Write(*stream_, data_);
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
  if (held_ < 0) return;
  std::copy(bytes.begin(), bytes.end(), data_.begin() + offset);
  dirty_ = true;
}

}  // namespace dzv
