// The mail account window and the contacts window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "AppTestSupport.h"
#include "app/EMailAddr.h"
#include "app/EMailSet.h"
#include "platform/rtl/DesktopOpen.h"
#include "platform/rtl/IniFile.h"

namespace {

using namespace apptest;
using app::TEMailSet1;

// Every test gets a fresh "mail" folder, the scripted dialog service and a program run in portable
// mode on that folder. The run is owned by run_ and ends with the fixture.
class MailWindows : public ::testing::Test {
 protected:
  // The dialog service is set up before the run starts, and dialogs_ keeps it so tests can read
  // back what was shown through dialogs_->Shown.
  void SetUp() override {
    home_ = FreshDir("mail");
    dialogs_ = &ScriptDialogs();
    run_ = std::make_unique<TProgramRun>(Portable(home_));
  }
  // This always returns the main window of the current run, so after run_ is replaced a reference
  // taken from the old run must not be used.
  app::TDravix1& W() { return run_->Main(); }
  // The setup button opens the window, and the window is reached through the main window's
  // EMailSet1 pointer. A later test deletes that pointer and clears EMSETUP_FLG so the next call
  // builds a new window.
  TEMailSet1& SetupWindow() {
    W().EMSetupBtnClick();
    return *W().EMailSet1;
  }
  // Types into a box and leaves it.
  static void Type(QLineEdit* box, const char* text) {
    // setText does not emit editingFinished, so the signal is emitted by hand to run the handlers
    // tied to leaving a box.
    box->setText(QString::fromUtf8(text));
    emit box->editingFinished();
  }

  fs::path home_;
  // This is reassigned when a test starts a second run over the same folder.
  plat::TScriptedDialogService* dialogs_ = nullptr;
  std::unique_ptr<TProgramRun> run_;
};

// The cases show that the first lower-case "pop" anywhere in the name becomes "smtp", as in
// "mail.pop.pop.x" to "mail.smtp.pop.x". Upper case and names without "pop" pass through, and
// empty gives empty.
TEST(MailSetup, SmtpServerIsGuessedFromThePopServer) {
  const struct {
    const char16_t* pop;
    const char16_t* smtp;
  } cases[] = {{u"pop.mail.test", u"smtp.mail.test"},
               {u"pop3.x", u"smtp3.x"},
               {u"POP.x", u"POP.x"},
               {u"mail.pop.pop.x", u"mail.smtp.pop.x"},
               {u"mail.x", u"mail.x"},
               {u"", u""}};
  // The POP name is streamed so a failing case says which input it was.
  for (const auto& c : cases) EXPECT_EQ(app::GuessSmtpServer(c.pop), c.smtp) << plat::ToUtf8(c.pop);
}

TEST_F(MailWindows, LeavingThePopServerFillsOnlyAnEmptySmtpBox) {
  TEMailSet1& s = SetupWindow();
  EXPECT_TRUE(W().EMSETUP_FLG);
  Type(s.POPServer, "pop.mail.test");
  EXPECT_EQ(s.SMTPServer->text(), "smtp.mail.test");
  // The guess also reaches the SMTPServer field of ClientDataSet6, so the box writes through to
  // the current record.
  EXPECT_EQ(W().ClientDataSet6.AsString(W().ClientDataSet6.FieldIndex(u"SMTPServer")), u"smtp.mail.test");
  // The SMTP box is no longer empty, so a second POP server leaves it as it was; the password pair
  // below follows the same rule.
  Type(s.POPServer, "pop3.other.test");
  EXPECT_EQ(s.SMTPServer->text(), "smtp.mail.test");
  Type(s.POPPassword, "secret");
  EXPECT_EQ(s.SMTPPassword->text(), "secret");
  Type(s.POPPassword, "other");
  EXPECT_EQ(s.SMTPPassword->text(), "secret");
}

TEST_F(MailWindows, TheSslBoxSetsThePortsAndFollowsThePopPort) {
  TEMailSet1& s = SetupWindow();
  // Checking the box sets both secure ports, clearing it sets 110 and 25, and each change reaches
  // the dataset fields.
  s.CHKSECURE->setChecked(true);
  EXPECT_EQ(s.POPPort->text(), "995");
  EXPECT_EQ(s.SMTPPort->text(), "465");
  EXPECT_EQ(W().ClientDataSet6.AsInteger(W().ClientDataSet6.FieldIndex(u"POPPort")), 995);
  s.CHKSECURE->setChecked(false);
  EXPECT_EQ(s.POPPort->text(), "110");
  EXPECT_EQ(s.SMTPPort->text(), "25");
  EXPECT_EQ(W().ClientDataSet6.AsInteger(W().ClientDataSet6.FieldIndex(u"SMTPPort")), 25);
  // An account on 995 shown while the box is clear: the box is checked,
  // which sets the SMTP port too.
  s.close();
  s.POPPort->setText("995");
  s.SMTPPort->setText("25");
  s.show();
  EXPECT_TRUE(s.CHKSECURE->isChecked());
  EXPECT_EQ(s.SMTPPort->text(), "465");
  s.close();
  // Other ports leave the box alone.
  s.POPPort->setText("1995");
  s.show();
  EXPECT_TRUE(s.CHKSECURE->isChecked());
  EXPECT_EQ(s.POPPort->text(), "1995");
}

TEST_F(MailWindows, ValidateAccountChecksOnlyTheActivePagesBoxesInOrder) {
  TEMailSet1& s = SetupWindow();
  QLineEdit* popBoxes[] = {s.AccountName, s.POPServer, s.POPAccount, s.POPPassword, s.Email};
  const char* popMessages[] = {
      "        You must Enter a Name for the EMail Account.",
      "        You must Enter Enter POP3 Server Address for the EMail Account.",
      "        You must Enter User Account Name - usually EMail Address for the EMail Account.",
      "        You must Enter a Password for the POP User Account.",
      "        You must Enter a EMail Address for the EMail Account."};
  QLineEdit* smtpBoxes[] = {s.SMTPServer, s.SMTPAccount, s.SMTPPassword};
  const char* smtpMessages[] = {"        You must Enter SMTP Server Address for the EMail Account.",
                                "        You must Enter User Account for the EMail Account.",
                                "        You must Enter a Password for the EMail Account."};
  // A changed address box refills the account boxes with the account in use.
  W().POP_ACCOUNT = plat::UString(1, u'x');
  for (QLineEdit* b : popBoxes) b->setText("x");
  for (QLineEdit* b : smtpBoxes) b->setText("   ");  // blank after trimming
  s.TabControl1->setCurrentIndex(0);
  EXPECT_TRUE(s.ValidateAccount());  // the SMTP page is not looked at
  // Each box is blanked in turn while the others hold "x", so the message must be that box's own.
  // This shows the checks run in array order and stop at the first blank, with the same text kept
  // in MESSAGEWIN_MSG and shown as a dialog.
  for (size_t i = 0; i < 5; ++i) {
    popBoxes[i]->setText(" ");
    EXPECT_FALSE(s.ValidateAccount());
    EXPECT_EQ(plat::ToUtf8(s.MESSAGEWIN_MSG), popMessages[i]);
    EXPECT_EQ(plat::ToUtf8(dialogs_->Shown.back().text), popMessages[i]);
    popBoxes[i]->setText("x");
  }
  s.TabControl1->setCurrentIndex(1);
  // The POP boxes are emptied, yet validation passes because only the SMTP page is active.
  for (QLineEdit* b : popBoxes) b->clear();
  for (QLineEdit* b : smtpBoxes) b->setText("y");
  EXPECT_TRUE(s.ValidateAccount());
  for (size_t i = 0; i < 3; ++i) {
    smtpBoxes[i]->clear();
    EXPECT_FALSE(s.ValidateAccount());
    EXPECT_EQ(plat::ToUtf8(s.MESSAGEWIN_MSG), smtpMessages[i]);
    smtpBoxes[i]->setText("y");
  }
  // A failed check keeps the window and the account in use as they were.
  smtpBoxes[0]->clear();
  s.show();
  s.OKBtnClick();
  EXPECT_TRUE(W().POP_SERVER.empty());
}

TEST_F(MailWindows, OkMakesTheShownAccountTheOneInUseWithDefaultPorts) {
  TEMailSet1& s = SetupWindow();
  s.Email->setText("ann@mail.test");
  s.AccountName->setText("Home");
  s.POPServer->setText("pop.mail.test");
  // "abc" and the empty SMTP port fall back to the plain ports, 110 and 25.
  s.POPPort->setText("abc");
  s.POPAccount->setText("ann");
  s.POPPassword->setText("pw1");
  s.SMTPServer->setText("smtp.mail.test");
  s.SMTPPort->setText("");
  s.SMTPAccount->setText("ann2");
  s.SMTPPassword->setText("pw2");
  s.cboAuthType->setCurrentIndex(0);
  s.show();
  s.OKBtnClick();
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(W().POP_SERVER, u"pop.mail.test");
  EXPECT_EQ(W().POP_PORT, 110);
  EXPECT_EQ(W().SMTP_PORT, 25);
  EXPECT_EQ(W().POP_ACCOUNT, u"ann");
  EXPECT_EQ(W().POP_PASSWORD, u"pw1");
  EXPECT_EQ(W().SMTP_SERVER, u"smtp.mail.test");
  EXPECT_EQ(W().SMTP_ACCOUNT, u"ann2");
  EXPECT_EQ(W().SMTP_PASSWORD, u"pw2");
  EXPECT_EQ(W().FROM_EMAIL, u"ann@mail.test");
  EXPECT_EQ(W().SMTP_AUTHTYPE, 0);
  // OK does not save the account file.
  EXPECT_FALSE(fs::exists(home_ / "EMailCfg.cds") &&
               ReadAll(home_ / "EMailCfg.cds").find("pop.mail.test") != std::string::npos);
}

TEST_F(MailWindows, SavedNamesAndPasswordsComeBackAsTypedAfterARestart) {
  const char* password = "pa ss é€日本";
  const char* account = "Ånn 用户";
  {
    TEMailSet1& s = SetupWindow();
    Type(s.AccountName, "Home");
    Type(s.POPServer, "pop.mail.test");
    Type(s.Email, "ann@mail.test");
    s.POPAccount->setText(QString::fromUtf8(account));
    s.SMTPAccount->setText(QString::fromUtf8(account));
    s.POPPassword->setText(QString::fromUtf8(password));
    s.SMTPPassword->setText(QString::fromUtf8("smtp €"));
    // Saving posts the record, so the second save finds the dataset out of edit state.
    s.SaveBtnClick();
    // Save with nothing being edited is a dataset error.
    EXPECT_THROW(s.SaveBtnClick(), plat::EDatabaseError);
  }
  const fs::path file = home_ / "EMailCfg.cds";
  EXPECT_EQ(Mode(file), fs::perms::owner_read | fs::perms::owner_write);
  const std::string stored = ReadAll(file);
  // The password must not be stored as typed.
  EXPECT_EQ(stored.find("pa ss"), std::string::npos);  // scrambled
  EXPECT_NE(stored.find(account), std::string::npos);   // as typed, not 8-bit text
  run_->Close();

  // New dialogs and a new run over the same home read the file back as a restart would.
  dialogs_ = &ScriptDialogs();
  run_ = std::make_unique<TProgramRun>(Portable(home_));
  TEMailSet1& s = SetupWindow();
  s.NextBtnClick();
  EXPECT_EQ(s.POPPassword->text().toStdString(), password);
  EXPECT_EQ(s.SMTPPassword->text().toStdString(), "smtp €");
  EXPECT_EQ(s.POPAccount->text().toStdString(), account);
  EXPECT_EQ(s.SMTPAccount->text().toStdString(), account);
  EXPECT_EQ(s.POPServer->text(), "pop.mail.test");
  // The SMTP server was never typed: it was guessed from the POP server when that box was left.
  EXPECT_EQ(s.SMTPServer->text(), "smtp.mail.test");
}

TEST_F(MailWindows, DeleteRemovesTheCurrentAccountWhateverTheCancelFlag) {
  TEMailSet1& s = SetupWindow();
  Type(s.AccountName, "One");
  s.AddBtnClick();
  Type(s.AccountName, "Two");
  s.EditBtnClick();
  W().ClientDataSet6.Post();
  EXPECT_EQ(W().ClientDataSet6.RecordCount(), 2);
  // The flag is set to show that delete removes the record anyway. The record left, "One", is then
  // shown in the boxes.
  W().CANCEL_FLG = true;
  s.DeleteBtnClick();
  EXPECT_EQ(W().ClientDataSet6.RecordCount(), 1);
  EXPECT_EQ(s.AccountName->text(), "One");
}

TEST_F(MailWindows, GoOpensTheServerListPageOnlyWhenOneIsSet) {
  std::vector<std::string> opened;
  // The swap returns the old opener, which is put back at the end. The fake records each target
  // and reports success.
  plat::TDesktopOpener previous = plat::SetDesktopOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  TEMailSet1& s = SetupWindow();
  EXPECT_FALSE(s.GoBtn->isEnabled());
  s.OpenMailServerList();
  EXPECT_TRUE(opened.empty());
  // The page is a setting of Settings.ini.
  {
    plat::TMemIniFile ini(home_ / "Settings.ini");
    ini.WriteString(u"Mail", u"ServerListPage", u"http://127.0.0.1:8/servers.html");
    ini.UpdateFile(0600);
  }
  // Deleting the window and clearing the flag makes SetupWindow build a new one, which reads the
  // page from Settings.ini.
  delete W().EMailSet1;
  W().EMSETUP_FLG = false;
  TEMailSet1& again = SetupWindow();
  EXPECT_TRUE(again.GoBtn->isEnabled());
  again.GoBtn->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://127.0.0.1:8/servers.html");
  plat::SetDesktopOpener(previous);
}

TEST_F(MailWindows, SelectedContactsAreJoinedBySemicolons) {
  W().EMAddressClick();
  app::TEMailAddr1& c = *W().EMailAddr1;
  EXPECT_TRUE(W().EMAILADDR_FLG);
  // The ID and DateCreated columns are hidden, and the name column is 150 wide.
  EXPECT_TRUE(c.Grid1->isColumnHidden(0));  // ID
  EXPECT_TRUE(c.Grid1->isColumnHidden(3));  // DateCreated
  EXPECT_EQ(c.Grid1->columnWidth(1), 150);
  Type(c.Edit1, "A");
  Type(c.Edit2, "a@x");
  c.SaveBtnClick();
  c.SelectBtnClick();
  EXPECT_FALSE(c.isVisible());
  W().EMAddressClick();
  // A second click shows the same window again rather than building another.
  EXPECT_EQ(W().EMailAddr1, &c);  // the same window comes back
  c.AddBtnClick();
  Type(c.Edit1, "B");
  Type(c.Edit2, "b@y");
  c.SaveBtnClick();
  c.SelectBtnClick();
  // Selected addresses are appended to Edit18 with ";" between them, while SELECT_EMAILADDR keeps
  // only the last one.
  EXPECT_EQ(W().Edit18->text(), "a@x;b@y");
  EXPECT_EQ(W().SELECT_EMAILADDR, u"b@y");
  EXPECT_EQ(W().ClientDataSet8.RecordCount(), 2);

  // A box holding only spaces counts as empty, so no ";" is put before the selected address.
  W().Edit18->setText("  ");
  W().EMAddressClick();
  c.SelectBtnClick();
  EXPECT_EQ(W().Edit18->text().indexOf(';'), -1);
}

}  // namespace
