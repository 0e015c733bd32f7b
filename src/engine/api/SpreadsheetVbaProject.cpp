// The VBA project and the kept streams (slots 257 to 259, 599 to 604): the
// project an xlsx package brought or was given, the VBA storage of the
// compound file an .xls came from, and the macros, shared-workbook history
// and web extension task panes taken out of what a save writes back.

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/Ole2File.h"
#include "engine/xlsx/XlsxRootParts.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace spreadsheet_vba_project {
namespace {
constexpr char16_t kVbaStoragePath[] = u"\0Root Entry\0_VBA_PROJECT_CUR";
}  // namespace
}  // namespace spreadsheet_vba_project

plat::TBytes TDzvSpreadsheet::KeptContainerWithout(const plat::TBytes& container,
                                                   const std::vector<plat::UString>& names) {
  plat::TMemoryStream source(container);
  TOle2File ole(source);
  plat::TMemoryStream kept;
  ole.PrepareForWrite(kept, u"Workbook", names);
  ole.FinishWrite();
  return std::move(kept.Bytes());
}

bool TDzvSpreadsheet::HasMacros() {
  CheckActiveSheet();
  return model_->Globals->HasMacros();
}

plat::TBytes TDzvSpreadsheet::GetVbaProject() {
  CheckActiveSheet();
  if (!macroProject_.empty()) return macroProject_;
  if (keptContainer_.empty()) return {};
  plat::TMemoryStream container(keptContainer_);
  TOle2File ole(container);
  plat::TMemoryStream storage;
  ole.ExtractStorage(plat::UStringView(spreadsheet_vba_project::kVbaStoragePath,
                                       std::size(spreadsheet_vba_project::kVbaStoragePath) - 1),
                     storage);
  return std::move(storage.Bytes());
}

bool TDzvSpreadsheet::HasXlsxVbaProject() { return !macroProject_.empty(); }

void TDzvSpreadsheet::SetVbaProject(const plat::TBytes& project) {
  if (project.empty()) return;
  macroProject_ = project;
  if (model_->Globals) model_->Globals->SetHasMacros(true);
}

void TDzvSpreadsheet::RemoveMacros() {
  CheckActiveSheet();
  model_->Globals->SetHasMacros(false);
  macroProject_.clear();
  if (!keptContainer_.empty())
    keptContainer_ = KeptContainerWithout(keptContainer_, {u"_VBA_PROJECT_CUR", u"_VBA_PROJECT"});
}

bool TDzvSpreadsheet::HasUserNamesStream() {
  CheckActiveSheet();
  if (keptContainer_.empty()) return false;
  plat::TMemoryStream container(keptContainer_);
  TOle2File ole(container);
  // A stream of the root: its path is the root's name and its own.
  for (const plat::UString& path : ole.GetStreamPaths())
    if (std::count(path.begin(), path.end(), u'\0') == 2 && path.ends_with(plat::UStringView(u"\0User Names", 11)))
      return true;
  return false;
}

void TDzvSpreadsheet::RemoveSharedWorkbookStreams() {
  CheckActiveSheet();
  if (!keptContainer_.empty())
    keptContainer_ = KeptContainerWithout(keptContainer_, {u"User Names", u"Revision Log"});
}

bool TDzvSpreadsheet::HasWebExtensionTaskPanes() {
  CheckActiveSheet();
  const auto& kept = model_->Globals->XlsxKeptPackage;
  return kept && !kept->WebExtensionTaskPanes.empty();
}

void TDzvSpreadsheet::RemoveWebExtensionTaskPanes() {
  CheckActiveSheet();
  if (const auto& kept = model_->Globals->XlsxKeptPackage) kept->WebExtensionTaskPanes.clear();
}

}  // namespace dzv
