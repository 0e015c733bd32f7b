/*
 * Builds, loads, copies and saves the client data that follows drawing shapes in a sheet stream:
 * OBJ records, which may carry a chart substream or picture data, and TXO text boxes with their
 * CONTINUE chains. New OBJ bodies are copied from fixed templates of subrecords, and their object
 * id comes from a counter that the caller passes by reference. On load, each kind splits its
 * record chain and detaches the bytes past its own data into RemainingData. SaveToStream and
 * TotalSize cover the same parts in the same order.
 */
#include "legacyxls/EscherClientData.h"

#include <algorithm>

#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsChart.h"
#include "legacyxls/XlsOtherRecords.h"

namespace legacyxls {

namespace escherclientdata {

constexpr uint16_t ObjId = 0x005D;
constexpr uint16_t TxoId = 0x01B6;
constexpr uint16_t BofId = 0x0809;
constexpr uint16_t ImDataId = 0x007F;
constexpr uint16_t FtCmo = 0x0015;
constexpr uint16_t FtPictFmla = 0x0009;
// A CONTINUE record's body holds at most this many bytes.
constexpr size_t MaxContinueData = 8224;

// Each word is written little-endian, so {0x15, 18} gives the bytes 15 00 12 00.
plat::TBytes Bytes(std::initializer_list<uint16_t> words) {
  plat::TBytes b;
  for (uint16_t w : words) b.insert(b.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
  return b;
}

plat::TBytes Cat(std::initializer_list<plat::TBytes> parts) {
  plat::TBytes b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// ftCmo of the given object type and flags; the id is set afterwards.
plat::TBytes Cmo(uint16_t aType, uint16_t aFlags) {
  // Type, length 18, object type, id 0 and flags, followed by 12 zero bytes: 22 bytes in all, with
  // the id at offset 6 where GetId and SetId find it.
  return Cat({Bytes({FtCmo, 18, aType, 0, aFlags}), plat::TBytes(12, 0)});
}

// Each template is built once on first use and then copied for every new object.
const plat::TBytes& ImgTemplate() {
  static const plat::TBytes t = Cat({Cmo(0x0008, 0x6011), Bytes({0x0007, 2, 0xFFFF, 0x0008, 2, 0x0001, 0, 0})});
  return t;
}

const plat::TBytes& NoteTemplate() {
  static const plat::TBytes t =
      Cat({Cmo(0x0019, 0x4011), Bytes({0x000D, 22}),
           plat::TBytes{0x00, 0x12, 0x23, 0x8C, 0x6C, 0x50, 0x8B, 0x4D, 0xA8, 0xC5, 0x7B, 0x64, 0xFF, 0xA8, 0xC5, 0xA3},
           plat::TBytes{0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, Bytes({0, 0})});
  return t;
}

// The result is 70 bytes: ftCmo at 0-21, the next subrecord at 22, type 0x13 at 46, and word
// 0x0301 at 56. These are the exact bytes IsAutoFilter checks.
const plat::TBytes& AutoFilterTemplate() {
  // The list data's length field holds 0x1FEE whatever its real length.
  static const plat::TBytes t =
      Cat({Cmo(0x0014, 0x2101), Bytes({0x000C, 20, 0, 0, 0, 0, 100, 1, 10, 0, 16, 1}), Bytes({0x0013, 0x1FEE}),
           Bytes({0, 0, 4, 0x0301, 0, 2, 8, 0x006C}), plat::TBytes(4, 0)});
  return t;
}

// Copies a record with its chain, or null.
std::unique_ptr<TBaseRecord> CopyOf(const TBaseRecord* r) { return TBaseRecord::CopyTo(r); }

// Detaches the chain that follows aAt, which is aFirst or a record of its chain.
std::unique_ptr<TContinueRecord> DetachAfter(TBaseRecord* aFirst, const TBaseRecord* aAt) {
  // Returns null when aAt is not in the chain, so nothing is detached.
  for (TBaseRecord* r = aFirst; r; r = r->Continue())
    if (r == aAt) return r->DetachContinue();
  return nullptr;
}

// A 100-byte record read from position 90, with one 50-byte CONTINUE after it, leaves 60.
int64_t ChainBytesLeft(const TBaseRecord* r, int64_t pos) {
  int64_t n = static_cast<int64_t>(r->Data.size()) - pos;
  for (const TBaseRecord* c = r->Continue(); c; c = c->Continue()) n += static_cast<int64_t>(c->Data.size());
  return n;
}

}  // namespace escherclientdata

TBaseClientData::TBaseClientData() = default;
TBaseClientData::~TBaseClientData() = default;

// ---- OBJ ----

TMsObj::TMsObj() = default;
TMsObj::~TMsObj() = default;

// With MaxId at 4, the new object gets id 5 and MaxId becomes 5.
std::unique_ptr<TMsObj> TMsObj::CreateEmpty(uint16_t& MaxId, const plat::TBytes& aData) {
  auto r = std::make_unique<TMsObj>();
  r->FObjRecord = std::make_unique<TObjRecord>(escherclientdata::ObjId, aData);
  r->ArrangeId(MaxId);
  return r;
}

std::unique_ptr<TMsObj> TMsObj::CreateEmptyImg(uint16_t& MaxId) {
  return CreateEmpty(MaxId, escherclientdata::ImgTemplate());
}
std::unique_ptr<TMsObj> TMsObj::CreateEmptyNote(uint16_t& MaxId) {
  return CreateEmpty(MaxId, escherclientdata::NoteTemplate());
}
std::unique_ptr<TMsObj> TMsObj::CreateEmptyAutoFilter(uint16_t& MaxId) {
  return CreateEmpty(MaxId, escherclientdata::AutoFilterTemplate());
}

// A body shorter than 8 bytes has no id slot: it reads as 0, and SetId ignores it.
uint16_t TMsObj::GetId() const {
  if (!FObjRecord || FObjRecord->Data.size() < 8) return 0;
  return GetWord(FObjRecord->Data, 6);
}

void TMsObj::SetId(uint16_t aId) {
  if (FObjRecord && FObjRecord->Data.size() >= 8) SetWord(FObjRecord->Data, 6, aId);
}

// The counter is incremented before use, so a counter starting at 0 hands out 1 first.
void TMsObj::ArrangeId(uint16_t& MaxId) {
  ++MaxId;
  SetId(MaxId);
}

// The object type is read only when the first subrecord is ftCmo; otherwise it is 0.
uint16_t TMsObj::ObjType() const {
  if (!FObjRecord || FObjRecord->Data.size() < 6 || GetWord(FObjRecord->Data, 0) != escherclientdata::FtCmo) return 0;
  return GetWord(FObjRecord->Data, 4);
}

bool TMsObj::IsAutoFilter() const {
  if (!FObjRecord) return false;
  const TRecordBytes& d = FObjRecord->Data;
  return d.size() == 70 && d[0] == 0x15 && d[22] == 0x0C && d[46] == 0x13 && d[56] == 0x01 && d[57] == 0x03;
}

void TMsObj::Clear() {
  FObjRecord.reset();
  FChart.reset();
  FImData.reset();
  RemainingData.reset();
  HasPictFmla = false;
}

// Objects with a picture-formula subrecord raise. RemainingData is not copied.
std::unique_ptr<TBaseClientData> TMsObj::CopyTo() const {
  if (HasPictFmla) RaiseXls(msg::ErrCantCopyOleObjects);
  auto r = std::make_unique<TMsObj>();
  r->FObjRecord = escherclientdata::CopyOf(FObjRecord.get());
  if (FChart) {
    std::unique_ptr<TSheet> chart = FChart->DoCopyTo();
    r->FChart.reset(static_cast<TDzvChart*>(chart.release()));
  }
  r->FImData = escherclientdata::CopyOf(FImData.get());
  return r;
}

// First is the OBJ record already read, and RecordHeader is the header of the record after it.
// Type 5 requires a BOF next. Type 8 takes IMDATA only when that is the next record.
void TMsObj::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First) {
  Clear();
  if (!First) RaiseXls(msg::ErrExcelInvalid);
  FObjRecord = std::move(First);
  const uint16_t type = ObjType();
  if (type == 5) {
    // A chart: its substream follows, from a BOF to the EOF that closes it.
    if (RecordHeader.Id != escherclientdata::BofId) RaiseXls(msg::ErrExcelInvalid);
    std::unique_ptr<TBaseRecord> bof = LoadRecord(DataStream, RecordHeader);
    auto chart = std::make_unique<TDzvChart>(nullptr);
    chart->LoadFromStream(DataStream, RecordHeader, std::move(bof), nullptr);
    FChart = std::move(chart);
  } else if (type == 8 && RecordHeader.Id == escherclientdata::ImDataId) {
    FImData = LoadRecord(DataStream, RecordHeader);
  }
  ScanSubrecords();
}

// Reads subrecord headers across the chain and stops when fewer than 4 bytes remain, when a body
// would run past the current record, or at type 0. If a read throws, nothing is detached;
// otherwise every record after the one reached becomes RemainingData.
void TMsObj::ScanSubrecords() {
  HasPictFmla = false;
  const TBaseRecord* r = FObjRecord.get();
  int64_t pos = 0;
  bool sound = true;
  try {
    while (escherclientdata::ChainBytesLeft(r, pos) >= 4) {
      uint8_t h[4];
      ReadRecordBytes(r, pos, 4, h);
      const uint16_t type = GetWord(h, 0), len = GetWord(h, 2);
      if (type == escherclientdata::FtPictFmla) HasPictFmla = true;
      if (pos + len > static_cast<int64_t>(r->Data.size())) break;
      pos += len;
      if (type == 0) break;
    }
  } catch (const plat::Exception&) {
    sound = false;
  }
  if (sound) RemainingData = escherclientdata::DetachAfter(FObjRecord.get(), r);
  // Drawing bytes after the chart's EOF belong to the drawing.
  if (!RemainingData && FChart && FChart->RemainingData) RemainingData = std::move(FChart->RemainingData);
}

// Only an embedded chart is adjusted; other object types ignore the shift.
void TMsObj::ArrangeCopyRowsAndCols(int32_t RowOfs, int32_t ColOfs) {
  if (FChart) FChart->ArrangeCopyRowsAndCols(RowOfs, ColOfs);
}

void TMsObj::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                      const TSheetInfo& SheetInfo) {
  if (FChart) FChart->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TMsObj::ArrangeCopySheet(const TSheetInfo& SheetInfo) {
  if (FChart) FChart->ArrangeCopySheet(SheetInfo);
}

// The OBJ chain is written first, then IMDATA, then the chart; TotalSize sums the same parts.
// RemainingData is not written here.
void TMsObj::SaveToStream(TOle2File& DataStream) const {
  if (!FObjRecord) RaiseXls(msg::ErrExcelInvalid);
  FObjRecord->SaveToStream(DataStream);
  if (FImData) FImData->SaveToStream(DataStream);
  if (FChart) FChart->SaveToStream(DataStream);
}

int64_t TMsObj::TotalSize() const {
  if (!FObjRecord) RaiseXls(msg::ErrExcelInvalid);
  int64_t n = FObjRecord->TotalSize();
  if (FImData) n += FImData->TotalSize();
  if (FChart) n += FChart->TotalSize();
  return n;
}

uint16_t TMsObj::ObjRecord() const { return escherclientdata::ObjId; }

// ---- TXO ----

TTXO::TTXO() = default;
TTXO::~TTXO() = default;

std::unique_ptr<TTXO> TTXO::CreateFromData() {
  auto r = std::make_unique<TTXO>();
  r->FTXO = TTXORecord::CreateFromData();
  return r;
}

void TTXO::Clear() {
  FTXO.reset();
  RemainingData.reset();
}

std::unique_ptr<TBaseClientData> TTXO::CopyTo() const {
  auto r = std::make_unique<TTXO>();
  r->FTXO = escherclientdata::CopyOf(FTXO.get());
  return r;
}

// The text is read once so that the chain is split: the text and run records stay, and anything
// after them moves to RemainingData.
void TTXO::LoadFromStream(TOle2File&, TRecordHeader&, std::unique_ptr<TBaseRecord> First) {
  Clear();
  if (!First) RaiseXls(msg::ErrExcelInvalid);
  FTXO = std::move(First);
  plat::UString text;
  ReadTextAndRuns(text, nullptr);
}

// The text length is at offset 10 and the run bytes at 12. Runs are 8 bytes each, read from the
// CONTINUE after the text, so 16 run bytes give 2 runs.
void TTXO::ReadTextAndRuns(plat::UString& Text, std::vector<TTXORun>* Runs) {
  Text.clear();
  if (Runs) Runs->clear();
  if (!FTXO || !FTXO->Continue()) return;
  const uint16_t textLen = GetWord(FTXO->Data, 10);
  const uint16_t runBytes = GetWord(FTXO->Data, 12);
  if (textLen == 0) {
    // No text: what follows is drawing data.
    RemainingData = FTXO->DetachContinue();
    return;
  }
  const TBaseRecord* r = FTXO->Continue();
  int64_t pos = 0;
  uint8_t flags = 0;
  ReadRecordBytes(r, pos, 1, &flags);
  plat::TBytes shortData(textLen);
  plat::UString wide(textLen, u'\0');
  uint8_t actual = flags, segment = flags;
  int64_t dest = 0;
  ReadRecordChars(r, pos, shortData, wide, actual, segment, dest, textLen);
  // Bit 0 of the flag byte selects 16-bit characters; otherwise each byte is widened as it stands.
  if (actual & 1) {
    Text = wide;
  } else {
    Text.resize(textLen);
    for (size_t i = 0; i < textLen; ++i) Text[i] = shortData[i];
  }
  const TBaseRecord* last = r;
  if (runBytes / 8 > 0 && r->Continue()) {
    const TBaseRecord* rr = r->Continue();
    int64_t rpos = 0;
    for (int i = 0; i < runBytes / 8; ++i) {
      uint8_t run[8];
      ReadRecordBytes(rr, rpos, 8, run);
      if (Runs) Runs->push_back({GetWord(run, 0), GetWord(run, 2)});
    }
    last = rr;
  }
  if (auto rest = escherclientdata::DetachAfter(FTXO.get(), last)) RemainingData = std::move(rest);
}

plat::UString TTXO::Value() const {
  plat::UString text;
  // The text was split from the rest on load: reading again detaches nothing.
  const_cast<TTXO*>(this)->ReadTextAndRuns(text, nullptr);
  return text;
}

// Text longer than MaxTextLength raises. The old CONTINUE chain is dropped and rebuilt, with 16
// run bytes for any non-empty text.
void TTXO::SetValue(plat::UStringView aValue) {
  if (aValue.size() > MaxTextLength) RaiseXls(msg::ErrTextBoxTooLong);
  if (!FTXO) FTXO = TTXORecord::CreateFromData();
  const size_t n = aValue.size();
  SetWord(FTXO->Data, 10, static_cast<uint16_t>(n));
  SetWord(FTXO->Data, 12, n == 0 ? 0 : 16);
  FTXO->DetachContinue().reset();
  if (n == 0) return;
  // One character above 0xFF makes every character 2 bytes.
  const bool wide = std::any_of(aValue.begin(), aValue.end(), [](char16_t c) { return c > 0xFF; });
  // Each CONTINUE record starts with its own flag byte.
  const size_t perRecord = (escherclientdata::MaxContinueData - 1) / (wide ? 2 : 1);
  TBaseRecord* tail = FTXO.get();
  // A narrow chunk holds 8223 characters and a wide one 4111. For example, 10000 narrow characters
  // are split into 8223 and 1777.
  for (size_t from = 0; from < n; from += perRecord) {
    const size_t count = std::min(perRecord, n - from);
    plat::TBytes body;
    body.reserve(1 + count * 2);
    body.push_back(wide ? 1 : 0);
    for (size_t i = from; i < from + count; ++i) {
      body.push_back(static_cast<uint8_t>(aValue[i]));
      if (wide) body.push_back(static_cast<uint8_t>(aValue[i] >> 8));
    }
    auto c = std::make_unique<TContinueRecord>(recid::Continue, std::move(body));
    TBaseRecord* next = c.get();
    tail->AddContinue(std::move(c));
    tail = next;
  }
  // The closing run record is zero except for the text length at offset 8.
  plat::TBytes runs(16, 0);
  SetWord(runs, 8, static_cast<uint16_t>(n));
  tail->AddContinue(std::make_unique<TContinueRecord>(recid::Continue, std::move(runs)));
}

void TTXO::SaveToStream(TOle2File& DataStream) const {
  if (!FTXO) RaiseXls(msg::ErrExcelInvalid);
  FTXO->SaveToStream(DataStream);
}

int64_t TTXO::TotalSize() const {
  if (!FTXO) RaiseXls(msg::ErrExcelInvalid);
  return FTXO->TotalSize();
}

uint16_t TTXO::ObjRecord() const { return escherclientdata::TxoId; }

}  // namespace legacyxls
