// xls and xlsx encryption against files of LibreOffice and packages built by
// the fixture script with Python's hashlib and python3-cryptography.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ContainerTestTools.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/PasswordHash.h"
#include "engine/containers/Rc4.h"
#include "engine/containers/XlsEncryption.h"
#include "engine/containers/XlsxDecryption.h"
#include "engine/core/OpenSslEncryptionFactory.h"
#include "engine/core/Protection.h"

namespace dzv {
namespace {
namespace encryption_test {

namespace fs = std::filesystem;
using plat::TBytes;
using plat::UString;
using testing::XlsMessageOf;

// DVX_TEST_DATA_DIR is a macro from the build that points at the test data.
fs::path Fixture(const std::string& name) { return fs::path(DVX_TEST_DATA_DIR) / "encryption" / name; }

TBytes FileBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

class Encryption : public ::testing::Test {
 protected:
  // Runs before every test, so the engines created by the code under test have the OpenSSL backend
  // installed.
  void SetUp() override { InstallOpenSslEncryptionFactory(); }
};

// ------------------------------------------------------------ password values

TEST_F(Encryption, VerifiersEqualOpenpyxlAndXlwt) {
  // Each row has three whitespace-separated fields: the password as hex UTF-16 units, the openpyxl
  // verifier, and the xlwt verifier, with "-" marking an empty or missing value.
  std::ifstream f(Fixture("verifiers.txt"));
  std::string units, openpyxl, xlwt;
  int rows = 0;
  while (f >> units >> openpyxl >> xlwt) {
    UString password;
    // Each four hex digits are one unit stored low byte first; swapping the halves gives its
    // value, so "4100" becomes "0041", which is 0x41.
    if (units != "-")
      for (size_t i = 0; i + 4 <= units.size(); i += 4)
        password += static_cast<char16_t>(std::stoi(units.substr(i + 2, 2) + units.substr(i, 2), nullptr, 16));
    const uint16_t v = CalcPasswordVerifier(password);
    EXPECT_EQ(v, std::stoi(openpyxl, nullptr, 16)) << units;
    // The records store 0 for an empty password, as xlwt does.
    if (xlwt != "-") {
      // Only the xlwt column expects 0 for the empty password; openpyxl's value is compared with
      // the computed verifier above.
      EXPECT_EQ(password.empty() ? 0 : v, std::stoi(xlwt, nullptr, 16)) << units;
    }
    ++rows;
  }
  // Requires exactly 20 rows, so a missing or short fixture cannot pass with no checks.
  EXPECT_EQ(rows, 20);
  // The verifier computed for an empty password is 0xCE4B, not the 0 that the records store.
  EXPECT_EQ(CalcPasswordVerifier(u""), 0xCE4B);
  // Sixteen characters already raise message 53, both in the verifier and in the XOR key.
  EXPECT_EQ(XlsMessageOf([] { CalcPasswordVerifier(UString(16, u'a')); }), 53);
  EXPECT_EQ(XlsMessageOf([] { CalcXorKey(UString(16, u'a')); }), 53);
}

TEST_F(Encryption, LongPasswordsNameTheirLimit) {
  // With a 128-bit key size and zeroed salt and verifier data, a 255-character password is simply
  // wrong (false), while 256 characters raise message 53.
  TStrongEncryption engine(128, TBytes(16), TBytes(16), TBytes(20), 20);
  EXPECT_FALSE(engine.CheckPassword(UString(255, u'x')));
  EXPECT_EQ(XlsMessageOf([&] { engine.CheckPassword(UString(256, u'x')); }), 53);
  EXPECT_EQ(testing::MessageOf([&] { engine.CheckPassword(UString(256, u'x')); }),
            u"Password is too long. It must be less than 256 characters.");
  TAgileEncryptionKey key;
  EXPECT_EQ(XlsMessageOf([&] { key.SetPassword(UString(256, u'x')); }), 53);
  // An empty password gives the agile key message 52.
  EXPECT_EQ(XlsMessageOf([&] { key.SetPassword(u""); }), 52);
}

TEST_F(Encryption, Md5AndRc4GiveThePublishedVectors) {
  const std::pair<std::string, std::string> md5[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, hex] : md5) {
    TMd5Stream stream;
    // Feeds the text in 7-byte pieces, so the partial writes cross MD5's 64-byte blocks; the
    // 80-character vector spans two blocks.
    for (size_t i = 0; i < text.size(); i += 7) stream.Write(text.data() + i, std::min<size_t>(7, text.size() - i));
    std::ostringstream out;
    // std::hex prints each nibble as one lowercase digit, giving two digits per byte.
    for (uint8_t b : stream.Finish()) out << std::hex << (b >> 4) << (b & 15);
    EXPECT_EQ(out.str(), hex) << text;
  }
  TDudoZovRC4 rc4;
  rc4.SetKey(reinterpret_cast<const uint8_t*>("Key"), 3);
  uint8_t text[] = "Plaintext";
  // The nine bytes are transformed in place, without the string's terminating zero.
  rc4.Transform(text, 9);
  EXPECT_EQ(TBytes(text, text + 9), (TBytes{0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}));
}

// ------------------------------------------------------------ xls


struct Record {
  uint16_t Id;
  // Stream offset of the body, just past the 4-byte header; the engines key their keystream by
  // this position.
  int64_t BodyStart;
  TBytes Body;
};

// Pulls the whole "Workbook" stream out of the compound file.
TBytes WorkbookStream(const TBytes& file) {
  plat::TMemoryStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  TBytes data(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(data, ole.GetStreamSize());
  return data;
}

// Splits BIFF records, each a little-endian 2-byte id and 2-byte size followed by the body. Bytes
// 09 08 10 00 give id 0x0809 with a 16-byte body at pos + 4. A record running past the end stops
// the loop without raising.
std::vector<Record> Records(const TBytes& stream) {
  std::vector<Record> out;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t id = static_cast<uint16_t>(stream[pos] | (stream[pos + 1] << 8));
    const size_t size = stream[pos + 2] | (stream[pos + 3] << 8);
    if (pos + 4 + size > stream.size()) break;
    out.push_back({id, static_cast<int64_t>(pos + 4), TBytes(stream.begin() + pos + 4, stream.begin() + pos + 4 + size)});
    pos += 4 + size;
  }
  return out;
}

constexpr uint16_t kBof = 0x0809, kInterfaceHdr = 0x00E1, kBoundSheet = 0x0085;

// What the record reader does: FILEPASS installs the engine, bodies after
// it are decrypted at their stream offsets.
std::vector<Record> Decrypted(const TBytes& stream, TEncryptionData& encryption) {
  std::vector<Record> out;
  for (Record r : Records(stream)) {
    if (r.Id == kFilePassId) {
      // The FILEPASS record installs the engine and is not returned, so the list lines up with the
      // plain twin, which has no FILEPASS.
      InstallFilePassEngine(encryption, TFilePassRecord(r.Body, false));
      continue;
    }
    // BOF, INTERFACEHDR and empty bodies stay clear; every other body after FILEPASS is decrypted.
    if (encryption.Engine && !r.Body.empty() && r.Id != kBof && r.Id != kInterfaceHdr) {
      const TBytes plain = r.Body;
      const int32_t n = static_cast<int32_t>(r.Body.size());
      // The whole body is decrypted from index 0 at its stream offset, so the keystream matches
      // the position it was encrypted at.
      r.Body = encryption.Engine->Decrypt(r.Body, 0, n, n, r.BodyStart);
      // The first 4 bytes of BOUNDSHEET are not encrypted, so they are put back from the copy
      // taken before decrypting.
      if (r.Id == kBoundSheet) std::copy_n(plain.begin(), 4, r.Body.begin());
    }
    out.push_back(std::move(r));
  }
  return out;
}

// Records holding stream offsets, which a FILEPASS record moves.
bool HoldsOffsets(uint16_t id) { return id == kBoundSheet || id == 0x020B || id == 0x00D7 || id == 0x00FF; }

void ExpectSameRecords(const std::vector<Record>& got, const std::vector<Record>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].Id, want[i].Id) << i;
    // BOUNDSHEET bodies are compared past their 4-byte offset, which the extra FILEPASS moves.
    if (got[i].Id == kBoundSheet) {
      EXPECT_EQ(TBytes(got[i].Body.begin() + 4, got[i].Body.end()), TBytes(want[i].Body.begin() + 4, want[i].Body.end()));
    } else if (!HoldsOffsets(got[i].Id)) {
      EXPECT_EQ(got[i].Body, want[i].Body) << "record " << i << " id " << got[i].Id;
    }
  }
}

// Answers false to every protection query; it is passed to TProtection so the handler can check
// which workbook it was asked for.
class CountingWorkbook : public IProtectionWorkbook {
 public:
  bool GetReadOnlyRecommended() override { return false; }
  bool HasWorkbookProtection() override { return false; }
  bool HasSharedWorkbookProtection() override { return false; }
};

TEST_F(Encryption, LibreOfficeRc4DecryptsToItsPlainTwin) {
  const std::vector<Record> plain = Records(WorkbookStream(FileBytes(Fixture("lo_plain.xls"))));
  const TBytes encrypted = WorkbookStream(FileBytes(Fixture("lo_password.xls")));
  TEncryptionData right(u"Dravix-43");
  ExpectSameRecords(Decrypted(encrypted, right), plain);

  TEncryptionData wrong(u"wrong");
  // A wrong password raises message 52 while the FILEPASS record is being read.
  EXPECT_EQ(XlsMessageOf([&] { Decrypted(encrypted, wrong); }), 52);

  CountingWorkbook workbook;
  TProtection protection(&workbook);
  // The preset password is wrong, so decryption falls back to the handler. The handler must be
  // asked exactly once, and the password it gives is kept in handled.Password.
  protection.OpenPassword = u"wrong";
  int asked = 0;
  protection.OnPassword = [&](TOnPasswordEventArgs& args) {
    ++asked;
    EXPECT_EQ(args.Workbook, &workbook);
    args.Password = u"Dravix-43";
  };
  TEncryptionData handled(&protection);
  ExpectSameRecords(Decrypted(encrypted, handled), plain);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(handled.Password, u"Dravix-43");
}

TEST_F(Encryption, AStructureProtectedFileOpensWithTheDefaultPassword) {
  const TBytes encrypted = WorkbookStream(FileBytes(Fixture("lo_structure.xls")));
  TProtection protection(nullptr);
  // The handler fails the test if called, since this file opens without asking for a password.
  protection.OnPassword = [](TOnPasswordEventArgs&) { ADD_FAILURE() << "the handler was asked"; };
  TEncryptionData encryption(&protection);
  const std::vector<Record> records = Decrypted(encrypted, encryption);
  // The workbook protection records read back: PROTECT on, PASSWORD of "struct".
  bool sawProtect = false, sawPassword = false;
  for (const Record& r : records) {
    // PROTECT (0x0012) must read back as 1, 0, and PASSWORD (0x0013) must hold the verifier of
    // "struct" low byte first.
    if (r.Id == 0x0012) sawProtect = sawProtect || (r.Body == TBytes{1, 0});
    if (r.Id == 0x0013) {
      const uint16_t v = CalcPasswordVerifier(u"struct");
      sawPassword = r.Body == TBytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    }
  }
  EXPECT_TRUE(sawProtect);
  EXPECT_TRUE(sawPassword);
}

// The twin's stream with FILEPASS after the first BOF and every body
// encrypted by the engine; BOUNDSHEET offsets are moved by the FILEPASS size.
TBytes Reencrypted(const TBytes& plainStream, TEncryptionEngine& engine, bool piecewise) {
  // The full record, header included, because it is inserted into the stream as it is.
  const TBytes filePass = engine.GetFilePassRecord();
  TBytes out;
  bool first = true;
  for (Record r : Records(plainStream)) {
    // BIFF record sizes are 16-bit, so the cast keeps the whole size.
    const uint16_t size = static_cast<uint16_t>(r.Body.size());
    if (r.Id == kBoundSheet) {
      uint32_t offset = r.Body[0] | (r.Body[1] << 8) | (r.Body[2] << 16) | (static_cast<uint32_t>(r.Body[3]) << 24);
      // Every record after the first moves down by the FILEPASS length, so the sheet offset grows
      // by that length.
      offset += static_cast<uint32_t>(filePass.size());
      for (int k = 0; k < 4; ++k) r.Body[k] = static_cast<uint8_t>(offset >> (8 * k));
    }
    out.insert(out.end(), {static_cast<uint8_t>(r.Id), static_cast<uint8_t>(r.Id >> 8), static_cast<uint8_t>(size),
                           static_cast<uint8_t>(size >> 8)});
    // Taken after any earlier FILEPASS insertion, so this is the body's offset in the encrypted
    // stream that the reader will see.
    const int64_t start = static_cast<int64_t>(out.size());
    // The first record stays clear, like BOF and INTERFACEHDR everywhere, which matches what
    // Decrypted leaves untouched.
    if (!first && r.Id != kBof && r.Id != kInterfaceHdr && size > 0) {
      const size_t clear = r.Id == kBoundSheet ? 4 : 0;
      if (!piecewise) {
        // Encrypts size - clear bytes from index clear at the matching stream position, then
        // copies back only the bytes past the clear prefix.
        TBytes enc = engine.Encrypt(r.Body, static_cast<int32_t>(clear), size, size - static_cast<int32_t>(clear),
                                    start + static_cast<int64_t>(clear));
        std::copy(enc.begin() + clear, enc.end(), r.Body.begin() + clear);
      } else {
        // As the record writer does: words, bytes, double words and buffers.
        size_t at = clear;
        // The step cycles through word, double word, buffer and byte, falling back to one byte
        // when too few remain. A 9-byte body takes a word, a double word, then a 3-byte buffer. A
        // 5-byte body takes a word and then three single bytes.
        int step = 0;
        while (at < r.Body.size()) {
          const int64_t pos = start + static_cast<int64_t>(at);
          const size_t left = r.Body.size() - at;
          if (step % 4 == 0 && left >= 2) {
            const uint16_t w = engine.EncryptWord(static_cast<uint16_t>(r.Body[at] | (r.Body[at + 1] << 8)), size, pos);
            r.Body[at] = static_cast<uint8_t>(w);
            r.Body[at + 1] = static_cast<uint8_t>(w >> 8);
            at += 2;
          } else if (step % 4 == 1 && left >= 4) {
            uint32_t d = 0;
            for (int k = 0; k < 4; ++k) d |= static_cast<uint32_t>(r.Body[at + k]) << (8 * k);
            d = engine.EncryptDWord(d, size, pos);
            for (int k = 0; k < 4; ++k) r.Body[at + k] = static_cast<uint8_t>(d >> (8 * k));
            at += 4;
          } else if (step % 4 == 2 && left >= 3) {
            // Buffer pieces are capped at 1500 bytes.
            const size_t n = std::min<size_t>(left, 1500);
            engine.EncryptInPlace(r.Body.data() + at, static_cast<int32_t>(n), size, pos);
            at += n;
          } else {
            r.Body[at] = engine.EncryptByte(r.Body[at], size, pos);
            at += 1;
          }
          ++step;
        }
      }
    }
    out.insert(out.end(), r.Body.begin(), r.Body.end());
    // FILEPASS goes right after the first record, which is what moves all the later offsets.
    if (first) {
      out.insert(out.end(), filePass.begin(), filePass.end());
      first = false;
    }
  }
  return out;
}

// Covers three engine types, whole and piecewise encryption, and both a real and an empty
// password.
TEST_F(Encryption, EveryEngineReadsBackWhatItWrote) {
  const TBytes plainStream = WorkbookStream(FileBytes(Fixture("lo_plain.xls")));
  const std::vector<Record> plain = Records(plainStream);
  // The twin must be longer than 8 KiB, so the round trip runs over many stream positions.
  ASSERT_GT(plainStream.size(), 8u * 1024);
  for (int type = 0; type < 3; ++type) {
    for (bool piecewise : {false, true}) {
      for (const UString& password : {UString(u"Dravix-43"), UString()}) {
        std::unique_ptr<TEncryptionEngine> engine = CreateEncryptionEngine(type, password);
        const TBytes stream = Reencrypted(plainStream, *engine, piecewise);
        TEncryptionData encryption(password);
        const std::vector<Record> back = Decrypted(stream, encryption);
        ExpectSameRecords(back, plain);
        // The records keep their sizes, so a FILEPASS of this size follows BOF.
        EXPECT_EQ(stream.size(), plainStream.size() + static_cast<size_t>(engine->GetFilePassRecordSize()));
        TEncryptionData wrong(u"other");
        // Every engine must refuse a wrong password with message 52.
        EXPECT_EQ(XlsMessageOf([&] { Decrypted(stream, wrong); }), 52) << type;
      }
    }
  }
  // Type 3 is not a known engine and raises message 54.
  EXPECT_EQ(XlsMessageOf([] { CreateEncryptionEngine(3, u"x"); }), 54);
}

// Checks an xls file with xlrd against the fixture values, decrypting it
// first with msoffcrypto-tool when a password is given (failing when that
// tool is not installed).
constexpr char kXlrdCheck[] = R"PY(
import io, sys, xlrd
path, values, password = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(path, 'rb').read()
if password != '-':
    try:
        import msoffcrypto, msoffcrypto.exceptions
    except ImportError:
        print('SKIP'); sys.exit(0)
    f = msoffcrypto.OfficeFile(io.BytesIO(data))
    try:
        f.load_key(password=password)
    except msoffcrypto.exceptions.DecryptionError as e:
        if 'Unsupported' in str(e):  # this version reads no XOR obfuscation
            print('UNSUPPORTED'); sys.exit(0)
        raise
    out = io.BytesIO()
    f.decrypt(out)
    data = out.getvalue()
sheet = xlrd.open_workbook(file_contents=data).sheet_by_index(0)
for line in open(values, encoding='utf-8'):
    r, c, v = line.rstrip('\n').split('\t')
    got = sheet.cell_value(int(r), int(c))
    if isinstance(got, float):
        assert abs(got - float(v)) < 1e-9, (r, c, got, v)
    else:
        assert got == v, (r, c, got, v)
print('OK')
)PY";

TEST_F(Encryption, IndependentToolsReadTheTwinAndOurEncryptedFiles) {
  testing::TempDir dir;
  const TBytes plainFile = FileBytes(Fixture("lo_plain.xls"));
  // Runs the xlrd script against the fixture values and returns its output; a non-zero exit fails
  // the check.
  auto check = [&](const fs::path& file, const std::string& password) {
    const testing::CommandResult r =
        testing::RunPython(dir, kXlrdCheck, testing::Quote(file) + " " + testing::Quote(Fixture("values.txt")) + " " + password);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return r.Output;
  };
  EXPECT_EQ(check(Fixture("lo_plain.xls"), "-"), "OK\n");
  // If set, names a folder that gets copies of the produced files.
  const char* keep = std::getenv("DVX_ENCRYPTION_KEEP");  // for a check by hand in LibreOffice
  for (int type = 0; type < 3; ++type) {
    std::unique_ptr<TEncryptionEngine> engine = CreateEncryptionEngine(type, u"Dravix-43");
    const TBytes stream = Reencrypted(WorkbookStream(plainFile), *engine, false);
    const fs::path file = dir / ("engine" + std::to_string(type) + ".xls");
    // Only the Workbook stream of the plain file is replaced; the rest of the compound file is
    // kept.
    testing::WriteFile(file, RewriteOle2Stream(plainFile, u"Workbook", stream));
    if (keep) fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
    const std::string out = check(file, "Dravix-43");
    if (out == "SKIP\n") FAIL() << "msoffcrypto-tool is not installed (scripts/install-deps installs it)";
    // Only type 0 may come back UNSUPPORTED; every other type must read OK.
    EXPECT_EQ(out, type == 0 && out == "UNSUPPORTED\n" ? out : "OK\n") << type;
  }
}

TEST_F(Encryption, Rc4RekeysAtEveryKilobyteOfTheStream) {
  // Decrypting in one piece equals decrypting in pieces cut anywhere,
  // including on the 1024-byte boundaries.
  for (int type = 1; type < 3; ++type) {
    std::unique_ptr<TEncryptionEngine> writer = CreateEncryptionEngine(type, u"pw");
    TBytes data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    // Encrypted as one piece at stream position 100, so 5000 bytes cover positions 100 to 5099.
    const TBytes whole = writer->Encrypt(data, 0, 5000, 5000, 100);
    // With a start of 100, cuts 924, 1948 and 2972 fall on positions 1024, 2048 and 3072, and 923
    // falls one byte before a boundary.
    for (int cut : {1, 923, 924, 1948, 2972, 4000}) {
      std::unique_ptr<TEncryptionEngine> engine = CreateEncryptionEngine(type, u"pw");
      // Same keys: copy the FILEPASS of the writer into a new reader.
      const TBytes fp = writer->GetFilePassRecord();
      TEncryptionData encryption(u"pw");
      // The FILEPASS record without its 4-byte header, so the reader gets the writer's salt and
      // keys.
      InstallFilePassEngine(encryption, TFilePassRecord(TBytes(fp.begin() + 4, fp.end()), false));
      // a decrypts the first cut bytes; b decrypts the rest starting at index cut and position 100
      // + cut, and its tail is spliced into a.
      TBytes a = encryption.Engine->Decrypt(whole, 0, 5000, cut, 100);
      TBytes b = encryption.Engine->Decrypt(whole, cut, 5000, 5000 - cut, 100 + cut);
      std::copy(b.begin() + cut, b.end(), a.begin() + cut);
      EXPECT_EQ(a, data) << type << " " << cut;
    }
  }
}

TEST_F(Encryption, DamagedFilePassBodiesEndInAMessage) {
  std::vector<TBytes> bodies;
  for (int type = 0; type < 3; ++type) {
    const TBytes fp = CreateEncryptionEngine(type, u"pw")->GetFilePassRecord();
    bodies.emplace_back(fp.begin() + 4, fp.end());
  }
  int raised = 0;
  for (const TBytes& body : bodies) {
    // Tries every strict prefix of each body, from 0 bytes up to one byte short.
    for (size_t n = 0; n < body.size(); ++n) {
      TEncryptionData encryption(u"pw");
      try {
        InstallFilePassEngine(encryption, TFilePassRecord(TBytes(body.begin(), body.begin() + n), false));
      } catch (const plat::Exception&) {
        ++raised;
      }
    }
  }
  // A body of length L gives L prefixes, so this total is what every prefix raising gives if the
  // bodies are 6, 54 and 200 bytes long.
  EXPECT_EQ(raised, 6 + 54 + 200);
  // Unsupported CryptoAPI contents: AES flag, another algorithm, salt size.
  for (size_t pos : {14u, 22u, 140u}) {
    TBytes body = bodies[2];
    // Flipping bit 0x20 at each listed position of the CryptoAPI body must make it unsupported,
    // message 54.
    body[pos] ^= 0x20;
    TEncryptionData encryption(u"pw");
    EXPECT_EQ(XlsMessageOf([&] { InstallFilePassEngine(encryption, TFilePassRecord(body, false)); }), 54) << pos;
  }
  // A CryptoAPI key size of 0 is a 40-bit key.
  TStrongEncryption forty(0, TBytes(16), TBytes(16), TBytes(20), 20);
  // 5 bytes is 40 bits.
  EXPECT_EQ(forty.KeySize, 5);
}

// ------------------------------------------------------------ xlsx

// A compound file with the fixture's two streams, written by our writer.
TBytes EncryptedPackage(const std::string& name) {
  // Starts from the shell compound file and replaces its two streams with the fixture's descriptor
  // and encrypted data.
  const TBytes shell = FileBytes(Fixture("shell.cfb"));
  const TBytes info = RewriteOle2Stream(shell, u"EncryptionInfo", FileBytes(Fixture(name + ".info")));
  return RewriteOle2Stream(info, u"EncryptedPackage", FileBytes(Fixture(name + ".package")));
}

TBytes ReadAll(plat::TStream& stream) {
  TBytes out(static_cast<size_t>(stream.Size()));
  // Rewinds first, and expects one Read call to return the whole stream.
  stream.SetPosition(0);
  EXPECT_EQ(stream.Read(out.data(), static_cast<int64_t>(out.size())), static_cast<int64_t>(out.size()));
  return out;
}

TEST_F(Encryption, PackagesDecryptToTheScriptsZip) {
  const TBytes zip = FileBytes(Fixture("package.xlsx"));
  for (const std::string name : {"agile_sha512", "agile_cfb", "standard"}) {
    plat::TMemoryStream file(EncryptedPackage(name));
    ASSERT_TRUE(IsEncryptedPackage(file)) << name;
    TEncryptionData right(u"Dravix-43");
    std::unique_ptr<plat::TStream> reader = OpenEncryptedPackage(file, right);
    EXPECT_EQ(ReadAll(*reader), zip) << name;

    // Reads at any offset and of any length, backwards too.
    for (int64_t at : {int64_t(4095), int64_t(4096), int64_t(8191), int64_t(0), int64_t(zip.size() - 5)}) {
      TBytes part(7000);
      reader->SetPosition(at);
      const int64_t got = reader->Read(part.data(), 7000);
      ASSERT_EQ(got, std::min<int64_t>(7000, static_cast<int64_t>(zip.size()) - at));
      EXPECT_TRUE(std::equal(part.begin(), part.begin() + got, zip.begin() + at)) << name << " " << at;
    }
    EXPECT_EQ(reader->Seek(0, plat::TSeekOrigin::soEnd), static_cast<int64_t>(zip.size()));
    // Writing to the decrypting reader raises message id 0.
    EXPECT_EQ(XlsMessageOf([&] { reader->Write("x", 1); }), 0);
    const UString beyond = testing::MessageOf([&] { reader->Seek(1, plat::TSeekOrigin::soEnd); });
    // Seeking one byte past the end raises this message.
    EXPECT_EQ(beyond, u"End of stream reached with 1 bytes left to read");
    EXPECT_EQ(testing::MessageOf([&] { reader->Seek(-1, plat::TSeekOrigin::soBeginning); }),
              u"Error reading Excel records. File invalid");

    TEncryptionData wrong(u"wrong");
    // The previous open moved the file position, so each open starts from 0 again.
    file.SetPosition(0);
    EXPECT_EQ(XlsMessageOf([&] { OpenEncryptedPackage(file, wrong); }), 52) << name;
    TEncryptionData none;
    file.SetPosition(0);
    // A TEncryptionData with no password also gives 52.
    EXPECT_EQ(XlsMessageOf([&] { OpenEncryptedPackage(file, none); }), 52) << name;

    TProtection protection(nullptr);
    protection.OpenPassword = u"wrong";
    protection.OnPassword = [](TOnPasswordEventArgs& args) { args.Password = u"Dravix-43"; };
    TEncryptionData handled(&protection);
    file.SetPosition(0);
    // The handler replaces the wrong preset password, and the reader returns the full package.
    EXPECT_EQ(ReadAll(*OpenEncryptedPackage(file, handled)), zip) << name;
    EXPECT_EQ(handled.Password, u"Dravix-43");
  }
}

// msoffcrypto-tool decrypts the
// packages we assemble, and openpyxl reads the script's values from them.
constexpr char kPackageCheck[] = R"PY(
import io, sys, openpyxl
path, values, expected = sys.argv[1], sys.argv[2], sys.argv[3]
try:
    import msoffcrypto
except ImportError:
    print('SKIP'); sys.exit(0)
f = msoffcrypto.OfficeFile(open(path, 'rb'))
f.load_key(password='Dravix-43')
out = io.BytesIO()
f.decrypt(out)
assert out.getvalue()[:len(open(expected, 'rb').read())] == open(expected, 'rb').read()
sheet = openpyxl.load_workbook(out).active
for line in open(values, encoding='utf-8'):
    r, c, v = line.rstrip('\n').split('\t')
    got = sheet.cell(row=int(r) + 1, column=int(c) + 1).value
    assert str(got) == v or float(got) == float(v), (r, c, got, v)
print('OK')
)PY";

TEST_F(Encryption, AnIndependentToolDecryptsTheAssembledPackages) {
  testing::TempDir dir;
  // The CFB package is left out: this tool refuses it (it appears to read CBC only).
  for (const std::string name : {"agile_sha512", "standard"}) {
    // Each package is written to a file in the temporary folder for the script to read.
    const fs::path file = dir / (name + ".xlsx");
    testing::WriteFile(file, EncryptedPackage(name));
    const testing::CommandResult r =
        testing::RunPython(dir, kPackageCheck,
                           testing::Quote(file) + " " + testing::Quote(Fixture("values.txt")) + " " +
                               testing::Quote(Fixture("package.xlsx")));
    if (const char* keep = std::getenv("DVX_ENCRYPTION_KEEP"))
      fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
    // A missing msoffcrypto-tool fails the test rather than skipping it.
    if (r.Output == "SKIP\n") FAIL() << "msoffcrypto-tool is not installed (scripts/install-deps installs it)";
    EXPECT_EQ(r.Output, "OK\n") << name;
  }
}

TEST_F(Encryption, TheOpenXmlReaderOpensAnEncryptedPackage) {
  plat::TMemoryStream file(EncryptedPackage("agile_sha512"));
  // The decryptor is installed only around CreateForPackage and cleared right after. The reader
  // still reads afterwards, so the package is already decrypted when it is created.
  InstallXlsxDecryption();
  bool strict = false;
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateForPackage(
      file, strict, true, false, 0, u"a.xlsx", std::make_unique<TEncryptionData>(u"Dravix-43"), true);
  SetXlsxDecryptor(nullptr);
  bool macros = false, tmpl = false;
  // SelectMainPart fills in the macro and template flags; the first tag of the main part must be
  // the workbook element.
  reader->SelectMainPart(macros, tmpl);
  ASSERT_TRUE(reader->NextTag());
  EXPECT_EQ(reader->GetTagName(), u"workbook");
}

// Replaces only the first occurrence and fails the test if the text is missing.
TBytes Replace(TBytes bytes, const std::string& from, const std::string& to) {
  std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return TBytes(text.begin(), text.end());
}

TEST_F(Encryption, BadDescriptorsAreRefused) {
  const TBytes shell = FileBytes(Fixture("shell.cfb"));
  const TBytes package = FileBytes(Fixture("agile_cfb.package"));
  const TBytes info = FileBytes(Fixture("agile_cfb.info"));
  // Builds a compound file with the given descriptor and the unchanged encrypted data, then
  // returns whatever the check reports about opening it.
  auto openFile = [&](const TBytes& descriptor, auto&& check) {
    plat::TMemoryStream file(RewriteOle2Stream(RewriteOle2Stream(shell, u"EncryptionInfo", descriptor), u"EncryptedPackage", package));
    TEncryptionData encryption(u"Dravix-43");
    return check([&] { OpenEncryptedPackage(file, encryption); });
  };
  auto open = [&](const TBytes& descriptor) {
    return openFile(descriptor, [](auto&& f) { return XlsMessageOf(f); });
  };
  // The unchanged descriptor opens with no error (-1), so any error below comes from the edit.
  EXPECT_EQ(open(info), -1);
  const std::pair<std::string, std::string> cases[] = {
      {"hashAlgorithm=\"SHA1\"", "hashAlgorithm=\"sha1\""},
      {"spinCount=\"5000\"", "spinCount=\"10000001\""},
      {"spinCount=\"5000\"", "spinCount=\"-1\""},
      {"spinCount=\"5000\"", "spinCount=\"5e3\""},
      {"spinCount=\"5000\"", "spinCount=\"\""},
      {"blockSize=\"16\"", "blockSize=\"32\""},
      {"keyBits=\"128\"", "keyBits=\"64\""},
      {"cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"RC2\""},
      {"ChainingModeCFB", "ChainingModeECB"},
      {"saltSize=\"16\"", "saltSize=\"15\""},
  };
  // Each edit alone must be refused with 54: hash name case, a spin count too large, negative,
  // non-integer or empty, block size, key bits, cipher and chaining mode.
  for (const auto& [from, to] : cases) EXPECT_EQ(open(Replace(info, from, to)), 54) << to;
  // Hash names are matched exactly.
  const TBytes sha512 = FileBytes(Fixture("agile_sha512.info"));
  // Replace changes only the first match, so it runs twice to lower the case of both hashAlgorithm
  // attributes in the file.
  EXPECT_EQ(open(Replace(Replace(sha512, "hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"sha512\""),
                         "hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"sha512\"")),
            54);
  TBytes flags = info;
  // The binary header before the XML: a changed flags value, and below it a changed version value,
  // are each refused with 54.
  flags[4] = 0x41;
  EXPECT_EQ(open(flags), 54);
  TBytes version = info;
  version[2] = 5;
  EXPECT_EQ(open(version), 54);

  const TBytes standard = FileBytes(Fixture("standard.info"));
  TBytes external = standard;
  external[4] = 0x10;
  EXPECT_EQ(open(external), 54);
  TBytes algorithm = standard;
  algorithm[12 + 8] = 0x01;  // AlgID 0x6601
  // An unsupported algorithm in the standard descriptor gives a different message, 65.
  EXPECT_EQ(open(algorithm), 65);

  // Cut descriptors end in a message (of the XML reader for cut XML).
  for (const TBytes* source : {&info, &standard}) {
    // Up to the spaces that pad the XML.
    size_t end = source->size();
    while (end > 0 && (*source)[end - 1] == ' ') --end;
    // Every length up to 300 bytes is tried, then every 37th byte after that to keep the run
    // short.
    for (size_t n = 0; n < end; n += (n < 300 ? 1 : 37)) {
      const TBytes cut(source->begin(), source->begin() + n);
      // Any message passes, whether from the descriptor checks or from the XML reader; only
      // finishing without an exception fails.
      EXPECT_NE(openFile(cut, [](auto&& f) { return testing::MessageOf(f); }), u"(no exception)") << n;
    }
  }
}

}  // namespace encryption_test
}  // namespace
}  // namespace dzv
