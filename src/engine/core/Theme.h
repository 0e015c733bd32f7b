#pragma once
// The workbook's theme. The drawing model's theme implements it with its
// colour, font and format schemes; until that theme is installed, new themes
// are the least default theme of this header, which knows only its version.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IThemeElements;  // the drawing model's

class ITheme : public TRefCountObject {
 public:
  // A deep copy: same name and version, cloned elements.
  virtual std::shared_ptr<ITheme> Clone() const = 0;
  virtual plat::UString GetName() const = 0;
  virtual void SetName(const plat::UString& name) = 0;
  // Shared, not copied; none in the least default theme.
  virtual std::shared_ptr<IThemeElements> GetElements() const = 0;
  // The two parts of the theme's elements (index 0 and 1) whose kept XML the
  // theme record holds in its fifth and sixth preserved slots.
  virtual const void* GetPreservedPartOwner(int32_t index) const = 0;
  virtual int32_t GetThemeVersion() const = 0;
  virtual void SetThemeVersion(int32_t version) = 0;
  // 0 marks a theme changed through the workbook.
  // The built-in Office theme: version 124226, or the name "Office Theme"
  // with the default elements. The BIFF8 writer stores it as its version.
  virtual bool IsStandardTheme() const = 0;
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
