#pragma once
// Building the record tree from the bytes of consecutive BIFF records: the
// factory of record classes by type, the loader of containers and atoms that
// picks up where the last BIFF record left off, and a drawing's record
// stream as a whole (its root loaded from its BIFF records and saved into
// new ones).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "engine/core/CoreRecordLoader.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/drawingrecords/EscherRecord.h"

namespace dzv {

// BIFF records already read, handed out in order as a record loader would.
class TRecordQueueReader final : public TCoreBaseRecordLoader {
 public:
  std::deque<std::unique_ptr<TxBaseRecord>> Records;
  void Push(std::unique_ptr<TxBaseRecord> record) { Records.push_back(std::move(record)); }
  void Push(int32_t id, plat::TBytes body) { Push(std::make_unique<TxBaseRecord>(id, std::move(body))); }
  std::unique_ptr<TxBaseRecord> ReadRawRecord() override;
};

// Containers nest far less deeply than this in any real drawing.
inline constexpr int32_t kMaxEscherDepth = 128;

struct TEscherLoadContext {
  IWorkbookApi* Workbook = nullptr;
  // Supplies the BIFF record that goes on when a header or data runs past
  // the records at hand; may be none.
  TCoreBaseRecordLoader* Loader = nullptr;
  bool Absolute = false;       // the drawing of a chart sheet
  bool HeaderDrawing = false;  // header and footer pictures
  // Reads the object data the root waits for after each BIFF record of a
  // sheet drawing (see LoadClientData); answers whether it read any.
  std::function<bool(TEscherContainerRecord& root)> ClientDataStep;
};

// A new record of the class of header's type, as a child of parent.
std::unique_ptr<TEscherRecord> CreateEscherRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                                  TEscherDwgCache* dwgCache, TEscherContainerRecord* parent,
                                                  const TEscherLoadContext& context);

// Loads container from record's data at pos on, until it is loaded or the
// record (with its CONTINUE records) is used up.
void LoadEscher(const TEscherLoadContext& context, TEscherContainerRecord& container, TxBaseRecord*& record,
                int32_t& pos, int32_t depth = 0);
// Loads the next piece of an atom's data.
void LoadData(const TEscherLoadContext& context, TEscherRecord& atom, TxBaseRecord*& record, int32_t& pos);

// One drawing's record stream: its root and caches.
class TEscherDrawingStream {
 public:
  // recordId: the BIFF record type of the drawing (MSODRAWINGGROUP,
  // MSODRAWING or HFPicture); groupCache: the workbook's, or none for the
  // drawing group, which then keeps one of its own.
  TEscherDrawingStream(int32_t recordId, bool drawingGroup, TEscherDwgGroupCache* groupCache = nullptr);
  ~TEscherDrawingStream();
  TEscherDrawingStream(const TEscherDrawingStream&) = delete;
  TEscherDrawingStream& operator=(const TEscherDrawingStream&) = delete;

  const int32_t RecordId;
  const bool DrawingGroup;
  TEscherDwgGroupCache* GroupCache() { return groupCache_; }
  TEscherDwgCache& DwgCache() { return dwgCache_; }
  TEscherContainerRecord* Root() const { return root_.get(); }
  void SetRoot(std::unique_ptr<TEscherContainerRecord> root);

  // The bytes in front of the record stream in each BIFF record: none, or
  // the 14 of HFPicture.
  plat::TBytes HeaderData() const;
  int32_t PrefixSize() const;

  // Loads from first and the records after it: its CONTINUE records, and
  // through the context's loader further records of the drawing's type.
  // A second load of a loaded drawing is message 4.
  void Load(const TEscherLoadContext& context, TxBaseRecord& first);
  bool Loaded() const;
  // Writes the stream as BIFF records; returns the bytes written, BIFF
  // headers included.
  int64_t SaveToStream(IDataStream& writer, TSaveData* saveData);
  // The bytes SaveToStream would write.
  int64_t RealSize();

 private:
  std::unique_ptr<TEscherDwgGroupCache> ownGroupCache_;
  TEscherDwgGroupCache* groupCache_;
  TEscherDwgCache dwgCache_;
  std::unique_ptr<TEscherContainerRecord> root_;
  void FreeRoot();
};

}  // namespace dzv
