// The drawing record tree on hand-made record streams: headers and bodies
// split across CONTINUE and drawing records, the 8224-byte split plan and
// its planned size, unknown types kept, incomplete records refused on save,
// hostile sizes and nesting refused before anything is allocated, sheet
// drawings with their OBJ and TXO records, rules kept as read, the caches
// following freed shapes, and copies.

#include <gtest/gtest.h>

#include "EscherTestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/EscherRules.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {
namespace {

using kit::Cat;
using kit::Esc;
using kit::Rec;

plat::TBytes Filled(size_t n, uint8_t seed) {
  plat::TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

plat::TBytes Part(const plat::TBytes& b, size_t from, size_t to) {
  return plat::TBytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// A drawing group whose second atom's header starts 5 bytes before the end
// of the first BIFF8 record: root 8, atom 8 + 8203, then the header.
plat::TBytes GroupWithHeaderAtBoundary() {
  return Esc(0x000F, escher::DggContainer,
             Cat({Esc(0x0000, 0xF122, Filled(8203, 1)), Esc(0x0010, 0xF00B, Filled(10, 2))}));
}

TEST(EscherTree, HeaderSplitAcrossContinueLoadsAndIsWrittenTheSameWay) {
  const plat::TBytes group = GroupWithHeaderAtBoundary();
  ASSERT_EQ(group.size(), 8224u + 3 + 10);
  const plat::TBytes stream = Cat({Rec(0x00EB, Part(group, 0, 8224)), Rec(0x003C, Part(group, 8224, group.size()))});
  TEscherTree tree(nullptr, false);
  ASSERT_EQ(kit::LoadTree(stream, tree), "");
  ASSERT_EQ(tree.Root()->FContainedRecords.Count(), 2);
  EXPECT_EQ(tree.Root()->FContainedRecords.Items(1)->Id, 0xF00B);
  EXPECT_EQ(static_cast<TEscherDataRecord*>(tree.Root()->FContainedRecords.Items(1))->Data, Filled(10, 2));
  EXPECT_EQ(kit::SaveTree(tree), stream);
  EXPECT_EQ(tree.TotalSize(), static_cast<int64_t>(stream.size()));
}

TEST(EscherTree, HeaderSplitAcrossTwoDrawingRecordsIsRefused) {
  const plat::TBytes group = GroupWithHeaderAtBoundary();
  const plat::TBytes stream = Cat({Rec(0x00EB, Part(group, 0, 8224)), Rec(0x00EB, Part(group, 8224, group.size()))});
  TEscherTree tree(nullptr, false);
  EXPECT_EQ(kit::LoadTree(stream, tree), "Error reading record");
}

TEST(EscherTree, AtomDataRunsOnIntoTheNextDrawingRecord) {
  const plat::TBytes group = GroupWithHeaderAtBoundary();
  // Cut inside the first atom's data.
  const plat::TBytes stream = Cat({Rec(0x00EB, Part(group, 0, 100)), Rec(0x00EB, Part(group, 100, group.size()))});
  TEscherTree tree(nullptr, false);
  ASSERT_EQ(kit::LoadTree(stream, tree), "");
  EXPECT_EQ(static_cast<TEscherDataRecord*>(tree.Root()->FContainedRecords.Items(0))->Data, Filled(8203, 1));
  // Written back, it is split by the plan: one record and a CONTINUE.
  EXPECT_EQ(kit::RecordSizes(kit::SaveTree(tree)),
            (std::vector<std::pair<uint16_t, size_t>>{{0x00EB, 8224}, {0x003C, 13}}));
}

// An empty CONTINUE record after a used-up drawing record: the next drawing
// record is read rather than waiting on the empty one forever.
TEST(EscherTree, EmptyContinueBeforeTheNextDrawingRecord) {
  const plat::TBytes group = GroupWithHeaderAtBoundary();
  const plat::TBytes stream =
      Cat({Rec(0x00EB, Part(group, 0, 100)), Rec(0x003C, {}), Rec(0x00EB, Part(group, 100, group.size()))});
  TEscherTree tree(nullptr, false);
  ASSERT_EQ(kit::LoadTree(stream, tree), "");
  EXPECT_EQ(tree.Root()->FContainedRecords.Count(), 2);
}

TEST(EscherTree, TwentyThousandBytesAreWrittenInThreeRecords) {
  // 8 + 8 + 19984 = 20,000 bytes of drawing records; an unknown atom type
  // and an unknown container type come back unchanged.
  const plat::TBytes group = Esc(0x000F, escher::DggContainer,
                                 Cat({Esc(0x0000, 0xF122, Filled(19976, 3)), Esc(0x001F, 0xF0EE, {})}));
  ASSERT_EQ(group.size(), 20000u);
  TEscherTree tree(nullptr, false);
  // The first part alone: the rest never comes.
  ASSERT_EQ(kit::LoadTree(Rec(0x00EB, Part(group, 0, 4000)), tree), "Error reading Excel records. File invalid");
  tree.Clear();
  plat::TBytes stream;
  for (size_t at = 0; at < group.size(); at += 5000)
    stream = Cat({stream, Rec(at == 0 ? 0x00EB : 0x003C, Part(group, at, std::min(group.size(), at + 5000)))});
  ASSERT_EQ(kit::LoadTree(stream, tree), "");
  EXPECT_EQ(tree.TotalSize(), 20012);
  const plat::TBytes saved = kit::SaveTree(tree);
  EXPECT_EQ(saved.size(), 20012u);
  EXPECT_EQ(kit::RecordSizes(saved),
            (std::vector<std::pair<uint16_t, size_t>>{{0x00EB, 8224}, {0x003C, 8224}, {0x003C, 3552}}));
  EXPECT_EQ(Cat({Part(saved, 4, 8228), Part(saved, 8232, 16456), Part(saved, 16460, 20012)}), group);
  EXPECT_EQ(tree.Root()->FContainedRecords.Items(1)->Pre, 0x001F);
}

TEST(EscherTree, ContainerOfZeroBytesIsCompleteAtOnce) {
  TEscherTree tree(nullptr, false);
  ASSERT_EQ(kit::LoadTree(Rec(0x00EB, Esc(0x000F, escher::DggContainer, {})), tree), "");
  EXPECT_TRUE(tree.Root()->Loaded());
  EXPECT_EQ(tree.Root()->FContainedRecords.Count(), 0);
}

TEST(EscherTree, PartlyLoadedRecordIsNotSaved) {
  const plat::TBytes group = Esc(0x000F, escher::DggContainer, Esc(0x0000, 0xF122, Filled(100, 4)));
  TBaseRecord first(0x00EB, Part(group, 0, 60));
  const TBaseRecord* current = &first;
  int64_t pos = 8;
  TEscherContainerRecord root({0x000F, escher::DggContainer, 108}, nullptr, nullptr, nullptr);
  root.Load(current, pos, 1000);
  EXPECT_FALSE(root.Loaded());
  EXPECT_EQ(kit::MessageOf([&] {
              kit::SaveWith([&](TOle2File& file) {
                TBreakList breaks(static_cast<int32_t>(file.GetPosition()));
                int64_t nextPos = 0, realSize = 0;
                int32_t nextDwg = escher::MsoDrawingGroup;
                root.SplitRecords(nextPos, realSize, nextDwg, &breaks);
                breaks.Add(0, static_cast<int32_t>(nextPos));
                root.SaveToStream(file, breaks);
              });
            }),
            "Escher record is not fully loaded");
}

// Sizes and nesting a file cannot back are refused before anything is
// allocated or recursed into.
TEST(EscherTree, HostileSizesAndNestingAreRefused) {
  struct Case {
    const char* Name;
    plat::TBytes Group;
  };
  plat::TBytes claim2G = Esc(0x000F, escher::DggContainer, Esc(0x0000, 0xF122, Filled(16, 5)));
  claim2G[12] = 0xF0, claim2G[13] = 0xFF, claim2G[14] = 0xFF, claim2G[15] = 0x7F;  // the atom claims ~2 GB
  plat::TBytes negative = claim2G;
  negative[15] = 0xFF;  // and past a signed size
  plat::TBytes deep = Esc(0x0000, 0xF122, Filled(4, 6));
  for (int i = 0; i < 70; ++i) deep = Esc(0x000F, 0xF0EE, deep);
  const Case cases[] = {{"2 GB atom", claim2G}, {"negative atom", negative}, {"70 levels", deep}};
  for (const auto& c : cases) {
    TEscherTree tree(nullptr, false);
    EXPECT_EQ(kit::LoadTree(Rec(0x00EB, c.Group), tree), "Error reading Excel records. File invalid") << c.Name;
  }
  // 60 levels are fine.
  plat::TBytes ok = Esc(0x0000, 0xF122, Filled(4, 6));
  for (int i = 0; i < 60; ++i) ok = Esc(0x000F, 0xF0EE, ok);
  TEscherTree tree(nullptr, false);
  ASSERT_EQ(kit::LoadTree(Rec(0x00EB, ok), tree), "");
  EXPECT_EQ(kit::SaveTree(tree), Rec(0x00EB, ok));
}

// A sheet drawing: a picture shape whose client data atom ends the first
// drawing record, its OBJ, a comment-like shape whose text box is followed
// by a TXO with text and runs, then the solver container with an align
// rule (kept as read) and a connector rule.
struct SheetStream {
  plat::TBytes Stream;
  plat::TBytes Obj, Txo;
};

plat::TBytes ObjBody(uint16_t id) {
  return {0x15, 0x00, 0x12, 0x00, 0x08, 0x00, static_cast<uint8_t>(id), 0x00, 0x11, 0x60, 0, 0, 0, 0, 0, 0, 0, 0,
          0,    0,    0,    0,    0x00, 0x00, 0x00, 0x00};
}

plat::TBytes Sp(uint32_t id, uint32_t flags) {
  plat::TBytes b(8);
  SetCardinal(b, 0, id);
  SetCardinal(b, 4, flags);
  return b;
}

plat::TBytes AnchorBody(uint16_t flag, uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2) {
  plat::TBytes b(18);
  const uint16_t w[9] = {flag, c1, 0, r1, 0, c2, 0, r2, 0};
  for (size_t i = 0; i < 9; ++i) SetWord(b, 2 * i, w[i]);
  return b;
}

SheetStream MakeSheet() {
  const plat::TBytes shape1 = Esc(0x000F, escher::SpContainer,
                                  Cat({Esc(0x04B2, escher::Sp, Sp(1025, 0xA00)),
                                       Esc(0, escher::ClientAnchor, AnchorBody(2, 1, 1, 3, 4)),
                                       Esc(0, escher::ClientData, {})}));
  const plat::TBytes shape2 = Esc(0x000F, escher::SpContainer,
                                  Cat({Esc(0x0CA2, escher::Sp, Sp(1026, 0xA00)),
                                       Esc(0, escher::ClientAnchor, AnchorBody(3, 4, 6, 5, 9)),
                                       Esc(0, escher::ClientData, {}), Esc(0, escher::ClientTextBox, {})}));
  plat::TBytes rule(24);
  const uint32_t r[6] = {4, 1025, 1026, 1026, 0, 1};
  for (size_t i = 0; i < 6; ++i) SetCardinal(rule, 4 * i, r[i]);
  const plat::TBytes solver =
      Esc(0x002F, escher::SolverContainer, Cat({Esc(0, escher::AlignRule, Filled(12, 9)), Esc(0, 0xF012, rule)}));
  const plat::TBytes patriarch = Esc(0x000F, escher::SpgrContainer,
                                     Cat({Esc(0x000F, escher::SpContainer,
                                              Cat({Esc(0x0001, 0xF009, plat::TBytes(16)),
                                                   Esc(0x0002, escher::Sp, Sp(1024, 5))})),
                                          shape1, shape2}));
  const plat::TBytes all = Esc(0x000F, escher::DgContainer, Cat({Esc(0x0010, escher::Dg, Sp(3, 1026)), patriarch, solver}));
  // Cut after each client atom.
  const size_t cut1 = all.size() - solver.size() - shape2.size();
  const size_t cut2 = cut1 + shape2.size() - 8;  // before the text box
  const size_t cut3 = cut2 + 8;
  SheetStream s;
  s.Obj = Rec(0x005D, ObjBody(1));
  const plat::TBytes obj2 = Rec(0x005D, ObjBody(7));
  plat::TBytes txo(18);
  SetWord(txo, 0, 0x0212);
  SetWord(txo, 10, 3);
  SetWord(txo, 12, 16);
  s.Txo = Cat({Rec(0x01B6, txo), Rec(0x003C, {0, 'a', 'b', 'c'}), Rec(0x003C, plat::TBytes(16))});
  s.Stream = Cat({Rec(0x00EC, Part(all, 0, cut1)), s.Obj, Rec(0x00EC, Part(all, cut1, cut2)), obj2,
                  Rec(0x00EC, Part(all, cut2, cut3)), s.Txo, Rec(0x00EC, Part(all, cut3, all.size()))});
  return s;
}

TEST(EscherSheetDrawing, ClientRecordsInterleaveOnLoadAndSave) {
  const SheetStream s = MakeSheet();
  TEscherTree tree(nullptr, true);
  ASSERT_EQ(kit::LoadTree(s.Stream, tree), "");
  TEscherDwgCache& c = tree.Cache();
  EXPECT_EQ(c.Shape->Count(), 3);
  EXPECT_EQ(c.Anchor->Count(), 2);
  EXPECT_EQ(c.Obj->Count(), 3);
  EXPECT_EQ(c.MaxObjId, 7);
  EXPECT_EQ(c.Obj->Items(0)->ObjId(), 1);
  ASSERT_NE(c.Patriarch, nullptr);
  ASSERT_NE(c.Solver, nullptr);
  EXPECT_EQ(c.Solver->MaxRuleId, 4u);
  EXPECT_EQ(kit::SaveTree(tree), s.Stream);
  EXPECT_EQ(tree.TotalSize(), static_cast<int64_t>(s.Stream.size()));
}

TEST(EscherSheetDrawing, WrongOrMisplacedClientRecordsAreRefused) {
  const SheetStream s = MakeSheet();
  struct Case {
    const char* Name;
    plat::TBytes Stream;
    std::string Message;
  };
  plat::TBytes txoForObj = s.Stream;
  // The first OBJ record's id becomes TXO's.
  const size_t objAt = 4 + GetWord(s.Stream, 2);
  SetWord(txoForObj, objAt, 0x01B6);
  plat::TBytes notDrawing = s.Stream;
  // The second drawing record's id becomes a NOTE's.
  SetWord(notDrawing, objAt + s.Obj.size(), 0x001C);
  const Case cases[] = {
      {"TXO where an OBJ belongs", txoForObj, "The file has an usupported drawing record"},
      {"other record where drawing data goes on", notDrawing, "Error reading Excel records. File invalid"},
      {"stream ends inside the drawing", Part(s.Stream, 0, objAt + s.Obj.size()),
       "Error reading Excel records. File invalid"},
  };
  for (const auto& c : cases) {
    TEscherTree tree(nullptr, true);
    EXPECT_EQ(kit::LoadTree(c.Stream, tree), c.Message) << c.Name;
  }
}

// Freeing a shape: its shape, anchor and client entries leave the caches,
// its rules lose it (and go with their connector), the drawing counts one
// shape less.
TEST(EscherSheetDrawing, FreedShapesLeaveCachesAndRules) {
  const SheetStream s = MakeSheet();
  TEscherTree tree(nullptr, true);
  ASSERT_EQ(kit::LoadTree(s.Stream, tree), "");
  TEscherDwgCache& c = tree.Cache();
  kit::CountingShapeIds ids;
  ids.Shapes = 3;
  c.Dg = &ids;
  auto* connector = dynamic_cast<TEscherConnectorRuleRecord*>(c.Solver->FContainedRecords.Items(1));
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(connector->Shape(TEscherConnectorRuleRecord::A)->ShapeId(), 1025u);
  // Shape 1025 goes: the rule keeps the connector with A cleared.
  c.Patriarch->FContainedRecords.Delete(1);
  EXPECT_EQ(c.Shape->Count(), 2);
  EXPECT_EQ(c.Anchor->Count(), 1);
  EXPECT_EQ(c.Obj->Count(), 2);
  EXPECT_EQ(ids.Shapes, 2);
  ASSERT_EQ(c.Solver->FContainedRecords.Count(), 2);
  EXPECT_EQ(connector->ShapeIdAt(TEscherConnectorRuleRecord::A), 0u);
  EXPECT_EQ(connector->Shape(TEscherConnectorRuleRecord::A), nullptr);
  // Shape 1026 is the connector: its rule goes with it; the align rule stays.
  c.Patriarch->FContainedRecords.Delete(1);
  ASSERT_EQ(c.Solver->FContainedRecords.Count(), 1);
  EXPECT_EQ(c.Solver->FContainedRecords.Items(0)->Id, escher::AlignRule);
  EXPECT_EQ(c.Shape->Count(), 1);
  EXPECT_EQ(c.Anchor->Count(), 0);
  c.Dg = nullptr;
}

TEST(EscherSheetDrawing, SolverHeaderCountsItsRules) {
  kit::BuiltDrawing d;
  TEscherDwgCache& c = d.Tree.Cache();
  auto solver = std::make_unique<TEscherSolverContainerRecord>(TEscherRecordHeader{0x000F, escher::SolverContainer, 0},
                                                               nullptr, &c, d.Tree.Root());
  for (uint32_t i = 0; i < 3; ++i)
    solver->FContainedRecords.Add(
        TEscherConnectorRuleRecord::CreateFromData(2 * i + 2, 0, 0, 1024, nullptr, &c, solver.get()));
  d.Tree.Root()->FContainedRecords.Add(std::move(solver));
  d.Finish();
  const plat::TBytes saved = kit::SaveTree(d.Tree);
  // The solver container follows the root's 8 bytes and the patriarch.
  const size_t at = 4 + 8 + static_cast<size_t>(d.Patriarch()->TotalSizeNoSplit());
  EXPECT_EQ(GetWord(saved, at), 0x003F);
  EXPECT_EQ(GetWord(saved, at + 2), escher::SolverContainer);
}

// Connector rules follow copied rows: the copy joins the copies.
TEST(EscherRules, CopiedShapesGetCopiedRules) {
  kit::FixedSheet sheet;
  struct Case {
    const char* Name;
    int FirstRow, LastRow;          // rows copied
    uint32_t A, B;                  // ids the new rule joins (0: not copied)
  };
  const Case cases[] = {{"all three shapes", 0, 9, 2000, 2001}, {"the connector alone", 6, 9, 0, 0}};
  for (const auto& cs : cases) {
    kit::BuiltDrawing d;
    TEscherDwgCache& c = d.Tree.Cache();
    d.AddShape(1025, {0, 1, 0, 1, 0, 2, 0, 2, 0}, &sheet);
    d.AddShape(1026, {0, 4, 0, 3, 0, 5, 0, 4, 0}, &sheet);
    d.AddShape(1027, {0, 2, 0, 6, 0, 4, 0, 7, 0}, &sheet);
    auto solver = std::make_unique<TEscherSolverContainerRecord>(
        TEscherRecordHeader{0x000F, escher::SolverContainer, 0}, nullptr, &c, d.Tree.Root());
    solver->FContainedRecords.Add(TEscherConnectorRuleRecord::CreateFromData(6, 1025, 1026, 1027, nullptr, &c,
                                                                             solver.get()));
    d.Tree.Root()->FContainedRecords.Add(std::move(solver));
    d.Finish();
    c.Solver->FixPointers();
    ASSERT_EQ(c.Solver->MaxRuleId, 6u);

    // Copy the block of rows 20 rows down, as the drawing does.
    d.Tree.Root()->ClearCopiedTo();
    const int32_t anchors = c.Anchor->Count();  // copies join the cache
    for (int32_t i = 0; i < anchors; ++i) {
      TEscherClientAnchorRecord* a = c.Anchor->Items(i);
      if (a->AllowCopy(cs.FirstRow, cs.LastRow, 0, 256)) a->CopyDwg(20, 0, &sheet);
    }
    c.Solver->ArrangeCopyRowsAndCols(&sheet);
    ASSERT_EQ(c.Solver->FContainedRecords.Count(), 2) << cs.Name;
    auto* copy = static_cast<TEscherConnectorRuleRecord*>(c.Solver->FContainedRecords.Items(1));
    EXPECT_EQ(copy->RuleId(), 8u) << cs.Name;
    EXPECT_EQ(copy->ShapeIdAt(TEscherConnectorRuleRecord::A), cs.A) << cs.Name;
    EXPECT_EQ(copy->ShapeIdAt(TEscherConnectorRuleRecord::B), cs.B) << cs.Name;
    // The copied connector has the last new shape id.
    EXPECT_EQ(copy->ShapeIdAt(TEscherConnectorRuleRecord::C), d.Ids.Next - 1) << cs.Name;
    ASSERT_NE(copy->Shape(TEscherConnectorRuleRecord::C), nullptr);
    EXPECT_EQ(copy->Shape(TEscherConnectorRuleRecord::C)->ShapeId(), d.Ids.Next - 1);
    // The copies are indexed and placed 20 rows down.
    EXPECT_EQ(c.Shape->Count(), 4 + (cs.A ? 3 : 1));
    EXPECT_EQ(c.Anchor->Items(c.Anchor->Count() - 1)->Row(), 6 + 20);
    // The original rule is untouched; the whole tree still saves.
    auto* original = static_cast<TEscherConnectorRuleRecord*>(c.Solver->FContainedRecords.Items(0));
    EXPECT_EQ(original->ShapeIdAt(TEscherConnectorRuleRecord::A), 1025u);
    d.Finish();
    EXPECT_EQ(static_cast<int64_t>(kit::SaveTree(d.Tree).size()), d.Tree.TotalSize());
  }
}

}  // namespace
}  // namespace legacyxls
