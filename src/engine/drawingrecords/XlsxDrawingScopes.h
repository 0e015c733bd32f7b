#pragma once
// Settings of the package reader that a DrawingML routine changes for its
// duration and gives back on every exit: the main namespace, the file-format
// level of AlternateContent choices, the handler of skipped tags, and the
// current part of a part read between a push and a pop.

#include <functional>
#include <utility>

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/Hashing.h"
#include "platform/rtl/UString.h"

namespace dzv {

// The current tag's name, as GetTagName gives it, is name (switch codes
// compared first).
inline bool IsDrawingTag(TOpenXmlReader& reader, const char16_t* name) {
  const plat::UStringView tag = reader.GetTagName();
  return StrSwitchCode(tag) == StrSwitchCode(name) && tag == name;
}

class TXlsxMainNamespaceScope {
 public:
  TXlsxMainNamespaceScope(TOpenXmlReader& reader, plat::UStringView uri)
      : reader_(reader), saved_(reader.GetMainNamespace()) {
    reader_.SetMainNamespace(uri);
  }
  ~TXlsxMainNamespaceScope() { reader_.SetMainNamespace(saved_); }
  TXlsxMainNamespaceScope(const TXlsxMainNamespaceScope&) = delete;
  TXlsxMainNamespaceScope& operator=(const TXlsxMainNamespaceScope&) = delete;

 private:
  TOpenXmlReader& reader_;
  plat::UString saved_;
};

class TXlsxFileFormatScope {
 public:
  TXlsxFileFormatScope(TOpenXmlReader& reader, TSpreadsheetFormat level) : reader_(reader) {
    reader_.PushFileFormat(level);
  }
  ~TXlsxFileFormatScope() { reader_.PopFileFormat(); }
  TXlsxFileFormatScope(const TXlsxFileFormatScope&) = delete;
  TXlsxFileFormatScope& operator=(const TXlsxFileFormatScope&) = delete;

 private:
  TOpenXmlReader& reader_;
};

class TXlsxSkippedTagScope {
 public:
  TXlsxSkippedTagScope(TOpenXmlReader& reader, std::function<void(plat::UStringView)> handler)
      : reader_(reader), saved_(std::move(reader.OnSkippedTag)) {
    reader_.OnSkippedTag = std::move(handler);
  }
  ~TXlsxSkippedTagScope() { reader_.OnSkippedTag = std::move(saved_); }
  TXlsxSkippedTagScope(const TXlsxSkippedTagScope&) = delete;
  TXlsxSkippedTagScope& operator=(const TXlsxSkippedTagScope&) = delete;

 private:
  TOpenXmlReader& reader_;
  std::function<void(plat::UStringView)> saved_;
};

// Pops the part selected with a push when the scope ends.
class TXlsxPartScope {
 public:
  explicit TXlsxPartScope(TOpenXmlReader& reader) : reader_(reader) {}
  ~TXlsxPartScope() { reader_.PopPart(); }
  TXlsxPartScope(const TXlsxPartScope&) = delete;
  TXlsxPartScope& operator=(const TXlsxPartScope&) = delete;

 private:
  TOpenXmlReader& reader_;
};

}  // namespace dzv
