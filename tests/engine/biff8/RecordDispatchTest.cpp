// The record-id switch and the dispatcher: fixtures from LibreOffice (a
// hand-written flat ODF source), gnumeric and xlwt are walked substream by
// substream; every record lands in the part a table here names, and each
// part kept as read writes back the bytes that olefile and an independent
// walker see in the file. Errors, the password event, and damaged copies.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "../../../fuzz/FuzzSectionWalk.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/XlsTestBook.h"
#include "engine/core/Protection.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/RecordTestHelpers.h"

namespace dzv::biff8test {
namespace {

// One record as the walker lists it: substream, nesting depth (1 in the
// substream itself), id and the whole record.
struct TWalkedRecord {
  int32_t Substream = 0, Depth = 0, Id = 0;
  plat::TBytes Bytes;
};

plat::TBytes FromHex(const std::string& hex) {
  plat::TBytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

std::vector<TWalkedRecord> Walk(const fs::path& file) {
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " --substreams " +
                              Quote(file),
                          output));
  std::vector<TWalkedRecord> out;
  std::istringstream lines(output);
  int32_t depth = 0;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    TWalkedRecord r;
    std::string id, hex;
    f >> r.Substream >> id >> hex;
    r.Id = std::stoi(id, nullptr, 16);
    if (r.Id == 0x0809) ++depth;
    r.Depth = depth;
    r.Bytes = FromHex(hex);
    if (r.Id == 0x000A && depth > 0) --depth;
    out.push_back(std::move(r));
  }
  return out;
}

// The walker's records of a substream whose ids are in ids (at its own
// level, or any record of a nested substream with nested), each with the
// continuation records after it, concatenated.
plat::TBytes Expected(const std::vector<TWalkedRecord>& walked, int32_t substream, const std::set<int32_t>& ids,
                      bool nested = false) {
  plat::TBytes out;
  bool taking = false;
  for (const auto& r : walked) {
    if (r.Substream != substream) continue;
    if (IsContinuationId(r.Id) && r.Depth == 1) {
      if (taking) out.insert(out.end(), r.Bytes.begin(), r.Bytes.end());
      continue;
    }
    taking = (r.Depth == 1 && ids.count(r.Id)) || (nested && r.Depth > 1);
    if (!taking) continue;
    const size_t at = out.size();
    out.insert(out.end(), r.Bytes.begin(), r.Bytes.end());
    // Every BOF the engine writes carries its own version stamp (build,
    // year, history flags, versions) in place of the one it read.
    static const uint8_t kStamp[] = {0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04};
    if (r.Id == 0x0809 && r.Bytes.size() >= 18) std::copy(std::begin(kStamp), std::end(kStamp), out.begin() + at + 8);
  }
  return out;
}

int32_t CountOf(const std::vector<TWalkedRecord>& walked, int32_t substream, int32_t id) {
  int32_t n = 0;
  for (const auto& r : walked)
    if (r.Substream == substream && r.Depth == 1 && r.Id == id) ++n;
  return n;
}

template <typename P>
plat::TBytes Written(const P& part) {
  TCollectingStream out;
  part.SaveToStream(out, nullptr);
  return out.Bytes;
}

// The rules' DVAL and DV records as the sheet writes them.
plat::TBytes WrittenValidation(TSheet& sheet) {
  TCollectingStream out;
  sheet.DataValidation.SaveToStream(out, sheet.DataValidationContext(), nullptr);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), sheet.DataValidation.TotalSize(sheet.DataValidationContext(), nullptr));
  return out.Bytes;
}

plat::TBytes Written(TMergedCellList& list) {
  TCollectingStream out;
  list.SaveToStream(out, nullptr);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), list.TotalSize(nullptr));
  return out.Bytes;
}

plat::TBytes Written(THLinkList& list) {
  TCollectingStream out;
  list.SaveToStream(out, nullptr, nullptr);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), list.TotalSize(nullptr));
  return out.Bytes;
}

// Records as the references and names write them back: an EXTERNSHEET of no
// entries is left out, and the reserved word of NAME (body bytes 6-7) is 0.
plat::TBytes AsNamesWrite(const plat::TBytes& records) {
  plat::TBytes out;
  for (size_t p = 0; p + 4 <= records.size();) {
    const uint16_t id = BytesGetUInt16(records, static_cast<int64_t>(p));
    const size_t size = BytesGetUInt16(records, static_cast<int64_t>(p) + 2);
    plat::TBytes record(records.begin() + static_cast<std::ptrdiff_t>(p),
                        records.begin() + static_cast<std::ptrdiff_t>(p + 4 + size));
    p += 4 + size;
    if (id == 0x0017 && size >= 2 && BytesGetUInt16(record, 4) == 0) continue;
    if (id == 0x0018 && size >= 8) record[10] = record[11] = 0;
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

plat::TBytes Written(TReferences& refs) {
  TCollectingStream out;
  refs.SaveToStream(out, nullptr);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), refs.TotalSize());
  return out.Bytes;
}

plat::TBytes Written(const TNameRecordList& names) {
  TCollectingStream out;
  names.SaveToStream(out, nullptr, 0);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), names.TotalSize());
  return out.Bytes;
}

template <typename D>
plat::TBytes WrittenDrawing(const D& drawing) {
  TCollectingStream out;
  drawing.SaveToStream(out, nullptr);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), drawing.TotalSize());
  return out.Bytes;
}

plat::TBytes Written(const TMiscRecordList& list) {
  TCollectingStream out;
  list.SaveToStream(out, nullptr, 0);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), list.TotalSize());
  return out.Bytes;
}

// The parts of a sheet that keep records, by name, with the ids they hold.
std::map<std::string, const TMiscRecordList*> KeptParts(const TSheet& s) {
  return {{"conditional formats", &s.ConditionalFormats},
          {"pivot views", &s.PivotViews},
          {"features", &s.Features},         {"features 11", &s.Features11},
          {"web publishing", &s.WebPub},     {"other", &s.OtherRecords},
          {"query tables", &s.QueryTables.Records}};
}

std::map<std::string, const TMiscRecordList*> KeptParts(const TWorkbookGlobals& g) {
  return {{"interface", &g.FileEncryption.Records},
          {"function groups", &g.FnGroups},
          {"pivot cache", &g.PivotCache},
          {"metadata", &g.MetaData},
          {"other", &g.OtherRecords}};
}

// Where the records of id went: part name -> count.
template <typename S>
std::map<std::string, int32_t> Landed(const S& section, int32_t id) {
  std::map<std::string, int32_t> out;
  for (const auto& [name, list] : KeptParts(section))
    for (int32_t i = 0; i < list->Count(); ++i)
      if (list->GetItem(i) && list->GetItem(i)->GetId() == id) ++out[name];
  if constexpr (std::is_same_v<S, TSheet>) {
    if (id == TBaseNoteRecord::kId && section.Notes.NoteCount() > 0) out["notes"] = section.Notes.NoteCount();
    if (id == THLinkRecord::kId && section.HLinks.Count() > 0) out["hyperlinks"] = section.HLinks.Count();
    if (id == TDataValidationList::DValId && section.DataValidation.HasDValData()) out["validation"] = 1;
    if (id == TDataValidation::RecordId)
      for (int32_t i = 0; i < section.DataValidation.Count(); ++i)
        out["validation"] += section.DataValidation.Items(i).RecordCount(nullptr);
  }
  return out;
}

struct TLoaded {
  explicit TLoaded(plat::TBytes file, std::unique_ptr<TEncryptionData> encryption = nullptr)
      : Stream(std::move(file)), Ole(Stream), Walk(&Api) {
    Api.Fonts = [this] { return &Walk.Globals.Fonts; };
    Ole.OpenStreamByName(u"Workbook");
    Walk.Load(Ole, std::move(encryption));
  }
  TFontWorkbook Api;
  plat::TMemoryStream Stream;
  TOle2File Ole;
  fuzz::TSectionWalk Walk;
  TWorkbookGlobals& G() { return Walk.Globals; }
  TSheet& Sheet(size_t i) { return *Walk.Sheets.at(i); }
};

TEST(RecordDispatch, LibreOfficeFeatures) {
  const fs::path file = DataPath("biff8", "lo_features.xls");
  const std::vector<TWalkedRecord> walked = Walk(file);
  TLoaded book(plat::ReadFileBytes(file));
  TWorkbookGlobals& g = book.G();
  ASSERT_EQ(2, g.GetSheetCount());
  ASSERT_EQ(2u, book.Walk.Sheets.size());
  EXPECT_EQ(u"Data", g.BoundSheets.Sheet(0)->GetName());
  EXPECT_EQ(u"Other", g.BoundSheets.Sheet(1)->GetName());
  EXPECT_EQ(0, g.BoundSheets.SheetNames.IndexOf(u"DATA"));

  // Globals: the parsed parts count what the file holds.
  EXPECT_EQ(CountOf(walked, 0, 0x0031), g.Fonts.Count());
  EXPECT_EQ(CountOf(walked, 0, 0x00E0), g.StyleXFs.Count() + g.CellXFs.Count());
  EXPECT_EQ(CountOf(walked, 0, 0x003D), g.Windows.Count());
  int32_t savedStyles = 0;
  for (int32_t i = 0; i < g.Styles.Count(); ++i) savedStyles += g.Styles.GetItem(i)->NotSaved ? 0 : 1;
  EXPECT_EQ(CountOf(walked, 0, 0x0293), savedStyles);
  EXPECT_TRUE(g.Palette != nullptr);
  EXPECT_TRUE(g.Eof != nullptr);
  EXPECT_TRUE(g.Country != nullptr);
  EXPECT_TRUE(g.BookExt != nullptr);
  EXPECT_TRUE(g.RecalcId != nullptr);
  EXPECT_GT(g.SST.Count(), 5);

  // Globals kept as read, byte for byte.
  const std::vector<std::tuple<int32_t, std::string>> globalsTable{
      {0x00E1, "interface"}, {0x00E2, "interface"}, {0x009C, "function groups"}};
  for (const auto& [id, part] : globalsTable) {
    SCOPED_TRACE(id);
    EXPECT_EQ((std::map<std::string, int32_t>{{part, CountOf(walked, 0, id)}}), Landed(g, id));
  }
  // The drawing group's tree written back as the file held it.
  EXPECT_EQ(Expected(walked, 0, {0x00EB}), WrittenDrawing(*g.DrawingGroup));
  // References and names read into their models and written back as read.
  EXPECT_EQ(CountOf(walked, 0, 0x01AE), g.References.SupBooks.Count());
  EXPECT_EQ(CountOf(walked, 0, 0x0018), g.Names.Count());
  EXPECT_EQ(Expected(walked, 0, {0x0017, 0x01AE}), Written(g.References));
  EXPECT_EQ(Expected(walked, 0, {0x0018}), Written(g.Names));

  // The first sheet: every kept record in its part, in file order.
  TSheet& data = book.Sheet(0);
  EXPECT_EQ(skWorksheet, data.GetSheetKind());
  const std::vector<std::tuple<int32_t, std::string>> sheetTable{
      {0x001C, "notes"},      {0x01B8, "hyperlinks"}, {0x01B2, "validation"},
      {0x01BE, "validation"}, {0x01B0, "conditional formats"}, {0x01B1, "conditional formats"}};
  for (const auto& [id, part] : sheetTable) {
    SCOPED_TRACE(id);
    ASSERT_GT(CountOf(walked, 1, id), 0);
    EXPECT_EQ((std::map<std::string, int32_t>{{part, CountOf(walked, 1, id)}}), Landed(data, id));
  }
  // The drawing holds the embedded chart's substream after its OBJ.
  plat::TBytes drawing = Expected(walked, 1, {0x00EC, 0x005D, 0x01B6}, true), drawingWritten = WrittenDrawing(*data.Drawing);
  MaskObjListData(drawing);
  MaskObjListData(drawingWritten);
  // The embedded chart is written by the chart model, which leaves out a
  // PROTECT record saying "not protected" and writes the DIMENSIONS and
  // three SIINDEX records of the series data that LibreOffice leaves out.
  auto without = [](const plat::TBytes& bytes, const std::set<int32_t>& ids, const plat::TBytes& body) {
    plat::TBytes out;
    for (const auto& [id, record] : SplitRecords(bytes))
      if (ids.count(id) == 0 || (!body.empty() && plat::TBytes(record.begin() + 4, record.end()) != body))
        out.insert(out.end(), record.begin(), record.end());
    return out;
  };
  drawing = without(drawing, {0x0012}, {0, 0});
  ApplyChartLoadFixes(drawing);
  drawingWritten = without(drawingWritten, {0x0200, 0x1065}, {});
  EXPECT_EQ(drawing, drawingWritten);
  {
    TCollectingStream notes;
    data.Notes.SaveToStream(notes, nullptr, TXlsCellRange::Null());
    EXPECT_EQ(static_cast<int64_t>(notes.Bytes.size()), data.Notes.TotalSize());
    EXPECT_EQ(Expected(walked, 1, {0x001C}), notes.Bytes);
  }
  EXPECT_EQ(Expected(walked, 1, {0x01B8, 0x0800}), Written(data.HLinks));
  EXPECT_EQ(Expected(walked, 1, {0x01B2, 0x01BE}), WrittenValidation(data));
  EXPECT_EQ(Expected(walked, 1, {0x01B0, 0x01B1}), Written(data.ConditionalFormats));
  EXPECT_EQ(0, data.OtherRecords.Count());

  // Parsed parts of the sheet.
  EXPECT_TRUE(data.Window.Window2 != nullptr);
  EXPECT_TRUE(data.Dimensions != nullptr);
  EXPECT_TRUE(data.SheetGlobals.Guts != nullptr);
  EXPECT_TRUE(data.SheetGlobals.DefaultRowHeight != nullptr);
  EXPECT_TRUE(data.Protection.SheetProtect != nullptr);
  EXPECT_TRUE(data.PageSetup.Setup != nullptr);
  EXPECT_GE(data.PageSetup.LeftMargin, 0);
  EXPECT_EQ(4, data.SortAndFilter.AutoFilter.ArrowCount);
  TCellValue value;
  int32_t xf = 0;
  data.Cells->GetValueAndXF(1, 0, -1, value, xf);
  EXPECT_EQ(u"alpha", value.ToString());
  data.Cells->GetValueAndXF(1, 1, -1, value, xf);
  EXPECT_EQ(u"3", value.ToString());
  EXPECT_TRUE(data.Cells->GetFormula(3, 2) != nullptr);
  EXPECT_TRUE(data.Eof != nullptr);

  TSheet& other = book.Sheet(1);
  EXPECT_EQ(Expected(walked, 2, {0x00E5}), Written(other.MergedCells));
  EXPECT_EQ(1, other.MergedCells.Count());
  EXPECT_EQ(0, other.OtherRecords.Count());
}

TEST(RecordDispatch, GnumericFile) {
  const fs::path file = DataPath("biff8", "gnumeric.xls");
  const std::vector<TWalkedRecord> walked = Walk(file);
  TLoaded book(plat::ReadFileBytes(file));
  ASSERT_EQ(2u, book.Walk.Sheets.size());
  EXPECT_EQ(u"Second", book.G().BoundSheets.Sheet(1)->GetName());
  EXPECT_EQ(CountOf(walked, 0, 0x00E0), book.G().StyleXFs.Count() + book.G().CellXFs.Count());
  // INDEX (0x020B) and DBCELL (0x00D7) are dropped, EXTSST too.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(Landed(book.Sheet(i), 0x020B).empty());
    EXPECT_TRUE(Landed(book.Sheet(i), 0x00D7).empty());
  }
  EXPECT_TRUE(Landed(book.G(), 0x00FF).empty());
  EXPECT_EQ(AsNamesWrite(Expected(walked, 0, {0x01AE, 0x0017})), Written(book.G().References));
  EXPECT_EQ(AsNamesWrite(Expected(walked, 0, {0x0018})), Written(book.G().Names));
  EXPECT_EQ(0, book.Sheet(0).OtherRecords.Count());
  EXPECT_EQ(0, book.G().OtherRecords.Count());
}

TEST(RecordDispatch, XlwtFile) {
  TempFolder dir;
  const std::string script = R"(
import sys, xlwt
book = xlwt.Workbook()
book.protect = True
sheet = book.add_sheet('Frozen')
sheet.panes_frozen = True
sheet.horz_split_pos = 1
sheet.vert_split_pos = 1
for r in range(20):
    sheet.write(r, 0, 'row %d' % r)
    sheet.write(r, 1, r * 2.5)
sheet.write(20, 1, xlwt.Formula('SUM(B1:B20)'))
sheet.write_merge(21, 22, 0, 2, 'merged')
sheet.protect = True
book.add_sheet('Second').write(0, 0, 'x')
book.save(sys.argv[1])
)";
  const fs::path scriptFile = dir.File("make.py");
  {
    plat::TMemoryStream s(plat::TBytes(script.begin(), script.end()));
    s.SaveToFile(scriptFile);
  }
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(scriptFile) + " " + Quote(dir.File("x.xls")) + " 2>&1", output))
      << output;
  const std::vector<TWalkedRecord> walked = Walk(dir.File("x.xls"));
  TLoaded book(plat::ReadFileBytes(dir.File("x.xls")));
  ASSERT_EQ(2u, book.Walk.Sheets.size());
  // OBJPROTECT in the globals has no place there and is dropped.
  EXPECT_GT(CountOf(walked, 0, 0x0063), 0);
  EXPECT_TRUE(Landed(book.G(), 0x0063).empty());
  EXPECT_TRUE(book.G().WorkbookProtection.Protect != nullptr);
  TSheet& frozen = book.Sheet(0);
  ASSERT_TRUE(frozen.Window.Pane != nullptr);
  EXPECT_TRUE(frozen.Protection.Protect != nullptr);
  EXPECT_EQ(Expected(walked, 1, {0x00E5}), Written(frozen.MergedCells));
  EXPECT_TRUE(frozen.Cells->GetFormula(20, 1) != nullptr);
}

// Workbook streams made record by record.
plat::TBytes Bof(uint16_t type) {
  plat::TBytes b{0x00, 0x06};
  PutUInt16(b, type);
  b.resize(16, 0);
  return b;
}

plat::TBytes BoundSheet(const std::u16string& name) {
  return TBoundSheetRecord::Create(0, name, 0)->Data;
}

// Globals with one sheet, then the sheet's BOF, the given records and EOF.
plat::TBytes OneSheet(const std::vector<std::pair<uint16_t, plat::TBytes>>& records, uint16_t type = 0x10) {
  TStreamBuilder b;
  b.Record(0x0809, Bof(5)).Record(0x0085, BoundSheet(u"S")).Record(0x000A, {});
  b.Record(0x0809, Bof(type));
  for (const auto& [id, body] : records) b.Record(id, body);
  b.Record(0x000A, {});
  return MakeXls(b.Bytes);
}

int32_t LoadError(const plat::TBytes& file) {
  return XlsMessageOf([&] { TLoaded book(file); });
}

TEST(RecordDispatch, ErrorsOfRecordOrder) {
  const plat::TBytes cell = CellHeader(0, 0, 15);
  plat::TBytes hlink(32, 0);
  // A1: =1 with a text result to come (result bytes 00 .. FF FF).
  plat::TBytes formula = cell;
  for (uint8_t b : {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 3, 0, 0x1E, 1, 0}) formula.push_back(b);
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, plat::TBytes>> records;
    int32_t message;
  };
  const std::vector<Case> cases{
      // The drawing reads its records as they come: one too short for the
      // header of its tree cannot be read.
      {"drawing too short for its first header", {{0x00EC, {0, 0}}, {0x005D, {0, 0, 0, 0}}}, 14},
      {"OBJ", {{0x005D, {0, 0, 0, 0}}}, 4},
      {"TXO", {{0x01B6, plat::TBytes(18, 0)}}, 4},
      {"CF before CONDFMT", {{0x01B1, plat::TBytes(12, 0)}}, 33},
      {"CF12 before CONDFMT", {{0x087A, plat::TBytes(30, 0)}}, 33},
      {"HLINKTOOLTIP alone", {{0x0800, plat::TBytes(12, 0)}}, 4},
      {"HLINKTOOLTIP after another record", {{0x01B8, hlink}, {0x0201, cell}, {0x0800, plat::TBytes(12, 0)}}, 4},
      {"ARRAY alone", {{0x0221, plat::TBytes(14, 0)}}, 4},
      {"TABLE alone", {{0x0236, plat::TBytes(16, 0)}}, 4},
      {"STRING alone", {{0x0207, {1, 0, 0, 'x'}}}, 4},
      {"SHRFMLA alone", {{0x04BC, plat::TBytes(10, 0)}}, 4},
      {"STRING after a cell that took the formula's place", {{0x0006, formula}, {0x0201, cell}, {0x0207, {1, 0, 0, 'x'}}}, 4},
      {"CHART in a worksheet", {{0x1002, plat::TBytes(16, 0)}}, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, LoadError(OneSheet(c.records))) << c.what;
  // A STRING right after its FORMULA is its result.
  TLoaded text(OneSheet({{0x0006, formula}, {0x0207, {1, 0, 0, 'x'}}}));
  ASSERT_NE(nullptr, text.Sheet(0).Cells->GetFormula(0, 0));
  EXPECT_EQ(u"x", text.Sheet(0).Cells->GetFormula(0, 0)->CachedResult.Text);
  // The tip right after its HLINK is taken.
  TLoaded ok(OneSheet({{0x01B8, hlink}, {0x0800, plat::TBytes(12, 0)}}));
  ASSERT_EQ(1, ok.Sheet(0).HLinks.Count());
  EXPECT_NE(nullptr, ok.Sheet(0).HLinks.Items(0).ScreenTip);
}

TEST(RecordDispatch, UnlistedDroppedAndRoutedRecords) {
  TLoaded book(OneSheet({{0x0199, {1, 2, 3}},
                         {0x10A0, {4, 5}},
                         {0x00D7, {0, 0, 0, 0}},
                         {0x020B, plat::TBytes(16, 0)},
                         {0x003D, plat::TBytes(18, 0)},
                         {0x0092, {2, 0, 1, 2, 3, 0, 4, 5, 6, 0}},
                         {0x0862, plat::TBytes(20, 0)}}));
  TSheet& s = book.Sheet(0);
  ASSERT_EQ(3, s.OtherRecords.Count());
  EXPECT_EQ(0x0199, s.OtherRecords[0]->GetId());
  {
    TCollectingStream out;
    s.OtherRecords[0]->SaveToStream(out, nullptr, 0);
    EXPECT_EQ((plat::TBytes{0x99, 0x01, 3, 0, 1, 2, 3}), out.Bytes);
  }
  EXPECT_TRUE(dynamic_cast<TKeptChartRecord*>(s.OtherRecords[1]) != nullptr);
  EXPECT_EQ(0x10A0, s.OtherRecords[1]->GetId());
  // The worksheet's PALETTE stays in its other records; WINDOW1 is dropped
  // (the globals have only the default window their load adds).
  EXPECT_EQ(0x0092, s.OtherRecords[2]->GetId());
  EXPECT_EQ(1, book.G().Windows.Count());
  EXPECT_TRUE(book.G().Palette == nullptr);
  ASSERT_TRUE(s.SheetExt != nullptr);
  EXPECT_TRUE(s.SheetExt->CondFmtCalc);

  // In the globals, PALETTE is the workbook's and WINDOW1 is kept.
  TStreamBuilder b;
  b.Record(0x0809, Bof(5))
      .Record(0x003D, plat::TBytes(18, 0))
      .Record(0x0092, {2, 0, 1, 2, 3, 0, 4, 5, 6, 0})
      .Record(0x0085, BoundSheet(u"S"))
      .Record(0x000A, {})
      .Record(0x0809, Bof(0x10))
      .Record(0x000A, {});
  TLoaded globals(MakeXls(b.Bytes));
  EXPECT_EQ(1, globals.G().Windows.Count());
  ASSERT_TRUE(globals.G().Palette != nullptr);
  EXPECT_EQ(TUIColor::FromRgb(4, 5, 6), globals.G().Palette->GetColor(1));
}

TEST(RecordDispatch, ChartSheetAndUnsupportedSheet) {
  TStreamBuilder chart;
  chart.Record(0x1033, {}).Record(0x1020, plat::TBytes(8, 1)).Record(0x1033, {}).Record(0x1034, {}).Record(0x1034, {});
  TLoaded book(OneSheet({{0x0850, plat::TBytes(12, 0)},
                         {0x1001, {7, 0}},
                         {0x1002, plat::TBytes(16, 0)},
                         {0x1033, {}},
                         {0x1020, plat::TBytes(8, 1)},
                         {0x1033, {}},
                         {0x1034, {}},
                         {0x1034, {}},
                         {0x0092, {1, 0, 9, 9, 9, 0}}},
                        0x20));
  auto* c = dynamic_cast<TDzvChart*>(&book.Sheet(0));
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(7, c->Units);
  EXPECT_TRUE(c->FrtInfo != nullptr);
  ASSERT_TRUE(c->ChartDef != nullptr);
  // CHART, BEGIN, 0x1020, BEGIN, END, END with their headers.
  EXPECT_EQ(20 + 4 + 12 + 4 + 4 + 4, c->ChartDef->TotalSize());
  ASSERT_TRUE(c->Palette != nullptr);
  EXPECT_EQ(TUIColor::FromRgb(9, 9, 9), c->Palette->GetColor(0));
  EXPECT_EQ(0, c->OtherRecords.Count());

  // A chart whose END never comes.
  EXPECT_EQ(4, LoadError(OneSheet({{0x1002, plat::TBytes(16, 0)}, {0x1033, {}}}, 0x20)));
  // A chart whose first sub-record is an END, not a BEGIN.
  EXPECT_EQ(4, LoadError(OneSheet({{0x1002, plat::TBytes(16, 0)}, {0x1034, {}}}, 0x20)));
  // BEGIN after a record that is no chart record, and a second BEGIN for
  // a record that has its sub-records already: message 68.
  EXPECT_EQ(68, LoadError(OneSheet({{0x1002, plat::TBytes(16, 0)}, {0x1033, {}}, {0x0850, plat::TBytes(12, 0)},
                                    {0x1033, {}}, {0x1034, {}}, {0x1034, {}}},
                                   0x20)));
  EXPECT_EQ(68, LoadError(OneSheet({{0x1002, plat::TBytes(16, 0)}, {0x1033, {}}, {0x1020, plat::TBytes(8, 0)},
                                    {0x1033, {}}, {0x1034, {}}, {0x1033, {}}, {0x1034, {}}, {0x1034, {}}},
                                   0x20)));
  // Nesting is capped: 1000 levels read, 1001 are message 68.
  for (int32_t levels : {1000, 1001}) {
    std::vector<std::pair<uint16_t, plat::TBytes>> deep{{0x1002, plat::TBytes(16, 0)}};
    for (int32_t i = 0; i < levels; ++i) {
      if (i > 0) deep.push_back({0x1020, plat::TBytes(8, 0)});
      deep.push_back({0x1033, {}});
    }
    for (int32_t i = 0; i < levels; ++i) deep.push_back({0x1034, {}});
    if (levels == 1000) {
      TLoaded ok(OneSheet(deep, 0x20));
      EXPECT_EQ(static_cast<int64_t>(20 + 4 * 2000 + 12 * 999), ok.Sheet(0).ChartDef->TotalSize());
    } else {
      EXPECT_EQ(68, LoadError(OneSheet(deep, 0x20)));
    }
  }

  // A sheet of another kind keeps every record, nested substreams included.
  TLoaded vb(OneSheet({{0x0199, {1}}, {0x0809, Bof(0x20)}, {0x1002, {}}, {0x000A, {}}, {0x0200, {2}}}, 0x06));
  TSheet& u = vb.Sheet(0);
  EXPECT_EQ(skUnsupported, u.GetSheetKind());
  ASSERT_EQ(6, u.OtherRecords.Count());
  EXPECT_EQ(0x000A, u.OtherRecords[5]->GetId());
}

TEST(RecordDispatch, PasswordProtectedFile) {
  const plat::TBytes file = plat::ReadFileBytes(DataPath("encryption", "lo_password.xls"));
  TLoaded right(file, std::make_unique<TEncryptionData>(u"Dravix-43"));
  ASSERT_EQ(1u, right.Walk.Sheets.size());
  TCellValue value;
  int32_t xf = 0;
  right.Sheet(0).Cells->GetValueAndXF(0, 0, -1, value, xf);
  EXPECT_EQ(u"Dravix", value.ToString());

  // A wrong password: the event is asked once, and its wrong answer is 52.
  TProtection protection(nullptr);
  int asked = 0;
  protection.OpenPassword = u"wrong";
  protection.OnPassword = [&](TOnPasswordEventArgs& e) {
    ++asked;
    e.Password = u"still wrong";
  };
  EXPECT_EQ(52, XlsMessageOf([&] { TLoaded wrong(file, std::make_unique<TEncryptionData>(&protection)); }));
  EXPECT_EQ(1, asked);
  // The event's right answer opens it.
  protection.OnPassword = [&](TOnPasswordEventArgs& e) { e.Password = u"Dravix-43"; };
  TLoaded answered(file, std::make_unique<TEncryptionData>(&protection));
  EXPECT_EQ(1u, answered.Walk.Sheets.size());
  EXPECT_EQ(52, XlsMessageOf([&] { TLoaded none(file); }));
}

TEST(RecordDispatch, DamagedCopiesEndWithAMessage) {
  for (const char* name : {"lo_features.xls", "gnumeric.xls"}) {
    const plat::TBytes stream = WorkbookStream(plat::ReadFileBytes(DataPath("biff8", name)));
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    std::vector<plat::TBytes> copies;
    for (size_t cut : {size_t{20}, stream.size() / 7, stream.size() / 3, stream.size() / 2, stream.size() - 3})
      copies.emplace_back(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
    for (int i = 0; i < 40; ++i) {
      plat::TBytes flipped = stream;
      for (int k = 0; k < 4; ++k) flipped[(next() >> 8) % flipped.size()] ^= static_cast<uint8_t>(1u << (next() % 8));
      copies.push_back(std::move(flipped));
    }
    for (const plat::TBytes& copy : copies) {
      try {
        TLoaded book(MakeXls(copy));
      } catch (const plat::Exception&) {
      }
    }
  }
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

TEST(RecordDispatch, FormulaRecordsFollowTheirFormula) {
  // B1:B3 share one SHRFMLA, C1 has its ARRAY, D1 its STRING.
  TLoaded book(plat::ReadFileBytes(DataPath("biff8", "shared_formulas.xls")));
  TCellList& cells = *book.Sheet(0).Cells;
  for (int32_t row = 0; row < 3; ++row) {
    TFormulaRecord* f = cells.GetFormula(row, 1);
    ASSERT_NE(nullptr, f) << row;
    EXPECT_TRUE(f->Tokens != nullptr) << row;
  }
  ASSERT_NE(nullptr, cells.GetFormula(0, 2));
  EXPECT_TRUE(cells.GetFormula(0, 2)->ArrayRecord() != nullptr);
  ASSERT_NE(nullptr, cells.GetFormula(0, 3));
  EXPECT_EQ(u"abc1", cells.GetFormula(0, 3)->CachedResult.Text);
}

TEST(RecordDispatch, CustomViewsQueryTablesAndNewSheetOptions) {
  plat::TBytes guid(16, 0);
  guid[0] = 7;
  plat::TBytes viewBody = guid;
  viewBody.resize(64, 0);
  const plat::TBytes margin{0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // 1.0
  const plat::TBytes sheetMargin{0, 0, 0, 0, 0, 0, 0x00, 0x40};  // 2.0
  TLoaded book(OneSheet({{0x0026, sheetMargin},
                         {0x01AA, viewBody},
                         {0x0026, margin},
                         {0x01AB, {}},
                         {0x01AD, plat::TBytes(20, 0)},
                         {0x0802, plat::TBytes(12, 0)},
                         {0x0201, CellHeader(0, 0, 15)},
                         {0x0802, plat::TBytes(12, 0)}}));
  TSheet& s = book.Sheet(0);
  ASSERT_EQ(1u, s.CustomViews.size());
  EXPECT_DOUBLE_EQ(1.0, s.CustomViews[0]->PageSetup.LeftMargin);
  EXPECT_DOUBLE_EQ(2.0, s.PageSetup.LeftMargin);
  // QSI and the 0x0802 right after it form a query table; the later 0x0802
  // follows an unrelated record and goes to the pivot views.
  EXPECT_EQ(2, s.QueryTables.Records.Count());
  EXPECT_EQ(1, s.PivotViews.Count());

  // A new sheet's options write the word 0x04C1.
  TWorkSheet fresh(&book.G());
  EXPECT_EQ(0x04C1, WsBoolWord(fresh.SheetGlobals.Options));
  EXPECT_EQ(skWorksheet, fresh.GetSheetKind());
}

TEST(RecordDispatch, SectionStack) {
  TFontWorkbook api;
  TWorkbookGlobals globals(&api);
  RecordDispatcher d(nullptr, nullptr, nullptr, &globals);
  EXPECT_THROW(d.PopSection(), plat::Exception);
  TWorkSheet outer(&globals), inner(&globals);
  d.PushSection(&outer);
  d.SetLastRecordId(0x01B8);
  d.Info().QueryBlock = true;
  d.PushSection(&inner);
  EXPECT_EQ(&inner, d.Section());
  EXPECT_EQ(0, d.Info().LastRecordId);
  EXPECT_FALSE(d.Info().QueryBlock);
  d.PopSection();
  EXPECT_EQ(&outer, d.Section());
  EXPECT_EQ(0x01B8, d.Info().LastRecordId);
  EXPECT_TRUE(d.Info().QueryBlock);
  d.PopSection();
  EXPECT_EQ(nullptr, d.Section());
}

}  // namespace
}  // namespace dzv::biff8test
