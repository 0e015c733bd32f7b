#pragma once
// A blocking FTP client over libcurl for the FTP window: log in, list the
// current remote folder as the server's raw LIST lines, move between folders,
// download (never over an existing local file), upload, delete, remove and
// make folders.
//
// Transfers are passive. The login needs TLS ("AUTH TLS"), with the server's
// certificate verified against the system's authorities and, when set,
// `CAFile`; a server that offers no TLS is refused before the user name and
// password are sent, unless `AllowPlainText` is set for it. The control
// connection is kept between calls.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"

namespace plat {

class EFtpError : public Exception {
 public:
  using Exception::Exception;
};

// One LIST line as the FTP window shows it: the name is the line's last word,
// the permissions column its first 40 characters, the date column the 20
// characters from position 40. An entry whose name has no extension is a folder.
struct TFtpListEntry {
  std::string Name;
  std::string Permissions;
  std::string Date;
  std::string Extension;  // with its dot, upper-cased; empty for a folder
  bool Folder = false;
};
TFtpListEntry ParseFtpListLine(std::string_view line);

// Splits a LIST answer into its lines (CR LF or LF), empty lines dropped.
std::vector<std::string> SplitFtpListing(std::string_view listing);

// The name under which a remote entry may be stored in a local folder: its
// base name (the text after the last '/' or '\'). Empty when that is empty,
// "." or "..", or holds a control character: such a name is refused.
std::string SafeLocalFileName(std::string_view remoteName);

class TFtpClient {
 public:
  TFtpClient();
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  // "name", "name:port", "[v6]" or "[v6]:port"; port 21 when none is given.
  std::string Host;
  std::string Username;
  std::string Password;
  // A file of further trusted certificate authorities (PEM); empty for the
  // system's own only.
  std::string CAFile;
  long ConnectTimeoutSeconds = 30;
  // Speak in plain text to a server that offers no TLS: the user name and
  // password then cross the network readable by anyone on the way.
  bool AllowPlainText = false;

  // Connects and logs in, then takes the login folder as the current one.
  // Throws EFtpError naming the failure (no connection, a refused login, a
  // certificate that does not verify).
  void Connect();
  bool Connected() const;
  // Closes the connection (QUIT); nothing happens when not connected.
  void Disconnect();

  // The raw lines of LIST in the current folder.
  std::vector<std::string> List();
  std::string RetrieveCurrentDir() const { return currentDir_; }
  // Into the sub-folder `name` of the current folder, checked on the server.
  void ChangeDir(std::string_view name);
  void ChangeDirUp();

  // Downloads `remoteName` of the current folder into `localPath`; fails
  // without touching an existing file. A failed download leaves no file.
  void Get(std::string_view remoteName, const std::string& localPath);
  // Uploads `localPath` as `remoteName` into the current folder, replacing a
  // file of that name.
  void Put(const std::string& localPath, std::string_view remoteName);
  void Delete(std::string_view name);
  void RemoveDir(std::string_view name);
  void MakeDir(std::string_view name);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string currentDir_;

  std::string BaseURL() const;
  std::string DirURL(const std::string& dir) const;
  std::string ChildPath(std::string_view name) const;
  void Prepare(const std::string& url);
  void Perform(const char* what);
  void Command(const std::string& command, const char* what);
};

}  // namespace plat
