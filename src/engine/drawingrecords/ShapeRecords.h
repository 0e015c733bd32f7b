#pragma once
// Shape identifiers and shape records: the drawing group record FDGG hands
// out identifiers in clusters of 1,024 per drawing, the drawing record FDG
// counts a sheet drawing's shapes; FSP, the shape and group containers, the
// group coordinates FSPGR and child anchors of grouped shapes, the split
// menu colours and the solver container of connector rules.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/drawingrecords/EscherRecord.h"

namespace dzv {

inline constexpr int32_t kEscherDggId = 0xF006;
inline constexpr int32_t kEscherDgId = 0xF008;
inline constexpr int32_t kEscherSpgrId = 0xF009;
inline constexpr int32_t kEscherSpId = 0xF00A;
inline constexpr int32_t kEscherChildAnchorId = 0xF00F;
inline constexpr int32_t kEscherSplitMenuId = 0xF11E;
inline constexpr int32_t kEscherSpgrContainerId = 0xF003;
inline constexpr int32_t kEscherSpContainerId = 0xF004;
inline constexpr int32_t kEscherSolverContainerId = 0xF005;
inline constexpr int32_t kShapeIdsPerCluster = 1024;

// FDGG: the workbook's shape identifier clusters.
class TEscherDggRecord : public TEscherDataRecord {
 public:
  TEscherDggRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                   TEscherContainerRecord* parent);
  // A new FDGG: no clusters, spidMax 2.
  TEscherDggRecord(TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  ~TEscherDggRecord() override;

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;

  uint32_t SpidMax() const;
  uint32_t Cidcl() const;
  uint32_t CspSaved() const;
  uint32_t CdgSaved() const;
  int32_t ClusterCount() const;
  uint32_t ClusterDgId(int32_t index) const;
  uint32_t ClusterUsed(int32_t index) const;

  // Gives the drawing a cluster (with newId, a new drawing id first) and
  // returns the cluster's first shape id.
  void AddNewCluster(int32_t& dgId, bool newId, int32_t initialCount, int64_t& firstShapeId);
  void GetNewDgIdAndCluster(int32_t& dgId, int64_t& firstShapeId);
  int64_t GetNewShapeId(int32_t dgId, int64_t lastShapeId);
  // Counts the shape id as used when it lies in a cluster of the drawing
  // dgId (later new ids of that cluster come after it); false when it lies
  // elsewhere, and nothing changes.
  bool TakeShapeId(int32_t dgId, int64_t shapeId);
  void RemoveShape();
  void DestroyClusters(int32_t dgId);
  bool IsEmpty() const { return CdgSaved() == 0; }

 private:
  void Register();
  void SetField(int32_t offset, uint32_t value);
};

// FDG: a sheet drawing's shape count and last shape id; the instance is the
// drawing id.
class TEscherDgRecord : public TEscherDataRecord {
 public:
  TEscherDgRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                  TEscherContainerRecord* parent);
  TEscherDgRecord(int32_t dgId, int64_t shapeCount, int64_t firstShapeId, TEscherDwgGroupCache* groupCache,
                  TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  ~TEscherDgRecord() override;

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;

  uint32_t Csp() const;
  uint32_t SpidCur() const;
  int64_t IncMaxShapeId();
  // The id a shape had in the file it is read from, when that id lies in a
  // cluster of this drawing and no shape of the drawing has it; else the
  // next id, as IncMaxShapeId gives it.
  int64_t TakeKeptShapeId(int64_t keptId);
  void DecShapeCount();
  // The shape count written leaves out the shapes the save leaves out.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) override;

 private:
  void Register();
};

// FSP: a shape's id and flags; the instance is the shape type.
class TEscherSpRecord : public TEscherDataRecord {
 public:
  enum : uint32_t {
    kGroup = 0x1, kChild = 0x2, kPatriarch = 0x4, kDeleted = 0x8, kOleShape = 0x10, kHaveMaster = 0x20,
    kFlipH = 0x40, kFlipV = 0x80, kConnector = 0x100, kHaveAnchor = 0x200, kBackground = 0x400, kHaveSpt = 0x800
  };
  TEscherSpRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                  TEscherContainerRecord* parent);
  // A new shape record; registers at once.
  TEscherSpRecord(int32_t typeAndVersion, uint32_t flags, int64_t shapeId, TEscherDwgGroupCache* groupCache,
                  TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  // A detached key holding only a shape id, for lookups.
  explicit TEscherSpRecord(int64_t shapeId);
  ~TEscherSpRecord() override;

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  void AfterCreate(IWorkbookApi* workbook) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) override;

  int64_t GetShapeId() const;
  void SetShapeId(int64_t shapeId);
  uint32_t GetFlags() const;
  void SetFlags(uint32_t flags);
  int32_t GetShapeType() const { return Instance(); }
  void SetShapeType(int32_t shapeType) { SetInstance(shapeType); }

 private:
  void Register();
  bool registered_ = false;
  int64_t registeredId_ = 0;
};

// SpContainer: one shape, with shortcuts to its records.
class TEscherSpContainerRecord : public TEscherContainerRecord {
 public:
  using TEscherContainerRecord::TEscherContainerRecord;
  TEscherSpRecord* Sp = nullptr;
  TEscherRecord* OPT = nullptr;
  TEscherRecord* ClientAnchor = nullptr;
  TEscherRecord* ChildAnchor = nullptr;
  std::unique_ptr<TEscherRecord> Clone() const override;
  // A chart object whose chart has no BIFF8 records.
  bool LeftOutOfSave() const override;
};

// SpgrContainer: a group of shapes; the first one of a drawing is its
// patriarch.
class TEscherSpgrContainerRecord : public TEscherContainerRecord {
 public:
  TEscherSpgrContainerRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                             TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  ~TEscherSpgrContainerRecord() override;
  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
};

// FSPGR and ChildAnchor: a rectangle of four values, stored as 32-bit
// integers.
class TEscherBaseChildAnchorRecord : public TEscherRecord {
 public:
  TEscherBaseChildAnchorRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                               TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  int64_t Left = 0;
  int64_t Top = 0;
  int64_t Right = 0;
  int64_t Bottom = 0;

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  void Load(const uint8_t* bytes, int64_t count) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) override;
  int64_t TotalSizeNoSplit() const override { return kEscherHeaderSize + 16; }
  void SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) override;
  int32_t CompareRec(const TEscherRecord* other) const override;
  std::array<int64_t, 4> GetAnchor() const { return {Left, Top, Right, Bottom}; }
  // Turns the box about its centre when the angle is about a quarter turn;
  // into out when given, else into the record.
  void ApplyRotation(std::array<int64_t, 4>* out, double angle);

 protected:
  void SetBox(int64_t x, int64_t y, int64_t w, int64_t h);
};

class TEscherSpgrRecord : public TEscherBaseChildAnchorRecord {
 public:
  using TEscherBaseChildAnchorRecord::TEscherBaseChildAnchorRecord;
  // A new FSPGR: version 1, from a position and a size.
  static std::unique_ptr<TEscherSpgrRecord> Create(int64_t x, int64_t y, int64_t w, int64_t h,
                                                   TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                                                   TEscherContainerRecord* parent);
  std::unique_ptr<TEscherRecord> Clone() const override;
};

class TEscherChildAnchorRecord : public TEscherBaseChildAnchorRecord {
 public:
  // Registers as ChildAnchor of its shape container.
  TEscherChildAnchorRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                           TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  ~TEscherChildAnchorRecord() override;
  static std::unique_ptr<TEscherChildAnchorRecord> CreateRotated(int64_t x, int64_t y, int64_t w, int64_t h,
                                                                 double angle, TEscherDwgGroupCache* groupCache,
                                                                 TEscherDwgCache* dwgCache,
                                                                 TEscherContainerRecord* parent);
  std::unique_ptr<TEscherRecord> Clone() const override;
  TEscherRecord* SetParent(TEscherContainerRecord* parent) override;

 private:
  void Register();
};

// The split menu colours.
class TEscherSplitMenuRecord : public TEscherDataRecord {
 public:
  using TEscherDataRecord::TEscherDataRecord;
  // A new one: instance 4, four colours.
  TEscherSplitMenuRecord(TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  std::unique_ptr<TEscherRecord> Clone() const override;
};

// The solver container: the drawing's rules.
class TEscherSolverContainerRecord : public TEscherContainerRecord {
 public:
  TEscherSolverContainerRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                               TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  ~TEscherSolverContainerRecord() override;
  int64_t MaxRuleId = 0;

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) override;
  int64_t IncMaxRuleId() { return MaxRuleId += 2; }
  void CheckMax(int64_t ruleId) {
    if (MaxRuleId < ruleId) MaxRuleId = ruleId;
  }
  // Removes every rule (from the last) that loses its reason to exist.
  void DeleteRef(const TEscherSpRecord* shape);
  void FixPointers();
  // Rules of shapes copied within the drawing get copies for the copies.
  void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext);

 private:
  void Register();
};

class TEscherOPTRecord;

// Turns a picture shape upright as its JPEG orientation (0..7, see
// GetJpegOrientation) says: the rotation property takes the orientation's
// angle and the shape's flips become the orientation's, each reversed where
// the picture asks for a flip of its own. Orientation 0 changes nothing.
void ApplyJpegOrientation(int32_t orientation, bool flipH, bool flipV, TEscherSpRecord& shape,
                          TEscherOPTRecord& options);

}  // namespace dzv
