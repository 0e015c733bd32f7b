/*
 * Reads a package's three document property parts into new core, extended and custom property
 * objects. ReadXlsxFileProps selects each part in turn. ReadRoots then walks that part's root
 * elements and hands each child to a per-part lambda, which maps known elements to fields and
 * skips the rest. Core elements are matched by namespace and local name, extended ones by tag name
 * alone. Every custom property value is kept, typed where its element is a recognised vt type.
 */
#include "engine/xlsx/XlsxFileProps.h"

#include <memory>

#include "engine/containers/FileProps.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxShared.h"

namespace dzv {

namespace {

// Calls readChild for each child of every root element named root.
template <typename F>
void ReadRoots(TOpenXmlReader& reader, plat::UStringView root, F&& readChild) {
  while (reader.NextTag()) {
    if (reader.IsEndTag()) continue;
    if (reader.GetTagName() == root)
      ReadChildren(reader, readChild);
    else
      reader.SkipTag();
  }
}

void ReadCore(TOpenXmlReader& reader, TCoreFileProps& p) {
  reader.SelectCorePropertiesPart();
  // Fields are chosen by both namespace and local name, so an element with a known name in another
  // namespace is skipped.
  ReadRoots(reader, u"coreProperties", [&] {
    const plat::UString uri = reader.GetNamespaceUri();
    const plat::UString name(reader.GetLocalName());
    plat::UString* field = nullptr;
    if (uri == kCorePropertiesNamespace) {
      if (name == u"category") field = &p.Category;
      else if (name == u"contentStatus") field = &p.ContentStatus;
      else if (name == u"keywords") field = &p.Keywords;
      else if (name == u"lastModifiedBy") field = &p.LastModifiedBy;
      else if (name == u"lastPrinted") field = &p.LastPrinted;
      else if (name == u"revision") field = &p.Revision;
      else if (name == u"version") field = &p.Version;
    } else if (uri == kDcNamespace) {
      if (name == u"creator") field = &p.Creator;
      else if (name == u"description") field = &p.Description;
      else if (name == u"subject") field = &p.Subject;
      else if (name == u"title") field = &p.Title;
    } else if (uri == kDcTermsNamespace) {
      if (name == u"created") field = &p.Created;
      else if (name == u"modified") field = &p.Modified;
    }
    // A repeated element overwrites the value read earlier.
    if (field)
      *field = reader.ReadElementText();
    else
      reader.SkipTag();
  });
}

void ReadExtended(TOpenXmlReader& reader, TCoreFileProps& core, TExtendedFileProps& p) {
  reader.SelectExtendedPropertiesPart();
  ReadRoots(reader, u"Properties", [&] {
    const plat::UStringView name = reader.GetTagName();
    plat::UString* field = nullptr;
    // Application goes into the core object, which is why ReadExtended takes both objects.
    if (name == u"Application") field = &core.Application;
    else if (name == u"Company") field = &p.Company;
    else if (name == u"Manager") field = &p.Manager;
    else if (name == u"Template") field = &p.Template;
    if (field)
      *field = reader.ReadElementText();
    else
      reader.SkipTag();
  });
}

bool IsVTypes(const plat::UString& uri) {
  // The vt namespace of either namespace table is accepted.
  return uri == GetOpenXmlNamespaces(false)[TOfficeNamespace::DocPropsVTypes] ||
         uri == GetOpenXmlNamespaces(true)[TOfficeNamespace::DocPropsVTypes];
}

void ReadCustom(TOpenXmlReader& reader, TCustomFileProps& p) {
  reader.SelectCustomPropertiesPart();
  ReadRoots(reader, u"Properties", [&] {
    if (reader.GetTagName() != u"property") {
      reader.SkipTag();
      return;
    }
    const plat::UString name = reader.GetAttribute(u"name");
    const plat::UString fmtId = reader.GetAttribute(u"fmtid");
    const plat::UString linkTarget = reader.GetAttribute(u"linkTarget");
    // pid defaults to 0 when the attribute is absent.
    const int32_t pid = reader.GetAttributeAsInt(u"pid", 0);
    // Each child of a property adds one entry, so a property with two value elements adds two
    // entries with the same name.
    ReadChildren(reader, [&] {
      const plat::UString element(reader.GetLocalName());
      // The type codes are lpwstr 0, r8 1, i4 2, bool 3 and filetime 4. Any other element or
      // namespace gives 5, which also keeps the element name with the value.
      int32_t type = 5;
      if (IsVTypes(reader.GetNamespaceUri())) {
        if (element == u"lpwstr") type = 0;
        else if (element == u"r8") type = 1;
        else if (element == u"i4") type = 2;
        else if (element == u"bool") type = 3;
        else if (element == u"filetime") type = 4;
      }
      const plat::UString value = reader.ReadElementText();
      if (type == 5)
        p.AddWithVtName(name, fmtId, element, value, type, linkTarget, pid);
      else
        p.Add(name, fmtId, value, type, linkTarget, pid);
    });
  });
}

}  // namespace

void ReadXlsxFileProps(TOpenXmlReader& reader, TFileProps& props) {
  // All three objects are replaced before reading, so any earlier properties are discarded.
  props.CoreProps = std::make_unique<TCoreFileProps>();
  props.ExtendedProps = std::make_unique<TExtendedFileProps>();
  props.CustomProps = std::make_unique<TCustomFileProps>();
  ReadCore(reader, *props.CoreProps);
  // Extended properties are read after the core object exists, because Application is stored into
  // it.
  ReadExtended(reader, *props.CoreProps, *props.ExtendedProps);
  ReadCustom(reader, *props.CustomProps);
}

}  // namespace dzv
