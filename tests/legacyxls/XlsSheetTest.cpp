// Sheet sections: the built-in empty workbook read by xlrd, olefile and
// LibreOffice; the sheet made from it; default column widths; workbooks of
// other programs loaded and saved section by section in the file's order
// and read by xlrd as before; copies; row and column changes passed to
// every part, with limits checked before anything changes.

#include <gtest/gtest.h>

#include "RecordTestKit.h"
#include "SheetTestKit.h"
#include "legacyxls/EscherClientData.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsFormulaRecords.h"

namespace legacyxls {
namespace {

// Puts a number into a cell with XF 15 through the cell list.
void Set(TWorkSheet& s, int32_t row, int32_t col, double v) {
  TXlsCellValue x;
  x.Value = v;
  x.XF = 15;
  s.Cells().CellList().SetValueX2(row, col, x, {}, false);
}

TEST(XlsSheet, EmptyWorkbookOpensElsewhere) {
  kit::Scratch scratch;
  const kit::fs::path file = scratch / "empty.xls";
  kit::WriteBytes(file, kit::EmptyWorkbookBytes());
  // The committed file is what its generator writes.
  std::string out;
  // The Python generator is run again, and its output must match the bytes built into the library.
  const kit::fs::path script = kit::fs::path(DVX_SOURCE_DIR) / "src" / "legacyxls" / "make_empty_workbook.py";
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " " + kit::Quoted(script) + " " + kit::Quoted(scratch / "made.xls"), out),
            0)
      << out;
  EXPECT_EQ(kit::ReadBytes(scratch / "made.xls"), kit::EmptyWorkbookBytes());

  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd, olefile\n"
                            "b = xlrd.open_workbook(sys.argv[1])\n"
                            "print(b.sheet_names(), b.sheet_by_index(0).nrows, b.sheet_by_index(0).ncols)\n"
                            "print(sorted('/'.join(p) for p in olefile.OleFileIO(sys.argv[1]).listdir()))\" " +
                                kit::Quoted(file),
                            out),
            0)
      << out;
  // xlrd sees one empty sheet named Sheet1, and olefile lists exactly these three streams.
  EXPECT_EQ(out, "['Sheet1'] 0 0\n['\\x05DocumentSummaryInformation', '\\x05SummaryInformation', 'Workbook']\n");
  // LibreOffice converts in the scratch directory with a profile of its own there.
  ASSERT_EQ(kit::RunCommand("cd " + kit::Quoted(scratch / "") + " && soffice -env:UserInstallation=file://" +
                                (scratch / "profile").string() +
                                " --headless --convert-to csv empty.xls >/dev/null 2>&1",
                            out),
            0);
  const plat::TBytes csv = kit::ReadBytes(scratch / "empty.csv");
  // A readable empty sheet converts to an empty CSV or a single newline.
  EXPECT_TRUE(csv.empty() || csv == plat::TBytes{'\n'}) << csv.size();
}

TEST(XlsSheet, SheetFromTheEmptyWorkbook) {
  kit::SheetGlobals g;
  auto s = TWorkSheet::CreateFromData(&g, &g.Sst);
  // A new sheet starts with a default column width of 2344 and a default row height of 255.
  EXPECT_EQ(s->DefColWidth(), 2344);
  EXPECT_EQ(s->DefRowHeight(), 255);
  EXPECT_EQ(s->GetColWidth(3, false), 2344);
  EXPECT_EQ(s->GetRowHeight(3, false), 255);
  for (const void* p : {static_cast<const void*>(s->Window2()), static_cast<const void*>(s->Setup()),
                        static_cast<const void*>(s->Guts()), static_cast<const void*>(s->RefMode()),
                        static_cast<const void*>(s->PageHeaderRecord()),
                        static_cast<const void*>(s->PageFooterRecord()),
                        static_cast<const void*>(s->WSBool()), static_cast<const void*>(s->HCenter()),
                        static_cast<const void*>(s->VCenter()), static_cast<const void*>(s->PrintGridLinesRecord())})
    EXPECT_NE(p, nullptr);
  EXPECT_EQ(s->Zoom(), nullptr);
  EXPECT_EQ(s->Pane(), nullptr);

  plat::TBytes stream;
  const plat::TBytes saved = kit::SaveWith([&](TOle2File& f) { s->SaveToStream(f); });
  EXPECT_EQ(static_cast<int64_t>(saved.size()), s->TotalSize());
  // INDEX gone, DIMENSIONS written by the cells after the first list.
  const std::vector<uint16_t> ids = kit::SubstreamIds(saved, 0);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x0809, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A, 0x002B,
                                        0x0082, 0x0080, 0x0225, 0x0081, 0x0014, 0x0015, 0x0083, 0x0084, 0x00A1,
                                        0x0055, 0x0200, 0x023E, 0x001D, 0x00EF, 0x000A}));

  // Values set, then cleared back to the empty sheet.
  Set(*s, 2, 3, 5.0);
  s->InsertHPageBreak(4);
  // A value and a page break both make the sheet larger.
  EXPECT_GT(s->TotalSize(), static_cast<int64_t>(saved.size()));
  s->ClearValues();
  // ClearValues removes the cell and the break, so the bytes match the empty sheet again.
  EXPECT_EQ(kit::SaveWith([&](TOle2File& f) { s->SaveToStream(f); }), saved);

  // A sheet constructed without data has no sections loaded, and saving it raises.
  TWorkSheet unloaded(&g);
  EXPECT_EQ(kit::MessageOf([&] { kit::SaveWith([&](TOle2File& f) { unloaded.SaveToStream(f); }); }),
            "A section of the workbook is not loaded");
}

// Builds a 16-byte BIFF8 BOF body with version 0x0600 and the given substream type.
plat::TBytes Bof(uint16_t type) {
  plat::TBytes b(16, 0);
  SetWord(b, 0, 0x0600);
  SetWord(b, 2, type);
  return kit::Rec(0x0809, b);
}

// Returns a 16-bit value as two bytes, low byte first.
plat::TBytes W(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

TEST(XlsSheet, DefaultColumnWidths) {
  struct Case {
    std::vector<plat::TBytes> records;
    int32_t width;
  };
  const plat::TBytes standard2000 = kit::Rec(0x0099, W(2000));
  // In these cases STANDARDWIDTH (0x0099) sets the width only when DEFCOLWIDTH (0x0055) is 8, in
  // either order. DEFCOLWIDTH 10 gives 2930 either way, 8 alone gives 2344, and no record gives
  // 2930.
  const std::vector<Case> cases = {
      {{standard2000, kit::Rec(0x0055, W(8))}, 2000},
      {{kit::Rec(0x0055, W(8)), standard2000}, 2000},
      {{standard2000, kit::Rec(0x0055, W(10))}, 2930},
      {{kit::Rec(0x0055, W(10)), standard2000}, 2930},
      {{kit::Rec(0x0055, W(8))}, 2344},
      {{}, 2930},
  };
  kit::SheetGlobals g;
  for (const Case& c : cases) {
    plat::TBytes stream = Bof(0x0010);
    for (const auto& r : c.records) stream.insert(stream.end(), r.begin(), r.end());
    const plat::TBytes eof = kit::Rec(0x000A, {});
    stream.insert(stream.end(), eof.begin(), eof.end());
    auto s = kit::LoadSheet(stream, &g);
    EXPECT_EQ(s->DefColWidth(), c.width);
    EXPECT_EQ(s->DefRowHeight(), 255);
  }
}

TEST(XlsSheet, BadSubstreams) {
  kit::SheetGlobals g;
  const plat::TBytes eof = kit::Rec(0x000A, {});
  const auto load = [&](const plat::TBytes& body) {
    return kit::MessageOf([&] { kit::LoadSheet(kit::Cat({Bof(0x0010), body, eof}), &g); });
  };
  // A nested worksheet BOF, a 10-byte record 0x04BC and a 3-byte record 0x0207 each make loading
  // raise.
  EXPECT_EQ(load(Bof(0x0010)), "Error reading Excel records. File invalid");
  EXPECT_EQ(load(kit::Rec(0x04BC, plat::TBytes(10, 0))), "Error reading Excel records. File invalid");
  EXPECT_EQ(load(kit::Rec(0x0207, {0, 0, 0})), "Error reading Excel records. File invalid");
  // A sheet cut short before its EOF is refused, not read as complete: a
  // worksheet, a chart and a sheet kept as read.
  for (const uint16_t type : {0x0010, 0x0020, 0x0040})
    EXPECT_EQ(kit::MessageOf([&] { kit::LoadSheet(kit::Cat({Bof(type), kit::Rec(0x0055, W(9))}), &g); }),
              "Error reading Excel records. File invalid")
        << type;
}

// Each fixture loaded and saved section by section: the same facts for
// xlrd, and every worksheet in the file's order.
TEST(XlsSheet, WorkbooksComeBackAsXlrdReadThem) {
  const kit::fs::path data(DVX_TEST_DATA_DIR);
  for (const kit::fs::path& source :
       {data / "biff8" / "lo_features.xls", data / "biff8" / "lo_workbook.xls", data / "legacyxls" / "lo_comments.xls",
        data / "drawingrecords" / "drawings.xls", data / "legacyxls" / "lo_columns.xls",
        data / "legacyxls" / "lo_links.xls", data / "legacyxls" / "lo_settings.xls",
        data / "legacyxls" / "chart_sheet.xls", data / "legacyxls" / "xlwt_sheets.xls"}) {
    SCOPED_TRACE(source.filename().string());
    kit::Scratch scratch;
    kit::SheetBook book;
    book.Load(kit::ReadBytes(source));
    // The workbook must load at least one section.
    ASSERT_FALSE(book.SectionCount() == 0);
    plat::TBytes stream;
    // Save returns the whole file and also fills stream with the workbook stream checked below.
    kit::WriteBytes(scratch / "ours.xls", book.Save(&stream));
    EXPECT_EQ(kit::XlrdFacts(scratch / "ours.xls"), kit::XlrdFacts(source));

    for (size_t i = 0; i < book.SectionCount(); ++i) {
      // Only worksheets are checked; other sections return null from Work.
      if (!book.Work(i)) continue;
      // BOF, first list, breaks, COLINFO, DIMENSIONS and the cells, the
      // drawing, NOTE, WINDOW2 and what follows it, MERGEDCELLS and CONDFMT,
      // links, EOF.
      const std::vector<uint16_t> ids = kit::SubstreamIds(stream, static_cast<int>(i) + 1);
      // pos returns ids.size() when the id is absent.
      const auto pos = [&](uint16_t id) {
        return std::find(ids.begin(), ids.end(), id) - ids.begin();
      };
      // last gives the index of the last occurrence of an id, or -1 when it is absent.
      const auto last = [&](uint16_t id) {
        auto it = std::find(ids.rbegin(), ids.rend(), id);
        return it == ids.rend() ? -1 : static_cast<long>(ids.rend() - it) - 1;
      };
      const long window2 = pos(0x023E);
      // WINDOW2 must be present; each record checked below is placed relative to it.
      ASSERT_LT(window2, static_cast<long>(ids.size()));
      // DIMENSIONS (0x0200), the last NOTE (0x001C) and the last drawing record (0x00EC) all come
      // before WINDOW2.
      EXPECT_LT(pos(0x0200), window2);
      EXPECT_LT(last(0x001C), window2);
      EXPECT_LT(last(0x00EC), window2);
      // When present, MERGEDCELLS (0x00E5), CONDFMT (0x01B0) and 0x01B8 first appear after the
      // last SELECTION (0x001D).
      for (uint16_t after : {uint16_t{0x00E5}, uint16_t{0x01B0}, uint16_t{0x01B8}})
        if (last(after) >= 0) {
          EXPECT_GT(pos(after), last(0x001D));
        }
      EXPECT_EQ(ids.back(), 0x000A);
    }
  }
}

// The chart substream of an embedded chart is a chart section with its AI
// records; it comes back record for record, without FBI records.
TEST(XlsSheet, EmbeddedChartKeepsItsRecords) {
  const plat::TBytes source = kit::ReadBytes(kit::fs::path(DVX_TEST_DATA_DIR) / "biff8" / "lo_features.xls");
  kit::SheetBook book;
  book.Load(source);
  const TDzvChart* chart = nullptr;
  // Looks through each worksheet's drawing objects for the first one that carries a chart.
  for (size_t i = 0; i < book.SectionCount() && !chart; ++i)
    if (TWorkSheet* w = book.Work(i); w && w->Drawing().RecordCache().Obj)
      for (int32_t k = 0; k < w->Drawing().RecordCache().Obj->Count(); ++k)
        if (auto* o = dynamic_cast<const TMsObj*>(w->Drawing().RecordCache().Obj->Items(k)->ClientData()))
          if (o->Chart()) chart = o->Chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_FALSE(chart->ChartRecords().AICache.empty());
  plat::TBytes stream;
  book.Save(&stream);
  const plat::TBytes original = kit::OurStream(source, u"Workbook");
  // The chart's substream: the BOF of type 0x0020 to its EOF, FBI dropped.
  const auto chartIds = [](const plat::TBytes& s) {
    std::vector<uint16_t> ids;
    bool in = false;
    for (size_t at = 0; at + 4 <= s.size();) {
      const uint16_t id = GetWord(s, at), size = GetWord(s, at + 2);
      if (id == 0x0809 && GetWord(s, at + 6) == 0x0020) in = true;
      if (in && id != 0x1060) ids.push_back(id);
      if (in && id == 0x000A) break;
      at += 4 + size;
    }
    return ids;
  };
  const std::vector<uint16_t> ours = chartIds(stream);
  EXPECT_EQ(ours, chartIds(original));
  // More than 20 records shows the chart really carries its own records.
  EXPECT_GT(ours.size(), 20u);
}

// A copy has its own lists, no code name and working record pointers;
// formulas of the sheet to itself point at the copy.
TEST(XlsSheet, CopiedWorksheet) {
  kit::SheetBook book;
  book.Load(kit::ReadBytes(kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls" / "lo_comments.xls"));
  TWorkSheet* w = book.Work(0);
  ASSERT_NE(w, nullptr);
  std::unique_ptr<TSheet> c = TSheet::CopyTo(w);
  auto* copy = dynamic_cast<TWorkSheet*>(c.get());
  ASSERT_NE(copy, nullptr);
  // The copy has no code name and its own WINDOW2, separate from the source's.
  EXPECT_EQ(copy->CodeNameRecord(), nullptr);
  EXPECT_NE(copy->Window2(), nullptr);
  EXPECT_NE(copy->Window2(), w->Window2());
  EXPECT_EQ(copy->DefColWidth(), w->DefColWidth());
  // The comments are linked to the copy's own boxes.
  std::vector<std::u16string> texts, copied;
  w->Notes().ForEach([&](TNoteRecord& n) { texts.emplace_back(n.Text()); });
  copy->Notes().ForEach([&](TNoteRecord& n) {
    copied.emplace_back(n.Text());
    // Each copied comment refers to the copy's drawing cache, not the source's.
    EXPECT_EQ(n.Dwg()->DwgCache, &copy->Drawing().RecordCache());
  });
  EXPECT_FALSE(texts.empty());
  EXPECT_EQ(copied, texts);
  const plat::TBytes a = kit::SaveWith([&](TOle2File& f) { w->SaveToStream(f); });
  const plat::TBytes b = kit::SaveWith([&](TOle2File& f) { copy->SaveToStream(f); });
  // The copy writes as many bytes as the source, and its TotalSize agrees with that length.
  EXPECT_EQ(a.size(), b.size());
  EXPECT_EQ(static_cast<int64_t>(b.size()), copy->TotalSize());
  // The copy is handed to the book so it lives as long as the book does.
  book.Kept.push_back(std::move(c));
}

TEST(XlsSheet, CopiedSheetFormulasPointAtTheCopy) {
  kit::SheetGlobals g;
  auto s = TWorkSheet::CreateFromData(&g, &g.Sst);
  TCellList& cells = s->Cells().CellList();
  // The formula on Sheet1 refers to Sheet1!A1 by a 3-D reference.
  cells.SetFormula(0, 1, u"=Sheet1!A1+1");
  std::unique_ptr<TSheet> copy = TSheet::CopyTo(s.get());
  TSheetInfo info;
  // The copy is placed as sheet 2, and references to sheet 0, the source, are remapped to it. That
  // gives 'Sheet3' in the copy, while the source formula stays on 'Sheet1'.
  info.InsSheet = 2;
  info.FormulaSheet = 0;
  info.GetSheet = [&](uint16_t ref) { return g.Refs.GetSheet(ref); };
  info.SetSheet = [&](uint16_t sheet) { return g.Refs.SetSheet(sheet); };
  copy->ArrangeCopySheet(info);
  EXPECT_EQ(static_cast<TWorkSheet*>(copy.get())->Cells().CellList().GetFormula(0, 1), u"='Sheet3'!A1+1");
  EXPECT_EQ(cells.GetFormula(0, 1), u"='Sheet1'!A1+1");
}

// An insertion that would move something past the last row or column
// raises before any part changes.
TEST(XlsSheet, InsertionLimitsCheckedFirst) {
  kit::SheetGlobals g;
  auto s = TWorkSheet::CreateFromData(&g, &g.Sst);
  // The value at row 65530 lies close to the 65535 limit.
  Set(*s, 65530, 2, 1.0);
  Set(*s, 3, 2, 2.0);
  s->InsertHPageBreak(10);
  TImageProperties p;
  p.Row1 = 4;
  p.Col1 = 3;
  p.Row2 = 8;
  p.Col2 = 5;
  s->Notes().AddNewComment(4, 2, u"note", &s->Drawing(), p, s.get());
  const plat::TBytes before = kit::SaveWith([&](TOle2File& f) { s->SaveToStream(f); });
  TSheetInfo info;
  // Here rows 3..4 are inserted 4 times at row 5, which moves row 65530 down by 2 * 4 = 8 to
  // 65538.
  EXPECT_EQ(kit::MessageOf([&] { s->InsertAndCopyRowsAndCols(3, 4, 5, 4, 0, 0, 0, 0, info, false); }),
            "Too many entries for this kind of record (65538 out of a maximum of 65535)");
  // Here one row is inserted 65536 times at row 0, giving 65530 + 65536 = 131066.
  EXPECT_EQ(kit::MessageOf([&] { s->InsertAndCopyRowsAndCols(0, 0, 0, 65536, 0, 0, 0, 0, info, false); }),
            "Too many entries for this kind of record (131066 out of a maximum of 65535)");
  // The failed calls changed nothing; the saved bytes are the same as before.
  EXPECT_EQ(kit::SaveWith([&](TOle2File& f) { s->SaveToStream(f); }), before);
  // Within the limits every part moves.
  s->InsertAndCopyRowsAndCols(3, 4, 5, 1, 0, 0, 0, 0, info, false);
  EXPECT_TRUE(s->HasHPageBreak(12));
  EXPECT_EQ(s->Cells().CellList().GetValue(65532, 2).Value, TXlsVariant(1.0));
  EXPECT_EQ(s->Cells().CellList().GetValue(5, 2).Value, TXlsVariant(2.0));
  std::vector<std::pair<int, std::u16string>> notes;
  s->Notes().ForEach([&](TNoteRecord& n) { notes.emplace_back(n.Row(), n.Text()); });
  EXPECT_EQ(notes, (std::vector<std::pair<int, std::u16string>>{{4, u"note"}, {6, u"note"}}));
  // Deleting row 4 removes the note there and moves the one at row 6 up to row 5.
  s->DeleteRowsAndCols(4, 1, 0, 0, info);
  notes.clear();
  s->Notes().ForEach([&](TNoteRecord& n) { notes.emplace_back(n.Row(), n.Text()); });
  EXPECT_EQ(notes, (std::vector<std::pair<int, std::u16string>>{{5, u"note"}}));
  EXPECT_EQ(s->Drawing().RecordCache().Patriarch->FContainedRecords.Count(), 2);
  // After all the changes TotalSize still matches the written length.
  EXPECT_EQ(static_cast<int64_t>(kit::SaveWith([&](TOle2File& f) { s->SaveToStream(f); }).size()), s->TotalSize());
}

}  // namespace
}  // namespace legacyxls

namespace legacyxls {
namespace {

// Builds an AI record (0x1051): an 8-byte header with the formula length at offset 6, followed by
// the tokens.
plat::TBytes AI(const plat::TBytes& tokens) {
  plat::TBytes b(8, 0);
  b[0] = 1;  // values
  b[1] = 2;  // worksheet reference
  SetWord(b, 6, static_cast<uint16_t>(tokens.size()));
  b.insert(b.end(), tokens.begin(), tokens.end());
  return kit::Rec(0x1051, b);
}

// Area3d on EXTERNSHEET entry 0, rows r1..r2 of column 0, absolute.
plat::TBytes Area3d(uint16_t r1, uint16_t r2) {
  // The token byte 0x3B, then the 16-bit EXTSHEET index and the four 16-bit bounds: first row,
  // last row, first column, last column.
  plat::TBytes t = {0x3B, 0, 0};
  for (uint16_t v : {r1, r2, uint16_t{0}, uint16_t{0}}) {
    t.push_back(static_cast<uint8_t>(v));
    t.push_back(static_cast<uint8_t>(v >> 8));
  }
  return t;
}

TEST(XlsChartSheet, LevelsAiCacheAndFormulasFollowRows) {
  kit::SheetGlobals g;
  const plat::TBytes begin = kit::Rec(0x1033, {}), end = kit::Rec(0x1034, {});
  // The chart has two BEGIN levels. The inner level holds an empty AI and an FBI, and the outer
  // level holds an SCL after the inner END.
  const plat::TBytes stream = kit::Cat({Bof(0x0020), kit::Rec(0x1002, plat::TBytes(16, 0)), begin,
                                        AI(Area3d(1, 3)), begin, AI({}), kit::Rec(0x1060, plat::TBytes(10, 0)),
                                        end, kit::Rec(0x00A0, {3, 0, 4, 0}), end, kit::Rec(0x000A, {})});
  std::unique_ptr<TSheet> s = kit::LoadSection(stream, &g);
  auto* chart = dynamic_cast<TDzvChart*>(s.get());
  ASSERT_NE(chart, nullptr);
  // The cache collects the AI records from every level, the nested one included.
  EXPECT_EQ(chart->ChartRecords().AICache.size(), 2u);
  // The SCL inside a level is not the chart's zoom.
  EXPECT_EQ(chart->Zoom(), nullptr);
  // Written back record for record, the FBI record dropped.
  const plat::TBytes saved = kit::SaveWith([&](TOle2File& f) { chart->SaveToStream(f); });
  EXPECT_EQ(kit::SubstreamIds(saved, 0), (std::vector<uint16_t>{0x0809, 0x1002, 0x1033, 0x1051, 0x1033, 0x1051,
                                                                  0x1034, 0x00A0, 0x1034, 0x000A}));
  EXPECT_EQ(static_cast<int64_t>(saved.size()), chart->TotalSize());

  // Two rows inserted at row 1 of the first sheet: the series on it follows.
  TSheetInfo info;
  info.InsSheet = 0;
  info.FormulaSheet = 1;
  info.GetSheet = [](uint16_t ref) { return static_cast<int32_t>(ref); };
  // The area's rows 1..3 lie at or below the insertion at row 1, so they become 3..5. The words at
  // Data offsets 11 and 13 are the bounds that follow the header, the token byte and the sheet
  // index.
  chart->ArrangeInsertRowsAndCols(1, 2, 0, 0, info);
  TChartAIRecord* ai = chart->ChartRecords().AICache[0];
  EXPECT_EQ(GetWord(ai->Data, 8 + 3), 3);
  EXPECT_EQ(GetWord(ai->Data, 8 + 5), 5);
  // Rows of another sheet leave it alone; a copy moves every reference.
  info.InsSheet = 2;
  chart->ArrangeInsertRowsAndCols(0, 5, 0, 0, info);
  EXPECT_EQ(GetWord(ai->Data, 8 + 3), 3);
  // Copying shifts every reference by 10 rows, whatever its sheet, so 3 becomes 13.
  chart->ArrangeCopyRowsAndCols(10, 0);
  EXPECT_EQ(GetWord(ai->Data, 8 + 3), 13);

  // A copy has its own records and cache, no code name and no remaining data.
  chart->AddZoomRecord();
  EXPECT_NE(chart->Zoom(), nullptr);
  std::unique_ptr<TSheet> c = TSheet::CopyTo(chart);
  auto* copy = static_cast<TDzvChart*>(c.get());
  EXPECT_EQ(copy->ChartRecords().AICache.size(), 2u);
  EXPECT_NE(copy->ChartRecords().AICache[0], ai);
  EXPECT_NE(copy->Zoom(), nullptr);
  EXPECT_NE(copy->Zoom(), chart->Zoom());
  // The copy has its own AI cache and zoom, and leaves RemainingData empty. It still writes the
  // same bytes as the source.
  EXPECT_EQ(copy->RemainingData, nullptr);
  EXPECT_EQ(kit::SaveWith([&](TOle2File& f) { copy->SaveToStream(f); }),
            kit::SaveWith([&](TOle2File& f) { chart->SaveToStream(f); }));

  // A token the fix-up cannot pass names itself.
  std::unique_ptr<TSheet> bad = kit::LoadSection(
      kit::Cat({Bof(0x0020), AI({0x3B, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0xFF}), kit::Rec(0x000A, {})}), &g);
  EXPECT_EQ(kit::MessageOf([&] { bad->ArrangeInsertRowsAndCols(0, 1, 0, 0, info); }),
            "Error in Chart formula. Token Id: 0xFF");
}

TEST(XlsChartSheet, NestingIsBoundedAndSubstreamsAreRead) {
  kit::SheetGlobals g;
  plat::TBytes deep = Bof(0x0020);
  // 70 BEGIN records with no END nest deeper than loading allows, so it raises.
  for (int i = 0; i < 70; ++i) deep = kit::Cat({deep, kit::Rec(0x1033, {})});
  deep = kit::Cat({deep, kit::Rec(0x000A, {})});
  EXPECT_EQ(kit::MessageOf([&] { kit::LoadSection(deep, &g); }), "Error reading Excel records. File invalid");
  // A worksheet BOF inside a chart substream raises the same message.
  EXPECT_EQ(kit::MessageOf([&] { kit::LoadSection(kit::Cat({Bof(0x0020), Bof(0x0010), kit::Rec(0x000A, {})}), &g); }),
            "Error reading Excel records. File invalid");

  // A macro sheet is kept as read, DIMENSIONS and ignored records dropped.
  const plat::TBytes macro = kit::Cat({Bof(0x0040), kit::Rec(0x020B, plat::TBytes(16, 0)),
                                       kit::Rec(0x0200, plat::TBytes(14, 0)), kit::Rec(0x0055, W(8)),
                                       kit::Rec(0x023E, plat::TBytes(18, 0)), kit::Rec(0x01BA, {1, 0, 0, 'M'}),
                                       kit::Rec(0x000A, {})});
  std::unique_ptr<TSheet> s = kit::LoadSection(macro, &g);
  ASSERT_NE(dynamic_cast<TDzvUnsupportedSheet*>(s.get()), nullptr);
  // The macro sheet keeps its WINDOW2. Saving drops INDEX (0x020B) and DIMENSIONS (0x0200) and
  // keeps every other record in order.
  EXPECT_NE(s->Window2(), nullptr);
  const plat::TBytes saved = kit::SaveWith([&](TOle2File& f) { s->SaveToStream(f); });
  EXPECT_EQ(kit::SubstreamIds(saved, 0), (std::vector<uint16_t>{0x0809, 0x0055, 0x023E, 0x01BA, 0x000A}));
  EXPECT_EQ(static_cast<int64_t>(saved.size()), s->TotalSize());
  std::unique_ptr<TSheet> copy = TSheet::CopyTo(s.get());
  EXPECT_EQ(copy->CodeNameRecord(), nullptr);
  EXPECT_NE(copy->Window2(), nullptr);
}

}  // namespace
}  // namespace legacyxls

namespace legacyxls {
namespace {

// The records of a stream's n-th substream (top-level BOF to its EOF), as
// (id, record bytes), without those the sheet drops.
std::vector<std::pair<uint16_t, plat::TBytes>> Substream(const plat::TBytes& s, int n, bool dropped) {
  std::vector<std::pair<uint16_t, plat::TBytes>> out;
  int bofs = -1, depth = 0;
  for (size_t at = 0; at + 4 <= s.size();) {
    const uint16_t id = GetWord(s, at), size = GetWord(s, at + 2);
    // A zero id with a zero size marks padding after the last record.
    if (id == 0 && size == 0) break;
    if (id == 0x0809 && depth++ == 0) ++bofs;
    if (id == 0x000A) --depth;
    // The dropped records are DIMENSIONS, INDEX, DBCELL (0x00D7) and FBI. With dropped set they
    // are kept, so comparing against a filtered original shows our save wrote none of them.
    const bool drop = id == 0x0200 || id == 0x020B || id == 0x00D7 || id == 0x1060;
    if (bofs == n && (dropped || !drop))
      out.emplace_back(id, plat::TBytes(s.begin() + static_cast<long>(at),
                                        s.begin() + static_cast<long>(at + 4 + size)));
    // The walk stops at the EOF that closes the n-th substream at the top level.
    if (bofs == n && id == 0x000A && depth == 0) break;
    at += 4 + size;
  }
  return out;
}

// The substream with each LABELSST's string index replaced by its text:
// the saved table of strings need not keep the file's order.
std::vector<std::pair<uint16_t, plat::TBytes>> WithTexts(const plat::TBytes& stream,
                                                         std::vector<std::pair<uint16_t, plat::TBytes>> records) {
  // All SST records of the stream load into one table, so LABELSST indexes can be resolved against
  // it.
  TSST table;
  for (const auto& r : kit::LoadStream(stream))
    if (auto* sst = dynamic_cast<const TSSTRecord*>(r.get())) table.Load(*sst);
  for (auto& [id, bytes] : records)
    if (id == 0x00FD) {
      // Offset 10 in the full record skips the 4-byte header and the row, column and XF words. An
      // index past the table becomes "?".
      const uint32_t index = GetCardinal(bytes, 10);
      const std::string text = index < static_cast<uint32_t>(table.Count())
                                   ? plat::ToUtf8(table.EntryText(table.Items(static_cast<int32_t>(index))))
                                   : "?";
      bytes.resize(10);
      bytes.insert(bytes.end(), text.begin(), text.end());
    }
  return records;
}

// A chart sheet and a macro sheet come back record for record (FBI,
// DIMENSIONS and INDEX records dropped).
TEST(XlsSheet, ChartAndMacroSheetsComeBackRecordForRecord) {
  kit::Scratch scratch;
  const kit::fs::path data(DVX_TEST_DATA_DIR);
  {
    const plat::TBytes source = kit::ReadBytes(data / "legacyxls" / "chart_sheet.xls");
    kit::SheetBook book;
    book.Load(source);
    // The file holds the globals, two sheets and a chart sheet, so the chart is Section(2) and
    // substream 3.
    ASSERT_EQ(book.SectionCount(), 3u);
    auto* chart = dynamic_cast<TDzvChart*>(book.Section(2));
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->ChartRecords().AICache.empty());
    plat::TBytes stream;
    book.Save(&stream);
    const auto ours = Substream(stream, 3, true);
    EXPECT_GT(ours.size(), 20u);
    EXPECT_EQ(ours, Substream(kit::OurStream(source, u"Workbook"), 3, false));
  }
  {
    // xlwt's second sheet made a macro sheet.
    const kit::fs::path file = scratch / "macro.xls";
    kit::fs::copy_file(data / "legacyxls" / "xlwt_sheets.xls", file);
    std::string out;
    // The type word of the third BOF, at body offset 2, is patched to 0x0040, which turns xlwt's
    // second sheet into a macro sheet.
    ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, struct, olefile\n"
                              "o = olefile.OleFileIO(sys.argv[1], write_mode=True)\n"
                              "s = bytearray(o.openstream('Workbook').read())\n"
                              "at, bofs = 0, []\n"
                              "while at + 4 <= len(s):\n"
                              "  rid, size = struct.unpack_from('<HH', s, at)\n"
                              "  if rid == 0x0809: bofs.append(at)\n"
                              "  at += 4 + size\n"
                              "struct.pack_into('<H', s, bofs[2] + 6, 0x0040)\n"
                              "o.write_stream('Workbook', bytes(s))\n"
                              "o.close()\" " +
                                  kit::Quoted(file),
                              out),
              0)
        << out;
    const plat::TBytes source = kit::ReadBytes(file);
    kit::SheetBook book;
    book.Load(source);
    ASSERT_EQ(book.SectionCount(), 2u);
    ASSERT_NE(dynamic_cast<TDzvUnsupportedSheet*>(book.Section(1)), nullptr);
    plat::TBytes stream;
    book.Save(&stream);
    // Records are compared with their texts, because our SST may order the strings differently
    // from the file.
    const auto ours = WithTexts(stream, Substream(stream, 2, true));
    EXPECT_GT(ours.size(), 8u);
    const plat::TBytes original = kit::OurStream(source, u"Workbook");
    EXPECT_EQ(ours, WithTexts(original, Substream(original, 2, false)));
    // The worksheet before it is read by xlrd as before.
    kit::WriteBytes(scratch / "ours.xls", book.Save());
    ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                              "b = xlrd.open_workbook(sys.argv[1], on_demand=True)\n"
                              "s = b.sheet_by_index(0)\n"
                              "print([s.row_values(r) for r in range(s.nrows)])\" " +
                                  kit::Quoted(scratch / "ours.xls"),
                              out),
              0)
        << out;
    // xlrd reads the five number and text rows of the first sheet just as they were written.
    EXPECT_EQ(out, "[[0.0, 'text 0'], [2.0, 'text 1'], [4.0, 'text 2'], [6.0, 'text 3'], [8.0, 'text 4']]\n");
  }
}

// LibreOffice reads the print settings of our file as those of the
// fixture.
TEST(XlsSheet, PrintSettingsSurviveLibreOffice) {
  kit::Scratch scratch;
  const kit::fs::path source = kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls" / "lo_settings.xls";
  kit::SheetBook book;
  book.Load(kit::ReadBytes(source));
  kit::fs::create_directories(scratch / "ours");
  kit::fs::create_directories(scratch / "theirs");
  kit::WriteBytes(scratch / "ours" / "lo_settings.xls", book.Save());
  // Both files are converted under the same name, so the sheets and header texts come out the same
  // way.
  kit::fs::copy_file(source, scratch / "theirs" / "lo_settings.xls");
  std::string out;
  const auto facts = [&](const std::string& dir) {
    EXPECT_EQ(kit::RunCommand("cd " + kit::Quoted(scratch / dir) + " && soffice -env:UserInstallation=file://" +
                                  (scratch / "profile").string() +
                                  " --headless --convert-to xlsx lo_settings.xls >/dev/null 2>&1",
                              out),
              0);
    EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
                              "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                              "  m = ws.page_margins\n"
                              "  print(ws.title, m.left, m.right, m.top, m.bottom, m.header, m.footer,"
                              " ws.oddHeader.center.text, ws.oddFooter.right.text, ws.page_setup.orientation,"
                              " ws.page_setup.paperSize, ws.page_setup.scale, ws.print_options.horizontalCentered)\" " +
                                  kit::Quoted(scratch / dir / "lo_settings.xlsx"),
                              out),
              0)
        << out;
    return out;
  };
  const std::string theirs = facts("theirs");
  // The fixture's own header text and landscape page settings must appear, so that an empty result
  // cannot match by chance.
  EXPECT_NE(theirs.find("Print 1.1"), std::string::npos) << theirs;
  EXPECT_NE(theirs.find("landscape 9 85 True"), std::string::npos) << theirs;
  EXPECT_EQ(facts("ours"), theirs);
}

}  // namespace
}  // namespace legacyxls
