/*
 * Tests TMailPanel against local scripted POP3 and SMTP servers over TLS, or against a send hook
 * when no server is needed. The helpers build the server arguments and point the panel's account
 * and CA file at loopback. Each server test then calls Receive before ShowMessage, SaveAttachment
 * or DeleteMessage, since those act on the listed rows and the open session. Other tests cover
 * compose-mode transitions, attachment names that try to leave the folder, the body cipher, and
 * the defaults of the mail settings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/AppSettings.h"
#include "app/MailPanel.h"
#include "platform/crypto/BodyCipher.h"
#include "platform/net/MailServers.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using nettest::CertDir;
using nettest::ReadFile;
using nettest::TScriptServer;
using plat::UString;

// Each test passes its own name, so one test's logs and saved attachments stay apart from
// another's.
fs::path TempDir(const std::string& name) { return nettest::TempDir("dvx-mailpanel", name); }

// Flags for the server scripts: TLS started by STLS with the test certificate and key, a log file,
// and how many messages the mailbox holds.
std::vector<std::string> ServerArgs(const fs::path& log, int messages) {
  return {"--tls", "stls", "--cert", (CertDir() / "server.pem").string(), "--key",
          (CertDir() / "server.key").string(), "--log", log.string(), "--messages", std::to_string(messages)};
}

// The port is narrowed to uint16_t. The 10-second timeouts keep a hung server from stalling the
// test run.
plat::TMailServerSettings Server(int port) {
  plat::TMailServerSettings s;
  s.Host = "127.0.0.1";
  s.Port = static_cast<uint16_t>(port);
  s.UserName = "me";
  s.Password = "secret";
  s.ConnectTimeoutSeconds = 10;
  s.StallTimeoutSeconds = 10;
  return s;
}

// With the default smtpPort of 0 the SMTP settings are still filled in. The CA file lets the panel
// verify the test server's certificate.
void UseServer(TMailPanel& panel, int popPort, int smtpPort = 0) {
  panel.Account.Pop = Server(popPort);
  panel.Account.Smtp = Server(smtpPort);
  panel.Account.FromEmail = u"me@example.org";
  panel.Settings.CAFile = (CertDir() / "ca.pem").string();
}

// Holds the bytes the server sends as data.bin, so the two must generate them the same way: byte i
// is (i * 7919) & 0xFF, so byte 1 is 7919 - 7680 = 239.
std::string Attachment5000() {
  std::string out;
  for (int i = 0; i < 5000; ++i) out += static_cast<char>((i * 7919) & 0xFF);
  return out;
}

TEST(MailPanel, ListsTheNewestMessagesShowsSavesAndDeletes) {
  const fs::path dir = TempDir("list");
  TScriptServer server("pop3_server.py", ServerArgs(dir / "pop.log", 25));
  ASSERT_NE(server.Port(), 0) << server.Reason();
  TMailPanel panel;
  UseServer(panel, server.Port());
  // A second Receive while the headers are listed does nothing.
  int pumped = 0;
  // Runs while the headers are being fetched. Listing() must be true here, and the nested Receive
  // must not start a second listing.
  panel.ProcessEvents = [&] {
    ++pumped;
    EXPECT_TRUE(panel.Listing());
    panel.Receive();
  };
  panel.Receive();
  EXPECT_FALSE(panel.Listing());
  // The hook is called once per listed header. With 25 messages only the newest 11 (15 to 25) are
  // listed, so it runs 11 times.
  EXPECT_EQ(pumped, 11);
  ASSERT_EQ(panel.FMsgCount, 25);
  ASSERT_EQ(panel.Rows.size(), 11u);
  EXPECT_EQ(panel.Rows[0].Subject, u"Message 15");
  EXPECT_EQ(panel.Rows[0].From, u"Sender 15 <sender15@example.org>");
  // The date column is a fixed 20 characters long.
  EXPECT_EQ(panel.Rows[0].Date.size(), 20u);
  EXPECT_EQ(panel.Rows[10].Subject, u"Grüße aus Berlin");
  // Cleared so that later Receive calls do not re-enter.
  panel.ProcessEvents = nullptr;

  ASSERT_TRUE(panel.ShowMessage(0));
  EXPECT_EQ(panel.Fields.Subject, u"Message 15");
  EXPECT_EQ(panel.Fields.Body, std::vector<UString>{u"body of message 15"});
  ASSERT_TRUE(panel.ShowMessage(9));  // two text parts: the second is shown
  // On the wire, POP3 dot-stuffs a line that starts with a dot; the shown line keeps a single dot.
  EXPECT_EQ(panel.Fields.Body, (std::vector<UString>{u"second text part", u".leading dot"}));
  ASSERT_TRUE(panel.ShowMessage(8));
  ASSERT_EQ(panel.Fields.Attachments, std::vector<UString>{u"data.bin"});
  // Becomes true once the shown message has an attachment.
  EXPECT_TRUE(panel.SaveAttEnabled);

  const fs::path data = dir / "data";
  // The file goes into an EmailAttm folder under the given directory, and the full path is
  // returned.
  const fs::path saved = panel.SaveAttachment(0, data);
  EXPECT_EQ(saved, data / "EmailAttm" / "data.bin");
  EXPECT_EQ(ReadFile(saved), Attachment5000());
  // The folder is created with owner-only access (0700).
  EXPECT_EQ(fs::status(data / "EmailAttm").permissions() & fs::perms::all, fs::perms::owner_all);
  // Overwriting asks; "no" keeps the file.
  std::ofstream(saved, std::ios::binary) << "mine";
  int asked = 0;
  // The comma expression counts the question and then answers no. An empty returned path means
  // nothing was written.
  panel.ConfirmOverwrite = [&](const fs::path&) { return ++asked, false; };
  EXPECT_TRUE(panel.SaveAttachment(0, data).empty());
  EXPECT_EQ(ReadFile(saved), "mine");
  panel.ConfirmOverwrite = [&](const fs::path&) { return ++asked, true; };
  EXPECT_EQ(panel.SaveAttachment(0, data), saved);
  EXPECT_EQ(ReadFile(saved), Attachment5000());
  // The panel asked once for each save onto an existing file: two saves, two questions.
  EXPECT_EQ(asked, 2);

  EXPECT_FALSE(panel.ShowMessage(40));  // no such message: the session is dropped

  // Reopens the session that the failed ShowMessage dropped.
  panel.Receive();
  panel.DeleteMessage(0);  // message 15
  // The rows stay as they were until the next Receive.
  ASSERT_EQ(panel.Rows.size(), 11u);
  panel.Receive();
  // Before the delete the window was messages 15 to 25. After it, the 11 newest of the 24 left are
  // 14 and 16 to 25, so message 14 comes first and 16 second.
  EXPECT_EQ(panel.FMsgCount, 24);
  ASSERT_EQ(panel.Rows.size(), 11u);
  EXPECT_EQ(panel.Rows[0].Subject, u"Message 14");
  EXPECT_EQ(panel.Rows[1].Subject, u"Message 16");
}

// With fewer than 11 messages every one is listed, oldest first.
TEST(MailPanel, AFewMessagesAreAllListed) {
  const fs::path dir = TempDir("few");
  TScriptServer server("pop3_server.py", ServerArgs(dir / "pop.log", 5));
  ASSERT_NE(server.Port(), 0) << server.Reason();
  TMailPanel panel;
  UseServer(panel, server.Port());
  panel.Receive();
  ASSERT_EQ(panel.Rows.size(), 5u);
  EXPECT_EQ(panel.Rows[0].Subject, u"Message 1");
  ASSERT_TRUE(panel.ShowMessage(0));
  EXPECT_EQ(panel.Fields.Subject, u"Message 1");
}

TEST(MailPanel, AttachmentNamesFromTheMessageStayInTheFolder) {
  const fs::path dir = TempDir("names");
  struct Case {
    UString name;
    const char* saved;  // nullptr: refused
  } cases[] = {
      {u"../../evil.sh", "evil.sh"}, {u"C:\\Windows\\x.dll", "x.dll"}, {u"..", nullptr},
      {u"a/..", nullptr},            {u"", nullptr},                   {u"Grüße.txt", "Grüße.txt"},
  };
  // Each case uses a fresh panel holding one attachment part, so no server is needed.
  for (const Case& c : cases) {
    TMailPanel panel;
    plat::TMessagePart part;
    part.Kind = plat::TMessagePartKind::Attachment;
    part.FileName = c.name;
    part.Data = "x";
    panel.Msg.MessageParts.push_back(part);
    if (c.saved) {
      // Only the last path component is kept. Both "/" and "\" separate components, so
      // "../../evil.sh" becomes evil.sh.
      EXPECT_EQ(panel.SaveAttachment(0, dir), dir / "EmailAttm" / c.saved);
    } else {
      EXPECT_THROW(panel.SaveAttachment(0, dir), plat::EMailMessageError) << plat::ToUtf8(c.name);
    }
  }
  // Three accepted names give three files. The refused names wrote nothing inside dir.
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);
}

// New, Send, Reply and Forward as a state table: mode, caption and mode text
// after each event, and what the sent message carries.
TEST(MailPanel, ComposeStateTable) {
  const fs::path dir = TempDir("states");
  std::ofstream(dir / "a.txt") << "attached";
  TMailPanel panel;
  panel.Account.FromEmail = u"me@example.org";
  std::vector<plat::TMailMessage> sent;
  // Captures each outgoing message instead of talking to SMTP.
  panel.SendHook = [&](const plat::TSmtpClient&, const plat::TMailMessage& m) { sent.push_back(m); };
  auto viewed = [&] {
    // A viewed message with one attachment, as ShowMessage leaves it.
    panel.Msg.Clear();
    panel.Msg.From = {u"Ann", u"ann@example.org"};
    panel.Msg.Recipients = {{u"", u"me@example.org"}};
    plat::TMessagePart text, file;
    text.Lines = {u"old text"};
    file.Kind = plat::TMessagePartKind::Attachment;
    file.FileName = u"old.bin";
    file.Data = "old";
    panel.Msg.MessageParts = {text, file};
    panel.Fields.Attachments = {u"old.bin"};
  };
  enum Event { New, Send, Reply, Forward };
  struct Step {
    Event event;
    const char16_t* mode;
    const char16_t* caption;
    const char16_t* text;
    int attachments;  // of the message sent by this step, -1 when none is sent
  } steps[] = {
      {New, u"N", u"Send", u" - Compose New - ", -1},
      {Send, u"S", u"Send", u" - New Message Sent - ", 0},  // New dropped the viewed attachment
      {New, u"R", u"New", u" - Receive Mode - ", -1},
      {Reply, u"N", u"Send", u" - Compose Reply - ", -1},
      {Send, u"R", u"Send", u" - Reply Message Sent - ", 0},
      {Forward, u"N", u"Send", u" - Forward Message - ", -1},
      {Send, u"R", u"Send", u" - Forward Message Sent - ", 1},
  };
  // n numbers the steps from 1. Step 1 seeds a viewed message before the first New, so the table
  // can show that New drops its attachment.
  int n = 0;
  for (const Step& s : steps) {
    ++n;
    const size_t before = sent.size();
    switch (s.event) {
      case New:
        if (n == 1) viewed();
        panel.SendButton();
        // Once the mode is "N", a recipient is filled in so that the following Send has somewhere
        // to go.
        if (panel.EMAIL_MODE == u"N") panel.Fields.To = u"x@example.org";
        break;
      case Send: panel.SendButton(); break;
      case Reply:
      case Forward:
        viewed();
        // Reply and Forward both address the viewed sender. Per the table, only Forward carries
        // old.bin along (1 attachment), while Reply sends none.
        s.event == Reply ? panel.Reply() : panel.Forward();
        EXPECT_EQ(panel.Fields.To, u"Ann <ann@example.org>");
        break;
    }
    EXPECT_EQ(panel.EMAIL_MODE, s.mode) << "step " << n;
    EXPECT_EQ(panel.SendCaption, s.caption) << "step " << n;
    EXPECT_EQ(panel.Fields.ModeText, s.text) << "step " << n;
    if (s.attachments < 0) {
      EXPECT_EQ(sent.size(), before) << "step " << n;
    } else {
      ASSERT_EQ(sent.size(), before + 1) << "step " << n;
      size_t count = 0;
      for (const auto& p : sent.back().MessageParts) count += p.Kind == plat::TMessagePartKind::Attachment;
      EXPECT_EQ(count, static_cast<size_t>(s.attachments)) << "step " << n;
      EXPECT_EQ(sent.back().From.Address, u"me@example.org");
    }
  }
  // Removing an entry removes its part.
  panel.EMAIL_MODE = u"R";
  panel.SendButton();
  panel.AddAttachment(dir / "a.txt");
  // The same file added twice gives two entries and two parts. The parts list holds only these
  // attachments, so removing both leaves it empty.
  panel.AddAttachment(dir / "a.txt");
  panel.RemoveAttachment(0);
  EXPECT_EQ(panel.Fields.Attachments.size(), 1u);
  EXPECT_EQ(panel.Msg.MessageParts.size(), 1u);
  panel.RemoveAttachment(0);
  EXPECT_TRUE(panel.Msg.MessageParts.empty());
  // A failed send leaves the mode at "N".
  panel.SendHook = [](const plat::TSmtpClient&, const plat::TMailMessage&) { throw plat::EMailError("down"); };
  EXPECT_THROW(panel.SendButton(), plat::EMailError);
  EXPECT_EQ(panel.EMAIL_MODE, u"N");
}

// Forward through a real SMTP server resends the viewed attachment; Python's
// email reads it byte for byte.
TEST(MailPanel, ForwardResendsTheViewedAttachment) {
  // Message 23 (row 8) carries data.bin, and its sender, sender23, is what the forwarded message
  // is addressed to.
  const fs::path dir = TempDir("forward");
  TScriptServer pop("pop3_server.py", ServerArgs(dir / "pop.log", 25));
  TScriptServer smtp("smtp_server.py", {"--tls", "starttls", "--cert", (CertDir() / "server.pem").string(), "--key",
                                        (CertDir() / "server.key").string(), "--log", (dir / "smtp.log").string(),
                                        "--out", (dir / "out").string(), "--auth-required"});
  ASSERT_NE(pop.Port(), 0) << pop.Reason();
  ASSERT_NE(smtp.Port(), 0) << smtp.Reason();
  TMailPanel panel;
  UseServer(panel, pop.Port(), smtp.Port());
  panel.Receive();
  ASSERT_TRUE(panel.ShowMessage(8));
  panel.Forward();
  panel.Fields.Body = {u"see below"};
  panel.SendButton();
  // 1.eml is the first message the SMTP script wrote. ReadWithPython returns its parsed fields as
  // JSON text.
  const std::string json = nettest::ReadWithPython(dir / "out" / "1.eml");
  EXPECT_NE(json.find("\"to_addresses\": [\"sender23@example.org\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"body\": \"see below\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"data.bin\""), std::string::npos) << json;
  // A successful send returns the panel to receive mode.
  EXPECT_EQ(panel.EMAIL_MODE, u"R");
}

TEST(MailPanel, CipherCaptionSwitchesOnSuccessOnly) {
  TMailPanel panel;
  panel.Fields.Body = {u"line one", u"Grüße"};
  // No key set: nothing is encrypted, and the error says what is missing.
  try {
    panel.CipherButton();
    FAIL() << "encrypted without a key";
  } catch (const plat::EBodyCipherError& e) {
    EXPECT_NE(e.Message().find(u"No message encryption key"), UString::npos);
  }
  EXPECT_EQ(panel.CipherCaption, u"Encrypt");
  EXPECT_EQ(panel.Fields.Body, (std::vector<UString>{u"line one", u"Grüße"}));
  // A 32-character key.
  panel.Settings.BodyCipherKey = "Test-key-0123456789-abcdefghijkl";
  panel.CipherButton();
  EXPECT_EQ(panel.CipherCaption, u"Decrypt");
  ASSERT_EQ(panel.Fields.Body.size(), 1u);
  const UString hex = panel.Fields.Body[0];
  // The two lines are encrypted together into a single line of 96 hex characters, which is 48
  // bytes.
  EXPECT_EQ(hex.size(), 96u);
  // A selection is decrypted and replaces the whole text.
  panel.Fields.Body = {u"note: " + hex};
  // "note: " is 6 characters long, so the selection covers exactly the hex text.
  panel.CipherButton(6, hex.size());
  EXPECT_EQ(panel.CipherCaption, u"Encrypt");
  EXPECT_EQ(panel.Fields.Body, (std::vector<UString>{u"line one", u"Grüße"}));
  // A failed decrypt keeps the caption and the body.
  panel.CipherCaption = u"Decrypt";
  panel.Fields.Body = {u"not cipher text"};
  EXPECT_THROW(panel.CipherButton(), plat::EBodyCipherError);
  EXPECT_EQ(panel.CipherCaption, u"Decrypt");
  EXPECT_EQ(panel.Fields.Body, std::vector<UString>{u"not cipher text"});
}

TEST(MailPanel, MailSettingsDefaults) {
  const fs::path dir = TempDir("settings");
  TAppSettings settings(dir / "Settings.ini");
  const TMailSettings s = ReadMailSettings(settings);
  EXPECT_EQ(s.BodyCipherKey, "");  // no built-in key
  EXPECT_TRUE(s.CAFile.empty());
  EXPECT_FALSE(s.AllowPlainText);
  settings.Save();
  // The saved settings file may be read and written only by its owner (0600).
  EXPECT_EQ(fs::status(dir / "Settings.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream in(dir / "Settings.ini");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // No cipher key is written out, not even an empty one.
  EXPECT_EQ(text.find("BodyCipherKey"), std::string::npos);
}

}  // namespace
}  // namespace app
