// The older engine's sheet sections: the "Workbook" stream of a compound
// file read as its globals (shared strings and drawing group loaded, other
// records kept) and one section per sheet substream by its BOF type
// (worksheet, chart, a sheet kept as read); every section copied, rows and
// columns inserted with copies, deleted, and the sheets' references moved;
// then everything written with each section's planned size checked, and
// read again.
// fuzz-seeds: tests/data/legacyxls
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/drawingrecords

#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsChart.h"
#include "legacyxls/XlsReferences.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsSheet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace {

using namespace legacyxls;

// Sheet globals that every section reads while loading and editing. They report three sheets, all
// named "Sheet", and no defined names. AddName discards what it is given and FilterNameRange
// always answers false. The constructor adds one supporting book built by CreateEmpty(3). Load
// fills the SST and the drawing group.
class Globals : public TSheetGlobals {
 public:
  Globals() { Refs.AddSupBook(TSupBookRecord::CreateEmpty(3)); }
  TSST Sst;
  TReferences Refs;
  TDrawingGroup Group;
  plat::UString GetSheetName(int32_t) const override { return u"Sheet"; }
  int32_t NameCount() const override { return 0; }
  plat::UString NameText(int32_t) const override { return {}; }
  int32_t SheetCount() const override { return 3; }
  TSST& SST() override { return Sst; }
  TReferences& References() override { return Refs; }
  const TReferences& References() const override { return Refs; }
  TDrawingGroup* DrawingGroup() override { return &Group; }
  void AddName(const TXlsNamedRange&, TCellList*) override {}
  bool FilterNameRange(int32_t, TXlsCellRange&) const override { return false; }
};

struct Book {
  Globals G;
  // A null entry marks where the SST or the drawing group stood among the records, so Save can
  // write them back in their original place.
  std::vector<std::unique_ptr<TBaseRecord>> Records;  // null: the SST, then the drawing group
  std::vector<std::unique_ptr<TSheet>> Sheets;
  // The index of the null entry kept for the SST. It stays -1 until the first SST record is read.
  int32_t SstAt = -1;
};

void Load(TOle2File& file, Book& b) {
  file.SelectStream(u"Workbook");
  TRecordHeader header{recid::Eof, 0};
  if (file.NextEof(3)) return;
  file.ReadMem(&header, 4);
  // The loop reads no header of its own, so each pass depends on LoadRecord moving header on to
  // the next record. An all-zero header ends the globals.
  while (!(header.Id == 0 && header.Size == 0)) {
    std::unique_ptr<TBaseRecord> r = LoadRecord(file, header);
    // Only the first SST is loaded into Sst. Any later SST record is kept as an ordinary record.
    if (auto* sst = dynamic_cast<TSSTRecord*>(r.get()); sst && b.SstAt < 0) {
      b.G.Sst.Load(*sst);
      b.SstAt = static_cast<int32_t>(b.Records.size());
      b.Records.push_back(nullptr);
      continue;
    }
    // The group takes the record and loads only once. A second drawing group record falls through
    // and is kept as read.
    if (r->Id == escher::MsoDrawingGroup && !b.G.Group.HasContainer()) {
      b.G.Group.LoadFromStream(file, header, std::move(r));
      b.Records.push_back(nullptr);
      continue;
    }
    // Ignored records are dropped here and are not written again.
    if (dynamic_cast<TIgnoreRecord*>(r.get())) continue;
    // Taken before the move, since r is empty afterwards.
    const bool eof = r->Id == recid::Eof;
    b.Records.push_back(std::move(r));
    if (eof) break;
  }
  // Each BOF that follows the globals starts one sheet substream. At most 64 are read.
  while (header.Id == sheetid::Bof && b.Sheets.size() < 64) {
    std::unique_ptr<TBaseRecord> bof = LoadRecord(file, header);
    // The sheet kind is the word at offset 2, so the body needs four bytes.
    if (bof->Data.size() < 4) return;
    std::unique_ptr<TSheet> s = CreateSheetSection(GetWord(bof->Data, 2), &b.G);
    // If LoadFromStream throws, the slot stays null and the partly read sheet is freed. Edit and
    // Save skip null slots.
    b.Sheets.push_back(nullptr);
    s->LoadFromStream(file, header, std::move(bof), &b.G.Sst);
    b.Sheets.back() = std::move(s);
    if (file.NextEof(3)) return;
  }
}

void Edit(Book& b) {
  const size_t n = b.Sheets.size();
  // n is taken before any copies are appended, so only the first four loaded sheets are edited and
  // the copies are not.
  for (size_t i = 0; i < n && i < 4; ++i) {
    TSheet* s = b.Sheets[i].get();
    if (!s) continue;
    TSheetInfo own;
    // The sheet is both the one edited and the one holding the formulas, so its own references
    // move.
    own.InsSheet = own.FormulaSheet = static_cast<int32_t>(i);
    try {
      // The copy is taken before the edits, so it keeps the sheet as loaded. It is saved as a
      // further section.
      b.Sheets.push_back(TSheet::CopyTo(s));
      s->InsertAndCopyRowsAndCols(1, 2, 4, 2, 0, 1, 3, 1, own, false);
      s->DeleteRowsAndCols(2, 3, 1, 1, own);
      // An exception from any of these edits stops the rest of them for this sheet. The reference
      // pass below still runs.
      s->InsertAndCopyRowsAndCols(0, 0, 0, 70000, 0, 0, 0, 0, own, false);
    } catch (const plat::Exception&) {
    }
    // Every other section, copies included, has its references to sheet i moved, with itself as
    // the formula sheet.
    for (size_t k = 0; k < b.Sheets.size(); ++k) {
      if (k == i || !b.Sheets[k]) continue;
      TSheetInfo other;
      other.InsSheet = static_cast<int32_t>(i);
      other.FormulaSheet = static_cast<int32_t>(k);
      try {
        b.Sheets[k]->ArrangeInsertRowsAndCols(3, 2, 1, 1, other);
      } catch (const plat::Exception&) {
      }
    }
    if (auto* w = dynamic_cast<TWorkSheet*>(s)) w->FixRows();
  }
}

// The input bytes are opened again only to give a compound file to write into. The globals records
// go first, in the order Load kept them.
void Save(const plat::TBytes& bytes, Book& b) {
  plat::TMemoryStream in(bytes);
  TOle2File file(in, true);
  file.SelectStream(u"Workbook");
  plat::TMemoryStream out;
  file.PrepareForWrite(out, u"Workbook", {});
  for (size_t i = 0; i < b.Records.size(); ++i) {
    // Any null slot other than SstAt is the drawing group. Load fills at most one such slot.
    if (b.Records[i])
      b.Records[i]->SaveToStream(file);
    else if (static_cast<int32_t>(i) == b.SstAt)
      b.G.Sst.SaveToStream(file);
    else
      b.G.Group.SaveToStream(file);
  }
  for (auto& s : b.Sheets) {
    if (!s || !s->Loaded()) continue;
    int64_t planned = 0;
    const int64_t before = file.GetPosition();
    try {
      // The size is planned before writing. If the bytes written differ from it, the run aborts.
      planned = s->TotalSize();
      s->SaveToStream(file);
    } catch (const plat::Exception&) {
      return;  // a part that cannot be written (a partly loaded drawing) ends the container unfinished
    }
    if (file.GetPosition() - before != planned) std::abort();
  }
  // After finishing, the written container is rewound and read with Load. Any exception from that
  // read reaches the catch in the entry point.
  file.FinishWrite();
  out.SetPosition(0);
  TOle2File again(out);
  Book reread;
  Load(again, reread);
}

}  // namespace

// Anything that is not an XLS 97 file stops here. A load that throws keeps what it had read, and
// the edits and save still run on that part.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TBytes bytes = fuzz::Bytes(data, size);
  Book book;
  try {
    plat::TMemoryStream stream(bytes);
    TOle2File file(stream, true);
    if (file.NotXls97()) return 0;
    try {
      Load(file, book);
    } catch (const plat::Exception&) {
    }
    Edit(book);
    Save(bytes, book);
  } catch (const plat::Exception&) {
  }
  return 0;
}
