/*
 * Keeps the mail tab's state as plain fields and runs its actions: reading the mail settings,
 * receiving over POP3 or from a signed-in web mail session, filling Fields and Rows from the
 * chosen message, saving attachments, and sending over SMTP or the web service. USEGMAIL_FLG moves
 * receiving, showing, deleting, replying, forwarding and sending to the web path. EMAIL_MODE steps
 * between "R", "N" and "S" through SendButton, Reply and Forward, and REPLYFORWRD_FLG tells
 * SendButton which kind of message was composed. Msg is shared by showing, attachment handling,
 * answering and SMTP sending.
 */
#include "app/MailPanel.h"

#include <sys/stat.h>

#include <algorithm>
#include <algorithm>
#include <fstream>

#include "app/AppPaths.h"
#include "app/AppSettings.h"
#include "platform/crypto/BodyCipher.h"
#include "platform/rtl/DateTime.h"

namespace app {

namespace fs = std::filesystem;
using plat::UString;

// A key that IsRetiredBodyCipherKey reports is also stored back as empty, so later reads of the
// settings no longer find it.
TMailSettings ReadMailSettings(TAppSettings& settings) {
  TMailSettings s;
  s.CAFile = plat::ToUtf8(settings.Value(u"Mail", u"CAFile", u""));
  // Only the exact value "1" allows plain text; a missing entry reads as "0".
  s.AllowPlainText = settings.Value(u"Mail", u"AllowPlainText", u"0") == u"1";
  std::string key = plat::ToUtf8(settings.Secret(kMailSettingsSection, kBodyCipherKeyName, u""));
  if (plat::IsRetiredBodyCipherKey(key)) {
    // The key earlier builds wrote in by default was published: it protects
    // nothing and is dropped, so the user sets a key of their own.
    settings.SetSecret(kMailSettingsSection, kBodyCipherKeyName, u"");
    key.clear();
  }
  s.BodyCipherKey = key;
  return s;
}

TMailPanel::TMailPanel() : pop_(std::make_unique<plat::TPop3Client>()) {
  // SendSmtpMail sends through this hook, and the default sends from a copy of the client it
  // receives as const.
  SendHook = [](const plat::TSmtpClient& client, const plat::TMailMessage& msg) {
    plat::TSmtpClient copy = client;
    copy.Send(msg);
  };
}

TMailPanel::~TMailPanel() = default;

namespace {

// CR LF goes between lines and not after the last one: {"a","b"} gives "a\r\nb".
UString JoinLines(const std::vector<UString>& lines) {
  UString out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += u"\r\n";
    out += lines[i];
  }
  return out;
}

// Splits at each LF and drops one CR before it. Empty text gives no lines, and a text ending in a
// line break gets a final empty line: "a\r\nb\n" gives {"a","b",""}.
std::vector<UString> SplitText(const UString& text) {
  std::vector<UString> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    size_t lf = text.find(u'\n', start);
    UString line = text.substr(start, lf == UString::npos ? UString::npos : lf - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    if (lf == UString::npos) break;
    start = lf + 1;
  }
  return lines;
}

plat::TMailServerSettings WithSettings(plat::TMailServerSettings s, const TMailSettings& settings) {
  s.CAFile = settings.CAFile;
  s.AllowPlainText = settings.AllowPlainText;
  return s;
}

}  // namespace

UString TMailPanel::BodyText() const { return JoinLines(Fields.Body); }

int32_t TMailPanel::FirstListed() const {
  // The newest N + 1 messages, or all of them when there are no more.
  return FMsgCount > NUMEMAIL_READ ? FMsgCount - NUMEMAIL_READ : 1;
}

// MessageNumber(0) is FirstListed, which matches Rows[0] because the POP list has no header row.
int32_t TMailPanel::MessageNumber(int32_t row) const { return FirstListed() + row; }

void TMailPanel::Receive() {
  // ProcessEvents runs while ListPopHeaders works, so a Receive started during the listing is
  // ignored instead of restarting it.
  if (listing_) return;
  REPLYFORWRD_FLG.clear();
  if (USEGMAIL_FLG) {
    ListWebMails();
    EMAIL_MODE = u"R";
    return;
  }
  AttachEnabled = false;
  SaveAttEnabled = false;
  FMsgCount = 0;
  // Logging out of the last session removes the messages marked for deletion.
  pop_->Disconnect();
  // The connection is rebuilt on each Receive, so changed account or mail settings apply from the
  // next one.
  pop_->Settings = WithSettings(Account.Pop, Settings);
  pop_->Connect();
  pop_->KeepAlive();
  FMsgCount = pop_->CheckMessages();
  // The size is in whole KiB, rounded down: 2047 bytes show as 1.
  FMailBoxSize = pop_->RetrieveMailBoxSize() / 1024;
  Rows.clear();
  if (FMsgCount > 0) ListPopHeaders(FMsgCount);
}

void TMailPanel::ListPopHeaders(int32_t count) {
  // Clears listing_ however the loop ends, including when a header fetch throws.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{listing_};
  listing_ = true;
  for (int32_t m = FirstListed(); m <= count; ++m) {
    if (ProcessEvents) ProcessEvents();
    Msg.Clear();
    pop_->RetrieveHeader(m, Msg);
    // A message with no date (0) gets an empty date column.
    Rows.push_back({Msg.Date != 0 ? plat::FormatDateTime(u"dd mmm yyyy hh:mm:ss", Msg.Date) : UString(),
                    Msg.From.Text(), Msg.Subject});
  }
}

bool TMailPanel::ShowMessage(int32_t row) {
  if (USEGMAIL_FLG) {
    ShowWebMail(row);
    return true;
  }
  Msg.Clear();
  SaveAttEnabled = false;
  // A failed retrieval ends the POP session and returns false before Fields is touched.
  try {
    pop_->Retrieve(MessageNumber(row), Msg);
  } catch (const plat::Exception&) {
    pop_->Disconnect();
    return false;
  }
  Fields.Body = Msg.Body;
  Fields.Cc = plat::AddressListText(Msg.CCList);
  Fields.Attachments.clear();
  // Files added while composing belonged to the earlier message and are forgotten here.
  addedFiles_.clear();
  bool text = false;
  for (const plat::TMessagePart& part : Msg.MessageParts) {
    if (part.Kind == plat::TMessagePartKind::Text) {
      // The last text part wins.
      Fields.Body = part.Lines;
      text = true;
    } else {
      Fields.Attachments.push_back(part.FileName);
      SaveAttEnabled = true;
    }
  }
  if (!text && Fields.Body.empty()) Fields.Body = Msg.Body;
  Fields.From = Msg.From.Text();
  Fields.To = plat::AddressListText(Msg.Recipients);
  Fields.Subject = Msg.Subject;
  Fields.DateText = Msg.Date != 0 ? plat::FormatDateTime(u"dd mmm yyyy hh:mm:ss", Msg.Date) : UString();
  return true;
}

fs::path TMailPanel::AttachmentFile(size_t index, const fs::path& dataDir) {
  if (index >= Fields.Attachments.size()) return {};
  // A file the user attached is opened where it lies.
  if (std::find(addedFiles_.begin(), addedFiles_.end(), Fields.Attachments[index]) != addedFiles_.end())
    return fs::path(plat::ToUtf8(Fields.Attachments[index]));
  // Other attachments are first written to the data folder; bad names and write errors throw from
  // SaveAttachment.
  const fs::path saved = SaveAttachment(index, dataDir);
  // Kept when the user chose not to replace it: the file already there opens.
  return saved.empty() ? AttachmentTarget(index, dataDir) : saved;
}

void TMailPanel::DeleteMessage(int32_t row) {
  if (!USEGMAIL_FLG) {
    pop_->Delete(MessageNumber(row));
    return;
  }
  // Only the local list loses it: the service is not asked to delete.
  if (row < 1 || static_cast<size_t>(row) > WebMails.size()) return;
  // Web rows count from 1 because Rows[0] is the header row that ListWebMails adds.
  WebMails.erase(WebMails.begin() + (row - 1));
  Rows.resize(1);
  ListWebMails();
}

namespace {

UString JoinAddresses(const std::vector<std::string>& list) {
  UString out;
  // Addresses are joined with ";" and no trailing separator.
  for (size_t i = 0; i < list.size(); ++i) out += (i ? u";" : u"") + plat::FromUtf8(list[i]);
  return out;
}

// The runs of `field` before each ";", after adding a final ";" to it.
std::vector<std::string> SplitAddresses(UString& field) {
  // The caller's field keeps the added ";". For example, "a;b" becomes "a;b;" and yields
  // {"a","b"}, an empty field yields nothing, and "a;;b" yields an empty middle entry.
  if (!field.empty() && field.back() != u';') field += u';';
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t semi = field.find(u';'); semi != UString::npos; semi = field.find(u';', start)) {
    out.push_back(plat::ToUtf8(field.substr(start, semi - start)));
    start = semi + 1;
  }
  return out;
}

}  // namespace

const plat::TWebMail* TMailPanel::WebMailAt(int32_t row) const {
  // Row n maps to WebMails[n-1], and rows outside 1..size give null.
  return row >= 1 && static_cast<size_t>(row) <= WebMails.size() ? &WebMails[static_cast<size_t>(row - 1)] : nullptr;
}

void TMailPanel::ListWebMails() {
  // Throws before WebMails or Rows change when no web mail session exists.
  if (!WebMail) throw plat::EMailMessageError("Web mail is not signed in");
  WebMails = WebMail->GetMails("INBOX", NUMEMAIL_READ);
  Rows.clear();
  Rows.push_back({u"Date", u"From", u"Subject"});
  for (const plat::TWebMail& m : WebMails)
    Rows.push_back({plat::FromUtf8(m.Date), plat::FromUtf8(m.From), plat::FromUtf8(m.Subject)});
}

void TMailPanel::ShowWebMail(int32_t row) {
  const plat::TWebMail* m = Rows.size() > 1 ? WebMailAt(row) : nullptr;
  if (!m || !WebMail) return;
  Fields.From = plat::FromUtf8(m->From);
  WebMail->GetUserInfo();
  Fields.To = JoinAddresses(m->To);
  Fields.Cc = JoinAddresses(m->Cc);
  Fields.Subject = plat::FromUtf8(m->Subject);
  Fields.Body = SplitText(plat::FromUtf8(m->Body));
  if (!WebFiles.empty()) Fields.Attachments = WebFiles;
  else if (!m->FileName.empty()) Fields.Attachments = {plat::FromUtf8(m->FileName)};
  else Fields.Attachments.clear();
}

void TMailPanel::SendWebMail() {
  // With neither To nor Cc filled, it returns without sending and without reporting a status.
  if (Fields.To.empty() && Fields.Cc.empty()) return;
  if (!WebMail) throw plat::EMailMessageError("Web mail is not signed in");
  plat::TWebMail mail;
  mail.Subject = plat::ToUtf8(Fields.Subject);
  for (const UString& line : Fields.Body) mail.Body += plat::ToUtf8(line) + "\r\n";
  mail.To = SplitAddresses(Fields.To);
  mail.Cc = SplitAddresses(Fields.Cc);
  // The files of this message go with it; the file list keeps them all.
  std::vector<fs::path> files;
  for (const UString& entry : Fields.Attachments) {
    WebFiles.push_back(entry);
    files.emplace_back(plat::ToUtf8(entry));
  }
  // FileName is set only when exactly one file is attached.
  if (Fields.Attachments.size() == 1) mail.FileName = plat::ToUtf8(Fields.Attachments.front());
  const bool sent = WebMail->SendMessage(mail, files);
  if (OnStatus) OnStatus(sent ? u"Email was sent" : u"Error sending email", sent ? 0xFF008000u : 0xFFFF0000u);
}

const plat::TMessagePart& TMailPanel::AttachmentPart(size_t index) const {
  // Only Attachment parts are counted, so index 0 is the first attachment even when text parts
  // come before it.
  size_t k = 0;
  for (const plat::TMessagePart& p : Msg.MessageParts)
    if (p.Kind == plat::TMessagePartKind::Attachment && k++ == index) return p;
  throw plat::EMailMessageError("No attachment is selected");
}

fs::path TMailPanel::AttachmentTarget(size_t index, const fs::path& dataDir) const {
  const plat::TMessagePart& part = AttachmentPart(index);
  // The name comes from the sender: keep its last component only.
  std::string name = plat::ToUtf8(part.FileName);
  // For example, "../docs/a.pdf" and "C:\x\a.pdf" both save as "a.pdf", while a name ending in a
  // slash leaves nothing and is refused.
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
    throw plat::EMailMessageError("The attachment name \"" + plat::ToUtf8(part.FileName) + "\" cannot be saved");
  return dataDir / kAttachmentFolder / name;
}

fs::path TMailPanel::SaveAttachment(size_t index, const fs::path& dataDir) {
  const plat::TMessagePart* part = &AttachmentPart(index);
  const fs::path target = AttachmentTarget(index, dataDir);
  const fs::path folder = target.parent_path();
  const std::string name = target.filename().string();
  CreatePrivateFolder(folder);
  // An existing file is replaced only when ConfirmOverwrite is set and agrees; otherwise nothing
  // is written and an empty path is returned.
  if (fs::exists(target) && !(ConfirmOverwrite && ConfirmOverwrite(target))) return {};
  // Writing to a ".part" file and then renaming it means the target name never holds a
  // half-written file.
  const fs::path temp = folder / (name + ".part");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(part->Data.data(), static_cast<std::streamsize>(part->Data.size()));
    if (!out) {
      fs::remove(temp);
      throw plat::EMailMessageError("Cannot write \"" + target.string() + "\"");
    }
  }
  ::chmod(temp.c_str(), 0600);
  fs::rename(temp, target);
  return target;
}

void TMailPanel::SendButton() {
  // Composing a new message from receive mode empties every field and the message, and sets From
  // to the account address.
  if (EMAIL_MODE == u"R") {
    REPLYFORWRD_FLG.clear();
    SendCaption = u"Send";
    AttachEnabled = true;
    EMAIL_MODE = u"N";
    Fields.ModeText = u" - Compose New - ";
    Fields.From = Account.FromEmail;
    Fields.Cc.clear();
    Fields.Subject.clear();
    Fields.To.clear();
    Fields.Body.clear();
    // A new message starts empty: nothing of the last one goes out with it.
    Msg.Clear();
    Fields.Attachments.clear();
    addedFiles_.clear();
  } else if (EMAIL_MODE == u"N") {
    SendCaption = u"Send";
    // If sending throws, EMAIL_MODE stays "N" and the same message can be sent again.
    if (USEGMAIL_FLG) SendWebMail();
    else SendSmtpMail();
    EMAIL_MODE = u"S";
    // After a reply or forward the tab goes straight back to receive mode; a new message waits in
    // "S" for the next press.
    if (REPLYFORWRD_FLG.empty()) {
      Fields.ModeText = u" - New Message Sent - ";
    } else if (REPLYFORWRD_FLG == u"R") {
      Fields.ModeText = u" - Reply Message Sent - ";
      EMAIL_MODE = u"R";
    } else if (REPLYFORWRD_FLG == u"F") {
      Fields.ModeText = u" - Forward Message Sent - ";
      EMAIL_MODE = u"R";
    }
  } else if (EMAIL_MODE == u"S") {
    REPLYFORWRD_FLG.clear();
    EMAIL_MODE = u"R";
    SendCaption = u"New";
    Fields.ModeText = u" - Receive Mode - ";
    // Returning to receive mode from "S" shows today's date.
    Fields.DateText = plat::FormatDateTime(u"ddddd", plat::Date());
  }
}

void TMailPanel::Reply(int32_t row) {
  if (USEGMAIL_FLG) {
    if (const plat::TWebMail* m = WebMailAt(row)) {
      Fields.From = JoinAddresses(m->To);
      Fields.To = plat::FromUtf8(m->From);
    }
  } else {
    // The reply is sent from the addresses the message went to, back to its sender.
    Fields.From = plat::AddressListText(Msg.Recipients);
    Fields.To = Msg.From.Text();
  }
  if (!StartAnswer(u"R", u" - Compose Reply - ")) return;
  // This runs only from receive mode, because StartAnswer refuses in any other mode.
  Msg.ClearBody();
  Fields.Attachments.clear();
}

void TMailPanel::Forward() {
  if (USEGMAIL_FLG) {
    // Forwarding through the web service refreshes the mail list and leaves the recipient to the
    // user.
    if (WebMail) WebMails = WebMail->GetMails("INBOX", NUMEMAIL_READ);
    Fields.To.clear();
  } else {
    Fields.To = Msg.From.Text();
    // The viewed attachments stay and are sent again; its text parts do not.
    Msg.Body.clear();
    std::erase_if(Msg.MessageParts,
                  [](const plat::TMessagePart& p) { return p.Kind == plat::TMessagePartKind::Text; });
  }
  StartAnswer(u"F", u" - Forward Message - ");
}

bool TMailPanel::StartAnswer(const char16_t* flag, const char16_t* modeText) {
  // Answers start only from receive mode, and the flag set here later picks SendButton's mode text
  // after sending.
  if (EMAIL_MODE != u"R") return false;
  SendCaption = u"Send";
  EMAIL_MODE = u"N";
  Fields.ModeText = modeText;
  REPLYFORWRD_FLG = flag;
  AttachEnabled = true;
  return true;
}

void TMailPanel::AddAttachment(const fs::path& file) {
  // The file goes into both Msg and the shown list, and addedFiles_ marks it so that
  // AttachmentFile opens it where it lies.
  Msg.AddAttachment(file);
  Fields.Attachments.push_back(plat::FromUtf8(file.string()));
  addedFiles_.push_back(Fields.Attachments.back());
}

void TMailPanel::RemoveAttachment(size_t index) {
  if (index >= Fields.Attachments.size()) return;
  Fields.Attachments.erase(Fields.Attachments.begin() + static_cast<std::ptrdiff_t>(index));
  // The list shows the attachment parts in order: remove the same one.
  size_t k = 0;
  for (auto it = Msg.MessageParts.begin(); it != Msg.MessageParts.end(); ++it)
    if (it->Kind == plat::TMessagePartKind::Attachment && k++ == index) {
      Msg.MessageParts.erase(it);
      break;
    }
}

void TMailPanel::SendSmtpMail() {
  Msg.Body = Fields.Body;
  Msg.From = {u"", Account.FromEmail};
  // Replies are directed to the account's own address.
  Msg.ReplyTo = {{u"", Account.FromEmail}};
  Msg.Recipients = plat::ParseAddressList(Fields.To);
  Msg.Subject = Fields.Subject;
  Msg.CCList = plat::ParseAddressList(Fields.Cc);
  plat::TSmtpClient smtp;
  smtp.Settings = WithSettings(Account.Smtp, Settings);
  // An auth type of 0 sends without logging in; any other value uses the default method.
  smtp.AuthType = Account.SmtpAuthType == 0 ? plat::TSmtpAuthType::None : plat::TSmtpAuthType::Default;
  // Ending the POP session before sending also removes the messages marked for deletion.
  pop_->Disconnect();
  SendHook(smtp, Msg);
}

void TMailPanel::CipherButton(size_t selectionStart, size_t selectionLength) {
  // Without a key, nothing changes and an error with kNoBodyCipherKeyText is thrown.
  if (Settings.BodyCipherKey.empty()) throw plat::EBodyCipherError(kNoBodyCipherKeyText);
  const plat::TAESCipher cipher(Settings.BodyCipherKey);
  const UString text = BodyText();
  if (CipherCaption == u"Encrypt") {
    Fields.Body = SplitText(cipher.Encrypt(text));
    CipherCaption = u"Decrypt";
  } else {
    UString source = text;
    // Decrypting uses the selection when it starts inside the text and otherwise the whole body;
    // substr cuts a selection that runs past the end.
    if (selectionLength > 0 && selectionStart < text.size()) source = text.substr(selectionStart, selectionLength);
    // If decryption throws, the body and caption stay as they were.
    Fields.Body = SplitText(cipher.Decrypt(plat::Trim(source)));
    CipherCaption = u"Encrypt";
  }
}

}  // namespace app
