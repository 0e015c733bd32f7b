// The indexes of a sheet drawing: client-data records by object id (also
// from several threads), property tables by name and shape id, and object
// paths.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv::drawing_test {
namespace {

// CreateShape takes the last id by reference; starting from id - 1 it hands out id, as last 0
// gives id 1 further down.
std::unique_ptr<TMsObj> Shape(int32_t id) {
  int32_t last = id - 1;
  TObjectProperties props;
  return TMsObj::CreateShape(last, &props, false);
}

TEST(ObjCache, FindsByIdAndCatchesUpWithRemovalsAndAdditions) {
  TMemoryDrawing d;
  std::vector<TEscherSpContainerRecord*> shapes;
  // Id 3 is given twice, so the cache holds two records under one id.
  for (int32_t id : {3, 7, 3, 9}) shapes.push_back(d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0), Shape(id)));
  TEscherObjCache& cache = *d.Cache.ObjCache;
  ASSERT_EQ(4, cache.Count());
  // Of two records with id 3 indexed together, the lower position.
  EXPECT_EQ(FindClientData(shapes[0]), cache.FindById(3));
  EXPECT_EQ(FindClientData(shapes[3]), cache.FindById(9));
  EXPECT_EQ(nullptr, cache.FindById(4));

  // Removing a record removes its id; records added later are found.
  d.PatriarchGroup->ContainedRecords.Remove(shapes[1]);
  // Taking the container out of the patriarch's list is enough for the cache to drop its record;
  // nothing is removed from the cache directly.
  EXPECT_EQ(3, cache.Count());
  EXPECT_EQ(nullptr, cache.FindById(7));
  TEscherSpContainerRecord* later = d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0), Shape(11));
  EXPECT_EQ(FindClientData(later), cache.FindById(11));
  EXPECT_EQ(FindClientData(shapes[3]), cache.FindById(9));
  // MaxObjId follows the highest id added, here the later shape's 11.
  EXPECT_EQ(11, d.Cache.MaxObjId);
  // With three records left, position 4 is out of range and throws rather than returning null.
  EXPECT_THROW(cache.Item(4), plat::ERangeError);
}

// Object data that writes down which of the sheet-wide operations reach it.
class TRecordingData final : public TBaseClientData {
 public:
  TRecordingData(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  std::unique_ptr<TBaseClientData> Clone(const TSheetInfo*) const override {
    return std::make_unique<TRecordingData>(name_, log_);
  }
  void Clear() override {}
  void LoadFromStream(TBaseRecordLoader&, TWorkbookGlobals*, std::unique_ptr<TxBaseRecord>) override {}
  void SaveToStream(IDataStream&, TSaveData*) override {}
  int64_t TotalSize() const override { return 0; }
  void ArrangeInsertRowsAndCols(const TXlsCellRange&, int32_t, const TSheetInfo&, int32_t) override {}
  void ArrangeMoveRange(const TXlsCellRange&, int32_t, const TSheetInfo&, int32_t) override {}
  void ArrangeRenameTable(const plat::UString&, const plat::UString&) override {}
  void ArrangeCopySheet(const TSheetInfo& info) override {
    // A trailing "?" shows the call came with some sheet info other than EmptySheetInfo.
    log_.push_back("copy " + name_ + (&info == &EmptySheetInfo() ? "" : "?"));
  }
  void UpdateChart() override {}
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted) override {
    // The Update flag of the deleted ranges picks the word: "renumber" when set, "mark" otherwise.
    log_.push_back(std::string(deleted.Update ? "renumber " : "mark ") + name_);
  }
  void PrepareSheetDelete() override { log_.push_back("prepare " + name_); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// Deleted ranges with nothing deleted or referenced; References and Names throw, so any object
// that asks for them fails the test.
class TNoNames final : public TCoreDeletedRanges {
 public:
  IAdjustReferences& References() override { throw std::logic_error("not asked"); }
  IAdjustNames& Names() override { throw std::logic_error("not asked"); }
  bool HasTable(const plat::UString&) override { return false; }
  bool IsReferenced(int32_t) override { return false; }
  void Reference(int32_t) override {}
  bool IsDeleted(int32_t) override { return false; }
  int32_t DeletedBefore(int32_t) override { return 0; }
};

TEST(ObjCache, SheetWideOperationsReachEveryObjectInListOrder) {
  TMemoryDrawing d;
  std::vector<std::string> log;
  auto add = [&](const char* name) {
    TEscherSpContainerRecord* sp = d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0));
    auto* cd = static_cast<TEscherClientDataRecord*>(sp->ContainedRecords.Add(
        std::make_unique<TEscherClientDataRecord>(kEscherClientDataId, &d.GroupCache, &d.Cache, sp)));
    // With no name the client-data record gets no data; it is still counted but has nothing to
    // log.
    if (name != nullptr) cd->AssignData(std::make_unique<TRecordingData>(name, log), false);
  };
  add("b");
  add(nullptr);  // an atom still waiting for its data
  add("a");
  TEscherObjCache& cache = *d.Cache.ObjCache;
  ASSERT_EQ(3, cache.Count());
  cache.PrepareSheetDelete();
  cache.ArrangeCopySheet(EmptySheetInfo());
  TNoNames names;
  cache.UpdateDeletedRanges(names);
  // The second pass, with Update set, is logged as "renumber" rather than "mark".
  names.Update = true;
  cache.UpdateDeletedRanges(names);
  // Every operation visits b, then a, in the order they were added, and skips the record without
  // data.
  EXPECT_EQ((std::vector<std::string>{"prepare b", "prepare a", "copy b", "copy a", "mark b", "mark a", "renumber b",
                                      "renumber a"}),
            log);

  // Object data and text boxes without anything tied to the sheet list
  // take the step and change nothing.
  int32_t last = 0;
  TObjectProperties props;
  std::unique_ptr<TMsObj> obj = TMsObj::CreateShape(last, &props, false);
  obj->PrepareSheetDelete();
  // Preparing a plain shape for a sheet delete leaves its id, here 1 from last 0, as it was.
  EXPECT_EQ(1, obj->GetId());
}

TEST(ObjCache, EightThreadsLookUpAThousandObjects) {
  TMemoryDrawing d;
  for (int32_t id = 1; id <= 1000; ++id) d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0), Shape(id));
  TEscherObjCache& cache = *d.Cache.ObjCache;
  std::atomic<int32_t> wrong{0};
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < 8; ++t)
    threads.emplace_back([&cache, &wrong, t] {
      for (int32_t round = 0; round < 3; ++round)
        for (int32_t id = 1 + t; id <= 1000; id += 3) {
          TEscherClientDataRecord* r = cache.FindById(id);
          // A miss or a record answering another id counts as wrong; the atomic counter lets all
          // threads add to it.
          if (r == nullptr || r->GetObjId() != id) ++wrong;
        }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(0, wrong.load());
}

// A property table as the name and id indexes see it.
class TFakeOpt final : public TEscherDataRecord {
 public:
  TFakeOpt(int64_t id, plat::UString name, TEscherContainerRecord* parent)
      : TEscherDataRecord(TEscherRecordHeader::Make(3, 0, 0xF00B, 0), nullptr, nullptr, parent),
        Id(id),
        Name(std::move(name)) {}
  int64_t Id;
  plat::UString Name;
  int64_t Key = 0;
  int64_t ImageIndex = 0;
  int64_t GetShapeId() const { return Id; }
  plat::UString GetShapeName() const { return Name; }
  int64_t GetSortKey() const { return Key; }
  void SetImageIndex(int64_t index) { ImageIndex = index; }
};

TEST(OptByNameCache, NamesFindOnlyUniqueShapes) {
  TEscherOptByNameCacheOf<TFakeOpt> cache;
  TFakeOpt a(1025, u"Box", nullptr), b(1026, u"Box", nullptr), c(2049, u"box", nullptr);
  for (TFakeOpt* o : {&a, &b, &c}) {
    cache.AddById(o);
    cache.AddByName(o);
  }
  // Two tables are named "Box", so neither is unique: no shape and an empty path.
  EXPECT_EQ(nullptr, cache.FindUniqueByName(u"Box"));
  EXPECT_EQ(u"", cache.GetUniquePath(u"Box"));
  // "box" differs from "Box" only in case and is still found on its own, so names are compared
  // with case.
  EXPECT_EQ(&c, cache.FindUniqueByName(u"box"));
  cache.RemoveByName(&a);
  EXPECT_EQ(&b, cache.FindUniqueByName(u"Box"));
  // Once a is gone, b is the only "Box" and its path is the name after "@".
  EXPECT_EQ(u"@Box", cache.GetUniquePath(u"Box"));

  EXPECT_EQ(&c, cache.FindByIdText(u"2049"));
  // Text that is not a whole number finds nothing.
  EXPECT_EQ(nullptr, cache.FindByIdText(u"20x"));
  // Shape ids 1025 and 1026 share drawing number 1; 2049 gives 2.
  EXPECT_EQ((std::vector<int64_t>{1, 2}), cache.GetDrawingNumbers());
  cache.RemoveById(2049);
  EXPECT_EQ((std::vector<int64_t>{1}), cache.GetDrawingNumbers());
  cache.RemoveById(1025);
  cache.RemoveById(1026);
  // The last shape of the cache leaves its drawing number.
  EXPECT_EQ((std::vector<int64_t>{1}), cache.GetDrawingNumbers());
}

TEST(OptByNameCache, TablesWithoutShapeIdWaitAndNeverBreakRemoval) {
  TEscherOptByNameCacheOf<TFakeOpt> cache;
  // A shape id of -1 stands for a table that has no id yet and waits in the cache as pending.
  TFakeOpt later(-1, u"Later", nullptr), known(1030, u"Known", nullptr);
  cache.AddById(&later);
  cache.AddById(&known);
  cache.AddByName(&later);
  // Removal runs from a table's destructor: a pending table without its id
  // stays pending and nothing is thrown.
  EXPECT_NO_THROW(cache.RemoveById(1030));
  EXPECT_NO_THROW(cache.RemoveByName(&known));
  try {
    // While a pending table has no id, a lookup by id throws with error code 0 instead of
    // answering.
    cache.FindById(1030);
    ADD_FAILURE() << "a lookup with a table still without id";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(0, e.ErrorCode);
  }
  later.Id = 3000;
  // Once the pending table has an id, a lookup finds it under that id.
  EXPECT_EQ(&later, cache.FindById(3000));
  // A table freed while pending leaves the list.
  TFakeOpt gone(-1, u"", nullptr);
  cache.AddById(&gone);
  cache.RemoveByName(&gone);
  // After the pending table is removed by name nothing is pending, and the removed 1030 gives null
  // instead of a throw.
  EXPECT_EQ(nullptr, cache.FindById(1030));
}

TEST(OptCache, RenumbersInSortOrderOnceAfterChanges) {
  TEscherOPTCacheOf<TFakeOpt> cache;
  TFakeOpt a(1, u"", nullptr), b(2, u"", nullptr), c(3, u"", nullptr);
  a.Key = 5;
  b.Key = 1;
  c.Key = 3;
  for (TFakeOpt* o : {&a, &b, &c}) cache.Add(o);
  cache.Sort();
  // Keys 5, 1, 3 sort as b, c, a, so their image indexes become 1, 2, 3.
  cache.Renumber();
  EXPECT_EQ(3, a.ImageIndex);
  EXPECT_EQ(1, b.ImageIndex);
  EXPECT_EQ(2, c.ImageIndex);
  a.ImageIndex = 0;
  // Nothing has changed since the last renumbering, so this call leaves the reset index at 0.
  cache.Renumber();
  EXPECT_EQ(0, a.ImageIndex);
}

// Shape finder that forwards both lookups to the name cache it holds.
class TTableFinder final : public IShapeFinder {
 public:
  TEscherOptByNameCacheOf<TFakeOpt> Cache;
  TEscherRecord* FindShapeByName(const plat::UString& name) override { return Cache.FindShapeByName(name); }
  TEscherRecord* FindShapeByIdText(const plat::UString& text) override { return Cache.FindShapeByIdText(text); }
};

// Gives the message id of the exception f throws, or -1 when f throws none.
int32_t MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

TEST(ObjectPath, NumbersWalkIntoGroupsAndNamesFindUniqueShapes) {
  TMemoryDrawing d;
  TEscherSpContainerRecord* first = d.AddShape(Anchor(2, 1, 0, 1, 0, 2, 0, 2, 0));
  auto* group = static_cast<TEscherContainerRecord*>(d.PatriarchGroup->ContainedRecords.Add(
      std::make_unique<TEscherSpgrContainerRecord>(TEscherRecordHeader::Make(0xF, 0, 0xF003, 0), &d.GroupCache,
                                                   &d.Cache, d.PatriarchGroup)));
  TEscherSpContainerRecord* own = d.NewContainer(group);
  TEscherSpContainerRecord* member = d.NewContainer(group);
  TEscherSpContainerRecord* second = d.NewContainer(group);

  TTableFinder finder;
  TFakeOpt a(1025, u"Pic", first), b(1030, u"Pic", second);
  for (TFakeOpt* o : {&a, &b}) {
    finder.Cache.AddById(o);
    finder.Cache.AddByName(o);
  }
  // The patriarch holds first at index 0 and group at index 1; the group holds own, member and
  // second at 0, 1 and 2.
  TEscherSpgrContainerRecord* p = d.PatriarchGroup;
  EXPECT_EQ(first, FindObjectByPath(p, 0, u"", &finder));
  EXPECT_EQ(group, FindObjectByPath(p, 1, u"", &finder));
  // A path overrides the index: "\2" is the second top-level object, the group, and inside it "\1"
  // is member, with the group's own shape at 0.
  EXPECT_EQ(member, FindObjectByPath(p, 0, u"\\2\\1", &finder));
  EXPECT_EQ(own, FindObjectByPath(p, 0, u"\\2\\0", &finder));
  // A "|" path finds the shape by its id text, whatever index is given.
  EXPECT_EQ(second, FindObjectByPath(p, 7, u"|1030", &finder));
  // Each fails with message 58: no top-level 0 or 3, first is no group, the group has no child 4,
  // a part is not a number or is empty, "Pic" still names two shapes, no id 99, or there is no
  // leading separator.
  for (const char16_t* bad : {u"\\0", u"\\3", u"\\1\\1", u"\\2\\4", u"\\x", u"\\", u"@Pic", u"|99", u"2"})
    EXPECT_EQ(58, MessageOf([&] { FindObjectByPath(p, 0, bad, &finder); })) << plat::ToUtf8(bad);
  // Index 2 is past the two top-level objects.
  EXPECT_EQ(58, MessageOf([&] { FindObjectByPath(p, 2, u"", &finder); }));
  // The message names the whole path.
  try {
    FindObjectByPath(p, 0, u"\\0", &finder);
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_NE(std::string::npos, plat::ToUtf8(e.Message()).find("\"\\0\""));
  }
  finder.Cache.RemoveByName(&a);
  EXPECT_EQ(second, FindObjectByPath(p, 0, u"@Pic", &finder));
  // A null patriarch gives message 20 instead of 58.
  EXPECT_EQ(20, MessageOf([&] { FindObjectByPath(nullptr, 0, u"", &finder); }));
}

}  // namespace
}  // namespace dzv::drawing_test

#include "engine/drawingrecords/XlsxDrawingRecords.h"

namespace dzv::drawing_test {
namespace {

TEST(XlsxRecords, AWebExtensionCopiesItsPartDeeply) {
  TXlsxWebExtension ext;
  ext.Xml = u"<we:webextension/>";
  ext.Relationships = std::make_unique<TPartsAndRelationships>();
  std::unique_ptr<TXlsxObjectExtension> copy = ext.Clone();
  auto* web = dynamic_cast<TXlsxWebExtension*>(copy.get());
  ASSERT_NE(nullptr, web);
  // The clone comes back as a web extension, kind 5.
  EXPECT_EQ(5, web->Kind);
  EXPECT_EQ(ext.Xml, web->Xml);
  ASSERT_NE(nullptr, web->Relationships);
  // The relationships are a separate object of their own, not shared with the source.
  EXPECT_NE(ext.Relationships.get(), web->Relationships.get());

  TMutableDrawingTextProperties props;
  props.Attributes.Bold = true;
  EXPECT_FALSE(props.ToImmutable().IsEmpty());
  props.InitFromDefault();
  // InitFromDefault undoes the bold set above, so the immutable form is empty again.
  EXPECT_TRUE(props.ToImmutable().IsEmpty());
}

}  // namespace
}  // namespace dzv::drawing_test
