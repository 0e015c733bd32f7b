/*
 * Builds and copies the fill and line settings that chart elements carry. The two helpers in
 * chart_fill_options do the shared work: CopyFill turns a held fill into a clone, and
 * SolidShapeFill wraps a colour in a solid shape fill. Through them, the fill getters and each
 * Clone hand out clones rather than the held shape objects. The series classes add flags that pass
 * unchanged through Create and Clone. Each Clone override builds an object of its own class, so a
 * copy taken through a base pointer keeps those flags.
 */
#include "engine/charts/ChartFillOptions.h"

#include "engine/core/DrawingColor.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"

namespace dzv {

namespace chart_fill_options {

// A null fill stays null; otherwise the copy comes from the fill's own CloneIntf. Both fill
// getters use this, and so, through them, do both fill Clone methods.
std::shared_ptr<IShapeFill> CopyFill(const std::shared_ptr<IShapeFill>& fill) {
  return fill ? fill->CloneIntf() : nullptr;
}

// The solid fill is built whatever hasFill is, and hasFill goes to the shape fill itself, so a
// fill with hasFill false still carries the colour.
std::shared_ptr<IShapeFill> SolidShapeFill(TUIColor color, bool hasFill) {
  return TShapeFill::CreateIntf(hasFill, TSolidFill::CreateIntf(TDrawingColor::FromColor(color)));
}

}  // namespace chart_fill_options

TChartFillOptions::TChartFillOptions(std::shared_ptr<IShapeFill> shapeFill) : ShapeFill(std::move(shapeFill)) {}

std::unique_ptr<TChartFillOptions> TChartFillOptions::Create(std::shared_ptr<IShapeFill> shapeFill) {
  return std::make_unique<TChartFillOptions>(std::move(shapeFill));
}

std::unique_ptr<TChartFillOptions> TChartFillOptions::CreateFromColor(TUIColor color, bool hasFill) {
  return Create(chart_fill_options::SolidShapeFill(color, hasFill));
}

std::shared_ptr<IShapeFill> TChartFillOptions::GetShapeFill() const { return chart_fill_options::CopyFill(ShapeFill); }

// Goes through GetShapeFill, so the new object holds a clone instead of the same fill reference as
// this one.
std::unique_ptr<TChartFillOptions> TChartFillOptions::Clone() const { return Create(GetShapeFill()); }

std::unique_ptr<TChartSeriesFillOptions> TChartSeriesFillOptions::Create(std::shared_ptr<IShapeFill> shapeFill,
                                                                         std::shared_ptr<IShapeFill> negativeFill,
                                                                         bool automaticFill, bool invertIfNegative) {
  // The class has only a default constructor, so the fields are filled in one by one after
  // construction.
  auto result = std::make_unique<TChartSeriesFillOptions>();
  result->ShapeFill = std::move(shapeFill);
  result->NegativeFill = std::move(negativeFill);
  result->AutomaticFill = automaticFill;
  result->InvertIfNegative = invertIfNegative;
  return result;
}

std::unique_ptr<TChartSeriesFillOptions> TChartSeriesFillOptions::CreateFromColor(TUIColor color, bool hasFill,
                                                                                  bool automaticFill,
                                                                                  bool invertIfNegative) {
  // The negative fill is left null even when invertIfNegative is true.
  return Create(chart_fill_options::SolidShapeFill(color, hasFill), nullptr, automaticFill, invertIfNegative);
}

std::shared_ptr<IShapeFill> TChartSeriesFillOptions::GetNegativeFill() const {
  return chart_fill_options::CopyFill(NegativeFill);
}

std::unique_ptr<TChartFillOptions> TChartSeriesFillOptions::Clone() const {
  // Builds a TChartSeriesFillOptions, so the flags and the negative fill survive a copy taken
  // through a TChartFillOptions pointer.
  return Create(GetShapeFill(), GetNegativeFill(), AutomaticFill, InvertIfNegative);
}

TChartLineOptions::TChartLineOptions(std::shared_ptr<IShapeLine> shapeLine) : ShapeLine(std::move(shapeLine)) {}

std::unique_ptr<TChartLineOptions> TChartLineOptions::Create(std::shared_ptr<IShapeLine> shapeLine) {
  return std::make_unique<TChartLineOptions>(std::move(shapeLine));
}

std::unique_ptr<TChartLineOptions> TChartLineOptions::Clone() const {
  // Same null rule as CopyFill, written out for lines.
  return Create(ShapeLine ? ShapeLine->CloneIntf() : nullptr);
}

std::unique_ptr<TChartSeriesLineOptions> TChartSeriesLineOptions::Create(std::shared_ptr<IShapeLine> shapeLine,
                                                                         bool automaticLine) {
  auto result = std::make_unique<TChartSeriesLineOptions>();
  result->ShapeLine = std::move(shapeLine);
  result->AutomaticLine = automaticLine;
  return result;
}

std::unique_ptr<TChartLineOptions> TChartSeriesLineOptions::Clone() const {
  // Keeps AutomaticLine, which the base Clone would not carry over.
  return Create(ShapeLine ? ShapeLine->CloneIntf() : nullptr, AutomaticLine);
}

}  // namespace dzv
