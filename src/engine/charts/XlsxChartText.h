#pragma once
// Texts of an xlsx chart (rich text or text taken from cells), series
// names, manual layouts, titles and the number format of labels and axes.

#include <cstdint>
#include <memory>

#include "engine/charts/XlsxChartCommon.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/drawing/TxPr.h"

namespace dzv {

// c:tx of titles, labels and display-units labels.
class TXlsxChartTx final : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartTx> {
 public:
  TXlsxChartTx();
  ~TXlsxChartTx() override;
  // Empty when the text comes from cells.
  TTxPr Rich;
  std::unique_ptr<TXlsxChartStrRef> StrRef;

  std::unique_ptr<TXlsxChartTx> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void RunFormulaOperation(TChartFormulaOperation& op);
};

// c:tx of a series: a reference or a literal name.
class TXlsxChartSerTx final : public TDudoZovObject {
 public:
  TXlsxChartSerTx();
  ~TXlsxChartSerTx() override;
  std::unique_ptr<TXlsxChartStrRef> StrRef;
  plat::UString V;

  std::unique_ptr<TXlsxChartSerTx> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
};

enum class TXlsxChartLayoutTarget : int32_t { Outer = 0, Inner = 1 };
enum class TXlsxChartLayoutMode : int32_t { Factor = 0, Edge = 1 };

// c:manualLayout: every value absent until its element is read.
class TXlsxChartManualLayout final : public TDudoZovObject {
 public:
  Nullable<TXlsxChartLayoutTarget> LayoutTarget;
  Nullable<TXlsxChartLayoutMode> XMode, YMode, WMode, HMode;
  Nullable<double> X, Y, W, H;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartManualLayout> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:layout; an empty element gives no record.
class TXlsxChartLayout final : public TDudoZovObject {
 public:
  std::unique_ptr<TXlsxChartManualLayout> ManualLayout;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartLayout> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:title; without Tx the title text is automatic.
class TXlsxChartTitle final : public TDudoZovObject {
 public:
  TXlsxChartTitle();
  ~TXlsxChartTitle() override;
  std::unique_ptr<TXlsxChartTx> Tx;
  std::unique_ptr<TXlsxChartLayout> Layout;
  Nullable<bool> Overlay;
  TChartSpPr SpPr;
  TTxPr TxPr;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartTitle> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:numFmt of labels and axes; an empty code means no format was given.
struct TXlsxChartNumFmt {
  plat::UString FormatCode;
  bool SourceLinked = false;
  friend bool operator==(const TXlsxChartNumFmt&, const TXlsxChartNumFmt&) = default;
};

}  // namespace dzv
