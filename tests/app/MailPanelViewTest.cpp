#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>

#include "app/AppTestSupport.h"
#include "app/MailPanelView.h"
#include "platform/net/MailServers.h"

namespace app {
namespace {

using nettest::CertDir;
using nettest::TScriptServer;

// The panel's widgets over a local POP3 server: Receive lists, a row shows
// its message, View shows the body as text in our own window, and the cipher
// button turns the body into cipher text and back.
TEST(MailPanelView, ReceiveShowViewAndCipher) {
  apptest::App();
  const auto dir = nettest::TempDir("dvx-mailview", "view");
  TScriptServer server("pop3_server.py", {"--tls", "stls", "--cert", (CertDir() / "server.pem").string(), "--key",
                                          (CertDir() / "server.key").string(), "--log", (dir / "pop.log").string()});
  ASSERT_NE(server.Port(), 0) << server.Reason();
  QLineEdit to;
  TMailPanelView view(&to);
  view.PrepareAccount = [&](TMailPanel& panel) {
    panel.Account.Pop.Host = "127.0.0.1";
    panel.Account.Pop.Port = static_cast<uint16_t>(server.Port());
    panel.Account.Pop.UserName = "me";
    panel.Account.Pop.Password = "secret";
    panel.Settings.CAFile = (CertDir() / "ca.pem").string();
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

}  // namespace
}  // namespace app
