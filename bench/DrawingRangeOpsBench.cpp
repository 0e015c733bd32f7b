// bench-libs: dzv
// Drawing objects added to a sheet and then following inserted rows. A new
// workbook's first sheet gets 2,000 or 20,000 objects through the adders:
// every fiftieth a picture (40 or 400 pictures, each the PNG of the test data
// with a numbered tail after its end, so that each is a picture of its own in
// the store), the others rectangles, two rows high and two columns wide, ten
// to a band of two rows. Then a row is inserted above all of them 1,000
// times: every anchor follows each insert. Each run reports the peak
// resident size of the process so far; the run's time is that of the adding
// or of the 1,000 inserts alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/CellRange.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ShapeProperties.h"
#include "platform/rtl/Stream.h"
#include "support/WorkbookBench.h"

namespace {

using benchsupport::PeakMegabytes;
constexpr auto Load = benchsupport::LoadWorkbook;

using benchsupport::TBenchWorkbook;

const plat::TBytes& Png() {
  static const plat::TBytes bytes =
      plat::ReadFileBytes(DVX_SHARE_DIR "/../../tests/data/drawingrecords/picture.png");
  return bytes;
}

struct TBook {
  TBenchWorkbook Api;
  dzv::TWorkbook Book{&Api};
  TBook() { Load(Book, dzv::GetEmptyWorkbookStream(dzv::TSpreadsheetFormat::v2003)->Bytes()); }
};

// objects on the first sheet, one in fifty a picture of its own.
void AddObjects(TBook& book, int32_t objects) {
  dzv::TSheet& sheet = book.Book.Sheet(0);
  for (int32_t i = 0; i < objects; ++i) {
    const int32_t row = 2 * (i / 10), col = 2 * (i % 10);
    const dzv::TClientAnchor anchor =
        dzv::TClientAnchor::CreateChecked(2, row, 64, col, 256, row + 1, 191, col + 1, 768);
    if (i % 50 == 0) {
      plat::TBytes own = Png();
      for (int32_t shift = 0; shift < 32; shift += 8) own.push_back(static_cast<uint8_t>(i >> shift));
      book.Book.AddImage(0, own, 3, dzv::TImageProperties(anchor, u"", u""));
    } else {
      dzv::TShapePropertiesRef shape = dzv::TShapeProperties::CreateIntf();
      shape->ShapeType = 1;
      shape->ClientAnchor = anchor;
      sheet.AddShape(&book.Api, 0, shape.get());
    }
  }
}

void BM_ObjectsAdded(benchmark::State& state) {
  const int32_t objects = static_cast<int32_t>(state.range(0));
  int32_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto book = std::make_unique<TBook>();
    state.ResumeTiming();
    AddObjects(*book, objects);
    state.PauseTiming();
    count = book->Book.Sheet(0).Drawing->ObjectCount();
    book.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = count;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ObjectsAdded)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RowInsertedAboveObjects(benchmark::State& state) {
  const int32_t objects = static_cast<int32_t>(state.range(0));
  const dzv::TXlsCellRange firstRow = dzv::TXlsCellRange::Create(0, 0, 0, 255);
  int32_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto book = std::make_unique<TBook>();
    AddObjects(*book, objects);
    count = book->Book.Sheet(0).Drawing->ObjectCount();
    state.ResumeTiming();
    for (int32_t i = 0; i < 1000; ++i) book->Book.InsertAndCopyRange(0, firstRow, 0, 0, 1, 0, 2, 2, false);
    state.PauseTiming();
    book.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = count;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_RowInsertedAboveObjects)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
