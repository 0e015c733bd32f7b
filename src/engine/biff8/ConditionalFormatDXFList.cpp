/*
 * Keeps a sheet's conditional-format blocks, each a list of ranges with its rules, and works out
 * the conditional look of a cell. Editing calls change ranges and rule formulas and set dirty_;
 * adding blocks also sets renumber_ so priorities are later made strictly increasing.
 * GetCellFormat is the reading path: when dirty it renumbers, rebuilds the range index and each
 * block's statistics, and when only values changed it recomputes the statistics. It then caches
 * the rules of the index quadrant holding the cell, sorted by priority, and ApplyRules evaluates
 * them. ids_ maps extension ids to rules so extension rules can merge into rules already loaded.
 */
#include "engine/biff8/ConditionalFormatDXFList.h"

#include <algorithm>
#include <cmath>

#include "engine/biff8/CondFmtEvaluation.h"
#include "engine/core/ConditionalFormats.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Kinds whose result depends on all values of the block; copying cells out of such a block gives
// the copies a block of their own, so they are ranked apart.
bool IsStatisticsKind(TConditionType kind) {
  switch (kind) {
    case TConditionType::ColorScale:
    case TConditionType::DataBar:
    case TConditionType::IconSet:
    case TConditionType::TopN:
    case TConditionType::UniqueValues:
    case TConditionType::DuplicateValues:
    case TConditionType::AboveAverage:
      return true;
    default:
      return false;
  }
}

// Only color scales, data bars and icon sets have thresholds; null for other kinds or a missing
// part, which sends NeedsOf to its kind switch.
const TConditionalFormatValueListDXF* ThresholdsOf(const TConditionalFormatRuleDXF& rule) {
  switch (rule.Kind) {
    case TConditionType::ColorScale:
      return rule.ColorScale ? rule.ColorScale->ValuesAndColors->Values.get() : nullptr;
    case TConditionType::DataBar:
      return rule.DataBar ? rule.DataBar->Values.get() : nullptr;
    case TConditionType::IconSet:
      return rule.IconSet ? rule.IconSet->Values.get() : nullptr;
    default:
      return nullptr;
  }
}

// What the rules of a block need of its values.
struct TStatisticsNeeds {
  // MinMax asks for minimum, maximum, sum and count; Sorted for the full sorted value list;
  // Duplicates for the duplicates set; StdDev for the population standard deviation.
  bool MinMax = false;
  bool Sorted = false;
  bool Duplicates = false;
  bool StdDev = false;
};

// A rule with thresholds is judged only by its threshold types, never by its kind. For example, a
// color scale with Min and Percentile thresholds sets MinMax and Sorted.
TStatisticsNeeds NeedsOf(const TCondFmtRuleArray& rules) {
  TStatisticsNeeds n;
  for (const auto& rule : rules) {
    if (n.Sorted && n.Duplicates) break;
    if (const TConditionalFormatValueListDXF* values = ThresholdsOf(*rule)) {
      for (int32_t i = 0; i < values->Count(); ++i) {
        switch (values->Items(i).ValueType) {
          case TCfvoType::Percent:
          case TCfvoType::Max:
          case TCfvoType::Min:
          case TCfvoType::AutoMin:
          case TCfvoType::AutoMax:
            n.MinMax = true;
            break;
          case TCfvoType::Percentile:
            n.Sorted = true;
            break;
          default:
            break;
        }
      }
      continue;
    }
    switch (rule->Kind) {
      case TConditionType::TopN:
        n.MinMax = n.Sorted = true;
        break;
      case TConditionType::UniqueValues:
      case TConditionType::DuplicateValues:
        n.Duplicates = true;
        break;
      case TConditionType::AboveAverage:
        n.MinMax = true;
        // A nonzero StdDev means the rule compares against a number of standard deviations, so
        // that value is needed too.
        if (rule->StdDev != 0) n.StdDev = true;
        break;
      default:
        break;
    }
  }
  return n;
}

// Raised by GetItem for an index outside 0 to GetCount() - 1.
void RaiseIndex() { throw plat::ERangeError("Index out of bounds"); }

}  // namespace

// Range and rule pairs.

int32_t TRuleAndExcelRange::CompareTo(const TRuleAndExcelRange* other) const {
  // When either side has no rule the result is -1, so such entries sort first; otherwise the lower
  // priority number comes first.
  if (!other || !other->Rule || !Rule) return -1;
  return Rule->Priority < other->Rule->Priority ? -1 : Rule->Priority > other->Rule->Priority ? 1 : 0;
}

// Blocks.

TConditionalFormatDXF::TConditionalFormatDXF(bool pivot, TRangeValuesList ranges, TCondFmtRuleArray rules)
    : Rules(std::move(rules)), Pivot(pivot), Ranges(std::move(ranges)) {
  UpdateBounds();
}

// Keeps the given bounds instead of those derived from the ranges; Clone uses it to carry Bounds
// over unchanged.
std::unique_ptr<TConditionalFormatDXF> TConditionalFormatDXF::CreateWithBounds(bool pivot, const TExcelRange& bounds,
                                                                               TRangeValuesList ranges,
                                                                               TCondFmtRuleArray rules) {
  auto block = std::make_unique<TConditionalFormatDXF>(pivot, std::move(ranges), std::move(rules));
  block->Bounds = bounds;
  return block;
}

TConditionalFormatDXF::~TConditionalFormatDXF() {
  // Rules go from the last to the first.
  while (!Rules.empty()) Rules.pop_back();
}

// An empty list leaves a default range. For example, rows 2-3 col 1 and row 0 cols 4-5 give rows
// 0-3, cols 1-5.
void TConditionalFormatDXF::UpdateBounds() {
  if (Ranges.Count() == 0) {
    Bounds = TExcelRange();
    return;
  }
  Bounds = Ranges.Items(0);
  for (const TExcelRange& r : Ranges.Ranges()) {
    Bounds.FirstRow = std::min(Bounds.FirstRow, r.FirstRow);
    Bounds.FirstCol = std::min(Bounds.FirstCol, r.FirstCol);
    Bounds.LastRow = std::max(Bounds.LastRow, r.LastRow);
    Bounds.LastCol = std::max(Bounds.LastCol, r.LastCol);
  }
}

void TConditionalFormatDXF::ArrangeInsertRange(const TXlsCellRange& insertedRange, int32_t rowCount,
                                               const TSheetInfo& sheetInfo, int32_t colCount) {
  Ranges.ArrangeInsertRange(insertedRange, rowCount, sheetInfo, colCount);
  // Rule formulas are shifted with the same counts as the ranges, and the bounds are recomputed
  // after both.
  for (auto& rule : Rules) rule->ArrangeInsertRange(insertedRange, rowCount, colCount, 0, 0, false, sheetInfo);
  UpdateBounds();
}

bool TConditionalFormatDXF::DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo,
                                        int32_t colCount) {
  // A deletion is an insert with negative counts; true when no range survives, and the list then
  // drops the block.
  ArrangeInsertRange(range, -rowCount, sheetInfo, -colCount);
  return Ranges.Count() == 0;
}

void TConditionalFormatDXF::MoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& sheetInfo,
                                      int32_t newCol) {
  Ranges.MoveRange(range, newRow, sheetInfo, newCol);
  for (auto& rule : Rules) rule->ArrangeMoveRange(range, newRow, newCol, sheetInfo);
  UpdateBounds();
}

void TConditionalFormatDXF::InsertAndCopyRange(const TXlsCellRange& sourceRange, int32_t destRow,
                                               const TSheetInfo& sheetInfo, TDzvInsertMode insertMode,
                                               TRangeCopyMode copyMode, int32_t colCount, int32_t rowCount,
                                               int32_t destCol) {
  TXlsCellRange source = sourceRange;
  // Modes 0 and 1 skip the insert step; modes 2 and 4 insert rows, the others columns.
  if (insertMode != 0 && insertMode != 1) {
    const TXlsCellRange inserted = sourceRange.OffsetForInsertMode(destRow, destCol, insertMode);
    const bool rows = insertMode == 2 || insertMode == 4;
    ArrangeInsertRange(inserted, rows ? rowCount : 0, sheetInfo, rows ? 0 : colCount);
    // A source at or after the insertion moved with the inserted cells.
    if (rows && source.Top >= inserted.Top && source.Left >= inserted.Left && source.Right <= inserted.Right) {
      const int32_t n = inserted.RowCount() * rowCount;
      source.Top += n;
      source.Bottom += n;
    } else if (!rows && source.Left >= inserted.Left && source.Top >= inserted.Top &&
               source.Bottom <= inserted.Bottom) {
      const int32_t n = inserted.ColCount() * colCount;
      source.Left += n;
      source.Right += n;
    }
  }
  // The source is passed where it lies after the insert.
  if (copyMode != kRangeCopyShiftOnly && Intersects(source)) {
    Ranges.InsertAndCopyRange(source, destRow, Bounds, colCount, rowCount, destCol, false);
    UpdateBounds();
  }
}

void TConditionalFormatDXF::CopyRanges(const TXlsCellRange& sourceRange, int32_t destRow, int32_t colCount,
                                       int32_t rowCount, int32_t destCol) {
  // sourceRange lies where the insert left it.
  Ranges.ReplaceByCopies(sourceRange, destRow, Bounds, colCount, rowCount, destCol, false);
  UpdateBounds();
}

// Rules are cloned against sheetInfo, ranges copied, and Bounds carried over rather than
// recomputed.
std::unique_ptr<TConditionalFormatDXF> TConditionalFormatDXF::Clone(const TSheetInfo& sheetInfo) {
  TCondFmtRuleArray rules;
  rules.reserve(Rules.size());
  for (auto& rule : Rules) rules.push_back(rule->CloneForCopy(sheetInfo));
  TRangeValuesList ranges;
  ranges.CopyFrom(Ranges);
  return CreateWithBounds(Pivot, Bounds, std::move(ranges), std::move(rules));
}

// Stored rules are turned back into definition rules in block order, and the ranges into cell
// ranges.
void TConditionalFormatDXF::GetDefinition(IFormulaCellList* cells, ICondFmtGlobals& globals,
                                          TConditionalFormat& definition) const {
  std::vector<std::shared_ptr<TConditionalFormatRule>> rules;
  rules.reserve(Rules.size());
  for (const auto& rule : Rules) rules.push_back(rule->StoredToRule(cells, globals));
  SetConditionalFormat(definition, Ranges.ToCellRanges(true), std::move(rules), Pivot);
}

// The definition is validated first, so an invalid one raises before any rule is converted; the
// constructor derives the bounds.
std::unique_ptr<TConditionalFormatDXF> TConditionalFormatDXF::CreateFromDefinition(IFormulaWorkbook* workbook,
                                                                                   ICondFmtGlobals& globals,
                                                                                   const TConditionalFormat& definition) {
  const int32_t error = ValidateConditionalFormat(definition);
  if (error != CondFmtError::None) DzvRaiseCondFmtError(error);
  TRangeValuesList ranges = TRangeValuesList::FromCellRanges(definition.Ranges);
  TCondFmtRuleArray rules;
  rules.reserve(definition.Rules.size());
  for (const auto& rule : definition.Rules)
    rules.push_back(TConditionalFormatRuleDXF::RuleToStored(*rule, workbook, globals));
  return std::make_unique<TConditionalFormatDXF>(definition.Pivot, std::move(ranges), std::move(rules));
}

void TConditionalFormatDXF::MarkReferencedNames(TCoreDeletedRanges& deleted) const {
  for (const auto& rule : Rules) rule->MarkReferencedNames(deleted);
}

bool TConditionalFormatDXF::NeedsRangeStatistics() const {
  return std::any_of(Rules.begin(), Rules.end(), [](const auto& r) { return IsStatisticsKind(r->Kind); });
}

void TConditionalFormatDXF::PrepareStatistics(IFormulaWorkbook* workbook, int32_t sheet) {
  // The set is dropped on each call and rebuilt only when a rule needs duplicates.
  Duplicates.reset();
  const TStatisticsNeeds needs = NeedsOf(Rules);
  double stdDev = 0, sum = 0, minimum = 0, maximum = 0;
  int32_t count = 0;
  std::vector<double> sorted;
  // Duplicates, a sorted list or a standard deviation need every value; the list is filled only
  // when Sorted or MinMax asks for it. A null workbook leaves every statistic at zero.
  if (workbook && (needs.Sorted || needs.Duplicates || needs.StdDev)) {
    const bool list = needs.Sorted || needs.MinMax;
    if (needs.Duplicates) Duplicates = std::make_unique<TCondFmtCellSet>();
    for (const TExcelRange& r : Ranges.Ranges()) {
      double rangeSum = 0;
      int32_t rangeCount = 0;
      workbook->CollectRangeValues(sheet, r.ToCellRange(true), list ? &sorted : nullptr, Duplicates.get(), rangeSum,
                                   rangeCount);
      sum += rangeSum;
      count += rangeCount;
    }
    std::sort(sorted.begin(), sorted.end());
    // Without a collected list, minimum and maximum stay 0 and count stays the sum of the
    // per-range counts.
    if (!sorted.empty()) {
      minimum = sorted.front();
      maximum = sorted.back();
      // Count becomes the number of collected values while sum still comes from the per-range
      // sums. For values 2, 4 and 6 the mean is 4, the squares add to 8, and stdDev is sqrt(8 /
      // 3), about 1.63, dividing by count, not count - 1.
      count = static_cast<int32_t>(sorted.size());
      if (needs.StdDev) {
        const double mean = sum / count;
        double squares = 0;
        for (double v : sorted) squares += (v - mean) * (v - mean);
        stdDev = std::sqrt(squares / count);
      }
    }
  } else if (workbook && needs.MinMax) {
    bool any = false;
    for (const TExcelRange& r : Ranges.Ranges()) {
      double lo = 0, hi = 0, rangeSum = 0;
      int32_t rangeCount = 0;
      workbook->GetRangeValueStats(sheet, r.ToCellRange(true), lo, rangeSum, rangeCount, hi);
      // A range without values is skipped so its zeros cannot pull the result; the first counted
      // range seeds minimum and maximum. Ranges holding 3 to 9 and 1 to 4 give minimum 1 and
      // maximum 9.
      if (rangeCount == 0) continue;
      minimum = any ? std::min(minimum, lo) : lo;
      maximum = any ? std::max(maximum, hi) : hi;
      any = true;
      sum += rangeSum;
      count += rangeCount;
    }
  }
  // Every rule gets the same block-wide numbers.
  for (auto& rule : Rules)
    PrepareRuleStatistics(*rule, workbook, sheet, stdDev, sum, count, maximum, minimum, Duplicates.get(), sorted);
}

// The list.

TConditionalFormatDXFList::TConditionalFormatDXFList() = default;
TConditionalFormatDXFList::~TConditionalFormatDXFList() = default;

// A new block asks for renumbering and an index rebuild; the result is its index.
int32_t TConditionalFormatDXFList::Add(std::unique_ptr<TConditionalFormatDXF> block) {
  blocks_.push_back(std::move(block));
  renumber_ = true;
  dirty_ = true;
  return GetCount() - 1;
}

int32_t TConditionalFormatDXFList::AddBlock(bool pivot, TCondFmtRuleArray rules, TRangeValuesList ranges) {
  return Add(std::make_unique<TConditionalFormatDXF>(pivot, std::move(ranges), std::move(rules)));
}

TConditionalFormatDXF& TConditionalFormatDXFList::GetItem(int32_t index) const {
  if (index < 0 || index >= GetCount()) RaiseIndex();
  return *blocks_[static_cast<size_t>(index)];
}

// GetItem only checks the index. An id is removed only while it still maps to this exact rule, so
// a later rule with the same ExtId stays registered.
void TConditionalFormatDXFList::Delete(int32_t index) {
  GetItem(index);
  // Ids of the rules that go must not stay registered.
  if (ids_)
    for (const auto& rule : blocks_[static_cast<size_t>(index)]->Rules)
      if (auto it = ids_->find(rule->ExtId); it != ids_->end() && it->second == rule.get()) ids_->erase(it);
  blocks_.erase(blocks_.begin() + index);
  dirty_ = true;
}

// The rules of the new block are not registered here.
void TConditionalFormatDXFList::SetItem(int32_t index, std::unique_ptr<TConditionalFormatDXF> block) {
  GetItem(index);
  if (ids_)
    for (const auto& rule : blocks_[static_cast<size_t>(index)]->Rules)
      if (auto it = ids_->find(rule->ExtId); it != ids_->end() && it->second == rule.get()) ids_->erase(it);
  blocks_[static_cast<size_t>(index)] = std::move(block);
  dirty_ = true;
}

// With no blocks left there is nothing to renumber; dirty_ still forces a rebuild of the index.
void TConditionalFormatDXFList::Clear() {
  ids_.reset();
  blocks_.clear();
  renumber_ = false;
  dirty_ = true;
}

// Copying from itself would push into the vector being walked, so it raises. The copies' rule ids
// are not registered.
void TConditionalFormatDXFList::CopyObjectsFrom(TConditionalFormatDXFList& source, const TSheetInfo& sheetInfo) {
  if (&source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  for (auto& block : source.blocks_) blocks_.push_back(block->Clone(sheetInfo));
  renumber_ = source.renumber_;
  dirty_ = true;
}

// Rules without an ExtId are skipped; for a repeated id the last rule wins. The map is created on
// the first id.
void TConditionalFormatDXFList::RegisterRuleIds(const TCondFmtRuleArray& rules) {
  for (const auto& rule : rules) {
    if (rule->ExtId.empty()) continue;
    if (!ids_) ids_ = std::make_unique<std::unordered_map<plat::UString, TConditionalFormatRuleDXF*>>();
    (*ids_)[rule->ExtId] = rule.get();
  }
}

// An extension rule whose ExtId is registered is used up: its data is copied in only when the
// kinds match, and it is dropped either way. The remaining rules form one new block with the given
// ranges, or none when all were used up.
void TConditionalFormatDXFList::MergeExtensionRules(bool pivot, TCondFmtRuleArray rules, TRangeValuesList ranges) {
  TCondFmtRuleArray kept;
  for (auto& rule : rules) {
    if (!rule->ExtId.empty() && ids_) {
      if (auto it = ids_->find(rule->ExtId); it != ids_->end()) {
        if (it->second->Kind == rule->Kind) it->second->CopyExtensionData(*rule);
        dirty_ = true;
        continue;  // the extension rule goes
      }
    }
    kept.push_back(std::move(rule));
  }
  if (!kept.empty()) AddBlock(pivot, std::move(kept), std::move(ranges));
}

bool TConditionalFormatDXFList::HasExtensionRules() const {
  for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b)
    for (const auto& rule : (*b)->Rules)
      if (rule->NeedsExtension()) return true;
  return false;
}

// GetItem raises for a bad index.
bool TConditionalFormatDXFList::BlockHasRuleInPart(int32_t index, bool extension) const {
  const TConditionalFormatDXF& block = GetItem(index);
  return std::any_of(block.Rules.begin(), block.Rules.end(),
                     [extension](const auto& r) { return r->WriteInPart(extension); });
}

// An insertion along rows at the source's top row, or along columns at its left column, counts as
// outside. Otherwise, for example, source rows 5-9 with destRow 7 in mode 0 is inside and gives
// false.
bool TConditionalFormatDXFList::DestinationOutsideSource(const TXlsCellRange& sourceRange, int32_t destRow,
                                                         int32_t destCol, TDzvInsertMode insertMode) {
  if ((insertMode == 2 || insertMode == 4) && destRow == sourceRange.Top) return true;
  if ((insertMode == 3 || insertMode == 5) && destCol == sourceRange.Left) return true;
  return !sourceRange.HasRowCol(destRow, destCol);
}

// A ranked block touching a source copied outside itself is only shifted, and its copies go to a
// clone inserted in front of it. Other blocks shift and copy in place.
void TConditionalFormatDXFList::InsertAndCopyRange(const TXlsCellRange& sourceRange, int32_t destRow,
                                                   const TSheetInfo& sheetInfo, TDzvInsertMode insertMode,
                                                   TRangeCopyMode copyMode, int32_t colCount, int32_t rowCount,
                                                   int32_t destCol) {
  dirty_ = true;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    TConditionalFormatDXF& block = *blocks_[i];
    if (block.NeedsRangeStatistics() && copyMode != kRangeCopyShiftOnly && block.Intersects(sourceRange) &&
        DestinationOutsideSource(sourceRange, destRow, destCol, insertMode)) {
      block.InsertAndCopyRange(sourceRange, destRow, sheetInfo, insertMode, kRangeCopyShiftOnly, colCount, rowCount,
                               destCol);
      // The copied cells are ranked among themselves: they get a block of their own.
      TXlsCellRange source = sourceRange;
      // Unlike the block's own check, the source moves here whenever its top (rows) or left
      // (columns) is at or after the inserted range.
      const bool rows = insertMode == 2 || insertMode == 4;
      if (insertMode != 0 && insertMode != 1) {
        const TXlsCellRange inserted = sourceRange.OffsetForInsertMode(destRow, destCol, insertMode);
        if (rows && source.Top >= inserted.Top) {
          source.Top += inserted.RowCount() * rowCount;
          source.Bottom += inserted.RowCount() * rowCount;
        } else if (!rows && source.Left >= inserted.Left) {
          source.Left += inserted.ColCount() * colCount;
          source.Right += inserted.ColCount() * colCount;
        }
      }
      TSheetInfo sameSheet = sheetInfo;
      sameSheet.DestDxf = nullptr;
      auto clone = block.Clone(sameSheet);
      clone->CopyRanges(source, destRow, colCount, rowCount, destCol);
      if (clone->Ranges.Count() > 0) {
        // The clone takes index i and the original moves to i + 1; this ++i and the loop's step
        // skip both. A clone left with no ranges is dropped.
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i), std::move(clone));
        renumber_ = true;
        ++i;  // step over both
      }
      continue;
    }
    block.InsertAndCopyRange(sourceRange, destRow, sheetInfo, insertMode, copyMode, colCount, rowCount, destCol);
  }
}

void TConditionalFormatDXFList::DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo,
                                            int32_t colCount) {
  dirty_ = true;
  // i advances only for a kept block, since Delete moves the later blocks down.
  for (int32_t i = 0; i < GetCount();) {
    if (blocks_[static_cast<size_t>(i)]->DeleteRange(range, rowCount, sheetInfo, colCount))
      Delete(i);
    else
      ++i;
  }
}

void TConditionalFormatDXFList::MoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& sheetInfo,
                                          int32_t newCol) {
  dirty_ = true;
  for (auto& block : blocks_) block->MoveRange(range, newRow, sheetInfo, newCol);
}

// A block that is not ranked or does not touch the source gets copies at the destination in place.
// A ranked one is split: the clone keeps only the copies, and the destination area is cleared from
// the original so copies and source are not ranked together.
void TConditionalFormatDXFList::CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol,
                                          const TSheetInfo& sheetInfo) {
  dirty_ = true;
  const TXlsCellRange dest = source.Offset(destRow, destCol);
  for (size_t i = 0; i < blocks_.size(); ++i) {
    TConditionalFormatDXF& block = *blocks_[i];
    if (!block.NeedsRangeStatistics() || !block.Intersects(source)) {
      block.Ranges.CopyBlock(source, destRow, destCol);
      block.UpdateBounds();
      continue;
    }
    // The copied cells are ranked among themselves: they get a block of their own.
    TSheetInfo sameSheet = sheetInfo;
    sameSheet.DestDxf = nullptr;
    auto clone = block.Clone(sameSheet);
    clone->Ranges.ReplaceByCopies(source, destRow, clone->Bounds, 0, 1, destCol, false);
    clone->UpdateBounds();
    block.Ranges.ClearRange(dest);
    block.UpdateBounds();
    if (clone->Ranges.Count() > 0) {
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i), std::move(clone));
      renumber_ = true;
      ++i;  // step over both
    }
  }
  // Walks backwards so that deleting does not shift blocks still to be checked.
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (blocks_[static_cast<size_t>(i)]->Ranges.Count() == 0) Delete(i);
}

void TConditionalFormatDXFList::MarkReferencedNames(TCoreDeletedRanges& deleted) const {
  for (const auto& block : blocks_) block->MarkReferencedNames(deleted);
}

// Runs only when renumber_ is set. All rules of all blocks are stably sorted by priority, then
// made strictly increasing from at least 1, keeping gaps: 0, 3, 3, 2 sorts to 0, 2, 3, 3 and
// becomes 1, 2, 3, 4.
void TConditionalFormatDXFList::RenumberPriorities() {
  if (!renumber_) return;
  renumber_ = false;
  std::vector<TConditionalFormatRuleDXF*> rules;
  for (const auto& block : blocks_)
    for (const auto& rule : block->Rules) rules.push_back(rule.get());
  std::stable_sort(rules.begin(), rules.end(), [](const auto* a, const auto* b) { return a->Priority < b->Priority; });
  for (size_t i = 0; i < rules.size(); ++i) {
    if (i == 0) {
      if (rules[0]->Priority <= 0) rules[0]->Priority = 1;
    } else if (rules[i]->Priority <= rules[i - 1]->Priority) {
      rules[i]->Priority = rules[i - 1]->Priority + 1;
    }
  }
}

void TConditionalFormatDXFList::PrepareAllStatistics(IFormulaWorkbook* workbook, int32_t sheet) {
  for (auto& block : blocks_) block->PrepareStatistics(workbook, sheet);
}

// One index entry per range points at its block's rule array instead of copying it, so entries go
// stale when blocks change and are rebuilt when dirty. Statistics are prepared in the same walk.
void TConditionalFormatDXFList::RebuildIndex(IFormulaWorkbook* workbook, int32_t sheet) {
  index_.Clear();
  for (auto& block : blocks_) {
    block->PrepareStatistics(workbook, sheet);
    for (const TExcelRange& r : block->Ranges.Ranges()) {
      auto item = std::make_unique<TExcelRangeAndRules>();
      static_cast<TExcelRange&>(*item) = r;
      item->Rules = &block->Rules;
      index_.Add(std::move(item));
    }
  }
}

// Candidates that miss the cached quadrant or have no rules are skipped; each remaining range
// gives one entry per rule, and the stable sort keeps ties in candidate order.
void TConditionalFormatDXFList::BuildQuadrantRules(const std::vector<TExcelRangeAndRules*>& candidates) {
  cachedRules_ = std::make_unique<std::vector<TRuleAndExcelRange>>();
  for (const TExcelRangeAndRules* c : candidates) {
    if (!c->Rules || c->Rules->empty() || !c->Intersects(*cachedQuadrant_)) continue;
    for (const auto& rule : *c->Rules) {
      TRuleAndExcelRange entry;
      static_cast<TExcelRange&>(entry) = *c;
      entry.Rule = rule.get();
      cachedRules_->push_back(entry);
    }
  }
  std::stable_sort(cachedRules_->begin(), cachedRules_->end(),
                   [](const TRuleAndExcelRange& a, const TRuleAndExcelRange& b) { return a.CompareTo(&b) < 0; });
}

// Both results are cleared first, so no blocks means no conditional look. The cached quadrant and
// its rules are reused while the next cell stays inside it.
void TConditionalFormatDXFList::GetCellFormat(IFormulaWorkbook* workbook, ICondFmtGlobals& globals,
                                              std::optional<TDzvFormat>& format,
                                              std::shared_ptr<TDrawingConditionalFormat>& drawing, int32_t col,
                                              int32_t row, const TDzvFormat& baseFormat,
                                              const TCondFmtContext& context) {
  drawing.reset();
  format.reset();
  if (blocks_.empty()) return;
  if (dirty_) {
    if (workbook) workbook->ResetCalcCaches();
    // Renumbering also runs when the index is rebuilt.
    RenumberPriorities();
    RebuildIndex(workbook, context.Sheet);
    cachedQuadrant_.reset();
    cachedRules_.reset();
    dirty_ = false;
  } else if (valuesChanged_) {
    if (workbook) workbook->ResetCalcCaches();
    PrepareAllStatistics(workbook, context.Sheet);
  }
  valuesChanged_ = false;

  if (!cachedQuadrant_ || !cachedQuadrant_->Contains(row, col)) {
    cachedQuadrant_.reset();
    cachedRules_.reset();
    TExcelRange quadrant;
    // A cell in no indexed range gets nothing, and the cache stays empty.
    if (!index_.FindCell(row, col, found_, quadrant) || found_.empty()) return;
    if (!quadrant.Contains(row, col))
      DzvRaiseXlsError(XlsMsg::InternalError);  // the index must hold its own quadrants
    cachedQuadrant_ = quadrant;
    BuildQuadrantRules(found_);
  }
  ApplyRules(workbook, globals, format, drawing, col, row, baseFormat, context);
}

// The first loop collects matching rules in priority order and stops after a match with
// StopIfTrue. The second applies them in reverse, so the lowest priority number is applied last.
// Color scales and other formats change a copy of baseFormat made on first need; data bars and
// icon sets replace drawing.
void TConditionalFormatDXFList::ApplyRules(IFormulaWorkbook* workbook, ICondFmtGlobals& globals,
                                           std::optional<TDzvFormat>& format,
                                           std::shared_ptr<TDrawingConditionalFormat>& drawing, int32_t col,
                                           int32_t row, const TDzvFormat& baseFormat, const TCondFmtContext& context) {
  format.reset();
  matched_.clear();
  if (!cachedRules_) return;
  for (const TRuleAndExcelRange& entry : *cachedRules_) {
    // Entries cover every range crossing the quadrant, so each is checked against the cell itself.
    if (!entry.Contains(row, col)) continue;
    if (!RuleMatches(*entry.Rule, workbook, context.Sheet, row, col, context.Today)) continue;
    matched_.push_back(entry.Rule);
    if (entry.Rule->StopIfTrue) break;
  }
  // The lowest priority number is applied last and wins.
  for (auto it = matched_.rbegin(); it != matched_.rend(); ++it) {
    const TConditionalFormatRuleDXF& rule = **it;
    switch (rule.Kind) {
      case TConditionType::ColorScale:
        if (!format) format = baseFormat;
        ApplyColorScale(rule, workbook, context.Colors, context.Sheet, *format, row, col);
        break;
      case TConditionType::DataBar:
        drawing = ApplyDataBar(rule, workbook, context.Colors, context.Sheet, drawing, row, col);
        break;
      case TConditionType::IconSet:
        drawing = ApplyIconSet(rule, workbook, context.Sheet, drawing, row, col);
        break;
      default:
        if (!format) format = baseFormat;
        ApplyDxfToFormat(rule, globals.Dxfs(), *format);
        break;
    }
  }
}

}  // namespace dzv
