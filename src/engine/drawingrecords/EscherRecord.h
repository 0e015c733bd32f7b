#pragma once
// The drawing record tree: every drawing of a workbook is a stream of records
// with an 8-byte header each. Records of version 0xF are containers whose
// data is their children; any other record is an atom. Records own their
// children; the caches of a drawing only point at the records that register
// in them.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/containers/CopyStamp.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IDataStream;
class IWorkbookApi;
class TSaveData;
class TBreakList;
struct TXlsCellRange;
class TEscherContainerRecord;
class TEscherRecord;
class TEscherBStoreRecord;
class TEscherDggRecord;
class TEscherDgRecord;
class TEscherSolverContainerRecord;
class TEscherSpgrContainerRecord;
class TEscherSpRecord;
class TEscherAnchorCache;
class TEscherObjCache;
class TRadioButtonCache;
class TEscherOPTCache;
class TEscherOptByNameCache;
class IAnchorSheet;

inline constexpr int32_t kEscherHeaderSize = 8;
inline constexpr int32_t kEscherContainerVersion = 0xF;

// The 8-byte record header: version and instance word, type, data size.
struct TEscherRecordHeader {
  int32_t Pre = 0;
  int32_t Id = 0;
  int64_t Size = 0;

  static TEscherRecordHeader Parse(const uint8_t* bytes);
  static TEscherRecordHeader Make(int32_t version, int32_t instance, int32_t id, int64_t size);
  int32_t Version() const { return Pre & 0xF; }
  int32_t Instance() const { return (Pre >> 4) & 0xFFF; }
  bool IsContainer() const { return Version() == kEscherContainerVersion; }
};

// Puts record into a cache field that holds one record; a second one is
// message.
template <typename T>
void RegisterOnce(T*& field, T* record, int32_t message);

[[noreturn]] void RaiseDuplicated(int32_t message);

// The 8 header bytes as written.
plat::TBytes HeaderBytes(int32_t pre, int32_t id, int64_t size);

// What a pass of the record split shares (see TBreakList).
struct TEscherSplitPass {
  int32_t NextPos = 0;   // bytes already in the current BIFF record
  int64_t RealSize = 0;  // bytes the drawing takes in the file
  int32_t NextDwg = -1;  // record type that must begin before the next record, or -1
  int32_t HeaderLength = 0;
  int32_t ContinueId = 0x003C;
};

// The caches of one sheet drawing. Records hold a pointer to it.
class TEscherDwgCache : public TDudoZovObject {
 public:
  TEscherDwgCache();
  ~TEscherDwgCache() override;
  TEscherDwgCache(const TEscherDwgCache&) = delete;
  TEscherDwgCache& operator=(const TEscherDwgCache&) = delete;

  // Client-data records by object id, anchors in creation order, and the
  // option-button groups (see DrawingCaches.h).
  std::unique_ptr<TEscherObjCache> ObjCache;
  std::unique_ptr<TEscherAnchorCache> AnchorCache;
  std::unique_ptr<TRadioButtonCache> RadioButtonCache;
  // The property tables of the drawing's pictures in picture order, and the
  // tables by shape name and shape id (see EscherOPT.h).
  std::unique_ptr<TEscherOPTCache> OPTCache;
  std::unique_ptr<TEscherOptByNameCache> OptByNameCache;
  // The sizes of the drawing's sheet, for anchors; none when not known.
  const IAnchorSheet* Sheet = nullptr;
  // Empties the indexes once the records are gone.
  void ClearRecordIndexes() noexcept;
  // Set while the whole drawing is being freed: records then leave the
  // caches alone.
  bool Destroying = false;
  int32_t MaxObjId = 0;
  TEscherDgRecord* Dg = nullptr;
  TEscherSolverContainerRecord* Solver = nullptr;
  TEscherSpgrContainerRecord* Patriarch = nullptr;
  // Shape records by shape id; a damaged file may repeat an id.
  std::multimap<int64_t, TEscherSpRecord*> ShapeCache;

  TEscherSpgrContainerRecord* GetPatriarch() const { return Patriarch; }
  TEscherSpRecord* FindShape(int64_t shapeId) const;
};

// The caches of a workbook's drawing group.
class TEscherDwgGroupCache : public TDudoZovObject {
 public:
  TEscherBStoreRecord* BStore = nullptr;
  TEscherDggRecord* Dgg = nullptr;
  // The workbook the drawing group belongs to (its palette), or none.
  IWorkbookApi* Workbook = nullptr;
};

// Owning list of records in stream order.
class TEscherRecordList {
 public:
  TEscherRecordList() = default;
  TEscherRecordList(const TEscherRecordList&) = delete;
  TEscherRecordList& operator=(const TEscherRecordList&) = delete;

  bool Sorted = false;

  TEscherRecord* Add(std::unique_ptr<TEscherRecord> record);
  TEscherRecord* Insert(int32_t index, std::unique_ptr<TEscherRecord> record);
  void Delete(int32_t index);
  void Remove(const TEscherRecord* record);
  // The record taken out of the list, not freed.
  std::unique_ptr<TEscherRecord> Extract(const TEscherRecord* record);
  int32_t IndexOf(const TEscherRecord* record) const;
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // A negative index reads item 0.
  TEscherRecord* GetItem(int32_t index) const;
  TEscherRecord* operator[](int32_t index) const { return GetItem(index); }
  void Exchange(int32_t a, int32_t b);
  void Sort();
  // Whether an equal record exists; index is its position or where it
  // would go. Sorts first when the list is not sorted.
  bool Find(const TEscherRecord* record, int32_t& index);
  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks);
  // Appends a copy of every record of source; the list itself is message 0.
  void CopyFrom(const TEscherRecordList& source, int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache, TEscherContainerRecord* owner);
  int64_t TotalSizeNoSplit() const;
  // Frees the records from the last to the first.
  void Clear();

 private:
  std::vector<std::unique_ptr<TEscherRecord>> items_;
};

class TEscherRecord : public TDudoZovObject {
 public:
  TEscherRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                TEscherContainerRecord* parent);
  ~TEscherRecord() override;
  TEscherRecord(const TEscherRecord&) = delete;
  TEscherRecord& operator=(const TEscherRecord&) = delete;

  int32_t Pre = 0;
  int32_t Id = 0;
  int64_t TotalDataSize = 0;
  int64_t LoadedDataSize = 0;
  TEscherContainerRecord* Parent = nullptr;
  TEscherDwgCache* DwgCache = nullptr;
  TEscherDwgGroupCache* DwgGroupCache = nullptr;

  int32_t Instance() const { return (Pre >> 4) & 0xFFF; }
  int32_t Version() const { return Pre & 0xF; }
  void SetInstance(int32_t instance) { Pre = (Pre & 0xF) | (instance << 4); }

  // The copy made by the copy operation of stamp, or none: a link left by
  // another operation is cleared.
  TEscherRecord* GetCopiedTo(const TCopyStamp& stamp);
  void SetCopiedTo(TEscherRecord* copy, const TCopyStamp& stamp) {
    copiedTo_ = copy;
    copyStamp_ = stamp;
  }
  const TCopyStamp& CopyStamp() const { return copyStamp_; }

  // A copy for another drawing or position, with the caches given. The copy
  // context's stamp links each copied record to its copied parent; without
  // a context, containers keep no link once their copy is done.
  virtual std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                                TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache);
  // A new record of the same class with the same header fields and copy
  // link; neither data nor children.
  virtual std::unique_ptr<TEscherRecord> Clone() const = 0;
  virtual TEscherContainerRecord* GetParent() const { return Parent; }
  virtual TEscherRecord* SetParent(TEscherContainerRecord* parent) {
    Parent = parent;
    return this;
  }
  // Called once the record is fully loaded.
  virtual void AfterCreate(IWorkbookApi* /*workbook*/) {}
  virtual bool WaitingClientData() const { return false; }
  // Takes count data bytes that begin at data byte LoadedDataSize.
  virtual void Load(const uint8_t* bytes, int64_t count) = 0;
  // The array the loader reads the data into, or none.
  virtual plat::TBytes* GetData() { return nullptr; }
  // Writes the header; subclasses write their data after it.
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks);
  virtual int64_t TotalSizeNoSplit() const { return kEscherHeaderSize; }
  // Message 0 when more has been loaded than the header claims.
  virtual bool Loaded() const;
  virtual bool CheckClientData(int32_t& kind) const {
    kind = 0;
    return false;
  }
  virtual void AssignClientData(std::unique_ptr<TDudoZovObject> clientData, bool flag);
  // Counts the header into the plan of BIFF records.
  virtual void SplitRecords(TEscherSplitPass& pass, TBreakList& breaks);
  // Follow inserted rows and columns, a moved range and a renamed table;
  // nothing here.
  virtual TEscherRecord* ArrangeInsertRowsAndCols(const TXlsCellRange& /*range*/, int32_t /*rowCount*/,
                                                  bool /*forced*/, TCoreSheetInfo* /*sheetInfo*/,
                                                  int32_t /*colCount*/) {
    return this;
  }
  virtual void ArrangeMoveRange(const TXlsCellRange& /*range*/, int32_t /*rowOffset*/, TCoreSheetInfo* /*sheetInfo*/,
                                int32_t /*colOffset*/) {}
  virtual void ArrangeRenameTable(const plat::UString& /*oldName*/, const plat::UString& /*newName*/) {}
  virtual bool IsContainer() const { return false; }
  // The record has nothing that the .xls format can hold (a shape whose
  // chart exists only as an .xlsx chart space): saves leave it out whole.
  virtual bool LeftOutOfSave() const { return false; }
  // -1, 0 or 1: by Id, Pre and TotalDataSize.
  virtual int32_t CompareRec(const TEscherRecord* other) const;

  // The top-level shape or group the record belongs to (the record whose
  // parent is the patriarch); without a drawing cache the record itself.
  TEscherRecord* FindRoot();
  TEscherSpgrContainerRecord* Patriarch() const;
  // Copies the record's top-level shape within its drawing, adds it to the
  // patriarch and returns the copy of this record.
  TEscherRecord* CopyDwg(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext);

 protected:
  // Writes the bytes of data from offset, count bytes, across planned breaks.
  static void WriteSplit(IDataStream& writer, TBreakList& breaks, const plat::TBytes& data, int64_t count);
  // The base of CopyTo: clone, caches, parent and copy link.
  std::unique_ptr<TEscherRecord> CopyBase(TCoreSheetInfo* copyContext, TEscherDwgGroupCache* groupCache,
                                          TEscherDwgCache* dwgCache);
  bool CacheAlive() const { return DwgCache == nullptr || !DwgCache->Destroying; }
  // A record of class T with this record's header, caches, parent, load
  // state and copy link, made detached so that it registers nowhere.
  template <typename T>
  std::unique_ptr<T> CloneAs() const {
    auto c = std::make_unique<T>(TEscherRecordHeader{Pre, Id, TotalDataSize}, nullptr, nullptr, nullptr);
    c->DwgGroupCache = DwgGroupCache;
    c->DwgCache = DwgCache;
    c->Parent = Parent;
    c->LoadedDataSize = LoadedDataSize;
    c->copiedTo_ = copiedTo_;
    c->copyStamp_ = copyStamp_;
    return c;
  }

 private:
  TEscherRecord* copiedTo_ = nullptr;
  TCopyStamp copyStamp_;
};

// A container: its data is its children.
class TEscherContainerRecord : public TEscherRecord {
 public:
  using TEscherRecord::TEscherRecord;
  ~TEscherContainerRecord() override;

  TEscherRecordList ContainedRecords;

  // The last child; message 20 when there is none.
  TEscherRecord* LastRecord() const;

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  bool WaitingClientData() const override;
  void Load(const uint8_t*, int64_t) override {}
  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) override;
  int64_t TotalSizeNoSplit() const override;
  bool CheckClientData(int32_t& kind) const override;
  void AssignClientData(std::unique_ptr<TDudoZovObject> clientData, bool flag) override;
  void SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) override;
  TEscherRecord* ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount, bool forced,
                                          TCoreSheetInfo* sheetInfo, int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t rowOffset, TCoreSheetInfo* sheetInfo,
                        int32_t colOffset) override;
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) override;
  bool IsContainer() const override { return true; }
};

// An atom kept as its bytes.
class TEscherDataRecord : public TEscherRecord {
 public:
  // A record from the file: its data is filled as the bytes arrive.
  TEscherDataRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                    TEscherContainerRecord* parent);
  // A record made in memory with its data: loaded at once.
  TEscherDataRecord(int32_t pre, int32_t id, plat::TBytes data, TEscherDwgGroupCache* groupCache,
                    TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);

  plat::TBytes Data;

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  plat::TBytes* GetData() override { return &Data; }
  void Load(const uint8_t*, int64_t) override {}
  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) override;
  int64_t TotalSizeNoSplit() const override { return kEscherHeaderSize + TotalDataSize; }
  void SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) override;
  int32_t CompareRec(const TEscherRecord* other) const override;

 protected:
  // The header fields of this record over the data bytes of other.
  int32_t CompareData(const TEscherDataRecord& other) const;
};

template <typename T>
void RegisterOnce(T*& field, T* record, int32_t message) {
  if (field != nullptr) RaiseDuplicated(message);
  field = record;
}

// The shapes (SpContainers) under record that a save writes and those it
// leaves out whole (LeftOutOfSave), added to kept and leftOut.
void CountSavedShapes(const TEscherRecord& record, int32_t& kept, int32_t& leftOut);
// The notes of the shapes under record that a save leaves out; nothing
// without save data (a write that measures sizes).
void TraceShapesLeftOut(const TEscherRecord& record, TSaveData* saveData);

}  // namespace dzv
