// Opens a workbook and prints the resident peak of the process, in KiB,
// and how the open ended:
//
//   workbook_peak FILE
//
// prints "PEAK opened SHEETS" or "PEAK refused MESSAGE". A program of its
// own, so that the peak is the open's and not that of the test that runs it.

#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/Engine.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/UString.h"

namespace {

long ResidentPeakKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long peak = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtol(line + 6, nullptr, 10);
  std::fclose(status);
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: workbook_peak FILE\n";
    return 2;
  }
  dzv::TEngineGuard engine;
  dzv::TDzvSpreadsheet book;
  try {
    book.OpenFile(plat::FromUtf8(argv[1]));
    const int32_t sheets = book.GetSheetCount();
    std::cout << ResidentPeakKiB() << " opened " << sheets << "\n";
  } catch (const dzv::EDudoZovException& e) {
    std::cout << ResidentPeakKiB() << " refused " << plat::ToUtf8(e.Message()) << "\n";
  }
  return 0;
}
