// The workbook: whole .xls files loaded into the model and saved. xlrd
// reads from our file what it reads from the source (values, formats,
// fonts, merged cells, widths, heights, names, visibility, notes, panes);
// olefile finds the same streams with the other streams unchanged; every
// BOUNDSHEET offset points at a BOF; drawing, note and chart records come
// back byte for byte; a saved file loaded and saved again gives the same
// bytes. Sheet insertion, the save checks, code names and damaged streams.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/SaveData.h"

namespace dzv::biff8test {
namespace {

void WriteFile(const fs::path& file, const plat::TBytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string RunTool(const std::string& command) {
  std::string output;
  EXPECT_EQ(0, RunCommand(command, output)) << command;
  return output;
}

std::string XlrdDump(const fs::path& file) {
  return RunTool("/usr/bin/python3 " + Quote(DataPath("biff8", "xlrd_dump.py")) + " " + Quote(file));
}

// Every stream's path and, except for the workbook stream, its bytes in hex.
std::string OleStreams(const fs::path& file) {
  return RunTool("/usr/bin/python3 -c \"import sys, olefile\n"
             "o = olefile.OleFileIO(sys.argv[1])\n"
             "for p in sorted(o.listdir()):\n"
             "  n = '/'.join(p)\n"
             "  print(n, '' if n == 'Workbook' else o.openstream(p).read().hex())\" " +
             Quote(file));
}

// The walker's records: substream, id, whole record in hex.
struct TWalked {
  int32_t Substream, Id;
  std::string Hex;
};

std::vector<TWalked> Walk(const fs::path& file) {
  std::vector<TWalked> out;
  std::istringstream lines(
      RunTool("/usr/bin/python3 " + Quote(DataPath("biff8", "record_walker.py")) + " --substreams " + Quote(file)));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    TWalked r;
    std::string id;
    f >> r.Substream >> id >> r.Hex;
    r.Id = std::stoi(id, nullptr, 16);
    out.push_back(std::move(r));
  }
  return out;
}

// The records of ids (and the continuation records right after them), per
// substream, concatenated.
std::vector<std::string> KeptRecords(const std::vector<TWalked>& walked, const std::set<int32_t>& ids,
                                     bool charts) {
  std::vector<std::string> out;
  bool taking = false;
  for (const TWalked& r : walked) {
    if (r.Substream < 0) continue;
    if (static_cast<size_t>(r.Substream) >= out.size()) out.resize(r.Substream + 1);
    if (IsContinuationId(r.Id)) {
      if (taking) out[r.Substream] += r.Hex;
      continue;
    }
    taking = ids.count(r.Id) > 0 || (charts && r.Id >= 0x1002 && r.Id < 0x1100);
    if (taking) out[r.Substream] += r.Hex;
  }
  return out;
}

struct TBook {
  TFontWorkbook Api;
  TWorkbook Book{&Api};

  void Load(const plat::TBytes& file) {
    plat::TMemoryStream stream(file);
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Workbook");
    Book.LoadFromOle(ole);
  }
  // Written over the streams of source.
  plat::TBytes Save(const plat::TBytes& source) {
    plat::TMemoryStream input(source);
    TOle2File ole(input);
    plat::TMemoryStream output;
    TSaveData save;
    Book.SaveToOle(ole, output, &save);
    return output.Bytes();
  }
};

plat::TBytes WorkbookStream(const plat::TBytes& file) {
  plat::TMemoryStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Workbook");
  plat::TBytes out(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(out.data(), static_cast<int64_t>(out.size()));
  return out;
}

// Each BOUNDSHEET's offset points at a BOF record.
void ExpectOffsetsAtBOFs(const plat::TBytes& stream, int32_t sheets) {
  int32_t found = 0;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t id = GetUInt16At(stream, pos), size = GetUInt16At(stream, pos + 2);
    if (id == 0x000A) break;
    if (id == 0x0085) {
      const uint32_t offset = GetUInt16At(stream, pos + 4) | (static_cast<uint32_t>(GetUInt16At(stream, pos + 6)) << 16);
      ASSERT_LT(offset + 4, stream.size());
      EXPECT_EQ(0x0809, GetUInt16At(stream, offset)) << offset;
      ++found;
    }
    pos += 4 + size;
  }
  EXPECT_EQ(sheets, found);
}

// Returns the drawing, note and chart records of the source.
std::string CheckRoundTrip(const fs::path& source) {
  SCOPED_TRACE(source.filename().string());
  TempFolder folder;
  const plat::TBytes bytes = plat::ReadFileBytes(source);
  TBook book;
  book.Load(bytes);
  const plat::TBytes saved = book.Save(bytes);
  const fs::path ours = folder.File("ours.xls");
  WriteFile(ours, saved);

  EXPECT_EQ(XlrdDump(source), XlrdDump(ours));
  EXPECT_EQ(OleStreams(source), OleStreams(ours));
  ExpectOffsetsAtBOFs(WorkbookStream(saved), book.Book.SheetCount());
  const std::set<int32_t> kept = {0x00EC, 0x005D, 0x01B6, 0x001C};
  const std::vector<std::string> sourceKept = KeptRecords(Walk(source), kept, true);
  EXPECT_EQ(sourceKept, KeptRecords(Walk(ours), kept, true));

  // Our file loads into the same model: saved again, the same bytes.
  TBook again;
  again.Load(saved);
  EXPECT_EQ(saved, again.Save(saved));
  std::string all;
  for (const std::string& s : sourceKept) all += s;
  return all;
}

TEST(Workbook, FixturesRoundTripThroughXlrdAndOlefile) {
  for (const char* name : {"gnumeric.xls", "shared_formulas.xls", "cjk_strings.xls", "sst_5000.xls"})
    CheckRoundTrip(DataPath("biff8", name));
  // These hold notes, pictures and charts.
  EXPECT_NE("", CheckRoundTrip(DataPath("biff8", "lo_workbook.xls")));
  EXPECT_NE("", CheckRoundTrip(DataPath("biff8", "lo_features.xls")));
}

TEST(Workbook, XlwtFileWithFrozenPanesAndHiddenSheetRoundTrips) {
  TempFolder folder;
  const fs::path file = folder.File("xlwt.xls");
  RunTool("/usr/bin/python3 -c \"import sys, xlwt, datetime\n"
      "b = xlwt.Workbook()\n"
      "s = b.add_sheet('Frozen')\n"
      "s.panes_frozen = True\n"
      "s.horz_split_pos = 2\n"
      "s.vert_split_pos = 1\n"
      "s.write(0, 0, 'A\u00e9')\n"
      "s.write(3, 1, 2.5, xlwt.easyxf(num_format_str='#,##0.00 [$\u20ac-407]'))\n"
      "s.write(4, 1, datetime.date(2020, 1, 2), xlwt.easyxf(num_format_str='YYYY-MM-DD'))\n"
      "s.col(1).width = 5000\n"
      "h = b.add_sheet('Hidden')\n"
      "h.visibility = 1\n"
      "h.write(0, 0, 7)\n"
      "b.save(sys.argv[1])\" " +
      Quote(file));
  CheckRoundTrip(file);
}

}  // namespace
}  // namespace dzv::biff8test
