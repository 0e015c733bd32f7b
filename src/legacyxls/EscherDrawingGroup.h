#pragma once
// The workbook's drawing group and the records that hand out ids: the
// drawing group record gives each sheet drawing an id and clusters of 1024
// shape ids; a drawing's record counts its shapes and asks for new ids. The
// drawing group outlives every sheet drawing: a drawing record frees its
// clusters in the group record when it goes.

#include <cstdint>
#include <memory>

#include "legacyxls/EscherRecords.h"

namespace legacyxls {

class TEscherDggRecord : public TEscherDataRecord {
 public:
  TEscherDggRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                   TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  ~TEscherDggRecord() override;
  static std::unique_ptr<TEscherDggRecord> CreateFromData(TEscherDwgGroupCache* aDwgGroupCache,
                                                          TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);

  uint32_t MaxShapeId() const { return Field(0); }
  uint32_t IdClCount() const { return Field(4); }
  uint32_t ShapesSaved() const { return Field(8); }
  uint32_t DwgSaved() const { return Field(12); }
  int32_t ClusterCount() const { return (TotalDataSize - 16) / 8; }
  uint32_t ClusterDg(int32_t k) const { return Field(16 + 8 * static_cast<size_t>(k)); }
  uint32_t ClusterUsed(int32_t k) const { return Field(20 + 8 * static_cast<size_t>(k)); }

  void GetNewDgIdAndCluster(uint32_t& DgId, int64_t& FirstShapeId);
  void AddNewCluster(uint32_t DgId, uint32_t ShapeCount, int64_t& FirstShapeId);
  int64_t AddImage(uint32_t DgId, int64_t LastImageId);
  void RemoveImage(uint32_t DgId);
  void DestroyClusters(uint32_t DgId);
  void AddDwg();
  bool IsEmpty() const { return DwgSaved() == 0; }
  LEGACYXLS_ESCHER_RECREATE(TEscherDggRecord)

 private:
  uint32_t Field(size_t pos) const { return pos + 4 <= Data.size() ? GetCardinal(Data, pos) : 0; }
  void SetField(size_t pos, uint32_t v);
  void AllocCluster(uint32_t& DgId, bool NewDg, int64_t& FirstShapeId, uint32_t ShapeCount);
};

// A sheet drawing's record: its shape count and last shape id; the
// instance is the drawing id.
class TEscherDgRecord : public TEscherDataRecord, public IEscherShapeIds {
 public:
  TEscherDgRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                  TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  ~TEscherDgRecord() override;
  static std::unique_ptr<TEscherDgRecord> CreateFromData(uint32_t csp, uint32_t cspidCur, int64_t FirstShapeId,
                                                         TEscherDwgGroupCache* aDwgGroupCache,
                                                         TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  uint32_t ShapeCount() const { return Data.size() >= 4 ? GetCardinal(Data, 0) : 0; }
  uint32_t MaxSpId() const { return Data.size() >= 8 ? GetCardinal(Data, 4) : 0; }
  uint32_t IncMaxShapeId() override;
  void DecShapeCount() override;
  std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                          IAnchorSheet* dSheet) override;
  LEGACYXLS_ESCHER_RECREATE(TEscherDgRecord)

 private:
  TEscherDggRecord* Dgg() const;
};

class TEscherSplitMenuRecord : public TEscherDataRecord {
 public:
  using TEscherDataRecord::TEscherDataRecord;
  static std::unique_ptr<TEscherSplitMenuRecord> CreateFromData(TEscherDwgGroupCache* aDwgGroupCache,
                                                                TEscherDwgCache* aDwgCache,
                                                                TEscherContainerRecord* aParent);
  LEGACYXLS_ESCHER_RECREATE(TEscherSplitMenuRecord)
};

// The workbook's drawing group: MSODRAWINGGROUP records read into one tree,
// completed with its default children when the workbook first needs them.
class TDrawingGroup {
 public:
  TDrawingGroup();
  ~TDrawingGroup();
  TDrawingGroup(const TDrawingGroup&) = delete;
  TDrawingGroup& operator=(const TDrawingGroup&) = delete;

  void Clear();
  bool HasContainer() const { return FTree.Root() != nullptr; }
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First);
  void SaveToStream(TOle2File& DataStream) const;
  int64_t TotalSize() const;
  void AddDwg();
  // Root, drawing group record, picture store, default properties and split
  // menu colours, each added when missing.
  void EnsureDwgGroup();
  TEscherDwgGroupCache* RecordCache() { return &FRecordCache; }
  TEscherDggRecord* Dgg() const { return static_cast<TEscherDggRecord*>(FRecordCache.Dgg); }
  TEscherContainerRecord* Root() const { return FTree.Root(); }

 private:
  TEscherDwgGroupCache FRecordCache;
  TEscherTree FTree;
};

}  // namespace legacyxls
