/*
 * Implements the service sign-in: PKCE and state values from OpenSSL's random source, URL encoding
 * and query parsing, token storage in a secret store or an INI file, and a loopback listener that
 * receives the browser's redirect. A TOAuthSession drives the flow. BeginAuthorization starts the
 * listener and opens the authorize address with a fresh verifier and state. CompleteAuthorization
 * waits for the code, closes the listener and trades the code for tokens, which are saved. Later
 * runs call LoadTokens, then TestTokens, then RefreshAccess before starting the browser flow
 * again. Every JSON call to the service goes through SendServiceRequest.
 */
#include "platform/net/OAuth.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/rtl/DesktopOpen.h"
#include "platform/rtl/IniFile.h"

namespace plat {

namespace {

// Unpadded base64url: bits collect in acc and each full 6 bits become one character, so at most 13
// bits are in use and only low bits are read. Leftover bits are padded with zeros on the right,
// e.g. byte 0xFF gives "_w". 32 bytes give 43 characters, 24 bytes give 32.
std::string Base64Url(const uint8_t* data, size_t size) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < size; ++i) {
    acc = (acc << 8) | data[i];
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += alphabet[(acc >> bits) & 0x3F];
    }
  }
  if (bits > 0) out += alphabet[(acc << (6 - bits)) & 0x3F];
  return out;
}

// Throws when asked for more than the 64-byte buffer holds or when RAND_bytes fails; the result is
// base64url, so it needs no URL encoding.
std::string RandomText(size_t bytes) {
  uint8_t buf[64];
  if (bytes > sizeof buf || RAND_bytes(buf, static_cast<int>(bytes)) != 1)
    throw EOAuthError(std::string_view("No random numbers for the sign-in"));
  return Base64Url(buf, bytes);
}

UString U(std::string_view s) { return FromUtf8(s); }

// Loops over partial sends; MSG_NOSIGNAL keeps a browser that hung up from raising SIGPIPE, and
// EINTR retries.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Status 200 reads "OK" and any other "Error"; Content-Length and "Connection: close" let the
// browser show the page before the socket is closed.
void Answer(int fd, int status, std::string_view text) {
  const std::string body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Dravix</title></head><body><p>" +
                           std::string(text) + "</p></body></html>";
  const std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  SendAll(fd, head + body);
}

}  // namespace

std::string MakeCodeVerifier() { return RandomText(32); }  // 43 characters

// SHA-256 of the verifier text itself, base64url without padding: always 43 characters.
std::string CodeChallengeS256(std::string_view verifier) {
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const uint8_t*>(verifier.data()), verifier.size(), digest);
  return Base64Url(digest, sizeof digest);
}

std::string MakeOAuthState() { return RandomText(24); }

// Each byte outside the unreserved set becomes %XX in upper-case hex, byte by byte, so a UTF-8
// character becomes several escapes; a space gives "%20", never "+".
std::string UrlEncode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Form-style decoding: '+' becomes a space and a '%' without two hex digits after it is copied as
// it stands.
std::string UrlDecode(std::string_view s) {
  auto hexValue = [](char h) -> int {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Scans pairs in order and returns the first whose decoded name matches; a bare "code" with no '='
// yields an empty string. Example: "a=1&code=x%2By" for "code" gives "x+y".
std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    if (UrlDecode(pair.substr(0, eq)) == name)
      return eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

namespace {

// Missing keys read as empty strings; ExpiresAt falls back to 0 when the key is missing or not a
// number.
TOAuthTokens FileTokens(const TOAuthSettings& settings) {
  TMemIniFile ini(settings.TokenFile);
  const UString section = U(settings.TokenSection);
  TOAuthTokens t;
  t.AccessToken = ToUtf8(ini.ReadString(section, u"AccessToken", u""));
  t.RefreshToken = ToUtf8(ini.ReadString(section, u"RefreshToken", u""));
  t.ExpiresAt = std::atoll(ToUtf8(ini.ReadString(section, u"ExpiresAt", u"0")).c_str());
  return t;
}

// Drops the tokens from the token file; a file that is not there stays away.
void EraseFileTokens(const TOAuthSettings& settings) {
  std::error_code ec;
  // The existence check keeps TMemIniFile from creating a token file just to erase from it; the
  // section check avoids rewriting an untouched file.
  if (!std::filesystem::exists(settings.TokenFile, ec)) return;
  TMemIniFile ini(settings.TokenFile);
  if (!ini.SectionExists(U(settings.TokenSection))) return;
  ini.EraseSection(U(settings.TokenSection));
  ini.UpdateFile(0600);
}

// Example: token file "/home/u/tokens.ini" with section "OAuth" gives "Tokens/tokens.ini/OAuth".
std::string StoredName(const TOAuthSettings& settings) {
  return "Tokens/" + settings.TokenFile.filename().string() + "/" + settings.TokenSection;
}

// The three values on lines of their own (tokens hold no line breaks).
std::string StoredValue(const TOAuthTokens& t) {
  return t.AccessToken + "\n" + t.RefreshToken + "\n" + std::to_string(t.ExpiresAt);
}

// Reads "ACCESS\nREFRESH\nEXPIRES"; a value with fewer than two line breaks gives empty tokens,
// e.g. "A\nR\n3600" gives A, R and 3600.
TOAuthTokens FromStored(const std::string& value) {
  TOAuthTokens t;
  const size_t a = value.find('\n');
  const size_t b = a == std::string::npos ? std::string::npos : value.find('\n', a + 1);
  if (b == std::string::npos) return t;
  t.AccessToken = value.substr(0, a);
  t.RefreshToken = value.substr(a + 1, b - a - 1);
  t.ExpiresAt = std::atoll(value.c_str() + b + 1);
  return t;
}

// A line break inside either token would shift the fields FromStored splits on.
bool Storable(const TOAuthTokens& t) {
  return t.AccessToken.find('\n') == std::string::npos && t.RefreshToken.find('\n') == std::string::npos;
}

}  // namespace

// A store entry, when present, wins over the file. The file copy is erased only after the store
// accepted it, so a refusing store leaves the tokens where they were.
TOAuthTokens LoadTokens(const TOAuthSettings& settings) {
  if (!settings.TokenStore) return FileTokens(settings);
  if (std::optional<std::string> stored = settings.TokenStore->Lookup(StoredName(settings)))
    return FromStored(*stored);
  // Tokens an earlier run left in the file move to the store.
  const TOAuthTokens t = FileTokens(settings);
  if (!t.Empty() && Storable(t) && settings.TokenStore->Store(StoredName(settings), StoredValue(t)))
    EraseFileTokens(settings);
  return t;
}

// Tokens that are not storable skip this branch and go into the file even when a store is set.
void SaveTokens(const TOAuthSettings& settings, const TOAuthTokens& tokens) {
  if (settings.TokenStore && Storable(tokens)) {
    // A store that refuses them (a locked keyring) leaves them to this run:
    // they are not written into the file in its place.
    if (settings.TokenStore->Store(StoredName(settings), StoredValue(tokens))) EraseFileTokens(settings);
    return;
  }
  TMemIniFile ini(settings.TokenFile);
  const UString section = U(settings.TokenSection);
  ini.WriteString(section, u"AccessToken", U(tokens.AccessToken));
  ini.WriteString(section, u"RefreshToken", U(tokens.RefreshToken));
  ini.WriteString(section, u"ExpiresAt", U(std::to_string(tokens.ExpiresAt)));
  ini.UpdateFile(0600);
}

// With a store, both places are cleared, since tokens may still sit in the file from a run that
// could not move them.
void ClearTokens(const TOAuthSettings& settings) {
  if (settings.TokenStore) {
    settings.TokenStore->Remove(StoredName(settings));
    EraseFileTokens(settings);
    return;
  }
  TMemIniFile ini(settings.TokenFile);
  ini.EraseSection(U(settings.TokenSection));
  ini.UpdateFile(0600);
}

// Any status but 200 throws EOAuthError. The service's "error" text is added only when the body
// parses as JSON; a parse failure is swallowed so the status alone is reported. A 200 with an
// empty body returns a default TJsonValue.
TJsonValue SendServiceRequest(const std::string& method, const std::string& url, const std::string& token,
                              const TJsonValue* body, const THttpProgressEvent& progress, int64_t maxBytes) {
  THttpRequest r;
  r.Method = method;
  r.MaxResponseBytes = maxBytes;
  r.URL = url;
  r.CarriesSecret = true;  // a token or the app secret travels in every call
  r.Headers.emplace_back("Accept", "application/json");
  if (!token.empty()) r.Headers.emplace_back("Authorization", "Bearer " + token);
  if (body) {
    r.Headers.emplace_back("Content-Type", "application/json");
    const std::string text = body->ToText();
    r.Body.assign(text.begin(), text.end());
  }
  THttpResponse a = SendHttpRequest(r, progress);
  const std::string_view text(reinterpret_cast<const char*>(a.Body.data()), a.Body.size());
  if (a.Status != 200) {
    std::string why;
    try {
      why = ParseJson(text)["error"].AsString();
    } catch (const EJsonError&) {
    }
    throw EOAuthError("The service refused the request (status " + std::to_string(a.Status) + ")" +
                      (why.empty() ? std::string() : ": " + why));
  }
  return text.empty() ? TJsonValue() : ParseJson(text);
}

TOAuthCallbackListener::~TOAuthCallbackListener() { Close(); }

// Idempotent: fd_ is reset to -1, so the destructor, Listen and CancelAuthorization can each call
// it.
void TOAuthCallbackListener::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TOAuthCallbackListener::Listen(int port) {
  Close();
  if (port <= 0 || port > 65535) throw EOAuthError("Not a valid callback port: " + std::to_string(port));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw EOAuthError(std::string_view("The sign-in listener could not be started"));
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    throw EOAuthError("The sign-in listener could not use port " + std::to_string(port) + " of this machine");
  }
  fd_ = fd;
}

std::optional<std::string> TOAuthCallbackListener::WaitForCode(std::string_view state,
                                                               std::chrono::milliseconds timeout) {
  if (fd_ < 0) throw EOAuthError(std::string_view("The sign-in listener is not running"));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The time left is recomputed on every pass, so 404-answered requests do not extend the
    // deadline; once it passes, poll gets 0 and returns at once.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is not fatal; the loop waits again until the deadline.
    if (client < 0) continue;
    // The request line and headers, up to 16 KiB, within two seconds.
    std::string request;
    char buf[4096];
    // Reads until the blank line ending the headers, 16 KiB or a 2-second silence; only the
    // request line is used afterwards.
    while (request.size() < 16384 && request.find("\r\n\r\n") == std::string::npos) {
      pollfd c{client, POLLIN, 0};
      if (::poll(&c, 1, 2000) <= 0) break;
      const ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    // "GET /?code=...&state=... HTTP/1.1"
    const std::string line = request.substr(0, request.find("\r\n"));
    std::string target;
    if (line.starts_with("GET ")) target = line.substr(4, line.find(' ', 4) - 4);
    const size_t q = target.find('?');
    const std::string path = target.substr(0, q);
    const std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    // Anything but "/" with a query, such as the browser's icon request, is turned away and waited
    // past.
    if (path != "/" || query.empty()) {
      Answer(client, 404, "Not found.");
      ::close(client);
      continue;
    }
    const auto gotState = QueryValue(query, "state");
    const auto code = QueryValue(query, "code");
    const auto error = QueryValue(query, "error");
    // State is checked before code or error, so an answer with a foreign state throws even when it
    // carries a code.
    if (!gotState || *gotState != state) {
      Answer(client, 400, "This sign-in answer does not belong to the sign-in Dravix started.");
      ::close(client);
      throw EOAuthError(std::string_view("The sign-in answer was refused: its state does not match"));
    }
    if (error || !code || code->empty()) {
      Answer(client, 400, "Sign-in was not completed. You can close this window.");
      ::close(client);
      throw EOAuthError("Sign-in was not completed" + (error ? ": " + *error : std::string()));
    }
    Answer(client, 200, "Sign-in complete. You can close this window and return to Dravix.");
    ::close(client);
    return code;
  }
}

TOAuthSession::TOAuthSession(TOAuthSettings settings) : settings_(std::move(settings)) {}

void TOAuthSession::LoadTokens() { tokens_ = plat::LoadTokens(settings_); }
void TOAuthSession::SaveTokens() const { plat::SaveTokens(settings_, tokens_); }
void TOAuthSession::ClearTokens() {
  tokens_ = {};
  plat::ClearTokens(settings_);
}

std::string TOAuthSession::RedirectURI() const {
  return "http://127.0.0.1:" + std::to_string(settings_.CallbackPort) + "/";
}

// A token past its ExpiresAt fails without a network call; ExpiresAt 0 means unknown, so the
// service decides.
bool TOAuthSession::TestTokens() {
  if (tokens_.AccessToken.empty() || settings_.BaseURL.empty()) return false;
  if (tokens_.ExpiresAt != 0 && tokens_.ExpiresAt <= static_cast<int64_t>(std::time(nullptr))) return false;
  try {
    SendServiceRequest("GET", settings_.BaseURL + "/account", tokens_.AccessToken, nullptr);
    return true;
  } catch (const EOAuthError&) {
    return false;  // refused: the token is not valid
  }
}

// A missing "refresh_token" keeps the old one. expires_in 3600 gives now plus 3600; zero, negative
// or at least 1e9 stores 0 (unknown).
void TOAuthSession::TakeTokenAnswer(const TJsonValue& answer) {
  const std::string access = answer["access_token"].AsString();
  if (access.empty()) throw EOAuthError(std::string_view("The service's sign-in answer holds no access token"));
  tokens_.AccessToken = access;
  if (const std::string refresh = answer["refresh_token"].AsString(); !refresh.empty()) tokens_.RefreshToken = refresh;
  const double expires = answer["expires_in"].AsNumber(0);
  tokens_.ExpiresAt = expires > 0 && expires < 1e9 ? static_cast<int64_t>(std::time(nullptr)) + static_cast<int64_t>(expires) : 0;
}

// Failures of the request or of its JSON become false, and the tokens are saved only after a
// successful answer was taken.
bool TOAuthSession::RefreshAccess() {
  if (tokens_.RefreshToken.empty() || settings_.BaseURL.empty()) return false;
  TJsonValue body = TJsonValue::Object();
  body.Set("grant_type", TJsonValue::String("refresh_token"));
  body.Set("refresh_token", TJsonValue::String(tokens_.RefreshToken));
  body.Set("client_id", TJsonValue::String(settings_.Key));
  body.Set("client_secret", TJsonValue::String(settings_.Secret));
  try {
    TakeTokenAnswer(SendServiceRequest("POST", settings_.BaseURL + "/oauth/token", {}, &body));
  } catch (const EOAuthError&) {
    return false;
  } catch (const EJsonError&) {
    return false;
  }
  SaveTokens();
  return true;
}

// The listener is bound before the browser opens so the redirect cannot arrive before anything
// listens; each call makes a new verifier and state.
void TOAuthSession::BeginAuthorization() {
  if (settings_.Key.empty()) throw EOAuthError(std::string_view("No application key is set for the service"));
  if (settings_.BaseURL.empty()) throw EOAuthError(std::string_view("No address is set for the service"));
  listener_.Listen(settings_.CallbackPort);
  verifier_ = MakeCodeVerifier();
  state_ = MakeOAuthState();
  const std::string url = settings_.BaseURL + "/oauth/authorize?response_type=code&client_id=" +
                          UrlEncode(settings_.Key) + "&redirect_uri=" + UrlEncode(RedirectURI()) +
                          "&state=" + state_ + "&code_challenge=" + CodeChallengeS256(verifier_) +
                          "&code_challenge_method=S256";
  // Without a browser no redirect can come, so the port is released before the throw.
  if (!OpenUrl(url)) {
    listener_.Close();
    throw EOAuthError(std::string_view("The web browser could not be started for the sign-in"));
  }
}

// On a timeout the listener stays open, so Authorizing() stays true and this can be called again;
// any exception closes it first.
bool TOAuthSession::CompleteAuthorization(std::chrono::milliseconds timeout) {
  std::optional<std::string> code;
  try {
    code = listener_.WaitForCode(state_, timeout);
  } catch (...) {
    CancelAuthorization();
    throw;
  }
  if (!code) return false;
  CancelAuthorization();
  TJsonValue body = TJsonValue::Object();
  body.Set("grant_type", TJsonValue::String("authorization_code"));
  body.Set("code", TJsonValue::String(*code));
  // Must be the same redirect address sent in the authorize request, which is why both come from
  // RedirectURI.
  body.Set("redirect_uri", TJsonValue::String(RedirectURI()));
  body.Set("client_id", TJsonValue::String(settings_.Key));
  body.Set("client_secret", TJsonValue::String(settings_.Secret));
  body.Set("code_verifier", TJsonValue::String(verifier_));
  TakeTokenAnswer(SendServiceRequest("POST", settings_.BaseURL + "/oauth/token", {}, &body));
  SaveTokens();
  return true;
}

void TOAuthSession::CancelAuthorization() { listener_.Close(); }

}  // namespace plat
