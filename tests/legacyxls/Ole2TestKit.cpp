/*
 * Builds and inspects compound files for the Ole2 tests. HandMadeCfb holds a small container as
 * editable fields (header values, FAT, mini FAT, directory entries and sectors), and Bytes
 * serializes them. A test can therefore bend one field of the sound layout the constructor sets up
 * and get a whole file back. Olefile runs the python-olefile dump script and loads its per-stream
 * dumps as a reference, while OurStream reads the same stream through TOle2File for comparison.
 * Scratch gives each caller its own temporary directory, removed on destruction, and Olefile
 * writes its dump into one.
 */
#include "legacyxls/Ole2TestKit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "legacyxls/Ole2File.h"
#include "support/Shell.h"
#include "support/XzFixture.h"
#include "platform/rtl/Stream.h"

namespace legacyxls::kit {

// Single quotes keep paths with spaces as one shell word.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

namespace {

// Writes least significant byte first, as compound file fields are stored. pos + 4 must lie within
// b.
void PutU32(plat::TBytes& b, size_t pos, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(plat::TBytes& b, size_t pos, uint16_t v) {
  b[pos] = static_cast<uint8_t>(v);
  b[pos + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

fs::path Ole2Fixture(const std::string& name) { return fs::path(DVX_TEST_DATA_DIR) / "ole2" / name; }

fs::path LargeXls() {
  // The static initializer unpacks the archive once per process. If unpacking fails, the current
  // test is marked failed and an empty path is kept.
  static const fs::path unpacked = [] {
    std::string error;
    const fs::path path = testsupport::UnpackXz(Ole2Fixture("large.xls.xz"), "large.xls", error);
    if (path.empty()) ADD_FAILURE() << "unpacking large.xls.xz: " << error;
    return path;
  }();
  return unpacked;
}

plat::TBytes ReadBytes(const fs::path& file) { return plat::ReadFileBytes(file); }

void WriteBytes(const fs::path& file, const plat::TBytes& bytes) {
  std::ofstream f(file, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Scratch::Scratch() {
  // The process id plus a process-wide counter keep directories apart, both between parallel test
  // processes and between Scratch objects in one process.
  static std::atomic<int> next{0};
  dir_ = fs::temp_directory_path() /
         ("dvx-legacyxls-t" + std::to_string(::getpid()) + "-" + std::to_string(next++));
  fs::create_directories(dir_);
}

Scratch::~Scratch() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return e.what();
  }
  // This sentinel differs from every engine message, so an expected exception that never comes
  // fails visibly.
  return "(nothing raised)";
}

int RunCommand(const std::string& command, std::string& out) { return testsupport::ShellStatus(command, out); }

OlefileView Olefile(const fs::path& file) {
  OlefileView view;
  Scratch out;
  std::string output;
  const fs::path dump = fs::path(DVX_TEST_DATA_DIR) / "ole2" / "olefile_dump.py";
  // A nonzero exit leaves Ok false, with the script's output in Error.
  if (RunCommand(DVX_TEST_PYTHON " " + Quoted(dump) + " " + Quoted(file) + " " + Quoted(out / "dump"), output) !=
      0) {
    view.Error = output;
    return view;
  }
  std::ifstream index(out / "dump" / "index.txt");
  std::string line;
  std::getline(index, line);
  std::istringstream header(line);
  std::string word;
  // The first line holds a leading word, then the sector size, the FAT sector count and the DIFAT
  // sector count.
  header >> word >> view.SectorSize >> view.FatSectors >> view.DifatSectors;
  std::getline(index, line);  // colours
  // Each later line is "id<TAB>path<TAB>...", with the stream's bytes in id.bin. Lines without two
  // distinct tabs are skipped.
  while (std::getline(index, line)) {
    const size_t tab1 = line.find('\t'), tab2 = line.rfind('\t');
    if (tab1 == std::string::npos || tab2 == tab1) continue;
    view.Streams[line.substr(tab1 + 1, tab2 - tab1 - 1)] =
        ReadBytes(out / "dump" / (line.substr(0, tab1) + ".bin"));
  }
  view.Ok = true;
  return view;
}

OlefileView Olefile(const plat::TBytes& bytes) {
  Scratch dir;
  WriteBytes(dir / "file.cfb", bytes);
  return Olefile(dir / "file.cfb");
}

plat::TBytes OurStream(const plat::TBytes& container, plat::UStringView name) {
  plat::TMemoryStream stream(container);
  TOle2File file(stream);
  file.SelectStream(name);
  plat::TBytes out(static_cast<size_t>(file.GetLength()));
  file.Read(out);
  return out;
}

plat::TBytes HandMadeCfb::Pattern(size_t size, uint8_t seed) {
  plat::TBytes b(size);
  // Byte i is (7 * i + seed) mod 256, so seed 3 gives 3, 10, 17, and so on. Because 7 is odd, the
  // values repeat only every 256 bytes, so data read from a wrong sector or offset shows as a
  // mismatch.
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
  return b;
}

HandMadeCfb::HandMadeCfb() {
  // Only slot 0 names a FAT sector, sector 0 itself, so Bytes declares one FAT sector.
  HeaderDif.assign(109, FREESECT);
  HeaderDif[0] = 0;
  Fat.assign(128, FREESECT);
  // The sector map is: 0 FAT, 1 directory, 2 mini FAT, 3 mini stream, and 4 to 13 Workbook. 5000
  // bytes need ten 512-byte sectors, the last holding 392 bytes.
  Fat[0] = FATSECT;
  Fat[1] = ENDOFCHAIN;
  Fat[2] = ENDOFCHAIN;
  Fat[3] = ENDOFCHAIN;
  for (uint32_t s = 4; s < 13; ++s) Fat[s] = s + 1;
  Fat[13] = ENDOFCHAIN;
  MiniFat.assign(128, FREESECT);
  // Small's 100 bytes fill mini sectors 0 and 1, at 64 bytes each.
  MiniFat[0] = 1;
  MiniFat[1] = ENDOFCHAIN;
  Entries = {{u"Root Entry", STGTY_ROOT, -1, -1, 1, 3, 128},
             {u"Workbook", STGTY_STREAM, 2, 3, -1, 4, 5000},
             {u"Small", STGTY_STREAM, -1, -1, -1, 0, 100},
             {u"Sub", STGTY_STORAGE, -1, -1, -1, 0, 0}};
  // The mini stream is padded to a full sector so that it occupies exactly sector 3.
  plat::TBytes mini = Pattern(100, 1);
  mini.resize(512, 0);
  DataSectors.push_back(mini);
  const plat::TBytes workbook = Pattern(5000, 3);
  for (size_t at = 0; at < workbook.size(); at += 512) {
    plat::TBytes s(workbook.begin() + static_cast<ptrdiff_t>(at),
                   workbook.begin() + static_cast<ptrdiff_t>(std::min(at + 512, workbook.size())));
    s.resize(512, 0);
    DataSectors.push_back(s);
  }
}

plat::TBytes HandMadeCfb::Bytes() const {
  plat::TBytes out(512, 0);
  const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), out.begin());
  // These are fixed header fields: minor version, major version 3, the byte-order mark,
  // SectorShift, and a mini sector shift of 6, which gives 64-byte mini sectors.
  PutU16(out, 24, 0x3E);
  PutU16(out, 26, 3);
  PutU16(out, 28, 0xFFFE);
  PutU16(out, 30, SectorShift);
  PutU16(out, 32, 6);
  uint32_t fatSectors = 0;
  // The FAT sector count is derived from the used HeaderDif slots, so bending HeaderDif changes
  // the count too.
  for (uint32_t v : HeaderDif)
    if (v != FREESECT && v != ENDOFCHAIN) ++fatSectors;
  PutU32(out, 44, fatSectors);
  PutU32(out, 48, DirStart);
  PutU32(out, 56, MiniCutoff);
  PutU32(out, 60, MiniFatStart);
  PutU32(out, 64, MiniFatSectors);
  PutU32(out, 68, DifStart);
  PutU32(out, 72, DifSectors);
  for (size_t i = 0; i < 109; ++i) PutU32(out, 76 + 4 * i, i < HeaderDif.size() ? HeaderDif[i] : FREESECT);
  auto sectorOf = [](const std::vector<uint32_t>& entries) {
    // The 0xFF fill makes unused slots read as FREESECT, and at most 128 four-byte entries fit in
    // one 512-byte sector.
    plat::TBytes s(512, 0xFF);
    for (size_t i = 0; i < entries.size() && i < 128; ++i) PutU32(s, 4 * i, entries[i]);
    return s;
  };
  auto append = [&out](const plat::TBytes& s) { out.insert(out.end(), s.begin(), s.end()); };
  // The order of the appends fixes the sector numbers: sector n starts at byte 512 * (n + 1).
  append(sectorOf(Fat));
  plat::TBytes dir(512, 0);
  for (size_t i = 0; i < Entries.size() && i < 4; ++i) {
    const Entry& e = Entries[i];
    const size_t at = 128 * i;
    // At most 31 UTF-16 units are written. The size field counts the name's length plus a two-byte
    // terminator, so "Root Entry" gives 2 * 10 + 2 = 22.
    for (size_t k = 0; k < e.Name.size() && k < 31; ++k) PutU16(dir, at + 2 * k, e.Name[k]);
    PutU16(dir, at + 64, static_cast<uint16_t>(2 * e.Name.size() + 2));
    dir[at + 66] = e.Type;
    dir[at + 67] = e.Color;
    PutU32(dir, at + 68, static_cast<uint32_t>(e.Left));
    PutU32(dir, at + 72, static_cast<uint32_t>(e.Right));
    PutU32(dir, at + 76, static_cast<uint32_t>(e.Child));
    PutU32(dir, at + 116, e.Start);
    PutU32(dir, at + 120, e.Size);
  }
  // Unused directory slots get FREESECT in their sibling and child fields, so they hold no links.
  for (size_t i = Entries.size(); i < 4; ++i) {
    PutU32(dir, 128 * i + 68, FREESECT);
    PutU32(dir, 128 * i + 72, FREESECT);
    PutU32(dir, 128 * i + 76, FREESECT);
  }
  append(dir);
  append(sectorOf(MiniFat));
  for (const auto& s : DataSectors) append(s);
  // In the default layout the extra sectors start at sector 14, right after Workbook's last sector
  // 13.
  for (const auto& s : ExtraSectors) append(s);
  return out;
}

}  // namespace legacyxls::kit
