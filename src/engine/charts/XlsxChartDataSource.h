#pragma once
// The two data sources of a series: categories or x values (c:cat, c:xVal)
// of five kinds, and numbers (c:val, c:yVal, c:bubbleSize, error amounts).

#include <cstdint>
#include <memory>

#include "engine/charts/XlsxChartFormula.h"

namespace dzv {

// The kinds of a category source, in the file's order of choices.
enum class TAxDataSourceType : int32_t { StrRef = 0, MultiLvlStrRef = 1, NumRef = 2, StrLit = 3, NumLit = 4 };

// c:cat or c:xVal: a string reference for StrRef and StrLit, a multi-level
// one for MultiLvlStrRef, a number reference for NumRef and NumLit; the
// literals have no formula and hold their data in the cache.
class TXlsxChartAxDataSource final : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartAxDataSource> {
 public:
  explicit TXlsxChartAxDataSource(TAxDataSourceType kind) : Kind(kind) {}
  ~TXlsxChartAxDataSource() override;
  const TAxDataSourceType Kind;
  std::unique_ptr<TXlsxChartRef> Ref;

  std::unique_ptr<TXlsxChartAxDataSource> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void RunFormulaOperation(TChartFormulaOperation& op) {
    if (Ref) Ref->RunFormulaOperation(op);
  }
};

// c:val and the other number sources: a c:numRef, or a c:numLit held as a
// reference without formula.
class TXlsxChartNumDataSource final : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartNumDataSource> {
 public:
  TXlsxChartNumDataSource();
  ~TXlsxChartNumDataSource() override;
  bool IsRef = false;
  std::unique_ptr<TXlsxChartNumRef> Ref;

  std::unique_ptr<TXlsxChartNumDataSource> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void RunFormulaOperation(TChartFormulaOperation& op);
};

}  // namespace dzv
