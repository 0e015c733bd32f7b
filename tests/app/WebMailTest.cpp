/*
 * Drives the mail panel against a local storage server that logs each request, and against a
 * service double that refuses every send. TWebMailService writes the server's state file with two
 * mails, starts the server on it and saves a token under the settings, so the view's web mail
 * button can sign in from those settings alone. Calls counts request paths in the log, which is
 * how a test tells what reached the server. The first test walks one panel through list, show,
 * delete, reply, send and forward in that order, each step starting from the fields the one before
 * left.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include "app/AppTestSupport.h"
#include "app/MailPanelView.h"
#include "platform/net/TestServer.h"

namespace app {
namespace {

using nettest::ReadFile;
using plat::UString;

// The service of the tests with two mails, and its settings with a stored
// valid token.
struct TWebMailService {
  // dir is declared before server, so it is set here; the state file must exist before the server
  // starts, so it is written inside the server's first argument, where the comma operator then
  // yields dir.
  explicit TWebMailService(const std::string& name)
      : dir(nettest::TempDir("dvx-webmail", name)),
        server((nettest::WriteFile(dir / "state.json", R"({"mails": [
            {"date": "2024-01-01T00:00:00Z", "from": "ann@x", "to": ["me@y", "you@z"], "cc": ["cc@w"],
             "subject": "First", "body": "one\ntwo", "file": "f.txt"},
            {"date": "2024-01-02T00:00:00Z", "from": "bob@x", "to": ["me@y"], "cc": [], "subject": "Second",
             "body": "three", "file": ""}]})"),
                dir),
               dir / "log.jsonl", "k", "s", "tok", "", dir / "state.json") {
    // The settings point at this server with the key, secret and token it was started with, so the
    // stored token "tok" is accepted.
    settings.BaseURL = server.Base();
    settings.Key = "k";
    settings.Secret = "s";
    settings.CallbackPort = nettest::FreeLoopbackPort();
    settings.TokenFile = dir / "google.ini";
    settings.TokenSection = "tokens";
    plat::TOAuthTokens t;
    t.AccessToken = "tok";
    plat::SaveTokens(settings, t);
  }
  // Counts every place the text occurs anywhere in the log, so a short word such as "delete" would
  // also be counted inside a request body.
  size_t Calls(const std::string& call) const {
    const std::string log = ReadFile(dir / "log.jsonl");
    size_t n = 0;
    for (size_t at = log.find(call); at != std::string::npos; at = log.find(call, at + 1)) ++n;
    return n;
  }
  std::filesystem::path dir;
  nettest::TStorageServer server;
  plat::TOAuthSettings settings;
};

// The hidden web mail button signs in with the stored token and lists the
// inbox below a header row; a row shows its mail; Delete asks the service
// nothing; Reply and Forward fill the fields; Send splits To at ";".
TEST(WebMail, ThroughItsHandlers) {
  apptest::App();
  TWebMailService service("handlers");
  ASSERT_GT(service.server.Port(), 0);
  TMailPanelView view;
  // The button is hidden and disabled, so its click handler is called directly.
  EXPECT_FALSE(view.EMGMailBtn->isVisibleTo(&view));
  EXPECT_FALSE(view.EMGMailBtn->isEnabled());
  std::vector<std::pair<UString, uint32_t>> status;
  view.Panel.OnStatus = [&](const UString& text, uint32_t color) { status.emplace_back(text, color); };
  view.WebMailSettings = [&] { return service.settings; };
  view.EMGMailBtnClick();
  TMailPanel& panel = view.Panel;
  EXPECT_TRUE(panel.USEGMAIL_FLG);
  // A header row plus one row for each of the two mails.
  ASSERT_EQ(view.StringGrid4->rowCount(), 3);
  EXPECT_EQ(view.StringGrid4->item(0, 0)->text(), "Date");
  EXPECT_EQ(view.StringGrid4->item(1, 2)->text(), "First");
  EXPECT_EQ(status.back().first, u"GMail Account Selected.");

  // Row 1 is the first mail: its To list is joined with ";" and its body is split at the newline.
  ASSERT_TRUE(panel.ShowMessage(1));
  EXPECT_EQ(panel.Fields.From, u"ann@x");
  EXPECT_EQ(panel.Fields.To, u"me@y;you@z");
  EXPECT_EQ(panel.Fields.Cc, u"cc@w");
  EXPECT_EQ(panel.Fields.Body, (std::vector<UString>{u"one", u"two"}));
  EXPECT_EQ(panel.Fields.Attachments, std::vector<UString>{u"f.txt"});

  // Deleting relists the inbox once and asks the service for no delete.
  const size_t lists = service.Calls("/mail/list");
  panel.DeleteMessage(2);
  EXPECT_EQ(service.Calls("/mail/list"), lists + 1);
  EXPECT_EQ(service.Calls("delete"), 0u);

  // A reply swaps the addresses: From gets the mail's To list and To its sender.
  panel.Reply(1);
  EXPECT_EQ(panel.Fields.From, u"me@y;you@z");
  EXPECT_EQ(panel.Fields.To, u"ann@x");
  EXPECT_EQ(panel.EMAIL_MODE, u"N");
  EXPECT_EQ(panel.REPLYFORWRD_FLG, u"R");

  // The field gains a trailing ";" after sending, while the request carries the two addresses
  // apart.
  panel.Fields.To = u"a@x;b@y";
  panel.Fields.Cc.clear();
  panel.Fields.Attachments.clear();
  panel.SendButton();
  EXPECT_EQ(panel.Fields.To, u"a@x;b@y;");
  EXPECT_NE(ReadFile(service.dir / "log.jsonl").find(R"("to": ["a@x", "b@y"])"), std::string::npos);
  EXPECT_EQ(status.back(), std::make_pair(UString(u"Email was sent"), uint32_t{0xFF008000}));
  EXPECT_EQ(panel.EMAIL_MODE, u"R");

  // Forward clears To and lists the inbox again, the second relist after the delete.
  panel.Fields.To = u"x@y";
  panel.Forward();
  EXPECT_TRUE(panel.Fields.To.empty());
  EXPECT_EQ(panel.REPLYFORWRD_FLG, u"F");
  EXPECT_EQ(service.Calls("/mail/list"), lists + 2);

  // Nothing to send to: nothing is sent.
  const size_t sends = service.Calls("/mail/send");
  panel.Fields.To.clear();
  panel.SendButton();
  EXPECT_EQ(service.Calls("/mail/send"), sends);
}

// Lists no mails, gives no user and refuses every send.
struct TRefusingWebMail : plat::IWebMailService {
  std::vector<plat::TWebMail> GetMails(const std::string&, int32_t) override { return {}; }
  bool SendMessage(const plat::TWebMail&, const std::vector<std::filesystem::path>&) override { return false; }
  std::string GetUserInfo() override { return {}; }
};

TEST(WebMail, ARefusedSendIsSaidInRed) {
  TMailPanel panel;
  TRefusingWebMail service;
  panel.WebMail = &service;
  panel.USEGMAIL_FLG = true;
  std::pair<UString, uint32_t> status;
  panel.OnStatus = [&](const UString& text, uint32_t color) { status = {text, color}; };
  panel.SendButton();  // New
  panel.Fields.To = u"a@x";
  // The first press above left the panel in new mail mode; this press sends, is refused and
  // reports in red.
  panel.SendButton();
  EXPECT_EQ(status, std::make_pair(UString(u"Error sending email"), uint32_t{0xFFFF0000}));
}

}  // namespace
}  // namespace app
