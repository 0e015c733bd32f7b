#pragma once
// TWorkspace: a set of linked workbooks that refer to each other's cells,
// found by file name. The workspace does not own the workbooks it is given;
// those a load handler supplies for a linked file it keeps alive itself. A
// workbook that goes leaves its workspace, and a workspace that goes clears
// its members' reference to it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TSpreadsheet;
class TUnsupportedFormulaList;

// What the load handler of a workspace is asked and answers: a workbook
// for the file (left null when it has none).
struct TLoadLinkedFileEventArgs {
  plat::UString FileName;
  std::unique_ptr<TSpreadsheet> Workbook;
};

class TWorkspace {
 public:
  using TLoadLinkedFileHandler = std::function<void(TWorkspace&, TLoadLinkedFileEventArgs&)>;

  TWorkspace();
  ~TWorkspace();
  TWorkspace(const TWorkspace&) = delete;
  TWorkspace& operator=(const TWorkspace&) = delete;

  // Registers the workbook under the file name and makes this its
  // workspace; core error 146 when the name or the workbook is there.
  void Add(const plat::UString& fileName, TSpreadsheet& workbook);
  // The workbook registered under the file name, or null.
  TSpreadsheet* FindFile(const plat::UString& fileName) const;
  // The workbook the load handler supplies for the file (then registered
  // and kept by the workspace), or null.
  TSpreadsheet* LoadLinkedFile(const plat::UString& fileName);
  // The workbook leaves the workspace (its destructor calls this).
  void Remove(const TSpreadsheet& workbook);

  // Every member recalculates (forced or where needed): each is prepared
  // first, then each calculates; the recalculating marks are cleared at the
  // end, also when one fails.
  void Recalc(bool force);
  // The same, forced, collecting the formulas the members cannot calculate
  // with a cell stack of DropoutDepth.
  std::unique_ptr<TUnsupportedFormulaList> RecalcAndVerify();

  // In the order they were added.
  const std::vector<TSpreadsheet*>& Workbooks() const { return workbooks_; }

  TLoadLinkedFileHandler OnLoadLinkedFile;
  // Capacity of the call-chain stack of a verifying recalculation.
  int32_t DropoutDepth = 512;

 private:
  std::map<plat::UString, TSpreadsheet*> files_;
  std::vector<TSpreadsheet*> workbooks_;
  std::vector<std::unique_ptr<TSpreadsheet>> loaded_;

  void RecalcMembers(bool force, TUnsupportedFormulaList* list);
};

}  // namespace dzv
