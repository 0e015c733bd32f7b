// bench-libs: app
// The Spread Sheets tab opening a 10^5-row table and going to its last row:
// an SQLite table (Grid2 over the table model, every row fetched) and a
// client-dataset file of the same rows (Grid1), beside the sqlite3 program
// printing the same table as CSV. Each run reports the peak resident memory
// (MB): of this process for the tab (BM_WindowOnly is the window alone), of
// the sqlite3 child for the reference. Run one benchmark per process
// (--benchmark_filter) for separate peaks of the tab's two cases.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app/AppPaths.h"
#include "app/MainWindow.h"
#include "app/SetOptions.h"
#include "app/SpreadSheetsTab.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/AppBench.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using plat::UString;

constexpr int kRows = 100000;

using benchsupport::App;

fs::path Home() {
  static const fs::path home = [] {
    fs::path h = fs::temp_directory_path() / ("dvx-bench-sheets-v1-" + std::to_string(kRows));
    fs::create_directories(h);
    return h;
  }();
  return home;
}

// The table made by the sqlite3 program: id, name, amount, note.
fs::path SqliteFile() {
  const fs::path file = Home() / "rows.sdb";
  if (fs::exists(file)) return file;
  const fs::path sql = Home() / "make.sql";
  std::ofstream(sql) << "CREATE TABLE rows(id INTEGER PRIMARY KEY, name TEXT, amount REAL, note TEXT);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     << kRows
                     << ") INSERT INTO rows SELECT i, 'Name ' || i, i * 1.25, 'note for row ' || i FROM n;";
  const std::string command = "sqlite3 '" + file.string() + "' < '" + sql.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("sqlite3 failed");
  return file;
}

// The same rows as a client-dataset file.
fs::path CdsFile() {
  const fs::path file = Home() / "rows.cds";
  if (fs::exists(file)) return file;
  plat::TClientDataSet ds;
  ds.FieldDefs() = {{u"id", plat::TFieldType::ftInteger, 0},
                    {u"name", plat::TFieldType::ftString, 40},
                    {u"amount", plat::TFieldType::ftString, 20},
                    {u"note", plat::TFieldType::ftString, 40}};
  ds.CreateDataSet();
  for (int i = 1; i <= kRows; ++i) {
    ds.Append();
    ds.SetValue(0, int64_t{i});
    ds.SetValue(1, u"Name " + plat::IntToStr(i));
    ds.SetValue(2, plat::FromUtf8(std::to_string(i * 1.25)));
    ds.SetValue(3, u"note for row " + plat::IntToStr(i));
    ds.Post();
  }
  ds.SaveToFile(file);
  return file;
}

struct TRun {
  TRun() {
    App();
    app::TMainWindowSetup setup;
    setup.Paths = app::TAppPaths::Portable(Home() / "home", DVX_SHARE_DIR);
    setup.CaptionNumber = [] { return 1; };
    setup.AdjustTethering = [](plat::TTetheringSettings&) {};
    main = std::make_unique<app::TDravix1>(std::move(setup));
    options = std::make_unique<app::TSetOptions1>();
    main->show();
    main->TabControl1->setCurrentWidget(main->TabSprdShts);
  }
  std::unique_ptr<app::TDravix1> main;
  std::unique_ptr<app::TSetOptions1> options;
};

TRun& Run() {
  static TRun* run = new TRun();
  return *run;
}

// The window alone: the peak the other two start from.
void BM_WindowOnly(benchmark::State& state) {
  Run();
  for (auto _ : state) QApplication::processEvents();
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_WindowOnly)->Unit(benchmark::kMillisecond);

void BM_SqliteTableToLastRow(benchmark::State& state) {
  const fs::path file = SqliteFile();
  app::TSpreadSheetsTab& tab = *Run().main->SpreadSheets;
  for (auto _ : state) {
    tab.OpenGridFile(plat::FromUtf8(file.string()));
    tab.BindNavigator2->GoLast();
    QApplication::processEvents();
    if (tab.Grid2->currentIndex().row() != kRows - 1) state.SkipWithError("not at the last row");
  }
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_SqliteTableToLastRow)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_CdsFileToLastRow(benchmark::State& state) {
  const fs::path file = CdsFile();
  app::TSpreadSheetsTab& tab = *Run().main->SpreadSheets;
  for (auto _ : state) {
    tab.OpenGridFile(plat::FromUtf8(file.string()));
    tab.BindNavigator1->Click(plat::TNavigateButton::nbLast);
    tab.Grid1->scrollToBottom();
    QApplication::processEvents();
    if (tab.Grid1->currentIndex().row() != kRows - 1) state.SkipWithError("not at the last row");
  }
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_CdsFileToLastRow)->Unit(benchmark::kMillisecond)->MinTime(2);

// The reference: sqlite3 -csv of the same table into /dev/null, run by
// /usr/bin/time, which reports the child's own peak (a child spawned from
// this process would count this process's pages before its exec).
void BM_Sqlite3Csv(benchmark::State& state) {
  const std::string file = SqliteFile().string();
  const std::string peakFile = (Home() / "sqlite3-peak.txt").string();
  long peakKb = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"/usr/bin/time", "-f", "%M", "-o", peakFile.c_str(), "sqlite3", "-csv",
                          file.c_str(), "SELECT * FROM rows", nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
      state.SkipWithError("/usr/bin/time did not start");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("sqlite3 failed");
    long kb = 0;
    std::ifstream(peakFile) >> kb;
    peakKb = std::max(peakKb, kb);
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024;
}
BENCHMARK(BM_Sqlite3Csv)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
