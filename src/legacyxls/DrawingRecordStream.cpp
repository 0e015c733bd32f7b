/*
 * Reads a workbook stream's records, in order, into Items. Each drawing record starts a
 * TEscherTree that takes in its run, and every other record is kept as it is. Group and Sheets
 * point into trees that Items owns. SaveToStream writes Items back in the same order, so the
 * records come out in the order they were read.
 */
#include "legacyxls/DrawingRecordStream.h"

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls {

TDrawingRecordStream::TDrawingRecordStream() = default;

TDrawingRecordStream::~TDrawingRecordStream() {
  // Items are reset from the last one down to the first, so each item is freed before any item in
  // front of it.
  for (size_t i = Items.size(); i-- > 0;) Items[i] = {};
}

void TDrawingRecordStream::LoadFromStream(TOle2File& DataStream) {
  TRecordHeader header{recid::Eof, 0};
  // The first header is read only when NextEof(3) reports more data. Otherwise the header keeps
  // its initial values.
  if (!DataStream.NextEof(3)) DataStream.ReadMem(&header, 4);
  // A header whose id and size are both zero is the stream's zero padding, and it ends the load.
  while (!(header.Id == 0 && header.Size == 0)) {
    const uint16_t id = header.Id;
    std::unique_ptr<TBaseRecord> r = LoadRecord(DataStream, header);
    if (id == escher::MsoDrawingGroup || id == escher::MsoDrawing) {
      const bool sheet = id == escher::MsoDrawing;
      // Every tree shares GroupCache. The flag tells a sheet's drawing apart from the drawing
      // group.
      Items.push_back({nullptr, std::make_unique<TEscherTree>(&GroupCache, sheet)});
      TEscherTree* tree = Items.back().Tree.get();
      (sheet ? Sheets.emplace_back() : Group) = tree;
      // The record already read is handed to the tree together with its header. The continue skips
      // the EOF test below, and the loop's next test uses header with no read here.
      tree->LoadFromStream(DataStream, header, std::move(r));
      continue;
    }
    const bool eof = r->Id == recid::Eof;
    Items.push_back({std::move(r), nullptr});
    if (eof && DataStream.NextEof(3)) return;
  }
}

void TDrawingRecordStream::SaveToStream(TOle2File& DataStream) const {
  for (const auto& item : Items) {
    // An item normally holds either a tree or a record. If both are set, the tree is written
    // first.
    if (item.Tree) item.Tree->SaveToStream(DataStream);
    if (item.Record) item.Record->SaveToStream(DataStream);
  }
}

}  // namespace legacyxls
