#pragma once
// The rules of a drawing's solver container: a connector rule ties a
// connector line to the shapes it joins, an arc rule and a callout rule name
// the shape they govern. In the file they name shapes by shape id; in memory
// they point at the shape records, so that they follow shapes that are
// copied or deleted. Align rules are kept as read.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/drawingrecords/EscherRecord.h"

namespace dzv {

class TEscherSpContainerRecord;

inline constexpr int32_t kEscherConnectorRuleId = 0xF012;
inline constexpr int32_t kEscherAlignRuleId = 0xF013;
inline constexpr int32_t kEscherArcRuleId = 0xF014;
inline constexpr int32_t kEscherCalloutRuleId = 0xF017;

// Shapes of a drawing read from an .xlsx file by their object ids there.
using TXlsxIdToShapeDictionary = std::unordered_map<int64_t, TEscherSpContainerRecord*>;

class TRuleRecord : public TEscherDataRecord {
 public:
  using TEscherDataRecord::TEscherDataRecord;

  // Forgets a shape being deleted; true when the rule has no reason to
  // exist any more.
  virtual bool DeleteRef(const TEscherSpRecord* shape) = 0;
  // After loading or copying: shape ids become references.
  virtual void FixPointers() = 0;
  virtual void FixXlsxIds(const TXlsxIdToShapeDictionary& /*ids*/) {}
  // Copies the rule for shapes copied within the drawing.
  virtual void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext) = 0;

  int64_t RuleId() const { return Field(0); }

 protected:
  uint32_t Field(int32_t offset) const;
  void SetField(int32_t offset, uint32_t value);
  TEscherSolverContainerRecord* Solver() const;
  // The shape the stored id names in the drawing, or none.
  TEscherSpRecord* Resolve(int32_t offset) const;
  // The copy of shape made by the copy operation of stamp, or none.
  static TEscherSpRecord* CopyOf(TEscherSpRecord* shape, const TCopyStamp& stamp);
  // The copy with a new rule id of the source solver; stamp is the copy
  // operation's, for the caller to map the shapes.
  std::unique_ptr<TEscherRecord> CopyRule(TCoreSheetInfo* copyContext, TEscherDwgGroupCache* groupCache,
                                          TEscherDwgCache* dwgCache, TCopyStamp& stamp);
  void CopyIfCopied(TEscherSpRecord* shape, int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext);
};

class TEscherConnectorRuleRecord final : public TRuleRecord {
 public:
  using TRuleRecord::TRuleRecord;
  // A new rule of solver with the next rule id; ids and sites above 0 are
  // written (with xlsx, start and end wait as .xlsx object ids).
  static std::unique_ptr<TEscherConnectorRuleRecord> CreateNew(TEscherSolverContainerRecord* solver, bool xlsx,
                                                               int32_t endSite, int32_t startSite,
                                                               int64_t connectorId, int64_t endId, int64_t startId);

  TEscherSpRecord* StartShape = nullptr;
  TEscherSpRecord* EndShape = nullptr;
  TEscherSpRecord* ConnectorShape = nullptr;
  int64_t PendingXlsxStart = 0;
  int64_t PendingXlsxEnd = 0;

  // 0 start, 1 end, 2 connector.
  int64_t ShapeId(int32_t position) const { return Field(4 + 4 * position); }
  int32_t StartSite() const { return static_cast<int32_t>(Field(16)); }
  int32_t EndSite() const { return static_cast<int32_t>(Field(20)); }

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  bool DeleteRef(const TEscherSpRecord* shape) override;
  void FixPointers() override;
  void FixXlsxIds(const TXlsxIdToShapeDictionary& ids) override;
  void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext) override;
};

// An arc or callout rule: one shape, its id at offset 4.
class TEscherSingleShapeRuleRecord : public TRuleRecord {
 public:
  using TRuleRecord::TRuleRecord;
  TEscherSpRecord* Shape = nullptr;
  int64_t ShapeId() const { return Field(4); }

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  bool DeleteRef(const TEscherSpRecord* shape) override;
  void FixPointers() override;
  void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext) override;
};

class TEscherArcRuleRecord final : public TEscherSingleShapeRuleRecord {
 public:
  using TEscherSingleShapeRuleRecord::TEscherSingleShapeRuleRecord;
  std::unique_ptr<TEscherRecord> Clone() const override;
};

class TEscherCallOutRuleRecord final : public TEscherSingleShapeRuleRecord {
 public:
  using TEscherSingleShapeRuleRecord::TEscherSingleShapeRuleRecord;
  std::unique_ptr<TEscherRecord> Clone() const override;
};

// Kept as data: it refers to no shape we follow, copies byte for byte and
// only keeps the solver's highest rule id up to date.
class TEscherAlignRuleRecord final : public TRuleRecord {
 public:
  using TRuleRecord::TRuleRecord;
  std::unique_ptr<TEscherRecord> Clone() const override;
  bool DeleteRef(const TEscherSpRecord*) override { return false; }
  void FixPointers() override;
  void ArrangeCopyRowsAndCols(int32_t, int32_t, TCoreSheetInfo*) override {}
};

}  // namespace dzv
