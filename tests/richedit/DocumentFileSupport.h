#pragma once
// What the tests of documents read from files share: a file's bytes as
// text, an RTF file as the editor's own stream, and how many elements of a
// kind a document holds.
#include <filesystem>
#include <string>

#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/RichEditorIO.h"

namespace richedit::test {

inline std::string ReadFileText(const std::filesystem::path& path) {
  plat::TBytes b = plat::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

// The document of an RTF file in the editor's own stream, as the documents
// tab streams what it read into the editor it shows.
inline void NativeStreamOfRtf(const std::string& rtfPath, plat::TMemoryStream& stream) {
  TDvxRichEditorBase scratch;
  TDvxRichEditorRTFIO io;
  io.SetRichEditor(&scratch);
  io.Load(rtfPath);
  scratch.SaveToStream(stream);
}

template <class T>
int CountElements(const TDvxRichEditorBase& ed) {
  int n = 0;
  for (const auto& e : ed.Elements())
    if (dynamic_cast<const T*>(e.get())) ++n;
  return n;
}

}  // namespace richedit::test
