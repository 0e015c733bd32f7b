#pragma once
// What the sheet section tests share: a workbook stream read as its globals
// (records kept, the shared strings and the drawing group loaded) and one
// section per sheet substream, written back with the sheets' positions set
// from their planned sizes; sheets loaded from bare record streams; what
// xlrd reads of a file.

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

class SheetBook {
 public:
  SheetGlobals Globals;
  // Globals records in order; a null entry stands for the SST (its EXTSST
  // is written with it) or, the second time, the drawing group.
  std::vector<std::unique_ptr<TBaseRecord>> GlobalRecords;
  std::vector<std::unique_ptr<TSheet>> Sections;

  void Load(const plat::TBytes& file);
  // The whole container with the new "Workbook" stream; the stream alone
  // in Stream. Aborts the test when a section writes other than it planned.
  plat::TBytes Save(plat::TBytes* Stream = nullptr);
  TWorkSheet* Work(size_t i) { return dynamic_cast<TWorkSheet*>(Sections.at(i).get()); }

 private:
  plat::TBytes FSource;
  int32_t FSstAt = -1, FGroupAt = -1;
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
// A path in single quotes for the shell.
std::string Quoted(const fs::path& p);
// What xlrd reads of the file: xlrd_dump.py's facts and, per sheet, the
// zoom, split positions and outline levels.
std::string XlrdFacts(const fs::path& file);

}  // namespace legacyxls::kit
