/*
 * Edits the favourites catalogue one record at a time. Field bindings tie the edits, memo, combos
 * and label to ClientDataSet1, a navigator steps through the records, and the data is filtered to
 * one record type taken from the main window's current tab. On show the window opens the
 * favourites file, then either catalogues the file the main window's Label1 shows (NODE_MODE "A")
 * or moves to the entry at NODE_PATH ("E"). On close it writes pending edits, cancels a blank new
 * record, closes the data and makes the main window reread its groups and rebuild its trees.
 */
#include "app/Organize.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>


#include "app/DataFiles.h"
#include "app/MainWindow.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"
#include "platform/ui/TextRows.h"

namespace app {

using plat::UString;
using plat::UStringView;

// Priority is stored as one of these texts. Index 5 is the one every new record gets.
const std::array<const char16_t*, 10>& TOrganize1::Priorities() {
  static const std::array<const char16_t*, 10> items{
      u"01 - Marked Delete", u"02 - Lowest Priority", u"03 - Low Priority", u"04 - Will Keep",
      u"05 - Medium Priority", u"06-  Better than Average", u"07 - Valuable", u"08 - Very Valuable",
      u"09 - Important", u"10 - Very Important"};
  return items;
}

// Bindings is created before the navigator, which takes it. Each control is bound by field name,
// and double clicks on Edit4 and Edit5 go through eventFilter.
TOrganize1::TOrganize1(TDravix1& main, QWidget* parent) : QWidget(parent, Qt::Window), main_(main) {
  setWindowTitle("Organize Documents and other Files");
  resize(560, 520);
  Bindings = new plat::TFieldBindings(ClientDataSet1, this);
  auto* layout = new QVBoxLayout(this);
  BindNavigator1 = new plat::TRecordNavigator(ClientDataSet1, Bindings, this);
  layout->addWidget(BindNavigator1);

  GRPBOXALB = new QGroupBox(this);
  auto* radios = new QHBoxLayout(GRPBOXALB);
  RDDOCS = new QRadioButton("Documents", GRPBOXALB);
  RDDRAW = new QRadioButton("Images", GRPBOXALB);
  RDTEXT = new QRadioButton("Text", GRPBOXALB);
  RDSPRDSHT = new QRadioButton("Sprd Sheet", GRPBOXALB);
  for (QRadioButton* r : {RDDOCS, RDDRAW, RDTEXT, RDSPRDSHT}) radios->addWidget(r);
  // This is only a starting state; FormShow checks the button that matches the main window's tab.
  RDDOCS->setChecked(true);
  layout->addWidget(GRPBOXALB);

  auto* form = new QFormLayout();
  Edit1 = new QLineEdit(this);
  Edit2 = new QLineEdit(this);
  Edit3 = new QLineEdit(this);
  Edit5 = new QLineEdit(this);
  Edit4 = new QLineEdit(this);
  CMBPRIORITY = new QComboBox(this);
  for (const char16_t* p : Priorities()) CMBPRIORITY->addItem(plat::ToQString(p));
  CMBGROUP = new QComboBox(this);
  groupNames_ = new plat::TTextListModel(CMBGROUP);
  groupNames_->ShowInChooser(*CMBGROUP);
  Memo1 = new QPlainTextEdit(this);
  Label2 = new QLabel(this);
  form->addRow("Name", Edit1);
  form->addRow("Description", Edit2);
  form->addRow("Path", Edit3);
  form->addRow("Icon Path", Edit5);
  form->addRow("Search Word", Edit4);
  form->addRow("Priority", CMBPRIORITY);
  form->addRow("Group", CMBGROUP);
  form->addRow("Comments", Memo1);
  form->addRow("Last Updated", Label2);
  layout->addLayout(form, 1);
  Label1 = new QLabel(this);
  layout->addWidget(Label1);
  // Double-clicking Edit4, the Search Word box, writes the chosen file into Path, not into the
  // search word.
  Edit3->setToolTip("Double click the Search Word box to choose the file");
  Edit5->setToolTip("Double click to choose the icon file");

  Bindings->BindEdit(Edit1, u"Name");
  Bindings->BindEdit(Edit2, u"Description");
  Bindings->BindEdit(Edit3, u"Path");
  Bindings->BindEdit(Edit5, u"IconPath");
  Bindings->BindEdit(Edit4, u"SearchWord");
  Bindings->BindMemo(Memo1, u"Comments");
  Bindings->BindCombo(CMBPRIORITY, u"Priority");
  Bindings->BindCombo(CMBGROUP, u"Group");
  Bindings->BindLabel(Label2, u"LastUpdated");
  // textChanged fires on every change of the text, whether typed or set, so Label1 follows the
  // path shown.
  connect(Edit3, &QLineEdit::textChanged, this, [this] {
    plat::TApplication::Instance()->Guarded([this] { Edit3Change(); });
  });
  Edit4->installEventFilter(this);
  Edit5->installEventFilter(this);
}

TOrganize1::~TOrganize1() {
  // The controls go after the data they show: nothing they signal on the
  // way may reach it.
  plat::DetachControls(*this, Bindings);
}

// Double clicks on Edit4 or Edit5 return true, so the line edit does not handle them as well;
// every other event goes on as usual.
bool TOrganize1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && (watched == Edit4 || watched == Edit5)) {
    plat::TApplication::Instance()->Guarded([this, watched] { watched == Edit4 ? Edit4DblClick() : Edit5DblClick(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TOrganize1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events, the ones sent by the window system, skip FormShow, so the record is
  // set up only when the program shows the window.
  if (!event->spontaneous()) plat::TApplication::Instance()->Guarded([this] { FormShow(); });
}

// The close is accepted whatever FormCloseQuery does inside Guarded.
void TOrganize1::closeEvent(QCloseEvent* event) {
  plat::TApplication::Instance()->Guarded([this] { FormCloseQuery(); });
  event->accept();
}

void TOrganize1::FormShow() {
  // The main window's group names (shared, not copied).
  if (CMBGROUP->count() == 0) groupNames_->SetRows(main_.GroupNames());
  // WKFROM must be set before OpenFavorites, because it filters the data and gives new records
  // their type.
  switch (main_.TabControl1->currentIndex()) {
    case 0: RDDOCS->setChecked(true); WKFROM = u"D"; break;
    case 1: RDDRAW->setChecked(true); WKFROM = u"P"; break;
    case 2: RDSPRDSHT->setChecked(true); WKFROM = u"S"; break;
    default: break;  // the record type of the last use stays
  }
  OpenFavorites();
  if (main_.NODE_MODE == u"A") AddCurrentFile();
  if (main_.NODE_MODE == u"E") {
    Label1->setText(plat::ToQString(main_.NODE_PATH));
    LocateByPath(main_.NODE_PATH);
  }
  Bindings->Refresh();
  // The type radios stay locked while the window is open; FormCloseQuery enables them again.
  GRPBOXALB->setEnabled(false);
}

// The view is indexed on RecordType and Path and filtered to WKFROM. An empty view gets a new
// record at once, so the bindings have a record to show.
void TOrganize1::OpenFavorites() {
  OpenOrCreate(ClientDataSet1, main_.DataFile(kFavoritesFile), FavoritesFields());
  ClientDataSet1.SetIndexFieldNames(u"RecordType;Path");
  ClientDataSet1.SetFilter(u"RecordType", WKFROM);
  if (ClientDataSet1.IsEmpty()) AppendRecord();
  else ClientDataSet1.First();
  Bindings->Refresh();
}

void TOrganize1::AppendRecord() {
  ClientDataSet1.Append();
  ClientDataSet1NewRecord();
}

void TOrganize1::ClientDataSet1NewRecord() {
  // The new record belongs to the type shown, so it stays in view.
  ClientDataSet1.SetValue(u"RecordType", WKFROM);
  // With no group selected, the first group is chosen. With no groups at all, Group stays unset.
  if (CMBGROUP->count() > 0 && CMBGROUP->currentIndex() < 0) CMBGROUP->setCurrentIndex(0);
  CMBPRIORITY->setCurrentIndex(5);
  if (CMBGROUP->currentIndex() >= 0) ClientDataSet1.SetValue(u"Group", plat::FromQString(CMBGROUP->currentText()));
  ClientDataSet1.SetValue(u"Priority", UString(Priorities()[5]));
}

// Path is trimmed before the check, so a new record whose Path holds only spaces counts as blank
// and is cancelled instead of posted.
void TOrganize1::DropBlankInsert() {
  if (ClientDataSet1.Inserting() && plat::Trim(ClientDataSet1.AsString(ClientDataSet1.FieldIndex(u"Path"))).empty())
    ClientDataSet1.Cancel();
}

bool TOrganize1::LocateByPath(UStringView path) {
  const bool found = ClientDataSet1.Locate(u"Path", {UString(path)});
  // The controls are reloaded only when the path was found.
  if (found) Bindings->Refresh();
  return found;
}

void TOrganize1::AddCurrentFile() {
  const UString path = plat::FromQString(main_.Label1->text());
  Label1->setText(plat::ToQString(path));
  if (plat::Trim(path).empty()) return;  // no file is shown: there is nothing to catalogue
  const char16_t* typeWord = RDDRAW->isChecked()      ? u"Pictures"
                             : RDSPRDSHT->isChecked() ? u"Database"
                             : RDTEXT->isChecked()    ? u"Text"
                                                      : u"Documents";
  // The name is the trimmed rest of the path from the position InStrRev returns. When that
  // position is not above 0, the whole path is used.
  UString name = path;
  const int32_t p = TDravix1::InStrRev(path, main_.FILE_DELIM2);
  if (p > 0) name = plat::Trim(UStringView(path).substr(static_cast<size_t>(p)));
  // A blank pending insert is cancelled first, so it is neither saved nor left in place beside the
  // new record.
  DropBlankInsert();
  // A path that is already catalogued is only shown, not added a second time.
  if (LocateByPath(path)) return;
  if (CMBGROUP->count() == 0) {
    // No group to file the entry under.
    plat::TApplication::Instance()->Dialogs().ShowMessage(
        u"There is no Group to file this entry under. Add a Group first.", plat::TMsgDlgType::mtWarning);
    return;
  }
  // Edit5 is read before the new record is made, so it still shows the icon path of the record on
  // screen so far. A picture with no icon there uses itself as its icon.
  const bool iconFromPath = WKFROM == u"P" && plat::Trim(plat::FromQString(Edit5->text())).empty();
  AppendRecord();
  ClientDataSet1.SetValue(u"RecordType", WKFROM);
  ClientDataSet1.SetValue(u"Name", name);
  ClientDataSet1.SetValue(u"Description", name + u" Description");
  ClientDataSet1.SetValue(u"Path", path);
  ClientDataSet1.SetValue(u"IconPath", iconFromPath ? plat::TFieldValue(path) : plat::TFieldValue());
  ClientDataSet1.SetValue(u"Priority", UString(Priorities()[5]));
  // This overwrites the group set by ClientDataSet1NewRecord with the first group in the chooser,
  // whatever is selected.
  ClientDataSet1.SetValue(u"Group", plat::FromQString(CMBGROUP->itemText(0)));
  ClientDataSet1.SetValue(u"Type", UString(typeWord));
  ClientDataSet1.SetValue(u"SearchWord", name);
  ClientDataSet1.SetValue(u"Comments", name + u" Comments Here");
  ClientDataSet1.SetValue(u"LastUpdated", plat::FormatDateTime(u"c", plat::Now()));
  ClientDataSet1.Post();
  // This record is saved at once, while edits typed in the fields reach the record through
  // WriteAll when the window closes.
  ClientDataSet1.SaveToBoundFile();
  Bindings->Refresh();
}

void TOrganize1::Edit3Change() {
  // Nothing is done without active data, or when the cursor is past the end and no edit is open; a
  // null Path leaves Label1 as it is.
  if (!ClientDataSet1.Active() || (!ClientDataSet1.Editing() && ClientDataSet1.Eof())) return;
  const int32_t path = ClientDataSet1.FieldIndex(u"Path");
  if (!ClientDataSet1.IsNull(path)) Label1->setText(plat::ToQString(ClientDataSet1.AsString(path)));
}

void TOrganize1::ChooseFileInto(UStringView field) {
  plat::TFileDialogRequest request;
  const auto chosen = plat::TApplication::Instance()->Dialogs().OpenFile(request);
  if (!chosen) return;
  // WriteAll runs first so that edits typed in the other fields are kept before Refresh reloads
  // every control from the record. A cancelled dialog leaves the record unchanged.
  Bindings->WriteAll();
  ClientDataSet1.Edit();
  ClientDataSet1.SetValue(field, plat::FromUtf8(chosen->string()));
  Bindings->Refresh();
}

void TOrganize1::Edit4DblClick() { ChooseFileInto(u"Path"); }

void TOrganize1::Edit5DblClick() { ChooseFileInto(u"IconPath"); }

void TOrganize1::FormCloseQuery() {
  GRPBOXALB->setEnabled(true);
  if (ClientDataSet1.Active()) {
    // WriteAll comes before DropBlankInsert, so a Path typed but not yet written still counts and
    // the record is kept.
    Bindings->WriteAll();
    DropBlankInsert();
  }
  ClientDataSet1.Close();
  // The chooser lets go of the group names (the data is closed: nothing is
  // written back); the next show takes the main window's names then.
  groupNames_->SetRows(nullptr);
  // The main window rereads its groups and rebuilds its trees, so entries added, changed or
  // removed here show there.
  main_.OpenDataFile3();
  main_.AddFavoritestoGroups();
}

}  // namespace app
