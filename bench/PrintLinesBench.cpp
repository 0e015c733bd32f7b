// bench-libs: app
// The print dialog printing 1,000 memo lines (22 Letter pages with their
// headers) into a PDF file, the whole job from OK to the file written.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QStringList>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/DrawingsTab.h"
#include "app/MainWindow.h"
#include "app/PrintFle.h"
#include "platform/ui/Application.h"

namespace {

namespace fs = std::filesystem;

void BM_PrintThousandLines(benchmark::State& state) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Static so the argument count and vector outlive the application, which is created once and
  // kept for the whole process.
  static int argc = 1;
  static char name[] = "bench_print";
  static char* argv[] = {name, nullptr};
  static plat::TApplication application(argc, argv);
  // A home named by the process id holds the app's portable paths and the PDF; it is removed only
  // after the main window is destroyed.
  const fs::path home = fs::temp_directory_path() / ("dvx-bench-print-" + std::to_string(::getpid()));
  fs::create_directories(home);
  app::TMainWindowSetup setup;
  setup.Paths = app::TAppPaths::Portable(home, fs::path(DVX_SHARE_DIR));
  setup.CaptionNumber = [] { return 1; };
  auto main = std::make_unique<app::TDravix1>(std::move(setup));
  app::TPrintFle1& dialog = main->DrawingsTab->PrintFle1();
  dialog.Printer.OutputFileName = home / "lines.pdf";
  dialog.TabControl1->setCurrentWidget(dialog.TabText);
  QStringList lines;
  for (int i = 1; i <= 1000; ++i) lines << QString("Line %1 of the text printed to see how long a long job takes").arg(i);
  dialog.Memo1->setPlainText(lines.join('\n'));
  // Each iteration runs the whole print job and writes the same PDF again; the bytes counter reads
  // the last one.
  for (auto _ : state) dialog.OKBtnClick();
  state.counters["bytes"] = static_cast<double>(fs::file_size(home / "lines.pdf"));
  main.reset();
  fs::remove_all(home);
}

}  // namespace

BENCHMARK(BM_PrintThousandLines)->Unit(benchmark::kMillisecond);
