/*
 * Checks the MIME reader and writer of TMailMessage. LoadFromBytes is fed hand-built raw messages
 * covering encoded words, charsets, transfer encodings, nested multiparts, UU-encoded files and
 * address lists. SaveToBytes output is read both by Python's email package and back by
 * LoadFromBytes. The last tests bound large input: nesting depth, huge header lines, and a cap of
 * 10000 parts that refuses a message whole and stops a save from exceeding it.
 */
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/net/MailMessage.h"
#include "platform/net/MailServers.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

fs::path TempDir() { return nettest::TempDir("dvx-mime", "built"); }

// Lower-case hex, two digits per byte; buf holds the two digits and the terminating NUL.
std::string Sha256Hex(std::string_view data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
  std::string out;
  char buf[3];
  for (unsigned char c : md) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

TEST(MailMessage, HeadersAndEncodedWords) {
  TMailMessage m;
  // Q and B encoded words, a folded subject whose adjacent encoded words join without the fold's
  // blank, a quoted name holding a comma, and both comma and semicolon between recipients.
  m.LoadFromBytes(
      "From: =?UTF-8?Q?J=C3=BCrgen_M?= <jm@example.org>\r\n"
      "To: a@example.org, \"Smith, Bob\" <b@example.org>;c@example.org\r\n"
      "Cc: =?iso-8859-1?B?5g==?= <d@example.org>\r\n"
      "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n =?UTF-8?Q?_aus_Berlin?= and  more\r\n"
      "Date: Sat, 12 Dec 2026 10:11:12 +0000\r\n"
      "\r\n");
  EXPECT_EQ(m.From.Name, u"Jürgen M");
  EXPECT_EQ(m.From.Address, u"jm@example.org");
  EXPECT_EQ(m.From.Text(), u"Jürgen M <jm@example.org>");
  ASSERT_EQ(m.Recipients.size(), 3u);
  EXPECT_EQ(m.Recipients[1].Name, u"Smith, Bob");
  EXPECT_EQ(m.Recipients[2].Address, u"c@example.org");
  ASSERT_EQ(m.CCList.size(), 1u);
  EXPECT_EQ(m.CCList[0].Name, u"æ");
  // The double blank before more is kept; only the whitespace between encoded words is dropped.
  EXPECT_EQ(m.Subject, u"Grüße aus Berlin and  more");
  EXPECT_NE(m.Date, 0.0);
  EXPECT_TRUE(m.Body.empty());
}

TEST(MailMessage, CharsetsAndTransferEncodings) {
  // In the first case, = at a line end is a soft break, so the two body lines join into one. A
  // message with no Content-Type reads as plain text.
  struct Case {
    const char* headers;
    const char* body;
    UString line;
  } cases[] = {
      {"Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n",
       "caf=E9 =\r\nau lait", u"café au lait"},
      {"Content-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\n", "R3LDvMOfZQ==",
       u"Grüße"},
      {"Content-Type: text/plain; charset=windows-1252\r\n", "\x80 5", u"€ 5"},
      {"Content-Type: text/plain; charset=koi8-r\r\n", "\xf0\xd2\xc9\xd7\xc5\xd4", u"Привет"},
      {"", "plain", u"plain"},
  };
  for (const Case& c : cases) {
    TMailMessage m;
    m.LoadFromBytes(std::string("Subject: x\r\n") + c.headers + "\r\n" + c.body + "\r\n");
    ASSERT_FALSE(m.Body.empty()) << c.headers;
    EXPECT_EQ(m.Body[0], c.line) << c.headers;
  }
}

TEST(MailMessage, NestedMultipartTextPartsAndAttachments) {
  TMailMessage m;
  m.LoadFromBytes(
      "Subject: parts\r\nContent-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
      "preamble\r\n--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n"
      "--inner\r\nContent-Type: text/plain\r\n\r\nfirst text\r\n"
      "--inner\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nsecond text\r\nline 2\r\n--inner--\r\n"
      "--outer\r\nContent-Type: application/pdf; name=\"ignored.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename*0*=utf-8''%C3%A4;\r\n filename*1=\"rger.pdf\"\r\n\r\n"
      "JVBERi0x\r\nLjQK\r\n--outer--\r\nepilogue\r\n");
  // Preamble and epilogue are dropped, and the nested alternative is flattened into two text parts
  // beside the attachment.
  ASSERT_EQ(m.MessageParts.size(), 3u);
  EXPECT_EQ(m.MessageParts[0].Lines, std::vector<UString>{u"first text"});
  EXPECT_EQ(m.MessageParts[1].Lines, (std::vector<UString>{u"second text", u"line 2"}));
  EXPECT_EQ(m.MessageParts[2].Kind, TMessagePartKind::Attachment);
  // The RFC 2231 pieces filename*0* (percent-encoded UTF-8) and filename*1 join into the name, and
  // Content-Disposition wins over the name in Content-Type.
  EXPECT_EQ(m.MessageParts[2].FileName, u"ärger.pdf");
  EXPECT_EQ(m.MessageParts[2].Data, "%PDF-1.4\n");
}

TEST(MailMessage, UUEncodedFileInTheBody) {
  TMailMessage m;
  // LF-only line ends. A complete begin...end block becomes a part and leaves the body, while a
  // begin with no end stays as text.
  m.LoadFromBytes("Subject: uu\n\nhello\nbegin 644 cat.txt\n#8V%T\n`\nend\nbye\nbegin 644 open.txt\nno end\n");
  EXPECT_EQ(m.Body, (std::vector<UString>{u"hello", u"bye", u"begin 644 open.txt", u"no end"}));
  ASSERT_EQ(m.MessageParts.size(), 1u);
  EXPECT_EQ(m.MessageParts[0].FileName, u"cat.txt");
  EXPECT_EQ(m.MessageParts[0].Data, "cat");
}

TEST(MailMessage, AddressStrings) {
  // The empty entries from ,, and the trailing semicolon are skipped.
  const TMailAddressList l = ParseAddressList(u" a@x.org ; \"Q, R\" <q@x.org>,, <z@x.org>; ");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].Address, u"a@x.org");
  EXPECT_EQ(l[1].Name, u"Q, R");
  EXPECT_EQ(l[2].Address, u"z@x.org");
  // Names are written without their quotes, and angle brackets appear only after a name.
  EXPECT_EQ(AddressListText(l), u"a@x.org, Q, R <q@x.org>, z@x.org");
}

// What we write is read by Python's email package: addresses, the subject,
// the body and the attachments byte for byte; no line end in a header value
// starts a new header.
TEST(MailMessage, BuiltMessageReadByPythonEmail) {
  const fs::path dir = TempDir();
  std::string binary;
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  const fs::path attachment = dir / "Bericht Ä.bin";
  std::ofstream(attachment, std::ios::binary) << binary;

  TMailMessage m;
  m.From = {u"Jürgen", u"me@example.org"};
  m.ReplyTo = {{u"", u"me@example.org"}};
  m.Recipients = ParseAddressList(u"a@example.org; \"Doe, J\" <b@example.org>");
  m.CCList = ParseAddressList(u"c@example.org");
  // The CR LF must not start a Bcc header; Python sees one subject with the line end turned into
  // blanks.
  m.Subject = u"Grüße\r\nBcc: evil@example.org";
  // A leading dot, non-ASCII text and a line over 100 characters with a trailing blank must all
  // survive encoding.
  m.Body = {u"Hallo Welt,", u".a line with a dot", u"ünïcödé " + UString(100, u'x') + u" trailing "};
  m.AddAttachment(attachment);
  const fs::path file = dir / "built.eml";
  std::ofstream(file, std::ios::binary) << m.SaveToBytes();
  const std::string json = nettest::ReadWithPython(file);
  EXPECT_NE(json.find("\"to_addresses\": [\"a@example.org\", \"b@example.org\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"cc\": [\"c@example.org\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"reply_to\": \"me@example.org\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"from\": \"J\\u00fcrgen <me@example.org>\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"subject\": \"Gr\\u00fc\\u00dfe  Bcc: evil@example.org\""), std::string::npos) << json;
  EXPECT_NE(json.find("x trailing \""), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"Bericht \\u00c4.bin\", \"sha256\": \"" + Sha256Hex(binary) + "\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"defects\": 0"), std::string::npos) << json;

  // And read back by our own reader.
  TMailMessage back;
  back.LoadFromBytes(m.SaveToBytes());
  // Read back, the body comes first as a text part, then the attachment.
  ASSERT_EQ(back.MessageParts.size(), 2u);
  EXPECT_EQ(back.MessageParts[0].Lines, m.Body);
  EXPECT_EQ(back.MessageParts[1].Data, binary);
  EXPECT_EQ(back.MessageParts[1].FileName, u"Bericht Ä.bin");
  // Returns how many parts were removed; the body lives in Body, so no part remains.
  EXPECT_EQ(m.RemoveAttachment(attachment), 1u);
  EXPECT_TRUE(m.MessageParts.empty());
  fs::remove_all(dir);
}

// Hostile sizes stay bounded: deep nesting stops at a fixed depth, a huge
// header line is read once.
TEST(MailMessage, DeepNestingAndHugeHeaderLine) {
  std::string nested = "Subject: deep\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  for (int i = 0; i < 100000; ++i) nested += "--b\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  nested += "--b\r\nContent-Type: text/plain\r\n\r\ninnermost\r\n--b--\r\n";
  TMailMessage m;
  m.LoadFromBytes(nested);
  EXPECT_EQ(m.Subject, u"deep");
  EXPECT_LE(m.MessageParts.size(), 10000u);

  // A 10 MiB subject plus an unterminated encoded word made of 1 MiB of = signs; the subject keeps
  // all 10 MiB and the body is still found.
  std::string huge = "Subject: " + std::string(10 << 20, 'a') + "\r\nX: =?utf-8?q?" + std::string(1 << 20, '=') +
                     "\r\n\r\nbody\r\n";
  m.LoadFromBytes(huge);
  EXPECT_EQ(m.Subject.size(), size_t{10} << 20);
  EXPECT_EQ(m.Body, std::vector<UString>{u"body"});
}

// A message of more parts than the reader takes (10,000) is refused whole,
// never read short; what is read is written and read back with the same
// attachments, and what would be more parts is not written.
TEST(MailMessage, PartsPastTheCapAreRefused) {
  // texts text parts, then attachments parts of one byte each, named f0, f1 and so on.
  const auto multipart = [](size_t attachments, size_t texts) {
    std::string raw = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (size_t i = 0; i < texts; ++i) raw += "--b\r\nContent-Type: text/plain\r\n\r\nsome text\r\n";
    for (size_t i = 0; i < attachments; ++i)
      raw += "--b\r\nContent-Disposition: attachment; filename=\"f" + std::to_string(i) + "\"\r\n\r\nx\r\n";
    return raw + "--b--\r\n";
  };
  // Each begin/end pair is an empty UU file, and see below stays as body text.
  const auto uuFiles = [](size_t files) {
    std::string raw = "Subject: files\r\n\r\nsee below\r\n";
    for (size_t i = 0; i < files; ++i) raw += "begin 644 f" + std::to_string(i) + "\r\nend\r\n";
    return raw;
  };
  std::ifstream seed(fs::path(DVX_SOURCE_DIR) / "fuzz" / "seeds" / "mail_message" /
                         "mail_message-10k-attachments-resave-differs.eml",
                     std::ios::binary);
  const std::string found((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(found.empty());
  // The cap counts text and attachment parts together: 9999 attachments plus one text reads, 10000
  // plus one does not, and UU files count like MIME attachments.
  const struct {
    const char* name;
    std::string raw;
    bool reads;
    size_t attachments;
  } cases[] = {
      {"the fuzz finding: 10,000 attachments", found, true, 10000},
      {"9,999 attachments and a text", multipart(9999, 1), true, 9999},
      {"10,000 UU-encoded files", uuFiles(10000), true, 10000},
      {"10,001 attachments", multipart(10001, 0), false, 0},
      {"10,000 attachments and a text", multipart(10000, 1), false, 0},
      {"10,001 UU-encoded files", uuFiles(10001), false, 0},
  };
  for (const auto& c : cases) {
    TMailMessage m;
    m.Subject = u"left from before";
    if (!c.reads) {
      try {
        m.LoadFromBytes(c.raw);
        ADD_FAILURE() << c.name << " was read";
      } catch (const EMailMessageError& e) {
        EXPECT_EQ(e.Message(), u"The message has more than 10000 parts") << c.name;
      }
      // A refused message is left empty, Subject included.
      EXPECT_TRUE(m.MessageParts.empty() && m.Subject.empty()) << c.name;
      continue;
    }
    m.LoadFromBytes(c.raw);
    std::vector<std::pair<UString, std::string>> read;
    for (const TMessagePart& p : m.MessageParts)
      if (p.Kind == TMessagePartKind::Attachment) read.emplace_back(p.FileName, p.Data);
    EXPECT_EQ(read.size(), c.attachments) << c.name;
    // 10000 UU files plus the body text would make 10001 parts when saved, so SaveToBytes must
    // throw.
    if (!m.Body.empty() && read.size() == 10000) {
      // The body lines and 10,000 attachments are more parts than the reader takes.
      EXPECT_THROW(m.SaveToBytes(), EMailMessageError) << c.name;
      continue;
    }
    TMailMessage back;
    back.LoadFromBytes(m.SaveToBytes());
    std::vector<std::pair<UString, std::string>> again;
    for (const TMessagePart& p : back.MessageParts)
      if (p.Kind == TMessagePartKind::Attachment) again.emplace_back(p.FileName, p.Data);
    // Every attachment's name and bytes must survive the save and re-read, in order.
    EXPECT_TRUE(again == read) << c.name;
  }
}

}  // namespace
}  // namespace plat
