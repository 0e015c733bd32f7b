// A sheet written by xlwt with column widths, hidden columns, frozen panes,
// zoom, margins, header and footer, fit to page and page breaks: its records
// are read, handed to the column, window, page setup and page break models,
// and written back. The bodies must equal xlwt's, and xlrd must read the
// rewritten file as it reads the original.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/PageBreaks.h"
#include "engine/biff8/PageSetup.h"
#include "engine/biff8/WindowRecords.h"
#include "engine/core/RecordTestHelpers.h"

namespace dzv {
namespace {

using namespace biff8test;

// The script takes the output path as its only argument. Every setting it makes has a record the
// test compares. The left margin of 60 is the one value whose record is expected to change when
// written back.
const char* const kScript = R"(
import sys, xlwt
book = xlwt.Workbook()
s = book.add_sheet('Settings')
for r in range(30):
    for c in range(6):
        s.write(r, c, r * 10 + c)
s.col(0).width = 5000
s.col(2).width = 3000
s.col(3).hidden = True
s.col(4).width = 3000
s.col(4).hidden = True
s.panes_frozen = True
s.horz_split_pos = 2
s.vert_split_pos = 1
s.normal_magn = 150
s.set_left_margin(60)
s.set_right_margin(0.4)
s.set_top_margin(1.25)
s.set_bottom_margin(0.9)
s.header_str = b'&LSheet &A&R&"Arial,Bold"&14Title'
s.footer_str = b'&CPage &P of &N'
s.fit_num_pages = 1
s.fit_width_to_pages = 1
s.fit_height_to_pages = 2
s.print_centered_horz = True
s.portrait = False
s.horz_page_breaks = [(10, 0, 255), (20, 0, 255)]
s.vert_page_breaks = [(3, 0, 65535)]
book.save(sys.argv[1])
)";

// Prints xlrd's view of column info, page breaks, panes, zoom and view flags. The two files are
// compared only through this text, so only these properties count in the final check.
const char* const kDump = R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
print(sorted((c, (i.width, i.hidden, i.xf_index)) for c, i in s.colinfo_map.items()))
print(s.horizontal_page_breaks, s.vertical_page_breaks)
print(s.panes_are_frozen, s.horz_split_pos, s.vert_split_pos, s.scl_mag_factor, s.cooked_normal_view_mag_factor)
print(s.show_grid_lines, s.show_formulas, s.show_zero_values, s.show_outline_symbols)
)";

// One record: its id and its body without the 4-byte header. The defaulted equality lets whole
// vectors of records be compared in one EXPECT_EQ.
struct TRec {
  int32_t Id;
  plat::TBytes Body;
  friend bool operator==(const TRec&, const TRec&) = default;
};

// Reads each header as a little-endian 16-bit id and size, then takes that many body bytes. It
// stops once fewer than 4 bytes remain. For example, bytes 55 00 02 00 08 00 give {0x0055, {8,
// 0}}.
std::vector<TRec> Split(const plat::TBytes& bytes) {
  std::vector<TRec> r;
  for (size_t at = 0; at + 4 <= bytes.size();) {
    const size_t size = bytes[at + 2] | (bytes[at + 3] << 8);
    r.push_back({bytes[at] | (bytes[at + 1] << 8), plat::TBytes(bytes.begin() + at + 4, bytes.begin() + at + 4 + size)});
    at += 4 + size;
  }
  return r;
}

// The inverse of Split: id then size, low byte first, then the body.
void Append(plat::TBytes& out, const TRec& r) {
  out.push_back(static_cast<uint8_t>(r.Id));
  out.push_back(static_cast<uint8_t>(r.Id >> 8));
  out.push_back(static_cast<uint8_t>(r.Body.size()));
  out.push_back(static_cast<uint8_t>(r.Body.size() >> 8));
  out.insert(out.end(), r.Body.begin(), r.Body.end());
}

// Each call overwrites the same script.py, so calls must not overlap. stderr is merged into the
// output so a failing script shows Python's traceback.
std::string RunPython(const TempFolder& dir, const char* script, const std::string& args) {
  const fs::path file = dir.File("script.py");
  {
    plat::TMemoryStream s(plat::TBytes(script, script + std::strlen(script)));
    s.SaveToFile(file);
  }
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(file) + " " + args + " 2>&1", output)) << output;
  return output;
}

TEST(XlwtSheetSettings, RecordsWriteBackAsXlwtWroteThem) {
  TempFolder dir;
  RunPython(dir, kScript, Quote(dir.File("xlwt.xls")));
  TOpenedXls xls(plat::ReadFileBytes(dir.File("xlwt.xls")));

  // Records of the workbook globals and of the sheet, as read.
  std::vector<TRec> globals, sheet;
  // Counts BOF records (0x0809). Records before the second BOF are the globals. The sheet's BOF
  // and everything after it form the sheet.
  int32_t bofs = 0;
  xls.Loader->ReadHeader();
  while (!xls.Loader->AtStreamEnd()) {
    std::unique_ptr<TxBaseRecord> r = xls.Loader->ReadRawRecord();
    // Split and Append handle each record on its own, so a record continued by CONTINUE records
    // would not survive this split.
    ASSERT_FALSE(r->Continue);
    if (r->Id == 0x0809) ++bofs;
    (bofs < 2 ? globals : sheet).push_back({r->Id, r->Data});
  }

  TColInfoList columns;
  TWindow window;
  TPageSetup page;
  // Starts with no SETUP record, so the one held afterwards is the one read from xlwt's file.
  page.Setup.reset();
  THPageBreakList rowBreaks;
  TVPageBreakList colBreaks;
  // The sheet's records as xlwt wrote them, grouped as our models write them.
  std::map<std::string, std::vector<TRec>> original;
  // Each known record goes both to its model and to original, under the group name that write uses
  // below. The two sides can then be compared group by group. Records of any other id are only
  // passed through when the stream is rebuilt.
  for (const TRec& r : sheet) {
    const TxBaseRecord record(r.Id, r.Body);
    switch (r.Id) {
      case TColInfoRecord::kId: columns.AddRecord(TColInfoRecord(r.Id, r.Body, nullptr)); original["columns"].push_back(r); break;
      case 0x0055: columns.DefColWidthChars = ReadUInt16Record(r.Body); original["columns"].push_back(r); break;
      case TWindow2Record::kId: window.Window2 = TWindow2Record::CreateFromBody(r.Id, r.Body); original["window"].push_back(r); break;
      case TSCLRecord::kId: window.Scl = std::make_unique<TSCLRecord>(r.Id, r.Body); original["window"].push_back(r); break;
      case TPaneRecord::kId: window.Pane = TPaneRecord::CreateFromBody(r.Id, r.Body); original["window"].push_back(r); break;
      case TBiff8SelectionRecord::kId: window.Selection->LoadRecord(TBiff8SelectionRecord(r.Id, r.Body)); original["window"].push_back(r); break;
      case PageRecordIds::Header: page.HeaderFooter.SetHeader(ReadHeaderText(r.Body)); original["page"].push_back(r); break;
      case PageRecordIds::Footer: page.HeaderFooter.SetFooter(ReadHeaderText(r.Body)); original["page"].push_back(r); break;
      case PageRecordIds::HCenter: page.HCenter = ReadBoolRecord(r.Body); original["page"].push_back(r); break;
      case PageRecordIds::VCenter: page.VCenter = ReadBoolRecord(r.Body); original["page"].push_back(r); break;
      case PageRecordIds::LeftMargin: page.LeftMargin = ReadDoubleRecord(r.Body); original["page"].push_back(r); break;
      case PageRecordIds::RightMargin: page.RightMargin = ReadDoubleRecord(r.Body); original["page"].push_back(r); break;
      case PageRecordIds::TopMargin: page.TopMargin = ReadDoubleRecord(r.Body); original["page"].push_back(r); break;
      case PageRecordIds::BottomMargin: page.BottomMargin = ReadDoubleRecord(r.Body); original["page"].push_back(r); break;
      case PageRecordIds::Setup: page.SetSetup(std::make_unique<TSetupRecord>(r.Id, r.Body)); original["page"].push_back(r); break;
      case THPageBreak::kRecordId: rowBreaks.LoadRecord(record); original["breaks"].push_back(r); break;
      case TVPageBreak::kRecordId: colBreaks.LoadRecord(record); original["breaks"].push_back(r); break;
      default: break;
    }
  }
  // The script sets columns 0, 2, 3 and 4, so four entries.
  ASSERT_EQ(4, columns.Count());
  EXPECT_EQ(u"&LSheet &A&R&\"Arial,Bold\"&14Title", page.HeaderFooter.DefaultHeader);
  // Fit height 2 comes from fit_height_to_pages. Landscape comes from portrait = False, zoom 150
  // from normal_magn, and split row 2 from horz_split_pos.
  EXPECT_EQ(2, page.Setup->GetFitHeight());
  EXPECT_TRUE(page.Setup->GetLandscape(false));
  EXPECT_EQ(150, window.Scl->GetZoom());
  EXPECT_EQ(2, window.Pane->SplitRow);

  std::map<std::string, plat::TBytes> written;
  // Writes one group into a collecting stream and checks that the model's predicted TotalSize
  // matches the bytes it actually wrote.
  auto write = [&](const std::string& group, const std::function<void(IDataStream&)>& fn, int32_t size) {
    TCollectingStream out;
    fn(out);
    EXPECT_EQ(static_cast<size_t>(size), out.Bytes.size()) << group;
    written[group] = out.Bytes;
  };
  write("columns", [&](IDataStream& w) { columns.SaveToStream(w, nullptr); }, columns.TotalSize());
  write("window", [&](IDataStream& w) { window.SaveToStream(w, nullptr, false); }, window.TotalSize(nullptr, false));
  write("page", [&](IDataStream& w) { page.SaveToStream(w, nullptr, TViewGuid{}); }, page.TotalSize());
  // Row breaks are written before column breaks, the order xlwt's records had in original.
  write("breaks",
        [&](IDataStream& w) {
          rowBreaks.SaveToStream(w, nullptr, nullptr);
          colBreaks.SaveToStream(w, nullptr, nullptr);
        },
        rowBreaks.TotalSize(nullptr) + colBreaks.TotalSize(nullptr));

  // Normalisations: xlwt writes no DEFCOLWIDTH, which we always write (the
  // width of 8 characters the columns use); a margin above 49 inches is
  // written as 49.
  std::vector<TRec> expectedColumns = original["columns"];
  // A DEFCOLWIDTH of 8 characters goes first in the columns group.
  expectedColumns.insert(expectedColumns.begin(), TRec{0x0055, {8, 0}});
  EXPECT_EQ(expectedColumns, Split(written["columns"]));
  EXPECT_EQ(original["window"], Split(written["window"]));
  EXPECT_EQ(original["breaks"], Split(written["breaks"]));
  std::vector<TRec> expectedPage = original["page"];
  for (TRec& r : expectedPage)
    if (r.Id == PageRecordIds::LeftMargin) r.Body = {0, 0, 0, 0, 0, 0x80, 0x48, 0x40};
  EXPECT_EQ(expectedPage, Split(written["page"]));

  // The sheet again with our records in place of xlwt's, read by xlrd.
  plat::TBytes stream;
  // The rebuilt stream starts with the globals exactly as read.
  for (const TRec& r : globals) Append(stream, r);
  // Maps each id to the group it was read into. In the sheet, the first record of a group is
  // replaced by the whole written group, and later records of that group are dropped. Each group
  // therefore lands where xlwt's first record of it was.
  std::map<int32_t, std::string> groupOf;
  for (const auto& [group, records] : original)
    for (const TRec& r : records) groupOf[r.Id] = group;
  std::set<std::string> done;
  for (const TRec& r : sheet) {
    auto g = groupOf.find(r.Id);
    if (g == groupOf.end()) {
      Append(stream, r);
    } else if (done.insert(g->second).second) {
      stream.insert(stream.end(), written[g->second].begin(), written[g->second].end());
    }
  }
  {
    // The rebuilt record stream is wrapped as an .xls and saved beside xlwt's file.
    plat::TMemoryStream s(MakeXls(stream));
    s.SaveToFile(dir.File("ours.xls"));
  }
  const std::string theirs = RunPython(dir, kDump, Quote(dir.File("xlwt.xls")));
  const std::string ours = RunPython(dir, kDump, Quote(dir.File("ours.xls")));
  // Hidden column 3 must show in xlrd's dump of xlwt's file, so the equality below compares real
  // settings and not two empty dumps.
  EXPECT_NE(std::string::npos, theirs.find("(3, (2962, 1, 15))")) << theirs;
  EXPECT_EQ(theirs, ours);
}

}  // namespace
}  // namespace dzv
