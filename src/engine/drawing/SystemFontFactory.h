#pragma once
// The graphics factory over the machine's fonts (fontconfig and FreeType, no
// Qt): a face name resolves to the installed family fontconfig gives for it.

namespace dzv {

// Installs the factory as the process-wide graphics factory.
void InstallSystemGraphicsFactory();

}  // namespace dzv
