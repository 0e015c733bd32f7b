#pragma once
// The font scheme of a theme: a major (headings) and a minor (body) font, each
// with a Latin, an East Asian and a complex-script typeface and one typeface
// per script tag; the engine's default scheme; and the font records of shape
// styles and charts.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/DzvFont.h"
#include "engine/drawing/ThemeTextFont.h"
#include "platform/rtl/UString.h"

namespace dzv {

struct TFontScriptDef {
  plat::UString Script;  // a script tag such as "Jpan"
  plat::UString Typeface;
};

class TCoreThemeFont : public TDudoZovObject {};

class TThemeFont final : public TCoreThemeFont {
 public:
  TThemeTextFont Latin, EastAsian, ComplexScript;

  // Three empty text fonts, no scripts.
  TThemeFont() = default;
  // The three text fonts, no scripts.
  static std::unique_ptr<TThemeFont> CreateWith(const TThemeTextFont& latin, const TThemeTextFont& eastAsian,
                                                const TThemeTextFont& complexScript);

  // An empty typeface removes a script that is there, and adds one that is
  // not; another typeface replaces the script's in its place, or appends it.
  // Tags compare case-sensitively.
  void SetScriptFont(const plat::UString& script, const plat::UString& typeface);
  // Empty when the script is not there.
  plat::UString GetScriptFont(const plat::UString& script) const;
  // The tags in the order they were added.
  std::vector<plat::UString> GetScripts() const { return scriptOrder_; }
  int32_t ScriptCount() const { return static_cast<int32_t>(scriptOrder_.size()); }

  std::unique_ptr<TThemeFont> Clone() const;
  // The text fonts and the scripts with their typefaces; not the order.
  bool Equals(const TDudoZovObject* other) const override;
  // The three text fonts.
  int32_t GetHashCode() const override;

 private:
  std::unordered_map<plat::UString, plat::UString> scriptFonts_;
  std::vector<plat::UString> scriptOrder_;
};

// Cambria with its Panose, no East Asian or complex-script typeface, and the
// 30 scripts of the major table.
std::unique_ptr<TThemeFont> DefaultMajorFont();
// Calibri and the minor table.
std::unique_ptr<TThemeFont> DefaultMinorFont();
// The 30 scripts of the default major or minor font, in table order.
const std::vector<TFontScriptDef>& DefaultScriptFonts(bool major);

class IThemeFontScheme;
using TThemeFontSchemeRef = std::shared_ptr<IThemeFontScheme>;

class IThemeFontScheme : public TRefCountObject {
 public:
  virtual TThemeFontSchemeRef Clone() const = 0;
  virtual plat::UString GetName() const = 0;
  virtual void SetName(const plat::UString& name) = 0;
  virtual TThemeFont* GetMajorFont() const = 0;
  // Takes the font over; none installs a new default major font.
  virtual void SetMajorFont(std::unique_ptr<TThemeFont> font) = 0;
  virtual TThemeFont* GetMinorFont() const = 0;
  virtual void SetMinorFont(std::unique_ptr<TThemeFont> font) = 0;
  // Named exactly "Office", Latin typefaces Cambria and Calibri with nothing
  // else set (no Panose), no East Asian or complex-script typeface, and only
  // scripts with the default tables' typefaces.
  virtual bool IsDefault() const = 0;
};

class TThemeFontScheme final : public IThemeFontScheme {
 public:
  // "Office" with the default fonts.
  TThemeFontScheme();
  // Clones of the fonts; none gives the default font.
  TThemeFontScheme(const plat::UString& name, const TThemeFont* majorFont, const TThemeFont* minorFont);
  static TThemeFontSchemeRef CreateIntf() { return std::make_shared<TThemeFontScheme>(); }
  static TThemeFontSchemeRef CreateWith(const plat::UString& name, const TThemeFont* majorFont,
                                        const TThemeFont* minorFont) {
    return std::make_shared<TThemeFontScheme>(name, majorFont, minorFont);
  }

  TThemeFontSchemeRef Clone() const override;
  plat::UString GetName() const override { return name_; }
  void SetName(const plat::UString& name) override { name_ = name; }
  TThemeFont* GetMajorFont() const override { return majorFont_.get(); }
  void SetMajorFont(std::unique_ptr<TThemeFont> font) override;
  TThemeFont* GetMinorFont() const override { return minorFont_.get(); }
  void SetMinorFont(std::unique_ptr<TThemeFont> font) override;
  bool IsDefault() const override;

 private:
  std::unique_ptr<TThemeFont> majorFont_, minorFont_;
  plat::UString name_ = u"Office";
};

class IShapeFont;
using TShapeFontRef = std::shared_ptr<IShapeFont>;

// The font reference of a shape style ("fontRef").
class IShapeFont : public TRefCountObject {
 public:
  virtual TShapeFontRef Clone() const = 0;
  // 0 none, 1 minor, 2 major.
  virtual int32_t GetFontIndex() const = 0;
  virtual void SetFontIndex(int32_t index) = 0;
  virtual TDrawingColor GetColor() const = 0;
  virtual void SetColor(const TDrawingColor& color) = 0;
};

class TShapeFont final : public IShapeFont {
 public:
  TShapeFont(int32_t fontIndex, const TDrawingColor& color) : fontIndex_(fontIndex), color_(color) {}
  static TShapeFontRef CreateIntf(int32_t fontIndex, const TDrawingColor& color) {
    return std::make_shared<TShapeFont>(fontIndex, color);
  }
  TShapeFontRef Clone() const override { return CreateIntf(fontIndex_, color_); }
  int32_t GetFontIndex() const override { return fontIndex_; }
  void SetFontIndex(int32_t index) override { fontIndex_ = index; }
  TDrawingColor GetColor() const override { return color_; }
  void SetColor(const TDrawingColor& color) override { color_ = color; }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  int32_t fontIndex_;
  TDrawingColor color_;
};

// A chart font with its scale (-1 when unset).
struct TDzvChartFont {
  double Scale = 0;
  TDzvFont Font;

  static TDzvChartFont Empty() { return TDzvChartFont{-1.0, TDzvFont::Unset()}; }
  static TDzvChartFont Default() { return TDzvChartFont{0, TDzvFont::Default()}; }
  static TDzvChartFont Create(const TDzvFont& font) { return TDzvChartFont{1.0, font}; }
  static TDzvChartFont Create(double scale, const TDzvFont& font) { return TDzvChartFont{scale, font}; }
  bool IsEmpty() const { return Font.IsEmpty(); }
  bool HasValue() const { return !IsEmpty(); }
  void Clear() { *this = TDzvChartFont{0, TDzvFont::Init()}; }
};

}  // namespace dzv
