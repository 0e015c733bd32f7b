/*
 * Checks a request's address, then runs it through one libcurl easy handle. SplitURL pulls out the
 * scheme and host, and SendHttpRequest refuses the request before anything is opened: the scheme
 * must be http or https, and a secret may go over plain http only to a loopback host
 * (IsLoopbackHost). IsLoopbackURL uses the same split. During curl_easy_perform, the three
 * callbacks share one Transfer record: ReadBody feeds the request body, WriteBody collects the
 * answer up to its limit, and Progress relays to the caller's event. Afterwards the Transfer's
 * flags are checked before curl's own result, so a cancelled or oversized answer gets its own
 * message.
 */
#include "platform/net/HttpClient.h"
#include "platform/net/NetSupport.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

namespace plat {

namespace {

// "scheme://[user@]host[:port]/..." split into scheme and host.
bool SplitURL(std::string_view url, std::string& scheme, std::string& host) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  scheme = Lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // rfind drops everything up to the last '@', so user info that itself holds an '@' is removed
  // whole.
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    // The brackets are stripped so IsLoopbackHost sees a bare "::1". Anything after ']' (the port)
    // is ignored.
    host = Lower(rest.substr(1, close - 1));
  } else {
    host = Lower(rest.substr(0, rest.find(':')));
  }
  return !host.empty();
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  // 127.x.y.z written as four decimal parts.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  size_t i = 0;
  while (i <= host.size()) {
    size_t end = host.find('.', i);
    if (end == std::string::npos) end = host.size();
    const std::string part = host.substr(i, end - i);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255)
      return false;
    ++parts;
    i = end + 1;
  }
  return parts == 4;
}

// Handed to every curl callback through its user pointer. It lives on SendHttpRequest's stack for
// the whole of curl_easy_perform.
struct Transfer {
  const THttpRequest* request;
  const THttpProgressEvent* progress;
  THttpResponse response;
  size_t sent = 0;
  bool tooLarge = false;
  bool aborted = false;
};

// Copies what is left of Body after `sent`, at most size*count bytes. A return of 0 tells curl the
// body is complete. Example: a 100-byte body read through a 64-byte buffer gives 64, then 36, then
// 0.
size_t ReadBody(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const TBytes& body = t->request->Body;
  const size_t n = std::min(size * count, body.size() - t->sent);
  std::copy_n(body.data() + t->sent, n, buffer);
  t->sent += n;
  return n;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // The check comes before the append, so Body never grows past MaxResponseBytes. Taking fewer
  // bytes than offered makes curl stop with a write error. tooLarge lets the caller report the
  // real cause.
  if (static_cast<int64_t>(t->response.Body.size() + n) > t->request->MaxResponseBytes) {
    t->tooLarge = true;
    return 0;  // fails the transfer
  }
  t->response.Body.insert(t->response.Body.end(), reinterpret_cast<uint8_t*>(data),
                          reinterpret_cast<uint8_t*>(data) + n);
  return n;
}

// A non-zero return makes curl abort. An empty std::function means no event, and the transfer
// always goes on.
int Progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
  auto* t = static_cast<Transfer*>(user);
  if (!*t->progress) return 0;
  // The upload is reported until the answer starts to come.
  const bool upload = dlNow == 0 && dlTotal == 0;
  const bool go = upload ? (*t->progress)(ulNow, ulTotal, true) : (*t->progress)(dlNow, dlTotal, false);
  if (!go) t->aborted = true;
  return go ? 0 : 1;
}

}  // namespace

bool IsLoopbackURL(std::string_view url) {
  std::string scheme, host;
  return SplitURL(url, scheme, host) && (scheme == "http" || scheme == "https") && IsLoopbackHost(host);
}

THttpResponse SendHttpRequest(const THttpRequest& request, const THttpProgressEvent& progress) {
  std::string scheme, host;
  if (!SplitURL(request.URL, scheme, host) || (scheme != "http" && scheme != "https"))
    throw EHttpError(std::string_view("The service address is not an http or https address"));
  // This refusal happens before curl is started, so nothing is ever sent to a non-loopback host
  // over plain http.
  if (scheme == "http" && request.CarriesSecret && !IsLoopbackHost(host))
    throw EHttpError(std::string_view("The service address must use https: the key is not sent unencrypted"));

  InitializeCurl();
  // Owned through curl_easy_cleanup, so every throw below frees the handle.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw EHttpError(std::string_view("The network library could not be started"));
  CURL* c = curl.get();
  Transfer t{&request, &progress, {}, 0, false, false};
  char errorText[CURL_ERROR_SIZE] = {};

  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
  // curl_slist_append returns the list head, or null with the old list untouched. The head is
  // released before reset so that reset does not free the list that was just extended.
  for (const auto& [name, value] : request.Headers) {
    const std::string line = name + ": " + value;
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) throw EHttpError(std::string_view("Out of memory for the request headers"));
    (void)headers.release();
    headers.reset(next);
  }
  // Without this curl waits for "100 Continue" before a large body.
  curl_slist* next = curl_slist_append(headers.get(), "Expect:");
  // If this append fails, the request goes out without the empty Expect header.
  if (next) {
    (void)headers.release();
    headers.reset(next);
  }

  curl_easy_setopt(c, CURLOPT_URL, request.URL.c_str());
  // Only http and https, and no redirects, so an answer cannot lead curl to another scheme or
  // host. For https both the peer's certificate and its host name are verified.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.ConnectTimeoutSeconds);
  // Together with LOW_SPEED_TIME: under 1 byte a second for StallTimeoutSeconds fails the
  // transfer.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.StallTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // The verb is sent exactly as Method says. For POST and PUT, CURLOPT_POST makes curl send a body
  // of known size through ReadBody while keeping that verb.
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  if (request.Method == "POST" || request.Method == "PUT") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  // The XFERINFO callback is only called once NOPROGRESS is 0.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

  const CURLcode rc = curl_easy_perform(c);
  // A failure caused by a callback also returns an error code. The flags are checked first so that
  // their specific message wins.
  if (t.tooLarge) throw EHttpError(std::string_view("The service's answer is too large"));
  if (t.aborted) throw EHttpError(std::string_view("The transfer was cancelled"));
  if (rc != CURLE_OK) {
    // curl's message names the host and the failure, never the headers.
    std::string why = errorText[0] ? errorText : curl_easy_strerror(rc);
    throw EHttpError("The service could not be reached: " + why);
  }
  // Any status is returned, not thrown: a 404 or 500 comes back in Status.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.Status);
  char* type = nullptr;
  // The string belongs to the curl handle. It is copied here, before the handle is cleaned up.
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) t.response.ContentType = type;
  return std::move(t.response);
}

}  // namespace plat
