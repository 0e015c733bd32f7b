#pragma once
// Opens a file with the desktop's default application.

#include <filesystem>

namespace pdf {

// Starts the desktop opener with the path as one argument (no shell is
// involved). Returns false when the opener could not be started.
bool OpenWithDefaultApplication(const std::filesystem::path& file);

}  // namespace pdf
