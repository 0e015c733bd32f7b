#pragma once
// Builds xlsx chart record trees for tests: a workbook with the sheets
// Sheet1 (the chart's), Data and Sheet3, two tables and a defined name;
// formulas parsed from text and printed back; and chart groups and axes
// of a small kind of their own that hold data sources and texts.

#include <memory>
#include <string>
#include <vector>

#include "engine/charts/XlsxChartData.h"
#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartLegend.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/formulas/AdjustModel.h"
#include "engine/formulas/TableDefinition.h"
#include "engine/formulas/TestRecordModel.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenLists.h"
#include "engine/formulas/TokensToText.h"

namespace dzvtest {

// A chart group that holds value sources and a category source.
class TTestChartGroup final : public dzv::TXlsxChartDefinition {
 public:
  std::vector<std::unique_ptr<dzv::TXlsxChartNumDataSource>> Values;
  std::unique_ptr<dzv::TXlsxChartAxDataSource> Categories;

  std::unique_ptr<dzv::TXlsxChartDefinition> Clone(bool cloneFormulas,
                                                   dzv::TFunctionCache* functionCache) const override {
    auto copy = std::make_unique<TTestChartGroup>();
    CopyTo(*copy, cloneFormulas, functionCache);
    for (const auto& v : Values) copy->Values.push_back(v->Clone(cloneFormulas, functionCache));
    if (Categories) copy->Categories = Categories->Clone(cloneFormulas, functionCache);
    return copy;
  }
  // Its sources are not series.
  int32_t SeriesCount() const override { return 0; }
  dzv::TXlsxChartSerBase* GetSeries(int32_t /*index*/) const override { dzv::RaiseIndexOutOfBounds(); }
  void RunFormulaOperation(dzv::TChartFormulaOperation& op) override {
    for (const auto& v : Values) v->RunFormulaOperation(op);
    if (Categories) Categories->RunFormulaOperation(op);
    if (DLbls) DLbls->RunFormulaOperation(op);
  }
};

// An axis with a further text, as the display-units label of a value axis.
class TTestChartAxis final : public dzv::TXlsxChartAxis {
 public:
  std::unique_ptr<dzv::TXlsxChartTx> UnitsLabel;

  std::unique_ptr<dzv::TXlsxChartAxis> Clone(bool cloneFormulas, dzv::TFunctionCache* functionCache) const override {
    auto copy = std::make_unique<TTestChartAxis>();
    CopyTo(*copy, cloneFormulas, functionCache);
    if (UnitsLabel) copy->UnitsLabel = UnitsLabel->Clone(cloneFormulas, functionCache);
    return copy;
  }
  dzv::TXlsxChartTx* GetExtraTx() const override { return UnitsLabel.get(); }
};

class TChartTreeBuilder {
 public:
  TRecordTestWorkbook Book{{u"Sheet1", u"Data", u"Sheet3"}};
  TTestRecordModel Model{Book};
  TAdjustModel Adjust{Book};

  TChartTreeBuilder() {
    Book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
    Book.ExternSheets[1] = {u"", u"Data", u"Data"};
    Book.ExternSheets[2] = {u"", u"Sheet3", u"Sheet3"};
    AddTable(u"table1", 0);
    AddTable(u"Other", 5);
    Book.AddName(u"Block", Tokens(Area(u"$B$2", u"$C$3")));
  }

  // The chart's formulas are parsed on Sheet1.
  std::unique_ptr<dzv::TXlsxChartFormulaRecord> Formula(const plat::UString& text) {
    dzv::TFormulaConvertTextToInternal parser(&Book, text, 1);
    parser.Parse();
    return std::make_unique<dzv::TXlsxChartFormulaRecord>(parser.TakeParsedTokens());
  }
  std::string Text(const dzv::TXlsxChartFormulaRecord& formula) {
    return plat::ToUtf8(dzv::GetFormulaTextEx(*formula.Tokens, 0, 0, 0, false, -1, &Model, &Model));
  }

  std::unique_ptr<dzv::TXlsxChartNumDataSource> Values(const plat::UString& text) {
    auto source = std::make_unique<dzv::TXlsxChartNumDataSource>();
    source->IsRef = true;
    source->Ref = std::make_unique<dzv::TXlsxChartNumRef>();
    source->Ref->Formula = Formula(text);
    return source;
  }
  std::unique_ptr<dzv::TXlsxChartTx> Tx(const plat::UString& text) {
    auto tx = std::make_unique<dzv::TXlsxChartTx>();
    tx->StrRef = std::make_unique<dzv::TXlsxChartStrRef>();
    tx->StrRef->Formula = Formula(text);
    return tx;
  }
  std::unique_ptr<dzv::TXlsxChartTitle> Title(const plat::UString& text) {
    auto title = std::make_unique<dzv::TXlsxChartTitle>();
    title->Tx = Tx(text);
    return title;
  }
  std::unique_ptr<dzv::TXlsxChartDLbl> Label(int64_t idx, const plat::UString& text) {
    auto label = std::make_unique<dzv::TXlsxChartDLbl>();
    label->Idx = idx;
    if (!text.empty()) label->Group.Tx = Tx(text);
    return label;
  }

  // Changes made on a 0-based sheet to a chart on Sheet1.
  dzv::TSheetInfo Info(int32_t insSheet) {
    dzv::TSheetInfo info;
    info.InsSheet = insSheet;
    info.SourceSheet = info.DestSheet = 0;
    info.SourceReferences = info.DestReferences = &Adjust;
    info.SourceNames = info.DestNames = &Adjust;
    return info;
  }

 private:
  void AddTable(const plat::UString& name, int32_t left) {
    auto table = dzv::TTableDefinition::Create();
    table->SetName(name);
    table->SetRange(dzv::TXlsCellRange::Create(0, left, 3, left + 1));
    table->AddColumn({u"Region", 1});
    table->AddColumn({u"Amount", 2});
    Book.Set(1, 1, left + 1, dzv::TCellValue::FromString(u"Region"));
    Book.Set(1, 1, left + 2, dzv::TCellValue::FromString(u"Amount"));
    Book.Tables.push_back({table, 1});
  }
};

}  // namespace dzvtest
