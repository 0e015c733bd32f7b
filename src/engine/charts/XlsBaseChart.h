#pragma once
// What the two chart objects share: the workbook that made the chart (held
// by a handle that tells when it is gone), the sheet the chart lives on (by
// its identifier, so the chart follows it when sheets move), the chart
// section, the five default fonts, the plot growth and the plotting
// switches. Every operation finds its chart section again before it reads
// it: a chart whose workbook is gone raises core error 2, one whose sheet is
// gone reads as the object of each operation says, and one whose drawing
// object was deleted counts as a chart without section (core error 2).

#include <cstdint>
#include <memory>

#include "engine/charts/ExcelChart.h"
#include "engine/core/Identifiers.h"

namespace dzv {

class IFormulaCellList;
class TCellList;
class TDzvChart;
class TDzvSpreadsheet;
class TSheet;
class TSheetDrawingObjects;
struct TChartObjectRequest;

class TXlsBaseChart : public IExcelChart {
 public:
  ~TXlsBaseChart() override;
  TXlsBaseChart(const TXlsBaseChart&) = delete;
  TXlsBaseChart& operator=(const TXlsBaseChart&) = delete;

  TChartFrameOptionsRef GetBackground() override { return Background; }
  TDzvChartFont GetDefaultFont() override { return DefaultFont; }
  TDzvChartFont GetDefaultLabelFont() override { return DefaultLabelFont; }
  TDzvChartFont GetDefaultAxisFont() override { return DefaultAxisFont; }
  TDzvChartFont GetDefaultAxisTitleFont() override { return DefaultAxisTitleFont; }
  TDzvChartFont GetDefaultTitleFont() override { return DefaultTitleFont; }
  TPlotEmptyCells GetPlotEmptyCells() override { return static_cast<TPlotEmptyCells>(PlotEmptyCells); }
  void SetPlotEmptyCells(TPlotEmptyCells value) override { PlotEmptyCells = static_cast<int32_t>(value); }
  bool GetPlotHiddenData() override { return PlotHiddenData; }
  void SetPlotHiddenData(bool value) override { PlotHiddenData = value; }
  // The chart section adds a shape built from the description on its
  // drawing.
  void AddAutoShape(const TShapeProperties& shape) override;

  // Operations on the objects of the chart section's drawing, object index
  // checked against GetObjectCount (not when the path holds "\\", "@" or
  // "|"). The rich-text form hands the drawing the rich string itself.
  void SetObjectText(int32_t index, const plat::UString& path, const plat::UString& text) override;
  void SetObjectRichText(int32_t index, const plat::UString& path, const TRichString& text) override;
  void SetObjectDrawingText(int32_t index, const plat::UString& path, const TDrawingRichString& text) override;
  void DeleteObject(int32_t index) override;
  // By path the index is checked against GetObjectCount, otherwise against
  // the drawing's pictures.
  void GetImage(int32_t index, const plat::UString& path, bool byPath, plat::TStream& stream,
                TXlsImgType& imageType) override;

  // Core error 2, "There is no open file.", without a chart section (the
  // workbook gone, the chart's object deleted); every object and series
  // operation starts with it. Returns the live section.
  TDzvChart& CheckChart() const;

 protected:
  explicit TXlsBaseChart(const TChartObjectRequest& request);

  // The workbook; core error 2 once it is gone.
  TDzvSpreadsheet& Book() const;
  // The sheet's current 1-based index; 0 or less when it is gone.
  int32_t SheetIndex() const;
  // The chart section when it still belongs to its sheet; null when the
  // sheet or the object is gone.
  TDzvChart* FindChart() const;
  // The cells series formulas are read against: the worksheet's own
  // table, or an empty one of the workbook kept in holder.
  IFormulaCellList* Cells(std::unique_ptr<TCellList>& holder) const;
  // The drawing's objects of the chart section (with its notes).
  static TSheetDrawingObjects ObjectsOf(TDzvChart& chart);
  // The text of object index (1-based, checked) or of the object at path in
  // the text form mode (0 plain, 1 rich string, 2 drawing text).
  void SetObjectTextAs(int32_t index, const plat::UString& path, int32_t mode, const TDrawingRichString& drawingText,
                       const TRichString& richText);
  // Series index checked (core error 5, or 6 without series) against the
  // series count, or, while the chart's sheet is gone, against the count
  // last seen with the chart there (KnownSeriesCount, which GetSeriesCount
  // keeps).
  int32_t CheckedSeriesCount(int32_t seriesIndex);
  // The series a chart whose sheet is gone answers: #REF! for its title,
  // values and categories.
  static TChartSeriesRef RefErrorSeries();
  // The smaller of the two growth factors.
  double FontScale() const { return PlotGrowthX < PlotGrowthY ? PlotGrowthX : PlotGrowthY; }
  // The fonts nothing filled: the default font from the theme's minor font
  // (Calibri in the default theme) at 10 points in theme colour 1, the
  // label font a copy of it, the axis font the theme's minor font (xlsx)
  // or the font of cell format 0 (BIFF8), the title font 18 points from
  // chart style 100 on, the axis title font the axis font in bold.
  void CompleteDefaultFonts(bool isXlsx);

  TChartFrameOptionsRef Background;
  TDzvChartFont DefaultFont = TDzvChartFont::Empty();
  TDzvChartFont DefaultLabelFont = TDzvChartFont::Empty();
  TDzvChartFont DefaultAxisFont = TDzvChartFont::Empty();
  TDzvChartFont DefaultTitleFont = TDzvChartFont::Empty();
  TDzvChartFont DefaultAxisTitleFont = TDzvChartFont::Empty();
  double PlotGrowthY = 1.0;
  double PlotGrowthX = 1.0;
  int32_t PlotEmptyCells = 0;
  bool PlotHiddenData = false;
  int32_t KnownSeriesCount = 0;

 private:
  std::weak_ptr<TDzvSpreadsheet> workbook_;
  TGUID sheetGuid_{};
  // Not owned: compared with what the sheet holds before every use.
  TDzvChart* chart_;
  // The worksheet's table is the sheet's own; otherwise the chart reads
  // against an empty table made for each call.
  bool ownsCellList_;
  int32_t objectIndex_;
  plat::UString objectPath_;
};

}  // namespace dzv
