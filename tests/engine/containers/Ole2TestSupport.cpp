/*
 * Supports the compound file tests by finding fixtures, unpacking large.xls from its xz archive
 * once per process, and giving each caller a temporary folder. Olefile runs a python-olefile dump
 * script into such a folder and parses its index into an OleDump. OurStreams reads the same file
 * with TOle2File and keys it the same way through DumpKey, so the two views can be compared. The
 * remaining functions walk a version 3 file's header, FAT and directory by hand, so tests can
 * locate and patch single bytes.
 */
#include "engine/containers/Ole2TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/containers/Ole2File.h"
#include "support/Shell.h"
#include "support/XzFixture.h"

namespace dzv::ole2test {

namespace {

// Single quotes keep a path that contains spaces as one shell argument.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

int Run(const std::string& command, std::string& output) { return testsupport::ShellStatus(command, output); }

}  // namespace

fs::path FixturePath(const std::string& name) { return fs::path(DVX_TEST_DATA_DIR) / "ole2" / name; }

fs::path LargeFixturePath() {
  // The lambda runs once per process, and a failed unpack records a test failure and leaves the
  // path empty for every later call.
  static const fs::path path = [] {
    std::string error;
    const fs::path unpacked = testsupport::UnpackXz(FixturePath("large.xls.xz"), "large.xls", error);
    if (unpacked.empty()) ADD_FAILURE() << "unpacking large.xls.xz failed: " << error;
    return unpacked;
  }();
  return path;
}

plat::TBytes FixtureBytes(const std::string& name) {
  return plat::ReadFileBytes(name == "large.xls" ? LargeFixturePath() : FixturePath(name));
}

TempFolder::TempFolder() {
  // counter makes folder names distinct within the process, and the process id separates runs that
  // share the temporary directory.
  static std::atomic<int> counter{0};
  if (const char* keep = std::getenv("DVX_OLE2_KEEP"); keep != nullptr && *keep != 0) {
    keep_ = true;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A kept folder is named suite.test.counter under the folder that DVX_OLE2_KEEP names, and the
    // destructor leaves it in place.
    dir_ =
        fs::path(keep) / (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(counter++));
  } else {
    dir_ = fs::temp_directory_path() / ("dvx-ole2-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  }
  fs::create_directories(dir_);
}

TempFolder::~TempFolder() {
  if (keep_) return;
  std::error_code ignored;
  // The error_code overload reports failures there instead of throwing from the destructor.
  fs::remove_all(dir_, ignored);
}

OleDump Olefile(const fs::path& file) {
  OleDump dump;
  TempFolder out;
  std::string output;
  const int status = Run(
      DVX_TEST_PYTHON " " + Quote(FixturePath("olefile_dump.py")) + " " + Quote(file) + " " + Quote(out.File("dump")),
      output);
  // On a non-zero status the script's output becomes Error and Ok stays false.
  if (status != 0) {
    dump.Error = output;
    return dump;
  }
  std::ifstream index(out.File("dump") / "index.txt");
  std::string line;
  std::getline(index, line);
  std::istringstream head(line);
  std::string word;
  // The first index line is a word followed by the sector size, the FAT sector count and the DIFAT
  // sector count. The second line holds the colours after its first space.
  head >> word >> dump.SectorSize >> dump.FatSectors >> dump.DifatSectors;
  std::getline(index, line);
  dump.Colours = line.substr(line.find(' ') + 1);
  while (std::getline(index, line)) {
    const size_t tab1 = line.find('\t');
    const size_t tab2 = line.rfind('\t');
    // Each further line is an id, a tab, a path, a tab and a rest. The key is the text between the
    // first and last tab, and the bytes come from the id's .bin file: "3\tA/B\t10" stores 3.bin
    // under A/B.
    dump.Streams[line.substr(tab1 + 1, tab2 - tab1 - 1)] =
        plat::ReadFileBytes(out.File("dump") / (line.substr(0, tab1) + ".bin"));
  }
  dump.Ok = true;
  return dump;
}

OleDump Olefile(const plat::TBytes& file) {
  TempFolder dir;
  plat::TMemoryStream(file).SaveToFile(dir.File("file.cfb"));
  return Olefile(dir.File("file.cfb"));
}

std::string DumpKey(plat::UStringView path) {
  std::string key;
  // Skip the leading character 0 and the root's name.
  const size_t first = path.find(u'\0', 1);
  if (first == plat::UStringView::npos) return key;
  for (size_t i = first + 1; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c == 0) {
      key += '/';
    } else if (c < 0x20 || c == u'\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
      key += buf;
    } else {
      key += plat::ToUtf8(plat::UString(1, c));
    }
  }
  return key;
}

plat::UString NameFromKey(const std::string& key) {
  plat::UString name;
  for (size_t i = 0; i < key.size(); ++i) {
    if (key.compare(i, 2, "\\x") == 0) {
      // A \xNN escape takes four key characters: the two hex digits are parsed, and i += 3
      // together with the loop's ++i steps past all four.
      name += static_cast<char16_t>(std::stoi(key.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (key[i] == '/') {
      name += u'\0';
    } else {
      // Other characters are widened byte by byte, so only ASCII keys give back their original
      // names.
      name += static_cast<char16_t>(key[i]);
    }
  }
  return name;
}

std::map<std::string, plat::TBytes> OurStreams(const plat::TBytes& file) {
  plat::TMemoryStream stream(file);
  TOle2File ole(stream);
  std::map<std::string, plat::TBytes> streams;
  // Each stream is selected in read mode and read whole, sized by GetStreamSize.
  for (const plat::UString& path : ole.GetStreamPaths()) {
    ole.SelectStream(path, false);
    plat::TBytes data(static_cast<size_t>(ole.GetStreamSize()));
    ole.Read(data, static_cast<int64_t>(data.size()));
    streams[DumpKey(path)] = std::move(data);
  }
  return streams;
}

uint32_t GetU32(const plat::TBytes& b, size_t pos) {
  // The top byte is cast first so that shifting a byte of 0x80 or more by 24 stays in unsigned
  // range.
  return b.at(pos) | (b.at(pos + 1) << 8) | (b.at(pos + 2) << 16) | (static_cast<uint32_t>(b.at(pos + 3)) << 24);
}

void SetU32(plat::TBytes& b, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(pos + i) = static_cast<uint8_t>(v >> (8 * i));
}

size_t FatEntryOffset(const plat::TBytes& file, uint32_t sector) {
  // With 512-byte sectors a FAT sector holds 128 entries, and the header's list of FAT sectors
  // starts at 76. For sector 130 this reads the list slot at 80 and takes entry 2 of that FAT
  // sector, 8 bytes in. Only sectors covered by the header's list can be found this way.
  const uint32_t fatSector = GetU32(file, 76 + 4 * (sector / 128));
  return 512 + static_cast<size_t>(fatSector) * 512 + 4 * (sector % 128);
}

size_t DirectoryEntryOffsetByIndex(const plat::TBytes& file, uint32_t index) {
  // Offset 48 holds the first directory sector, and each sector holds four 128-byte entries, so
  // index 9 follows the chain twice and lands 128 bytes into that sector.
  uint32_t s = GetU32(file, 48);
  for (uint32_t i = 0; i < index / 4; ++i) s = GetU32(file, FatEntryOffset(file, s));
  return 512 + static_cast<size_t>(s) * 512 + (index % 4) * 128;
}

size_t DirectoryEntryOffset(const plat::TBytes& file, plat::UStringView name) {
  // 0xFFFFFFFE ends a sector chain, and every entry of each directory sector is compared.
  for (uint32_t s = GetU32(file, 48); s != 0xFFFFFFFE; s = GetU32(file, FatEntryOffset(file, s))) {
    for (size_t e = 0; e < 4; ++e) {
      const size_t at = 512 + static_cast<size_t>(s) * 512 + e * 128;
      // Byte 64 holds the name length in bytes including the terminating character 0, so the loop
      // stops before the terminator: length 18 gives 8 characters.
      const size_t length = file.at(at + 64);
      plat::UString entryName;
      for (size_t i = 0; i + 2 < length; i += 2)
        entryName += static_cast<char16_t>(file[at + i] | (file[at + i + 1] << 8));
      if (entryName == name) return at;
    }
  }
  // No match records a test failure and returns 0.
  ADD_FAILURE() << "no directory entry " << plat::ToUtf8(name);
  return 0;
}

}  // namespace dzv::ole2test
