/*
 * Reads, builds, changes and writes ROW records, and writes a DIMENSIONS record. Each path that
 * sets a height goes through CutHeight, so a stored height stays between 0 and MaxRowHeight. A
 * record comes from a raw BIFF8 body, from separate values, or from an arena with only a height.
 * SaveRangeToStream writes a 16-byte ROW body, and SaveToPxlRow writes the PXL form.
 */
#include "engine/biff8/RowRecords.h"

#include <algorithm>

#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/PxlStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

constexpr int32_t kDefaultXF = 15;

uint16_t CutHeight(int64_t height) {
  // Clamps in 64 bits so that negative or oversized inputs saturate instead of wrapping.
  return static_cast<uint16_t>(std::clamp<int64_t>(height, 0, TBaseRecord::MaxRowHeight));
}

}  // namespace

std::unique_ptr<TRowRecord> TRowRecord::Create(std::span<const uint8_t> body, const TBiff8XFMap* xfMap) {
  // The fixed body is 16 bytes; a shorter one throws ERangeError before anything is read.
  if (body.size() < 16) throw plat::ERangeError("ROW body too short");
  auto r = std::make_unique<TRowRecord>();
  // Only the low 14 bits of the word at offset 6 are the height.
  r->Height = CutHeight(BytesGetUInt16(body, 6) & 0x3FFF);
  r->Reserved = BytesGetUInt16(body, 10);
  r->Flags = body[12];
  const uint16_t xfWord = BytesGetUInt16(body, 14);
  const int32_t xf = xfWord & 0x0FFF;
  // Without a map the raw index is kept. With one, a row without a format gets 0 rather than a
  // mapped index.
  if (xfMap == nullptr)
    r->XF = xf;
  else
    r->XF = r->HasFormat() ? xfMap->CellXF(xf) : 0;
  // The top bits of the XF word carry the thick-border and phonetic options, separate from the
  // 12-bit index.
  if (xfWord & 0x1000) r->Options |= kThickTop;
  if (xfWord & 0x2000) r->Options |= kThickBottom;
  if (xfWord & 0x4000) r->Options |= kPhonetic;
  return r;
}

std::unique_ptr<TRowRecord> TRowRecord::CreateFromValues(int32_t xf, bool thickBottom, bool thickTop, bool phonetic,
                                                         int32_t outlineLevel, bool hidden, bool collapsed,
                                                         bool customHeight, int32_t height, bool hasFormat) {
  auto r = std::make_unique<TRowRecord>();
  // An index is kept only with a format and within 0..MaxXFIndex; otherwise XF is 0.
  r->XF = hasFormat && xf >= 0 && xf <= MaxXFIndex() ? xf : 0;
  r->Height = CutHeight(height);
  r->Flags = static_cast<uint8_t>((collapsed ? kCollapsed : 0) | (hidden ? kHidden : 0) |
                                  (customHeight ? kCustomHeight : 0) | (hasFormat ? kHasFormat : 0) |
                                  (outlineLevel & 7));
  r->SetOption(kThickBottom, thickBottom);
  r->SetOption(kThickTop, thickTop);
  r->SetOption(kPhonetic, phonetic);
  return r;
}

std::unique_ptr<TRowRecord> TRowRecord::CreateWithHeight(int32_t height, TRowArena* arena) {
  std::unique_ptr<TRowRecord> r(new (arena) TRowRecord());
  r->Height = CutHeight(height);
  return r;
}

void TRowRecord::SetHeight(int32_t height) {
  // The generation advances on every call, even when the clamped height is unchanged.
  TRowHeightsGeneration::Advance();
  Height = CutHeight(height);
}

bool TRowRecord::DiffersFromDefault(int32_t defaultHeight, bool defaultHidden) const {
  // Hidden is compared with the default, and every other flag must be clear, so a row that only
  // differs in being hidden counts as different only when that differs from the default.
  return (Flags & ~kHidden) != 0 || IsHidden() != defaultHidden || Height != defaultHeight || KeepTogetherLevel != 0;
}

void TRowRecord::ApplyOutlineLevel(int32_t level, int32_t mode, bool markCollapsed) {
  const int32_t own = GetOutlineLevel();
  // Rows outside any outline are untouched. For example, own level 2 with level 3 is shown and
  // collapsed when markCollapsed is set.
  if (own == 0) return;
  if (own >= level) {
    SetHidden(true);
    // Modes other than 1 and 2 hide the row but leave its collapsed flag as it was.
    if (markCollapsed && mode == 1) SetCollapsed(true);
    if (markCollapsed && mode == 2) SetCollapsed(false);
    return;
  }
  SetHidden(false);
  SetCollapsed(markCollapsed && level == own + 1);
}

void TRowRecord::SaveRangeToStream(IDataStream& writer, const TSaveData* saveData, int32_t lastColPlus1,
                                   int32_t firstCol, int32_t row, int32_t rangeLastCol,
                                   int32_t rangeFirstCol) const {
  firstCol = std::max(firstCol, rangeFirstCol);
  lastColPlus1 = std::min(lastColPlus1, rangeLastCol + 1);
  // The columns are clipped to the range. For example, 2..10 against 5..7 gives 5 and 8; against
  // range 12..15 the first written equals lastColPlus1, 10, so no column lies inside.
  const int32_t writtenFirst = std::min(lastColPlus1, firstCol);
  CheckBiff8Row(row);
  int32_t xf = kDefaultXF;
  // Without a format the fixed kDefaultXF is written. With save data, the index is remapped before
  // the BIFF8 check.
  if (HasFormat()) xf = CheckBiff8XF(saveData ? saveData->MapXFForSave(XF) : XF);
  uint16_t xfWord = static_cast<uint16_t>(xf);
  if (ThickTop()) xfWord |= 0x1000;
  if (ThickBottom()) xfWord |= 0x2000;
  if (Phonetic()) xfWord |= 0x4000;

  // Body order: row, first column, last column plus one, height, a zero word, Reserved, the flags
  // word, then the XF word with its options.
  writer.WriteRecordHeader(kId, 16);
  writer.WriteUInt16(static_cast<uint16_t>(row));
  writer.WriteUInt16(static_cast<uint16_t>(writtenFirst));
  writer.WriteUInt16(static_cast<uint16_t>(lastColPlus1));
  writer.WriteUInt16(std::min<uint16_t>(Height, MaxRowHeight));
  writer.WriteUInt16(0);
  writer.WriteUInt16(Reserved);
  writer.WriteUInt16(static_cast<uint16_t>(GetFlagsWord()));
  writer.WriteUInt16(xfWord);
}

void TRowRecord::SaveToStream(IDataStream& /*writer*/, TSaveData* /*saveData*/, int32_t /*row*/) {
  // Saving without a column range always raises an error; rows are written through
  // SaveRangeToStream.
  DzvRaiseCoreError(0);
}

void TRowRecord::SaveToPxlRow(TPxlStream& pxl, int32_t row, const TPxlSaveData* saveData) const {
  // Rows above 16383 are skipped in the PXL form.
  if (row > 16383) return;
  pxl.WriteByte(8);
  pxl.WriteWord(static_cast<uint16_t>(row));
  pxl.WriteWord(std::min<uint16_t>(Height, MaxRowHeight));
  pxl.WriteWord(HasFormat() && IsHidden() ? 1 : 0);
  pxl.WriteWord(static_cast<uint16_t>(saveData ? saveData->XFForWrite(GetXF()) : GetXF()));
}

std::unique_ptr<TBaseRecord> TRowRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TRowRecord>(*this);
}

void TDimensionsRecord::Write(IDataStream& writer, int64_t firstRow, int64_t lastRowPlus1, int64_t firstCol,
                              int64_t lastColPlus1) {
  writer.WriteRecordHeader(kId, 14);
  // Each field is clamped to its BIFF8 limit before the narrowing cast, so out-of-range bounds
  // saturate.
  writer.WriteUInt32(static_cast<uint32_t>(std::clamp<int64_t>(firstRow, 0, 65535)));
  writer.WriteUInt32(static_cast<uint32_t>(std::clamp<int64_t>(lastRowPlus1, 0, 65536)));
  writer.WriteUInt16(static_cast<uint16_t>(std::clamp<int64_t>(firstCol, 0, 255)));
  writer.WriteUInt16(static_cast<uint16_t>(std::clamp<int64_t>(lastColPlus1, 0, 256)));
  writer.WriteUInt16(0);
}

}  // namespace dzv
