/*
 * An FTP client on libcurl that keeps one easy handle and the current remote folder between calls.
 * Each operation runs in the same order: check that the handle exists, let Prepare reset it and
 * set the shared options (TLS unless plain text is allowed, passive mode, timeouts, a discarding
 * sink), add the call's own options, and let Perform run it and turn a failure into EFtpError.
 * DirURL packs the absolute currentDir_ into one escaped URL segment, and ChildPath builds the
 * absolute path of a name inside it.
 */
#include "platform/net/FtpClient.h"
#include "platform/net/NetSupport.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

std::string TrimAscii(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Bytes below 0x20 and DEL; a CR or LF inside a name could end the FTP command early.
bool HasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// A name sent inside a command or a path: one segment, nothing that could end
// the command line.
void CheckRemoteName(std::string_view name) {
  // A name holding control characters is shown as "?" in the message, so those characters never
  // reach it.
  if (name.empty() || name == "." || name == ".." || HasControl(name) || name.find('/') != std::string_view::npos)
    throw EFtpError("Not a valid remote name: \"" + std::string(HasControl(name) ? std::string_view("?") : name) +
                    "\"");
}

// Returning fewer bytes than offered makes curl abort with a write error; the cap is 64 MiB of
// listing text.
size_t CollectText(char* data, size_t size, size_t count, void* user) {
  auto* text = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (text->size() + n > (size_t{64} << 20)) return 0;  // a listing this large is refused
  text->append(data, n);
  return n;
}

// Writes in a loop because write may take only part of the buffer. It retries after EINTR and
// returns 0 on any other error, so curl aborts.
size_t WriteFileData(char* data, size_t size, size_t count, void* user) {
  const int fd = *static_cast<int*>(user);
  size_t done = 0;
  const size_t n = size * count;
  while (done < n) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  return n;
}

// A read of 0 bytes tells curl the file has ended; an error other than EINTR aborts the upload.
size_t ReadFileData(char* buffer, size_t size, size_t count, void* user) {
  const int fd = *static_cast<int*>(user);
  for (;;) {
    const ssize_t r = ::read(fd, buffer, size * count);
    if (r >= 0) return static_cast<size_t>(r);
    if (errno != EINTR) return CURL_READFUNC_ABORT;
  }
}

// Prepare installs this as the default sink, so replies to commands and NOBODY requests are not
// printed to stdout, which curl does when no write callback is set.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Closes the descriptor on leaving scope, unless fd was set back to -1 after an explicit close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// Reads one listing line by columns: the name is the text after the last blank, the first 40
// characters are kept as permissions and the next 20 as the date. The extension runs from the last
// dot and is upper-cased, so "pic.jpg" gives ".JPG"; a name with no dot counts as a folder.
TFtpListEntry ParseFtpListLine(std::string_view line) {
  TFtpListEntry e;
  const size_t blank = line.rfind(' ');
  e.Name = std::string(blank == std::string_view::npos ? line : line.substr(blank + 1));
  e.Permissions = std::string(line.substr(0, 40));
  if (line.size() > 40) e.Date = std::string(line.substr(40, 20));
  const size_t dot = e.Name.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = TrimAscii(std::string_view(e.Name).substr(dot));
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    e.Extension = ext;
  }
  e.Folder = e.Extension.empty();
  return e;
}

// Accepts LF or CRLF line ends and drops empty lines; a last line without a newline is kept.
std::vector<std::string> SplitFtpListing(std::string_view listing) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// Keeps the part after the last slash or backslash. It returns "" when that part is empty, is a
// dot name or holds control characters.
std::string SafeLocalFileName(std::string_view remoteName) {
  const size_t slash = remoteName.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? remoteName : remoteName.substr(slash + 1);
  if (base.empty() || base == "." || base == ".." || HasControl(base)) return {};
  return std::string(base);
}

struct TFtpClient::Handle {
  CURL* curl = nullptr;
  curl_slist* quote = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  ~Handle() {
    if (quote) curl_slist_free_all(quote);
    if (curl) curl_easy_cleanup(curl);
  }
};

TFtpClient::TFtpClient() = default;
TFtpClient::~TFtpClient() = default;

bool TFtpClient::Connected() const { return handle_ != nullptr; }

void TFtpClient::Disconnect() {
  handle_.reset();  // curl sends QUIT as it closes the connection
  currentDir_.clear();
}

std::string TFtpClient::BaseURL() const { return "ftp://" + TrimAscii(Host) + "/"; }

std::string TFtpClient::DirURL(const std::string& dir) const {
  // The whole absolute folder as one escaped segment: curl sends it in a
  // single CWD, whatever the login folder is.
  char* escaped = curl_easy_escape(handle_->curl, dir.c_str(), static_cast<int>(dir.size()));
  if (!escaped) throw EFtpError(std::string_view("Out of memory"));
  std::string url = BaseURL() + escaped + "/";
  curl_free(escaped);
  return url;
}

// With currentDir_ "/pub", "a.txt" gives "/pub/a.txt"; with "/", it gives "/a.txt".
std::string TFtpClient::ChildPath(std::string_view name) const {
  std::string path = currentDir_;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

void TFtpClient::Prepare(const std::string& url) {
  CURL* c = handle_->curl;
  // Resetting clears every option an earlier operation set (upload, NOBODY, quote, callbacks), so
  // each call starts from the same state. The old quote list is freed only after the reset, when
  // curl no longer refers to it.
  curl_easy_reset(c);
  if (handle_->quote) {
    curl_slist_free_all(handle_->quote);
    handle_->quote = nullptr;
  }
  handle_->error[0] = 0;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_USERNAME, Username.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, Password.c_str());
  // Without AllowPlainText, TLS is required for all traffic, and a server that lacks it fails with
  // CURLE_USE_SSL_FAILED, which Perform explains.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(AllowPlainText ? CURLUSESSL_TRY : CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, CAFile.c_str());
  curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);  // passive: EPSV, then PASV
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
  // Aborts a transfer that moves less than 1 byte per second for 120 seconds.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, handle_->error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  // Large buffers: fewer calls and system calls per transferred megabyte.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
}

// Maps the common failures to plain reasons. Otherwise it uses curl's detailed error buffer, or
// curl's generic text when that buffer is empty.
void TFtpClient::Perform(const char* what) {
  const CURLcode rc = curl_easy_perform(handle_->curl);
  if (rc == CURLE_OK) return;
  std::string why;
  switch (rc) {
    case CURLE_LOGIN_DENIED:
      why = "the server refused the user name or password";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      why = "the host name is unknown";
      break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      why = "the server could not be reached";
      break;
    case CURLE_USE_SSL_FAILED:
      why = "the server offers no encryption (TLS), so the user name and password would cross the network in "
            "clear text; nothing was sent (allow plain text for this host to log in anyway)";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      why = "the server's certificate could not be verified";
      break;
    default:
      why = handle_->error[0] ? handle_->error : curl_easy_strerror(rc);
  }
  throw EFtpError(std::string(what) + ": " + why);
}

// Sends one raw command through CURLOPT_QUOTE after changing into currentDir_, and NOBODY means no
// listing or file is transferred. Callers pass absolute paths in the command.
void TFtpClient::Command(const std::string& command, const char* what) {
  if (!handle_) throw EFtpError(std::string_view("Not connected"));
  Prepare(DirURL(currentDir_));
  handle_->quote = curl_slist_append(nullptr, command.c_str());
  curl_easy_setopt(handle_->curl, CURLOPT_QUOTE, handle_->quote);
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  Perform(what);
}

void TFtpClient::Connect() {
  // A reconnect first drops any earlier handle and folder.
  Disconnect();
  const std::string host = TrimAscii(Host);
  // The host is placed inside the URL, so characters that would start a path, user info, query or
  // fragment are refused.
  if (host.empty() || host.find_first_of("/@?#\\ \t") != std::string::npos || HasControl(host))
    throw EFtpError("Could not connect: \"" + (HasControl(host) ? std::string("?") : host) +
                    "\" is not a host name or address");
  InitializeCurl();
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  if (!handle->curl) throw EFtpError(std::string_view("The network library could not be started"));
  // handle_ is set before Prepare because Prepare and Perform work on it. The catch below resets
  // it again, so a failed connect leaves Connected() false.
  handle_ = std::move(handle);
  try {
    Prepare(BaseURL());
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    Perform("Could not connect");
    char* entry = nullptr;
    curl_easy_getinfo(handle_->curl, CURLINFO_FTP_ENTRY_PATH, &entry);
    // The login folder the server reported; a missing or relative entry path falls back to "/".
    currentDir_ = entry && entry[0] == '/' ? entry : "/";
  } catch (...) {
    Disconnect();
    throw;
  }
}

std::vector<std::string> TFtpClient::List() {
  if (!handle_) throw EFtpError(std::string_view("Not connected"));
  // The URL ends in a slash, which makes curl list the folder instead of fetching a file.
  Prepare(DirURL(currentDir_));
  std::string text;
  curl_easy_setopt(handle_->curl, CURLOPT_WRITEFUNCTION, CollectText);
  curl_easy_setopt(handle_->curl, CURLOPT_WRITEDATA, &text);
  Perform("The folder could not be listed");
  return SplitFtpListing(text);
}

void TFtpClient::ChangeDir(std::string_view name) {
  CheckRemoteName(name);
  if (!handle_) throw EFtpError(std::string_view("Not connected"));
  // The folder is entered on the server before currentDir_ changes, so a failed CWD keeps the old
  // folder.
  const std::string dir = ChildPath(name);
  Prepare(DirURL(dir));
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  Perform("Could not open the folder");
  currentDir_ = dir;
}

void TFtpClient::ChangeDirUp() {
  if (!handle_) throw EFtpError(std::string_view("Not connected"));
  // Works on the path text alone, with no request: "/a/b/" and "/a/b" give "/a", while "/a" and
  // "/" give "/".
  std::string dir = currentDir_;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const size_t slash = dir.rfind('/');
  dir = slash == std::string::npos || slash == 0 ? "/" : dir.substr(0, slash);
  currentDir_ = dir;
}

void TFtpClient::Get(std::string_view remoteName, const std::string& localPath) {
  CheckRemoteName(remoteName);
  if (!handle_) throw EFtpError(std::string_view("Not connected"));
  Fd file;
  // O_EXCL makes an existing local file an error. That throw comes before the try below, so the
  // existing file is never unlinked.
  file.fd = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (file.fd < 0) {
    if (errno == EEXIST) throw EFtpError("The file \"" + localPath + "\" already exists");
    throw EFtpError("The file \"" + localPath + "\" could not be created: " + std::strerror(errno));
  }
  // Any failure after the file was created removes the partial download.
  try {
    char* escaped = curl_easy_escape(handle_->curl, remoteName.data(), static_cast<int>(remoteName.size()));
    if (!escaped) throw EFtpError(std::string_view("Out of memory"));
    const std::string url = DirURL(currentDir_) + escaped;
    curl_free(escaped);
    Prepare(url);
    curl_easy_setopt(handle_->curl, CURLOPT_WRITEFUNCTION, WriteFileData);
    curl_easy_setopt(handle_->curl, CURLOPT_WRITEDATA, &file.fd);
    Perform("The file could not be downloaded");
    // close is checked because a delayed write error can surface only there; fd is set to -1 so Fd
    // does not close it again.
    if (::close(file.fd) != 0) {
      file.fd = -1;
      throw EFtpError("The file \"" + localPath + "\" could not be written");
    }
    file.fd = -1;
  } catch (...) {
    ::unlink(localPath.c_str());
    throw;
  }
}

void TFtpClient::Put(const std::string& localPath, std::string_view remoteName) {
  CheckRemoteName(remoteName);
  if (!handle_) throw EFtpError(std::string_view("Not connected"));
  Fd file;
  file.fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Only regular files are sent, and the size from fstat is given to curl as the upload size.
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw EFtpError("The file \"" + localPath + "\" could not be opened");
  char* escaped = curl_easy_escape(handle_->curl, remoteName.data(), static_cast<int>(remoteName.size()));
  if (!escaped) throw EFtpError(std::string_view("Out of memory"));
  const std::string url = DirURL(currentDir_) + escaped;
  curl_free(escaped);
  Prepare(url);
  curl_easy_setopt(handle_->curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle_->curl, CURLOPT_READFUNCTION, ReadFileData);
  curl_easy_setopt(handle_->curl, CURLOPT_READDATA, &file.fd);
  curl_easy_setopt(handle_->curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
  Perform("The file could not be uploaded");
}

void TFtpClient::Delete(std::string_view name) {
  CheckRemoteName(name);
  // DELE, RMD and MKD all get the absolute child path, so they act in currentDir_ whatever folder
  // the server session is in.
  Command("DELE " + ChildPath(name), "The file could not be deleted");
}

void TFtpClient::RemoveDir(std::string_view name) {
  CheckRemoteName(name);
  Command("RMD " + ChildPath(name), "The folder could not be removed");
}

void TFtpClient::MakeDir(std::string_view name) {
  CheckRemoteName(name);
  Command("MKD " + ChildPath(name), "The folder could not be made");
}

}  // namespace plat
