#pragma once
// A small HTTP(S) client over libcurl for the program's online services: one
// request, its body sent and the answer collected in memory, with upload and
// download progress. Only http and https are spoken; redirects are not
// followed; https peers are verified. A request that carries a key is only
// sent over plain http to this machine (loopback), never across a network.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace plat {

// (position, total, upload) of a transfer; total is 0 while unknown. Returns
// false to abort the transfer.
using THttpProgressEvent = std::function<bool(int64_t position, int64_t total, bool upload)>;

struct THttpRequest {
  std::string Method = "POST";
  std::string URL;
  std::vector<std::pair<std::string, std::string>> Headers;
  TBytes Body;
  // Headers whose values must never reach a log or message (keys).
  bool CarriesSecret = false;
  long ConnectTimeoutSeconds = 30;
  // The transfer fails when fewer than 1 byte a second flows for this long.
  long StallTimeoutSeconds = 60;
  // Answers larger than this fail instead of filling the memory.
  int64_t MaxResponseBytes = int64_t{512} << 20;
};

struct THttpResponse {
  long Status = 0;
  std::string ContentType;
  TBytes Body;
};

class EHttpError : public Exception {
 public:
  using Exception::Exception;
};

// True for an http(s) address whose host is 127.0.0.0/8, ::1 or localhost.
bool IsLoopbackURL(std::string_view url);

// Sends the request and returns the answer, whatever its status. Throws
// EHttpError when the address is refused (not http or https; a secret over
// plain http to another machine), the transfer fails or is aborted, or the
// answer is too large.
THttpResponse SendHttpRequest(const THttpRequest& request, const THttpProgressEvent& progress = {});

}  // namespace plat
