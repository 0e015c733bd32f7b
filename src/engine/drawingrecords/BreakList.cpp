/*
 * Plans and writes the splitting of a long drawing record into continue records. CheckSplit runs
 * while sizing and adds a break to TBreakList each time the data runs past the record limit.
 * CheckContinue runs while writing and emits the next continue header when the writer reaches the
 * current break's accumulated position. Current walks the breaks in order, and any lookup outside
 * the valid range raises the internal error.
 */
#include "engine/drawingrecords/BreakList.h"

#include "engine/core/DataStream.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/EscherRecord.h"

namespace dzv {

namespace {
constexpr int32_t kHeaderPictureFlagsOffset = 12;
constexpr uint8_t kContinueFlag = 4;
}  // namespace

TBreakList::TBreakList(plat::TBytes headerData, int64_t startPos)
    : HeaderData(std::move(headerData)), ContinueHeaderData(HeaderData), StartPos(startPos) {
  // The continue copy of the header gets the value 4 set in its flag byte; a header too short for
  // that byte is copied unchanged.
  if (ContinueHeaderData.size() > kHeaderPictureFlagsOffset)
    ContinueHeaderData[kHeaderPictureFlagsOffset] |= kContinueFlag;
}

void TBreakList::Add(int32_t id, int32_t size) {
  TRBreak b;
  b.Id = id;
  // Every break after the first also carries the header bytes: sizes 100, 100 and 100 with a
  // 14-byte header become 100, 114 and 114, accumulating to 100, 214 and 328.
  b.Size = breaks_.empty() ? size : size + static_cast<int32_t>(HeaderData.size());
  b.AcumSize = b.Size + (breaks_.empty() ? 0 : breaks_.back().AcumSize);
  breaks_.push_back(b);
}

int64_t TBreakList::AcumSize() const {
  if (Current < 0 || Current >= Count()) DzvRaiseXlsError(XlsMsg::InternalError);
  // Each earlier break also wrote a 4-byte record header: break 2 of that example sits at StartPos
  // + 328 + 8.
  return breaks_[static_cast<size_t>(Current)].AcumSize + StartPos + 4 * static_cast<int64_t>(Current);
}

int32_t TBreakList::CurrentId() const {
  if (Current < 0 || Current >= Count()) DzvRaiseXlsError(XlsMsg::InternalError);
  return breaks_[static_cast<size_t>(Current)].Id;
}

int32_t TBreakList::NextSize() const {
  // NextSize needs a break after the current one.
  if (Current < 0 || Current + 1 >= Count()) DzvRaiseXlsError(XlsMsg::InternalError);
  return breaks_[static_cast<size_t>(Current) + 1].Size;
}

plat::TBytes HeaderPictureHeaderData(bool drawingGroup) {
  plat::TBytes data(14, 0);
  data[0] = static_cast<uint8_t>(kHeaderPictureRecordId & 0xFF);
  data[1] = static_cast<uint8_t>(kHeaderPictureRecordId >> 8);
  // The flag byte is 2 for the drawing group and 1 otherwise; every other byte after the record id
  // stays zero.
  data[kHeaderPictureFlagsOffset] = drawingGroup ? 2 : 1;
  return data;
}

void CheckSplit(TEscherSplitPass& pass, int64_t count, TBreakList& breaks) {
  const int32_t limit = kMaxBiffDataSize - pass.HeaderLength;
  // NextPos must be within the limit on entry, or the internal error is raised.
  if (pass.NextPos > limit) DzvRaiseXlsError(XlsMsg::InternalError);
  // Whole records are taken off before NextPos goes back into 32 bits.
  int64_t next = pass.NextPos + count;
  pass.RealSize += count;
  // Each full limit crossed adds a break, plus the header and a 4-byte record header to RealSize.
  // For example, NextPos 7000, count 20000 and limit 8000 give next values of 27000, 19000, 11000
  // and 3000: three breaks, ending with NextPos 3000. A next exactly at the limit adds no break.
  while (next > limit) {
    next -= limit;
    pass.RealSize += pass.HeaderLength + 4;
    breaks.Add(pass.ContinueId, limit);
  }
  pass.NextPos = static_cast<int32_t>(next);
}

void CheckContinue(IDataStream& writer, TBreakList& breaks) {
  const int64_t position = writer.GetPosition();
  const int64_t at = breaks.AcumSize();
  // The writer must not have passed the break; before the break, nothing is written.
  if (position > at) DzvRaiseXlsError(XlsMsg::InternalError);
  if (position < at) return;
  // The continue record's length is the size of the following break, and the header bytes follow
  // right after the record header.
  writer.WriteRecordHeader(static_cast<uint16_t>(breaks.CurrentId()), static_cast<uint16_t>(breaks.NextSize()));
  const plat::TBytes& header = breaks.CurrentHeaderData();
  if (!header.empty()) writer.WriteBytes(header, static_cast<int32_t>(header.size()));
  // Advancing Current makes the next call wait for the following break.
  breaks.IncCurrent();
}

}  // namespace dzv
