#pragma once
// Document properties: the custom properties as the property-set readers
// fill them, and the workbook's properties object, which asks the workbook.

#include <cstdint>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/DzvMath.h"
#include "engine/core/StrUtils.h"
#include "platform/rtl/UString.h"

namespace dzv {

struct TDocumentCustomProperty {
  plat::UString Name;
  plat::UString PropertySetId;
  int32_t PropertyId = 0;
  plat::UString Text1, Text2, Text3;  // the value in text form among them
  int32_t PropertyType = 5;

  static TDocumentCustomProperty Create(plat::UString name, plat::UString setId, int32_t id, plat::UString text1,
                                        plat::UString text2, int32_t type, plat::UString text3 = {}) {
    return TDocumentCustomProperty{std::move(name), std::move(setId), id, std::move(text1), std::move(text2),
                                   std::move(text3), type};
  }
  static TDocumentCustomProperty Empty() { return TDocumentCustomProperty(); }
};

// Property id, then property-set identifier (ordinal).
class TDocumentCustomPropertyComparer : public TRefCountObject {
 public:
  int32_t Compare(const TDocumentCustomProperty& a, const TDocumentCustomProperty& b) const {
    if (int32_t r = CompareInt(a.PropertyId, b.PropertyId)) return r;
    return StrCompare(a.PropertySetId, b.PropertySetId, 0);
  }
};


// What the properties object asks of its workbook. Standard property ids are
// the summary-information ids, those of the document summary set plus 0xFFFF.
class IDocumentPropertiesWorkbook {
 public:
  virtual ~IDocumentPropertiesWorkbook() = default;
  virtual plat::UString GetDocumentProperty(int32_t id) = 0;
  virtual plat::UString GetFilePropertyText(int32_t id) = 0;
  virtual std::vector<int32_t> GetUsedPropertyIds(bool onlyUsual) = 0;
  virtual void SetFilePropertyText(int32_t id, const plat::UString& text) = 0;
  virtual TDocumentCustomProperty GetCustomProperty(const plat::UString& name) = 0;
  virtual void SetCustomProperty(const plat::UString& name, int32_t type, const plat::UString& value,
                                 int32_t propertyId) = 0;
  virtual std::vector<plat::UString> GetCustomPropertyNames() = 0;
  virtual void RemoveDocumentProperties() = 0;
};

// Lives as long as its workbook and holds nothing of its own.
class TDocumentProperties : public TDudoZovObject {
 public:
  explicit TDocumentProperties(IDocumentPropertiesWorkbook& workbook) : workbook_(&workbook) {}

  plat::UString GetDocumentProperty(int32_t id) const { return workbook_->GetDocumentProperty(id); }
  plat::UString GetFilePropertyText(int32_t id) const { return workbook_->GetFilePropertyText(id); }
  std::vector<int32_t> GetUsedPropertyIds(bool onlyUsual) const { return workbook_->GetUsedPropertyIds(onlyUsual); }
  void SetFilePropertyText(int32_t id, const plat::UString& text) { workbook_->SetFilePropertyText(id, text); }
  TDocumentCustomProperty GetCustomProperty(const plat::UString& name) const {
    return workbook_->GetCustomProperty(name);
  }
  void SetCustomProperty(const plat::UString& name, int32_t type, const plat::UString& value, int32_t propertyId) {
    workbook_->SetCustomProperty(name, type, value, propertyId);
  }
  std::vector<plat::UString> GetCustomPropertyNames() const { return workbook_->GetCustomPropertyNames(); }
  void RemoveDocumentProperties() { workbook_->RemoveDocumentProperties(); }

 private:
  IDocumentPropertiesWorkbook* workbook_;
};

}  // namespace dzv
