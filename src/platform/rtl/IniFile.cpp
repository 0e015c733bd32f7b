/*
 * Keeps an INI file in memory as an ordered list of sections, each an ordered list of key/value
 * entries. The constructor loads the file through SetText. The Read and Write methods look up
 * sections and keys case-insensitively through Find and FindEntry. UpdateFile turns everything
 * back into text with GetText and replaces the file on disk. Nothing reaches the disk between
 * construction and UpdateFile, so edits are lost unless it is called.
 */
#include "platform/rtl/IniFile.h"

#include <algorithm>
#include <system_error>

#include "platform/rtl/Stream.h"

namespace plat {

TMemIniFile::TMemIniFile(std::filesystem::path path) : path_(std::move(path)) {
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable path from throwing here, so the object
  // starts empty; a failure while reading an existing regular file still throws from
  // ReadFileBytes.
  if (std::filesystem::is_regular_file(path_, ec)) {
    TBytes bytes = ReadFileBytes(path_);
    SetText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}

const TMemIniFile::Section* TMemIniFile::Find(UStringView section) const {
  for (const Section& s : sections_)
    if (SameText(s.name, section)) return &s;
  return nullptr;
}

TMemIniFile::Section* TMemIniFile::Find(UStringView section) {
  // Shares the lookup with the const overload; casting the constness away is sound because this
  // overload only runs on a non-const object.
  return const_cast<Section*>(static_cast<const TMemIniFile*>(this)->Find(section));
}

const TMemIniFile::Entry* TMemIniFile::FindEntry(UStringView section, UStringView key) const {
  const Section* s = Find(section);
  if (!s) return nullptr;
  for (const Entry& e : s->entries)
    if (SameText(e.key, key)) return &e;
  return nullptr;
}

UString TMemIniFile::ReadString(UStringView section, UStringView key, UStringView def) const {
  const Entry* e = FindEntry(section, key);
  return e ? e->value : UString(def);
}

void TMemIniFile::WriteString(UStringView section, UStringView key, UStringView value) {
  Section* s = Find(section);
  if (!s) {
    // An unknown section is appended, so new sections come after all loaded ones and GetText
    // writes them last.
    sections_.push_back(Section{UString(section), {}});
    s = &sections_.back();
  }
  for (Entry& e : s->entries) {
    if (SameText(e.key, key)) {
      e.value = UString(value);
      return;
    }
  }
  s->entries.push_back(Entry{UString(key), UString(value)});
}

int32_t TMemIniFile::ReadInteger(UStringView section, UStringView key, int32_t def) const {
  const Entry* e = FindEntry(section, key);
  // Text that is not an integer, or that lies outside the Int32 range, yields def; "$1F" and
  // "0x1F" both parse as hexadecimal 31.
  return e ? StrToIntDef(e->value, def) : def;
}

void TMemIniFile::WriteInteger(UStringView section, UStringView key, int32_t value) {
  WriteString(section, key, IntToStr(value));
}

bool TMemIniFile::ReadBool(UStringView section, UStringView key, bool def) const {
  // The default goes through ReadInteger as 1 or 0, so a missing key and an unparsable value both
  // give def, while "2" or "-1" read as true.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(UStringView section, UStringView key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

bool TMemIniFile::SectionExists(UStringView section) const { return Find(section) != nullptr; }

bool TMemIniFile::ValueExists(UStringView section, UStringView key) const { return FindEntry(section, key) != nullptr; }

std::vector<UString> TMemIniFile::ReadSections() const {
  std::vector<UString> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<UString> TMemIniFile::ReadSection(UStringView section) const {
  std::vector<UString> keys;
  if (const Section* s = Find(section))
    for (const Entry& e : s->entries) keys.push_back(e.key);
  return keys;
}

void TMemIniFile::EraseSection(UStringView section) {
  // Removes every section of that name; after SetText there is at most one, since repeated headers
  // are merged.
  std::erase_if(sections_, [&](const Section& s) { return SameText(s.name, section); });
}

void TMemIniFile::DeleteKey(UStringView section, UStringView key) {
  if (Section* s = Find(section)) std::erase_if(s->entries, [&](const Entry& e) { return SameText(e.key, key); });
}

void TMemIniFile::SetText(std::string_view utf8) {
  sections_.clear();
  // Drops a leading UTF-8 byte order mark so that it does not become part of the first line.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  UString text = FromUtf8(utf8);
  Section* current = nullptr;
  for (const UString& raw : SplitString(text, u'\n')) {
    // Trimming removes every code unit up to space, which includes the '\r' of CRLF line ends.
    UString line = Trim(raw);
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line.front() == u'[' && line.back() == u']') {
      // Spaces inside the brackets are ignored, so "[ Main ]" names section "Main"; a repeated
      // header reopens the existing section instead of adding a second one.
      UString name = Trim(UStringView(line).substr(1, line.size() - 2));
      current = Find(name);
      if (!current) {
        sections_.push_back(Section{name, {}});
        current = &sections_.back();
      }
      continue;
    }
    // Key lines that come before any section header are dropped.
    if (!current) continue;
    // Only the first '=' splits, so "path=a=b" gives key "path" and value "a=b"; a line without
    // '=' is ignored.
    size_t eq = line.find(u'=');
    if (eq == UString::npos) continue;
    UString key = TrimRight(UStringView(line).substr(0, eq));
    UString value = TrimLeft(UStringView(line).substr(eq + 1));
    bool found = false;
    // A repeated key overwrites the earlier value but keeps the earlier position, so the last
    // occurrence wins.
    for (Entry& e : current->entries) {
      if (SameText(e.key, key)) {
        e.value = value;
        found = true;
        break;
      }
    }
    if (!found) current->entries.push_back(Entry{key, value});
  }
}

// Comments and blank lines read by SetText are not kept; the output has no byte order mark and
// ends every section with an empty line.
std::string TMemIniFile::GetText() const {
  std::string out;
  for (const Section& s : sections_) {
    out += "[" + ToUtf8(s.name) + "]\n";
    for (const Entry& e : s.entries) out += ToUtf8(e.key) + "=" + ToUtf8(e.value) + "\n";
    out += "\n";
  }
  return out;
}

void TMemIniFile::UpdateFile(unsigned mode) const {
  std::string text = GetText();
  WriteFileAtomically(path_, text.data(), text.size(), mode);
}

}  // namespace plat
