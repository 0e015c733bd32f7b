#pragma once
// The peak resident size of the bench process so far, in megabytes.

#include <sys/resource.h>

namespace benchsupport {

inline double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace benchsupport
