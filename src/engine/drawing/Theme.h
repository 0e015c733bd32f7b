#pragma once
// The workbook's DrawingML theme: a name, the version number the BIFF8 format
// stores, and the theme elements: twelve colours, the font scheme and the
// format scheme of fills, lines, effects and background fills.
//
// Colour slots: 0 lt1, 1 dk1, 2 lt2, 3 dk2, 4 to 9 accent1 to accent6, 10
// hlink, 11 folHlink. The theme part lists the dark colours first ("dk1",
// "lt1", "dk2", "lt2"); the reader and writer map between the two orders.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/drawing/ThemeStyles.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum class TSpreadsheetFormat : int32_t;

// The version of the built-in default theme (the 2007 and 2010 formats).
inline constexpr int32_t kDefaultThemeVersion = 124226;
// 124226 for v2007 and v2010, 153222 for v2013, 164011 for v2016, 166925 for
// v2019, -1 for any other format.
int32_t ThemeVersionOfFormat(TSpreadsheetFormat format);
// 0 to 11; not the 256 to 259 of text and background colours, nor -1.
bool IsValidPrimaryThemeColor(int32_t slot);
// The built-in colour of a slot: the system colours "window" and
// "windowText", then the Office palette; transparent for any other slot.
TDrawingColor DefaultSchemeColor(int32_t slot);

class IThemeColorScheme;
class IThemeFormatScheme;
class IThemeElements;
class ITheme;
using TThemeColorSchemeRef = std::shared_ptr<IThemeColorScheme>;
using TThemeFormatSchemeRef = std::shared_ptr<IThemeFormatScheme>;
using TThemeElementsRef = std::shared_ptr<IThemeElements>;
using TThemeRef = std::shared_ptr<ITheme>;

class IThemeColorScheme : public TRefCountObject {
 public:
  // "Office" and the twelve defaults.
  virtual void Reset() = 0;
  virtual TThemeColorSchemeRef Clone() const = 0;
  virtual plat::UString GetName() const = 0;
  virtual void SetName(const plat::UString& name) = 0;
  // Named exactly "Office" with exactly the twelve defaults.
  virtual bool IsDefault() const = 0;
  virtual const std::vector<TDrawingColor>& GetColors() const = 0;
  // Any length; slots beyond it cannot be read or set.
  virtual void SetColors(std::vector<TDrawingColor> colors) = 0;
  // Core error 165 for a slot that is no valid primary slot or lies beyond
  // the colours.
  virtual TDrawingColor GetColor(int32_t slot) const = 0;
  // As GetColor, and core error 168 for a theme colour.
  virtual void SetColor(int32_t slot, const TDrawingColor& color) = 0;
};

class TThemeColorScheme final : public IThemeColorScheme {
 public:
  TThemeColorScheme() { Reset(); }
  static TThemeColorSchemeRef CreateIntf() { return std::make_shared<TThemeColorScheme>(); }

  void Reset() override;
  TThemeColorSchemeRef Clone() const override;
  plat::UString GetName() const override { return name_; }
  void SetName(const plat::UString& name) override { name_ = name; }
  bool IsDefault() const override;
  const std::vector<TDrawingColor>& GetColors() const override { return colors_; }
  void SetColors(std::vector<TDrawingColor> colors) override { colors_ = std::move(colors); }
  TDrawingColor GetColor(int32_t slot) const override;
  void SetColor(int32_t slot, const TDrawingColor& color) override;

 private:
  void CheckSlot(int32_t slot) const;

  plat::UString name_;
  std::vector<TDrawingColor> colors_;
};

class IThemeFormatScheme : public TRefCountObject {
 public:
  virtual TThemeFormatSchemeRef Clone() const = 0;
  // Empties the four lists; the name stays.
  virtual void Clear() = 0;
  virtual plat::UString GetName() const = 0;
  virtual void SetName(const plat::UString& name) = 0;
  virtual TFillStyleList* GetFillStyles() const = 0;
  virtual TLineStyleList* GetLineStyles() const = 0;
  virtual TEffectStyleList* GetEffectStyles() const = 0;
  virtual TFillStyleList* GetBackgroundFillStyles() const = 0;
  // Named exactly "Office" with default fill and background fill lists.
  virtual bool IsDefault() const = 0;
};

// A new scheme has four empty lists: users of a list fall back to the default
// styles for an index it does not hold.
class TThemeFormatScheme final : public IThemeFormatScheme {
 public:
  TThemeFormatScheme();
  // Takes the lists.
  TThemeFormatScheme(const plat::UString& name, std::unique_ptr<TFillStyleList> fillStyles,
                     std::unique_ptr<TLineStyleList> lineStyles, std::unique_ptr<TEffectStyleList> effectStyles,
                     std::unique_ptr<TFillStyleList> backgroundFillStyles);
  ~TThemeFormatScheme() override;
  static TThemeFormatSchemeRef CreateIntf() { return std::make_shared<TThemeFormatScheme>(); }

  TThemeFormatSchemeRef Clone() const override;
  void Clear() override;
  plat::UString GetName() const override { return name_; }
  void SetName(const plat::UString& name) override { name_ = name; }
  TFillStyleList* GetFillStyles() const override { return fillStyles_.get(); }
  TLineStyleList* GetLineStyles() const override { return lineStyles_.get(); }
  TEffectStyleList* GetEffectStyles() const override { return effectStyles_.get(); }
  TFillStyleList* GetBackgroundFillStyles() const override { return backgroundFillStyles_.get(); }
  bool IsDefault() const override;

 private:
  plat::UString name_;
  std::unique_ptr<TFillStyleList> fillStyles_;
  std::unique_ptr<TLineStyleList> lineStyles_;
  std::unique_ptr<TEffectStyleList> effectStyles_;
  std::unique_ptr<TFillStyleList> backgroundFillStyles_;
};

class IThemeElements : public TRefCountObject {
 public:
  // Clones of the three schemes.
  virtual TThemeElementsRef Clone() const = 0;
  // All three schemes are default.
  virtual bool IsDefault() const = 0;
  virtual TThemeColorSchemeRef GetColorScheme() const = 0;
  virtual TThemeFontSchemeRef GetFontScheme() const = 0;
  virtual TThemeFormatSchemeRef GetFormatScheme() const = 0;
};

class TThemeElements final : public IThemeElements {
 public:
  // The default schemes.
  TThemeElements();
  TThemeElements(TThemeColorSchemeRef colorScheme, TThemeFontSchemeRef fontScheme,
                 TThemeFormatSchemeRef formatScheme);
  static TThemeElementsRef CreateIntf() { return std::make_shared<TThemeElements>(); }

  TThemeElementsRef Clone() const override;
  bool IsDefault() const override;
  TThemeColorSchemeRef GetColorScheme() const override { return colorScheme_; }
  TThemeFontSchemeRef GetFontScheme() const override { return fontScheme_; }
  TThemeFormatSchemeRef GetFormatScheme() const override { return formatScheme_; }

 private:
  TThemeColorSchemeRef colorScheme_;
  TThemeFontSchemeRef fontScheme_;
  TThemeFormatSchemeRef formatScheme_;
};

class ITheme : public TRefCountObject {
 public:
  // Same name and version, cloned elements.
  virtual TThemeRef Clone() const = 0;
  virtual plat::UString GetName() const = 0;
  virtual void SetName(const plat::UString& name) = 0;
  // Shared, not copied.
  virtual TThemeElementsRef GetElements() const = 0;
  virtual int32_t GetThemeVersion() const = 0;
  // 0 marks a theme changed through the workbook.
  virtual void SetThemeVersion(int32_t version) = 0;
  // The built-in Office theme: its version, or (version changed) the name
  // "Office Theme" exactly with default elements. The BIFF8 writer stores a
  // standard theme as its version number alone.
  virtual bool IsStandardTheme() const = 0;
};

class TTheme final : public ITheme {
 public:
  // "Office Theme", version 124226, the default elements.
  TTheme();
  TTheme(int32_t themeVersion, TThemeElementsRef elements, const plat::UString& name);
  static TThemeRef CreateIntf() { return std::make_shared<TTheme>(); }

  TThemeRef Clone() const override;
  plat::UString GetName() const override { return name_; }
  void SetName(const plat::UString& name) override { name_ = name; }
  TThemeElementsRef GetElements() const override { return elements_; }
  int32_t GetThemeVersion() const override { return themeVersion_; }
  void SetThemeVersion(int32_t version) override { themeVersion_ = version; }
  bool IsStandardTheme() const override;

 private:
  plat::UString name_;
  int32_t themeVersion_;
  TThemeElementsRef elements_;
};

// A workbook's theme colour: 256 to 259 (bg1, tx1, bg2, tx2) are slots 0 to
// 3, the rest go to the colour scheme's GetColor (core error 165 outside 0 to
// 11, -1 included).
TDrawingColor GetColorTheme(const ITheme& theme, TThemeColor color);
// A workbook's theme font: kind 1 the minor font, 2 the major font (both
// still owned by the theme), none for any other kind.
TThemeFont* GetThemeFont(const ITheme& theme, int32_t kind);

}  // namespace dzv
