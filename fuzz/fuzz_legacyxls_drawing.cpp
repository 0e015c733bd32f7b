// The older engine's drawing records and hyperlinks: the "Workbook" stream of
// a compound file read record by record, the drawing group and every sheet
// drawing loaded as trees (MSODRAWINGGROUP, MSODRAWING, CONTINUE, OBJ and
// TXO records), hyperlink streams read, rewritten and read again; then the
// store's pictures taken out, shapes copied with their rules, rows inserted
// and deleted under the anchors, a shape freed, and everything written with
// the planned sizes checked and loaded again. An input that is no compound
// file is read as a bare OBJ body and as a TXO with its CONTINUE records
// (pieces of a 2-byte length and that many bytes): texts read, set, copied.
// The stream is read a second time sheet by sheet into a drawing group, each
// sheet's drawing and its NOTE records: the notes linked to their boxes by
// object id, their texts read and set, rows and columns copied and deleted
// under them, and notes and drawing written with their sizes checked.
// fuzz-seeds: tests/data/drawingrecords
// fuzz-seeds: tests/data/drawingrecords/obj_seeds
// fuzz-seeds: tests/data/drawingrecords/txo_seeds
// fuzz-seeds: tests/data/legacyxls

#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzLegacyRecords.h"
#include "legacyxls/DrawingRecordStream.h"
#include "legacyxls/EscherAnchor.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/EscherClientData.h"
#include "legacyxls/EscherRecords.h"
#include "legacyxls/EscherRules.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsDrawing.h"
#include "legacyxls/XlsNotes.h"
#include "legacyxls/XlsHyperlinks.h"
#include "legacyxls/XlsOtherRecords.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace {

using namespace legacyxls;

class Sizes : public IAnchorSheet {
 public:
  int32_t GetColWidth(int32_t aCol, bool) override { return 40 + aCol % 7; }
  int32_t GetRowHeight(int32_t aRow, bool) override { return 15 + aRow % 3; }
};

void Links(TDrawingRecordStream& book) {
  for (auto& item : book.Items)
    if (auto* l = dynamic_cast<THLinkRecord*>(item.Record.get())) fuzzlegacy::RoundTripLink(*l);
}

void Pictures(TDrawingRecordStream& book) {
  TEscherBStoreRecord* store = book.GroupCache.BStore;
  if (!store) return;
  for (int32_t i = 1; i <= store->EntryCount(); ++i) {
    try {
      plat::TMemoryStream out;
      TXlsImgTypes type;
      store->Entry(i)->SaveGraphicToStream(out, type);
      if (i == 1 && type != TXlsImgTypes::xli_Emf && type != TXlsImgTypes::xli_Wmf &&
          type != TXlsImgTypes::xli_Unknown) {
        store->SortEntries();
        TEscherBSERecord* e =
            store->ShareOrInsert(ConvertGraphicToBSE(out.Bytes(), TXlsImgTypes::xli_Png, &book.GroupCache, nullptr));
        e->AddRef();
        TEscherBSERecord::Release(e);
      }
    } catch (const plat::Exception&) {
    }
  }
}

// Shapes copied, rows moved, the first shape freed.
void Edit(TEscherTree& tree) {
  TEscherDwgCache& c = tree.Cache();
  if (!c.Anchor || !tree.Root() || !tree.Root()->Loaded()) return;
  Sizes sheet;
  TSheetInfo info;
  try {
    for (int32_t i = 0; i < c.Anchor->Count(); ++i) c.Anchor->Items(i)->SaveObjectCoords(&sheet);
    tree.Root()->ClearCopiedTo();
    const int32_t n = c.Anchor->Count();
    for (int32_t i = 0; i < n && i < 50; ++i) {
      TEscherClientAnchorRecord* a = c.Anchor->Items(i);
      if (a->AllowCopy(0, 65535, 0, 255)) a->CopyDwg(3, 1, &sheet);
    }
    if (c.Solver) c.Solver->ArrangeCopyRowsAndCols(&sheet);
    c.Anchor->ArrangeInsertRowsAndCols(2, 3, 1, 1, info, false, &sheet);
    c.Anchor->ArrangeInsertRowsAndCols(3, -2, 0, 0, info, false, &sheet);
    if (c.Patriarch && c.Patriarch->FContainedRecords.Count() > 1) c.Patriarch->FContainedRecords.Delete(1);
  } catch (const plat::Exception&) {
  }
}

// A record with the rest of the bytes as its CONTINUE records of at most
// 8224 bytes.
template <class T>
std::unique_ptr<TBaseRecord> Chained(uint16_t aId, const std::vector<plat::TBytes>& bodies) {
  std::unique_ptr<TBaseRecord> first = std::make_unique<T>(aId, bodies.empty() ? plat::TBytes() : bodies[0]);
  TBaseRecord* tail = first.get();
  for (size_t i = 1; i < bodies.size(); ++i) {
    auto c = std::make_unique<TContinueRecord>(uint16_t{0x003C}, bodies[i]);
    TBaseRecord* next = c.get();
    tail->AddContinue(std::move(c));
    tail = next;
  }
  return first;
}

void ClientRecords(TOle2File& file, const plat::TBytes& bytes) {
  TRecordHeader next{0x000A, 0};
  std::vector<plat::TBytes> pieces;
  for (size_t at = 0; at < bytes.size(); at += 8224)
    pieces.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 8224)));
  try {
    TMsObj obj;
    obj.LoadFromStream(file, next, Chained<TObjRecord>(0x005D, pieces));
    uint16_t maxId = obj.GetId();
    (void)obj.IsAutoFilter();
    if (auto copy = obj.CopyTo()) copy->ArrangeId(maxId);
    (void)obj.TotalSize();
  } catch (const plat::Exception&) {
  }
  std::vector<plat::TBytes> txo;
  for (size_t at = 0; at + 2 <= bytes.size();) {
    const size_t n = std::min<size_t>(bytes[at] | (bytes[at + 1] << 8), bytes.size() - at - 2);
    txo.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
    at += 2 + n;
  }
  try {
    TTXO t;
    t.LoadFromStream(file, next, Chained<TTXORecord>(0x01B6, txo));
    const plat::UString text = t.Value();
    auto copy = t.CopyTo();
    t.SetValue(text);
    if (t.Value() != text) std::abort();
    (void)t.TotalSize();
  } catch (const plat::Exception&) {
  }
}

// One sheet's notes and drawing edited and written.
void EditNotes(TNoteList& notes, TDrawing& dwg, const plat::TBytes& bytes) {
  Sizes sheet;
  TSheetInfo info;
  notes.FixDwgIds(&dwg);
  try {
    notes.ForEach([](TNoteRecord& n) { n.SetText(n.Text()); });
    notes.InsertAndCopyRows(0, 1, 3, 2, info);
    notes.InsertAndCopyCols(1, 1, 0, 1, info);
    dwg.DeleteRows(2, 2, info, &sheet);
    notes.DeleteRows(2, 2, info);
    dwg.DeleteCols(0, 1, info, &sheet);
    notes.DeleteCols(0, 1, info);
  } catch (const plat::Exception&) {
  }
  try {
    plat::TMemoryStream in(bytes);
    TOle2File file(in, true);
    file.SelectStream(u"Workbook");
    plat::TMemoryStream out;
    file.PrepareForWrite(out, u"Workbook", {});
    const int64_t planned = notes.TotalSize() + dwg.TotalSize();
    notes.SaveToStream(file);
    dwg.SaveToStream(file);
    if (file.GetPosition() != planned) std::abort();
  } catch (const plat::Exception&) {
  }
}

// The stream again, sheet by sheet, as a worksheet keeps its drawing and
// comments.
void Sheets(TOle2File& file, const plat::TBytes& bytes) {
  file.SelectStream(u"Workbook");
  TDrawingGroup group;
  auto dwg = std::make_unique<TDrawing>(&group);
  TNoteList notes;
  TRecordHeader header{recid::Eof, 0};
  if (!file.NextEof(3)) file.ReadMem(&header, 4);
  while (!(header.Id == 0 && header.Size == 0)) {
    std::unique_ptr<TBaseRecord> r = LoadRecord(file, header);
    if (r->Id == escher::MsoDrawingGroup) {
      if (!group.HasContainer()) group.LoadFromStream(file, header, std::move(r));
    } else if (r->Id == escher::MsoDrawing) {
      dwg->LoadFromStream(file, header, std::move(r));
    } else if (auto* n = dynamic_cast<TNoteRecord*>(r.get())) {
      r.release();
      notes.Add(std::unique_ptr<TNoteRecord>(n));
    } else if (r->Id == recid::Eof) {
      EditNotes(notes, *dwg, bytes);
      notes.Clear();
      dwg = std::make_unique<TDrawing>(&group);
      if (file.NextEof(3)) return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TBytes bytes = fuzz::Bytes(data, size);
  try {
    plat::TMemoryStream stream(bytes);
    TOle2File file(stream, true);
    if (file.NotXls97()) {
      ClientRecords(file, bytes);
      return 0;
    }
    file.SelectStream(u"Workbook");
    TDrawingRecordStream book;
    try {
      book.LoadFromStream(file);
    } catch (const plat::Exception&) {
    }
    Links(book);
    Pictures(book);
    for (TEscherTree* t : book.Sheets) Edit(*t);

    // Written with the planned sizes checked, then read again.
    plat::TMemoryStream out;
    file.PrepareForWrite(out, u"Workbook", {});
    for (const auto& item : book.Items) {
      if (item.Record) {
        item.Record->SaveToStream(file);
        continue;
      }
      const int64_t before = file.GetPosition();
      int64_t planned = 0;
      try {
        planned = item.Tree->TotalSize();
        item.Tree->SaveToStream(file);
      } catch (const plat::Exception&) {
        return 0;  // a partly loaded tree is not written; the container stays unfinished
      }
      if (file.GetPosition() - before != planned) std::abort();
    }
    file.FinishWrite();
    out.SetPosition(0);
    TOle2File again(out);
    again.SelectStream(u"Workbook");
    TDrawingRecordStream reread;
    reread.LoadFromStream(again);
  } catch (const plat::Exception&) {
  }
  try {
    plat::TMemoryStream stream(bytes);
    TOle2File file(stream, true);
    Sheets(file, bytes);
  } catch (const plat::Exception&) {
  }
  return 0;
}
