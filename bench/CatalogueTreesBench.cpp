// bench-libs: app
// Rebuilding the three catalogue trees (groups, then every entry hung under
// its group) from catalogue files of 10^4 and 10^5 entries: time per rebuild
// and the process's peak resident memory after it (MB).
// Starting the program with 10^4, 10^5 and 10^6 groups written by the
// program (1,000 entries hung under groups spread through them), shown and
// drawn; then the catalogue entry window and the groups window opened and
// drawn with them. Run one row a process for its own peak, e.g.
// --benchmark_filter='BM_StartWithGroups/1000000'.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTabWidget>
#include <filesystem>

#include "app/AppPaths.h"
#include "app/DataFiles.h"
#include "app/Group.h"
#include "app/Organize.h"
#include "app/MainWindow.h"
#include "app/SetOptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/AppBench.h"

namespace {

namespace fs = std::filesystem;
using plat::UString;

using benchsupport::App;

// A data folder with ten groups and `rows` entries spread over them and the
// three trees; one in twenty has an icon, ten icon files in all.
fs::path CatalogueHome(int64_t rows) {
  fs::path home = fs::temp_directory_path() / ("dvx-bench-trees-v1-" + std::to_string(rows));
  if (fs::exists(home / "Favorites.cds")) return home;
  fs::create_directories(home);
  plat::TClientDataSet groups;
  groups.FieldDefs() = app::GroupsFields();
  groups.CreateDataSet();
  for (int g = 0; g < 10; ++g) {
    groups.Append();
    groups.SetValue(1, u"Group " + plat::IntToStr(g));
    groups.SetValue(2, UString(u"Description"));
    groups.Post();
  }
  groups.SaveToFile(home / "Groups.cds");
  for (int i = 0; i < 10; ++i) {
    plat::TBitmap icon(64, 64);
    icon.Clear(0xFF000000u | static_cast<uint32_t>(i * 20));
    icon.SaveToFile(home / ("icon" + std::to_string(i) + ".png"));
  }
  plat::TClientDataSet ds;
  ds.FieldDefs() = app::FavoritesFields();
  ds.CreateDataSet();
  const char16_t* types[] = {u"D", u"P", u"S"};
  for (int64_t i = 0; i < rows; ++i) {
    UString n = plat::IntToStr(i);
    ds.Append();
    ds.SetValue(1, UString(types[i % 3]));
    ds.SetValue(2, u"Entry " + n);
    ds.SetValue(3, u"Quarterly report and notes, number " + n);
    ds.SetValue(4, u"/home/ann/Documents/reports/report-" + n + u".rte");
    if (i % 20 == 0)
      ds.SetValue(5, plat::FromUtf8((home / ("icon" + std::to_string(i / 20 % 10) + ".png")).string()));
    ds.SetValue(7, u"Group " + plat::IntToStr(i % 10));
    ds.SetValue(11, UString(u"12/12/2026 6:05:07 PM"));
    ds.Post();
  }
  ds.SaveToFile(home / "Favorites.cds");
  return home;
}

void BM_RebuildCatalogueTrees(benchmark::State& state) {
  App();
  const fs::path home = CatalogueHome(state.range(0));
  app::TMainWindowSetup setup;
  setup.Paths = app::TAppPaths::Portable(home, home / "share");
  setup.CaptionNumber = [] { return 1; };
  app::TDravix1 main(std::move(setup));
  for (auto _ : state) {
    main.OpenDataFile3();
    main.AddFavoritestoGroups();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_RebuildCatalogueTrees)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A data folder with `count` groups (name and description, as the groups
// window writes them) and 1,000 entries of the three kinds under groups
// spread through them.
fs::path GroupsHome(int64_t count) {
  fs::path home = fs::temp_directory_path() / ("dvx-bench-groups-v1-" + std::to_string(count));
  if (fs::exists(home / "Favorites.cds")) return home;
  fs::create_directories(home);
  auto name = [](int64_t i) {
    UString n = plat::IntToStr(i);
    return u"Group " + UString(7 - std::min<size_t>(7, n.size()), u'0') + n;
  };
  plat::TClientDataSet groups;
  groups.FieldDefs() = app::GroupsFields();
  groups.CreateDataSet();
  for (int64_t g = 0; g < count; ++g) {
    groups.Append();
    groups.SetValue(u"Name", name(g));
    groups.SetValue(u"Description", name(g) + u" Description");
    groups.SetValue(u"DateCreated", UString(u"12/12/2026 6:05:07 PM"));
    groups.Post();
  }
  groups.SaveToFile(home / "Groups.cds");
  plat::TClientDataSet ds;
  ds.FieldDefs() = app::FavoritesFields();
  ds.CreateDataSet();
  const char16_t* types[] = {u"D", u"P", u"S"};
  for (int64_t i = 0; i < 1000; ++i) {
    const UString n = plat::IntToStr(i);
    ds.Append();
    ds.SetValue(u"RecordType", UString(types[i % 3]));
    ds.SetValue(u"Name", u"Entry " + n);
    ds.SetValue(u"Path", u"/home/ann/Documents/reports/report-" + n + u".rte");
    ds.SetValue(u"Group", name(i * 7919 % count));
    ds.SetValue(u"LastUpdated", UString(u"12/12/2026 6:05:07 PM"));
    ds.Post();
  }
  ds.SaveToFile(home / "Favorites.cds");
  return home;
}

app::TMainWindowSetup GroupsSetup(int64_t count) {
  const fs::path home = GroupsHome(count);
  app::TMainWindowSetup setup;
  setup.Paths = app::TAppPaths::Portable(home, home / "share");
  setup.CaptionNumber = [] { return 1; };
  return setup;
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The program's start: the main window made, shown and drawn, then closed.
void BM_StartWithGroups(benchmark::State& state) {
  App();
  GroupsHome(state.range(0));
  for (auto _ : state) {
    app::TDravix1 main(GroupsSetup(state.range(0)));
    main.show();
    Settle();
    main.TabControl1->setCurrentWidget(main.TabSprdShts);  // the chooser's tab, its tree drawn
    Settle();
    main.close();
  }
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
}
BENCHMARK(BM_StartWithGroups)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWithGroups)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The catalogue entry window (range 1 = 0) or the groups window (1) opened
// on a started program and drawn, then closed.
void BM_OpenWindowWithGroups(benchmark::State& state) {
  App();
  app::TDravix1 main(GroupsSetup(state.range(0)));
  main.show();
  Settle();
  QWidget* window = state.range(1) == 0 ? static_cast<QWidget*>(main.Organize1) : main.Group1;
  for (auto _ : state) {
    window->show();
    Settle();
    window->close();
    Settle();
  }
  state.counters["peak_rss_MB"] = benchsupport::PeakMegabytes();
  main.close();
}
BENCHMARK(BM_OpenWindowWithGroups)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindowWithGroups)->Args({1000000, 0})->Args({1000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
