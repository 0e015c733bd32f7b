/*
 * TestBook is a formula resolver over a TReferences table. Its constructor seeds the table with a
 * local SUPBOOK sized to its sheet list. Sheet and name lookups go through Refs with FGlobals,
 * which reads the Sheets and Names vectors back. ARRAY and TABLE bodies are looked up by (row,
 * column) and raise when absent. The hex helpers and Decode let tests write token bytes as text
 * and read the formula text back.
 */
#include "FormulaTestKit.h"

#include <cstdio>
#include <sstream>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/XlsMessages.h"

namespace legacyxls::kit {

// Sheets is filled by its member initializer before this body runs, so the SUPBOOK is created with
// the 7 default sheets.
TestBook::TestBook() { Refs.AddSupBook(TSupBookRecord::CreateEmpty(static_cast<int32_t>(Sheets.size()))); }

int32_t TestBook::AddAddIn(const std::string& Name) {
  Refs.AddSupBook(std::make_unique<TSupBookRecord>(TSupBookRecord::kId, plat::TBytes{1, 0, 0x01, 0x3A}));
  // The EXTERNNAME body is six zero bytes, a one-byte name length and a zero byte, followed by the
  // name's bytes.
  plat::TBytes name{0, 0, 0, 0, 0, 0, static_cast<uint8_t>(Name.size()), 0};
  name.insert(name.end(), Name.begin(), Name.end());
  Refs.AddExternName(std::make_unique<TExternNameRecord>(0x0223, name));
  // The add-in SUPBOOK is the one just added, i.e. the last in the list.
  const uint8_t book = static_cast<uint8_t>(Refs.SupBooks().Count() - 1);
  // The new EXTERNSHEET's index is the count before it is added; the first entry ever added gets
  // 0.
  const int32_t index = Refs.ExternRefs().Count();
  // Both sheet words are 0xFFFE, and the entry refers to the add-in book.
  Refs.AddExternRef(TExternSheetRecord(TExternSheetRecord::kId, plat::TBytes{1, 0, book, 0, 0xFE, 0xFF, 0xFE, 0xFF}));
  return index;
}

std::span<const uint8_t> TestBook::ArrayFormula(int32_t Row, int32_t Col) const {
  const auto it = Arrays.find({Row, Col});
  // A missing cell raises ErrShrFmlaNotFound. The returned span views the map's stored bytes, so
  // it is valid only while that entry stays unchanged.
  if (it == Arrays.end()) RaiseXls(msg::ErrShrFmlaNotFound);
  return it->second;
}

std::span<const uint8_t> TestBook::TableFormula(int32_t Row, int32_t Col) const {
  const auto it = Tables.find({Row, Col});
  if (it == Tables.end()) RaiseXls(msg::ErrShrFmlaNotFound);
  return it->second;
}

plat::UString TestBook::GetSheetName(int32_t ExternSheet) const {
  // The EXTERNSHEET index is narrowed to 16 bits before the lookup.
  return Refs.GetSheetName(static_cast<uint16_t>(ExternSheet), FGlobals);
}

plat::UString TestBook::GetName(int32_t ExternSheet, int32_t NameId) const {
  return Refs.GetName(ExternSheet, NameId, FGlobals);
}

bool TestBook::FindSheet(plat::UStringView SheetName, int32_t& SheetIndex) const {
  // Matching compares upper-cased names, so "data" finds "Data" at index 1. A miss sets SheetIndex
  // to -1.
  const plat::UString upper = WideUpperCaseStr(SheetName);
  for (size_t i = 0; i < Sheets.size(); ++i)
    if (WideUpperCaseStr(Sheets[i]) == upper) {
      SheetIndex = static_cast<int32_t>(i);
      return true;
    }
  SheetIndex = -1;
  return false;
}

int32_t TestBook::AddExternSheet(int32_t FirstSheet, int32_t LastSheet) {
  return Refs.AddSheet(static_cast<int32_t>(Sheets.size()), FirstSheet, LastSheet);
}

// Splits on whitespace and parses each token as base 16; a token that is not hex makes stoul
// throw.
plat::TBytes Hex(const std::string& hex) {
  plat::TBytes r;
  std::istringstream in(hex);
  std::string b;
  while (in >> b) r.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
  return r;
}

// Upper-case and space-separated, e.g. {0x1E, 0x01} gives "1E 01".
std::string ToHex(std::span<const uint8_t> bytes) {
  std::string r;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!r.empty()) r += ' ';
    r += buf;
  }
  return r;
}

plat::TBytes WithLength(const plat::TBytes& tokens, const plat::TBytes& extra) {
  // The little-endian length counts the tokens only. 3 tokens with 2 extra bytes give 03 00, then
  // 3 + 2 bytes.
  plat::TBytes r{static_cast<uint8_t>(tokens.size()), static_cast<uint8_t>(tokens.size() >> 8)};
  r.insert(r.end(), tokens.begin(), tokens.end());
  r.insert(r.end(), extra.begin(), extra.end());
  return r;
}

std::string Decode(const plat::TBytes& tokens, const TFormulaResolver* cells, const plat::TBytes& extra) {
  // Offset 2 skips the length prefix that WithLength wrote.
  return plat::ToUtf8(RPNToString(WithLength(tokens, extra), 2, cells));
}

}  // namespace legacyxls::kit
