#pragma once
// What the formula codec tests share: a resolver over the reference table
// of a small workbook (sheets, defined names, ARRAY and TABLE bodies by
// cell), token bytes written as hex, and texts in UTF-8.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "legacyxls/XlsCellList.h"
#include "legacyxls/XlsFormulaText.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsReferences.h"

namespace legacyxls::kit {

class TestBook : public TFormulaResolver {
 public:
  TestBook();
  std::vector<plat::UString> Sheets{u"Sheet1", u"Data", u"O'Brien", u"Jan", u"Feb", u"Mar", u"My Sheet"};
  std::vector<plat::UString> Names{u"Total", u"Rate"};
  std::map<std::pair<int32_t, int32_t>, plat::TBytes> Arrays;
  std::map<std::pair<int32_t, int32_t>, plat::TBytes> Tables;
  TReferences Refs;
  // An add-in SUPBOOK with the function Name as its one EXTERNNAME; answers
  // its EXTERNSHEET index (call once, before other external sheets).
  int32_t AddAddIn(const std::string& Name);

  std::span<const uint8_t> ArrayFormula(int32_t Row, int32_t Col) const override;
  std::span<const uint8_t> TableFormula(int32_t Row, int32_t Col) const override;
  plat::UString GetSheetName(int32_t ExternSheet) const override;
  plat::UString GetName(int32_t ExternSheet, int32_t NameId) const override;
  bool FindSheet(plat::UStringView SheetName, int32_t& SheetIndex) const override;
  int32_t AddExternSheet(int32_t FirstSheet, int32_t LastSheet) override;

 private:
  // The reference table reads the sheets and names above through it.
  class Globals : public TReferenceGlobals {
   public:
    explicit Globals(const TestBook& b) : B(b) {}
    plat::UString GetSheetName(int32_t i) const override { return B.Sheets.at(static_cast<size_t>(i)); }
    int32_t NameCount() const override { return static_cast<int32_t>(B.Names.size()); }
    plat::UString NameText(int32_t i) const override { return B.Names.at(static_cast<size_t>(i)); }
    const TestBook& B;
  };
  Globals FGlobals{*this};
};

// The workbook globals a sheet's cells read: its sheet names, a shared
// string table and a reference table with the local SUPBOOK. Base is the
// globals interface (the sheets' adds the drawing group and names).
template <class Base = TCellListGlobals>
class CellGlobalsOf : public Base {
 public:
  explicit CellGlobalsOf(std::vector<plat::UString> aSheets = {u"Sheet1", u"Data", u"Jan"})
      : Sheets(std::move(aSheets)) {
    Refs.AddSupBook(TSupBookRecord::CreateEmpty(static_cast<int32_t>(Sheets.size())));
  }
  std::vector<plat::UString> Sheets;
  TSST Sst;
  TReferences Refs;
  plat::UString GetSheetName(int32_t i) const override { return Sheets.at(static_cast<size_t>(i)); }
  int32_t NameCount() const override { return 0; }
  plat::UString NameText(int32_t) const override { return {}; }
  int32_t SheetCount() const override { return static_cast<int32_t>(Sheets.size()); }
  TSST& SST() override { return Sst; }
  TReferences& References() override { return Refs; }
  const TReferences& References() const override { return Refs; }
};
using CellGlobals = CellGlobalsOf<>;

// "1E 01 00" to bytes; "" to none.
plat::TBytes Hex(const std::string& hex);
std::string ToHex(std::span<const uint8_t> bytes);
// The tokens with their 16-bit length in front, as RPNToString reads them
// at offset 2.
plat::TBytes WithLength(const plat::TBytes& tokens, const plat::TBytes& extra = {});
// The text of tokens (and extra data) in UTF-8.
std::string Decode(const plat::TBytes& tokens, const TFormulaResolver* cells, const plat::TBytes& extra = {});

}  // namespace legacyxls::kit
