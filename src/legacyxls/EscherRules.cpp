/*
 * Handles the rules of a drawing's solver container: connector, arc and callout rules that name
 * shapes by id at fixed offsets of their data. After loading, FixPointers turns each id into the
 * shape record found in the drawing's shape cache, and raises the solver's MaxRuleId to each rule
 * id. When a shape goes, DeleteRef zeroes its slots, and the solver drops any rule that lost a
 * main shape. Copying maps shapes through CopiedTo and takes a fresh rule id from the target
 * solver; ArrangeCopyRowsAndCols duplicates a rule in place once one of its main shapes has been
 * copied.
 */
#include "legacyxls/EscherRules.h"

#include <algorithm>

namespace legacyxls {

TEscherSolverContainerRecord* TRuleRecord::Solver() const { return DwgCache ? DwgCache->Solver : nullptr; }

TEscherSPRecord* TRuleRecord::ShapeOfId(uint32_t aShapeId) const {
  if (!DwgCache || !DwgCache->Shape) return nullptr;
  int32_t at = 0;
  // Find sorts the cache first when needed; an id with no shape gives null.
  return DwgCache->Shape->Find(aShapeId, at) ? DwgCache->Shape->Items(at) : nullptr;
}

// Zero offsets and the same caches: DoCopyTo fills the copy's slots from CopiedTo and gives it the
// next rule id of this drawing's solver.
void TRuleRecord::CopyIntoSolver(IAnchorSheet* dSheet) {
  if (!FParent) return;
  std::unique_ptr<TEscherRecord> copy = CopyTo(this, DwgCache, 0, 0, dSheet);
  copy->FParent = FParent;
  FParent->FContainedRecords.Add(std::move(copy));
}

uint32_t TShapeRuleRecord::RuleId() const { return GetCardinal(Data, 0); }

uint32_t TShapeRuleRecord::ShapeIdAt(int32_t i) const {
  return GetCardinal(Data, ShapeSlots()[static_cast<size_t>(i)].Offset);
}

// Null aShape matches no slot. A true result tells the solver to delete the whole rule.
bool TShapeRuleRecord::DeleteRef(TEscherSPRecord* aShape) {
  bool lostMain = false;
  const auto& slots = ShapeSlots();
  for (size_t i = 0; i < slots.size(); ++i) {
    if (FShapes[i] != aShape || !aShape) continue;
    FShapes[i] = nullptr;
    // The id is written only when the data is long enough to hold that slot.
    if (Data.size() >= slots[i].Offset + 4) SetCardinal(Data, slots[i].Offset, 0);
    if (slots[i].Main) lostMain = true;
  }
  return lostMain;
}

void TShapeRuleRecord::FixPointers() {
  if (TEscherSolverContainerRecord* s = Solver()) s->CheckMax(RuleId());
  // Needs a complete shape cache, so it runs after the whole tree is loaded.
  for (int32_t i = 0; i < ShapeCount(); ++i) FShapes[i] = ShapeOfId(ShapeIdAt(i));
}

// Duplicates at most once, on the first main slot whose shape has a copy; non-main slots never
// trigger it.
void TShapeRuleRecord::ArrangeCopyRowsAndCols(IAnchorSheet* dSheet) {
  const auto& slots = ShapeSlots();
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].Main && FShapes[i] && FShapes[i]->CopiedTo) return CopyIntoSolver(dSheet);
}

std::unique_ptr<TEscherRecord> TShapeRuleRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                                          int32_t ColOfs, IAnchorSheet* dSheet) {
  std::unique_ptr<TEscherRecord> copy = TRuleRecord::DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
  auto* c = static_cast<TShapeRuleRecord*>(copy.get());
  const auto& slots = ShapeSlots();
  for (size_t i = 0; i < slots.size(); ++i) {
    // A shape that was not copied leaves the slot null, and its id becomes 0.
    c->FShapes[i] = FShapes[i] ? dynamic_cast<TEscherSPRecord*>(FShapes[i]->CopiedTo) : nullptr;
    SetCardinal(c->Data, slots[i].Offset, c->FShapes[i] ? c->FShapes[i]->ShapeId() : 0);
  }
  // With no solver in the target drawing, the copy keeps the source rule id.
  if (TEscherSolverContainerRecord* s = NewDwgCache ? NewDwgCache->Solver : nullptr)
    SetCardinal(c->Data, 0, s->IncMaxRuleId());
  return copy;
}

std::unique_ptr<TEscherConnectorRuleRecord> TEscherConnectorRuleRecord::CreateFromData(
    uint32_t aRuleId, uint32_t aSpA, uint32_t aSpB, uint32_t aSpC, TEscherDwgGroupCache* aGroupCache,
    TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent) {
  auto r = std::make_unique<TEscherConnectorRuleRecord>(TEscherRecordHeader{0, escher::ConnectorRule, 24},
                                                        aGroupCache, aDwgCache, aParent);
  // The rule id, then three shape ids at offsets 4, 8 and 12, then two cardinals set to
  // 0xFFFFFFFF.
  const uint32_t v[6] = {aRuleId, aSpA, aSpB, aSpC, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (size_t i = 0; i < 6; ++i) SetCardinal(r->Data, 4 * i, v[i]);
  r->MarkLoaded();
  return r;
}

const std::vector<TShapeRuleRecord::TSlot>& TEscherConnectorRuleRecord::ShapeSlots() const {
  // Each slot is {offset, main}. Losing the shape at 12 drops the connector; losing the one at 4
  // or 8 only zeroes that slot.
  static const std::vector<TSlot> slots = {{4, false}, {8, false}, {12, true}};
  return slots;
}

const std::vector<TShapeRuleRecord::TSlot>& TEscherArcRuleRecord::ShapeSlots() const {
  static const std::vector<TSlot> slots = {{4, true}};
  return slots;
}

const std::vector<TShapeRuleRecord::TSlot>& TEscherCalloutRuleRecord::ShapeSlots() const {
  static const std::vector<TSlot> slots = {{4, true}};
  return slots;
}

TEscherSolverContainerRecord::TEscherSolverContainerRecord(const TEscherRecordHeader& aHeader,
                                                           TEscherDwgGroupCache* aDwgGroupCache,
                                                           TEscherDwgCache* aDwgCache,
                                                           TEscherContainerRecord* aParent)
    : TEscherContainerRecord(aHeader, aDwgGroupCache, aDwgCache, aParent) {
  if (DwgCache) {
    // A drawing holds at most one solver; a second one while loading raises.
    if (DwgCache->Solver) RaiseXls(msg::ErrDuplicatedSolver);
    DwgCache->Solver = this;
  }
}

TEscherSolverContainerRecord::~TEscherSolverContainerRecord() {
  // The rules are freed while the cache still names this solver; it unregisters only if it is
  // still the one named.
  FContainedRecords.Clear();
  if (DwgCache && DwgCache->Solver == this) DwgCache->Solver = nullptr;
}

// Ids step by 2: with MaxRuleId 6, the next rule gets 8.
uint32_t TEscherSolverContainerRecord::IncMaxRuleId() { return MaxRuleId += 2; }

void TEscherSolverContainerRecord::CheckMax(uint32_t aRuleId) {
  // Keeps the largest loaded id, so IncMaxRuleId never hands out an id already in use.
  if (MaxRuleId < aRuleId) MaxRuleId = aRuleId;
}

void TEscherSolverContainerRecord::DeleteRef(TEscherSPRecord* Shape) {
  // Walking backwards keeps Delete(i) from shifting rules not yet visited.
  for (int32_t i = FContainedRecords.Count() - 1; i >= 0; --i) {
    auto* rule = dynamic_cast<TRuleRecord*>(FContainedRecords.Items(i));
    if (rule && rule->DeleteRef(Shape)) FContainedRecords.Delete(i);
  }
}

void TEscherSolverContainerRecord::FixPointers() {
  for (int32_t i = 0; i < FContainedRecords.Count(); ++i)
    if (auto* rule = dynamic_cast<TRuleRecord*>(FContainedRecords.Items(i))) rule->FixPointers();
}

void TEscherSolverContainerRecord::ArrangeCopyRowsAndCols(IAnchorSheet* dSheet) {
  // The count is fixed first, so copies appended to this container during the loop are not visited
  // again.
  const int32_t n = FContainedRecords.Count();
  for (int32_t i = 0; i < n; ++i)
    if (auto* rule = dynamic_cast<TRuleRecord*>(FContainedRecords.Items(i))) rule->ArrangeCopyRowsAndCols(dSheet);
}

void TEscherSolverContainerRecord::SaveToStream(TOle2File& DataStream, TBreakList& BreakList) {
  // The instance is the rule count, capped at what its 12 bits hold.
  const int32_t rules = std::min(FContainedRecords.Count(), 0x0FFF);
  // For example, 3 rules give Pre 0x003F; the low nibble 0xF marks a container.
  Pre = static_cast<uint16_t>(rules * 16 + 0xF);
  TEscherContainerRecord::SaveToStream(DataStream, BreakList);
}

std::unique_ptr<TEscherRecord> TEscherSolverContainerRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                                                      int32_t ColOfs, IAnchorSheet* dSheet) {
  // The copy registers as its drawing's container before its rules are
  // copied, so they take their ids from it.
  std::unique_ptr<TEscherRecord> copy = TEscherRecord::DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
  auto* c = static_cast<TEscherSolverContainerRecord*>(copy.get());
  // A copy within the same drawing continues its rule ids; in another drawing they restart, so the
  // first rule copied there gets 2.
  c->MaxRuleId = NewDwgCache == DwgCache ? MaxRuleId : 0;
  c->FContainedRecords.CopyFrom(&FContainedRecords, NewDwgCache, RowOfs, ColOfs, dSheet);
  return copy;
}

}  // namespace legacyxls
