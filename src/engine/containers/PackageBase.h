#pragma once
// What the package reader and writer share: relationships and the routines
// for part names.

#include <cstdint>
#include <vector>

#include "engine/core/MicroDictionary.h"
#include "platform/rtl/UString.h"

namespace dzv {

// What the parts of one package (the entries of one zip archive) may inflate
// to in all, unless the opener sets another budget: 8 GiB.
inline constexpr int64_t kDefaultDecompressedBudget = int64_t{8} << 30;

struct TRelationship {
  plat::UString Id;
  plat::UString Target;  // as written: relative to the source's folder, or an external URI
  plat::UString Type;
  int32_t TargetMode = 0;  // 0 internal, 1 external
};

// A part's relationships in the order read, found by Id (case-sensitive).
class TRelationshipTable {
 public:
  // Throws "Duplicated key in uDictionary" for an Id already present.
  void Add(TRelationship relationship);
  // Throws "Key not found in uDictionary" for a missing Id.
  const TRelationship& Get(plat::UStringView id) const;
  const TRelationship* Find(plat::UStringView id) const;
  const std::vector<TRelationship>& Items() const { return items_; }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  std::vector<TRelationship> ByType(plat::UStringView type) const;
  // All relationships ordered by Id, compared by code units.
  std::vector<TRelationship> Sorted() const;

 private:
  std::vector<TRelationship> items_;
  TuDictionary<plat::UString, size_t> index_;
};

inline constexpr char16_t kRelationshipsContentType[] = u"application/vnd.openxmlformats-package.relationships+xml";
inline constexpr char16_t kPackageRelationshipsNamespace[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr char16_t kContentTypesNamespace[] = u"http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr char16_t kContentTypesPartName[] = u"[Content_Types].xml";

plat::UString StripLeadingSlash(plat::UStringView name);
plat::UString EnsureLeadingSlash(plat::UStringView name);
// The text after the last full stop, or the whole name without one.
plat::UString GetPartExtension(plat::UStringView name);
// "/xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels".
plat::UString GetRelsPartName(plat::UStringView partName);

}  // namespace dzv
