// bench-libs: app
// Loading and saving the catalogue file with 10^5 and 10^6 entries: time per
// load or save, and the process's peak resident memory after it (kB).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "app/DataFiles.h"
#include "platform/data/ClientDataSet.h"

namespace {

namespace fs = std::filesystem;
using plat::UString;

fs::path CatalogueFile(int64_t rows) {
  // Kept between runs, so a second run measures loading alone.
  fs::path file = fs::temp_directory_path() / ("dvx-bench-favorites-v1-" + std::to_string(rows) + ".cds");
  // An existing file is reused as it is, whatever it holds; only a missing one is built and saved.
  if (fs::exists(file)) return file;
  plat::TClientDataSet ds;
  ds.FieldDefs() = app::FavoritesFields();
  ds.CreateDataSet();
  // Record types cycle by row: row i gets types[i % 4], so each type covers a quarter of the rows.
  const char16_t* types[] = {u"D", u"P", u"S", u"T"};
  // Fields 1 to 11 are set on each row except 5; row 12, for one, gets the name "Entry 12" and a
  // path ending in "report-12.rte".
  for (int64_t i = 0; i < rows; ++i) {
    UString n = plat::IntToStr(i);
    ds.Append();
    ds.SetValue(1, UString(types[i % 4]));
    ds.SetValue(2, u"Entry " + n);
    ds.SetValue(3, u"Quarterly report and notes, number " + n);
    ds.SetValue(4, u"/home/ann/Documents/reports/report-" + n + u".rte");
    ds.SetValue(6, UString(u"High"));
    ds.SetValue(7, UString(u"Work"));
    ds.SetValue(8, UString(u"Document"));
    ds.SetValue(9, UString(u"report"));
    // Only rows 0, 10, 20 and so on get field 10, a text with markup characters and a line break:
    // 10,000 of 100,000 rows.
    if (i % 10 == 0) ds.SetValue(10, UString(u"Checked & filed <by Ann>\nsecond line"));
    ds.SetValue(11, UString(u"12/12/2026 6:05:07 PM"));
    ds.Post();
  }
  ds.SaveToFile(file);
  return file;
}

// ru_maxrss is the process's peak since it started, in kilobytes on Linux, so the figure can come
// from an earlier benchmark in the same process.
double PeakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

void BM_LoadFavorites(benchmark::State& state) {
  // When the file is missing, building it happens here, before the timed loop.
  fs::path file = CatalogueFile(state.range(0));
  for (auto _ : state) {
    plat::TClientDataSet ds;
    ds.SetFileName(file);
    ds.Open();
    // Setting the two-field index is inside the timed loop, so each load's time includes ordering
    // the records.
    ds.SetIndexFieldNames(u"RecordType;Name");
    benchmark::DoNotOptimize(ds.RecordCount());
    ds.SetFileName({});
  }
  state.counters["peak_rss_kB"] = PeakRssKb();
  // File size in decimal megabytes.
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_SaveFavorites(benchmark::State& state) {
  fs::path file = CatalogueFile(state.range(0));
  plat::TClientDataSet ds;
  // The catalogue is loaded once, outside the loop; only the three saves to the ".saved" file are
  // timed.
  ds.LoadFromFile(file);
  fs::path target = file;
  target += ".saved";
  for (auto _ : state) ds.SaveToFile(target);
  state.counters["peak_rss_kB"] = PeakRssKb();
  // Only the saved copy is removed; the catalogue file stays for later runs.
  fs::remove(target);
}

BENCHMARK(BM_LoadFavorites)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveFavorites)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
