/*
 * New themes come from a replaceable factory: NewDefaultTheme calls the maker set through
 * SetDefaultThemeMaker, and builds the minimal theme defined here while none is set.
 */
#include "engine/core/Theme.h"

#include <utility>

namespace dzv {
namespace {

// The default Office theme with nothing that could be changed but its
// version; its two element parts are the theme itself.
class TLeastDefaultTheme final : public ITheme {
 public:
  std::shared_ptr<ITheme> Clone() const override { return std::make_shared<TLeastDefaultTheme>(*this); }
  plat::UString GetName() const override { return name_; }
  void SetName(const plat::UString& name) override { name_ = name; }
  std::shared_ptr<IThemeElements> GetElements() const override { return nullptr; }
  const void* GetPreservedPartOwner(int32_t index) const override {
    // The two chars serve only as distinct addresses that tell the two owners apart; any other
    // index gives null.
    return index == 0 ? static_cast<const void*>(&parts_[0]) : index == 1 ? &parts_[1] : nullptr;
  }
  int32_t GetThemeVersion() const override { return version_; }
  void SetThemeVersion(int32_t version) override { version_ = version; }
  bool IsStandardTheme() const override { return true; }

 private:
  plat::UString name_ = u"Office Theme";
  int32_t version_ = 0;
  char parts_[2] = {};
};

std::function<TThemeRef()>& Maker() {
  // A function-local static, so the maker exists before first use whatever the static
  // initialisation order.
  static std::function<TThemeRef()> maker;
  return maker;
}

}  // namespace

int32_t ThemeVersionOfKind(int32_t kind) {
  switch (kind) {
    case 1:
    case 2:
      return kOfficeThemeVersion;
    case 3:
      return 153222;
    case 4:
      return 164011;
    case 5:
      return 166925;
    default:
      return -1;
  }
}

TThemeRef NewDefaultTheme() {
  // The maker is read on each call, so one installed later affects only themes made afterwards.
  if (Maker()) return Maker()();
  return std::make_shared<TLeastDefaultTheme>();
}

void SetDefaultThemeMaker(std::function<TThemeRef()> maker) { Maker() = std::move(maker); }

}  // namespace dzv
