/*
 * Implements the xls FILEPASS encryption engines and the record that names them. Reading goes
 * through InstallFilePassEngine, which builds an engine from the record's fields with
 * TFilePassRecord::CreateEngine, checks the password and stores the engine in the TEncryptionData
 * context. Saving goes through CreateEncryptionEngine, whose CreateFromPassword factories fill
 * random salts and verifiers, and whose GetFilePassRecord writes the record back in the layout
 * CreateEngine reads. The two RC4 engines share TRC4EncryptionEngine::Process, which keeps the
 * current block and key stream position between calls: a position that moves forward within a
 * block continues the key stream, and any other position re-keys its block. Every Decrypt and
 * Encrypt returns a new buffer and leaves its input unchanged.
 */
#include "engine/containers/XlsEncryption.h"

#include <algorithm>
#include <cstring>

#include "engine/containers/PasswordHash.h"
#include "engine/containers/EncryptionCommon.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/BaseCrypto.h"
#include "engine/core/Protection.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
// The provider name GetFilePassRecord writes as UTF-16 with its terminating zero; its 46
// characters plus the zero take 94 bytes of the strong record.
constexpr char16_t kCryptoProvider[] = u"Microsoft Enhanced Cryptographic Provider v1.0";

// An empty password maps to the shared default password, so every engine derives keys from a
// non-empty string; the reference is either the argument or a function-local static, so it stays
// valid as long as the argument does.
const plat::UString& OrDefault(const plat::UString& password) {
  static const plat::UString kDefault(kDefaultEncryptionPassword);
  return password.empty() ? kDefault : password;
}

// SHA-1 digest from the factory's 160-bit SHA, 20 bytes long.
plat::TBytes Sha1(const plat::TBytes& data) {
  return TEncryptionFactory::GetFactory().CreateSHA(160)->ComputeHash(data);
}

// Overwrites bytes from pos onward with value and resizes nothing, so callers size the record
// first.
void PutBytes(plat::TBytes& bytes, size_t pos, const plat::TBytes& value) {
  std::copy(value.begin(), value.end(), bytes.begin() + static_cast<ptrdiff_t>(pos));
}

// A zeroed record of recordSize bytes with the FILEPASS id at 0 and the body length at 2; the
// length excludes the 4-byte header, so the 10-byte XOR record gets length 6.
plat::TBytes FilePassHeader(int32_t recordSize) {
  plat::TBytes bytes(static_cast<size_t>(recordSize));
  BytesSetUInt16(bytes, 0, kFilePassId);
  BytesSetUInt16(bytes, 2, static_cast<uint16_t>(recordSize - 4));
  return bytes;
}

// A little-endian value run through an in-place transform, lowest byte first.
template <typename T, typename F>
T TransformValue(T value, F&& transform) {
  uint8_t bytes[sizeof(T)];
  // Splits the value lowest byte first, so 0x1234 becomes {0x34, 0x12} and the bytes are
  // transformed in the order they occupy in the stream.
  for (size_t k = 0; k < sizeof(T); ++k) bytes[k] = static_cast<uint8_t>(value >> (8 * k));
  transform(bytes, static_cast<int32_t>(sizeof(T)));
  T result = 0;
  for (size_t k = 0; k < sizeof(T); ++k) result = static_cast<T>(result | (static_cast<T>(bytes[k]) << (8 * k)));
  return result;
}

// The transformed copy the engines' Decrypt and Encrypt return.
template <typename F>
plat::TBytes TransformCopy(const plat::TBytes& data, int32_t start, int32_t count, F&& transform) {
  // Raises unless [start, start + count) lies inside data; with size 10, start 8 and count 3 the
  // range would end at 11, so it raises.
  if (start < 0 || count < 0 || static_cast<size_t>(start) + static_cast<size_t>(count) > data.size())
    DzvRaiseXlsError(XlsMsg::InternalError);
  // The copy keeps data's size so offsets stay valid, but only the range is copied and
  // transformed; bytes outside it are zero in the result.
  plat::TBytes result(data.size());
  std::copy_n(data.begin() + start, count, result.begin() + start);
  transform(result.data() + start, count);
  return result;
}
}  // namespace

// ---------------------------------------------------------------- context

TEncryptionData::TEncryptionData(TProtection* protection) : Protection(protection) {
  // The open password seeds the context; with a null protection Password keeps its default.
  if (protection) Password = protection->GetOpenPassword();
}

TEncryptionData::~TEncryptionData() = default;

bool TEncryptionData::HasPasswordEvent() const { return Protection && Protection->HasPasswordHandler(); }

// Asks the protection's handler for a password; without a protection the args' initial password
// comes back unchanged.
plat::UString TEncryptionData::FirePasswordEvent() {
  TOnPasswordEventArgs args(GetWorkbook());
  if (Protection) Protection->DoPassword(args);
  return args.Password;
}

IProtectionWorkbook* TEncryptionData::GetWorkbook() const { return Protection ? Protection->GetWorkbook() : nullptr; }

// ---------------------------------------------------------------- XOR

TXorEncryption::TXorEncryption(uint16_t key, uint16_t verifier, const plat::UString& password)
    : Key(key), Verifier(verifier) {
  // The array depends on both the stored key and the password, so a wrong password builds an array
  // that decrypts nothing right; CheckPassword rebuilds it.
  CreateXorArray(Key, OrDefault(password), XorArray);
}

// Key, verifier and array all come from the same defaulted password, so a later CheckPassword with
// that password succeeds.
std::unique_ptr<TXorEncryption> TXorEncryption::CreateFromPassword(const plat::UString& password) {
  const plat::UString& used = OrDefault(password);
  return std::make_unique<TXorEncryption>(CalcXorKey(used), CalcPasswordVerifier(used), used);
}

bool TXorEncryption::CheckPassword(const plat::UString& password) {
  const plat::UString& used = OrDefault(password);
  // Both the verifier and the key must match before the array is rebuilt; on a mismatch the old
  // array stays.
  if (CalcPasswordVerifier(used) != Verifier || CalcXorKey(used) != Key) return false;
  CreateXorArray(Key, used, XorArray);
  return true;
}

void TXorEncryption::Transform(uint8_t* buffer, int32_t count, int32_t recordSize, int64_t streamPosition,
                               bool encrypt) const {
  // The array index starts at (recordSize + streamPosition) mod 16 and steps by one per byte,
  // wrapping at 16; with recordSize 4 and streamPosition 30 the first byte uses XorArray[2].
  size_t index = static_cast<size_t>((recordSize + streamPosition) % 16);
  for (int32_t k = 0; k < count; ++k, index = (index + 1) % 16) {
    const uint8_t value = buffer[k];
    // Encrypting XORs and then rotates the byte right by 3 bits; decrypting rotates left by 3 and
    // then XORs, undoing both steps in reverse order. The uint8_t cast drops the bits shifted past
    // bit 7.
    if (encrypt) {
      const uint8_t x = value ^ XorArray[index];
      buffer[k] = static_cast<uint8_t>((x >> 3) | (x << 5));
    } else {
      buffer[k] = static_cast<uint8_t>(((value << 3) | (value >> 5)) ^ XorArray[index]);
    }
  }
}

plat::TBytes TXorEncryption::Decrypt(const plat::TBytes& data, int32_t start, int32_t recordSize, int32_t count,
                                     int64_t streamPosition) {
  // One stream position serves the whole range, since Transform steps the array index itself.
  return TransformCopy(data, start, count, [&](uint8_t* p, int32_t n) {
    Transform(p, n, recordSize, streamPosition, false);
  });
}

plat::TBytes TXorEncryption::Encrypt(const plat::TBytes& data, int32_t start, int32_t recordSize, int32_t count,
                                     int64_t streamPosition) {
  return TransformCopy(data, start, count, [&](uint8_t* p, int32_t n) {
    Transform(p, n, recordSize, streamPosition, true);
  });
}

// The single-value encrypts transform the value's little-endian bytes as if they lay at
// streamPosition.
uint8_t TXorEncryption::EncryptByte(uint8_t value, int32_t recordSize, int64_t streamPosition) {
  return TransformValue(value, [&](uint8_t* p, int32_t n) { Transform(p, n, recordSize, streamPosition, true); });
}

uint16_t TXorEncryption::EncryptWord(uint16_t value, int32_t recordSize, int64_t streamPosition) {
  return TransformValue(value, [&](uint8_t* p, int32_t n) { Transform(p, n, recordSize, streamPosition, true); });
}

uint32_t TXorEncryption::EncryptDWord(uint32_t value, int32_t recordSize, int64_t streamPosition) {
  return TransformValue(value, [&](uint8_t* p, int32_t n) { Transform(p, n, recordSize, streamPosition, true); });
}

void TXorEncryption::EncryptInPlace(uint8_t* buffer, int32_t count, int32_t recordSize, int64_t streamPosition) {
  Transform(buffer, count, recordSize, streamPosition, true);
}

// Key at record offset 6 and verifier at 8; the body's first word stays 0, which GetEncryptionKind
// reads as XOR.
plat::TBytes TXorEncryption::GetFilePassRecord() {
  plat::TBytes bytes = FilePassHeader(GetFilePassRecordSize());
  BytesSetUInt16(bytes, 6, Key);
  BytesSetUInt16(bytes, 8, Verifier);
  return bytes;
}

// ---------------------------------------------------------------- RC4 positioning

void TRC4EncryptionEngine::Process(uint8_t* buffer, int64_t count, int64_t streamPosition) {
  // Continues the key stream when the position lies in the current block at or after the last end;
  // otherwise it re-keys the position's block and skips to its offset, so a backward move costs a
  // re-key but gives the same bytes.
  int64_t block = streamPosition / kBlockSize;
  if (block == CurrentBlock && streamPosition >= Position) {
    // A null buffer only advances the key stream over the gap.
    Cipher.Transform(nullptr, streamPosition - Position);
  } else {
    CurrentBlock = static_cast<int32_t>(block);
    InitBlockKey(CurrentBlock);
    Cipher.Transform(nullptr, streamPosition % kBlockSize);
  }
  int64_t pos = streamPosition;
  int64_t left = count;
  // Each pass transforms up to the next multiple of 1024 and keys the next block. Example: a fresh
  // engine at position 1000 with count 50 skips 1000 bytes, transforms 24, keys block 1,
  // transforms 26 and leaves Position at 1050. An end exactly on a boundary also keys the next
  // block, with nothing left to transform.
  while (pos + left >= (static_cast<int64_t>(CurrentBlock) + 1) * kBlockSize) {
    const int64_t part = (static_cast<int64_t>(CurrentBlock) + 1) * kBlockSize - pos;
    Cipher.Transform(buffer, part);
    if (buffer) buffer += part;
    pos += part;
    left -= part;
    ++CurrentBlock;
    InitBlockKey(CurrentBlock);
  }
  Cipher.Transform(buffer, left);
  // Position marks where the key stream stands, for the next call's continuation test.
  Position = pos + left;
}

void TRC4EncryptionEngine::DecryptVerifier(plat::TBytes& verifier, plat::TBytes& verifierHash) {
  InitBlockKey(0);
  Cipher.Transform(verifier.data(), static_cast<int64_t>(verifier.size()));
  Cipher.Transform(verifierHash.data(), static_cast<int64_t>(verifierHash.size()));
  // The key stream now sits past the verifier bytes, so the state is reset to force the next
  // Process to re-key.
  CurrentBlock = -1;
  Position = 0;
}

plat::TBytes TRC4EncryptionEngine::Decrypt(const plat::TBytes& data, int32_t start, int32_t /*recordSize*/,
                                           int32_t count, int64_t streamPosition) {
  return TransformCopy(data, start, count, [&](uint8_t* p, int32_t n) { Process(p, n, streamPosition); });
}

plat::TBytes TRC4EncryptionEngine::Encrypt(const plat::TBytes& data, int32_t start, int32_t recordSize,
                                           int32_t count, int64_t streamPosition) {
  // RC4 XORs with the key stream, so encrypting is the same operation as decrypting.
  return Decrypt(data, start, recordSize, count, streamPosition);
}

uint8_t TRC4EncryptionEngine::EncryptByte(uint8_t value, int32_t /*recordSize*/, int64_t streamPosition) {
  return TransformValue(value, [&](uint8_t* p, int32_t n) { Process(p, n, streamPosition); });
}

uint16_t TRC4EncryptionEngine::EncryptWord(uint16_t value, int32_t /*recordSize*/, int64_t streamPosition) {
  return TransformValue(value, [&](uint8_t* p, int32_t n) { Process(p, n, streamPosition); });
}

uint32_t TRC4EncryptionEngine::EncryptDWord(uint32_t value, int32_t /*recordSize*/, int64_t streamPosition) {
  return TransformValue(value, [&](uint8_t* p, int32_t n) { Process(p, n, streamPosition); });
}

void TRC4EncryptionEngine::EncryptInPlace(uint8_t* buffer, int32_t count, int32_t /*recordSize*/,
                                          int64_t streamPosition) {
  Process(buffer, count, streamPosition);
}

// ---------------------------------------------------------------- RC4 with MD5 keys

TStandardEncryption::TStandardEncryption(const plat::TBytes& salt, const plat::TBytes& encryptedVerifier,
                                         const plat::TBytes& encryptedVerifierHash)
    : Salt(salt), EncryptedVerifier(encryptedVerifier), EncryptedVerifierHash(encryptedVerifierHash) {}

void TStandardEncryption::DeriveIntermediateKey(const plat::UString& password) {
  // A password longer than the short limit raises here, before any hashing.
  CheckPasswordLength(password, kMaxShortPasswordLength);
  const plat::TBytes h0 = TMd5Stream::Digest(PasswordBytes(password));
  TMd5Stream md5;
  // Sixteen rounds of the first 5 digest bytes followed by the whole salt feed one MD5; with a
  // 16-byte salt that is 336 bytes hashed.
  for (int k = 0; k < 16; ++k) {
    md5.Write(h0.data(), 5);
    md5.Write(Salt.data(), static_cast<int64_t>(Salt.size()));
  }
  IntermediateKey = md5.Finish();
  // A new intermediate key invalidates any block key already in the cipher.
  CurrentBlock = -1;
  Position = 0;
}

void TStandardEncryption::InitBlockKey(int32_t block) {
  uint8_t input[9];
  std::memcpy(input, IntermediateKey.data(), 5);
  // The RC4 key is the MD5 of the first 5 intermediate key bytes and the block number lowest byte
  // first; block 1 appends 01 00 00 00.
  for (int k = 0; k < 4; ++k) input[5 + k] = static_cast<uint8_t>(static_cast<uint32_t>(block) >> (8 * k));
  Cipher.SetKey(TMd5Stream::Digest(input, 9));
}

bool TStandardEncryption::CheckPassword(const plat::UString& password) {
  DeriveIntermediateKey(OrDefault(password));
  // Copies, so the stored encrypted values survive a wrong password for the next attempt.
  plat::TBytes verifier = EncryptedVerifier, hash = EncryptedVerifierHash;
  DecryptVerifier(verifier, hash);
  // Right only when the MD5 of the decrypted verifier equals the decrypted hash.
  return TMd5Stream::Digest(verifier) == hash;
}

std::unique_ptr<TStandardEncryption> TStandardEncryption::CreateFromPassword(const plat::UString& password) {
  TEncryptionFactory& factory = TEncryptionFactory::GetFactory();
  // Random salt and random stored verifier bytes; the hash placeholder is filled below.
  auto engine = std::make_unique<TStandardEncryption>(factory.GenerateRandom(16), factory.GenerateRandom(16),
                                                      plat::TBytes(16));
  engine->DeriveIntermediateKey(OrDefault(password));
  // The stored bytes decrypt to some verifier; its digest, encrypted with
  // the key bytes that follow, makes the pair match.
  plat::TBytes verifier = engine->EncryptedVerifier;
  engine->InitBlockKey(0);
  engine->Cipher.Transform(verifier.data(), 16);
  engine->EncryptedVerifierHash = TMd5Stream::Digest(verifier);
  engine->Cipher.Transform(engine->EncryptedVerifierHash.data(), 16);
  // Forces a re-key before the first data byte, since the key stream has moved past the 32
  // verifier bytes.
  engine->CurrentBlock = -1;
  return engine;
}

// Layout matching CreateEngine's kind 1: three words of 1 at offsets 4, 6 and 8, then the salt at
// 10, the verifier at 26 and the hash at 42, 16 bytes each, ending at 58.
plat::TBytes TStandardEncryption::GetFilePassRecord() {
  plat::TBytes bytes = FilePassHeader(GetFilePassRecordSize());
  BytesSetUInt16(bytes, 4, 1);
  BytesSetUInt16(bytes, 6, 1);
  BytesSetUInt16(bytes, 8, 1);
  PutBytes(bytes, 10, Salt);
  PutBytes(bytes, 26, EncryptedVerifier);
  PutBytes(bytes, 42, EncryptedVerifierHash);
  return bytes;
}

// ---------------------------------------------------------------- RC4 with CryptoAPI keys

TStrongEncryption::TStrongEncryption(int32_t keySizeBits, const plat::TBytes& salt,
                                     const plat::TBytes& encryptedVerifier, const plat::TBytes& encryptedVerifierHash,
                                     int32_t verifierHashSize)
    : KeySize((keySizeBits < 40 || keySizeBits > 128 ? 40 : keySizeBits) / 8),
      Salt(salt),
      EncryptedVerifier(encryptedVerifier),
      EncryptedVerifierHash(encryptedVerifierHash),
      VerifierHashSize(verifierHashSize) {}

// The block key is the SHA-1 of the password hash and the block number lowest byte first, cut to
// KeySize bytes; 128 bits use the first 16 of the 20 digest bytes. KeySize maps bits outside 40 to
// 128 to 40, so 0 bits give 5 bytes.
void TStrongEncryption::InitBlockKey(int32_t block) {
  plat::TBytes input = PasswordHash;
  AppendUInt32(input, static_cast<uint32_t>(block));
  const plat::TBytes digest = Sha1(input);
  Cipher.SetKey(digest.data(), KeySize);
}

bool TStrongEncryption::CheckPassword(const plat::UString& password) {
  const plat::UString& used = OrDefault(password);
  // The long limit applies here, unlike the short one of the MD5 engine.
  CheckPasswordLength(used, kMaxLongPasswordLength);
  plat::TBytes input = Salt;
  const plat::TBytes bytes = PasswordBytes(used);
  input.insert(input.end(), bytes.begin(), bytes.end());
  // The password hash is stored in the engine, and InitBlockKey reads it, so this must run before
  // any block is keyed.
  PasswordHash = Sha1(input);
  plat::TBytes verifier = EncryptedVerifier, hash = EncryptedVerifierHash;
  DecryptVerifier(verifier, hash);
  const plat::TBytes expected = Sha1(verifier);
  // Only the first VerifierHashSize bytes of the 20-byte SHA-1 are compared; a size of 0 or above
  // 20 rejects every password.
  return VerifierHashSize > 0 && VerifierHashSize <= static_cast<int32_t>(expected.size()) &&
         std::equal(expected.begin(), expected.begin() + VerifierHashSize, hash.begin());
}

std::unique_ptr<TStrongEncryption> TStrongEncryption::CreateFromPassword(const plat::UString& password) {
  TEncryptionFactory& factory = TEncryptionFactory::GetFactory();
  // 128-bit key, random salt and 16- and 20-byte zero placeholders with a hash size of 20; the
  // placeholders serve only the CheckPassword call below, whose result is not used.
  auto engine =
      std::make_unique<TStrongEncryption>(128, factory.GenerateRandom(16), plat::TBytes(16), plat::TBytes(20), 20);
  const plat::TBytes verifier = factory.GenerateRandom(16);
  engine->CheckPassword(password);  // installs the password hash
  engine->EncryptedVerifier = verifier;
  engine->EncryptedVerifierHash = Sha1(verifier);
  // With RC4 the verifier decrypt encrypts in place, so the stored pair later decrypts back to the
  // random verifier and its SHA-1.
  engine->DecryptVerifier(engine->EncryptedVerifier, engine->EncryptedVerifierHash);
  return engine;
}

plat::TBytes TStrongEncryption::GetFilePassRecord() {
  plat::TBytes bytes = FilePassHeader(GetFilePassRecordSize());
  constexpr size_t b = 4;  // body start
  BytesSetUInt16(bytes, b + 0, 1);
  BytesSetUInt16(bytes, b + 2, 4);
  BytesSetUInt16(bytes, b + 4, 2);
  BytesSetUInt32(bytes, b + 6, 4);
  BytesSetUInt32(bytes, b + 10, 126);
  BytesSetUInt32(bytes, b + 14, 4);
  BytesSetUInt32(bytes, b + 18, 0);
  BytesSetUInt32(bytes, b + 22, 0x6801);
  BytesSetUInt32(bytes, b + 26, 0x8004);
  // The key size is written back in bits, so 16 bytes become 128.
  BytesSetUInt32(bytes, b + 30, static_cast<uint32_t>(KeySize * 8));
  BytesSetUInt32(bytes, b + 34, 1);
  // The fixed fields end at b + 46, and the 94-byte provider name puts the salt size at 144. The
  // 126 written at b + 10 is the byte count from b + 14 to that field, which CreateEngine reads
  // back to locate it.
  size_t pos = b + 46;
  for (const char16_t* c = kCryptoProvider;; ++c) {
    BytesSetUInt16(bytes, pos, *c);
    pos += 2;
    if (*c == 0) break;
  }
  // Salt at 148, verifier at 164, hash size at 180 and hash at 184; with 20 hash bytes the record
  // ends at 204, the size GetFilePassRecordSize gives.
  BytesSetUInt32(bytes, pos, static_cast<uint32_t>(Salt.size()));
  PutBytes(bytes, pos + 4, Salt);
  PutBytes(bytes, pos + 20, EncryptedVerifier);
  BytesSetUInt32(bytes, pos + 36, static_cast<uint32_t>(VerifierHashSize));
  PutBytes(bytes, pos + 40, EncryptedVerifierHash);
  // Any other total means the written layout and GetFilePassRecordSize disagree, and a core error
  // is raised.
  if (pos + 40 + EncryptedVerifierHash.size() != bytes.size()) DzvRaiseCoreError(0);
  return bytes;
}

// ---------------------------------------------------------------- FILEPASS

int32_t TFilePassRecord::GetEncryptionKind() const {
  // BIFF5 records hold only XOR fields; otherwise a zero first word means XOR and the second word
  // tells the two RC4 kinds apart.
  if (Biff5 || GetUInt16(0) == 0) return 0;
  return GetUInt16(2) == 1 ? 1 : 2;
}

std::unique_ptr<TEncryptionEngine> TFilePassRecord::CreateEngine(const plat::UString& password) const {
  switch (GetEncryptionKind()) {
    case 0: {
      // BIFF5 bodies start with the key; later bodies put the type word first.
      const int32_t at = Biff5 ? 0 : 2;
      return std::make_unique<TXorEncryption>(GetUInt16(at), GetUInt16(at + 2), password);
    }
    case 1:
      // The third word must be 1 for the MD5 kind; its salt, verifier and hash follow at 6, 22 and
      // 38.
      if (GetUInt16(4) != 1) DzvRaiseXlsError(kMsgUnsupportedEncryption);
      return std::make_unique<TStandardEncryption>(CopyData(6, 16), CopyData(22, 16), CopyData(38, 16));
    default: {
      const uint16_t major = GetUInt16(2);
      // Major versions 2 to 4 with minor 2 are accepted; hs is the header size that places the
      // verifier block.
      if (major < 2 || major > 4 || GetUInt16(4) != 2) DzvRaiseXlsError(kMsgUnsupportedEncryption);
      const int32_t hs = GetUInt16(10);
      // The flags, tested only in the 0x34 bits, must have only 4 set, and the fields at 22 and 26
      // must hold the values GetFilePassRecord writes.
      if ((GetUInt32(14) & 0x34) != 4 || GetUInt32(22) != 0x6801 || GetUInt32(26) != 0x8004)
        DzvRaiseXlsError(kMsgUnsupportedEncryption);
      const int32_t keyBits = GetUInt16(30);
      // The verifier block: a salt size that must be 16, the salt at v + 4, the verifier at v +
      // 20, a hash size at v + 36 that must be 20, and the hash at v + 40. For a record written
      // here v is 140.
      const int32_t v = 14 + hs;
      if (GetUInt32(v) != 16 || GetUInt32(v + 36) != 20) DzvRaiseXlsError(kMsgUnsupportedEncryption);
      return std::make_unique<TStrongEncryption>(keyBits, CopyData(v + 4, 16), CopyData(v + 20, 16),
                                                 CopyData(v + 40, 20), 20);
    }
  }
}

void InstallFilePassEngine(TEncryptionData& encryption, const TFilePassRecord& record) {
  // Cleared first, so a raised error leaves the context without an engine.
  encryption.Engine.reset();
  std::unique_ptr<TEncryptionEngine> engine = record.CreateEngine(encryption.Password);
  bool right = engine->CheckPassword(encryption.Password);
  if (!right && encryption.HasPasswordEvent()) {
    encryption.Password = encryption.FirePasswordEvent();
    // A fresh engine is built for the handler's password rather than reusing the one checked with
    // the rejected password.
    engine = record.CreateEngine(encryption.Password);
    right = engine->CheckPassword(encryption.Password);
  }
  if (!right) DzvRaiseXlsError(kMsgInvalidPassword);
  encryption.Engine = std::move(engine);
}

// Values outside the three enum members fall out of the switch and raise.
std::unique_ptr<TEncryptionEngine> CreateEncryptionEngine(int32_t encryptionType, const plat::UString& password) {
  switch (static_cast<TXlsEncryptionType>(encryptionType)) {
    case TXlsEncryptionType::Xor:
      return TXorEncryption::CreateFromPassword(password);
    case TXlsEncryptionType::RC4:
      return TStandardEncryption::CreateFromPassword(password);
    case TXlsEncryptionType::RC4CryptoAPI:
      return TStrongEncryption::CreateFromPassword(password);
  }
  DzvRaiseXlsError(kMsgUnsupportedEncryption);
}

}  // namespace dzv
