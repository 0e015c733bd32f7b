// Workspaces of linked workbooks: registering by file name, the refusals,
// workbooks leaving when they go, and the linked files a workbook finds
// through its workspace (by path, by file name, from the load handler).

#include <gtest/gtest.h>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/Workspace.h"
#include "engine/containers/ContainerTestTools.h"

namespace dzv {
namespace {

using testing::CoreErrorOf;

TEST(Workspace, RegistersEachNameAndWorkbookOnce) {
  TWorkspace workspace;
  TDzvSpreadsheet a, b;
  // Add also sets the workbook's Workspace pointer to this workspace.
  workspace.Add(u"a.xls", a);
  workspace.Add(u"b.xls", b);
  EXPECT_EQ(a.Workspace, &workspace);
  EXPECT_EQ(workspace.FindFile(u"b.xls"), &b);
  EXPECT_EQ(workspace.FindFile(u"c.xls"), nullptr);
  // A second workbook under a name already taken, or a second name for a workbook already added,
  // is refused with code 146. The list still holds two workbooks.
  EXPECT_EQ(CoreErrorOf([&] { workspace.Add(u"a.xls", b); }), 146);
  EXPECT_EQ(CoreErrorOf([&] { workspace.Add(u"other.xls", a); }), 146);
  EXPECT_EQ(workspace.Workbooks().size(), 2u);
}

TEST(Workspace, MembersAndWorkspaceForgetEachOther) {
  auto workspace = std::make_unique<TWorkspace>();
  TDzvSpreadsheet kept;
  {
    // gone is destroyed at the end of this block. By the checks below, it leaves the workspace as
    // it goes.
    TDzvSpreadsheet gone;
    workspace->Add(u"gone.xls", gone);
    workspace->Add(u"kept.xls", kept);
  }
  EXPECT_EQ(workspace->FindFile(u"gone.xls"), nullptr);
  EXPECT_EQ(workspace->Workbooks().size(), 1u);
  // Destroying the workspace clears the Workspace pointer of each member still in it.
  workspace.reset();
  EXPECT_EQ(kept.Workspace, nullptr);
}

TEST(Workspace, LinkedFilesComeFromTheWorkspace) {
  TDzvSpreadsheet book, linked;
  book.NewFile(1);
  // With no workspace there is nothing to look the file up in, so the result is null.
  EXPECT_EQ(book.GetLinkedFile(u"/data/linked.xls"), nullptr);

  TWorkspace workspace;
  workspace.Add(u"book.xls", book);
  workspace.Add(u"linked.xls", linked);
  EXPECT_EQ(book.GetLinkedFile(u"linked.xls"), static_cast<ISheetLookup*>(&linked));
  // A full path is found through the file name part of its last segment, registered as
  // "linked.xls".
  EXPECT_EQ(book.GetLinkedFile(u"/data/linked.xls"), static_cast<ISheetLookup*>(&linked));
  EXPECT_EQ(book.GetLinkedFile(u"/data/missing.xls"), nullptr);

  int32_t calls = 0;
  // The handler runs for each name the workspace cannot resolve. It only answers /data/loaded.xls,
  // with a new two-sheet book that then joins the workspace. The second lookup of loaded.xls is
  // answered by the workspace, so the calls are one for loaded.xls and one for missing.xls.
  workspace.OnLoadLinkedFile = [&](TWorkspace&, TLoadLinkedFileEventArgs& args) {
    ++calls;
    if (args.FileName != u"/data/loaded.xls") return;
    auto loaded = std::make_unique<TDzvSpreadsheet>();
    loaded->NewFile(2);
    args.Workbook = std::move(loaded);
  };
  ISheetLookup* loaded = book.GetLinkedFile(u"/data/loaded.xls");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetSheetName(2), u"Sheet2");
  EXPECT_EQ(book.GetLinkedFile(u"/data/loaded.xls"), loaded);
  EXPECT_EQ(book.GetLinkedFile(u"/data/missing.xls"), nullptr);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(workspace.Workbooks().size(), 3u);
}

}  // namespace
}  // namespace dzv
