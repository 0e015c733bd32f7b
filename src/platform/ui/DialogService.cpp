/*
 * Gives IDialogService a default for choosing several files and turns the system's
 * "Label|patterns" filter strings into Qt name filters. It also matches file names against
 * wildcard patterns without regard to letter case.
 */
#include "platform/ui/DialogService.h"

namespace plat {

std::vector<std::filesystem::path> IDialogService::OpenFiles(const TFileDialogRequest& request) {
  auto one = OpenFile(request);
  if (!one) return {};
  return {*one};
}

namespace {

// Wildcard match over code units after case folding each side.
bool WildcardMatch(UStringView name, UStringView pattern) {
  // When a later character fails, the match goes back to the last '*' and lets it take one more
  // character. For example, "A.TXT" against "*.TXT" matches once the star has taken "A".
  size_t n = 0, p = 0, starP = UString::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != UString::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesFilePatterns(UStringView name, UStringView patterns) {
  UString folded = UpperCase(name);
  for (const UString& pattern : SplitString(patterns, u';')) {
    UString p = UpperCase(Trim(pattern));
    // "*.*" accepts every name, including names without a dot, which the wildcard match would
    // reject.
    if (p == u"*.*") return true;
    if (!p.empty() && WildcardMatch(folded, p)) return true;
  }
  return false;
}

std::vector<UString> QtNameFilters(UStringView filter) {
  std::vector<UString> parts = SplitString(filter, u'|');
  std::vector<UString> result;
  // Entries go in label and pattern pairs, and a trailing label without patterns is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    UString entry = parts[i] + u" (";
    bool first = true;
    for (const UString& pattern : SplitString(parts[i + 1], u';')) {
      UString p = Trim(pattern);
      if (p.empty()) continue;
      if (!first) entry += u' ';
      // "*.*" becomes "*" so that names without an extension are also listed. For example,
      // "Text|*.txt;*.*" gives "Text (*.txt *)".
      entry += p == u"*.*" ? UString(u"*") : p;
      first = false;
    }
    entry += u')';
    result.push_back(std::move(entry));
  }
  return result;
}

}  // namespace plat
