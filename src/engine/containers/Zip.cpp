/*
 * Reads and writes zip archives over a platform stream, with stored and deflated entries and zip64
 * sizes. TZippyReader finds the end record in the last 65557 bytes of the stream. When a field
 * holds 0xFFFFFFFF it follows a zip64 locator to the real values, then reads the central directory
 * into a TZipFileList. GetEntryStream checks an entry's local header against that list and wraps
 * the entry's data in a stored or inflating stream from ZipStreams. TZippyWriter writes each local
 * header with placeholder sizes, hands out an entry stream, and rewinds to patch the header when
 * the next entry starts or on Close; Close then writes the central directory from the same list,
 * so the target stream must be seekable.
 */
#include "engine/containers/Zip.h"

#include <algorithm>

#include "engine/containers/ZipStreams.h"
#include "engine/core/EngineModule.h"
#include "platform/rtl/BinaryIO.h"
#include "engine/core/StringComparers.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint16_t kUtf8NameFlag = 2048;
// Serves as both the zip64 marker and the threshold: a size or offset equal to it must already go
// to zip64, because the 32-bit field would otherwise read as the marker.
constexpr int64_t kMax32 = 0xFFFFFFFF;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentLength = 65535;
// Deflate cannot expand data more than about 1032 times; an entry that
// declares more than that is lying about its size.
constexpr int64_t kMaxInflateRatio = 1032;

[[noreturn]] void ThrowInvalidZip() { throw plat::Exception(u"Invalid zip file."); }
[[noreturn]] void ThrowInvalidLocalHeader() { throw plat::Exception(u"Invalid local header in the zip file."); }
[[noreturn]] void ThrowMethodNotSupported() { throw plat::Exception(u"Compression mode not supported."); }

// Every index key and every lookup passes through this, so "a\\b" and "a/b" name the same entry.
plat::UString SlashName(plat::UStringView name) {
  plat::UString s(name);
  std::replace(s.begin(), s.end(), u'\\', u'/');
  return s;
}

bool IsAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Set by ZipNamesModule's start and cleared by its stop; DecodeEntryName and ZipNameEncoding read
// it only through StartedObject with that module.
std::unique_ptr<TZipNameEncoding> nameEncoding;

// Probes code page 437 support by converting one high byte and comparing it with the character
// that page gives it. A conversion error or any other result counts as unavailable, and names then
// fall back to ASCII.
bool Ibm437Available() {
  try {
    return plat::FromCodePage("\x80", 437) == u"\u00C7";
  } catch (const plat::EConvertError&) {
    return false;
  }
}

// The entry's own UTF-8 flag (value 2048) decides; without it the module's chosen encoding
// applies.
plat::UString DecodeEntryName(std::string_view bytes, bool utf8) {
  if (utf8) return plat::FromUtf8(bytes);
  return DecodeZipName(bytes, StartedObject(nameEncoding, ZipNamesModule));
}

// Little-endian, like every zip field; used when patching a local header in place.
void WriteU16(plat::TStream& s, uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  s.WriteBuffer(b, 2);
}
void WriteU32(plat::TStream& s, uint32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  s.WriteBuffer(b, 4);
}
void WriteU64(plat::TStream& s, uint64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  s.WriteBuffer(b, 8);
}

// Example: 5 stays 5, while 0xFFFFFFFF and anything larger write the marker 0xFFFFFFFF, which
// tells a reader to look in the zip64 record.
uint32_t Clamp32(int64_t v) { return v >= kMax32 ? 0xFFFFFFFF : static_cast<uint32_t>(v); }

}  // namespace

TZipNameEncoding ChooseZipNameEncoding(bool ibm437Available) {
  return ibm437Available ? TZipNameEncoding::Ibm437 : TZipNameEncoding::Ascii;
}

TEngineModule ZipNamesModule{
    "zip names",
    [] { nameEncoding = std::make_unique<TZipNameEncoding>(ChooseZipNameEncoding(Ibm437Available())); },
    [] { nameEncoding.reset(); }};

TZipNameEncoding ZipNameEncoding() { return StartedObject(nameEncoding, ZipNamesModule); }

plat::UString DecodeZipName(std::string_view bytes, TZipNameEncoding encoding) {
  // Bytes below 0x80 decode alike in ASCII and code page 437, so an all-ASCII name (including an
  // empty one) skips the code page.
  if (IsAscii(bytes)) return plat::FromAscii(bytes);
  if (encoding == TZipNameEncoding::Ibm437) return plat::FromCodePage(bytes, 437);
  // Plain ASCII: the bytes above 0x7F have no character.
  plat::UString s;
  // In ASCII mode each byte of 0x80 or above becomes one '?', so the result has as many characters
  // as there were bytes.
  for (char c : bytes) s += static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?';
  return s;
}

// --- dates ---

plat::TDateTime DosDateTimeToDateTime(uint16_t dosDate, uint16_t dosTime) {
  // Date bits 9-15 are years since 1980, 5-8 the month and 0-4 the day; time bits 11-15 are the
  // hour, 5-10 the minute and 0-4 the seconds halved. Example: date 0x21 (33) gives year offset 0,
  // month 1, day 1.
  const int year = 1980 + (dosDate >> 9);
  // Month 0 reads as 1 and 13-15 as 12; the day is clamped to the month's length, so day 31 in a
  // 30-day month reads as 30. A seconds field of 30 or 31 (60 or 62) reads as 59.
  const int month = std::clamp((dosDate >> 5) & 0xF, 1, 12);
  const int day = std::clamp(dosDate & 0x1F, 1, plat::DaysInMonth(year, month));
  const int hour = std::min(dosTime >> 11, 23);
  const int minute = std::min((dosTime >> 5) & 0x3F, 59);
  const int second = std::min((dosTime & 0x1F) * 2, 59);
  return plat::EncodeDateTime(year, month, day, hour, minute, second, 0);
}

void DateTimeToDosDateTime(plat::TDateTime value, uint16_t& dosDate, uint16_t& dosTime) {
  const plat::TDecodedDateTime d = plat::DecodeDateTime(value);
  // 7 bits hold year offsets up to 127, so 2107 is the last year. Outside the range both fields
  // become 0, which DosDateTimeToDateTime clamps to the first day of 1980.
  if (d.Year < 1980 || d.Year > 2107) {
    dosDate = dosTime = 0;
    return;
  }
  // Worked: day 1, month 1, year 1980 gives 1 + 32 + 0 = 33. A time of 13 h 5 min 7 s gives 3 +
  // 160 + 26624 = 26787; the odd second is lost to halving.
  dosDate = static_cast<uint16_t>(d.Day + d.Month * 32 + (d.Year - 1980) * 512);
  dosTime = static_cast<uint16_t>(d.Second / 2 + d.Minute * 32 + d.Hour * 2048);
}

// --- TZipFileInfo / TZipFileList ---

bool TZipFileInfo::NeedsZip64() const {
  // Uses >= rather than >, because a value of exactly 0xFFFFFFFF would read back as the marker.
  return LocalHeaderOffset >= kMax32 || CompressedSize >= kMax32 || UncompressedSize >= kMax32;
}

TZipFileList::TZipFileList(bool caseInsensitive)
    : index_(caseInsensitive ? GetCaseInsensitiveComparer() : GetOrdinalComparer()) {}

// items_ owns the info and index_ holds a raw pointer into it. A name added again repoints the key
// at the newer entry, while the older one stays in the list and in Count.
TZipFileInfo& TZipFileList::Add(std::unique_ptr<TZipFileInfo> info) {
  TZipFileInfo* p = info.get();
  items_.push_back(std::move(info));
  index_.SetItem(SlashName(p->Name), p);
  return *p;
}

// The index is emptied first, so it never holds pointers to infos that items_ has already freed.
void TZipFileList::Clear() {
  index_.Clear();
  items_.clear();
}

void TZipFileList::Reserve(size_t count) { items_.reserve(count); }

TZipFileInfo& TZipFileList::Find(plat::UStringView name) const { return *index_.GetItem(SlashName(name)); }

bool TZipFileList::Contains(plat::UStringView name) const { return index_.ContainsKey(SlashName(name)); }

TZipFileInfo& TZipFileList::Last() const {
  if (items_.empty()) throw plat::Exception(u"Invalid Index.");
  return *items_.back();
}

// --- TZippyReader ---

TZippyReader::TZippyReader(bool caseInsensitiveNames) : files_(caseInsensitiveNames) {}

TZippyReader::~TZippyReader() { Close(); }

// Any failure while reading leaves the reader closed with an empty file list, then rethrows.
void TZippyReader::Open(plat::TStream& stream) {
  Close();
  stream_ = &stream;
  try {
    ReadCentralDirectory();
  } catch (...) {
    Close();
    throw;
  }
}

void TZippyReader::Open(std::unique_ptr<plat::TStream> stream) {
  // The reference is taken before the move empties stream. Close runs before owned_ is replaced,
  // so a previously owned stream is released first.
  plat::TStream& s = *stream;
  Close();
  owned_ = std::move(stream);
  stream_ = &s;
  try {
    ReadCentralDirectory();
  } catch (...) {
    Close();
    throw;
  }
}

void TZippyReader::Close() {
  files_.Clear();
  stream_ = nullptr;
  owned_.reset();
}

void TZippyReader::ReadCentralDirectory() {
  plat::TStream& s = *stream_;
  const int64_t size = s.Size();
  if (size < static_cast<int64_t>(kEndRecordSize)) ThrowInvalidZip();

  // The end record sits before a comment of up to 65535 bytes; its comment
  // length must match the bytes that follow it.
  const int64_t tailSize = std::min<int64_t>(size, kEndRecordSize + kMaxCommentLength);
  // Example: a 100-byte file is read whole, while a larger file has only its last 65557 bytes
  // read.
  plat::TBytes tail(static_cast<size_t>(tailSize));
  s.SetPosition(size - tailSize);
  s.ReadBuffer(tail.data(), tailSize);
  int64_t endPos = -1;
  size_t recordAt = 0;
  // Comment lengths are tried from 0 upward, so the candidate nearest the end wins. A candidate
  // counts only when its comment-length field at offset 20 equals the bytes after it, which
  // rejects signature bytes that happen to sit inside a comment.
  for (size_t comment = 0; comment <= kMaxCommentLength; ++comment) {
    if (comment + kEndRecordSize > tail.size()) break;
    const size_t at = tail.size() - kEndRecordSize - comment;
    plat::ByteReader r(tail.data() + at, kEndRecordSize);
    if (r.U32() != kEndSignature) continue;
    r.Seek(20);
    if (r.U16() != comment) continue;
    recordAt = at;
    endPos = size - tailSize + static_cast<int64_t>(at);
    break;
  }
  if (endPos < 0) ThrowInvalidZip();

  // In the end record, offset 10 holds the total entry count, 12 the directory size and 16 the
  // directory offset.
  plat::ByteReader end(tail.data() + recordAt, kEndRecordSize);
  end.Seek(10);
  uint64_t count = end.U16();
  end.U32();  // directory size: the headers are read up to the end record
  uint64_t cdOffset = end.U32();
  // Either field at its marker means the real value is in the zip64 end record. That record is
  // reached through the 20-byte locator, which must sit right before the end record.
  if (cdOffset == 0xFFFFFFFF || count == 0xFFFF) {
    if (endPos < 20) ThrowInvalidZip();
    uint8_t locator[20];
    s.SetPosition(endPos - 20);
    s.ReadBuffer(locator, 20);
    plat::ByteReader l(locator, 20);
    if (l.U32() != kZip64LocatorSignature) ThrowInvalidZip();
    l.U32();
    const uint64_t recordPos = l.U64();
    // The record position must leave the 56 fixed record bytes before the locator; otherwise
    // reading the record would run into the locator.
    if (recordPos > static_cast<uint64_t>(endPos - 20) || endPos - 20 - static_cast<int64_t>(recordPos) < 56)
      ThrowInvalidZip();
    uint8_t record[56];
    s.SetPosition(static_cast<int64_t>(recordPos));
    s.ReadBuffer(record, 56);
    plat::ByteReader z(record, 56);
    if (z.U32() != kZip64EndSignature) ThrowInvalidZip();
    // In the zip64 record, offset 32 holds the total entry count and 48 the directory offset. Only
    // the fields that were at their marker are replaced.
    z.Seek(32);
    const uint64_t total = z.U64();
    z.U64();
    const uint64_t offset = z.U64();
    if (cdOffset == 0xFFFFFFFF) cdOffset = offset;
    if (count == 0xFFFF) count = total;
  }
  if (cdOffset >= static_cast<uint64_t>(endPos)) ThrowInvalidZip();
  // Spans up to the end record, so in zip64 archives it also covers the zip64 record and locator;
  // the header loop never reaches them because it stops after count headers.
  const size_t cdBytes = static_cast<size_t>(endPos - static_cast<int64_t>(cdOffset));
  // Every header takes at least 46 bytes: a larger count is a lie.
  if (count > cdBytes / 46) ThrowInvalidZip();

  plat::TBytes directory(cdBytes);
  s.SetPosition(static_cast<int64_t>(cdOffset));
  s.ReadBuffer(directory.data(), static_cast<int64_t>(cdBytes));
  files_.Clear();
  files_.Reserve(static_cast<size_t>(count));
  plat::ByteReader r(directory.data(), directory.size());
  try {
    // Each header is 46 fixed bytes followed by the name, extra field and comment, with the
    // lengths read here.
    for (uint64_t i = 0; i < count; ++i) {
      if (r.U32() != kCentralHeaderSignature) ThrowInvalidZip();
      auto info = std::make_unique<TZipFileInfo>();
      r.U16();  // version made by
      r.U16();  // version needed
      info->Flags = r.U16();
      info->CompressionMethod = r.U16();
      info->DosTime = r.U16();
      info->DosDate = r.U16();
      info->Crc32 = r.U32();
      const uint32_t compressed = r.U32();
      const uint32_t uncompressed = r.U32();
      const uint16_t nameLength = r.U16();
      const uint16_t extraLength = r.U16();
      const uint16_t commentLength = r.U16();
      r.Skip(8);  // disk number, internal and external attributes
      const uint32_t localOffset = r.U32();
      auto nameBytes = r.Bytes(nameLength);
      info->Name = SlashName(DecodeEntryName(
          std::string_view(reinterpret_cast<const char*>(nameBytes.data()), nameBytes.size()),
          (info->Flags & kUtf8NameFlag) != 0));
      info->UncompressedSize = uncompressed;
      info->CompressedSize = compressed;
      info->LocalHeaderOffset = localOffset;
      plat::ByteReader extra = r.Sub(extraLength);
      // Walks id/size blocks; a block whose declared size overruns the extra field is cut to what
      // remains. Only the first block with id 1 (zip64) is read, then the loop stops.
      while (extra.Remaining() >= 4) {
        const uint16_t id = extra.U16();
        const uint16_t blockSize = extra.U16();
        plat::ByteReader block = extra.Sub(std::min<size_t>(blockSize, extra.Remaining()));
        if (id != 1) continue;
        // The zip64 block holds, in this order, only the values whose
        // 32-bit field is 0xFFFFFFFF.
        if (uncompressed == 0xFFFFFFFF && block.Remaining() >= 8)
          info->UncompressedSize = static_cast<int64_t>(block.U64());
        if (compressed == 0xFFFFFFFF && block.Remaining() >= 8)
          info->CompressedSize = static_cast<int64_t>(block.U64());
        if (localOffset == 0xFFFFFFFF && block.Remaining() >= 8)
          info->LocalHeaderOffset = static_cast<int64_t>(block.U64());
        break;
      }
      r.Skip(commentLength);
      // A 64-bit value with its top bit set turns negative as int64_t and is refused here, so
      // later offset arithmetic works on non-negative numbers.
      if (info->UncompressedSize < 0 || info->CompressedSize < 0 || info->LocalHeaderOffset < 0) ThrowInvalidZip();
      info->DateTime = DosDateTimeToDateTime(info->DosDate, info->DosTime);
      files_.Add(std::move(info));
    }
  } catch (const plat::EReadError&) {
    // Read errors raised while parsing the directory bytes are reported as an invalid zip, like
    // any other malformed directory.
    ThrowInvalidZip();
  }
  // Needs every entry's final LocalHeaderOffset, so it runs after the loop.
  SetEndOffsets(static_cast<int64_t>(cdOffset));
}

// Each entry's header and data must end before the next entry's header (or
// the central directory) begins: entries sharing bytes are refused when read,
// so one deflated stream cannot be served many times over.
void TZippyReader::SetEndOffsets(int64_t directoryOffset) {
  std::vector<TZipFileInfo*> byOffset;
  byOffset.reserve(static_cast<size_t>(files_.Count()));
  for (int32_t i = 0; i < files_.Count(); ++i) byOffset.push_back(&files_[i]);
  // From the last header back; of entries at one offset, the first listed
  // keeps the bytes up to the next header and the others get none.
  std::stable_sort(byOffset.begin(), byOffset.end(), [](const TZipFileInfo* a, const TZipFileInfo* b) {
    return a->LocalHeaderOffset > b->LocalHeaderOffset;
  });
  // Example: headers at 0, 100 and 100 (listed in that order) with the directory at 500. Sorted
  // descending, the first entry at 100 ends at 500, the second at 100 gets 100 (no room for data),
  // and the one at 0 ends at 100.
  int64_t end = directoryOffset;
  for (TZipFileInfo* info : byOffset) {
    info->EndOffset = end;
    end = info->LocalHeaderOffset;
  }
}

// The returned stream keeps references to the archive stream and to this reader's budget, so it
// must be released before the reader is closed or destroyed. Data starts after the local header's
// own name and extra lengths, which may differ from the directory's.
std::unique_ptr<plat::TStream> TZippyReader::GetEntryStream(plat::UStringView name) {
  if (!stream_) throw plat::Exception(u"Invalid zip file.");
  const TZipFileInfo& info = files_.Find(name);
  plat::TStream& s = *stream_;
  const int64_t size = s.Size();
  // Compared against size - 30 rather than adding 30 to the offset, so a huge offset cannot
  // overflow the test.
  if (info.LocalHeaderOffset > size - 30) ThrowInvalidLocalHeader();
  uint8_t header[30];
  s.SetPosition(info.LocalHeaderOffset);
  s.ReadBuffer(header, 30);
  plat::ByteReader h(header, 30);
  if (h.U32() != kLocalHeaderSignature) ThrowInvalidLocalHeader();
  // Local flags sit at offset 6; the name and extra lengths sit at 26 and 28.
  h.Seek(6);
  const uint16_t localFlags = h.U16();
  h.Seek(26);
  const int64_t nameLength = h.U16();
  const int64_t extraLength = h.U16();
  const int64_t dataStart = info.LocalHeaderOffset + 30 + nameLength + extraLength;
  // The size is compared by subtraction, so a huge CompressedSize cannot overflow the sum.
  if (dataStart > size || info.CompressedSize > size - dataStart) ThrowInvalidLocalHeader();
  plat::TBytes localName(static_cast<size_t>(nameLength));
  s.ReadBuffer(localName.data(), nameLength);
  if (SlashName(DecodeEntryName(std::string_view(reinterpret_cast<const char*>(localName.data()), localName.size()),
                                (localFlags & kUtf8NameFlag) != 0)) != info.Name)
    throw plat::Exception(u"The name in the local header of \"" + info.Name +
                          u"\" differs from the central directory's.");
  // An EndOffset of -1 skips this test. Example: data starting at 150 with EndOffset 500 may hold
  // at most 350 compressed bytes.
  if (info.EndOffset >= 0 && info.CompressedSize > info.EndOffset - dataStart)
    throw plat::Exception(u"Overlapped entries in the zip file.");
  if (info.IsEncrypted())
    throw plat::Exception(u"The zip entry \"" + info.Name +
                          u"\" is encrypted. Encrypted zip entries are not supported.");
  switch (info.CompressionMethod) {
    case 0:
      // Stored data is copied as is, so its two sizes must agree.
      if (info.CompressedSize != info.UncompressedSize) ThrowInvalidLocalHeader();
      return std::make_unique<TStoredStream>(s, dataStart, info.CompressedSize, info.Name, info.Crc32);
    case 8:
      // Example: 100 compressed bytes allow declared sizes up to 117 * 1032 - 1 = 120743; 200000 /
      // 1032 = 193 > 116 is refused.
      if (info.UncompressedSize / kMaxInflateRatio > info.CompressedSize + 16)
        throw plat::Exception(u"The zip entry \"" + info.Name +
                              u"\" declares a size that its compressed data cannot hold.");
      // One budget per reader, made at the first deflated entry with the limit in force then.
      // Every inflating stream from this reader shares it, so the cap covers the total across
      // entries.
      if (!budget_) budget_ = std::make_unique<TInflateBudget>(TInflateBudget{0, budgetLimit_});
      return std::make_unique<TXDecompressStream>(s, dataStart, info.CompressedSize, info.UncompressedSize,
                                                  info.Name, info.Crc32, budget_.get());
    default: ThrowMethodNotSupported();
  }
}

// --- TZippyWriter ---

TZippyWriter::TZippyWriter() = default;

TZippyWriter::~TZippyWriter() {
  try {
    Close();
  } catch (...) {
    // A failed close leaves a partial archive; a destructor never throws.
  }
}

// Close first finishes any archive opened before, writing its directory.
void TZippyWriter::Open(plat::TStream& stream) {
  Close();
  stream_ = &stream;
  closed_ = false;
}

void TZippyWriter::Open(std::unique_ptr<plat::TStream> stream) {
  Close();
  stream_ = stream.get();
  owned_ = std::move(stream);
  closed_ = false;
}

int TZippyWriter::MethodForName(plat::UStringView name) {
  // Example: "dir/" gives 0, "Photo.JPG" gives ".jpg" and 0, "notes" gives 8. For "a.v2/readme"
  // the extension is ".v2/readme", which is not listed, so it gives 8.
  if (!name.empty() && (name.back() == u'/' || name.back() == u'\\')) return 0;
  const size_t dot = name.rfind(u'.');
  if (dot == plat::UStringView::npos) return 8;
  const plat::UString ext = plat::LowerCase(name.substr(dot));
  static constexpr plat::UStringView kStored[] = {u".png",  u".jpg",  u".jpeg", u".xlsx", u".xlsm", u".xlsb",
                                                  u".xltx", u".xltm", u".7z",   u".rar",  u".zip"};
  for (plat::UStringView e : kStored)
    if (ext == e) return 0;
  return 8;
}

plat::TStream& TZippyWriter::AddEntry(plat::UStringView name, int method) {
  // 0x21 and 0 are the packed date and time of midnight on the first day of 1980.
  return StartEntry(name, method, 0x21, 0);
}

plat::TStream& TZippyWriter::AddEntry(plat::UStringView name, int method, plat::TDateTime dateTime) {
  uint16_t date, time;
  DateTimeToDosDateTime(dateTime, date, time);
  return StartEntry(name, method, date, time);
}

plat::TStream& TZippyWriter::StartEntry(plat::UStringView name, int method, uint16_t dosDate, uint16_t dosTime) {
  if (!stream_) throw plat::Exception(u"The zip writer is not open.");
  // The previous entry is finished before this one's offset is taken. That way its header is
  // patched and s.Position is back at the end of its data, where the new header goes.
  FinishEntry();
  if (method == -1) method = MethodForName(name);
  if (method != 0 && method != 8) ThrowMethodNotSupported();
  const std::string utf8 = plat::ToUtf8(name);
  // The name length field is 16 bits.
  if (utf8.size() > 65535) throw plat::Exception(u"File name is too long.");
  plat::TStream& s = *stream_;
  auto info = std::make_unique<TZipFileInfo>();
  info->Name = plat::UString(name);
  info->CompressionMethod = static_cast<uint16_t>(method);
  info->Flags = kUtf8NameFlag;
  info->DosDate = dosDate;
  info->DosTime = dosTime;
  info->LocalHeaderOffset = s.Position();
  info->DateTime = DosDateTimeToDateTime(dosDate, dosTime);
  // Added before anything is written; FinishEntry and Close find this entry as files_.Last().
  files_.Add(std::move(info));

  // The header is sized for zip64 up front: version 45, CRC 0, both sizes at the marker, and a
  // 20-byte extra block (id 1, 16 zero bytes) with room for two 64-bit sizes. This lets
  // FinishEntry patch it in place without moving data already written.
  plat::TBytes header;
  plat::ByteWriter w(header);
  w.U32(kLocalHeaderSignature);
  w.U16(45);
  w.U16(kUtf8NameFlag);
  w.U16(static_cast<uint16_t>(method));
  w.U16(dosTime);
  w.U16(dosDate);
  w.U32(0);
  w.U32(0xFFFFFFFF);
  w.U32(0xFFFFFFFF);
  w.U16(static_cast<uint16_t>(utf8.size()));
  w.U16(20);
  w.Bytes(utf8.data(), utf8.size());
  w.U16(1);
  w.U16(16);
  w.Zeros(16);
  s.WriteBytes(header);
  // FinishEntry recomputes the data start from this. Example: a 5-byte name at offset 0 puts data
  // at 0 + 30 + 5 + 20 = 55.
  nameBytes_ = utf8.size();
  const int64_t dataStart = s.Position();
  if (method == 0) {
    stored_ = std::make_unique<TStoredStream>(s, dataStart);
    return *stored_;
  }
  // Made once and reused; each TXCompressStream resets it for its entry.
  if (!deflater_) deflater_ = std::make_unique<TDeflater>();
  deflated_ = std::make_unique<TXCompressStream>(s, dataStart, *deflater_);
  return *deflated_;
}

void TZippyWriter::FinishEntry() {
  if (!stored_ && !deflated_) return;
  plat::TStream& s = *stream_;
  TZipFileInfo& info = files_.Last();
  const int64_t dataStart = info.LocalHeaderOffset + 30 + static_cast<int64_t>(nameBytes_) + 20;
  if (stored_) {
    info.Crc32 = stored_->Crc32();
    info.UncompressedSize = stored_->BytesWritten();
    stored_.reset();
  } else {
    info.Crc32 = deflated_->Crc32();
    info.UncompressedSize = deflated_->UncompressedCount();
    deflated_->Finish();
    deflated_.reset();
  }
  const int64_t endPos = s.Position();
  info.CompressedSize = endPos - dataStart;
  const int64_t extraPos = info.LocalHeaderOffset + 30 + static_cast<int64_t>(nameBytes_);
  // For a small entry, the version goes back to 20 and the CRC and sizes go to offsets 14, 18 and
  // 22. The 20 extra bytes are overwritten in place, so the data offset does not move.
  if (!info.NeedsZip64()) {
    s.SetPosition(info.LocalHeaderOffset + 4);
    WriteU16(s, 20);
    s.SetPosition(info.LocalHeaderOffset + 14);
    WriteU32(s, info.Crc32);
    WriteU32(s, static_cast<uint32_t>(info.CompressedSize));
    WriteU32(s, static_cast<uint32_t>(info.UncompressedSize));
    // The zip64 block becomes a padding block of the same length.
    uint8_t padding[20] = {0x20, 0xA2, 16, 0, 0x28, 0xA0};
    s.SetPosition(extraPos);
    s.WriteBuffer(padding, sizeof padding);
  } else {
    // For zip64, the 32-bit size fields keep their markers and the real sizes go into the extra
    // block after its 4-byte id and size. An offset of 4 GiB or more alone also takes this path.
    s.SetPosition(info.LocalHeaderOffset + 14);
    WriteU32(s, info.Crc32);
    s.SetPosition(extraPos + 4);
    WriteU64(s, static_cast<uint64_t>(info.UncompressedSize));
    WriteU64(s, static_cast<uint64_t>(info.CompressedSize));
  }
  // Returns to the end of the data so the next header or the directory follows it.
  s.SetPosition(endPos);
}

void TZippyWriter::WriteCentralDirectory() {
  plat::TStream& s = *stream_;
  const int64_t cdOffset = s.Position();
  plat::TBytes buffer;
  plat::ByteWriter w(buffer);
  // Headers are built in buffer and written every 64 KiB. The directory size below counts both the
  // bytes already written and those still buffered.
  auto flush = [&] {
    s.WriteBytes(buffer);
    buffer.clear();
  };
  for (int32_t i = 0; i < files_.Count(); ++i) {
    const TZipFileInfo& info = files_[i];
    // A zip64 entry writes markers in its three 32-bit fields and a 28-byte extra field: a 4-byte
    // id and size plus three 8-byte values.
    const bool zip64 = info.NeedsZip64();
    const std::string name = plat::ToUtf8(info.Name);
    w.U32(kCentralHeaderSignature);
    w.U16(45);
    w.U16(zip64 ? 45 : 20);
    w.U16(info.Flags);
    w.U16(info.CompressionMethod);
    w.U16(info.DosTime);
    w.U16(info.DosDate);
    w.U32(info.Crc32);
    w.U32(zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(info.CompressedSize));
    w.U32(zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(info.UncompressedSize));
    w.U16(static_cast<uint16_t>(name.size()));
    w.U16(zip64 ? 28 : 0);
    // Comment length, disk number, internal attributes, and then the 32-bit external attributes
    // are all zero.
    w.U16(0);
    w.U16(0);
    w.U16(0);
    w.U32(0);
    w.U32(zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(info.LocalHeaderOffset));
    w.Bytes(name.data(), name.size());
    if (zip64) {
      w.U16(1);
      w.U16(24);
      w.U64(static_cast<uint64_t>(info.UncompressedSize));
      w.U64(static_cast<uint64_t>(info.CompressedSize));
      w.U64(static_cast<uint64_t>(info.LocalHeaderOffset));
    }
    if (buffer.size() >= 64 * 1024) flush();
  }
  const int64_t cdSize = s.Position() - cdOffset + static_cast<int64_t>(buffer.size());
  const uint64_t count = static_cast<uint64_t>(files_.Count());
  // The count threshold is 65534, so an end-record count of 0xFFFF always means the zip64 record
  // holds it, which matches the reader's test.
  if (cdOffset >= kMax32 || cdSize >= kMax32 || count > 65534) {
    // The zip64 record starts where the buffered bytes end; 44 is its 56 bytes minus the signature
    // and size fields. The locator follows right away, directly before the end record, where
    // ReadCentralDirectory looks for it.
    const int64_t recordPos = s.Position() + static_cast<int64_t>(buffer.size());
    w.U32(kZip64EndSignature);
    w.U64(44);
    w.U16(20);
    w.U16(45);
    w.U32(0);
    w.U32(0);
    w.U64(count);
    w.U64(count);
    w.U64(static_cast<uint64_t>(cdSize));
    w.U64(static_cast<uint64_t>(cdOffset));
    w.U32(kZip64LocatorSignature);
    w.U32(0);
    w.U64(static_cast<uint64_t>(recordPos));
    w.U32(1);
  }
  const uint16_t count16 = count > 65534 ? 0xFFFF : static_cast<uint16_t>(count);
  w.U32(kEndSignature);
  w.U16(0);
  w.U16(0);
  w.U16(count16);
  w.U16(count16);
  w.U32(Clamp32(cdSize));
  w.U32(Clamp32(cdOffset));
  w.U16(0);
  flush();
}

void TZippyWriter::Close() {
  // After the first run, or when never opened, Close only drops state; closed_ is set before
  // writing, so the destructor never writes the directory a second time.
  if (closed_ || !stream_) {
    files_.Clear();
    owned_.reset();
    stream_ = nullptr;
    return;
  }
  closed_ = true;
  try {
    FinishEntry();
    WriteCentralDirectory();
  } catch (...) {
    // On failure the same state is dropped before rethrowing, so the writer ends up closed either
    // way.
    stored_.reset();
    deflated_.reset();
    files_.Clear();
    owned_.reset();
    stream_ = nullptr;
    throw;
  }
  files_.Clear();
  owned_.reset();
  stream_ = nullptr;
}

}  // namespace dzv
