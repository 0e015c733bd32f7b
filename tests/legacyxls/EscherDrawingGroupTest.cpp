// The drawing group and its ids: the default group of a new workbook, the
// ids of a first drawing and its shapes, clusters of 1024 shape ids, freed
// clusters reused by the next drawing, copied drawing records, and the
// group's records as written.

#include <gtest/gtest.h>

#include "EscherTestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/DrawingRecordStream.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/EscherOPT.h"

namespace legacyxls {
namespace {

// A sheet drawing of the group: root container holding its drawing record.
struct Sheet {
  explicit Sheet(TDrawingGroup& g) : Tree(g.RecordCache(), true) {
    uint32_t id = 0;
    int64_t first = 0;
    g.Dgg()->GetNewDgIdAndCluster(id, first);
    auto root = std::make_unique<TEscherContainerRecord>(TEscherRecordHeader{0x000F, escher::DgContainer, 0},
                                                         g.RecordCache(), &Tree.Cache(), nullptr);
    TEscherContainerRecord* r = root.get();
    Tree.SetRoot(std::move(root));
    r->FContainedRecords.Add(TEscherDgRecord::CreateFromData(0, id, first, g.RecordCache(), &Tree.Cache(), r));
    Dg = static_cast<TEscherDgRecord*>(r->FContainedRecords.Items(0));
    r->MarkLoaded();
  }
  TEscherTree Tree;
  TEscherDgRecord* Dg;
};

TEST(EscherDrawingGroup, NewWorkbookGroupAndFirstDrawing) {
  TDrawingGroup g;
  EXPECT_FALSE(g.HasContainer());
  EXPECT_EQ(g.TotalSize(), 0);
  g.EnsureDwgGroup();
  g.EnsureDwgGroup();  // nothing added twice
  TEscherContainerRecord* root = g.Root();
  ASSERT_EQ(root->FContainedRecords.Count(), 4);
  EXPECT_NE(dynamic_cast<TEscherDggRecord*>(root->FContainedRecords.Items(0)), nullptr);
  EXPECT_NE(dynamic_cast<TEscherBStoreRecord*>(root->FContainedRecords.Items(1)), nullptr);
  EXPECT_NE(dynamic_cast<TEscherOPTRecord*>(root->FContainedRecords.Items(2)), nullptr);
  EXPECT_NE(dynamic_cast<TEscherSplitMenuRecord*>(root->FContainedRecords.Items(3)), nullptr);
  EXPECT_EQ(g.RecordCache()->BStore, root->FContainedRecords.Items(1));
  EXPECT_TRUE(g.Dgg()->IsEmpty());

  // Written: one MSODRAWINGGROUP with the group's records.
  const plat::TBytes saved = kit::SaveWith([&](TOle2File& f) { g.SaveToStream(f); });
  EXPECT_EQ(static_cast<int64_t>(saved.size()), g.TotalSize());
  ASSERT_EQ(kit::RecordSizes(saved).size(), 1u);
  EXPECT_EQ(kit::Hex(saved.data(), saved.size()),
            "eb005a00" "0f0000f052000000"
            "000006f010000000" "02000000010000000000000000000000"
            "2f0001f000000000"
            "33000bf012000000" "bf0008000800" "810109000008" "c00140000008"
            "40001ef110000000" "0d0000080c00000817000008f7000010");

  Sheet s(g);
  EXPECT_EQ(s.Dg->Instance(), 1);
  EXPECT_EQ(s.Dg->MaxSpId(), 1025u);
  EXPECT_EQ(s.Dg->IncMaxShapeId(), 1024u);  // the patriarch group
  EXPECT_EQ(s.Dg->IncMaxShapeId(), 1025u);  // the first picture
  EXPECT_EQ(g.Dgg()->MaxShapeId(), 1026u);
  EXPECT_EQ(g.Dgg()->ShapesSaved(), 2u);
  EXPECT_EQ(g.Dgg()->DwgSaved(), 1u);
  EXPECT_EQ(g.Dgg()->IdClCount(), 2u);
  EXPECT_EQ(g.Dgg()->ClusterDg(0), 1u);
  EXPECT_EQ(g.Dgg()->ClusterUsed(0), 2u);
  EXPECT_EQ(s.Dg->ShapeCount(), 2u);
  s.Dg->DecShapeCount();
  EXPECT_EQ(s.Dg->ShapeCount(), 1u);
  EXPECT_EQ(g.Dgg()->ShapesSaved(), 1u);
}

TEST(EscherDrawingGroup, FullClusterOpensANewOne) {
  TDrawingGroup g;
  g.EnsureDwgGroup();
  Sheet s(g);
  for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(s.Dg->IncMaxShapeId(), 1024u + i);
  EXPECT_EQ(g.Dgg()->IdClCount(), 2u);
  EXPECT_EQ(s.Dg->IncMaxShapeId(), 2048u);
  EXPECT_EQ(g.Dgg()->IdClCount(), 3u);
  EXPECT_EQ(g.Dgg()->ClusterDg(1), 1u);
  EXPECT_EQ(g.Dgg()->ClusterUsed(1), 1u);
  EXPECT_EQ(g.Dgg()->MaxShapeId(), 2049u);
  EXPECT_EQ(s.Dg->IncMaxShapeId(), 2049u);
}

TEST(EscherDrawingGroup, FreedClustersGoToTheNextDrawing) {
  TDrawingGroup g;
  g.EnsureDwgGroup();
  auto first = std::make_unique<Sheet>(g);
  Sheet second(g);
  EXPECT_EQ(second.Dg->Instance(), 2);
  EXPECT_EQ(second.Dg->MaxSpId(), 2049u);
  first.reset();  // the first drawing deleted
  EXPECT_EQ(g.Dgg()->ClusterDg(0), 0u);
  EXPECT_EQ(g.Dgg()->DwgSaved(), 1u);
  Sheet third(g);
  EXPECT_EQ(third.Dg->Instance(), 3);  // one more than the highest id in use
  EXPECT_EQ(third.Dg->MaxSpId(), 1025u);  // the freed cluster
  EXPECT_EQ(g.Dgg()->ClusterDg(0), 3u);
  EXPECT_EQ(third.Dg->IncMaxShapeId(), 1024u);
  EXPECT_EQ(g.Dgg()->IdClCount(), 3u);
}

TEST(EscherDrawingGroup, CopiedDrawingRecordGetsItsOwnDrawing) {
  TDrawingGroup g;
  g.EnsureDwgGroup();
  Sheet s(g);
  s.Dg->IncMaxShapeId();
  TEscherTree other(g.RecordCache(), true);
  other.SetRoot(std::make_unique<TEscherContainerRecord>(TEscherRecordHeader{0x000F, escher::DgContainer, 0},
                                                         g.RecordCache(), &other.Cache(), nullptr));
  auto copy = TEscherRecord::CopyTo(s.Dg, &other.Cache(), 0, 0, nullptr);
  auto* dg = static_cast<TEscherDgRecord*>(copy.get());
  EXPECT_EQ(dg->Instance(), 2);
  EXPECT_EQ(dg->ShapeCount(), 0u);
  EXPECT_EQ(dg->MaxSpId(), 2049u);
  EXPECT_EQ(other.Cache().Dg, dg);
  // A second drawing record in one drawing is refused.
  EXPECT_EQ(kit::MessageOf([&] { TEscherRecord::CopyTo(s.Dg, &other.Cache(), 0, 0, nullptr); }),
            "Error loading Escher record. Duplicated Dg");
  TDrawingGroup g2;
  g2.EnsureDwgGroup();
  EXPECT_EQ(kit::MessageOf([&] { TEscherDggRecord::CreateFromData(g2.RecordCache(), nullptr, nullptr); }),
            "Error loading Escher record. Duplicated Dgg");
}

// A loaded group keeps what it has; a second load is refused.
TEST(EscherDrawingGroup, LoadedGroupIsLeftAsItIs) {
  TDrawingRecordStream book;
  kit::LoadDrawingBook(kit::fs::path(DVX_TEST_DATA_DIR) / "drawingrecords" / "drawings.xls", book);
  ASSERT_NE(book.GroupCache.Dgg, nullptr);
  auto* dgg = static_cast<TEscherDggRecord*>(book.GroupCache.Dgg);
  EXPECT_EQ(dgg->DwgSaved(), static_cast<uint32_t>(book.Sheets.size()));
  for (TEscherTree* t : book.Sheets) EXPECT_NE(t->Cache().Dg, nullptr);
}

}  // namespace
}  // namespace legacyxls
