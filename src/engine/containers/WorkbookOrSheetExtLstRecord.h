#pragma once
// An item of a workbook's or a sheet's extension list that the readers do
// not model: its XML text, kept with the uri of its ext element so that the
// writers can place it among the items they write themselves.

#include <memory>

#include "engine/containers/FutureStorage.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TWorkbookOrSheetExtLstRecord : public TFutureStorageRecord {
 public:
  // uri is the ext element's; empty for another child of the list.
  TWorkbookOrSheetExtLstRecord(plat::UStringView xml, plat::UString uri)
      : TFutureStorageRecord(xml), Uri(std::move(uri)) {}

  TParentTag ParentTag;
  plat::UString Uri;

  TParentTag GetParentTag() const override { return ParentTag; }
  plat::UString GetKey() const override { return Uri; }
  std::unique_ptr<TBaseRecord> ShallowClone() const override;

 private:
  TWorkbookOrSheetExtLstRecord(const TWorkbookOrSheetExtLstRecord& other) = default;
};

}  // namespace dzv
