#pragma once
// Data labels of an xlsx chart: the settings a label and a label list
// share, the label of one point (c:dLbl) and the labels of a series or a
// chart group (c:dLbls). A label's text may come from cells.

#include <cstdint>
#include <memory>

#include "engine/charts/XlsxChartText.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

enum class TXlsxChartDLblPos : int32_t { NotGiven = 0, B, BestFit, Ctr, InBase, InEnd, L, OutEnd, R, T };

// What a label and a label list share.
struct TXlsxChartDLblShared {
  TXlsxChartNumFmt NumFmt;
  TChartSpPr SpPr;
  TTxPr TxPr;
  TXlsxChartDLblPos DLblPos = TXlsxChartDLblPos::NotGiven;
  Nullable<bool> ShowLegendKey, ShowVal, ShowCatName, ShowSerName, ShowPercent, ShowBubbleSize;
  plat::UString Separator;

  // Shape and text properties copied deeply.
  TXlsxChartDLblShared Clone() const;
};

// The settings of one label; without Tx the label shows what its show
// flags choose.
struct TXlsxChartDLblGroup {
  TXlsxChartDLblShared Shared;
  std::unique_ptr<TXlsxChartLayout> Layout;
  std::unique_ptr<TXlsxChartTx> Tx;

  TXlsxChartDLblGroup Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
};

// The settings of a label list.
struct TXlsxChartDLblsGroup {
  TXlsxChartDLblShared Shared;
  Nullable<bool> ShowLeaderLines;
  // c:leaderLines' shape properties; null when absent.
  TChartSpPr LeaderLines;

  TXlsxChartDLblsGroup Clone() const;
};

// c:dLbl: the label of point Idx.
class TXlsxChartDLbl final : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartDLbl> {
 public:
  TXlsxChartDLbl();
  ~TXlsxChartDLbl() override;
  int64_t Idx = 0;
  bool Delete = false;
  TXlsxChartDLblGroup Group;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartDLbl> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
  void RunFormulaOperation(TChartFormulaOperation& op);
};

// c:dLbls. An empty c:dLbl is a null entry, which every operation passes
// over.
class TXlsxChartDLbls final : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartDLbls> {
 public:
  TXlsxChartDLbls();
  ~TXlsxChartDLbls() override;
  TFVList<TXlsxChartDLbl> Labels;
  bool Delete = false;
  TXlsxChartDLblsGroup Group;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartDLbls> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
  void RunFormulaOperation(TChartFormulaOperation& op);
};

}  // namespace dzv
