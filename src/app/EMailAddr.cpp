/*
 * A contact window over main_.ClientDataSet8, with two line edits bound to the EMailName and
 * EMailAddr fields and an editable grid on the same dataset. A non-spontaneous show runs FormShow,
 * which puts the dataset into edit or append and attaches the grid. Moving the grid's current row
 * first writes the edits back and then reloads them from the newly selected record. New, Save and
 * Delete also write the edits or change the dataset, then refresh the grid and edits together
 * through ShowData. Select adds the address to main_.Edit18 and closes the window.
 */
#include "app/EMailAddr.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/MainWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::UString;

namespace {

// Every button and grid-row handler below runs through the application's Guarded wrapper.
void Guarded(const std::function<void()>& handler) { plat::TApplication::Instance()->Guarded(handler); }

}  // namespace

TEMailAddr1::TEMailAddr1(TDravix1& main, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), main_(main) {
  setWindowTitle("EMail Contacts");
  resize(338, 212);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  Edit1 = new QLineEdit(bar);
  Edit2 = new QLineEdit(bar);
  bar->addWidget(new QLabel("To EMail Name", bar));
  bar->addWidget(Edit1);
  bar->addWidget(new QLabel("To EMail Address", bar));
  bar->addWidget(Edit2);
  layout->addWidget(bar);
  Grid1 = new QTableView(this);
  GridModel = new plat::TDatasetModel(Grid1);
  GridModel->SetEditable(true);
  Grid1->setModel(GridModel);
  layout->addWidget(Grid1, 1);
  auto* buttons = new QHBoxLayout();
  // A null handler leaves the button unconnected, so Cancel is wired to close separately and Help
  // does nothing.
  auto button = [&](const char* text, void (TEMailAddr1::*handler)()) {
    auto* b = new QPushButton(text, this);
    buttons->addWidget(b);
    if (handler)
      connect(b, &QPushButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    return b;
  };
  SelectBtn = button("Select", &TEMailAddr1::SelectBtnClick);
  AddBtn = button("New", &TEMailAddr1::AddBtnClick);
  SaveBtn = button("Save", &TEMailAddr1::SaveBtnClick);
  DelBtn = button("Delete", &TEMailAddr1::DelBtnClick);
  CancelBtn = button("Cancel", nullptr);
  HelpBtn = button("Help", nullptr);  // no page of its own
  connect(CancelBtn, &QPushButton::clicked, this, &QWidget::close);
  layout->addLayout(buttons);

  Bindings = new plat::TFieldBindings(main_.ClientDataSet8, this);
  Bindings->BindEdit(Edit1, u"EMailName");
  Bindings->BindEdit(Edit2, u"EMailAddr");
  GridModel->OnDataChanged = [this] { Bindings->Refresh(); };
  // The edits are written before SetRecNo so they land on the record being left. Grid rows count
  // from 0 and records from 1, so row 0 selects record 1.
  connect(Grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    Guarded([this, current] {
      plat::TClientDataSet& contacts = main_.ClientDataSet8;
      if (!current.isValid() || !contacts.Active()) return;
      Bindings->WriteAll();
      contacts.SetRecNo(current.row() + 1);
      Bindings->Refresh();
    });
  });
}

TEMailAddr1::~TEMailAddr1() {
  // The controls go after the data they show: nothing they signal on the
  // way may reach it.
  plat::DetachControls(*this, Bindings);
}

void TEMailAddr1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show, such as a restore from minimised, does not rerun FormShow and so does not
  // reset the dataset's state.
  if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TEMailAddr1::ShowData() {
  GridModel->Reset();
  Bindings->Refresh();
}

void TEMailAddr1::FormShow() {
  main_.EMAILADDR_FLG = true;
  plat::TClientDataSet& contacts = main_.ClientDataSet8;
  // An empty dataset gets a new appended record so the edits have a record to write into. A
  // non-empty one at Eof is moved back to its first record.
  if (!contacts.IsEmpty()) {
    if (contacts.Eof()) contacts.First();
    contacts.Edit();
  } else {
    contacts.Append();
  }
  GridModel->SetDataSet(&contacts);
  // Any exception from the field lookups or column calls is dropped, leaving the grid's default
  // columns.
  try {
    Grid1->setColumnHidden(contacts.FieldIndex(u"ID"), true);
    Grid1->setColumnHidden(contacts.FieldIndex(u"DateCreated"), true);
    Grid1->setColumnWidth(contacts.FieldIndex(u"EMailName"), 150);
    Grid1->setColumnWidth(contacts.FieldIndex(u"EMailAddr"), 150);
  } catch (...) {
    // The grid's looks are not worth an error.
  }
  Bindings->Refresh();
  Edit1->setFocus();
}

void TEMailAddr1::SelectBtnClick() {
  main_.SELECT_EMAILADDR = plat::FromQString(Edit2->text());
  const UString old = plat::FromQString(main_.Edit18->text());
  UString to = old;
  // With "a@x" already in Edit18, choosing "b@y" gives "a@x;b@y". A blank or all-space Edit18 gets
  // no separator.
  if (!plat::Trim(old).empty()) to += u";";
  to += main_.SELECT_EMAILADDR;
  main_.Edit18->setText(plat::ToQString(to));
  close();
}

void TEMailAddr1::AddBtnClick() {
  Bindings->WriteAll();
  main_.ClientDataSet8.Append();
  ShowData();
  Edit1->setFocus();
}

void TEMailAddr1::SaveBtnClick() {
  Bindings->WriteAll();
  main_.ClientDataSet8.Post();
  ShowData();
}

void TEMailAddr1::DelBtnClick() {
  plat::TClientDataSet& contacts = main_.ClientDataSet8;
  // Nothing is deleted from an inactive dataset or at Eof outside editing. After a delete that
  // leaves Eof, the last record becomes current.
  if (!contacts.Active() || (contacts.Eof() && !contacts.Editing())) return;
  contacts.Delete();
  if (contacts.Eof()) contacts.Last();
  ShowData();
}

}  // namespace app
