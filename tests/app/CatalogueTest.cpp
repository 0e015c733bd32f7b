// The catalogue trees of the main window, the catalogue entry window and the
// groups window, over data files written and read by Python's ElementTree.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <map>
#include <optional>
#include <vector>

#include "AppTestSupport.h"
#include "app/DataFiles.h"
#include "app/DocumentsTab.h"
#include "app/Group.h"
#include "app/Organize.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Tree.h"
#include "richedit/DvxRichEditor.h"

namespace {

using namespace apptest;
using TRow = std::map<std::string, std::string>;
using plat::TTree;

// Folder of the Python helper scripts write_cds.py and read_cds.py, so data files are written and
// checked by ElementTree rather than by the program's own reader.
const fs::path kScripts = fs::path(DVX_TEST_DATA_DIR) / "catalogue";

// Only double quotes and backslashes are escaped, so the keys and values passed in must be plain
// single-line text; a"b becomes "a\"b" with its surrounding quotes.
std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Writes a data file through write_cds.py.
void WriteCds(const fs::path& out, const char* kind, const std::vector<TRow>& rows) {
  // Builds one JSON array with an object per row, keys in std::map order; for example
  // {{"Name","Work"}} gives [{"Name":"Work"}], and no rows gives [].
  std::string json = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    // The comma goes before every object but the first.
    json += i ? ",{" : "{";
    bool first = true;
    for (const auto& [k, v] : rows[i]) {
      json += (first ? "" : ",") + JsonText(k) + ":" + JsonText(v);
      first = false;
    }
    json += "}";
  }
  json += "]";
  // The rows file sits beside the output with ".json" appended, so Groups.cds is fed from
  // Groups.cds.json in the same fresh folder.
  const fs::path rowsFile = out.parent_path() / (out.filename().string() + ".json");
  std::ofstream(rowsFile, std::ios::binary) << json;
  // Standard error is merged into the captured text, so any Python error or warning makes the
  // result non-empty; the script must print nothing on success. The paths are wrapped in single
  // quotes for the shell.
  const std::string result = Shell(DVX_TEST_PYTHON " " + (kScripts / "write_cds.py").string() + " '" + out.string() +
                                   "' " + kind + " '" + rowsFile.string() + "' 2>&1");
  // An ASSERT in a helper returns from the helper only: the calling test is marked failed but goes
  // on after this line.
  ASSERT_EQ(result, "");
}

// The rows of a data file as ElementTree reads them, in file order.
std::vector<TRow> ReadCds(const fs::path& file) {
  std::vector<TRow> rows;
  // read_cds.py prints one line per row, its fields separated by tabs, each as key=value.
  std::istringstream lines(Shell(DVX_TEST_PYTHON " " + (kScripts / "read_cds.py").string() + " '" + file.string() + "'"));
  // An empty output gives no rows; a blank line still adds a row with no fields.
  for (std::string line; std::getline(lines, line);) {
    TRow row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) {
      // The split is at the first '=', so a value may hold more '=' signs. A field without '='
      // gives npos, and npos + 1 wraps to 0, so both key and value become the whole field.
      const size_t eq = field.find('=');
      row[field.substr(0, eq)] = field.substr(eq + 1);
    }
    rows.push_back(row);
  }
  return rows;
}

// Item texts in display order, for comparing against whole expected lists.
std::vector<std::string> ComboItems(const QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

std::string NodeText(const plat::TTreeNode& node, int column) { return plat::ToUtf8(TTree::Text(node, column)); }

// The match is case-sensitive, so "Work" and "work" are different groups; with no match a default
// node comes back, which callers test with isValid().
plat::TTreeNode RootNamed(const TTree& tree, const std::string& name) {
  for (int i = 0; i < tree.RootCount(); ++i)
    if (NodeText(tree.Root(i), 0) == name) return tree.Root(i);
  return {};
}

// Looks one level below the roots only, where entries hang under their group nodes; the first
// match in root order wins.
plat::TTreeNode EntryWithPath(const TTree& tree, const std::string& path) {
  for (int i = 0; i < tree.RootCount(); ++i)
    for (int c = 0; c < TTree::ChildCount(tree.Root(i)); ++c)
      if (NodeText(TTree::Child(tree.Root(i), c), 0) == path) return TTree::Child(tree.Root(i), c);
  return {};
}

// In these two-level trees every node that is not a root is an entry: 3 group roots and 4 nodes
// give 1.
int EntryCount(const TTree& tree) { return tree.NodeCount() - tree.RootCount(); }

// The record type letter picks the tree: D documents, P pictures, S spreadsheets, while T appears
// in none. IconPath is added only when given, so rows without it have no such key at all.
TRow Entry(const char* type, const char* group, const std::string& path, const std::string& icon = "") {
  TRow row{{"RecordType", type}, {"Group", group}, {"Path", path}, {"Name", "n"}, {"Description", "d"}};
  if (!icon.empty()) row["IconPath"] = icon;
  return row;
}

TEST(Catalogue, AMissingGroupsFileIsSeededWithTenGroupsInOrder) {
  // FreshDir gives an empty folder, so Groups.cds does not exist before the start.
  fs::path home = FreshDir("seed");
  App();
  ScriptDialogs();
  app::TMainWindowSetup setup;
  setup.Paths = Portable(home);
  setup.CaptionNumber = [] { return 1; };
  // Built by hand instead of through TProgramRun, so this setup has neither the loopback tethering
  // adjustment nor hooks.
  auto main = std::make_unique<app::TDravix1>(std::move(setup));
  const std::vector<std::string> seeded{"Family", "Friends", "Associates", "Doctor", "Dentist",
                                        "Vacation", "Holiday", "Church", "Work", "Recent"};
  auto options = std::make_unique<app::TSetOptions1>();
  // The start has the groups window seed the file.
  main->show();
  // ReadCds keeps file order, so this checks the seeding order as well as the count.
  std::vector<TRow> rows = ReadCds(home / "Groups.cds");
  ASSERT_EQ(rows.size(), seeded.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]["Name"], seeded[i]);
    EXPECT_EQ(rows[i]["Description"], seeded[i] + " Description");
    EXPECT_FALSE(rows[i]["DateCreated"].empty());
  }
  // The chooser lists the groups sorted, while the file keeps the order in which they were seeded.
  std::vector<std::string> sorted = seeded;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(ComboItems(main->CMBGROUP), sorted);
  // Associates comes first in sorted order, the item at index 0.
  EXPECT_EQ(main->CMBGROUP->currentText(), "Associates");
  EXPECT_EQ(main->TreeView1->RootCount(), 10);
  EXPECT_EQ(NodeText(main->TreeView1->Root(0), 0), "Associates");
  // Column 1 of a group node shows its description.
  EXPECT_EQ(NodeText(main->TreeView2->Root(0), 1), "Associates Description");
  // Reopening the file now that it holds ten groups must not seed again: both the chooser and the
  // file stay at ten.
  main->Group1->OpenDataFile();
  EXPECT_EQ(ComboItems(main->CMBGROUP), sorted);
  EXPECT_EQ(ReadCds(home / "Groups.cds").size(), 10u);
  // The same order as TProgramRun::Close: close handler, then the options window, then the main
  // window.
  main->close();
  options.reset();
  main.reset();
}

// At start, a groups file that holds no group is seeded like a missing one;
// one that cannot be read is reported and left as it is, and nothing is
// seeded over it.
TEST(Catalogue, AnEmptyGroupsFileIsSeededAtStartAndAnUnreadableOneIsLeftAsItIs) {
  const fs::path empty = FreshDir("seed-empty");
  // An empty row list still gives a valid file, only one that holds no group.
  WriteCds(empty / "Groups.cds", "groups", {});
  {
    ScriptDialogs();
    TProgramRun run(Portable(empty));
    EXPECT_EQ(run.Main().TreeView1->RootCount(), 10);
  }
  EXPECT_EQ(ReadCds(empty / "Groups.cds").size(), 10u);

  const fs::path faulty = FreshDir("seed-faulty");
  // The XML stops inside a field declaration, so the file cannot be parsed.
  const std::string bytes = "<?xml version=\"1.0\"?><dataset version=\"1\"><fields><field name=\"ID\"";
  std::ofstream(faulty / "Groups.cds", std::ios::binary) << bytes;
  {
    auto& dialogs = ScriptDialogs();
    TProgramRun run(Portable(faulty));
    EXPECT_EQ(run.Main().TreeView1->RootCount(), 0);
    // Exactly one message is shown, and it names the file.
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_NE(plat::ToUtf8(dialogs.Shown[0].text).find("Groups.cds"), std::string::npos);
  }
  // A byte-for-byte comparison: neither the start nor the close rewrote the file.
  EXPECT_EQ(ReadAll(faulty / "Groups.cds"), bytes);
}

class CatalogueTrees : public ::testing::Test {
 protected:
  // Three groups, two of them differing only in case, and seven entries: every record type, one
  // entry under the missing group "Gone", and three pictures sharing one icon.
  void SetUp() override {
    home_ = FreshDir("trees");
    icon_ = home_ / "icon.png";
    // The icon is 64 pixels wide; the trees test expects the loaded copy to be 32 wide.
    plat::TBitmap picture(64, 48);
    picture.Clear(plat::TAlphaColors::Red);
    picture.SaveToFile(icon_);
    // Only "Work" has a DateCreated, which the trees show in column 2.
    WriteCds(home_ / "Groups.cds", "groups",
             {{{"Name", "Work"}, {"Description", "Upper"}, {"DateCreated", "1/2/2026"}},
              {{"Name", "work"}, {"Description", "Lower"}},
              {{"Name", "Family"}, {"Description", "Home"}}});
    WriteCds(home_ / "Favorites.cds", "favorites",
             {Entry("D", "work", "/docs/lower.rte"), Entry("T", "Work", "/docs/notes.txt"),
              Entry("D", "Gone", "/docs/orphan.rte"), Entry("P", "Family", "/pics/a.png", icon_.string()),
              Entry("P", "Family", "/pics/b.png", icon_.string()), Entry("P", "Work", "/pics/c.png", icon_.string()),
              Entry("S", "Work", "/sheets/book.xls")});
  }

  fs::path home_, icon_;
};

TEST_F(CatalogueTrees, EntriesHangUnderTheirExactGroupInTheirKindsTree) {
  ScriptDialogs();
  TProgramRun run(Portable(home_));
  app::TDravix1& w = run.Main();
  // Uppercase sorts before lowercase here, so "Work" comes before "work".
  EXPECT_EQ(ComboItems(w.CMBGROUP), (std::vector<std::string>{"Family", "Work", "work"}));
  // TreeView1, TreeView2 and TreeView4 hold documents, pictures and spreadsheets, each with one
  // root per group. Group nodes carry tag 0 and entries tag 1.
  for (TTree* tree : {w.TreeView1, w.TreeView2, w.TreeView4}) {
    ASSERT_EQ(tree->RootCount(), 3);
    EXPECT_EQ(TTree::Tag(tree->Root(0)), 0);
  }
  EXPECT_EQ(NodeText(RootNamed(*w.TreeView1, "Work"), 2), "1/2/2026");
  // Only the "work" entry is in the documents tree: the text entry is in no
  // tree, the entry of a deleted group nowhere.
  EXPECT_EQ(EntryCount(*w.TreeView1), 1);
  EXPECT_EQ(TTree::ChildCount(RootNamed(*w.TreeView1, "work")), 1);
  EXPECT_EQ(TTree::ChildCount(RootNamed(*w.TreeView1, "Work")), 0);
  EXPECT_EQ(TTree::Tag(TTree::Child(RootNamed(*w.TreeView1, "work"), 0)), 1);
  // a.png and b.png hang under Family, c.png under Work.
  EXPECT_EQ(EntryCount(*w.TreeView2), 3);
  EXPECT_EQ(EntryCount(*w.TreeView4), 1);
  // Three nodes share one icon file: it is loaded once.
  ASSERT_EQ(w.BitmapContainer1.size(), 1u);
  EXPECT_EQ(w.BitmapContainer1[0].Name, plat::FromUtf8(icon_.string()));
  // The 64-pixel source is stored 32 wide.
  EXPECT_EQ(w.BitmapContainer1[0].Bitmap.Width(), 32);
  EXPECT_FALSE(TTree::Icon(EntryWithPath(*w.TreeView2, "/pics/c.png")).isNull());
  // A group that holds an entry is shown expanded.
  EXPECT_TRUE(w.TreeView2->isExpanded(RootNamed(*w.TreeView2, "Work")));
}

TEST_F(CatalogueTrees, DeleteKeyAsksAndRemovesTheEntryOnlyOnYes) {
  auto& dialogs = ScriptDialogs();
  TProgramRun run(Portable(home_));
  app::TDravix1& w = run.Main();
  // A group node: nothing is asked.
  w.TreeView4->SetFocused(RootNamed(*w.TreeView4, "Work"));
  w.TreeViewKeyDown(*w.TreeView4, Qt::Key_Delete);
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 0u);
  // Another key on an entry: nothing either.
  w.TreeView4->SetFocused(EntryWithPath(*w.TreeView4, "/sheets/book.xls"));
  w.TreeViewKeyDown(*w.TreeView4, Qt::Key_Backspace);
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 0u);

  // Answers are consumed one per question; false answers No.
  dialogs.Answers.push_back(false);
  w.TreeViewKeyDown(*w.TreeView4, Qt::Key_Delete);
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(plat::ToUtf8(dialogs.Shown[0].text), "Do You want to Delete this File - /sheets/book.xls from Favorites ?");
  // After No the file still holds all seven rows.
  EXPECT_EQ(ReadCds(home_ / "Favorites.cds").size(), 7u);
  EXPECT_EQ(EntryCount(*w.TreeView4), 1);

  w.TreeView4->SetFocused(EntryWithPath(*w.TreeView4, "/sheets/book.xls"));
  dialogs.Answers.push_back(true);
  w.TreeViewKeyDown(*w.TreeView4, Qt::Key_Delete);
  std::vector<TRow> rows = ReadCds(home_ / "Favorites.cds");
  EXPECT_EQ(rows.size(), 6u);
  for (TRow& r : rows) EXPECT_NE(r["Path"], "/sheets/book.xls");
  EXPECT_EQ(EntryCount(*w.TreeView4), 0);
  // The pictures tree is left as it was.
  EXPECT_EQ(EntryCount(*w.TreeView2), 3);
}

TEST_F(CatalogueTrees, WhenTheLastGroupIsGoneTheTreesAndTheChooserAreEmpty) {
  ScriptDialogs();
  TProgramRun run(Portable(home_));
  app::TDravix1& w = run.Main();
  ASSERT_EQ(w.TreeView1->RootCount(), 3);
  // The file loses its groups while the program runs.
  WriteCds(home_ / "Groups.cds", "groups", {});
  // Both calls are made by hand after the file changed on disk; afterwards the trees have no nodes
  // at all, entries included, because no group remains.
  w.OpenDataFile3();
  w.AddFavoritestoGroups();
  for (TTree* tree : {w.TreeView1, w.TreeView2, w.TreeView4}) EXPECT_EQ(tree->NodeCount(), 0);
  EXPECT_EQ(w.CMBGROUP->count(), 0);
}

TEST_F(CatalogueTrees, DoubleClickOpensEachKindInItsTab) {
  const fs::path rtf = home_ / "letter.rtf";
  // A minimal RTF document with one paragraph. Below, the plain text must hold its words and none
  // of its control words.
  std::ofstream(rtf, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Dear catalogue\\par}";
  const fs::path picture = fs::path(DVX_TEST_DATA_DIR) / "pictures" / "photo.png";
  WriteCds(home_ / "Favorites.cds", "favorites",
           {Entry("D", "Work", rtf.string()), Entry("P", "Work", picture.string()),
            Entry("S", "Family", "/sheets/book.xls")});
  ScriptDialogs();
  std::vector<plat::UString> opened;
  app::TShellHooks hooks;
  // The hook records spreadsheet paths instead of opening them.
  hooks.OpenGridFile = [&](const plat::UString& p) { opened.push_back(p); };
  // 37 is the default caption number, passed only so the hooks can be given.
  TProgramRun run(Portable(home_), 37, hooks);
  app::TDravix1& w = run.Main();

  // A group node does nothing.
  w.TreeView1->SetFocused(RootNamed(*w.TreeView1, "Work"));
  w.TreeView1DblClick();
  EXPECT_FALSE(w.Organize1->isVisible());
  // An empty CURR_EDITDOC shows that no document was opened.
  EXPECT_TRUE(w.CURR_EDITDOC.empty());

  // A document is opened as the documents tab opens it: RTF here.
  w.TreeView1->SetFocused(EntryWithPath(*w.TreeView1, rtf.string()));
  w.TreeView1DblClick();
  const std::string text = plat::ToUtf8(w.DocumentsTab().RichEditor1().PlainText());
  EXPECT_NE(text.find("Dear catalogue"), std::string::npos) << text;
  EXPECT_EQ(text.find("rtf1"), std::string::npos) << text;
  EXPECT_EQ(plat::ToUtf8(w.CURR_EDITDOC), rtf.string());
  // A double click on an entry also opens the entry window in edit mode: NODE_MODE "E" and
  // NODE_PATH set to the entry, whose path shows in Edit3.
  EXPECT_EQ(w.NODE_MODE, u"E");
  EXPECT_EQ(plat::ToUtf8(w.NODE_PATH), rtf.string());
  EXPECT_TRUE(w.Organize1->isVisible());
  EXPECT_EQ(w.Organize1->Edit3->text().toStdString(), rtf.string());
  w.Organize1->close();

  w.TreeView2->SetFocused(EntryWithPath(*w.TreeView2, picture.string()));
  w.TreeView2DblClick();
  // A picture's path is recorded in three fields.
  EXPECT_EQ(plat::ToUtf8(w.CURR_PICTURE), picture.string());
  EXPECT_EQ(plat::ToUtf8(w.LAST_PICTURE), picture.string());
  EXPECT_EQ(plat::ToUtf8(w.HLDPATH2), picture.string());
  w.Organize1->close();

  w.TreeView4->SetFocused(EntryWithPath(*w.TreeView4, "/sheets/book.xls"));
  w.TreeView4DblClick();
  // The spreadsheet goes through the hook exactly once, and Label1 shows its path.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], u"/sheets/book.xls");
  EXPECT_EQ(w.Label1->text(), "/sheets/book.xls");
  w.Organize1->close();
}

// ---- the catalogue entry window ----

class OrganizeWindow : public ::testing::Test {
 protected:
  // Each test gets its own folder and its own scripted dialogs. These are installed before the run
  // starts, so the run's messages are recorded. The application owns the service that dialogs_
  // points to.
  void SetUp() override {
    home_ = FreshDir("organize");
    dialogs_ = &ScriptDialogs();
    run_ = std::make_unique<TProgramRun>(Portable(home_));
  }
  app::TDravix1& W() { return run_->Main(); }
  // Adds the file the main window shows, from the tab's Favorite button.
  void AddFrom(int tab, const std::string& path) {
    // The tab picks the record type: 0 documents, 1 pictures, 2 spreadsheets.
    W().TabControl1->setCurrentIndex(tab);
    W().Label1->setText(QString::fromStdString(path));
    W().DCMaintBtnClick();
    // Closing the entry window is what stores the record.
    W().Organize1->close();
  }

  fs::path home_;
  plat::TScriptedDialogService* dialogs_ = nullptr;
  std::unique_ptr<TProgramRun> run_;
};

TEST_F(OrganizeWindow, AddingTheCurrentFileFillsTheEntryAndAddsItOnce) {
  // With no file shown nothing is added, and the same path added twice is stored once.
  AddFrom(0, "");  // no file shown: nothing is added
  AddFrom(0, "/home/ann/docs/ report.rtf ");
  AddFrom(0, "/home/ann/docs/ report.rtf ");
  std::vector<TRow> rows = ReadCds(home_ / "Favorites.cds");
  ASSERT_EQ(rows.size(), 1u);
  TRow& r = rows[0];
  EXPECT_EQ(r["RecordType"], "D");
  // The name is the part after the last separator with spaces trimmed, so "/.../ report.rtf "
  // gives "report.rtf", while Path keeps the spaces.
  EXPECT_EQ(r["Name"], "report.rtf");
  EXPECT_EQ(r["Description"], "report.rtf Description");
  EXPECT_EQ(r["Path"], "/home/ann/docs/ report.rtf ");
  EXPECT_EQ(r.count("IconPath"), 0u);  // a document stores no icon
  // Defaults when nothing was chosen: this priority, the first group in sorted order, and the
  // tab's type word.
  EXPECT_EQ(r["Priority"], "06-  Better than Average");
  EXPECT_EQ(r["Group"], "Associates");
  EXPECT_EQ(r["Type"], "Documents");
  EXPECT_EQ(r["SearchWord"], "report.rtf");
  EXPECT_EQ(r["Comments"], "report.rtf Comments Here");
  EXPECT_FALSE(r["LastUpdated"].empty());
  // The tree shows it after the window closed.
  EXPECT_TRUE(EntryWithPath(*W().TreeView1, "/home/ann/docs/ report.rtf ").isValid());
}

TEST_F(OrganizeWindow, APictureStoresItsOwnPathAsIconAndIsFoundAgainInEditMode) {
  const std::string path = "/home/ann/O'Brien pics/a.jpg";
  AddFrom(1, path);
  AddFrom(2, "nofolder.xls");
  std::vector<TRow> rows = ReadCds(home_ / "Favorites.cds");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["IconPath"], path);
  EXPECT_EQ(rows[0]["Type"], "Pictures");
  EXPECT_EQ(rows[1]["RecordType"], "S");
  EXPECT_EQ(rows[1]["Name"], "nofolder.xls");  // no separator: the path is its name
  EXPECT_EQ(rows[1]["Type"], "Database");

  // Tab 1 with NODE_MODE "E" and this NODE_PATH makes the window load the stored picture record,
  // so WKFROM becomes "P".
  W().TabControl1->setCurrentIndex(1);
  W().NODE_MODE = u"E";
  W().NODE_PATH = plat::FromUtf8(path);
  W().Organize1->show();
  EXPECT_EQ(W().Organize1->WKFROM, u"P");
  EXPECT_EQ(W().Organize1->Edit3->text().toStdString(), path);
  EXPECT_EQ(W().Organize1->Label1->text().toStdString(), path);
  EXPECT_EQ(W().Organize1->CMBPRIORITY->currentText(), "06-  Better than Average");
  // The group box is disabled while an entry is edited and enabled again after the close.
  EXPECT_FALSE(W().Organize1->GRPBOXALB->isEnabled());
  // An edit written on leaving the box reaches the file when the window closes.
  W().Organize1->Edit2->setText("Our dog");
  // The signal stands for leaving the box; its handler stores the text.
  emit W().Organize1->Edit2->editingFinished();
  W().Organize1->CMBGROUP->setCurrentText("Work");
  // Double clicks on the icon and search-word boxes choose files; a
  // cancelled chooser changes nothing.
  dialogs_->Paths = {fs::path("/icons/dog.png"), std::nullopt};
  W().Organize1->Edit5DblClick();
  W().Organize1->Edit4DblClick();
  EXPECT_EQ(W().Organize1->Edit5->text(), "/icons/dog.png");
  // The cancelled chooser left Edit3 with the stored path.
  EXPECT_EQ(W().Organize1->Edit3->text().toStdString(), path);
  W().Organize1->close();
  rows = ReadCds(home_ / "Favorites.cds");
  EXPECT_EQ(rows[0]["IconPath"], "/icons/dog.png");
  EXPECT_EQ(rows[0]["Description"], "Our dog");
  EXPECT_EQ(rows[0]["Group"], "Work");
  EXPECT_TRUE(W().Organize1->GRPBOXALB->isEnabled());
  EXPECT_TRUE(EntryWithPath(*W().TreeView2, path).isValid());
  EXPECT_EQ(NodeText(EntryWithPath(*W().TreeView2, path).parent(), 0), "Work");
}

TEST_F(OrganizeWindow, ABlankNewRecordIsNotStored) {
  // Tab 2 in edit mode with a path that is not in the file gives a blank record, which the close
  // does not store.
  W().TabControl1->setCurrentIndex(2);
  W().NODE_MODE = u"E";
  W().NODE_PATH = u"/none";
  W().Organize1->show();
  EXPECT_EQ(W().Organize1->WKFROM, u"S");
  W().Organize1->close();
  EXPECT_TRUE(ReadCds(home_ / "Favorites.cds").empty());
  // The LAN tab keeps the record type of the last use.
  W().TabControl1->setCurrentIndex(3);
  W().Organize1->show();
  EXPECT_EQ(W().Organize1->WKFROM, u"S");
  W().Organize1->close();
}

TEST_F(OrganizeWindow, TheSpreadsheetButtonFilesUnderTheChosenGroup) {
  W().TabControl1->setCurrentIndex(2);
  W().Label1->setText("/sheets/q.xlsx");
  W().CMBGROUP->setCurrentText("Work");
  // The spreadsheet button hands the main window's group choice to the entry window.
  W().SFavorteBtnClick();
  EXPECT_EQ(W().Organize1->CMBGROUP->currentText(), "Work");
  W().Organize1->close();
  std::vector<TRow> rows = ReadCds(home_ / "Favorites.cds");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["Group"], "Work");
}

// ---- the groups window ----

TEST_F(OrganizeWindow, AGroupInUseCannotBeDeletedAndNoKeepsTheGroup) {
  // The entry is filed under the default group, Associates.
  AddFrom(0, "/docs/a.rte");  // filed under Associates
  app::TGroup1& g = *W().Group1;
  W().DCGroupBtnClick();
  ASSERT_TRUE(g.ClientDataSet1.Locate(u"Name", {plat::UString(u"Associates")}));
  g.Bindings->Refresh();
  g.DeltBtnClick();
  ASSERT_EQ(dialogs_->Shown.size(), 1u);
  EXPECT_EQ(plat::ToUtf8(dialogs_->Shown[0].text), "This Group is being used in Organizer. Cannot Delete this Group.");
  // A group in use is refused without a question, and all ten groups remain.
  EXPECT_EQ(g.ClientDataSet1.RecordCount(), 10);

  ASSERT_TRUE(g.ClientDataSet1.Locate(u"Name", {plat::UString(u"Church")}));
  g.Bindings->Refresh();
  // No keeps Church; the next press with Yes removes it.
  dialogs_->Answers.push_back(false);
  g.DeltBtnClick();
  EXPECT_EQ(plat::ToUtf8(dialogs_->Shown.back().text), "Do you want to Delete this Group - Church ?");
  EXPECT_EQ(g.ClientDataSet1.RecordCount(), 10);
  dialogs_->Answers.push_back(true);
  g.DeltBtnClick();
  EXPECT_EQ(g.ClientDataSet1.RecordCount(), 9);
  // Closing writes the file, and the main window then rebuilds its chooser and its trees.
  g.close();
  EXPECT_EQ(ReadCds(home_ / "Groups.cds").size(), 9u);
  EXPECT_EQ(W().CMBGROUP->findText("Church"), -1);
  EXPECT_EQ(W().TreeView1->RootCount(), 9);
  // The catalogue's entry is still under its group after the rebuild.
  EXPECT_TRUE(EntryWithPath(*W().TreeView1, "/docs/a.rte").isValid());
}

TEST_F(OrganizeWindow, AddAndSaveAGroupStampsItsDate) {
  app::TGroup1& g = *W().Group1;
  W().DCGroupBtnClick();
  // Save with nothing being edited is a dataset error.
  EXPECT_THROW(g.SavBtnClick(), plat::EDatabaseError);
  // Add starts a new record; Save stores it and stamps DateCreated.
  g.AddBtnClick();
  g.Edit1->setText("Garden");
  g.Edit2->setText("Plants");
  g.SavBtnClick();
  g.close();
  bool found = false;
  for (TRow& r : ReadCds(home_ / "Groups.cds")) {
    if (r["Name"] != "Garden") continue;
    found = true;
    EXPECT_EQ(r["Description"], "Plants");
    EXPECT_FALSE(r["DateCreated"].empty());
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(RootNamed(*W().TreeView2, "Garden").isValid());
  // A double click on the name box sets the help topic for groups.
  g.Edit1DblClick();
  EXPECT_EQ(W().HELP_FILE, u"creating_and_using_groups__favor.htm");
}

}  // namespace
