#pragma once
// What the network clients share: libcurl's one-time start and the ASCII
// lower case of protocol names and headers.

#include <curl/curl.h>

#include <cctype>
#include <mutex>
#include <string>
#include <string_view>

namespace plat {

// Starts libcurl once for the process, before the first transfer.
inline void InitializeCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace plat
