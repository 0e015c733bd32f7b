/*
 * Gives a sheet's drawing and the workbook's drawing group a form that works without the drawing
 * layer, by keeping the records exactly as read and writing them back unchanged. Create hands out
 * the installed factory's object when SetFactory has set one, and the record-keeping class
 * otherwise, so a factory must be installed before sheets load for its class to be used. The kept
 * drawing takes its own records, the OBJ and TXO records between them and each chart substream
 * that follows an OBJ, and stops at the first record of any other id. The base methods that add
 * pictures or shapes raise the internal error unless a drawing layer overrides them.
 */
#include "engine/biff8/SheetDrawings.h"

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/core/BaseRecordList.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

constexpr int32_t kTxoId = 0x01B6;
// Loading a chart substream raises the invalid-file error once the BOF depth passes this bound.
constexpr int32_t kMaxChartNesting = 64;

// Both factories are null until SetFactory runs and are shared by every Create call; setting one
// back to null brings back the kept-records classes.
TDrawingGroup::TFactory groupFactory = nullptr;
TDrawing::TFactory drawingFactory = nullptr;

// Without the drawing layer: the records as read, written back unchanged.
class TKeptDrawingGroup final : public TDrawingGroup {
 public:
  using TDrawingGroup::TDrawingGroup;
  void LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader, TWorkbookGlobals*) override {
    // A second load into the same group raises the invalid-file error instead of adding to it.
    if (!(records_.Count() == 0)) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    records_.Add(std::move(first));
    while (loader.RecordId() == RecordId) records_.Add(loader.ReadRawRecord());
  }
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const override {
    records_.SaveToStream(writer, saveData, 0);
  }
  int64_t TotalSize() const override { return records_.TotalSize(); }
  bool IsEmpty() const override { return (records_.Count() == 0); }

 private:
  TMiscRecordList records_;
};

class TKeptDrawing final : public TDrawing {
 public:
  using TDrawing::TDrawing;
  void LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader, TWorkbookGlobals*,
                      bool) override {
    if (!(records_.Count() == 0)) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    records_.Add(std::move(first));
    // Any id other than the drawing's own, OBJ or TXO ends the drawing, and that record is left in
    // the loader for the caller.
    for (;;) {
      const int32_t id = loader.RecordId();
      if (id == RecordId) {
        records_.Add(loader.ReadRawRecord());
        continue;
      }
      if (id != kObjId && id != kTxoId) return;
      records_.Add(loader.LoadObjOrTxo());
      // Only an OBJ that is directly followed by a BOF carries a chart; a TXO, or an OBJ without
      // one, goes on with the loop.
      if (id != kObjId || loader.RecordId() != TBOFRecord::kId) continue;
      // The chart of the object: BOF .. EOF, nested substreams counted.
      int32_t depth = 0;
      // The depth counts nested BOF..EOF pairs, and the loop ends when it falls back to 0 at the
      // EOF that matches the chart's BOF.
      do {
        if (depth > kMaxChartNesting) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
        loader.LoadRawRecord(records_, depth);
      } while (depth > 0);
    }
  }
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const override {
    records_.SaveToStream(writer, saveData, 0);
  }
  int64_t TotalSize() const override { return records_.TotalSize(); }
  bool IsEmpty() const override { return (records_.Count() == 0); }
  // Counts only the kept OBJ records and skips null entries.
  int32_t ObjectCount() const override {
    int32_t n = 0;
    for (int32_t i = 0; i < records_.Count(); ++i)
      if (records_[i] != nullptr && records_[i]->GetId() == kObjId) ++n;
    return n;
  }
  // Kept records are not walked for their pictures.
  int32_t ImageCount() const override { return 0; }
  // The list is cleared first, so a source of another drawing class leaves this drawing empty;
  // records are cloned with the copy context.
  void CopyFrom(const TDrawing& source, TSheetInfo* sheetInfo) override {
    records_.Clear();
    const auto* kept = dynamic_cast<const TKeptDrawing*>(&source);
    if (kept == nullptr) return;
    for (int32_t i = 0; i < kept->records_.Count(); ++i)
      if (kept->records_[i] != nullptr) records_.Add(kept->records_[i]->Clone(sheetInfo));
  }

 private:
  TMiscRecordList records_;
};

}  // namespace

void TDrawingGroup::SetFactory(TFactory factory) { groupFactory = factory; }

std::unique_ptr<TDrawingGroup> TDrawingGroup::Create(int32_t recordId, int32_t prefixSize) {
  if (groupFactory != nullptr) return groupFactory(recordId, prefixSize);
  return std::make_unique<TKeptDrawingGroup>(recordId, prefixSize);
}

void TDrawing::SetFactory(TFactory factory) { drawingFactory = factory; }

int32_t TDrawing::AddImage(IWorkbookApi*, const TSheet*, int32_t, const std::vector<uint8_t>&, int32_t,
                           const TImageProperties&) {
  DzvRaiseXlsError(XlsMsg::InternalError);
}

void TDrawing::SetHeaderFooterImage(int32_t, int32_t, const THeaderOrFooterImageProperties&,
                                    const std::vector<uint8_t>&, int32_t) {
  DzvRaiseXlsError(XlsMsg::InternalError);
}

std::unique_ptr<TDrawing> TDrawing::Create(TDrawingGroup* group, int32_t recordId, int32_t prefixSize) {
  if (drawingFactory != nullptr) return drawingFactory(group, recordId, prefixSize);
  return std::make_unique<TKeptDrawing>(group, recordId, prefixSize);
}

int32_t TDrawing::AddShapeObject(IWorkbookApi* /*workbook*/, const TSheet& /*sheet*/, int32_t /*sheetIndex*/,
                                 const TShapeProperties* /*shape*/) {
  DzvRaiseXlsError(XlsMsg::InternalError);
}

}  // namespace dzv
