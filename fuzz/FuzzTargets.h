#pragma once
// The fuzz targets of the ordinary build by name, for the seed driver: each
// target's entry point is renamed after it (see CMakeLists.txt).

#include <cstddef>
#include <cstdint>

struct TFuzzTarget {
  const char* Name;
  int (*Run)(const uint8_t* data, size_t size);
};

extern const TFuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;
