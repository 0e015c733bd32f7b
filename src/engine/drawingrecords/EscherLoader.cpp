/*
 * Turns the bytes of a drawing's BIFF records into a tree of Escher records and writes that tree
 * back out. CreateEscherRecord picks a record class from each parsed header. LoadEscher walks
 * containers recursively: it reads a new header only once the last child is complete, and it hands
 * atoms to LoadData, which copies as much data as the current record chain still holds. When the
 * bytes run out, both functions return early, and they resume on the next call because the
 * unfinished child stays last in its container. TEscherDrawingStream drives this over the first
 * record and any later records of the same type, frees a partial tree if anything throws, and
 * saves through a split pass and a break list.
 */
#include "engine/drawingrecords/EscherLoader.h"

#include <algorithm>

#include "engine/core/CoreRecordLoader.h"
#include "engine/core/DataStream.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/RuleRecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/XlsxShapeRecord.h"

namespace dzv {

std::unique_ptr<TxBaseRecord> TRecordQueueReader::ReadRawRecord() {
  // An empty queue gives null, which TEscherDrawingStream::Load reports as a reading error.
  if (Records.empty()) return nullptr;
  std::unique_ptr<TxBaseRecord> r = std::move(Records.front());
  Records.pop_front();
  return r;
}

std::unique_ptr<TEscherRecord> CreateEscherRecord(const TEscherRecordHeader& h, TEscherDwgGroupCache* groupCache,
                                                  TEscherDwgCache* dwgCache, TEscherContainerRecord* parent,
                                                  const TEscherLoadContext& context) {
  if (h.IsContainer()) {
    switch (h.Id) {
      case kEscherBStoreId: return std::make_unique<TEscherBStoreRecord>(h, groupCache, dwgCache, parent);
      case kEscherSpgrContainerId:
        return std::make_unique<TEscherSpgrContainerRecord>(h, groupCache, dwgCache, parent);
      case kEscherSpContainerId: return std::make_unique<TEscherSpContainerRecord>(h, groupCache, dwgCache, parent);
      case kEscherSolverContainerId:
        return std::make_unique<TEscherSolverContainerRecord>(h, groupCache, dwgCache, parent);
      // Unknown container ids get the generic container, so their children still load.
      default: return std::make_unique<TEscherContainerRecord>(h, groupCache, dwgCache, parent);
    }
  }
  switch (h.Id) {
    case kEscherClientAnchorId: {
      // Header and footer drawings get the header anchor class; all other drawings get an image
      // anchor that takes Absolute from the context.
      if (context.HeaderDrawing) return std::make_unique<TEscherHeaderAnchorRecord>(h, groupCache, dwgCache, parent);
      auto anchor = std::make_unique<TEscherImageAnchorRecord>(h, groupCache, dwgCache, parent);
      anchor->Absolute = context.Absolute;
      return anchor;
    }
    case kEscherClientDataId: return std::make_unique<TEscherClientDataRecord>(h, groupCache, dwgCache, parent);
    case kEscherClientTextboxId:
      return std::make_unique<TEscherClientTextBoxRecord>(h, groupCache, dwgCache, parent);
    case kEscherConnectorRuleId:
      return std::make_unique<TEscherConnectorRuleRecord>(h, groupCache, dwgCache, parent);
    case kEscherAlignRuleId: return std::make_unique<TEscherAlignRuleRecord>(h, groupCache, dwgCache, parent);
    case kEscherArcRuleId: return std::make_unique<TEscherArcRuleRecord>(h, groupCache, dwgCache, parent);
    case kEscherCalloutRuleId: return std::make_unique<TEscherCallOutRuleRecord>(h, groupCache, dwgCache, parent);
    case kEscherDggId: return std::make_unique<TEscherDggRecord>(h, groupCache, dwgCache, parent);
    case kEscherBSEId: return std::make_unique<TEscherBSERecord>(h, groupCache, dwgCache, parent);
    case kEscherDgId: return std::make_unique<TEscherDgRecord>(h, groupCache, dwgCache, parent);
    case kEscherSpgrId: return std::make_unique<TEscherSpgrRecord>(h, groupCache, dwgCache, parent);
    case kEscherSpId: return std::make_unique<TEscherSpRecord>(h, groupCache, dwgCache, parent);
    case kEscherChildAnchorId: return std::make_unique<TEscherChildAnchorRecord>(h, groupCache, dwgCache, parent);
    case kEscherSplitMenuId: return std::make_unique<TEscherSplitMenuRecord>(h, groupCache, dwgCache, parent);
    case kEscherOPTId: return std::make_unique<TEscherOPTRecord>(h, groupCache, dwgCache, parent);
    case kEscherTertiaryOPTId: {
      auto record = std::make_unique<TEscherXlsxShapeRecord>(h, groupCache, dwgCache, parent);
      // Linked to the property table just before it, which takes its values.
      if (parent != nullptr && parent->ContainedRecords.Count() > 0)
        record->LinkedOPT = dynamic_cast<TEscherOPTRecord*>(parent->LastRecord());
      return record;
    }
    default: return std::make_unique<TEscherDataRecord>(h, groupCache, dwgCache, parent);
  }
}

void LoadData(const TEscherLoadContext&, TEscherRecord& atom, TxBaseRecord*& record, int32_t& pos) {
  // A zero-size atom reads nothing.
  if (atom.TotalDataSize == 0) return;
  const int64_t left = BytesLeftInChain(record, pos);
  if (left < 1) {
    // The data goes on in the next drawing record, which the caller fetches.
    if (!record->Continue && pos == record->DataSize()) return;
    DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  }
  // For example, with a total of 100, 60 loaded and 30 left in the chain, the chunk is 30 and this
  // call ends at 90; the next call reads the last 10.
  const int64_t chunk = std::min(left, atom.TotalDataSize - atom.LoadedDataSize);
  if (chunk < 0 || atom.LoadedDataSize + chunk > atom.TotalDataSize) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  // The array grows by what has arrived, never by what the header claims.
  plat::TBytes* data = atom.GetData();
  plat::TBytes scratch;
  uint8_t* into;
  // Atoms that keep their data grow their own array; others get a scratch buffer that lives only
  // for the Load call.
  if (data != nullptr) {
    data->resize(static_cast<size_t>(atom.LoadedDataSize + chunk));
    into = data->data() + atom.LoadedDataSize;
  } else {
    scratch.resize(static_cast<size_t>(chunk));
    into = scratch.data();
  }
  ReadMem(record, pos, into, nullptr, chunk);
  atom.Load(into, chunk);
  atom.LoadedDataSize += chunk;
}

void LoadEscher(const TEscherLoadContext& context, TEscherContainerRecord& container, TxBaseRecord*& record,
                int32_t& pos, int32_t depth) {
  // The depth limit stops a malformed nesting from exhausting the stack.
  if (depth > kMaxEscherDepth) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  if (pos > record->DataSize()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  while (!container.Loaded()) {
    // When the bytes run out before the container is complete, it returns so the caller can supply
    // more.
    if (!record->Continue && pos >= record->DataSize()) return;
    TEscherRecord* last =
        container.ContainedRecords.Count() > 0 ? container.LastRecord() : nullptr;
    // A new header is read only when there is no child yet or the last child is complete;
    // otherwise loading resumes in the last child.
    if (last == nullptr || last->Loaded()) {
      uint8_t bytes[kEscherHeaderSize];
      ReadMem(record, pos, bytes, context.Loader, kEscherHeaderSize);
      const TEscherRecordHeader header = TEscherRecordHeader::Parse(bytes);
      last = container.ContainedRecords.Add(
          CreateEscherRecord(header, container.DwgGroupCache, container.DwgCache, &container, context));
    }
    if (last->IsContainer())
      LoadEscher(context, static_cast<TEscherContainerRecord&>(*last), record, pos, depth + 1);
    else
      LoadData(context, *last, record, pos);
    if (last->Loaded()) {
      last->AfterCreate(context.Workbook);
      // The container counts each finished child's data plus its header toward its own total size.
      container.LoadedDataSize += last->TotalDataSize + kEscherHeaderSize;
    } else if (!record->Continue && pos >= record->DataSize()) {
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// TEscherDrawingStream

TEscherDrawingStream::TEscherDrawingStream(int32_t recordId, bool drawingGroup, TEscherDwgGroupCache* groupCache)
    : RecordId(recordId), DrawingGroup(drawingGroup), groupCache_(groupCache) {
  // Without a shared group cache, which is the case for the drawing group itself, the stream owns
  // one.
  if (groupCache_ == nullptr) {
    ownGroupCache_ = std::make_unique<TEscherDwgGroupCache>();
    groupCache_ = ownGroupCache_.get();
  }
}

TEscherDrawingStream::~TEscherDrawingStream() { FreeRoot(); }

void TEscherDrawingStream::FreeRoot() {
  if (!root_) return;
  // The records leave the caches alone while the whole drawing goes; the
  // group's own records clear the group cache's fields themselves.
  dwgCache_.Destroying = true;
  root_.reset();
  dwgCache_.Destroying = false;
  // These pointed into the freed tree, so they are cleared along with the shape cache and record
  // indexes.
  dwgCache_.Dg = nullptr;
  dwgCache_.Solver = nullptr;
  dwgCache_.Patriarch = nullptr;
  dwgCache_.ShapeCache.clear();
  dwgCache_.ClearRecordIndexes();
}

void TEscherDrawingStream::SetRoot(std::unique_ptr<TEscherContainerRecord> root) {
  FreeRoot();
  root_ = std::move(root);
}

plat::TBytes TEscherDrawingStream::HeaderData() const {
  return RecordId == kHeaderPictureRecordId ? HeaderPictureHeaderData(DrawingGroup) : plat::TBytes();
}

// 14 for HFPicture, matching the length of HeaderData.
int32_t TEscherDrawingStream::PrefixSize() const { return RecordId == kHeaderPictureRecordId ? 14 : 0; }

bool TEscherDrawingStream::Loaded() const { return root_ != nullptr && root_->Loaded(); }

void TEscherDrawingStream::Load(const TEscherLoadContext& context, TxBaseRecord& first) {
  // Loading an already loaded drawing is an error.
  if (Loaded()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  FreeRoot();
  try {
    TxBaseRecord* record = &first;
    // Each BIFF record's escher data starts after its prefix.
    int32_t pos = PrefixSize();
    if (pos > record->DataSize()) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
    uint8_t bytes[kEscherHeaderSize];
    ReadMem(record, pos, bytes, context.Loader, kEscherHeaderSize);
    root_ = std::make_unique<TEscherContainerRecord>(TEscherRecordHeader::Parse(bytes), groupCache_, &dwgCache_,
                                                     nullptr);
    for (;;) {
      LoadEscher(context, *root_, record, pos);
      if (context.ClientDataStep) {
        // Runs the client data step repeatedly until it reports that it read nothing.
        while (context.ClientDataStep(*root_)) {
        }
      }
      if (root_->Loaded()) break;
      // The stream goes on in the next record of the drawing's own type.
      std::unique_ptr<TxBaseRecord> next = context.Loader ? context.Loader->ReadRawRecord() : nullptr;
      if (!next) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
      // A continuing record must be of the first record's type.
      if (next->Id != first.Id) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      const int32_t id = next->Id;
      // The new record is appended to the chain as a CONTINUE, so the loaders read straight on
      // into it.
      record->AddContinue(std::make_unique<TContinueRecord>(id, std::move(next->Data), next->Continue));
      record = record->Continue.get();
      pos = PrefixSize();
      if (pos > record->DataSize()) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
    }
  } catch (...) {
    // A partial tree is freed and the caches cleared before the error propagates.
    FreeRoot();
    throw;
  }
}

int64_t TEscherDrawingStream::RealSize() {
  // Runs a full save into a counting stream, without save data, just to measure the size.
  TCountingDataStream counter;
  return SaveToStream(counter, nullptr);
}

int64_t TEscherDrawingStream::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  if (!root_) return 0;
  const int64_t start = writer.GetPosition();
  TBreakList breaks(HeaderData(), start);
  TEscherSplitPass pass;
  // The split pass starts its size count with the header bytes that lead each BIFF record.
  pass.HeaderLength = static_cast<int32_t>(breaks.HeaderData.size());
  pass.RealSize = pass.HeaderLength;
  pass.NextDwg = RecordId;
  pass.ContinueId = RecordId == kHeaderPictureRecordId ? kHeaderPictureRecordId : kContinueRecordId;
  root_->SplitRecords(pass, breaks);
  // The split pass fills the break list at BIFF record boundaries; the final break closes the last
  // record.
  breaks.Add(0, pass.NextPos);
  root_->SaveToStream(writer, saveData, breaks);
  const int64_t written = writer.GetPosition() - start;
  // The bytes actually written must equal the size the split pass predicted.
  if (written != pass.RealSize) DzvRaiseXlsError(XlsMsg::InternalError);
  return written;
}

}  // namespace dzv
