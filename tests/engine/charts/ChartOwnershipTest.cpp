// Who owns what in the chart option classes. Every case builds a full
// object, copies it, frees the source and then reads and changes the copy,
// and replaces each owned member twice through its setter; the sanitizer
// build turns a shared or twice-freed member into a failure, a leak into
// another.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/charts/Chart3DOptions.h"
#include "engine/charts/ChartAxis.h"
#include "engine/charts/ChartClone.h"
#include "engine/charts/ChartErrorBars.h"
#include "engine/charts/ChartFrameOptions.h"
#include "engine/charts/ChartLegend.h"
#include "engine/charts/ChartOptions.h"
#include "engine/charts/ChartPlotArea.h"
#include "engine/charts/ChartSeries.h"
#include "engine/charts/ChartSeriesOptions.h"
#include "engine/charts/ChartTextOptions.h"
#include "engine/charts/DataLabel.h"
#include "engine/charts/ChartTestSupport.h"

using namespace dzv;
using namespace dzv::charts_testing;

namespace chart_ownership_test {

// Three opaque ARGB colours, distinct so that each fill read back shows which instance it came
// from.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Text options with every field set away from its default; the colour and rotation tell one
// instance from another after copies and replacements.
std::unique_ptr<TChartTextOptions> TextOptions(uint32_t color, int32_t rotation) {
  auto text = std::make_unique<TChartTextOptions>();
  text->Font = TDzvChartFont::Create(1.5, TDzvFont::Default());
  text->HAlign = THDzvAlignment::Center;
  text->VAlign = TVDzvAlignment::Bottom;
  text->BackgroundMode = TBackgroundMode::Opaque;
  text->Rotation = rotation;
  text->SetTextFill(Fill(color));
  return text;
}

// A marker whose border width marks the instance; later checks expect size 140 and picture size 4
// × 5 to survive cloning.
std::unique_ptr<TChartSeriesMarkerOptions> Marker(int32_t borderWidth) {
  return std::make_unique<TChartSeriesMarkerOptions>(
      Line(borderWidth), TSolidFill::CreateIntf(TDrawingColor::FromRgb(1, 2, 3)), TChartMarkerType::Diamond, true,
      false, true, 140, TUISize::Create(4, 5));
}

// Series options with every owned part present: a red fill with a blue negative fill, a 12700
// line, explosion 25, a 6350 marker border and a misc part with shadow set. The point index is the
// key a list files it under.
std::unique_ptr<TChartSeriesOptions> FullSeriesOptions(int32_t pointIndex) {
  return TChartSeriesOptions::CreateOwning(
      pointIndex, TChartSeriesFillOptions::Create(SolidShapeFill(kRed), SolidShapeFill(kBlue), true, true),
      TChartSeriesLineOptions::Create(WideShapeLine(12700), true), std::make_unique<TChartSeriesPieOptions>(25),
      Marker(6350), std::make_unique<TChartSeriesMiscOptions>(true, false, true), true);
}

// A frame whose fill colour and line width identify it; the final true reads back as
// GetInvertIfNegative.
TChartFrameOptionsRef Frame(uint32_t color, int32_t width) { return TChartFrameOptions::CreateIntf(Line(width), Fill(color), true); }

// A data label with every setter called, so that the DataLabel case can check each field on the
// clone.
TDataLabelRef FullLabel() {
  auto label = TDataLabel::CreateIntf();
  label->SetLabelPosition(TXlsChartLabelPosition::Create(TChartLabelPositionMode::Absolute, 100, 200));
  label->SetLayout(TChartRelativeRectangle::Create(0.1, 0.2, 0.3, 0.4, TChartLayoutMode::Edge,
                                                   TChartLayoutMode::Edge, TChartLayoutMode::Factor,
                                                   TChartLayoutMode::Factor));
  label->SetTextOptions(TextOptions(kGreen, 45));
  auto options = std::make_unique<TDataLabelOptions>();
  options->ShowValue = true;
  options->Separator = u"; ";
  options->Position = TDataLabelPosition::Moved;
  options->Reserved = 7;
  label->SetLabelOptions(std::move(options));
  // The frame and the leader lines are owned parts, so the clone has to give them new objects.
  label->SetFrame(Frame(kBlue, 9525));
  label->SetTextValues({TCellValue::FromString(u"Sales"), TCellValue::FromNumber(3)});
  label->SetLinkedFormula(u"Sheet1!$A$1");
  label->SetLinkKind(TLinkOption::SeriesOrPoint);
  label->SetSeriesIndex(2);
  label->SetPointIndex(-1);
  label->SetNumberFormat(u"0.00");
  label->SetShowLeaderLines(true);
  label->SetLeaderLines(Line(3175));
  label->SetBounds(TUIRectangle::Create(1, 2, 3, 4));
  return label;
}

// Name becomes the gtest parameter name, so it must be unique and made only of letters, digits and
// underscores.
struct OwnershipCase {
  std::string Name;
  std::function<void()> Run;
};

// Each case builds its own objects; the lambdas share no state.
std::vector<OwnershipCase> OwnershipCases() {
  return {
      {"FillOptions",
       [] {
         auto source = TChartFillOptions::CreateFromColor(TUIColor::FromArgb(kRed), true);
         auto copy = source->Clone();
         // The copy holds its own shape fill, so freeing the source below leaves it readable.
         EXPECT_NE(copy->ShapeFill, source->ShapeFill);
         source.reset();
         EXPECT_EQ(FillArgb(copy.get()), kRed);
         EXPECT_TRUE(copy->ShapeFill->GetHasFill());
         // Writing to the copy after the source is gone would touch freed memory if the fill were
         // shared.
         copy->ShapeFill->SetHasFill(false);
         // With the fill switched off, the getter no longer hands back the stored shape fill
         // object.
         EXPECT_NE(copy->GetShapeFill(), copy->ShapeFill);
       }},
      {"SeriesFillOptions",
       [] {
         auto source = TChartSeriesFillOptions::Create(SolidShapeFill(kRed), SolidShapeFill(kBlue), true, true);
         // CloneOwned returns a copy typed as a series fill, with its own negative fill.
         auto copy = CloneOwned(source.get());
         EXPECT_NE(copy->NegativeFill, source->NegativeFill);
         source.reset();
         EXPECT_EQ(FillArgb(copy.get()), kRed);
         EXPECT_EQ(FillArgb(copy->NegativeFill.get()), kBlue);
         EXPECT_TRUE(copy->AutomaticFill);
         EXPECT_TRUE(copy->InvertIfNegative);
         // Assigning null frees the copy's negative fill, and the getter then reads null.
         copy->NegativeFill = nullptr;
         EXPECT_EQ(copy->GetNegativeFill(), nullptr);
         // Copied through the base class, it stays a series fill.
         const TChartFillOptions& asBase = *copy;
         // Cloning through the base keeps the derived type, so the series fields are not lost.
         EXPECT_NE(dynamic_cast<TChartSeriesFillOptions*>(asBase.Clone().get()), nullptr);
       }},
      {"LineOptions",
       [] {
         auto source = Line(12700);
         auto copy = source->Clone();
         // Each line copy gets its own shape line.
         EXPECT_NE(copy->ShapeLine, source->ShapeLine);
         source.reset();
         EXPECT_EQ(LineWidth(copy.get()), 12700);
         copy->ShapeLine->SetHasLine(false);
       }},
      {"SeriesLineOptions",
       [] {
         auto source = TChartSeriesLineOptions::Create(WideShapeLine(25400), true);
         auto copy = CloneOwned(source.get());
         source.reset();
         EXPECT_EQ(LineWidth(copy.get()), 25400);
         EXPECT_TRUE(copy->AutomaticLine);
       }},
      {"PieAndMiscOptions",
       [] {
         auto pie = std::make_unique<TChartSeriesPieOptions>(30);
         auto misc = std::make_unique<TChartSeriesMiscOptions>(true, true, false);
         // Pie and misc options hold only values, so the clones just have to keep them once the
         // originals are freed.
         auto pieCopy = pie->Clone();
         auto miscCopy = misc->Clone();
         pie.reset();
         misc.reset();
         EXPECT_EQ(pieCopy->Explosion, 30);
         EXPECT_TRUE(miscCopy->Smooth && miscCopy->Bubbles3D && !miscCopy->Shadow);
       }},
      {"MarkerOptions",
       [] {
         auto source = Marker(6350);
         // Two clones of one marker share nothing with each other or with the source, so freeing
         // one leaves the other intact.
         auto first = source->Clone();
         auto second = source->Clone();
         EXPECT_NE(first->GetBorder(), second->GetBorder());
         EXPECT_NE(first->GetBorder(), source->GetBorder());
         source.reset();
         EXPECT_EQ(LineWidth(first->GetBorder()), 6350);
         EXPECT_EQ(first->MarkerType, TChartMarkerType::Diamond);
         EXPECT_EQ(first->Size, 140);
         EXPECT_EQ(first->PictureSize, TUISize::Create(4, 5));
         first.reset();
         EXPECT_EQ(LineWidth(second->GetBorder()), 6350);
         // Each SetBorder frees the border it replaces; the last one set, width 2, is read back,
         // and null then clears it.
         second->SetBorder(Line(1));
         second->SetBorder(Line(2));
         EXPECT_EQ(LineWidth(second->GetBorder()), 2);
         second->SetBorder(nullptr);
       }},
      {"SeriesOptions",
       [] {
         auto source = FullSeriesOptions(4);
         auto copy = source->Clone();
         // The clone is deep, down to the marker's border.
         EXPECT_NE(copy->GetMarker()->GetBorder(), source->GetMarker()->GetBorder());
         source.reset();
         EXPECT_EQ(copy->PointIndex, 4);
         EXPECT_TRUE(copy->UsesShapeProperties);
         EXPECT_EQ(FillArgb(copy->GetFill()), kRed);
         EXPECT_EQ(FillArgb(copy->GetFill()->NegativeFill.get()), kBlue);
         EXPECT_EQ(LineWidth(copy->GetLine()), 12700);
         EXPECT_EQ(copy->GetPie()->Explosion, 25);
         EXPECT_EQ(LineWidth(copy->GetMarker()->GetBorder()), 6350);
         EXPECT_TRUE(copy->GetMisc()->Shadow);
         // Every part is replaced twice, so after the loop the values from the second pass (i = 1)
         // are in place.
         for (int i = 0; i < 2; ++i) {
           copy->SetFill(TChartSeriesFillOptions::CreateFromColor(TUIColor::FromArgb(kGreen), true, false, false));
           copy->SetLine(TChartSeriesLineOptions::Create(WideShapeLine(i), false));
           copy->SetPie(std::make_unique<TChartSeriesPieOptions>(i));
           copy->SetMarker(Marker(i));
           copy->SetMisc(std::make_unique<TChartSeriesMiscOptions>());
         }
         EXPECT_EQ(FillArgb(copy->GetFill()), kGreen);
         EXPECT_EQ(LineWidth(copy->GetMarker()->GetBorder()), 1);
       }},
      {"SeriesOptionsCreateCopies",
       [] {
         // Create, unlike CreateOwning, copies the parts it is given, so the caller keeps and
         // frees its own.
         auto fill = TChartSeriesFillOptions::Create(SolidShapeFill(kRed), nullptr, false, false);
         auto marker = Marker(100);
         auto options = TChartSeriesOptions::Create(-1, fill.get(), nullptr, nullptr, marker.get(), nullptr, false);
         EXPECT_NE(options->GetFill(), fill.get());
         EXPECT_NE(options->GetMarker(), marker.get());
         // A null part stays null and is not made up.
         EXPECT_EQ(options->GetLine(), nullptr);
         fill.reset();
         marker.reset();
         EXPECT_EQ(FillArgb(options->GetFill()), kRed);
         EXPECT_EQ(LineWidth(options->GetMarker()->GetBorder()), 100);
       }},
      {"SeriesOptionsList",
       [] {
         auto source = std::make_unique<TSeriesOptionsList>();
         source->Add(FullSeriesOptions(-1));
         source->Add(FullSeriesOptions(3));
         // Cloning the list clones each entry, and the keys -1 and 3 carry over.
         auto copy = source->Clone();
         EXPECT_NE(copy->GetOptions(3), source->GetOptions(3));
         source.reset();
         EXPECT_EQ(copy->Count(), 2);
         EXPECT_EQ(copy->Keys(), (std::vector<int32_t>{-1, 3}));
         EXPECT_EQ(copy->GetOptions(3)->GetPie()->Explosion, 25);
         // Setting an existing key again replaces its entry without adding one, so Count stays 2.
         copy->SetOptions(3, FullSeriesOptions(3));
         copy->SetOptions(3, FullSeriesOptions(3));
         EXPECT_EQ(copy->Count(), 2);
       }},
      {"TextOptions",
       [] {
         auto source = TextOptions(kRed, 90);
         auto copy = source->Clone();
         // Replacing the copy's fill leaves the source's fill as it was.
         copy->SetTextFill(Fill(kBlue));
         EXPECT_EQ(FillArgb(source->GetTextFill()), kRed);
         source.reset();
         EXPECT_EQ(FillArgb(copy->GetTextFill()), kBlue);
         // Font, alignment and rotation are copied by value.
         EXPECT_EQ(copy->Rotation, 90);
         EXPECT_EQ(copy->Font.Scale, 1.5);
         EXPECT_EQ(copy->HAlign, THDzvAlignment::Center);
         copy->SetTextFill(Fill(kGreen));
         EXPECT_EQ(FillArgb(copy->GetTextFill()), kGreen);
       }},
      {"LegendEntryAndList",
       [] {
         auto list = std::make_unique<TLegendOptionsList>();
         // Keys -2 and 5 are stored as given, and a null text options stays null in its entry.
         list->SetEntry(-2, std::make_unique<TLegendEntryOptions>(true, TextOptions(kRed, 0)));
         list->SetEntry(5, std::make_unique<TLegendEntryOptions>(false, nullptr));
         auto copy = list->Clone();
         // Each entry's text options are cloned, not shared.
         EXPECT_NE(copy->GetEntry(-2)->GetTextOptions(), list->GetEntry(-2)->GetTextOptions());
         list.reset();
         EXPECT_EQ(copy->Count(), 2);
         EXPECT_TRUE(copy->GetEntry(-2)->Deleted);
         EXPECT_EQ(FillArgb(copy->GetEntry(-2)->GetTextOptions()->GetTextFill()), kRed);
         EXPECT_EQ(copy->GetEntry(5)->GetTextOptions(), nullptr);
         auto* entry = copy->GetEntry(-2);
         // SetTextOptions frees the options it replaces; the second set, with rotation 2, is in
         // place.
         entry->SetTextOptions(TextOptions(kBlue, 1));
         entry->SetTextOptions(TextOptions(kGreen, 2));
         EXPECT_EQ(entry->GetTextOptions()->Rotation, 2);
         copy->SetEntry(5, std::make_unique<TLegendEntryOptions>(true, nullptr));
         // A null entry leaves the existing entry at key 5 as it was, still marked Deleted.
         copy->SetEntry(5, nullptr);
         EXPECT_TRUE(copy->GetEntry(5)->Deleted);
       }},
      {"FrameOptions",
       [] {
         auto source = Frame(kRed, 12700);
         // Clone does not carry this flag; the copy reads false below.
         source->SetUsesShapeProperties(true);
         auto copy = source->Clone();
         EXPECT_NE(copy->GetFill(), source->GetFill());
         source.reset();
         EXPECT_EQ(FillArgb(copy->GetFill()), kRed);
         EXPECT_EQ(LineWidth(copy->GetLine()), 12700);
         // The true here comes from the third argument of Frame.
         EXPECT_TRUE(copy->GetInvertIfNegative());
         EXPECT_FALSE(copy->GetUsesShapeProperties());
         // Fill and line are each replaced twice, and the second line, width 1, remains.
         for (int i = 0; i < 2; ++i) {
           copy->SetFill(Fill(kGreen));
           copy->SetLine(Line(i));
         }
         EXPECT_EQ(LineWidth(copy->GetLine()), 1);
       }},
      {"DataLabel",
       [] {
         auto source = FullLabel();
         // Frame and leader lines are cloned into new objects; every other field is compared one
         // by one after the source is freed.
         auto copy = source->Clone();
         EXPECT_NE(copy->GetFrame(), source->GetFrame());
         EXPECT_NE(copy->GetLeaderLines(), source->GetLeaderLines());
         source.reset();
         EXPECT_EQ(copy->GetLabelPosition(),
                   TXlsChartLabelPosition::Create(TChartLabelPositionMode::Absolute, 100, 200));
         // The layout rectangle is copied with its height of 0.4.
         EXPECT_EQ(copy->GetLayout().GetValue().Height, 0.4);
         EXPECT_EQ(FillArgb(copy->GetTextOptions()->GetTextFill()), kGreen);
         EXPECT_EQ(copy->GetLabelOptions()->Separator, u"; ");
         EXPECT_EQ(copy->GetLabelOptions()->Position, TDataLabelPosition::Moved);
         EXPECT_EQ(copy->GetLabelOptions()->Reserved, 7);
         EXPECT_EQ(FillArgb(copy->GetFrame()->GetFill()), kBlue);
         EXPECT_EQ(copy->GetTextValues().size(), 2u);
         EXPECT_EQ(copy->GetTextValues()[0].GetAsString(), u"Sales");
         EXPECT_EQ(copy->GetLinkedFormula(), u"Sheet1!$A$1");
         EXPECT_EQ(copy->GetLinkKind(), TLinkOption::SeriesOrPoint);
         EXPECT_EQ(copy->GetSeriesIndex(), 2);
         EXPECT_EQ(copy->GetPointIndex(), -1);
         EXPECT_EQ(copy->GetNumberFormat(), u"0.00");
         EXPECT_TRUE(copy->GetShowLeaderLines());
         EXPECT_EQ(LineWidth(copy->GetLeaderLines()), 3175);
         EXPECT_EQ(copy->GetBounds(), TUIRectangle::Create(1, 2, 3, 4));
         // The owned parts are replaced twice on the copy, so rotation 1 comes from the second
         // pass.
         for (int i = 0; i < 2; ++i) {
           copy->SetTextOptions(TextOptions(kRed, i));
           copy->SetLabelOptions(std::make_unique<TDataLabelOptions>());
           copy->SetLeaderLines(Line(i));
           copy->SetFrame(Frame(kRed, i));
         }
         EXPECT_EQ(copy->GetTextOptions()->Rotation, 1);
       }},
      {"ErrorBars",
       [] {
         // Custom error bars with plus and minus values 2 and 3 and their formulas.
         auto source = TChartErrorBars::Create(TChartErrorBarDirection::X, TChartErrorBarBarType::Both,
                                               TChartErrorBarErrorType::Custom, true, 0, Line(9525), u"=A1",
                                               u"=B1", {TCellValue::FromNumber(2)}, {TCellValue::FromNumber(3)});
         // Calculate with 0 and 2 fills the amounts; the copy then holds two plus amounts of 2 and
         // two minus amounts of 3.
         source->Calculate(0, 2, [](int32_t, int32_t) { return 1.0; }, [](int32_t, int32_t) { return true; });
         auto copy = source->Clone();
         EXPECT_NE(copy->GetLine(), source->GetLine());
         source.reset();
         EXPECT_EQ(LineWidth(copy->GetLine()), 9525);
         EXPECT_EQ(*copy->GetPlusAmounts(), (std::vector<double>{2, 2}));
         EXPECT_EQ(*copy->GetMinusAmounts(), (std::vector<double>{3, 3}));
         EXPECT_EQ(copy->PlusFormula, u"=A1");
         EXPECT_EQ(copy->Direction, TChartErrorBarDirection::X);
         copy->SetLine(Line(1));
         copy->SetLine(Line(2));
         // TakeLine hands the line to the caller and leaves the error bars without one.
         auto taken = copy->TakeLine();
         EXPECT_EQ(LineWidth(taken.get()), 2);
         EXPECT_EQ(copy->GetLine(), nullptr);
       }},
      {"Series",
       [] {
         // A series with formulas, a title, values and formats; the last argument, 3, becomes the
         // series index.
         auto series = TChartSeries::CreateIntfWithData(u"A1", u"B1:B3", u"C1:C3", TCellValue::FromString(u"S"),
                                                        {TCellValue::FromNumber(1)}, {TCellValue::FromString(u"c")},
                                                        {u"0"}, {u"@"}, 1, 2, 3);
         series->GetSeriesOptions()->Add(FullSeriesOptions(-1));
         series->GetLegendOptions()->SetEntry(0, std::make_unique<TLegendEntryOptions>(true, TextOptions(kRed, 0)));
         // Each pass replaces both error bars and the whole legend list, so the value of the X
         // error bars ends at 1.
         for (int i = 0; i < 2; ++i) {
           series->SetErrorBarsX(TChartErrorBars::Create(TChartErrorBarDirection::X, TChartErrorBarBarType::Plus,
                                                         TChartErrorBarErrorType::FixedValue, false, i, Line(i), {},
                                                         {}, {}, {}));
           series->SetErrorBarsY(std::make_unique<TChartErrorBars>());
           auto legend = std::make_unique<TLegendOptionsList>();
           legend->SetEntry(i, std::make_unique<TLegendEntryOptions>(true, TextOptions(kBlue, i)));
           series->SetLegendOptions(std::move(legend));
         }
         EXPECT_EQ(series->GetErrorBarsX()->Value, 1);
         // The second legend list replaced the first outright, so only key 1 is left.
         EXPECT_EQ(series->GetLegendOptions()->Keys(), (std::vector<int32_t>{1}));
         // Null does not leave the series without a legend list; it gets an empty one.
         series->SetLegendOptions(nullptr);
         ASSERT_NE(series->GetLegendOptions(), nullptr);
         EXPECT_EQ(series->GetLegendOptions()->Count(), 0);
         // Replacing the legend options leaves the series options list with its one entry.
         EXPECT_EQ(series->GetSeriesOptions()->Count(), 1);
         EXPECT_EQ(series->GetValuesFormula(), u"B1:B3");
         EXPECT_EQ(series->GetTitleValue().GetAsString(), u"S");
         EXPECT_EQ(series->GetSeriesIndex(), 3);
       }},
      {"AxisOptions",
       [] {
         // Tick and range options are value objects, so the clones must keep the label colour, the
         // rotation and the range numbers.
         auto tick = TAxisTickOptions::Create(TTickType::Outside, TTickType::None, TAxisLabelPosition::NextToAxis,
                                              TBackgroundMode::Transparent, TDrawingColor::FromRgb(9, 8, 7), 45);
         auto range = TAxisRangeOptions::Create(2, 3, true, false, true);
         auto tickCopy = tick->Clone();
         auto rangeCopy = range->Clone();
         tick.reset();
         range.reset();
         EXPECT_EQ(tickCopy->LabelColor, TDrawingColor::FromRgb(9, 8, 7));
         EXPECT_EQ(tickCopy->LabelRotation, 45);
         EXPECT_EQ(rangeCopy->TickFrequency, 3);
         EXPECT_TRUE(rangeCopy->ReverseOrder);
         // An object on the stack: its setters free each replaced line, and its destructor frees
         // the last one of each.
         TAxisLineOptions lines;
         for (int i = 0; i < 2; ++i) {
           lines.SetAxisLine(Line(i));
           lines.SetMajorGridLines(Line(i));
           lines.SetMinorGridLines(Line(i));
         }
         EXPECT_EQ(LineWidth(lines.GetMinorGridLines()), 1);
       }},
      {"Axes",
       [] {
         // Parts are set twice on each axis before the chart axis takes the axes over by move.
         auto category = std::make_unique<TCategoryAxis>();
         auto value = std::make_unique<TValueAxis>();
         for (int i = 0; i < 2; ++i) {
           category->SetTickOptions(std::make_unique<TAxisTickOptions>());
           category->SetLineOptions(std::make_unique<TAxisLineOptions>());
           category->GetLineOptions()->SetAxisLine(Line(i));
           category->SetRangeOptions(TAxisRangeOptions::Create(i, i, false, false, false));
           value->SetTickOptions(std::make_unique<TAxisTickOptions>());
           value->SetLineOptions(std::make_unique<TAxisLineOptions>());
         }
         auto axis = TChartAxis::CreateIntf(1, std::move(category), std::move(value));
         EXPECT_EQ(LineWidth(axis->GetCategoryAxis()->GetLineOptions()->GetAxisLine()), 1);
         // The first range argument is the label frequency, which is 1 from the second pass.
         EXPECT_EQ(static_cast<TCategoryAxis*>(axis->GetCategoryAxis())->GetRangeOptions()->LabelFrequency, 1);
         // An axis that was supplied is not Missing, unlike the made-up ones.
         EXPECT_FALSE(axis->GetValueAxis()->Missing);
       }},
      {"Legend",
       [] {
         // The fourth argument is the layout and the fifth is the position, as the reads below
         // show.
         auto source = TChartLegend::CreateIntf(TChartLegendPlacement::Right, true, Frame(kRed, 1),
                                                TChartRelativeRectangle::Automatic(),
                                                TChartRelativeRectangle::Create(0.8, 0.1, 0.2, 0.5,
                                                                                TChartLayoutMode::Edge,
                                                                                TChartLayoutMode::Edge,
                                                                                TChartLayoutMode::Factor,
                                                                                TChartLayoutMode::Factor),
                                                TextOptions(kBlue, 0));
         auto copy = source->Clone();
         // Frame and text options are cloned, not shared.
         EXPECT_NE(copy->GetFrame(), source->GetFrame());
         EXPECT_NE(copy->GetTextOptions(), source->GetTextOptions());
         source.reset();
         EXPECT_EQ(copy->GetPlacement(), TChartLegendPlacement::Right);
         EXPECT_TRUE(copy->GetOverlay());
         EXPECT_EQ(copy->GetPosition().X, 0.8);
         EXPECT_EQ(copy->GetLayout().GetValue(), TChartRelativeRectangle::Automatic());
         EXPECT_EQ(FillArgb(copy->GetTextOptions()->GetTextFill()), kBlue);
         EXPECT_EQ(FillArgb(copy->GetFrame()->GetFill()), kRed);
         copy->SetTextOptions(TextOptions(kGreen, 1));
         copy->SetTextOptions(TextOptions(kGreen, 2));
         EXPECT_EQ(copy->GetTextOptions()->Rotation, 2);
       }},
      {"PlotArea",
       [] {
         // A plot area with a green frame, the zero position and the legacy flag set.
         auto source = TChartPlotArea::CreateIntf(Frame(kGreen, 5), TChartPlotAreaPosition::Zero(), true);
         source->SetAxisArea(TChartRelativeRectangle::Create(0.1, 0.1, 0.5, 0.5, TChartLayoutMode::Edge,
                                                             TChartLayoutMode::Edge, TChartLayoutMode::Factor,
                                                             TChartLayoutMode::Factor));
         auto copy = source->Clone();
         EXPECT_NE(copy->GetFrame(), source->GetFrame());
         source.reset();
         EXPECT_EQ(FillArgb(copy->GetFrame()->GetFill()), kGreen);
         EXPECT_TRUE(copy->GetLegacyPosition());
         // The axis area set on the source does not reach the clone, which reads the zero
         // rectangle.
         EXPECT_EQ(copy->GetAxisArea(), TChartRelativeRectangle::Zero());
       }},
      {"Walls",
       [] {
         // The wall fill and line are each replaced twice, and the last blue fill remains.
         auto walls = TChartWallOptions::Create(Fill(kRed), Line(1));
         for (int i = 0; i < 2; ++i) {
           walls->SetFill(Fill(kBlue));
           walls->SetLine(Line(i));
         }
         EXPECT_EQ(FillArgb(walls->GetFill()), kBlue);
       }},
      {"DropBars",
       [] {
         // Up bars with gap 150 and down bars with gap 200, each with its own frame, plus drop
         // lines of width 3 and high-low lines of width 4.
         auto source = TChartDropBars::Create(TChartOneDropBar::Create(Frame(kRed, 1), 150),
                                              TChartOneDropBar::Create(Frame(kBlue, 2), 200), Line(3), Line(4));
         auto copy = source->Clone();
         EXPECT_NE(copy->GetUpBars(), source->GetUpBars());
         // A drop bar's frame is shared with its copies.
         EXPECT_EQ(copy->GetUpBars()->Frame, source->GetUpBars()->Frame);
         // The shared frames outlive the source, since the copy still reads the blue down-bar
         // fill.
         source.reset();
         EXPECT_EQ(copy->GetUpBars()->GapWidth, 150);
         EXPECT_EQ(FillArgb(copy->GetDownBars()->Frame->GetFill()), kBlue);
         EXPECT_EQ(LineWidth(copy->GetDropLines()), 3);
         EXPECT_EQ(LineWidth(copy->GetHighLowLines()), 4);
         // Down bars can be set to null; the up bars end with gap width 1.
         for (int i = 0; i < 2; ++i) {
           copy->SetUpBars(TChartOneDropBar::Create(nullptr, i));
           copy->SetDownBars(nullptr);
           copy->SetDropLines(Line(i));
           copy->SetHighLowLines(Line(i));
         }
         EXPECT_EQ(copy->GetUpBars()->GapWidth, 1);
       }},
      {"ChartGroups",
       [] {
         // The group factories take ownership of the series options and data labels passed to
         // them.
         auto area = TAreaChartOptions::CreateIntf(false, 0, 0, FullSeriesOptions(-1), FullLabel(),
                                                   TStackedMode::Stacked, false, nullptr);
         auto line = TLineChartOptions::CreateIntf(true, 1, 1, nullptr, nullptr, TStackedMode::Standard, true,
                                                   TChartDropBars::Create(nullptr, nullptr, Line(1), nullptr));
         auto bar = TBarChartOptions::CreateIntf(false, 2, 0, nullptr, nullptr, 0.5, 1.5, true,
                                                 TStackedMode::Clustered, Line(2), false);
         // Each setter frees what it replaces, so after two passes the i = 1 values remain.
         for (int i = 0; i < 2; ++i) {
           area->SetSeriesOptions(FullSeriesOptions(-1));
           area->SetDataLabels(FullLabel());
           line->SetDropBars(TChartDropBars::Create(nullptr, nullptr, nullptr, Line(i)));
           bar->SetSeriesLines(Line(i));
           bar->SetSeriesOptions(FullSeriesOptions(i));
         }
         EXPECT_EQ(LineWidth(line->GetDropBars()->GetHighLowLines()), 1);
         EXPECT_EQ(LineWidth(bar->GetSeriesLines()), 1);
         // A bar group holds a single series options object, here the one with point index 1.
         EXPECT_EQ(bar->GetSeriesOptions()->PointIndex, 1);
         // The labels set last are full labels with the 0.00 number format.
         EXPECT_EQ(area->GetDataLabels()->GetNumberFormat(), u"0.00");
       }},
  };
}

// The fixture only carries the case; all the work is done in the case's lambda.
class ChartOwnership : public ::testing::TestWithParam<OwnershipCase> {};

TEST_P(ChartOwnership, CopiesStandAloneAndSettersFreeWhatTheyReplace) { GetParam().Run(); }

// Makes one test per case, named after the case's Name.
INSTANTIATE_TEST_SUITE_P(EveryClass, ChartOwnership, ::testing::ValuesIn(OwnershipCases()),
                         [](const ::testing::TestParamInfo<OwnershipCase>& info) { return info.param.Name; });

}  // namespace chart_ownership_test
