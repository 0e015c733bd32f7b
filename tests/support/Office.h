#pragma once
// LibreOffice headless as the tests run it: each call gets a profile folder of
// its own below the test's temporary folder, so tests that convert files with
// it can run side by side.

#include <filesystem>
#include <string>

namespace testsupport {

inline std::string OfficeHeadless(const std::filesystem::path& profile) {
  return "soffice -env:UserInstallation=file://" + profile.string() + " --headless --norestore";
}

}  // namespace testsupport
