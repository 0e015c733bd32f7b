// Saving an encrypted xlsx: read back by our decryption, checked with
// olefile, xmllint, Python's hmac and msoffcrypto-tool.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ContainerTestTools.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/XlsxDecryption.h"
#include "engine/containers/XlsxEncryption.h"
#include "engine/core/OpenSslEncryptionFactory.h"
#include "engine/core/Protection.h"

namespace dzv {
namespace {
namespace xlsx_encryption_test {

namespace fs = std::filesystem;
using plat::TBytes;
using testing::XlsMessageOf;

// Reads the whole file as bytes.
TBytes FileBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

TBytes Package() { return FileBytes(fs::path(DVX_TEST_DATA_DIR) / "encryption" / "package.xlsx"); }

// Encrypts through the stream writer with the given key size code; only 0, 1 and 2 are accepted,
// and 3 is refused with 54.
TBytes Encrypt(const TBytes& package, const char16_t* password, int32_t keySizeCode = 0) {
  TProtection protection(nullptr);
  protection.OpenPassword = password;
  protection.KeySizeCode = keySizeCode;
  plat::TMemoryStream target;
  TXlsxCryptoStreamWriter writer(target, protection);
  writer.SetPosition(0);
  // Written in uneven pieces, as the zip writer does.
  for (size_t at = 0; at < package.size(); at += 1000)
    writer.Write(package.data() + at, static_cast<int64_t>(std::min<size_t>(1000, package.size() - at)));
  writer.Finish();
  // The target's bytes are moved out rather than copied, since the stream is not used again.
  return std::move(target.Bytes());
}

TBytes ReadAll(plat::TStream& stream) {
  // Sizes the buffer from the stream and reads everything from the start in one call.
  TBytes out(static_cast<size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.Read(out.data(), static_cast<int64_t>(out.size()));
  return out;
}

// Opens the result as a compound file and returns the bytes of one named stream.
TBytes StreamOf(const TBytes& file, const char16_t* name) {
  plat::TMemoryStream s(file);
  TOle2File ole(s);
  ole.OpenStreamByName(name);
  TBytes out(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(out, ole.GetStreamSize());
  return out;
}

class XlsxEncryption : public ::testing::Test {
 protected:
  // Each test encrypts or decrypts, so the OpenSSL-based factory is installed before each one.
  void SetUp() override { InstallOpenSslEncryptionFactory(); }
};

TEST_F(XlsxEncryption, OurReaderDecryptsToTheExactPackage) {
  const TBytes zip = Package();
  for (int32_t code : {0, 1, 2}) {
    // For every key size code the right password gives back the exact zip, the wrong one gives
    // message 52, and EncryptionInfo is always 4106 bytes.
    const TBytes file = Encrypt(zip, u"Dravix-44", code);
    plat::TMemoryStream stream(file);
    TEncryptionData right(u"Dravix-44");
    EXPECT_EQ(ReadAll(*OpenEncryptedPackage(stream, right)), zip) << code;
    TEncryptionData wrong(u"Dravix-45");
    stream.SetPosition(0);
    EXPECT_EQ(XlsMessageOf([&] { OpenEncryptedPackage(stream, wrong); }), 52) << code;
    EXPECT_EQ(StreamOf(file, u"EncryptionInfo").size(), 4106u) << code;
  }
}

TEST_F(XlsxEncryption, SegmentsOf4096BytesAndAShortLastOne) {
  for (const size_t size : {size_t(4096), size_t(4097), size_t(0), size_t(1), size_t(8192 + 33)}) {
    TBytes package(size);
    // Filled from k * 7 + 3 so that segments do not repeat.
    for (size_t k = 0; k < size; ++k) package[k] = static_cast<uint8_t>(k * 7 + 3);
    const TBytes file = Encrypt(package, u"pw");
    const TBytes stream = StreamOf(file, u"EncryptedPackage");
    // An 8-byte size prefix, the whole 4096-byte segments, and the last segment rounded up to 16:
    // 4097 gives 8 + 4096 + 16 = 4120, and 8225 gives 8 + 8192 + 48 = 8248.
    const size_t expected = 8 + (size / 4096) * 4096 + (size % 4096 + 15) / 16 * 16;
    // Our compound file writer pads a stream below 4096 bytes with zeros.
    if (expected >= 4096) {
      EXPECT_EQ(stream.size(), expected) << size;
    }
    plat::TMemoryStream in(file);
    TEncryptionData right(u"pw");
    EXPECT_EQ(ReadAll(*OpenEncryptedPackage(in, right)), package) << size;
  }
}

TEST_F(XlsxEncryption, TwoSavesDifferInEveryRandomValue) {
  const TBytes zip = Package();
  const TBytes a = Encrypt(zip, u"same"), b = Encrypt(zip, u"same");
  // Fresh random values on each save make both streams differ, even with the same package and
  // password.
  EXPECT_NE(StreamOf(a, u"EncryptedPackage"), StreamOf(b, u"EncryptedPackage"));
  const TBytes infoA = StreamOf(a, u"EncryptionInfo"), infoB = StreamOf(b, u"EncryptionInfo");
  EXPECT_NE(infoA, infoB);
}

TEST_F(XlsxEncryption, AKeySizeCodeOutsideTheThreeIsRefused) {
  EXPECT_EQ(XlsMessageOf([&] { Encrypt(Package(), u"pw", 3); }), 54);
}

// olefile lists the streams, xmllint reads the descriptor, the HMAC equals
// Python's, and msoffcrypto-tool decrypts the package.
constexpr char kCheck[] = R"PY(
import sys, io, hmac, hashlib, base64, subprocess, olefile
from xml.dom import minidom
path, zippath = sys.argv[1], sys.argv[2]
ole = olefile.OleFileIO(path)
names = sorted('/'.join(p) for p in ole.listdir(streams=True, storages=False))
print(names)
info = ole.openstream('EncryptionInfo').read()
print(len(info), info[:8].hex())
xml = info[8:]
open(path + '.xml', 'wb').write(xml.rstrip(b' '))
r = subprocess.run(['xmllint', '--noout', path + '.xml'], capture_output=True)
print('xmllint', r.returncode, r.stderr.decode())
doc = minidom.parseString(xml.rstrip(b' '))
for name in ('keyData', 'dataIntegrity', 'p:encryptedKey'):
    e = doc.getElementsByTagName(name)[0]
    print(name, [e.attributes.item(i).name for i in range(e.attributes.length)])
print(len(ole.openstream('\x06DataSpaces/Version').read()),
      len(ole.openstream('\x06DataSpaces/DataSpaceMap').read()),
      len(ole.openstream('\x06DataSpaces/TransformInfo/StrongEncryptionTransform/\x06Primary').read()))
try:
    import msoffcrypto
except ImportError:
    print('no msoffcrypto'); sys.exit(0)
f = msoffcrypto.OfficeFile(open(path, 'rb'))
f.load_key(password='Dravix-44')
out = io.BytesIO()
f.decrypt(out)
print('decrypted', out.getvalue() == open(zippath, 'rb').read())
# The HMAC over the whole EncryptedPackage stream, with the key recovered.
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
data_key = f.secret_key
key_data = doc.getElementsByTagName('keyData')[0]
salt = base64.b64decode(key_data.getAttribute('saltValue'))
integrity = doc.getElementsByTagName('dataIntegrity')[0]
def decrypt(block, name):
    iv = hashlib.sha1(salt + bytes.fromhex(block)).digest()[:16]
    d = Cipher(algorithms.AES(data_key), modes.CBC(iv)).decryptor()
    return (d.update(base64.b64decode(integrity.getAttribute(name))) + d.finalize())[:20]
hmac_key = decrypt('5fb2ad010cb9e1f6', 'encryptedHmacKey')
stored = decrypt('a0677f02b22c8433', 'encryptedHmacValue')
package = ole.openstream('EncryptedPackage').read()
print('hmac', hmac.new(hmac_key, package, hashlib.sha1).digest() == stored)
f = msoffcrypto.OfficeFile(open(path, 'rb'))
f.load_key(password='other')
try:
    f.decrypt(io.BytesIO()); print('wrong accepted')
except Exception:
    print('wrong refused')
)PY";

TEST_F(XlsxEncryption, IndependentToolsReadTheFile) {
  testing::TempDir dir;
  const fs::path file = dir / "encrypted.xlsx";
  const fs::path zip = fs::path(DVX_TEST_DATA_DIR) / "encryption" / "package.xlsx";
  testing::WriteFile(file, Encrypt(Package(), u"Dravix-44"));
  // Kept for the one-off LibreOffice check.
  if (const char* keep = std::getenv("DVX_ENCRYPTION_KEEP"))
    fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
  // The script gets the encrypted file and the plain zip, so it can compare the decrypted package
  // with it.
  const testing::CommandResult r =
      testing::RunPython(dir, kCheck, testing::Quote(file) + " " + testing::Quote(zip));
  const std::string expected =
      "['\\x06DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace', '\\x06DataSpaces/DataSpaceMap', "
      "'\\x06DataSpaces/TransformInfo/StrongEncryptionTransform/\\x06Primary', '\\x06DataSpaces/Version', "
      "'EncryptedPackage', 'EncryptionInfo']\n"
      "4106 0400040040000000\n"
      "xmllint 0 \n"
      "keyData ['saltSize', 'blockSize', 'keyBits', 'hashSize', 'cipherAlgorithm', 'cipherChaining', "
      "'hashAlgorithm', 'saltValue']\n"
      "dataIntegrity ['encryptedHmacKey', 'encryptedHmacValue']\n"
      "p:encryptedKey ['spinCount', 'saltSize', 'blockSize', 'keyBits', 'hashSize', 'cipherAlgorithm', "
      "'cipherChaining', 'hashAlgorithm', 'saltValue', 'encryptedVerifierHashInput', "
      "'encryptedVerifierHashValue', 'encryptedKeyValue']\n"
      "76 112 200\n";
  // The fixed part of the output is compared first; what follows depends on whether
  // msoffcrypto-tool can be imported.
  ASSERT_EQ(r.Output.substr(0, expected.size()), expected) << r.Output;
  const std::string rest = r.Output.substr(expected.size());
  // A missing msoffcrypto-tool fails the test instead of letting it pass with the decryption and
  // HMAC checks unrun.
  if (rest == "no msoffcrypto\n") FAIL() << "msoffcrypto-tool is not installed (scripts/install-deps installs it)";
  EXPECT_EQ(rest, "decrypted True\nhmac True\nwrong refused\n");
}

}  // namespace xlsx_encryption_test
}  // namespace
}  // namespace dzv
