/*
 * Computes MD5 digests through OpenSSL's EVP interface behind a write-only stream, and manages
 * picture-store entries. Each entry keeps its reference count inside its own body bytes, and
 * entries are ordered by size, then by digest. ConvertGraphicToBSE hashes the picture with
 * TMd5Stream, builds the entry's 36 bytes of fields and the 8-byte embedded blip header, and fills
 * the entry through CopyFromData. ShareOrInsert then returns an equal existing entry or inserts
 * the new one at its sorted place. Release takes an entry out of its store when its count drops to
 * zero, and SaveToStream numbers the entries from 1 just before they are written.
 */
#include "legacyxls/EscherBlips.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace legacyxls {

// Keeps the OpenSSL context out of the header, which only declares TState.
struct TMd5Stream::TState {
  EVP_MD_CTX* Ctx = nullptr;
};

// The context is allocated once for the stream's life; Restart then prepares the first digest. A
// failed allocation raises a logical error.
TMd5Stream::TMd5Stream() : FState(std::make_unique<TState>()) {
  FState->Ctx = EVP_MD_CTX_new();
  if (!FState->Ctx) RaiseXls(msg::ErrLogicalError);
  Restart();
}

TMd5Stream::~TMd5Stream() { EVP_MD_CTX_free(FState->Ctx); }

// Initialising with EVP_md5 again discards any partial state. FWritten is reset so that Seek
// reports only the bytes written since the last digest.
void TMd5Stream::Restart() {
  if (EVP_DigestInit_ex(FState->Ctx, EVP_md5(), nullptr) != 1) RaiseXls(msg::ErrLogicalError);
  FWritten = 0;
}

// A read always yields 0 bytes because the stream is write-only.
int64_t TMd5Stream::Read(void*, int64_t) { return 0; }

// The count is checked before the cast to size_t, so a negative count is ignored and reports 0
// instead of becoming a huge length.
int64_t TMd5Stream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (EVP_DigestUpdate(FState->Ctx, buffer, static_cast<size_t>(count)) != 1) RaiseXls(msg::ErrLogicalError);
  FWritten += count;
  return count;
}

// Only Seek(0, soCurrent), the position query, is accepted, and anything else raises. For example,
// after writes of 10 and 6 bytes it returns 16.
int64_t TMd5Stream::Seek(int64_t offset, plat::TSeekOrigin origin) {
  if (offset != 0 || origin != plat::TSeekOrigin::soCurrent) RaiseXls(msg::ErrLogicalError);
  return FWritten;
}

void TMd5Stream::SetSize(int64_t) { RaiseXls(msg::ErrLogicalError); }

// Finalising leaves the context unusable, so Restart runs right after and the stream can hash new
// data. A digest length other than 16 raises.
std::array<uint8_t, 16> TMd5Stream::GetDigest() {
  std::array<uint8_t, 16> d{};
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(FState->Ctx, d.data(), &n) != 1 || n != 16) RaiseXls(msg::ErrLogicalError);
  Restart();
  return d;
}

namespace escherblips {

// The embedded blip starts at HeaderSize plus the name length that is stored in byte 33.
constexpr size_t HeaderSize = 36;  // the entry's own fields
// Offset of the 32-bit reference count inside an entry's body.
constexpr size_t RefCountAt = 24;

// Ties a picture type to the entry's type byte and to the record id and instance of the embedded
// blip. The instance is stored shifted left by 4 in the blip header.
struct TBlipKind {
  TXlsImgTypes Type;
  uint8_t BlipType;  // the entry's type byte
  uint16_t Id;       // the embedded blip record
  uint16_t Instance;
};

constexpr TBlipKind Kinds[] = {
    {TXlsImgTypes::xli_Emf, 2, 0xF01A, 0x3D4}, {TXlsImgTypes::xli_Wmf, 3, 0xF01B, 0x216},
    {TXlsImgTypes::xli_Jpeg, 5, 0xF01D, 0x46A}, {TXlsImgTypes::xli_Png, 6, 0xF01E, 0x6E0},
    {TXlsImgTypes::xli_Bmp, 7, 0xF01F, 0x7A8},
};

// A type byte that matches no row of Kinds gives xli_Unknown.
TXlsImgTypes TypeOfByte(uint8_t b) {
  for (const auto& k : Kinds)
    if (k.BlipType == b) return k.Type;
  return TXlsImgTypes::xli_Unknown;
}

// Blip instances that carry a second 16-byte identifier.
bool TwoUids(uint16_t instance) {
  // For these instances SaveGraphicToStream skips 32 identifier bytes instead of 16.
  switch (instance) {
    case 0x3D5:
    case 0x217:
    case 0x543:
    case 0x46B:
    case 0x6E1:
    case 0x7A9:
    case 0x6E3:
      return true;
    default:
      return false;
  }
}

}  // namespace escherblips

void TEscherBSERecord::AddRef() { IncCardinal(Data, escherblips::RefCountAt, 1); }

uint32_t TEscherBSERecord::References() const { return GetCardinal(Data, escherblips::RefCountAt); }

// The count is decremented first. The entry is removed from its store only when the count reaches
// zero and a store exists; an entry missing from the store's list is left untouched.
void TEscherBSERecord::Release(TEscherBSERecord* aBSE) {
  if (!aBSE) return;
  IncCardinal(aBSE->Data, escherblips::RefCountAt, -1);
  if (aBSE->References() != 0) return;
  TEscherBStoreRecord* store = aBSE->DwgGroupCache ? aBSE->DwgGroupCache->BStore : nullptr;
  if (!store) return;
  const int32_t at = store->FContainedRecords.IndexOf(aBSE);
  if (at >= 0) store->FContainedRecords.Delete(at);  // keeps the order: the store stays sorted
}

// The type comes from body byte 0; an empty body reads as unknown.
TXlsImgTypes TEscherBSERecord::ImgType() const {
  return Data.empty() ? TXlsImgTypes::xli_Unknown : escherblips::TypeOfByte(Data[0]);
}

// Sizes decide first, so sizes 100 and 120 give -1. Equal sizes then compare bytes 2 to 17, where
// ConvertGraphicToBSE writes the digest, as unsigned values, with missing bytes read as 0. A
// record that is not an entry but has the same size compares equal.
int TEscherBSERecord::CompareRec(const TEscherRecord& aRecord) const {
  if (TotalDataSize != aRecord.TotalDataSize) return TotalDataSize < aRecord.TotalDataSize ? -1 : 1;
  const auto* other = dynamic_cast<const TEscherBSERecord*>(&aRecord);
  if (!other) return 0;
  for (size_t i = 2; i < 18; ++i) {
    const uint8_t a = i < Data.size() ? Data[i] : 0, b = i < other->Data.size() ? other->Data[i] : 0;
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

// Data must already hold TotalDataSize bytes because the parts are copied in place. The size must
// equal the blip length plus 44 (36 of fields and 8 of blip header), so a 1017-byte body needs a
// total of 1061.
void TEscherBSERecord::CopyFromData(const uint8_t (&BSEHeader)[36], const uint8_t (&BlipHeader)[8],
                                    const plat::TBytes& BlipData) {
  if (static_cast<int64_t>(TotalDataSize) != static_cast<int64_t>(BlipData.size()) + 44)
    RaiseXls(msg::ErrLogicalError);
  std::memcpy(Data.data(), BSEHeader, 36);
  std::memcpy(Data.data() + 36, BlipHeader, 8);
  if (!BlipData.empty()) std::memcpy(Data.data() + 44, BlipData.data(), BlipData.size());
  MarkLoaded();
}

// A bitmap is given a 14-byte file header that starts with 'B','M'; the other header bytes stay
// zero.
void TEscherBSERecord::SaveGraphicToStream(plat::TStream& aData, TXlsImgTypes& aDataType) const {
  aDataType = ImgType();
  if (aDataType == TXlsImgTypes::xli_Bmp) {
    const uint8_t fileHeader[14] = {'B', 'M'};
    aData.WriteBuffer(fileHeader, 14);
  }
  // The embedded blip follows the entry's fields and its name; its body
  // starts with one or two identifiers and, for bitmaps, a tag byte.
  const size_t blipAt = escherblips::HeaderSize + (Data.size() > 33 ? Data[33] : 0);
  // The whole 8-byte blip header must fit inside the body.
  if (blipAt + 8 > Data.size()) RaiseXls(msg::ErrExcelInvalid);
  // The instance is the upper 12 bits of the first word.
  const uint16_t instance = static_cast<uint16_t>(GetWord(Data, blipAt) >> 4);
  const bool bitmap = aDataType == TXlsImgTypes::xli_Jpeg || aDataType == TXlsImgTypes::xli_Png ||
                      aDataType == TXlsImgTypes::xli_Bmp;
  // A PNG with instance 0x6E0 skips 16 + 1 = 17 bytes, and one with 0x6E1 skips 33.
  const size_t skip = 16 * (escherblips::TwoUids(instance) ? 2 : 1) + (bitmap ? 1 : 0);
  // The end is clamped to the body, so an overstated length in the blip header cannot make the
  // write read past Data.
  const size_t bodyEnd = std::min<size_t>(Data.size(), blipAt + 8 + GetCardinal(Data, blipAt + 4));
  const size_t from = blipAt + 8 + skip;
  if (from > bodyEnd) RaiseXls(msg::ErrExcelInvalid);
  aData.WriteBuffer(Data.data() + from, static_cast<int64_t>(bodyEnd - from));
}

// Registers itself as the group's only store; a second store in the same group raises.
TEscherBStoreRecord::TEscherBStoreRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                                         TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherContainerRecord(aHeader, aDwgGroupCache, aDwgCache, aParent) {
  if (DwgGroupCache) {
    if (DwgGroupCache->BStore) RaiseXls(msg::ErrDuplicatedBStore);
    DwgGroupCache->BStore = this;
  }
}

// Unregisters only while the group still points at this store.
TEscherBStoreRecord::~TEscherBStoreRecord() {
  FContainedRecords.Clear();
  if (DwgGroupCache && DwgGroupCache->BStore == this) DwgGroupCache->BStore = nullptr;
}

// Positions count from 1, so position 3 is item 2. An out-of-range position or an item that is not
// an entry raises.
TEscherBSERecord* TEscherBStoreRecord::Entry(int32_t aBlipPos) const {
  if (aBlipPos < 1 || aBlipPos > FContainedRecords.Count()) RaiseXls(msg::ErrExcelInvalid);
  auto* bse = dynamic_cast<TEscherBSERecord*>(FContainedRecords.Items(aBlipPos - 1));
  if (!bse) RaiseXls(msg::ErrExcelInvalid);
  return bse;
}

void TEscherBStoreRecord::AddRef(int32_t BlipPos) { Entry(BlipPos)->AddRef(); }

void TEscherBStoreRecord::Release(int32_t BlipPos) { TEscherBSERecord::Release(Entry(BlipPos)); }

// Find locates an equal entry by CompareRec, or else the sorted insertion index. When an equal
// entry is returned, aBSE is destroyed as its unique_ptr goes out of scope.
TEscherBSERecord* TEscherBStoreRecord::ShareOrInsert(std::unique_ptr<TEscherBSERecord> aBSE) {
  int32_t at = 0;
  if (FContainedRecords.Find(*aBSE, at)) {
    if (auto* existing = dynamic_cast<TEscherBSERecord*>(FContainedRecords.Items(at))) return existing;
  }
  TEscherBSERecord* r = aBSE.get();
  r->FParent = this;
  FContainedRecords.Insert(at, std::move(aBSE));
  return r;
}

// Numbering just before the write makes BStorePos match the saved order, so the third entry gets
// 3.
void TEscherBStoreRecord::SaveToStream(TOle2File& DataStream, TBreakList& BreakList) {
  for (int32_t i = 0; i < FContainedRecords.Count(); ++i)
    if (auto* bse = dynamic_cast<TEscherBSERecord*>(FContainedRecords.Items(i))) bse->BStorePos = i + 1;
  TEscherContainerRecord::SaveToStream(DataStream, BreakList);
}

// Types outside Kinds, and EMF and WMF, raise the metafile error.
std::unique_ptr<TEscherBSERecord> ConvertGraphicToBSE(const plat::TBytes& Data, TXlsImgTypes DataType,
                                                      TEscherDwgGroupCache* aDwgGroupCache,
                                                      TEscherDwgCache* aDwgCache) {
  const escherblips::TBlipKind* kind = nullptr;
  for (const auto& k : escherblips::Kinds)
    if (k.Type == DataType) kind = &k;
  if (!kind || DataType == TXlsImgTypes::xli_Emf || DataType == TXlsImgTypes::xli_Wmf)
    RaiseXls(msg::ErrMetafileInsert);
  // 44 bytes of fields and headers, 16 of digest and the tag byte.
  if (Data.size() > 0x7FFFFFFFu - 61) RaiseXls(msg::ErrExcelInvalid);

  TMd5Stream md5;
  md5.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  const std::array<uint8_t, 16> digest = md5.GetDigest();

  // The body is the digest, a 0xFF tag byte, then the picture. A 1000-byte PNG gives a 1017-byte
  // body.
  plat::TBytes body;
  body.reserve(Data.size() + 17);
  body.insert(body.end(), digest.begin(), digest.end());
  body.push_back(0xFF);
  body.insert(body.end(), Data.begin(), Data.end());

  // The digest at offset 2 is the key CompareRec uses. Offset 20 holds the body plus its blip
  // header, which is 1025 in the example.
  uint8_t header[36] = {};
  header[0] = kind->BlipType;
  header[1] = 4;
  std::memcpy(header + 2, digest.data(), 16);
  SetWord(header, 18, 0x00FF);
  SetCardinal(header, 20, static_cast<uint32_t>(body.size() + 8));
  // Holds the instance shifted into the upper 12 bits, the record id, and the body length.
  uint8_t blip[8];
  SetWord(blip, 0, static_cast<uint16_t>(kind->Instance << 4));
  SetWord(blip, 2, kind->Id);
  SetCardinal(blip, 4, static_cast<uint32_t>(body.size()));

  auto* store = aDwgGroupCache ? aDwgGroupCache->BStore : nullptr;
  // The instance is the type byte times 16 plus 2 (PNG: 98). The size is body plus 44, which is
  // 1061 in the example and passes CopyFromData's check.
  auto bse = std::make_unique<TEscherBSERecord>(
      TEscherRecordHeader{static_cast<uint16_t>(kind->BlipType * 16 + 2), escher::BSE,
                          static_cast<uint32_t>(body.size() + 44)},
      aDwgGroupCache, aDwgCache, store);
  bse->CopyFromData(header, blip, body);
  return bse;
}

}  // namespace legacyxls
