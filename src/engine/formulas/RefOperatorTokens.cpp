/*
 * Evaluates the reference operators of a parsed formula. Each operator takes its two operands from
 * the token list, right operand first, and turns them into flat address lists in which each
 * consecutive pair holds the corners of one range. Intersection keeps the overlapping rectangles,
 * the range operator takes the bounding rectangle, and union concatenates the lists.
 * ReferenceToRanges reports success as 255 and otherwise returns an error code, which callers pass
 * on as an error value. AggregateReference feeds each range to an aggregate and joins the parts
 * with AggUnion.
 */
#include "engine/formulas/RefOperatorTokens.h"

#include <algorithm>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

bool SameSheet(const TAddress& a, const TAddress& b) {
  return a.Workbook == b.Workbook && a.Sheet == b.Sheet && a.Text == b.Text;
}

// The two operands of a reference operator as ranges, right first.
int32_t OperandRanges(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                      std::vector<TAddress>& right, std::vector<TAddress>& left) {
  // The first EvalRefArg call yields the right operand, so this order matters. If the right
  // operand fails, the left one is never evaluated.
  const int32_t r = ReferenceToRanges(list.EvalRefArg(info, flags, state), right);
  if (r != 255) return r;
  return ReferenceToRanges(list.EvalRefArg(info, flags, state), left);
}

}  // namespace

int32_t ReferenceToRanges(const TFormulaValue& value, std::vector<TAddress>& ranges) {
  ranges.clear();
  if (value.IsError()) return value.GetAsError();
  if (value.IsCellRange()) {
    ranges = value.GetAsCellRange();
    // An odd count repeats the last address so that every pair stays complete; e.g. [A1, B2, C3]
    // becomes [A1, B2, C3, C3].
    if (ranges.size() % 2 != 0) ranges.push_back(ranges.back());
    return 255;
  }
  if (value.IsCellAddress()) {
    for (const TAddress& a : value.GetAsCellAddress()) {
      ranges.push_back(a);
      ranges.push_back(a);
    }
    return 255;
  }
  return ErrValue;
}

TFormulaValue RangesToValue(std::vector<TAddress> ranges) {
  return TFormulaValue::FromAddresses(std::make_shared<const std::vector<TAddress>>(std::move(ranges)), true);
}

TFormulaValue AggregateReference(const TFormulaValue& reference, TWorkbookInfo& info, TCalcFlags flags,
                                 TCalcState& state, const TBaseAggregate* aggregate) {
  std::vector<TAddress> ranges;
  const int32_t code = ReferenceToRanges(reference, ranges);
  // Any value that is neither a reference nor an error comes back unchanged, not only an empty
  // one. An error value falls through and returns its own error code.
  if (code == ErrValue && !reference.IsError()) return reference;  // an empty value passes on
  if (code != 255) return Error(code);
  const TBaseAggregate& agg = aggregate ? *aggregate : DefaultAggregate();
  ISheetLookup* own = info.Xls();
  TFormulaValue result;
  // Steps over the ranges two addresses at a time. With no ranges the loop does not run and a
  // default value is returned.
  for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
    const TAddress &a = ranges[i], &b = ranges[i + 1];
    if (a.Workbook != own || b.Workbook != own) return Error(ErrRef);
    TFormulaValue part = agg.AggRange(info, flags, state, a.Sheet, b.Sheet, a.Row, a.Col, b.Row, b.Col);
    if (part.IsError()) return part;
    // The first part seeds the result and each later part is joined onto it, so three ranges give
    // AggUnion(AggUnion(p0, p1), p2).
    result = i == 0 ? std::move(part) : agg.AggUnion(result, part, info.Dates1904());
    if (result.IsError()) return result;
  }
  return result;
}

TFormulaValue TBaseRefOpToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                        TCalcState& state, const TBaseAggregate* aggregate) const {
  const TFormulaValue reference = EvaluateRef(list, info, flags, state);
  if (reference.IsError()) return reference;
  return AggregateReference(reference, info, flags, state, aggregate);
}

TFormulaValue TBaseRefOpToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                           TCalcState& state) const {
  std::vector<TAddress> right, left;
  const int32_t code = OperandRanges(list, info, flags, state, right, left);
  if (code != 255) return Error(code);
  return CombineRanges(right, left);
}

TFormulaValue TISectToken::CombineRanges(const std::vector<TAddress>& right, const std::vector<TAddress>& left) const {
  std::vector<TAddress> found;
  for (size_t i = 0; i + 1 < left.size(); i += 2)
    for (size_t j = 0; j + 1 < right.size(); j += 2) {
      const TAddress &l1 = left[i], &l2 = left[i + 1], &r1 = right[j], &r2 = right[j + 1];
      // Pairs whose two corners lie on different sheets, or that lie on a different sheet from
      // their partner, contribute nothing.
      if (!SameSheet(l1, r1) || !SameSheet(l1, l2) || !SameSheet(r1, r2)) continue;
      // Corners may come in any order, so each side is normalised with min/max first. For example,
      // left A1:C3 and right B2:D4 give rows 2..3 and columns 2..3, which is B2:C3.
      const int32_t top = std::max(std::min(l1.Row, l2.Row), std::min(r1.Row, r2.Row));
      const int32_t bottom = std::min(std::max(l1.Row, l2.Row), std::max(r1.Row, r2.Row));
      const int32_t leftCol = std::max(std::min(l1.Col, l2.Col), std::min(r1.Col, r2.Col));
      const int32_t rightCol = std::min(std::max(l1.Col, l2.Col), std::max(r1.Col, r2.Col));
      if (top > bottom || leftCol > rightCol) continue;
      // Copying l1 keeps its workbook, sheet and text for both corners of the result.
      TAddress a = l1, b = l1;
      a.Row = top;
      a.Col = leftCol;
      b.Row = bottom;
      b.Col = rightCol;
      found.push_back(a);
      found.push_back(b);
    }
  if (found.empty()) return Error(ErrNull);
  return RangesToValue(std::move(found));
}

TFormulaValue TRangeToken::CombineRanges(const std::vector<TAddress>& right, const std::vector<TAddress>& left) const {
  std::vector<TAddress> all(right);
  all.insert(all.end(), left.begin(), left.end());
  if (all.empty()) return Error(ErrValue);
  // Both operand lists are merged and grown into a single rectangle; e.g. A1:B2 and D5 give A1:D5.
  TAddress a = all[0], b = all[0];
  for (const TAddress& x : all) {
    // Returns an empty value, not an error, as soon as any address lies on a different sheet from
    // the first.
    if (!SameSheet(x, a)) return TFormulaValue();
    a.Row = std::min(a.Row, x.Row);
    a.Col = std::min(a.Col, x.Col);
    b.Row = std::max(b.Row, x.Row);
    b.Col = std::max(b.Col, x.Col);
  }
  return RangesToValue({a, b});
}

TFormulaValue TUnionToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    const TBaseAggregate* aggregate) const {
  const TBaseAggregate& agg = aggregate ? *aggregate : DefaultAggregate();
  // Right is evaluated before left to match the list order. Each operand already goes through the
  // aggregate, and the two results are then joined by AggUnion.
  const TFormulaValue right = list.EvalArgWithAggregate(info, flags, state, &agg);
  if (right.IsError()) return right;
  const TFormulaValue left = list.EvalArgWithAggregate(info, flags, state, &agg);
  if (left.IsError()) return left;
  return agg.AggUnion(left, right, info.Dates1904());
}

TFormulaValue TUnionToken::EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state) const {
  std::vector<TAddress> right, left;
  const int32_t code = OperandRanges(list, info, flags, state, right, left);
  if (code != 255) return Error(code);
  // No merging or de-duplication happens, so overlapping ranges stay separate entries.
  left.insert(left.end(), right.begin(), right.end());
  return RangesToValue(std::move(left));
}

}  // namespace dzv
