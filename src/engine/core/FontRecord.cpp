/*
 * Reads and writes the BIFF font record and keeps the workbook's list of font records. A record is
 * parsed from a record body or built from a TDzvFont, and one body builder serves both the BIFF
 * and the pxl writer. The list builds a font-to-index lookup on first use for AddOrFindFont;
 * insertions and deletions either patch it or drop it, so it is rebuilt on the next search.
 */
#include "engine/core/FontRecord.h"

#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/Hashing.h"
#include "engine/core/PxlStream.h"
#include "engine/core/SaveData.h"

namespace dzv {
namespace {

// Height, options, colour, weight and escapement take two bytes each, then come underline, family,
// character set and a reserved byte; the name starts after them.
constexpr int32_t kFixedBytes = 14;
// Passed as the default automatic sub-kind when the colour index is written.
constexpr TAutomaticColor kFontAutomaticKind = 8;

// Option bits 3..7 and the style bits they carry.
constexpr struct {
  uint16_t option;
  // Option bit 1 maps to style bit 1 unchanged; bit 0 is kept as the reserved flag, and bit 2 is
  // only written, for single underline.
  uint16_t style;
} kOptionStyles[] = {{1u << 1, 1u << 1}, {1u << 3, 1u << 2}, {1u << 4, 1u << 5},
                     {1u << 5, 1u << 6}, {1u << 6, 1u << 7}, {1u << 7, 1u << 8}};

uint8_t UnderlineFromBiff8(uint8_t v) {
  // File values 1, 2, 0x21 and 0x22 become underline kinds 1 to 4; any other byte reads as no
  // underline.
  switch (v) {
    case 1: return 1;
    case 2: return 2;
    case 0x21: return 3;
    case 0x22: return 4;
    default: return 0;
  }
}

uint8_t UnderlineToBiff8(uint8_t v) {
  switch (v) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 0x21;
    case 4: return 0x22;
    default: return 0;
  }
}

}  // namespace

std::unique_ptr<TFontRecord> TFontRecord::CreateFromBytes(int32_t recordId, const TDzvEncoding* encoding,
                                                          std::span<const uint8_t> body) {
  auto r = std::make_unique<TFontRecord>();
  r->RecordId = recordId;
  r->Size20 = BytesGetUInt16(body, 0);
  const uint16_t options = BytesGetUInt16(body, 2);
  r->Color = TExcelColor::FromBiff8Index(BytesGetUInt16(body, 4));
  const uint16_t weight = BytesGetUInt16(body, 6);
  const uint16_t escapement = BytesGetUInt16(body, 8);
  // Bodies shorter than the 14 fixed bytes raise ERangeError before the byte fields and the name
  // are read.
  if (body.size() < kFixedBytes) throw plat::ERangeError("Range check error");
  r->Underline = UnderlineFromBiff8(body[10]);
  r->Family = body[11];
  r->CharSet = body[12];
  r->ReservedByte = body[13];
  r->ReservedFlag = (options & 1) != 0;
  // Only a weight of exactly 700 reads as bold, so 600 or 800 read as regular; writing emits 700
  // or 400.
  uint16_t style = weight == 700 ? FsBold : 0;
  for (const auto& m : kOptionStyles)
    if (options & m.option) style |= m.style;
  if (escapement == 1) style |= FsSuperscript;
  if (escapement == 2) style |= FsSubscript;
  r->Style = style;
  int64_t size = 0;
  // With an encoding the name is read as an older BIFF string in it, otherwise as a BIFF8 Unicode
  // string.
  if (encoding)
    r->Name = ReadOldBiffString(false, body, kFixedBytes, encoding, size);
  else
    ReadBiff8UnicodeString(false, body, kFixedBytes, size, r->Name);
  // Parsed records are shared, so BuildLookup registers them.
  r->Shared = true;
  return r;
}

std::unique_ptr<TFontRecord> TFontRecord::CreateFromFontShared(const TDzvFont& font, bool shared) {
  auto r = std::make_unique<TFontRecord>();
  r->Name = font.Name;
  r->Size20 = font.Size20;
  r->Color = font.Color;
  r->Style = font.Style;
  r->Underline = static_cast<uint8_t>(font.Underline);
  r->Family = font.Family;
  r->CharSet = font.CharSet;
  r->Scheme = static_cast<uint8_t>(font.Scheme);
  r->Shared = shared;
  return r;
}

TDzvFont TFontRecord::GetDzvFont() const {
  return TDzvFont::Create(Name, Size20, Color, static_cast<TFontScheme>(Scheme), CharSet, Family,
                          static_cast<TDzvUnderline>(Underline), Style);
}

plat::TBytes TFontRecord::WriteBody(IColorWorkbook* workbook) {
  const TExcelString name(1, Name, true);
  plat::TBytes body(static_cast<size_t>(kFixedBytes + name.TotalSize()));
  uint16_t options = ReservedFlag ? 1 : 0;
  for (const auto& m : kOptionStyles)
    if (Style & m.style) options |= m.option;
  // Only single underline sets option bit 2; the full underline kind goes to byte 10.
  if (Underline == 1) options |= 1u << 2;
  BytesSetUInt16(body, 0, static_cast<uint32_t>(Size20));
  BytesSetUInt16(body, 2, options);
  BytesSetUInt16(body, 4,
                 static_cast<uint32_t>(GetBiff8IndexCached(Color, workbook, kFontAutomaticKind, colorCache_)));
  BytesSetUInt16(body, 6, (Style & FsBold) ? 700 : 400);
  // Subscript wins when both style bits are set.
  BytesSetUInt16(body, 8, (Style & FsSubscript) ? 2 : ((Style & FsSuperscript) ? 1 : 0));
  body[10] = UnderlineToBiff8(Underline);
  body[11] = Family;
  body[12] = CharSet;
  body[13] = ReservedByte;
  name.CopyToBytes(body, kFixedBytes);
  return body;
}

// Must equal the size WriteBody allocates: the fixed bytes plus the same string's size.
int32_t TFontRecord::TotalSizeNoHeaders() const { return kFixedBytes + TExcelString(1, Name, true).TotalSize(); }

// Returns a new default record; none of this record's fields are carried over.
std::unique_ptr<TBaseRecord> TFontRecord::ShallowClone() const { return std::make_unique<TFontRecord>(); }

std::unique_ptr<TBaseRecord> TFontRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  auto r = std::make_unique<TFontRecord>(*this);
  r->Shared = true;
  return r;
}

void TFontRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t /*row*/) {
  const plat::TBytes body = WriteBody(SaveWorkbook(saveData));
  writer.WriteRecordHeader(static_cast<uint16_t>(RecordId), static_cast<uint16_t>(body.size()));
  writer.WriteBytes(body, static_cast<int32_t>(body.size()));
}

void TFontRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) {
  IColorWorkbook* workbook = SaveWorkbook(saveData);
  plat::TBytes body = WriteBody(workbook);
  // The pxl form stores the 0-based palette index, 255 for automatic, in place of the BIFF8 index.
  BytesSetUInt16(body, 4, Color.GetPaletteIndex(workbook));
  pxl.WriteByte(static_cast<uint8_t>(kId));
  // Only the fixed bytes are copied; the name follows in the pxl string form, not the BIFF8 one
  // built in the body.
  pxl.WriteBytes(body, 0, kFixedBytes);
  pxl.WriteString(Name);
}

bool TFontRecord::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TFontRecord*>(other);
  // Colours use Equal, so automatic colours of different sub-kinds differ; RecordId, Shared and
  // the reserved fields are not compared.
  return o && Name == o->Name && Size20 == o->Size20 && Color.Equal(o->Color) && Style == o->Style &&
         Underline == o->Underline && Family == o->Family && CharSet == o->CharSet && Scheme == o->Scheme;
}

int32_t TFontRecord::GetHashCode() const {
  return HashVarRecArray({Name, Size20, Color.GetHashCode(), static_cast<int32_t>(Style),
                          static_cast<int32_t>(Underline), static_cast<int32_t>(Family),
                          static_cast<int32_t>(CharSet), static_cast<int32_t>(Scheme)});
}

int32_t TFontRecordList::FindPosition(int32_t index) const {
  const int32_t p = IndexToPosition(index);
  // An index that maps outside the list or to an empty slot falls back to position 0.
  return p >= 0 && p < Count() && GetItem(p) ? p : 0;
}

TDzvFont TFontRecordList::GetFont(int32_t index) const {
  const TFontRecord* r = GetFontRecord(index);
  return r ? r->GetDzvFont() : TDzvFont::Default();
}

TFontRecord* TFontRecordList::GetFontRecord(int32_t index) const {
  if (Count() == 0) return nullptr;
  return GetItem(FindPosition(index));
}

void TFontRecordList::SetFont(int32_t index, const TDzvFont& font) {
  // Index 4 and indexes outside the list are never replaced. The new record keeps the old one's
  // Shared flag, or is shared when the slot was empty.
  if (index == 4) return;
  const int32_t p = IndexToPosition(index);
  if (p < 0 || p >= Count()) return;
  const TFontRecord* old = GetItem(p);
  SetItem(p, TFontRecord::CreateFromFontShared(font, old ? old->Shared : true));
}

void TFontRecordList::BuildLookup() {
  lookup_ = std::make_unique<TuDictionary<const TFontRecord*, int32_t>>(
      Count() + 8, std::make_shared<TFontRecordEqualityComparer>());
  // Walking from the end lets earlier positions overwrite later ones, so for duplicate fonts the
  // lookup holds the lowest index.
  for (int32_t p = Count() - 1; p >= 0; --p) {
    const TFontRecord* r = GetItem(p);
    if (r && r->Shared) lookup_->SetItem(r, PositionToIndex(p));
  }
}

int32_t TFontRecordList::AddOrFindFont(const TDzvFont& font) {
  std::unique_ptr<TFontRecord> record = TFontRecord::CreateFromFont(font);
  if (!lookup_) BuildLookup();
  if (const int32_t* found = lookup_->Find(record.get())) return *found;
  return AddRecord(std::move(record));
}

void TFontRecordList::OnInsert(TFontRecord* record, int32_t position) {
  if (!lookup_ || !record->Shared) return;
  const int32_t index = PositionToIndex(position);
  const int32_t* held = lookup_->Find(record);
  // An equal font already held at a lower index keeps that entry, as BuildLookup would.
  if (held && *held < index) return;
  // Records after the insertion point moved: an index the lookup holds may be stale.
  if (position < Count() - 1) {
    lookup_.reset();
    return;
  }
  lookup_->SetItem(record, index);
}

void TFontRecordList::OnDelete(TFontRecord* record, int32_t position) {
  if (!lookup_) return;
  // Records after a removed one move down: the indexes held for them go stale.
  if (position < Count() - 1) {
    lookup_.reset();
    return;
  }
  if (!record->Shared) return;
  const int32_t* held = lookup_->Find(record);
  // Deleting the last record removes the slot an entry may name; if this font's entry names it,
  // the lookup is dropped and rebuilt on the next search.
  if (held && *held == PositionToIndex(position)) lookup_.reset();
}

void TFontRecordList::MoveFrom(TFontRecordList& other) {
  if (&other == this || other.Count() == 0) return;
  std::unique_ptr<TFontRecord> first = other.TakeLeavingSlot(0);
  if (first) {
    // The first record replaces this list's position 0, or starts an empty list; an empty first
    // slot in the other list leaves position 0 as it was.
    if (Count() > 0)
      SetItem(0, std::move(first));
    else
      Add(std::move(first));
  }
  for (int32_t p = 1; p < other.Count(); ++p)
    if (std::unique_ptr<TFontRecord> r = other.TakeLeavingSlot(p)) Add(std::move(r));
}

}  // namespace dzv
