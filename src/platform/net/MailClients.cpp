/*
 * Drives libcurl for both mail directions. The POP3 client keeps one easy handle between calls, so
 * one connection and login serve a series of commands. Each public call runs one command through
 * Perform, which builds the URL from the settings, applies the shared TLS, credential and timeout
 * options, and collects the reply under a size cap. Any failure drops the handle and ends the
 * session. The SMTP client instead makes a handle per message, checks every envelope address
 * before connecting, and streams the message bytes through a read callback.
 */
#include "platform/net/MailClients.h"
#include "platform/net/NetSupport.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace plat {

namespace {

// A host name or address literal, nothing that could change the address.
std::string HostPart(const std::string& host) {
  if (host.empty()) throw EMailError("No mail server is set");
  // Every character must be a letter, digit, dot, hyphen, colon or underscore; a slash, "@" or
  // space is refused before it can reach the URL.
  const bool ok = std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_';
  });
  if (!ok) throw EMailError("The mail server name \"" + host + "\" is not valid");
  // A colon marks an IPv6 literal, which a URL needs in brackets: "::1" becomes "[::1]".
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string ServerURL(const TMailServerSettings& s, const char* plain, const char* secure, uint16_t implicitPort) {
  if (s.Port == 0) throw EMailError("No mail server port is set");
  return std::string(s.Port == implicitPort ? secure : plain) + "://" + HostPart(s.Host) + ":" +
         std::to_string(s.Port);
}

// The options both clients share: verified TLS, credentials, time limits.
void SetCommonOptions(CURL* curl, const TMailServerSettings& s, bool login, char* errorBuffer) {
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  // Keeps libcurl from using signals for its timeouts, which matters when other threads run.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!s.CAFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, s.CAFile.c_str());
  // CURLUSESSL_ALL fails the transfer unless the connection is TLS; CURLUSESSL_TRY upgrades when
  // it can and otherwise goes on in plain text.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, s.AllowPlainText ? CURLUSESSL_TRY : CURLUSESSL_ALL);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, s.ConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, s.StallTimeoutSeconds);
  // Without login no user name or password is set, so no authentication is attempted.
  if (login) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, s.UserName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, s.Password.c_str());
  }
}

// Prefers libcurl's detailed text from the error buffer and falls back to the generic text for the
// code when the buffer is null or empty, giving for example "POP3: " followed by that text.
[[noreturn]] void Fail(const char* what, CURLcode code, const char* errorBuffer) {
  std::string text = std::string(what) + ": " + (errorBuffer && *errorBuffer ? errorBuffer : curl_easy_strerror(code));
  throw EMailError(text);
}

struct Sink {
  std::string data;
  int64_t limit = 0;
  bool tooLarge = false;
};

// libcurl write callback. Returning fewer bytes than offered makes libcurl abort the transfer, so
// a reply past the limit stops instead of growing. With a limit of 10 and 8 bytes held, a 4-byte
// chunk is refused and tooLarge is set.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (static_cast<int64_t>(sink->data.size() + n) > sink->limit) {
    sink->tooLarge = true;
    return 0;
  }
  sink->data.append(data, n);
  return n;
}

// POP3 numbers messages from 1, so zero and negatives are refused before any command is sent.
void CheckNumber(int32_t number) {
  if (number < 1) throw EMailError("There is no message number " + std::to_string(number));
}

}  // namespace

// Owns the easy handle together with the error buffer libcurl writes into, so the buffer lives
// exactly as long as the handle that points at it.
struct TPop3Client::Handle {
  CURL* curl = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

TPop3Client::TPop3Client() = default;

TPop3Client::~TPop3Client() {
  // A destructor must not throw, so errors from the logout are swallowed.
  try {
    Disconnect();
  } catch (...) {
  }
}

void TPop3Client::Disconnect() {
  // Cleaning up the handle closes its connection with QUIT.
  handle_.reset();
  connected_ = false;
}

// The first call creates the handle, and later calls reuse it along with its connection. Path and
// command pick the POP3 command: an empty path and command list the messages, and a number as path
// retrieves that message. A custom request replaces the command and takes the path as its
// argument. body says whether a multi-line reply is expected and collected.
std::string TPop3Client::Perform(const std::string& path, const std::string& command, bool body) {
  if (!handle_) {
    InitializeCurl();
    handle_ = std::make_unique<Handle>();
    handle_->curl = curl_easy_init();
    if (!handle_->curl) throw EMailError("The mail client could not be started");
  }
  CURL* curl = handle_->curl;
  const std::string url = ServerURL(Settings, "pop3", "pop3s", kPop3ImplicitTlsPort) + "/" + path;
  // Options are applied on every call, so changed settings take effect on the next command.
  SetCommonOptions(curl, Settings, true, handle_->error);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
#endif
  // A null pointer clears a custom request left over from the previous command on this handle.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command.empty() ? nullptr : command.c_str());
  curl_easy_setopt(curl, CURLOPT_NOBODY, body ? 0L : 1L);
  // sink lives only for this call, and WRITEDATA is pointed at it afresh each time.
  Sink sink;
  sink.limit = MaxMessageBytes;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // Cleared first, so text left by an earlier failure is not reported for this one.
  handle_->error[0] = '\0';
  const CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) {
    // Copied because the buffer is destroyed with the handle on the next line.
    const std::string error = handle_->error;
    // A failed command ends the session (with a logout when the
    // connection still stands), as a disconnect does.
    handle_.reset();
    connected_ = false;
    // A refusal by the write callback surfaces as a generic write error, so the size limit is
    // reported in its own words.
    if (sink.tooLarge) throw EMailError("The message is larger than " + std::to_string(MaxMessageBytes) + " bytes");
    Fail("POP3", rc, error.c_str());
  }
  connected_ = true;
  return std::move(sink.data);
}

// Parses the LIST reply, one "number size" line per message. "1 120\r\n2 340\r\n" gives a count of
// 2 and a size of 460. Lines without a space are not counted, and a size that does not parse adds
// nothing while its message still counts.
void TPop3Client::ReadList() {
  const std::string list = Perform("", "", true);
  count_ = 0;
  size_ = 0;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find('\n', pos);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(pos, end - pos);
    pos = end + 1;
    const size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    ++count_;
    try {
      size_ += std::stoll(line.substr(sp + 1));
    } catch (const std::exception&) {
    }
  }
}

void TPop3Client::Connect() {
  // Drops any earlier session so the new one logs in afresh; the LIST then makes the connection.
  Disconnect();
  ReadList();
}

void TPop3Client::KeepAlive() { Perform("", "NOOP", false); }

int32_t TPop3Client::CheckMessages() {
  ReadList();
  return count_;
}

int64_t TPop3Client::RetrieveMailBoxSize() {
  ReadList();
  return size_;
}

void TPop3Client::RetrieveHeader(int32_t number, TMailMessage& msg) {
  CheckNumber(number);
  // TOP with zero body lines returns only the header block.
  msg.LoadFromBytes(Perform("", "TOP " + std::to_string(number) + " 0", true));
}

void TPop3Client::Retrieve(int32_t number, TMailMessage& msg) {
  CheckNumber(number);
  msg.LoadFromBytes(Perform(std::to_string(number), "", true));
}

void TPop3Client::Delete(int32_t number) {
  CheckNumber(number);
  Perform(std::to_string(number), "DELE", false);
}

namespace {

struct Upload {
  std::string data;
  size_t sent = 0;
};

// libcurl read callback. It copies as much of the remaining message as fits the buffer. Once sent
// reaches the end it returns 0, which tells libcurl the upload is complete.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<Upload*>(user);
  const size_t n = std::min(size * count, u->data.size() - u->sent);
  std::copy_n(u->data.data() + u->sent, n, buffer);
  u->sent += n;
  return n;
}

// "<address>" for the envelope; an address that could change the command is refused.
std::string Envelope(const UString& address) {
  // Empty addresses are refused, and so are any holding angle brackets, line ends, spaces, tabs,
  // commas, semicolons or other control characters. Each of these could end or split the MAIL FROM
  // or RCPT TO command. A valid address is returned trimmed and wrapped in angle brackets.
  const std::string a = ToUtf8(Trim(address));
  if (a.empty() || a.find_first_of("<>\r\n \t,;") != std::string::npos ||
      std::any_of(a.begin(), a.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    throw EMailError("The address \"" + a + "\" is not valid");
  return "<" + a + ">";
}

struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

// All envelope addresses are checked before libcurl starts, so a bad one fails without any
// connection. The handle is local, so each Send opens its own connection and closes it on return.
void TSmtpClient::Send(const TMailMessage& msg) {
  const std::string from = Envelope(msg.From.Address);
  std::unique_ptr<curl_slist, SlistFree> recipients;
  // Only the To and Cc lists become envelope recipients.
  for (const TMailAddressList* list : {&msg.Recipients, &msg.CCList})
    for (const TMailAddress& a : *list) {
      // curl_slist_append returns the list head, which after the first entry is the pointer
      // already held. Releasing before reset keeps reset from freeing the list it is handed back.
      // On failure nothing was released, so the old list is still owned and freed.
      curl_slist* next = curl_slist_append(recipients.get(), Envelope(a.Address).c_str());
      if (!next) throw EMailError("Out of memory");
      recipients.release();
      recipients.reset(next);
    }
  if (!recipients) throw EMailError("The message has no recipient");

  InitializeCurl();
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) throw EMailError("The mail client could not be started");
  char error[CURL_ERROR_SIZE] = {};
  // Credentials are set only for TSmtpAuthType::Default; with None the message goes out without a
  // login.
  SetCommonOptions(curl.get(), Settings, AuthType == TSmtpAuthType::Default, error);
  const std::string url = ServerURL(Settings, "smtp", "smtps", kSmtpImplicitTlsPort);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
#endif
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get());
  // upload must outlive curl_easy_perform, because the read callback reads from it.
  Upload upload{msg.SaveToBytes()};
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
  // Giving the size up front tells libcurl how many bytes the upload will hold.
  curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
  const CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK) Fail("SMTP", rc, error);
}

}  // namespace plat
