// The catalogue trees of the main window: one root node per group, under it
// one node per catalogue entry of the tree's kind, rebuilt as a whole from
// Groups.cds and Favorites.cds (the groups' texts held once, for the three
// trees and the group chooser, and read as they are drawn); opening and
// deleting entries; the buttons that show the catalogue entry and groups
// windows.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>

#include "app/DataFiles.h"
#include "app/DocumentsTab.h"
#include "app/DrawingsTab.h"
#include "app/EMailAddr.h"
#include "app/EMailSet.h"
#include "app/Group.h"
#include "app/MainWindow.h"
#include "app/Organize.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"
#include "platform/ui/TextRows.h"
#include "platform/ui/Tree.h"

namespace app {

namespace fs = std::filesystem;
using plat::TTree;
using plat::UString;
using plat::UStringView;

namespace {

constexpr int kIconSize = 32;
constexpr int kGroupTag = 0;
constexpr int kEntryTag = 1;

TTree* NewTree(QWidget* parent) {
  auto* tree = new TTree({{{u"Group Name", 100}, {u"Group Description", 150}, {u"Last Updated", 100}}}, parent);
  tree->setMinimumWidth(240);
  return tree;
}

QPushButton* NewButton(const char* name, const char* text, const char* hint, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  return button;
}

UString Text(const plat::TClientDataSet& ds, int32_t field) { return ds.AsString(field); }

}  // namespace

void TDravix1::BuildCatalogueControls() {
  TreeView1 = NewTree(TabDocuments);
  TreeView2 = NewTree(TabDrawings);
  TreeView4 = NewTree(TabSprdShts);
  TreeView1->setObjectName("TreeView1");
  TreeView2->setObjectName("TreeView2");
  TreeView4->setObjectName("TreeView4");
  TreeView1->OnDblClick = [this] { TreeView1DblClick(); };
  TreeView2->OnDblClick = [this] { TreeView2DblClick(); };
  TreeView4->OnDblClick = [this] { TreeView4DblClick(); };
  for (TTree* tree : {TreeView1, TreeView2, TreeView4}) tree->OnKeyDown = [this, tree](int key) { TreeViewKeyDown(*tree, key); };
  CMBGROUP = new QComboBox(TabSprdShts);
  CMBGROUP->setObjectName("CMBGROUP");
  CMBGROUP->setMinimumWidth(150);
  GroupChooserModel = new plat::TTextListModel(CMBGROUP, kGroupName);
  GroupChooserModel->ShowInChooser(*CMBGROUP);
  DCMaintBtn = NewButton("DCMaintBtn", "Favorite", "Add and Maintain Detail for Document File Favorites", TabDocuments);
  DCGroupBtn = NewButton("DCGroupBtn", "Group", "Add and Maintain Groups", TabDocuments);
  SFavorteBtn = NewButton("SFavorteBtn", "Favorite",
                          "Add and Maintain Database Table or Spread Sheet for Document File Favorites", TabSprdShts);
  SPGroupBtn = NewButton("SPGroupBtn", "Group", "Add and Maintain Groups", TabSprdShts);
}

// ---- building ----

void TDravix1::ReleaseGroupViews() {
  CMBGROUP->blockSignals(true);
  ShowGroupNames(nullptr);
  CMBGROUP->blockSignals(false);
  for (TTree* tree : {TreeView1, TreeView2, TreeView4}) tree->Clear();
}

void TDravix1::BuildGroupTrees() {
  CMBGROUP->blockSignals(true);
  for (TTree* tree : {TreeView1, TreeView2, TreeView4}) tree->SetTextColor(GRIDFONT_COLOR);
  // With no group left the trees and the chooser stay empty: no entry can
  // be shown without its group.
  std::shared_ptr<const plat::TTextRows> rows;
  try {
    rows = GroupRows(ClientDataSet3, TGroupColumns::All);
  } catch (const std::exception& e) {
    // More groups than a view can show, or no memory for their texts: the
    // file is left as it is, and this run works without it (never writing it).
    const UString file = plat::FromUtf8(ClientDataSet3.FileName().string());
    ClientDataSet3.SetFileName({});
    ClientDataSet3.Close();
    ClientDataSet3.FieldDefs() = GroupsFields();
    ClientDataSet3.CreateDataSet();
    Dialogs().ShowMessage(u"The groups of \"" + file + u"\" cannot be shown: " +
                              plat::FromUtf8(e.what()) + kDataFileLeftUnchanged,
                          plat::TMsgDlgType::mtError);
  }
  if (rows) {
    for (TTree* tree : {TreeView1, TreeView2, TreeView4})
      tree->SetRoots(rows, kGroupTag, [this](const plat::TTextRows& groups, size_t row) {
        return IconFor(groups.Text(row, kGroupIcon));
      });
    ShowGroupNames(rows);
  }
  CMBGROUP->blockSignals(false);
}

void TDravix1::ShowGroupNames(std::shared_ptr<const plat::TTextRows> rows) {
  GroupChooserModel->SetRows(std::move(rows));
  if (CMBGROUP->count() > 0) CMBGROUP->setCurrentIndex(0);
}

std::shared_ptr<const plat::TTextRows> TDravix1::GroupNames() const { return GroupChooserModel->Rows(); }

const plat::TBitmap* TDravix1::IconFor(UStringView iconPath) {
  if (iconPath.empty()) return nullptr;
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(plat::ToUtf8(iconPath)), ec)) return nullptr;
  int i = FindOrAddIcon(iconPath);
  if (i == -1) i = static_cast<int>(BitmapContainer1.size()) - 1;
  return &BitmapContainer1[static_cast<size_t>(i)].Bitmap;
}

int TDravix1::FindOrAddIcon(UStringView iconPath) {
  const UString name(iconPath);
  if (auto it = iconIndex_.find(name); it != iconIndex_.end()) return it->second;
  plat::TBitmap picture;
  picture.LoadFromFile(fs::path(plat::ToUtf8(iconPath)));  // throws for a damaged file: nothing is cached
  TBitmapItem item{name, plat::TBitmap(kIconSize, kIconSize)};
  item.Bitmap.Image() = picture.Image().scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  BitmapContainer1.push_back(std::move(item));
  iconIndex_.emplace(name, static_cast<int>(BitmapContainer1.size()) - 1);
  return -1;
}

void TDravix1::AddEntryNode(TTree& tree, UStringView group, UStringView path, UStringView lastUpdated,
                            UStringView iconPath, UStringView description) {
  const plat::TTreeNode parent = tree.FindRoot(group);
  if (!parent.isValid()) return;  // its group is gone: the entry is not shown
  tree.AddNode(parent, {UString(path), UString(description), UString(lastUpdated)}, kEntryTag, IconFor(iconPath));
}

void TDravix1::AddFavoritestoGroups() {
  OpenFavoritesFile();
  for (TTree* tree : {TreeView1, TreeView2, TreeView4}) tree->BeginUpdate();
  const plat::TClientDataSet& ds = ClientDataSet1;
  const int32_t type = ds.FieldIndex(u"RecordType"), group = ds.FieldIndex(u"Group"), path = ds.FieldIndex(u"Path"),
                updated = ds.FieldIndex(u"LastUpdated"), icon = ds.FieldIndex(u"IconPath"),
                description = ds.FieldIndex(u"Description");
  for (ClientDataSet1.First(); !ClientDataSet1.Eof(); ClientDataSet1.Next()) {
    const UString kind = Text(ds, type);
    TTree* tree = kind == u"D" ? TreeView1 : kind == u"P" ? TreeView2 : kind == u"S" ? TreeView4 : nullptr;
    if (!tree) continue;  // text entries and unknown kinds are in no tree
    try {
      AddEntryNode(*tree, Text(ds, group), Text(ds, path), Text(ds, updated), Text(ds, icon), Text(ds, description));
    } catch (const std::exception&) {
      // An entry whose node cannot be built is left out.
    }
  }
  ClientDataSet1.First();
  for (TTree* tree : {TreeView1, TreeView2, TreeView4}) {
    tree->EndUpdate();
    tree->ExpandAll();
  }
}

// ---- events ----

UString TDravix1::FocusedEntryPath(const TTree& tree) {
  const plat::TTreeNode node = tree.Focused();
  if (tree.RootCount() == 0 || !node.isValid() || TTree::Tag(node) == kGroupTag) return {};
  return TTree::Text(node, 0);
}

void TDravix1::ShowOrganize(UStringView path) {
  NODE_PATH = UString(path);
  NODE_MODE = u"E";
  Organize1->show();
  Organize1->raise();
}

void TDravix1::TreeView1DblClick() {
  const UString p = FocusedEntryPath(*TreeView1);
  if (p.empty()) return;
  ShowOrganize(p);
  Label1->setText(plat::ToQString(p));
  // Opened as the documents tab opens a file: by its extension.
  DocumentsTab().OpenDocument(p);
}

void TDravix1::TreeView2DblClick() {
  const UString p = FocusedEntryPath(*TreeView2);
  if (p.empty()) return;
  ShowOrganize(p);
  // Loads the picture, shows its path and runs the tab's picture set-up,
  // which makes it the current and last picture.
  DrawingsTab->OpenPicture(fs::path(plat::ToUtf8(plat::Trim(p))));
}

void TDravix1::TreeView4DblClick() {
  const UString p = FocusedEntryPath(*TreeView4);
  if (p.empty()) return;
  ShowOrganize(p);
  if (Hooks.OpenGridFile) Hooks.OpenGridFile(p);
  Label1->setText(plat::ToQString(p));
}

void TDravix1::TreeViewKeyDown(TTree& tree, int key) {
  if (key != Qt::Key_Delete) return;
  const UString p = FocusedEntryPath(tree);
  if (p.empty()) return;
  if (!Dialogs().AskYesNo(u"Do You want to Delete this File - " + p + u" from Favorites ?", plat::TMsgDlgType::mtWarning))
    return;
  if (!ClientDataSet1.Locate(u"Path", {p})) return;
  ClientDataSet1.Delete();
  ClientDataSet1.SaveToBoundFile();
  OpenDataFile3();
  AddFavoritestoGroups();
}

void TDravix1::DCMaintBtnClick() {
  NODE_MODE = u"A";
  Organize1->show();
  Organize1->raise();
}

void TDravix1::SFavorteBtnClick() {
  NODE_MODE = u"A";
  Organize1->show();
  Organize1->raise();
  Organize1->CMBGROUP->setCurrentIndex(CMBGROUP->currentIndex());
}

void TDravix1::DCGroupBtnClick() {
  Group1->show();
  Group1->raise();
}

void TDravix1::EMSetupBtnClick() {
  if (!EMSETUP_FLG) EMailSet1 = new TEMailSet1(*this, this);
  EMailSet1->show();
  EMailSet1->raise();
}

void TDravix1::EMAddressClick() {
  if (!EMAILADDR_FLG) {
    delete EMailAddr1;
    EMailAddr1 = new TEMailAddr1(*this, this);
  }
  EMailAddr1->show();
  EMailAddr1->raise();
}

}  // namespace app
