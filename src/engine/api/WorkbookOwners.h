#pragma once
// What the copies of one workbook object share besides the model: the list
// of copies alive, and the protection and document properties, which ask
// their questions of whichever copy is first in that list. Either copy may
// be freed first.

#include <vector>

#include "engine/core/DocumentProperties.h"
#include "engine/core/Protection.h"

namespace dzv {

class TDzvSpreadsheet;

class TWorkbookOwners final : public IProtectionWorkbook, public IDocumentPropertiesWorkbook {
 public:
  TWorkbookOwners() : ProtectionObject(this), PropertiesObject(*this) {}
  TWorkbookOwners(const TWorkbookOwners&) = delete;
  TWorkbookOwners& operator=(const TWorkbookOwners&) = delete;

  void Remove(TDzvSpreadsheet* owner);

  bool GetReadOnlyRecommended() override;
  bool HasWorkbookProtection() override;
  bool HasSharedWorkbookProtection() override;

  plat::UString GetDocumentProperty(int32_t id) override;
  plat::UString GetFilePropertyText(int32_t id) override;
  std::vector<int32_t> GetUsedPropertyIds(bool onlyUsual) override;
  void SetFilePropertyText(int32_t id, const plat::UString& text) override;
  TDocumentCustomProperty GetCustomProperty(const plat::UString& name) override;
  void SetCustomProperty(const plat::UString& name, int32_t type, const plat::UString& value,
                         int32_t propertyId) override;
  std::vector<plat::UString> GetCustomPropertyNames() override;
  void RemoveDocumentProperties() override;

  std::vector<TDzvSpreadsheet*> Owners;
  // Reached by the workbook objects through aliasing pointers that keep
  // this object alive.
  TProtection ProtectionObject;
  TDocumentProperties PropertiesObject;
};

}  // namespace dzv
