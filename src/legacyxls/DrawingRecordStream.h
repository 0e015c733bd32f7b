#pragma once
// A "Workbook" stream's records in order with each drawing run (the drawing
// group's MSODRAWINGGROUP records, a sheet's MSODRAWING records with the OBJ
// and TXO records of its shapes) loaded as one tree, and written back the
// same way: how drawings are read and written until the workbook's sheets
// take them over, and what the drawing tests, fuzz target and bench use.

#include <memory>
#include <vector>

#include "legacyxls/EscherRecords.h"

namespace legacyxls {

class TDrawingRecordStream {
 public:
  TDrawingRecordStream();
  // Sheet drawings are freed before the drawing group.
  ~TDrawingRecordStream();
  TDrawingRecordStream(const TDrawingRecordStream&) = delete;
  TDrawingRecordStream& operator=(const TDrawingRecordStream&) = delete;

  struct TItem {
    std::unique_ptr<TBaseRecord> Record;  // null where a tree stands
    std::unique_ptr<TEscherTree> Tree;
  };
  TEscherDwgGroupCache GroupCache;
  std::vector<TItem> Items;
  TEscherTree* Group = nullptr;
  std::vector<TEscherTree*> Sheets;

  // From the file's current stream until an EOF record with fewer than 4
  // bytes after it (or the stream's zero padding). On a failure what was
  // read stays, a partly loaded tree included.
  void LoadFromStream(TOle2File& DataStream);
  void SaveToStream(TOle2File& DataStream) const;
};

}  // namespace legacyxls
