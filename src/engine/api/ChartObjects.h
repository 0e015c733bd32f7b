#pragma once
// How the workbook object makes the chart objects it hands out: the chart
// layer installs one factory for charts kept as BIFF8 records and one for
// charts read from an .xlsx package when the engine starts.

#include <cstdint>
#include <memory>

#include "platform/rtl/UString.h"

namespace dzv {

class IExcelChart;
class TCellList;
class TDzvChart;
class TDzvSpreadsheet;

enum class TChartObjectKind : int32_t { Xls = 0, Xlsx = 1 };

// What a chart object is made of: the workbook, the chart section, the
// active worksheet's cell table (null when the active sheet is no
// worksheet) and where the chart was found: object index (0-based, -1 for a
// chart sheet) and object path (empty without).
struct TChartObjectRequest {
  TDzvSpreadsheet* Workbook = nullptr;
  TDzvChart* Chart = nullptr;
  TCellList* Cells = nullptr;
  int32_t ObjectIndex = -1;
  plat::UString ObjectPath;
};

using TChartObjectFactory = std::shared_ptr<IExcelChart> (*)(const TChartObjectRequest& request);

// Null removes the factory of kind.
void SetChartObjectFactory(TChartObjectKind kind, TChartObjectFactory factory);
TChartObjectFactory GetChartObjectFactory(TChartObjectKind kind);

}  // namespace dzv
