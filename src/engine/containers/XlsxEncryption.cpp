/*
 * Builds an agile-encrypted xlsx package. The writer collects the plain zip in memory behind an
 * 8-byte size field, and Finish encrypts it and writes a compound file that holds it. Finish makes
 * a random package key and encrypts each 4096-byte segment with AES-CBC under its own IV. It
 * encrypts an HMAC key and the HMAC of the stream with the package key, and a verifier and the
 * package key under a password-derived key. These values go into the EncryptionInfo XML, written
 * into the empty template from BuildEmptyEncryptedFile before the encrypted bytes go into the
 * target as EncryptedPackage; Finish runs once, after all writes.
 */
#include "engine/containers/XlsxEncryption.h"

#include <algorithm>
#include <string>

#include "engine/containers/Ole2File.h"
#include "engine/containers/EncryptionCommon.h"
#include "engine/containers/XlsxDecryption.h"
#include "engine/core/BaseCrypto.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/Identifiers.h"
#include "engine/core/Protection.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
// EncryptedPackage starts with the plaintext length as 8 bytes; the writer keeps that room at the
// front of data_ and hides it from its callers' positions and sizes.
constexpr int64_t kSizeField = 8;
constexpr int32_t kSaltSize = 16;
constexpr int32_t kBlockSize = 16;
// The SHA-1 digest length, used as the length of the random HMAC key.
constexpr int32_t kHashSize = 20;
constexpr int32_t kXmlAndPaddingSize = 4098;
// EncryptedPackage is handed to the compound file in pieces of at most this many bytes.
constexpr int32_t kCopyPiece = 8192;


constexpr char kEncryptionNamespace[] = "http://schemas.microsoft.com/office/2006/encryption";
constexpr char kPasswordNamespace[] = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// The bytes zero-filled to whole blocks and encrypted.
plat::TBytes EncryptBytes(plat::TBytes data, ICryptoTransform& encryptor) {
  // Rounds up to whole blocks, e.g. a 20-byte hash becomes 32 bytes with 12 trailing zeros; empty
  // data stays empty and the encryptor is never called.
  const int32_t size = static_cast<int32_t>((data.size() + kBlockSize - 1) / kBlockSize * kBlockSize);
  data.resize(static_cast<size_t>(size), 0);
  int32_t length = 0;
  if (size > 0) encryptor.EncryptBlocks(data.data(), size, length, true, size);
  return data;
}

std::string Base64(const plat::TBytes& bytes) { return plat::ToUtf8(BytesToBase64(bytes)); }

void Attribute(std::string& xml, const char* name, const std::string& value) {
  xml += ' ';
  xml += name;
  xml += "=\"";
  xml += value;
  xml += '"';
}

// The eight cipher attributes of keyData and of the password key.
void WriteCipherAttributes(std::string& xml, const TCipherParams& params, const TEncryptionKey& key) {
  // Only CBC and CFB can be named; any other chaining mode raises the unsupported-encryption
  // message before a single attribute is appended.
  const char* chaining = nullptr;
  switch (static_cast<TCipherMode>(params.ChainingMode)) {
    case TCipherMode::CBC: chaining = "ChainingModeCBC"; break;
    case TCipherMode::CFB: chaining = "ChainingModeCFB"; break;
    default: DzvRaiseXlsError(kMsgUnsupportedEncryption);
  }
  Attribute(xml, "saltSize", std::to_string(key.Salt.size()));
  Attribute(xml, "blockSize", std::to_string(key.BlockSize));
  Attribute(xml, "keyBits", std::to_string(key.KeySize * 8));
  Attribute(xml, "hashSize", std::to_string(key.HashSize()));
  Attribute(xml, "cipherAlgorithm", "AES");
  Attribute(xml, "cipherChaining", chaining);
  // Fixed to SHA1, matching the HashAlgorithm that Finish gives both keys.
  Attribute(xml, "hashAlgorithm", "SHA1");
  Attribute(xml, "saltValue", Base64(key.Salt));
}

struct TEncryptedValues {
  plat::TBytes HmacKey, HmacValue, VerifierInput, VerifierValue, KeyValue;
};

// Attribute values are not escaped; they are numbers, fixed names or base64, whose characters need
// no escaping in XML. The password key gets its spinCount first, then the same cipher attributes
// as keyData but with its own salt.
std::string BuildEncryptionXml(const TCipherParams& params, const TEncryptionKey& dataKey,
                               const TEncryptionKey& passwordKey, const TEncryptedValues& values) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<encryption";
  Attribute(xml, "xmlns", kEncryptionNamespace);
  Attribute(xml, "xmlns:p", kPasswordNamespace);
  xml += "><keyData";
  WriteCipherAttributes(xml, params, dataKey);
  xml += "/><dataIntegrity";
  Attribute(xml, "encryptedHmacKey", Base64(values.HmacKey));
  Attribute(xml, "encryptedHmacValue", Base64(values.HmacValue));
  xml += "/><keyEncryptors><keyEncryptor";
  Attribute(xml, "uri", kPasswordNamespace);
  xml += "><p:encryptedKey";
  Attribute(xml, "spinCount", std::to_string(passwordKey.SpinCount));
  WriteCipherAttributes(xml, params, passwordKey);
  Attribute(xml, "encryptedVerifierHashInput", Base64(values.VerifierInput));
  Attribute(xml, "encryptedVerifierHashValue", Base64(values.VerifierValue));
  Attribute(xml, "encryptedKeyValue", Base64(values.KeyValue));
  xml += "/></keyEncryptor></keyEncryptors></encryption>";
  return xml;
}

// Version 4.4, flags 0x40, then the XML with its byte-order mark, padded
// with spaces to 4098 bytes.
plat::TBytes EncryptionInfoBytes(const std::string& xml) {
  static constexpr uint8_t kHeader[] = {4, 0, 4, 0, 0x40, 0, 0, 0, 0xEF, 0xBB, 0xBF};
  const size_t size = TXlsxCryptoStreamWriter::kEncryptionInfoSize;
  // The XML must fit after the 11 header bytes, otherwise Finish fails with an internal error
  // instead of truncating it.
  if (sizeof(kHeader) + xml.size() > size) DzvRaiseXlsError(XlsMsg::InternalError);
  // Starting from all spaces leaves the padding in place behind the copied XML.
  plat::TBytes info(size, 0x20);
  std::copy(std::begin(kHeader), std::end(kHeader), info.begin());
  std::copy(xml.begin(), xml.end(), info.begin() + sizeof(kHeader));
  return info;
}

// ---------------------------------------------------------------- data spaces

// A length-prefixed UTF-16 text padded to a multiple of 4 bytes.
void AppendUnicodeLP(plat::TBytes& out, const char16_t* text) {
  // The prefix counts bytes, not characters: "StrongEncryptionDataSpace" has 25 characters, so the
  // prefix is 50 and the 54 bytes written grow to 56 with two zeros when out was 4-aligned before.
  const plat::UStringView view(text);
  const uint32_t length = static_cast<uint32_t>(view.size() * 2);
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(length >> (8 * k)));
  for (char16_t c : view) {
    // Each UTF-16 code unit is stored low byte first.
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  while (out.size() % 4 != 0) out.push_back(0);
}

void AppendVersions(plat::TBytes& out) {
  for (int k = 0; k < 3; ++k) AppendUInt32(out, 1);  // major 1, minor 0: reader, updater, writer
}

plat::TBytes VersionStream() {
  plat::TBytes out;
  AppendUnicodeLP(out, u"Microsoft.Container.DataSpaces");
  AppendVersions(out);
  return out;
}

plat::TBytes DataSpaceMapStream() {
  plat::TBytes entry;
  AppendUInt32(entry, 1);  // reference components
  AppendUInt32(entry, 0);  // a stream
  AppendUnicodeLP(entry, u"EncryptedPackage");
  AppendUnicodeLP(entry, u"StrongEncryptionDataSpace");
  plat::TBytes out;
  AppendUInt32(out, 8);  // header length
  AppendUInt32(out, 1);  // entries
  // The entry length counts its own 4-byte field as well as the entry body.
  AppendUInt32(out, static_cast<uint32_t>(entry.size() + 4));
  out.insert(out.end(), entry.begin(), entry.end());
  return out;
}

plat::TBytes DataSpaceDefinitionStream() {
  plat::TBytes out;
  AppendUInt32(out, 8);  // header length
  AppendUInt32(out, 1);  // transforms
  AppendUnicodeLP(out, u"StrongEncryptionTransform");
  return out;
}

plat::TBytes PrimaryStream() {
  plat::TBytes header;
  AppendUInt32(header, 1);  // transform type
  AppendUnicodeLP(header, u"{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}");
  plat::TBytes out;
  // The count includes this 4-byte field itself.
  AppendUInt32(out, static_cast<uint32_t>(header.size() + 4));  // bytes before the name
  out.insert(out.end(), header.begin(), header.end());
  AppendUnicodeLP(out, u"Microsoft.Container.EncryptionTransform");
  AppendVersions(out);
  AppendUInt32(out, 0);  // empty encryption name
  AppendUInt32(out, 0);  // block size
  AppendUInt32(out, 0);  // cipher mode
  AppendUInt32(out, 4);  // reserved
  return out;
}

// ---------------------------------------------------------------- compound file

constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr int32_t kSector = 512;
constexpr int32_t kMiniSector = 64;

// One directory entry of the template; Left, Right and Child are indexes into the entries vector,
// or kNoStream for none.
struct TTemplateEntry {
  const char16_t* Name;
  uint8_t Type;  // 1 storage, 2 stream, 5 root
  uint8_t Colour;  // 0 red, 1 black
  uint32_t Left, Right, Child;
  plat::TBytes Data;
};

void SetUInt16(plat::TBytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void SetUInt32(plat::TBytes& bytes, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
}
}  // namespace

// Lays out 512-byte sectors as header, one FAT sector at index 0, the directory from sector 1, one
// mini FAT sector, then the mini stream. EncryptionInfo and EncryptedPackage are empty streams.
// For example, the root's child EncryptionInfo (14 characters) has the 11-character DataSpaces
// storage on its left and the 16-character EncryptedPackage on its right.
plat::TBytes BuildEmptyEncryptedFile() {
  // Siblings form red-black trees ordered by name length, then by the
  // upper-case names.
  std::vector<TTemplateEntry> entries = {
      {u"Root Entry", 5, 1, kNoStream, kNoStream, 2, {}},
      {u"\x06" u"DataSpaces", 1, 1, kNoStream, kNoStream, 5, {}},
      {u"EncryptionInfo", 2, 1, 1, 3, kNoStream, {}},
      {u"EncryptedPackage", 2, 1, kNoStream, kNoStream, kNoStream, {}},
      {u"Version", 2, 1, kNoStream, kNoStream, kNoStream, VersionStream()},
      {u"DataSpaceMap", 2, 1, 4, 6, kNoStream, DataSpaceMapStream()},
      {u"DataSpaceInfo", 1, 1, kNoStream, 7, 8, {}},
      {u"TransformInfo", 1, 0, kNoStream, kNoStream, 9, {}},
      {u"StrongEncryptionDataSpace", 2, 1, kNoStream, kNoStream, kNoStream, DataSpaceDefinitionStream()},
      {u"StrongEncryptionTransform", 1, 1, kNoStream, kNoStream, 10, {}},
      {u"\x06" u"Primary", 2, 1, kNoStream, kNoStream, kNoStream, PrimaryStream()},
  };
  // Four 128-byte entries fit a sector, so eleven entries take 3 sectors; the mini FAT is then
  // sector 4 and the mini stream starts at sector 5.
  const int32_t dirSectors = static_cast<int32_t>((entries.size() + 3) / 4);
  const uint32_t firstDir = 1;
  const uint32_t miniFatSector = firstDir + static_cast<uint32_t>(dirSectors);
  const uint32_t firstMiniStream = miniFatSector + 1;

  // The streams go into the mini stream, each on its own chain.
  plat::TBytes miniStream;
  std::vector<uint32_t> miniFat;
  std::vector<uint32_t> starts(entries.size(), kEndOfChain);
  for (size_t i = 0; i < entries.size(); ++i) {
    const plat::TBytes& data = entries[i].Data;
    if (data.empty()) continue;
    // The 76-byte Version stream, for instance, takes 2 mini sectors chained first, first+1, end
    // of chain, and is padded to 128 bytes.
    const uint32_t count = static_cast<uint32_t>((data.size() + kMiniSector - 1) / kMiniSector);
    const uint32_t first = static_cast<uint32_t>(miniFat.size());
    starts[i] = first;
    for (uint32_t k = 0; k < count; ++k) miniFat.push_back(k + 1 < count ? first + k + 1 : kEndOfChain);
    miniStream.insert(miniStream.end(), data.begin(), data.end());
    // Padding each stream to whole mini sectors keeps the next stream's first mini sector equal to
    // miniFat.size().
    miniStream.resize(miniFat.size() * kMiniSector, 0);
  }
  const uint32_t miniStreamSize = static_cast<uint32_t>(miniStream.size());
  // The mini stream itself lives in regular sectors, chained in the FAT from firstMiniStream.
  const uint32_t miniStreamSectors = (miniStreamSize + kSector - 1) / kSector;
  miniStream.resize(static_cast<size_t>(miniStreamSectors) * kSector, 0);
  // The root entry's start is the mini stream's first regular sector, not a mini sector.
  starts[0] = firstMiniStream;

  plat::TBytes file(kSector, 0);
  const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(signature, signature + 8, file.begin());
  // Sector shift 9 and mini sector shift 6 give the 512- and 64-byte sectors used here; 4096 at
  // offset 56 is the size below which streams live in the mini stream, which the small template
  // streams fall under.
  SetUInt16(file, 24, 0x3E);
  SetUInt16(file, 26, 3);
  SetUInt16(file, 28, 0xFFFE);
  SetUInt16(file, 30, 9);
  SetUInt16(file, 32, 6);
  SetUInt32(file, 44, 1);  // FAT sectors
  SetUInt32(file, 48, firstDir);
  SetUInt32(file, 56, 4096);
  SetUInt32(file, 60, miniFatSector);
  SetUInt32(file, 64, 1);
  SetUInt32(file, 68, kEndOfChain);
  SetUInt32(file, 72, 0);
  SetUInt32(file, 76, 0);  // the FAT sits in sector 0
  // The remaining header slots list no further FAT sectors.
  for (size_t at = 80; at < kSector; at += 4) SetUInt32(file, at, kFreeSect);

  // FAT.
  plat::TBytes fat(kSector, 0xFF);
  SetUInt32(fat, 0, kFatSect);
  // With three directory sectors this chains 1, 2, 3, then end of chain.
  for (uint32_t s = firstDir; s < miniFatSector; ++s) SetUInt32(fat, s * 4, s + 1 < miniFatSector ? s + 1 : kEndOfChain);
  SetUInt32(fat, miniFatSector * 4, kEndOfChain);
  for (uint32_t k = 0; k < miniStreamSectors; ++k) {
    const uint32_t s = firstMiniStream + k;
    SetUInt32(fat, s * 4, k + 1 < miniStreamSectors ? s + 1 : kEndOfChain);
  }
  file.insert(file.end(), fat.begin(), fat.end());

  // Directory.
  plat::TBytes directory(static_cast<size_t>(dirSectors) * kSector, 0);
  // Every slot of the directory sectors is written; the unused twelfth gets only the no-stream
  // links and otherwise zeros.
  for (size_t i = 0; i < static_cast<size_t>(dirSectors) * 4; ++i) {
    const size_t at = i * 128;
    SetUInt32(directory, at + 68, kNoStream);
    SetUInt32(directory, at + 72, kNoStream);
    SetUInt32(directory, at + 76, kNoStream);
    if (i >= entries.size()) continue;
    const TTemplateEntry& e = entries[i];
    const plat::UStringView name(e.Name);
    for (size_t k = 0; k < name.size(); ++k) SetUInt16(directory, at + 2 * k, name[k]);
    // The name length is in bytes and includes the terminating zero: "Root Entry" gives 22.
    SetUInt16(directory, at + 64, static_cast<uint16_t>((name.size() + 1) * 2));
    directory[at + 66] = e.Type;
    directory[at + 67] = e.Colour;
    SetUInt32(directory, at + 68, e.Left);
    SetUInt32(directory, at + 72, e.Right);
    SetUInt32(directory, at + 76, e.Child);
    // Storages keep start 0 and size 0; the root records the mini stream length before its padding
    // to whole sectors.
    const bool hasData = e.Type == 5 || e.Type == 2;
    SetUInt32(directory, at + 116, hasData ? starts[i] : 0);
    SetUInt32(directory, at + 120, e.Type == 5 ? miniStreamSize : static_cast<uint32_t>(e.Data.size()));
  }
  file.insert(file.end(), directory.begin(), directory.end());

  plat::TBytes miniFatBytes(kSector, 0xFF);
  for (size_t k = 0; k < miniFat.size(); ++k) SetUInt32(miniFatBytes, k * 4, miniFat[k]);
  file.insert(file.end(), miniFatBytes.begin(), miniFatBytes.end());
  file.insert(file.end(), miniStream.begin(), miniStream.end());
  return file;
}

// ---------------------------------------------------------------- writer

TXlsxCryptoStreamWriter::TXlsxCryptoStreamWriter(plat::TStream& target, const TProtection& protection)
    : protection_(protection), target_(target) {
  // The first kSizeField bytes are reserved for the size Finish fills in, and writing starts after
  // them, so Read and Write can pass straight to data_.
  data_.SetSize(kSizeField);
  data_.SetPosition(kSizeField);
}

TXlsxCryptoStreamWriter::~TXlsxCryptoStreamWriter() = default;

int64_t TXlsxCryptoStreamWriter::Read(void* buffer, int64_t count) { return data_.Read(buffer, count); }

int64_t TXlsxCryptoStreamWriter::Write(const void* buffer, int64_t count) { return data_.Write(buffer, count); }

int64_t TXlsxCryptoStreamWriter::Seek(int64_t offset, plat::TSeekOrigin origin) {
  switch (origin) {
    case plat::TSeekOrigin::soBeginning:
      // Outside positions are data_ positions minus 8: Seek(0, soBeginning) moves data_ to 8 and
      // returns 0.
      return std::max<int64_t>(0, data_.Seek(offset + kSizeField, origin) - kSizeField);
    case plat::TSeekOrigin::soCurrent:
    case plat::TSeekOrigin::soEnd:
      return std::max<int64_t>(0, data_.Seek(offset, origin) - kSizeField);
  }
  return std::max<int64_t>(0, data_.Position() - kSizeField);
}

// Negative sizes become 0, so the reserved size field always stays.
void TXlsxCryptoStreamWriter::SetSize(int64_t newSize) { data_.SetSize(std::max<int64_t>(0, newSize) + kSizeField); }

int64_t TXlsxCryptoStreamWriter::Size() { return data_.Size() - kSizeField; }

void TXlsxCryptoStreamWriter::Finish() {
  // Finish encrypts data_ in place, so a second call raises an internal error instead of
  // encrypting twice.
  if (finished_) DzvRaiseXlsError(XlsMsg::InternalError);
  finished_ = true;
  const TCipherParams params{protection_.KeySizeCode, 3, static_cast<int32_t>(TCipherMode::CBC)};
  std::unique_ptr<TAESEngine> engine = CreateAesEngine(params);
  // Codes 0, 1 and 2 give 16, 24 and 32 key bytes; CreateAesEngine has already raised on any other
  // code.
  const int32_t keySize = 16 + 8 * params.KeySizeCode;

  TAgileEncryptionKey dataKey;
  dataKey.KeySize = keySize;
  dataKey.BlockSize = kBlockSize;
  dataKey.HashAlgorithm = u"SHA1";
  dataKey.Salt = CreateRandomBytes(kSaltSize);
  // The package key is random; readers get it only encrypted under the password key, as
  // encryptedKeyValue.
  dataKey.DerivedKey = CreateRandomBytes(keySize);
  const plat::TBytes packageKey = dataKey.DerivedKey;

  TAgileEncryptionKey passwordKey;
  passwordKey.KeySize = keySize;
  passwordKey.BlockSize = kBlockSize;
  passwordKey.HashAlgorithm = u"SHA1";
  passwordKey.Salt = CreateRandomBytes(kSaltSize);
  passwordKey.SetPassword(protection_.GetOpenPassword());

  // The size field, then the segments encrypted in place.
  plat::TBytes& data = data_.Bytes();
  const int64_t packageSize = static_cast<int64_t>(data.size()) - kSizeField;
  // The recorded size is the unpadded length, taken before the zero-fill below, and these 8 bytes
  // stay unencrypted because segments start after them.
  const plat::TBytes sizeField = UInt64ToBytes(static_cast<uint64_t>(packageSize));
  std::copy(sizeField.begin(), sizeField.begin() + kSizeField, data.begin());
  // E.g. a 10001-byte package gives 3 segments and is padded to 10016 bytes; the last segment
  // starts at 8200 and encrypts 1824 bytes.
  const int64_t segments = (packageSize + kSegmentSize - 1) / kSegmentSize;
  // Segments are whole blocks, so only the last one grows.
  data.resize(static_cast<size_t>(kSizeField + (packageSize + kBlockSize - 1) / kBlockSize * kBlockSize), 0);
  for (int64_t i = 0; i < segments; ++i) {
    // Each segment gets a fresh encryptor with the IV that SetSegment leaves in dataKey.IV, so no
    // chaining carries over between segments.
    dataKey.SetSegment(static_cast<int32_t>(i));
    const int64_t start = kSizeField + i * kSegmentSize;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(kSegmentSize, static_cast<int64_t>(data.size()) - start));
    int32_t length = 0;
    engine->CreateEncryptor(packageKey, dataKey.IV)->EncryptBlocks(data.data() + start, count, length, true, count);
  }

  // Integrity: a random HMAC key and the HMAC of the whole stream, both
  // encrypted with the package key.
  TEncryptedValues values;
  const auto encryptWithDataKey = [&](const uint8_t(&block)[8], plat::TBytes bytes) {
    const plat::TBytes blockKey = BlockKey(block);
    return EncryptBytes(std::move(bytes), *engine->CreateEncryptor(packageKey, dataKey.DeriveIV(&blockKey)));
  };
  const plat::TBytes hmacKey = CreateRandomBytes(kHashSize);
  values.HmacKey = encryptWithDataKey(kHmacKeyBlock, hmacKey);
  // ComputeHash reads data_ from its start, so the HMAC covers the size field and the ciphertext
  // just written in place.
  data_.SetPosition(0);
  values.HmacValue = encryptWithDataKey(kHmacValueBlock, TEncryptionFactory::GetFactory().CreateHMACSHA1(hmacKey)->ComputeHash(data_));

  const auto encryptWithPassword = [&](const uint8_t(&block)[8], plat::TBytes bytes) {
    // DeriveBlockKey fills passwordKey.DerivedKey and IV for this block key, so each encrypted
    // value needs its own call before its encryptor is made.
    passwordKey.DeriveBlockKey(BlockKey(block));
    return EncryptBytes(std::move(bytes), *engine->CreateEncryptor(passwordKey.DerivedKey, passwordKey.IV));
  };
  const plat::TBytes verifierInput = CreateRandomBytes(kSaltSize);
  values.VerifierInput = encryptWithPassword(kVerifierInputBlock, verifierInput);
  // The verifier value is the 20-byte SHA-1 hash of the 16 random input bytes, so EncryptBytes
  // pads it to 32.
  values.VerifierValue = encryptWithPassword(kVerifierValueBlock, passwordKey.Hash(verifierInput));
  values.KeyValue = encryptWithPassword(kKeyValueBlock, packageKey);
  const plat::TBytes info = EncryptionInfoBytes(BuildEncryptionXml(params, dataKey, passwordKey, values));

  // The template with EncryptionInfo written, then that with the package.
  plat::TMemoryStream templateStream(BuildEmptyEncryptedFile());
  plat::TMemoryStream withInfo;
  {
    // The block scope ends this TOle2File before withInfo is rewound and read as the next source.
    TOle2File ole(templateStream);
    ole.PrepareForWrite(withInfo, u"EncryptionInfo", {});
    ole.WriteRawBytes(info, static_cast<int32_t>(info.size()));
    ole.FinishWrite();
  }
  withInfo.SetPosition(0);
  TOle2File ole(withInfo);
  ole.PrepareForWrite(target_, u"EncryptedPackage", {});
  // The copy includes the plain size field and the zero-padded tail.
  for (size_t at = 0; at < data.size(); at += kCopyPiece) {
    const int32_t count = static_cast<int32_t>(std::min<size_t>(kCopyPiece, data.size() - at));
    ole.WriteRawBytesRange(data, static_cast<int32_t>(at), count);
  }
  ole.FinishWrite();
}

}  // namespace dzv
