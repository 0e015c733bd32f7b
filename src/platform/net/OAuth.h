#pragma once
// Sign-in to the program's online services: OAuth 2 authorisation code with
// PKCE (RFC 7636, S256) and a checked state, the code coming back to a
// listener on 127.0.0.1; tokens kept in an INI file of the settings folder
// that only the user may read (0600).
//
// The services' protocol (all bodies JSON, UTF-8; https, or plain http to this
// machine only; `Base` is the service address setting, without a trailing '/'):
//
//   sign-in   the browser opens
//             Base/oauth/authorize?response_type=code&client_id=KEY
//               &redirect_uri=http%3A%2F%2F127.0.0.1%3APORT%2F&state=STATE
//               &code_challenge=CHALLENGE&code_challenge_method=S256
//             and the service sends it on to
//             http://127.0.0.1:PORT/?code=CODE&state=STATE
//             (or ?error=TEXT&state=STATE when the user declines).
//   token     POST Base/oauth/token
//             {"grant_type":"authorization_code","code":..,"redirect_uri":..,
//              "client_id":KEY,"client_secret":SECRET,"code_verifier":..}
//             or {"grant_type":"refresh_token","refresh_token":..,
//                 "client_id":KEY,"client_secret":SECRET}
//             -> 200 {"access_token":..,"refresh_token":..,"expires_in":SECONDS}
//             (a refresh answer without "refresh_token" keeps the old one);
//             any other status: {"error":TEXT}.
//   test      GET Base/account with "Authorization: Bearer TOKEN"
//             -> 200 {"name":..} while the token is valid, 401 otherwise.
// Every other call of a service carries "Authorization: Bearer TOKEN"; a
// status other than 200 answers {"error":TEXT}.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "platform/net/Json.h"

namespace plat {

class EOAuthError : public Exception {
 public:
  using Exception::Exception;
};

// Where a program keeps its secrets (a desktop keyring); the program that
// has one implements it.
class ITokenStore {
 public:
  virtual ~ITokenStore() = default;
  virtual std::optional<std::string> Lookup(const std::string& name) = 0;
  // False when the store refused the value (a locked keyring): it is then
  // kept for the run only, never written into the token file instead.
  virtual bool Store(const std::string& name, const std::string& value) = 0;
  virtual void Remove(const std::string& name) = 0;
};

struct TOAuthSettings {
  std::string BaseURL;  // no built-in value
  std::string Key;
  std::string Secret;
  int CallbackPort = 0;
  std::filesystem::path TokenFile;
  std::string TokenSection = "OAuth";
  // When set, the tokens are kept there (under a name made of the token
  // file's name and the section) and not in the token file; tokens found in
  // the file are moved there.
  std::shared_ptr<ITokenStore> TokenStore;
};

struct TOAuthTokens {
  std::string AccessToken;
  std::string RefreshToken;
  int64_t ExpiresAt = 0;  // seconds since 1970; 0 when unknown
  bool Empty() const { return AccessToken.empty() && RefreshToken.empty(); }
};

// A PKCE code verifier (43 characters of the unreserved set, from a
// cryptographic random source) and its S256 challenge.
std::string MakeCodeVerifier();
std::string CodeChallengeS256(std::string_view verifier);
// An unguessable state value.
std::string MakeOAuthState();
std::string UrlEncode(std::string_view s);
std::string UrlDecode(std::string_view s);
// The value of `name` in a query string "a=1&b=2" (decoded), or nothing.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name);

// Tokens in the token store, or in the token file's section; a missing file
// or section is empty.
TOAuthTokens LoadTokens(const TOAuthSettings& settings);
// Writes the tokens to the token store, or to the token file with mode 0600.
void SaveTokens(const TOAuthSettings& settings, const TOAuthTokens& tokens);
void ClearTokens(const TOAuthSettings& settings);

// Builds the body and sends one JSON request of a service; returns the answer
// when its status is 200, else throws EOAuthError with the service's error
// text. `token` empty: no Authorization header.
// Answers larger than `maxBytes` fail.
TJsonValue SendServiceRequest(const std::string& method, const std::string& url, const std::string& token,
                              const TJsonValue* body, const THttpProgressEvent& progress = {},
                              int64_t maxBytes = int64_t{512} << 20);

// One loopback listener for the authorisation code.
class TOAuthCallbackListener {
 public:
  TOAuthCallbackListener() = default;
  ~TOAuthCallbackListener();
  TOAuthCallbackListener(const TOAuthCallbackListener&) = delete;
  TOAuthCallbackListener& operator=(const TOAuthCallbackListener&) = delete;

  // Listens on 127.0.0.1:port; throws EOAuthError when the port is taken.
  void Listen(int port);
  void Close();
  bool Listening() const { return fd_ >= 0; }

  // Waits up to `timeout` for the browser's request carrying `state`. Returns
  // the code, or nothing when the time ran out. Requests for other paths
  // (the browser's icon) are answered 404 and waited past; a request with
  // another state or with an error is answered and throws EOAuthError.
  std::optional<std::string> WaitForCode(std::string_view state, std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};

// One service's sign-in: tokens loaded, tested, refreshed, or obtained
// through the browser.
class TOAuthSession {
 public:
  explicit TOAuthSession(TOAuthSettings settings);

  const TOAuthSettings& Settings() const { return settings_; }
  const TOAuthTokens& Tokens() const { return tokens_; }

  void LoadTokens();
  void SaveTokens() const;
  void ClearTokens();
  // True when the service accepts the access token.
  bool TestTokens();
  // Trades the refresh token for a new access token; false when there is
  // none or the service refuses it.
  bool RefreshAccess();

  // Starts the interactive sign-in: listens on the callback port and opens
  // the authorisation address with the desktop opener. Throws EOAuthError
  // without a key or service address, or when the port is taken.
  void BeginAuthorization();
  // Waits for the code and trades it for tokens (saved). False when the time
  // ran out; throws on a refused state or answer.
  bool CompleteAuthorization(std::chrono::milliseconds timeout);
  void CancelAuthorization();
  bool Authorizing() const { return listener_.Listening(); }

 private:
  void TakeTokenAnswer(const TJsonValue& answer);
  std::string RedirectURI() const;

  TOAuthSettings settings_;
  TOAuthTokens tokens_;
  TOAuthCallbackListener listener_;
  std::string verifier_;
  std::string state_;
};

}  // namespace plat
