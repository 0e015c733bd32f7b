/*
 * Checks the zip writer and reader against each other and against outside tools (Info-ZIP's zip
 * and unzip, and Python's zipfile module). Archives are built in memory with TZippyWriter, then
 * read back through TZippyReader or written to a temporary directory for the tools to test and
 * extract. The byte-level tests read headers with ByteReader or patch single fields in place.
 * These include the first local header, the central directory header found through the end record,
 * and the end record itself. Damaged, hostile and legacy archives are made this way, without any
 * outside tool.
 */
#include "engine/containers/Zip.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ContainerTestTools.h"
#include "platform/rtl/BinaryIO.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {
namespace zip_test {

using testing::MessageOf;
using plat::TBytes;
using plat::UString;

// Appends chunks until Read returns zero or less, so it gets the whole entry even when a read
// returns fewer bytes than asked.
TBytes ReadAll(plat::TStream& s) {
  TBytes out;
  uint8_t buf[7000];  // an odd size, so reads end mid-block
  int64_t n;
  while ((n = s.Read(buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  return out;
}

// Any error from the lookup or from decoding escapes to the caller; ReadFailure relies on this to
// capture the message.
TBytes EntryBytes(TZippyReader& zip, plat::UStringView name) {
  auto s = zip.GetEntryStream(name);
  return ReadAll(*s);
}

// Deterministic per seed, so a test can rebuild the exact content it expects, as
// SeekingAStoredEntry does with Pattern(70000, 4). Of every 97 bytes, the first 60 cycle through
// 'a' to 'g' (i = 0 gives 'a', i = 7 gives 'a' again). The other 37 take the high bits of the
// generator.
TBytes Pattern(size_t size, uint32_t seed) {
  TBytes b(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    // The generator advances on every byte, even those that take a letter, and wraps modulo 2^32
    // as uint32_t arithmetic does.
    x = x * 1103515245 + 12345;
    // Compressible but not trivial.
    b[i] = static_cast<uint8_t>((i % 97 < 60) ? 'a' + (i % 7) : (x >> 16));
  }
  return b;
}

struct WrittenEntry {
  UString name;
  TBytes data;
};

// The order matters: LocalHeaderIsPatchedWithPadding reads the local header at offset 0, which
// belongs to the first entry here. The set covers a large compressible file, an upper-case picture
// extension, a folder name with a trailing slash and no data, a non-ASCII name, an empty file and
// a nested archive.
std::vector<WrittenEntry> SampleEntries() {
  return {
      {u"xl/workbook.xml", Pattern(300000, 1)},
      {u"xl/media/image1.PNG", Pattern(5000, 2)},
      {u"docs/", {}},
      {u"n\u00E4me/\u4E2D.txt", Pattern(10, 3)},
      {u"empty.xml", {}},
      {u"a.zip", Pattern(70000, 4)},
  };
}

// The archive bytes are taken from out only after Close, which finishes the archive.
TBytes WriteSample() {
  plat::TMemoryStream out;
  TZippyWriter zip;
  zip.Open(out);
  for (const auto& e : SampleEntries()) {
    plat::TStream& s = zip.AddEntry(e.name);
    // Several writes of uneven size.
    size_t pos = 0, step = 1;
    while (pos < e.data.size()) {
      const size_t n = std::min(step, e.data.size() - pos);
      s.WriteBuffer(e.data.data() + pos, static_cast<int64_t>(n));
      pos += n;
      // Write sizes run 1, 4, 13, 40, 121, 364 and so on. The 10-byte entry is written as 1, 4 and
      // then the remaining 5 bytes, because the third step of 13 is cut down by the min.
      step = step * 3 + 1;
    }
  }
  zip.Close();
  return out.Bytes();
}

// testzip checks every entry's CRC. Each printed line gives the name, method, flag bits, whether
// the date is the earliest DOS date, the uncompressed size, and the central extra field in hex.
constexpr const char* kInspectScript = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    print(i.filename, i.compress_type, i.flag_bits, i.date_time == (1980, 1, 1, 0, 0, 0), i.file_size, i.extra.hex())
)PY";

TEST(Zip, WrittenArchivePassesIndependentChecks) {
  testing::TempDir dir;
  const auto file = dir / "out.zip";
  testing::WriteFile(file, WriteSample());
  // unzip decodes the central name of an entry made on "MS-DOS" (as the
  // version-made-by field says) from an OEM code page whatever the UTF-8
  // flag says, but not the local name once the local header has an extra
  // field; it then warns that the two differ. So the strict check leaves
  // the one non-ASCII name out, and the full archive must test every entry.
  {
    plat::TMemoryStream ascii;
    TZippyWriter zip;
    zip.Open(ascii);
    for (const auto& e : SampleEntries())
      if (plat::ToUtf8(e.name).find('\xC3') == std::string::npos) zip.AddEntry(e.name).WriteBytes(e.data);
    zip.Close();
    testing::WriteFile(dir / "ascii.zip", ascii.Bytes());
    const auto unzip = testing::RunCommand("unzip -t " + testing::Quote(dir / "ascii.zip"));
    EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output;
    EXPECT_NE(unzip.Output.find("No errors detected"), std::string::npos) << unzip.Output;
  }
  const auto unzip = testing::RunCommand("unzip -t " + testing::Quote(file));
  size_t ok = 0;
  // at is advanced past each match so that no match is counted twice. Warnings about the one name
  // may appear, but every entry must still report OK.
  for (size_t at = 0; (at = unzip.Output.find(" OK\n", at)) != std::string::npos; ++at) ++ok;
  EXPECT_EQ(ok, SampleEntries().size()) << unzip.Output;

  const auto py = testing::RunPython(dir, kInspectScript, testing::Quote(file));
  ASSERT_EQ(py.ExitCode, 0) << py.Output;
  // Stored by name for pictures, archives and folders; every name in UTF-8
  // (flag 2048), the 1980 date, and no extra field in the central directory.
  EXPECT_EQ(py.Output,
            "xl/workbook.xml 8 2048 True 300000 \n"
            "xl/media/image1.PNG 0 2048 True 5000 \n"
            "docs/ 0 2048 True 0 \n"
            "n\xC3\xA4me/\xE4\xB8\xAD.txt 8 2048 True 10 \n"
            "empty.xml 8 2048 True 0 \n"
            "a.zip 0 2048 True 70000 \n");

  // Each entry's bytes, as Python extracts them.
  for (const auto& e : SampleEntries()) {
    const std::string name = plat::ToUtf8(e.name);
    // The name is passed in single quotes on the shell command line; none of the sample names
    // contains a quote.
    const auto got = testing::RunCommand(DVX_TEST_PYTHON " -c \"import sys,zipfile; sys.stdout.buffer.write("
                                         "zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\" " +
                                         testing::Quote(file) + " '" + name + "'");
    EXPECT_EQ(got.Output, std::string(e.data.begin(), e.data.end())) << name;
  }
}

// Reads the local header of xl/workbook.xml, the first entry, at offset 0.
TEST(Zip, LocalHeaderIsPatchedWithPadding) {
  const TBytes bytes = WriteSample();
  plat::ByteReader r(bytes.data(), bytes.size());
  EXPECT_EQ(r.U32(), 0x04034b50u);
  EXPECT_EQ(r.U16(), 20);  // version needed, patched
  EXPECT_EQ(r.U16(), 2048);
  EXPECT_EQ(r.U16(), 8);
  EXPECT_EQ(r.U16(), 0);     // time
  // 0x21 is day 1 plus month 1 shifted left by 5, with a year field of 0.
  EXPECT_EQ(r.U16(), 0x21);  // 1980-01-01
  r.Skip(4);
  // The real sizes stand in the local header, so they were filled in after the data had been
  // written. The compressed size must be below 300000 because the pattern compresses.
  EXPECT_LT(r.U32(), 300000u);
  EXPECT_EQ(r.U32(), 300000u);
  const uint16_t nameLength = r.U16();
  // This is the extra-field length. The extra field holds a 4-byte header (id 0xA220, data length
  // 16) and 16 data bytes, whose first 16-bit word must be 0xA028.
  EXPECT_EQ(r.U16(), 20);
  r.Skip(nameLength);
  EXPECT_EQ(r.U16(), 0xA220);
  EXPECT_EQ(r.U16(), 16);
  EXPECT_EQ(r.U16(), 0xA028);
}

TEST(Zip, ReadsBackWhatItWrote) {
  plat::TMemoryStream stream(WriteSample());
  // With this reader, lookups match names in any letter case, and with backslashes standing for
  // slashes, as the Exists and image1.png calls show.
  TZippyReader zip(true);
  zip.Open(stream);
  for (const auto& e : SampleEntries()) EXPECT_EQ(EntryBytes(zip, e.name), e.data) << plat::ToUtf8(e.name);
  EXPECT_TRUE(zip.Exists(u"XL\\Workbook.XML"));
  EXPECT_EQ(EntryBytes(zip, u"xl\\media\\image1.png").size(), 5000u);
  EXPECT_EQ(MessageOf([&] { zip.GetEntryStream(u"missing.xml"); }), u"Key not found in uDictionary");
}

// a.zip is stored (method 0), so its entry stream can seek. Seeking to the end gives the entry
// size, and a position beyond the size raises an error.
TEST(Zip, SeekingAStoredEntry) {
  plat::TMemoryStream stream(WriteSample());
  TZippyReader zip(false);
  zip.Open(stream);
  auto s = zip.GetEntryStream(u"a.zip");
  EXPECT_EQ(s->Seek(0, plat::TSeekOrigin::soEnd), 70000);
  EXPECT_EQ(MessageOf([&] { s->Seek(70001, plat::TSeekOrigin::soBeginning); }),
            u"Trying to read after the end of the stream.");
  s->Seek(-10, plat::TSeekOrigin::soEnd);
  const TBytes all = Pattern(70000, 4);
  EXPECT_EQ(ReadAll(*s), TBytes(all.end() - 10, all.end()));
}

// Both methods are tried: a stream being written keeps its position but refuses reads and seeks.
// Adding a second entry named "e" raises no error here.
TEST(Zip, EntryStreamsBeingWrittenRefuseReadsAndSeeks) {
  plat::TMemoryStream out;
  TZippyWriter zip;
  zip.Open(out);
  for (int method : {0, 8}) {
    plat::TStream& s = zip.AddEntry(u"e", method);
    s.WriteBuffer("abc", 3);
    EXPECT_EQ(s.Position(), 3);
    char c;
    EXPECT_EQ(MessageOf([&] { s.Read(&c, 1); }), u"Can't read from a compression stream.");
    EXPECT_EQ(MessageOf([&] { s.SetPosition(0); }), u"Can't seek in a compression stream.");
  }
  EXPECT_EQ(MessageOf([&] { zip.AddEntry(u"x", 12); }), u"Compression mode not supported.");
  // 70000 characters cannot fit the 16-bit name-length field, whose maximum is 65535.
  EXPECT_EQ(MessageOf([&] { zip.AddEntry(UString(70000, u'n')); }), u"File name is too long.");
}

// Makes files of 0, 1, 1000 and 200000 bytes. They are zipped with -fz, which forces zip64
// records, and -z, which reads the archive comment from stdin. The comment is 65535 bytes, the
// most its 16-bit length field can hold, so the reader must search that far back for the end
// record.
constexpr const char* kInfoZipScript = R"PY(
import os, subprocess, sys
d = sys.argv[1]
os.makedirs(os.path.join(d, 'in'))
data = {}
for i, size in enumerate([0, 1, 1000, 200000]):
    b = bytes((j * 7 + i) % 251 for j in range(size))
    open(os.path.join(d, 'in', 'f%d.bin' % i), 'wb').write(b)
comment = b'c' * 65535
subprocess.run(['zip', '-q', '-fz', '-z', os.path.join(d, 'fz.zip'), 'f0.bin', 'f1.bin', 'f2.bin', 'f3.bin'],
               input=comment, cwd=os.path.join(d, 'in'), check=True)
)PY";

TEST(Zip, ReadsInfoZipForcedZip64WithLongestComment) {
  testing::TempDir dir;
  const auto made = testing::RunPython(dir, kInfoZipScript, testing::Quote(dir.Path()));
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  plat::TFileStream f(dir / "fz.zip", plat::TFileMode::fmOpenRead);
  TZippyReader zip(false);
  zip.Open(f);
  ASSERT_EQ(zip.Files().Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const std::string name = "f" + std::to_string(i) + ".bin";
    EXPECT_EQ(EntryBytes(zip, plat::FromAscii(name)), plat::ReadFileBytes(dir / "in" / name)) << name;
  }
}

// 70000 entries exceed the 65535 that the classic 16-bit entry count holds. Every hundredth entry
// is deflated; the rest are stored. The text repeats i % 5 times, so entries with i divisible by 5
// are empty.
constexpr const char* kManyEntriesScript = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for i in range(70000):
        method = zipfile.ZIP_DEFLATED if i % 100 == 0 else zipfile.ZIP_STORED
        z.writestr('d%d/e%d.txt' % (i % 10, i), ('entry %d ' % i) * (i % 5), compress_type=method)
)PY";

TEST(Zip, ManyEntriesUseTheZip64EndRecordBothWays) {
  testing::TempDir dir;
  const auto made = testing::RunPython(dir, kManyEntriesScript, testing::Quote(dir / "many.zip"));
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  // Rebuilds the content the Python script gives entry i.
  auto expected = [](int i) {
    std::string s;
    for (int k = 0; k < i % 5; ++k) s += "entry " + std::to_string(i) + " ";
    return testing::ToBytes(s);
  };
  {
    plat::TMemoryStream f(plat::ReadFileBytes(dir / "many.zip"));
    TZippyReader zip(false);
    zip.Open(f);
    ASSERT_EQ(zip.Files().Count(), 70000);
    for (int i = 0; i < 70000; ++i) {
      const UString name = plat::FromAscii("d" + std::to_string(i % 10) + "/e" + std::to_string(i) + ".txt");
      // ASSERT stops at the first mismatch rather than reporting up to 70000 failures.
      ASSERT_EQ(EntryBytes(zip, name), expected(i)) << i;
    }
  }
  // And the other way round: our archive with 70000 entries read by Python.
  {
    plat::TMemoryStream out;
    TZippyWriter zip;
    zip.Open(out);
    for (int i = 0; i < 70000; ++i) {
      plat::TStream& s = zip.AddEntry(plat::FromAscii("e" + std::to_string(i)));
      s.WriteBytes(expected(i));
    }
    zip.Close();
    testing::WriteFile(dir / "ours.zip", out.Bytes());
  }
  const auto py = testing::RunCommand(
      DVX_TEST_PYTHON " -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
      "n=z.infolist(); print(len(n), z.read('e69999').decode())\" " +
      testing::Quote(dir / "ours.zip"));
  EXPECT_EQ(py.ExitCode, 0) << py.Output;
  // 69999 % 5 is 4, so e69999 holds the text four times.
  EXPECT_EQ(py.Output, "70000 entry 69999 entry 69999 entry 69999 entry 69999 \n");
}

// Prints, for each entry, whether its local header starts beyond what 32 bits can address, and its
// extracted length.
constexpr const char* kZip64Script = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    print(i.filename, i.header_offset > 0xFFFFFFFF, len(z.read(i)))
)PY";

// Entries past 4 GiB: the archive is written after a 5 GiB hole of a sparse
// file, so offsets need the zip64 fields without the test moving gigabytes.
TEST(Zip, EntriesBeyondFourGigabytesUseZip64Fields) {
  testing::TempDir dir;
  const auto file = dir / "far.zip";
  // 5 << 30 is 5368709120, above 0xFFFFFFFF. The writer starts at this position in the file, and
  // the Python check shows that header offsets count from the start of the file.
  const int64_t hole = int64_t{5} << 30;
  {
    plat::TFileStream out(file, plat::TFileMode::fmCreate);
    out.SetPosition(hole);
    TZippyWriter zip;
    zip.Open(out);
    zip.AddEntry(u"a.xml").WriteBytes(Pattern(1000, 1));
    zip.AddEntry(u"b.png").WriteBytes(Pattern(10, 2));
    zip.Close();
  }
  // The local header keeps its zip64 block with both sizes filled in.
  plat::TFileStream in(file, plat::TFileMode::fmOpenRead);
  in.SetPosition(hole);
  // The local header is 30 fixed bytes, the 5-byte name "a.xml" and a 20-byte extra field.
  TBytes header(30 + 5 + 20);
  in.ReadBuffer(header.data(), static_cast<int64_t>(header.size()));
  plat::ByteReader r(header.data(), header.size());
  r.Skip(4);
  EXPECT_EQ(r.U16(), 45);
  // These 12 skipped bytes are the flags, method, time, date and CRC-32.
  r.Skip(12);
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
  // These skipped bytes are the name-length and extra-length fields, then the name.
  r.Skip(4 + 5);
  // Extra id 1 is the zip64 block; its 16 bytes are the two 8-byte sizes, uncompressed first.
  EXPECT_EQ(r.U16(), 1);
  EXPECT_EQ(r.U16(), 16);
  EXPECT_EQ(r.U64(), 1000u);

  const auto py = testing::RunPython(dir, kZip64Script, testing::Quote(file));
  ASSERT_EQ(py.ExitCode, 0) << py.Output;
  EXPECT_EQ(py.Output, "a.xml True 1000\nb.png True 10\n");

  // The same file stream is reread from its start, and Files()[1] is b.png.
  in.SetPosition(0);
  TZippyReader zip(false);
  zip.Open(in);
  EXPECT_GT(zip.Files()[1].LocalHeaderOffset, hole);
  EXPECT_EQ(EntryBytes(zip, u"a.xml"), Pattern(1000, 1));
  EXPECT_EQ(EntryBytes(zip, u"b.png"), Pattern(10, 2));
}

// --- damaged and hostile archives ---

// Offset of the first central directory header.
size_t CentralOffset(const TBytes& zip) {
  // Starts at the last place a 22-byte end record can begin and moves backwards, so a trailing
  // comment is passed over. The value returned is the 32-bit field 16 bytes into the record.
  for (size_t i = zip.size() - 22;; --i) {
    if (zip[i] == 0x50 && zip[i + 1] == 0x4b && zip[i + 2] == 5 && zip[i + 3] == 6) {
      plat::ByteReader r(zip.data() + i + 16, 4);
      return r.U32();
    }
  }
}

// Little-endian, as zip fields are: Patch16(b, at, 0x1234) stores 34 then 12.
void Patch16(TBytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Patch32(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TBytes OneEntry(int method, const TBytes& data, plat::UStringView name = u"e.bin") {
  plat::TMemoryStream out;
  TZippyWriter zip;
  zip.Open(out);
  zip.AddEntry(name, method).WriteBytes(data);
  zip.Close();
  return out.Bytes();
}

// Open and the read both run inside MessageOf, so a failure at either step gives the message.
UString ReadFailure(const TBytes& archive, plat::UStringView name = u"e.bin") {
  return MessageOf([&] {
    plat::TMemoryStream stream(archive);
    TZippyReader zip(false);
    zip.Open(stream);
    EntryBytes(zip, name);
  });
}

TEST(Zip, DamagedDataIsReportedNotReturned) {
  const TBytes data = Pattern(50000, 9);
  for (int method : {0, 8}) {
    SCOPED_TRACE(method);
    TBytes zip = OneEntry(method, data);
    // The data starts after the 30-byte header, the 5-byte name "e.bin" and the 20-byte extra
    // field.
    const size_t dataStart = 30 + 5 + 20;
    TBytes flipped = zip;
    // Flips a bit at data offset 40000 for the stored entry and at 100 for the deflated one. A
    // flipped deflate bit may break the stream or only change the output, so either message is
    // accepted.
    flipped[dataStart + 40000 * (method == 0) + 100 * (method == 8)] ^= 0x01;
    const UString message = ReadFailure(flipped);
    EXPECT_TRUE(message == u"CRC error in the zip entry \"e.bin\": its data is damaged." ||
                message == u"The compressed data of the zip entry \"e.bin\" is damaged.")
        << plat::ToUtf8(message);
  }
  // A CRC that does not match intact data.
  TBytes wrongCrc = OneEntry(8, data);
  // The central directory header has the CRC-32 at offset 16, the compressed size at 20 and the
  // uncompressed size at 24.
  Patch32(wrongCrc, CentralOffset(wrongCrc) + 16, 0x12345678);
  EXPECT_EQ(ReadFailure(wrongCrc), u"CRC error in the zip entry \"e.bin\": its data is damaged.");
}

TEST(Zip, DeclaredSizesAreNotTrusted) {
  const TBytes data = Pattern(100000, 5);
  TBytes zip = OneEntry(8, data);
  const size_t central = CentralOffset(zip);
  // An uncompressed size far beyond what deflate can produce from the data.
  TBytes bomb = zip;
  Patch32(bomb, central + 24, 0xFFFFFFF0);
  EXPECT_EQ(ReadFailure(bomb), u"The zip entry \"e.bin\" declares a size that its compressed data cannot hold.");
  // More data than declared: reading stops at the declared size, and the CRC
  // of what was read does not match.
  TBytes smaller = zip;
  Patch32(smaller, central + 24, 1000);
  EXPECT_EQ(ReadFailure(smaller), u"CRC error in the zip entry \"e.bin\": its data is damaged.");
  // Less data than declared.
  TBytes larger = zip;
  Patch32(larger, central + 24, 200000);
  EXPECT_EQ(ReadFailure(larger), u"The compressed data of the zip entry \"e.bin\" is damaged.");
  // A compressed size that runs past the end of the archive.
  TBytes past = zip;
  Patch32(past, central + 20, 0x7FFFFFF0);
  // 0x7FFFFFF0 bytes of compressed data starting at the local header would run past the archive's
  // end.
  EXPECT_EQ(ReadFailure(past), u"Invalid local header in the zip file.");
}

TEST(Zip, EncryptedEntriesAreRefusedClearly) {
  testing::TempDir dir;
  testing::WriteFile(dir / "secret.txt", std::string("top secret"));
  // zip -P encrypts the entry with the password given.
  const auto made = testing::RunCommand("cd " + testing::Quote(dir.Path()) + " && zip -q -P pw enc.zip secret.txt");
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  EXPECT_EQ(ReadFailure(plat::ReadFileBytes(dir / "enc.zip"), u"secret.txt"),
            u"The zip entry \"secret.txt\" is encrypted. Encrypted zip entries are not supported.");
}

TEST(Zip, ImpossibleDatesAreClampedNotFatal) {
  TBytes zip = OneEntry(8, Pattern(10, 1));
  const size_t central = CentralOffset(zip);
  // 2021-02-31 25:61:62 in MS-DOS form.
  Patch16(zip, central + 14, static_cast<uint16_t>(31 + 2 * 32 + (2021 - 1980) * 512));
  Patch16(zip, central + 12, static_cast<uint16_t>(31 + 61 * 32 + 25 * 2048));
  plat::TMemoryStream stream(zip);
  TZippyReader reader(false);
  reader.Open(stream);
  EXPECT_EQ(reader.Files()[0].DateTime, plat::EncodeDateTime(2021, 2, 28, 23, 59, 59, 0));
  EXPECT_EQ(EntryBytes(reader, u"e.bin"), Pattern(10, 1));
}

TEST(Zip, EndRecordIsFoundOnlyWithAMatchingComment) {
  TBytes zip = OneEntry(0, Pattern(10, 1));
  TBytes commented = zip;
  // The last two bytes of a comment-free end record are its comment length; it is set to 5 to
  // match "hello".
  Patch16(commented, commented.size() - 2, 5);
  commented.insert(commented.end(), {'h', 'e', 'l', 'l', 'o'});
  plat::TMemoryStream ok(commented);
  TZippyReader reader(false);
  reader.Open(ok);
  EXPECT_EQ(reader.Files().Count(), 1);

  TBytes wrong = commented;
  wrong.push_back('!');
  EXPECT_EQ(ReadFailure(wrong), u"Invalid zip file.");
  EXPECT_EQ(ReadFailure(testing::ToBytes("not a zip at all, not even close to one")), u"Invalid zip file.");
  TBytes lying = zip;
  // The end record's offset 10 is the total entry count, 12 bytes before the archive's end.
  Patch16(lying, lying.size() - 12, 5000);  // more entries than the directory can hold
  EXPECT_EQ(ReadFailure(lying), u"Invalid zip file.");
}

TEST(Zip, NamesWithoutTheUtf8FlagAreIbm437) {
  TBytes zip = OneEntry(0, Pattern(3, 1), u"a\u00FC.txt");  // written in UTF-8 as 61 C3 BC
  // Rewrite the name as the one IBM437 byte 0x81 (u with diaeresis) and
  // clear the flag; the name shrinks by one byte in both headers.
  const size_t central = CentralOffset(zip);
  TBytes legacy;
  legacy.insert(legacy.end(), zip.begin(), zip.begin() + 30);
  // 0x81 is a single byte, while the UTF-8 ü took two, so the header name shrinks from 7 to 6
  // bytes.
  legacy.insert(legacy.end(), {'a', 0x81, '.', 't', 'x', 't'});
  legacy.insert(legacy.end(), zip.begin() + 30 + 7, zip.begin() + static_cast<long>(central));
  const size_t newCentral = legacy.size();
  // Only the 46 fixed bytes of the central header are copied, then the new name. This relies on
  // the entry having nothing after its name in the central directory.
  legacy.insert(legacy.end(), zip.begin() + static_cast<long>(central), zip.begin() + static_cast<long>(central) + 46);
  legacy.insert(legacy.end(), {'a', 0x81, '.', 't', 'x', 't'});
  const size_t end = legacy.size();
  legacy.insert(legacy.end(), zip.end() - 22, zip.end());
  // The patches fix the fields the shorter name moves. Offsets 6 and 26 of the local header are
  // the flags and name length; offsets 8 and 28 of the central header are the same two fields.
  // Offsets 12 and 16 of the end record are the directory's size and offset.
  Patch16(legacy, 6, 0);
  Patch16(legacy, 26, 6);
  Patch16(legacy, newCentral + 8, 0);
  Patch16(legacy, newCentral + 28, 6);
  Patch32(legacy, end + 12, static_cast<uint32_t>(end - newCentral));
  Patch32(legacy, end + 16, static_cast<uint32_t>(newCentral));
  plat::TMemoryStream stream(legacy);
  TZippyReader reader(false);
  reader.Open(stream);
  EXPECT_EQ(reader.Files()[0].Name, u"a\u00FC.txt");
  EXPECT_EQ(EntryBytes(reader, u"a\u00FC.txt"), Pattern(3, 1));
}

TEST(Zip, MethodByName) {
  const std::pair<UString, int> cases[] = {
      {u"xl/media/image1.PNG", 0}, {u"a.jpeg", 0}, {u"b.XLSM", 0}, {u"c.7z", 0}, {u"folder/", 0},
      {u"xl/workbook.xml", 8},     {u"noext", 8},  {u"x.png.xml", 8},
  };
  // The extension is matched in any letter case, and only the last one counts: x.png.xml is
  // deflated. A name ending in a slash, like one with a stored extension, gets method 0.
  for (const auto& [name, method] : cases) EXPECT_EQ(TZippyWriter::MethodForName(name), method) << plat::ToUtf8(name);
}

TEST(Zip, DosDateRoundTrip) {
  uint16_t date, time;
  // The time uses an even second because the DOS form keeps seconds in steps of two.
  DateTimeToDosDateTime(plat::EncodeDateTime(2024, 7, 15, 13, 45, 58, 0), date, time);
  EXPECT_EQ(DosDateTimeToDateTime(date, time), plat::EncodeDateTime(2024, 7, 15, 13, 45, 58, 0));
  // A date before 1980 cannot be written in the DOS form, and both fields come out as 0.
  DateTimeToDosDateTime(plat::EncodeDateTime(1979, 12, 31, 0, 0, 0, 0), date, time);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(time, 0);
}

}  // namespace zip_test
}  // namespace
}  // namespace dzv
