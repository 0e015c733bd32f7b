/*
 * Edits the mail accounts kept in main_.ClientDataSet6 on two tabs, and puts the shown account
 * into use on main_. The constructor builds the pages and binds seven boxes to record fields. Last
 * of all it runs FormCreate, which opens the accounts and puts a record in edit or append state.
 * The account and password boxes have no binding: ShowAccount fills them after each move, and
 * SaveBtnClick writes them back by hand. Each move (Add, Next, Prior) first calls WriteAll, so
 * typed values reach the record they belong to.
 */
#include "app/EMailSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "platform/rtl/DesktopOpen.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::FromQString;
using plat::ToQString;
using plat::UString;
using plat::UStringView;

namespace {

constexpr char16_t kMailSection[] = u"Mail";
constexpr char16_t kServerListKey[] = u"ServerListPage";

// Trims the box text and reads it as a whole number. If that fails, def is returned: " 995 " gives
// 995, while "" or "abc" give def.
int PortOr(const QLineEdit* box, int def) {
  bool ok = false;
  const int port = box->text().trimmed().toInt(&ok);
  return ok ? port : def;
}

// A box holding only blanks counts as empty.
bool Blank(const QLineEdit* box) { return box->text().trimmed().isEmpty(); }

}  // namespace

// The "pop" may sit anywhere in the text, not only at its start: "mail.pop3host" becomes
// "mail.smtp3host".
UString GuessSmtpServer(UStringView popServer) {
  UString result(popServer);
  const size_t at = result.find(u"pop");
  if (at != UString::npos) result.replace(at, 3, u"smtp");
  return result;
}

TEMailSet1::TEMailSet1(TDravix1& main, QWidget* parent) : QWidget(parent, Qt::Window), main_(main) {
  setWindowTitle("EMail Setup");
  resize(376, 348);
  auto* layout = new QVBoxLayout(this);
  TabControl1 = new QTabWidget(this);
  layout->addWidget(TabControl1, 1);

  auto* popPage = new QWidget(TabControl1);
  auto* pop = new QFormLayout(popPage);
  Email = new QLineEdit(popPage);
  EMailBtn = new QPushButton("EMail", popPage);
  auto* emailRow = new QHBoxLayout();
  emailRow->addWidget(Email, 1);
  emailRow->addWidget(EMailBtn);
  pop->addRow("Your Email Address:", emailRow);
  AccountName = new QLineEdit(popPage);
  pop->addRow("EMail Account Name:", AccountName);
  POPServer = new QLineEdit(popPage);
  pop->addRow("Incoming Mail Server (POP):", POPServer);
  POPPort = new QLineEdit("110", popPage);
  pop->addRow("Port:", POPPort);
  CHKSECURE = new QCheckBox("Use SSL Connection", popPage);
  CHKSECURE->setToolTip("Use most of the time");
  pop->addRow(CHKSECURE);
  POPAccount = new QLineEdit(popPage);
  pop->addRow("User Account:", POPAccount);
  POPPassword = new QLineEdit(popPage);
  POPPassword->setEchoMode(QLineEdit::Password);
  PasswordBtn = new QPushButton("Password", popPage);
  auto* popPasswordRow = new QHBoxLayout();
  popPasswordRow->addWidget(POPPassword, 1);
  popPasswordRow->addWidget(PasswordBtn);
  pop->addRow("Password:", popPasswordRow);
  Label12 = new QLabel(popPage);
  GoBtn = new QPushButton("Go", popPage);
  GoBtn->setToolTip("Click Go to select from list by Carrier");
  auto* listRow = new QHBoxLayout();
  listRow->addWidget(Label12, 1);
  listRow->addWidget(GoBtn);
  pop->addRow(listRow);
  TabControl1->addTab(popPage, "POP 3 Settings");

  auto* smtpPage = new QWidget(TabControl1);
  auto* smtp = new QFormLayout(smtpPage);
  SMTPServer = new QLineEdit(smtpPage);
  smtp->addRow("Outgoing Mail Server (SMTP):", SMTPServer);
  SMTPPort = new QLineEdit("25", smtpPage);
  smtp->addRow("Port:", SMTPPort);
  cboAuthType = new QComboBox(smtpPage);
  cboAuthType->addItems({"None", "Simple Login"});
  cboAuthType->setCurrentIndex(1);
  smtp->addRow("Type:", cboAuthType);
  SMTPAccount = new QLineEdit(smtpPage);
  smtp->addRow("Account:", SMTPAccount);
  SMTPPassword = new QLineEdit(smtpPage);
  SMTPPassword->setEchoMode(QLineEdit::Password);
  PasswordBtn2 = new QPushButton("Password", smtpPage);
  auto* smtpPasswordRow = new QHBoxLayout();
  smtpPasswordRow->addWidget(SMTPPassword, 1);
  smtpPasswordRow->addWidget(PasswordBtn2);
  smtp->addRow("Password:", smtpPasswordRow);
  Label13 = new QLabel(smtpPage);
  smtp->addRow(Label13);
  TabControl1->addTab(smtpPage, "SMTP 3 Settings");

  auto* buttons = new QHBoxLayout();
  // Each footer button made here runs its handler through ConnectGuarded. Help is added to the row
  // by hand and has nothing connected.
  auto button = [&](const char* text, void (TEMailSet1::*handler)()) {
    auto* b = new QPushButton(text, this);
    buttons->addWidget(b);
    plat::ConnectGuarded(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
  };
  AddBtn = button("Add", &TEMailSet1::AddBtnClick);
  EditBtn = button("Edit", &TEMailSet1::EditBtnClick);
  SaveBtn = button("Save", &TEMailSet1::SaveBtnClick);
  DeleteBtn = button("Delete", &TEMailSet1::DeleteBtnClick);
  PriorBtn = button("Prior", &TEMailSet1::PriorBtnClick);
  NextBtn = button("Next", &TEMailSet1::NextBtnClick);
  OKBtn = button("OK", &TEMailSet1::OKBtnClick);
  CancelBtn = button("Cancel", &TEMailSet1::CancelBtnClick);
  HelpBtn = new QPushButton("Help", this);  // no page of its own
  buttons->addWidget(HelpBtn);
  layout->addLayout(buttons);

  // The account names and both password boxes are left unbound on purpose, since passwords go
  // through the keyring and not straight into a field.
  Bindings = new plat::TFieldBindings(main_.ClientDataSet6, this);
  Bindings->BindEdit(Email, u"EMailAddress");
  Bindings->BindEdit(AccountName, u"AccountName");
  Bindings->BindEdit(POPServer, u"POPServer");
  Bindings->BindEdit(POPPort, u"POPPort");
  Bindings->BindEdit(SMTPServer, u"SMTPServer");
  Bindings->BindEdit(SMTPPort, u"SMTPPort");
  Bindings->BindCombo(cboAuthType, u"SMTPType");

  connect(CHKSECURE, &QCheckBox::toggled, this, [this] { plat::RunGuarded([this] { CHKSECUREChange(); }); });
  connect(POPServer, &QLineEdit::editingFinished, this, [this] { plat::RunGuarded([this] { POPServerExit(); }); });
  connect(POPPassword, &QLineEdit::editingFinished, this, [this] { plat::RunGuarded([this] { POPPasswordExit(); }); });
  connect(Email, &QLineEdit::textChanged, this, [this] { plat::RunGuarded([this] { EmailChange(); }); });
  connect(EMailBtn, &QPushButton::clicked, this, [this] { plat::RunGuarded([this] { EMailBtnClick(); }); });
  connect(GoBtn, &QPushButton::clicked, this, [this] { plat::RunGuarded([this] { OpenMailServerList(); }); });
  // Flips the box between masked and plain echo. Both password buttons share this one lambda by
  // value.
  auto toggleMask = [](QLineEdit* box) {
    box->setEchoMode(box->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
  };
  connect(PasswordBtn, &QPushButton::clicked, this, [this, toggleMask] { toggleMask(POPPassword); });
  connect(PasswordBtn2, &QPushButton::clicked, this, [this, toggleMask] { toggleMask(SMTPPassword); });
  // Makes the two labels clickable. eventFilter treats a release or a double-click on them like
  // Go.
  Label12->installEventFilter(this);
  Label13->installEventFilter(this);

  // The address comes from the Mail section of Settings.ini, trimmed. Both labels show it, and Go
  // is enabled only when it is non-empty.
  TAppSettings settings(main_.ConfigFile(u"Settings.ini"));
  ServerListPage = plat::Trim(settings.Value(kMailSection, kServerListKey, u""));
  settings.Save();
  Label12->setText(ToQString(ServerListPage));
  Label13->setText(ToQString(ServerListPage));
  GoBtn->setEnabled(!ServerListPage.empty());

  // Runs last, because FormCreate calls Bindings->Refresh and so needs the bindings made above.
  FormCreate();
}

TEMailSet1::~TEMailSet1() {
  // The controls go after the data they show: nothing they signal on the
  // way may reach it.
  plat::DetachControls(*this, Bindings);
}

bool TEMailSet1::eventFilter(QObject* watched, QEvent* event) {
  // The event is consumed (true is returned), so the label does nothing else with the click.
  if ((watched == Label12 || watched == Label13) &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)) {
    plat::RunGuarded([this] { OpenMailServerList(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TEMailSet1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only a show that the program asks for re-syncs the SSL box. A spontaneous show from the window
  // system, such as restoring from minimised, is skipped.
  if (!event->spontaneous()) plat::RunGuarded([this] { FormShow(); });
}

// Opens the account file through main_ first. An empty file gets a blank appended record, so the
// bindings have a row to write to. Otherwise the current record is edited and the password boxes
// take main_'s passwords in use, not the record's. EMSETUP_FLG is set in both cases.
void TEMailSet1::FormCreate() {
  main_.OpenMailAccounts();
  plat::TClientDataSet& accounts = main_.ClientDataSet6;
  if (accounts.IsEmpty()) {
    accounts.Append();
    Bindings->Refresh();
  } else {
    accounts.Edit();
    Bindings->Refresh();
    POPPassword->setText(ToQString(main_.POP_PASSWORD));
    SMTPPassword->setText(ToQString(main_.SMTP_PASSWORD));
  }
  main_.EMSETUP_FLG = true;
}

void TEMailSet1::FormShow() { SyncSslBox(); }

void TEMailSet1::SyncSslBox() {
  // Only the exact texts "110" and "995" change the box, so a port such as "587" leaves it as it
  // is. If the box does change, toggled fires and CHKSECUREChange resets both ports.
  if (POPPort->text() == "110") CHKSECURE->setChecked(false);
  else if (POPPort->text() == "995") CHKSECURE->setChecked(true);
}

// Writes only while the dataset is active and either editing or on a record. Edit() comes first so
// that SetValue has an edit state.
void TEMailSet1::SetPort(const char16_t* field, int port) {
  plat::TClientDataSet& accounts = main_.ClientDataSet6;
  if (accounts.Active() && (accounts.Editing() || !accounts.Eof())) {
    accounts.Edit();
    accounts.SetValue(field, int64_t{port});
  }
}

void TEMailSet1::CHKSECUREChange() {
  const bool secure = CHKSECURE->isChecked();
  // Checked gives POP 995 and SMTP 465; unchecked gives 110 and 25. Both the record fields and the
  // boxes get the values.
  const int popPort = secure ? 995 : 110, smtpPort = secure ? 465 : 25;
  SetPort(u"POPPort", popPort);
  SetPort(u"SMTPPort", smtpPort);
  POPPort->setText(QString::number(popPort));
  SMTPPort->setText(QString::number(smtpPort));
}

void TEMailSet1::ShowAccount() {
  const plat::TClientDataSet& accounts = main_.ClientDataSet6;
  // With no current record and no edit in progress, the boxes keep what they show.
  if (accounts.Eof() && !accounts.Editing()) return;
  auto text = [&](const char16_t* field) { return accounts.AsString(accounts.FieldIndex(field)); };
  POPAccount->setText(ToQString(text(u"POPAccount")));
  SMTPAccount->setText(ToQString(text(u"SMTPAccount")));
  // The keyring lives in the folder of Settings.ini. Each password is looked up under a name built
  // from kind, account and server, and the record's own password field is passed along too.
  plat::ISecretStore* keyring = ProgramKeyring(main_.ConfigFile(u"Settings.ini").parent_path());
  POPPassword->setText(ToQString(ReadMailPassword(
      keyring, main_.Passwords, MailPasswordName(u"POP", text(u"POPAccount"), text(u"POPServer")), text(u"POPPassword"))));
  SMTPPassword->setText(ToQString(ReadMailPassword(keyring, main_.Passwords,
                                                   MailPasswordName(u"SMTP", text(u"SMTPAccount"), text(u"SMTPServer")),
                                                   text(u"SMTPPassword"))));
  SyncSslBox();
}

// WriteAll comes before the move, so the boxes' edits land on the record they were typed for. A
// step past the end goes back to Last, so a record stays current.
void TEMailSet1::NextBtnClick() {
  plat::TClientDataSet& accounts = main_.ClientDataSet6;
  Bindings->WriteAll();
  accounts.Next();
  if (accounts.Eof()) accounts.Last();
  Bindings->Refresh();
  ShowAccount();
}

// The order is the same as in Next: write the boxes, move, refresh the bindings, then fill the
// unbound boxes.
void TEMailSet1::PriorBtnClick() {
  Bindings->WriteAll();
  main_.ClientDataSet6.Prior();
  Bindings->Refresh();
  ShowAccount();
}

void TEMailSet1::POPServerExit() {
  // Only an empty SMTP box gets a guess, so a server typed by the user is kept. WriteBack stores
  // the guessed text in the bound field right away.
  if (!SMTPServer->text().isEmpty()) return;
  SMTPServer->setText(ToQString(GuessSmtpServer(FromQString(POPServer->text()))));
  Bindings->WriteBack(SMTPServer);
}

void TEMailSet1::POPPasswordExit() {
  // Copies the POP password only into an empty SMTP box.
  if (SMTPPassword->text().isEmpty()) SMTPPassword->setText(POPPassword->text());
}

void TEMailSet1::EMailBtnClick() {
  // A blank address leaves both account boxes untouched.
  if (Blank(Email)) return;
  POPAccount->setText(Email->text());
  SMTPAccount->setText(Email->text());
}

// On every change to the address box, both account boxes go back to main_'s accounts in use, not
// to the typed address.
void TEMailSet1::EmailChange() {
  POPAccount->setText(ToQString(main_.POP_ACCOUNT));
  SMTPAccount->setText(ToQString(main_.SMTP_ACCOUNT));
}

void TEMailSet1::OpenMailServerList() {
  // With no page set this does nothing. Any exception from opening the browser is swallowed.
  if (ServerListPage.empty()) return;
  try {
    plat::OpenUrl(plat::ToUtf8(ServerListPage));
  } catch (...) {
    // Not having a browser is no fault of the account window.
  }
}

void TEMailSet1::AddBtnClick() {
  // Writes the current record before appending, so its typed values are not lost. Focus then goes
  // to the address box of the new record.
  Bindings->WriteAll();
  main_.ClientDataSet6.Append();
  Bindings->Refresh();
  Email->setFocus();
}

void TEMailSet1::EditBtnClick() {
  plat::TClientDataSet& accounts = main_.ClientDataSet6;
  // Enters edit state only on a record or while already editing.
  if (!accounts.Eof() || accounts.Editing()) accounts.Edit();
  POPServer->setFocus();
}

void TEMailSet1::SaveBtnClick() {
  // The keyring check comes before anything changes. By the edit-mode check, though, main_'s
  // passwords have already taken the box values, and they keep them even if that check throws.
  plat::TClientDataSet& accounts = main_.ClientDataSet6;
  // Passwords whose keyring is missing are not written into the file instead.
  if ((!POPPassword->text().isEmpty() || !SMTPPassword->text().isEmpty()) &&
      TAppSettings(main_.ConfigFile(u"Settings.ini")).KeyringMissing())
    throw plat::Exception(KeyringMissingMessage());
  main_.POP_PASSWORD = FromQString(POPPassword->text());
  main_.SMTP_PASSWORD = FromQString(SMTPPassword->text());
  Bindings->WriteAll();
  if (!accounts.Editing()) throw plat::EDatabaseError("Dataset not in edit or insert mode");
  // Account names and passwords are kept as typed, in every script.
  accounts.SetValue(u"POPAccount", FromQString(POPAccount->text()));
  accounts.SetValue(u"SMTPAccount", FromQString(SMTPAccount->text()));
  // The passwords go to the keyring (older scrambled ones with them); the
  // file keeps them scrambled only when there is none.
  auto text = [&](const char16_t* field) { return accounts.AsString(accounts.FieldIndex(field)); };
  plat::ISecretStore* keyring = ProgramKeyring(main_.ConfigFile(u"Settings.ini").parent_path());
  // Whatever StoreMailPassword returns becomes the file's password field. Post then commits the
  // record, and SaveToBoundFile writes the file.
  accounts.SetValue(u"POPPassword",
                    StoreMailPassword(keyring, main_.Passwords,
                                      MailPasswordName(u"POP", text(u"POPAccount"), text(u"POPServer")),
                                      main_.POP_PASSWORD));
  accounts.SetValue(u"SMTPPassword",
                    StoreMailPassword(keyring, main_.Passwords,
                                      MailPasswordName(u"SMTP", text(u"SMTPAccount"), text(u"SMTPServer")),
                                      main_.SMTP_PASSWORD));
  accounts.Post();
  accounts.SaveToBoundFile();
  Bindings->Refresh();
}

void TEMailSet1::DeleteBtnClick() {
  plat::TClientDataSet& accounts = main_.ClientDataSet6;
  // Does nothing while inactive, or when past the end with no edit. After a delete that leaves it
  // past the end, Last keeps a record current.
  if (!accounts.Active() || (accounts.Eof() && !accounts.Editing())) return;
  accounts.Delete();
  if (accounts.Eof()) accounts.Last();
  Bindings->Refresh();
  ShowAccount();
}

// Only the visible page is checked, in list order, and the first blank box stops the check. For
// example, on the SMTP page with no server and no password, only the server message appears. On
// the POP page the address is checked last, even though its box sits at the top.
bool TEMailSet1::ValidateAccount() {
  struct TCheck {
    QLineEdit* box;
    const char16_t* message;
  };
  const TCheck pop[] = {
      {AccountName, u"        You must Enter a Name for the EMail Account."},
      {POPServer, u"        You must Enter Enter POP3 Server Address for the EMail Account."},
      {POPAccount, u"        You must Enter User Account Name - usually EMail Address for the EMail Account."},
      {POPPassword, u"        You must Enter a Password for the POP User Account."},
      {Email, u"        You must Enter a EMail Address for the EMail Account."}};
  const TCheck smtp[] = {{SMTPServer, u"        You must Enter SMTP Server Address for the EMail Account."},
                         {SMTPAccount, u"        You must Enter User Account for the EMail Account."},
                         {SMTPPassword, u"        You must Enter a Password for the EMail Account."}};
  // Index 0 is the POP page; any other index checks the SMTP list.
  const bool onPop = TabControl1->currentIndex() == 0;
  const TCheck* begin = onPop ? std::begin(pop) : std::begin(smtp);
  const TCheck* end = onPop ? std::end(pop) : std::end(smtp);
  for (const TCheck* c = begin; c != end; ++c) {
    if (!Blank(c->box)) continue;
    // The message is kept in MESSAGEWIN_MSG as well as shown, and focus moves to the blank box.
    MESSAGEWIN_MSG = c->message;
    plat::TApplication::Instance()->Dialogs().ShowMessage(MESSAGEWIN_MSG, plat::TMsgDlgType::mtWarning);
    c->box->setFocus();
    return false;
  }
  return true;
}

// Copies the boxes into main_ as the account in use without saving the dataset. A port that is not
// a number falls back to 110 or 25. The auth type is the combo index: 0 is None, 1 is Simple
// Login.
void TEMailSet1::OKBtnClick() {
  if (!ValidateAccount()) return;
  main_.POP_SERVER = FromQString(POPServer->text());
  main_.POP_PORT = PortOr(POPPort, 110);
  main_.POP_ACCOUNT = FromQString(POPAccount->text());
  main_.POP_PASSWORD = FromQString(POPPassword->text());
  main_.SMTP_SERVER = FromQString(SMTPServer->text());
  main_.SMTP_PORT = PortOr(SMTPPort, 25);
  main_.SMTP_ACCOUNT = FromQString(SMTPAccount->text());
  main_.SMTP_PASSWORD = FromQString(SMTPPassword->text());
  main_.FROM_EMAIL = FromQString(Email->text());
  main_.SMTP_AUTHTYPE = cboAuthType->currentIndex();
  close();
}

// Closes without copying anything into main_.
void TEMailSet1::CancelBtnClick() { close(); }

}  // namespace app
