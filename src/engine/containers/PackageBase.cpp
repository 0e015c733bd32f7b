/*
 * Keeps a part's relationships in read order with an Id index beside them, and converts part names
 * between the package form, with a leading slash, and the zip entry form, without one. It also
 * derives the name of a part's relationship part from the part's own name.
 */
#include "engine/containers/PackageBase.h"

#include <algorithm>

#include "engine/core/MicroDictionary.h"
#include "platform/rtl/Exception.h"

namespace dzv {

void TRelationshipTable::Add(TRelationship relationship) {
  // The index records the position the item is about to take, so it must be added before
  // push_back. A duplicate Id throws from the dictionary before the vector grows, which keeps the
  // two in step.
  index_.Add(relationship.Id, items_.size());
  items_.push_back(std::move(relationship));
}

const TRelationship* TRelationshipTable::Find(plat::UStringView id) const {
  // The pointer refers into items_, and a later Add that reallocates the vector invalidates it.
  const size_t* i = index_.Find(plat::UString(id));
  return i ? &items_[*i] : nullptr;
}

const TRelationship& TRelationshipTable::Get(plat::UStringView id) const {
  const TRelationship* r = Find(id);
  if (!r) RaiseKeyNotFound();
  return *r;
}

std::vector<TRelationship> TRelationshipTable::ByType(plat::UStringView type) const {
  std::vector<TRelationship> result;
  for (const TRelationship& r : items_)
    if (r.Type == type) result.push_back(r);
  return result;
}

std::vector<TRelationship> TRelationshipTable::Sorted() const {
  std::vector<TRelationship> result = items_;
  // std::sort is not stable, but Ids are unique within a table, so the order is still fully
  // determined.
  std::sort(result.begin(), result.end(), [](const TRelationship& a, const TRelationship& b) { return a.Id < b.Id; });
  return result;
}

plat::UString StripLeadingSlash(plat::UStringView name) {
  if (!name.empty() && name[0] == u'/') name.remove_prefix(1);
  return plat::UString(name);
}

plat::UString EnsureLeadingSlash(plat::UStringView name) {
  if (!name.empty() && name[0] == u'/') return plat::UString(name);
  return u"/" + plat::UString(name);
}

plat::UString GetPartExtension(plat::UStringView name) {
  const size_t dot = name.rfind(u'.');
  // A name with no dot returns the whole name, so "file" has the extension "file".
  return plat::UString(dot == plat::UStringView::npos ? name : name.substr(dot + 1));
}

plat::UString GetRelsPartName(plat::UStringView partName) {
  const size_t slash = partName.rfind(u'/');
  // cut is the position just after the last slash. For "/xl/workbook.xml" it is 4, which splits
  // the name into "/xl/" and "workbook.xml". A name without a slash is all file name.
  const size_t cut = slash == plat::UStringView::npos ? 0 : slash + 1;
  plat::UString result(partName.substr(0, cut));
  result += u"_rels/";
  result += partName.substr(cut);
  result += u".rels";
  // The result names a zip entry, so "/xl/_rels/workbook.xml.rels" becomes
  // "xl/_rels/workbook.xml.rels".
  return StripLeadingSlash(result);
}

}  // namespace dzv
