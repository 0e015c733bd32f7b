// CONVERT's units: the metric prefixes, the categories in the order they
// are searched, the size of each unit in its category's base unit, and the
// temperature offsets.
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "engine/core/Hashing.h"
#include "engine/functions/AnalysisMathFunctions.h"

namespace dzv {
namespace {

// A unit's size in its category's base unit. Offset is added to the unprefixed value before
// scaling by Factor, and in these tables it is nonzero only for temperatures.
struct TUnit {
  std::u16string_view Name;
  double Factor;
  double Offset = 0;
};

constexpr TUnit kMass[] = {{u"g", 1},           {u"u", 1.66053100460465e-24}, {u"sg", 14593.9029372064},
                           {u"lbm", 453.59237}, {u"ozm", 28.349523125}};
constexpr TUnit kDistance[] = {{u"m", 1},         {u"ft", 0.3048},  {u"in", 0.0254},  {u"mi", 1609.344},
                               {u"yd", 0.9144},   {u"Nmi", 1852},   {u"ang", 1e-10}, {u"pica", 0.00423333333333333}};
constexpr TUnit kTime[] = {{u"sec", 1}, {u"mn", 60}, {u"hr", 3600}, {u"day", 86400}, {u"yr", 31557600}};
constexpr TUnit kPressure[] = {{u"p", 1}, {u"Pa", 1}, {u"at", 101325}, {u"atm", 101325}, {u"mmHg", 133.322368421053}};
constexpr TUnit kForce[] = {{u"N", 1}, {u"dy", 1e-5}, {u"dyn", 1e-5}, {u"lbf", 4.4482216152605}};
constexpr TUnit kEnergy[] = {{u"J", 1},
                             {u"e", 1e-7},
                             {u"c", 4.184},
                             {u"cal", 4.1868},
                             {u"eV", 1.60219000146921e-19},
                             {u"ev", 1.60219000146921e-19},
                             {u"Wh", 3600},
                             {u"wh", 3600},
                             {u"hh", 2684519.53769617},
                             {u"HPh", 2684519.53769617},
                             {u"BTU", 1055.05585262},
                             {u"btu", 1055.05585262},
                             {u"flb", 1.3558179483314}};
constexpr TUnit kPower[] = {{u"h", 1}, {u"HP", 1}, {u"W", 0.00134102208959503}, {u"w", 0.00134102208959503}};
constexpr TUnit kMagnetism[] = {{u"T", 1}, {u"ga", 1e-4}};
// Celsius is the base: 212 F gives (212 - 32) * 5/9 = 100, and 373.15 K gives 373.15 - 273.15 =
// 100.
constexpr TUnit kTemperature[] = {{u"C", 1, 0},          {u"cel", 1, 0},      {u"F", 5.0 / 9, -32},
                                  {u"fah", 5.0 / 9, -32}, {u"K", 1, -273.15}, {u"kel", 1, -273.15}};

// Liquid measures are known by the hash of their names alone.
constexpr TUnit kLiquid[] = {{u"tsp", 1},   {u"tbs", 3},   {u"oz", 6},
                             {u"cup", 48},  {u"pt", 96},   {u"us_pt", 96},
                             {u"uk_pt", 115.291192848466}, {u"qt", 192},
                             {u"gal", 768}, {u"l", 202.884136211058}, {u"lt", 202.884136211058}};

// The unit names that accept a metric prefix; a name loses its first character only when the rest
// is one of these.
constexpr std::u16string_view kPrefixable[] = {u"J",  u"K",  u"N",  u"T",  u"W",   u"c",   u"e",   u"g",
                                               u"l",  u"m",  u"p",  u"u",  u"w",   u"Pa",  u"Wh",  u"at",
                                               u"dy", u"eV", u"ev", u"ga", u"lt",  u"wh",  u"ang", u"atm",
                                               u"cal", u"dyn", u"kel", u"sec", u"mmHg"};

// Maps a prefix character to its power of ten, or nothing for a character that is not a prefix.
std::optional<double> Prefix(char16_t c) {
  switch (c) {
    case u'E': return 1e18;
    case u'P': return 1e15;
    case u'T': return 1e12;
    case u'G': return 1e9;
    case u'M': return 1e6;
    case u'k': return 1e3;
    case u'h': return 1e2;
    case u'e': return 1e1;
    case u'd': return 1e-1;
    case u'c': return 1e-2;
    case u'm': return 1e-3;
    case u'u': return 1e-6;
    case u'n': return 1e-9;
    case u'p': return 1e-12;
    case u'f': return 1e-15;
    case u'a': return 1e-18;
    default: return std::nullopt;
  }
}

// The unit without its prefix, and the prefix's size (1 without one).
std::u16string_view StripPrefix(std::u16string_view unit, double& scale) {
  scale = 1;
  // A one-character name is never split.
  if (unit.size() < 2) return unit;
  const std::u16string_view rest = unit.substr(1);
  bool prefixable = false;
  for (std::u16string_view p : kPrefixable) prefixable = prefixable || p == rest;
  const std::optional<double> prefix = Prefix(unit[0]);
  // Both tests must pass: "km" becomes "m" with scale 1e3, while "mi" keeps its name because "i"
  // takes no prefix.
  if (!prefixable || !prefix) return unit;
  scale = *prefix;
  return rest;
}

struct TFound {
  int32_t Category = -1;
  TUnit Unit{};
};

// Searches the nine categories in order and returns the first exact name; a category of -1 means
// the name is unknown.
TFound FindUnit(std::u16string_view name) {
  static const std::array<std::span<const TUnit>, 9> categories = {
      kMass, kDistance, kTime, kPressure, kForce, kEnergy, kPower, kMagnetism, kTemperature};
  for (size_t c = 0; c < categories.size(); ++c)
    for (const TUnit& unit : categories[c])
      if (unit.Name == name) return {static_cast<int32_t>(c), unit};
  // Built once on first use and keyed by StrSwitchHash of each liquid name; liquids form a tenth
  // category, index 9.
  static const std::map<int32_t, double> liquid = [] {
    std::map<int32_t, double> byHash;
    for (const TUnit& unit : kLiquid) byHash.emplace(StrSwitchHash(unit.Name), unit.Factor);
    return byHash;
  }();
  // A liquid unit keeps the name as given, with Offset 0.
  if (const auto it = liquid.find(StrSwitchHash(name)); it != liquid.end())
    return {static_cast<int32_t>(categories.size()), TUnit{name, it->second}};
  return {};
}

}  // namespace

// Fails when either unit is unknown or the two lie in different categories.
bool analysis::ConvertUnits(double number, const plat::UString& from, const plat::UString& to, double& result) {
  double fromScale = 1, toScale = 1;
  const TFound f = FindUnit(StripPrefix(from, fromScale));
  const TFound t = FindUnit(StripPrefix(to, toScale));
  if (f.Category < 0 || f.Category != t.Category) return false;
  // Converts through the base unit: 2 km to m gives (2 * 1000 + 0) * 1 = 2000, then (2000 / 1 - 0)
  // / 1 = 2000. The target's steps undo the source's steps in reverse order.
  const double base = (number * fromScale + f.Unit.Offset) * f.Unit.Factor;
  result = (base / t.Unit.Factor - t.Unit.Offset) / toScale;
  return true;
}

}  // namespace dzv
