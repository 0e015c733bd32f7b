// Merged areas and hyperlinks as xlrd reads them: a LibreOffice workbook's
// MERGECELLS, HLINK and HLINKTOOLTIP records are replaced by what our lists
// write, and xlrd must find the same areas and links, or the ones we set.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../../fuzz/FuzzSectionWalk.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/RecordTestHelpers.h"

namespace dzv {
namespace {

using namespace biff8test;

// Members are built in declaration order: Api, then Stream, then Ole from Stream, then Walk with
// Api. That order is what makes the constructor's use of them valid.
struct TLoaded {
  explicit TLoaded(plat::TBytes file) : Stream(std::move(file)), Ole(Stream), Walk(&Api) {
    // The "Workbook" stream has to be open before Walk reads its records.
    Ole.OpenStreamByName(u"Workbook");
    Walk.Load(Ole);
  }
  TFontWorkbook Api;
  plat::TMemoryStream Stream;
  TOle2File Ole;
  fuzz::TSectionWalk Walk;
};

// Runs the helper script's dump command. A nonzero exit fails the test, but whatever file text
// exists is still returned.
std::string Dump(const fs::path& xls) {
  TempFolder dir;
  std::string output;
  const std::string command = DVX_TEST_PYTHON " " + Quote(DataPath("ranges", "links_tool.py")) + " dump " +
                              Quote(xls) + " " + Quote(dir.File("dump.txt"));
  EXPECT_EQ(0, RunCommand(command, output)) << output;
  std::ifstream in(dir.File("dump.txt"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the helper script's stream command and returns the raw workbook stream bytes it writes out.
plat::TBytes RawStream(const fs::path& xls) {
  TempFolder dir;
  std::string output;
  const std::string command = DVX_TEST_PYTHON " " + Quote(DataPath("ranges", "links_tool.py")) + " stream " +
                              Quote(xls) + " " + Quote(dir.File("stream.bin"));
  EXPECT_EQ(0, RunCommand(command, output)) << output;
  return plat::ReadFileBytes(dir.File("stream.bin"));
}

// The workbook stream with each sheet's merged areas and links replaced by
// what its lists write, and the sheet offsets of BOUNDSHEET moved to match.
plat::TBytes Replaced(const plat::TBytes& stream, std::vector<std::unique_ptr<TSheet>>& sheets) {
  struct TRecord {
    size_t Pos;
    uint16_t Id, Size;
  };
  std::vector<TRecord> records;
  // Each record is a 2-byte id and a 2-byte size followed by its body. The walk stops when fewer
  // than 4 bytes remain.
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t id = BytesGetUInt16(stream, static_cast<int64_t>(pos));
    const uint16_t size = BytesGetUInt16(stream, static_cast<int64_t>(pos + 2));
    records.push_back({pos, id, size});
    pos += 4 + size;
  }
  plat::TBytes out;
  std::vector<std::pair<uint32_t, uint32_t>> moved;  // old and new offsets of the substreams
  std::vector<size_t> boundSheets;                   // where their offsets are in out
  int depth = 0, substream = -1;
  bool dropping = false;
  for (const TRecord& r : records) {
    // Only a BOF at depth 0 starts a new substream, so nested BOF/EOF pairs stay in their parent.
    // Substream 0 holds the globals and substreams 1 onward are the sheets.
    if (r.Id == 0x0809) {
      if (depth++ == 0) {
        ++substream;
        moved.push_back({static_cast<uint32_t>(r.Pos), static_cast<uint32_t>(out.size())});
      }
    }
    // Only sheets that have a loaded TSheet at index substream-1 are rewritten; any others are
    // copied as they are.
    const bool inSheet = depth == 1 && substream >= 1 && static_cast<size_t>(substream - 1) < sheets.size();
    // The merged-area and link records are dropped, along with any 0x003C continuation directly
    // following a dropped record.
    if (inSheet && (r.Id == 0x00E5 || r.Id == 0x01B8 || r.Id == 0x0800 || (dropping && r.Id == 0x003C))) {
      dropping = true;
      continue;
    }
    dropping = false;
    // The lists' own records are written just before the sheet's EOF, merged areas first.
    if (r.Id == 0x000A && inSheet) {
      TCollectingStream written;
      TSheet& sheet = *sheets[static_cast<size_t>(substream - 1)];
      sheet.MergedCells.SaveToStream(written, nullptr);
      sheet.HLinks.SaveToStream(written, nullptr, nullptr);
      out.insert(out.end(), written.Bytes.begin(), written.Bytes.end());
    }
    // Remembers where the BOUNDSHEET's 4-byte sheet offset sits in out, right after the record
    // header.
    if (r.Id == 0x0085 && depth == 1 && substream == 0) boundSheets.push_back(out.size() + 4);
    out.insert(out.end(), stream.begin() + static_cast<int64_t>(r.Pos),
               stream.begin() + static_cast<int64_t>(r.Pos + 4 + r.Size));
    if (r.Id == 0x000A) --depth;
  }
  // The globals come first and keep their size, so these positions stay valid. Each old offset is
  // swapped for its sheet's new BOF position.
  for (size_t at : boundSheets) {
    const auto old = static_cast<uint32_t>(BytesGetUInt32(out, static_cast<int64_t>(at)));
    for (const auto& [from, to] : moved)
      if (from == old) BytesSetUInt32(out, static_cast<int64_t>(at), to);
  }
  return out;
}

fs::path Written(const TempFolder& dir, const plat::TBytes& stream) {
  const fs::path path = dir.File("written.xls");
  plat::TMemoryStream(MakeXls(stream)).SaveToFile(path);
  return path;
}

TEST(RangeRecordsXlrd, LibreOfficeAreasAndLinksSurvive) {
  const fs::path fixture = DataPath("ranges", "lo_ranges.xls");
  TLoaded book(plat::ReadFileBytes(fixture));
  // These checks make sure the fixture actually loaded merged areas and links before the dumps are
  // compared.
  ASSERT_GT(book.Walk.Sheets.at(0)->MergedCells.Count(), 513);
  ASSERT_GT(book.Walk.Sheets.at(0)->HLinks.Count(), 3);
  TempFolder dir;
  const std::string original = Dump(fixture);
  // The dump of the rewritten file has to match the untouched fixture's dump exactly.
  EXPECT_EQ(original, Dump(Written(dir, Replaced(RawStream(fixture), book.Walk.Sheets))));
}

TEST(RangeRecordsXlrd, XlwtAreasSurvive) {
  const fs::path fixture = DataPath("ranges", "xlwt_merged.xls");
  TLoaded book(plat::ReadFileBytes(fixture));
  ASSERT_GT(book.Walk.Sheets.at(0)->MergedCells.Count(), 0);
  TempFolder dir;
  EXPECT_EQ(Dump(fixture), Dump(Written(dir, Replaced(RawStream(fixture), book.Walk.Sheets))));
}

// Each UTF-16 unit becomes two bytes, low byte first, in lowercase hex; for example u"A" (0x0041)
// gives "4100".
std::string Hex(const plat::UString& text) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (char16_t c : text)
    for (const uint8_t b : {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)}) {
      out.push_back(digits[b >> 4]);
      out.push_back(digits[b & 15]);
    }
  return out;
}

TEST(RangeRecordsXlrd, LinksSetThroughTheApiReadBack) {
  const fs::path fixture = DataPath("ranges", "xlwt_merged.xls");
  TLoaded book(plat::ReadFileBytes(fixture));
  THLinkList& links = book.Walk.Sheets.at(0)->HLinks;
  // Clearing first means only the five links added below are written.
  links.Clear();
  const auto add = [&](int32_t row, int32_t col, int32_t type, const plat::UString& text, const plat::UString& mark,
                       const plat::UString& description, const plat::UString& hint) {
    const THyperLink link = MakeLink(type, text, mark, description, hint);
    auto record = std::make_unique<THLinkRecord>();
    record->SetCellRange(TXlsCellRange::Create(row, col, row, col));
    record->SetHyperLink(link);
    links.AddRecord(std::move(record));
  };
  // Added as B5, A1, A3, ... and saved sorted.
  add(4, 1, hl_URL, u"https://example.com/page", u"", u"Example", u"Opens the page");
  add(0, 0, hl_LocalFile, u"..\\..\\data\\book.xls", u"", u"", u"");
  add(2, 0, hl_UNC, u"\\\\server\\share\\book.xls", u"", u"", u"");
  add(6, 0, hl_CurrentWorkbook, u"", u"Sheet2!A1", u"", u"");
  add(7, 0, hl_LocalFile, u"C:\\data\\\u0416\u0444\u0100.xls", u"", u"", u"");
  TempFolder dir;
  const std::string dump = Dump(Written(dir, Replaced(RawStream(fixture), book.Walk.Sheets)));
  // Fields after the type are the target, description, mark and hint. The relative path
  // "..\\..\\data\\book.xls" is expected back as "data\\book.xls".
  const std::string expected = "h 0 0 0 0 0 local file|" + Hex(u"data\\book.xls") + "|||\n" +
                               "h 0 2 2 0 0 unc|" + Hex(u"\\\\server\\share\\book.xls") + "|||\n" +
                               "h 0 4 4 1 1 url|" + Hex(u"https://example.com/page") + "|" + Hex(u"Example") + "||" +
                               Hex(u"Opens the page") + "\n" + "h 0 6 6 0 0 workbook|||" + Hex(u"Sheet2!A1") + "|\n" +
                               "h 0 7 7 0 0 local file|" + Hex(u"C:\\data\\\u0416\u0444\u0100.xls") + "|||\n";
  // Only the dump from the first link line onward is compared, so the merged-area lines before it
  // are ignored.
  ASSERT_NE(std::string::npos, dump.find("h "));
  EXPECT_EQ(expected, dump.substr(dump.find("h ")));
}

}  // namespace
}  // namespace dzv
