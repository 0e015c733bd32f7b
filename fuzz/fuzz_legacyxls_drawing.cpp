// The older engine's drawing records and hyperlinks: the "Workbook" stream of
// a compound file read record by record, the drawing group and every sheet
// drawing loaded as trees (MSODRAWINGGROUP, MSODRAWING, CONTINUE, OBJ and
// TXO records), hyperlink streams read, rewritten and read again; then the
// store's pictures taken out, shapes copied with their rules, rows inserted
// and deleted under the anchors, a shape freed, and everything written with
// the planned sizes checked and loaded again.
// fuzz-seeds: tests/data/drawingrecords
// fuzz-seeds: tests/data/legacyxls

#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "legacyxls/EscherAnchor.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/EscherRecords.h"
#include "legacyxls/EscherRules.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsHyperlinks.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace {

using namespace legacyxls;

class Sizes : public IAnchorSheet {
 public:
  int32_t GetColWidth(int32_t aCol, bool) override { return 40 + aCol % 7; }
  int32_t GetRowHeight(int32_t aRow, bool) override { return 15 + aRow % 3; }
};

struct Book {
  TEscherDwgGroupCache Group;
  std::vector<std::unique_ptr<TBaseRecord>> Records;  // null where a tree stands
  std::vector<std::unique_ptr<TEscherTree>> Trees;
  ~Book() {
    for (size_t i = Trees.size(); i-- > 0;) Trees[i].reset();
  }
};

// Records and trees until the stream's EOF; what loaded before an error stays.
void Load(TOle2File& file, Book& book) {
  TRecordHeader header{recid::Eof, 0};
  if (!file.NextEof(3)) file.ReadMem(&header, 4);
  while (!(header.Id == 0 && header.Size == 0)) {
    const uint16_t id = header.Id;
    std::unique_ptr<TBaseRecord> r = LoadRecord(file, header);
    if (id == escher::MsoDrawingGroup || id == escher::MsoDrawing) {
      auto tree = std::make_unique<TEscherTree>(&book.Group, id == escher::MsoDrawing);
      try {
        tree->LoadFromStream(file, header, std::move(r));
      } catch (const plat::Exception&) {
        return;  // the partial tree is freed with the book
      }
      book.Records.push_back(nullptr);
      book.Trees.push_back(std::move(tree));
      continue;
    }
    const bool eof = r->Id == recid::Eof;
    book.Records.push_back(std::move(r));
    if (eof && file.NextEof(3)) return;
  }
}

void Links(Book& book) {
  for (auto& r : book.Records) {
    auto* l = dynamic_cast<THLinkRecord*>(r.get());
    if (!l) continue;
    try {
      const THyperLink h = l->GetProperties();
      std::unique_ptr<TBaseRecord> copy = l->DoCopyTo();
      auto* c = static_cast<THLinkRecord*>(copy.get());
      c->SetProperties(h);
      const THyperLink back = c->GetProperties();
      if (back.Hint != h.Hint || back.TextMark != h.TextMark || back.Description != h.Description) std::abort();
    } catch (const plat::Exception&) {
    }
  }
}

void Pictures(Book& book) {
  TEscherBStoreRecord* store = book.Group.BStore;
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
            store->ShareOrInsert(ConvertGraphicToBSE(out.Bytes(), TXlsImgTypes::xli_Png, &book.Group, nullptr));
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
  if (!c.Anchor || !tree.Root()) return;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TBytes bytes = fuzz::Bytes(data, size);
  try {
    plat::TMemoryStream stream(bytes);
    TOle2File file(stream, true);
    if (file.NotXls97()) return 0;
    file.SelectStream(u"Workbook");
    Book book;
    try {
      Load(file, book);
    } catch (const plat::Exception&) {
    }
    Links(book);
    Pictures(book);
    for (auto& t : book.Trees)
      if (t->Cache().Anchor) Edit(*t);

    // Written with the planned sizes checked, then read again.
    plat::TMemoryStream out;
    file.PrepareForWrite(out, u"Workbook", {});
    size_t tree = 0;
    for (const auto& r : book.Records) {
      if (r) {
        r->SaveToStream(file);
        continue;
      }
      TEscherTree& t = *book.Trees[tree++];
      const int64_t before = file.GetPosition();
      int64_t planned = 0;
      try {
        planned = t.TotalSize();
        t.SaveToStream(file);
      } catch (const plat::Exception&) {
        return 0;  // an edit left a record the writer refuses; the container is unfinished
      }
      if (file.GetPosition() - before != planned) std::abort();
    }
    file.FinishWrite();
    out.SetPosition(0);
    TOle2File again(out);
    again.SelectStream(u"Workbook");
    Book reread;
    Load(again, reread);
  } catch (const plat::Exception&) {
  }
  return 0;
}
