/*
 * Keeps the workbooks of a workspace both by file name and in the order they were added, links
 * each back to the workspace, and recalculates them together. LoadLinkedFile asks the handler for
 * a workbook for a file, registers it, and takes ownership of it. Remove drops both entries. The
 * destructor clears the back links before the owned workbooks are freed.
 */
#include "engine/api/Workspace.h"

#include <algorithm>

#include "engine/api/Spreadsheet.h"
#include "engine/api/UserDefinedFunction.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/UnsupportedFormula.h"

namespace dzv {

namespace {

constexpr int32_t kAlreadyInWorkspace = 146;

}  // namespace

TWorkspace::TWorkspace() = default;

TWorkspace::~TWorkspace() {
  // The loaded workbooks go with the workspace; the others only forget it.
  for (TSpreadsheet* workbook : workbooks_)
    if (workbook->Workspace == this) workbook->Workspace = nullptr;
  // Moving the owned workbooks into a local frees them only when the destructor ends, after both
  // containers are cleared.
  std::vector<std::unique_ptr<TSpreadsheet>> loaded = std::move(loaded_);
  workbooks_.clear();
  files_.clear();
}

void TWorkspace::Add(const plat::UString& fileName, TSpreadsheet& workbook) {
  // Both checks run before anything is inserted, so a rejected Add leaves the workspace unchanged.
  if (files_.count(fileName) != 0 || std::find(workbooks_.begin(), workbooks_.end(), &workbook) != workbooks_.end())
    DzvRaiseCoreError(kAlreadyInWorkspace, {TVarRec(fileName)});
  files_.emplace(fileName, &workbook);
  workbooks_.push_back(&workbook);
  workbook.Workspace = this;
}

TSpreadsheet* TWorkspace::FindFile(const plat::UString& fileName) const {
  const auto it = files_.find(fileName);
  return it == files_.end() ? nullptr : it->second;
}

TSpreadsheet* TWorkspace::LoadLinkedFile(const plat::UString& fileName) {
  if (!OnLoadLinkedFile) return nullptr;
  TLoadLinkedFileEventArgs args;
  args.FileName = fileName;
  OnLoadLinkedFile(*this, args);
  if (!args.Workbook) return nullptr;
  TSpreadsheet& workbook = *args.Workbook;
  // If Add raises, args still owns the workbook and frees it on unwinding.
  Add(fileName, workbook);
  loaded_.push_back(std::move(args.Workbook));
  return &workbook;
}

void TWorkspace::Recalc(bool force) { RecalcMembers(force, nullptr); }

std::unique_ptr<TUnsupportedFormulaList> TWorkspace::RecalcAndVerify() {
  auto list = std::make_unique<TUnsupportedFormulaList>();
  RecalcMembers(true, list.get());
  return list;
}

void TWorkspace::RecalcMembers(bool force, TUnsupportedFormulaList* list) {
  // The loops run over a copy, so a workbook added during recalculation (for example by
  // LoadLinkedFile) is not prepared or calculated in this pass.
  const std::vector<TSpreadsheet*> members = workbooks_;
  struct TClearMarks {
    const std::vector<TSpreadsheet*>& Members;
    ~TClearMarks() {
      for (TSpreadsheet* workbook : Members) workbook->SetRecalculating(false);
    }
  } clearMarks{members};
  std::unique_ptr<TCallChainStack> callChain;
  // Only verification gets a call chain; plain Recalc passes null.
  if (list != nullptr) callChain = std::make_unique<TCallChainStack>(DropoutDepth);
  for (TSpreadsheet* workbook : members) {
    workbook->PrepareRecalc();
    workbook->SetRecalculating(true);
  }
  for (TSpreadsheet* workbook : members) workbook->RecalcInWorkspace(force, list, callChain.get());
}

void TWorkspace::Remove(const TSpreadsheet& workbook) {
  workbooks_.erase(std::remove(workbooks_.begin(), workbooks_.end(), &workbook), workbooks_.end());
  // Removes every file name that maps to the workbook.
  std::erase_if(files_, [&](const auto& entry) { return entry.second == &workbook; });
}

}  // namespace dzv
