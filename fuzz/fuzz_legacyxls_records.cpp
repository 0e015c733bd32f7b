// The older engine's record reader: the "Workbook" stream of a compound file
// loaded record by record to its end (CONTINUE chains, look-ahead rules, the
// made-up EOF), every known record class asked for its fields (a hyperlink's
// stream read, written anew and read again; break records merged and moved),
// the records written into a rewritten container with the sizes they
// announced checked, and the written stream loaded again.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/legacyxls

#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzLegacyRecords.h"
#include "legacyxls/ExcelString.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsBoundSheets.h"
#include "legacyxls/XlsFormulaRecords.h"
#include "legacyxls/XlsHyperlinks.h"
#include "legacyxls/XlsNameRecords.h"
#include "legacyxls/XlsOtherRecords.h"
#include "legacyxls/XlsPageBreaks.h"
#include "legacyxls/XlsPalette.h"
#include "legacyxls/XlsRangeLists.h"
#include "platform/rtl/Exception.h"

namespace {

using namespace legacyxls;

using fuzzlegacy::LoadRecords;
using fuzzlegacy::RecordVector;

// Each record is tested against every class in turn rather than in an else-if chain, so a record
// that matches several casts is exercised by each. A plat::Exception stops the questions for that
// record only. Copies of bound sheet records accumulate in sheets across calls.
void AskFields(TBaseRecord* r, TBoundSheetList& sheets) {
  try {
    if (auto* b = dynamic_cast<TBoundSheetRecord*>(r)) {
      b->SheetName();
      // The list gets a copy because the records vector keeps ownership of the original, which is
      // saved unchanged later.
      sheets.Add(std::unique_ptr<TBoundSheetRecord>(static_cast<TBoundSheetRecord*>(b->DoCopyTo().release())));
      // The file's name goes through MakeValidSheetName first, so odd names from the input still
      // reach the shared name list.
      sheets.SheetNames().AddUniqueName(TSheetNameList::MakeValidSheetName(b->SheetName()));
    }
    if (auto* p = dynamic_cast<TPaletteRecord*>(r))
      for (int32_t i = 0; i < p->Count(); ++i) p->GetColor(i);
    if (auto* f = dynamic_cast<TFormulaRecord*>(r)) {
      // A formula: its result, its shared-formula key, a copy moved by an
      // insertion and a copy offset, and its own tokens as a shared block's.
      f->GetValue();
      uint32_t key;
      f->IsExp(key);
      // Every change below is made on the copy, so the original keeps its loaded tokens and the
      // size it announces when it is written.
      std::unique_ptr<TBaseRecord> c = f->DoCopyTo();
      auto* copy = static_cast<TFormulaRecord*>(c.get());
      TSheetInfo info;
      try {
        copy->ArrangeInsertRowsAndCols(1, 2, 1, 1, info);
        copy->ArrangeCopyRowsAndCols(3, 1);
      } catch (const plat::Exception&) {
      }
      copy->SetFormulaValue(plat::UString(u"x"));
      copy->TotalSize();
      // This builds a shared-formula body: ten zero bytes with the token length as a word at
      // offset 8, then the copy's bytes from offset 22 on. For example, 11 tokens put 0x0B,0x00 at
      // bytes 8 and 9.
      plat::TBytes shr(10, 0);
      SetWord(shr, 8, copy->TokenLength());
      shr.insert(shr.end(), copy->Data.begin() + 22, copy->Data.end());
      try {
        copy->MixShared(shr);
      } catch (const plat::Exception&) {
      }
    }
    if (auto* n = dynamic_cast<TNameRecord*>(r)) {
      n->Name();
      n->RefersToSheet([](uint16_t) { return 0; });
      std::unique_ptr<TBaseRecord> c = n->DoCopyTo();
      auto* copy = static_cast<TNameRecord*>(c.get());
      // The range becomes two rows from its first row and one column at its last. For example,
      // R1=4 and C2=7 give R2=5 and C1=7.
      copy->SetR2(copy->GetR1() + 1);
      copy->SetC1(copy->GetC2());
      copy->ArrangeInsertSheets(0, 1);
      TSheetInfo info;
      info.GetSheet = [](uint16_t) { return 0; };
      try {
        copy->ArrangeInsertRowsAndCols(2, -1, 1, 1, info);
      } catch (const plat::Exception&) {
      }
    }
    if (r->Id == TMergedCells::kId || r->Id == TCondFmt::kId) {
      // Range lists: read (a format's after its 12 bytes), moved, copied,
      // cut, and written with their announced size.
      std::unique_ptr<TRangeEntry> e;
      if (r->Id == TMergedCells::kId) e = std::make_unique<TMergedCells>();
      else e = std::make_unique<TCondFmt>();
      try {
        e->RangeValuesList->Load(*r, r->Id == TMergedCells::kId ? 0 : 12);
      } catch (const plat::Exception&) {
      }
      TSheetInfo info;
      try {
        e->InsertAndCopyRowsOrCols(1, 3, 7, 2, info, false);
        e->InsertAndCopyRowsOrCols(4, 5, 1, 1, info, true);
      } catch (const plat::Exception&) {
      }
      // The deletion runs outside the inner try, so if it raises, the rest of this record's
      // questions are skipped.
      e->DeleteRowsOrCols(2, 4, info, false);
      e->ArrangeInsertRowsAndCols(0, 3, 1, -2, info);
      // The size must stay non-negative even after deletions have cut away every range.
      if (e->TotalSize() < 0) std::abort();
    }
    if (auto* cf = dynamic_cast<TCFRecord*>(r)) {
      TSheetInfo info;
      try {
        cf->ArrangeInsertRowsAndCols(1, 2, 0, -1, info);
      } catch (const plat::Exception&) {
      }
    }
    if (auto* s = dynamic_cast<TSCLRecord*>(r)) s->Zoom();
    if (auto* s = dynamic_cast<TSetupRecord*>(r)) s->Value();
    if (auto* h = dynamic_cast<TPageHeaderFooterRecord*>(r)) h->Text();
    if (auto* c = dynamic_cast<TCodeNameRecord*>(r)) c->SheetName();
    if (auto* d = dynamic_cast<TDimensionsRecord*>(r)) d->Dim();
    if (auto* p = dynamic_cast<TPlsRecord*>(r)) p->PrinterData();
    if (auto* w = dynamic_cast<TWindow1Record*>(r)) w->ActiveSheet();
    if (auto* w = dynamic_cast<TWindow2Record*>(r)) w->SheetZoom();
    if (auto* p = dynamic_cast<TPaneRecord*>(r)) p->EnsureSelectedVisible();
    // The row level is written back with its own value, which exercises the setter on the file's
    // own data.
    if (auto* g = dynamic_cast<TGutsRecord*>(r)) g->SetRowLevel(g->RowLevel());
    if (auto* m = dynamic_cast<TMarginRecord*>(r)) m->Value();
    if (auto* l = dynamic_cast<THLinkRecord*>(r)) fuzzlegacy::RoundTripLink(*l);
    // The break list owns a copy, so deleting rows 1 to 3 and inserting 2 rows leaves the saved
    // record untouched.
    if (auto* b = dynamic_cast<THPageBreakRecord*>(r)) {
      THPageBreakList breaks;
      breaks.AddRecord(std::unique_ptr<THPageBreakRecord>(static_cast<THPageBreakRecord*>(b->DoCopyTo().release())));
      breaks.DeleteRows(1, 3);
      breaks.InsertRows(2, 2);
    }
    if (auto* b = dynamic_cast<TVPageBreakRecord*>(r)) {
      TVPageBreakList breaks;
      breaks.AddRecord(std::unique_ptr<TVPageBreakRecord>(static_cast<TVPageBreakRecord*>(b->DoCopyTo().release())));
      breaks.DeleteCols(1, 3);
      breaks.InsertCols(2, 2);
    }
    if (r->Id == recid::String || r->Id == 0x00FC) {
      const TBaseRecord* at = r;
      // For id 0x00FC the string is read from byte 8 of the record; for a STRING record it is read
      // from byte 0.
      int64_t pos = r->Id == 0x00FC ? 8 : 0;
      TExcelString s(2, at, pos);
      s.Value();
    }
  } catch (const plat::Exception&) {
  }
}

}  // namespace

// The function reads the records, asks each one its fields, writes them all into a rewritten
// container, and loads that container again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TBytes bytes = fuzz::Bytes(data, size);
  RecordVector records;
  try {
    plat::TMemoryStream stream(bytes);
    TOle2File file(stream, true);
    if (file.NotXls97()) return 0;
    file.SelectStream(u"Workbook");
    // A load that fails partway keeps the records already read, and those are still asked and
    // written.
    try {
      LoadRecords(file, records);
    } catch (const plat::Exception&) {
    }
    TBoundSheetList sheets;
    for (auto& r : records) AskFields(r.get(), sheets);

    plat::TMemoryStream out;
    file.PrepareForWrite(out, u"Workbook", {});
    // The running total of TotalSize must equal the written stream's position. For example,
    // records of 14 and 8 bytes must leave the position at 22.
    int64_t announced = 0;
    for (const auto& r : records) {
      announced += r->TotalSize();
      r->SaveToStream(file);
    }
    if (file.GetPosition() != announced) std::abort();
    file.FinishWrite();
    // The output is rewound before it is opened as a container again.
    out.SetPosition(0);
    TOle2File again(out);
    again.SelectStream(u"Workbook");
    RecordVector reread;
    // A failure in this second load is caught by the outer handler.
    LoadRecords(again, reread);
  } catch (const plat::Exception&) {
  }
  return 0;
}
