/*
 * Checks how a kept XML record rewrites its text: markup-compatibility AlternateContent blocks
 * give way to the content of their Choice. The namespace declarations of the removed wrappers move
 * onto that content, and unclosed text throws. The storages that collect such records clone them
 * into new objects, yet compare equal only when they hold the very same records. Part trees with
 * their shared byte buffers are checked for deep copy and for moving their children into a new
 * node.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/MicroCollections.h"

namespace dzv {
namespace {
namespace kept_xml_test {

// Runs UTF-8 text through a record and back, returning the record's rewritten text.
std::string Kept(const std::string& xml) { return plat::ToUtf8(TFutureStorageRecord(plat::FromUtf8(xml)).Text()); }

constexpr char kMc[] = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

TEST(KeptXml, AlternateContentKeepsTheChoiceInPlace) {
  const std::string plain = "<ext uri=\"{X}\"><a:b xmlns:a=\"urn:a\">t &amp; u</a:b><!-- c --></ext>";
  EXPECT_EQ(Kept(plain), plain);
  EXPECT_EQ(Kept(""), "");
  // Each AlternateContent is replaced in place by its Choice's children, and the Fallback is
  // dropped. The second case shows this holds even when Fallback comes before Choice.
  EXPECT_EQ(Kept(std::string("<e ") + kMc + "><pre/><mc:AlternateContent><mc:Choice Requires=\"x\"><A/></mc:Choice>"
                 "<mc:Fallback><B/></mc:Fallback></mc:AlternateContent><post/></e>"),
            std::string("<e ") + kMc + "><pre/><A/><post/></e>");
  EXPECT_EQ(Kept(std::string("<e ") + kMc + "><mc:AlternateContent><mc:Choice Requires=\"x\"><A1/></mc:Choice>"
                 "</mc:AlternateContent><mid/><mc:AlternateContent><mc:Fallback><B/></mc:Fallback>"
                 "<mc:Choice Requires=\"y\"><A2/></mc:Choice></mc:AlternateContent></e>"),
            std::string("<e ") + kMc + "><A1/><mid/><A2/></e>");
}

TEST(KeptXml, DeclarationsOfTheRemovedWrappersMoveOntoTheContent) {
  const std::string xml = std::string("<ext ") + kMc +
                          "><mc:AlternateContent xmlns:x14=\"urn:x14\"><mc:Choice Requires=\"x14\" xmlns:xm=\"urn:xm\">"
                          "<x14:A x14:v=\"1\"><xm:f>1</xm:f></x14:A><x14:B xmlns:x14=\"urn:own\"/>"
                          "</mc:Choice><mc:Fallback><B/></mc:Fallback></mc:AlternateContent></ext>";
  const std::string kept = Kept(xml);
  // Declarations from both AlternateContent and Choice land on each top-level child of the Choice,
  // ahead of its own attributes. Where the child declares the same prefix itself, its own value
  // wins, so B keeps urn:own. xmllint confirms no prefix is left unbound.
  EXPECT_EQ(kept, std::string("<ext ") + kMc +
                      "><x14:A xmlns:xm=\"urn:xm\" xmlns:x14=\"urn:x14\" x14:v=\"1\"><xm:f>1</xm:f></x14:A>"
                      "<x14:B xmlns:xm=\"urn:xm\" xmlns:x14=\"urn:own\"/></ext>");
  testing::TempDir dir;
  testing::WriteFile(dir / "kept.xml", kept);
  const testing::CommandResult lint = testing::RunCommand("xmllint --noout " + testing::Quote(dir / "kept.xml"));
  EXPECT_EQ(lint.ExitCode, 0) << lint.Output;
}

TEST(KeptXml, DamagedTextIsRefused) {
  EXPECT_THROW(Kept(std::string("<e ") + kMc + "><mc:AlternateContent><mc:Choice><A>"), plat::Exception);
  EXPECT_THROW(Kept("<e><!-- open"), plat::Exception);
}

TEST(KeptXml, StoragesCloneTheirRecordsAndEqualOnlyTheSameRecords) {
  std::unique_ptr<TFutureStorage> storage;
  // A null record adds nothing and leaves the pointer null. The first real record creates the
  // storage.
  AddFutureStorage(storage, nullptr);
  EXPECT_EQ(storage, nullptr);
  AddFutureStorage(storage, std::make_unique<TFutureStorageRecord>(u"<a/>"));
  AddFutureStorage(storage, std::make_unique<TFutureStorageRecord>(u"<b/>"));
  ASSERT_EQ(storage->GetCount(), 2);
  std::unique_ptr<TFutureStorage> copy = storage->Clone();
  EXPECT_EQ(copy->GetItem(1).Text(), u"<b/>");
  EXPECT_NE(&copy->GetItem(0), &storage->GetItem(0));
  // The clone holds equal texts at new addresses, yet is not equal to the original, while two
  // empty storages are equal.
  EXPECT_FALSE(copy->Equals(storage.get()));
  EXPECT_TRUE(storage->Equals(storage.get()));
  EXPECT_TRUE(TFutureStorage().Equals(std::make_unique<TFutureStorage>().get()));
  EXPECT_THROW(storage->GetItem(2), EArgumentOutOfRangeException);
  EXPECT_EQ(TFutureStorage::CloneOrNil(nullptr), nullptr);

  // The same holds when the storage is reached only through the IKeptData interface.
  std::unique_ptr<IKeptData> kept;
  AddFutureStorage(kept, std::make_unique<TFutureStorageRecord>(u"<k/>"));
  std::unique_ptr<IKeptData> keptCopy = CloneKeptData(kept.get());
  EXPECT_FALSE(KeptDataEquals(kept.get(), keptCopy.get()));
  EXPECT_TRUE(KeptDataEquals(kept.get(), kept.get()));
  EXPECT_EQ(static_cast<TFutureStorage&>(*keptCopy).GetItem(0).Text(), u"<k/>");
}

TEST(KeptXml, PartTreesCopyDeepAndMove) {
  auto root = std::make_unique<TPartsAndRelationships>();
  root->Data = std::make_shared<const plat::TBytes>(plat::TBytes{1});
  auto child = std::make_unique<TPartsAndRelationships>();
  auto grandchild = std::make_unique<TPartsAndRelationships>();
  grandchild->Data = std::make_shared<const plat::TBytes>(plat::TBytes{3});
  child->AddChild(std::move(grandchild));
  root->AddChild(std::move(child));
  std::unique_ptr<TPartsAndRelationships> copy = root->Clone();
  ASSERT_EQ(copy->Children()[0]->Children().size(), 1u);
  // Clone copies the bytes into new buffers rather than sharing the original pointers.
  EXPECT_NE(copy->Children()[0]->Children()[0]->Data, root->Children()[0]->Children()[0]->Data);
  EXPECT_EQ(*copy->Children()[0]->Children()[0]->Data, plat::TBytes{3});

  // MoveToNew takes the children, leaving the root with no children list, while both nodes keep
  // the same Data pointer.
  std::unique_ptr<TPartsAndRelationships> moved = root->MoveToNew();
  EXPECT_FALSE(root->HasChildrenList());
  EXPECT_EQ(moved->Children().size(), 1u);
  EXPECT_EQ(moved->Data, root->Data);
  EXPECT_FALSE(TPartsAndRelationships::CreateBare(false)->HasChildrenList());
}

}  // namespace kept_xml_test
}  // namespace
}  // namespace dzv
