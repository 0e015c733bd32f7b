// Chart record trees of .xls files: every substream of the "Workbook" stream
// of a compound file read through the record dispatcher, the chart of each
// chart sheet and each embedded chart built as a tree of records. Every
// tree is then written (the bytes written must be the size it reported),
// copied, and the copy changed: rows inserted above its data, its first
// series deleted and a new series added, and written again. Every series is
// also read as the chart API's series (formats, legend entries, error bars,
// formula texts; no workbook to evaluate against), every text as a label,
// every frame and axis group as options.
// fuzz-seeds: tests/data/charts

#include <memory>
#include <vector>

#include "FuzzRecordWriter.h"
#include "FuzzSectionWalk.h"
#include "FuzzWorkbookStream.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartPlotArea.h"
#include "engine/charts/ChartRecords.h"
#include "engine/charts/ChartSeries.h"
#include "engine/charts/DataLabel.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/Exception.h"

namespace {

// Reads every record of list through the chart API's conversions; a
// damaged record is an engine error.
void ReadAsOptions(const dzv::TChartRecordList& list) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    dzv::TBaseRecord* item = list.GetItem(i);
    try {
      if (auto* series = dynamic_cast<dzv::TChartSeriesRecord*>(item))
        (void)dzv::TChartSeriesRecord::ToChartSeries(*series, nullptr, nullptr, true, true, false, true, 1);
      else if (auto* text = dynamic_cast<dzv::TChartTextRecord*>(item))
        (void)text->ToDataLabel(nullptr, nullptr, true, false, true, 1);
      else if (auto* frame = dynamic_cast<dzv::TChartFrameRecord*>(item))
        (void)frame->ToFrameOptions(nullptr, true);
      else if (auto* axes = dynamic_cast<dzv::TChartAxisParentRecord*>(item))
        (void)axes->ToPlotArea(nullptr, dzv::TChartPlotAreaPosition::Zero(), false);
      else if (auto* legend = dynamic_cast<dzv::TChartLegendRecord*>(item))
        (void)legend->GetOverlay();
    } catch (const plat::Exception&) {
    }
    if (auto* chart = dynamic_cast<dzv::TChartBaseRecord*>(item); chart && chart->Children)
      ReadAsOptions(*chart->Children);
  }
}

void Exercise(dzv::TChartDef& def) {
  ReadAsOptions(def.Records);
  fuzz::TCountingWriter writer;
  def.SaveToStream(writer, nullptr);
  fuzz::CheckWritten(writer, def.TotalSize());
  std::unique_ptr<dzv::TCoreChartDef> copy = def.Clone(nullptr, nullptr);
  auto& changed = static_cast<dzv::TChartDef&>(*copy);
  if (changed.GetChartCache().Series.Count() != def.GetChartCache().Series.Count()) __builtin_trap();
  dzv::TSheetInfo info;
  try {
    changed.ArrangeInsertRange(dzv::TXlsCellRange::Create(1, 0, 1, 255), 3, 0, info);
  } catch (const plat::Exception&) {
  }
  if (changed.GetChartCache().Series.Count() > 0) changed.DeleteSeries(0);
  changed.AddSeries(std::make_unique<dzv::TChartSeriesRecord>(dzv::kChartSeriesId, plat::TBytes(12, 0)));
  fuzz::TCountingWriter again;
  changed.SaveToStream(again, nullptr);
  fuzz::CheckWritten(again, changed.TotalSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::OnWorkbookStream(data, size, [](dzv::TOle2File& ole) {
    fuzz::TSectionWalk walk(nullptr);
    walk.Load(ole);
    std::vector<dzv::TChartDef*> defs;
    for (const auto& sheet : walk.Sheets) {
      if (auto* def = dynamic_cast<dzv::TChartDef*>(sheet->ChartDef.get())) defs.push_back(def);
      auto* drawing = dynamic_cast<dzv::TEscherDrawing*>(sheet->Drawing.get());
      if (drawing == nullptr) continue;
      const dzv::TSheetDrawingObjects objects = drawing->Objects();
      for (int32_t i = 0; i < drawing->ObjectCount(); ++i) {
        dzv::TDzvChart* chart = objects.GetChart(i, u"");
        if (chart == nullptr) continue;
        if (auto* def = dynamic_cast<dzv::TChartDef*>(chart->ChartDef.get())) defs.push_back(def);
      }
    }
    for (dzv::TChartDef* def : defs) Exercise(*def);
  });
}
