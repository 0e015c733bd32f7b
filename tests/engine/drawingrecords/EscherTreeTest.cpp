// The record tree: the classes the loader makes, loading across BIFF
// records, the caches, comparing and copying, and damaged streams.

#include <gtest/gtest.h>

#include "engine/core/XlsMessages.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherTestSupport.h"

namespace dzv::escher_test {
namespace {

// Six 32-bit words (24 bytes) of Dgg atom data. The cut offsets in the split tests below count on
// this length.
TBytes DggData() {
  TBytes d;
  for (uint32_t v : {1026u, 2u, 1u, 1u, 1u, 2u}) Put32(d, v);
  return d;
}

// The whole stream is 122 bytes: the root header (8), the Dgg atom (8+24), the unknown atom of
// instance 3 (8+21), the empty atom (8), the 0xF002 container with its 5-byte atom (8+8+5), and
// the 0xF11E atom (8+16). The cut offsets below are sums of these sizes.
TBytes SmallGroup() {
  return Container(0xF000, 0,
                   {Atom(0xF006, 0, DggData()), Atom(0xF1FF, 3, Filler(21)), Atom(0xF1AA, 0, {}),
                    Container(0xF002, 0, {Atom(0xF1FE, 1, Filler(5, 9))}), Atom(0xF11E, 4, Filler(16))});
}

// Returns the MessageId of an EDudoZovDirIvevideException thrown by action, or -1 if nothing was
// thrown. Any other exception type passes through and fails the test.
int32_t XlsMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

TEST(EscherTree, FactoryMakesTheClassOfEachTypeAndKeepsUnknownAtoms) {
  TEscherDrawingStream group(kDrawingGroupRecordId, true);
  // The 122-byte stream is shorter than 8224, so it should reach the loader in a single record.
  auto record = SplitIntoRecords(kDrawingGroupRecordId, SmallGroup(), 8224);
  group.Load({}, *record);
  ASSERT_TRUE(group.Loaded());
  const TEscherContainerRecord& root = *group.Root();
  ASSERT_EQ(5, root.ContainedRecords.Count());
  EXPECT_NE(nullptr, dynamic_cast<TEscherDggRecord*>(root.ContainedRecords[0]));
  // The Dgg atom is both a child in the tree and the group cache's Dgg; both must point to the
  // same object.
  EXPECT_EQ(group.GroupCache()->Dgg, root.ContainedRecords[0]);
  // Unknown atoms, an empty atom and a plain container stay what they are.
  EXPECT_EQ(typeid(TEscherDataRecord), typeid(*root.ContainedRecords[1]));
  // The instance is taken from the header of an atom whose type the factory does not know.
  EXPECT_EQ(3, root.ContainedRecords[1]->Instance());
  EXPECT_TRUE(root.ContainedRecords[2]->Loaded());
  EXPECT_EQ(typeid(TEscherContainerRecord), typeid(*root.ContainedRecords[3]));
  EXPECT_EQ(1, static_cast<TEscherContainerRecord*>(root.ContainedRecords[3])->ContainedRecords.Count());
  EXPECT_NE(nullptr, dynamic_cast<TEscherSplitMenuRecord*>(root.ContainedRecords[4]));

  // Written back as it came, in one MSODRAWINGGROUP record.
  TCollectingStream out;
  // Saving needs no context here; the returned count is the number of bytes handed to out.
  const int64_t written = group.SaveToStream(out, nullptr);
  TBytes expected;
  // The expected bytes are a 2-byte record id, a 2-byte length (122), and then the Escher stream
  // unchanged.
  Put16(expected, kDrawingGroupRecordId);
  Put16(expected, static_cast<uint32_t>(SmallGroup().size()));
  const TBytes stream = SmallGroup();
  expected.insert(expected.end(), stream.begin(), stream.end());
  EXPECT_EQ(expected, out.Bytes);
  EXPECT_EQ(static_cast<int64_t>(expected.size()), written);
  // RealSize must agree with what SaveToStream writes, so the size is known without writing.
  EXPECT_EQ(written, group.RealSize());
}

TEST(EscherTree, HeaderSplitFourAndFourAcrossTwoGroupRecordsLoads) {
  const TBytes stream = SmallGroup();
  // The first record ends 4 bytes into the header of the third child; the
  // rest comes as another MSODRAWINGGROUP record, not a CONTINUE record.
  const size_t cut = 8 + (8 + 24) + (8 + 21) + 4;
  TListReader more;
  auto first = SplitIntoRecords(kDrawingGroupRecordId, stream, cut, &more);
  ASSERT_EQ(1u, more.Records.size());
  TEscherDrawingStream group(kDrawingGroupRecordId, true);
  TEscherLoadContext context;
  // The loader pulls the following record through context.Loader. With the default context, the 49
  // missing bytes could not be reached.
  context.Loader = &more;
  group.Load(context, *first);
  ASSERT_TRUE(group.Loaded());

  TEscherDrawingStream whole(kDrawingGroupRecordId, true);
  auto single = SplitIntoRecords(kDrawingGroupRecordId, stream, 8224);
  whole.Load({}, *single);
  // Splitting must not change the tree: the listing has to match the listing of a single-record
  // load.
  EXPECT_EQ(ListTree(*whole.Root()), ListTree(*group.Root()));
}

TEST(EscherTree, AtomDataGoingOnInTheNextGroupRecordLoads) {
  const TBytes stream = SmallGroup();
  TListReader more;
  // Cut right after the header of the unknown atom, and in its data.
  for (size_t cut : {size_t{8 + 32 + 8}, size_t{8 + 32 + 8 + 10}}) {
    auto first = SplitIntoRecords(kDrawingGroupRecordId, stream, cut, &more);
    TEscherDrawingStream group(kDrawingGroupRecordId, true);
    TEscherLoadContext context;
    context.Loader = &more;
    group.Load(context, *first);
    EXPECT_TRUE(group.Loaded()) << cut;
    // The rest of the stream must be consumed, which also leaves more empty for the next cut to
    // reuse.
    EXPECT_TRUE(more.Records.empty());
  }
}

TEST(EscherTree, DuplicatedSingletonsRaiseTheirMessages) {
  struct Case {
    TBytes Stream;
    int32_t Message;
  };
  // Each stream holds the same singleton twice under its expected container. The second one raises
  // the matching message.
  const Case cases[] = {
      {Container(0xF000, 0, {Atom(0xF006, 0, DggData()), Atom(0xF006, 0, DggData())}), EscherMsg::ErrDuplicatedDgg},
      {Container(0xF000, 0, {Container(0xF001, 0, {}), Container(0xF001, 0, {})}), EscherMsg::ErrDuplicatedBStore},
      {Container(0xF002, 0, {Atom(0xF008, 1, Filler(8)), Atom(0xF008, 1, Filler(8))}), EscherMsg::ErrDuplicatedDg},
      {Container(0xF002, 0, {Container(0xF005, 0, {}), Container(0xF005, 0, {})}), EscherMsg::ErrDuplicatedSolver},
  };
  for (const Case& c : cases) {
    TEscherDrawingStream group(kDrawingGroupRecordId, true);
    auto record = SplitIntoRecords(kDrawingGroupRecordId, c.Stream, 8224);
    EXPECT_EQ(c.Message, XlsMessageOf([&] { group.Load({}, *record); }));
    // After the failed load, all four cache slots must be null, whichever singleton was
    // duplicated.
    EXPECT_EQ(nullptr, group.GroupCache()->Dgg);
    EXPECT_EQ(nullptr, group.GroupCache()->BStore);
    EXPECT_EQ(nullptr, group.DwgCache().Dg);
    EXPECT_EQ(nullptr, group.DwgCache().Solver);
  }
  // The message id maps to fixed English text.
  EXPECT_EQ(std::u16string(u"Error loading Escher record. Duplicated Dgg"),
            DzvGetXlsMessage(EscherMsg::ErrDuplicatedDgg));
}

TEST(EscherTree, NestingIsCappedFarAboveRealDrawings) {
  // Builds depth containers around one 11-byte atom, giving 11 + 8 × depth bytes: 811 for 100
  // levels and 40,011 for 5000.
  auto nested = [](int depth) {
    TBytes s = Atom(0xF1FF, 0, Filler(3));
    for (int i = 0; i < depth; ++i) s = Container(0xF003, 0, {s});
    return s;
  };
  {
    TEscherDrawingStream ok(kDrawingRecordId, false);
    auto record = SplitIntoRecords(kDrawingRecordId, nested(100), 8224);
    ok.Load({}, *record);
    EXPECT_TRUE(ok.Loaded());
  }
  TEscherDrawingStream deep(kDrawingRecordId, false);
  auto record = SplitIntoRecords(kDrawingRecordId, nested(5000), 8224);
  // Somewhere between 100 and 5000 levels, the loader stops with ErrLoadingEscher instead of
  // recursing further.
  EXPECT_EQ(EscherMsg::ErrLoadingEscher, XlsMessageOf([&] { deep.Load({}, *record); }));
}

TEST(EscherTree, AnAtomClaimingTwoGigabytesAllocatesOnlyWhatArrived) {
  // 20 bytes: a container and an atom that both claim about 2 GB.
  TBytes stream;
  // The root header claims 0x7FFFFFF0 bytes, and the atom header below it claims 0x7FFFFFE0. After
  // the two headers, only 4 data bytes follow.
  Put16(stream, 0xF);
  Put16(stream, 0xF000);
  Put32(stream, 0x7FFFFFF0);
  Put16(stream, 0);
  Put16(stream, 0xF1FF);
  Put32(stream, 0x7FFFFFE0);
  Put32(stream, 0xDEADBEEF);
  ASSERT_EQ(20u, stream.size());

  TEscherDwgGroupCache groupCache;
  TEscherDwgCache dwgCache;
  TEscherContainerRecord root(TEscherRecordHeader::Parse(stream.data()), &groupCache, &dwgCache, nullptr);
  auto record = std::make_unique<TxBaseRecord>(kDrawingGroupRecordId, stream);
  TxBaseRecord* current = record.get();
  // Loading starts after the 8-byte root header, which was already parsed into root.
  int32_t pos = 8;
  LoadEscher({}, root, current, pos);
  ASSERT_EQ(1, root.ContainedRecords.Count());
  // The atom's buffer holds only the 4 bytes that are present, not the size its header claims.
  EXPECT_EQ(4u, static_cast<TEscherDataRecord*>(root.LastRecord())->Data.size());

  // Through the drawing: the records end inside the stream.
  TEscherDrawingStream group(kDrawingGroupRecordId, true);
  TListReader none;
  TEscherLoadContext context;
  // An empty reader means no record can supply the missing bytes, so the loader has to fail rather
  // than wait.
  context.Loader = &none;
  const int32_t message = XlsMessageOf([&] { group.Load(context, *record); });
  // Either message is accepted, depending on whether the short read or the Escher check notices
  // first.
  EXPECT_TRUE(message == XlsMsg::ErrReadingRecord || message == EscherMsg::ErrLoadingEscher) << message;
}

TEST(EscherTree, ADrawingThatEndsBeforeItsRootIsLoadedIsAnInvalidFile) {
  const TBytes stream = SmallGroup();
  auto first = SplitIntoRecords(kDrawingGroupRecordId, stream, 30, nullptr);
  // Dropping the continuation leaves 30 bytes. The next record offered has id 0x00FC, not a
  // drawing group, so the root cannot be completed.
  first->Continue.reset();
  TListReader other;
  other.Push(0x00FC, Filler(10));
  TEscherDrawingStream group(kDrawingGroupRecordId, true);
  TEscherLoadContext context;
  context.Loader = &other;
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([&] { group.Load(context, *first); }));
  // A loaded drawing does not load twice.
  auto whole = SplitIntoRecords(kDrawingGroupRecordId, stream, 8224);
  // After the failed load, the same object still accepts a whole stream. Once that has loaded, a
  // second Load raises ErrExcelInvalid.
  group.Load({}, *whole);
  EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([&] { group.Load({}, *whole); }));
}

TEST(EscherTree, RecordsCompareByTypeThenHeaderThenData) {
  TEscherDataRecord a(0x10, 0xF1F0, Filler(4), nullptr, nullptr, nullptr);
  TEscherDataRecord b(0x10, 0xF1F1, Filler(4), nullptr, nullptr, nullptr);
  TEscherDataRecord c(0x10, 0xF1F0, Filler(4), nullptr, nullptr, nullptr);
  TEscherDataRecord d(0x10, 0xF1F0, Filler(4, 2), nullptr, nullptr, nullptr);
  TEscherDataRecord e(0x20, 0xF1F0, Filler(4), nullptr, nullptr, nullptr);
  // a and b differ only in Id, so the smaller Id sorts first. c equals a, so the result is 0.
  EXPECT_EQ(-1, a.CompareRec(&b));
  EXPECT_EQ(1, b.CompareRec(&a));
  EXPECT_EQ(0, a.CompareRec(&c));
  // d differs from a only in its data, and e differs only in the first constructor argument; a
  // comes first in both cases.
  EXPECT_EQ(-1, a.CompareRec(&d));
  EXPECT_EQ(-1, a.CompareRec(&e));

  TEscherRecordList list;
  list.Add(std::make_unique<TEscherDataRecord>(0x10, 0xF1F3, Filler(2), nullptr, nullptr, nullptr));
  list.Add(std::make_unique<TEscherDataRecord>(0x10, 0xF1F1, Filler(2), nullptr, nullptr, nullptr));
  int32_t index = -1;
  TEscherDataRecord key(0x10, 0xF1F2, Filler(2), nullptr, nullptr, nullptr);
  // Find sorts the list before searching, so Sorted is true afterwards. The missing key 0xF1F2
  // reports index 1, between 0xF1F1 and 0xF1F3.
  EXPECT_FALSE(list.Find(&key, index));
  EXPECT_TRUE(list.Sorted);
  EXPECT_EQ(1, index);
  EXPECT_EQ(0xF1F1, list[-1]->Id);
}

// The copy context of a test: one stamp per copy.
class TTestSheetInfo final : public TCoreSheetInfo {
 public:
  TCopyStamp Stamp;
  void GetCopyStamp(TCopyStamp& stamp) const override { stamp = Stamp; }
  int32_t GetSourceSheet() const override { return 0; }
  int32_t GetDestSheet() const override { return 1; }
};

// A drawing atom of instance 1, and a group holding two shape containers. Shape 1024 carries the
// group and patriarch flags; shape 1025 is a child with an anchor, followed by an 0xF00F atom
// holding the same box.
TBytes SheetDrawing() {
  TBytes dg;
  Put32(dg, 2);
  Put32(dg, 1025);
  TBytes sp0, sp1;
  Put32(sp0, 1024);
  Put32(sp0, TEscherSpRecord::kGroup | TEscherSpRecord::kPatriarch);
  Put32(sp1, 1025);
  Put32(sp1, TEscherSpRecord::kChild | TEscherSpRecord::kHaveAnchor);
  TBytes box;
  for (uint32_t v : {0u, 0u, 200u, 100u}) Put32(box, v);
  return Container(0xF002, 0,
                   {Atom(0xF008, 1, dg),
                    Container(0xF003, 0,
                              {Container(0xF004, 0, {Atom(0xF009, 0, box, 1), Atom(0xF00A, 0, sp0, 2)}),
                               Container(0xF004, 0, {Atom(0xF00A, 1, sp1, 2), Atom(0xF00F, 0, box)})})});
}

// A workbook's drawing group with one cluster for drawing 1, and that
// drawing.
struct TOneDrawing {
  // The group is loaded first, because the sheet drawing is built on the group's cache.
  TOneDrawing() {
    TBytes dgg;
    for (uint32_t v : {1026u, 2u, 2u, 1u, 1u, 2u}) Put32(dgg, v);
    auto groupRecord = SplitIntoRecords(kDrawingGroupRecordId, Container(0xF000, 0, {Atom(0xF006, 0, dgg)}), 8224);
    group.Load({}, *groupRecord);
    auto record = SplitIntoRecords(kDrawingRecordId, SheetDrawing(), 8224);
    sheet.Load({}, *record);
  }
  TEscherDrawingStream group{kDrawingGroupRecordId, true};
  // The sheet initializer reads group.GroupCache(). This works only because group is declared
  // first, and members are initialized in declaration order.
  TEscherDrawingStream sheet{kDrawingRecordId, false, group.GroupCache()};
};

TEST(EscherTree, CopyingToAnotherDrawingLinksParentsByTheCopyStamp) {
  TOneDrawing book;
  TEscherDrawingStream& group = book.group;
  TEscherDrawingStream& sheet = book.sheet;
  ASSERT_TRUE(sheet.Loaded());
  ASSERT_NE(nullptr, sheet.DwgCache().Patriarch);
  EXPECT_EQ(2u, sheet.DwgCache().ShapeCache.size());
  ASSERT_NE(nullptr, sheet.DwgCache().FindShape(1025));
  auto* shape = static_cast<TEscherSpContainerRecord*>(sheet.DwgCache().FindShape(1025)->Parent);
  ASSERT_NE(nullptr, shape->ChildAnchor);
  EXPECT_EQ(shape->Sp, sheet.DwgCache().FindShape(1025));

  TTestSheetInfo info;
  info.Stamp = TCopyStamp::Create(7);
  TEscherDrawingStream copy(kDrawingRecordId, false, group.GroupCache());
  // The copy is built against the same group cache but registers its drawing and shapes in copy's
  // own cache, not in the sheet's.
  std::unique_ptr<TEscherRecord> root = sheet.Root()->CopyTo(0, 0, &info, group.GroupCache(), &copy.DwgCache());
  // The root returned by CopyTo is a container; SetRoot takes ownership of it.
  copy.SetRoot(std::unique_ptr<TEscherContainerRecord>(static_cast<TEscherContainerRecord*>(root.release())));

  // The copy is a drawing of its own: drawing 2 in a new cluster, new ids.
  ASSERT_NE(nullptr, copy.DwgCache().Dg);
  // The copy gets drawing number 2 with shape ids 2048 and 2049, while the source keeps 1024 and
  // 1025.
  EXPECT_EQ(2, copy.DwgCache().Dg->Instance());
  EXPECT_EQ(2u, copy.DwgCache().Dg->Csp());
  EXPECT_NE(nullptr, copy.DwgCache().FindShape(2048));
  EXPECT_NE(nullptr, copy.DwgCache().FindShape(2049));
  auto* copiedShape = static_cast<TEscherSpContainerRecord*>(copy.DwgCache().FindShape(2049)->Parent);
  // The copied child's parent is found through the copy stamp, so it is the copy's patriarch and
  // not the source group.
  EXPECT_EQ(copy.DwgCache().Patriarch, copiedShape->Parent);
  EXPECT_NE(shape, copiedShape);
  EXPECT_NE(nullptr, copiedShape->ChildAnchor);
  EXPECT_EQ(copy.Root(), static_cast<TEscherRecord*>(copy.DwgCache().Patriarch)->Parent);
  // Giving the copy its own drawing adds a second cluster to the Dgg, and that cluster belongs to
  // drawing 2.
  EXPECT_EQ(2, group.GroupCache()->Dgg->ClusterCount());
  EXPECT_EQ(2u, group.GroupCache()->Dgg->ClusterDgId(1));

  // The link left by this copy means nothing to the next one.
  EXPECT_EQ(copiedShape, shape->GetCopiedTo(info.Stamp));
  // Next advances the stamp, so it stands for a later copy.
  TCopyStamp next = info.Stamp;
  next.Next();
  EXPECT_EQ(nullptr, shape->GetCopiedTo(next));
  // Once a lookup has used a different stamp, the original stamp no longer finds the copy either.
  EXPECT_EQ(nullptr, shape->GetCopiedTo(info.Stamp));

  // Both save to the same size; the copy with its own ids.
  EXPECT_EQ(sheet.RealSize(), copy.RealSize());
}

TEST(EscherTree, CopyDwgDuplicatesATopLevelShapeInItsDrawing) {
  TOneDrawing book;
  TEscherDrawingStream& sheet = book.sheet;

  TTestSheetInfo info;
  info.Stamp = TCopyStamp::Create(1);
  TEscherRecord* anchor = static_cast<TEscherSpContainerRecord*>(sheet.DwgCache().FindShape(1025)->Parent)->ChildAnchor;
  // Copying the anchor duplicates its whole shape inside the same drawing. The patriarch gains a
  // third record, the drawing counts three shapes, and the new shape gets id 1026.
  TEscherRecord* copied = anchor->CopyDwg(0, 0, &info);
  ASSERT_NE(nullptr, copied);
  EXPECT_NE(anchor, copied);
  EXPECT_EQ(3, sheet.DwgCache().Patriarch->ContainedRecords.Count());
  EXPECT_EQ(3u, sheet.DwgCache().Dg->Csp());
  EXPECT_NE(nullptr, sheet.DwgCache().FindShape(1026));

  // Freeing the copy gives its shape back.
  sheet.DwgCache().Patriarch->ContainedRecords.Delete(2);
  EXPECT_EQ(2u, sheet.DwgCache().Dg->Csp());
  EXPECT_EQ(nullptr, sheet.DwgCache().FindShape(1026));
}

}  // namespace
}  // namespace dzv::escher_test

namespace dzv::escher_test {
namespace {

TEST(EscherTree, CopiesWithoutAContextLeaveNoLinksOnContainers) {
  TOneDrawing book;
  TEscherDrawingStream& sheet = book.sheet;
  TEscherDwgGroupCache& groupCache = *book.group.GroupCache();
  TEscherContainerRecord* patriarch = sheet.DwgCache().Patriarch;
  for (int i = 0; i < 2; ++i) {
    TEscherDwgCache cache;
    // With no copy context there is no stamp, so the patriarch records no link to the copy, on
    // either pass.
    std::unique_ptr<TEscherRecord> copy = sheet.Root()->CopyTo(0, 0, nullptr, &groupCache, &cache);
    EXPECT_EQ(nullptr, patriarch->GetCopiedTo(TCopyStamp()));
    cache.Destroying = true;
  }
  // A shape copied on its own goes to the drawing's own patriarch.
  TEscherRecord* shape = patriarch->ContainedRecords[1];
  // The shape is copied without its group, into the sheet's own cache, so the copy's parent is
  // that drawing's patriarch.
  std::unique_ptr<TEscherRecord> copy = shape->CopyTo(0, 0, nullptr, &groupCache, &sheet.DwgCache());
  EXPECT_EQ(patriarch, copy->Parent);
}

}  // namespace
}  // namespace dzv::escher_test
