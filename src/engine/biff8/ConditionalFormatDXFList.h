#pragma once
// The conditional formats of a sheet as blocks: each block is a set of cell
// ranges with an ordered array of stored rules. The list follows the
// sheet's row, column and range operations, merges the x14 extension rules
// of an xlsx sheet into the main ones, renumbers priorities before saving,
// and answers what conditional formatting does to a cell through a spatial
// index whose last quadrant keeps its rules sorted.
//
// Rows and columns are 0-based; sheets 1-based, as the workbook takes them.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/biff8/ConditionalFormatsImpl.h"
#include "engine/biff8/QuadTree.h"
#include "engine/biff8/RangeValuesList.h"
#include "platform/rtl/DateTime.h"

namespace dzv {

class IColorWorkbook;
class TDrawingConditionalFormat;
struct TConditionalFormat;
struct TDzvFormat;

// How the sheet inserts copied cells: 0 and 1 insert nothing, 2 and 4 shift
// rows down, 3 and 5 shift columns right.
using TDzvInsertMode = int32_t;
// 2 shifts cells without copying them.
using TRangeCopyMode = int32_t;
inline constexpr TRangeCopyMode kRangeCopyShiftOnly = 2;

using TCondFmtRuleArray = std::vector<std::unique_ptr<TConditionalFormatRuleDXF>>;

// One range of a block with the block's rules: an item of the spatial index.
struct TExcelRangeAndRules : TExcelRange {
  const TCondFmtRuleArray* Rules = nullptr;  // the block's, not owned
};

// One range and one of its rules, ordered by the rule's priority.
struct TRuleAndExcelRange : TExcelRange {
  TConditionalFormatRuleDXF* Rule = nullptr;  // not owned
  int32_t CompareTo(const TRuleAndExcelRange* other) const;
};

// What an evaluation needs besides the workbook.
struct TCondFmtContext {
  int32_t Sheet = 1;                   // 1-based, as the workbook takes it
  IColorWorkbook* Colors = nullptr;    // palette and theme; may be null
  const plat::TDateTime* Today = nullptr;  // the system date when null
};

class TConditionalFormatDXF {
 public:
  TCondFmtRuleArray Rules;
  bool Pivot = false;
  TRangeValuesList Ranges;
  TExcelRange Bounds;
  // Built by the statistics step for unique and duplicate rules.
  std::unique_ptr<TCondFmtCellSet> Duplicates;

  TConditionalFormatDXF(bool pivot, TRangeValuesList ranges, TCondFmtRuleArray rules);
  static std::unique_ptr<TConditionalFormatDXF> CreateWithBounds(bool pivot, const TExcelRange& bounds,
                                                                 TRangeValuesList ranges, TCondFmtRuleArray rules);
  ~TConditionalFormatDXF();

  void UpdateBounds();
  // Negative counts delete.
  void ArrangeInsertRange(const TXlsCellRange& insertedRange, int32_t rowCount, const TSheetInfo& sheetInfo,
                          int32_t colCount);
  // True when no range is left.
  bool DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo, int32_t colCount);
  void MoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& sheetInfo, int32_t newCol);
  void InsertAndCopyRange(const TXlsCellRange& sourceRange, int32_t destRow, const TSheetInfo& sheetInfo,
                          TDzvInsertMode insertMode, TRangeCopyMode copyMode, int32_t colCount, int32_t rowCount,
                          int32_t destCol);
  // Only the copies of the ranges meeting sourceRange (as it lies after the
  // insert) stay.
  void CopyRanges(const TXlsCellRange& sourceRange, int32_t destRow, int32_t colCount, int32_t rowCount,
                  int32_t destCol);
  // Rules cloned through the sheet info (which moves their extension ids to the clone).
  std::unique_ptr<TConditionalFormatDXF> Clone(const TSheetInfo& sheetInfo);

  // The workbook API's definition: 1-based ranges and model rules.
  void GetDefinition(IFormulaCellList* cells, ICondFmtGlobals& globals, TConditionalFormat& definition) const;
  // A definition that fails the API's check raises the conditional-format error.
  static std::unique_ptr<TConditionalFormatDXF> CreateFromDefinition(IFormulaWorkbook* workbook,
                                                                     ICondFmtGlobals& globals,
                                                                     const TConditionalFormat& definition);

  void MarkReferencedNames(TCoreDeletedRanges& deleted) const;
  bool NeedsRangeStatistics() const;
  bool Intersects(const TXlsCellRange& range) const { return Bounds.Intersects(range); }
  // Gathers only what the rules need and hands it to every rule.
  void PrepareStatistics(IFormulaWorkbook* workbook, int32_t sheet);
};

class TConditionalFormatDXFList {
 public:
  TConditionalFormatDXFList();
  ~TConditionalFormatDXFList();
  TConditionalFormatDXFList(const TConditionalFormatDXFList&) = delete;
  TConditionalFormatDXFList& operator=(const TConditionalFormatDXFList&) = delete;

  int32_t Add(std::unique_ptr<TConditionalFormatDXF> block);
  int32_t AddBlock(bool pivot, TCondFmtRuleArray rules, TRangeValuesList ranges);
  void Delete(int32_t index);
  void SetItem(int32_t index, std::unique_ptr<TConditionalFormatDXF> block);
  void Clear();
  int32_t GetCount() const { return static_cast<int32_t>(blocks_.size()); }
  // "Index out of bounds" outside the list.
  TConditionalFormatDXF& GetItem(int32_t index) const;

  // Another list's blocks cloned after these; the same list raises xls message 0.
  void CopyObjectsFrom(TConditionalFormatDXFList& source, const TSheetInfo& sheetInfo);

  void RegisterRuleIds(const TCondFmtRuleArray& rules);
  void FreeRuleIds() { ids_.reset(); }
  // Rules of an x14 block: those with a registered id give their extension
  // data to the registered rule; the others become a block of their own.
  void MergeExtensionRules(bool pivot, TCondFmtRuleArray rules, TRangeValuesList ranges);
  bool HasExtensionRules() const;
  bool BlockHasRuleInPart(int32_t index, bool extension) const;

  void InsertAndCopyRange(const TXlsCellRange& sourceRange, int32_t destRow, const TSheetInfo& sheetInfo,
                          TDzvInsertMode insertMode, TRangeCopyMode copyMode, int32_t colCount, int32_t rowCount,
                          int32_t destCol);
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo, int32_t colCount);
  void MoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& sheetInfo, int32_t newCol);
  // A plain block copy: the formats of source are copied to the block at
  // (destRow, destCol), replacing the formats that block had.
  void CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol, const TSheetInfo& sheetInfo);
  void MarkReferencedNames(TCoreDeletedRanges& deleted) const;
  void MarkValuesChanged() { valuesChanged_ = true; }
  void RenumberPriorities();
  void PrepareAllStatistics(IFormulaWorkbook* workbook, int32_t sheet);

  // format is empty when no rule changed the cell; drawing holds a data bar
  // or an icon set, or is null.
  void GetCellFormat(IFormulaWorkbook* workbook, ICondFmtGlobals& globals, std::optional<TDzvFormat>& format,
                     std::shared_ptr<TDrawingConditionalFormat>& drawing, int32_t col, int32_t row,
                     const TDzvFormat& baseFormat, const TCondFmtContext& context);

  // Whether the next evaluation rebuilds the index (for tests and benches).
  bool IsDirty() const { return dirty_; }

 private:
  static bool DestinationOutsideSource(const TXlsCellRange& sourceRange, int32_t destRow, int32_t destCol,
                                       TDzvInsertMode insertMode);
  void RebuildIndex(IFormulaWorkbook* workbook, int32_t sheet);
  void BuildQuadrantRules(const std::vector<TExcelRangeAndRules*>& candidates);
  void ApplyRules(IFormulaWorkbook* workbook, ICondFmtGlobals& globals, std::optional<TDzvFormat>& format,
                  std::shared_ptr<TDrawingConditionalFormat>& drawing, int32_t col, int32_t row,
                  const TDzvFormat& baseFormat, const TCondFmtContext& context);

  std::vector<std::unique_ptr<TConditionalFormatDXF>> blocks_;
  std::unique_ptr<std::unordered_map<plat::UString, TConditionalFormatRuleDXF*>> ids_;
  bool renumber_ = false;
  bool dirty_ = true;
  bool valuesChanged_ = true;
  TQuadTree<TExcelRangeAndRules> index_{true};
  std::optional<TExcelRange> cachedQuadrant_;
  std::unique_ptr<std::vector<TRuleAndExcelRange>> cachedRules_;
  std::vector<TExcelRangeAndRules*> found_;  // reused by lookups
  std::vector<TConditionalFormatRuleDXF*> matched_;
};

}  // namespace dzv
