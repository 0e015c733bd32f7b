#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBrowser>

#include "app/AppTestSupport.h"
#include "app/PressAsUser.h"
#include "app/CloudStorage.h"
#include "app/DrawingsTab.h"
#include "app/FTPFm.h"
#include "app/HelpWin.h"
#include "app/MailPanelView.h"
#include "platform/ui/ImageView.h"
#include "platform/net/MailServers.h"

namespace app {
namespace {

using nettest::CertDir;
using nettest::TScriptServer;
using plat::UString;

// The panel's widgets over a local POP3 server: Receive lists, a row shows
// its message, View shows the body as text in our own window, and the cipher
// button turns the body into cipher text and back.
TEST(MailPanelView, ReceiveShowViewAndCipher) {
  apptest::App();
  const auto dir = nettest::TempDir("dvx-mailview", "view");
  TScriptServer server("pop3_server.py", {"--tls", "stls", "--cert", (CertDir() / "server.pem").string(), "--key",
                                          (CertDir() / "server.key").string(), "--log", (dir / "pop.log").string()});
  ASSERT_NE(server.Port(), 0) << server.Reason();
  TMailPanelView view;
  QLineEdit& to = *view.Edit18;
  view.PrepareAccount = [&](TMailPanel& panel) {
    panel.Account.Pop.Host = "127.0.0.1";
    panel.Account.Pop.Port = static_cast<uint16_t>(server.Port());
    panel.Account.Pop.UserName = "me";
    panel.Account.Pop.Password = "secret";
    panel.Settings.CAFile = (CertDir() / "ca.pem").string();
    panel.Settings.BodyCipherKey = "Test-key-0123456789-abcdefghijkl";
  };
  view.DataDir = [&] { return dir; };
  view.EMRecvBtn->click();
  ASSERT_EQ(view.StringGrid4->rowCount(), 11);
  EXPECT_EQ(view.StringGrid4->item(10, 2)->text(), QString::fromUtf8("Grüße aus Berlin"));
  EXPECT_TRUE(view.EMRecvBtn->isEnabled());
  view.StringGrid4->selectRow(8);
  EXPECT_EQ(view.Edit17->text(), "Message 23");
  ASSERT_EQ(view.ListBox6->count(), 1);
  EXPECT_TRUE(view.SaveAttBtn->isEnabled());
  view.ListBox6->setCurrentRow(0);
  view.SaveAttBtn->click();
  EXPECT_TRUE(std::filesystem::exists(dir / "EmailAttm" / "data.bin"));
  view.StringGrid4->selectRow(0);
  EXPECT_EQ(view.Edit17->text(), "Message 15");
  EXPECT_EQ(to.text(), "me@example.org");
  view.ViewBtn->click();
  ASSERT_NE(view.BodyWindow, nullptr);
  EXPECT_EQ(view.BodyWindow->toPlainText(), "body of message 15");
  EXPECT_FALSE(view.BodyWindow->openExternalLinks());

  view.Memo4->setPlainText("secret plan");
  view.EMEMCBtn->click();
  EXPECT_EQ(view.EMEMCBtn->text(), "Decrypt");
  EXPECT_EQ(view.Memo4->toPlainText().size(), 64);
  view.EMEMCBtn->click();
  EXPECT_EQ(view.EMEMCBtn->text(), "Encrypt");
  EXPECT_EQ(view.Memo4->toPlainText(), "secret plan");

  view.EMSendBtn->click();
  EXPECT_EQ(view.EMSendBtn->text(), "Send");
  EXPECT_TRUE(view.Edit17->text().isEmpty());
  EXPECT_EQ(view.ListBox6->count(), 0);
  EXPECT_TRUE(view.AttachBtn->isEnabled());
}

// In the main window at its design size, and at a smaller one, every button
// and the chooser of the mail panel lie inside the window, none past the
// panel's edge, so nothing needs scrolling sideways; Help and Options
// are pressed as a user presses them, and Help stays at the tool bar's
// right end.
class MailPanelAtWindowSize : public ::testing::TestWithParam<QSize> {};

TEST_P(MailPanelAtWindowSize, EveryControlLiesInsideTheWindow) {
  const auto home = apptest::FreshDir("mail-reach");
  apptest::ScriptDialogs();
  apptest::TProgramRun run(apptest::Portable(home));
  TDravix1& main = run.Main();
  main.resize(GetParam());
  main.TabControl1->setCurrentWidget(main.TabShare);
  apptest::Settle();
  ASSERT_EQ(main.size(), GetParam());
  TMailPanelView& mail = *main.MailPanel;
  auto* scroll = qobject_cast<QScrollArea*>(mail.parentWidget()->parentWidget());
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
  const QRect window = main.rect();
  const QRect seen(scroll->viewport()->mapTo(&main, QPoint(0, 0)), scroll->viewport()->size());
  std::vector<QWidget*> controls{mail.CMBEMADDR};
  for (QPushButton* b : mail.findChildren<QPushButton*>())
    if (b->isVisibleTo(&mail)) controls.push_back(b);
  EXPECT_GE(controls.size(), 15u);
  for (QWidget* w : controls) {
    const QRect at(w->mapTo(&main, QPoint(0, 0)), w->size());
    const std::string name = w == mail.CMBEMADDR ? "account chooser" : qobject_cast<QPushButton*>(w)->text().toStdString();
    EXPECT_TRUE(window.contains(at)) << name;
    EXPECT_TRUE(seen.contains(at)) << name << " lies outside the visible part of the panel";
    EXPECT_LE(w->x() + w->width(), w->parentWidget()->width()) << name << " is cut at its parent's edge";
  }
  EXPECT_EQ(mail.EMHelpBtn->x(), mail.ToolBar11->width() - (mail.EMHelpBtn->width() + 26));
  EXPECT_TRUE(apptest::PressAsUser(mail.EMHelpBtn));
  EXPECT_EQ(main.HELP_FILE, u"sending_and_recieving_email.htm");
  main.activateWindow();
  EXPECT_TRUE(apptest::PressAsUser(mail.EMOptnsBtn));
  EXPECT_TRUE(run.Options().isVisible());
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, MailPanelAtWindowSize, ::testing::Values(QSize(1351, 755), QSize(1024, 700)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// The fields follow the panel's size: boxes W - 115 wide, the memo H - 260
// high, the list 2 below the memo, the date 1 below the
// list; Help and Options at the tool bar's right end.
TEST(MailPanelView, ArrangesTheFieldsByThePanelSize) {
  apptest::App();
  TMailPanelView view;
  view.Panel7->setGeometry(0, 0, 700, 500);
  view.ToolBar11->setGeometry(0, 0, 900, 34);
  view.ArrangeMailPanel();
  for (QLineEdit* e : {view.Edit15, view.Edit18, view.Edit16, view.Edit17}) EXPECT_EQ(e->width(), 585);
  EXPECT_EQ(view.Memo4->width(), 585);
  EXPECT_EQ(view.Memo4->height(), 240);
  EXPECT_EQ(view.ListBox6->y(), view.Memo4->y() + view.Memo4->height() + 2);
  EXPECT_EQ(view.ListBox6->width(), 585);
  EXPECT_EQ(view.Label24->y(), view.ListBox6->y() + view.ListBox6->height() + 1);
  EXPECT_EQ(view.EMHelpBtn->x(), 900 - (view.EMHelpBtn->width() + 26));
  EXPECT_EQ(view.EMOptnsBtn->x(), view.EMHelpBtn->x() - (view.EMOptnsBtn->width() + 3));
  view.Panel7->setGeometry(0, 0, 600, 320);
  view.ArrangeMailPanel();
  EXPECT_EQ(view.Memo4->height(), 60);
  EXPECT_EQ(view.Edit17->width(), 485);
  view.StringGrid4->resize(500, 200);
  view.StringGrid4Resize();
  EXPECT_EQ(view.StringGrid4->columnWidth(2), 265);
}

// A failed receive leaves neither the busy cursor nor the indicator behind.
TEST(MailPanelView, AFailedReceiveEndsBusy) {
  apptest::App();
  TMailPanelView view;
  view.PrepareAccount = [](TMailPanel& panel) {
    panel.Account.Pop.Host = "127.0.0.1";
    panel.Account.Pop.Port = 1;  // nothing listens
    panel.Account.Pop.UserName = "me";
  };
  EXPECT_ANY_THROW(view.EMRecvBtnClick());
  EXPECT_FALSE(view.AniIndicator1->isVisibleTo(&view));
  EXPECT_FALSE(view.Panel7->testAttribute(Qt::WA_SetCursor));
  EXPECT_TRUE(view.EMRecvBtn->isEnabled());
}

void AddAccount(plat::TClientDataSet& accounts, const app::TDravix1& main, const char16_t* name,
                const char16_t* pop, int port, const char16_t* smtpType) {
  accounts.Append();
  accounts.SetValue(u"AccountName", UString(name));
  accounts.SetValue(u"POPServer", UString(pop));
  accounts.SetValue(u"POPPort", int64_t{port});
  accounts.SetValue(u"POPAccount", UString(u"user-") + name);
  accounts.SetValue(u"POPPassword", main.Passwords.ConvertPassword(u"pw é"));
  accounts.SetValue(u"EMailAddress", UString(name) + u"@example.org");
  accounts.SetValue(u"SMTPServer", UString(u"smtp.") + pop);
  accounts.SetValue(u"SMTPPort", int64_t{465});
  accounts.SetValue(u"SMTPType", UString(smtpType));
  accounts.Post();
}

// The tool bar in the main window: the account chooser lists the accounts,
// the first in name order is in use, choosing one keeps it; FTP, Help and
// Options open their windows; a double-clicked attachment becomes the
// drawings tab's picture.
TEST(MailPanelView, ToolBarInTheMainWindow) {
  auto& dialogs = apptest::ScriptDialogs();
  const auto home = apptest::FreshDir("mail-toolbar");
  {
    apptest::TProgramRun run(apptest::Portable(home));
    AddAccount(run.Main().ClientDataSet6, run.Main(), u"Work", u"pop.work.example", 995, u"Simple Login");
    AddAccount(run.Main().ClientDataSet6, run.Main(), u"Home", u"pop.home.example", 110, u"None");
  }
  std::ofstream(home / "Settings.ini", std::ios::app) << "[Mail]\nCAFile=/tmp/test-ca.pem\n";
  apptest::TProgramRun run(apptest::Portable(home));
  TDravix1& main = run.Main();
  TMailPanelView& mail = *main.MailPanel;
  ASSERT_EQ(mail.CMBEMADDR->count(), 2);
  EXPECT_EQ(mail.CMBEMADDR->itemText(0), "Home");
  EXPECT_EQ(mail.CMBEMADDR->itemText(1), "Work");
  EXPECT_EQ(main.POP_SERVER, u"pop.home.example");
  EXPECT_EQ(main.POP_PORT, 110);
  EXPECT_EQ(main.POP_ACCOUNT, u"user-Home");
  EXPECT_EQ(main.POP_PASSWORD, u"pw é");
  EXPECT_EQ(main.SMTP_SERVER, u"smtp.pop.home.example");
  EXPECT_EQ(main.SMTP_PORT, 465);
  EXPECT_EQ(main.SMTP_AUTHTYPE, 0);
  EXPECT_EQ(main.FROM_EMAIL, u"Home@example.org");
  EXPECT_EQ(main.Edit18, mail.Edit18);
  // The storage page is the cloud tab control's "DropBox" page.
  ASSERT_NE(main.TabDropBox, nullptr);
  EXPECT_EQ(main.TabControl3->tabText(main.TabControl3->indexOf(main.TabDropBox)), "DropBox");

  main.USEGMAIL_FLG = true;
  mail.CMBEMADDR->setCurrentIndex(1);
  emit mail.CMBEMADDR->activated(1);
  EXPECT_FALSE(main.USEGMAIL_FLG);
  EXPECT_EQ(main.POP_SERVER, u"pop.home.example");

  mail.EMFTP->click();
  auto* ftp = main.findChild<TFTPFM1*>("FTPFM1");
  ASSERT_NE(ftp, nullptr);
  EXPECT_TRUE(ftp->isVisible());
  EXPECT_EQ(ftp->CAFile, "/tmp/test-ca.pem");
  mail.EMHelpBtn->click();
  EXPECT_EQ(main.HELP_FILE, u"sending_and_recieving_email.htm");
  EXPECT_TRUE(main.HelpWin1->isVisible());
  mail.EMOptnsBtn->click();
  EXPECT_TRUE(run.Options().isVisible());

  // A received picture attachment, double-clicked.
  QImage image(21, 13, QImage::Format_RGB32);
  image.fill(Qt::red);
  const auto png = home / "in.png";
  ASSERT_TRUE(image.save(QString::fromStdString(png.string())));
  plat::TMessagePart part;
  part.Kind = plat::TMessagePartKind::Attachment;
  part.FileName = u"../photo.png";
  part.Data = apptest::ReadAll(png);
  mail.Panel.Msg.MessageParts.push_back(part);
  mail.Panel.Fields.Attachments = {part.FileName};
  mail.ListBox6->addItem("../photo.png");
  mail.ListBox6->setCurrentRow(0);
  mail.ListBox6DblClick();
  EXPECT_EQ(apptest::ReadAll(home / "EmailAttm" / "photo.png"), part.Data);
  EXPECT_EQ(main.TabControl1->currentWidget(), main.TabDrawings);
  EXPECT_EQ(main.DrawingsTab->Image1->Bitmap().Width(), 21);
  EXPECT_EQ(main.DrawingsTab->Image1->Bitmap().Height(), 13);

  // A file the user attached opens where it lies.
  image = QImage(7, 5, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const auto own = home / "own.png";
  ASSERT_TRUE(image.save(QString::fromStdString(own.string())));
  mail.Panel.AddAttachment(own);
  mail.ListBox6->addItem(QString::fromStdString(own.string()));
  mail.ListBox6->setCurrentRow(1);
  mail.ListBox6DblClick();
  EXPECT_EQ(main.DrawingsTab->Image1->Bitmap().Width(), 7);
  EXPECT_FALSE(std::filesystem::exists(home / "EmailAttm" / "own.png"));
  (void)dialogs;
}

}  // namespace
}  // namespace app
