#pragma once
// The image converter of the tests that read pictures without the graphics
// binding.

#include <string>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/Pictures.h"

namespace dzv::biff8test {

// Stands in for the graphics binding's image converter: converts through
// python3-pil as the binding converts through Qt, while it lives.
struct TPilConverter {
  TempFolder Folder;
  TPilConverter() {
    SetImageToPngConverter([this](const plat::TBytes& bytes, TXlsImgType target, TXlsImgType& written) {
      written = TXlsImgType::Unknown;
      if (target != TXlsImgType::Png) return plat::TBytes{};
      const fs::path in = Folder.File("in.bin"), out = Folder.File("out.png");
      plat::TMemoryStream(bytes).SaveToFile(in);
      std::string ignored;
      if (RunCommand(DVX_TEST_PYTHON " -c \"import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).save("
                     "sys.argv[2], 'PNG')\" " + Quote(in) + " " + Quote(out) + " 2>&1",
                     ignored) != 0)
        return plat::TBytes{};
      written = TXlsImgType::Png;
      return plat::ReadFileBytes(out);
    });
  }
  ~TPilConverter() { SetImageToPngConverter(nullptr); }
  TPilConverter(const TPilConverter&) = delete;
  TPilConverter& operator=(const TPilConverter&) = delete;
};

}  // namespace dzv::biff8test
