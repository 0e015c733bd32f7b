#pragma once
// The theme codec a module installs for the whole process (the xlsx module
// installs its own), so that BIFF8 loads and saves read and write THEME
// records with theme packages; null when none is installed.

namespace dzv {

class IThemeCodec;

void SetInstalledThemeCodec(IThemeCodec* codec);
IThemeCodec* InstalledThemeCodec();

}  // namespace dzv
