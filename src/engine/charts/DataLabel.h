#pragma once
// A chart text: the chart title, an axis title, or the data label of a
// series or of one point. Its place, text, options, frame and the leader
// lines of pie labels.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/ChartFrameOptions.h"
#include "engine/charts/ChartRelativeRectangle.h"
#include "engine/charts/ChartTextOptions.h"
#include "engine/core/CellValue.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/UIRectangle.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum class TDataLabelPosition : int32_t {
  Default = 0,
  OutsideEnd = 1,
  InsideEnd = 2,
  Center = 3,
  InsideBase = 4,
  Above = 5,
  Below = 6,
  Left = 7,
  Right = 8,
  BestFit = 9,
  // Moved by hand: a label keeps it when other options are applied.
  Moved = 10,
};

// What a chart text belongs to: the BIFF8 OBJECTLINK codes; 0 when unset.
enum class TLinkOption : int32_t {
  None = 0,
  ChartTitle = 1,
  ValueAxisTitle = 2,
  CategoryAxisTitle = 3,
  SeriesOrPoint = 4,
  SeriesAxisTitle = 7,
};

// Which parts a data label shows. A new object is all zero.
class TDataLabelOptions : public TDudoZovObject {
 public:
  bool AutomaticColor = false;
  bool ShowLegendKey = false;
  bool ShowSeriesName = false;
  bool ShowCategoryName = false;
  bool ShowValue = false;
  bool ShowPercent = false;
  bool ShowBubbleSize = false;
  // Between the parts shown; empty for the default separator.
  plat::UString Separator;
  // The text is made from the parts shown, not given.
  bool AutomaticText = false;
  // The label is removed.
  bool Deleted = false;
  TDataLabelPosition Position = TDataLabelPosition::Default;
  // Set by no reader; copied.
  int32_t Reserved = 0;

  std::unique_ptr<TDataLabelOptions> Clone() const { return std::make_unique<TDataLabelOptions>(*this); }
};

class IDataLabel;
using TDataLabelRef = std::shared_ptr<IDataLabel>;

class IDataLabel : public TRefCountObject {
 public:
  // A new label with the values, and copies of the text options, label
  // options, frame, text values and leader lines.
  virtual TDataLabelRef Clone() const = 0;
  virtual TXlsChartLabelPosition GetLabelPosition() const = 0;
  virtual void SetLabelPosition(const TXlsChartLabelPosition& value) = 0;
  // Empty when the text keeps its automatic place.
  virtual TNullableChartRelativeRectangle GetLayout() const = 0;
  virtual void SetLayout(const TNullableChartRelativeRectangle& value) = 0;
  // The getters of owned objects answer the object itself; the setters take
  // the new object and free the one they replace.
  virtual TChartTextOptions* GetTextOptions() const = 0;
  virtual void SetTextOptions(std::unique_ptr<TChartTextOptions> value) = 0;
  virtual TDataLabelOptions* GetLabelOptions() const = 0;
  virtual void SetLabelOptions(std::unique_ptr<TDataLabelOptions> value) = 0;
  virtual TChartFrameOptionsRef GetFrame() const = 0;
  virtual void SetFrame(TChartFrameOptionsRef value) = 0;
  // The pieces of a given text: one rich string, or one value per linked
  // cell.
  virtual const std::vector<TCellValue>& GetTextValues() const = 0;
  virtual void SetTextValues(std::vector<TCellValue> value) = 0;
  // The formula of a text linked to cells; empty otherwise.
  virtual plat::UString GetLinkedFormula() const = 0;
  virtual void SetLinkedFormula(const plat::UString& value) = 0;
  virtual TLinkOption GetLinkKind() const = 0;
  virtual void SetLinkKind(TLinkOption value) = 0;
  virtual int32_t GetSeriesIndex() const = 0;
  virtual void SetSeriesIndex(int32_t value) = 0;
  // -1 for a label of the whole series.
  virtual int32_t GetPointIndex() const = 0;
  virtual void SetPointIndex(int32_t value) = 0;
  // Empty: the format of the source.
  virtual plat::UString GetNumberFormat() const = 0;
  virtual void SetNumberFormat(const plat::UString& value) = 0;
  virtual bool GetShowLeaderLines() const = 0;
  virtual void SetShowLeaderLines(bool value) = 0;
  virtual TChartLineOptions* GetLeaderLines() const = 0;
  virtual void SetLeaderLines(std::unique_ptr<TChartLineOptions> value) = 0;
  // Set by no reader; copied.
  virtual TUIRectangle GetBounds() const = 0;
  virtual void SetBounds(const TUIRectangle& value) = 0;
};

class TDataLabel final : public IDataLabel {
 public:
  TDataLabel() = default;
  // An empty label: no options objects, no layout, every value zero.
  static TDataLabelRef CreateIntf();

  TDataLabelRef Clone() const override;
  TXlsChartLabelPosition GetLabelPosition() const override { return labelPosition_; }
  void SetLabelPosition(const TXlsChartLabelPosition& value) override { labelPosition_ = value; }
  TNullableChartRelativeRectangle GetLayout() const override { return layout_; }
  void SetLayout(const TNullableChartRelativeRectangle& value) override { layout_ = value; }
  TChartTextOptions* GetTextOptions() const override { return textOptions_.get(); }
  void SetTextOptions(std::unique_ptr<TChartTextOptions> value) override { textOptions_ = std::move(value); }
  TDataLabelOptions* GetLabelOptions() const override { return labelOptions_.get(); }
  void SetLabelOptions(std::unique_ptr<TDataLabelOptions> value) override { labelOptions_ = std::move(value); }
  TChartFrameOptionsRef GetFrame() const override { return frame_; }
  void SetFrame(TChartFrameOptionsRef value) override { frame_ = std::move(value); }
  const std::vector<TCellValue>& GetTextValues() const override { return textValues_; }
  void SetTextValues(std::vector<TCellValue> value) override { textValues_ = std::move(value); }
  plat::UString GetLinkedFormula() const override { return linkedFormula_; }
  void SetLinkedFormula(const plat::UString& value) override { linkedFormula_ = value; }
  TLinkOption GetLinkKind() const override { return linkKind_; }
  void SetLinkKind(TLinkOption value) override { linkKind_ = value; }
  int32_t GetSeriesIndex() const override { return seriesIndex_; }
  void SetSeriesIndex(int32_t value) override { seriesIndex_ = value; }
  int32_t GetPointIndex() const override { return pointIndex_; }
  void SetPointIndex(int32_t value) override { pointIndex_ = value; }
  plat::UString GetNumberFormat() const override { return numberFormat_; }
  void SetNumberFormat(const plat::UString& value) override { numberFormat_ = value; }
  bool GetShowLeaderLines() const override { return showLeaderLines_; }
  void SetShowLeaderLines(bool value) override { showLeaderLines_ = value; }
  TChartLineOptions* GetLeaderLines() const override { return leaderLines_.get(); }
  void SetLeaderLines(std::unique_ptr<TChartLineOptions> value) override { leaderLines_ = std::move(value); }
  TUIRectangle GetBounds() const override { return bounds_; }
  void SetBounds(const TUIRectangle& value) override { bounds_ = value; }

 private:
  TXlsChartLabelPosition labelPosition_;
  TNullableChartRelativeRectangle layout_;
  std::unique_ptr<TChartTextOptions> textOptions_;
  TChartFrameOptionsRef frame_;
  std::unique_ptr<TDataLabelOptions> labelOptions_;
  std::vector<TCellValue> textValues_;
  plat::UString linkedFormula_;
  TLinkOption linkKind_ = TLinkOption::None;
  int32_t seriesIndex_ = 0;
  int32_t pointIndex_ = 0;
  plat::UString numberFormat_;
  bool showLeaderLines_ = false;
  std::unique_ptr<TChartLineOptions> leaderLines_;
  TUIRectangle bounds_;
};

}  // namespace dzv
