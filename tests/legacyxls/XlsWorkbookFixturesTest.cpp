// Every BIFF8 fixture through the file object: its sheet list as xlrd reads
// it; opened, saved and read again by olefile (the same streams, all but
// Workbook unchanged), by the sheet positions of the new stream, by xlrd
// (names, visibility, values, formula results, formats, merged cells,
// notes, hyperlinks, defined names) and by LibreOffice converting both to
// .xlsx, read by openpyxl.

#include <gtest/gtest.h>

#include <future>
#include <map>

#include "Ole2TestKit.h"
#include "SheetTestKit.h"
#include "WorkbookTestKit.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
// Named apart from the other test files batched with this one.
namespace workbookfixturestest {

// Builds fixture paths under the test data directory; the oracle keys its sections by these same
// path strings, so every lookup must use a path built this way.
kit::fs::path Data(const std::string& rel) { return kit::fs::path(DVX_TEST_DATA_DIR) / rel; }

// Every file here is compared against xlrd, saved and re-read; the large workbook is added apart,
// and only to the sheet-list test and its own test.
const char* const kFixtures[] = {
    "biff8/cjk_strings.xls",       "biff8/gnumeric.xls",           "biff8/lo_features.xls",
    "biff8/lo_workbook.xls",       "biff8/rangeops_source.xls",    "biff8/shared_formulas.xls",
    "biff8/sst_5000.xls",          "charts/chart_api.xls",         "charts/chart_kinds.xls",
    "charts/xls_charts.xls",       "condfmt/cf_ranges.xls",        "drawingrecords/controls.xls",
    "drawingrecords/drawings.xls", "drawingrecords/gradient.xls",  "drawingrecords/many_shapes.xls",
    "drawingrecords/rangeops.xls", "drawingrecords/shapes.xls",    "encryption/lo_plain.xls",
    "formats/cell_formats.xls",    "formats/fonts_formats.xls",    "gridbridge/grid.xls",
    "gridbridge/turned.xls",       "interop/addin_lo.xls",         "interop/gnumeric_calls.xls",
    "interop/namesdemo.xls",       "interop/xlwt_formats.xls",     "legacyxls/chart_sheet.xls",
    "legacyxls/lo_cells.xls",      "legacyxls/lo_columns.xls",     "legacyxls/lo_comments.xls",
    "legacyxls/lo_formulas.xls",   "legacyxls/lo_links.xls",       "legacyxls/lo_refs.xls",
    "legacyxls/lo_settings.xls",   "legacyxls/lo_sheetnames.xls",  "legacyxls/xlwt_formulas.xls",
    "legacyxls/xlwt_sheets.xls",   "legacyxls/xlwt_unicode_sheets.xls", "legacyxls/xlwt_macro_sheet.xls",
    "names/names.xls",             "ole2/embedded.xls",            "ole2/small.xls",
    "properties/lo_properties.xls", "rangecopy/lo_sheetcopy.xls",  "ranges/lo_ranges.xls",
    "ranges/xlwt_merged.xls",      "validation/lo_validation.xls",
};

// Python's unicode_escape of a name, as the oracle prints it.
std::string Escaped(const plat::UString& s) {
  std::string out;
  char buf[16];
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // Joins a surrogate pair into one code point, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600; a high surrogate at the very end is printed alone.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else {
      std::snprintf(buf, sizeof buf, c < 0x100 ? "\\x%02x" : c < 0x10000 ? "\\u%04x" : "\\U%08x", c);
      out += buf;
    }
  }
  return out;
}

// The oracle's output split at its "== FILE" lines.
std::map<std::string, std::string> Sections(const std::string& out) {
  std::map<std::string, std::string> m;
  std::string* current = nullptr;
  size_t at = 0;
  // Only lines ended by '\n' are taken, so trailing text without a newline is dropped.
  for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = out.substr(at, nl - at);
    // A header such as "== /tmp/a.xls" keys the lines that follow by "/tmp/a.xls"; lines before
    // the first header are ignored, and a repeated header appends to the same entry.
    if (line.rfind("== ", 0) == 0) current = &m[line.substr(3)];
    else if (current) *current += line + "\n";
  }
  return m;
}

std::string Oracle(const std::string& mode, const std::vector<kit::fs::path>& files) {
  std::string cmd = DVX_TEST_PYTHON " " + kit::Quoted(Data("legacyxls/xls_oracle.py")) + " " + mode;
  for (const auto& f : files) cmd += " " + kit::Quoted(f);
  std::string out;
  // EXPECT rather than ASSERT, so a failed run still returns its output and the later comparisons
  // report what differs.
  EXPECT_EQ(kit::RunCommand(cmd, out), 0) << out.substr(0, 2000);
  return out;
}

// The sheet chooser's road, written as the oracle writes xlrd's sheets:
// the sheets xlrd lists (worksheets: no chart or macro sheets, no modules)
// and the active tab.
std::string ChooserFacts(const kit::fs::path& file) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.OpenFile(plat::FromUtf8(file.string()));
  // Read before the loop, because SetActiveSheet below moves the active tab.
  const int32_t active = f.GetActiveSheet();
  std::string out;
  // The file object counts sheets from 1, the globals from 0, hence i - 1 below.
  for (int32_t i = 1; i <= f.SheetCount(); ++i) {
    f.SetActiveSheet(i);
    // The high byte of the sheet's option flags is its kind; 1, 2 and 6 are the kinds the comment
    // above says xlrd leaves out.
    const int kind = f.GetTWorkbook().Globals().GetSheetOptionFlags(i - 1) >> 8;
    if (kind == 1 || kind == 2 || kind == 6) continue;
    out += Escaped(f.GetActiveSheetName()) + " " + std::to_string(static_cast<int>(f.GetActiveSheetVisible())) + "\n";
  }
  f.CloseFile();
  f.Disconnect();
  // Made 0-based to match xlrd's index of the active sheet.
  return out + "active " + std::to_string(active - 1) + "\n";
}

// Each BOUNDSHEET of the globals points at a BOF of the stream.
void CheckPositions(const plat::TBytes& stream) {
  size_t sheets = 0;
  for (const kit::StreamRecord& r : kit::RecordsOf(stream)) {
    if (r.Id == 0x0085) {
      // A BOUNDSHEET body starts with the stream offset of its sheet's BOF.
      const uint32_t at = GetCardinal(r.Body, 0);
      // Keeps the word read at the offset inside the stream; a failed ASSERT leaves this function
      // at once.
      ASSERT_LT(at + 4u, stream.size());
      EXPECT_EQ(GetWord(stream, at), 0x0809) << at;
      ++sheets;
    }
    // EOF ends the globals, so records of the sheets themselves are never taken for sheet entries.
    if (r.Id == 0x000A) break;
  }
  EXPECT_GT(sheets, 0u);
}

TEST(XlsWorkbookFixtures, SheetListsAsXlrdReadsThem) {
  std::vector<kit::fs::path> files;
  for (const char* f : kFixtures) files.push_back(Data(f));
  files.push_back(kit::LargeXls());
  const auto theirs = Sections(Oracle("sheets", files));
  // One section per file, the large workbook included.
  ASSERT_EQ(theirs.size(), files.size());
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    EXPECT_EQ(ChooserFacts(f), theirs.at(f.string()));
  }
}

TEST(XlsWorkbookFixtures, OpenSaveReopen) {
  kit::Scratch scratch;
  kit::fs::create_directories(scratch / "theirs");
  kit::fs::create_directories(scratch / "ours");
  std::vector<kit::fs::path> theirs, ours, pairs;
  int n = 0;
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const kit::fs::path source = Data(name);
    // The counter prefix keeps names unique when fixtures from different folders share a file
    // name, since all of them go into one folder here.
    const std::string flat = std::to_string(n++) + "_" + source.filename().string();
    kit::fs::copy_file(source, scratch / "theirs" / flat);
    TLegacyXlsFile f(nullptr);
    f.Connect();
    f.OpenFile(plat::FromUtf8(source.string()));
    const plat::TBytes saved = kit::SaveContainer(f);
    CheckPositions(kit::OurStream(saved, u"Workbook"));
    // Saving again writes the same bytes.
    EXPECT_TRUE(kit::SaveContainer(f) == saved);
    kit::WriteBytes(scratch / "ours" / flat, saved);
    theirs.push_back(scratch / "theirs" / flat);
    ours.push_back(scratch / "ours" / flat);
    // Interleaved as original then saved, the pairs the "streams" mode compares.
    pairs.push_back(theirs.back());
    pairs.push_back(ours.back());
  }

  // LibreOffice converts both sets (below) while the oracles read them.
  std::string converted[2];
  std::future<int> conversions[2];
  for (int i = 0; i < 2; ++i) {
    const std::string dir = i == 0 ? "theirs" : "ours";
    // Each set gets its own LibreOffice profile so the two concurrent conversions do not share one
    // user installation.
    const std::string cmd = "cd " + kit::Quoted(scratch / dir) + " && soffice -env:UserInstallation=file://" +
                            (scratch / ("profile-" + dir)).string() + " --headless --convert-to xlsx --outdir " +
                            kit::Quoted(scratch / (dir + "_xlsx")) + " *.xls >/dev/null 2>&1";
    // The command is copied into the task; the output goes to converted[i], which outlives the
    // future, since get() is called before the test ends.
    conversions[i] = std::async(std::launch::async, [cmd, &out = converted[i]] { return kit::RunCommand(cmd, out); });
  }

  for (const auto& [file, result] : Sections(Oracle("streams", pairs))) EXPECT_EQ(result, "same\n") << file;

  // The originals' facts are read concurrently with the saved files' facts.
  auto theirFacts = std::async(std::launch::async, [&] { return Oracle("facts", theirs); });
  const auto b = Sections(Oracle("facts", ours));
  const auto a = Sections(theirFacts.get());
  ASSERT_EQ(a.size(), theirs.size());
  for (size_t i = 0; i < theirs.size(); ++i) {
    SCOPED_TRACE(theirs[i].filename().string());
    const std::string& x = a.at(theirs[i].string());
    const std::string& y = b.at(ours[i].string());
    // An empty or near-empty section would make the equality below pass with nothing checked.
    EXPECT_GT(x.size(), 20u);
    EXPECT_TRUE(x == y) << "xlrd reads the saved file differently";
    if (x != y) {
      // The first line that differs.
      size_t at = 0;
      while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
      // Starts at the line holding the first differing character, e.g. a difference at offset 57
      // after a newline at 40 shows both texts from offset 41.
      const size_t from = x.rfind('\n', at) == std::string::npos ? 0 : x.rfind('\n', at) + 1;
      ADD_FAILURE() << "theirs: " << x.substr(from, 300) << "\nours:   " << y.substr(from, 300);
    }
  }

  // LibreOffice's conversions of both sets: openpyxl reads the same sheets,
  // values and merged cells.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(conversions[i].get(), 0) << converted[i];
  // Sections are keyed by base name, so the same numbered name from both folders is compared;
  // ascii() keeps non-ASCII text in one printed form.
  const std::string read =
      DVX_TEST_PYTHON " -c \"import sys, glob, os, openpyxl\n"
      "for path in sorted(glob.glob(os.path.join(sys.argv[1], '*.xlsx'))):\n"
      "  print('==', os.path.basename(path))\n"
      "  b = openpyxl.load_workbook(path)\n"
      "  for ws in b.worksheets:\n"
      "    print(ascii(ws.title), ws.sheet_state, sorted(str(r) for r in ws.merged_cells.ranges))\n"
      "    for row in ws.iter_rows():\n"
      "      for c in row:\n"
      "        if c.value is not None: print(c.coordinate, ascii(c.value))\" ";
  std::string x, y;
  ASSERT_EQ(kit::RunCommand(read + kit::Quoted(scratch / "theirs_xlsx"), x), 0) << x.substr(0, 2000);
  ASSERT_EQ(kit::RunCommand(read + kit::Quoted(scratch / "ours_xlsx"), y), 0) << y.substr(0, 2000);
  const auto lx = Sections(x), ly = Sections(y);
  EXPECT_EQ(lx.size(), theirs.size());
  for (const auto& [file, text] : lx) {
    SCOPED_TRACE(file);
    // Each converted original must have a converted saved file of the same name.
    ASSERT_TRUE(ly.count(file));
    EXPECT_TRUE(text == ly.at(file)) << "LibreOffice reads the saved file differently";
  }
}

// The 9.5 MB workbook: the same cells for xlrd after a save.
TEST(XlsWorkbookFixtures, LargeWorkbook) {
  kit::Scratch scratch;
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.OpenFile(plat::FromUtf8(kit::LargeXls().string()));
  const plat::TBytes saved = kit::SaveContainer(f);
  CheckPositions(kit::OurStream(saved, u"Workbook"));
  kit::WriteBytes(scratch / "large.xls", saved);
  // The "digest" mode gives one section per file, compared between the original and the saved
  // copy.
  const auto a = Sections(Oracle("digest", {kit::LargeXls()}));
  const auto b = Sections(Oracle("digest", {scratch / "large.xls"}));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a.begin()->second, b.begin()->second);
  // The other streams of the container must come through the save unchanged.
  EXPECT_EQ(Sections(Oracle("streams", {kit::LargeXls(), scratch / "large.xls"})).begin()->second, "same\n");
}

}  // namespace workbookfixturestest
}  // namespace legacyxls
