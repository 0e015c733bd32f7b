// The encryption factory over OpenSSL: digests against the published vectors
// and Python's hashlib/hmac, AES in every mode and key size against a table
// made by `openssl enc -nopad`, the crypto stream's chunks and reads (also of
// damaged cipher text), base64, and a detached signature that the openssl
// tool verifies against the certificate of the test PFX.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/BaseCrypto.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/OpenSslEncryptionFactory.h"
#include "engine/core/TestHelpers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

using namespace dzv;
using plat::TBytes;

namespace {

// The crypto tables, the digest script and the certificate files are read from this directory.
const std::string kData = DVX_TEST_DATA_DIR "/crypto/";

// Copies the characters as bytes, with no terminator.
TBytes Bytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

// Lower-case hex, two digits per byte with the high nibble first, so 0xAB gives "ab".
std::string Hex(const TBytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s.push_back(digits[c >> 4]);
    s.push_back(digits[c & 15]);
  }
  return s;
}

TBytes FromHex(const std::string& h) {
  TBytes b;
  // Reads pairs of hex digits; an odd trailing digit is ignored because i + 1 must stay below the
  // size.
  for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return b;
}

using dzvtest::MessageOf;

// A stream that remembers the size of every write.
class RecordingStream : public plat::TMemoryStream {
 public:
  // Sizes of each Write call in order, so tests can check how the crypto stream splits its output.
  std::vector<int64_t> Writes;
  int64_t Write(const void* buffer, int64_t count) override {
    Writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
};

class CryptoTest : public ::testing::Test {
 protected:
  // GetFactory reads a global slot, so each test installs the factory before using F().
  void SetUp() override { InstallOpenSslEncryptionFactory(); }
  TEncryptionFactory& F() { return TEncryptionFactory::GetFactory(); }

  // Builds an AES engine with the given key size, mode and padding (none unless given) and returns
  // its encryptor. The tests below also decrypt with this object.
  std::shared_ptr<ICryptoTransform> Aes(int32_t bits, TCipherMode mode, const TBytes& key, const TBytes& iv,
                                        TPaddingMode padding = TPaddingMode::None) {
    auto engine = F().CreateAESEngine();
    engine->SetKeySize(bits);
    engine->SetCipherMode(mode);
    engine->SetPaddingMode(padding);
    return engine->CreateEncryptor(key, iv);
  }

  std::string HmacHex(const TBytes& key, const TBytes& data) {
    plat::TMemoryStream stream(data);
    return Hex(F().CreateHMACSHA1(key)->ComputeHash(stream));
  }
};

const TBytes kKey128 = FromHex("000102030405060708090a0b0c0d0e0f");
const TBytes kIv = FromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");

}  // namespace

// With the slot cleared, GetFactory raises the shown message; installing the factory again
// restores it for later tests.
TEST(EncryptionFactorySlotTest, AskingBeforeInstallingRaises) {
  TEncryptionFactory::SetFactory(nullptr);
  EXPECT_EQ(MessageOf([] { TEncryptionFactory::GetFactory(); }),
            "No encryption factory is assigned. Without it, DudoZov can't read encrypted files.");
  InstallOpenSslEncryptionFactory();
  EXPECT_NO_THROW(TEncryptionFactory::GetFactory());
}

TEST_F(CryptoTest, DigestsEqualThePublishedVectors) {
  struct Case {
    int32_t bits;
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {160, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {160, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {160, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {512, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce8"
       "0e2a9ac94fa54ca49f"},
  };
  for (const Case& c : cases) {
    auto sha = F().CreateSHA(c.bits);
    EXPECT_EQ(sha->GetHashSizeBits(), c.bits);
    EXPECT_EQ(Hex(sha->ComputeHash(Bytes(c.text))), c.digest) << c.bits << " " << c.text;
  }
  // Only 160, 256 and 512 are accepted; 384 raises a core exception with error code 0 and the
  // generic internal error text.
  try {
    F().CreateSHA(384);
    FAIL() << "SHA-384 accepted";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 0);
    EXPECT_EQ(plat::ToUtf8(e.Message()), "DudoZov: Internal Error.");
  }
}

TEST_F(CryptoTest, HmacSha1EqualsTheRfc2202Vectors) {
  struct Case {
    TBytes key, data;
    const char* digest;
  };
  const Case cases[] = {
      {TBytes(20, 0x0b), Bytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {Bytes("Jefe"), Bytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {TBytes(20, 0xaa), TBytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), TBytes(50, 0xcd),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {TBytes(20, 0x0c), Bytes("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {TBytes(80, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {TBytes(80, 0xaa), Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases) EXPECT_EQ(HmacHex(c.key, c.data), c.digest);
  // The empty input under a 20-byte key (Python's hmac gives the same).
  EXPECT_EQ(HmacHex(TBytes(20, 0x0b), {}), "123fd78bda0100786ae86b76f50f01bd18e477f3");
  // The stream is read from its position on.
  plat::TMemoryStream stream(Bytes("xxHi There"));
  // Starting at 2 skips "xx", so the digest equals that of "Hi There" under the same key.
  stream.SetPosition(2);
  EXPECT_EQ(Hex(F().CreateHMACSHA1(TBytes(20, 0x0b))->ComputeHash(stream)), "b617318655057264e28bc0b6fb378c8ef146be00");
}

TEST_F(CryptoTest, DigestsEqualPythonOnRandomInputs) {
  // The fixed seed gives the same 1000 inputs on every run. Keys are 0 to 99 bytes; every seventh
  // record gets up to 8999 data bytes and the rest under 300.
  std::mt19937 random(31);
  std::string records;
  std::vector<std::pair<TBytes, TBytes>> inputs;
  for (int i = 0; i < 1000; i++) {
    TBytes key(random() % 100), data(i % 7 == 0 ? random() % 9000 : random() % 300);
    for (auto& b : key) b = static_cast<uint8_t>(random());
    for (auto& b : data) b = static_cast<uint8_t>(random());
    // Each part is written as a 4-byte native-order length followed by its bytes, key first; the
    // script reads this file and prints four hex digests per record.
    for (const TBytes* part : {&key, &data}) {
      const auto n = static_cast<uint32_t>(part->size());
      records.append(reinterpret_cast<const char*>(&n), 4);
      records.append(part->begin(), part->end());
    }
    inputs.emplace_back(std::move(key), std::move(data));
  }
  const std::string file = dzvtest::WriteTempFile(records, "digests");
  std::istringstream expected(dzvtest::RunTool(DVX_TEST_PYTHON " " + kData + "digests.py " + file));
  std::remove(file.c_str());
  auto sha1 = F().CreateSHA(160), sha256 = F().CreateSHA(256), sha512 = F().CreateSHA(512);
  for (const auto& [key, data] : inputs) {
    std::string h1, h256, h512, mac;
    // ASSERT stops at the first mismatch, so a shift between the script output and the inputs
    // gives one failure, not a thousand.
    ASSERT_TRUE(expected >> h1 >> h256 >> h512 >> mac);
    ASSERT_EQ(Hex(sha1->ComputeHash(data)), h1);
    ASSERT_EQ(Hex(sha256->ComputeHash(data)), h256);
    ASSERT_EQ(Hex(sha512->ComputeHash(data)), h512);
    ASSERT_EQ(HmacHex(key, data), mac);
  }
}

TEST_F(CryptoTest, AesEqualsOpensslEncInEveryModeAndKeySize) {
  std::ifstream table(kData + "aes_table.txt");
  int rows = 0;
  int32_t bits, mode;
  std::string key, iv, plain, cipher;
  // Each row gives the key bits, a mode number, the hex key, the IV, the plain text and the
  // expected cipher text.
  while (table >> bits >> mode >> key >> iv >> plain >> cipher) {
    rows++;
    SCOPED_TRACE(std::to_string(bits) + " mode " + std::to_string(mode));
    const auto m = static_cast<TCipherMode>(mode);
    // In one call, and in two calls that chain.
    TBytes data = FromHex(plain);
    int32_t length = 0;
    auto encryptor = Aes(bits, m, FromHex(key), FromHex(iv));
    // Encrypts 64 bytes in place; final is false, so nothing is filled, and the last argument
    // gives the room in the buffer. length reports the bytes produced.
    encryptor->EncryptBlocks(data.data(), 64, length, false, 64);
    EXPECT_EQ(length, 64);
    EXPECT_EQ(Hex(data), cipher);
    data = FromHex(plain);
    encryptor = Aes(bits, m, FromHex(key), FromHex(iv));
    // The second call continues the chaining state of the first, so the two halves must equal the
    // one-shot result.
    encryptor->EncryptBlocks(data.data(), 32, length, false, 64);
    encryptor->EncryptBlocks(data.data() + 32, 32, length, true, 32);
    EXPECT_EQ(Hex(data), cipher);
    // Decrypted by the same kind of object, chained over three calls.
    auto decryptor = Aes(bits, m, FromHex(key), FromHex(iv));
    // Decrypting in calls of 16, 32 and 16 bytes must restore the plain text.
    decryptor->DecryptBlocks(data.data(), 16, length, false);
    decryptor->DecryptBlocks(data.data() + 16, 32, length, false);
    decryptor->DecryptBlocks(data.data() + 48, 16, length, true);
    EXPECT_EQ(Hex(data), plain);
  }
  // The row count keeps an unreadable or short table from passing with no rows checked.
  EXPECT_EQ(rows, 15);
}

TEST_F(CryptoTest, FinalBlocksAreZeroFilledAndZeroPaddingIsDropped) {
  TBytes data(32, 0x41);
  int32_t length = 0;
  // With final set, 20 bytes are zero-filled to 32, the next multiple of 16, and encrypted; length
  // becomes 32, so the buffer must have room for 32 bytes.
  Aes(128, TCipherMode::CBC, kKey128, kIv)->EncryptBlocks(data.data(), 20, length, true, 32);
  EXPECT_EQ(length, 32);
  TBytes expected(32, 0);
  std::fill(expected.begin(), expected.begin() + 20, 0x41);
  // Decrypting without a padding mode keeps the zero fill: length stays 32 and the last 12 bytes
  // come back as zeros.
  Aes(128, TCipherMode::CBC, kKey128, kIv)->DecryptBlocks(data.data(), 32, length, true);
  EXPECT_EQ(data, expected);
  EXPECT_EQ(length, 32);

  TBytes block(16, 0x42);
  block[13] = block[14] = block[15] = 0;
  TBytes work = block;
  // The block is encrypted without padding and then decrypted with Zeros padding. The three
  // trailing zero bytes are dropped from the length, giving 13, while all 16 decrypted bytes stay
  // in the buffer.
  Aes(128, TCipherMode::ECB, kKey128, {})->EncryptBlocks(work.data(), 16, length, false, 16);
  Aes(128, TCipherMode::ECB, kKey128, {}, TPaddingMode::Zeros)->DecryptBlocks(work.data(), 16, length, true);
  EXPECT_EQ(length, 13);
  EXPECT_EQ(TBytes(work.begin(), work.begin() + 16), block);

  // Too small a buffer for the zero fill, a wrong key length and a mode
  // outside 1..5 are refused.
  TBytes small(20);
  // Filling 20 bytes to a block would need 32 bytes, but only 20 are available.
  EXPECT_THROW(Aes(128, TCipherMode::CBC, kKey128, kIv)->EncryptBlocks(small.data(), 20, length, true, 20),
               EDudoZovCoreException);
  // A 256-bit key size with a 16-byte key fails when the encryptor is created.
  EXPECT_THROW(Aes(256, TCipherMode::CBC, kKey128, kIv), EDudoZovCoreException);
  EXPECT_THROW(Aes(128, static_cast<TCipherMode>(6), kKey128, kIv), EDudoZovCoreException);
}

TEST_F(CryptoTest, CryptoStreamWritesChunksAndKeepsTheIncompleteBlock) {
  TBytes plain(5000);
  for (size_t i = 0; i < plain.size(); i++) plain[i] = static_cast<uint8_t>(i * 7 + 1);
  RecordingStream out;
  {
    // Of 5000 bytes, 4992 (312 whole blocks) are encrypted and written as a 4096-byte chunk plus
    // 896; the 8 left over wait for more data.
    auto writer = F().CreateCryptoStream(out, Aes(128, TCipherMode::CBC, kKey128, kIv), TCryptoStreamMode::Write);
    EXPECT_EQ(writer->Write(plain.data(), 5000), 5000);
    EXPECT_EQ(out.Writes, (std::vector<int64_t>{4096, 896}));
    EXPECT_EQ(writer->WaitingCount(), 8);
    // A crypto stream has no position or size to report.
    EXPECT_EQ(MessageOf([&] { writer->Position(); }), "Unsupported operation.");
    EXPECT_EQ(MessageOf([&] { writer->Size(); }), "Unsupported operation.");
  }
  // The 8 waiting bytes went out zero-filled to a block when it closed.
  EXPECT_EQ(out.Writes, (std::vector<int64_t>{4096, 896, 16}));
  // 5000 bytes rounded up to a whole block is 5008.
  ASSERT_EQ(out.Size(), 5008);

  // The same cipher text as one CBC message of the zero-filled text.
  TBytes whole = plain;
  whole.resize(5008, 0);
  int32_t length = 0;
  // One-shot encryption of the zero-filled text equals the stream output, so the chunking kept the
  // CBC chain intact.
  Aes(128, TCipherMode::CBC, kKey128, kIv)->EncryptBlocks(whole.data(), 5008, length, true, 5008);
  EXPECT_EQ(whole, out.Bytes());

  // Read back in pieces of every awkward size.
  for (int64_t piece : {1, 7, 15, 16, 17, 4095, 4096, 6000}) {
    out.SetPosition(0);
    auto reader = F().CreateCryptoStream(out, Aes(128, TCipherMode::CBC, kKey128, kIv), TCryptoStreamMode::Read);
    TBytes back;
    TBytes buffer(static_cast<size_t>(piece));
    // Read returns 0 at the end. The zero fill comes back as data, so the expected text is the
    // plain text padded with zeros to 5008 bytes.
    for (int64_t got; (got = reader->Read(buffer.data(), piece)) > 0;) back.insert(back.end(), buffer.begin(), buffer.begin() + got);
    TBytes expected = plain;
    expected.resize(5008, 0);
    EXPECT_EQ(back, expected) << piece;
  }
}

TEST_F(CryptoTest, ReadingDamagedCipherTextNeverWritesPastTheCount) {
  // Cipher text cut inside a block: the final partial block is decrypted as
  // a whole one in the stream's own buffer, and a read hands out at most
  // what it was asked for (the guard bytes after the count stay as they are).
  TBytes cipher(100);
  for (size_t i = 0; i < cipher.size(); i++) cipher[i] = static_cast<uint8_t>(i);
  // Cut lengths fall inside blocks, and read counts lie below, at and above the block size.
  for (size_t cut : {1, 15, 17, 33, 99}) {
    for (int64_t count : {1, 5, 16, 20, 64}) {
      plat::TMemoryStream in(TBytes(cipher.begin(), cipher.begin() + static_cast<std::ptrdiff_t>(cut)));
      auto reader = F().CreateCryptoStream(in, Aes(128, TCipherMode::ECB, kKey128, {}), TCryptoStreamMode::Read);
      // The 32 guard bytes of 0xEE after the count show whether a read wrote past its count.
      std::vector<uint8_t> buffer(static_cast<size_t>(count) + 32, 0xEE);
      int64_t total = 0;
      // The round limit stops the test if a reader never returns 0.
      for (int rounds = 0; rounds < 200; rounds++) {
        const int64_t got = reader->Read(buffer.data(), count);
        ASSERT_LE(got, count);
        for (size_t i = static_cast<size_t>(count); i < buffer.size(); i++) ASSERT_EQ(buffer[i], 0xEE) << cut << "/" << count;
        if (got == 0) break;
        total += got;
      }
      // The partial final block is handed out as a whole one: a cut of 1 gives 16 bytes, 17 gives
      // 32, and 99 gives 112.
      EXPECT_EQ(total, static_cast<int64_t>((cut + 15) / 16 * 16)) << cut << "/" << count;
    }
  }
}

TEST_F(CryptoTest, RandomBytesAndBase64) {
  // Zero bytes gives an empty result, and two 32-byte draws are expected to differ.
  EXPECT_TRUE(F().GenerateRandom(0).empty());
  const TBytes a = F().GenerateRandom(32), b = F().GenerateRandom(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);

  EXPECT_TRUE(F().Base64ToBytes(u"").empty());
  EXPECT_EQ(F().Base64ToBytes(u"SGVsbG8="), Bytes("Hello"));
  // The line breaks inside the text are skipped.
  EXPECT_EQ(F().Base64ToBytes(u"SGVs\r\nbG8gd29y\r\nbGQ="), Bytes("Hello world"));
  // An invalid character raises a message starting with the shown prefix.
  EXPECT_EQ(MessageOf([&] { F().Base64ToBytes(u"SGV*bG8="); }).rfind("Error in CryptoAPI: $", 0), 0u);
  // For a non-ASCII character the message is the prefix followed by exactly 8 more characters.
  EXPECT_EQ(MessageOf([&] { F().Base64ToBytes(u"SGVsbG8\u00e9"); }).size(), std::string("Error in CryptoAPI: $").size() + 8);
}

TEST_F(CryptoTest, PfxImportAndADetachedSignatureThatOpensslVerifies) {
  const TBytes pfx = plat::ReadFileBytes(kData + "signer.pfx");
  // A wrong password, a truncated file and empty input all raise the same message.
  EXPECT_EQ(MessageOf([&] { F().CreateX509Certificate2(pfx, u"wrong"); }),
            "Invalid certificate to sign file, or invalid password to open the certificate.");
  EXPECT_EQ(MessageOf([&] { F().CreateX509Certificate2(TBytes(pfx.begin(), pfx.begin() + 100), u"dravix-test"); }),
            "Invalid certificate to sign file, or invalid password to open the certificate.");
  EXPECT_EQ(MessageOf([&] { F().CreateX509Certificate2({}, u""); }),
            "Invalid certificate to sign file, or invalid password to open the certificate.");
  auto certificate = F().CreateX509Certificate2(pfx, u"dravix-test");

  // The signer takes exactly one certificate; two or none are refused with the same message.
  EXPECT_EQ(MessageOf([&] { F().CreateCmsSigner({certificate.get(), certificate.get()}, ""); }),
            "This crypto api implementation supports only one signer.");
  EXPECT_EQ(MessageOf([&] { F().CreateCmsSigner({}, ""); }), "This crypto api implementation supports only one signer.");

  std::string content;
  for (int i = 0; i < 3000; i++) content += "line " + std::to_string(i) + "\n";
  // Signs once with an empty digest name and once with the given dotted identifier.
  for (const std::string digest : {"", "2.16.840.1.101.3.4.2.1"}) {
    auto signer = F().CreateCmsSigner({certificate.get()}, digest);
    const auto half = static_cast<int32_t>(content.size() / 2);
    // The content is fed in two halves, and CmsUpdate returns the number of bytes it took.
    EXPECT_EQ(signer->CmsUpdate(reinterpret_cast<const uint8_t*>(content.data()), half), half);
    signer->CmsUpdate(reinterpret_cast<const uint8_t*>(content.data()) + half,
                      static_cast<int32_t>(content.size()) - half);
    const TBytes signature = signer->CmsGetSignature();
    // CmsEstimatedLength must be at least the real signature size.
    EXPECT_LE(static_cast<int32_t>(signature.size()), signer->CmsEstimatedLength());

    const std::string sigFile = dzvtest::WriteTempFile(std::string(signature.begin(), signature.end()), "sig");
    const std::string dataFile = dzvtest::WriteTempFile(content, "data");
    // The openssl tool checks the detached DER signature against the data file, with the test
    // certificate as its trust file, and its output must report success.
    const std::string verify = "openssl cms -verify -binary -inform DER -in " + sigFile + " -content " + dataFile +
                               " -CAfile " + kData + "signer.pem -purpose any -out /dev/null 2>&1";
    EXPECT_NE(dzvtest::RunTool(verify).find("Verification successful"), std::string::npos) << digest;
    // A changed byte of the content fails.
    const std::string changed = dzvtest::WriteTempFile(content.substr(0, content.size() - 1) + "!", "data");
    // With the last byte changed to "!", the verification fails and RunTool raises
    // std::runtime_error.
    EXPECT_THROW(dzvtest::RunTool("openssl cms -verify -binary -inform DER -in " + sigFile + " -content " + changed +
                                  " -CAfile " + kData + "signer.pem -purpose any -out /dev/null 2>&1"),
                 std::runtime_error);
    for (const std::string& f : {sigFile, dataFile, changed}) std::remove(f.c_str());
  }
}
