#pragma once
// A chart series as the chart API hands it out: the formulas of its name,
// values and categories with what they evaluate to, where it is plotted, the
// formats of the series and of its points, legend entry options and error
// bars.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/ChartErrorBars.h"
#include "engine/charts/ChartSeriesOptions.h"
#include "engine/charts/ChartTextOptions.h"
#include "engine/core/CellValue.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IChartSeries;
using TChartSeriesRef = std::shared_ptr<IChartSeries>;

class IChartSeries : public TRefCountObject {
 public:
  // Formula texts; empty when not linked.
  virtual plat::UString GetTitleFormula() const = 0;
  virtual void SetTitleFormula(const plat::UString& value) = 0;
  virtual plat::UString GetValuesFormula() const = 0;
  virtual void SetValuesFormula(const plat::UString& value) = 0;
  virtual plat::UString GetCategoriesFormula() const = 0;
  virtual void SetCategoriesFormula(const plat::UString& value) = 0;
  virtual TCellValue GetTitleValue() const = 0;
  virtual void SetTitleValue(const TCellValue& value) = 0;
  virtual const std::vector<TCellValue>& GetValues() const = 0;
  virtual void SetValues(std::vector<TCellValue> value) = 0;
  // The values formula evaluated to an array without rows or columns.
  virtual bool GetEmptyValues() const = 0;
  virtual void SetEmptyValues(bool value) = 0;
  virtual const std::vector<TCellValue>& GetCategories() const = 0;
  virtual void SetCategories(std::vector<TCellValue> value) = 0;
  // The number format of each source cell (may be empty).
  virtual const std::vector<plat::UString>& GetValueFormats() const = 0;
  virtual void SetValueFormats(std::vector<plat::UString> value) = 0;
  virtual const std::vector<plat::UString>& GetCategoryFormats() const = 0;
  virtual void SetCategoryFormats(std::vector<plat::UString> value) = 0;
  // The index of the chart group the series is plotted in.
  virtual int32_t GetChartGroup() const = 0;
  virtual void SetChartGroup(int32_t value) = 0;
  virtual int32_t GetPlotOrder() const = 0;
  virtual void SetPlotOrder(int32_t value) = 0;
  // The index in the chart, which the default name and the automatic formats
  // of the series come from.
  virtual int32_t GetSeriesIndex() const = 0;
  virtual void SetSeriesIndex(int32_t value) = 0;
  // The owned lists and error bars themselves. The setters take the new
  // object and free the one they replace; a list set to none is an empty
  // list.
  virtual TSeriesOptionsList* GetSeriesOptions() const = 0;
  virtual TLegendOptionsList* GetLegendOptions() const = 0;
  virtual void SetLegendOptions(std::unique_ptr<TLegendOptionsList> value) = 0;
  virtual TChartErrorBars* GetErrorBarsX() const = 0;
  virtual void SetErrorBarsX(std::unique_ptr<TChartErrorBars> value) = 0;
  virtual TChartErrorBars* GetErrorBarsY() const = 0;
  virtual void SetErrorBarsY(std::unique_ptr<TChartErrorBars> value) = 0;
};

class TChartSeries final : public IChartSeries {
 public:
  TChartSeries();
  // An empty series with empty lists.
  static TChartSeriesRef CreateIntf();
  static TChartSeriesRef CreateIntfWithData(const plat::UString& titleFormula, const plat::UString& valuesFormula,
                                            const plat::UString& categoriesFormula, const TCellValue& titleValue,
                                            std::vector<TCellValue> values, std::vector<TCellValue> categories,
                                            std::vector<plat::UString> valueFormats,
                                            std::vector<plat::UString> categoryFormats, int32_t chartGroup,
                                            int32_t plotOrder, int32_t seriesIndex);

  plat::UString GetTitleFormula() const override { return titleFormula_; }
  void SetTitleFormula(const plat::UString& value) override { titleFormula_ = value; }
  plat::UString GetValuesFormula() const override { return valuesFormula_; }
  void SetValuesFormula(const plat::UString& value) override { valuesFormula_ = value; }
  plat::UString GetCategoriesFormula() const override { return categoriesFormula_; }
  void SetCategoriesFormula(const plat::UString& value) override { categoriesFormula_ = value; }
  TCellValue GetTitleValue() const override { return titleValue_; }
  void SetTitleValue(const TCellValue& value) override { titleValue_ = value; }
  const std::vector<TCellValue>& GetValues() const override { return values_; }
  void SetValues(std::vector<TCellValue> value) override { values_ = std::move(value); }
  bool GetEmptyValues() const override { return emptyValues_; }
  void SetEmptyValues(bool value) override { emptyValues_ = value; }
  const std::vector<TCellValue>& GetCategories() const override { return categories_; }
  void SetCategories(std::vector<TCellValue> value) override { categories_ = std::move(value); }
  const std::vector<plat::UString>& GetValueFormats() const override { return valueFormats_; }
  void SetValueFormats(std::vector<plat::UString> value) override { valueFormats_ = std::move(value); }
  const std::vector<plat::UString>& GetCategoryFormats() const override { return categoryFormats_; }
  void SetCategoryFormats(std::vector<plat::UString> value) override { categoryFormats_ = std::move(value); }
  int32_t GetChartGroup() const override { return chartGroup_; }
  void SetChartGroup(int32_t value) override { chartGroup_ = value; }
  int32_t GetPlotOrder() const override { return plotOrder_; }
  void SetPlotOrder(int32_t value) override { plotOrder_ = value; }
  int32_t GetSeriesIndex() const override { return seriesIndex_; }
  void SetSeriesIndex(int32_t value) override { seriesIndex_ = value; }
  TSeriesOptionsList* GetSeriesOptions() const override { return seriesOptions_.get(); }
  TLegendOptionsList* GetLegendOptions() const override { return legendOptions_.get(); }
  void SetLegendOptions(std::unique_ptr<TLegendOptionsList> value) override;
  TChartErrorBars* GetErrorBarsX() const override { return errorBarsX_.get(); }
  void SetErrorBarsX(std::unique_ptr<TChartErrorBars> value) override { errorBarsX_ = std::move(value); }
  TChartErrorBars* GetErrorBarsY() const override { return errorBarsY_.get(); }
  void SetErrorBarsY(std::unique_ptr<TChartErrorBars> value) override { errorBarsY_ = std::move(value); }

 private:
  plat::UString titleFormula_, valuesFormula_, categoriesFormula_;
  TCellValue titleValue_;
  std::vector<TCellValue> values_, categories_;
  bool emptyValues_ = false;
  std::vector<plat::UString> valueFormats_, categoryFormats_;
  int32_t chartGroup_ = 0;
  int32_t plotOrder_ = 0;
  int32_t seriesIndex_ = 0;
  std::unique_ptr<TSeriesOptionsList> seriesOptions_;
  std::unique_ptr<TLegendOptionsList> legendOptions_;
  std::unique_ptr<TChartErrorBars> errorBarsX_, errorBarsY_;
};

}  // namespace dzv
