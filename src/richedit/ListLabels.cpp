/*
 * Turns list item labels into a numbering and back. ParseListLabel splits a label around its first
 * run of letters or digits and reads that run as a decimal, roman or letter value. NumberText
 * writes a value in a numbering, and RomanValue checks a roman reading by writing it back.
 * TLevelCount feeds each item's label through the parser and, per nesting level from ListLevelOf,
 * writes the running count with the item's own text around it. ListItemLevels applies ListLevelOf
 * to each list, one list for each range that ends at a list end.
 */
#include "richedit/ListLabels.h"

#include <algorithm>
#include <climits>

#include "platform/rtl/UString.h"
#include "richedit/REElement.h"

namespace richedit {

namespace {

bool IsDigitChar(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLowerChar(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpperChar(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAlnumChar(char16_t c) { return IsDigitChar(c) || IsLowerChar(c) || IsUpperChar(c); }

// The roman numerals' symbols, the subtractive pairs among them, largest first.
constexpr struct {
  const char16_t* text;
  int32_t value;
} kRomanSymbols[] = {{u"m", 1000}, {u"cm", 900}, {u"d", 500}, {u"cd", 400}, {u"c", 100}, {u"xc", 90}, {u"l", 50},
                     {u"xl", 40},  {u"x", 10},   {u"ix", 9},  {u"v", 5},    {u"iv", 4},  {u"i", 1}};

// The value of a roman numeral in one case, 0 when it is none.
int32_t RomanValue(plat::UStringView s) {
  // Works on a lowercase copy, so "XIV" and "xiv" both give 14; ParseListLabel turns away mixed
  // case itself.
  plat::UString lower;
  for (char16_t c : s) lower += IsUpperChar(c) ? static_cast<char16_t>(c + 32) : c;
  int32_t value = 0;
  plat::UStringView rest(lower);
  for (const auto& r : kRomanSymbols) {
    const plat::UStringView t(r.text);
    int repeats = 0;
    // Each symbol is taken up to three times and a subtractive pair once, in table order. A symbol
    // after a smaller one is left over in rest, so "vx" leaves "x" and gives 0.
    while (rest.substr(0, t.size()) == t && repeats < 3) {
      value += r.value;
      rest.remove_prefix(t.size());
      ++repeats;
      if (t.size() == 2) break;
    }
  }
  if (!rest.empty() || value == 0 || value > 3999) return 0;
  // Writing the value back turns away non-canonical readings: "ivi" sums to 5 but writes as "v",
  // so it gives 0, while "iv" writes as "iv" and gives 4.
  return NumberText(TLabelNumbering::LowerRoman, value) == lower ? value : 0;
}

}  // namespace

plat::UString BulletLabelText(const TBulletElement& b) {
  switch (b.Type) {
    case TBulletType::btCircle: return u"\u2022";
    case TBulletType::btSquare: return u"\u25AA";
    case TBulletType::btArrow: return u"\u2192";
    case TBulletType::btTick: return u"\u2713";
    case TBulletType::btStar: return u"\u2605";
    // Only the first "%d" is replaced, by the one-based index: format "%d." with Index 2 gives
    // "3.". A format without "%d" is shown as it stands.
    case TBulletType::btNumber: {
      plat::UString out(b.BulletFormat);
      const size_t at = out.find(u"%d");
      if (at != plat::UString::npos) out.replace(at, 2, plat::IntToStr(b.Index + 1));
      return out;
    }
    // Index 0 gives "a" and Index 1 gives "b".
    case TBulletType::btChar: return plat::UString(1, static_cast<char16_t>(u'a' + b.Index));
    case TBulletType::btCustom: return b.Bullet;
    case TBulletType::btNone: break;
  }
  // btNone, and any value outside the listed cases, gives an empty label.
  return {};
}

plat::UString NumberText(TLabelNumbering numbering, int32_t value) {
  // Letters and roman numerals count from one: a zero is written in digits.
  if (value < 1 && numbering != TLabelNumbering::Bullet && numbering != TLabelNumbering::Text)
    numbering = TLabelNumbering::Decimal;
  switch (numbering) {
    case TLabelNumbering::Decimal: return plat::IntToStr(value);
    case TLabelNumbering::LowerRoman:
    case TLabelNumbering::UpperRoman: {
      plat::UString out;
      // Values above 3999 are written as 3999; values below one were turned to decimal above.
      // Symbols are taken greedily, largest first: 1994 gives "m", "cm", "xc", "iv", which is
      // "mcmxciv".
      int32_t v = std::clamp(value, 1, 3999);
      for (const auto& r : kRomanSymbols)
        while (v >= r.value) {
          out += r.text;
          v -= r.value;
        }
      // Subtracting 32 uppercases because every symbol is made of ASCII lowercase letters.
      if (numbering == TLabelNumbering::UpperRoman)
        for (char16_t& c : out) c = static_cast<char16_t>(c - 32);
      return out;
    }
    case TLabelNumbering::LowerLetter:
    case TLabelNumbering::UpperLetter: {
      // a ... z, then aa, bb ... as word processors count on.
      const int32_t v = std::max(value, 1) - 1;
      const char16_t base = numbering == TLabelNumbering::LowerLetter ? u'a' : u'A';
      // One letter, repeated: v/26+1 copies (at most 100) of letter v%26. Value 28 gives v=27, two
      // copies of "b", "bb", the inverse of ParseListLabel's letter reading.
      return plat::UString(static_cast<size_t>(std::min(v / 26 + 1, 100)), static_cast<char16_t>(base + v % 26));
    }
    // Bullet and Text carry no number, so they give an empty string.
    default: return {};
  }
}

TListLabel ParseListLabel(plat::UStringView label, bool preferRoman) {
  TListLabel out;
  size_t first = 0;
  while (first < label.size() && !IsAlnumChar(label[first])) ++first;
  // A label with no letter or digit, such as "-", is all prefix and keeps the Bullet numbering
  // with Value 1.
  if (first == label.size()) {
    out.Prefix = plat::UString(label);
    return out;
  }
  size_t end = first;
  while (end < label.size() && IsAlnumChar(label[end])) ++end;
  // The core is the first maximal run of ASCII letters and digits; any letter or digit after it
  // makes the label text.
  const plat::UStringView core = label.substr(first, end - first);
  bool other = false;
  for (size_t i = end; i < label.size(); ++i) other = other || IsAlnumChar(label[i]);
  out.Prefix = plat::UString(label.substr(0, first));
  out.Suffix = plat::UString(label.substr(end));
  auto all = [&](bool (*pred)(char16_t)) { return std::all_of(core.begin(), core.end(), pred); };
  const int32_t roman = RomanValue(core);
  const bool sameLetters = std::all_of(core.begin(), core.end(), [&](char16_t c) { return c == core[0]; });
  if (other) {
    out.Numbering = TLabelNumbering::Text;
  } else if (all(IsDigitChar) && core.size() <= 9) {
    out.Numbering = TLabelNumbering::Decimal;
    // Ten or more digits fall through to text. StrToIntDef falls back to one.
    out.Value = std::max(0, static_cast<int32_t>(plat::StrToIntDef(core, 1)));
  } else if (roman > 0 && (preferRoman || !sameLetters) && (all(IsLowerChar) || all(IsUpperChar))) {
    // Roman wins over letters unless the core is one letter repeated and preferRoman is unset.
    // "iv" is roman 4 either way; "ii" is roman 2 only with preferRoman, and letter 35 otherwise.
    out.Numbering = all(IsLowerChar) ? TLabelNumbering::LowerRoman : TLabelNumbering::UpperRoman;
    out.Value = roman;
  } else if (sameLetters && (all(IsLowerChar) || all(IsUpperChar))) {
    out.Numbering = IsLowerChar(core[0]) ? TLabelNumbering::LowerLetter : TLabelNumbering::UpperLetter;
    // The repeat count and the letter give the value: "bb" is (2-1)*26 + 1 + 1 = 28, and "i" is 9.
    out.Value = static_cast<int32_t>(core.size() - 1) * 26 + (core[0] - (IsLowerChar(core[0]) ? u'a' : u'A')) + 1;
  } else {
    // Mixed case, digits mixed with letters, or differing letters that make no roman numeral, as
    // in "Ab", "1a" or "abc".
    out.Numbering = TLabelNumbering::Text;
  }
  if (out.Numbering == TLabelNumbering::Text) {
    // A text label keeps all its characters in Prefix, so it can be written back unchanged.
    out.Prefix = plat::UString(label);
    out.Suffix.clear();
    out.Value = 1;
  }
  return out;
}

TListLabel ParseFirstListLabel(plat::UStringView label) {
  TListLabel asLetter = ParseListLabel(label, false);
  const bool letter =
      asLetter.Numbering == TLabelNumbering::LowerLetter || asLetter.Numbering == TLabelNumbering::UpperLetter;
  // A single "i" or "I" reads as letter 9 without preferRoman; read again, it becomes roman one.
  // Other single letters, "v" included, stay letters.
  if (letter && asLetter.Value == 9) return ParseListLabel(label, true);  // "i", "I": roman one
  return asLetter;
}

plat::UString TLevelCount::Next(int32_t indent, plat::UStringView label, bool kept) {
  const int32_t level = ListLevelOf(indent, outer_);
  // Items deeper than this one belong to a finished sublist; closing their runs makes the next
  // deeper item start a fresh count.
  for (int32_t deeper = level + 1; deeper < kLevels; ++deeper) runs_[deeper].open = false;
  TRun& run = runs_[level];
  if (!run.open) {
    // The first item of a run is never renumbered: its parsed label fixes the numbering and start
    // value for the items after it.
    run = {true, ParseFirstListLabel(label), 0};
    return plat::UString(label);
  }
  // The count rises before the early returns, so an unkept or non-matching item still takes a
  // place in the count.
  ++run.count;
  const TLabelNumbering n = run.first.Numbering;
  if (!kept || n == TLabelNumbering::Bullet || n == TLabelNumbering::Text) return plat::UString(label);
  const bool roman = n == TLabelNumbering::UpperRoman || n == TLabelNumbering::LowerRoman;
  // An item made by Enter after a kept label holds no text yet: it takes
  // the text around its level's first label.
  const TListLabel own = label.empty() ? run.first : ParseListLabel(label, roman);
  if (own.Numbering != n) return plat::UString(label);
  // One off the count is what an item put in or taken out before it left;
  // further off, the label is a value of its own (an item value of a page,
  // a list restarted): the level counts on from it.
  const int32_t count = run.first.Value + run.count;
  // Example: the run's first label is "b)" (value 2) and this is its third item, so count is 4. A
  // label "c)", "d)" or "e)" becomes "d)", while "g)" restarts the run at 7.
  if (!label.empty() && (own.Value > count + 1 || own.Value < count - 1)) {
    run = {true, own, 0};
    return plat::UString(label);
  }
  // Prefix and suffix come from the item's own label, so "(d)" after a first "b)" shows as "(c)".
  return own.Prefix + NumberText(n, count) + own.Suffix;
}

int32_t ListLevelOf(int32_t indent, int32_t outerIndent) {
  // Rounds the extra indent to the nearest 24: 36 gives 2 and 35 gives 1. Indents left of the
  // outer items clamp to 0, and anything past eight levels clamps to 8.
  return std::clamp((indent - outerIndent + 12) / 24, 0, 8);
}

std::vector<int32_t> ListItemLevels(const std::vector<TREElement*>& elements) {
  std::vector<int32_t> levels(elements.size(), -1);
  size_t start = 0;
  auto finish = [&](size_t end) {
    // A list's outer indent is its smallest item indent; a range without items leaves all its
    // levels at -1.
    int32_t outer = INT32_MAX;
    for (size_t i = start; i < end; ++i)
      if (Is<TBulletElement>(elements[i])) outer = std::min(outer, elements[i]->Indent);
    for (size_t i = start; i < end; ++i)
      if (Is<TBulletElement>(elements[i])) levels[i] = ListLevelOf(elements[i]->Indent, outer);
    start = end;
  };
  for (size_t i = 0; i < elements.size(); ++i)
    if (Is<TBulletEnd>(elements[i])) finish(i + 1);
  finish(elements.size());
  return levels;
}

}  // namespace richedit
