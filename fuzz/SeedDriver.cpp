// Runs the fuzz target named by the first argument once over each seed file
// named after it (a folder stands for the files below it), so the ordinary
// build keeps every target compiling and every seed passing without
// libFuzzer. A seed fails by crashing, as it would under the fuzzer. The
// target fails as a whole when all its seeds (two or more) stop at the same
// error: the first engine or platform error each seed raises is noted, and
// one error common to every seed means the target's own set-up is refused
// before the reader it is for is reached (a package the reader never sees).

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "FuzzTargets.h"
#include "engine/api/Engine.h"
#include "platform/rtl/Exception.h"

namespace {

// The first plat::Exception raised while a seed runs, as "type: message";
// empty when none was.
struct TFirstError {
  std::mutex Lock;
  bool Recording = false;
  bool Raised = false;
  std::string Text;

  void Start() {
    const std::lock_guard<std::mutex> guard(Lock);
    Recording = true;
    Raised = false;
    Text.clear();
  }
  std::string Stop() {
    const std::lock_guard<std::mutex> guard(Lock);
    Recording = false;
    return Text;
  }
};

TFirstError& FirstError() {
  static TFirstError first;
  return first;
}

}  // namespace

#if defined(__GLIBCXX__)
// Every throw of the program's own code passes here (the C++ runtime's throw
// with the same signature): a plat::Exception is noted, then thrown on by the
// runtime's throw (or the sanitizer's, which wraps it).
// The compiler declares it with the type information as void*.
extern "C" [[noreturn]] void __cxa_throw(void* thrown, void* typeInfo, void (*destroy)(void*)) {
  const auto* type = static_cast<const std::type_info*>(typeInfo);
  TFirstError& first = FirstError();
  void* object = thrown;
  if (type != nullptr && type->__do_catch(&typeid(plat::Exception), &object, 1)) {
    const std::lock_guard<std::mutex> guard(first.Lock);
    if (first.Recording && !first.Raised) {
      first.Raised = true;
      first.Text = std::string(type->name()) + ": " + static_cast<const plat::Exception*>(object)->what();
    }
  }
  using TThrow = void (*)(void*, void*, void (*)(void*));
  static const TThrow next = reinterpret_cast<TThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
  next(thrown, typeInfo, destroy);
  __builtin_unreachable();
}
#endif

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
  std::vector<std::string> errors;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read seed %s\n", file.c_str());
      return 1;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stdout);
    FirstError().Start();
    target->Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    errors.push_back(FirstError().Stop());
  }
  std::printf("%zu seeds ran clean\n", files.size());
  if (errors.size() >= 2 && !errors.front().empty() &&
      std::all_of(errors.begin(), errors.end(), [&](const std::string& e) { return e == errors.front(); })) {
    std::fprintf(stderr, "every seed of %s stops at the same error, so none reaches its reader: %s\n", argv[1],
                 errors.front().c_str());
    return 1;
  }
  // An empty seed always runs too: every target must take zero bytes.
  target->Run(nullptr, 0);
  return files.empty() ? 1 : 0;
}
