#pragma once
// The sections of a workbook: the globals and the sheets.

#include "engine/biff8/Sheet.h"
#include "engine/biff8/WorkbookGlobals.h"
