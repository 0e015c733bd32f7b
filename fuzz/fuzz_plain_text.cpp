// A plain text file loaded into an editor: encodings, line ends and the
// web addresses turned into links.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FuzzInput.h"
#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("dvx_fuzz_plain_text_" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  richedit::TDvxRichEditorBase editor;
  try {
    editor.LoadFromTextFile(file);
    editor.PlainText();
  } catch (const plat::Exception&) {
  }
  std::filesystem::remove(file);
  return 0;
}
