#include "SheetTestKit.h"

#include <gtest/gtest.h>

#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsBoundSheets.h"
#include "platform/rtl/Stream.h"

namespace legacyxls::kit {

void SheetBook::Load(const plat::TBytes& file) {
  FSource = file;
  plat::TMemoryStream in(file);
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  TRecordHeader header{recid::Eof, 0};
  ole.ReadMem(&header, 4);
  while (true) {
    std::unique_ptr<TBaseRecord> r = LoadRecord(ole, header);
    if (auto* sst = dynamic_cast<TSSTRecord*>(r.get())) {
      Globals.Sst.Load(*sst);
      FSstAt = static_cast<int32_t>(GlobalRecords.size());
      GlobalRecords.push_back(nullptr);
      continue;
    }
    if (r->Id == escher::MsoDrawingGroup) {
      Globals.Group.LoadFromStream(ole, header, std::move(r));
      FGroupAt = static_cast<int32_t>(GlobalRecords.size());
      GlobalRecords.push_back(nullptr);
      continue;
    }
    if (dynamic_cast<TIgnoreRecord*>(r.get())) continue;
    const bool eof = r->Id == recid::Eof;
    GlobalRecords.push_back(std::move(r));
    if (eof) break;
  }
  while (!(header.Id == 0 && header.Size == 0) && header.Id == sheetid::Bof) {
    std::unique_ptr<TBaseRecord> bof = LoadRecord(ole, header);
    auto section = CreateSheetSection(GetWord(bof->Data, 2), &Globals);
    section->LoadFromStream(ole, header, std::move(bof), &Globals.Sst);
    Sections.push_back(std::move(section));
    if (ole.NextEof(3)) break;
  }
}

plat::TBytes SheetBook::Save(plat::TBytes* Stream) {
  // Positions of the sheets from the planned sizes.
  int64_t globalsSize = 0;
  for (size_t i = 0; i < GlobalRecords.size(); ++i) {
    if (GlobalRecords[i]) globalsSize += GlobalRecords[i]->TotalSize();
    else if (static_cast<int32_t>(i) == FSstAt) globalsSize += Globals.Sst.TotalSize();
    else globalsSize += Globals.Group.TotalSize();
  }
  int64_t at = globalsSize;
  size_t sheet = 0;
  for (auto& r : GlobalRecords)
    if (auto* b = dynamic_cast<TBoundSheetRecord*>(r.get()); b && sheet < Sections.size()) {
      b->SetOffset(static_cast<uint32_t>(at));
      at += Sections[sheet++]->TotalSize();
    }
  for (; sheet < Sections.size(); ++sheet) at += Sections[sheet]->TotalSize();

  plat::TMemoryStream in(FSource);
  TOle2File file(in);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  for (size_t i = 0; i < GlobalRecords.size(); ++i) {
    if (GlobalRecords[i]) GlobalRecords[i]->SaveToStream(file);
    else if (static_cast<int32_t>(i) == FSstAt) Globals.Sst.SaveToStream(file);
    else Globals.Group.SaveToStream(file);
  }
  EXPECT_EQ(file.GetPosition(), globalsSize);
  for (auto& s : Sections) {
    const int64_t before = file.GetPosition();
    s->SaveToStream(file);
    EXPECT_EQ(file.GetPosition() - before, s->TotalSize()) << "a section wrote other than it planned";
  }
  const int64_t written = file.GetPosition();
  EXPECT_EQ(written, at);
  file.FinishWrite();
  if (Stream) {
    *Stream = OurStream(out.Bytes(), u"Workbook");
    Stream->resize(static_cast<size_t>(written));
  }
  return out.Bytes();
}

std::unique_ptr<TSheet> LoadSection(const plat::TBytes& stream, TSheetGlobals* globals) {
  BareStream bare(stream);
  TRecordHeader header;
  bare.File.ReadMem(&header, 4);
  std::unique_ptr<TBaseRecord> bof = LoadRecord(bare.File, header);
  std::unique_ptr<TSheet> sheet = CreateSheetSection(GetWord(bof->Data, 2), globals);
  sheet->LoadFromStream(bare.File, header, std::move(bof), globals ? &globals->SST() : nullptr);
  return sheet;
}

std::unique_ptr<TWorkSheet> LoadSheet(const plat::TBytes& stream, TSheetGlobals* globals) {
  std::unique_ptr<TSheet> s = LoadSection(stream, globals);
  if (!dynamic_cast<TWorkSheet*>(s.get())) return nullptr;
  return std::unique_ptr<TWorkSheet>(static_cast<TWorkSheet*>(s.release()));
}

std::vector<uint16_t> SubstreamIds(const plat::TBytes& stream, int n) {
  std::vector<uint16_t> ids;
  // Only BOF records outside other substreams count (an embedded chart's
  // substream lies inside its sheet's).
  int bofs = -1, depth = 0;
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

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string XlrdFacts(const fs::path& file) {
  const fs::path dump = fs::path(DVX_TEST_DATA_DIR) / "biff8" / "xlrd_dump.py";
  std::string out, extra;
  EXPECT_EQ(RunCommand("/usr/bin/python3 '" + dump.string() + "' '" + file.string() + "'", out), 0) << out;
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c \"import sys, xlrd\n"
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
