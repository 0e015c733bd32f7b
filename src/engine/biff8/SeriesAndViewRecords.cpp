/*
 * Reads, copies, measures and writes the cached series records of chart sheets and the custom-view
 * records of a sheet. Each SIINDEX record owns the cells loaded from the BLANK, NUMBER, LABEL and
 * BOOLERR records that follow it, and TSeriesData writes a DIMENSIONS record for its range before
 * each SIINDEX with its cells. NAMECMT and CODENAME decode Unicode strings from their bodies and
 * turn range errors into message 4. A custom view writes its begin record, selection, page breaks,
 * page setup and autofilter, then a closing USERSVIEWEND. Each TotalSize must count exactly the
 * pieces its SaveToStream writes.
 */
#include "engine/biff8/SeriesAndViewRecords.h"

#include <cstring>

#include "engine/biff8/RecordLoader.h"
#include "engine/biff8/RowRecords.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/DataStream.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

using plat::TBytes;
using plat::UString;

// SIINDEX.

std::unique_ptr<TChartSIIndexRecord> TChartSIIndexRecord::Create(const TBytes& body) {
  // The u16 is put together little-endian from bytes 0 and 1, so a body of 0 or 1 bytes cannot
  // hold it.
  if (body.size() < 2) DzvRaiseXlsError(4);
  return std::make_unique<TChartSIIndexRecord>(body[0] | (body[1] << 8));
}

std::unique_ptr<TBaseRecord> TChartSIIndexRecord::Clone(TSheetInfo* sheetInfo) const {
  auto r = std::make_unique<TChartSIIndexRecord>(NumIndex);
  r->Cells.CopyFrom(&Cells, sheetInfo);
  return r;
}

void TChartSIIndexRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t /*row*/) {
  // The declared body is only the 2-byte NumIndex; the cells follow as records of their own.
  writer.WriteRecordHeader(kId, 2);
  writer.WriteUInt16(static_cast<uint16_t>(NumIndex));
  Cells.SaveToStream(writer, saveData, TXlsCellRange::Null());
}

// 6 is the 4-byte header plus the 2-byte NumIndex; the version without headers drops the 4.
int32_t TChartSIIndexRecord::TotalSize() const { return 6 + static_cast<int32_t>(Cells.TotalSize()); }
int32_t TChartSIIndexRecord::TotalSizeNoHeaders() const {
  return 2 + static_cast<int32_t>(Cells.TotalSizeNoHeaders());
}

// Runs as long as the next record is one of the four cell kinds; the first other id ends the loop
// and is left to the caller.
void TChartSIIndexRecord::LoadCells(TBaseRecordLoader& loader, TRCX& rcx) {
  for (;;) {
    const int32_t id = loader.RecordId();
    if (id != TBlankRecord::kId && id != TNumberRecord::kId && id != TLabelRecord::kId && id != TBoolErrRecord::kId)
      return;
    std::unique_ptr<TxBaseRecord> raw = loader.LoadCellRecord(rcx);
    TBaseRowColRecord* record = nullptr;
    try {
      switch (id) {
        // BLANK uses a shared record, and the loaded raw record is dropped.
        case TBlankRecord::kId: record = TBlankRecord::Shared(); break;
        case TNumberRecord::kId: record = TNumberRecord::FromBody(raw->Data).release(); break;
        case TBoolErrRecord::kId: record = TBoolErrRecord::FromBody(raw->Data).release(); break;
        // Only LABEL keeps the raw record itself, taking ownership of it.
        default: record = new TLabelRecord(std::move(raw)); break;
      }
    } catch (const plat::ERangeError&) {
      // A cell body too short for its kind is reported like a short SIINDEX.
      DzvRaiseXlsError(4);
    }
    // Row, column and XF come from rcx as LoadCellRecord filled it.
    Cells.AddCell(TCell::Create(rcx.Col, rcx.XF, record), rcx.Row);
  }
}

// Series data.

std::unique_ptr<TSeriesData> TSeriesData::Clone(TSheetInfo* sheetInfo) const {
  // A null range becomes the zero range in the copy, and null list slots are skipped.
  auto r = std::make_unique<TSeriesData>(Range.IsNull() ? TXlsCellRange::CreateZero() : Range);
  for (int32_t i = 0; i < SIIndexes.Count(); ++i)
    if (const TChartSIIndexRecord* s = SIIndexes[i]) r->Add(CloneRecordAs(*s, sheetInfo));
  return r;
}

void TSeriesData::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  const TXlsCellRange range = Range.IsNull() ? TXlsCellRange::CreateZero() : Range;
  // DIMENSIONS holds exclusive ends, so Bottom and Right gain 1, widened first so the sum cannot
  // overflow. For A1:A1 (all 0) it writes rows 0 to 1 and columns 0 to 1.
  TDimensionsRecord::Write(writer, range.Top, static_cast<int64_t>(range.Bottom) + 1, range.Left,
                           static_cast<int64_t>(range.Right) + 1);
  for (int32_t i = 0; i < SIIndexes.Count(); ++i)
    if (TChartSIIndexRecord* s = SIIndexes[i]) s->SaveToStream(writer, saveData, 0);
}

// 18 counts the DIMENSIONS record that SaveToStream writes first.
int64_t TSeriesData::TotalSize() const { return 18 + SIIndexes.TotalSize(); }

// Each SIINDEX is cut with count - 1: a count of 3 passes column 2.
void TSeriesData::TruncateSeries(int32_t count) {
  for (int32_t i = 0; i < SIIndexes.Count(); ++i)
    if (TChartSIIndexRecord* s = SIIndexes[i]) s->TruncateColumns(count - 1);
}

void TSeriesData::EnsureIndexes() {
  if (Range.IsNull()) Range = TXlsCellRange::CreateZero();
  // With three or more records nothing is added, even if their numbers repeat.
  if (SIIndexes.Count() >= 3) return;
  for (int32_t numIndex = 1; numIndex <= 3; ++numIndex) {
    bool found = false;
    for (int32_t i = 0; i < SIIndexes.Count(); ++i)
      if (SIIndexes[i] && SIIndexes[i]->NumIndex == numIndex) found = true;
    // Missing numbers are appended at the end, so the order can differ from 1, 2, 3: a list
    // holding only 2 becomes 2, 1, 3.
    if (!found) Add(std::make_unique<TChartSIIndexRecord>(numIndex));
  }
}

// NAMECMT.

std::unique_ptr<TNameCmtRecord> TNameCmtRecord::Create(const TBytes& body) {
  // The lengths sit at 12 and 14, and the texts start at 16.
  if (body.size() < 16) DzvRaiseXlsError(4);
  const int32_t nameLength = body[12] | (body[13] << 8);
  const int32_t commentLength = body[14] | (body[15] << 8);
  auto r = std::make_unique<TNameCmtRecord>();
  const std::span<const uint8_t> bytes(body.data(), body.size());
  try {
    int64_t size = 0;
    ReadBiff8UnicodeString(false, bytes, 16, size, r->Name, nameLength, true);
    int64_t commentSize = 0;
    // The comment starts right after the name, at 16 plus the bytes the name took.
    ReadBiff8UnicodeString(false, bytes, 16 + size, commentSize, r->Comment, commentLength, true);
  } catch (const plat::ERangeError&) {
    DzvRaiseXlsError(4);
  }
  return r;
}

// CODENAME.

std::unique_ptr<TCodeNameRecord> TCodeNameRecord::Create(const UString& text) {
  // The body is the string's bytes as TExcelString lays them out, sized by its TotalSize.
  const TExcelString s(2, text, false);
  TBytes body(static_cast<size_t>(s.TotalSize()));
  s.CopyToBytes(body, 0);
  return std::make_unique<TCodeNameRecord>(kId, std::move(body));
}

UString TCodeNameRecord::GetText() const {
  try {
    int64_t size = 0;
    UString text;
    ReadBiff8UnicodeString(true, std::span<const uint8_t>(Data.data(), Data.size()), 0, size, text);
    return text;
  } catch (const plat::ERangeError&) {
    DzvRaiseXlsError(4);
  }
}

// INTERFACEHDR.

TInterfaceHdrRecord::TInterfaceHdrRecord(int32_t id, TBytes data, std::unique_ptr<TContinueRecord>& continueRecord)
    : TxBaseRecord(id, data.empty() ? TBytes{0xB0, 0x04} : std::move(data), continueRecord) {}

void TInterfaceHdrRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  // The header takes the record's own Id and its whole DataSize.
  writer.WriteRecordHeader(static_cast<uint16_t>(Id), static_cast<uint16_t>(DataSize()));
  // Never encrypted, as readers expect.
  if (!Data.empty()) writer.WriteRawBytes(Data, DataSize());
}

// Custom views.

TViewGuid TUserSViewBeginRecord::GetGuid() const {
  // Value-initialised, so bytes beyond a short body stay zero.
  TViewGuid guid{};
  // A damaged record may be shorter than its GUID, or empty.
  if (!Data.empty()) std::memcpy(guid.data(), Data.data(), std::min<size_t>(16, Data.size()));
  return guid;
}

TAutoFilter::TAutoFilter() = default;
TAutoFilter::~TAutoFilter() = default;

std::unique_ptr<TAutoFilter> TAutoFilter::Clone(TSheetInfo* sheetInfo) const {
  auto r = std::make_unique<TAutoFilter>();
  r->ArrowCount = ArrowCount;
  r->Filters.CopyFrom(&Filters, sheetInfo);
  r->Filters12.CopyFrom(&Filters12, sheetInfo);
  // CloneOrNil lets a filter without future storage stay without it.
  r->FutureStorage = TFutureStorage::CloneOrNil(FutureStorage.get());
  return r;
}

void TAutoFilter::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  // With a count of 0 or the default -1, record 0x009D is left out.
  if (ArrowCount > 0) {
    writer.WriteRecordHeader(0x009D, 2);
    writer.WriteUInt16(static_cast<uint16_t>(ArrowCount));
  }
  Filters.SaveToStream(writer, saveData, 0);
  Filters12.SaveToStream(writer, saveData, 0);
}

// 6 is that record's header plus its u16, counted only when it is written.
int64_t TAutoFilter::TotalSize() const { return (ArrowCount > 0 ? 6 : 0) + Filters.TotalSize() + Filters12.TotalSize(); }

TCustomView::TCustomView(std::unique_ptr<TUserSViewBeginRecord> begin) : Begin(std::move(begin)) {}
TCustomView::~TCustomView() = default;

std::unique_ptr<TCustomView> TCustomView::Clone(TSheetInfo* sheetInfo) const {
  // A view without a begin record stays without one.
  auto r = std::make_unique<TCustomView>(Begin ? CloneRecordAs(*Begin, sheetInfo) : nullptr);
  r->Selection.CopyFrom(&Selection, sheetInfo);
  r->HPageBreaks.CopyFrom(HPageBreaks);
  r->VPageBreaks.CopyFrom(VPageBreaks);
  r->PageSetup.CopyFrom(PageSetup, sheetInfo);
  // The view holds its autofilter by value, so the clone's parts are moved into it one by one.
  auto filter = AutoFilter.Clone(sheetInfo);
  r->AutoFilter.ArrowCount = filter->ArrowCount;
  r->AutoFilter.Filters.CopyFrom(&filter->Filters, sheetInfo);
  r->AutoFilter.Filters12.CopyFrom(&filter->Filters12, sheetInfo);
  r->AutoFilter.FutureStorage = std::move(filter->FutureStorage);
  return r;
}

void TCustomView::SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) {
  TViewGuid guid{};
  if (Begin) {
    Begin->SaveToStream(writer, saveData, 0);
    // Without a begin record, the value-initialised guid goes to the page setup.
    guid = Begin->GetGuid();
  }
  Selection.SaveToStream(writer, saveData, 0);
  // TotalSize is given the same range, so both count the same breaks.
  HPageBreaks.SaveToStream(writer, saveData, &range);
  VPageBreaks.SaveToStream(writer, saveData, &range);
  PageSetup.SaveToStream(writer, saveData, guid);
  AutoFilter.SaveToStream(writer, saveData);
  // The closing record and its u16 of 1 are the +6 in TotalSize.
  writer.WriteRecordHeader(TUserSViewEndRecord::kId, 2);
  writer.WriteUInt16(1);
}

int64_t TCustomView::TotalSize(const TXlsCellRange& range) {
  return (Begin ? Begin->TotalSize() : 0) + Selection.TotalSize() + HPageBreaks.TotalSize(&range) +
         VPageBreaks.TotalSize(&range) + PageSetup.TotalSize() + AutoFilter.TotalSize() + 6;
}

}  // namespace dzv
