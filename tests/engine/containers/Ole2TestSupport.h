#pragma once
// Helpers of the compound file tests: fixtures, temporary folders, and
// python-olefile's view of a file as the independent reference.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "engine/core/XlsMessages.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv::ole2test {

namespace fs = std::filesystem;

fs::path FixturePath(const std::string& name);
// large.xls, unpacked once into a temporary folder.
fs::path LargeFixturePath();
plat::TBytes FixtureBytes(const std::string& name);

// A folder removed with the object (kept when DVX_OLE2_KEEP names a folder:
// then the files go there, for checks by hand).
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  fs::path File(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
  bool keep_ = false;
};

struct OleDump {
  bool Ok = false;
  std::string Error;
  int SectorSize = 0;
  int FatSectors = 0;
  int DifatSectors = 0;
  // The colour of each directory entry olefile reached, '0' red, '1' black.
  std::string Colours;
  // Path ("A/B", names below 0x20 written \xNN) -> bytes.
  std::map<std::string, plat::TBytes> Streams;
};

// The streams of a file as python-olefile reads them.
OleDump Olefile(const fs::path& file);
OleDump Olefile(const plat::TBytes& file);

// One of our paths ("\0Root Entry\0A\0B") in the form of OleDump's keys,
// and a key back to its names (joined by character 0).
std::string DumpKey(plat::UStringView path);
plat::UString NameFromKey(const std::string& key);

// Every stream of a file as our reader reads it, keyed like OleDump.
std::map<std::string, plat::TBytes> OurStreams(const plat::TBytes& file);

// The message id of the xls adapter error that f raises (-1 for none).
template <typename F>
int32_t XlsErrorOf(F&& f) {
  try {
    f();
  } catch (const EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

uint32_t GetU32(const plat::TBytes& b, size_t pos);
void SetU32(plat::TBytes& b, size_t pos, uint32_t v);

// Walks a version 3 file by hand: the byte offset of the directory entry
// with the given name, and the offset of the FAT entry of a sector.
size_t DirectoryEntryOffset(const plat::TBytes& file, plat::UStringView name);
size_t DirectoryEntryOffsetByIndex(const plat::TBytes& file, uint32_t index);
size_t FatEntryOffset(const plat::TBytes& file, uint32_t sector);

}  // namespace dzv::ole2test
