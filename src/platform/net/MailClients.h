#pragma once
// POP3 receiving and SMTP sending over libcurl.
//
// TLS is always verified: the peer's chain against the system store, or
// against the CA file the settings name, and the host name against the
// certificate. The ports of POP3S (995) and SMTPS (465) speak TLS from the
// first byte; on any other port the client requires STLS or STARTTLS before
// it logs in, and falls back to plain text only when the settings allow it.
// User names and passwords go to libcurl as options: never into an address,
// a message or a log.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/MailMessage.h"
#include "platform/rtl/Exception.h"

namespace plat {

DVX_DECLARE_EXCEPTION(EMailError, Exception);

inline constexpr uint16_t kPop3ImplicitTlsPort = 995;
inline constexpr uint16_t kSmtpImplicitTlsPort = 465;

struct TMailServerSettings {
  std::string Host;
  uint16_t Port = 0;
  std::string UserName;
  std::string Password;
  // A PEM file of the CAs to trust; empty for the system store.
  std::string CAFile;
  // Plain text is spoken when the server offers no STLS/STARTTLS.
  bool AllowPlainText = false;
  long ConnectTimeoutSeconds = 30;
  // A transfer fails when fewer than 1 byte a second flows for this long.
  long StallTimeoutSeconds = 60;
};

class TPop3Client {
 public:
  TPop3Client();
  ~TPop3Client();  // disconnects, which commits deletions
  TPop3Client(const TPop3Client&) = delete;
  TPop3Client& operator=(const TPop3Client&) = delete;

  TMailServerSettings Settings;
  // Messages larger than this fail instead of filling the memory.
  int64_t MaxMessageBytes = int64_t{256} << 20;

  bool Connected() const { return connected_; }
  // Connects and logs in; throws EMailError.
  void Connect();
  // Logs out (QUIT), so the server removes the messages marked for deletion.
  void Disconnect();
  void KeepAlive();
  int32_t CheckMessages();
  int64_t RetrieveMailBoxSize();
  // The headers alone (TOP n 0).
  void RetrieveHeader(int32_t number, TMailMessage& msg);
  void Retrieve(int32_t number, TMailMessage& msg);
  // Marks the message; it goes when the session ends with a logout.
  void Delete(int32_t number);

 private:
  std::string Perform(const std::string& path, const std::string& command, bool body);
  void ReadList();

  struct Handle;
  std::unique_ptr<Handle> handle_;
  bool connected_ = false;
  int32_t count_ = 0;
  int64_t size_ = 0;
};

enum class TSmtpAuthType { None, Default };

class TSmtpClient {
 public:
  TMailServerSettings Settings;
  TSmtpAuthType AuthType = TSmtpAuthType::Default;

  // Connects, sends the message to its recipients and Cc addresses, and
  // disconnects (also on failure). Throws EMailError.
  void Send(const TMailMessage& msg);
};

}  // namespace plat
