// An FTP server's LIST answer split into lines, each read as the FTP window
// reads it, and the local name a download of each entry would get.

#include "FuzzInput.h"
#include "platform/net/FtpClient.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const std::string& line : plat::SplitFtpListing(fuzz::Chars(data, size))) {
    const plat::TFtpListEntry entry = plat::ParseFtpListLine(line);
    const std::string local = plat::SafeLocalFileName(entry.Name);
    if (local == "." || local == ".." || local.find('/') != std::string::npos) __builtin_trap();
  }
  return 0;
}
