/*
 * Matches spreadsheet wildcards by folding pattern and text alike and splitting the pattern at
 * unescaped stars into segments of code units and kAny slots. It then walks the segments left to
 * right over the text. Each later segment may float past the previous one, while the first may be
 * pinned to start and the last to the text's end.
 */
#include "engine/formulas/Wildcards.h"

#include <vector>

#include "engine/core/StrUtils.h"

namespace dzv {
namespace {

// One element of a segment: a literal code unit, or kAny for "?".
constexpr char32_t kAny = 0x110000;
using Segment = std::vector<char32_t>;

struct ParsedPattern {
  std::vector<Segment> Segments;  // split at the unescaped stars
};

// Always yields one segment plus one per unescaped star: "a*b?c" gives ["a"] and ["b", kAny, "c"],
// and "*" gives two empty ones. An escaped "?" stays a plain code unit and never equals kAny,
// which lies above every UTF-16 value.
ParsedPattern Parse(plat::UStringView p, int32_t tildeMode) {
  ParsedPattern r;
  r.Segments.emplace_back();
  for (size_t i = 0; i < p.size(); ++i) {
    const char16_t c = p[i];
    if (c == u'~') {
      if (tildeMode == TildeAnyChar) {
        if (i + 1 < p.size()) r.Segments.back().push_back(p[++i]);
        continue;
      }
      if (i + 1 < p.size() && (p[i + 1] == u'*' || p[i + 1] == u'?')) {
        r.Segments.back().push_back(p[++i]);
        continue;
      }
      r.Segments.back().push_back(c);
    } else if (c == u'*') {
      r.Segments.emplace_back();
    } else if (c == u'?') {
      r.Segments.back().push_back(kAny);
    } else {
      r.Segments.back().push_back(c);
    }
  }
  return r;
}

// Pattern and text are folded alike beforehand.
bool MatchAt(const Segment& s, plat::UStringView text, size_t at) {
  if (at > text.size() || text.size() - at < s.size()) return false;
  for (size_t j = 0; j < s.size(); ++j)
    if (s[j] != kAny && s[j] != text[at + j]) return false;
  return true;
}

// Returns the first offset at or after from where the segment fits, or -1.
int64_t Find(const Segment& s, plat::UStringView text, size_t from) {
  for (size_t at = from; at <= text.size() && text.size() - at >= s.size(); ++at)
    if (MatchAt(s, text, at)) return static_cast<int64_t>(at);
  return -1;
}

}  // namespace

bool WildcardMatch(plat::UStringView pattern, plat::UStringView text, int32_t start, int32_t tildeMode,
                   int32_t& position, int32_t kind, bool wholeText, bool anchored) {
  position = -1;
  if (start < 0 || static_cast<size_t>(start) > text.size()) return false;
  const plat::UString folded = StrFoldForSearch(text, kind);
  const plat::UString foldedPattern = StrFoldForSearch(pattern, kind);
  const ParsedPattern p = Parse(foldedPattern, tildeMode);
  const plat::UStringView t = folded;

  size_t pos = static_cast<size_t>(start);
  bool starSeen = false;
  const size_t last = p.Segments.size() - 1;
  for (size_t i = 0; i <= last; ++i) {
    const Segment& s = p.Segments[i];
    // A star precedes every later segment, so the segment floats and the match begins at start.
    if (i > 0) {
      anchored = false;
      starSeen = true;
    }
    // Leading, trailing or doubled stars leave empty segments that consume nothing.
    if (s.empty()) continue;
    int64_t at;
    if (i == last && wholeText) {
      // The last segment ends the text, after what earlier segments took.
      if (t.size() < s.size()) return false;
      at = static_cast<int64_t>(t.size() - s.size());
      // The walk is still anchored here only when the pattern has no stars, and then the one
      // segment must fill the text exactly from pos.
      if (static_cast<size_t>(at) < pos || (anchored && static_cast<size_t>(at) != pos) || !MatchAt(s, t, at))
        return false;
    } else if (anchored) {
      if (!MatchAt(s, t, pos)) return false;
      at = static_cast<int64_t>(pos);
    } else {
      at = Find(s, t, pos);
      if (at < 0) return false;
    }
    // Set at the first non-empty segment: searching "b?" in "abcd" from 0 gives 1.
    if (position < 0) position = starSeen ? start : static_cast<int32_t>(at);
    pos = static_cast<size_t>(at) + s.size();
  }
  // An empty or all-star pattern begins its match at start.
  if (position < 0) position = start;
  // Text left over is matched only by a final star.
  if (wholeText && pos < t.size()) return last > 0;
  return true;
}

int32_t SearchWithWildcards(plat::UStringView pattern, plat::UStringView text, int32_t start, int32_t kind) {
  int32_t position = -1;
  return WildcardMatch(pattern, text, start, TildeAnyChar, position, kind, false, false) ? position : -1;
}

bool MatchWithWildcards(plat::UStringView pattern, plat::UStringView text, int32_t kind, int32_t tildeMode) {
  int32_t position = -1;
  // For example, "a*c" on "abc" pins "a" at offset 0 and then places "c" at the last offset, 2.
  return WildcardMatch(pattern, text, 0, tildeMode, position, kind, true, true);
}

}  // namespace dzv
