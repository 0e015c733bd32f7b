// Solver rules following their shapes (LibreOffice's connector, deletions,
// copies, align rules kept as data) and option-button groups (chains from a
// file, copies joining a group box, check states from the linked cell).

#include <gtest/gtest.h>

#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/CellValue.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv::drawing_test {
namespace {

// The connector rule of sheet resolved to the shapes of the ids given.
void CheckRule(TEscherDrawingStream& sheet, int64_t ruleId, const int64_t (&ids)[3]) {
  // The helper checks one connector rule. FixPointers has to run before StartShape, EndShape and
  // ConnectorShape are read, because those pointers are resolved from the stored shape ids. An id
  // of 0 must leave its pointer null. Any other id must resolve to a shape that carries that id.
  TEscherSolverContainerRecord* solver = sheet.DwgCache().Solver;
  ASSERT_NE(nullptr, solver);
  solver->FixPointers();
  auto* rule = dynamic_cast<TEscherConnectorRuleRecord*>(solver->ContainedRecords[0]);
  ASSERT_NE(nullptr, rule);
  EXPECT_EQ(ruleId, rule->RuleId());
  EXPECT_EQ(ruleId, solver->MaxRuleId);
  // The pointers are listed in the same order as ShapeId(0), ShapeId(1) and ShapeId(2): start,
  // end, connector. This lets one index compare an id with its resolved shape.
  TEscherSpRecord* refs[] = {rule->StartShape, rule->EndShape, rule->ConnectorShape};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ids[i], rule->ShapeId(i));
    if (ids[i] == 0) {
      EXPECT_EQ(nullptr, refs[i]);
    } else {
      ASSERT_NE(nullptr, refs[i]) << i;
      EXPECT_EQ(ids[i], refs[i]->GetShapeId());
    }
  }
}

TEST(Rules, LibreOfficesConnectorResolvesToTheShapesTheWalkerReads) {
  const auto file = biff8test::DataPath("drawingrecords", "drawings.xls");
  const std::string listing = Walker("", file);
  const size_t at = listing.find("rule=");
  ASSERT_NE(std::string::npos, at);
  // Skips the five characters of "rule=". The fields after it are read as
  // "ruleId,start,end,connector", and the char absorbs each comma.
  std::istringstream fields(listing.substr(at + 5));
  int64_t ruleId = 0, ids[3] = {};
  char comma = 0;
  fields >> ruleId >> comma >> ids[0] >> comma >> ids[1] >> comma >> ids[2];
  // A rule with no connector would pass trivially, so the listing must name a connector shape.
  EXPECT_NE(0, ids[2]);
  ForEachSheetDrawing(file, nullptr, [&](TEscherDrawingStream& sheet) {
    CheckRule(sheet, ruleId, ids);
    return false;
  });
}

// The fixture has three shapes and one connector rule that joins Start to End through Line. The
// rule is resolved at construction, so each test begins with live pointers.
struct TConnected {
  TMemoryDrawing d;
  TEscherSpContainerRecord* Start = d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0));
  TEscherSpContainerRecord* End = d.AddShape(Anchor(2, 5, 0, 5, 0, 6, 0, 6, 0));
  TEscherSpContainerRecord* Line = d.AddShape(Anchor(2, 2, 0, 2, 0, 5, 0, 5, 0));
  TEscherConnectorRuleRecord* Rule = nullptr;
  TConnected() {
    // The next test expects StartShape to be Start, StartSite 1 and EndSite 3. So CreateNew takes
    // its values in reverse order: end site, start site, then the connector, end and start shape
    // ids.
    Rule = static_cast<TEscherConnectorRuleRecord*>(d.Solver->ContainedRecords.Add(
        TEscherConnectorRuleRecord::CreateNew(d.Solver, false, 3, 1, Line->Sp->GetShapeId(), End->Sp->GetShapeId(),
                                              Start->Sp->GetShapeId())));
    d.Solver->FixPointers();
  }
};

TEST(Rules, DeletingTheStartShapeKeepsTheRuleAndTheConnectorDropsIt) {
  TConnected c;
  // The first rule in a fresh solver is expected to get id 2.
  EXPECT_EQ(2, c.Rule->RuleId());
  EXPECT_EQ(c.Start->Sp, c.Rule->StartShape);
  EXPECT_EQ(1, c.Rule->StartSite());
  EXPECT_EQ(3, c.Rule->EndSite());
  // Removing a shape from the patriarch group must reach the solver. The rule survives, but it
  // loses its start pointer and start id, while its end id stays as it was.
  c.d.PatriarchGroup->ContainedRecords.Remove(c.Start);
  ASSERT_EQ(1, c.d.Solver->ContainedRecords.Count());
  EXPECT_EQ(nullptr, c.Rule->StartShape);
  EXPECT_EQ(0, c.Rule->ShapeId(0));
  EXPECT_EQ(c.End->Sp->GetShapeId(), c.Rule->ShapeId(1));
  // Both the resolved id and the raw record bytes at offset 4 must read 0, so a later save cannot
  // write the deleted shape back.
  EXPECT_EQ(0u, BytesGetUInt32(c.Rule->Data, 4));
  // Once the connector shape itself is gone, the rule has nothing to describe and is removed.
  c.d.PatriarchGroup->ContainedRecords.Remove(c.Line);
  EXPECT_EQ(0, c.d.Solver->ContainedRecords.Count());
}

TEST(Rules, CopiedShapesGetARuleBetweenTheCopies) {
  TConnected c;
  TCopyStamp stamp = TCopyStamp::Create(1);
  TSheetInfo info;
  info.SourceStamp = &stamp;
  std::vector<TEscherSpRecord*> copies;
  for (TEscherSpContainerRecord* sp : {c.Start, c.End, c.Line})
    copies.push_back(static_cast<TEscherSpRecord*>(sp->Sp->CopyDwg(0, 3, &info)));
  // The solver adds a rule for the copies only when ArrangeCopyRowsAndCols is called with the same
  // offsets and info that the shapes were copied with.
  c.d.Solver->ArrangeCopyRowsAndCols(0, 3, &info);
  ASSERT_EQ(2, c.d.Solver->ContainedRecords.Count());
  auto* copy = static_cast<TEscherConnectorRuleRecord*>(c.d.Solver->ContainedRecords[1]);
  // Rule ids grow in steps of 2: the original is 2, this copy is 4, and the next is 6.
  EXPECT_EQ(4, copy->RuleId());
  EXPECT_EQ(copies[0], copy->StartShape);
  EXPECT_EQ(copies[1], copy->EndShape);
  EXPECT_EQ(copies[2], copy->ConnectorShape);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copies[static_cast<size_t>(i)]->GetShapeId(), copy->ShapeId(i));
    EXPECT_NE(c.Rule->ShapeId(i), copy->ShapeId(i));
  }
  EXPECT_EQ(1, copy->StartSite());

  // Only the connector copied: a rule joining nothing.
  stamp.Next();
  // Only the connector is copied this time. The rule copy keeps a connector id but zero start and
  // end ids, because its shapes were not copied.
  c.Line->Sp->CopyDwg(0, 6, &info);
  c.d.Solver->ArrangeCopyRowsAndCols(0, 6, &info);
  ASSERT_EQ(3, c.d.Solver->ContainedRecords.Count());
  auto* lone = static_cast<TEscherConnectorRuleRecord*>(c.d.Solver->ContainedRecords[2]);
  EXPECT_EQ(6, lone->RuleId());
  EXPECT_EQ(0, lone->ShapeId(0));
  EXPECT_EQ(0, lone->ShapeId(1));
  EXPECT_NE(0, lone->ShapeId(2));
}

TEST(Rules, AnAlignRuleIsKeptAsData) {
  TMemoryDrawing d;
  TBytes data;
  // The data holds four uint32 values. The solver reads the first one, 8, as the rule id, as
  // MaxRuleId shows.
  for (uint32_t v : {8u, 1u, 2u, 3u}) escher_test::Put32(data, v);
  auto* align = d.Solver->ContainedRecords.Add(
      std::make_unique<TEscherAlignRuleRecord>(1, kEscherAlignRuleId, data, &d.GroupCache, &d.Cache, d.Solver));
  TEscherSpContainerRecord* shape = d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0));
  EXPECT_NO_THROW(d.Solver->FixPointers());
  EXPECT_EQ(8, d.Solver->MaxRuleId);
  // Deleting a shape must not drop or change an align rule; only connector rules follow their
  // shapes.
  d.PatriarchGroup->ContainedRecords.Remove(shape);
  EXPECT_EQ(1, d.Solver->ContainedRecords.Count());
  TSheetInfo info;
  EXPECT_NO_THROW(d.Solver->ArrangeCopyRowsAndCols(0, 0, &info));
  // CopyTo must reproduce the align rule's bytes unchanged.
  std::unique_ptr<TEscherRecord> copy = align->CopyTo(0, 0, &info, &d.GroupCache, &d.Cache);
  EXPECT_EQ(data, static_cast<TEscherDataRecord*>(copy.get())->Data);
  auto next = TEscherConnectorRuleRecord::CreateNew(d.Solver, false, 0, 0, 0, 0, 0);
  // New ids continue after the highest seen id in steps of 2, so 8 leads to 10.
  EXPECT_EQ(10, next->RuleId());
}

// ---------------------------------------------------------------------------
// Option buttons

std::unique_ptr<TMsObj> Button(int32_t id, int32_t next, bool first) {
  // CreateRadioButton is given id - 1 as the last used object id. The tests expect the button to
  // end up with id, so Button(6, …) has object id 6.
  int32_t last = id - 1;
  TObjectProperties props;
  auto obj = TMsObj::CreateRadioButton(last, &props);
  obj->SetNextRadioButtonId(next);
  obj->SetFirstRadioButton(first);
  return obj;
}

std::vector<int32_t> Ids(const std::vector<TEscherClientDataRecord*>& buttons) {
  std::vector<int32_t> ids;
  for (auto* b : buttons) ids.push_back(b->GetObjId());
  return ids;
}

TEST(RadioButtons, LoadedChainsFormTheirGroupsAsTheyAre) {
  TMemoryDrawing d;
  // Out of their chain's order on the sheet.
  TEscherSpContainerRecord* six = d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0), Button(6, 7, false));
  d.AddShape(Anchor(2, 3, 0, 1, 0, 4, 0, 2, 0), Button(7, 5, false));
  d.AddShape(Anchor(2, 5, 0, 1, 0, 6, 0, 2, 0), Button(5, 6, true));
  std::vector<TEscherClientDataRecord*> group;
  // The group is ordered by following the chain from the first button, 5 → 6 → 7 → 5, not by the
  // shapes' order on the sheet. The links are kept as they were loaded.
  ASSERT_TRUE(d.Cache.RadioButtonCache->GetGroup(six, nullptr, group));
  EXPECT_EQ((std::vector<int32_t>{5, 6, 7}), Ids(group));
  EXPECT_EQ(6, group[0]->GetNextRadioId());
  EXPECT_EQ(7, group[1]->GetNextRadioId());
  EXPECT_EQ(5, group[2]->GetNextRadioId());
  EXPECT_TRUE(group[0]->IsFirstRadioButton());
  EXPECT_FALSE(group[1]->IsFirstRadioButton());

  // The linked cell checks the button at its position.
  TCellWorkbook book;
  // The link is set on the group's first button. Its cell value then decides the state of every
  // button in the group.
  group[0]->Obj()->SetCellLink(&book, TCellAddress::Create(1, 3), nullptr);
  auto states = [&] {
    std::vector<int32_t> s;
    for (auto* b : group) s.push_back(b->Obj()->GetCheckBoxState());
    return s;
  };
  struct Case {
    TCellValue Value;
    std::vector<int32_t> States;
  };
  // The expected states read as follows. A number picks the button at that 1-based position, and
  // 3.4 acts as 3. The values 0, 3e9 (past the three buttons) and an empty cell check none. Both
  // strings check the first button. Error 7 checks the first button, while error 42 checks none.
  const Case cases[] = {
      {TCellValue::FromNumber(2), {0, 1, 0}},       {TCellValue::FromError(42), {0, 0, 0}},
      {TCellValue::FromNumber(3.4), {0, 0, 1}},     {TCellValue::FromNumber(0), {0, 0, 0}},
      {TCellValue::FromString(u"1"), {1, 0, 0}},    {TCellValue::FromString(u"x"), {1, 0, 0}},
      {TCellValue::FromError(7), {1, 0, 0}},        {TCellValue(), {0, 0, 0}},
      {TCellValue::FromNumber(3e9), {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Each case overwrites the linked cell, and UpdateFromCells recomputes every button's check
    // state from it.
    book.Cells[{1, 1, 3}] = {c.Value, u""};
    d.Cache.RadioButtonCache->UpdateFromCells(&book, 0);
    EXPECT_EQ(c.States, states());
  }
}

TEST(RadioButtons, ACopyInsideAGroupBoxJoinsItLastAndHandsOverItsLink) {
  TMemoryDrawing d;
  int32_t last = 19;
  TObjectProperties props;
  TEscherSpContainerRecord* box =
      d.AddShape(Anchor(2, 0, 0, 0, 0, 20, 0, 5, 0), TMsObj::CreateGroupBox(last, &props));
  // Buttons 21 and 22 form a closed chain of their own.
  d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0), Button(21, 22, true));
  d.AddShape(Anchor(2, 3, 0, 1, 0, 4, 0, 2, 0), Button(22, 21, false));
  // Outside the box.
  TEscherSpContainerRecord* outside = d.AddShape(Anchor(2, 30, 0, 1, 0, 31, 0, 2, 0), Button(23, 23, true));

  TCellWorkbook book;
  auto copied = Button(24, 0, false);
  copied->SetCellLink(&book, TCellAddress::Create(9, 9), nullptr);
  // The trailing true adds the button as a copy. This is what makes it join the group of the box
  // it lands in, instead of keeping its own zero chain.
  TEscherSpContainerRecord* copy = d.AddShape(Anchor(2, 5, 0, 1, 0, 6, 0, 2, 0), std::move(copied), nullptr, true);

  std::vector<TEscherClientDataRecord*> group;
  ASSERT_TRUE(d.Cache.RadioButtonCache->GetGroup(copy, &book, group));
  // The copy is put at the end of the chain, 21 → 22 → 24 → 21, and is not marked first.
  EXPECT_EQ((std::vector<int32_t>{21, 22, 24}), Ids(group));
  EXPECT_EQ(24, group[1]->GetNextRadioId());
  EXPECT_EQ(21, group[2]->GetNextRadioId());
  EXPECT_FALSE(group[2]->IsFirstRadioButton());
  // The copy's cell link (row 9) moves to the group's first button, and the copy itself is left
  // with no link.
  EXPECT_EQ(9, group[0]->Obj()->GetCellLinkAddress(&book).Row);
  EXPECT_TRUE(group[2]->Obj()->GetCellLinkAddress(&book).IsNull());
  ASSERT_TRUE(d.Cache.RadioButtonCache->GetGroup(outside, &book, group));
  // Button 23 lies outside the box and stays alone.
  EXPECT_EQ((std::vector<int32_t>{23}), Ids(group));

  // Without the box its buttons go to the buttons outside every box.
  d.PatriarchGroup->ContainedRecords.Remove(box);
  ASSERT_TRUE(d.Cache.RadioButtonCache->GetGroup(copy, &book, group));
  // Without the box, all four buttons belong to the set outside every box, and button 23 leads
  // that group.
  EXPECT_EQ(4u, group.size());
  EXPECT_EQ(23, group[0]->GetObjId());
  d.PatriarchGroup->ContainedRecords.Remove(copy);
  ASSERT_TRUE(d.Cache.RadioButtonCache->GetGroup(outside, &book, group));
  // Removing the copy's shape takes it out of that group as well.
  EXPECT_EQ(3u, group.size());
}

}  // namespace
}  // namespace dzv::drawing_test
