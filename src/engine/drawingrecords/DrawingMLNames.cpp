// The name tables of DrawingML values: each a list of names in value order
// (or with their values), looked up through a map built on first use.

#include "engine/drawingrecords/DrawingMLNames.h"

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dzv {

namespace {

using TNameMap = std::unordered_map<plat::UString, int32_t>;

struct TNamedValue {
  const char16_t* Name;
  int32_t Value;
};

// emplace keeps the first entry for a name, so a name that is listed twice keeps its first value.
TNameMap MapOf(std::initializer_list<TNamedValue> names) {
  TNameMap map;
  for (const TNamedValue& n : names) map.emplace(n.Name, n.Value);
  return map;
}

// Each lookup builds an owned plat::UString from the view, because the map is keyed by owned
// strings.
int32_t Find(const TNameMap& map, plat::UStringView name, int32_t fallback) {
  const auto it = map.find(plat::UString(name));
  return it == map.end() ? fallback : it->second;
}

// The value of a name as an enumeration, or none for a name the map lacks.
template <typename T>
Nullable<T> FindOptional(const TNameMap& map, plat::UStringView name) {
  // -1 marks a miss, so maps read through this function must hold only non-negative values; for
  // example "sq" gives cap 1, and "bevel" gives none.
  const int32_t v = Find(map, name, -1);
  return v < 0 ? Nullable<T>() : Nullable<T>(static_cast<T>(v));
}

// These tables are indexed by enumeration value for the name writers below. Their order must match
// the values that the reading maps give.
constexpr const char16_t* kFlipNames[] = {u"none", u"x", u"y", u"xy"};
constexpr const char16_t* kPathShadeNames[] = {u"shape", u"circle", u"rect"};
constexpr const char16_t* kRectAlignNames[] = {u"tl", u"t", u"tr", u"l", u"ctr", u"r", u"bl", u"b", u"br"};

const TNameMap& FlipMap() {
  // "none" is not listed because the fallback 0 already covers it.
  static const TNameMap map = MapOf({{u"x", 1}, {u"y", 2}, {u"xy", 3}});
  return map;
}

const TNameMap& RectAlignMap() {
  // Values are the table positions, so "ctr" reads as 4 and DrawingRectAlignName(4) writes "ctr"
  // back.
  static const TNameMap map = [] {
    TNameMap m;
    for (int32_t i = 0; i < 9; ++i) m.emplace(kRectAlignNames[i], i);
    return m;
  }();
  return map;
}

// The short preset colour name with its long forms and grey spellings.
void AddPresetAliases(TNameMap& map, const plat::UString& name, int32_t value) {
  // forms starts with the name itself. For example, "dkSlateGray" gains "darkSlateGray", then
  // "dkSlateGrey" and "darkSlateGrey".
  std::vector<plat::UString> forms{name};
  static constexpr std::pair<const char16_t*, const char16_t*> kPrefixes[] = {
      {u"dk", u"dark"}, {u"lt", u"light"}, {u"med", u"medium"}};
  for (const auto& [shortForm, longForm] : kPrefixes) {
    const plat::UString prefix(shortForm);
    // A prefix counts only when a capital letter follows it; for example "ltGreen" matches "lt",
    // but a bare "dk" or "dkgreen" does not.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name[prefix.size()] >= u'A' && name[prefix.size()] <= u'Z')
      forms.push_back(plat::UString(longForm) + name.substr(prefix.size()));
  }
  // count is taken before the loop, so the grey forms pushed inside the loop are not visited
  // again.
  const size_t count = forms.size();
  for (size_t i = 0; i < count; ++i) {
    plat::UString grey = forms[i];
    bool changed = false;
    // Each "ray" preceded by g or G becomes "rey" in place, so "Gray" and "gray" both change. at
    // += 3 then steps past the replaced letters.
    for (size_t at = 0; (at = grey.find(u"ray", at)) != plat::UString::npos; at += 3) {
      if (at > 0 && (grey[at - 1] == u'g' || grey[at - 1] == u'G')) {
        grey[at] = u'r';
        grey[at + 1] = u'e';
        grey[at + 2] = u'y';
        changed = true;
      }
    }
    if (changed) forms.push_back(grey);
  }
  // A form already in the map keeps the value it got first, so a spelling shared by two colours
  // keeps the earlier colour's number.
  for (const plat::UString& form : forms) map.emplace(form, value);
}

}  // namespace

TFlipMode DrawingFlipModeFromName(plat::UStringView name) {
  // The cast takes the map value directly, and names the map lacks give 0, which is none.
  return static_cast<TFlipMode>(Find(FlipMap(), name, 0));
}

plat::UString DrawingFlipModeName(TFlipMode mode) {
  const auto i = static_cast<int32_t>(mode);
  // Values outside 0..3 write "none" instead of indexing past the table.
  return i >= 0 && i < 4 ? kFlipNames[i] : kFlipNames[0];
}

TPathShadeType DrawingPathShadeFromName(plat::UStringView name) {
  static const TNameMap map = MapOf({{u"circle", 1}, {u"rect", 2}});
  return static_cast<TPathShadeType>(Find(map, name, 0));
}

plat::UString DrawingPathShadeName(TPathShadeType shade) {
  const auto i = static_cast<int32_t>(shade);
  // The writer does the same range check: values outside 0..2 write "shape".
  return i >= 0 && i < 3 ? kPathShadeNames[i] : kPathShadeNames[0];
}

TDrawingRectAlign DrawingRectAlignFromName(plat::UStringView name) {
  return static_cast<TDrawingRectAlign>(Find(RectAlignMap(), name, 0));
}

plat::UString DrawingRectAlignName(TDrawingRectAlign align) {
  const auto i = static_cast<int32_t>(align);
  return i >= 0 && i < 9 ? kRectAlignNames[i] : kRectAlignNames[0];
}

int32_t DrawingBlackWhiteModeFromName(plat::UStringView name) {
  static const TNameMap map =
      MapOf({{u"clr", 0}, {u"auto", 1}, {u"gray", 2}, {u"ltGray", 3}, {u"invGray", 4}, {u"grayWhite", 5},
             {u"blackGray", 6}, {u"blackWhite", 7}, {u"black", 8}, {u"white", 9}, {u"hidden", 10}});
  return Find(map, name, 0);
}

TLineDashing DrawingLineDashingFromName(plat::UStringView name) {
  static const TNameMap map =
      MapOf({{u"solid", 0}, {u"sysDash", 1}, {u"sysDot", 2}, {u"sysDashDot", 3}, {u"sysDashDotDot", 4},
             {u"dot", 5}, {u"dash", 6}, {u"lgDash", 7}, {u"dashDot", 8}, {u"lgDashDot", 9}, {u"lgDashDotDot", 10}});
  return static_cast<TLineDashing>(Find(map, name, 0));
}

Nullable<TLineCap> DrawingLineCapFromName(plat::UStringView name) {
  static const TNameMap map = MapOf({{u"rnd", 0}, {u"sq", 1}, {u"flat", 2}});
  return FindOptional<TLineCap>(map, name);
}

Nullable<TPenAlignment> DrawingPenAlignmentFromName(plat::UStringView name) {
  static const TNameMap map = MapOf({{u"ctr", 0}, {u"in", 1}});
  return FindOptional<TPenAlignment>(map, name);
}

Nullable<TCompoundLineType> DrawingCompoundLineFromName(plat::UStringView name) {
  static const TNameMap map =
      MapOf({{u"sng", 0}, {u"dbl", 1}, {u"thickThin", 2}, {u"thinThick", 3}, {u"tri", 4}});
  return FindOptional<TCompoundLineType>(map, name);
}

TArrowStyle DrawingArrowStyleFromName(plat::UStringView name) {
  static const TNameMap map =
      MapOf({{u"none", 0}, {u"triangle", 1}, {u"stealth", 2}, {u"diamond", 3}, {u"oval", 4}, {u"arrow", 5}});
  return static_cast<TArrowStyle>(Find(map, name, 0));
}

int32_t DrawingArrowSizeFromName(plat::UStringView name) {
  // There is no table here. Anything other than "sm" or "lg", including "med" and an empty name,
  // gives the middle size 1.
  if (name == u"sm") return 0;
  if (name == u"lg") return 2;
  return 1;
}

TOverlayBlendMode DrawingBlendModeFromName(plat::UStringView name) {
  static const TNameMap map = MapOf({{u"over", 0}, {u"mult", 1}, {u"screen", 2}, {u"darken", 3}, {u"lighten", 4}});
  return static_cast<TOverlayBlendMode>(Find(map, name, 0));
}

TBlipCompression DrawingBlipCompressionFromName(plat::UStringView name) {
  static const TNameMap map = MapOf({{u"email", 1}, {u"screen", 2}, {u"print", 3}, {u"hqprint", 4}});
  return static_cast<TBlipCompression>(Find(map, name, 0));
}

TPresetShadowEffectType DrawingPresetShadowFromName(plat::UStringView name) {
  static const TNameMap map = [] {
    TNameMap m;
    // The names "shdw1" to "shdw20" are built in ASCII and widened one character at a time. Each
    // value is one less than the number, so "shdw1" gives 0 and "shdw20" gives 19.
    for (int32_t i = 1; i <= 20; ++i) {
      const std::string text = "shdw" + std::to_string(i);
      m.emplace(plat::UString(text.begin(), text.end()), i - 1);
    }
    return m;
  }();
  // An unknown name gives 0, the same value as "shdw1".
  return Find(map, name, 0);
}

TThemeColor DrawingThemeColorFromName(plat::UStringView name) {
  static const TNameMap map =
      MapOf({{u"lt1", 0}, {u"dk1", 1}, {u"lt2", 2}, {u"dk2", 3}, {u"accent1", 4}, {u"accent2", 5},
             {u"accent3", 6}, {u"accent4", 7}, {u"accent5", 8}, {u"accent6", 9}, {u"hlink", 10},
             {u"folHlink", 11}, {u"bg1", 256}, {u"tx1", 257}, {u"bg2", 258}, {u"tx2", 259}});
  // The fallback -1 lets callers tell an unknown name (such as "phClr") from "lt1". The values 256
  // to 259 pass through unchanged.
  return Find(map, name, -1);
}

TThemeColor DrawingThemeColorFromNameClamped(plat::UStringView name) {
  const TThemeColor theme = DrawingThemeColorFromName(name);
  // Only 0 to 11 pass. For example "bg1" (256) and an unknown name (-1) both become 0, the value
  // of "lt1".
  return theme >= 0 && theme <= 11 ? theme : 0;
}

TSystemColor DrawingSystemColorFromName(plat::UStringView name) {
  static const TNameMap map = [] {
    TNameMap m;
    // The keys come from SystemColorDrawingMLName for 1 to 30. If a name comes back twice, it
    // keeps the lower number.
    for (int32_t i = 1; i <= 30; ++i) m.emplace(SystemColorDrawingMLName(i), i);
    return m;
  }();
  return Find(map, name, 0);
}

TPresetColor DrawingPresetColorFromName(plat::UStringView name) {
  static const TNameMap map = [] {
    TNameMap m;
    // Each of the 140 preset names adds its short form and all of its aliases. The static map is
    // built once, on the first call.
    for (int32_t i = 1; i <= 140; ++i) AddPresetAliases(m, PresetColorName(i), i);
    return m;
  }();
  return Find(map, name, 0);
}

}  // namespace dzv
