/*
 * Reads and writes the BIFF8 table style records, all little-endian, each body opening with a
 * 12-byte future record header. Read takes records in stream order: TABLESTYLES sets the two
 * default names, TABLESTYLE appends a style and makes it current, and each TABLESTYLEELEMENT sets
 * one element of the current style. Writing mirrors this: one TABLESTYLES record, then for each
 * style its TABLESTYLE followed by an element record for each set section.
 */
#include "engine/core/TableStyleRecords.h"

#include <algorithm>

#include "engine/core/TableStyles.h"

namespace dzv {

namespace {

constexpr int32_t kTableStylesId = 0x088E;
constexpr int32_t kTableStyleId = 0x088F;
constexpr int32_t kTableStyleElementId = 0x0890;
// The future record header: the record id, flags and 8 reserved bytes.
constexpr size_t kTableStyleFrtSize = 12;
// Longer names are rejected when read and cut to this length when written.
constexpr size_t kMaxStyleNameLength = 255;

// Reads a little-endian word; the caller must have checked that both bytes are inside the body.
uint16_t TableStyleWord(std::span<const uint8_t> body, size_t at) {
  return static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
}

uint32_t TableStyleDword(std::span<const uint8_t> body, size_t at) {
  return static_cast<uint32_t>(TableStyleWord(body, at)) | (static_cast<uint32_t>(TableStyleWord(body, at + 2)) << 16);
}

// count UTF-16 characters at at; false when the body ends before.
bool TableStyleChars(std::span<const uint8_t> body, size_t at, size_t count, plat::UString& text) {
  // The bounds check comes before the resize, so a short body leaves text as it was.
  if (at + 2 * count > body.size()) return false;
  text.resize(count);
  for (size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(TableStyleWord(body, at + 2 * i));
  return true;
}

void PutTableStyleWord(plat::TBytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutTableStyleDword(plat::TBytes& out, uint32_t value) {
  PutTableStyleWord(out, value & 0xFFFF);
  PutTableStyleWord(out, value >> 16);
}

// Only the id is written; the flags and the reserved bytes stay zero.
plat::TBytes FrtHeader(int32_t id) {
  plat::TBytes out;
  PutTableStyleWord(out, static_cast<uint32_t>(id));
  out.resize(kTableStyleFrtSize, 0);
  return out;
}

void PutTableStyleChars(plat::TBytes& out, plat::UStringView text) {
  for (const char16_t c : text) PutTableStyleWord(out, c);
}

}  // namespace

void TBiff8TableStyleReader::Read(int32_t id, std::span<const uint8_t> body) {
  switch (id) {
    case kTableStylesId: {
      // Ending the current style here keeps later element records from landing on a style read
      // earlier.
      current_ = -1;
      // After the header: a style count dword at +0 that is not read here, the two name lengths at
      // +4 and +6, then both names from +8.
      if (body.size() < kTableStyleFrtSize + 8) return;
      const size_t tableLength = TableStyleWord(body, kTableStyleFrtSize + 4);
      const size_t pivotLength = TableStyleWord(body, kTableStyleFrtSize + 6);
      plat::UString table, pivot;
      // Both names must fit, or neither default changes.
      if (!TableStyleChars(body, kTableStyleFrtSize + 8, tableLength, table) ||
          !TableStyleChars(body, kTableStyleFrtSize + 8 + 2 * tableLength, pivotLength, pivot))
        return;
      list_.DefaultTableStyle = std::move(table);
      list_.DefaultPivotStyle = std::move(pivot);
      return;
    }
    case kTableStyleId: {
      // Reset before any check, so the elements of a rejected style are passed over rather than
      // applied to the style before it.
      current_ = -1;
      if (body.size() < kTableStyleFrtSize + 8) return;
      const uint16_t flags = TableStyleWord(body, kTableStyleFrtSize);
      plat::UString name;
      // The name length is the word at +6 and the name starts at +8; the dword at +2 is not read.
      if (!TableStyleChars(body, kTableStyleFrtSize + 8, TableStyleWord(body, kTableStyleFrtSize + 6), name)) return;
      if (name.empty() || name.size() > kMaxStyleNameLength || list_.Contains(name)) return;
      auto style = std::make_unique<TXlsxTableStyleRecord>();
      style->Name = std::move(name);
      style->Pivot = (flags & 0x0002) != 0;
      style->Table = (flags & 0x0004) != 0;
      list_.Add(std::move(style));
      current_ = list_.GetCount() - 1;
      return;
    }
    case kTableStyleElementId: {
      // Needs three dwords after the header: type, stripe size and differential format index.
      if (current_ < 0 || current_ >= list_.GetCount() || body.size() < kTableStyleFrtSize + 12) return;
      const uint32_t type = TableStyleDword(body, kTableStyleFrtSize);
      const uint32_t size = TableStyleDword(body, kTableStyleFrtSize + 4);
      const uint32_t dxf = TableStyleDword(body, kTableStyleFrtSize + 8);
      // Size is clamped instead of rejected; SetElement ignores a type that is already set, so the
      // first record of a type wins.
      if (type >= static_cast<uint32_t>(kTableStyleSectionCount) || dxf > INT32_MAX) return;
      list_.EditItem(current_).SetElement(static_cast<int32_t>(type), static_cast<int32_t>(dxf),
                                          static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)));
      return;
    }
    default: return;
  }
}

void CreateBiff8TableStyleRecords(const TXlsxTableStyleRecordList& list, TTableStyleRecordList& records) {
  if (list.IsEmpty()) return;
  // A default name over the limit is written as an empty name, not cut.
  const auto fits = [](const plat::UString& name) { return name.size() <= kMaxStyleNameLength; };
  const plat::UString table = fits(list.DefaultTableStyle) ? list.DefaultTableStyle : plat::UString();
  const plat::UString pivot = fits(list.DefaultPivotStyle) ? list.DefaultPivotStyle : plat::UString();
  plat::TBytes head = FrtHeader(kTableStylesId);
  // Example: default table name "T1" and no pivot name give 12 + 4 + 2 + 2 + 4 = 24 bytes.
  PutTableStyleDword(head, static_cast<uint32_t>(list.GetCount()));
  PutTableStyleWord(head, static_cast<uint32_t>(table.size()));
  PutTableStyleWord(head, static_cast<uint32_t>(pivot.size()));
  PutTableStyleChars(head, table);
  PutTableStyleChars(head, pivot);
  records.Add(std::make_unique<TTableStylesRecord>(kTableStylesId, std::move(head)));
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TXlsxTableStyleRecord& style = list.GetItem(i);
    // The API and the readers keep names within 255 characters.
    const plat::UStringView name = plat::UStringView(style.Name).substr(0, kMaxStyleNameLength);
    plat::TBytes body = FrtHeader(kTableStyleId);
    PutTableStyleWord(body, (style.Pivot ? 0x0002u : 0u) | (style.Table ? 0x0004u : 0u));
    // Count() is the number of set elements, which equals the number of element records written
    // after this one.
    PutTableStyleDword(body, static_cast<uint32_t>(style.Count()));
    PutTableStyleWord(body, static_cast<uint32_t>(name.size()));
    PutTableStyleChars(body, name);
    records.Add(std::make_unique<TTableStyleRecord>(kTableStyleId, std::move(body)));
    // Elements go out in ascending type order; unset types write nothing.
    for (int32_t type = 0; type < kTableStyleSectionCount; ++type) {
      const TXlsxTableStyleElementRecord* element = style.GetElement(type);
      if (!element) continue;
      plat::TBytes item = FrtHeader(kTableStyleElementId);
      PutTableStyleDword(item, static_cast<uint32_t>(type));
      PutTableStyleDword(item, static_cast<uint32_t>(element->Size));
      PutTableStyleDword(item, static_cast<uint32_t>(element->DxfId));
      records.Add(std::make_unique<TTableStyleElementRecord>(kTableStyleElementId, std::move(item)));
    }
  }
}

std::unique_ptr<TxBaseRecord> CreateTableStyleRecord(int32_t id, plat::TBytes body) {
  switch (id) {
    // 0x088D is kept with the same record type as TABLESTYLES.
    case 0x088D:
    case 0x088E: return std::make_unique<TTableStylesRecord>(id, std::move(body));
    case 0x088F: return std::make_unique<TTableStyleRecord>(id, std::move(body));
    case 0x0890: return std::make_unique<TTableStyleElementRecord>(id, std::move(body));
    default: return nullptr;
  }
}

}  // namespace dzv
