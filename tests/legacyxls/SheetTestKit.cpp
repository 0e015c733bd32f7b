/*
 * Opens and saves whole workbooks through TLegacyXlsFile and checks the saved "Workbook" stream's
 * sheet positions against the book's sections. Single sections are read from bare record streams
 * through BareStream, with their class chosen from the BOF's type. SubstreamIds picks out one
 * substream's record ids, and XlrdFacts runs xlrd over a file.
 */
#include "SheetTestKit.h"

#include <gtest/gtest.h>

#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsBoundSheets.h"
#include "platform/rtl/Stream.h"

namespace legacyxls::kit {

void SheetBook::Load(const plat::TBytes& file) {
  File.Connect();
  plat::TMemoryStream in(file);
  File.LoadFromStream(in);
}

plat::TBytes SheetBook::Save(plat::TBytes* Stream) {
  plat::TMemoryStream out;
  File.SaveAsXls(out);
  const plat::TBytes stream = OurStream(out.Bytes(), u"Workbook");
  std::vector<uint32_t> offsets;
  size_t end = 0;
  // Up to SectionCount() + 1 BOUNDSHEET offsets are kept, one more than expected, so a surplus
  // shows in the count check. end finishes just after the last record before any zero padding.
  for (size_t at = 0; at + 4 <= stream.size();) {
    const uint16_t id = GetWord(stream, at), size = GetWord(stream, at + 2);
    if (id == 0 && size == 0) break;
    if (id == 0x0085 && offsets.size() < SectionCount() + 1) offsets.push_back(GetCardinal(stream, at + 4));
    at += 4 + size;
    end = at;
  }
  EXPECT_EQ(offsets.size(), SectionCount());
  // An offset beyond the stream reads as 0 and fails the match against 0x0809.
  for (uint32_t o : offsets) EXPECT_EQ(o + 2 <= stream.size() ? GetWord(stream, o) : 0, 0x0809) << "sheet at " << o;
  if (!offsets.empty()) {
    // Example: a last sheet at 9000 with TotalSize 1200 means the records must end at 10200.
    EXPECT_EQ(static_cast<int64_t>(offsets.back()) + Section(SectionCount() - 1)->TotalSize(),
              static_cast<int64_t>(end))
        << "a section wrote other than it planned";
  }
  if (Stream) *Stream = plat::TBytes(stream.begin(), stream.begin() + static_cast<long>(end));
  return out.Bytes();
}

std::unique_ptr<TSheet> LoadSection(const plat::TBytes& stream, TSheetGlobals* globals) {
  BareStream bare(stream);
  TRecordHeader header;
  bare.File.ReadMem(&header, 4);
  std::unique_ptr<TBaseRecord> bof = LoadRecord(bare.File, header);
  // The substream type sits at byte 2 of the BOF body.
  std::unique_ptr<TSheet> sheet = CreateSheetSection(GetWord(bof->Data, 2), globals);
  sheet->LoadFromStream(bare.File, header, std::move(bof), globals ? &globals->SST() : nullptr);
  return sheet;
}

std::unique_ptr<TWorkSheet> LoadSheet(const plat::TBytes& stream, TSheetGlobals* globals) {
  std::unique_ptr<TSheet> s = LoadSection(stream, globals);
  // A section of any other class gives nullptr and is freed along with s.
  if (!dynamic_cast<TWorkSheet*>(s.get())) return nullptr;
  return std::unique_ptr<TWorkSheet>(static_cast<TWorkSheet*>(s.release()));
}

std::vector<uint16_t> SubstreamIds(const plat::TBytes& stream, int n) {
  std::vector<uint16_t> ids;
  // Only BOF records outside other substreams count (an embedded chart's
  // substream lies inside its sheet's).
  int bofs = -1, depth = 0;
  // bofs starts at -1, so the first top-level BOF is number 0, while depth rises on every BOF and
  // falls on every EOF. With n = 1, collection begins at the second top-level BOF and stops at the
  // EOF that brings depth back to 0, keeping a nested chart's ids along the way.
  for (size_t at = 0; at + 4 <= stream.size();) {
    const uint16_t id = static_cast<uint16_t>(stream[at] | (stream[at + 1] << 8));
    const size_t size = static_cast<size_t>(stream[at + 2] | (stream[at + 3] << 8));
    if (id == sheetid::Bof && depth++ == 0) ++bofs;
    if (id == recid::Eof) --depth;
    if (bofs == n) ids.push_back(id);
    if (bofs == n && id == recid::Eof && depth == 0) break;
    if (id == 0 && size == 0) break;
    at += 4 + size;
  }
  return ids;
}

plat::TBytes EmptyWorkbookBytes() {
  const std::span<const uint8_t> b = EmptyWorkbook();
  return plat::TBytes(b.begin(), b.end());
}

std::string XlrdFacts(const fs::path& file) {
  const fs::path dump = fs::path(DVX_TEST_DATA_DIR) / "biff8" / "xlrd_dump.py";
  std::string out, extra;
  EXPECT_EQ(RunCommand(DVX_TEST_PYTHON " '" + dump.string() + "' '" + file.string() + "'", out), 0) << out;
  // Sheet names print through unicode_escape, so non-ASCII names come out as ASCII text. A nonzero
  // exit status fails the test, but the output is still returned.
  EXPECT_EQ(RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                       "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                       "for s in b.sheets():\n"
                       "  print(s.name.encode('unicode_escape').decode(), s.scl_mag_factor,"
                       " s.cooked_normal_view_mag_factor,"
                       " s.split_active_pane, s.horz_split_pos, s.vert_split_pos, s.horz_split_first_visible,"
                       " s.vert_split_first_visible, s.panes_are_frozen)\n"
                       "  print(sorted((r, i.outline_level, i.hidden) for r, i in s.rowinfo_map.items()))\n"
                       "  print(sorted((c, i.outline_level, i.hidden, i.width)"
                       " for c, i in s.colinfo_map.items()))\" '" +
                           file.string() + "'",
                       extra),
            0)
      << extra;
  return out + extra;
}

}  // namespace legacyxls::kit
