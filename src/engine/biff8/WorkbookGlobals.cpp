#include "engine/biff8/WorkbookGlobals.h"

#include "engine/core/Biff8XFMap.h"

namespace dzv {

TWorkbookGlobals::TWorkbookGlobals(IWorkbookApi* workbook) : Workbook(workbook) {}
TWorkbookGlobals::~TWorkbookGlobals() = default;

void TWorkbookGlobals::CreateXFMap() { XFMap = std::make_unique<TBiff8XFMap>(StyleXFs, CellXFs); }

}  // namespace dzv
