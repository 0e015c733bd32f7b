#pragma once
// The peak resident size of the bench process so far, in megabytes, and its
// resident size now, in bytes.

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>

namespace benchsupport {

inline double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

inline int64_t ResidentBytesNow() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<int64_t>(resident) * 4096;
}

}  // namespace benchsupport
