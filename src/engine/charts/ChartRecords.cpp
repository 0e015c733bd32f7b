/*
 * Implements the typed chart records on top of the record tree. Bounds-checked byte and double
 * readers and first/last child lookups let records such as LEGEND and TEXT read values from their
 * CRTLAYOUT12, FRAME, OBJECTLINK and CRTMLFRT children. SHAPEPROPSSTREAM parses its embedded shape
 * XML on first use and keeps the result. LINEFORMAT and CHARTFORMAT rewrite their bytes in their
 * constructors. FONTX, ALRUNS and IFMT rewrite font and number-format indices when copied into
 * another workbook. GELFRAME gathers an escher OPT table split over following records.
 * RegisterChartRecords binds each record id to its class's constructor through
 * TChartRecordFactory.
 */
#include "engine/charts/ChartRecords.h"

#include <algorithm>
#include <new>

#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace chart_records {

// The LINEFORMAT colour index that Normalize ties to the kLineAutoColor flag, in both directions.
constexpr int32_t kAutoColorIndex = 77;
constexpr uint16_t kLineAutoColor = 0x8;
// 1/4000 of the chart area.
constexpr double kChartUnits = 4000.0;

TChartLayoutMode LayoutMode(int32_t mode) {
  // 1 gives Factor and 2 gives Edge; every other value, such as 0 or 5, gives Automatic.
  return mode == 1 ? TChartLayoutMode::Factor : mode == 2 ? TChartLayoutMode::Edge : TChartLayoutMode::Automatic;
}

TChartRelativeRectangle FromChartUnits(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  // Each value is divided as a double. For example, x = 1000 gives 0.25 and dx = 4000 gives 1.0.
  // Position modes are Edge and size modes are Factor.
  return TChartRelativeRectangle::Create(x / kChartUnits, y / kChartUnits, dx / kChartUnits, dy / kChartUnits,
                                         TChartLayoutMode::Edge, TChartLayoutMode::Edge, TChartLayoutMode::Factor,
                                         TChartLayoutMode::Factor);
}

// The source and destination globals of a copy; both null unless the copy
// goes to another workbook.
bool CopyGlobals(const TSheetInfo* sheetInfo, TWorkbookGlobals*& source, TWorkbookGlobals*& dest) {
  // A null sheetInfo leaves both pointers null. The result is true only when both are set and
  // differ.
  source = sheetInfo ? sheetInfo->SourceGlobals : nullptr;
  dest = sheetInfo ? sheetInfo->DestGlobals : nullptr;
  return source != nullptr && dest != nullptr && source != dest;
}

}  // namespace chart_records

using namespace chart_records;

uint8_t ChartByteAt(const TxBaseRecord& record, int32_t pos) {
  // For an out-of-range pos, BytesGetUInt16 is first called with the data's end as its position,
  // so any bounds check it makes runs before the raw index below.
  if (pos < 0 || pos >= record.DataSize()) (void)BytesGetUInt16(record.Data, static_cast<int64_t>(record.DataSize()));
  return record.Data[static_cast<size_t>(pos)];
}

double ChartDoubleAt(const TxBaseRecord& record, int32_t pos) {
  // The same check covers all eight bytes of the double. For example, with 40 bytes of data, pos
  // 33 fails while pos 32 passes.
  if (pos < 0 || pos + 8 > record.DataSize()) (void)BytesGetUInt16(record.Data, static_cast<int64_t>(record.DataSize()));
  return BytesToDouble(record.Data.data() + pos);
}

TxBaseRecord* LastChartChild(const TChartBaseRecord& record, int32_t id) {
  // Returns null when there are no children or no match. Children that are not TxBaseRecord are
  // skipped.
  if (!record.Children) return nullptr;
  for (int32_t i = record.Children->Count() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TxBaseRecord*>(record.Children->GetItem(i));
    if (child != nullptr && child->Id == id) return child;
  }
  return nullptr;
}

TxBaseRecord* FirstChartChild(const TChartBaseRecord& record, int32_t id) {
  // Same rules as LastChartChild, but returns the earliest match.
  if (!record.Children) return nullptr;
  for (int32_t i = 0; i < record.Children->Count(); ++i) {
    auto* child = dynamic_cast<TxBaseRecord*>(record.Children->GetItem(i));
    if (child != nullptr && child->Id == id) return child;
  }
  return nullptr;
}

// ---- DATALABEXTCONTENTS ----

plat::UString TChartDataLabExtContentsRecord::GetSeparator() const {
  // With 16 bytes or fewer there is no separator, so the result is empty. Load takes a non-const
  // record, hence the const_cast; the advanced pos is discarded.
  if (DataSize() <= 16) return {};
  TxBaseRecord* record = const_cast<TChartDataLabExtContentsRecord*>(this);
  int32_t pos = 14;
  return TExcelString::Load(2, record, pos, false).Text();
}

// ---- CRTMLFRT ----

int32_t TChartCrtMlFrtRecord::GetChartStyle(const TxBaseRecord& record, int32_t current) {
  // The style is taken only from records of at least 29 bytes with 2 at offset 18 and 3 at offset
  // 22. It is the word at 24 plus 100, so 5 gives 105; otherwise current comes back.
  if (record.DataSize() < 29 || record.GetUInt16(18) != 2 || record.GetUInt16(22) != 3) return current;
  return record.GetUInt16(24) + 100;
}

int32_t TChartCrtMlFrtRecord::GetMarkerType(const TxBaseRecord& record, int32_t current) {
  // Only 30-byte records with 19 at offset 18 and 34 at offset 22 qualify.
  if (record.DataSize() != 30 || record.GetUInt16(18) != 19 || record.GetUInt16(22) != 34) return current;
  const int32_t kind = record.GetUInt16(24);
  switch (kind) {
    case 35: return 0;
    case 36: return 2;
    case 37: return 1;
    case 38: return 3;
    // For example, 39 gives 4 and 44 gives 9. Kinds below 35 or above 44 keep current.
    default: return kind >= 39 && kind <= 44 ? kind - 35 : current;
  }
}

int32_t TChartCrtMlFrtRecord::GetLegendOverlay(const TxBaseRecord& record) {
  // -1 means the record does not carry the overlay setting, and the caller keeps looking.
  if (record.GetUInt16(12) <= 9 || record.GetUInt16(18) != 15) return -1;
  if (ChartByteAt(record, 20) != 2 || record.GetUInt16(22) != 47) return -1;
  // Only a byte value of exactly 1 reads as overlay. Any other value gives 0.
  return ChartByteAt(record, 24) == 1 ? 1 : 0;
}

// ---- CRTLAYOUT12, CRTLAYOUT12A ----

int32_t TChartCrtLayout12Record::GetMode(int32_t pos) const {
  const int32_t mode = GetInt16(pos);
  // Any stored value other than 1 or 2 reads as 0, so LayoutMode maps it to Automatic.
  return mode == 1 || mode == 2 ? mode : 0;
}

bool TChartCrtLayout12Record::MatchesPosition(int32_t x, int32_t y, bool moved) const {
  // The XOR of x, y and the moved bit, cut to 16 bits and sign-extended. For example, x = 3, y = 5
  // and moved give 7. With x = 0x8000, y = 0 and not moved, the check is -32768: a stored
  // 0xFFFF8000 matches, but 0x00008000 does not.
  const auto check = static_cast<int16_t>(static_cast<uint16_t>(x ^ y ^ (moved ? 1 : 0)));
  return static_cast<int32_t>(GetUInt32(12)) == static_cast<int32_t>(check);
}

TChartRelativeRectangle TChartCrtLayout12Record::GetPosition() const {
  // Takes the point at offsets 26 and 34 with zero size. Only the two position modes, from 18 and
  // 20, are read; the size modes are Automatic.
  return TChartRelativeRectangle::Create(ChartDoubleAt(*this, 26), ChartDoubleAt(*this, 34), 0, 0,
                                         LayoutMode(GetMode(18)), LayoutMode(GetMode(20)),
                                         TChartLayoutMode::Automatic, TChartLayoutMode::Automatic);
}

TChartRelativeRectangle TChartCrtLayout12Record::GetRectangle() const {
  // The four doubles at 26, 34, 42 and 50 pair with the modes at 18, 20, 22 and 24, in that order.
  return TChartRelativeRectangle::Create(ChartDoubleAt(*this, 26), ChartDoubleAt(*this, 34),
                                         ChartDoubleAt(*this, 42), ChartDoubleAt(*this, 50), LayoutMode(GetMode(18)),
                                         LayoutMode(GetMode(20)), LayoutMode(GetMode(22)), LayoutMode(GetMode(24)));
}

TChartRelativeRectangle TChartCrtLayout12ARecord::GetRectangle() const {
  // Every offset in 12A sits 8 bytes further on than in CRTLAYOUT12. The raw mode goes straight to
  // LayoutMode, which already turns anything but 1 or 2 into Automatic.
  auto mode = [&](int32_t pos) { return LayoutMode(GetInt16(pos)); };
  return TChartRelativeRectangle::Create(ChartDoubleAt(*this, 34), ChartDoubleAt(*this, 42),
                                         ChartDoubleAt(*this, 50), ChartDoubleAt(*this, 58), mode(26), mode(28),
                                         mode(30), mode(32));
}

// ---- SHAPEPROPSSTREAM ----

struct TChartShapePropsStreamRecord::TParsed {
  // These defaults stand when the data is too short to hold the field or the XML.
  int32_t ObjectContext = 0;
  bool AutomaticFill = true;
  bool AutomaticLine = true;
  TObjectPropertiesRef Properties;
};

TChartShapePropsStreamRecord::~TChartShapePropsStreamRecord() = default;

std::unique_ptr<TBaseRecord> TChartShapePropsStreamRecord::ShallowClone() const {
  // The copy has the same bytes, so it shares the result already parsed, if any, and does not
  // parse again.
  auto copy = std::make_unique<TChartShapePropsStreamRecord>(Id, Data);
  copy->parsed_ = parsed_;
  return copy;
}

const TChartShapePropsStreamRecord::TParsed& TChartShapePropsStreamRecord::Parsed() const {
  // Parses only on the first call and keeps the result for every later getter.
  if (parsed_) return *parsed_;
  auto parsed = std::make_shared<TParsed>();
  if (DataSize() > 15) parsed->ObjectContext = GetUInt16(12);
  if (DataSize() > 24) {
    // The XML length word at 20 is cut to the bytes after offset 24. For example, 100 bytes of
    // data with a length of 200 gives 76.
    const int32_t size = std::min<int32_t>(GetUInt16(20), DataSize() - 24);
    plat::TMemoryStream stream(plat::TBytes(Data.begin() + 24, Data.begin() + 24 + size));
    std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
    // Moves the reader to the first tag. ReadShapeProps runs only if the stream is not already at
    // its end.
    reader->NextTag();
    TXlsxDrawingLoader loader(*reader, nullptr, nullptr, nullptr);
    TObjectPropertiesRef properties = TObjectProperties::CreateIntf();
    properties->ShapeProperties = TShapeProperties::CreateIntf();
    if (!reader->Eof()) loader.ReadShapeProps(*properties);
    // A fill or line left null after reading means automatic. With empty XML, both stay automatic.
    parsed->AutomaticFill = properties->Fill == nullptr;
    parsed->AutomaticLine = properties->Line == nullptr;
    parsed->Properties = std::move(properties);
  }
  parsed_ = std::move(parsed);
  return *parsed_;
}

std::shared_ptr<IShapeFill> TChartShapePropsStreamRecord::GetFill() const {
  const TParsed& p = Parsed();
  // Returns null when the data held no XML.
  return p.Properties ? p.Properties->Fill : nullptr;
}

std::shared_ptr<IShapeLine> TChartShapePropsStreamRecord::GetLine() const {
  const TParsed& p = Parsed();
  return p.Properties ? p.Properties->Line : nullptr;
}

const TObjectProperties* TChartShapePropsStreamRecord::GetObjectProperties() const {
  return Parsed().Properties.get();
}

bool TChartShapePropsStreamRecord::IsAutomaticFill() const { return Parsed().AutomaticFill; }
bool TChartShapePropsStreamRecord::IsAutomaticLine() const { return Parsed().AutomaticLine; }
int32_t TChartShapePropsStreamRecord::GetObjectContext() const { return Parsed().ObjectContext; }

int32_t TChartShapePropsStreamRecord::GetSeriesContext() const {
  const int32_t context = GetObjectContext();
  // 0 gives 1, 1 gives 2, and every other context gives 0.
  return context == 0 ? 1 : context == 1 ? 2 : 0;
}

int32_t TChartShapePropsStreamRecord::GetContextKind() const {
  const int32_t context = GetObjectContext();
  // Contexts 0 to 3 give 1 to 4. Any other context, including negatives, gives 0.
  return context >= 0 && context <= 3 ? context + 1 : 0;
}

// ---- LINEFORMAT ----

TChartLineFormatRecord::TChartLineFormatRecord(int32_t id, plat::TBytes data,
                                               std::unique_ptr<TContinueRecord>& continueRecord)
    : TChartRecordOf(id, std::move(data), continueRecord) {
  // Both constructors normalise, so every LINEFORMAT, whether loaded or built, keeps its flag and
  // colour index in agreement.
  Normalize();
}

TChartLineFormatRecord::TChartLineFormatRecord(int32_t id, plat::TBytes data) : TChartRecordOf(id, std::move(data)) {
  Normalize();
}

void TChartLineFormatRecord::Normalize() {
  // Records shorter than 12 bytes stay as they are. A set flag forces index 77; otherwise index 77
  // sets the flag. For example, flags 0x0001 with index 77 become 0x0009.
  if (DataSize() < 12) return;
  const uint16_t flags = GetUInt16(8);
  if ((flags & kLineAutoColor) != 0)
    SetUInt16(10, kAutoColorIndex);
  else if (GetUInt16(10) == kAutoColorIndex)
    SetUInt16(8, static_cast<uint16_t>(flags | kLineAutoColor));
}

// ---- SERIESTEXT ----

std::unique_ptr<TChartSeriesTextRecord> TChartSeriesTextRecord::Create(const plat::UString& text) {
  const TExcelString value = TExcelString::Create(1, text);
  // The first two bytes stay zero, and the string follows from offset 2, so the data is 2 plus the
  // string's total size.
  plat::TBytes data(static_cast<size_t>(2 + value.TotalSize()), 0);
  value.CopyToBytes(data, 2);
  return std::make_unique<TChartSeriesTextRecord>(kChartSeriesTextId, std::move(data));
}

plat::UString TChartSeriesTextRecord::GetText() const {
  TxBaseRecord* record = const_cast<TChartSeriesTextRecord*>(this);
  // Reads the string that starts at offset 2, in the layout Create writes.
  int32_t pos = 2;
  return TExcelString::Load(1, record, pos, false).Text();
}

// ---- CHARTFORMAT ----

TChartChartFormatRecord::TChartChartFormatRecord(int32_t id, plat::TBytes data,
                                                 std::unique_ptr<TContinueRecord>& continueRecord)
    : TChartRecordOf(id, std::move(data), continueRecord) {
  Normalize();
}

TChartChartFormatRecord::TChartChartFormatRecord(int32_t id, plat::TBytes data) : TChartRecordOf(id, std::move(data)) {
  Normalize();
}

void TChartChartFormatRecord::Normalize() {
  // Records shorter than 18 bytes stay as they are. Otherwise bytes 0 to 15 and byte 17 are
  // cleared, and byte 16 keeps only its lowest bit, so 0x03 becomes 0x01.
  if (DataSize() < 18) return;
  std::fill(Data.begin(), Data.begin() + 16, uint8_t{0});
  Data[16] &= 0x1;
  Data[17] = 0;
}

// ---- LEGEND ----

TChartCrtLayout12Record* TChartLegendRecord::FindLayout() const {
  // The first call searches the children and remembers the result, null included. Later calls
  // return it without searching again.
  if (!layoutFound_) {
    layout_ = dynamic_cast<TChartCrtLayout12Record*>(LastChartChild(*this, kChartCrtLayout12Id));
    layoutFound_ = true;
  }
  return layout_;
}

int32_t TChartLegendRecord::GetPlacement() const {
  if (const TChartCrtLayout12Record* layout = FindLayout()) {
    // Any layout mode other than automatic gives placement 7.
    if (layout->GetMode(18) != 0 || layout->GetMode(20) != 0 || layout->GetMode(22) != 0 || layout->GetMode(24) != 0)
      return 7;
    // Bits 1 to 4 of the word at 16. For example, 0x000A gives 5.
    return (layout->GetUInt16(16) >> 1) & 0xF;
  }
  const auto* frame = dynamic_cast<const TChartFrameRecord*>(LastChartChild(*this, kChartFrameId));
  // Without a layout child, a FRAME child that is not auto-sized also gives 7. Otherwise the
  // LEGEND's own type decides.
  if (frame != nullptr && !frame->IsAutoSize()) return 7;
  return GetLegendType();
}

bool TChartLegendRecord::GetOverlay() const {
  if (Children) {
    for (int32_t i = 0; i < Children->Count(); ++i) {
      const auto* child = dynamic_cast<const TxBaseRecord*>(Children->GetItem(i));
      if (child == nullptr || child->Id != kChartCrtMlFrtId) continue;
      const int32_t overlay = TChartCrtMlFrtRecord::GetLegendOverlay(*child);
      // The first CRTMLFRT child that carries the setting decides. If none does, the legend
      // overlays only when its placement is 7.
      if (overlay >= 0) return overlay == 1;
    }
  }
  return GetPlacement() == 7;
}

TNullableChartRelativeRectangle TChartLegendRecord::GetLayout() const {
  const TChartCrtLayout12Record* layout = FindLayout();
  // Null when there is no CRTLAYOUT12 child.
  return layout ? TNullableChartRelativeRectangle(layout->GetRectangle()) : TNullableChartRelativeRectangle();
}

TChartRelativeRectangle TChartLegendRecord::GetRectangle() const {
  return FromChartUnits(GetX(), GetY(), GetDx(), GetDy());
}

// ---- TEXT ----

int32_t TChartTextRecord::GetX() const { return std::clamp(static_cast<int32_t>(GetUInt32(8)), 0, 4000); }
// The unsigned value is cast to signed before clamping, so 0xFFFFFFFF reads as -1 and becomes 0,
// and 5000 becomes 4000.
int32_t TChartTextRecord::GetY() const { return std::clamp(static_cast<int32_t>(GetUInt32(12)), 0, 4000); }

int32_t TChartTextRecord::GetLinkedSeries() const {
  const TChartObjectLinkRecord* link = FindObjectLink();
  // -1 when the TEXT record has no OBJECTLINK child.
  return link ? link->GetLinkVar1() : -1;
}

TChartCrtLayout12Record* TChartTextRecord::FindLayout() const {
  return dynamic_cast<TChartCrtLayout12Record*>(LastChartChild(*this, kChartCrtLayout12Id));
}

TChartObjectLinkRecord* TChartTextRecord::FindObjectLink() const {
  return dynamic_cast<TChartObjectLinkRecord*>(LastChartChild(*this, kChartObjectLinkId));
}

// ---- FONTX, ALRUNS, IFMT: copies into other workbooks ----

std::unique_ptr<TChartBaseRecord> TChartFontXRecord::CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const {
  std::unique_ptr<TChartBaseRecord> copy = TChartRecordOf::CloneWithCache(cache, sheetInfo);
  TWorkbookGlobals *source = nullptr, *dest = nullptr;
  // With start -2 the first index read is at offset 0. In a 2-byte record that is the only one,
  // since the next position, 4, fails pos + 1 < length.
  if (CopyGlobals(sheetInfo, source, dest)) RemapRunFonts(-2, 4, source, copy->Data, Data, dest);
  return copy;
}

std::unique_ptr<TChartBaseRecord> TChartALRunsRecord::CloneWithCache(TChartCache& cache,
                                                                     TSheetInfo* sheetInfo) const {
  std::unique_ptr<TChartBaseRecord> copy = TChartRecordOf::CloneWithCache(cache, sheetInfo);
  TWorkbookGlobals *source = nullptr, *dest = nullptr;
  // Reads the second word of each 4-byte group after the first 2 bytes. For 10 bytes of data, that
  // is offsets 4 and 8.
  if (CopyGlobals(sheetInfo, source, dest)) RemapRunFonts(2, 4, source, copy->Data, Data, dest);
  return copy;
}

int32_t TChartIFmtRecord::RemapFormat(int32_t index, TWorkbookGlobals* source, TWorkbookGlobals* dest) {
  // Missing globals, or a copy within one workbook, keep the index. Otherwise the format text is
  // looked up in source and its index in dest is returned.
  if (source == nullptr || dest == nullptr || source == dest) return index;
  return dest->Formats.AddFormat(source->Formats.GetFormatString(index));
}

std::unique_ptr<TChartBaseRecord> TChartIFmtRecord::CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const {
  std::unique_ptr<TChartBaseRecord> copy = TChartRecordOf::CloneWithCache(cache, sheetInfo);
  TWorkbookGlobals *source = nullptr, *dest = nullptr;
  // Records shorter than 2 bytes are copied unchanged. The remapped index is written to word 0 of
  // the copy only, cut to 16 bits.
  if (CopyGlobals(sheetInfo, source, dest) && DataSize() >= 2)
    copy->SetUInt16(0, static_cast<uint16_t>(RemapFormat(GetFormatIndex(), source, dest)));
  return copy;
}

// ---- positions ----

TChartRelativeRectangle TChartAxisParentRecord::GetRectangle() const {
  return FromChartUnits(GetX(), GetY(), GetDx(), GetDy());
}

TXlsChartLabelPosition TChartPosRecord::GetLabelPosition() const {
  // The label is placed by offset, using x1 and y1.
  return TXlsChartLabelPosition{TChartLabelPositionMode::Offset, GetX1(), GetY1()};
}

TChartRelativeRectangle TChartPosRecord::GetRectangle() const {
  // X2 and Y2 go in as the rectangle's size parts.
  return FromChartUnits(GetX1(), GetY1(), GetX2(), GetY2());
}

// ---- GELFRAME ----

std::unique_ptr<TEscherOPTRecord> TChartGelFrameRecord::ReadOPT(const TChartRecordList& parent, int32_t& index) {
  const auto* first = dynamic_cast<const TxBaseRecord*>(parent.GetItem(index));
  // The first record must carry the 8-byte escher header, and its remaining bytes start the table.
  if (first == nullptr || first->DataSize() < 8) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  const TEscherRecordHeader header = TEscherRecordHeader::Parse(first->Data.data());
  if (header.Size < 0 || header.Size > INT32_MAX - 8) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  const auto wanted = static_cast<size_t>(header.Size);
  plat::TBytes table(first->Data.begin() + 8, first->Data.end());
  // The table runs on in the bodies of the records that follow.
  while (table.size() < wanted) {
    // Running out of records before the header's size is reached is a load error.
    if (index + 1 >= parent.Count()) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
    const auto* next = dynamic_cast<const TxBaseRecord*>(parent.GetItem(index + 1));
    // A continuation must be a chart record that is not an AI record, with the GELFRAME id or
    // 0x003C. Its whole body is appended.
    if (next == nullptr || dynamic_cast<const TChartBaseRecord*>(next) == nullptr ||
        dynamic_cast<const TChartAIRecord*>(next) != nullptr || (next->Id != kChartGelFrameId && next->Id != 0x003C))
      DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
    table.insert(table.end(), next->Data.begin(), next->Data.end());
    // index is left on the last record consumed, so the caller carries on after the table.
    ++index;
  }
  // Bytes past the header's size are dropped. For example, size 100 with a 60-byte first record
  // (52 table bytes) and a 70-byte next record gives 122 bytes, trimmed to 100, with index
  // advanced by 1.
  table.resize(wanted);
  auto opt = std::make_unique<TEscherOPTRecord>(header, nullptr, nullptr, nullptr);
  // Engine errors and out-of-memory pass through unchanged. Any other standard exception becomes
  // an escher load error.
  try {
    opt->LoadFromBytes(table);
  } catch (const EDudoZovException&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  }
  return opt;
}

// ---- registration ----

namespace {

template <typename T>
std::unique_ptr<TChartBaseRecord> MakeTyped(int32_t id, plat::TBytes data,
                                            std::unique_ptr<TContinueRecord>& continueRecord) {
  // One constructor per class, passing on the id, the data and the continue record.
  return std::make_unique<T>(id, std::move(data), continueRecord);
}

}  // namespace

void RegisterChartRecords() {
  using F = TChartRecordFactory;
  // Each id gets its own class. BEGIN and END are bound to TBeginRecord and TEndRecord.
  F::Register(kChartStartBlockId, &MakeTyped<TStartBlockRecord>);
  F::Register(kChartEndBlockId, &MakeTyped<TEndBlockRecord>);
  F::Register(kChartDataLabExtContentsId, &MakeTyped<TChartDataLabExtContentsRecord>);
  F::Register(kChartCrtLayout12Id, &MakeTyped<TChartCrtLayout12Record>);
  F::Register(kChartCrtMlFrtId, &MakeTyped<TChartCrtMlFrtRecord>);
  F::Register(kChartShapePropsStreamId, &MakeTyped<TChartShapePropsStreamRecord>);
  F::Register(kChartCrtLayout12AId, &MakeTyped<TChartCrtLayout12ARecord>);
  F::Register(kChartDataFormatId, &MakeTyped<TChartDataFormatRecord>);
  F::Register(kChartLineFormatId, &MakeTyped<TChartLineFormatRecord>);
  F::Register(kChartMarkerFormatId, &MakeTyped<TChartMarkerFormatRecord>);
  F::Register(kChartAreaFormatId, &MakeTyped<TChartAreaFormatRecord>);
  F::Register(kChartPieFormatId, &MakeTyped<TChartPieFormatRecord>);
  F::Register(kChartAttachedLabelId, &MakeTyped<TChartAttachedLabelRecord>);
  F::Register(kChartSeriesTextId, &MakeTyped<TChartSeriesTextRecord>);
  F::Register(kChartChartFormatId, &MakeTyped<TChartChartFormatRecord>);
  F::Register(kChartLegendId, &MakeTyped<TChartLegendRecord>);
  F::Register(kChartBarId, &MakeTyped<TChartBarRecord>);
  F::Register(kChartLineId, &MakeTyped<TChartLineRecord>);
  F::Register(kChartPieId, &MakeTyped<TChartPieRecord>);
  F::Register(kChartAreaId, &MakeTyped<TChartAreaRecord>);
  F::Register(kChartScatterId, &MakeTyped<TChartScatterRecord>);
  F::Register(kChartChartLineId, &MakeTyped<TChartChartLineRecord>);
  F::Register(kChartAxisId, &MakeTyped<TChartAxisRecord>);
  F::Register(kChartTickId, &MakeTyped<TChartTickRecord>);
  F::Register(kChartValueRangeId, &MakeTyped<TChartValueRangeRecord>);
  F::Register(kChartCatSerRangeId, &MakeTyped<TChartCatSerRangeRecord>);
  F::Register(kChartAxisLineFormatId, &MakeTyped<TChartAxisLineFormatRecord>);
  F::Register(kChartDefaultTextId, &MakeTyped<TChartDefaultTextRecord>);
  F::Register(kChartTextId, &MakeTyped<TChartTextRecord>);
  F::Register(kChartFontXId, &MakeTyped<TChartFontXRecord>);
  F::Register(kChartObjectLinkId, &MakeTyped<TChartObjectLinkRecord>);
  F::Register(kChartFrameId, &MakeTyped<TChartFrameRecord>);
  F::Register(kChartBeginId, &MakeTyped<TBeginRecord>);
  F::Register(kChartEndId, &MakeTyped<TEndRecord>);
  F::Register(kChartPlotAreaId, &MakeTyped<TChartPlotAreaRecord>);
  F::Register(kChart3DId, &MakeTyped<TChart3DRecord>);
  F::Register(kChartDropBarId, &MakeTyped<TChartDropBarRecord>);
  F::Register(kChartRadarId, &MakeTyped<TChartRadarRecord>);
  F::Register(kChartSurfaceId, &MakeTyped<TChartSurfaceRecord>);
  F::Register(kChartAxisParentId, &MakeTyped<TChartAxisParentRecord>);
  F::Register(kChartLegendXnId, &MakeTyped<TChartLegendXnRecord>);
  F::Register(kChartShtPropsId, &MakeTyped<TChartShtPropsRecord>);
  F::Register(kChartSerParentId, &MakeTyped<TChartSerParentRecord>);
  F::Register(kChartIFmtId, &MakeTyped<TChartIFmtRecord>);
  F::Register(kChartPosId, &MakeTyped<TChartPosRecord>);
  F::Register(kChartALRunsId, &MakeTyped<TChartALRunsRecord>);
  F::Register(kChartSerAuxErrBarId, &MakeTyped<TChartSerAuxErrBarRecord>);
  F::Register(kChartSerFmtId, &MakeTyped<TChartSerFmtRecord>);
  F::Register(kChartAxcExtId, &MakeTyped<TChartAxcExtRecord>);
  F::Register(kChartPlotGrowthId, &MakeTyped<TChartPlotGrowthRecord>);
  F::Register(kChartGelFrameId, &MakeTyped<TChartGelFrameRecord>);
}

}  // namespace dzv
