// bench-libs: legacyxls
// The older engine's shared string table over sst_5000.xls (5,000 CJK,
// Latin-1 and mixed texts) and over a generated table of 10^6 strings: the
// SST and its CONTINUE records loaded, every string given one reference (as
// its cell would), sorted, cleared of unused strings and written with a
// fresh CONTINUE split and EXTSST. Beside it, on the same records, xlrd's
// SST reader followed by xlwt's string table writer (their own time and
// tracemalloc peak, measured inside Python, interpreter start left out).
// Compare the time and the peak_bytes counters of each pair; the whole
// sst_5000.xls loaded with its string cells and written again has no pair.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "legacyxls/Ole2File.h"
#include "support/Shell.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsSST.h"
#include "platform/rtl/Stream.h"

// Live heap bytes and their peak, for the peak_bytes counters.
namespace {
std::atomic<int64_t> g_live{0}, g_peak{0};

void* Track(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const int64_t now = g_live += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Untrack(void* p) {
  if (p == nullptr) return;
  g_live -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

// The replaced operators hand malloc's blocks to free: they are a pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) { return Track(std::malloc(n == 0 ? 1 : n)); }
void* operator new[](size_t n) { return Track(std::malloc(n == 0 ? 1 : n)); }
void operator delete(void* p) noexcept { Untrack(p); }
void operator delete[](void* p) noexcept { Untrack(p); }
void operator delete(void* p, size_t) noexcept { Untrack(p); }
void operator delete[](void* p, size_t) noexcept { Untrack(p); }

namespace {

namespace fs = std::filesystem;
using legacyxls::TBaseRecord;
using legacyxls::TContinueRecord;
using legacyxls::TOle2File;
using legacyxls::TSST;
using legacyxls::TSSTRecord;

const fs::path kFixture = DVX_SHARE_DIR "/../../tests/data/biff8/sst_5000.xls";

using benchsupport::Shell;

const plat::TBytes& FixtureBytes() {
  static const plat::TBytes bytes = plat::ReadFileBytes(kFixture);
  return bytes;
}

// The records of a container's "Workbook" stream, as the loaders read them.
std::vector<std::unique_ptr<TBaseRecord>> LoadWorkbook(const plat::TBytes& container) {
  plat::TMemoryStream in(container);
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  std::vector<std::unique_ptr<TBaseRecord>> out;
  legacyxls::TRecordHeader header{legacyxls::recid::Eof, 0};
  if (!file.NextEof(3)) file.ReadMem(&header, 4);
  while (!(header.Id == 0 && header.Size == 0)) {
    out.push_back(legacyxls::LoadRecord(file, header));
    if (out.back()->Id == legacyxls::recid::Eof && file.NextEof(3)) break;
  }
  return out;
}

// The SST and its CONTINUE records as bytes of a record stream.
plat::TBytes StreamOf(const TSSTRecord& sst) {
  plat::TBytes out;
  for (const TBaseRecord* r = &sst; r != nullptr; r = r->Continue()) {
    const uint16_t id = r->Id, size = r->DataSize();
    out.insert(out.end(), {uint8_t(id), uint8_t(id >> 8), uint8_t(size), uint8_t(size >> 8)});
    out.insert(out.end(), r->Data.begin(), r->Data.end());
  }
  return out;
}

// A record chain of n distinct strings: 8-bit Latin texts, every tenth one
// 16-bit with CJK characters; no string is split between records.
std::unique_ptr<TSSTRecord> Generated(int32_t n) {
  std::vector<plat::TBytes> bodies(1, plat::TBytes(8, 0));
  for (int i = 0; i < 2; ++i) legacyxls::SetCardinal(bodies[0], 4 * static_cast<size_t>(i), static_cast<uint32_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const std::string latin = "Entry " + std::to_string(i) + (i % 3 == 0 ? " caf\xe9" : "");
    std::u16string text;
    for (unsigned char c : latin) text += char16_t(c);
    const bool wide = i % 10 == 9;
    if (wide) text = u"\u8868\u683C " + text;
    plat::TBytes s;
    s.reserve(3 + 2 * text.size());
    s.push_back(uint8_t(text.size()));
    s.push_back(uint8_t(text.size() >> 8));
    s.push_back(wide ? 1 : 0);
    for (char16_t c : text) {
      s.push_back(uint8_t(c));
      if (wide) s.push_back(uint8_t(c >> 8));
    }
    if (bodies.back().size() + s.size() > 8224) bodies.emplace_back();
    bodies.back().insert(bodies.back().end(), s.begin(), s.end());
  }
  auto sst = std::make_unique<TSSTRecord>(TSSTRecord::kId, std::move(bodies[0]));
  TBaseRecord* last = sst.get();
  for (size_t i = 1; i < bodies.size(); ++i) {
    auto c = std::make_unique<TContinueRecord>(legacyxls::recid::Continue, std::move(bodies[i]));
    TBaseRecord* next = c.get();
    last->AddContinue(std::move(c));
    last = next;
  }
  return sst;
}

const TSSTRecord& Million() {
  static const std::unique_ptr<TSSTRecord> sst = Generated(1000000);
  return *sst;
}

const TSSTRecord& FixtureSST() {
  static const std::vector<std::unique_ptr<TBaseRecord>> records = LoadWorkbook(FixtureBytes());
  for (const auto& r : records)
    if (auto* s = dynamic_cast<const TSSTRecord*>(r.get())) return *s;
  std::abort();
}

// Sorts and cleans the table and writes it with the cells into a new
// container; the bytes written to its stream.
int64_t Save(TSST& sst, const std::vector<legacyxls::TLabelSSTRecord*>& labels) {
  sst.Sort();
  sst.FixRefs();
  plat::TMemoryStream in(FixtureBytes());
  TOle2File file(in);
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  sst.SaveToStream(file);
  for (auto* l : labels) l->SaveToStream(file);
  const int64_t written = file.GetPosition();
  file.FinishWrite();
  return written;
}

// Loads, references, sorts, cleans and writes the table; the bytes written.
int64_t LoadAndSave(const TSSTRecord& record) {
  TSST sst;
  sst.Load(record);
  for (int32_t i = 0; i < sst.Count(); ++i) sst.AddRef(sst.Items(i));
  return Save(sst, {});
}

void Ours(benchmark::State& state, const TSSTRecord& record) {
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t base = g_live.load();
    g_peak = base;
    benchmark::DoNotOptimize(LoadAndSave(record));
    peak = g_peak.load() - base;
  }
  state.counters["strings"] = static_cast<double>(record.Count);
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

// xlrd's SST reader and xlwt's string table writer on the same records.
void Python(benchmark::State& state, const TSSTRecord& record, const std::string& name) {
  const fs::path input = fs::temp_directory_path() / ("dvx-bench-sst-" + std::to_string(::getpid()) + name);
  {
    const plat::TBytes bytes = StreamOf(record);
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::string command =
      "/usr/bin/python3 -c \"import struct,sys,time,tracemalloc,xlrd.book,xlwt.BIFFRecords\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "bodies, pos = [], 0\n"
      "while pos + 4 <= len(data):\n"
      "    rid, size = struct.unpack_from('<HH', data, pos)\n"
      "    bodies.append(data[pos + 4:pos + 4 + size]); pos += 4 + size\n"
      "n = struct.unpack_from('<i', bodies[0], 4)[0]\n"
      "def run():\n"
      "    strings, runs = xlrd.book.unpack_SST_table(bodies, n)\n"
      "    table = xlwt.BIFFRecords.SharedStringTable('utf_16_le')\n"
      "    for s in strings: table.add_str(s)\n"
      "    return len(table.get_biff_record())\n"
      "t = time.perf_counter(); size = run(); t = time.perf_counter() - t\n"
      "tracemalloc.start(); run(); peak = tracemalloc.get_traced_memory()[1]\n"
      "print(t, peak, size)\" '" +
      input.string() + "'";
  double peak = 0;
  for (auto _ : state) {
    const std::string out = Shell(command);
    double seconds = 0, bytes = 0;
    long long size = 0;
    if (std::sscanf(out.c_str(), "%lf %lf %lld", &seconds, &bytes, &size) != 3) {
      state.SkipWithError("python3-xlrd or python3-xlwt did not answer");
      break;
    }
    peak = bytes;
    state.SetIterationTime(seconds);
  }
  std::error_code ignored;
  fs::remove(input, ignored);
  state.counters["strings"] = static_cast<double>(record.Count);
  state.counters["peak_bytes"] = peak;
}

void BM_LegacySST_Sst5000(benchmark::State& state) { Ours(state, FixtureSST()); }
void BM_XlrdXlwtSST_Sst5000(benchmark::State& state) { Python(state, FixtureSST(), "5000"); }
void BM_LegacySST_Million(benchmark::State& state) { Ours(state, Million()); }
void BM_XlrdXlwtSST_Million(benchmark::State& state) { Python(state, Million(), "million"); }
BENCHMARK(BM_LegacySST_Sst5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlrdXlwtSST_Sst5000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacySST_Million)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlrdXlwtSST_Million)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The whole file: every record loaded, the string cells attached to the
// table, the table cleaned and written with the cells.
void BM_LegacySST_Sst5000File(benchmark::State& state) {
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t base = g_live.load();
    g_peak = base;
    TSST sst;  // outlives the cells
    auto records = LoadWorkbook(FixtureBytes());
    std::vector<legacyxls::TLabelSSTRecord*> labels;
    for (auto& r : records) {
      if (auto* s = dynamic_cast<TSSTRecord*>(r.get())) sst.Load(*s);
      if (auto* l = dynamic_cast<legacyxls::TLabelSSTRecord*>(r.get())) {
        l->AttachToSST(&sst);
        labels.push_back(l);
      }
    }
    benchmark::DoNotOptimize(Save(sst, labels));
    records.clear();
    peak = g_peak.load() - base;
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_LegacySST_Sst5000File)->Unit(benchmark::kMillisecond);

}  // namespace
