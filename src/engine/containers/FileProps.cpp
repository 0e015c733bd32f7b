/*
 * Builds and writes a workbook's document properties. The custom property store keeps each
 * property both in an id map and in a name map. File reads use Append, which keeps duplicate ids,
 * while user edits use Put, which replaces them. WriteXml sorts the id map and emits one property
 * element per entry, raising an error for an invalid or repeated id. The core and extended
 * builders copy texts out of the loaded file's property sets by numeric property id.
 */
#include "engine/containers/FileProps.h"

#include <algorithm>

#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
constexpr int32_t kMsgDuplicateCustomId = 94;
constexpr int32_t kMsgInvalidCustomId = 95;

// Type codes 0 to 4 name a fixed vt element; any other code returns null, so the writer falls back
// to the element name stored with the property.
const char16_t* ValueElement(int32_t type) {
  switch (type) {
    case 0: return u"lpwstr";
    case 1: return u"r8";
    case 2: return u"i4";
    case 3: return u"bool";
    case 4: return u"filetime";
    default: return nullptr;
  }
}
}  // namespace

plat::UString FmtIdOrDefault(const plat::UString& fmtId) {
  return fmtId.empty() ? plat::UString(kDefaultCustomFmtId) : fmtId;
}

bool TCustomFileProps::TNoCase::operator()(const plat::UString& a, const plat::UString& b) const {
  // Orders byName_ keys through StrCompare in mode 5, so lookups and removals by name use the same
  // comparison.
  return StrCompare(a, b, 5) < 0;
}

void TCustomFileProps::Put(TDocumentCustomProperty property) {
  // Every entry under the same id and format id is removed first, so Put leaves exactly one entry
  // for that key.
  byId_.erase(TIdAndFmtId(property.PropertySetId, property.PropertyId));
  Append(std::move(property));
}

void TCustomFileProps::Append(TDocumentCustomProperty property) {
  // The multimap keeps an earlier entry with the same key, while the name map replaces any
  // property of the same name. An old entry under a different id stays in byId_.
  byId_.emplace(TIdAndFmtId(property.PropertySetId, property.PropertyId), property);
  byName_[property.Name] = std::move(property);
}

void TCustomFileProps::Add(const plat::UString& name, const plat::UString& fmtId, const plat::UString& value,
                           int32_t type, const plat::UString& linkTarget, int32_t propId) {
  Append(TDocumentCustomProperty::Create(name, FmtIdOrDefault(fmtId), propId, value, linkTarget, type));
}

void TCustomFileProps::AddWithVtName(const plat::UString& name, const plat::UString& fmtId,
                                     const plat::UString& vtName, const plat::UString& value, int32_t type,
                                     const plat::UString& linkTarget, int32_t propId) {
  Append(TDocumentCustomProperty::Create(name, FmtIdOrDefault(fmtId), propId, value, linkTarget, type, vtName));
}

void TCustomFileProps::SetProperty(const plat::UString& name, int32_t type, int32_t propId,
                                   const plat::UString& value) {
  if (value.empty()) {
    byName_.erase(name);
    // byId_ is keyed by id and not by name, so removing by name walks every entry and erases each
    // one whose name compares equal.
    for (auto it = byId_.begin(); it != byId_.end();)
      it = StrCompare(it->second.Name, name, 5) == 0 ? byId_.erase(it) : std::next(it);
    return;
  }
  // A non-empty value is stored under the default format id with no link target.
  Put(TDocumentCustomProperty::Create(name, kDefaultCustomFmtId, propId, value, {}, type));
}

bool TCustomFileProps::TryGetByName(const plat::UString& name, TDocumentCustomProperty& property) const {
  const auto it = byName_.find(name);
  // On a miss the output is set to the empty property and false is returned.
  property = it == byName_.end() ? TDocumentCustomProperty::Empty() : it->second;
  return it != byName_.end();
}

std::vector<TDocumentCustomProperty> TCustomFileProps::GetSorted() const {
  std::vector<TDocumentCustomProperty> sorted;
  sorted.reserve(byId_.size());
  // Copies from byId_, so duplicate keys appear here. They start in key order, and the stable sort
  // keeps that order among entries the comparer finds equal.
  for (const auto& [key, property] : byId_) sorted.push_back(property);
  const TDocumentCustomPropertyComparer comparer;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const TDocumentCustomProperty& a, const TDocumentCustomProperty& b) {
    return comparer.Compare(a, b) < 0;
  });
  return sorted;
}

std::vector<plat::UString> TCustomFileProps::GetNames() const {
  std::vector<plat::UString> names;
  for (const TDocumentCustomProperty& p : GetSorted()) names.push_back(p.Name);
  return names;
}

void TCustomFileProps::WriteXml(TOpenXmlWriter& writer) const {
  const TDocumentCustomProperty* previous = nullptr;
  const std::vector<TDocumentCustomProperty> sorted = GetSorted();
  for (const TDocumentCustomProperty& p : sorted) {
    // Raises message 95 with the id and name for any id below 2; for example, a property with id 1
    // stops the whole write.
    if (p.PropertyId < 2) DzvRaiseXlsError(kMsgInvalidCustomId, {p.PropertyId, p.Name});
    // The check looks only at the previous entry, so it reports a repeated id and format id when
    // the sort has left the two side by side.
    if (previous && previous->PropertyId == p.PropertyId && previous->PropertySetId == p.PropertySetId)
      DzvRaiseXlsError(kMsgDuplicateCustomId, {p.PropertyId});
    previous = &p;
    writer.WriteStartElement(u"property");
    if (!p.Name.empty()) writer.WriteAttribute(u"name", p.Name);
    writer.WriteAttributeInt(u"pid", p.PropertyId);
    writer.WriteAttribute(u"fmtid", p.PropertySetId);
    if (!p.Text2.empty()) writer.WriteAttribute(u"linkTarget", p.Text2);
    const char16_t* element = ValueElement(p.PropertyType);
    // Uses the fixed element for types 0 to 4 and otherwise the stored name in Text3; the value
    // itself comes from Text1.
    writer.WriteElementStringNS(u"vt", element ? plat::UStringView(element) : plat::UStringView(p.Text3), u"",
                                p.Text1, true);
    writer.WriteEndElement();
  }
}

std::unique_ptr<TCoreFileProps> GetCoreFileProps(IDocumentPropertiesWorkbook& file) {
  auto props = std::make_unique<TCoreFileProps>();
  // Pairs a property id of the loaded file with the core field that receives its text.
  const struct {
    int32_t Id;
    plat::UString TCoreFileProps::*Field;
  } fields[] = {
      {0x10001, &TCoreFileProps::Category}, {0x1001A, &TCoreFileProps::ContentStatus},
      {4, &TCoreFileProps::Creator},        {8, &TCoreFileProps::LastModifiedBy},
      {11, &TCoreFileProps::LastPrinted},   {6, &TCoreFileProps::Description},
      {5, &TCoreFileProps::Keywords},       {9, &TCoreFileProps::Revision},
      {3, &TCoreFileProps::Subject},        {2, &TCoreFileProps::Title},
      {12, &TCoreFileProps::Created},       {13, &TCoreFileProps::Modified},
      {0x1001C, &TCoreFileProps::Version},  {18, &TCoreFileProps::Application},
  };
  // The texts of the other ids go through the cell value text form, which
  // gives them back unchanged.
  for (const auto& field : fields) {
    plat::UString text = file.GetDocumentProperty(field.Id);
    // For ids 11, 12, 13 and 18 (last printed, created, modified and application), an empty text
    // leaves the field as it was, while other fields are always assigned.
    const bool onlyWhenSet = field.Id == 11 || field.Id == 12 || field.Id == 13 || field.Id == 18;
    if (!onlyWhenSet || !text.empty()) (*props).*field.Field = std::move(text);
  }
  return props;
}

std::unique_ptr<TExtendedFileProps> GetExtendedFileProps(IDocumentPropertiesWorkbook& file) {
  auto props = std::make_unique<TExtendedFileProps>();
  // The manager and company texts come from ids 0x1000D and 0x1000E, and the template text from id
  // 7.
  props->Manager = file.GetDocumentProperty(0x1000D);
  props->Company = file.GetDocumentProperty(0x1000E);
  props->Template = file.GetDocumentProperty(7);
  return props;
}

}  // namespace dzv
