#pragma once
// The workbook's defined names in stream order (formulas hold positions in
// this list) and the name cache, a second view of the same records sorted
// by text and sheet, through which names are looked up.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/biff8/NameRecord.h"
#include "engine/core/BaseRecordList.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

class TDeletedRanges;
class TNameCmtRecord;
class TNameRecordList;
struct TXlsCellRange;
struct TXlsNamedRange;

// What the names need of the workbook they belong to.
class INameListOwner {
 public:
  virtual ~INameListOwner() = default;
  virtual IAdjustReferences* GetReferences() = 0;
  // A table with that name exists (a name may not take it).
  virtual bool HasTable(const plat::UString& /*name*/) { return false; }
  // The workbook keeps its tables' names; until then structured references
  // are left alone when names are deleted.
  virtual bool HasTableModel() { return false; }
  // A built-in name was added or replaced.
  virtual void BuiltInNameChanged() {}
  // Every formula of the workbook outside the defined names, except those
  // of sheets first..first+count-1 (which are being deleted), marks the
  // names it uses; with deleted.Update it renumbers them instead.
  virtual void MarkReferencedNames(TCoreDeletedRanges& deleted, int32_t firstSheet, int32_t sheetCount) = 0;
  virtual bool RecoveryMode() { return false; }
  virtual plat::UString FileName() { return plat::UString(); }
};

// The name cache; its entries are the list's records, not owned.
class TNameCache {
 public:
  // Entry position of (name, sheet) (any sheet with anyScope), or the
  // complement of where it would go.
  int32_t Search(const plat::UString& name, int32_t sheet, bool anyScope);
  int32_t IndexOf(const plat::UString& name, int32_t sheet);
  bool ContainsName(const plat::UString& name) { return Search(name, 0, true) >= 0; }
  TNameRecord* Find(const plat::UString& name, int32_t sheet);
  // Position in the names list, -1 when absent.
  int32_t GetNameIndex(TNameRecordList& list, const plat::UString& name, int32_t sheet);
  int32_t IndexOfRecord(const TNameRecord* record);
  void Add(TNameRecord* record, bool isLast);
  void Remove(TNameRecord* record, bool isLast);
  // After the record's sheet changed; a name that became global is renamed
  // when another global name has its text.
  void Update(TNameRecord* record);
  void MakeUnique(TNameRecord* record);
  // List positions of every record with the text, until callback is true.
  void ForEachNamed(TNameRecordList& list, const plat::UString& name, const std::function<bool(int32_t)>& callback);
  // The order of the entries may have changed.
  void Invalidate() { sortedCount_ = 0; }
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  bool IndexesValid = true;

 private:
  // Sorts the entries added since the last lookup and merges them in.
  void EnsureSorted();
  void InsertSorted(TNameRecord* record);
  std::vector<TNameRecord*> entries_;
  // The entries before this position are in order.
  size_t sortedCount_ = 0;
};

class TNameRecordList final : public TBaseRecordList<TNameRecord>, public IFormulaNameList, public IAdjustNames {
 public:
  explicit TNameRecordList(INameListOwner* owner = nullptr) : owner_(owner) {}

  TNameCache Cache;
  INameListOwner* Owner() const { return owner_; }
  void SetOwner(INameListOwner* owner) { owner_ = owner; }

  void RebuildIndexes();

  // Lookups; sheet is 0-based, -1 for the workbook.
  int32_t GetNameIndex(int32_t sheet, const plat::UString& name) { return Cache.GetNameIndex(*this, name, sheet); }
  bool ExistsInScope(int32_t sheet, const plat::UString& name) { return Cache.IndexOf(name, sheet) >= 0; }
  TNameRecord* FindInScope(int32_t sheet, const plat::UString& name) { return Cache.Find(name, sheet); }
  bool ContainsName(const plat::UString& name) { return Cache.ContainsName(name); }
  int32_t FindNameForFormula(const plat::UString& name, int32_t sheetPlusOne, bool fallBackToGlobal);

  // Changes.
  int32_t AddName(const TXlsNamedRange& range, IFormulaWorkbook& workbook);
  void SetName(int32_t index, const TXlsNamedRange& range, IFormulaWorkbook& workbook);
  // The position of the name and true when record was added; the existing
  // position and false (record left to the caller) otherwise.
  int32_t AddIfNew(std::unique_ptr<TNameRecord>& record, bool& added);
  void DeleteName(int32_t index);
  // The names from position count on go, with no renumbering: only for
  // names nothing refers to yet.
  void DeleteFrom(int32_t count);
  void DeleteUnusedNames();
  void ClearFormula(int32_t index);
  int32_t FindOrAddMacroFunction(const plat::UString& name, bool hidden);
  void AddComment(const TNameCmtRecord* nameCmt);

  // Sheets.
  void DeleteSheets(int32_t first, int32_t count);
  void MarkReferencedNames(int32_t firstSheet, int32_t sheetCount, TCoreDeletedRanges& deleted);
  void ArrangeInsertSheets(int32_t index, int32_t position, int32_t delta);
  // Copies copies of sourceSheet (of info's source list) inserted at destSheet.
  void CopySheetNames(int32_t sourceSheet, int32_t destSheet, bool allNames, TSheetInfo& info, int32_t copies);
  // Only the copying part: the names of sourceSheet (of info's source list)
  // copied for the sheets destSheet .. destSheet + copies - 1, which exist.
  void CopyNamesOfSheet(int32_t sourceSheet, int32_t destSheet, bool allNames, TSheetInfo& info, int32_t copies);
  bool ShouldCopyName(const TNameRecord& record, int32_t sourceSheet, const TSheetInfo& info);

  // Formula changes applied to every name.
  void ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t rowMult, int32_t colMult, const TSheetInfo& info);
  void ArrangeMoveRange(const TXlsCellRange& sourceRange, int32_t newRow, int32_t newCol, const TSheetInfo& info);
  void RenameTable(const plat::UString& oldName, const plat::UString& newName);

  // IFormulaNameList and IAdjustNames (shared members).
  int32_t Count() override { return TBaseRecordList<TNameRecord>::Count(); }
  plat::UString GetName(int32_t index) override { return GetItem(index)->GetName(); }
  bool IsMacroFunction(int32_t index) override { return GetItem(index)->IsMacroFunction(); }
  int32_t GetNameSheet(int32_t index) override { return GetItem(index)->SheetIndex; }
  bool RecoveryMode() override { return owner_ && owner_->RecoveryMode(); }
  plat::UString FileName() override { return owner_ ? owner_->FileName() : plat::UString(); }
  int32_t GetScope(int32_t index) override { return GetItem(index)->SheetIndex; }
  bool IsFunctionName(int32_t index) override { return GetItem(index)->IsMacroFunction(); }
  TParsedTokenList* GetFormula(int32_t index) override { return GetItem(index)->Formula.get(); }
  int32_t Find(const plat::UString& text, int32_t scope) override { return GetNameIndex(scope, text); }
  void EnsureFunctionName(const plat::UString& text) override { FindOrAddMacroFunction(text, true); }
  int32_t AddCopy(IAdjustNames& source, int32_t index, int32_t scope, int32_t rowOffset, int32_t colOffset) override;

 protected:
  void OnInsert(TNameRecord* record, int32_t index) override;
  void OnDelete(TNameRecord* record, int32_t index) override;

 private:
  // Renumbers the names of every formula when any name was deleted; the
  // formulas of the sheets being deleted are left out.
  void RenumberAfterDeletion(TDeletedRanges& deleted, int32_t firstSheet, int32_t sheetCount);
  std::unique_ptr<TDeletedRanges> NewDeletedRanges();

  INameListOwner* owner_;
};

}  // namespace dzv
