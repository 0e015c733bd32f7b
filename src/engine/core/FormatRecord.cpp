/*
 * Reads, writes and clones FORMAT records, and keeps the workbook's format list indexed by id. The
 * list has one vector slot per id, with null gaps, plus own_, a map from text to id that AddFormat
 * and the Pxl index use. A lookup of built-in texts is built on first use. Built-in texts come
 * from three tables: BIFF8 ids, an older 32-entry table and the Pxl table. The locale-dependent
 * ids are resolved through TDzvNumberFormat at each call. Saving walks the slots upward from
 * lowestId_, so records come out in id order.
 */
#include "engine/core/FormatRecord.h"

#include <algorithm>

#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/Hashing.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/PxlStream.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

constexpr int32_t kMaxFormatLength = 255;
constexpr uint8_t kPxlFormatId = 30;

struct Entry {
  int32_t Id;
  const char16_t* Text;
};

// Ids 14 and 22 come from the locale.
constexpr Entry kBuiltIn[] = {
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/??"},
    {15, u"d-mmm-yy"},
    {16, u"d-mmm"},
    {17, u"mmm-yy"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {37, u"#,##0 _$;-#,##0 _$"},
    {38, u"#,##0 _$;[Red]-#,##0 _$"},
    {39, u"#,##0.00 _$;-#,##0.00 _$"},
    {40, u"#,##0.00 _$;[Red]-#,##0.00 _$"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
};

// Indexes 19 and 27 come from the locale.
constexpr const char16_t* kOldBuiltIn[32] = {
    u"",
    u"0",
    u"0.00",
    u"#,##0",
    u"#,##0.00",
    u"#,##0_);\\(#,##0\\)",
    u"#,##0_);[Red]\\(#,##0\\)",
    u"#,##0.00_);\\(#,##0.00\\)",
    u"#,##0.00_);[Red]\\(#,##0.00\\)",
    u"$#,##0_);\\($#,##0\\)",
    u"$#,##0_);[Red]\\($#,##0\\)",
    u"$#,##0.00_);\\($#,##0.00\\)",
    u"$#,##0.00_);[Red]\\($#,##0.00\\)",
    u"0%",
    u"0.00%",
    u"0.00E+00",
    u"##0.0E+0",
    u"# ?/?",
    u"# ?\?/??",
    nullptr,
    u"d-mmm-yy",
    u"d-mmm",
    u"mmm-yy",
    u"h:mm AM/PM",
    u"h:mm:ss AM/PM",
    u"h:mm",
    u"h:mm:ss",
    nullptr,
    u"mm:ss",
    u"mm:ss.0",
    u"@",
    u"[h]:mm:ss",
};

constexpr Entry kPxlBuiltIn[] = {
    {1, u"0.00"},
    {2, u"0.00_);(0.00)"},
    {3, u"#,##0.00"},
    {4, u"#,##0.00_);(#,##0.00)"},
    {5, u"#,##0"},
    {6, u"#,##0_);(#,##0)"},
    {7, u"0"},
    {8, u"0);(0)"},
    {9, u"$#,##0.00"},
    {10, u"$#,##0.00_);($#,##0.00)"},
    {11, u"$#,##0"},
    {12, u"$#,##0_);($#,##0)"},
    {13, u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)"},
    {14, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
    {15, u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {16, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {17, u"m/d"},
    {18, u"m/d/yy"},
    {19, u"mm/dd/yy"},
    {20, u"d-mmm"},
    {21, u"d-mmm-yy"},
    {22, u"dd-mmm-yy"},
    {23, u"mmm-yy"},
    {24, u"mmmm-yy"},
    {25, u"mmmm d\\, yyyy"},
    {26, u"m/d/yy h:mm AM/PM"},
    {27, u"m/d/yy h:mm"},
    {28, u"h:mm AM/PM"},
    {29, u"h:mm"},
    {30, u"h:mm:ss AM/PM"},
    {31, u"h:mm:ss"},
    {32, u"0.00%"},
    {33, u"0%"},
    {34, u"?/?"},
    {35, u"# ?\?/??"},
    {36, u"# ??\?/???"},
    {37, u"0.00E+00"},
    {38, u"0.E+00"},
    {39, u"@"},
    {40, u"mm:ss.0"},
    {41, u"[hh]:mm:ss"},
    {50, u"yyyy/m/d"},
    {51, u"yyyy/m/d h:mm AM/PM"},
    {52, u"yy-mm-dd"},
    {53, u"d\\.m"},
    {54, u"d\\.m\\.yy"},
    {58, u"d\\. mmm"},
    {59, u"d\\. mmm yy"},
    {60, u"mmmm yy"},
    {61, u"d\\. mmmm yyyy"},
    {62, u"d\\.m\\.yy h:mm AM/PM"},
    {63, u"d\\.m\\.yy h:mm"},
    {64, u"dd mm yy"},
    {65, u"d/m"},
    {66, u"d/m/yy"},
    {67, u"dd/mm/yy"},
    {68, u"d mmmm yyyy"},
    {69, u"d/m/yy h:mm AM/PM"},
    {70, u"d/m/yy h:mm"},
    {71, u"d \\d\\e mmmm \\d\\e yyyy"},
    {155, u"mmmm"},
    {156, u"m/d/yyyy"},
    {157, u"m/d/yyyy h:mm AM/PM"},
};

// Linear search; an id missing from the table gives an empty string.
template <size_t N>
plat::UString Lookup(const Entry (&table)[N], int32_t id) {
  for (const Entry& e : table)
    if (e.Id == id) return e.Text;
  return plat::UString();
}

}  // namespace

TFormatRecord::TFormatRecord(plat::UString text, plat::UStringView sourceReference, bool allowLong, int32_t id)
    : id_(id), text_(std::move(text)) {
  // The length is checked before the id, so a text that is too long and carries a negative id
  // raises 81. A long text that is allowed is kept and is traced only when a listener exists.
  if (text_.size() > kMaxFormatLength) {
    if (!allowLong) DzvRaiseXlsError(81, {text_});
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(std::make_unique<TRecoveryInvalidFormat>(DzvGetXlsMessage(93), text_,
                                                                   plat::UString(sourceReference)));
  }
  if (id < 0) DzvRaiseXlsError(82);
}

// Skips the constructor's checks, so a long text from the file is kept as read. The 16-bit id sits
// at offset 0 and the text starts at offset 2. Ids above 382 are rejected only when saving.
std::unique_ptr<TFormatRecord> TFormatRecord::CreateFromBytes(std::span<const uint8_t> body) {
  std::unique_ptr<TFormatRecord> r(new TFormatRecord());
  r->id_ = BytesGetUInt16(body, 0);
  int64_t size = 0;
  ReadBiff8UnicodeString(true, body, 2, size, r->text_);
  return r;
}

std::unique_ptr<TBaseRecord> TFormatRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TFormatRecord>(text_, u"", false, id_);
}

// Gives an empty record, with id 0 and no text.
std::unique_ptr<TBaseRecord> TFormatRecord::ShallowClone() const {
  return std::unique_ptr<TFormatRecord>(new TFormatRecord());
}

// Two bytes of id plus a TExcelString built the same way SaveToStream builds it, so the size
// always matches the written body.
int32_t TFormatRecord::TotalSizeNoHeaders() const { return 2 + TExcelString(2, text_, false).TotalSize(); }

void TFormatRecord::CheckSavedId() const {
  if (id_ < 0 || id_ > kMaxSavedId) DzvRaiseXlsError(82);
}

void TFormatRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  CheckSavedId();
  const TExcelString text(2, text_, false);
  plat::TBytes body(static_cast<size_t>(2 + text.TotalSize()));
  BytesSetUInt16(body, 0, static_cast<uint32_t>(id_));
  text.CopyToBytes(body, 2);
  writer.WriteRecordHeader(kId, static_cast<uint16_t>(body.size()));
  writer.WriteBytes(body, static_cast<int32_t>(body.size()));
}

void TFormatRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) {
  CheckSavedId();
  // The Pxl form writes tag byte 30 and the text, without the id.
  pxl.WriteByte(kPxlFormatId);
  pxl.WriteString(text_);
}

bool TFormatRecord::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TFormatRecord*>(other);
  return o && text_ == o->text_ && id_ == o->id_;
}

int32_t TFormatRecord::GetHashCode() const { return HashVarRecArray({id_, text_}); }

TFormatRecordList::TFormatRecordList() { records_.reserve(300); }
TFormatRecordList::~TFormatRecordList() = default;

plat::UString TFormatRecordList::GetBuiltInFormat(int32_t id) {
  if (id == 14) return TDzvNumberFormat::GetLocalDateFormat();
  if (id == 22) return TDzvNumberFormat::GetLocalDateTimeFormat();
  return Lookup(kBuiltIn, id);
}

// Indexes 19 and 27 are answered before the table is read, because their entries in the table are
// null.
plat::UString TFormatRecordList::GetOldBuiltInFormat(int32_t index) {
  if (index == 19) return TDzvNumberFormat::GetLocalDateFormat();
  if (index == 27) return TDzvNumberFormat::GetLocalDateTimeFormat();
  if (index < 0 || index > 31) return plat::UString();
  return kOldBuiltIn[index];
}

plat::UString TFormatRecordList::GetPxlBuiltInFormat(int32_t index) { return Lookup(kPxlBuiltIn, index); }

// Built once. Walking ids from 49 down to 0 with an overwriting SetItem means the lowest id wins
// when two ids share a text. The locale texts for 14 and 22 are taken at the time of the build.
const TuDictionary<plat::UString, int32_t>& TFormatRecordList::GetBuiltInLookup() {
  if (!builtIn_) {
    builtIn_ = std::make_unique<TuDictionary<plat::UString, int32_t>>();
    for (int32_t id = 49; id >= 0; --id) builtIn_->SetItem(GetBuiltInFormat(id), id);
  }
  return *builtIn_;
}

// lowestId_ is the smallest id ever added, and it bounds the save loops. The old text leaves own_
// only if own_ still maps it to this id, so another id holding the same text keeps its entry. The
// new text then overwrites own_, so the id added last wins lookups.
void TFormatRecordList::AddRecord(std::unique_ptr<TFormatRecord> record) {
  const int32_t id = record->FormatId();
  if (lowestId_ < 0 || id < lowestId_) lowestId_ = id;
  if (static_cast<size_t>(id) >= records_.size()) records_.resize(static_cast<size_t>(id) + 1);
  std::unique_ptr<TFormatRecord>& slot = records_[static_cast<size_t>(id)];
  if (slot) {
    const int32_t* held = own_.Find(slot->Text());
    if (held && *held == id) own_.Remove(slot->Text());
  }
  slot = std::move(record);
  own_.SetItem(slot->Text(), id);
}

// Own formats are searched before built-ins. A new id is at least 164; otherwise it is one past
// the highest slot. For example, slots up to 170 give id 171.
int32_t TFormatRecordList::AddFormat(const plat::UString& text) {
  if (const int32_t* id = own_.Find(text)) return *id;
  if (const int32_t* id = GetBuiltInLookup().Find(text)) return *id;
  const int32_t id = std::max(kFirstOwnId, GetCount());
  AddRecord(std::make_unique<TFormatRecord>(text, u"", false, id));
  return id;
}

const TFormatRecord* TFormatRecordList::RecordAt(int32_t id) const {
  return id >= 0 && id < GetCount() ? records_[static_cast<size_t>(id)].get() : nullptr;
}

plat::UString TFormatRecordList::GetFormatString(int32_t id) const {
  if (const TFormatRecord* r = RecordAt(id)) return r->Text();
  return GetBuiltInFormat(id);
}

plat::UString TFormatRecordList::GetPxlFormatString(int32_t index) const {
  if (const TFormatRecord* r = RecordAt(index)) return r->Text();
  return GetPxlBuiltInFormat(index);
}

// Built-in Pxl texts win, scanned by index from 0 to 157. An own format's index is 233 plus the
// number of records with a lower id, which matches the order SaveToPxl writes them. For example,
// own ids 164 and 170 become 233 and 234. An unknown text gives 0.
int32_t TFormatRecordList::GetPxlFormatIndex(plat::UStringView text) const {
  for (int32_t i = 0; i <= 157; ++i)
    if (GetPxlBuiltInFormat(i) == text) return i;
  const int32_t* id = own_.Find(plat::UString(text));
  if (!id) return 0;
  int32_t before = 0;
  for (int32_t i = std::max(lowestId_, 0); i < *id; ++i)
    if (RecordAt(i)) ++before;
  return kFirstPxlOwnIndex + before;
}

TFormatRecord* TFormatRecordList::GetRecord(int32_t id) const {
  if (id < 0 || id >= GetCount()) throw plat::ERangeError("Range check error");
  return records_[static_cast<size_t>(id)].get();
}

// Only non-null slots are written, so built-in ids without a record produce no output.
void TFormatRecordList::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  for (int32_t id = std::max(lowestId_, 0); id < GetCount(); ++id)
    if (TFormatRecord* r = records_[static_cast<size_t>(id)].get()) r->SaveToStream(writer, saveData, 0);
}

void TFormatRecordList::SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) {
  for (int32_t id = std::max(lowestId_, 0); id < GetCount(); ++id)
    if (TFormatRecord* r = records_[static_cast<size_t>(id)].get()) r->SaveToPxl(pxl, saveData);
}

// Walks the same slots SaveToStream writes, so the total matches the saved bytes.
int64_t TFormatRecordList::TotalSize() const {
  int64_t n = 0;
  for (int32_t id = std::max(lowestId_, 0); id < GetCount(); ++id)
    if (const TFormatRecord* r = RecordAt(id)) n += r->TotalSize();
  return n;
}

}  // namespace dzv
