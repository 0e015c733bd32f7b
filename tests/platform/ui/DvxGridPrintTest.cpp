#include "platform/ui/DvxGridPrint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/DvxGrid.h"
#include "platform/ui/Printer.h"
#include "support/Shell.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

using testsupport::Shell;

// How often each whitespace-separated word occurs.
std::map<std::string, int> Words(const std::string& text) {
  std::map<std::string, int> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) ++out[w];
  return out;
}

// A grid longer and wider than a page: rows go on to the next page, columns
// that do not fit across go to pages of their own, every page has the title,
// and every cell text is printed once.
TEST(DvxGridPrint, RowsAndColumnsPastThePageGoOnFurtherPagesUnderTheTitle) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  TApplication application(argc, argv);
  TDvxGrid grid;
  const int rows = 120, cols = 8;
  grid.SetRowCount(rows + 1);
  grid.SetColumnCount(cols + 1);
  for (int c = 1; c <= cols; ++c) grid.SetColWidth(c, 180);  // 8 x 180 px: wider than a letter page
  for (int r = 1; r <= rows; ++r) {
    grid.SetRowHeight(r, 20);
    for (int c = 1; c <= cols; ++c)
      grid.EditCell(c, r).Text = FromUtf8("r" + std::to_string(r) + "c" + std::to_string(c));
  }
  grid.SetColumnVisible(3, false);
  const fs::path pdf = fs::temp_directory_path() / ("dvx-gridprint-" + std::to_string(::getpid()) + ".pdf");
  TPrinter printer;
  printer.OutputFileName = pdf;
  PrintGrid(grid, printer, u"/data/book title.xls");
  const int pages = std::stoi(Shell("qpdf --show-npages '" + pdf.string() + "'"));
  const std::map<std::string, int> words = Words(Shell("pdftotext -raw '" + pdf.string() + "' -"));
  EXPECT_GE(pages, 4);
  EXPECT_EQ(words.count("title.xls") ? words.at("title.xls") : 0, pages);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const std::string cell = "r" + std::to_string(r) + "c" + std::to_string(c);
      EXPECT_EQ(words.count(cell) ? words.at(cell) : 0, c == 3 ? 0 : 1) << cell;
    }
  }
  fs::remove(pdf);
}

}  // namespace
