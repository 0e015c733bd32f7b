#pragma once
// The solver container of a sheet drawing and its rules: connector rules
// (the two shapes a connector joins), arc and callout rules. Rules name
// shapes by id; after a load they are resolved to shape records, they lose a
// shape that is freed (and go with their main shape), copies of rules join
// copied shapes, and the rule count is written in the container's header.
// Align rules are kept as read and written back unchanged.

#include <cstdint>

#include "legacyxls/EscherRecords.h"

namespace legacyxls {

class TRuleRecord : public TEscherDataRecord {
 public:
  using TEscherDataRecord::TEscherDataRecord;
  // Drops references to aShape; true when the rule lost its main shape.
  virtual bool DeleteRef(TEscherSPRecord* aShape) = 0;
  // Turns the stored shape ids into shape records.
  virtual void FixPointers() = 0;
  // Copies the rule when its main shape was copied in this copy operation.
  virtual void ArrangeCopyRowsAndCols(IAnchorSheet* dSheet) = 0;

 protected:
  TEscherSolverContainerRecord* Solver() const;
  // The shape of aShapeId in the drawing's shape cache, or null.
  TEscherSPRecord* ShapeOfId(uint32_t aShapeId) const;
  // Copies this rule into its own drawing and appends it to the container.
  void CopyIntoSolver(IAnchorSheet* dSheet);
};

// Rules naming shapes by their ids at fixed body offsets; the first is the
// main shape.
class TShapeRuleRecord : public TRuleRecord {
 public:
  using TRuleRecord::TRuleRecord;
  uint32_t RuleId() const;
  int32_t ShapeCount() const { return static_cast<int32_t>(ShapeSlots().size()); }
  TEscherSPRecord* Shape(int32_t i) const { return FShapes[static_cast<size_t>(i)]; }
  uint32_t ShapeIdAt(int32_t i) const;

  bool DeleteRef(TEscherSPRecord* aShape) override;
  void FixPointers() override;
  void ArrangeCopyRowsAndCols(IAnchorSheet* dSheet) override;
  std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                          IAnchorSheet* dSheet) override;

 protected:
  struct TSlot {
    size_t Offset;  // of the shape id in the body
    bool Main;
  };
  virtual const std::vector<TSlot>& ShapeSlots() const = 0;

 private:
  TEscherSPRecord* FShapes[3] = {nullptr, nullptr, nullptr};
};

// RuleId, shapes A, B and C (the connector), connection sites on A and B.
class TEscherConnectorRuleRecord : public TShapeRuleRecord {
 public:
  using TShapeRuleRecord::TShapeRuleRecord;
  enum { A = 0, B = 1, C = 2 };
  static std::unique_ptr<TEscherConnectorRuleRecord> CreateFromData(uint32_t aRuleId, uint32_t aSpA, uint32_t aSpB,
                                                                    uint32_t aSpC, TEscherDwgGroupCache* aGroupCache,
                                                                    TEscherDwgCache* aDwgCache,
                                                                    TEscherContainerRecord* aParent);
  LEGACYXLS_ESCHER_RECREATE(TEscherConnectorRuleRecord)
 protected:
  const std::vector<TSlot>& ShapeSlots() const override;
};

// RuleId and the arc shape.
class TEscherArcRuleRecord : public TShapeRuleRecord {
 public:
  using TShapeRuleRecord::TShapeRuleRecord;
  LEGACYXLS_ESCHER_RECREATE(TEscherArcRuleRecord)
 protected:
  const std::vector<TSlot>& ShapeSlots() const override;
};

// RuleId and the callout shape.
class TEscherCalloutRuleRecord : public TShapeRuleRecord {
 public:
  using TShapeRuleRecord::TShapeRuleRecord;
  LEGACYXLS_ESCHER_RECREATE(TEscherCalloutRuleRecord)
 protected:
  const std::vector<TSlot>& ShapeSlots() const override;
};

// Kept as read: no operation needs its fields.
class TEscherAlignRuleRecord : public TRuleRecord {
 public:
  using TRuleRecord::TRuleRecord;
  bool DeleteRef(TEscherSPRecord*) override { return false; }
  void FixPointers() override {}
  void ArrangeCopyRowsAndCols(IAnchorSheet*) override {}
  LEGACYXLS_ESCHER_RECREATE(TEscherAlignRuleRecord)
};

class TEscherSolverContainerRecord : public TEscherContainerRecord {
 public:
  TEscherSolverContainerRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                               TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  ~TEscherSolverContainerRecord() override;
  uint32_t MaxRuleId = 0;

  uint32_t IncMaxRuleId();
  void CheckMax(uint32_t aRuleId);
  void DeleteRef(TEscherSPRecord* Shape);
  void FixPointers();
  void ArrangeCopyRowsAndCols(IAnchorSheet* dSheet);
  void SaveToStream(TOle2File& DataStream, TBreakList& BreakList) override;
  std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                          IAnchorSheet* dSheet) override;
  LEGACYXLS_ESCHER_RECREATE(TEscherSolverContainerRecord)
};

}  // namespace legacyxls
