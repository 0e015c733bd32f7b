#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/net/MailClients.h"
#include "platform/net/MailServers.h"

namespace plat {
namespace {

namespace fs = std::filesystem;
using nettest::CertDir;
using nettest::ReadFile;
using nettest::ReadWithPython;
using nettest::TScriptServer;

fs::path MailTempDir(const std::string& name) { return nettest::TempDir("dvx-mail", name); }

// The attachment of the POP3 test mailbox (pop3_server.py).
std::string ServerAttachment() {
  // Compared byte for byte with the decoded attachment of message 23.
  std::string out;
  for (int i = 0; i < 5000; ++i) out += static_cast<char>((i * 7919) & 0xFF);
  return out;
}

// Port 0 unless given; the bound port is read back through server.Port(), where 0 means the server
// did not start and server.Reason() says why.
std::vector<std::string> Pop3Args(const std::string& tls, const fs::path& log, int port = 0) {
  return {"--tls", tls, "--port", std::to_string(port), "--cert", (CertDir() / "server.pem").string(), "--key",
          (CertDir() / "server.key").string(), "--log", log.string(), "--lifetime", "60"};
}

TMailServerSettings Account(int port, const std::string& caFile = "ca.pem") {
  TMailServerSettings s;
  s.Host = "127.0.0.1";
  s.Port = static_cast<uint16_t>(port);
  s.UserName = "me";
  s.Password = "secret";
  // An empty caFile leaves CAFile unset, so the system store is used, which does not hold the test
  // CA.
  if (!caFile.empty()) s.CAFile = (CertDir() / caFile).string();
  s.ConnectTimeoutSeconds = 10;
  s.StallTimeoutSeconds = 10;
  return s;
}

TEST(Pop3Client, StlsHeadersMessagesAndDeletion) {
  const fs::path dir = MailTempDir("pop3");
  const fs::path log = dir / "server.log";
  TScriptServer server("pop3_server.py", Pop3Args("stls", log));
  ASSERT_NE(server.Port(), 0) << server.Reason();

  TPop3Client pop;
  pop.Settings = Account(server.Port());
  pop.Connect();
  pop.KeepAlive();
  ASSERT_EQ(pop.CheckMessages(), 25);
  EXPECT_GT(pop.RetrieveMailBoxSize(), 25 * 100);

  TMailMessage msg;
  // RetrieveHeader fills only the headers: Body and MessageParts stay empty.
  pop.RetrieveHeader(15, msg);
  EXPECT_EQ(msg.Subject, u"Message 15");
  EXPECT_EQ(msg.From.Text(), u"Sender 15 <sender15@example.org>");
  EXPECT_TRUE(msg.Body.empty());
  EXPECT_TRUE(msg.MessageParts.empty());
  pop.RetrieveHeader(25, msg);
  EXPECT_EQ(msg.Subject, u"Grüße aus Berlin");

  pop.Retrieve(24, msg);
  ASSERT_EQ(msg.MessageParts.size(), 2u);
  EXPECT_EQ(msg.MessageParts[1].Lines, (std::vector<UString>{u"second text part", u".leading dot"}));

  pop.Retrieve(23, msg);
  ASSERT_EQ(msg.MessageParts.size(), 2u);
  EXPECT_EQ(msg.MessageParts[1].FileName, u"data.bin");
  EXPECT_EQ(msg.MessageParts[1].Data, ServerAttachment());

  // Messages are numbered from 1, so 0 is an error.
  EXPECT_THROW(pop.Retrieve(0, msg), EMailError);
  // The deletion takes effect at Disconnect: after reconnecting there are 24 messages, and the old
  // message 6 is now number 5.
  pop.Delete(5);
  pop.Disconnect();
  EXPECT_FALSE(pop.Connected());

  pop.Connect();
  EXPECT_EQ(pop.CheckMessages(), 24);
  pop.RetrieveHeader(5, msg);
  EXPECT_EQ(msg.Subject, u"Message 6");
  pop.Disconnect();

  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("DELETED 1"), std::string::npos) << text;
  // STLS and the server's TLS entry must come before USER, and the password never appears in the
  // log.
  const size_t stls = text.find("STLS\nTLS\n"), user = text.find("USER me");
  ASSERT_NE(stls, std::string::npos) << text;
  EXPECT_LT(stls, user) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

// A certificate from a CA the client was not given is refused before any
// USER; a server without STLS gets no password unless plain text is allowed.
TEST(Pop3Client, TlsIsVerifiedAndRequired) {
  const fs::path dir = MailTempDir("pop3-tls");
  // Each case runs its own server and log: a wrong CA, no CA file, the right CA, and a server
  // without STLS that is refused or, with plain text allowed, used.
  struct Case {
    const char* serverTls;
    const char* caFile;
    bool allowPlain;
    bool works;
  } cases[] = {
      {"stls", "other-ca.pem", false, false},
      {"stls", "", false, false},  // the system store does not hold the test CA
      {"stls", "ca.pem", false, true},
      {"none", "ca.pem", false, false},
      {"none", "ca.pem", true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path log = dir / ("server" + std::to_string(++n) + ".log");
    TScriptServer server("pop3_server.py", Pop3Args(c.serverTls, log));
    ASSERT_NE(server.Port(), 0) << server.Reason();
    TPop3Client pop;
    pop.Settings = Account(server.Port(), c.caFile);
    pop.Settings.AllowPlainText = c.allowPlain;
    if (c.works) {
      EXPECT_NO_THROW(pop.Connect()) << n;
      EXPECT_EQ(pop.CheckMessages(), 25) << n;
    } else {
      try {
        pop.Connect();
        ADD_FAILURE() << "case " << n << " connected";
      } catch (const EMailError& e) {
        // Not even the error text may carry the password.
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
      }
    }
    pop.Disconnect();
    const std::string text = ReadFile(log);
    // USER and PASS reach the server exactly in the cases that work, so a failed TLS check ends
    // the session before any credential.
    EXPECT_EQ(text.find("USER") != std::string::npos, c.works) << "case " << n << "\n" << text;
    EXPECT_EQ(text.find("PASS") != std::string::npos, c.works) << "case " << n << "\n" << text;
  }
}

TEST(Pop3Client, ImplicitTlsOnPort995) {
  const fs::path dir = MailTempDir("pop3s");
  const fs::path log = dir / "server.log";
  TScriptServer server("pop3_server.py", Pop3Args("implicit", log, kPop3ImplicitTlsPort));
  // 995 is below 1024, a privileged port on most systems; when it cannot be bound the test is
  // skipped.
  if (server.Port() == 0) GTEST_SKIP() << "port 995 cannot be bound here: " << server.Reason();
  TPop3Client pop;
  pop.Settings = Account(server.Port());
  pop.Connect();
  EXPECT_EQ(pop.CheckMessages(), 25);
  pop.Disconnect();
  const std::string text = ReadFile(log);
  EXPECT_EQ(text.find("STLS"), std::string::npos) << text;
  EXPECT_NE(text.find("USER me"), std::string::npos) << text;
}

// Like Pop3Args, plus an out folder where the server stores each received message, read below as
// out/1.eml.
std::vector<std::string> SmtpArgs(const std::string& tls, const fs::path& dir, int port = 0) {
  return {"--tls",  tls, "--port", std::to_string(port), "--cert", (CertDir() / "server.pem").string(), "--key",
          (CertDir() / "server.key").string(), "--log", (dir / "server.log").string(), "--out",
          (dir / "out").string(), "--lifetime", "60"};
}

// Writes a 4000-byte attachment into dir and returns its bytes through attachmentBytes for the
// digest check.
TMailMessage SampleMessage(const fs::path& dir, std::string& attachmentBytes) {
  attachmentBytes.clear();
  for (int i = 0; i < 4000; ++i) attachmentBytes += static_cast<char>((i * 31 + 7) & 0xFF);
  std::ofstream(dir / "report.bin", std::ios::binary) << attachmentBytes;
  TMailMessage m;
  m.From = {u"", u"me@example.org"};
  m.ReplyTo = {{u"", u"me@example.org"}};
  m.Recipients = ParseAddressList(u"a@example.org; b@example.org");
  m.CCList = ParseAddressList(u"c@example.org");
  m.Subject = u"Grüße";
  m.Body = {u"Hello,", u"the report is attached."};
  m.AddAttachment(dir / "report.bin");
  return m;
}

// Python's email reads what the SMTP server received: addresses, subject,
// body and the attachment byte for byte.
TEST(SmtpClient, SendsThroughRequiredStartTlsWithLogin) {
  const fs::path dir = MailTempDir("smtp");
  // --auth-required makes delivery depend on the client logging in.
  TScriptServer server("smtp_server.py", [&] {
    auto a = SmtpArgs("starttls", dir);
    a.push_back("--auth-required");
    return a;
  }());
  ASSERT_NE(server.Port(), 0) << server.Reason();
  std::string bytes;
  const TMailMessage m = SampleMessage(dir, bytes);
  TSmtpClient smtp;
  smtp.Settings = Account(server.Port());
  smtp.Send(m);

  const std::string json = ReadWithPython(dir / "out" / "1.eml");
  EXPECT_NE(json.find("\"from\": \"me@example.org\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"reply_to\": \"me@example.org\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"to_addresses\": [\"a@example.org\", \"b@example.org\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"cc\": [\"c@example.org\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"subject\": \"Gr\\u00fc\\u00dfe\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"body\": \"Hello,\\nthe report is attached.\""), std::string::npos) << json;
  // The digest of the attachment as Python computes it from our bytes.
  std::ofstream(dir / "expected.bin", std::ios::binary) << bytes;
  // sha256sum prints the 64 hex digits first, then the file name.
  const std::string digest = nettest::RunCommand("sha256sum '" + (dir / "expected.bin").string() + "'").substr(0, 64);
  EXPECT_NE(json.find("\"name\": \"report.bin\", \"sha256\": \"" + std::string(digest) + "\""), std::string::npos)
      << json;

  const std::string log = ReadFile(dir / "server.log");
  // STARTTLS, then a successful AUTH-RESULT, then MAIL FROM: login and envelope go only over TLS.
  const size_t tls = log.find("STARTTLS"), auth = log.find("AUTH-RESULT"), mail = log.find("MAIL FROM");
  ASSERT_NE(tls, std::string::npos) << log;
  ASSERT_NE(auth, std::string::npos) << log;
  EXPECT_NE(log.find("ok", auth), std::string::npos) << log;
  EXPECT_LT(tls, auth);
  EXPECT_LT(auth, mail);
  // CC addresses get RCPT TO as envelope recipients too.
  EXPECT_EQ(log.find("RCPT TO:<c@example.org>") != std::string::npos, true) << log;
}

TEST(SmtpClient, NoAuthenticationSendsNoAuth) {
  const fs::path dir = MailTempDir("smtp-none");
  TScriptServer server("smtp_server.py", SmtpArgs("starttls", dir));
  ASSERT_NE(server.Port(), 0) << server.Reason();
  std::string bytes;
  TSmtpClient smtp;
  smtp.Settings = Account(server.Port());
  // With AuthType None no AUTH is sent, yet the message is still delivered as DATA 1.
  smtp.AuthType = TSmtpAuthType::None;
  smtp.Send(SampleMessage(dir, bytes));
  const std::string log = ReadFile(dir / "server.log");
  EXPECT_EQ(log.find("AUTH"), std::string::npos) << log;
  EXPECT_NE(log.find("DATA 1"), std::string::npos) << log;
}

TEST(SmtpClient, RefusesUnverifiedOrPlainServers) {
  std::string bytes;
  {
    const fs::path dir = MailTempDir("smtp-ca");
    TScriptServer server("smtp_server.py", SmtpArgs("starttls", dir));
    ASSERT_NE(server.Port(), 0) << server.Reason();
    TSmtpClient smtp;
    smtp.Settings = Account(server.Port(), "other-ca.pem");
    EXPECT_THROW(smtp.Send(SampleMessage(dir, bytes)), EMailError);
    // A server signed by a CA the client was not given never sees AUTH.
    EXPECT_EQ(ReadFile(dir / "server.log").find("AUTH"), std::string::npos);
  }
  {
    const fs::path dir = MailTempDir("smtp-plain");
    TScriptServer server("smtp_server.py", SmtpArgs("none", dir));
    ASSERT_NE(server.Port(), 0) << server.Reason();
    TSmtpClient smtp;
    smtp.Settings = Account(server.Port());
    // Without AllowPlainText, a server lacking STARTTLS gets neither AUTH nor the message.
    EXPECT_THROW(smtp.Send(SampleMessage(dir, bytes)), EMailError);
    EXPECT_EQ(ReadFile(dir / "server.log").find("AUTH"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "server.log").find("DATA"), std::string::npos);
  }
  // An address that would change the envelope commands is refused.
  TSmtpClient smtp;
  smtp.Settings = Account(25);
  TMailMessage m;
  // The sender holds CR LF and a second RCPT TO; Send must throw.
  m.From = {u"", u"me@example.org>\r\nRCPT TO:<x@example.org"};
  m.Recipients = ParseAddressList(u"a@example.org");
  EXPECT_THROW(smtp.Send(m), EMailError);
}

TEST(SmtpClient, ImplicitTlsOnPort465) {
  const fs::path dir = MailTempDir("smtps");
  TScriptServer server("smtp_server.py", SmtpArgs("implicit", dir, kSmtpImplicitTlsPort));
  if (server.Port() == 0) GTEST_SKIP() << "port 465 cannot be bound here: " << server.Reason();
  std::string bytes;
  TSmtpClient smtp;
  smtp.Settings = Account(server.Port());
  smtp.Send(SampleMessage(dir, bytes));
  const std::string log = ReadFile(dir / "server.log");
  // Port 465 means TLS from the start, so there is no STARTTLS, but AUTH and DATA proceed as
  // usual.
  EXPECT_EQ(log.find("STARTTLS"), std::string::npos) << log;
  EXPECT_NE(log.find("AUTH-RESULT"), std::string::npos) << log;
  EXPECT_NE(log.find("DATA 1"), std::string::npos) << log;
}

}  // namespace
}  // namespace plat
