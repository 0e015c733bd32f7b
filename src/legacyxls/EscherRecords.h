#pragma once
// The drawing records of the older engine: the Office drawing data of the
// drawing group and of each sheet drawing kept as a tree of records, read
// incrementally from MSODRAWINGGROUP, MSODRAWING and CONTINUE records,
// planned into BIFF8 records of at most 8224 data bytes, written with the
// client records (OBJ, TXO) of the shapes between them, and copied with row
// and column offsets. The caches of a drawing index the tree's anchors,
// shapes, client atoms and picture tables; records join and leave them in
// their constructors and destructors unless the drawing is being torn down.
//
// Loading never trusts a header: an atom whose size exceeds the bytes that
// can still arrive is refused before anything is allocated, and containers
// nest at most 64 levels, so planning and saving recurse no deeper.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/XlsMessages.h"
#include "platform/rtl/UString.h"

namespace legacyxls {

class TBaseRecord;
class TBaseClientData;
class TBreakList;
class TOle2File;
class TEscherRecord;
class TEscherContainerRecord;
class TEscherClientAnchorRecord;
class TEscherSPRecord;
class TEscherClientDataRecord;
class TEscherSolverContainerRecord;
class TEscherSpgrContainerRecord;
class TEscherBStoreRecord;
class IAnchorSheet;

namespace escher {
inline constexpr uint16_t DggContainer = 0xF000;
inline constexpr uint16_t BStoreContainer = 0xF001;
inline constexpr uint16_t DgContainer = 0xF002;
inline constexpr uint16_t SpgrContainer = 0xF003;
inline constexpr uint16_t SpContainer = 0xF004;
inline constexpr uint16_t SolverContainer = 0xF005;
inline constexpr uint16_t Dgg = 0xF006;
inline constexpr uint16_t BSE = 0xF007;
inline constexpr uint16_t Dg = 0xF008;
inline constexpr uint16_t Sp = 0xF00A;
inline constexpr uint16_t Opt = 0xF00B;
inline constexpr uint16_t ClientTextBox = 0xF00D;
inline constexpr uint16_t ClientAnchor = 0xF010;
inline constexpr uint16_t ClientData = 0xF011;
inline constexpr uint16_t ConnectorRule = 0xF012;
inline constexpr uint16_t AlignRule = 0xF013;
inline constexpr uint16_t ArcRule = 0xF014;
inline constexpr uint16_t CalloutRule = 0xF017;
inline constexpr uint16_t SplitMenu = 0xF11E;
// BIFF8 records that carry drawing data.
inline constexpr uint16_t MsoDrawingGroup = 0x00EB;
inline constexpr uint16_t MsoDrawing = 0x00EC;
inline constexpr uint16_t Obj = 0x005D;
inline constexpr uint16_t Txo = 0x01B6;
// A BIFF8 record holds at most this many data bytes.
inline constexpr int64_t MaxRecordData = 8224;
// Containers nest no deeper than this.
inline constexpr int32_t MaxDepth = 64;
}  // namespace escher

// The first 8 bytes of every drawing record.
struct TEscherRecordHeader {
  uint16_t Pre = 0;  // bits 0-3 version, 4-15 instance
  uint16_t Id = 0;
  uint32_t Size = 0;
};

// What a shape record asks of its drawing's drawing record: a new shape id
// for a copied shape, and one shape less when a shape goes.
class IEscherShapeIds {
 public:
  virtual ~IEscherShapeIds() = default;
  virtual uint32_t IncMaxShapeId() = 0;
  virtual void DecShapeCount() = 0;
};

// A list of records that does not own them.
class TEscherRecordCache {
 public:
  virtual ~TEscherRecordCache() = default;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TEscherRecord* Items(int32_t index) const;
  virtual void Add(TEscherRecord* aRecord) { FItems.push_back(aRecord); }
  void Insert(int32_t Index, TEscherRecord* aRecord);
  void Delete(int32_t Index);
  // Removes the last entry that is aRecord; false when there is none.
  bool Remove(TEscherRecord* aRecord);
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo, bool Forced, IAnchorSheet* dSheet);

 protected:
  std::vector<TEscherRecord*> FItems;
};

class TEscherAnchorCache : public TEscherRecordCache {
 public:
  TEscherClientAnchorRecord* Items(int32_t index) const;
};

// Shape records, searchable by shape id.
class TEscherShapeCache : public TEscherRecordCache {
 public:
  bool Sorted = false;
  TEscherSPRecord* Items(int32_t index) const;
  void Add(TEscherRecord* aRecord) override;
  void Sort();
  // Sorts first when needed; true with the position of shape id aItem, or
  // false with the position where it would go.
  bool Find(uint32_t aItem, int32_t& Index);
  // Leaves the cache (found by its id, then by identity).
  void RemoveShape(TEscherSPRecord* aShape);
};

// Client data and client text box atoms, in creation order.
class TEscherObjCache : public TEscherRecordCache {
 public:
  TEscherClientDataRecord* Items(int32_t index) const;
  void ArrangeCopySheet(const TSheetInfo& SheetInfo);
};

// Shape property tables that show a picture, in creation order; sortable by
// the first row of their shape's anchor.
class TEscherOPTCache : public TEscherRecordCache {
 public:
  bool Sorted = false;
  void Add(TEscherRecord* aRecord) override;
  void Sort();
  bool Find(int32_t aRow, int32_t& Index);
  // The first anchor row of the shape whose container holds aRecord.
  static int32_t RowOf(const TEscherRecord* aRecord);
};

// The caches of one sheet drawing. The drawing group's tree gets one with
// every entry empty.
struct TEscherDwgCache {
  TEscherDwgCache();
  ~TEscherDwgCache();
  TEscherDwgCache(const TEscherDwgCache&) = delete;
  TEscherDwgCache& operator=(const TEscherDwgCache&) = delete;

  bool Destroying = false;  // records leave caches and references alone
  uint16_t MaxObjId = 0;
  IEscherShapeIds* Dg = nullptr;
  TEscherSolverContainerRecord* Solver = nullptr;
  TEscherSpgrContainerRecord* Patriarch = nullptr;
  std::unique_ptr<TEscherAnchorCache> Anchor;
  std::unique_ptr<TEscherShapeCache> Shape;
  std::unique_ptr<TEscherObjCache> Obj;
  std::unique_ptr<TEscherOPTCache> Blip;

  void CreateCaches();
  void FreeCaches();
};

// The workbook's drawing group entries.
struct TEscherDwgGroupCache {
  TEscherBStoreRecord* BStore = nullptr;
  TEscherRecord* Dgg = nullptr;
};

class TEscherRecord {
 public:
  TEscherRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache,
                TEscherContainerRecord* aParent);
  virtual ~TEscherRecord();
  TEscherRecord(const TEscherRecord&) = delete;
  TEscherRecord& operator=(const TEscherRecord&) = delete;

  TEscherContainerRecord* FParent;
  TEscherDwgCache* DwgCache;
  TEscherDwgGroupCache* DwgGroupCache;
  uint16_t Pre;
  uint16_t Id;
  int32_t TotalDataSize;
  int32_t LoadedDataSize = 0;
  TEscherRecord* CopiedTo = nullptr;

  // Null in, null out; else DoCopyTo.
  static std::unique_ptr<TEscherRecord> CopyTo(TEscherRecord* aRecord, TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                               int32_t ColOfs, IAnchorSheet* dSheet);
  virtual std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                                  IAnchorSheet* dSheet);
  // Runs once the record is complete.
  virtual void AfterCreate() {}
  // Consumes bytes of aRecord's chain from aPos; aLater bounds the bytes
  // that later BIFF8 records may still bring.
  virtual void Load(const TBaseRecord*& aRecord, int64_t& aPos, int64_t aLater) = 0;
  virtual void SaveToStream(TOle2File& DataStream, TBreakList& BreakList);
  virtual int64_t TotalSizeNoSplit() const { return 8; }
  virtual bool Loaded() const;
  // True when the last record completed is a client atom still without its
  // OBJ or TXO; aClientId is that record's id.
  virtual bool WaitingClientData(uint16_t& aClientId);
  virtual void AssignClientData(std::unique_ptr<TBaseClientData> aClientData);
  virtual void SplitRecords(int64_t& NextPos, int64_t& RealSize, int32_t& NextDwg, TBreakList* BreakList);
  virtual void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                        const TSheetInfo& SheetInfo, bool Forced, IAnchorSheet* dSheet);
  virtual void ClearCopiedTo() { CopiedTo = nullptr; }
  virtual int CompareRec(const TEscherRecord& aRecord) const;

  static bool IsContainer(uint16_t aPre) { return (aPre & 0x000F) == 0x000F; }
  uint16_t Instance() const { return static_cast<uint16_t>(Pre >> 4); }
  int32_t Depth() const { return FDepth; }
  TEscherRecord* FindRoot();
  TEscherSpgrContainerRecord* Patriarch() const;
  TEscherRecord* CopyDwg(int32_t RowOfs, int32_t ColOfs, IAnchorSheet* dSheet);

 protected:
  // The virtual constructor of DoCopyTo.
  virtual std::unique_ptr<TEscherRecord> Recreate(const TEscherRecordHeader& aHeader,
                                                  TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache,
                                                  TEscherContainerRecord* aParent) const = 0;
  TEscherRecordHeader Header() const { return {Pre, Id, static_cast<uint32_t>(TotalDataSize)}; }
  // The drawing's caches for upkeep: null without a drawing or while it is
  // being torn down.
  TEscherDwgCache* LiveCache() const { return DwgCache && !DwgCache->Destroying ? DwgCache : nullptr; }
  // Advances the plan by n bytes, opening CONTINUE records every 8224.
  static void IncNextPos(int64_t& NextPos, int64_t& RealSize, int64_t n, TBreakList* BreakList);
  // Writes n bytes, putting the planned BIFF8 headers in between.
  static void WriteSplit(TOle2File& DataStream, TBreakList& BreakList, const uint8_t* data, int64_t n);
  void SaveHeader(TOle2File& DataStream, TBreakList& BreakList, uint32_t aSize) const;

 private:
  int32_t FDepth;
};

#define LEGACYXLS_ESCHER_RECREATE(T)                                                                        \
 protected:                                                                                                 \
  std::unique_ptr<TEscherRecord> Recreate(const TEscherRecordHeader& aHeader,                               \
                                          TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache, \
                                          TEscherContainerRecord* aParent) const override {                \
    return std::make_unique<T>(aHeader, aDwgGroupCache, aDwgCache, aParent);                                \
  }                                                                                                         \
                                                                                                            \
 public:

// An owning list of records.
class TEscherRecordList {
 public:
  bool Sorted = false;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TEscherRecord* Items(int32_t index) const;
  void SetItem(int32_t index, std::unique_ptr<TEscherRecord> aRecord);
  int32_t Add(std::unique_ptr<TEscherRecord> aRecord);
  void Insert(int32_t Index, std::unique_ptr<TEscherRecord> aRecord);
  void Delete(int32_t Index);
  std::unique_ptr<TEscherRecord> Extract(int32_t Index);
  int32_t IndexOf(const TEscherRecord* aRecord) const;
  // Frees the items from the last to the first.
  void Clear();
  void Sort();
  bool Find(const TEscherRecord& aItem, int32_t& Index);
  int64_t TotalSizeNoSplit() const;
  void SaveToStream(TOle2File& DataStream, TBreakList& BreakList);
  void CopyFrom(const TEscherRecordList* aEscherRecordList, TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                int32_t ColOfs, IAnchorSheet* dSheet);

 private:
  std::vector<std::unique_ptr<TEscherRecord>> FItems;
};

// An atom: its body as raw bytes.
class TEscherDataRecord : public TEscherRecord {
 public:
  TEscherDataRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                    TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  plat::TBytes Data;  // TotalDataSize bytes

  std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                          IAnchorSheet* dSheet) override;
  void Load(const TBaseRecord*& aRecord, int64_t& aPos, int64_t aLater) override;
  void SaveToStream(TOle2File& DataStream, TBreakList& BreakList) override;
  int64_t TotalSizeNoSplit() const override { return 8 + static_cast<int64_t>(TotalDataSize); }
  void SplitRecords(int64_t& NextPos, int64_t& RealSize, int32_t& NextDwg, TBreakList* BreakList) override;
  int CompareRec(const TEscherRecord& aRecord) const override;
  void ClearData();
  // Marks the record complete (records built from data).
  void MarkLoaded() { LoadedDataSize = TotalDataSize; }
  LEGACYXLS_ESCHER_RECREATE(TEscherDataRecord)
};

class TEscherContainerRecord : public TEscherRecord {
 public:
  using TEscherRecord::TEscherRecord;
  ~TEscherContainerRecord() override;
  TEscherRecordList FContainedRecords;

  std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                          IAnchorSheet* dSheet) override;
  void Load(const TBaseRecord*& aRecord, int64_t& aPos, int64_t aLater) override;
  void SaveToStream(TOle2File& DataStream, TBreakList& BreakList) override;
  int64_t TotalSizeNoSplit() const override;
  bool WaitingClientData(uint16_t& aClientId) override;
  void AssignClientData(std::unique_ptr<TBaseClientData> aClientData) override;
  void SplitRecords(int64_t& NextPos, int64_t& RealSize, int32_t& NextDwg, TBreakList* BreakList) override;
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo, bool Forced, IAnchorSheet* dSheet) override;
  void ClearCopiedTo() override;
  TEscherRecord* LastRecord() const;
  TEscherRecord* LastRecordOrNull() const;
  // The first child of class T (or derived from it), else null.
  template <class T>
  T* FindRec() const {
    for (int32_t i = 0; i < FContainedRecords.Count(); ++i)
      if (auto* r = dynamic_cast<T*>(FContainedRecords.Items(i))) return r;
    return nullptr;
  }
  // Marks a container built in code complete: its size follows its children.
  void MarkLoaded();
  LEGACYXLS_ESCHER_RECREATE(TEscherContainerRecord)
};

// The group shape container; the first one of a drawing is its patriarch.
class TEscherSpgrContainerRecord : public TEscherContainerRecord {
 public:
  TEscherSpgrContainerRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                             TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  ~TEscherSpgrContainerRecord() override;
  LEGACYXLS_ESCHER_RECREATE(TEscherSpgrContainerRecord)
};

// A shape container with direct references to its shape record, property
// table and anchor, set and cleared by those children.
class TEscherSpContainerRecord : public TEscherContainerRecord {
 public:
  using TEscherContainerRecord::TEscherContainerRecord;
  ~TEscherSpContainerRecord() override;
  TEscherSPRecord* SP = nullptr;
  TEscherRecord* Opt = nullptr;
  TEscherClientAnchorRecord* ClientAnchor = nullptr;
  int32_t Row() const;
  int32_t Col() const;
  LEGACYXLS_ESCHER_RECREATE(TEscherSpContainerRecord)
};

// The shape record: shape id and flags; the instance is the shape type.
class TEscherSPRecord : public TEscherDataRecord {
 public:
  TEscherSPRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache,
                  TEscherContainerRecord* aParent);
  ~TEscherSPRecord() override;
  static std::unique_ptr<TEscherSPRecord> CreateFromData(uint16_t aPre, uint32_t aShapeId, uint32_t Flags,
                                                         TEscherDwgGroupCache* aDwgGroupCache,
                                                         TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  uint32_t ShapeId() const;
  std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                          IAnchorSheet* dSheet) override;
  LEGACYXLS_ESCHER_RECREATE(TEscherSPRecord)

 private:
  TEscherSpContainerRecord* FShape = nullptr;
};

// The client data atom (and, derived, the client text box): it owns the
// shape's OBJ (the text box: its TXO), written right after the atom.
class TEscherClientDataRecord : public TEscherDataRecord {
 public:
  TEscherClientDataRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                          TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  ~TEscherClientDataRecord() override;
  static std::unique_ptr<TEscherClientDataRecord> CreateFromData(TEscherDwgGroupCache* aDwgGroupCache,
                                                                 TEscherDwgCache* aDwgCache,
                                                                 TEscherContainerRecord* aParent);
  // The BIFF8 record the atom takes: OBJ here, TXO for a text box.
  virtual uint16_t ClientRecordId() const { return escher::Obj; }
  TBaseClientData* ClientData() const { return FClientData.get(); }
  // The client data's object id, 0 without client data.
  uint16_t ObjId() const;
  void ArrangeCopyRowsAndCols(int32_t RowOfs, int32_t ColOfs);
  void ArrangeCopySheet(const TSheetInfo& SheetInfo);
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo, bool Forced, IAnchorSheet* dSheet) override;

  bool WaitingClientData(uint16_t& aClientId) override;
  void AssignClientData(std::unique_ptr<TBaseClientData> aClientData) override;
  void SplitRecords(int64_t& NextPos, int64_t& RealSize, int32_t& NextDwg, TBreakList* BreakList) override;
  void SaveToStream(TOle2File& DataStream, TBreakList& BreakList) override;
  std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                          IAnchorSheet* dSheet) override;
  LEGACYXLS_ESCHER_RECREATE(TEscherClientDataRecord)

 private:
  std::unique_ptr<TBaseClientData> FClientData;
};

class TEscherClientTextBoxRecord : public TEscherClientDataRecord {
 public:
  using TEscherClientDataRecord::TEscherClientDataRecord;
  static std::unique_ptr<TEscherClientTextBoxRecord> CreateFromData(TEscherDwgGroupCache* aDwgGroupCache,
                                                                    TEscherDwgCache* aDwgCache,
                                                                    TEscherContainerRecord* aParent);
  uint16_t ClientRecordId() const override { return escher::Txo; }
  // The text of its TXO; empty without one.
  plat::UString Value() const;
  void SetValue(plat::UStringView aValue);
  LEGACYXLS_ESCHER_RECREATE(TEscherClientTextBoxRecord)
};

// The record class of a header (the factory).
std::unique_ptr<TEscherRecord> CreateEscherRecord(const TEscherRecordHeader& aHeader,
                                                  TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache,
                                                  TEscherContainerRecord* aParent);

// A drawing's tree with its caches: what the drawing group and each sheet
// drawing hold. Freeing it sets Destroying, frees the caches and then the
// records, so that no record updates a cache being freed.
class TEscherTree {
 public:
  // A sheet drawing indexes its tree in the four caches; the drawing group
  // gets none and takes no client records.
  TEscherTree(TEscherDwgGroupCache* aDwgGroupCache, bool aSheetDrawing);
  ~TEscherTree();
  TEscherTree(const TEscherTree&) = delete;
  TEscherTree& operator=(const TEscherTree&) = delete;

  void Clear();
  TEscherContainerRecord* Root() const { return FRoot.get(); }
  TEscherDwgCache& Cache() { return FCache; }
  TEscherDwgGroupCache* GroupCache() const { return FGroupCache; }
  // Sets the root of a tree built in code (caches created for a sheet).
  void SetRoot(std::unique_ptr<TEscherContainerRecord> aRoot);
  // This tree becomes a copy of aTree (a sheet drawing of the same drawing
  // group): the drawing record takes a new drawing id and cluster, the
  // shapes new ids; object ids are kept and MaxObjId follows them.
  void CopyFrom(const TEscherTree& aTree, IAnchorSheet* dSheet);

  // First is the MSODRAWINGGROUP or MSODRAWING record just read, with its
  // CONTINUE records; RecordHeader the header that follows it. Reads further
  // drawing records (and, for a sheet, the OBJ and TXO of every client atom)
  // until the tree is complete. A sheet's shape cache is then sorted and its
  // rules resolved. A failure leaves the partial tree here.
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First);
  // The tree as BIFF8 records; nothing without a tree.
  void SaveToStream(TOle2File& DataStream) const;
  // What SaveToStream writes, headers and client records included.
  int64_t TotalSize() const;

 private:
  uint16_t FirstId() const { return FSheetDrawing ? escher::MsoDrawing : escher::MsoDrawingGroup; }
  TEscherDwgGroupCache* FGroupCache;
  bool FSheetDrawing;
  TEscherDwgCache FCache;
  std::unique_ptr<TEscherContainerRecord> FRoot;
};

}  // namespace legacyxls
