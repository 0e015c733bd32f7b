#pragma once
// Helpers of the .xls chart record tests: the chart definitions of a
// workbook, records of a kind anywhere in a tree, and records made as the
// chart substream reader makes them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/biff8/Sections.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/ChartDef.h"
#include "engine/drawingrecords/SheetDrawing.h"

namespace dzv::biff8test {

// Every chart definition of a workbook that holds records: each sheet's
// own (a chart sheet's), then its embedded charts in object order.
inline std::vector<TChartDef*> ChartDefsOf(TWorkbook& book) {
  std::vector<TChartDef*> out;
  for (int32_t s = 0; s < book.SheetCount(); ++s) {
    TSheet& sheet = book.Sheet(s);
    if (auto* def = dynamic_cast<TChartDef*>(sheet.ChartDef.get()); def && !def->IsEmpty()) out.push_back(def);
    auto* drawing = dynamic_cast<TEscherDrawing*>(sheet.Drawing.get());
    if (drawing == nullptr) continue;
    const TSheetDrawingObjects objects = drawing->Objects();
    for (int32_t i = 0; i < drawing->ObjectCount(); ++i) {
      TDzvChart* chart = objects.GetChart(i, u"");
      if (chart == nullptr) continue;
      auto* def = dynamic_cast<TChartDef*>(chart->ChartDef.get());
      EXPECT_NE(nullptr, def) << "an embedded chart without its chart definition";
      if (def) out.push_back(def);
    }
  }
  return out;
}

// The records of class T in list and below, in file order.
template <typename T>
void CollectChartRecords(const TChartRecordList& list, std::vector<T*>& out) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (auto* r = dynamic_cast<T*>(list.GetItem(i))) out.push_back(r);
    if (auto* chart = dynamic_cast<TChartBaseRecord*>(list.GetItem(i)); chart && chart->Children)
      CollectChartRecords(*chart->Children, out);
  }
}

// A record as the chart substream reader makes it, as class T.
template <typename T = TxBaseRecord>
std::unique_ptr<T> MakeChartRecord(int32_t id, plat::TBytes body) {
  InstallChartRecords();
  std::unique_ptr<TxBaseRecord> made = TChartRecordFactory::Create(std::make_unique<TxBaseRecord>(id, std::move(body)));
  auto* typed = dynamic_cast<T*>(made.get());
  EXPECT_NE(nullptr, typed) << std::hex << id;
  if (typed == nullptr) return nullptr;
  made.release();
  return std::unique_ptr<T>(typed);
}

}  // namespace dzv::biff8test
