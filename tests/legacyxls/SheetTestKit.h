#pragma once
// What the sheet section tests share: a workbook opened and saved through
// the file object, its sections at hand; sheets loaded from bare record
// streams; what xlrd reads of a file.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FormulaTestKit.h"
#include "Ole2TestKit.h"
#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/XlsChart.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsSheet.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsWorkbook.h"

namespace legacyxls::kit {

class SheetGlobals : public CellGlobalsOf<TSheetGlobals> {
 public:
  SheetGlobals() : CellGlobalsOf<TSheetGlobals>({u"Sheet1", u"Sheet2", u"Sheet3"}) {}
  TDrawingGroup Group;
  TDrawingGroup* DrawingGroup() override { return &Group; }
  // Names added, kept as given.
  std::vector<TXlsNamedRange> Names;
  void AddName(const TXlsNamedRange& aName, TCellList*) override { Names.push_back(aName); }
  // A filter name's bounds set by the test.
  std::map<int32_t, TXlsCellRange> FilterRanges;
  bool FilterNameRange(int32_t aSheet, TXlsCellRange& aRange) const override {
    auto it = FilterRanges.find(aSheet);
    if (it == FilterRanges.end()) return false;
    aRange = it->second;
    return true;
  }
};

// A workbook opened through the file object, with its sections at hand.
class SheetBook {
 public:
  TLegacyXlsFile File{nullptr};
  // Sheets made by a test that must go before the workbook.
  std::vector<std::unique_ptr<TSheet>> Kept;

  void Load(const plat::TBytes& file);
  // The whole container the file object writes; the "Workbook" stream alone
  // in Stream. Fails the test unless every sheet position points at its BOF
  // and the last sheet ends where the stream does.
  plat::TBytes Save(plat::TBytes* Stream = nullptr);
  TWorkbook& Book() { return File.GetTWorkbook(); }
  TWorkbookGlobals& Globals() { return Book().Globals(); }
  size_t SectionCount() { return static_cast<size_t>(Book().Sheets().Count()); }
  TSheet* Section(size_t i) { return Book().Sheets().Items(static_cast<int32_t>(i)); }
  TWorkSheet* Work(size_t i) { return dynamic_cast<TWorkSheet*>(Section(i)); }
};

// A section read from a bare stream of records that starts with its BOF, of
// the class its BOF type names; a worksheet.
std::unique_ptr<TSheet> LoadSection(const plat::TBytes& stream, TSheetGlobals* globals);
std::unique_ptr<TWorkSheet> LoadSheet(const plat::TBytes& stream, TSheetGlobals* globals);
// The ids of the records of one substream of a stream: from the n-th BOF
// (0 the globals') to its EOF.
std::vector<uint16_t> SubstreamIds(const plat::TBytes& stream, int n);
// The built-in empty workbook's bytes.
plat::TBytes EmptyWorkbookBytes();
// What xlrd reads of the file: xlrd_dump.py's facts and, per sheet, the
// zoom, split positions and outline levels.
std::string XlrdFacts(const fs::path& file);

}  // namespace legacyxls::kit
