/*
 * Clones the extension list record by a member-wise copy through its private copy constructor.
 */
#include "engine/containers/WorkbookOrSheetExtLstRecord.h"

namespace dzv {

std::unique_ptr<TBaseRecord> TWorkbookOrSheetExtLstRecord::ShallowClone() const {
  return std::unique_ptr<TBaseRecord>(new TWorkbookOrSheetExtLstRecord(*this));
}

}  // namespace dzv
