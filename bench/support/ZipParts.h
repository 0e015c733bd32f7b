// Writes a zip package of text parts for the package benches.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/containers/Zip.h"
#include "platform/rtl/Stream.h"

namespace bench {

inline void WriteZipParts(const std::filesystem::path& p,
                          std::initializer_list<std::pair<const char16_t*, const std::string*>> parts) {
  plat::TFileStream file(p, plat::TFileMode::fmCreate);
  dzv::TZippyWriter zip;
  zip.Open(file);
  for (const auto& [name, text] : parts)
    zip.AddEntry(name).WriteBuffer(text->data(), static_cast<int64_t>(text->size()));
  zip.Close();
}

}  // namespace bench
