#pragma once
// Hands files and web or mail addresses to the desktop's default
// application through the desktop opener, started with an argument list
// (no shell is involved).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

// Starts the opener for one target; false when it could not be started or
// failed. Tests replace it with a recording fake.
using TDesktopOpener = std::function<bool(const std::string& target)>;

// Installs `opener` in place of the desktop's; an empty one restores the
// desktop's. Returns the one installed before.
TDesktopOpener SetDesktopOpener(TDesktopOpener opener);

// Opens a file with its default application.
bool OpenWithDefaultApplication(const std::filesystem::path& file);

// Opens an address with the desktop's handler for its scheme.
bool OpenUrl(std::string_view url);

}  // namespace plat
