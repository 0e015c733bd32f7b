// Virtual mode over the three-sheet LibreOffice workbook: every cell
// delivered once, in xlrd's order and with xlrd's values, and with the
// values a full load shows (array formulas through their kept masters);
// the cell tables stay empty. Choosing, skipping and stopping sheets from
// the events, and message 90 for a sheet asked for again.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/VirtualReader.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/VirtualCells.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv::biff8test {
namespace {
namespace virtual_reader_test {

class TVirtualApi final : public TFontWorkbook {
 public:
  bool GetVirtualMode() override { return true; }
  void DoVirtualCellStartReading(TVirtualCellStartReadingEventArgs& args) override {
    StartNames = args.SheetNames;
    if (OnStart) OnStart(args);
  }
  void DoVirtualCellRead(TVirtualCellReadEventArgs& args) override {
    Cells.push_back(args.Cell);
    if (OnRead) OnRead(args);
  }
  void DoVirtualCellEndReading(TVirtualCellEndReadingEventArgs&) override { ++EndEvents; }

  std::function<void(TVirtualCellStartReadingEventArgs&)> OnStart;
  std::function<void(TVirtualCellReadEventArgs&)> OnRead;
  std::vector<plat::UString> StartNames;
  std::vector<TVirtualCellValue> Cells;
  int32_t EndEvents = 0;
};

fs::path Fixture() { return DataPath("biff8", "lo_workbook.xls"); }

void Load(TWorkbook& book, TVirtualReader* reader) {
  const plat::TBytes bytes = plat::ReadFileBytes(Fixture());
  plat::TMemoryStream stream(bytes);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  book.LoadFromOle(ole, nullptr, reader);
}

struct TVirtualLoad {
  TVirtualApi Api;
  TWorkbook Book{&Api};
  TVirtualReader Reader{&Api, &Book};
  void Run() { Load(Book, &Reader); }
};

int32_t StoredCells(const TWorkbook& book) {
  int32_t n = 0;
  for (int32_t i = 0; i < book.Sheets.GetCount(); ++i) {
    const TSheet* sheet = book.Sheets.GetSheet(i);
    for (int32_t r = 0; r < sheet->Cells->Count(); ++r)
      if (const TCellAndRowRecordList* list = sheet->Cells->GetRowList(r)) n += list->Count();
  }
  return n;
}

std::set<int32_t> SheetsDelivered(const std::vector<TVirtualCellValue>& cells) {
  std::set<int32_t> sheets;
  for (const auto& c : cells) sheets.insert(c.Sheet);
  return sheets;
}

// A value as xlrd_cells.py prints it: kind and value.
std::string XlrdForm(const TCellValue& shown) {
  TCellValue v = shown.IsFormula() ? TCellValue::FromSingleFormulaValue(shown.GetAsFormula().Result) : shown;
  char buffer[40];
  if (v.IsNumber() || v.IsDateTime()) {
    const double d = v.IsNumber() ? v.GetAsNumber() : v.GetAsDateTime();
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::snprintf(buffer, sizeof buffer, "n %016llx", static_cast<unsigned long long>(bits));
    return buffer;
  }
  if (v.IsString()) {
    std::string hex = "s ";
    for (char16_t c : v.GetAsString()) {
      std::snprintf(buffer, sizeof buffer, "%02x%02x", c & 0xFF, c >> 8);
      hex += buffer;
    }
    return hex;
  }
  if (v.IsBoolean()) return v.GetAsBoolean() ? "b 1" : "b 0";
  if (v.IsError()) return "e";
  return "";
}

TEST(VirtualReader, DeliversEveryCellOnceAsXlrdAndTheFullLoadSeeThem) {
  TVirtualLoad load;
  load.Run();
  EXPECT_EQ((std::vector<plat::UString>{u"Texte", u"Verborgen", u"Zahlen"}), load.Api.StartNames);
  EXPECT_EQ(1, load.Api.EndEvents);
  EXPECT_EQ(3, load.Book.SheetCount());
  EXPECT_EQ(0, StoredCells(load.Book));

  // Once each, and with the value and XF the full load shows.
  TFontWorkbook fullApi;
  TWorkbook full(&fullApi);
  Load(full, nullptr);
  std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
  int32_t delivered = 0;
  for (const TVirtualCellValue& c : load.Api.Cells) {
    EXPECT_TRUE(seen.insert({c.Sheet, c.Row, c.Col}).second) << c.Sheet << " " << c.Row << " " << c.Col;
    TCellValue value;
    int32_t xf = -1;
    full.Sheet(c.Sheet - 1).Cells->GetValueAndXF(c.Row - 1, c.Col - 1, -1, value, xf);
    EXPECT_EQ(value, c.Value) << c.Sheet << " " << c.Row << " " << c.Col;
    EXPECT_EQ(xf, c.XF);
    ++delivered;
  }
  EXPECT_EQ(StoredCells(full), delivered);

  // xlrd's non-empty cells, in its order.
  std::string out;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "xlrd_cells.py")) + " " + Quote(Fixture()),
                          out));
  std::vector<std::string> expected, actual;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string sheet, row, col, kind, value;
    f >> sheet >> row >> col >> kind >> value;
    expected.push_back(sheet + " " + row + " " + col + " " + (kind == "e" ? "e" : kind + " " + value));
  }
  bool sawArrayMember = false;
  for (const TVirtualCellValue& c : load.Api.Cells) {
    const std::string form = XlrdForm(c.Value);
    if (form.empty()) continue;
    actual.push_back(std::to_string(c.Sheet - 1) + " " + std::to_string(c.Row - 1) + " " + std::to_string(c.Col - 1) +
                     " " + form);
    // A cell of the array C8:C12 below its master spans the array through the kept master.
    if (c.Value.IsFormula() && c.Value.GetAsFormula().Span.NotTopLeft && c.Value.GetAsFormula().Span.RowCount() == 5)
      sawArrayMember = true;
  }
  EXPECT_EQ(expected, actual);
  EXPECT_TRUE(sawArrayMember);
}

TEST(VirtualReader, TheStartEventChoosesTheSheet) {
  TVirtualLoad load;
  load.Api.OnStart = [](TVirtualCellStartReadingEventArgs& args) { args.SheetToRead = u"Zahlen"; };
  load.Run();
  EXPECT_EQ((std::set<int32_t>{3}), SheetsDelivered(load.Api.Cells));
  ASSERT_EQ(3, load.Book.SheetCount());
  EXPECT_EQ(0, StoredCells(load.Book));
  EXPECT_EQ(skWorksheet, load.Book.SheetKind(0));

  TVirtualLoad none;
  none.Api.OnStart = [](TVirtualCellStartReadingEventArgs& args) { args.SheetToRead.clear(); };
  none.Run();
  EXPECT_TRUE(none.Api.Cells.empty());
  EXPECT_EQ(3, none.Book.SheetCount());
}

TEST(VirtualReader, CancellingWithoutANextSheetEndsReading) {
  TVirtualLoad load;
  load.Api.OnRead = [](TVirtualCellReadEventArgs& args) {
    args.Reply = 1;
    args.SheetName.clear();
  };
  load.Run();
  EXPECT_EQ(1u, load.Api.Cells.size());
  EXPECT_EQ(3, load.Book.SheetCount());
  EXPECT_EQ(0, StoredCells(load.Book));
  EXPECT_EQ(1, load.Api.EndEvents);
}

TEST(VirtualReader, CancellingASheetGoesOnWithTheNextOne) {
  TVirtualLoad load;
  load.Api.OnRead = [](TVirtualCellReadEventArgs& args) { args.Reply = 1; };
  load.Run();
  // The first cell of every sheet.
  ASSERT_EQ(3u, load.Api.Cells.size());
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(i + 1, load.Api.Cells[static_cast<size_t>(i)].Sheet);
}

TEST(VirtualReader, ASheetAskedForAgainIsMessage90) {
  TVirtualLoad load;
  load.Api.OnStart = [](TVirtualCellStartReadingEventArgs& args) { args.SheetToRead = u"Verborgen"; };
  load.Api.OnRead = [](TVirtualCellReadEventArgs& args) { args.SheetName = u"Texte"; };
  EXPECT_EQ(90, XlsMessageOf([&] { load.Run(); }));
  EXPECT_EQ((std::set<int32_t>{2}), SheetsDelivered(load.Api.Cells));

  TVirtualLoad unknown;
  unknown.Api.OnStart = [](TVirtualCellStartReadingEventArgs& args) { args.SheetToRead = u"Nirgends"; };
  EXPECT_EQ(90, XlsMessageOf([&] { unknown.Run(); }));
}

TEST(VirtualReader, ASheetWithoutCellsRaisesNoEventAndMovesTheNextSheetOn) {
  TVirtualLoad load;
  load.Api.OnStart = [](TVirtualCellStartReadingEventArgs& args) { args.SheetToRead.clear(); };
  load.Run();
  load.Reader.FlushCell(1);
  EXPECT_TRUE(load.Api.Cells.empty());
  EXPECT_EQ(u"Verborgen", load.Reader.NextSheet);
  load.Reader.FlushCell(3);
  EXPECT_EQ(u"", load.Reader.NextSheet);
}

TEST(VirtualReader, SharedRangesExpandIntoFormulasAndMastersAnswerAsTheCellTable) {
  TVirtualLoad load;
  load.Run();
  // A formula of the fixture as a shared master over B2:C3.
  TFormulaRecord* master = nullptr;
  TFontWorkbook fullApi;
  TWorkbook full(&fullApi);
  Load(full, nullptr);
  for (int32_t s = 0; s < full.SheetCount() && !master; ++s)
    for (int32_t r = 0; r < full.Sheet(s).Cells->Count() && !master; ++r)
      for (int32_t c = 0; c < 5 && !master; ++c)
        if (TFormulaRecord* f = full.Sheet(s).Cells->GetFormula(r, c); f && !f->ArrayRecord() && !f->Table()) master = f;
  ASSERT_NE(nullptr, master);
  load.Reader.RegisterSharedRange(TXlsCellRange::Create(1, 1, 2, 2), master);
  EXPECT_EQ(nullptr, load.Reader.ExpandSharedFormula(1, 1));
  EXPECT_EQ(nullptr, load.Reader.ExpandSharedFormula(3, 1));
  TFormulaRecord* expanded = load.Reader.ExpandSharedFormula(2, 2);
  ASSERT_NE(nullptr, expanded);
  EXPECT_EQ(2, expanded->Row);
  EXPECT_EQ(master->OptionFlags, expanded->OptionFlags);
  expanded->FreeRowColRecord();

  TVirtualCellList& list = load.Reader.VirtualCells;
  TArrayRecord* array = nullptr;
  EXPECT_FALSE(list.GetArrayRecord(0, 0, array));
  EXPECT_EQ(nullptr, list.GetMasterFormula(0, 0));
  EXPECT_EQ(0, list.GetArrayTokens(0, 0).Count());
  EXPECT_FALSE(list.Contains(0, 0));
  load.Reader.ClearSheetState();
  EXPECT_EQ(nullptr, load.Reader.ExpandSharedFormula(2, 2));
}

}  // namespace virtual_reader_test
}  // namespace
}  // namespace dzv::biff8test
