// The older engine's formula codec. Input: a mode byte, then either token
// bytes (bit 0 clear: a 16-bit length, the tokens and their extra data) or
// a formula text as UTF-8 (bit 0 set). Tokens are read as text, walked by
// every fix-up (rows and columns inserted and deleted, a copy, a sheet copy,
// a shared formula) and read again; a text is parsed, and what parses must
// read back. Failures are the codec's exceptions; nothing else may escape.

#include <cstdlib>
#include <exception>
#include <functional>

#include "FuzzInput.h"
#include "legacyxls/XlsFormulaParser.h"
#include "legacyxls/XlsFormulaText.h"
#include "legacyxls/XlsReferences.h"
#include "legacyxls/XlsTokenFixups.h"

namespace {

// Three sheets and two defined names.
class FuzzGlobals final : public legacyxls::TReferenceGlobals {
 public:
  plat::UString GetSheetName(int32_t SheetIndex) const override {
    static const char16_t* const kSheets[] = {u"SHEET1", u"DATA", u"MY SHEET"};
    return kSheets[SheetIndex];
  }
  int32_t NameCount() const override { return 2; }
  plat::UString NameText(int32_t NameIndex) const override { return NameIndex == 0 ? u"Total" : u"Rate"; }
};

class FuzzFormulaBook final : public legacyxls::TFormulaResolver {
 public:
  FuzzFormulaBook() {
    Refs.AddSupBook(legacyxls::TSupBookRecord::CreateEmpty(3));
    Refs.AddSheet(3, 0, 0);
    Refs.AddSheet(3, 1, 2);
    // An ARRAY body (B1*C1) and a two-input TABLE body.
    Array = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 0, 0x24, 0, 0, 1, 0xC0, 0x24, 0, 0, 2, 0xC0, 0x05};
    Table = {4, 0, 6, 0, 2, 3, 8, 0, 0, 0, 1, 0, 1, 0, 0, 0};
  }
  legacyxls::TReferences Refs;
  plat::TBytes Array, Table;

  std::span<const uint8_t> ArrayFormula(int32_t, int32_t) const override { return Array; }
  std::span<const uint8_t> TableFormula(int32_t, int32_t) const override { return Table; }
  plat::UString GetSheetName(int32_t ExternSheet) const override {
    return Refs.GetSheetName(static_cast<uint16_t>(ExternSheet), Globals);
  }
  plat::UString GetName(int32_t ExternSheet, int32_t NameId) const override {
    return Refs.GetName(ExternSheet, NameId, Globals);
  }
  bool FindSheet(plat::UStringView SheetName, int32_t& SheetIndex) const override {
    for (int32_t i = 0; i < 3; ++i)
      if (SheetName == Globals.GetSheetName(i)) {
        SheetIndex = i;
        return true;
      }
    return false;
  }
  int32_t AddExternSheet(int32_t FirstSheet, int32_t LastSheet) override {
    return Refs.AddSheet(3, FirstSheet, LastSheet);
  }
  FuzzGlobals Globals;
};

class FuzzNames final : public legacyxls::TFormulaNames {
 public:
  int32_t Count() const override { return 3; }
  int32_t NameSheet(int32_t Index) const override { return Index - 1; }
  plat::UString NameText(int32_t) const override { return u"Rate"; }
};

void ReadTokens(const plat::TBytes& buf, const FuzzFormulaBook& book) {
  try {
    legacyxls::RPNToString(buf, 2, &book);
  } catch (const std::exception&) {
  }
}

// Every fix-up over a copy of the tokens, each followed by a reading.
void FixAll(const plat::TBytes& buf, FuzzFormulaBook& book) {
  const size_t end = 2 + static_cast<size_t>(buf[0] | (buf[1] << 8));
  if (end > buf.size()) return;
  FuzzNames names;
  legacyxls::TSheetInfo info;
  info.GetSheet = [&](uint16_t ref) { return book.Refs.GetSheet(ref); };
  info.SetSheet = [&](uint16_t sheet) { return book.Refs.SetSheet(sheet); };
  info.Names = &names;
  legacyxls::TSheetInfo copyInfo;
  copyInfo.InsSheet = copyInfo.FormulaSheet = -1;
  legacyxls::TSheetInfo sheetCopy = info;
  sheetCopy.InsSheet = 2;
  const std::function<void(plat::TBytes&)> fixes[] = {
      [&](plat::TBytes& t) { legacyxls::FixTokensInsert(t, 2, end, true, info, 3, 2, 1, 1, 0, 0); },
      [&](plat::TBytes& t) { legacyxls::FixTokensInsert(t, 2, end, true, info, 2, -3, 1, -2, 0, 0); },
      [&](plat::TBytes& t) { legacyxls::FixTokensInsert(t, 2, end, true, copyInfo, 0, 0, 0, 0, -3, 2); },
      [&](plat::TBytes& t) { legacyxls::FixTokensInsert(t, 2, end, false, copyInfo, 0, 0, 0, 0, 70000, -300); },
      [&](plat::TBytes& t) { legacyxls::FixTokensSheetCopy(t, 2, end, sheetCopy); },
      [&](plat::TBytes& t) { legacyxls::FixTokensShared(t, 2, end, 7, 9); },
  };
  for (const auto& fix : fixes) {
    plat::TBytes t = buf;
    try {
      fix(t);
    } catch (const std::exception&) {
    }
    ReadTokens(t, book);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Take<uint8_t>();
  FuzzFormulaBook book;
  if ((mode & 1) == 0) {
    plat::TBytes buf = input.RestBytes();
    if (buf.size() < 2) return 0;
    ReadTokens(buf, book);
    FixAll(buf, book);
    return 0;
  }
  const plat::UString text = input.RestUtf8();
  legacyxls::TParseString parser(text, &book, (mode >> 1) % 3);
  try {
    parser.Parse();
  } catch (const std::exception&) {
    return 0;
  }
  plat::TBytes buf(static_cast<size_t>(parser.TotalSize()));
  parser.CopyToPtr(buf, 0);
  try {
    legacyxls::RPNToString(buf, 2, &book);
  } catch (...) {
    std::abort();  // the parser accepted only what reads back
  }
  FixAll(buf, book);
  return 0;
}
