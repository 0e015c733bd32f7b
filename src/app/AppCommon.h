#pragma once
// Small things several sources of the application share.

#include <filesystem>

#include "platform/rtl/UString.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"

namespace app {

// The mode of the data files the window keeps (favourites, groups, addresses).
inline constexpr unsigned kDataFileMode = 0644;

// The dialogs of the running application.
inline plat::IDialogService& Dialogs() { return plat::TApplication::Instance()->Dialogs(); }

inline plat::UString PathText(const std::filesystem::path& p) { return plat::FromUtf8(p.string()); }

}  // namespace app
