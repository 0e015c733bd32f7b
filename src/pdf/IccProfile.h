#pragma once
// An sRGB display profile (ICC version 2) for the PDF/A output intent.

#include <string>

namespace pdf {

// The profile's bytes.
const std::string& SRGBIccProfile();

}  // namespace pdf
