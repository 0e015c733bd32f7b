// bench-libs: dzv
// Loading and saving workbooks with many drawing objects. The 2,000-shape
// workbook is LibreOffice's (tests/data/drawingrecords/many_shapes.xls: one
// sheet of 2,000 small pictures showing 40 distinct images); the 20,000-shape
// one is made from it once, its sheet copied nine times by the workbook
// itself (each copy a drawing of its own with new shape ids), and then 400 of
// its pictures get images of their own (the PNG of the test data with a
// numbered tail after its end), so that its drawing group stores 400 more
// pictures. Each run reports the peak resident size of the process so far and
// the file's size.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/SaveData.h"
#include "engine/core/WorkbookApi.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "platform/rtl/Stream.h"
#include "support/WorkbookBench.h"

namespace {

using benchsupport::PeakMegabytes;
constexpr auto Load = benchsupport::LoadWorkbook;

using benchsupport::TBenchWorkbook;

plat::TBytes Save(dzv::TWorkbook& book, const plat::TBytes& template_) {
  // The output outlives the compound file, which writes into it until it
  // goes.
  plat::TMemoryStream output;
  plat::TMemoryStream input(template_);
  dzv::TOle2File target(input);
  dzv::TSaveData save;
  book.SaveToOle(target, output, &save);
  return output.Bytes();
}

const plat::TBytes& ManyShapes() {
  static const plat::TBytes bytes =
      plat::ReadFileBytes(DVX_SHARE_DIR "/../../tests/data/drawingrecords/many_shapes.xls");
  return bytes;
}

// The first count pictures of the workbook's sheets show images of their own.
void GiveOwnPictures(dzv::TWorkbook& book, int32_t count) {
  const plat::TBytes png = plat::ReadFileBytes(DVX_SHARE_DIR "/../../tests/data/drawingrecords/picture.png");
  int32_t given = 0;
  for (int32_t s = 0; s < book.SheetCount() && given < count; ++s) {
    auto* drawing = dynamic_cast<dzv::TEscherDrawing*>(book.Sheet(s).Drawing.get());
    if (drawing == nullptr || !drawing->Stream().DwgCache().OPTCache) continue;
    dzv::TEscherOPTCache& pictures = *drawing->Stream().DwgCache().OPTCache;
    for (int32_t i = 0; i < pictures.Count() && given < count; ++i, ++given) {
      plat::TBytes own = png;
      for (int32_t shift = 0; shift < 32; shift += 8) own.push_back(static_cast<uint8_t>(given >> shift));
      pictures.Item(i)->ReplaceBlipFromData(own, static_cast<int32_t>(dzv::TXlsImgType::Png));
    }
  }
}

// The file of copies x 2,000 shapes; the one of ten copies with 400 pictures
// of their own.
const plat::TBytes& BenchFile(int copies) {
  static std::map<int, plat::TBytes> made;
  auto it = made.find(copies);
  if (it != made.end()) return it->second;
  TBenchWorkbook api;
  dzv::TWorkbook book(&api);
  Load(book, ManyShapes());
  if (copies > 1) book.InsertSheets(0, nullptr, copies - 1, 0);
  if (copies == 10) GiveOwnPictures(book, 400);
  return made.emplace(copies, Save(book, ManyShapes())).first->second;
}

void BM_DrawingWorkbookLoads(benchmark::State& state) {
  const plat::TBytes& bytes = BenchFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TBenchWorkbook api;
    dzv::TWorkbook book(&api);
    Load(book, bytes);
    benchmark::DoNotOptimize(book.Sheet(0).Drawing->ObjectCount());
    auto* group = dynamic_cast<dzv::TEscherDrawingGroup*>(book.Globals->DrawingGroup.get());
    state.counters["pictures"] = group != nullptr && group->GetBStore() != nullptr
                                     ? static_cast<double>(group->GetBStore()->ContainedRecords.Count())
                                     : 0;
  }
  state.counters["shapes"] = 2000.0 * static_cast<double>(state.range(0));
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_DrawingWorkbookLoads)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DrawingWorkbookSaves(benchmark::State& state) {
  const plat::TBytes& bytes = BenchFile(static_cast<int>(state.range(0)));
  TBenchWorkbook api;
  dzv::TWorkbook book(&api);
  Load(book, bytes);
  for (auto _ : state) benchmark::DoNotOptimize(Save(book, bytes).size());
  state.counters["shapes"] = 2000.0 * static_cast<double>(state.range(0));
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_DrawingWorkbookSaves)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
