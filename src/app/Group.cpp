/*
 * Maintains the groups file through a grid and three bound boxes over one dataset, ClientDataSet1.
 * The constructor builds the toolbar, boxes and grid and binds the boxes to the Name, Description,
 * IconPath and DateCreated fields. Moving the grid's current row writes the boxes back before the
 * record changes. Each show the program makes reopens the file through OpenDataFile, which seeds
 * an empty file and passes the group names to the main window; saving reopens it the same way.
 * Every post goes through PostGroup so that DateCreated is stamped, and closing posts any open
 * edit, closes the file and has the main window reload.
 */
#include "app/Group.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>


#include "app/DataFiles.h"
#include "app/MainWindow.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"
#include "platform/ui/TextRows.h"

namespace app {

using plat::UString;

const std::array<const char16_t*, 10>& TGroup1::SeedGroups() {
  static const std::array<const char16_t*, 10> names{u"Family", u"Friends", u"Associates", u"Doctor", u"Dentist",
                                                     u"Vacation", u"Holiday", u"Church", u"Work", u"Recent"};
  return names;
}

TGroup1::TGroup1(TDravix1& main, QWidget* parent) : QWidget(parent, Qt::Window), main_(main) {
  setWindowTitle("Group Maintenance");
  resize(520, 420);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  // Makes a toolbar button with its caption and tooltip, and on each click runs the given member
  // handler through ConnectGuarded.
  auto button = [&](const char* text, const char* hint, void (TGroup1::*handler)()) {
    auto* b = new QPushButton(text, bar);
    b->setToolTip(hint);
    bar->addWidget(b);
    plat::ConnectGuarded(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
  };
  AddBtn = button("Add", "Add New Group", &TGroup1::AddBtnClick);
  EdtBtn = button("Edit", "Edit Group Information", &TGroup1::EdtBtnClick);
  SavBtn = button("Save", "Save Group Information", &TGroup1::SavBtnClick);
  DeltBtn = button("Delete", "Delete Group Information", &TGroup1::DeltBtnClick);
  layout->addWidget(bar);
  auto* form = new QFormLayout();
  Edit1 = new QLineEdit(this);
  Edit2 = new QLineEdit(this);
  Edit3 = new QLineEdit(this);
  Label3 = new QLabel(this);
  form->addRow("Name", Edit1);
  form->addRow("Description", Edit2);
  form->addRow("Icon Path", Edit3);
  form->addRow("Date Created", Label3);
  layout->addLayout(form);
  Grid1 = new QTableView(this);
  GridModel = new plat::TDatasetModel(Grid1);
  GridModel->SetEditable(true);
  Grid1->setModel(GridModel);
  layout->addWidget(Grid1, 1);

  Bindings = new plat::TFieldBindings(ClientDataSet1, this);
  Bindings->BindEdit(Edit1, u"Name");
  Bindings->BindEdit(Edit2, u"Description");
  Bindings->BindEdit(Edit3, u"IconPath");
  Bindings->BindLabel(Label3, u"DateCreated");
  // Edits made in the grid show at once in the bound boxes.
  GridModel->OnDataChanged = [this] { Bindings->Refresh(); };
  connect(Grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    plat::RunGuarded([this, current] {
      // The boxes are written into the record being left before the move. Grid rows count from 0
      // and record numbers from 1, so grid row 2 is record 3.
      if (!current.isValid() || !ClientDataSet1.Active()) return;
      Bindings->WriteAll();
      ClientDataSet1.SetRecNo(current.row() + 1);
      Bindings->Refresh();
    });
  });
  // Double-clicks on the name and icon-path boxes are caught in eventFilter.
  Edit1->installEventFilter(this);
  Edit3->installEventFilter(this);

  // The groups are read when the window is shown; the main window's start
  // has this window seed a file that holds none (OpenDataFile).
  ShowData();
}

TGroup1::~TGroup1() {
  // The controls go after the data they show: nothing they signal on the
  // way may reach it.
  plat::DetachControls(*this, Bindings);
}

bool TGroup1::eventFilter(QObject* watched, QEvent* event) {
  // The double-click is consumed by returning true, so the box does not handle it as well; every
  // other event goes on to QWidget.
  if (event->type() == QEvent::MouseButtonDblClick && (watched == Edit1 || watched == Edit3)) {
    plat::RunGuarded([this, watched] { watched == Edit1 ? Edit1DblClick() : Edit3DblClick(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TGroup1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only shows the program makes reopen the file, not the spontaneous ones the window system
  // sends, for example on restoring the window.
  if (!event->spontaneous()) plat::RunGuarded([this] { OpenDataFile(); });
}

void TGroup1::closeEvent(QCloseEvent* event) {
  plat::RunGuarded([this] { FormClose(); });
  event->accept();
}

// Rebinds the model to the dataset, which may have been closed and reopened since. It hides the ID
// column once and refreshes the boxes.
void TGroup1::ShowData() {
  GridModel->SetDataSet(&ClientDataSet1);
  if (ClientDataSet1.Active() && !Grid1->isColumnHidden(0)) Grid1->setColumnHidden(0, true);  // ID
  Bindings->Refresh();
}

void TGroup1::OpenDataFile() {
  OpenOrCreate(ClientDataSet1, main_.DataFile(kGroupsFile), GroupsFields());
  ClientDataSet1.SetIndexFieldNames(u"Name");
  // An empty file is seeded. Each of the ten names is appended with the description "<name>
  // Description", posted with its date, and collected as a one-column row for the main window's
  // chooser.
  if (ClientDataSet1.RecordCount() < 1) {
    auto seeded = std::make_shared<plat::TTextRows>(1);
    for (const char16_t* name : SeedGroups()) {
      ClientDataSet1.Append();
      ClientDataSet1.SetValue(u"Name", UString(name));
      ClientDataSet1.SetValue(u"Description", UString(name) + u" Description");
      PostGroup();
      seeded->Append({name});
    }
    main_.ShowGroupNames(seeded);
    // The seeds are saved, then the file is closed and reopened so the dataset holds what was
    // written. The Name index is set again after the reopen.
    ClientDataSet1.SaveToBoundFile();
    ClientDataSet1.Close();
    ClientDataSet1.Open();
    ClientDataSet1.SetIndexFieldNames(u"Name");
  } else {
    main_.ShowGroupNames(nullptr);  // the old names go before the new are made
    main_.ShowGroupNames(GroupRows(ClientDataSet1, TGroupColumns::NameOnly));
  }
  // The first record by name becomes current; among the seeds that is Associates.
  ClientDataSet1.First();
  // Hidden (as at start) the window does not hold the groups a second time:
  // it reads them again when it is shown.
  if (!isVisible()) ClientDataSet1.Close();
  ShowData();
}

// PostGroup calls this before each post, so every posted record carries the time of its last post.
void TGroup1::ClientDataSet1BeforePost() {
  ClientDataSet1.SetValue(u"DateCreated", plat::FormatDateTime(u"c", plat::Now()));
}

void TGroup1::PostGroup() {
  ClientDataSet1BeforePost();
  ClientDataSet1.Post();
}

void TGroup1::AddBtnClick() {
  // Typed text is written and any open edit is posted first, so appending does not drop it.
  Bindings->WriteAll();
  if (ClientDataSet1.Editing()) PostGroup();
  ClientDataSet1.Append();
  Bindings->Refresh();
  Edit1->setFocus();
}

void TGroup1::EdtBtnClick() {
  if (!ClientDataSet1.Eof()) ClientDataSet1.Edit();
}

void TGroup1::SavBtnClick() {
  Bindings->WriteAll();
  // Saving with nothing being edited or inserted throws instead of posting.
  if (!ClientDataSet1.Editing()) throw plat::EDatabaseError("Dataset not in edit or insert mode");
  PostGroup();
  // Closing and reopening through OpenDataFile sends the main window the names again, new or
  // renamed groups included.
  ClientDataSet1.Close();
  OpenDataFile();
}

void TGroup1::DeltBtnClick() {
  const UString name = plat::FromQString(Edit1->text());
  auto& dialogs = plat::TApplication::Instance()->Dialogs();
  // Looks through the main window's catalogue, whatever its order.
  if (main_.ClientDataSet1.Active() && main_.ClientDataSet1.Locate(u"Group", {name})) {
    dialogs.ShowMessage(u"This Group is being used in Organizer. Cannot Delete this Group.", plat::TMsgDlgType::mtWarning);
    return;
  }
  if (!dialogs.AskYesNo(u"Do you want to Delete this Group - " + name + u" ?", plat::TMsgDlgType::mtWarning)) return;
  // Even after the user agrees, nothing is deleted when no record is current, that is, when not
  // editing and past the end.
  if (!ClientDataSet1.Editing() && ClientDataSet1.Eof()) return;
  ClientDataSet1.Delete();
  // Deleting the last record leaves the dataset past its end; stepping back to the last record
  // keeps one shown.
  if (ClientDataSet1.Eof()) ClientDataSet1.Last();
  ShowData();
}

void TGroup1::Edit1DblClick() { main_.ShowHelp(u"creating_and_using_groups__favor.htm"); }

void TGroup1::Edit3DblClick() {
  plat::TFileDialogRequest request;
  const auto chosen = plat::TApplication::Instance()->Dialogs().OpenFile(request);
  if (!chosen) return;
  // A new record can already be edited. An existing one has its boxes written and is put in edit
  // mode before the path changes.
  if (!ClientDataSet1.Inserting()) {
    Bindings->WriteAll();
    ClientDataSet1.Edit();
  }
  Edit3->setText(plat::ToQString(plat::FromUtf8(chosen->string())));
  // Copies the chosen path from the box into the IconPath field.
  Bindings->WriteBack(Edit3);
}

void TGroup1::FormClose() {
  // An edit left open is posted before the close so it is not lost.
  if (ClientDataSet1.Active()) {
    Bindings->WriteAll();
    if (ClientDataSet1.Editing()) PostGroup();
  }
  ClientDataSet1.Close();
  // The main window then reloads its own data and its favourites' groups.
  main_.OpenDataFile3();
  main_.AddFavoritestoGroups();
}

}  // namespace app
