/*
 * Opens a password-encrypted xlsx package held in an OLE2 container and returns a read-only stream
 * of its decrypted bytes. OpenEncryptedPackage reads the EncryptionInfo stream and builds a
 * TStandardEncryptionKey or a TAgileEncryptionKey and AES parameters from its binary header or its
 * XML. It then checks the password through a verifier, which leaves the key holding what the
 * reader needs. TXlsxCryptoStreamReader reads the EncryptedPackage stream lazily, one segment at a
 * time, using one shared decryptor for standard keys and a fresh per-segment IV for agile ones.
 * InstallXlsxDecryption registers OpenEncryptedPackage with SetXlsxDecryptor.
 */
#include "engine/containers/XlsxDecryption.h"

#include <algorithm>
#include <cstring>

#include "engine/containers/ContainerTags.h"
#include "engine/containers/EncryptionCommon.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/PasswordHash.h"
#include "engine/containers/XmlReader.h"
#include "engine/core/BaseCrypto.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
// Raised for an unrecognised algorithm field in the standard header.
constexpr int32_t kMsgUnknownFormat = 65;


// Every malformed or unsupported field raises the same unsupported-encryption message through
// this; it never returns.
[[noreturn]] void Unsupported() { DzvRaiseXlsError(kMsgUnsupportedEncryption); }

// A bounds-checked read, so a truncated EncryptionInfo raises unsupported instead of reading past
// the end.
uint32_t GetUInt32(const plat::TBytes& bytes, size_t pos) {
  if (pos + 4 > bytes.size()) Unsupported();
  return BytesToUInt32(bytes.data() + pos);
}

plat::TBytes Slice(const plat::TBytes& bytes, size_t pos, size_t count) {
  if (pos + count > bytes.size()) Unsupported();
  return plat::TBytes(bytes.begin() + static_cast<ptrdiff_t>(pos),
                      bytes.begin() + static_cast<ptrdiff_t>(pos + count));
}

// Cut to size, or extended with 0x36.
plat::TBytes FitTo(plat::TBytes bytes, int32_t size) {
  // A 20-byte SHA-1 hash fitted to 32 key bytes gains 12 bytes of 0x36; a 64-byte SHA-512 hash
  // fitted to 16 keeps its first 16.
  bytes.resize(static_cast<size_t>(size), 0x36);
  return bytes;
}

bool IsDecimal(const plat::UString& text) {
  // At most 9 digits, so the value stays below 10^9 and fits int32_t; a sign, a space or empty
  // text is rejected.
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

int32_t DecimalAttribute(const plat::UString& text) {
  if (!IsDecimal(text)) Unsupported();
  int32_t value = 0;
  for (char16_t c : text) value = value * 10 + (c - u'0');
  return value;
}

class TEncryptionVerifier {
 public:
  virtual ~TEncryptionVerifier() = default;
  // Sets the password into key and answers whether it is right; on success key keeps what the
  // verification derived.
  virtual bool Verify(const plat::UString& password, TEncryptionKey& key) = 0;
};

class TStandardEncryptionVerifier final : public TEncryptionVerifier {
 public:
  explicit TStandardEncryptionVerifier(const TCipherParams& params) : params_(params) {}
  bool Verify(const plat::UString& password, TEncryptionKey& key) override {
    // SetPassword raises on an empty or too long password before any decryption.
    key.SetPassword(password);
    // Four zero bytes as the block key give the single key and the 16-byte zero IV the whole
    // standard package uses.
    key.DeriveBlockKey(plat::TBytes(4));
    std::unique_ptr<TAESEngine> engine = CreateAesEngine(params_);
    // Each value gets its own decryptor from the same key and IV, so neither depends on the
    // other's chaining state; -1 keeps all whole blocks.
    const plat::TBytes verifier = DecryptBytes(EncryptedVerifier, *engine->CreateDecryptor(key.DerivedKey, key.IV), -1);
    const plat::TBytes hash =
        DecryptBytes(EncryptedVerifierHash, *engine->CreateDecryptor(key.DerivedKey, key.IV), -1);
    const plat::TBytes expected = key.Hash(verifier);
    // The 32 stored hash bytes are compared only up to VerifierHashSize, which the opener keeps
    // between 1 and 20.
    return std::equal(expected.begin(), expected.begin() + VerifierHashSize, hash.begin());
  }
  plat::TBytes EncryptedVerifier, EncryptedVerifierHash;
  int32_t VerifierHashSize = 20;

 private:
  TCipherParams params_;
};

class TAgileEncryptionVerifier final : public TEncryptionVerifier {
 public:
  TAgileEncryptionVerifier(const TCipherParams& params, int32_t dataKeySize)
      : params_(params), dataKeySize_(dataKeySize) {}
  bool Verify(const plat::UString& password, TEncryptionKey& key) override {
    key.SetPassword(password);
    std::unique_ptr<TAESEngine> engine = CreateAesEngine(params_);
    auto decrypt = [&](const uint8_t(&block)[8], const plat::TBytes& data, int32_t length) {
      // Every agile value has its own block key, so each decryption derives a new key and IV
      // before its decryptor is made.
      key.DeriveBlockKey(BlockKey(block));
      return DecryptBytes(data, *engine->CreateDecryptor(key.DerivedKey, key.IV), length);
    };
    // The verifier input decrypts to as many bytes as the salt; its hash is compared with the
    // verifier value decrypted to the hash size.
    const plat::TBytes input = decrypt(kVerifierInputBlock, EncryptedVerifierInput, static_cast<int32_t>(key.Salt.size()));
    const plat::TBytes expected = key.Hash(input);
    const plat::TBytes value = decrypt(kVerifierValueBlock, EncryptedVerifier, key.HashSize());
    if (value != expected) return false;
    // Only a right password reaches the key that decrypts the package, which must come out at the
    // keyData key size; 256-bit keyData needs 32 bytes.
    DataKey = decrypt(kKeyValueBlock, EncryptedKeyValue, dataKeySize_);
    return static_cast<int32_t>(DataKey.size()) == dataKeySize_;
  }
  plat::TBytes EncryptedVerifier, EncryptedVerifierInput, EncryptedKeyValue;
  plat::TBytes DataKey;

 private:
  TCipherParams params_;
  int32_t dataKeySize_;
};

// The cipher attributes of keyData or of the password key encryptor.
void ReadCipherElement(TXmlReader& xml, TCipherParams& params, TEncryptionKey& key) {
  // Only 16-byte blocks are accepted, and key bits of 128, 192 and 256 give key sizes of 16, 24
  // and 32 bytes.
  if (DecimalAttribute(xml.GetAttribute(u"blockSize")) != 16) Unsupported();
  key.BlockSize = 16;
  switch (DecimalAttribute(xml.GetAttribute(u"keyBits"))) {
    case 128: params.KeySizeCode = 0; break;
    case 192: params.KeySizeCode = 1; break;
    case 256: params.KeySizeCode = 2; break;
    default: Unsupported();
  }
  key.KeySize = 16 + 8 * params.KeySizeCode;
  if (xml.GetAttribute(u"cipherAlgorithm") != u"AES") Unsupported();
  const plat::UString& chaining = xml.GetAttribute(u"cipherChaining");
  // Chaining modes other than CBC and CFB raise.
  if (chaining == u"ChainingModeCBC")
    params.ChainingMode = static_cast<int32_t>(TCipherMode::CBC);
  else if (chaining == u"ChainingModeCFB")
    params.ChainingMode = static_cast<int32_t>(TCipherMode::CFB);
  else
    Unsupported();
  const plat::UString& hash = xml.GetAttribute(u"hashAlgorithm");
  // Hash names outside these four raise; SHA1 and SHA-1 both fall to the SHA-1 default in HashSize
  // and CreateHash.
  if (hash != u"SHA1" && hash != u"SHA-1" && hash != u"SHA256" && hash != u"SHA512") Unsupported();
  key.HashAlgorithm = hash;
  const int32_t saltSize = DecimalAttribute(xml.GetAttribute(u"saltSize"));
  const plat::UString& salt = xml.GetAttribute(u"saltValue");
  if (salt.empty()) Unsupported();
  key.Salt = TEncryptionFactory::GetFactory().Base64ToBytes(salt);
  // The decoded salt must have exactly saltSize bytes.
  if (static_cast<int32_t>(key.Salt.size()) != saltSize) Unsupported();
}

plat::TBytes Base64Attribute(TXmlReader& xml, plat::UStringView name) {
  const plat::UString& text = xml.GetAttribute(name);
  // An absent or empty attribute raises unsupported.
  if (text.empty()) Unsupported();
  return TEncryptionFactory::GetFactory().Base64ToBytes(text);
}

// Tries the default password, then the context's or the handler's.
void CheckEncryptionPassword(TEncryptionVerifier& verifier, TEncryptionKey& key, TEncryptionData& encryption) {
  // The default password is tried first, so a package encrypted with it opens without asking.
  if (verifier.Verify(kDefaultEncryptionPassword, key)) return;
  // With a handler, its answer replaces the context's password; without one the context's password
  // is tried.
  if (encryption.HasPasswordEvent()) encryption.Password = encryption.FirePasswordEvent();
  // An empty password raises invalid password here rather than reaching SetPassword.
  if (encryption.Password.empty() || !verifier.Verify(encryption.Password, key))
    DzvRaiseXlsError(kMsgInvalidPassword);
}
}  // namespace

// ---------------------------------------------------------------- keys

TEncryptionKey::~TEncryptionKey() = default;

void TEncryptionKey::SetPassword(const plat::UString& password) {
  // Empty passwords are refused as invalid; the bytes are kept, and the hash is recomputed from
  // the current Salt and SpinCount, which must be set first.
  if (password.empty()) DzvRaiseXlsError(kMsgInvalidPassword);
  CheckPasswordLength(password, kMaxLongPasswordLength);
  PasswordBytes = dzv::PasswordBytes(password);
  HashPassword();
}

std::unique_ptr<THashAlgorithm> TEncryptionKey::CreateHash() const {
  // Any name other than SHA512 and SHA256 gets SHA-1.
  const int32_t bits = HashAlgorithm == u"SHA512" ? 512 : HashAlgorithm == u"SHA256" ? 256 : 160;
  return TEncryptionFactory::GetFactory().CreateSHA(bits);
}

int32_t TEncryptionKey::HashSize() const {
  return HashAlgorithm == u"SHA512" ? 64 : HashAlgorithm == u"SHA256" ? 32 : 20;
}

plat::TBytes TEncryptionKey::Hash(const plat::TBytes& data) const {
  // The hash object is created on first use and reused, so HashAlgorithm must be set before the
  // first Hash call; a later change is not picked up.
  if (!hash_) hash_ = CreateHash();
  return hash_->ComputeHash(data);
}

void TEncryptionKey::HashPassword() {
  // H0 is the hash of the salt followed by the password; each of SpinCount rounds hashes the round
  // number, lowest byte first, followed by the previous hash. A SpinCount of 0 leaves H0.
  plat::TBytes input = Salt;
  input.insert(input.end(), PasswordBytes.begin(), PasswordBytes.end());
  plat::TBytes h = Hash(input);
  plat::TBytes round(4 + h.size());
  for (int32_t i = 0; i < SpinCount; ++i) {
    // Cut back to the 4 counter bytes before the new hash is appended.
    round.resize(4);
    for (int k = 0; k < 4; ++k) round[k] = static_cast<uint8_t>(static_cast<uint32_t>(i) >> (8 * k));
    round.insert(round.end(), h.begin(), h.end());
    h = Hash(round);
  }
  PasswordHash = std::move(h);
}

void TEncryptionKey::DeriveBlockKey(const plat::TBytes& blockKey) {
  // The final hash covers the password hash followed by the block key; DeriveKey turns it into the
  // key, and DeriveIV without a block key gives the IV.
  plat::TBytes input = PasswordHash;
  input.insert(input.end(), blockKey.begin(), blockKey.end());
  DerivedKey = DeriveKey(Hash(input));
  IV = DeriveIV(nullptr);
}

plat::TBytes TStandardEncryptionKey::DeriveKey(const plat::TBytes& finalHash) {
  // Each hash byte is XORed into 64 bytes of 0x36 and 64 bytes of 0x5C; the two digests are joined
  // and cut to KeySize. With SHA-1 that is 40 bytes, so a 16-byte key is the first 16 bytes of the
  // first digest.
  plat::TBytes x1(64, 0x36), x2(64, 0x5C);
  for (size_t k = 0; k < finalHash.size() && k < 64; ++k) {
    x1[k] ^= finalHash[k];
    x2[k] ^= finalHash[k];
  }
  plat::TBytes key = Hash(x1);
  const plat::TBytes second = Hash(x2);
  key.insert(key.end(), second.begin(), second.end());
  key.resize(static_cast<size_t>(std::min<int32_t>(KeySize, static_cast<int32_t>(key.size()))));
  return key;
}

// Standard keys always use a zero IV of 16 bytes.
plat::TBytes TStandardEncryptionKey::DeriveIV(const plat::TBytes* /*blockKey*/) { return plat::TBytes(16); }

plat::TBytes TAgileEncryptionKey::DeriveKey(const plat::TBytes& finalHash) { return FitTo(finalHash, KeySize); }

plat::TBytes TAgileEncryptionKey::DeriveIV(const plat::TBytes* blockKey) {
  // Without a block key the IV is the salt fitted to BlockSize.
  if (!blockKey) return FitTo(Salt, BlockSize);
  plat::TBytes input = Salt;
  input.insert(input.end(), blockKey->begin(), blockKey->end());
  // With a block key it is the hash of the salt followed by the block key, fitted to BlockSize.
  return FitTo(Hash(input), BlockSize);
}

void TAgileEncryptionKey::SetSegment(int32_t index) {
  plat::TBytes block;
  // Segment 2 hashes the salt followed by 02 00 00 00; only the IV changes, and the key stays.
  AppendUInt32(block, static_cast<uint32_t>(index));
  IV = DeriveIV(&block);
}

// ---------------------------------------------------------------- AES

std::unique_ptr<TAESEngine> CreateAesEngine(const TCipherParams& params) {
  // Codes 0, 1 and 2 give 128, 192 and 256 bits; any other code raises.
  if (params.KeySizeCode < 0 || params.KeySizeCode > 2) Unsupported();
  std::unique_ptr<TAESEngine> engine = TEncryptionFactory::GetFactory().CreateAESEngine();
  engine->SetKeySize(128 + 64 * params.KeySizeCode);
  engine->SetPaddingMode(static_cast<TPaddingMode>(params.FinalBlockMode));
  engine->SetCipherMode(static_cast<TCipherMode>(params.ChainingMode));
  return engine;
}

plat::TBytes DecryptBytes(const plat::TBytes& data, ICryptoTransform& decryptor, int32_t maxLength) {
  // Only whole 16-byte blocks are copied and decrypted, so 50 bytes give 48 and a trailing partial
  // block is dropped; a maxLength that is not negative then cuts the result, for example to the
  // salt size.
  const int32_t blocks = static_cast<int32_t>(data.size()) / 16 * 16;
  plat::TBytes result(data.begin(), data.begin() + blocks);
  int32_t length = 0;
  // length receives the decryptor's output count, which is not used here.
  if (blocks > 0) decryptor.DecryptBlocks(result.data(), blocks, length, false);
  if (maxLength >= 0 && maxLength < static_cast<int32_t>(result.size())) result.resize(static_cast<size_t>(maxLength));
  return result;
}

plat::TBytes CreateRandomBytes(int32_t count) { return TEncryptionFactory::GetFactory().GenerateRandom(count); }

// ---------------------------------------------------------------- reader

TXlsxCryptoStreamReader::TXlsxCryptoStreamReader(std::unique_ptr<TOle2File> ole, std::unique_ptr<TEncryptionKey> key,
                                                 std::unique_ptr<TAESEngine> engine, int64_t size)
    : ole_(std::move(ole)), key_(std::move(key)), engine_(std::move(engine)), size_(size), buffer_(kSegmentSize) {
  // The OLE stream holds the 8-byte size field followed by the cipher text.
  streamSize_ = ole_->GetStreamSize();
  // A size field beyond the cipher text held would read zeros up to 4 GB.
  size_ = std::clamp<int64_t>(size_, 0, std::max<int64_t>(0, streamSize_ - 8));
  // Standard keys use one decryptor for every segment, built from the key and IV left by the
  // password check; agile keys get one per segment in LoadSegment.
  if (!key_->IsAgile) decryptor_ = engine_->CreateDecryptor(key_->DerivedKey, key_->IV);
}

TXlsxCryptoStreamReader::~TXlsxCryptoStreamReader() = default;

void TXlsxCryptoStreamReader::LoadSegment(int64_t index) {
  // Segments start after the 8-byte size field; the last one may be short.
  const int64_t start = 8 + index * kSegmentSize;
  const int64_t available = std::clamp<int64_t>(streamSize_ - start, 0, kSegmentSize);
  // Zero-filled, so bytes past the cipher text decrypt from zeros and never from an earlier
  // segment.
  std::fill(buffer_.begin(), buffer_.end(), 0);
  if (available > 0) {
    ole_->SetPosition(start);
    ole_->Read(buffer_.data(), available);
  }
  // Rounded up to whole 16-byte blocks, so 100 available bytes decrypt as 112 together with the
  // zero fill.
  const int32_t blocks = static_cast<int32_t>((available + 15) / 16 * 16);
  std::shared_ptr<ICryptoTransform> decryptor = decryptor_;
  if (key_->IsAgile) {
    // Each agile segment gets an IV from its index, with a new decryptor.
    key_->SetSegment(static_cast<int32_t>(index));
    decryptor = engine_->CreateDecryptor(key_->DerivedKey, key_->IV);
  }
  int32_t length = 0;
  if (blocks > 0) decryptor->DecryptBlocks(buffer_.data(), blocks, length, false);
  // Remembered, so reads within the same segment reuse the buffer.
  segment_ = index;
}

int64_t TXlsxCryptoStreamReader::Read(void* buffer, int64_t count) {
  if (!buffer || count <= 0) return 0;
  // Clamped to the bytes left before size_; at the end nothing is read and 0 is returned.
  count = std::min(count, size_ - position_);
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t index = position_ / kSegmentSize;
    if (index != segment_) LoadSegment(index);
    const int64_t offset = position_ % kSegmentSize;
    // Takes at most the rest of the current segment, so a read spanning segments loads each one in
    // turn.
    const int64_t take = std::min(count - done, kSegmentSize - offset);
    std::memcpy(out + done, buffer_.data() + offset, static_cast<size_t>(take));
    done += take;
    position_ += take;
  }
  return done;
}

// The stream is read-only: writing and resizing both raise an internal error.
int64_t TXlsxCryptoStreamReader::Write(const void* /*buffer*/, int64_t /*count*/) {
  DzvRaiseXlsError(XlsMsg::InternalError);
}

void TXlsxCryptoStreamReader::SetSize(int64_t /*newSize*/) { DzvRaiseXlsError(XlsMsg::InternalError); }

// Positions run from 0 to size_, the end itself included; soBeginning uses the offset as it is.
int64_t TXlsxCryptoStreamReader::Seek(int64_t offset, plat::TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == plat::TSeekOrigin::soCurrent) target = position_ + offset;
  if (origin == plat::TSeekOrigin::soEnd) target = size_ + offset;
  if (target < 0) throw plat::Exception(DzvGetXlsMessage(XlsMsg::ErrExcelInvalid));
  // Seeking past the end raises with the excess, so a target of size_ + 5 reports 5.
  if (target > size_) throw plat::Exception(FormatXlsMessage(XlsMsg::ErrEofReached, {target - size_}));
  position_ = target;
  return position_;
}

// ---------------------------------------------------------------- opening

std::unique_ptr<plat::TStream> OpenEncryptedPackage(plat::TStream& stream, TEncryptionData& encryption) {
  auto ole = std::make_unique<TOle2File>(stream);
  // EncryptionInfo is read whole; sizes below the 8 bytes of version and flags, or above 16 MB,
  // raise.
  ole->OpenStreamByName(u"EncryptionInfo");
  const int64_t infoSize = ole->GetStreamSize();
  if (infoSize < 8 || infoSize > 16 * 1024 * 1024) Unsupported();
  plat::TBytes info(static_cast<size_t>(infoSize));
  ole->Read(info, infoSize);
  const uint32_t version = GetUInt32(info, 0);
  // The low 16 bits are the major version and the high 16 the minor.
  const uint16_t major = static_cast<uint16_t>(version), minor = static_cast<uint16_t>(version >> 16);
  const uint32_t flags = GetUInt32(info, 4);

  std::unique_ptr<TEncryptionKey> key;
  TCipherParams dataParams;
  // Versions 3.2 and 4.2 carry a binary header; 4.4 carries XML.
  if ((major == 3 || major == 4) && minor == 2) {
    if (flags == 0x10) Unsupported();
    // The header follows its size field at 8 and starts at 12, with the algorithm field at 20; the
    // verifier block starts right after the header.
    const uint32_t headerSize = GetUInt32(info, 8);
    if (headerSize < 32 || headerSize > info.size()) Unsupported();
    const size_t h = 12;
    switch (GetUInt32(info, h + 8)) {
      case 0x660E: dataParams.KeySizeCode = 0; break;
      case 0x660F: dataParams.KeySizeCode = 1; break;
      case 0x6610: dataParams.KeySizeCode = 2; break;
      default: DzvRaiseXlsError(kMsgUnknownFormat);
    }
    // Standard package data uses ECB.
    dataParams.ChainingMode = static_cast<int32_t>(TCipherMode::ECB);
    const size_t v = h + headerSize;
    // The verifier block: a salt size of 16, the salt at v + 4, the verifier at v + 20, the hash
    // size at v + 36 and 32 hash bytes at v + 40.
    if (GetUInt32(info, v) != 16) Unsupported();
    auto standardKey = std::make_unique<TStandardEncryptionKey>();
    standardKey->KeySize = 16 + 8 * dataParams.KeySizeCode;
    standardKey->Salt = Slice(info, v + 4, 16);
    TStandardEncryptionVerifier verifier(dataParams);
    verifier.EncryptedVerifier = Slice(info, v + 20, 16);
    verifier.VerifierHashSize = static_cast<int32_t>(GetUInt32(info, v + 36));
    if (verifier.VerifierHashSize < 1 || verifier.VerifierHashSize > 20) Unsupported();
    verifier.EncryptedVerifierHash = Slice(info, v + 40, 32);
    // After a right password standardKey holds the derived key and the zero IV that the reader
    // constructor uses.
    CheckEncryptionPassword(verifier, *standardKey, encryption);
    key = std::move(standardKey);
  } else if (major == 4 && minor == 4) {
    // Only flags of 0x40 are accepted; the XML begins after the 8 bytes of version and flags.
    if (flags != 0x40) Unsupported();
    plat::TMemoryStream xmlStream(Slice(info, 8, info.size() - 8));
    TXmlReader xml(xmlStream);
    auto dataKey = std::make_unique<TAgileEncryptionKey>();
    TAgileEncryptionKey passwordKey;
    TCipherParams passwordParams;
    std::unique_ptr<TAgileEncryptionVerifier> verifier;
    bool haveData = false;
    while (xml.NextTag()) {
      if (xml.IsEndTag()) continue;
      // Only the first keyData element sets the data parameters and the data key, whose salt later
      // gives the segment IVs.
      if (!haveData && LookupAgileEncryption(xml.Name()) == xmltag::keyData) {
        ReadCipherElement(xml, dataParams, *dataKey);
        haveData = true;
      } else if (haveData && !verifier &&
                 LookupAgileKeyEncryptor(xml.GetNamespaceUri() + u":" + plat::UString(xml.LocalName())) ==
                     xmltag::p_encryptedKey) {
        // Refused above the limit, so a crafted file cannot hang the open.
        const int32_t spinCount = DecimalAttribute(xml.GetAttribute(u"spinCount"));
        // spinCount must be decimal and at most kMaxSpinCount.
        if (spinCount > kMaxSpinCount) Unsupported();
        // The password encryptor's cipher attributes fill their own params and key, used only to
        // check the password and unwrap the data key.
        ReadCipherElement(xml, passwordParams, passwordKey);
        passwordKey.SpinCount = spinCount;
        // Only the first encryptedKey after keyData builds the verifier, and it expects a data key
        // of the keyData size.
        verifier = std::make_unique<TAgileEncryptionVerifier>(passwordParams, dataKey->KeySize);
        verifier->EncryptedVerifierInput = Base64Attribute(xml, u"encryptedVerifierHashInput");
        verifier->EncryptedVerifier = Base64Attribute(xml, u"encryptedVerifierHashValue");
        verifier->EncryptedKeyValue = Base64Attribute(xml, u"encryptedKeyValue");
      }
    }
    // A package with no password key encryptor after keyData raises.
    if (!verifier) Unsupported();
    CheckEncryptionPassword(*verifier, passwordKey, encryption);
    // The unwrapped key is used as it is for the package; no password hash is derived for the data
    // key.
    dataKey->DerivedKey = verifier->DataKey;
    dataKey->PasswordBytes = passwordKey.PasswordBytes;
    // Sets the IV of segment 0, though the reader derives each segment's IV again before use.
    dataKey->SetSegment(0);
    key = std::move(dataKey);
  } else {
    Unsupported();
  }

  ole->OpenStreamByName(u"EncryptedPackage");
  plat::TBytes sizeField(8);
  if (ole->GetStreamSize() < 8) Unsupported();
  ole->Read(sizeField, 8);
  // Only the low four bytes of the size field are read, and the reader clamps the size to the
  // cipher text held.
  const int64_t size = GetUInt32(sizeField, 0);
  // The AES engine follows the data parameters: ECB for standard keys and keyData's chaining for
  // agile ones.
  std::unique_ptr<TAESEngine> engine = CreateAesEngine(dataParams);
  return std::make_unique<TXlsxCryptoStreamReader>(std::move(ole), std::move(key), std::move(engine), size);
}

// Registers OpenEncryptedPackage as the xlsx decryptor.
void InstallXlsxDecryption() { SetXlsxDecryptor(&OpenEncryptedPackage); }

}  // namespace dzv
