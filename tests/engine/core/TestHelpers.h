#pragma once
// Helpers shared by the engine tests: running independent tools, injected
// format settings, and the message of an expected failure.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/FormatSettings.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzvtest {


inline std::string RunTool(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  if (rc != 0) throw std::runtime_error("tool failed: " + command + "\n" + out);
  return out;
}

// Writes bytes to a temporary file and returns its path.
inline std::string WriteTempFile(const std::string& bytes, const std::string& tag) {
  char name[] = "/tmp/dzvtest_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  FILE* f = fdopen(fd, "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  (void)tag;
  return name;
}



// German-style numbers: decimal comma, thousands dot.
inline std::shared_ptr<dzv::TDudoZovFormatSettings> CommaDecimalSettings() {
  plat::TFormatSettings s;
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  return std::make_shared<dzv::TDudoZovFormatSettings>(u"de-DE", s);
}


// The message of the exception f throws, or "no exception".
template <typename F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return e.what();
  }
  return "no exception";
}

// The message id of the reader error f raises, or -1.
template <typename F>
int32_t XlsErrorOf(F f) {
  try {
    f();
  } catch (const dzv::EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

}  // namespace dzvtest
