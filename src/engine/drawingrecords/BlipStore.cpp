/*
 * Keeps the blip store. The store container holds the FBSE children, shares equal pictures through
 * AddBlip and registers itself in the drawing-group cache. Each FBSE keeps two counts: the cRef
 * word inside its data and a separate holder count. Release removes the FBSE from the store when
 * both counts are spent. SaveGraphicToStream writes a picture back out as a file of its own: it
 * rebuilds a bitmap file header for DIBs and hands metafiles to WriteBlipMetafile, which can add a
 * placeable header and inflate the data.
 */
#include "engine/drawingrecords/BlipStore.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <limits>

#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/Compressor.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherShared.h"

namespace dzv {

namespace {

// Offsets inside the 36-byte FBSE prefix: the cRef word, and the byte whose value is the length of
// the name that follows the prefix.
constexpr int32_t kCRefOffset = 24;
constexpr int32_t kCbNameOffset = 33;
// The metafile header that WriteBlipMetafile reads is 34 bytes long, and its compression byte sits
// at offset 32.
constexpr int32_t kMetafileHeaderSize = 34;

// Rows are indexed by image type 0 to 4, and each row gives the blip codes of one type.
const TBlipKind kKinds[] = {
    {2, 0xF01A, 0x3D4, 0x3D5, -1},     // EMF
    {3, 0xF01B, 0x216, 0x217, -1},     // WMF
    {5, 0xF01D, 0x46A, 0x46B, 0x6E3},  // JPEG
    {6, 0xF01E, 0x6E0, 0x6E1, -1},     // PNG
    {7, 0xF01F, 0x7A8, 0x7A9, -1},     // DIB
};
// Any other image type gets this kind; its -1 instances never match an instance read from a
// header, because read instances are 0 or above.
const TBlipKind kOtherKind = {1, 0xF019, 0, -1, -1};

// Writes data from offset from to the end; a from equal to the size writes nothing, and a from
// past the size raises the range error.
void WriteRange(plat::TStream& stream, const plat::TBytes& data, int64_t from) {
  if (from > static_cast<int64_t>(data.size())) throw plat::ERangeError(std::string_view("Range check error"));
  stream.WriteBuffer(data.data() + from, static_cast<int64_t>(data.size()) - from);
}

// A value that fits 16 bits is kept and anything else becomes the fallback: 40000 gives the
// fallback.
int16_t FitOr(int64_t v, int16_t fallback) {
  return v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max() ? fallback
                                                                                             : static_cast<int16_t>(v);
}

}  // namespace

void WriteBlipMetafile(const plat::TBytes& data, int64_t start, plat::TStream& stream, bool placeable) {
  // cbSize is the first word of the metafile header, the uncompressed size that CreateBlipEntry
  // writes; it is passed to Decompress.
  const int64_t cbSize = static_cast<int64_t>(BytesGetUInt32(data, start));
  if (placeable) {
    TWmfHeader h;
    // The four bounds are 32-bit values; any bound outside 16 bits becomes 0 for left and top and
    // 4095 for right and bottom instead of wrapping.
    h.Left = FitOr(BytesGetInt32(data, start + 4), 0);
    h.Top = FitOr(BytesGetInt32(data, start + 8), 0);
    h.Right = FitOr(BytesGetInt32(data, start + 12), 4095);
    h.Bottom = FitOr(BytesGetInt32(data, start + 16), 4095);
    stream.WriteBytes(h.Bytes());
  }
  // Fewer than 34 bytes from start raise the range error before the compression byte is read.
  if (start + kMetafileHeaderSize > static_cast<int64_t>(data.size()))
    throw plat::ERangeError(std::string_view("Range check error"));
  // A compression byte of 0 means the bytes after the header are inflated; any other value copies
  // them as they are.
  if (data[static_cast<size_t>(start + 32)] == 0)
    TCompressor::Decompress(data, start + kMetafileHeaderSize, stream, cbSize);
  else
    WriteRange(stream, data, start + kMetafileHeaderSize);
}

// Types 0 to 4 pick their row; negative and larger types get kOtherKind.
const TBlipKind& BlipKindOf(int32_t imageType) {
  return imageType >= 0 && imageType < 5 ? kKinds[imageType] : kOtherKind;
}

plat::TBytes TWmfHeader::Bytes() const {
  plat::TBytes out;
  // The output is the key, a zero handle word, the four bounds, the inch value, a zero reserved
  // word and then the checksum: 4 + 12 + 4 + 2 = 22 bytes.
  Put32(out, kPlaceableWmfKey);
  for (uint16_t w : {uint16_t{0}, static_cast<uint16_t>(Left), static_cast<uint16_t>(Top),
                     static_cast<uint16_t>(Right), static_cast<uint16_t>(Bottom), Inch}) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  Put32(out, 0);
  uint16_t sum = 0;
  // The checksum covers the first 20 bytes as ten little-endian words, key and reserved word
  // included.
  for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(out[i] | (out[i + 1] << 8));
  out.push_back(static_cast<uint8_t>(sum));
  out.push_back(static_cast<uint8_t>(sum >> 8));
  return out;
}

// ---------------------------------------------------------------------------
// TEscherBStoreRecord

TEscherBStoreRecord::TEscherBStoreRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                         TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherContainerRecord(header, groupCache, dwgCache, parent) {
  // The store claims the cache's store slot through RegisterOnce, passing the duplicated-store
  // message.
  Register();
}

TEscherBStoreRecord::~TEscherBStoreRecord() {
  // The pictures go before the store leaves the cache, so none of them
  // looks for a store that is half gone.
  ContainedRecords.Clear();
  // The slot is cleared only if it still names this store.
  if (DwgGroupCache != nullptr && DwgGroupCache->BStore == this) DwgGroupCache->BStore = nullptr;
}

void TEscherBStoreRecord::Register() {
  if (DwgGroupCache != nullptr) RegisterOnce(DwgGroupCache->BStore, this, EscherMsg::ErrDuplicatedBStore);
}

std::unique_ptr<TEscherRecord> TEscherBStoreRecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                           TCoreSheetInfo* copyContext,
                                                           TEscherDwgGroupCache* groupCache,
                                                           TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy =
      TEscherContainerRecord::CopyTo(rowOffset, colOffset, copyContext, groupCache, dwgCache);
  // The copy is registered against the cache it was built with, so it becomes that cache's store.
  static_cast<TEscherBStoreRecord*>(copy.get())->Register();
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherBStoreRecord::Clone() const { return CloneAs<TEscherBStoreRecord>(); }

void TEscherBStoreRecord::AssignBlipIndexes() {
  // Numbers follow positions from 1, so FBSE children at positions 0, 1 and 2 get 1, 2 and 3; a
  // child of another type leaves its number unused.
  for (int32_t i = 0; i < ContainedRecords.Count(); ++i)
    if (auto* bse = dynamic_cast<TEscherBSERecord*>(ContainedRecords[i])) bse->BlipIndex = i + 1;
}

int32_t TEscherBStoreRecord::AddBlip(std::unique_ptr<TEscherBSERecord> blip) {
  int32_t index = 0;
  // A new blip is inserted at the index that Find leaves when it finds no equal record.
  if (!ContainedRecords.Find(blip.get(), index)) {
    blip->SetParent(this);
    // Sorted is saved and restored around Insert, so the list keeps its flag after inserting at
    // Find's position.
    const bool sorted = ContainedRecords.Sorted;
    ContainedRecords.Insert(index, std::move(blip));
    ContainedRecords.Sorted = sorted;
  }
  // A found record and a newly inserted one both gain a reference; when an equal record was found,
  // blip is freed on return as its unique_ptr leaves scope.
  static_cast<TEscherBSERecord*>(ContainedRecords[index])->AddRef();
  return index;
}

// ---------------------------------------------------------------------------
// TEscherBSERecord

TEscherBSERecord::TEscherBSERecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                   TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherDataRecord(header, groupCache, dwgCache, parent) {}

std::unique_ptr<TEscherRecord> TEscherBSERecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                        TCoreSheetInfo* copyContext, TEscherDwgGroupCache* groupCache,
                                                        TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy =
      TEscherDataRecord::CopyTo(rowOffset, colOffset, copyContext, groupCache, dwgCache);
  auto* bse = static_cast<TEscherBSERecord*>(copy.get());
  // The copy's cRef word is zeroed; data too short to hold the word is left alone.
  if (bse->Data.size() >= kCRefOffset + 4) BytesSetUInt32(bse->Data, kCRefOffset, 0);
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherBSERecord::Clone() const {
  auto c = CloneAs<TEscherBSERecord>();
  // The clone gets its BlipIndex assigned here.
  c->BlipIndex = BlipIndex;
  return c;
}

// FBSE records are ordered by total size, then by bytes 2 to 17 (the identifier CreateBlipEntry
// writes), then by their bytes after the prefix; any other record type gets the base comparison.
int32_t TEscherBSERecord::CompareRec(const TEscherRecord* other) const {
  const auto* o = dynamic_cast<const TEscherBSERecord*>(other);
  if (o == nullptr) return TEscherDataRecord::CompareRec(other);
  if (TotalDataSize != o->TotalDataSize) return TotalDataSize < o->TotalDataSize ? -1 : 1;
  for (size_t i = 2; i < 18; ++i) {
    // A byte beyond the data reads as -1, so the shorter record sorts first at that position.
    const int a = i < Data.size() ? Data[i] : -1;
    const int b = i < o->Data.size() ? o->Data[i] : -1;
    if (a != b) return a < b ? -1 : 1;
  }
  const auto tail = [](const plat::TBytes& d, size_t from) {
    return d.size() > from ? std::span<const uint8_t>(d.data() + from, d.size() - from) : std::span<const uint8_t>();
  };
  const auto a = tail(Data, kBSEHeaderSize);
  const auto b = tail(o->Data, kBSEHeaderSize);
  // Identical bytes after the prefix make two records equal, whatever their other prefix bytes
  // hold from byte 18 on.
  if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin())) return 0;
  // The offset is taken from this record's name length alone and applied to both records: with a
  // cbName of 0 the comparison starts at byte 36.
  const size_t from = kBSEHeaderSize + (Data.size() > kCbNameOffset ? Data[kCbNameOffset] : 0);
  const auto x = tail(Data, from);
  const auto y = tail(o->Data, from);
  for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  // When one tail is the start of the other, the shorter tail sorts first.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return 0;
}

void TEscherBSERecord::AddRef() {
  BytesIncUInt32(Data, kCRefOffset, 1);
  // The holder count stops at UINT32_MAX instead of wrapping.
  if (holders_ < UINT32_MAX) ++holders_;
}

void TEscherBSERecord::Release() {
  if (holders_ > 0) --holders_;
  // refs is read before the decrement, so refs <= 1 means the count is now 0.
  const uint32_t refs = References();
  if (refs > 0) BytesSetUInt32(Data, kCRefOffset, refs - 1);
  // Nothing of this record may be used after this call.
  if (refs <= 1 && holders_ == 0 && DwgGroupCache != nullptr && DwgGroupCache->BStore != nullptr)
    DwgGroupCache->BStore->ContainedRecords.Remove(this);  // frees this record
}

uint32_t TEscherBSERecord::References() const { return static_cast<uint32_t>(BytesGetUInt32(Data, kCRefOffset)); }

void TEscherBSERecord::NoteLoadedReference() {
  if (holders_ < UINT32_MAX) ++holders_;
  // The count is only ever raised: a read cRef of 3 with 5 holders becomes 5, while a cRef of 7
  // with 2 holders stays 7.
  if (References() < holders_) BytesSetUInt32(Data, kCRefOffset, holders_);
}

void TEscherBSERecord::HandOverToLoad() {
  // Both counts drop by one without the removal check that Release makes.
  if (holders_ > 0) --holders_;
  if (References() > 0) BytesSetUInt32(Data, kCRefOffset, References() - 1);
}

void TEscherBSERecord::CopyFromData(const plat::TBytes& prefix, const plat::TBytes& blipHeader,
                                    const plat::TBytes& picture) {
  // The record's size must already equal the prefix, the blip header and the picture together, as
  // CreateBlipEntry builds it; any other size raises the internal error.
  if (prefix.size() != kBSEHeaderSize || blipHeader.size() != kEscherHeaderSize ||
      TotalDataSize != static_cast<int64_t>(kBSEHeaderSize + kEscherHeaderSize + picture.size()))
    DzvRaiseXlsError(XlsMsg::InternalError);
  Data.clear();
  Data.reserve(static_cast<size_t>(TotalDataSize));
  Data.insert(Data.end(), prefix.begin(), prefix.end());
  Data.insert(Data.end(), blipHeader.begin(), blipHeader.end());
  Data.insert(Data.end(), picture.begin(), picture.end());
  LoadedDataSize = TotalDataSize;
}

TXlsImgType TEscherBSERecord::GetImageType() const {
  // Byte 0 of the prefix is the blip type code; an empty record raises the range error.
  if (Data.empty()) throw plat::ERangeError(std::string_view("Range check error"));
  switch (Data[0]) {
    case 2: return TXlsImgType::Emf;
    case 3: return TXlsImgType::Wmf;
    case 5: return TXlsImgType::Jpeg;
    case 6: return TXlsImgType::Png;
    case 7: return TXlsImgType::Bmp;
    default: return TXlsImgType::Unknown;
  }
}

TXlsImgType TEscherBSERecord::SaveGraphicToStream(plat::TStream& stream) const {
  if (Data.size() < kCbNameOffset + 1) throw plat::ERangeError(std::string_view("Range check error"));
  const TXlsImgType type = GetImageType();
  // The blip record starts after the prefix and the name, which is at byte 36 when cbName is 0.
  const int64_t offset = kBSEHeaderSize + Data[kCbNameOffset];
  const bool bitmap = type == TXlsImgType::Jpeg || type == TXlsImgType::Png || type == TXlsImgType::Bmp;
  // Picture bytes start after the blip header and the 16-byte identifier, plus one more byte for
  // bitmaps, the byte CreateBlipEntry writes as 0xFF.
  int64_t start = offset + kEscherHeaderSize + (bitmap ? 17 : 16);
  // The instance is the blip header's first word shifted right by four bits.
  const int32_t instance = BytesGetUInt16(Data, offset) >> 4;
  const TBlipKind& kind = BlipKindOf(static_cast<int32_t>(type));
  // A second 16-byte identifier is skipped when the instance is one that carries it.
  if (type != TXlsImgType::Unknown && (instance == kind.TwoUidInstance || instance == kind.TwoUidInstanceAlt))
    start += 16;
  if (start > static_cast<int64_t>(Data.size())) throw plat::ERangeError(std::string_view("Range check error"));
  switch (type) {
    case TXlsImgType::Bmp: {
      const uint32_t headerSize = BytesGetUInt16(Data, start);
      uint32_t bitCount;
      uint32_t entrySize;
      // A header size of 12 or less is read as the short header, with the bit count at offset 10
      // and 3-byte palette entries; a larger header has the bit count at offset 14 and 4-byte
      // entries.
      if (headerSize <= 12) {
        bitCount = BytesGetUInt16(Data, start + 10);
        entrySize = 3;
      } else {
        bitCount = BytesGetUInt16(Data, start + 14);
        entrySize = 4;
      }
      // Below 16 bits per pixel the palette has 2^bitCount entries: 8 bits with a 40-byte header
      // give 256 * 4 = 1024 bytes, so the pixels start at 14 + 40 + 1024 = 1078.
      const uint32_t palette = bitCount < 16 ? (1u << bitCount) * entrySize : 0;
      plat::TBytes file = {'B', 'M'};
      // The file size is the DIB bytes plus the 14-byte file header rebuilt here.
      Put32(file, static_cast<uint32_t>(static_cast<int64_t>(Data.size()) - start + 14));
      Put32(file, 0);
      Put32(file, 14 + headerSize + palette);
      stream.WriteBytes(file);
      WriteRange(stream, Data, start);
      break;
    }
    // Only WMF gets a placeable header; EMF is written as its metafile alone.
    case TXlsImgType::Wmf: WriteBlipMetafile(Data, start, stream, true); break;
    case TXlsImgType::Emf: WriteBlipMetafile(Data, start, stream, false); break;
    // JPEG, PNG and unknown types are copied from start as they are.
    default: WriteRange(stream, Data, start); break;
  }
  return type;
}

}  // namespace dzv
