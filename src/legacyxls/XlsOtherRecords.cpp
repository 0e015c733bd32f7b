/*
 * Gives field access to assorted workbook and sheet records by reading and writing fixed offsets
 * in each record's Data. Shared helpers build bodies made of one Excel string, and read or write
 * 8-byte doubles with a bounds check. Some setters clamp or derive values before storing them.
 * Window1 and DefColWidth adjust fields only in a copy of the bytes they save, so the stored
 * record is left as it was.
 */
#include "legacyxls/XlsOtherRecords.h"

#include <algorithm>
#include <cstring>

#include "legacyxls/ExcelString.h"

namespace legacyxls {

namespace {

// The whole encoded string, header included, becomes the record body.
plat::TBytes StringBody(plat::UStringView text) {
  const TExcelString s(2, text);
  plat::TBytes b(static_cast<size_t>(s.TotalSize()));
  s.CopyToPtr(b, 0);
  return b;
}

plat::UString StringAt(const TBaseRecord* r, int64_t pos) { return TExcelString(2, r, pos).Value(); }

double DoubleAt(std::span<const uint8_t> data, size_t pos) {
  // Testing pos against the size first keeps size - pos from wrapping around.
  if (pos > data.size() || data.size() - pos < 8) RaiseInvalidRecords();
  double v;
  // memcpy avoids an unaligned read and takes the bytes in host order.
  std::memcpy(&v, data.data() + pos, 8);
  return v;
}

void SetDoubleAt(std::span<uint8_t> data, size_t pos, double v) {
  if (pos > data.size() || data.size() - pos < 8) RaiseInvalidRecords();
  std::memcpy(data.data() + pos, &v, 8);
}

}  // namespace

void TWindow1Record::SetActiveSheet(uint16_t v) {
  SetWordAt(10, v);
  // Setting the active sheet also writes fixed values into words 12 and 14.
  SetWordAt(12, 0);
  SetWordAt(14, 1);
}

void TWindow1Record::SaveToStream(TOle2File& Workbook) const {
  TRecordBytes body = Data;
  for (size_t pos : {size_t{4}, size_t{6}})
    if (GetWord(body, pos) == 0) SetWord(body, pos, 1);
  SaveDataToStream(Workbook, body);
  if (Continue()) Continue()->SaveToStream(Workbook);
}

void TWindow2Record::SetBit(uint16_t mask, bool v) {
  SetWordAt(0, static_cast<uint16_t>(v ? (Word(0) | mask) : (Word(0) & ~mask)));
}

// The zoom is clamped, so 500 is stored as 400.
void TWindow2Record::SetSheetZoom(int32_t v) { SetWordAt(12, static_cast<uint16_t>(std::clamp(v, 10, 400))); }

std::unique_ptr<TBaseRecord> TWindow2Record::DoCopyTo() const {
  std::unique_ptr<TBaseRecord> copy = TBaseRecord::DoCopyTo();
  // A copied sheet's window is never selected.
  static_cast<TWindow2Record*>(copy.get())->SetSelected(false);
  return copy;
}

std::unique_ptr<TSCLRecord> TSCLRecord::CreateFromData(int32_t aZoom) {
  auto r = std::make_unique<TSCLRecord>(uint16_t{0x00A0}, plat::TBytes(4));
  r->SetZoom(aZoom);
  return r;
}

int32_t TSCLRecord::Zoom() const {
  const uint32_t num = Word(0), den = Word(2);
  if (den == 0) return 100;
  // Gives the percentage num * 100 / den rounded half to even. For example 1/8 gives 12.5, rounded
  // to 12, and 3/8 gives 37.5, rounded to 38. A zero denominator answers 100.
  const uint32_t q = num * 100 / den, rem = num * 100 % den;
  if (2 * rem > den || (2 * rem == den && (q & 1))) return static_cast<int32_t>(q + 1);
  return static_cast<int32_t>(q);
}

void TSCLRecord::SetZoom(int32_t v) {
  SetWordAt(0, static_cast<uint16_t>(std::clamp(v, 10, 400)));
  // The zoom is stored as a fraction over 100, clamped to 10 to 400.
  SetWordAt(2, 100);
}

TSetupRec TSetupRecord::Value() const {
  // Reading needs at least 34 bytes, while SetValue needs exactly 34.
  if (Data.size() < 34) RaiseInvalidRecords();
  TSetupRec r;
  r.PaperSize = Word(0);
  r.Scale = Word(2);
  r.PageStart = Word(4);
  r.FitWidth = Word(6);
  r.FitHeight = Word(8);
  r.GrBit = Word(10);
  r.Resolution = Word(12);
  r.VResolution = Word(14);
  r.HeaderMargin = Double(16);
  r.FooterMargin = Double(24);
  r.Copies = Word(32);
  return r;
}

void TSetupRecord::SetValue(const TSetupRec& v) {
  if (Data.size() != 34) RaiseAssertion(u"Error in Setup Record", u"XlsBaseRecords");
  SetWordAt(0, v.PaperSize);
  SetWordAt(2, v.Scale);
  SetWordAt(4, v.PageStart);
  SetWordAt(6, v.FitWidth);
  SetWordAt(8, v.FitHeight);
  SetWordAt(10, v.GrBit);
  SetWordAt(12, v.Resolution);
  SetWordAt(14, v.VResolution);
  SetDouble(16, v.HeaderMargin);
  SetDouble(24, v.FooterMargin);
  SetWordAt(32, v.Copies);
}

void TSetupRecord::SetPrinterField(size_t pos, uint16_t v) {
  // Both fields are checked before either changes.
  (void)Word(pos);
  // Bit 0x4 of word 10 is cleared whenever either field is set.
  SetWordAt(10, static_cast<uint16_t>(Word(10) & ~4u));
  SetWordAt(pos, v);
}

double TSetupRecord::Double(size_t pos) const { return DoubleAt(Data, pos); }
void TSetupRecord::SetDouble(size_t pos, double v) { SetDoubleAt(Data, pos, v); }

TDimensionsRec TDimensionsRecord::Dim() const {
  TDimensionsRec r;
  r.FirstRow = GetCardinal(Data, 0);
  r.LastRow = GetCardinal(Data, 4);
  r.FirstCol = Word(8);
  r.LastCol = Word(10);
  r.Extra = Word(12);
  return r;
}

void TDimensionsRecord::SetDim(const TDimensionsRec& v) {
  (void)Word(12);
  SetCardinal(Data, 0, v.FirstRow);
  SetCardinal(Data, 4, v.LastRow);
  SetWordAt(8, v.FirstCol);
  SetWordAt(10, v.LastCol);
  SetWordAt(12, v.Extra);
}

std::unique_ptr<TPlsRecord> TPlsRecord::CreateFromData(const TPrinterDriverSettings& aPrinterData) {
  // The body is a 2-byte environment word followed by the driver bytes.
  auto r = std::make_unique<TPlsRecord>(uint16_t{0x004D}, plat::TBytes(2 + aPrinterData.Data.size()));
  r->SetPrinterData(aPrinterData);
  return r;
}

TPrinterDriverSettings TPlsRecord::PrinterData() const {
  TPrinterDriverSettings r;
  r.OperatingEnviroment = Word(0);
  r.Data.assign(Data.begin() + 2, Data.end());
  return r;
}

void TPlsRecord::SetPrinterData(const TPrinterDriverSettings& v) {
  // A header's 16-bit size can't announce more.
  if (v.Data.size() + 2 > 0xFFFF) RaiseXls(msg::ErrTooManyEntries, {static_cast<int64_t>(v.Data.size() + 2), 0xFFFF});
  // The body is reallocated, zero-filled, only when its size changes.
  if (v.Data.size() + 2 != Data.size()) Data.assign(v.Data.size() + 2, 0);
  SetWordAt(0, v.OperatingEnviroment);
  std::copy(v.Data.begin(), v.Data.end(), Data.begin() + 2);
}

void TDefColWidthRecord::SaveToStream(TOle2File& Workbook) const {
  TRecordBytes body = Data;
  // A width of 256 or more is saved as 255, and the stored value keeps its own.
  if (GetWord(body, 0) >= 256) SetWord(body, 0, 255);
  SaveDataToStream(Workbook, body);
  if (Continue()) Continue()->SaveToStream(Workbook);
}

plat::UString TPageHeaderFooterRecord::Text() const {
  // An empty record answers an empty text rather than failing.
  if (Data.empty()) return {};
  return StringAt(this, 0);
}

void TPageHeaderFooterRecord::SetText(plat::UStringView v) { Data = StringBody(v); }

double TMarginRecord::Value() const { return DoubleAt(Data, 0); }

void TMarginRecord::SetValue(double v) {
  if (Data.size() != 8) RaiseAssertion(u"Error in Margin Record", u"XlsBaseRecords");
  SetDoubleAt(Data, 0, v);
}

plat::UString TStringRecord::Value() const { return StringAt(this, 0); }

TObjRecord::TObjRecord(uint16_t aId, TRecordBytes aData) : TBaseRecord(aId, std::move(aData)) {
  ObjId = Word(0);
  // CmoId is read only when word 0 is 0x0015; otherwise it stays 0.
  CmoId = ObjId == 0x0015 ? Word(4) : 0;
}

std::unique_ptr<TTXORecord> TTXORecord::CreateFromData() {
  // Eighteen zero bytes, of which only word 0 is set.
  plat::TBytes body(18);
  SetWord(body, 0, 0x0212);
  return std::make_unique<TTXORecord>(uint16_t{0x01B6}, std::move(body));
}

std::unique_ptr<TCodeNameRecord> TCodeNameRecord::CreateNew(plat::UStringView aName) {
  return std::make_unique<TCodeNameRecord>(uint16_t{0x01BA}, StringBody(aName));
}

plat::UString TCodeNameRecord::SheetName() const { return StringAt(this, 0); }

void TCodeNameRecord::SetSheetName(plat::UStringView aName) { Data = StringBody(aName); }

std::unique_ptr<TBaseRecord> TGutsRecord::DoCopyTo() const {
  std::unique_ptr<TBaseRecord> copy = TBaseRecord::DoCopyTo();
  // RecalcNeeded is not part of Data, so it is copied by hand.
  static_cast<TGutsRecord*>(copy.get())->RecalcNeeded = RecalcNeeded;
  return copy;
}

void TGutsRecord::SetLevel(size_t widthPos, size_t levelPos, int32_t Value) {
  uint16_t width = 0, level = 0;
  if (Value > 0) {
    const int32_t v = std::min(Value, 7);
    // Levels are capped at 7; Value 3 gives width 65 and level 4, and Value 10 gives width 113 and
    // level 8. Zero or less clears both words.
    width = static_cast<uint16_t>(12 * v + 29);
    level = static_cast<uint16_t>(v + 1);
  }
  (void)Word(levelPos);
  SetWordAt(widthPos, width);
  SetWordAt(levelPos, level);
}

void TPaneRecord::EnsureSelectedVisible() {
  const bool col = ColSplit() > 0, row = RowSplit() > 0;
  // An active pane that needs a split the window lacks is replaced: pane 0 needs both splits, pane
  // 1 needs the column split and pane 2 the row split. Pane 0 falls back to 1, 2 or 3 by the
  // splits that remain, and panes 1 and 2 fall back to 3.
  switch (ActivePane()) {
    case 0:
      if (col && row) return;
      SetActivePane(col ? 1 : row ? 2 : 3);
      return;
    case 1:
      if (!col) SetActivePane(3);
      return;
    case 2:
      if (!row) SetActivePane(3);
      return;
    default:
      return;
  }
}

}  // namespace legacyxls
