/*
 * Reads and writes BIFF8 hyperlink records and the tooltip records that follow them, and keeps a
 * sheet's links in a list that follows row and column inserts, deletes, moves and copies. A record
 * body is parsed through the bounded TLinkReader into a link type plus its texts, or kept raw for
 * an unknown moniker. On save, the body is rendered into a MemOle2 memory stream first so that its
 * size can be checked before output. Each link may own a TScreenTipRecord, which is saved right
 * after it with the link's bounds. THLinkList owns the records and a spatial index that is rebuilt
 * lazily whenever a change sets indexDirty_.
 */
#include "engine/biff8/HLinks.h"

#include <algorithm>
#include <array>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

using TGuidBytes = std::array<uint8_t, 16>;

// {79EAC9D0-BAF9-11CE-8C82-00AA004BA90B}, the standard link.
constexpr TGuidBytes kStdLink = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// {79EAC9E0-BAF9-11CE-8C82-00AA004BA90B}, the URL moniker.
constexpr TGuidBytes kUrlMoniker = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                    0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// {00000303-0000-0000-C000-000000000046}, the file moniker.
constexpr TGuidBytes kFileMoniker = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Bits of the link flags word. Reading takes only its low 16 bits, at body offset 28, while
// writing emits all 32.
constexpr uint32_t kHasMoniker = 0x01;
constexpr uint32_t kAbsolute = 0x02;
constexpr uint32_t kSiteGaveDisplayName = 0x04;
constexpr uint32_t kHasLocation = 0x08;
constexpr uint32_t kHasDisplayName = 0x10;
constexpr uint32_t kHasFrameName = 0x80;
constexpr uint32_t kMonikerSavedAsString = 0x100;
// Written right after the 8-bit path; the reader skips it together with the reserved bytes.
constexpr uint32_t kFileMonikerEnd = 0xDEADFFFF;
// Zero bytes that follow the marker, written and skipped as a single block.
constexpr int32_t kFileMonikerReserved = 20;
// Each leading copy of this in a local path becomes one step of the file moniker's up-level count.
const plat::UString kUpLevel = u"..\\";
// The longest BIFF8 record body.
constexpr size_t kMaxRecordBody = 8224;

// A bounded reader of a hyperlink body: whatever does not fit the bytes
// that are left is message 4, before anything is allocated.
class TLinkReader {
 public:
  explicit TLinkReader(std::span<const uint8_t> data) : data_(data) {}
  // This is an absolute offset into the body. Callers set it directly, for example to 32, to jump
  // past sections already parsed.
  int64_t Pos = 0;

  // The count is 64-bit, so a 32-bit length from the file cannot wrap to a negative value, and any
  // count past the end raises.
  void Need(int64_t count) const {
    if (count < 0 || count > Left()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  }
  int64_t Left() const { return static_cast<int64_t>(data_.size()) - Pos; }
  uint32_t UInt32() {
    Need(4);
    const auto v = static_cast<uint32_t>(BytesGetUInt32(data_, Pos));
    Pos += 4;
    return v;
  }
  uint16_t UInt16() {
    Need(2);
    const uint16_t v = BytesGetUInt16(data_, Pos);
    Pos += 2;
    return v;
  }
  // Does not advance. It returns false, rather than raising, when fewer than 16 bytes remain.
  bool Matches(const TGuidBytes& guid) const {
    return Left() >= 16 && std::equal(guid.begin(), guid.end(), data_.begin() + Pos);
  }
  void Skip(int64_t count) {
    Need(count);
    Pos += count;
  }
  // byteCount bytes of UTF-16, cut at the first NUL.
  plat::UString Chars(int64_t byteCount) {
    // The whole byteCount is consumed even when a NUL ends the text early, and an odd trailing
    // byte is skipped. For example, 5 bytes yield at most 2 characters and still advance Pos by 5.
    Need(byteCount);
    plat::UString text;
    text.reserve(static_cast<size_t>(byteCount / 2));
    for (int64_t i = 0; i + 1 < byteCount; i += 2) {
      const auto c = static_cast<char16_t>(data_[static_cast<size_t>(Pos + i)] |
                                           (data_[static_cast<size_t>(Pos + i + 1)] << 8));
      if (c == 0) break;
      text.push_back(c);
    }
    Pos += byteCount;
    return text;
  }
  // A count of characters with the NUL, then the characters.
  plat::UString HyperlinkString() {
    // The count includes the NUL. Rejecting any count above half of what is left keeps 2n bytes in
    // range before reserve allocates. For example, n = 6 reads 10 bytes of text plus a 2-byte NUL,
    // 16 bytes in all with the count.
    const uint32_t n = UInt32();
    if (n == 0 || n > Left() / 2) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    plat::UString text = Chars(2 * static_cast<int64_t>(n) - 2);
    // The terminator is skipped unread; the check above already guarantees that it is in range.
    Pos += 2;
    return text;
  }
  // Each byte becomes one UTF-16 unit of the same value.
  plat::UString Latin1(int64_t count) {
    Need(count);
    plat::UString text;
    text.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(data_[static_cast<size_t>(Pos + i)]));
    Pos += count;
    return text;
  }

 private:
  std::span<const uint8_t> data_;
};

// A count of zero or less gives an empty string.
plat::UString Repeat(const plat::UString& text, int32_t times) {
  plat::UString out;
  for (int32_t i = 0; i < times; ++i) out += text;
  return out;
}

// The 4-byte count plus the text and its NUL as UTF-16. For example, "abc" takes 4 + 8 = 12 bytes,
// the same bytes that WriteHyperlinkString writes and HyperlinkString reads.
int32_t StringSize(const plat::UString& text) { return 4 + 2 * (static_cast<int32_t>(text.size()) + 1); }

void WriteHyperlinkString(IDataStream& writer, const plat::UString& text) {
  writer.WriteUInt32(static_cast<uint32_t>(text.size() + 1));
  for (char16_t c : text) writer.WriteUInt16(c);
  writer.WriteUInt16(0);
}

void WriteGuid(IDataStream& writer, const TGuidBytes& guid) { writer.WriteBuffer(guid.data(), 16); }

// A leading slash or backslash, or a colon in the second place such as "C:x", makes a local path
// rooted. Flags uses this to decide whether a local file is marked absolute.
bool IsRooted(const plat::UString& path) {
  if (path.empty()) return false;
  if (path[0] == u'\\' || path[0] == u'/') return true;
  return path.size() >= 2 && path[1] == u':';
}

// True for an empty string.
bool FitsIn8Bits(const plat::UString& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
}

// A local path without its leading "..\" steps.
struct TFilePath {
  int32_t Steps = 0;
  plat::UString Path;
};

// Counting stops at 0xFFFF because the steps are written as 16 bits. For example, "..\..\a.xls"
// gives Steps 2 and Path "a.xls".
TFilePath SplitSteps(const plat::UString& text) {
  TFilePath result;
  size_t at = 0;
  while (text.compare(at, kUpLevel.size(), kUpLevel) == 0 && result.Steps < 0xFFFF) {
    at += kUpLevel.size();
    ++result.Steps;
  }
  result.Path = text.substr(at);
  return result;
}

// The 16-byte class id, then 35 fixed bytes: steps 2, length 4, the path's NUL 1, end marker 4,
// reserved 20 and wide size 4. The 8-bit path adds n. A path with any character above 0xFF adds
// the wide byte count 4, a 2-byte value and 2n text bytes. For example, "a.xls" takes 16 + 35 + 5
// = 56.
int32_t FileMonikerSize(const plat::UString& text) {
  const TFilePath path = SplitSteps(text);
  const int32_t n = static_cast<int32_t>(path.Path.size());
  return 16 + 35 + n + (FitsIn8Bits(path.Path) ? 0 : 2 * n + 6);
}

// Takes a 64-bit sum so that callers can add shifts without overflow. It narrows only after the
// range check, and it reports both values 1-based.
int32_t CheckRow(int64_t row) {
  if (row < 0 || row > DzvConsts::MaxRow())
    DzvRaiseXlsError(XlsMsg::ErrTooManyRows, {row + 1, int64_t{DzvConsts::MaxRow()} + 1});
  return static_cast<int32_t>(row);
}

int32_t CheckCol(int64_t col) {
  if (col < 0 || col > DzvConsts::MaxColumn())
    DzvRaiseXlsError(XlsMsg::ErrTooManyColumns, {col + 1, int64_t{DzvConsts::MaxColumn()} + 1});
  return static_cast<int32_t>(col);
}

// True only when an insert sheet is set (non-negative) and it is the sheet being changed.
bool OnOperationSheet(const TSheetInfo& sheetInfo) {
  return sheetInfo.InsSheet >= 0 && sheetInfo.InsSheet == sheetInfo.SourceSheet;
}

// All four bounds are checked before anything is written, so a bad bound raises with no partial
// output.
void WriteRef8(IDataStream& writer, int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol) {
  CheckBiff8Row(firstRow);
  CheckBiff8Row(lastRow);
  CheckBiff8Col(firstCol);
  CheckBiff8Col(lastCol);
  writer.WriteRow(firstRow);
  writer.WriteRow(lastRow);
  writer.WriteCol(firstCol);
  writer.WriteCol(lastCol);
}

}  // namespace

// The memory writer.

MemOle2::MemOle2() : owned_(std::make_unique<plat::TMemoryStream>()), stream_(owned_.get()) {}
// This writer does not own the stream, which must outlive it.
MemOle2::MemOle2(plat::TStream& stream) : stream_(&stream) {}
MemOle2::~MemOle2() = default;

// The record id, then the body size, each as 16 bits.
void MemOle2::WriteRecordHeader(uint16_t id, uint16_t size) {
  WriteUInt16(id);
  WriteUInt16(size);
}
void MemOle2::WriteRow(int32_t row) {
  CheckBiff8Row(row);
  WriteUInt16(static_cast<uint16_t>(row));
}
void MemOle2::WriteCol(int32_t col) {
  CheckBiff8Col(col);
  WriteUInt16(static_cast<uint16_t>(col));
}
void MemOle2::WriteColByte(int32_t col) {
  CheckBiff8Col(col);
  WriteByte(static_cast<uint8_t>(col));
}
void MemOle2::WriteByte(uint8_t value) { stream_->WriteBuffer(&value, 1); }
// Low byte first (little-endian).
void MemOle2::WriteUInt16(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  stream_->WriteBuffer(b, 2);
}
// The low half goes first, so the whole 32-bit value comes out little-endian.
void MemOle2::WriteUInt32(uint32_t value) {
  WriteUInt16(static_cast<uint16_t>(value));
  WriteUInt16(static_cast<uint16_t>(value >> 16));
}
void MemOle2::WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
void MemOle2::WriteBuffer(const void* buffer, int32_t count) { stream_->WriteBuffer(buffer, count); }
void MemOle2::WriteBytes(const plat::TBytes& bytes, int32_t count) { WriteBytesRange(bytes, 0, count); }
// The sum is taken in size_t so that it cannot overflow int. A bad range raises ERangeError rather
// than an XLS error.
void MemOle2::WriteBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) {
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > bytes.size())
    throw plat::ERangeError("Range check error");
  stream_->WriteBuffer(bytes.data() + offset, count);
}
void MemOle2::WriteRawBytes(const plat::TBytes& bytes, int32_t count) { WriteBytes(bytes, count); }
void MemOle2::WriteRawBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) {
  WriteBytesRange(bytes, offset, count);
}
int64_t MemOle2::GetPosition() { return stream_->Position(); }
int64_t MemOle2::Size() { return stream_->Size(); }
// Only a file stream has a name; any other stream gives an empty string.
plat::UString MemOle2::GetFileName() {
  if (auto* file = dynamic_cast<plat::TFileStream*>(stream_)) return plat::FromUtf8(file->FileName().string());
  return u"";
}
// Always raises core error 0; this writer carries no encryption data.
TEncryptionData& MemOle2::GetEncryptionData() { DzvRaiseCoreError(0); }
// Works only on a memory stream, which the default constructor supplies; GetBodyBytes depends on
// that.
plat::TBytes MemOle2::GetBytes() const {
  const auto* memory = dynamic_cast<const plat::TMemoryStream*>(stream_);
  if (memory == nullptr) DzvRaiseCoreError(0);
  return memory->Bytes();
}

// Tooltips.

std::unique_ptr<TScreenTipRecord> TScreenTipRecord::Create(int32_t id, std::span<const uint8_t> data) {
  // The layout is a 2-byte id, four 16-bit bounds at offsets 2 to 8, then the UTF-16 text and its
  // 2-byte NUL, so 12 bytes is the minimum. For example, 20 bytes give 4 characters from offsets
  // 10 to 17, and the NUL is not read.
  if (data.size() < 12) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  auto tip = std::make_unique<TScreenTipRecord>();
  tip->RecordId = id;
  // The leading id is skipped here; SaveToStream writes kId in its place.
  tip->FirstRow = BytesGetUInt16(data, 2);
  tip->LastRow = BytesGetUInt16(data, 4);
  tip->FirstCol = BytesGetUInt16(data, 6);
  tip->LastCol = BytesGetUInt16(data, 8);
  const size_t chars = (data.size() - 12) / 2;
  tip->Text.reserve(chars);
  for (size_t i = 0; i < chars; ++i) tip->Text.push_back(static_cast<char16_t>(data[10 + 2 * i] | (data[11 + 2 * i] << 8)));
  return tip;
}

// The bounds are left unset here because the owning link copies its own bounds in before each
// save.
std::unique_ptr<TScreenTipRecord> TScreenTipRecord::CreateText(const plat::UString& text) {
  auto tip = std::make_unique<TScreenTipRecord>();
  tip->Text = text;
  return tip;
}

std::unique_ptr<TBaseRecord> TScreenTipRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  return std::make_unique<TScreenTipRecord>(*this);
}

// The blank tip has no text, so it saves nothing and has size 0.
std::unique_ptr<TBaseRecord> TScreenTipRecord::ShallowClone() const { return std::make_unique<TScreenTipRecord>(); }

// Text longer than kMaxChars is cut to that length in both the save and the size.
int32_t TScreenTipRecord::SavedChars() const {
  return std::min(static_cast<int32_t>(Text.size()), kMaxChars);
}

void TScreenTipRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  // An empty tip writes nothing, which matches the size 0 that both size functions report.
  if (Text.empty()) return;
  const int32_t chars = SavedChars();
  // The body is the 2-byte id, 8 bytes of bounds, the text, and a 2-byte NUL.
  writer.WriteRecordHeader(static_cast<uint16_t>(RecordId), static_cast<uint16_t>(12 + 2 * chars));
  writer.WriteUInt16(kId);
  WriteRef8(writer, FirstRow, LastRow, FirstCol, LastCol);
  for (int32_t i = 0; i < chars; ++i) writer.WriteUInt16(Text[static_cast<size_t>(i)]);
  writer.WriteUInt16(0);
}

int32_t TScreenTipRecord::TotalSizeNoHeaders() const { return Text.empty() ? 0 : 12 + 2 * SavedChars(); }
int32_t TScreenTipRecord::TotalSize() const { return Text.empty() ? 0 : TotalSizeNoHeaders() + 4; }

// Links.

std::unique_ptr<THLinkRecord> THLinkRecord::CreateHLinkRecord(int32_t id, std::span<const uint8_t> data) {
  TLinkReader reader(data);
  // 32 bytes is the minimum: 8 bytes of bounds, the 16-byte class id, a 4-byte value and the
  // 4-byte flags. The class id is not compared.
  reader.Need(32);
  auto link = std::make_unique<THLinkRecord>();
  link->RecordId = id;
  link->SetBounds(BytesGetUInt16(data, 0), BytesGetUInt16(data, 2), BytesGetUInt16(data, 4), BytesGetUInt16(data, 6));
  const uint32_t flags = BytesGetUInt16(data, 28);
  // The optional parts follow from here in a fixed order: display name, frame, moniker, then
  // location, the same order WriteBody uses.
  reader.Pos = 32;
  if (flags & kHasDisplayName) link->Description = reader.HyperlinkString();
  if (flags & kHasFrameName) link->TargetFrame = reader.HyperlinkString();
  // The default when there is no moniker at all.
  link->LinkType = hl_CurrentWorkbook;
  // A moniker saved as a string is read back as a UNC link.
  if ((flags & kHasMoniker) && (flags & kMonikerSavedAsString)) {
    link->LinkType = hl_UNC;
    link->Text = reader.HyperlinkString();
  } else if (flags & kHasMoniker) {
    // This raises when fewer than 16 bytes remain, so a failed Matches below means only a
    // different class id.
    reader.Need(16);
    if (reader.Matches(kUrlMoniker)) {
      link->LinkType = hl_URL;
      reader.Skip(16);
      // The length is in bytes and includes the NUL. For example, 12 gives 5 characters. Setting
      // Pos to start + length skips anything that follows the NUL inside that length.
      const uint32_t length = reader.UInt32();
      if (length < 2) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      reader.Need(length);
      const int64_t start = reader.Pos;
      link->Text = reader.Chars(length - 2);
      reader.Pos = start + length;
    } else if (reader.Matches(kFileMoniker)) {
      link->LinkType = hl_LocalFile;
      reader.Skip(16);
      // Each step is turned back into one "..\" prefix below.
      const int32_t steps = reader.UInt16();
      const uint32_t length = reader.UInt32();
      reader.Need(length);
      const int64_t start = reader.Pos;
      // The length includes the NUL, so 0 or 1 gives an empty path.
      plat::UString path = length > 1 ? reader.Latin1(length - 1) : plat::UString();
      reader.Pos = start + length;
      reader.Skip(4 + kFileMonikerReserved);
      // A nonzero size means a UTF-16 copy of the path follows: its byte count, a 2-byte value
      // that is skipped, then the text, which replaces the 8-bit path.
      if (reader.UInt32() != 0) {
        const uint32_t wideBytes = reader.UInt32();
        reader.Skip(2);
        path = reader.Chars(wideBytes);
      }
      // For example, 2 steps and "a.xls" give "..\..\a.xls".
      link->Text = Repeat(kUpLevel, steps) + path;
    } else {
      // A moniker of another class: its length is unknown here, so the body
      // is kept whole and nothing after the moniker is read.
      link->KeptBody.assign(data.begin() + 8, data.end());
      // Returning here also leaves any location string inside KeptBody rather than in TextMark.
      return link;
    }
  }
  // The location comes last for every moniker type that is parsed.
  if (flags & kHasLocation) link->TextMark = reader.HyperlinkString();
  return link;
}

std::unique_ptr<THLinkRecord> THLinkRecord::CreateFromHyperLink(const TXlsCellRange& range, const THyperLink& link) {
  auto record = std::make_unique<THLinkRecord>();
  record->SetCellRange(range);
  record->SetHyperLink(link);
  return record;
}

std::unique_ptr<THLinkRecord> THLinkRecord::CloneLink(const TSheetInfo* /*sheetInfo*/) const {
  auto copy = std::make_unique<THLinkRecord>(*this);
  // The copy constructor shares the tooltip pointer, so the copy gets its own tooltip. This lets a
  // later hint change on one link leave the other alone.
  if (ScreenTip) copy->ScreenTip = std::make_shared<TScreenTipRecord>(*ScreenTip);
  return copy;
}

// Compares only the top-left corner, row before column, so two ranges with the same corner compare
// equal and stable sorting keeps them in list order.
int32_t THLinkRecord::CompareTo(const THLinkRecord& other) const {
  if (FirstRow != other.FirstRow) return FirstRow < other.FirstRow ? -1 : 1;
  if (FirstCol != other.FirstCol) return FirstCol < other.FirstCol ? -1 : 1;
  return 0;
}

THyperLink THLinkRecord::GetHyperLink() const {
  THyperLink link;
  link.Description = Description;
  link.TargetFrame = TargetFrame;
  link.Text = Text;
  link.LinkType = LinkType;
  link.TextMark = TextMark;
  if (ScreenTip) link.Hint = ScreenTip->Text;
  return link;
}

void THLinkRecord::SetHyperLink(const THyperLink& given) {
  // A URL link with every text empty is replaced with THyperLink::Empty().
  const bool blank = given.LinkType == hl_URL && given.Text.empty() && given.TextMark.empty() &&
                     given.Description.empty() && given.TargetFrame.empty() && given.Hint.empty();
  const THyperLink link = blank ? THyperLink::Empty() : given;
  Description = link.Description;
  TargetFrame = link.TargetFrame;
  Text = link.Text;
  LinkType = link.LinkType;
  TextMark = link.TextMark;
  // Dropping the raw body makes WriteBody and BodySize build from the fields just set.
  KeptBody.clear();
  if (link.Hint.empty()) {
    ScreenTip.reset();
  } else {
    // An existing tooltip is reused; its bounds are overwritten from the link at each save.
    if (!ScreenTip) ScreenTip = std::make_shared<TScreenTipRecord>();
    ScreenTip->Text = link.Hint;
  }
}

// For example, a URL link with a description and a text mark gets 0x01 | 0x02 | 0x04 | 0x10 | 0x08
// = 0x1F. A UNC link always gets the moniker, absolute and saved-as-string bits.
uint32_t THLinkRecord::Flags() const {
  uint32_t flags = 0;
  if (LinkType != hl_CurrentWorkbook) flags |= kHasMoniker;
  if (LinkType == hl_URL || LinkType == hl_UNC || (LinkType == hl_LocalFile && IsRooted(Text))) flags |= kAbsolute;
  if (!Description.empty()) flags |= kSiteGaveDisplayName | kHasDisplayName;
  if (!TextMark.empty()) flags |= kHasLocation;
  if (!TargetFrame.empty()) flags |= kHasFrameName;
  if (LinkType == hl_UNC) flags |= kMonikerSavedAsString;
  return flags;
}

// Includes the 8 bytes of bounds and must match WriteBody byte for byte; 32 covers the bounds,
// class id, value and flags. For example, a URL "abc" with no other parts gives 32 + 16 + 12 = 60.
int32_t THLinkRecord::BodySize() const {
  if (!KeptBody.empty()) return 8 + static_cast<int32_t>(KeptBody.size());
  int32_t size = 32;
  if (!Description.empty()) size += StringSize(Description);
  if (!TargetFrame.empty()) size += StringSize(TargetFrame);
  switch (LinkType) {
    case hl_URL: size += 16 + StringSize(Text); break;
    case hl_UNC: size += StringSize(Text); break;
    case hl_LocalFile: size += FileMonikerSize(Text); break;
    default: break;
  }
  if (!TextMark.empty()) size += StringSize(TextMark);
  return size;
}

void THLinkRecord::WriteBody(IDataStream& writer) const {
  if (!KeptBody.empty()) {
    writer.WriteBytes(KeptBody, static_cast<int32_t>(KeptBody.size()));
    return;
  }
  // Relies on the enum order from hl_URL to hl_CurrentWorkbook. Any value outside it raises before
  // a byte is written.
  if (LinkType < hl_URL || LinkType > hl_CurrentWorkbook)
    DzvRaiseXlsError(XlsMsg::ErrInvalidHyperlinkType, {LinkType});
  WriteGuid(writer, kStdLink);
  writer.WriteUInt32(2);
  writer.WriteUInt32(Flags());
  if (!Description.empty()) WriteHyperlinkString(writer, Description);
  if (!TargetFrame.empty()) WriteHyperlinkString(writer, TargetFrame);
  switch (LinkType) {
    case hl_URL:
      // An empty address still gets its length and NUL, as readers expect.
      WriteGuid(writer, kUrlMoniker);
      // Unlike WriteHyperlinkString, this length is in bytes and includes the NUL, which is what
      // the reader expects.
      writer.WriteUInt32(static_cast<uint32_t>(2 * (Text.size() + 1)));
      for (char16_t c : Text) writer.WriteUInt16(c);
      writer.WriteUInt16(0);
      break;
    case hl_UNC: WriteHyperlinkString(writer, Text); break;
    case hl_LocalFile: {
      const TFilePath path = SplitSteps(Text);
      WriteGuid(writer, kFileMoniker);
      writer.WriteUInt16(static_cast<uint16_t>(path.Steps));
      writer.WriteUInt32(static_cast<uint32_t>(path.Path.size() + 1));
      // Characters above 0xFF become '?' in the 8-bit copy; the wide copy below keeps the real
      // text.
      for (char16_t c : path.Path) writer.WriteByte(c <= 0xFF ? static_cast<uint8_t>(c) : uint8_t{'?'});
      writer.WriteByte(0);
      writer.WriteUInt32(kFileMonikerEnd);
      const uint8_t zeros[kFileMonikerReserved] = {};
      writer.WriteBuffer(zeros, kFileMonikerReserved);
      if (FitsIn8Bits(path.Path)) {
        // A zero size tells the reader that no wide copy follows.
        writer.WriteUInt32(0);
      } else {
        const auto wideBytes = static_cast<uint32_t>(2 * path.Path.size());
        // The size counts the byte-count field, the 2-byte value and the text: 4 + 2 + 2n.
        writer.WriteUInt32(wideBytes + 6);
        writer.WriteUInt32(wideBytes);
        writer.WriteUInt16(3);
        for (char16_t c : path.Path) writer.WriteUInt16(c);
      }
      break;
    }
    default: break;
  }
  if (!TextMark.empty()) WriteHyperlinkString(writer, TextMark);
}

plat::TBytes THLinkRecord::GetBodyBytes() const {
  MemOle2 memory;
  WriteBody(memory);
  return memory.GetBytes();
}

void THLinkRecord::SaveToStream(IDataStream& writer) {
  // Everything is checked and the body made before a byte goes out.
  CheckBiff8Row(FirstRow);
  CheckBiff8Row(LastRow);
  CheckBiff8Col(FirstCol);
  CheckBiff8Col(LastCol);
  // The whole body is rendered into memory so that its size is known before the header goes out.
  const plat::TBytes body = GetBodyBytes();
  if (body.size() + 8 > kMaxRecordBody) {
    // Half the excess bytes, rounded up, is the number of characters to cut. For example, a body
    // of 8230 bytes is 14 over, giving 7, and the error names Text and its length minus 7, never
    // below 0.
    const int64_t over = (static_cast<int64_t>(body.size()) + 8 - kMaxRecordBody + 1) / 2;
    DzvRaiseXlsError(XlsMsg::ErrStringTooLong,
                     {Text, std::max<int64_t>(static_cast<int64_t>(Text.size()) - over, 0)});
  }
  writer.WriteRecordHeader(static_cast<uint16_t>(RecordId), static_cast<uint16_t>(body.size() + 8));
  WriteRef8(writer, FirstRow, LastRow, FirstCol, LastCol);
  writer.WriteBytes(body, static_cast<int32_t>(body.size()));
  // The tooltip takes the link's current bounds and is written directly after the link.
  if (ScreenTip) {
    ScreenTip->FirstRow = FirstRow;
    ScreenTip->LastRow = LastRow;
    ScreenTip->FirstCol = FirstCol;
    ScreenTip->LastCol = LastCol;
    ScreenTip->SaveToStream(writer, nullptr, 0);
  }
}

void THLinkRecord::SaveRangeToStream(IDataStream& writer, const TXlsCellRange& block) {
  // An overlapping link is saved whole, with its bounds unchanged.
  if (Intersects(block)) SaveToStream(writer);
}

// The header, the body with its bounds, and the tooltip, which counts 0 when its text is empty.
int32_t THLinkRecord::TotalSize() const { return BodySize() + 4 + (ScreenTip ? ScreenTip->TotalSize() : 0); }

int32_t THLinkRecord::TotalRangeSize(const TXlsCellRange& block) const {
  return Intersects(block) ? TotalSize() : 0;
}

// A positive count inserts and a negative count deletes, as DeleteRange uses it. Rows shift only
// for links whose columns lie within the range, and columns shift only for links whose rows do.
// The first edge never moves above the range start and the last never above the line before it, so
// a link wholly in deleted lines ends with last before first. For example, rows 10–12 with count
// −1 turn a link on rows 11–20 into 10–17, and one on rows 10–12 into 10–9.
void THLinkRecord::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo,
                                      int32_t colCount) {
  if (!OnOperationSheet(sheetInfo)) return;
  if (rowCount != 0 && FirstCol >= range.Left && LastCol <= range.Right) {
    const int64_t shift = int64_t{rowCount} * range.RowCount();
    if (FirstRow >= range.Top) FirstRow = CheckRow(std::max<int64_t>(FirstRow + shift, range.Top));
    // CheckRow raises when a shift passes the sheet's last row.
    if (LastRow >= range.Top) LastRow = CheckRow(std::max<int64_t>(LastRow + shift, int64_t{range.Top} - 1));
  }
  if (colCount != 0 && FirstRow >= range.Top && LastRow <= range.Bottom) {
    const int64_t shift = int64_t{colCount} * range.ColCount();
    if (FirstCol >= range.Left) FirstCol = CheckCol(std::max<int64_t>(FirstCol + shift, range.Left));
    if (LastCol >= range.Left) LastCol = CheckCol(std::max<int64_t>(LastCol + shift, int64_t{range.Left} - 1));
  }
}

void THLinkRecord::Offset(int32_t rowDelta, int32_t colDelta) {
  // All four new bounds are checked before SetBounds, so a failing offset leaves the link
  // unchanged.
  const int32_t r1 = CheckRow(int64_t{FirstRow} + rowDelta), r2 = CheckRow(int64_t{LastRow} + rowDelta);
  const int32_t c1 = CheckCol(int64_t{FirstCol} + colDelta), c2 = CheckCol(int64_t{LastCol} + colDelta);
  SetBounds(r1, r2, c1, c2);
}

// The list.

THLinkList::THLinkList() : index_(false) {}
THLinkList::~THLinkList() = default;

// Raises for any index outside 0 to Count() − 1.
THLinkRecord& THLinkList::Items(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return *links_[static_cast<size_t>(index)];
}

// Returns the index of the added link.
int32_t THLinkList::AddRecord(std::unique_ptr<THLinkRecord> link) {
  links_.push_back(std::move(link));
  indexDirty_ = true;
  return Count() - 1;
}

void THLinkList::Delete(int32_t index) {
  // Called only for its bounds check, so a bad index raises before the erase.
  Items(index);
  links_.erase(links_.begin() + index);
  indexDirty_ = true;
}

void THLinkList::Clear() {
  index_.Clear();
  links_.clear();
  indexDirty_ = true;
}

void THLinkList::SetRange(int32_t index, const TXlsCellRange& range) {
  Items(index).SetCellRange(range);
  indexDirty_ = true;
}

void THLinkList::Sort() {
  std::stable_sort(links_.begin(), links_.end(), [](const auto& a, const auto& b) { return a->CompareTo(*b) < 0; });
  indexDirty_ = true;
}

// Every change to the list sets indexDirty_. Each lookup calls this first, and it rebuilds the
// whole index from the current links.
void THLinkList::EnsureIndex() {
  if (!indexDirty_) return;
  index_.Clear();
  for (auto& link : links_) index_.Add(link.get());
  indexDirty_ = false;
}

void THLinkList::CopyFrom(const THLinkList& source, const TSheetInfo* sheetInfo) {
  // Copying a list into itself raises.
  if (&source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  links_.reserve(links_.size() + source.links_.size());
  // The clones are appended after the existing links; nothing is replaced.
  for (const auto& link : source.links_) links_.push_back(link->CloneLink(sheetInfo));
  indexDirty_ = true;
}

void THLinkList::CopyObjectsFrom(THLinkList& source, const TXlsCellRange& block, const TSheetInfo* sheetInfo,
                                 int32_t rowDelta, int32_t colDelta) {
  source.EnsureIndex();
  std::vector<std::unique_ptr<THLinkRecord>> copies;
  // true limits this to links wholly inside the block. The copies are collected first and appended
  // only after the walk.
  source.index_.ForEachInRange(block.Top, block.Left, block.Bottom, block.Right, true, [&](const THLinkRecord* link) {
    auto copy = link->CloneLink(sheetInfo);
    copy->Offset(rowDelta, colDelta);
    copies.push_back(std::move(copy));
  });
  for (auto& copy : copies) links_.push_back(std::move(copy));
  indexDirty_ = true;
}

void THLinkList::InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                                    int32_t insertMode, int32_t copyMode, int32_t colCount, int32_t rowCount,
                                    int32_t destCol) {
  // First, existing links are shifted around the band that is opened.
  const TXlsCellRange band = source.OffsetForInsertMode(destRow, destCol, insertMode);
  for (auto& link : links_) link->ArrangeInsertRange(band, rowCount, sheetInfo, colCount);
  indexDirty_ = true;
  // copyMode 2 stops after the shift and copies nothing.
  if (copyMode == 2) return;
  const int32_t h = source.RowCount(), w = source.ColCount();
  TXlsCellRange shifted = source;
  // The source moved if it lay at or after the insert point. For example, source rows 10–11 (h =
  // 2), destRow 5 and rowCount 3 give shifted rows 16–17, and the row copies land at rows 5, 7 and
  // 9.
  if (source.Top >= destRow) {
    shifted.Top += rowCount * h;
    shifted.Bottom += rowCount * h;
  }
  if (source.Left >= destCol) {
    shifted.Left += colCount * w;
    shifted.Right += colCount * w;
  }
  EnsureIndex();
  std::vector<const THLinkRecord*> found;
  index_.ForEachInRange(shifted.Top, shifted.Left, shifted.Bottom, shifted.Right, true,
                        [&](const THLinkRecord* link) { found.push_back(link); });
  std::vector<std::unique_ptr<THLinkRecord>> copies;
  for (const THLinkRecord* link : found) {
    for (int32_t j = 0; j < rowCount; ++j) {
      auto copy = link->CloneLink(&sheetInfo);
      copy->Offset(destRow + j * h - shifted.Top, destCol - shifted.Left);
      copies.push_back(std::move(copy));
    }
    for (int32_t k = 0; k < colCount; ++k) {
      auto copy = link->CloneLink(&sheetInfo);
      copy->Offset(destRow - shifted.Top, destCol + k * w - shifted.Left);
      copies.push_back(std::move(copy));
    }
  }
  for (auto& copy : copies) links_.push_back(std::move(copy));
}

void THLinkList::CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol,
                           const TSheetInfo& sheetInfo) {
  std::vector<std::unique_ptr<THLinkRecord>> copies;
  for (const auto& link : links_) {
    // Only links wholly inside the source are copied.
    if (!link->InsideOf(source)) continue;
    auto copy = link->CloneLink(&sheetInfo);
    copy->Offset(destRow - source.Top, destCol - source.Left);
    copies.push_back(std::move(copy));
  }
  // The clones are taken before the destination is cleared, so they survive even where the
  // destination overlaps the source.
  ClearRange(source.Offset(destRow, destCol));
  for (auto& copy : copies) links_.push_back(std::move(copy));
}

void THLinkList::DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo,
                             int32_t colCount) {
  TXlsCellRange block = range;
  // The block spans rowCount copies of the range. For example, rows 10–11 with rowCount 3 give
  // rows 10–15, and a count of 0 leaves the range itself.
  block.Bottom += std::max(rowCount - 1, 0) * range.RowCount();
  block.Right += std::max(colCount - 1, 0) * range.ColCount();
  // Walking backwards keeps the indexes still to be visited valid across erases.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    THLinkRecord& link = *links_[static_cast<size_t>(i)];
    if (link.InsideOf(block)) {
      links_.erase(links_.begin() + i);
      continue;
    }
    // Links only partly inside are shifted with negated counts, and any that collapse are removed
    // on the next line.
    link.ArrangeInsertRange(range, -rowCount, sheetInfo, -colCount);
    if (link.LastRow < link.FirstRow || link.LastCol < link.FirstCol) links_.erase(links_.begin() + i);
  }
  indexDirty_ = true;
}

void THLinkList::MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                           int32_t destCol) {
  // Nothing changes unless the operation is on this sheet.
  if (!OnOperationSheet(sheetInfo)) return;
  const TXlsCellRange dest = source.Offset(destRow, destCol);
  for (int32_t i = Count() - 1; i >= 0; --i) {
    THLinkRecord& link = *links_[static_cast<size_t>(i)];
    // Links wholly inside the source move, links wholly inside the destination are dropped, and
    // all others stay where they are.
    if (link.InsideOf(source))
      link.Offset(destRow - source.Top, destCol - source.Left);
    else if (link.InsideOf(dest))
      links_.erase(links_.begin() + i);
  }
  indexDirty_ = true;
}

void THLinkList::ClearRange(const TXlsCellRange& block) {
  // Only links wholly inside the block are removed.
  std::erase_if(links_, [&](const auto& link) { return link->InsideOf(block); });
  indexDirty_ = true;
}

THLinkRecord* THLinkList::LinkAt(int32_t row, int32_t col) {
  EnsureIndex();
  THLinkRecord* found = nullptr;
  // false takes every link covering the cell. The one with the greatest top-left corner wins, and
  // on a tie the first one found is kept.
  index_.ForEachInRange(row, col, row, col, false, [&](THLinkRecord* link) {
    if (found == nullptr || link->CompareTo(*found) > 0) found = link;
  });
  return found;
}

std::vector<THLinkRecord*> THLinkList::LinksInRange(const TXlsCellRange& block, bool onlyContained) {
  EnsureIndex();
  std::vector<THLinkRecord*> found;
  index_.ForEachInRange(block.Top, block.Left, block.Bottom, block.Right, onlyContained,
                        [&](THLinkRecord* link) { found.push_back(link); });
  return found;
}

void THLinkList::SaveToStream(IDataStream& writer, const TSheetInfo* /*sheetInfo*/, const TXlsCellRange* block) {
  // Sorting a view leaves the list's order, and so the links' indexes, alone.
  std::vector<THLinkRecord*> sorted;
  sorted.reserve(links_.size());
  for (auto& link : links_) sorted.push_back(link.get());
  // Sorted by first row, then first column.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->CompareTo(*b) < 0; });
  for (THLinkRecord* link : sorted)
    if (block == nullptr || !block->NotNull || link->Intersects(*block)) link->SaveToStream(writer);
}

int64_t THLinkList::TotalSize(const TXlsCellRange* block) const {
  int64_t size = 0;
  for (const auto& link : links_)
    if (block == nullptr || !block->NotNull || link->Intersects(*block)) size += link->TotalSize();
  return size;
}

}  // namespace dzv
