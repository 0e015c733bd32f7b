// The chart record trees of .xls files: the tree read from a file against an
// independent walk of its records, the caches of series and series links,
// saves that keep every chart record, series deletion, and the series
// formulas following inserted rows, deleted sheets and copies.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartRecordTestSupport.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/core/DzvConsts.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/SheetDrawing.h"

namespace dzv::biff8test {
namespace {

fs::path ChartsFixture() { return DataPath("charts", "xls_charts.xls"); }
fs::path LoFeatures() { return DataPath("biff8", "lo_features.xls"); }

std::string Run(const std::string& command) {
  std::string out;
  EXPECT_EQ(0, RunCommand(command, out)) << command << "\n" << out;
  return out;
}

void WriteBytes(const fs::path& path, const plat::TBytes& bytes) {
  FILE* f = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// What chart_tree.py prints of one chart, from our tree.
void DumpList(const TChartRecordList& list, int32_t depth, std::ostringstream& out) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    const auto* r = dynamic_cast<const TxBaseRecord*>(list.GetItem(i));
    ASSERT_NE(nullptr, r);
    out << depth << ' ' << std::hex << r->Id << std::dec << ' ' << r->DataSize() << '\n';
    for (const TxBaseRecord* c = r->Continue.get(); c; c = c->Continue.get())
      out << depth << ' ' << std::hex << c->Id << std::dec << ' ' << c->DataSize() << '\n';
    if (const auto* chart = dynamic_cast<const TChartBaseRecord*>(r); chart && chart->Children) {
      // The BEGIN and the END belong to the list they open and close; the
      // literal text of a series link is its child without them.
      const auto* first = chart->Children->Count() > 0 ? dynamic_cast<const TxBaseRecord*>(chart->Children->GetItem(0)) : nullptr;
      DumpList(*chart->Children, first && first->Id == kChartBeginId ? depth + 1 : depth, out);
    }
  }
}

std::string Dump(const TChartDef& def) {
  std::ostringstream out;
  out << "chart\n";
  DumpList(def.Records, 0, out);
  out << "series " << def.GetChartCache().Series.Count() << " links " << def.GetChartCache().AIRecords.Count()
      << '\n';
  return out.str();
}

std::string TreeOfFile(const fs::path& xls) {
  return Run(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "chart_tree.py")) + " " + Quote(xls));
}

// The records of each chart (CHART through its closing END) as the record
// walker lists them, in file order.
std::vector<std::vector<std::string>> ChartRuns(const fs::path& xls) {
  std::vector<std::vector<std::string>> runs;
  const std::vector<TWalkerRecord> records = WalkerRecords(xls);
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].Id != kChartChartId) continue;
    std::vector<std::string> run{records[i].Hex};
    int32_t depth = 0;
    for (++i; i < records.size(); ++i) {
      run.push_back(records[i].Hex);
      if (records[i].Id == kChartBeginId) ++depth;
      if (records[i].Id == kChartEndId && --depth == 0) break;
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

std::string ChartFormulas(const fs::path& xls) {
  return Run(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " --chart-formulas " + Quote(xls));
}

// LibreOffice (headless, a profile of its own) turns the file into .xlsx;
// openpyxl prints "SHEET: N N ..." with the series count of each chart.
std::string SeriesSeenByOffice(const fs::path& xls, const TempFolder& folder) {
  const fs::path out = folder.File("lo");
  Run("soffice -env:UserInstallation=file://" + folder.File("profile").string() +
      " --headless --convert-to xlsx --outdir " + Quote(out) + " " + Quote(xls) + " 2>&1");
  const fs::path xlsx = out / (xls.stem().string() + ".xlsx");
  return Run(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
             "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
             "  print(ws.title + ':', ' '.join(str(len(c.series)) for c in ws._charts))\" " +
             Quote(xlsx));
}

TEST(ChartRecordTree, TreesAndCachesMatchAnIndependentWalk) {
  for (const fs::path& file : {ChartsFixture(), LoFeatures()}) {
    TXlsTestBook book(plat::ReadFileBytes(file));
    std::string ours;
    for (const TChartDef* def : ChartDefsOf(book.Book)) ours += Dump(*def);
    EXPECT_EQ(TreeOfFile(file), ours) << file;
  }
}

TEST(ChartRecordTree, TheTrendLineIsAnAuxiliarySeriesOfItsSeries) {
  TXlsTestBook book(plat::ReadFileBytes(ChartsFixture()));
  const std::vector<TChartDef*> defs = ChartDefsOf(book.Book);
  ASSERT_EQ(3u, defs.size());
  // The line chart: one series, whose trend line (a SERIES of its own with
  // a SERPARENT naming series 1) left the cache for its auxiliary list.
  const TChartCache& cache = defs[1]->GetChartCache();
  ASSERT_EQ(1, cache.Series.Count());
  const TChartSeriesRecord* series = cache.Series.GetItem(0);
  ASSERT_EQ(1u, series->AuxiliarySeries().size());
  EXPECT_EQ(1, series->AuxiliarySeries()[0]->GetParentSeries());
  EXPECT_EQ(0, series->GetParentSeries());
  EXPECT_EQ(defs[1]->ChartRecord, defs[1]->Records.GetItem(0));
}

TEST(ChartRecordTree, SavedChartsKeepEveryRecordAndOfficeStillFindsThem) {
  TempFolder folder;
  for (const fs::path& file : {ChartsFixture(), LoFeatures(), DataPath("charts", "chart_kinds.xls")}) {
    TXlsTestBook book(plat::ReadFileBytes(file));
    const fs::path saved = folder.File("saved-" + file.filename().string());
    const plat::TBytes bytes = book.Save();
    WriteBytes(saved, bytes);
    auto source = ChartRuns(file);
    const auto ours = ChartRuns(saved);
    EXPECT_FALSE(source.empty()) << file;
    for (auto& run : source)
      for (std::string& hex : run) hex = ChartRecordHexAsLoaded(hex);
    EXPECT_EQ(source, ours) << file;
    // Our own output comes back the same.
    TXlsTestBook again(bytes);
    EXPECT_EQ(bytes, again.Save()) << file;
  }
  EXPECT_EQ("Data: 1 1\nBarChart: 3\n", SeriesSeenByOffice(folder.File("saved-xls_charts.xls"), folder));
}

TEST(ChartRecordTree, DeletingASeriesRenumbersTheOthers) {
  TempFolder folder;
  TXlsTestBook book(plat::ReadFileBytes(ChartsFixture()));
  TChartDef& bar = *ChartDefsOf(book.Book)[2];
  ASSERT_EQ(3, bar.GetChartCache().Series.Count());
  const TChartSeriesRecord* second = bar.GetChartCache().Series.GetItem(1);
  bar.DeleteSeries(0);
  ASSERT_EQ(2, bar.GetChartCache().Series.Count());
  EXPECT_EQ(second, bar.GetChartCache().Series.GetItem(0));

  const fs::path saved = folder.File("deleted.xls");
  WriteBytes(saved, book.Save());
  // In the saved bar chart: two SERIES; every DATAFORMAT (whose series
  // index is at body offset 2) and every series OBJECTLINK (offset 2, for
  // object kind 4) names series 0 or 1, and each of the two is named.
  const std::vector<std::vector<std::string>> runs = ChartRuns(saved);
  ASSERT_EQ(3u, runs.size());
  int32_t seriesRecords = 0, links = 0;
  std::vector<int32_t> formatIndexes, linkIndexes;
  auto word = [](const std::string& hex, size_t bodyPos) {
    const size_t at = 8 + bodyPos * 2;
    return std::stoi(hex.substr(at + 2, 2) + hex.substr(at, 2), nullptr, 16);
  };
  for (const std::string& hex : runs[2]) {
    const int32_t id = std::stoi(hex.substr(2, 2) + hex.substr(0, 2), nullptr, 16);
    if (id == kChartSeriesId) ++seriesRecords;
    if (id == kChartAIId) ++links;
    if (id == kChartDataFormatId && word(hex, 2) != 0xFFFF) formatIndexes.push_back(word(hex, 2));
    if (id == kChartObjectLinkId && word(hex, 0) == 4) linkIndexes.push_back(word(hex, 2));
  }
  EXPECT_EQ(2, seriesRecords);
  // The series' links and those of its data labels left the cache with
  // them.
  EXPECT_EQ(links, bar.GetChartCache().AIRecords.Count());
  EXPECT_EQ((std::vector<int32_t>{0, 1}), formatIndexes);
  for (int32_t index : linkIndexes) EXPECT_LT(index, 2);
  EXPECT_EQ(
      "0 Data!$B$1\n0 Data!$B$2:$B$5\n0 Data!$A$2:$A$5\n"
      "0 Data!$C$1\n0 Data!$C$2:$C$5\n0 Data!$A$2:$A$5\n"
      "1 Data!$C$1\n1 Data!$C$2:$C$5\n1 Data!$A$2:$A$5\n"
      "1 Data!$D$1\n1 Data!$D$2:$D$5\n1 Data!$A$2:$A$5\n",
      ChartFormulas(saved));
  EXPECT_EQ("Data: 1 1\nBarChart: 2\n", SeriesSeenByOffice(saved, folder));
}

TEST(ChartRecordTree, SeriesFormulasFollowInsertedRowsAndDeletedSheets) {
  TempFolder folder;
  TXlsTestBook book(plat::ReadFileBytes(ChartsFixture()));
  // Three rows above the data (rows 2 to 5 of sheet Data): the header row
  // stays, the values and categories move down.
  book.Book.InsertAndCopyRange(0, TXlsCellRange::Create(1, 0, 1, DzvConsts::MaxColumn()), 1, 0, 3, 0, 2, 0);
  const fs::path inserted = folder.File("inserted.xls");
  WriteBytes(inserted, book.Save());
  EXPECT_EQ(
      "0 Data!$B$1\n0 Data!$B$5:$B$8\n0 Data!$A$5:$A$8\n"
      "0 Data!$C$1\n0 Data!$C$5:$C$8\n0 Data!$A$5:$A$8\n"
      "1 Data!$B$1\n1 Data!$B$5:$B$8\n1 Data!$A$5:$A$8\n"
      "1 Data!$C$1\n1 Data!$C$5:$C$8\n1 Data!$A$5:$A$8\n"
      "1 Data!$D$1\n1 Data!$D$5:$D$8\n1 Data!$A$5:$A$8\n",
      ChartFormulas(inserted));

  // The data sheet goes: the bar chart on the other sheet points at a
  // deleted sheet (#REF!), which xlrd names as such.
  book.Book.DeleteSheets(0, 1);
  const fs::path deleted = folder.File("deleted-sheet.xls");
  WriteBytes(deleted, book.Save());
  const std::string gone = "'internal; deleted sheet'!";
  EXPECT_EQ("0 " + gone + "$B$1\n0 " + gone + "$B$5:$B$8\n0 " + gone + "$A$5:$A$8\n0 " + gone + "$C$1\n0 " + gone +
                "$C$5:$C$8\n0 " + gone + "$A$5:$A$8\n0 " + gone + "$D$1\n0 " + gone + "$D$5:$D$8\n0 " + gone +
                "$A$5:$A$8\n",
            ChartFormulas(deleted));
}

TEST(ChartRecordTree, CopiesAreIndependentOfTheirSource) {
  TXlsTestBook book(plat::ReadFileBytes(ChartsFixture()));
  TChartDef& bar = *ChartDefsOf(book.Book)[2];
  std::unique_ptr<TCoreChartDef> copy = bar.Clone(nullptr, nullptr);
  auto* def = dynamic_cast<TChartDef*>(copy.get());
  ASSERT_NE(nullptr, def);
  EXPECT_EQ(Dump(bar), Dump(*def));
  EXPECT_NE(&bar.GetChartCache(), &def->GetChartCache());
  EXPECT_EQ(def->ChartRecord, def->Records.GetItem(0));
  def->DeleteSeries(2);
  EXPECT_EQ(3, bar.GetChartCache().Series.Count());
  EXPECT_EQ(2, def->GetChartCache().Series.Count());
  copy.reset();
  EXPECT_EQ(TreeOfFile(ChartsFixture()).substr(TreeOfFile(ChartsFixture()).rfind("chart\n")), Dump(bar));
}

// A plain copy of a chart record with sub-records needs a cache.
TEST(ChartRecordTree, PlainCopiesOfParentsAreInternalErrors) {
  TChartRecordList list;
  auto parent = std::make_unique<TxChartBaseRecord>(0x1020, plat::TBytes(8, 0));
  parent->SetChildren(TChartRecordList::CreateWithCache(list.GetCache()));
  parent->Children->Add(std::make_unique<TxChartBaseRecord>(kChartBeginId, plat::TBytes{}));
  parent->Children->Add(std::make_unique<TChartAIRecord>(kChartAIId, plat::TBytes(8, 0)));
  parent->Children->Add(std::make_unique<TxChartBaseRecord>(kChartEndId, plat::TBytes{}));
  EXPECT_EQ(0, XlsMessageOf([&] { (void)parent->Clone(nullptr); }));
  list.Add(std::move(parent));
  EXPECT_EQ(1, list.GetCache().AIRecords.Count());
  EXPECT_EQ(8 + 4 + 4 + 12 + 4, list.TotalSize());
  // A record without sub-records copies plainly.
  EXPECT_NE(nullptr, TxChartBaseRecord(0x1020, plat::TBytes(8, 0)).Clone(nullptr));
  // Deleting the parent takes its link out of the cache.
  list.Delete(0);
  EXPECT_EQ(0, list.GetCache().AIRecords.Count());
}

TEST(ChartRecordTree, SerParentOutsideTheSeriesLeavesTheSeriesInPlace) {
  TChartRecordList list;
  auto makeSeries = [&](uint16_t parent) {
    auto series = std::make_unique<TChartSeriesRecord>(kChartSeriesId, plat::TBytes(12, 0));
    series->SetChildren(TChartRecordList::CreateWithCache(list.GetCache()));
    series->Children->Add(std::make_unique<TxChartBaseRecord>(kChartBeginId, plat::TBytes{}));
    if (parent) series->Children->Add(std::make_unique<TxChartBaseRecord>(kChartSerParentId, plat::TBytes{static_cast<uint8_t>(parent), 0}));
    series->Children->Add(std::make_unique<TxChartBaseRecord>(kChartEndId, plat::TBytes{}));
    return series;
  };
  list.Add(makeSeries(0));
  list.Add(makeSeries(5));
  list.Add(makeSeries(1));
  list.GetCache().FixSeries();
  EXPECT_EQ(2, list.GetCache().Series.Count());
  EXPECT_EQ(1u, list.GetCache().Series.GetItem(0)->AuxiliarySeries().size());
  EXPECT_EQ(5, list.GetCache().Series.GetItem(1)->GetParentSeries());
}

TEST(ChartRecordTree, RgbToColorAndRunFonts) {
  EXPECT_EQ(TUIColor::FromRgb(0x11, 0x22, 0x33), TChartBaseRecord::RgbToColor(0x332211));
  plat::TBytes source{0, 0, 1, 0, 0, 0, 5, 0}, dest = source;
  EXPECT_EQ(7, TChartBaseRecord::RemapRunFonts(7, 4, nullptr, dest, source, nullptr));
  plat::TBytes shorter(4, 0);
  TWorkbookGlobals globals(nullptr);
  EXPECT_EQ(0, XlsMessageOf([&] { TChartBaseRecord::RemapRunFonts(0, 4, &globals, shorter, source, &globals); }));
}

TEST(ChartRecordTree, XlsxChartsNameTheirFrames) {
  TObjectProperties properties;
  properties.ShapeId = 5;
  properties.Title = u"T";
  auto def = TChartDef::CreateForXlsx(nullptr, &properties, std::make_unique<TXlsxChartSpace>());
  EXPECT_TRUE(def->HasXlsxChartSpace());
  ASSERT_NE(nullptr, def->SheetChartProps);
  EXPECT_EQ(u"Chart 5", def->SheetChartProps->Name);
  EXPECT_EQ(u"T", def->SheetChartProps->Title);
  properties.ShapeName = u"Mine";
  EXPECT_EQ(u"Mine", TChartDef::CreateForXlsx(nullptr, &properties, nullptr)->SheetChartProps->Name);
  // Without properties there is no frame; a copy owns its own chart space.
  auto bare = TChartDef::CreateForXlsx(nullptr, nullptr, std::make_unique<TXlsxChartSpace>());
  EXPECT_EQ(nullptr, bare->SheetChartProps);
  std::unique_ptr<TCoreChartDef> copy = def->Clone(nullptr, nullptr);
  auto* copied = dynamic_cast<TChartDef*>(copy.get());
  ASSERT_NE(nullptr, copied);
  EXPECT_TRUE(copied->HasXlsxChartSpace());
  EXPECT_NE(def->GetXlsxChartSpace(), copied->GetXlsxChartSpace());
  EXPECT_EQ(u"Chart 5", copied->SheetChartProps->Name);
  def.reset();
  EXPECT_TRUE(copied->HasXlsxChartSpace());
}

// An object that carries a chart space becomes an embedded chart of its
// own, whose definition holds a copy of the chart space.
TEST(ChartRecordTree, AnObjectWithAChartSpaceBecomesAnEmbeddedChart) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TSheet& sheet = book.Model().Sheet(0);
  auto& drawing = dynamic_cast<TEscherDrawing&>(*sheet.Drawing);
  const TSheetAnchorSizes sizes(sheet);
  TObjectPropertiesRef properties =
      TObjectProperties::CreateIntf(TClientAnchor::CreateChecked(0, 1, 0, 1, 0, 10, 0, 6, 0), u"Chart 1");
  properties->ShapeProperties = TShapeProperties::CreateIntf();
  auto space = std::make_shared<TXlsxChartSpace>();
  properties->Extension = space;
  TEscherClientDataRecord* added = drawing.AddObject(&book, &sizes, nullptr, true, nullptr, properties.get(), 0);
  ASSERT_NE(nullptr, added);
  ASSERT_EQ(1, drawing.ObjectCount());
  TDzvChart* chart = drawing.Objects().GetChart(0, u"");
  ASSERT_NE(nullptr, chart);
  EXPECT_FALSE(GuidEquals(TGUID{}, chart->SheetId));
  auto* def = dynamic_cast<TChartDef*>(chart->ChartDef.get());
  ASSERT_NE(nullptr, def);
  EXPECT_TRUE(def->HasXlsxChartSpace());
  EXPECT_NE(space.get(), def->GetXlsxChartSpace());
  EXPECT_TRUE(added->ClientData->HasXlsxChart());

  // A copy of the object owns a chart of its own.
  std::unique_ptr<TBaseClientData> copy = added->ClientData->Clone(nullptr);
  TDzvChart* copied = copy->GetChart();
  ASSERT_NE(nullptr, copied);
  ASSERT_NE(nullptr, copied->ChartDef);
  EXPECT_TRUE(copied->ChartDef->HasXlsxChartSpace());
  EXPECT_NE(chart, copied);
  drawing.Objects().DeleteObject(0);
  EXPECT_EQ(0, drawing.ObjectCount());
  EXPECT_TRUE(copied->ChartDef->HasXlsxChartSpace());
}

// The font basis record of a chart copied into another workbook names a
// copy of its font there; the source keeps its own.
TEST(ChartRecordTree, FontBasisRecordsTakeTheirFontAlong) {
  TXlsTestBook source(plat::ReadFileBytes(ChartsFixture()));
  TXlsTestBook dest(plat::ReadFileBytes(LoFeatures()));
  TWorkbookGlobals& from = *source.Book.Globals;
  TWorkbookGlobals& to = *dest.Book.Globals;
  ASSERT_GT(from.Fonts.Count(), 5);
  TChartDef def(&from);
  auto chart = std::make_unique<TChartChartRecord>(kChartChartId, plat::TBytes(16, 0));
  chart->SetChildren(TChartRecordList::CreateWithCache(def.GetChartCache()));
  chart->Children->Add(std::make_unique<TxChartBaseRecord>(kChartBeginId, plat::TBytes{}));
  auto fbi = std::make_unique<TChartFBIRecord>(kChartFBIId, plat::TBytes{1, 0, 2, 0, 3, 0, 4, 0, 6, 0});
  TChartFBIRecord* sourceFbi = fbi.get();
  chart->Children->Add(std::move(fbi));
  chart->Children->Add(std::make_unique<TxChartBaseRecord>(kChartEndId, plat::TBytes{}));
  def.Records.Add(std::move(chart));
  def.FindChartRecord();

  // Never loaded into a definition: no globals to take the font from.
  EXPECT_EQ(0, XlsMessageOf([&] { (void)def.Clone(nullptr, &to); }));
  sourceFbi->Globals = &from;
  const int32_t fontsBefore = to.Fonts.Count(), sourceFonts = from.Fonts.Count();
  std::unique_ptr<TCoreChartDef> copy = def.Clone(nullptr, &to);
  ASSERT_EQ(fontsBefore + 1, to.Fonts.Count());
  EXPECT_EQ(sourceFonts, from.Fonts.Count());
  auto& copied = dynamic_cast<TChartDef&>(*copy);
  auto* copiedFbi = dynamic_cast<TChartFBIRecord*>(copied.ChartRecord->Children->GetItem(1));
  ASSERT_NE(nullptr, copiedFbi);
  EXPECT_EQ(&to, copiedFbi->Globals);
  // BIFF index 6 is list position 5; the new font is the last position.
  EXPECT_EQ(TFontRecordList::PositionToIndex(to.Fonts.Count() - 1), copiedFbi->GetFontIndex());
  EXPECT_EQ(from.Fonts.GetItem(5)->GetDzvFont(), to.Fonts.GetItem(to.Fonts.Count() - 1)->GetDzvFont());
  EXPECT_FALSE(to.Fonts.GetItem(to.Fonts.Count() - 1)->Shared);
  EXPECT_EQ(6, sourceFbi->GetFontIndex());
  EXPECT_EQ(&from, sourceFbi->Globals);
  // Bytes 0-7 are kept as they were.
  EXPECT_EQ((plat::TBytes{1, 0, 2, 0, 3, 0, 4, 0}), copiedFbi->CopyData(0, 8));
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

// A name without a formula that only a series formula uses is kept when the unused names go,
// and the formula follows its new position.
TEST(ChartRecordTree, NamesUsedOnlyBySeriesStay) {
  TXlsTestBook book(plat::ReadFileBytes(ChartsFixture()));
  TNameRecordList& names = book.Book.Globals->Names;
  // Two names without formulas (a NAME body with no expression).
  auto nameWithoutFormula = [&](const std::string& text) {
    plat::TBytes body{0, 0, 0, static_cast<uint8_t>(text.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    body.insert(body.end(), text.begin(), text.end());
    return names.Add(TNameRecord::LoadFromBiff8(&names, 0x0018, body, book.Book.Globals->FunctionCache));
  };
  const int32_t unused = nameWithoutFormula("UnusedFn");
  const int32_t used = nameWithoutFormula("SeriesFn");
  ASSERT_EQ(unused + 1, used);
  ASSERT_EQ(u"SeriesFn", names.GetItem(used)->GetName());
  ASSERT_FALSE(names.GetItem(used)->HasFormula());
  TChartDef& bar = *ChartDefsOf(book.Book)[2];
  // The first series' values: tNameX naming SeriesFn (1-based) through the
  // reference its area used (this workbook's own).
  TChartAIRecord* values = bar.GetChartCache().AIRecords.GetItem(1);
  ASSERT_EQ(1, values->GetLinkId());
  const plat::TBytes area = values->GetExpression();
  ASSERT_EQ(0x3B, area.at(0));
  plat::TBytes data(values->Data.begin(), values->Data.begin() + TChartAIRecord::kExpressionPos);
  const plat::TBytes expression{0x39, area[1], area[2], static_cast<uint8_t>(used + 1), 0, 0, 0};
  data[TChartAIRecord::kFormulaSizePos] = static_cast<uint8_t>(expression.size());
  data[TChartAIRecord::kFormulaSizePos + 1] = 0;
  data.insert(data.end(), expression.begin(), expression.end());
  values->Data = data;

  names.DeleteUnusedNames();
  int32_t found = -1;
  for (int32_t i = 0; i < names.Count(); ++i) {
    EXPECT_NE(u"UnusedFn", names.GetItem(i)->GetName());
    if (names.GetItem(i)->GetName() == u"SeriesFn") found = i;
  }
  ASSERT_GE(found, 0) << names.Count();
  EXPECT_EQ((plat::TBytes{0x39, area[1], area[2], static_cast<uint8_t>(found + 1), 0, 0, 0}), values->GetExpression());
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

// The fixture with the first record "id size" that is followed by a record
// "nextId nextSize" given a new id (the compound file keeps the
// stream's bytes in place).
plat::TBytes WithRecordRenamed(uint16_t id, uint16_t size, uint16_t nextId, uint16_t nextSize, uint16_t newId) {
  plat::TBytes bytes = plat::ReadFileBytes(ChartsFixture());
  for (size_t i = 0; i + 8 + size <= bytes.size(); ++i) {
    auto word = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    if (word(i) == id && word(i + 2) == size && word(i + 4 + size) == nextId && word(i + 6 + size) == nextSize) {
      bytes[i] = static_cast<uint8_t>(newId);
      bytes[i + 1] = static_cast<uint8_t>(newId >> 8);
      return bytes;
    }
  }
  ADD_FAILURE() << "record not found";
  return bytes;
}

// Damaged embedded charts, read through their chart objects in the sheet's
// drawing: a BEGIN after a record that is no chart record is message 68, a
// chart whose first sub-record is an END message 4.
TEST(ChartRecordTree, DamagedEmbeddedChartsAreEngineErrors) {
  EXPECT_EQ(68, XlsMessageOf([] { TXlsTestBook book(WithRecordRenamed(kChartSeriesId, 12, kChartBeginId, 0, 0x0850)); }));
  EXPECT_EQ(4, XlsMessageOf([] { TXlsTestBook book(WithRecordRenamed(kChartBeginId, 0, 0x1032, 4, kChartEndId)); }));
}

}  // namespace
}  // namespace dzv::biff8test
