/*
 * Turns a Windows locale identifier into an ICU locale name, and from that into a culture name or
 * into the culture's month, day and AM/PM names and date and time patterns for a TFormatSettings.
 * Identifiers are first checked against a fixed list, so ICU is asked only about ones number
 * formats may name. Patterns come from an ICU date formatter and are rewritten from ICU field
 * letters to FormatDateTime letters by IcuPatternToDateTimeFormat. Each ICU formatter is held by a
 * unique_ptr with udat_close, so every return path closes it.
 */
#include "engine/core/LocaleCultures.h"
#include "engine/core/CoreHelpers.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <memory>

namespace dzv {
namespace {

// The identifiers number formats may name (from 1025 ar-SA to 21514 es-US).
bool KnownLcid(uint32_t id) {
  static constexpr std::pair<uint32_t, uint32_t> kRanges[] = {
      {1025, 1071}, {1074, 1074}, {1076, 1083}, {1086, 1108}, {1110, 1111}, {1114, 1115}, {1117, 1118},
      {1121, 1125}, {1128, 1128}, {1130, 1136}, {1144, 1144}, {1146, 1146}, {1148, 1148}, {1150, 1150},
      {1152, 1160}, {1164, 1164}};
  static constexpr uint32_t kSingles[] = {
      2049, 2052, 2055, 2057, 2058, 2060, 2064, 2067, 2068, 2070, 2074, 2077, 2092, 2108, 2110, 2115, 2117,
      2128, 2143, 2155, 3073, 3076, 3079, 3081, 3082, 3084, 3098, 3179, 4097, 4100, 4103, 4105, 4106, 4108,
      4122, 5121, 5124, 5127, 5129, 5130, 5132, 5146, 6145, 6153, 6154, 6156, 7169, 7177, 7178, 8193, 8201,
      8202, 9217, 9225, 9226, 10241, 10249, 10250, 11265, 11273, 11274, 12289, 12297, 12298, 13313, 13321,
      13322, 14337, 14346, 15361, 15370, 16385, 16393, 16394, 17417, 17418, 18441, 18442, 19466, 20490, 21514};
  // Both bounds are inclusive: {1074, 1074} admits 1074 alone.
  for (auto [lo, hi] : kRanges)
    if (id >= lo && id <= hi) return true;
  for (uint32_t s : kSingles)
    if (id == s) return true;
  return false;
}

std::string IcuLocale(uint32_t lcid) {
  // An unknown identifier yields an empty string; LcidToCultureName then returns "" and
  // ApplyCultureNames returns false.
  if (!KnownLcid(lcid)) return {};
  char buf[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode err = U_ZERO_ERROR;
  // A failed lookup, including one whose name does not fit the buffer, sets err, and an empty
  // string is returned.
  uloc_getLocaleForLCID(lcid, buf, sizeof buf, &err);
  return U_FAILURE(err) ? std::string() : std::string(buf);
}

plat::UString Symbol(UDateFormat* f, UDateFormatSymbolType type, int32_t index) {
  UChar buf[128];
  UErrorCode err = U_ZERO_ERROR;
  // A symbol that does not fit the 128 units comes back empty rather than cut short.
  const int32_t n = udat_getSymbols(f, type, index, buf, 128, &err);
  if (U_FAILURE(err) || n <= 0 || n > 128) return {};
  return plat::UString(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(n));
}

// A pattern of the culture's date formatter, as a FormatDateTime pattern.
plat::UString Pattern(UDateFormatStyle date, UDateFormatStyle time, const char* locale) {
  UErrorCode err = U_ZERO_ERROR;
  // udat_open takes the time style before the date style, the reverse of this function's
  // parameters.
  UDateFormat* raw = udat_open(time, date, locale, nullptr, 0, nullptr, 0, &err);
  if (U_FAILURE(err) || !raw) return {};
  std::unique_ptr<UDateFormat, decltype(&udat_close)> f(raw, &udat_close);
  UChar buf[256];
  err = U_ZERO_ERROR;
  // false asks for the pattern in ICU's own field letters rather than localised ones, which the
  // rewrite below depends on.
  const int32_t n = udat_toPattern(f.get(), false, buf, 256, &err);
  if (U_FAILURE(err) || n <= 0 || n > 256) return {};
  return IcuPatternToDateTimeFormat(plat::UStringView(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(n)));
}

void AppendLiteral(plat::UString& out, plat::UStringView text) {
  if (text.empty()) return;
  // Double quotes are used unless the text holds one, then single quotes; text holding both is
  // dropped. Example: it's becomes "it's", and say "x" becomes 'say "x"'.
  const char16_t quote = text.find(u'"') == plat::UStringView::npos ? u'"' : u'\'';
  if (quote == u'\'' && text.find(u'\'') != plat::UStringView::npos) return;  // cannot be quoted either way
  out += quote;
  out += text;
  out += quote;
}

}  // namespace

plat::UString IcuPatternToDateTimeFormat(plat::UStringView p) {
  // Any h or K marks a 12-hour pattern, and only then are day-period fields kept as ampm.
  const bool twelveHour = p.find_first_of(u"hK") != plat::UStringView::npos;
  plat::UString out;
  size_t i = 0;
  while (i < p.size()) {
    const char16_t c = p[i];
    if (c == u'\'') {
      // 'text' is literal, '' a quote.
      if (i + 1 < p.size() && p[i + 1] == u'\'') {
        AppendLiteral(out, u"'");
        i += 2;
        continue;
      }
      plat::UString lit;
      size_t j = i + 1;
      while (j < p.size()) {
        if (p[j] == u'\'') {
          // Inside a literal a doubled quote is an escaped quote and does not end it.
          if (j + 1 < p.size() && p[j + 1] == u'\'') {
            lit += u'\'';
            j += 2;
            continue;
          }
          break;
        }
        lit += p[j++];
      }
      AppendLiteral(out, lit);
      // Skips the closing quote; an unterminated literal runs to the end, and i passes the size,
      // which ends the loop.
      i = j + 1;
      continue;
    }
    if (!IsAsciiLetter(c)) {
      out += c;  // separators, blanks and other characters stand as they are
      ++i;
      continue;
    }
    // The length of a run of one letter picks the output width. Example: MMMM gives n=4 and
    // becomes mmmm, and EEE gives ddd.
    size_t n = 1;
    while (i + n < p.size() && p[i + n] == c) ++n;
    i += n;
    switch (c) {
      // Every year run except one of exactly two letters, y alone included, becomes the four-digit
      // yyyy.
      case u'y': case u'Y': case u'u': out += n == 2 ? u"yy" : u"yyyy"; break;
      case u'M': case u'L': out += n == 1 ? u"m" : n == 2 ? u"mm" : n == 3 ? u"mmm" : u"mmmm"; break;
      case u'd': out += n == 1 ? u"d" : u"dd"; break;
      case u'E': case u'c': case u'e': out += n <= 3 ? u"ddd" : u"dddd"; break;
      // 24-hour and 12-hour fields both become h or hh; the clock is told apart only by the ampm
      // that a day-period field adds.
      case u'H': case u'k': case u'h': case u'K': out += n == 1 ? u"h" : u"hh"; break;
      // Minutes are written n and nn because m already means month in the output.
      case u'm': out += n == 1 ? u"n" : u"nn"; break;
      case u's': out += n == 1 ? u"s" : u"ss"; break;
      case u'a': case u'b': case u'B': if (twelveHour) out += u"ampm"; break;
      default: break;  // eras, zones and the like have no counterpart
    }
  }
  // Blanks left where a dropped field stood.
  while (!out.empty() && (out.back() == u' ' || out.back() == u'\u202F' || out.back() == u'\u00A0')) out.pop_back();
  return out;
}

plat::UString LcidToCultureName(uint32_t lcid) {
  // ICU writes names such as de_DE; the underscore becomes a hyphen.
  std::string name = IcuLocale(lcid);
  for (char& c : name)
    if (c == '_') c = '-';
  return plat::FromAscii(name);
}

bool ApplyCultureNames(uint32_t lcid, plat::TFormatSettings& settings) {
  const std::string locale = IcuLocale(lcid);
  if (locale.empty()) return false;
  UErrorCode err = U_ZERO_ERROR;
  // Default styles are enough here, since only this formatter's symbol tables are read.
  UDateFormat* raw = udat_open(UDAT_DEFAULT, UDAT_DEFAULT, locale.c_str(), nullptr, 0, nullptr, 0, &err);
  if (U_FAILURE(err) || !raw) return false;
  std::unique_ptr<UDateFormat, decltype(&udat_close)> f(raw, &udat_close);
  // The work is done on a copy, so a false return leaves settings exactly as it was.
  plat::TFormatSettings s = settings;
  for (int32_t m = 0; m < 12; ++m) {
    s.LongMonthNames[static_cast<size_t>(m)] = Symbol(f.get(), UDAT_STANDALONE_MONTHS, m);
    s.ShortMonthNames[static_cast<size_t>(m)] = Symbol(f.get(), UDAT_STANDALONE_SHORT_MONTHS, m);
  }
  for (int32_t d = 0; d < 7; ++d) {
    // ICU numbers weekday symbols from 1 (Sunday) to 7, with slot 0 empty, hence d + 1.
    s.LongDayNames[static_cast<size_t>(d)] = Symbol(f.get(), UDAT_WEEKDAYS, d + 1);
    s.ShortDayNames[static_cast<size_t>(d)] = Symbol(f.get(), UDAT_SHORT_WEEKDAYS, d + 1);
  }
  s.TimeAMString = Symbol(f.get(), UDAT_AM_PMS, 0);
  s.TimePMString = Symbol(f.get(), UDAT_AM_PMS, 1);
  // Any empty long month name rejects the culture. Day names and designators are not checked.
  for (const auto& n : s.LongMonthNames)
    if (n.empty()) return false;
  // The culture's date and time patterns; one the formatter cannot give
  // keeps the current one.
  const std::pair<plat::UString*, plat::UString> patterns[] = {
      {&s.ShortDateFormat, Pattern(UDAT_SHORT, UDAT_NONE, locale.c_str())},
      {&s.LongDateFormat, Pattern(UDAT_FULL, UDAT_NONE, locale.c_str())},
      {&s.ShortTimeFormat, Pattern(UDAT_NONE, UDAT_SHORT, locale.c_str())},
      {&s.LongTimeFormat, Pattern(UDAT_NONE, UDAT_MEDIUM, locale.c_str())}};
  for (const auto& [field, pattern] : patterns)
    if (!pattern.empty()) *field = pattern;
  settings = std::move(s);
  return true;
}

}  // namespace dzv
