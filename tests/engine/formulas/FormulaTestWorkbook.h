#pragma once
// A small in-memory workbook for formula tests: sheets of stored cells,
// hidden rows and columns, and a log of what it was told.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaModule.h"
#include "engine/formulas/FormulaWorkbook.h"

namespace dzvtest {

class TTestWorkbook : public dzv::IFormulaWorkbook {
 public:
  explicit TTestWorkbook(std::vector<plat::UString> sheetNames = {u"Sheet1", u"Sheet2"})
      : names_(std::move(sheetNames)) {}

  using Key = std::tuple<int32_t, int32_t, int32_t>;  // sheet, row, column (1-based)
  std::map<Key, dzv::TCellValue> Cells;
  std::set<std::pair<int32_t, int32_t>> HiddenRows, HiddenCols;  // (sheet, index)
  std::vector<std::pair<int32_t, plat::UString>> Unsupported;
  std::map<plat::UString, TTestWorkbook*> Linked;
  bool Dates1904 = false;
  // Extern sheet index -> file name, first and last sheet name.
  std::map<int32_t, std::tuple<plat::UString, plat::UString, plat::UString>> ExternSheets;
  int32_t CellReads = 0;

  void Set(int32_t sheet, int32_t row, int32_t col, dzv::TCellValue v) { Cells[{sheet, row, col}] = std::move(v); }

  int32_t GetSheetIndex(const plat::UString& name, bool) override {
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<int32_t>(i) + 1;
    return -1;
  }
  ISheetLookup* GetLinkedFile(const plat::UString& name) override {
    auto it = Linked.find(name);
    return it == Linked.end() ? nullptr : it->second;
  }
  plat::UString GetSheetName(int32_t index) override { return names_.at(static_cast<size_t>(index - 1)); }
  int32_t GetSheetCount() override { return static_cast<int32_t>(names_.size()); }
  bool GetDates1904() override { return Dates1904; }
  void GetExternSheetInfo(int32_t externSheet, bool& isExternal, plat::UString& fileName, plat::UString& first,
                          plat::UString& last) override {
    const auto& e = ExternSheets.at(externSheet);
    fileName = std::get<0>(e);
    first = std::get<1>(e);
    last = std::get<2>(e);
    isExternal = !fileName.empty();
  }
  dzv::TCellValue GetCellValueForCalc(int32_t sheet, int32_t row, int32_t col, dzv::TCalcFlags, dzv::TCalcState&,
                                      int32_t) override {
    ++CellReads;
    auto it = Cells.find({sheet, row, col});
    return it == Cells.end() ? dzv::TCellValue() : it->second;
  }
  void AddUnsupportedFormula(int32_t kind, const plat::UString& text) override { Unsupported.emplace_back(kind, text); }
  int32_t GetRowCountOnSheet(int32_t sheet) override {
    int32_t n = 0;
    for (const auto& [k, v] : Cells)
      if (std::get<0>(k) == sheet) n = std::max(n, std::get<1>(k));
    return n;
  }
  int32_t GetRowHeight(int32_t sheet, int32_t row, bool hiddenAsZero) override {
    return hiddenAsZero && HiddenRows.count({sheet, row}) ? 0 : 255;
  }
  int32_t GetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) override {
    return hiddenAsZero && HiddenCols.count({sheet, col}) ? 0 : 2048;
  }
  int32_t GetColFromIndex(int32_t sheet, int32_t row, int32_t index) override {
    const std::vector<int32_t> cols = RowCols(sheet, row);
    return index >= 1 && index <= static_cast<int32_t>(cols.size()) ? cols[static_cast<size_t>(index - 1)] : 0;
  }
  int32_t GetColIndexInRow(int32_t sheet, int32_t row, int32_t col) override {
    const std::vector<int32_t> cols = RowCols(sheet, row);
    if (cols.empty()) return 0;
    return static_cast<int32_t>(std::lower_bound(cols.begin(), cols.end(), col) - cols.begin()) + 1;
  }

 private:
  std::vector<int32_t> RowCols(int32_t sheet, int32_t row) const {
    std::vector<int32_t> cols;
    for (auto it = Cells.lower_bound({sheet, row, 0}); it != Cells.end() && std::get<0>(it->first) == sheet &&
                                                        std::get<1>(it->first) == row;
         ++it)
      cols.push_back(std::get<2>(it->first));
    return cols;
  }
  std::vector<plat::UString> names_;
};

}  // namespace dzvtest
