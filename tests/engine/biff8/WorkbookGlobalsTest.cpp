// The workbook globals: files from LibreOffice, gnumeric and xlwt are read,
// their globals written again and measured, and put in front of the files'
// own sheet substreams; xlrd must read the same formatting, palette, sheets
// and date system from the result as from the file. Then the defaults a
// load completes, the window and option accessors, one-sheet saves and the
// recalculation id.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "../../../fuzz/FuzzSectionWalk.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/GlobalsTestBook.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/core/DzvFont.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/SaveData.h"

namespace dzv::biff8test {
namespace {

// Writes the whole globals when sheet is negative (the default), else the globals for that one
// sheet. It also checks that the matching size method, given the same TSaveData, predicts exactly
// the number of bytes written.
plat::TBytes Saved(TWorkbookGlobals& g, int32_t sheet = -1) {
  TCollectingStream out;
  TSaveData data;
  if (sheet < 0) {
    g.SaveToStream(out, &data);
    // Rebuilt places the sheet substreams right after TotalSize bytes, so a size that differs from
    // what is written would leave every BOUNDSHEET offset pointing at the wrong place.
    EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), g.TotalSize(&data));
  } else {
    g.SaveSheetToStream(out, &data, sheet);
    EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), g.TotalSheetSize(&data, sheet));
  }
  return out.Bytes;
}

// Ids of the records of a stream, continuations left out.
std::vector<int32_t> RecordIds(const plat::TBytes& bytes) {
  // Continuation records are dropped so that a continued record counts once and cannot look like a
  // record out of order.
  std::vector<int32_t> ids;
  for (const auto& [id, record] : SplitRecords(bytes))
    if (!IsContinuationId(id)) ids.push_back(id);
  return ids;
}

// The save order, as groups of ids: a record's group never comes before
// that of the record in front of it.
int32_t Stage(int32_t id) {
  // Each inner vector is one stage; the ids inside one group may appear in any order among
  // themselves. A lookup is a linear scan, and the group's index is the stage.
  static const std::vector<std::vector<int32_t>> kOrder = {
      {0x0809}, {0x0086}, {0x002F}, {0x0060}, {0x00E1, 0x00E2, 0x00C1, 0x00BF, 0x00C0}, {0x005C}, {0x005B},
      {0x0042}, {0x01B9}, {0x0161}, {0x01C0}, {0x013D}, {0x00D3}, {0x01BD}, {0x01BA},
      {0x009A, 0x009C, 0x0898}, {0x00DE}, {0x0019}, {0x0012}, {0x0013}, {0x01AF}, {0x01BC}, {0x003D},
      {0x0040}, {0x008D}, {0x0022}, {0x000E}, {0x01B7}, {0x00DA}, {0x0031}, {0x041E}, {0x00E0, 0x087C, 0x087D},
      {0x088D}, {0x0293, 0x0892}, {0x088E, 0x088F, 0x0890}, {0x0092}, {0x105C}, {0x00B8, 0x00B9}, {0x01A9},
      {0x0160}, {0x0085}, {0x0884, 0x0885, 0x0886, 0x0887, 0x0888, 0x0889, 0x088A}, {0x089A}, {0x08A3},
      {0x008C}, {0x01AE, 0x0023, 0x0017}, {0x0018, 0x0894}, {0x0813}, {0x01C1}, {0x0866}, {0x00EB},
      {0x00FC, 0x00FF}, {0x0801}, {0x080B}, {0x0863}, {0x0867}, {0x0876}, {0x0896}, {0x089B}, {0x088C},
      {0x0897}};
  for (size_t i = 0; i < kOrder.size(); ++i)
    for (int32_t x : kOrder[i])
      if (x == id) return static_cast<int32_t>(i);
  return -1;  // kept records: after all of the above, before EOF
}

// The first id must be the one TMinimalBook writes first and the last the one it writes as EOF.
// The stages of the ids between them may never fall, and an id that no group lists ends the placed
// part. For example, 0x0809, 0x0042, 0x0086, 0x000A fails: 0x0042 is stage 7 and 0x0086 is stage
// 1.
void ExpectSaveOrder(const plat::TBytes& bytes) {
  const std::vector<int32_t> ids = RecordIds(bytes);
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(0x0809, ids.front());
  EXPECT_EQ(0x000A, ids.back());
  // Starts at stage 0, the group of the opening record.
  int32_t last = 0;
  bool inOthers = false;
  // The first and last ids were checked above, so the loop covers only the records between them.
  for (size_t i = 1; i + 1 < ids.size(); ++i) {
    const int32_t stage = Stage(ids[i]);
    SCOPED_TRACE(ids[i]);
    // Once an unlisted id is seen, any later listed id fails the check below.
    if (stage < 0) {
      inOthers = true;
      continue;
    }
    EXPECT_FALSE(inOthers) << "a placed record after the kept ones";
    EXPECT_GE(stage, last);
    last = stage;
  }
}

// Runs globals_dump.py on the file with the test Python and returns the text it wrote to dump.txt.
// The script's console output is kept only to show when the command fails.
std::string Dump(const fs::path& file) {
  TempFolder dir;
  std::string ignored;
  const fs::path out = dir.File("dump.txt");
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "globals_dump.py")) + " " + Quote(file) +
                              " " + Quote(out) + " 2>&1",
                          ignored))
      << ignored;
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The globals of the book, written again, followed by the file's own sheet
// substreams (the BOUNDSHEET offsets moved with them).
plat::TBytes Rebuilt(TReadBook& book) {
  TWorkbookGlobals& g = book.G();
  // Starts at the end of the stream so that the minimum over all BOUNDSHEET positions finds where
  // the earliest sheet substream begins.
  uint32_t firstSheet = static_cast<uint32_t>(book.StreamBytes.size());
  for (int32_t i = 0; i < g.GetSheetCount(); ++i)
    firstSheet = std::min(firstSheet, g.BoundSheets.Sheet(i)->GetStreamPosition());
  TSaveData data;
  // The new globals are measured before the offsets change. Their size becomes where the first
  // copied sheet starts.
  const int64_t size = g.TotalSize(&data);
  for (int32_t i = 0; i < g.GetSheetCount(); ++i)
    g.SetSheetStreamOffset(i, static_cast<uint32_t>(g.BoundSheets.Sheet(i)->GetStreamPosition() - firstSheet + size));
  plat::TBytes stream = Saved(g);
  // Everything from the first sheet substream to the end is copied unchanged. Whatever lay between
  // the old globals and that point is not copied.
  stream.insert(stream.end(), book.StreamBytes.begin() + firstSheet, book.StreamBytes.end());
  return stream;
}

// Writes a book with the 1904 date system, three cell styles that differ in font, borders, fill,
// alignment and number format, a hidden second sheet and one changed palette entry, saved to the
// path given as its first argument.
const char* const kXlwtScript = R"(
import sys, xlwt
book = xlwt.Workbook()
book.dates_1904 = True
bold = xlwt.easyxf('font: name Times New Roman, bold on, height 280, colour red; '
                   'borders: left thin, right thin, top medium, bottom thin; '
                   'pattern: pattern solid, fore_colour light_yellow', num_format_str='0.000')
italic = xlwt.easyxf('font: italic on, underline single; align: horiz center, wrap on; '
                     'borders: left thin, right thin, top medium, bottom thin', num_format_str='#,##0.00 "kg"')
dates = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm')
a = book.add_sheet('Formats')
for r in range(5):
    a.write(r, 0, r * 1.5, bold)
    a.write(r, 1, 'text %d' % r, italic)
    a.write(r, 2, 40000 + r, dates)
b = book.add_sheet('Hidden')
b.write(0, 0, 'hidden')
b.visibility = 1
book.set_colour_RGB(0x21, 10, 200, 30)
book.save(sys.argv[1])
)";

// The parameter is a fixture file name, or "xlwt" for a file the script above generates during the
// test.
class GlobalsRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(GlobalsRoundTrip, XlrdReadsTheSameGlobals) {
  TempFolder dir;
  fs::path source = DataPath("biff8", GetParam());
  // No xlwt fixture is stored; the file is generated in the temporary folder.
  if (GetParam() == "xlwt") {
    source = dir.File("xlwt.xls");
    const fs::path script = dir.File("make.py");
    std::ofstream(script) << kXlwtScript;
    std::string output;
    ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(script) + " " + Quote(source) + " 2>&1", output)) << output;
  }
  TReadBook book(plat::ReadFileBytes(source));
  ASSERT_GT(book.G().GetSheetCount(), 0);
  const plat::TBytes stream = Rebuilt(book);
  // The first TotalSize bytes of the rebuilt stream are the written globals, so only they are
  // checked for save order; the copied sheet substreams follow them.
  const plat::TBytes globals(stream.begin(), stream.begin() + book.G().TotalSize(nullptr));
  ExpectSaveOrder(globals);

  const fs::path rebuilt = dir.File("rebuilt.xls");
  plat::WriteFileAtomically(rebuilt, MakeXls(stream));
  std::string expected = Dump(source);
  // This makes sure the source dump really lists formatting, so that two empty or failed dumps
  // cannot compare equal.
  ASSERT_NE(std::string::npos, expected.find("font "));
  // A built-in id without a text the file gives (LibreOffice's accounting
  // formats 41 to 44) shows as General here, and the save says so.
  std::set<int32_t> general;
  // Collects, from both the style and the cell XFs, the format ids that ShowsAsGeneral reports;
  // the set keeps each id once.
  for (const TXFRecordList* list : {&book.G().StyleXFs, &book.G().CellXFs})
    for (int32_t i = 0; i < list->Count(); ++i)
      if (book.G().Formats.ShowsAsGeneral(list->GetItem(i)->FormatIndex)) general.insert(list->GetItem(i)->FormatIndex);
  // The search text starts with a newline, so it matches only at the start of a line. Everything
  // from there up to the next newline is replaced by the same prefix and 'General', which leaves
  // the line break in place.
  for (const int32_t id : general) {
    const std::string line = "\nformat " + std::to_string(id) + " ";
    const size_t at = expected.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    const size_t end = expected.find('\n', at + 1);
    expected.replace(at, end - at, line + "'General'");
  }
  EXPECT_EQ(expected, Dump(rebuilt));
}

// gtest names must be alphanumeric, so each parameter is mapped to a plain name instead of a file
// name with a dot.
INSTANTIATE_TEST_SUITE_P(Fixtures, GlobalsRoundTrip,
                         ::testing::Values("lo_features.xls", "gnumeric.xls", "xlwt"),
                         [](const auto& info) { return info.param == "lo_features.xls" ? std::string("LibreOffice")
                                                       : info.param == "gnumeric.xls"  ? std::string("Gnumeric")
                                                                                       : std::string("Xlwt"); });

// A globals substream of BOF, the given records and EOF, read.
struct TMinimalBook {
  // Builds the fixed opening record, then the given records in order. The EOF is built on its own
  // and passed to PadTo4096 separately from the body, and the result is read as a TReadBook.
  explicit TMinimalBook(const std::vector<std::pair<uint16_t, plat::TBytes>>& records) {
    TStreamBuilder b;
    b.Record(0x0809, {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00});
    for (const auto& [id, body] : records) b.Record(id, body);
    TStreamBuilder eof;
    eof.Record(0x000A, {});
    Book = std::make_unique<TReadBook>(MakeXls(PadTo4096(b.Bytes, eof.Bytes)));
  }
  // G() returns a reference into this book, so it stays valid only as long as the TMinimalBook
  // does.
  std::unique_ptr<TReadBook> Book;
  TWorkbookGlobals& G() { return Book->G(); }
};

// Eight zero bytes, with the name's length in byte 6, followed by one byte per character. For
// "One" this gives 11 bytes, with b[6] = 3.
plat::TBytes BoundSheetBody(const std::string& name) {
  plat::TBytes b(8, 0);
  b[6] = static_cast<uint8_t>(name.size());
  for (char c : name) b.push_back(static_cast<uint8_t>(c));
  return b;
}

// A style XF and a cell XF on font 0.
const plat::TBytes kStyleXF = {0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20};
// Differs from kStyleXF only in bytes 4 and 5.
const plat::TBytes kCellXF = {0, 0, 0, 0, 0x01, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20};

TEST(WorkbookGlobals, LoadCompletesDefaults) {
  // XFs, but no FONT, WINDOW1 or COUNTRY.
  TMinimalBook book({{0x00E0, kStyleXF}, {0x00E0, kCellXF}});
  TWorkbookGlobals& g = book.G();
  // Nothing was read from the stream for this, so the font, the window and the default font
  // checked below all come from the load completing the defaults.
  ASSERT_EQ(1, g.Fonts.Count());
  EXPECT_EQ(u"Arial", g.Fonts.GetFont(0).Name);
  EXPECT_EQ(200, g.Fonts.GetFont(0).Size20);
  EXPECT_EQ(1, g.Windows.Count());
  EXPECT_GT(g.CellXFs.Count(), 0);
  EXPECT_GT(g.StyleXFs.Count(), 0);
  EXPECT_EQ(u"Arial", g.GetDefaultFont().Name);
  // No COUNTRY read: both countries 1.
  const plat::TBytes saved = Saved(g);
  const std::vector<plat::TBytes> country = RecordsOf(saved, 0x008C);
  ASSERT_EQ(1u, country.size());
  // RecordsOf returns whole records: the id 0x8C 0x00 and the length 4, then the two countries as
  // 1 and 1.
  EXPECT_EQ((plat::TBytes{0x8C, 0x00, 0x04, 0x00, 0x01, 0x00, 0x01, 0x00}), country[0]);
  // A book whose defaults were filled in must still save in order.
  ExpectSaveOrder(saved);
}

TEST(WorkbookGlobals, WindowAndBookOptions) {
  TMinimalBook book({});
  TWorkbookGlobals& g = book.G();
  // The window holds 0xC5 here, so the next steps show which bits the book-level setter touches.
  g.Windows.GetItem(0)->SetOptions(0x00C4 | 0x0001);
  g.SetWindowOptions(0xFF);
  // The getter masks with 0x3B, while the window keeps all of 0xFF. Setting 0 then clears only the
  // 0x3B bits: 0xC5 becomes 0xC4. The bits 0xC4 and 0x3B together make 0xFF.
  EXPECT_EQ(0x3B, g.GetWindowOptions());
  EXPECT_EQ(0xFF, g.Windows.GetItem(0)->GetOptions());
  g.SetWindowOptions(0);
  EXPECT_EQ(0xC4, g.Windows.GetItem(0)->GetOptions());

  EXPECT_TRUE(g.GetCheckCompatibility());
  g.SetCheckCompatibility(false);
  EXPECT_FALSE(g.GetCheckCompatibility());
  // With the check turned off, the save writes one 0x088C record.
  EXPECT_EQ(1u, RecordsOf(Saved(g), 0x088C).size());
  g.SetCheckCompatibility(true);
  EXPECT_TRUE(g.GetCheckCompatibility());
  // Turning the check back on drops the stored record instead of keeping one that holds the
  // default.
  EXPECT_EQ(nullptr, g.Compat12);

  EXPECT_EQ(-1, g.GetCalcThreads());
  g.SetCalcThreads(3);
  EXPECT_EQ(3, g.GetCalcThreads());
  g.SetCalcThreads(-1);
  // Setting -1, the value read at first, drops MTRSettings entirely.
  EXPECT_EQ(nullptr, g.MTRSettings);

  EXPECT_TRUE(g.GetSaveExternalLinkValues());
  EXPECT_EQ(0, g.GetUpdateLinks());
  g.SetUpdateLinks(2);
  // 7 is rejected without an error; the 2 set before stays.
  g.SetUpdateLinks(7);
  EXPECT_EQ(2, g.GetUpdateLinks());

  g.SetHasMacros(true);
  EXPECT_TRUE(g.HasMacros());
  book.Book->Api.XlsxVba = true;
  // With XlsxVba set on the Api, the save leaves out the 0x00D3 record even though the book has
  // macros.
  EXPECT_TRUE(RecordsOf(Saved(g), 0x00D3).empty());
  book.Book->Api.XlsxVba = false;
  EXPECT_EQ(1u, RecordsOf(Saved(g), 0x00D3).size());

  g.SetCodeName(u"ThisWorkbook");
  EXPECT_EQ(u"ThisWorkbook", g.GetCodeName());
  g.SetCodeName(u"");
  // An empty code name clears the field rather than storing an empty string.
  EXPECT_EQ(nullptr, g.CodeName);

  const TUIColor red = TUIColor::FromArgb(0xFFFF0000);
  g.SetPaletteColor(10, TUIColor::FromArgb(0xFF123456));
  // The alpha is forced to FF on the read value, so only the color channels are compared.
  EXPECT_EQ(0xFF123456u, g.GetPaletteColor(10).ToArgb() | 0xFF000000u);
  EXPECT_TRUE(g.PaletteContainsColor(red));
  // Index 56 gives back the fallback value 7 instead of a palette color.
  EXPECT_EQ(7u, g.GetPaletteColorOr(56, 7));
}

TEST(WorkbookGlobals, OneSheetSaveWritesOneWindowAndOneSheet) {
  TMinimalBook book({{0x003D, plat::TBytes(18, 0)},
                     {0x003D, plat::TBytes(18, 0)},
                     {0x013D, {1, 0, 2, 0}},
                     {0x0085, BoundSheetBody("One")},
                     {0x0085, BoundSheetBody("Two")}});
  TWorkbookGlobals& g = book.G();
  ASSERT_EQ(2, g.GetSheetCount());
  // One window per 0x003D record read, even though the book holds a single 0x013D record.
  ASSERT_EQ(2, g.Windows.Count());
  const plat::TBytes whole = Saved(g);
  EXPECT_EQ(2u, RecordsOf(whole, 0x003D).size());
  EXPECT_EQ(1u, RecordsOf(whole, 0x013D).size());
  const plat::TBytes one = Saved(g, 1);
  EXPECT_EQ(1u, RecordsOf(one, 0x003D).size());
  // The one-sheet save writes a single window and leaves out 0x013D entirely.
  EXPECT_TRUE(RecordsOf(one, 0x013D).empty());
  const std::vector<plat::TBytes> sheets = RecordsOf(one, 0x0085);
  ASSERT_EQ(1u, sheets.size());
  // "Two" ends in 'o' and "One" in 'e', so the single BOUNDSHEET written is sheet 1's.
  EXPECT_EQ('T', sheets[0].back() == 'o' ? 'T' : 0);
  ExpectSaveOrder(one);
  TSaveData data;
  // Sheet 2 and sheet -1 both lie outside the two sheets, and both measuring and saving give
  // message 34.
  EXPECT_EQ(34, XlsMessageOf([&] { g.TotalSheetSize(&data, 2); }));
  TCollectingStream out;
  EXPECT_EQ(34, XlsMessageOf([&] { g.SaveSheetToStream(out, &data, -1); }));
}

TEST(WorkbookGlobals, RecalcIdFollowsTheRecalcVersion) {
  // The body carries the build 0x0002BB4D, little-endian, in its bytes 4 to 6.
  TMinimalBook book({{0x01C1, {0xC1, 0x01, 0, 0, 0x4D, 0xBB, 0x02, 0}}});
  TWorkbookGlobals& g = book.G();
  for (int32_t version = 0; version <= 8; ++version) {
    SCOPED_TRACE(version);
    book.Book->Api.RecalcVersion = version;
    const std::vector<plat::TBytes> ids = RecordsOf(Saved(g), 0x01C1);
    // Version 0 writes no such record at all.
    if (version == 0) {
      EXPECT_TRUE(ids.empty());
      continue;
    }
    ASSERT_EQ(1u, ids.size());
    // Offset 8 of the whole record is body offset 4, after the 4-byte header. Version 1 keeps the
    // build read from the file, 0x02BB4D; versions 2 to 8 write the table's fixed builds.
    const uint32_t build = GetUInt32At(ids[0], 8);
    const uint32_t expected[] = {0, 0x02BB4D, 179021, 114210, 125725, 145621, 152511, 171027, 179021};
    EXPECT_EQ(expected[version], build);
  }
  book.Book->Api.RecalcVersion = 9;
  TSaveData data;
  // Version 9 lies past the table; CoreErrorOf then reports core error code 0 when the size is
  // measured.
  EXPECT_EQ(0, CoreErrorOf([&] { g.TotalSize(&data); }));
}

TEST(WorkbookGlobals, MissingBofOrEofIsMessage29) {
  TMinimalBook book({});
  TWorkbookGlobals& g = book.G();
  // Without its closing record the globals can be neither measured nor saved; both report message
  // 29.
  g.Eof.reset();
  TSaveData data;
  EXPECT_EQ(29, XlsMessageOf([&] { g.TotalSize(&data); }));
  TCollectingStream out;
  EXPECT_EQ(29, XlsMessageOf([&] { g.SaveToStream(out, &data); }));
}

TEST(WorkbookGlobals, EqualBordersAndFillsShareOneEntry) {
  TReadBook book(plat::ReadFileBytes(DataPath("biff8", "lo_features.xls")));
  TWorkbookGlobals& g = book.G();
  std::vector<const TXFRecord*> xfs;
  for (TXFRecordList* list : {&g.StyleXFs, &g.CellXFs})
    for (int32_t i = 0; i < list->Count(); ++i) xfs.push_back(list->GetItem(i));
  int32_t equalPairs = 0;
  for (size_t i = 0; i < xfs.size(); ++i)
    for (size_t j = i + 1; j < xfs.size(); ++j) {
      // For every pair of XFs, equal border entries must mean equal indexes, so each distinct
      // border is stored once. The same holds for fills below.
      const bool sameBorders = g.Borders.GetItem(xfs[i]->BorderIndex) == g.Borders.GetItem(xfs[j]->BorderIndex);
      EXPECT_EQ(sameBorders, xfs[i]->BorderIndex == xfs[j]->BorderIndex);
      const bool sameFill =
          g.Patterns.GetItem(xfs[i]->PatternIndex) == g.Patterns.GetItem(xfs[j]->PatternIndex);
      EXPECT_EQ(sameFill, xfs[i]->PatternIndex == xfs[j]->PatternIndex);
      equalPairs += sameBorders;
    }
  // The file has at least one pair of XFs that share borders, so the loop above does not pass only
  // because nothing is shared.
  EXPECT_GT(equalPairs, 0);
}

TEST(WorkbookGlobals, SheetAccessors) {
  TMinimalBook book({{0x0085, BoundSheetBody("One")}, {0x0085, BoundSheetBody("Two")}});
  TWorkbookGlobals& g = book.G();
  EXPECT_EQ(2, g.GetSheetVisible(0));
  g.SetSheetVisible(0, 0);
  EXPECT_EQ(0, g.GetSheetVisible(0));
  g.SetSheetVisible(0, 1);
  EXPECT_EQ(1, g.GetSheetVisible(0));
  // The options read back 2 after the visibility was set to 1.
  EXPECT_EQ(2, g.GetSheetOptions(0));
  g.SetSheetName(1, u"a/b");
  // A '/' in a new name is replaced by '_'.
  EXPECT_EQ(u"a_b", g.GetSheetName(1));
  g.InsertSheets(1, 0, 2, u"Sheet");
  EXPECT_EQ(4, g.GetSheetCount());
  // Removes one sheet from the four.
  g.DeleteSheets(3, 5);
  EXPECT_EQ(3, g.GetSheetCount());
  g.SetHasMacros(true);
  // With macros set, deleting sheets fails with message 47 and leaves the count unchanged.
  EXPECT_EQ(47, XlsMessageOf([&] { g.DeleteSheets(0, 1); }));
  EXPECT_EQ(3, g.GetSheetCount());
  g.SetActiveSheet(2);
  EXPECT_EQ(2, g.GetActiveSheetIndex());
  EXPECT_EQ(0, g.GetFirstSheetVisible());
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

// XFCRC over the two XFs (or a wrong sum), and an XFEXT giving the cell XF
// (file index 1) an indent of 20.
std::vector<std::pair<uint16_t, plat::TBytes>> XFsWithExtension(bool rightSum, int32_t count) {
  // The checksum runs over the two XF bodies in file order. It goes little-endian into bytes 16 to
  // 19, the XF count goes into byte 14, and the body repeats its own record id in its first two
  // bytes. A wrong sum differs from the right one only in its lowest bit.
  TXFCrc crc;
  crc.Update(kStyleXF);
  crc.Update(kCellXF);
  plat::TBytes xfcrc(20, 0);
  xfcrc[0] = 0x7C, xfcrc[1] = 0x08;
  xfcrc[14] = static_cast<uint8_t>(count);
  const uint32_t sum = rightSum ? crc.Value() : crc.Value() ^ 1;
  for (int i = 0; i < 4; ++i) xfcrc[16 + i] = static_cast<uint8_t>(sum >> (8 * i));
  plat::TBytes xfext(26, 0);
  xfext[0] = 0x7D, xfext[1] = 0x08;
  xfext[14] = 1;  // file XF 1
  xfext[18] = 1;  // one property
  xfext[20] = 15, xfext[22] = 6, xfext[24] = 20;  // indent 20
  return {{0x00E0, kStyleXF}, {0x00E0, kCellXF}, {0x087C, xfcrc}, {0x087D, xfext}};
}

TEST(WorkbookGlobals, XFExtensionsApplyOnlyWhenTheChecksumVouchesForThem) {
  const struct {
    bool RightSum;
    int32_t Count;
    int32_t Indent;
  } cases[] = {{true, 2, 20}, {false, 2, 0}, {true, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.RightSum);
    SCOPED_TRACE(c.Count);
    TMinimalBook book(XFsWithExtension(c.RightSum, c.Count));
    // The first XF read is a style XF, so the file's XF 1 is cell XF 0.
    ASSERT_EQ(1, book.G().CellXFs.Count());
    EXPECT_EQ(c.Indent, book.G().CellXFs.GetItem(0)->Indent);
  }
}

TEST(WorkbookGlobals, TakeOverFromMovesSheetsStringsWindowsXFsAndFonts) {
  TMinimalBook ours({{0x0085, BoundSheetBody("Ours")}});
  plat::TBytes font = {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 5, 0};
  for (char c : std::string("Xyzzy")) font.push_back(static_cast<uint8_t>(c));
  plat::TBytes cellOnFont5 = kCellXF;
  cellOnFont5[0] = 5;
  // Six identical fonts, so that the cell XF's font 5 exists.
  TMinimalBook theirs({{0x0031, font}, {0x0031, font}, {0x0031, font}, {0x0031, font}, {0x0031, font},
                       {0x0031, font}, {0x00E0, kStyleXF}, {0x00E0, cellOnFont5}, {0x003D, plat::TBytes(18, 0)},
                       {0x003D, plat::TBytes(18, 0)}, {0x0085, BoundSheetBody("Theirs")}});
  TWorkbookGlobals& g = ours.G();
  const int32_t fonts = g.Fonts.Count(), cells = g.CellXFs.Count();
  TSSTEntry* ourString = g.SST.AddString(nullptr, u"ours");
  TSSTEntry* theirString = theirs.G().SST.AddString(nullptr, u"theirs");
  theirs.G().SST.AddString(nullptr, u"more");
  g.TakeOverFrom(theirs.G());
  // The shared strings change sides whole: the entries the cells hold stay.
  ASSERT_EQ(2, g.SST.Count());
  // The entry objects themselves change books, not copies of them.
  EXPECT_EQ(theirString, g.SST.Entry(0));
  EXPECT_EQ(u"more", g.SST.Entry(1)->Str.Text());
  ASSERT_EQ(1, theirs.G().SST.Count());
  EXPECT_EQ(ourString, theirs.G().SST.Entry(0));
  // Adding a string that now lives in this book finds the existing entry instead of adding a new
  // one.
  EXPECT_EQ(theirString, g.SST.AddString(nullptr, u"theirs"));
  EXPECT_EQ(2, g.SST.Count());
  EXPECT_EQ(u"Theirs", g.GetSheetName(0));
  EXPECT_EQ(u"Ours", theirs.G().GetSheetName(0));
  // The name lookup ignores case.
  EXPECT_EQ(0, g.BoundSheets.SheetNames.IndexOf(u"THEIRS"));
  EXPECT_EQ(2, g.Windows.Count());
  ASSERT_EQ(cells + 1, g.CellXFs.Count());
  // Their font 5 (position 4) follows our fonts: position fonts - 1 + 4.
  EXPECT_EQ(TFontRecordList::PositionToIndex(fonts - 1 + 4), g.CellXFs.GetItem(cells)->FontIndex);
  // Their six fonts minus one, added to ours.
  EXPECT_EQ(fonts + 6 - 1, g.Fonts.Count());
  EXPECT_EQ(u"Xyzzy", g.Fonts.GetFont(0).Name);
}

}  // namespace
}  // namespace dzv::biff8test
