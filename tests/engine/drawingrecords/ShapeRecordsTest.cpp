// Shape identifiers handed out in clusters, shape records and child anchors.

#include <gtest/gtest.h>

#include "engine/core/RecordTestHelpers.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/EscherTestSupport.h"

namespace dzv::escher_test {
namespace {

// A workbook's drawing group with a new FDGG, and sheet drawings made as the
// sheet drawing makes them.
struct TWorkbookDrawings {
  // Shared by the FDGG and every sheet's FDG and shapes built in NewDrawing; members are built in
  // declaration order, so both caches exist before Dgg takes their addresses.
  TEscherDwgGroupCache GroupCache;
  TEscherDwgCache GroupDwgCache;
  std::unique_ptr<TEscherDggRecord> Dgg = std::make_unique<TEscherDggRecord>(&GroupCache, &GroupDwgCache, nullptr);

  // Cache is declared first, so it is destroyed last, after Patriarch and Dg that point to it.
  struct TSheet {
    TEscherDwgCache Cache;
    std::unique_ptr<TEscherDgRecord> Dg;
    std::unique_ptr<TEscherSpRecord> Patriarch;
  };
  // Asks the FDGG for a drawing id and its cluster's first shape id, builds the FDG on them, then
  // takes the FDG's first shape id for the patriarch. This is the order the tests rely on.
  std::unique_ptr<TSheet> NewDrawing() {
    auto s = std::make_unique<TSheet>();
    int32_t dgId = 0;
    int64_t first = 0;
    Dgg->GetNewDgIdAndCluster(dgId, first);
    s->Dg = std::make_unique<TEscherDgRecord>(dgId, 0, first, &GroupCache, &s->Cache, nullptr);
    const int64_t id = s->Dg->IncMaxShapeId();
    s->Patriarch = std::make_unique<TEscherSpRecord>(0x2, TEscherSpRecord::kGroup | TEscherSpRecord::kPatriarch, id,
                                                     &GroupCache, &s->Cache, nullptr);
    return s;
  }
};

// Before any drawing, SpidMax is 2 and Cidcl 1. One drawing with its patriarch at 1024 gives
// SpidMax 1025 (the highest id plus one) and Cidcl 2.
TEST(ShapeIds, FirstDrawingGetsIdOneAndItsPatriarch1024) {
  TWorkbookDrawings wb;
  EXPECT_EQ(2u, wb.Dgg->SpidMax());
  EXPECT_EQ(1u, wb.Dgg->Cidcl());
  auto sheet = wb.NewDrawing();
  EXPECT_EQ(1, sheet->Dg->Instance());
  EXPECT_EQ(1024, sheet->Patriarch->GetShapeId());
  EXPECT_EQ(1025u, wb.Dgg->SpidMax());
  EXPECT_EQ(2u, wb.Dgg->Cidcl());
  EXPECT_EQ(1u, wb.Dgg->CdgSaved());
  EXPECT_EQ(1u, wb.Dgg->CspSaved());
  EXPECT_EQ(1u, sheet->Dg->Csp());
  EXPECT_EQ(sheet->Patriarch.get(), sheet->Cache.FindShape(1024));
}

TEST(ShapeIds, The1025thShapeOpensACluster) {
  TWorkbookDrawings wb;
  auto sheet = wb.NewDrawing();
  int64_t id = 0;
  // The patriarch holds 1024, so 1023 more calls give 1025 to 2047 and fill the first cluster.
  for (int i = 1; i < 1024; ++i) id = sheet->Dg->IncMaxShapeId();
  EXPECT_EQ(2047, id);
  EXPECT_EQ(1, wb.Dgg->ClusterCount());
  // Id 2048 opens a second cluster, which ClusterDgId(1) shows is owned by drawing 1.
  EXPECT_EQ(2048, sheet->Dg->IncMaxShapeId());
  EXPECT_EQ(2, wb.Dgg->ClusterCount());
  EXPECT_EQ(1u, wb.Dgg->ClusterDgId(1));
  EXPECT_EQ(2049, sheet->Dg->IncMaxShapeId());
  // 2049 + 1 = 2050, and the saved shapes are 1024 ids plus the two taken here, 1026.
  EXPECT_EQ(2050u, wb.Dgg->SpidMax());
  EXPECT_EQ(1026u, wb.Dgg->CspSaved());
  EXPECT_EQ(3u, wb.Dgg->Cidcl());
  // A second drawing takes the next cluster.
  auto other = wb.NewDrawing();
  EXPECT_EQ(2, other->Dg->Instance());
  // Clusters 1024 and 2048 belong to drawing 1, so drawing 2 starts at 3 * 1024 = 3072.
  EXPECT_EQ(3072, other->Patriarch->GetShapeId());
}

TEST(ShapeIds, FreedClustersAreReused) {
  TWorkbookDrawings wb;
  auto first = wb.NewDrawing();
  auto second = wb.NewDrawing();
  EXPECT_EQ(2048, second->Patriarch->GetShapeId());
  // The patriarch goes first, so the FDG's shape count is 0 before the FDG itself is freed.
  first->Patriarch.reset();
  EXPECT_EQ(0u, first->Dg->Csp());
  first->Dg.reset();  // frees the drawing's clusters
  // The freed cluster keeps its slot with owner 0, so the count stays 2.
  EXPECT_EQ(0u, wb.Dgg->ClusterDgId(0));
  EXPECT_EQ(2, wb.Dgg->ClusterCount());
  EXPECT_EQ(1u, wb.Dgg->CdgSaved());
  auto third = wb.NewDrawing();
  // The drawing id is not reused, but the cluster is: drawing 3 gets 1024 and owns slot 0.
  EXPECT_EQ(3, third->Dg->Instance());
  EXPECT_EQ(1024, third->Patriarch->GetShapeId());
  EXPECT_EQ(2, wb.Dgg->ClusterCount());
  EXPECT_EQ(3u, wb.Dgg->ClusterDgId(0));
}

TEST(ShapeIds, ChildAnchorRotation) {
  struct Case {
    double Angle;
    std::array<int64_t, 4> Box;
  };
  // The box 0,0,200,100 turns about its centre (100, 50). At 45, 90, 270, -90 and 450 degrees the
  // sides swap to 50,-50,150,150; at 30, 135, 180 and 315 degrees it stays.
  const Case cases[] = {
      {90, {50, -50, 150, 150}},  {270, {50, -50, 150, 150}}, {-90, {50, -50, 150, 150}},
      {45, {50, -50, 150, 150}},  {30, {0, 0, 200, 100}},     {180, {0, 0, 200, 100}},
      {135, {0, 0, 200, 100}},    {450, {50, -50, 150, 150}}, {315, {0, 0, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Angle);
    auto anchor = TEscherChildAnchorRecord::CreateRotated(0, 0, 200, 100, c.Angle, nullptr, nullptr, nullptr);
    EXPECT_EQ(c.Box, anchor->GetAnchor());
  }
  // Into a rectangle, leaving the record; halves round to even.
  auto odd = TEscherChildAnchorRecord::CreateRotated(0, 0, 3, 0, 0, nullptr, nullptr, nullptr);
  std::array<int64_t, 4> out{};
  // Centre (1.5, 0): left and top, 1.5 and -1.5, round to 2 and -2, and the expected right and
  // bottom are 2 + 0 and -2 + 3.
  odd->ApplyRotation(&out, 90);
  EXPECT_EQ((std::array<int64_t, 4>{2, -2, 2, 1}), out);
  EXPECT_EQ((std::array<int64_t, 4>{0, 0, 3, 0}), odd->GetAnchor());
}

TEST(ShapeRecords, ChildAnchorsWriteClampedThirtyTwoBitValues) {
  TEscherDwgCache cache;
  TEscherContainerRecord sp(TEscherRecordHeader::Make(0xF, 0, 0xF004, 0), nullptr, &cache, nullptr);
  auto group = TEscherSpgrRecord::Create(10, 20, 30, 40, nullptr, &cache, nullptr);
  // Right 10 + 30 and bottom 20 + 40 come from Create. Here right and top are pushed past 32 bits
  // so the write must clamp them.
  group->Right = int64_t{1} << 40;
  group->Top = -(int64_t{1} << 40);
  TBreakList breaks({}, 0);
  TEscherSplitPass pass;
  pass.NextDwg = kDrawingRecordId;
  // SaveToStream writes at the breaks the split pass fills, so the pass and the closing Add must
  // come first.
  group->SplitRecords(pass, breaks);
  breaks.Add(0, pass.NextPos);
  TCollectingStream out;
  group->SaveToStream(out, nullptr, breaks);
  // BIFF header 0x00EC with 24 bytes, then an Escher header of type 0xF009, version 1, with a
  // 16-byte body.
  TBytes expected = {0xEC, 0x00, 24, 0, 0x01, 0x00, 0x09, 0xF0, 16, 0, 0, 0};
  // Top clamps to 0x80000000 and right to 0x7FFFFFFF, while left 10 and bottom 60 pass unchanged.
  for (uint32_t v : {10u, 0x80000000u, 0x7FFFFFFFu, 60u}) Put32(expected, v);
  EXPECT_EQ(expected, out.Bytes);
}

TEST(ShapeRecords, EngineShapeTypesAreWrittenAsFileTypesAndKept) {
  struct Case {
    int32_t Type;
    int32_t Written;
    uint32_t Flags;
  };
  // Engine types 1021, 1047 and 1100 are written as file types 13, 8 and 0, and 1047 also sets
  // 0x80 in the written flags. File type 202 passes unchanged.
  const Case cases[] = {{1021, 13, 0x0A00}, {1047, 8, 0x0A80}, {1100, 0, 0x0A00}, {202, 202, 0x0A00}};
  for (const Case& c : cases) {
    // Version 2 is in the low four bits, and the shape type is above them.
    TEscherSpRecord sp(2 | (c.Type << 4), 0x0A00, 1030, nullptr, nullptr, nullptr);
    TBreakList breaks({}, 0);
    TEscherSplitPass pass;
    pass.NextDwg = kDrawingRecordId;
    sp.SplitRecords(pass, breaks);
    breaks.Add(0, pass.NextPos);
    TCollectingStream out;
    sp.SaveToStream(out, nullptr, breaks);
    // The 4 BIFF header bytes, the 8-byte Escher header, then 4 bytes of shape id and 4 of flags.
    ASSERT_EQ(4u + 16, out.Bytes.size());
    EXPECT_EQ(c.Written, (out.Bytes[4] | out.Bytes[5] << 8) >> 4);
    EXPECT_EQ(2, out.Bytes[4] & 0xF);
    // The flags start after 4 + 8 header bytes and the 4-byte shape id.
    EXPECT_EQ(c.Flags, static_cast<uint32_t>(out.Bytes[16] | out.Bytes[17] << 8));
    // Only the written bytes change; the record keeps its engine type and flags.
    EXPECT_EQ(c.Type, sp.GetShapeType());
    EXPECT_EQ(0x0A00u, sp.GetFlags());
  }
}

TEST(ShapeRecords, SplitMenuAndSolverDefaults) {
  TEscherSplitMenuRecord menu(nullptr, nullptr, nullptr);
  EXPECT_EQ(4, menu.Instance());
  EXPECT_EQ((TBytes{0x0D, 0, 0, 8, 0x0C, 0, 0, 8, 0x17, 0, 0, 8, 0xF7, 0, 0, 0x10}), menu.Data);
  TEscherDwgCache cache;
  TEscherSolverContainerRecord solver(TEscherRecordHeader::Make(0xF, 0, 0xF005, 0), nullptr, &cache, nullptr);
  // Building the solver container registers it in the drawing cache.
  EXPECT_EQ(&solver, cache.Solver);
  // Rule ids step by two: the first is 2, and after CheckMax(10) the next is 12.
  EXPECT_EQ(2, solver.IncMaxRuleId());
  solver.CheckMax(10);
  EXPECT_EQ(12, solver.IncMaxRuleId());
}

}  // namespace
}  // namespace dzv::escher_test
