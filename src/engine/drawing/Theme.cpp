/*
 * Builds the theme model from nested parts: TTheme holds TThemeElements, which holds a colour
 * scheme, a font scheme and a format scheme. Each part is cloned deeply by Clone and compared with
 * the built-in default by IsDefault. Free functions give the theme version of a spreadsheet format
 * and the built-in scheme colour of a slot, and look up a colour or font of a theme. Colour slots
 * are checked to lie in 0 to 11 and within the scheme before any read or write.
 */
#include "engine/drawing/Theme.h"

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DzvMessages.h"

namespace dzv {
namespace {

constexpr TSystemColor kSystemWindow = 28;
constexpr TSystemColor kSystemWindowText = 30;
// Slots 0 and 1 are system colours; slots 2 to 11 take kDefaultPalette in order.
constexpr int32_t kPrimaryThemeColorCount = 12;

constexpr uint32_t kDefaultPalette[] = {0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D, 0x9BBB59,
                                        0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};

}  // namespace

int32_t ThemeVersionOfFormat(TSpreadsheetFormat format) {
  switch (format) {
    case TSpreadsheetFormat::v2007:
    // 2007 and 2010 share the default version; formats not listed give -1.
    case TSpreadsheetFormat::v2010: return kDefaultThemeVersion;
    case TSpreadsheetFormat::v2013: return 153222;
    case TSpreadsheetFormat::v2016: return 164011;
    case TSpreadsheetFormat::v2019: return 166925;
    default: return -1;
  }
}

bool IsValidPrimaryThemeColor(int32_t slot) { return slot >= 0 && slot < kPrimaryThemeColorCount; }

TDrawingColor DefaultSchemeColor(int32_t slot) {
  if (slot == 0) return TDrawingColor::FromSystem(kSystemWindow);
  if (slot == 1) return TDrawingColor::FromSystem(kSystemWindowText);
  if (!IsValidPrimaryThemeColor(slot)) return TDrawingColor::Transparent();
  // Slot 2 reads kDefaultPalette[0]; each entry is 0xRRGGBB, split into its three bytes.
  const uint32_t rgb = kDefaultPalette[slot - 2];
  return TDrawingColor::FromRgb(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                static_cast<uint8_t>(rgb));
}

TDrawingColor GetColorTheme(const ITheme& theme, TThemeColor color) {
  // Colours 256 to 259 fold onto slots 0 to 3, so 257 reads slot 1. GetColor raises for any other
  // colour outside the slots.
  if (color >= 256 && color <= 259) color -= 256;
  return theme.GetElements()->GetColorScheme()->GetColor(color);
}

TThemeFont* GetThemeFont(const ITheme& theme, int32_t kind) {
  const TThemeFontSchemeRef fonts = theme.GetElements()->GetFontScheme();
  // Kind 1 is the minor font and kind 2 the major; any other kind gives null.
  return kind == 1 ? fonts->GetMinorFont() : kind == 2 ? fonts->GetMajorFont() : nullptr;
}

// ---- TThemeColorScheme ----

void TThemeColorScheme::Reset() {
  name_ = u"Office";
  // Rebuilds all 12 slots from the defaults, dropping whatever the scheme held.
  colors_.clear();
  for (int32_t i = 0; i < kPrimaryThemeColorCount; ++i) colors_.push_back(DefaultSchemeColor(i));
}

TThemeColorSchemeRef TThemeColorScheme::Clone() const {
  auto r = std::make_shared<TThemeColorScheme>();
  r->name_ = name_;
  r->colors_ = colors_;
  return r;
}

bool TThemeColorScheme::IsDefault() const {
  if (name_ != u"Office" || colors_.size() != static_cast<size_t>(kPrimaryThemeColorCount)) return false;
  for (int32_t i = 0; i < kPrimaryThemeColorCount; ++i)
    if (!(colors_[static_cast<size_t>(i)] == DefaultSchemeColor(i))) return false;
  return true;
}

void TThemeColorScheme::CheckSlot(int32_t slot) const {
  // The second test also covers a scheme holding fewer than 12 colours.
  if (!IsValidPrimaryThemeColor(slot) || static_cast<size_t>(slot) >= colors_.size())
    DzvRaiseCoreError(165, {u"Theme"});
}

TDrawingColor TThemeColorScheme::GetColor(int32_t slot) const {
  CheckSlot(slot);
  return colors_[static_cast<size_t>(slot)];
}

void TThemeColorScheme::SetColor(int32_t slot, const TDrawingColor& color) {
  CheckSlot(slot);
  // A scheme colour may not itself refer to a theme colour.
  if (color.ColorType == TDrawingColorType::Theme) DzvRaiseCoreError(168);
  colors_[static_cast<size_t>(slot)] = color;
}

// ---- TThemeFormatScheme ----

TThemeFormatScheme::TThemeFormatScheme()
    : TThemeFormatScheme(u"Office", std::make_unique<TFillStyleList>(), std::make_unique<TLineStyleList>(),
                         std::make_unique<TEffectStyleList>(), std::make_unique<TFillStyleList>()) {}

TThemeFormatScheme::TThemeFormatScheme(const plat::UString& name, std::unique_ptr<TFillStyleList> fillStyles,
                                       std::unique_ptr<TLineStyleList> lineStyles,
                                       std::unique_ptr<TEffectStyleList> effectStyles,
                                       std::unique_ptr<TFillStyleList> backgroundFillStyles)
    : name_(name),
      fillStyles_(std::move(fillStyles)),
      lineStyles_(std::move(lineStyles)),
      effectStyles_(std::move(effectStyles)),
      backgroundFillStyles_(std::move(backgroundFillStyles)) {}

TThemeFormatScheme::~TThemeFormatScheme() = default;

TThemeFormatSchemeRef TThemeFormatScheme::Clone() const {
  // Each of the four lists is cloned, so the copy shares no list with this scheme.
  return std::make_shared<TThemeFormatScheme>(name_, fillStyles_->Clone(), lineStyles_->Clone(),
                                              effectStyles_->Clone(), backgroundFillStyles_->Clone());
}

void TThemeFormatScheme::Clear() {
  // Empties the lists but keeps the name.
  fillStyles_->Clear();
  lineStyles_->Clear();
  effectStyles_->Clear();
  backgroundFillStyles_->Clear();
}

bool TThemeFormatScheme::IsDefault() const {
  // Only the name and the fill and background fill lists decide; the background list is checked
  // with the background flag set.
  return name_ == u"Office" && fillStyles_->IsDefault(false) && backgroundFillStyles_->IsDefault(true);
}

// ---- TThemeElements ----

TThemeElements::TThemeElements()
    : TThemeElements(TThemeColorScheme::CreateIntf(), TThemeFontScheme::CreateIntf(),
                     TThemeFormatScheme::CreateIntf()) {}

TThemeElements::TThemeElements(TThemeColorSchemeRef colorScheme, TThemeFontSchemeRef fontScheme,
                               TThemeFormatSchemeRef formatScheme)
    : colorScheme_(std::move(colorScheme)),
      fontScheme_(std::move(fontScheme)),
      formatScheme_(std::move(formatScheme)) {}

TThemeElementsRef TThemeElements::Clone() const {
  // A deep copy: each scheme is cloned rather than shared.
  return std::make_shared<TThemeElements>(colorScheme_->Clone(), fontScheme_->Clone(), formatScheme_->Clone());
}

bool TThemeElements::IsDefault() const {
  return colorScheme_->IsDefault() && fontScheme_->IsDefault() && formatScheme_->IsDefault();
}

// ---- TTheme ----

TTheme::TTheme() : TTheme(kDefaultThemeVersion, TThemeElements::CreateIntf(), u"Office Theme") {}

TTheme::TTheme(int32_t themeVersion, TThemeElementsRef elements, const plat::UString& name)
    : name_(name), themeVersion_(themeVersion), elements_(std::move(elements)) {}

TThemeRef TTheme::Clone() const { return std::make_shared<TTheme>(themeVersion_, elements_->Clone(), name_); }

bool TTheme::IsStandardTheme() const {
  // The default theme version alone makes a theme standard, whatever its name or elements.
  if (themeVersion_ == kDefaultThemeVersion) return true;
  return name_ == u"Office Theme" && elements_->IsDefault();
}

// The major and the minor font: the theme record files the kept XML of
// their elements under them.
const void* TTheme::GetPreservedPartOwner(int32_t index) const {
  if (!elements_) return nullptr;
  const TThemeFontSchemeRef fonts = elements_->GetFontScheme();
  if (!fonts) return nullptr;
  // Index 0 is the major font and index 1 the minor. Any other index, null elements or a null font
  // scheme gives null.
  if (index == 0) return fonts->GetMajorFont();
  if (index == 1) return fonts->GetMinorFont();
  return nullptr;
}

}  // namespace dzv
