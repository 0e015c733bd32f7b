/*
 * Keeps the rules of a drawing's solver container in step with the shapes they name. Each rule's
 * Data holds 32-bit fields: the rule id at 0 and, for a connector rule, the start, end and
 * connector shape ids at 4, 8 and 12 and the two sites at 16 and 20; a single-shape rule holds one
 * shape id at 4. After loading, FixPointers (or FixXlsxIds for .xlsx) turns the stored ids into
 * shape pointers and reports the rule id to the solver. Copying remaps the pointers through the
 * copy stamp and rewrites the ids, and deleting a shape clears the references and may drop the
 * rule.
 */
#include "engine/drawingrecords/RuleRecords.h"

#include "engine/core/ByteRoutines.h"
#include "engine/drawingrecords/ShapeRecords.h"

namespace dzv {

uint32_t TRuleRecord::Field(int32_t offset) const {
  // A field that does not fit in Data reads as 0, the same value as "no shape": an 8-byte rule
  // gives 0 for Field(12).
  return offset + 4 <= static_cast<int32_t>(Data.size()) ? BytesGetUInt32(Data, offset) : 0;
}

void TRuleRecord::SetField(int32_t offset, uint32_t value) {
  // Writes past the end of Data are dropped, so a short rule keeps its size.
  if (offset + 4 <= static_cast<int32_t>(Data.size())) BytesSetUInt32(Data, offset, value);
}

TEscherSolverContainerRecord* TRuleRecord::Solver() const {
  // A rule inside a solver container uses that container; a detached rule falls back to the
  // drawing's registered solver, and with neither the result is null.
  auto* solver = dynamic_cast<TEscherSolverContainerRecord*>(Parent);
  if (solver == nullptr && DwgCache != nullptr) solver = DwgCache->Solver;
  return solver;
}

TEscherSpRecord* TRuleRecord::Resolve(int32_t offset) const {
  const uint32_t id = Field(offset);
  // Id 0 means no shape and is never looked up.
  return id != 0 && DwgCache != nullptr ? DwgCache->FindShape(id) : nullptr;
}

TEscherSpRecord* TRuleRecord::CopyOf(TEscherSpRecord* shape, const TCopyStamp& stamp) {
  // Null when the shape was not copied by that operation or when its copy is not a shape record.
  return shape != nullptr ? dynamic_cast<TEscherSpRecord*>(shape->GetCopiedTo(stamp)) : nullptr;
}

std::unique_ptr<TEscherRecord> TRuleRecord::CopyRule(TCoreSheetInfo* copyContext, TEscherDwgGroupCache* groupCache,
                                                     TEscherDwgCache* dwgCache, TCopyStamp& stamp) {
  // The stamp is reset first, so without a copy context CopyOf finds no copies.
  stamp = TCopyStamp();
  if (copyContext != nullptr) copyContext->GetCopyStamp(stamp);
  // Row and column offsets are not passed on, because a rule has no cell anchor.
  std::unique_ptr<TEscherRecord> copy = TEscherDataRecord::CopyTo(0, 0, copyContext, groupCache, dwgCache);
  // The new rule id comes from the source rule's solver, which raises that solver's counter.
  if (TEscherSolverContainerRecord* solver = Solver())
    static_cast<TRuleRecord*>(copy.get())->SetField(0, static_cast<uint32_t>(solver->IncMaxRuleId()));
  return copy;
}

void TRuleRecord::CopyIfCopied(TEscherSpRecord* shape, int32_t rowOffset, int32_t colOffset,
                               TCoreSheetInfo* copyContext) {
  TCopyStamp stamp;
  if (copyContext != nullptr) copyContext->GetCopyStamp(stamp);
  TEscherSolverContainerRecord* solver = Solver();
  // Only a rule whose followed shape has a copy in this operation is copied, and the copy joins
  // the same solver as the original.
  if (shape == nullptr || solver == nullptr || CopyOf(shape, stamp) == nullptr) return;
  // The virtual CopyTo remaps every shape reference of the copy to the shapes' copies.
  std::unique_ptr<TEscherRecord> copy = CopyTo(rowOffset, colOffset, copyContext, DwgGroupCache, DwgCache);
  copy->Parent = solver;
  solver->ContainedRecords.Add(std::move(copy));
}

// ---------------------------------------------------------------------------
// Connector rule

std::unique_ptr<TEscherConnectorRuleRecord> TEscherConnectorRuleRecord::CreateNew(
    TEscherSolverContainerRecord* solver, bool xlsx, int32_t endSite, int32_t startSite, int64_t connectorId,
    int64_t endId, int64_t startId) {
  // 24 zero bytes make six 32-bit fields, each 0 until it is set below.
  auto rule = std::make_unique<TEscherConnectorRuleRecord>(
      1, kEscherConnectorRuleId, plat::TBytes(24, 0), solver != nullptr ? solver->DwgGroupCache : nullptr,
      solver != nullptr ? solver->DwgCache : nullptr, solver);
  if (solver != nullptr) rule->SetField(0, static_cast<uint32_t>(solver->IncMaxRuleId()));
  // With xlsx, start and end are .xlsx object ids held aside until FixXlsxIds maps them to shapes;
  // the connector id is written at once in both cases.
  if (xlsx) {
    rule->PendingXlsxStart = startId > 0 ? startId : 0;
    rule->PendingXlsxEnd = endId > 0 ? endId : 0;
  } else {
    if (startId > 0) rule->SetField(4, static_cast<uint32_t>(startId));
    if (endId > 0) rule->SetField(8, static_cast<uint32_t>(endId));
  }
  if (connectorId > 0) rule->SetField(12, static_cast<uint32_t>(connectorId));
  if (startSite > 0) rule->SetField(16, static_cast<uint32_t>(startSite));
  if (endSite > 0) rule->SetField(20, static_cast<uint32_t>(endSite));
  return rule;
}

std::unique_ptr<TEscherRecord> TEscherConnectorRuleRecord::Clone() const {
  auto c = CloneAs<TEscherConnectorRuleRecord>();
  c->StartShape = StartShape;
  c->EndShape = EndShape;
  c->ConnectorShape = ConnectorShape;
  c->PendingXlsxStart = PendingXlsxStart;
  c->PendingXlsxEnd = PendingXlsxEnd;
  return c;
}

std::unique_ptr<TEscherRecord> TEscherConnectorRuleRecord::CopyTo(int32_t, int32_t, TCoreSheetInfo* copyContext,
                                                                  TEscherDwgGroupCache* groupCache,
                                                                  TEscherDwgCache* dwgCache) {
  TCopyStamp stamp;
  std::unique_ptr<TEscherRecord> copy = CopyRule(copyContext, groupCache, dwgCache, stamp);
  auto* rule = static_cast<TEscherConnectorRuleRecord*>(copy.get());
  // Index i pairs reference i with field 4 + 4i: start at 4, end at 8, connector at 12.
  TEscherSpRecord** refs[] = {&rule->StartShape, &rule->EndShape, &rule->ConnectorShape};
  TEscherSpRecord* sources[] = {StartShape, EndShape, ConnectorShape};
  for (int32_t i = 0; i < 3; ++i) {
    *refs[i] = CopyOf(sources[i], stamp);
    // A shape left out of the copy leaves a null reference and a 0 field; for example, a start
    // shape 1025 copied as 2049 writes 2049 at 4, while an end shape that was not copied writes 0
    // at 8.
    rule->SetField(4 + 4 * i, *refs[i] != nullptr ? static_cast<uint32_t>((*refs[i])->GetShapeId()) : 0);
  }
  return copy;
}

bool TEscherConnectorRuleRecord::DeleteRef(const TEscherSpRecord* shape) {
  TEscherSpRecord** refs[] = {&StartShape, &EndShape, &ConnectorShape};
  // Every matching slot is cleared, so a shape that is both start and end loses both.
  for (int32_t i = 0; i < 3; ++i)
    if (*refs[i] == shape) {
      *refs[i] = nullptr;
      SetField(4 + 4 * i, 0);
    }
  // Losing the start or end shape keeps the rule; only a rule without its connector is reported
  // for removal.
  return ConnectorShape == nullptr;
}

void TEscherConnectorRuleRecord::FixPointers() {
  if (TEscherSolverContainerRecord* solver = Solver()) solver->CheckMax(RuleId());
  StartShape = Resolve(4);
  EndShape = Resolve(8);
  ConnectorShape = Resolve(12);
}

void TEscherConnectorRuleRecord::FixXlsxIds(const TXlsxIdToShapeDictionary& ids) {
  if (TEscherSolverContainerRecord* solver = Solver()) solver->CheckMax(RuleId());
  auto fix = [&](int64_t& pending, TEscherSpRecord*& ref, int32_t offset) {
    ref = nullptr;
    // Ids of 0 or less, unknown ids and entries without a shape record all give a null reference
    // and a 0 field.
    auto it = pending > 0 ? ids.find(pending) : ids.end();
    if (it != ids.end() && it->second != nullptr) ref = it->second->Sp;
    SetField(offset, ref != nullptr ? static_cast<uint32_t>(ref->GetShapeId()) : 0);
    // The pending id is consumed, so both pending ids are 0 after this call.
    pending = 0;
  };
  fix(PendingXlsxStart, StartShape, 4);
  fix(PendingXlsxEnd, EndShape, 8);
  // CreateNew stored the connector id as a shape id, so it is resolved like a loaded one.
  ConnectorShape = Resolve(12);
}

void TEscherConnectorRuleRecord::ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset,
                                                        TCoreSheetInfo* copyContext) {
  // The rule follows its connector: it is copied when the connector line is copied, whatever
  // happens to the joined shapes.
  CopyIfCopied(ConnectorShape, rowOffset, colOffset, copyContext);
}

// ---------------------------------------------------------------------------
// Arc and callout rules

std::unique_ptr<TEscherRecord> TEscherSingleShapeRuleRecord::CopyTo(int32_t, int32_t, TCoreSheetInfo* copyContext,
                                                                    TEscherDwgGroupCache* groupCache,
                                                                    TEscherDwgCache* dwgCache) {
  TCopyStamp stamp;
  std::unique_ptr<TEscherRecord> copy = CopyRule(copyContext, groupCache, dwgCache, stamp);
  auto* rule = static_cast<TEscherSingleShapeRuleRecord*>(copy.get());
  rule->Shape = CopyOf(Shape, stamp);
  // As for connectors, a shape that was not copied gives a null reference and a 0 field.
  rule->SetField(4, rule->Shape != nullptr ? static_cast<uint32_t>(rule->Shape->GetShapeId()) : 0);
  return copy;
}

bool TEscherSingleShapeRuleRecord::DeleteRef(const TEscherSpRecord* shape) {
  if (Shape == shape) {
    Shape = nullptr;
    SetField(4, 0);
  }
  // Also true when the shape was already null before the call.
  return Shape == nullptr;
}

void TEscherSingleShapeRuleRecord::FixPointers() {
  if (TEscherSolverContainerRecord* solver = Solver()) solver->CheckMax(RuleId());
  Shape = Resolve(4);
}

void TEscherSingleShapeRuleRecord::ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset,
                                                          TCoreSheetInfo* copyContext) {
  CopyIfCopied(Shape, rowOffset, colOffset, copyContext);
}

std::unique_ptr<TEscherRecord> TEscherArcRuleRecord::Clone() const {
  auto c = CloneAs<TEscherArcRuleRecord>();
  c->Shape = Shape;
  return c;
}

std::unique_ptr<TEscherRecord> TEscherCallOutRuleRecord::Clone() const {
  auto c = CloneAs<TEscherCallOutRuleRecord>();
  c->Shape = Shape;
  return c;
}

// ---------------------------------------------------------------------------
// Align rule

std::unique_ptr<TEscherRecord> TEscherAlignRuleRecord::Clone() const { return CloneAs<TEscherAlignRuleRecord>(); }

void TEscherAlignRuleRecord::FixPointers() {
  // There is no shape to resolve; only the rule id is reported to the solver.
  if (TEscherSolverContainerRecord* solver = Solver()) solver->CheckMax(RuleId());
}

}  // namespace dzv
