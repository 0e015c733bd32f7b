#pragma once
// The mail panel's workings, apart from its widgets: the current account,
// receiving and listing with POP3, showing a message in the compose fields,
// saving attachments, composing, replying, forwarding and sending with SMTP,
// and the body cipher button. The widgets show `Fields`, `Rows` and the
// captions, and call these methods from their handlers.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/MailClients.h"
#include "platform/net/MailMessage.h"
#include "platform/net/PhotoServices.h"

namespace app {

class TAppSettings;

// The current mail account (the main window's POP_... and SMTP_... values).
struct TMailAccount {
  plat::TMailServerSettings Pop;
  plat::TMailServerSettings Smtp;
  int32_t SmtpAuthType = 1;  // SMTP_AUTHTYPE: 0 none, 1 user name and password
  plat::UString FromEmail;   // FROM_EMAIL
};

// Settings.ini [Mail]: the CA file of the mail servers (empty: the system
// store), whether plain text is allowed where a server offers no TLS; and the
// body cipher key, a secret (TAppSettings::Secret) with no default: until the
// user sets one, Encrypt and Decrypt say so and do nothing.
inline constexpr char16_t kMailSettingsSection[] = u"Mail";
inline constexpr char16_t kBodyCipherKeyName[] = u"BodyCipherKey";
inline constexpr char16_t kNoBodyCipherKeyText[] =
    u"No message encryption key is set: set one (32 characters) in Options, EMail, to encrypt or decrypt messages.";
struct TMailSettings {
  std::string CAFile;
  bool AllowPlainText = false;
  std::string BodyCipherKey;
};
TMailSettings ReadMailSettings(TAppSettings& settings);

// The panel's text fields (Edit15, Edit18, Edit16, Edit17, Memo4, ListBox6,
// Label25, Label24).
struct TMailFields {
  plat::UString From, To, Cc, Subject;
  std::vector<plat::UString> Body;
  std::vector<plat::UString> Attachments;
  plat::UString ModeText = u" - Receive Mode - ";
  plat::UString DateText;
};

struct TMailRow {
  plat::UString Date, From, Subject;
};

// The folder attachments are saved to, in the data folder.
inline constexpr char kAttachmentFolder[] = "EmailAttm";

class TMailPanel {
 public:
  TMailPanel();
  ~TMailPanel();

  TMailAccount Account;
  TMailSettings Settings;
  int32_t NUMEMAIL_READ = 10;
  int32_t FMsgCount = 0;
  int64_t FMailBoxSize = 0;
  plat::UString EMAIL_MODE = u"R";
  plat::UString REPLYFORWRD_FLG;
  plat::UString SendCaption = u"New";
  plat::UString CipherCaption = u"Encrypt";
  bool AttachEnabled = false;   // AttachBtn and DellAttBtn
  bool SaveAttEnabled = false;  // SaveAttBtn
  TMailFields Fields;
  std::vector<TMailRow> Rows;
  plat::TMailMessage Msg;

  // Web mail: on while USEGMAIL_FLG; the service, its mail list (the rows
  // after the header row) and its file list (every file ever attached).
  bool USEGMAIL_FLG = false;
  plat::IWebMailService* WebMail = nullptr;
  std::vector<plat::TWebMail> WebMails;
  std::vector<plat::UString> WebFiles;
  // Shows a status text in a colour (ARGB).
  std::function<void(const plat::UString&, uint32_t)> OnStatus;

  // Called once per listed header so the window can repaint.
  std::function<void()> ProcessEvents;
  // Sends a message; by default through TSmtpClient (tests may replace it).
  std::function<void(const plat::TSmtpClient&, const plat::TMailMessage&)> SendHook;
  // Asked before an attachment overwrites a file; false keeps the file.
  std::function<bool(const std::filesystem::path&)> ConfirmOverwrite;

  // True while headers are being listed: "Receive" is disabled then.
  bool Listing() const { return listing_; }
  // EMRecvBtnClick (POP3): connects, counts and lists. Does nothing while a
  // listing runs. Throws on connection, TLS or login failure.
  void Receive();
  // The message number a grid row shows.
  int32_t MessageNumber(int32_t row) const;
  // StringGrid4Click: retrieves the row's message into the fields; false
  // (and the session dropped) when it fails.
  bool ShowMessage(int32_t row);
  // DellMsgBtnClick: marks the row's message; it goes at the next logout.
  void DeleteMessage(int32_t row);
  // SaveAttBtnClick: saves the attachment the list shows at `index` into the
  // attachment folder (made 0700) under its base name; "" or ".." is refused
  // (EMailMessageError). Returns the path, or empty when the user kept an
  // existing file.
  std::filesystem::path SaveAttachment(size_t index, const std::filesystem::path& dataDir);
  // ListBox6DblClick: the file of the list's entry `index` to open as a
  // picture: a file the user attached where it lies, a received one saved
  // into the attachment folder first (or the one kept there). Empty for no entry.
  std::filesystem::path AttachmentFile(size_t index, const std::filesystem::path& dataDir);

  // EMSendBtnClick: "New", then "Send", then back to receiving.
  void SendButton();
  // Reply to the viewed message (web mail: the mail of grid row `row`).
  void Reply(int32_t row = 0);
  void Forward();
  // AttachBtnClick with the chosen file; DellAttBtnClick with the selected entry.
  void AddAttachment(const std::filesystem::path& file);
  void RemoveAttachment(size_t index);
  // EMEMCBtnClick: encrypts the body, or decrypts the selection (or all of
  // it). The caption switches only when the operation succeeds; a failure
  // throws and leaves body and caption as they were.
  void CipherButton(size_t selectionStart = 0, size_t selectionLength = 0);
  // ListWebMails: the inbox's newest N mails below a header row.
  void ListWebMails();
  // ShowWebMail: the row's mail into the fields (rows from 1).
  void ShowWebMail(int32_t row);
  // SendWebMail: To and Cc split at ";" (a final ";" added to the fields);
  // the attached files go with it.
  void SendWebMail();

  // The body as the memo's text (lines joined by CR LF).
  plat::UString BodyText() const;

 private:
  void ListPopHeaders(int32_t count);
  void SendSmtpMail();
  // Reply and forward from receive mode: composing with the flag; false in other modes.
  bool StartAnswer(const char16_t* flag, const char16_t* modeText);
  const plat::TWebMail* WebMailAt(int32_t row) const;
  int32_t FirstListed() const;
  const plat::TMessagePart& AttachmentPart(size_t index) const;
  std::filesystem::path AttachmentTarget(size_t index, const std::filesystem::path& dataDir) const;

  std::unique_ptr<plat::TPop3Client> pop_;
  bool listing_ = false;
  std::vector<plat::UString> addedFiles_;  // entries the user attached
};

}  // namespace app
