#pragma once
// The workbook's theme as the engine core uses it. The drawing model's theme
// implements it; until one is installed, new themes are the least default
// theme of this header, which knows only its version.

#include <cstdint>
#include <functional>
#include <memory>

namespace dzv {

class ITheme {
 public:
  virtual ~ITheme() = default;
  // A deep copy.
  virtual std::shared_ptr<ITheme> Clone() const = 0;
  // The two parts of the theme's elements (index 0 and 1) whose kept XML the
  // theme record holds in its fifth and sixth preserved slots.
  virtual const void* GetPreservedPartOwner(int32_t index) const = 0;
  virtual int32_t GetThemeVersion() const = 0;
  virtual void SetThemeVersion(int32_t version) = 0;
  // Version 124226, or the name "Office Theme" with the default elements.
  virtual bool IsDefaultOfficeTheme() const = 0;
};

using TThemeRef = std::shared_ptr<ITheme>;

// The version numbers of the standard themes: kinds 1 and 2 give 124226,
// 3 153222, 4 164011, 5 166925, others -1.
int32_t ThemeVersionOfKind(int32_t kind);
inline constexpr int32_t kOfficeThemeVersion = 124226;

// A new theme holding the default Office theme, made by the installed maker.
TThemeRef NewDefaultTheme();
// The drawing model installs its theme here; an empty maker brings back the
// least default theme.
void SetDefaultThemeMaker(std::function<TThemeRef()> maker);

}  // namespace dzv
