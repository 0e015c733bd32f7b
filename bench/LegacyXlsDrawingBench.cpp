// bench-libs: legacyxls dzv
// The older engine's drawing records: a sheet drawing of 1,000 and 10,000
// picture shapes (shape record, property table, anchor, client data and its
// OBJ record each, the layout LibreOffice and Excel write) loaded from its
// MSODRAWING and OBJ records and written back; and the LibreOffice workbook
// of 2,000 pictures (tests/data/drawingrecords/many_shapes.xls) read record
// by record with its drawing group and sheet drawing as trees, then written,
// beside the main engine loading and saving the same file (the drawing
// workbook bench's measure). Compare the times of one run: the main engine's
// figures are the reference, and 10,000 shapes against 1,000 show how the
// older engine's time grows.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/SaveData.h"
#include "legacyxls/DrawingRecordStream.h"
#include "legacyxls/EscherRecords.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "platform/rtl/Stream.h"
#include "support/WorkbookBench.h"

namespace {

using namespace legacyxls;

const plat::TBytes& ManyShapes() {
  static const plat::TBytes bytes =
      plat::ReadFileBytes(DVX_SHARE_DIR "/../../tests/data/drawingrecords/many_shapes.xls");
  return bytes;
}

void Put16(plat::TBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(plat::TBytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

plat::TBytes Esc(uint16_t pre, uint16_t id, const plat::TBytes& body) {
  plat::TBytes b;
  Put16(b, pre);
  Put16(b, id);
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

void Append(plat::TBytes& to, const plat::TBytes& b) { to.insert(to.end(), b.begin(), b.end()); }

void Rec(plat::TBytes& to, uint16_t id, const uint8_t* body, size_t n) {
  Put16(to, id);
  Put16(to, static_cast<uint32_t>(n));
  to.insert(to.end(), body, body + n);
}

// A sheet drawing of n picture shapes: MSODRAWING records each ending with a
// shape's client data atom, its OBJ after it.
plat::TBytes DrawingStream(int n) {
  std::vector<plat::TBytes> shapes;
  for (int i = 0; i < n; ++i) {
    plat::TBytes sp, opt, anchor;
    Put32(sp, 1025 + static_cast<uint32_t>(i));
    Put32(sp, 0xA00);
    Put16(opt, 0x4104);  // the picture: store entry 1
    Put32(opt, 1);
    Put16(opt, 0x00BF);
    Put32(opt, 0x00010000);
    for (uint32_t w : {2u, 1u, 0u, static_cast<uint32_t>(2 * i), 0u, 2u, 512u, static_cast<uint32_t>(2 * i + 1), 128u})
      Put16(anchor, w);
    plat::TBytes body;
    Append(body, Esc(0x04B2, escher::Sp, sp));
    Append(body, Esc(0x0023, escher::Opt, opt));
    Append(body, Esc(0x0000, escher::ClientAnchor, anchor));
    Append(body, Esc(0x0000, escher::ClientData, {}));
    shapes.push_back(Esc(0x000F, escher::SpContainer, body));
  }
  plat::TBytes own, dg, groupBody, patriarch;
  Append(own, Esc(0x0001, 0xF009, plat::TBytes(16)));
  plat::TBytes ownSp;
  Put32(ownSp, 1024);
  Put32(ownSp, 5);
  Append(own, Esc(0x0002, escher::Sp, ownSp));
  Append(groupBody, Esc(0x000F, escher::SpContainer, own));
  for (const auto& s : shapes) Append(groupBody, s);
  Put32(dg, static_cast<uint32_t>(n + 1));
  Put32(dg, 1025 + static_cast<uint32_t>(n));
  plat::TBytes rootBody = Esc(0x0010, escher::Dg, dg);
  Append(rootBody, Esc(0x000F, escher::SpgrContainer, groupBody));
  const plat::TBytes all = Esc(0x000F, escher::DgContainer, rootBody);

  static const uint8_t obj[] = {0x15, 0x00, 0x12, 0x00, 0x08, 0x00, 0x01, 0x00, 0x11, 0x60, 0, 0, 0, 0, 0, 0, 0,
                                0,    0,    0,    0,    0,    0x07, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0x08, 0x00,
                                0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  plat::TBytes stream;
  uint16_t objId = 0;
  size_t at = 0, end = all.size() - groupBody.size() + Esc(0x000F, escher::SpContainer, own).size();
  for (const auto& s : shapes) {
    end += s.size();
    Rec(stream, escher::MsoDrawing, all.data() + at, end - at);
    plat::TBytes o(obj, obj + sizeof obj);
    ++objId;
    o[6] = static_cast<uint8_t>(objId);
    o[7] = static_cast<uint8_t>(objId >> 8);
    Rec(stream, escher::Obj, o.data(), o.size());
    at = end;
  }
  Rec(stream, recid::Eof, nullptr, 0);
  return stream;
}

// A compound file whose "Workbook" stream is stream.
plat::TBytes Container(const plat::TBytes& stream) {
  plat::TMemoryStream in(ManyShapes());
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  file.WriteMem(stream.data(), static_cast<int64_t>(stream.size()));
  file.FinishWrite();
  return out.Bytes();
}

// A container's records with its drawings as trees; the shapes they index.
int64_t LoadBook(const plat::TBytes& container, TDrawingRecordStream& book) {
  plat::TMemoryStream in(container);
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  book.LoadFromStream(ole);
  int64_t shapes = 0;
  for (TEscherTree* t : book.Sheets) shapes += t->Cache().Shape->Count();
  return shapes;
}

plat::TBytes SaveBook(const TDrawingRecordStream& book) {
  plat::TMemoryStream in(ManyShapes());
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  book.SaveToStream(file);
  file.FinishWrite();
  return out.Bytes();
}

const plat::TBytes& Synthetic(int shapes) {
  static std::map<int, plat::TBytes> made;
  auto it = made.find(shapes);
  if (it == made.end()) it = made.emplace(shapes, Container(DrawingStream(shapes))).first;
  return it->second;
}

void BM_LegacyDrawingLoad(benchmark::State& state) {
  const plat::TBytes& bytes = Synthetic(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TDrawingRecordStream book;
    const int64_t shapes = LoadBook(bytes, book);
    benchmark::DoNotOptimize(shapes);
    state.counters["shapes"] = static_cast<double>(shapes);
  }
  state.counters["peak_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_LegacyDrawingLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LegacyDrawingSave(benchmark::State& state) {
  const plat::TBytes& bytes = Synthetic(static_cast<int>(state.range(0)));
  TDrawingRecordStream book;
  const int64_t shapes = LoadBook(bytes, book);
  for (auto _ : state) benchmark::DoNotOptimize(SaveBook(book).size());
  state.counters["shapes"] = static_cast<double>(shapes);
}
BENCHMARK(BM_LegacyDrawingSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// many_shapes.xls: the older engine's records and drawing trees...
void BM_LegacyManyShapesLoad(benchmark::State& state) {
  for (auto _ : state) {
    TDrawingRecordStream book;
    benchmark::DoNotOptimize(LoadBook(ManyShapes(), book));
  }
}
BENCHMARK(BM_LegacyManyShapesLoad)->Unit(benchmark::kMillisecond);

void BM_LegacyManyShapesSave(benchmark::State& state) {
  TDrawingRecordStream book;
  LoadBook(ManyShapes(), book);
  for (auto _ : state) benchmark::DoNotOptimize(SaveBook(book).size());
}
BENCHMARK(BM_LegacyManyShapesSave)->Unit(benchmark::kMillisecond);

// ...and the main engine's workbook on the same file, the reference.
void BM_EngineManyShapesLoad(benchmark::State& state) {
  for (auto _ : state) {
    benchsupport::TBenchWorkbook api;
    dzv::TWorkbook book(&api);
    benchsupport::LoadWorkbook(book, ManyShapes());
    benchmark::DoNotOptimize(book.SheetCount());
  }
}
BENCHMARK(BM_EngineManyShapesLoad)->Unit(benchmark::kMillisecond);

void BM_EngineManyShapesSave(benchmark::State& state) {
  benchsupport::TBenchWorkbook api;
  dzv::TWorkbook book(&api);
  benchsupport::LoadWorkbook(book, ManyShapes());
  for (auto _ : state) {
    plat::TMemoryStream output;
    plat::TMemoryStream input(ManyShapes());
    dzv::TOle2File target(input);
    dzv::TSaveData save;
    book.SaveToOle(target, output, &save);
    benchmark::DoNotOptimize(output.Bytes().size());
  }
}
BENCHMARK(BM_EngineManyShapesSave)->Unit(benchmark::kMillisecond);

}  // namespace
