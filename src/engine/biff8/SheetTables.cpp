/*
 * Keeps the installed ISheetTables in one file-local pointer; each install replaces the last, and
 * it is null until the first.
 */
#include "engine/biff8/SheetTables.h"

namespace dzv {

namespace {
ISheetTables* installedSheetTables = nullptr;
}  // namespace

ISheetTables* GetSheetTables() { return installedSheetTables; }

void InstallSheetTables(ISheetTables* tables) { installedSheetTables = tables; }

}  // namespace dzv
