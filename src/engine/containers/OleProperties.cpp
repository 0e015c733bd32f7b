/*
 * Decodes a property-set stream read through TOle2File into a map from property id to type and
 * values. Load runs ReadHeader, then SeekSection, then ReadSection, then ConvertValues, and each
 * step reads on from where the last one left the stream. Strings are first held as pending 8-bit
 * or UTF-16 bytes and are converted only after the whole section is read, because the code page is
 * itself a property of that section. UpdateDates overwrites the stored creation and modification
 * times in place, and OleValueToText renders one typed value as text.
 */
#include "engine/containers/OleProperties.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/containers/Ole2File.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/NumberText.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
// Message raised when the property-set header fails its checks.
constexpr int32_t kMsgInvalidProperties = 67;
// The section count is read from bytes 24..27 of this header.
constexpr int32_t kHeaderSize = 28;
// A section's stream offset sits at byte 16 of its 20-byte entry.
constexpr int32_t kSectionEntrySize = 20;
constexpr int32_t kCodePageId = 1;
constexpr int32_t kHeadingPairsId = 12;
constexpr int32_t kDocPartsId = 13;
// These share numbers 12 and 13 with kHeadingPairsId and kDocPartsId; only UpdateDates uses them,
// and it only reads section 0.
constexpr int32_t kCreatedId = 12;
constexpr int32_t kModifiedId = 13;
constexpr uint32_t kVtVector = 0x1000;
constexpr uint32_t kVtFileTime = 64;
// With this code page, dictionary names are read as UTF-16.
constexpr int32_t kUnicodeCodePage = 1200;
// 1601-01-01 as a date serial.
constexpr double kFileTimeBase = -109205.0;
// Type-7 serials outside [kMinDate, kMaxDate) are stored as integer 0.
constexpr double kMinDate = -693593.0;
constexpr double kMaxDate = 2958466.0;

// Sequential reads of the selected stream; a read past its end raises
// message 13 before anything is allocated.
class TPropertyReader {
 public:
  explicit TPropertyReader(TOle2File& file) : file_(file) {}

  int64_t Position() { return file_.GetPosition(); }
  int64_t Remaining() { return file_.GetStreamSize() - file_.GetPosition(); }
  void Need(int64_t count) {
    // The error reports the shortfall; e.g. needing 10 bytes with 4 left reports 6.
    if (count > Remaining()) DzvRaiseXlsError(XlsMsg::ErrEofReached, {count - Remaining()});
  }
  plat::TBytes Bytes(int64_t count) {
    Need(count);
    plat::TBytes bytes(static_cast<size_t>(count));
    // A count of zero returns an empty block without reading.
    if (count > 0) file_.Read(bytes.data(), count);
    return bytes;
  }
  void Skip(int64_t count) {
    Need(count);
    // Need runs first, so a skip never moves past the stream's end.
    file_.SeekForward(Position() + count);
  }
  uint16_t UInt16() {
    uint8_t b[2];
    Need(2);
    file_.Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t UInt32() {
    uint8_t b[4];
    Need(4);
    file_.Read(b, 4);
    return BytesToUInt32(b);
  }
  uint64_t UInt64() {
    // The low word is read in its own statement, so the two reads happen in file order.
    const uint64_t low = UInt32();
    return low | (static_cast<uint64_t>(UInt32()) << 32);
  }
  double Double() {
    const uint64_t bits = UInt64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // Moves to the next multiple of 4 bytes from base.
  void Align(int64_t base) {
    // Example: with base 100 and position 105, over is 1, so 3 bytes are skipped to reach 108.
    const int64_t over = (Position() - base) % 4;
    if (over != 0) Skip(4 - over);
  }

 private:
  TOle2File& file_;
};

plat::TDateTime FileTimeToDate(uint64_t count) {
  // Ticks of 100 ns become whole milliseconds, then days added to the base; e.g. 864000000000
  // ticks gives kFileTimeBase + 1.
  return kFileTimeBase + static_cast<double>(count / 10000) / 86400000.0;
}

// A length-prefixed string as pending bytes: 8-bit (length in bytes) or
// UTF-16 (length in characters), terminator included in the length.
TOleProperty ReadString(TPropertyReader& in, bool unicode) {
  const uint32_t length = in.UInt32();
  // A length of 0 or 1 holds at most the terminator, so the result is an empty string.
  if (length <= 1) return TOleProperty::FromString({});
  const int64_t unit = unicode ? 2 : 1;
  // The whole length, terminator included, is checked first; e.g. UTF-16 length 4 needs 8 bytes,
  // reads 6 bytes of text and skips the 2-byte terminator.
  in.Need(static_cast<int64_t>(length) * unit);
  TUnconvertedString text{in.Bytes((static_cast<int64_t>(length) - 1) * unit), unicode};
  in.Skip(unit);
  return TOleProperty::FromUnconverted(std::move(text));
}

bool IsPaddedElement(uint32_t type) { return type == 8 || type == 30 || type == 31 || type == 12; }

void ReadValue(TPropertyReader& in, uint32_t type, std::vector<TOleProperty>& values, int64_t sectionStart,
               bool padElements);

// One element of a vector or a variant: exactly one value, else an empty one.
TOleProperty ReadElement(TPropertyReader& in, uint32_t type, int64_t sectionStart, bool padElements) {
  // ReadValue can push nothing (an unknown type or a variant holding a variant) or several values
  // (a variant holding a vector); both cases give an empty element.
  std::vector<TOleProperty> one;
  ReadValue(in, type, one, sectionStart, padElements);
  return one.size() == 1 ? std::move(one[0]) : TOleProperty();
}

void ReadValue(TPropertyReader& in, uint32_t type, std::vector<TOleProperty>& values, int64_t sectionStart,
               bool padElements) {
  if (type & kVtVector) {
    const uint32_t count = in.UInt32();
    // Every element takes at least one byte; a count beyond the stream would
    // only make empty values.
    in.Need(count);
    // The element type is the low byte with the vector flag dropped.
    const uint32_t element = type & 0xFF;
    values.reserve(values.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
      values.push_back(ReadElement(in, element, sectionStart, padElements));
      // Alignment is measured from the section start, not from the stream start.
      if (padElements && IsPaddedElement(element)) in.Align(sectionStart);
    }
    return;
  }
  switch (type & 0xFF) {
    // Type 2 is sign-extended from 16 bits; type 18 on the next lines stays unsigned.
    case 2: values.push_back(TOleProperty::FromInteger(static_cast<int16_t>(in.UInt16()))); break;
    case 3: values.push_back(TOleProperty::FromInteger(static_cast<int32_t>(in.UInt32()))); break;
    case 4: {
      const uint32_t bits = in.UInt32();
      float value;
      std::memcpy(&value, &bits, sizeof value);
      values.push_back(TOleProperty::FromSingle(value));
      break;
    }
    case 5: values.push_back(TOleProperty::FromDouble(in.Double())); break;
    // A signed 64-bit count scaled down by 10000; e.g. a stored 123456 gives 12.3456.
    case 6: values.push_back(TOleProperty::FromDouble(static_cast<double>(static_cast<int64_t>(in.UInt64())) / 10000.0)); break;
    case 7: {
      const double serial = in.Double();
      // In-range serials are truncated to whole days, e.g. 45000.75 becomes 45000.
      if (std::isfinite(serial) && serial >= kMinDate && serial < kMaxDate)
        values.push_back(TOleProperty::FromDateTime(std::trunc(serial)));
      else
        values.push_back(TOleProperty::FromInteger(0));
      break;
    }
    case 8:
    case 30: values.push_back(ReadString(in, false)); break;
    case 11: values.push_back(TOleProperty::FromBoolean(in.UInt16() != 0)); break;
    case 12: {
      const uint32_t inner = in.UInt32();
      if (inner == 12) break;  // a variant holding a variant holds nothing readable
      // The inner value is pushed straight into values, adding no level of nesting.
      ReadValue(in, inner, values, sectionStart, padElements);
      break;
    }
    case 18: values.push_back(TOleProperty::FromInteger(in.UInt16())); break;
    case 20: values.push_back(TOleProperty::FromInteger(static_cast<int64_t>(in.UInt64()))); break;
    case 31: values.push_back(ReadString(in, true)); break;
    case 64: values.push_back(TOleProperty::FromDateTime(FileTimeToDate(in.UInt64()))); break;
    // A 32-bit length followed by that many bytes; Bytes checks the length before allocating.
    case 65: values.push_back(TOleProperty::FromBytes(in.Bytes(in.UInt32()))); break;
    // Unknown types push nothing and do not advance past their data.
    default: break;
  }
}

std::vector<TOleProperty> ReadPropertyDictionary(TPropertyReader& in, bool unicode, int64_t sectionStart) {
  const uint32_t count = in.UInt32();
  // Each entry takes at least 8 bytes (id and length), so the count is checked before reserving.
  in.Need(static_cast<int64_t>(count) * 8);
  std::vector<TOleProperty> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TUnconvertedOlePropertyName name;
    name.Id = in.UInt32();
    const uint32_t length = in.UInt32();
    name.Name.IsUnicode = unicode;
    // A length of 0 or 1 leaves the name bytes empty.
    if (length > 1) {
      const int64_t unit = unicode ? 2 : 1;
      in.Need(static_cast<int64_t>(length) * unit);
      name.Name.Bytes = in.Bytes((static_cast<int64_t>(length) - 1) * unit);
      in.Skip(unit);
    }
    // UTF-16 names are padded to a multiple of 4 bytes.
    if (unicode) in.Align(sectionStart);
    entries.push_back(TOleProperty::FromUnconvertedName(std::move(name)));
  }
  return entries;
}

std::vector<TPropIdOffset> ReadPropertyOffsets(TPropertyReader& in) {
  in.Skip(4);  // section size
  // Only the low 16 bits count, so at most 65535 pairs are read.
  const uint32_t count = in.UInt32() & 0xFFFF;
  in.Need(static_cast<int64_t>(count) * 8);
  std::vector<TPropIdOffset> pairs(count);
  for (TPropIdOffset& pair : pairs) {
    pair.Id = static_cast<int32_t>(in.UInt32());
    pair.Offset = in.UInt32();
  }
  return pairs;
}
}  // namespace

void TOle2Properties::ReadHeader(TOle2File& file) {
  TPropertyReader in(file);
  header_ = in.Bytes(kHeaderSize);
  // The header must start with bytes FE FF 00 00 and declare at least one section, else message 67
  // is raised.
  if (header_[0] != 0xFE || header_[1] != 0xFF || header_[2] != 0 || header_[3] != 0 ||
      BytesToUInt32(header_.data() + 24) == 0)
    DzvRaiseXlsError(kMsgInvalidProperties);
}

bool TOle2Properties::SeekSection(TOle2File& file, int32_t index) {
  TPropertyReader in(file);
  const uint32_t count = BytesToUInt32(header_.data() + 24);
  // The section table is consumed even when the index is out of range; Load then returns with no
  // properties.
  sections_ = in.Bytes(static_cast<int64_t>(count) * kSectionEntrySize);
  if (index < 0 || static_cast<uint32_t>(index) >= count) return false;
  // The entry's offset is passed as a stream position, unlike property offsets, which are added to
  // the section start.
  file.SeekForward(BytesToUInt32(sections_.data() + index * kSectionEntrySize + 16));
  return true;
}

void TOle2Properties::ReadSection(TOle2File& file, bool skipHeadingPairs) {
  TPropertyReader in(file);
  // Every property offset in this section is relative to start.
  const int64_t start = in.Position();
  std::vector<TPropIdOffset> pairs = ReadPropertyOffsets(in);
  // Sorting by offset visits values in stream order; the stable sort keeps pairs with equal
  // offsets in table order.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const TPropIdOffset& a, const TPropIdOffset& b) { return a.Offset < b.Offset; });
  int64_t dictionary = -1;
  for (const TPropIdOffset& pair : pairs) {
    file.SeekForward(start + pair.Offset);
    if (skipHeadingPairs && (pair.Id == kHeadingPairsId || pair.Id == kDocPartsId)) continue;
    if (pair.Id == 0) {
      // The dictionary is read last because decoding its names needs this section's code page.
      dictionary = start + pair.Offset;
      continue;
    }
    uint32_t type = in.UInt32();
    // The code page is stored as type 2, and re-reading it as unsigned keeps 0xFDE9 as 65001
    // instead of -535.
    if (pair.Id == kCodePageId && type == 2) type = 18;
    std::vector<TOleProperty> values;
    // The 8-bit strings of the heading pairs and part titles are stored
    // without the padding that follows every other string element.
    const bool pad = pair.Id != kHeadingPairsId && pair.Id != kDocPartsId;
    ReadValue(in, type, values, start, pad);
    // A repeated id raises an error instead of replacing the earlier value.
    if (properties_.count(pair.Id)) RaiseDuplicatedKey();
    properties_.emplace(pair.Id, TOleValAndType(type, std::move(values)));
  }
  if (dictionary >= 0) {
    // SetPosition is used here because the dictionary may lie before values already read.
    file.SetPosition(dictionary);
    if (properties_.count(0)) RaiseDuplicatedKey();
    // Type -1 marks the dictionary entry under id 0.
    properties_.emplace(0, TOleValAndType(static_cast<uint32_t>(-1),
                                          ReadPropertyDictionary(in, CodePage() == kUnicodeCodePage, start)));
  }
}

// Uses property 1 only when it holds exactly one integer; otherwise falls back to 1252.
int32_t TOle2Properties::CodePage() const {
  const auto it = properties_.find(kCodePageId);
  if (it != properties_.end() && it->second.Values.size() == 1 &&
      it->second.Values[0].Kind == TOleProperty::kInteger)
    return static_cast<int32_t>(it->second.Values[0].Integer);
  return 1252;
}

void TOle2Properties::ConvertValues() {
  // Every pending value is replaced in place, and names keep their Id.
  LazyEncoding encoding(CodePage());
  for (auto& [id, property] : properties_) {
    for (TOleProperty& value : property.Values) {
      if (!value.Unconverted) continue;
      TUnconvertedString pending{value.Bytes, value.IsUnicode};
      if (value.Kind == TOleProperty::kName)
        value = TOleProperty::FromName(TOlePropertyName{value.Id, pending.ToString(encoding)});
      else
        value = TOleProperty::FromString(pending.ToString(encoding));
    }
  }
}

void TOle2Properties::Load(TOle2File& file, bool skipHeadingPairs, int32_t sectionIndex) {
  // Clearing first means a load that throws or finds no section leaves no earlier properties
  // behind.
  properties_.clear();
  ReadHeader(file);
  if (!SeekSection(file, sectionIndex)) return;
  ReadSection(file, skipHeadingPairs);
  ConvertValues();
}

std::vector<TOleProperty> TOle2Properties::GetValues(int32_t id) const {
  const auto it = properties_.find(id);
  // Returns a copy; an unknown id gives an empty vector.
  return it == properties_.end() ? std::vector<TOleProperty>() : it->second.Values;
}

plat::UString TOle2Properties::GetPropertyText(int32_t id) const {
  plat::UString text;
  const auto it = properties_.find(id);
  if (it == properties_.end()) return text;
  for (size_t k = 0; k < it->second.Values.size(); ++k) {
    // Several values are joined with ';', e.g. "a;b".
    if (k > 0) text += u';';
    text += it->second.Values[k].ToText();
  }
  return text;
}

void TOle2Properties::UpdateDates(TOle2File& file, bool setCreated, bool setModified, plat::TDateTime modified,
                                  plat::TDateTime created) {
  // A temporary object reads the header, so this object's own properties are left as they are.
  TOle2Properties reader;
  reader.ReadHeader(file);
  if (!reader.SeekSection(file, 0)) return;
  TPropertyReader in(file);
  const int64_t start = in.Position();
  uint32_t createdOffset = 0, modifiedOffset = 0;
  // An offset of 0 means the id is absent, and that date is then skipped.
  for (const TPropIdOffset& pair : ReadPropertyOffsets(in)) {
    if (pair.Id == kCreatedId) createdOffset = pair.Offset;
    if (pair.Id == kModifiedId) modifiedOffset = pair.Offset;
  }
  struct TUpdate {
    bool Set;
    uint32_t Offset;
    plat::TDateTime Time;
  };
  TUpdate updates[2] = {{setCreated, createdOffset, created}, {setModified, modifiedOffset, modified}};
  // Updates are ordered by offset, so the seeks move through the stream in order.
  if (updates[1].Offset < updates[0].Offset) std::swap(updates[0], updates[1]);
  for (const TUpdate& update : updates) {
    if (!update.Set || update.Offset == 0) continue;
    file.SeekForward(start + update.Offset);
    // Only a value already typed as a file time is overwritten; any other type is left unchanged.
    if (in.UInt32() != kVtFileTime) continue;
    in.Need(8);
    const double ms = std::round((update.Time - kFileTimeBase) * 86400000.0);
    // The inverse of FileTimeToDate down to milliseconds; a date before the base is clamped to 0.
    // E.g. kFileTimeBase + 1 gives 86400000 ms, which is 864000000000 ticks.
    const uint64_t count = static_cast<uint64_t>(std::max(0.0, ms)) * 10000;
    uint8_t bytes[8];
    // The 8 bytes are written little-endian over the value that follows the type.
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<uint8_t>(count >> (8 * k));
    file.PatchBytes(bytes);
  }
}

// Returns a kind code: 0 text, 1 float, 2 integer, 3 boolean, 4 date, 5 other. Text stays empty
// unless there is exactly one value of the matching kind, except booleans, which give "false".
int32_t OleValueToText(const TOleValAndType& values, plat::UString& text) {
  text.clear();
  const bool one = values.Values.size() == 1;
  const TOleProperty* value = one ? &values.Values[0] : nullptr;
  switch (values.Type) {
    case 2: case 3: case 18: case 20:
      if (value && value->Kind == TOleProperty::kInteger) text = plat::IntToStr(value->Integer);
      return 2;
    case 4: case 5: case 6:
      if (value && value->Kind == TOleProperty::kNumber) text = DoubleToStrInvariant(value->Number);
      return 1;
    case 7: case 64:
      if (value && value->Kind == TOleProperty::kDateTime) text = DateTimeToIsoText(value->Number);
      return 4;
    case 8: case 30: case 31:
      if (value && value->Kind == TOleProperty::kText) text = value->String;
      return 0;
    case 11:
      text = value && value->Kind == TOleProperty::kBoolean && value->Boolean ? u"true" : u"false";
      return 3;
    default: return 5;
  }
}

}  // namespace dzv
