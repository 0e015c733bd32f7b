/*
 * Implements theme fonts: comparing and hashing text fonts, resolving "+mj-" and "+mn-" font
 * references against a workbook's theme, the per-script typefaces of a theme font, and the font
 * scheme with its defaults. A fixed table of script tags feeds two lazily built default tables,
 * one minor and one major. DefaultFont copies a table into new fonts in table order, and
 * HasDefaultScripts checks fonts against it. TThemeFont keeps a map from tag to typeface and a
 * vector of tags, changed together so the order survives, and Clone replays that order.
 * TThemeFontScheme owns its two fonts and replaces a missing one with a default.
 */
#include "engine/drawing/ThemeFont.h"

#include <algorithm>

#include "engine/core/Hashing.h"

namespace dzv {
namespace {

// The scripts of the default fonts, in table order, with the major and the
// minor typeface.
struct TScriptRow {
  const char16_t* Script;
  // A null Minor makes the minor table reuse Major, as TDefaultScripts does below.
  const char16_t* Major;
  const char16_t* Minor;
};

constexpr TScriptRow kScriptRows[] = {
    {u"Jpan", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", nullptr},
    {u"Hang", u"\uB9D1\uC740 \uACE0\uB515", nullptr},
    {u"Hans", u"\u5B8B\u4F53", nullptr},
    {u"Hant", u"\u65B0\u7D30\u660E\u9AD4", nullptr},
    {u"Arab", u"Times New Roman", u"Arial"},
    {u"Hebr", u"Times New Roman", u"Arial"},
    {u"Thai", u"Tahoma", nullptr},
    {u"Ethi", u"Nyala", nullptr},
    {u"Beng", u"Vrinda", nullptr},
    {u"Gujr", u"Shruti", nullptr},
    {u"Khmr", u"MoolBoran", u"DaunPenh"},
    {u"Knda", u"Tunga", nullptr},
    {u"Guru", u"Raavi", nullptr},
    {u"Cans", u"Euphemia", nullptr},
    {u"Cher", u"Plantagenet Cherokee", nullptr},
    {u"Yiii", u"Microsoft Yi Baiti", nullptr},
    {u"Tibt", u"Microsoft Himalaya", nullptr},
    {u"Thaa", u"MV Boli", nullptr},
    {u"Deva", u"Mangal", nullptr},
    {u"Telu", u"Gautami", nullptr},
    {u"Taml", u"Latha", nullptr},
    {u"Syrc", u"Estrangelo Edessa", nullptr},
    {u"Orya", u"Kalinga", nullptr},
    {u"Mlym", u"Kartika", nullptr},
    {u"Laoo", u"DokChampa", nullptr},
    {u"Sinh", u"Iskoola Pota", nullptr},
    {u"Mong", u"Mongolian Baiti", nullptr},
    {u"Viet", u"Times New Roman", u"Arial"},
    {u"Uigh", u"Microsoft Uighur", nullptr},
    {u"Geor", u"Sylfaen", nullptr},
};

using TScriptMap = std::unordered_map<plat::UString, plat::UString>;

struct TDefaultScripts {
  // Index 0 holds the minor and index 1 the major entries, so a bool major selects directly. Table
  // keeps table order for DefaultScriptFonts, and Map serves the lookups of HasDefaultScripts.
  std::vector<TFontScriptDef> Table[2];  // minor, major
  TScriptMap Map[2];

  TDefaultScripts() {
    for (const TScriptRow& row : kScriptRows)
      for (int major = 0; major < 2; ++major) {
        // This reads as (major || !row.Minor) ? Major : Minor. The "Arab" row gives Times New
        // Roman for major and Arial for minor, while "Thai" gives Tahoma for both.
        const char16_t* typeface = major || !row.Minor ? row.Major : row.Minor;
        Table[major].push_back(TFontScriptDef{row.Script, typeface});
        Map[major].emplace(row.Script, typeface);
      }
  }
};

// Built on first use and only read afterwards.
const TDefaultScripts& DefaultScripts() {
  // As a function-local static, C++ builds it once, even when several threads call it first.
  static const TDefaultScripts scripts;
  return scripts;
}

std::unique_ptr<TThemeFont> DefaultFont(bool major) {
  // Empty typeface, empty Panose, pitch family 0 and charset 1 is exactly what IsPlainFont(u"")
  // accepts; it serves as the East Asian and complex-script font.
  const TThemeTextFont none = TThemeTextFont::Create(u"", u"", 0, 1);
  auto font = TThemeFont::CreateWith(major ? TThemeTextFont::Create(u"Cambria", u"020F0302020204030204", 0, 1)
                                           : TThemeTextFont::Create(u"Calibri", u"020F0502020204030204", 0, 1),
                                     none, none);
  // Appends all 30 scripts in table order; no typeface in the table is empty, so each call adds
  // rather than removes.
  for (const TFontScriptDef& d : DefaultScriptFonts(major)) font->SetScriptFont(d.Script, d.Typeface);
  return font;
}

// Checks only the scripts the font has: each must be a default tag with the identical typeface. A
// font with no scripts passes, while an extra tag or a changed typeface fails.
bool HasDefaultScripts(const TThemeFont& font, bool major) {
  const TScriptMap& defaults = DefaultScripts().Map[major];
  for (const plat::UString& script : font.GetScripts()) {
    const auto it = defaults.find(script);
    if (it == defaults.end() || it->second != font.GetScriptFont(script)) return false;
  }
  return true;
}

// Installs font (a new default font for none) in place of the held one; the
// font the slot already holds stays as it is.
void ReplaceFont(std::unique_ptr<TThemeFont>& slot, std::unique_ptr<TThemeFont> font, bool major) {
  // Without this check, the assignment below would destroy the font being installed and font would
  // then delete it again; releasing drops the second owner instead.
  if (font && font.get() == slot.get()) {
    (void)font.release();  // already ours
    return;
  }
  slot = font ? std::move(font) : DefaultFont(major);
}

bool IsPlainTextFonts(const TThemeFont& font, plat::UStringView latin) {
  return font.Latin.IsPlainFont(latin) && font.EastAsian.IsPlainFont(u"") && font.ComplexScript.IsPlainFont(u"");
}

}  // namespace

// ---- TThemeTextFont ----

int32_t TThemeTextFont::CompareTo(const TThemeTextFont& o) const {
  // Clamps the three-way comparison of TThemeTextFont to -1, 0 or 1.
  const auto c = *this <=> o;
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t TThemeTextFont::GetHashCode() const { return HashVarRecArray({Typeface, Panose, PitchFamily, CharSet}); }

bool TThemeTextFont::IsPlainFont(plat::UStringView name) const {
  // All four fields must hold their plain values; a Panose string alone makes a font not plain.
  return Typeface == name && PitchFamily == 0 && CharSet == 1 && Panose.empty();
}

// ---- theme font references ----

int32_t IsThemeFontReference(plat::UStringView name) {
  // 2 and 1 match the kinds GetThemeFont takes and the indices of IShapeFont: "+mj-lt" gives 2,
  // "+mn-ea" gives 1 and "mj-lt" gives 0.
  if (name.starts_with(u"+mj-")) return 2;
  if (name.starts_with(u"+mn-")) return 1;
  return 0;
}

Nullable<TThemeTextFont> PickThemeTextFont(plat::UStringView name, const TThemeFont* font) {
  // Only the text after the four-character prefix picks the text font, and the prefix itself is
  // not checked here. "+mn-cs" gives ComplexScript, while "+mn-" or "+mn-ltx" give none.
  if (name.size() <= 3 || !font) return {};
  const plat::UStringView code = name.substr(std::min<size_t>(4, name.size()));
  if (code == u"lt") return font->Latin;
  if (code == u"ea") return font->EastAsian;
  if (code == u"cs") return font->ComplexScript;
  return {};
}

plat::UString ResolveThemeFontName(plat::UStringView name, IThemeFontWorkbook* workbook) {
  // The name comes back unchanged when it is no resolvable reference: no workbook, no prefix, a
  // null theme font or an unknown code.
  if (name.empty() || !workbook) return plat::UString(name);
  const int32_t kind = IsThemeFontReference(name);
  if (kind == 0) return plat::UString(name);
  const Nullable<TThemeTextFont> picked = PickThemeTextFont(name, workbook->GetThemeFont(kind));
  return picked.GetHasValue() ? picked.GetValue().Typeface : plat::UString(name);
}

// ---- TThemeFont ----

std::unique_ptr<TThemeFont> TThemeFont::CreateWith(const TThemeTextFont& latin, const TThemeTextFont& eastAsian,
                                                   const TThemeTextFont& complexScript) {
  auto font = std::make_unique<TThemeFont>();
  font->Latin = latin;
  font->EastAsian = eastAsian;
  font->ComplexScript = complexScript;
  return font;
}

void TThemeFont::SetScriptFont(const plat::UString& script, const plat::UString& typeface) {
  const auto it = scriptFonts_.find(script);
  // A new tag is appended to scriptOrder_. Removal erases the tag there too, and find always
  // locates it because both containers change together.
  if (it == scriptFonts_.end()) {
    scriptFonts_.emplace(script, typeface);
    scriptOrder_.push_back(script);
  } else if (typeface.empty()) {
    scriptFonts_.erase(it);
    scriptOrder_.erase(std::find(scriptOrder_.begin(), scriptOrder_.end(), script));
  } else {
    it->second = typeface;
  }
}

plat::UString TThemeFont::GetScriptFont(const plat::UString& script) const {
  const auto it = scriptFonts_.find(script);
  return it == scriptFonts_.end() ? plat::UString() : it->second;
}

std::unique_ptr<TThemeFont> TThemeFont::Clone() const {
  auto font = CreateWith(Latin, EastAsian, ComplexScript);
  // Replays scriptOrder_, so the clone keeps the order; a stored empty typeface is added again
  // because the tag is absent in the new font.
  for (const plat::UString& script : scriptOrder_) font->SetScriptFont(script, scriptFonts_.at(script));
  return font;
}

bool TThemeFont::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TThemeFont*>(other);
  if (!o || Latin != o->Latin || EastAsian != o->EastAsian || ComplexScript != o->ComplexScript) return false;
  // Map equality ignores scriptOrder_, so the same scripts added in another order are equal;
  // GetHashCode leaves scripts out, so equal fonts still hash alike.
  return scriptFonts_ == o->scriptFonts_;
}

int32_t TThemeFont::GetHashCode() const {
  return HashVarRecArray({Latin.GetHashCode(), EastAsian.GetHashCode(), ComplexScript.GetHashCode()});
}

const std::vector<TFontScriptDef>& DefaultScriptFonts(bool major) { return DefaultScripts().Table[major]; }
std::unique_ptr<TThemeFont> DefaultMajorFont() { return DefaultFont(true); }
std::unique_ptr<TThemeFont> DefaultMinorFont() { return DefaultFont(false); }

// ---- TThemeFontScheme ----

TThemeFontScheme::TThemeFontScheme() : majorFont_(DefaultMajorFont()), minorFont_(DefaultMinorFont()) {}

TThemeFontScheme::TThemeFontScheme(const plat::UString& name, const TThemeFont* majorFont,
                                   const TThemeFont* minorFont)
    : majorFont_(majorFont ? majorFont->Clone() : DefaultMajorFont()),
      minorFont_(minorFont ? minorFont->Clone() : DefaultMinorFont()),
      name_(name) {}

TThemeFontSchemeRef TThemeFontScheme::Clone() const {
  // Goes through the constructor, which deep-copies both fonts.
  return CreateWith(name_, majorFont_.get(), minorFont_.get());
}

void TThemeFontScheme::SetMajorFont(std::unique_ptr<TThemeFont> font) {
  ReplaceFont(majorFont_, std::move(font), true);
}

void TThemeFontScheme::SetMinorFont(std::unique_ptr<TThemeFont> font) {
  ReplaceFont(minorFont_, std::move(font), false);
}

bool TThemeFontScheme::IsDefault() const {
  // Beyond the name, each Latin font must be plain with its typeface, both other text fonts plain
  // and empty, and every script must match its kind's default table.
  return name_ == u"Office" && IsPlainTextFonts(*majorFont_, u"Cambria") &&
         IsPlainTextFonts(*minorFont_, u"Calibri") && HasDefaultScripts(*majorFont_, true) &&
         HasDefaultScripts(*minorFont_, false);
}

// ---- TShapeFont ----

bool TShapeFont::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TShapeFont*>(other);
  // Both index and colour must match; an object that is no TShapeFont never equals.
  return o && fontIndex_ == o->fontIndex_ && color_ == o->color_;
}

int32_t TShapeFont::GetHashCode() const { return HashCombineInts({fontIndex_, color_.GetHashCode()}); }

}  // namespace dzv
