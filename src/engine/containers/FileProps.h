#pragma once
// Document properties as the workbook keeps them and the xlsx writer writes
// them: core and extended texts, custom properties with custom.xml output,
// and the builders that take the texts of the loaded file's property sets.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/DocumentProperties.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlWriter;

// The user-defined property set's format id.
inline constexpr const char16_t* kDefaultCustomFmtId = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

plat::UString FmtIdOrDefault(const plat::UString& fmtId);

struct TIdAndFmtId {
  plat::UString FmtId;
  int32_t Id = 0;

  TIdAndFmtId() = default;
  TIdAndFmtId(plat::UString fmtId, int32_t id) : FmtId(std::move(fmtId)), Id(id) {}
  bool operator==(const TIdAndFmtId& other) const { return Id == other.Id && FmtId == other.FmtId; }
  bool operator<(const TIdAndFmtId& other) const {
    return Id != other.Id ? Id < other.Id : FmtId < other.FmtId;
  }
  void Clear() {
    FmtId.clear();
    Id = 0;
  }
};

class TCoreFileProps : public TDudoZovObject {
 public:
  plat::UString Category, ContentStatus, Creator, LastModifiedBy, Description, Keywords, Revision, Subject, Title,
      Created, Modified, LastPrinted, Version, Application;
  bool LastModifiedBySet = false, CreatedSet = false, ModifiedSet = false, ApplicationSet = false;
};

class TExtendedFileProps : public TDudoZovObject {
 public:
  plat::UString Manager, Company, Template;
};

class TCustomFileProps : public TDudoZovObject {
 public:
  // Type codes: 0 string, 1 number, 2 integer, 3 boolean, 4 date, 5 other.
  void Add(const plat::UString& name, const plat::UString& fmtId, const plat::UString& value, int32_t type,
           const plat::UString& linkTarget, int32_t propId);
  // For type 5, vtName names the value's element in custom.xml.
  void AddWithVtName(const plat::UString& name, const plat::UString& fmtId, const plat::UString& vtName,
                     const plat::UString& value, int32_t type, const plat::UString& linkTarget, int32_t propId);
  // An empty value removes name under every format id.
  void SetProperty(const plat::UString& name, int32_t type, int32_t propId, const plat::UString& value);
  bool TryGetByName(const plat::UString& name, TDocumentCustomProperty& property) const;
  std::vector<TDocumentCustomProperty> GetSorted() const;
  std::vector<plat::UString> GetNames() const;
  bool HasProperties() const { return !byId_.empty(); }
  // The property elements; the enclosing Properties element is the caller's.
  // An id below 2 raises xls message 95, two properties with the same id
  // and format id xls message 94.
  void WriteXml(TOpenXmlWriter& writer) const;

 private:
  struct TNoCase {
    bool operator()(const plat::UString& a, const plat::UString& b) const;
  };
  // Replaces what the id and the name held.
  void Put(TDocumentCustomProperty property);
  // As read from a file: a property whose id and format id another already
  // has is kept beside it, so that writing reports the clash (message 94).
  void Append(TDocumentCustomProperty property);

  // TDocumentCustomProperty keeps the value in Text1, the link target in
  // Text2 and the value element name in Text3.
  std::multimap<TIdAndFmtId, TDocumentCustomProperty> byId_;
  std::map<plat::UString, TDocumentCustomProperty, TNoCase> byName_;
};

class TFileProps : public TDudoZovObject {
 public:
  void Clear() {
    CoreProps.reset();
    ExtendedProps.reset();
    CustomProps.reset();
  }
  std::unique_ptr<TCoreFileProps> CoreProps;
  std::unique_ptr<TExtendedFileProps> ExtendedProps;
  std::unique_ptr<TCustomFileProps> CustomProps;
};

std::unique_ptr<TCoreFileProps> GetCoreFileProps(IDocumentPropertiesWorkbook& file);
std::unique_ptr<TExtendedFileProps> GetExtendedFileProps(IDocumentPropertiesWorkbook& file);

}  // namespace dzv
