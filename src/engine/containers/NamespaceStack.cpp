/*
 * Bindings live in one list, each tagged with the level that added it, newest last. Lookups scan
 * backwards so the innermost binding wins, and a one-entry cache of the last key found or added
 * spares repeated scans.
 */
#include "engine/containers/NamespaceStack.h"

#include "engine/core/DzvHtml.h"

namespace dzv {

namespace {
// No name can equal this key, so it marks an empty cache.
constexpr char16_t kEmptyCacheKey[] = u"\u0001\u0002\u0001";
}  // namespace

TNamespaceStack::TNamespaceStack() {
  EmptyCache();
  // Both default entries sit at level 1, and the trims never cut below two entries, so they
  // outlast every scope.
  PushLevel();
  Add(u"xml", u"xml");
  Add(u"", u"");
}

void TNamespaceStack::EmptyCache() {
  cacheKey_ = kEmptyCacheKey;
  cacheValue_.clear();
  ++cacheStamp_;
}

void TNamespaceStack::Add(plat::UStringView key, plat::UStringView value) {
  entries_.push_back({level_, plat::UString(key), plat::UString(value)});
  // The new entry is now the newest binding of key, so the cache can hold it without a scan.
  cacheKey_.assign(key);
  cacheValue_.assign(value);
  ++cacheStamp_;
}

void TNamespaceStack::DropClosedEntries() {
  // Example: entries at levels 1, 1, 2, 3, 3 with level_ back at 2 are cut to the first three. The
  // cache is emptied because it may hold a dropped value.
  size_t keep = entries_.size();
  while (keep > 2 && entries_[keep - 1].Level > level_) --keep;
  entries_.resize(keep);
  EmptyCache();
}

const plat::UString* TNamespaceStack::Find(plat::UStringView key) {
  if (cacheKey_ == key) return &cacheValue_;
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].Key == key) {
      cacheKey_.assign(key);
      cacheValue_ = entries_[i].Value;
      ++cacheStamp_;
      return &cacheValue_;
    }
  }
  // A miss leaves the cache as it was.
  return nullptr;
}

bool TNamespaceStack::Lookup(plat::UStringView key, plat::UString& value) {
  const plat::UString* found = Find(key);
  if (!found) return false;
  value = *found;
  return true;
}

bool TNamespaceStack::IsBound(plat::UStringView key, plat::UStringView value) {
  const plat::UString* found = Find(key);
  return found && *found == value;
}

void TNamespaceStack::GetDeclarations(plat::UString& out, std::vector<plat::UString>& declaredKeys) const {
  for (size_t i = entries_.size(); i-- > 0;) {
    const TNamespaceAndLevel& e = entries_[i];
    if (e.Level < level_) break;  // levels only grow towards the newest entry
    out += u" xmlns";
    if (!e.Key.empty()) {
      out += u':';
      out += e.Key;
    }
    out += u" = \"";
    out += HtmlAttributeEscape(e.Value);
    out += u'"';
    declaredKeys.push_back(e.Key);
  }
}

}  // namespace dzv
