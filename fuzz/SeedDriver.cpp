// Runs the fuzz target named by the first argument once over each seed file
// named after it (a folder stands for the files below it), so the ordinary
// build keeps every target compiling and every seed passing without
// libFuzzer. A seed fails by crashing, as it would under the fuzzer; the
// driver itself only reports what it ran.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzTargets.h"
#include "engine/api/Engine.h"

namespace {

std::vector<std::filesystem::path> SeedFiles(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

const TFuzzTarget* FindTarget(const char* name) {
  for (size_t i = 0; i < kFuzzTargetCount; ++i)
    if (std::strcmp(kFuzzTargets[i].Name, name) == 0) return &kFuzzTargets[i];
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const TFuzzTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
  if (target == nullptr) {
    std::fprintf(stderr, "usage: fuzz_seeds <target> <seed file or folder>...; targets:");
    for (size_t i = 0; i < kFuzzTargetCount; ++i) std::fprintf(stderr, " %s", kFuzzTargets[i].Name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  // The targets run with the engine started, as the program runs them.
  const dzv::TEngineGuard engine;
  const auto files = SeedFiles(argc, argv);
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read seed %s\n", file.c_str());
      return 1;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stdout);
    target->Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu seeds ran clean\n", files.size());
  // An empty seed always runs too: every target must take zero bytes.
  target->Run(nullptr, 0);
  return files.empty() ? 1 : 0;
}
