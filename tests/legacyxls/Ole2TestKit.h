#pragma once
// What the older engine's compound file tests share: fixtures, a scratch
// folder, python-olefile's reading of a file as the independent reference,
// and a small container laid out by hand that tests bend into hostile forms.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace legacyxls::kit {

namespace fs = std::filesystem;

fs::path Ole2Fixture(const std::string& name);
// large.xls unpacked from its .xz once per test program.
fs::path LargeXls();
plat::TBytes ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, const plat::TBytes& bytes);

// A folder of its own per test, removed afterwards.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  fs::path operator/(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

// The streams of a file as python-olefile reads them ("Dir/Name" -> bytes),
// with the header figures it reports; Error holds olefile's complaint.
struct OlefileView {
  bool Ok = false;
  std::string Error;
  int SectorSize = 0, FatSectors = 0, DifatSectors = 0;
  std::map<std::string, plat::TBytes> Streams;
};
OlefileView Olefile(const fs::path& file);
OlefileView Olefile(const plat::TBytes& bytes);

// The message of the plat::Exception f raises, "(nothing raised)" when none.
std::string MessageOf(const std::function<void()>& f);

// A path in single quotes for the shell.
std::string Quoted(const fs::path& p);
// Runs a shell command; returns its exit status, its output in out.
int RunCommand(const std::string& command, std::string& out);

// Our bytes of one stream of a container held in memory.
plat::TBytes OurStream(const plat::TBytes& container, plat::UStringView name);

// A version 3 container laid out by hand: sector 0 FAT, 1 directory, 2 mini
// FAT, 3 the mini stream, 4-13 "Workbook" (5000 bytes). Entries: 0 root,
// 1 "Workbook" (left 2, right 3), 2 "Small" (100 bytes in the mini stream),
// 3 "Sub" (a storage holding nothing). Tests change the fields, then take
// the bytes.
struct HandMadeCfb {
  struct Entry {
    plat::UString Name;
    uint8_t Type = 0;
    int32_t Left = -1, Right = -1, Child = -1;
    uint32_t Start = 0, Size = 0;
    uint8_t Color = 1;
  };
  HandMadeCfb();
  plat::TBytes Bytes() const;
  static plat::TBytes Pattern(size_t size, uint8_t seed);

  uint16_t SectorShift = 9;
  uint32_t MiniCutoff = 4096;
  uint32_t DirStart = 1, MiniFatStart = 2, MiniFatSectors = 1, DifStart = 0xFFFFFFFE, DifSectors = 0;
  std::vector<uint32_t> HeaderDif;  // the first 109 DIF entries
  std::vector<uint32_t> Fat;        // sector 0
  std::vector<uint32_t> MiniFat;    // sector 2
  std::vector<Entry> Entries;       // sector 1
  // Sectors from 3 on: the mini stream, then Workbook's ten.
  std::vector<plat::TBytes> DataSectors;
  // Extra sectors appended after the data (for DIF or FAT sectors of a test).
  std::vector<plat::TBytes> ExtraSectors;
};

}  // namespace legacyxls::kit
