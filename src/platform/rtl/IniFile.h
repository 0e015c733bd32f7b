#pragma once
// INI files: sections and keys matched case-insensitively, order preserved,
// values may hold '='. Changes are kept in memory until UpdateFile, which
// writes atomically (a temporary file beside the target, then a rename).

#include <filesystem>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {

class TMemIniFile {
 public:
  // Reads the file when it exists; a missing file is an empty INI file.
  explicit TMemIniFile(std::filesystem::path path);

  const std::filesystem::path& FileName() const { return path_; }

  UString ReadString(UStringView section, UStringView key, UStringView def) const;
  void WriteString(UStringView section, UStringView key, UStringView value);
  int32_t ReadInteger(UStringView section, UStringView key, int32_t def) const;
  void WriteInteger(UStringView section, UStringView key, int32_t value);
  // "1"/"0" as written; any other integer but 0 reads as true.
  bool ReadBool(UStringView section, UStringView key, bool def) const;
  void WriteBool(UStringView section, UStringView key, bool value);

  bool SectionExists(UStringView section) const;
  bool ValueExists(UStringView section, UStringView key) const;
  std::vector<UString> ReadSections() const;
  std::vector<UString> ReadSection(UStringView section) const;  // key names
  void EraseSection(UStringView section);
  void DeleteKey(UStringView section, UStringView key);

  // Parses INI text (UTF-8, with or without BOM), replacing the contents.
  void SetText(std::string_view utf8);
  std::string GetText() const;
  // mode: permission bits of the written file (0600 for secrets).
  void UpdateFile(unsigned mode = 0644) const;

 private:
  struct Entry {
    UString key;
    UString value;
  };
  struct Section {
    UString name;
    std::vector<Entry> entries;
  };
  const Section* Find(UStringView section) const;
  Section* Find(UStringView section);
  const Entry* FindEntry(UStringView section, UStringView key) const;

  std::filesystem::path path_;
  std::vector<Section> sections_;
};

}  // namespace plat
