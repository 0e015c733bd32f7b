/*
 * Holds the workbook's defined names in stream order and keeps a cache with pointers to the same
 * records, sorted by text and then sheet, for lookups. The cache appends new entries unsorted and
 * sorts and merges them at the next search, so filling a list stays linear. Each record's
 * ListIndex is rebuilt only when a lookup needs it after positions shifted. The OnInsert and
 * OnDelete overrides update the cache as records come and go. Deletions first mark which names
 * formulas still use, keep those, and then renumber every formula's name references.
 */
#include "engine/biff8/NameRecordList.h"

#include <algorithm>

#include "engine/biff8/DeletedRanges.h"
#include "engine/biff8/SeriesAndViewRecords.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

namespace {

// Built-in names are stored as one control character below 0x20.
bool IsBuiltInName(plat::UStringView name) { return name.size() == 1 && name[0] < 0x20; }

// Culture-aware, ignoring case, under the engine's format settings. The
// one-character built-in names come first, by their code: collation ignores
// control characters, which would make Print_Area and Print_Titles of a
// sheet one name.
int32_t CompareNames(plat::UStringView a, plat::UStringView b) {
  const bool builtInA = IsBuiltInName(a), builtInB = IsBuiltInName(b);
  // Two built-in names order by code, so codes 0x06 and 0x07 give -1; a built-in name always sorts
  // before an ordinary one.
  if (builtInA || builtInB) return builtInA && builtInB ? a[0] - b[0] : builtInA ? -1 : 1;
  return StrCompare(a, b, 3);
}

// With anyScope, entries with equal text match whatever their sheet; otherwise ties break by
// SheetIndex, so the global entry (-1) comes before sheet 0.
int32_t CompareEntries(const TNameRecord* a, const plat::UString& name, int32_t sheet, bool anyScope) {
  const int32_t c = CompareNames(a->GetName(), name);
  if (c != 0 || anyScope) return c;
  return a->SheetIndex < sheet ? -1 : (a->SheetIndex > sheet ? 1 : 0);
}

// The strict ordering used for sorting and inserting: text first, then sheet.
bool EntryLess(const TNameRecord* a, const TNameRecord* b) {
  return CompareEntries(a, b->GetName(), b->SheetIndex, false) < 0;
}

// When allNames is false, CopyNamesOfSheet copies only the name with this one-character text.
const plat::UString kFilterDatabase(1, u'\x0D');

}  // namespace

// ---- TNameCache ------------------------------------------------------------

void TNameCache::EnsureSorted() {
  // Entries before sortedCount_ are already in order. Only the tail appended by Add is sorted,
  // then merged in; stable so equal keys keep their insertion order. With 5 sorted and 2 appended
  // entries, 2 are sorted and 7 merged.
  if (sortedCount_ >= entries_.size()) return;
  const auto middle = entries_.begin() + static_cast<std::ptrdiff_t>(sortedCount_);
  std::stable_sort(middle, entries_.end(), EntryLess);
  std::inplace_merge(entries_.begin(), middle, entries_.end(), EntryLess);
  sortedCount_ = entries_.size();
}

void TNameCache::InsertSorted(TNameRecord* record) {
  EnsureSorted();
  // upper_bound places the record after any entries with an equal key.
  const auto at = std::upper_bound(entries_.begin(), entries_.end(), record, EntryLess);
  entries_.insert(at, record);
  sortedCount_ = entries_.size();
}

int32_t TNameCache::Search(const plat::UString& name, int32_t sheet, bool anyScope) {
  EnsureSorted();
  int32_t low = 0, high = static_cast<int32_t>(entries_.size()) - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int32_t c = CompareEntries(entries_[static_cast<size_t>(mid)], name, sheet, anyScope);
    if (c < 0) {
      low = mid + 1;
    } else if (c > 0) {
      high = mid - 1;
    } else {
      return mid;
    }
  }
  // A miss returns a negative number, the complement of the insertion point: a name that belongs
  // before entry 2 gives ~2 = -3. With anyScope, a hit may be any one of several entries that
  // share the text.
  return ~low;
}

int32_t TNameCache::IndexOf(const plat::UString& name, int32_t sheet) {
  const int32_t i = Search(name, sheet, false);
  return i >= 0 ? i : -1;
}

TNameRecord* TNameCache::Find(const plat::UString& name, int32_t sheet) {
  const int32_t i = IndexOf(name, sheet);
  return i >= 0 ? entries_[static_cast<size_t>(i)] : nullptr;
}

int32_t TNameCache::GetNameIndex(TNameRecordList& list, const plat::UString& name, int32_t sheet) {
  TNameRecord* record = Find(name, sheet);
  if (!record) return -1;
  // A non-final insert or removal shifts later positions, so ListIndex values are rebuilt here,
  // once, before one is returned.
  if (!IndexesValid) {
    list.RebuildIndexes();
    IndexesValid = true;
  }
  return record->ListIndex;
}

int32_t TNameCache::IndexOfRecord(const TNameRecord* record) {
  // Several sheets can share a text, so the run of equal texts around the hit is scanned backward
  // and then forward, comparing pointers.
  const int32_t found = Search(record->GetName(), 0, true);
  if (found < 0) return -1;
  for (int32_t i = found; i >= 0 && CompareNames(entries_[static_cast<size_t>(i)]->GetName(), record->GetName()) == 0;
       --i)
    if (entries_[static_cast<size_t>(i)] == record) return i;
  for (int32_t i = found + 1; i < Count() && CompareNames(entries_[static_cast<size_t>(i)]->GetName(), record->GetName()) == 0;
       ++i)
    if (entries_[static_cast<size_t>(i)] == record) return i;
  return -1;
}

void TNameCache::Add(TNameRecord* record, bool isLast) {
  // Sorted at the next lookup, so that filling a list stays linear.
  entries_.push_back(record);
  // Appending at the end shifts no other position, so only the new record's index is set.
  if (isLast)
    record->ListIndex = Count() - 1;
  else
    IndexesValid = false;
}

void TNameCache::Remove(TNameRecord* record, bool isLast) {
  const int32_t i = IndexOfRecord(record);
  if (i >= 0) {
    // Search has already sorted every entry, and erasing one keeps the rest in order.
    entries_.erase(entries_.begin() + i);
    sortedCount_ = entries_.size();
  }
  // Removing the last record shifts no other position.
  if (!isLast) IndexesValid = false;
}

void TNameCache::Update(TNameRecord* record) {
  const int32_t i = IndexOfRecord(record);
  if (i >= 0) {
    entries_.erase(entries_.begin() + i);
    sortedCount_ = entries_.size();
  }
  // A name that became global may clash with another global name of the same text, so it is
  // renamed before being reinserted.
  if (record->SheetIndex < 0) MakeUnique(record);
  InsertSorted(record);
}

void TNameCache::MakeUnique(TNameRecord* record) {
  const plat::UString original = record->GetName();
  plat::UString candidate = original;
  for (int32_t i = 0;; ++i) {
    const TNameRecord* other = Find(candidate, -1);
    if (!other || other == record) break;
    // Tries the original text, then "ref?0_" plus it, "ref?1_" plus it, and so on. If "Data" is
    // taken, the record becomes "ref?0_Data".
    candidate = u"ref?" + plat::IntToStr(i) + u"_" + original;
  }
  if (candidate != original) record->SetName(candidate);
}

void TNameCache::ForEachNamed(TNameRecordList& list, const plat::UString& name,
                              const std::function<bool(int32_t)>& callback) {
  // Visits the run of entries with this text, backward from the hit and then forward; a true
  // return from callback stops the walk.
  const int32_t found = Search(name, 0, true);
  if (found < 0) return;
  if (!IndexesValid) {
    list.RebuildIndexes();
    IndexesValid = true;
  }
  for (int32_t i = found; i >= 0 && CompareNames(entries_[static_cast<size_t>(i)]->GetName(), name) == 0; --i)
    if (callback(entries_[static_cast<size_t>(i)]->ListIndex)) return;
  for (int32_t i = found + 1; i < Count() && CompareNames(entries_[static_cast<size_t>(i)]->GetName(), name) == 0; ++i)
    if (callback(entries_[static_cast<size_t>(i)]->ListIndex)) return;
}

// ---- TNameRecordList -------------------------------------------------------

void TNameRecordList::OnInsert(TNameRecord* record, int32_t index) { Cache.Add(record, index >= Count() - 1); }

void TNameRecordList::OnDelete(TNameRecord* record, int32_t index) { Cache.Remove(record, index == Count() - 1); }

void TNameRecordList::RebuildIndexes() {
  // Positions match stream order, the order formulas use to refer to names.
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->ListIndex = i;
}

int32_t TNameRecordList::FindNameForFormula(const plat::UString& name, int32_t sheetPlusOne, bool fallBackToGlobal) {
  // sheetPlusOne 0 means the workbook (-1). With 3, sheet 2 is searched first, then the global
  // scope when fallBackToGlobal is set.
  const int32_t index = GetNameIndex(sheetPlusOne - 1, name);
  if (index >= 0 || !fallBackToGlobal) return index;
  return GetNameIndex(-1, name);
}

int32_t TNameRecordList::AddName(const TXlsNamedRange& range, IFormulaWorkbook& workbook) {
  bool builtIn = false;
  const bool valid = IsValidNamedRangeName(range.Name, builtIn);
  TXlsNamedRange named = range;
  if (builtIn) named.Options |= TXlsNamedRange::kOptionBuiltIn;
  // ScopeSheet minus one gives the 0-based sheet, or -1 for the workbook. An existing name is
  // replaced at its own position, so formulas that point at it stay right.
  const int32_t existing = GetNameIndex(named.ScopeSheet - 1, named.Name);
  if (existing >= 0) {
    SetItem(existing, TNameRecord::CreateFromRange(named, workbook));
    return existing;
  }
  if (owner_ && owner_->HasTable(named.Name)) DzvRaiseXlsError(57, {named.Name});
  // An invalid name is rejected only when it is new and not a procedure.
  if (!valid && (named.Options & TXlsNamedRange::kOptionProcedure) == 0) DzvRaiseXlsError(55, {named.Name});
  const int32_t index = Add(TNameRecord::CreateFromRange(named, workbook));
  if (builtIn && owner_) owner_->BuiltInNameChanged();
  return index;
}

void TNameRecordList::SetName(int32_t index, const TXlsNamedRange& range, IFormulaWorkbook& workbook) {
  bool builtIn = false;
  if (!IsValidNamedRangeName(range.Name, builtIn)) DzvRaiseXlsError(55, {range.Name});
  if (index < 0 || index >= Count()) DzvRaiseXlsError(31, {index, plat::UString(u"Index"), 0, Count() - 1});
  TXlsNamedRange named = range;
  // Built-in names skip the duplicate and table checks.
  if (!builtIn) {
    const int32_t other = GetNameIndex(named.ScopeSheet - 1, named.Name);
    if (other >= 0 && other != index) DzvRaiseXlsError(56, {named.Name, other + 1, index + 1});
    if (owner_ && owner_->HasTable(named.Name)) DzvRaiseXlsError(57, {named.Name});
  } else {
    named.Options |= TXlsNamedRange::kOptionBuiltIn;
  }
  SetItem(index, TNameRecord::CreateFromRange(named, workbook));
  if (builtIn && owner_) owner_->BuiltInNameChanged();
}

int32_t TNameRecordList::AddIfNew(std::unique_ptr<TNameRecord>& record, bool& added) {
  const int32_t existing = GetNameIndex(record->SheetIndex, record->GetName());
  added = existing < 0;
  // The record is moved only when it is added; otherwise the caller still owns it.
  if (!added) return existing;
  return Add(std::move(record));
}

std::unique_ptr<TDeletedRanges> TNameRecordList::NewDeletedRanges() {
  return std::make_unique<TDeletedRanges>(Count(), this, owner_ ? owner_->GetReferences() : nullptr);
}

void TNameRecordList::RenumberAfterDeletion(TDeletedRanges& deleted, int32_t firstSheet, int32_t sheetCount) {
  if (!deleted.HasDeleted()) return;
  // Update switches marking to renumbering, so the owner's formulas and every name's formula get
  // new positions for the remaining names.
  deleted.Update = true;
  if (owner_) owner_->MarkReferencedNames(deleted, firstSheet, sheetCount);
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->MarkReferencedNames(deleted);
}

void TNameRecordList::DeleteName(int32_t index) {
  if (index < 0 || index >= Count()) DzvRaiseXlsError(31, {index, plat::UString(u"Index"), 0, Count() - 1});
  std::unique_ptr<TDeletedRanges> deleted = NewDeletedRanges();
  if (owner_) owner_->MarkReferencedNames(*deleted, -1, 0);
  // A name that another name uses stays as well.
  for (int32_t i = 0; i < Count(); ++i)
    if (i != index) GetItem(i)->MarkReferencedNames(*deleted);
  deleted->MarkingDone = true;
  // A name still in use keeps its position with an empty formula, so the references to it stay
  // valid.
  if (deleted->IsReferenced(index)) return ClearFormula(index);
  Delete(index);
  deleted->AddDeleted(index);
  RenumberAfterDeletion(*deleted, -1, 0);
}

void TNameRecordList::DeleteFrom(int32_t count) {
  // A negative count deletes every name.
  for (int32_t i = Count() - 1; i >= std::max(count, 0); --i) Delete(i);
}

void TNameRecordList::DeleteUnusedNames() {
  std::unique_ptr<TDeletedRanges> deleted = NewDeletedRanges();
  if (owner_) owner_->MarkReferencedNames(*deleted, -1, 0);
  deleted->MarkingDone = true;
  // Walks backward so that deleting does not shift the positions still to visit. Only the owner's
  // formulas mark names here, and a name that has a formula is never deleted.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (deleted->IsReferenced(i) || GetItem(i)->HasFormula()) continue;
    Delete(i);
    deleted->AddDeleted(i);
  }
  RenumberAfterDeletion(*deleted, -1, 0);
}

// A formula-less clone replaces the record at the same position.
void TNameRecordList::ClearFormula(int32_t index) { SetItem(index, GetItem(index)->CloneWithoutFormula()); }

int32_t TNameRecordList::FindOrAddMacroFunction(const plat::UString& name, bool hidden) {
  const plat::UString upper = StrToUpperInvariant(name);
  // A linear, case-insensitive scan that matches only macro-function records, not the cache.
  for (int32_t i = 0; i < Count(); ++i) {
    const TNameRecord* r = GetItem(i);
    if (r->IsMacroFunction() && StrToUpperInvariant(r->GetName()) == upper) return i;
  }
  return Add(TNameRecord::CreateMacroFunction(name, hidden));
}

void TNameRecordList::AddComment(const TNameCmtRecord* nameCmt) {
  if (!nameCmt || Count() == 0) return;
  int32_t lowest = -1;
  Cache.ForEachNamed(*this, nameCmt->Name, [&](int32_t position) {
    // The comment goes to the earliest-positioned name with this text that has none yet. With "X"
    // at positions 2 and 5 and position 2 already commented, position 5 gets it.
    if (GetItem(position)->Comment.empty() && (lowest < 0 || position < lowest)) lowest = position;
    return false;
  });
  if (lowest >= 0) GetItem(lowest)->Comment = nameCmt->Comment;
}

void TNameRecordList::MarkReferencedNames(int32_t firstSheet, int32_t sheetCount, TCoreDeletedRanges& deleted) {
  for (int32_t i = 0; i < Count(); ++i) {
    TNameRecord* r = GetItem(i);
    // Formulas of names local to the sheets being deleted do not count.
    if (r->SheetIndex >= firstSheet && r->SheetIndex < firstSheet + sheetCount) continue;
    r->MarkReferencedNames(deleted);
  }
}

void TNameRecordList::DeleteSheets(int32_t first, int32_t count) {
  std::unique_ptr<TDeletedRanges> deleted = NewDeletedRanges();
  if (owner_) owner_->MarkReferencedNames(*deleted, first, count);
  MarkReferencedNames(first, count, *deleted);
  deleted->MarkingDone = true;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TNameRecord* r = GetItem(i);
    // A local name of a deleted sheet is removed unless something uses it. If it is used, it
    // becomes global and may be renamed. Names on later sheets shift down: with first 1 and count
    // 2, sheet 3 becomes sheet 1.
    if (r->SheetIndex >= first && r->SheetIndex < first + count) {
      if (!deleted->IsReferenced(i)) {
        Delete(i);
        deleted->AddDeleted(i);
      } else {
        r->SheetIndex = -1;
        Cache.Update(r);
      }
    } else if (r->SheetIndex >= first + count) {
      r->ArrangeInsertSheets(first, -count);
    }
  }
  // Removal and the search for clashing global names look at texts only;
  // the order by sheet is restored once, here.
  Cache.Invalidate();
  RenumberAfterDeletion(*deleted, first, count);
}

// The cache is re-sorted only when the sheet actually changed.
void TNameRecordList::ArrangeInsertSheets(int32_t index, int32_t position, int32_t delta) {
  TNameRecord* r = GetItem(index);
  const int32_t before = r->SheetIndex;
  r->ArrangeInsertSheets(position, delta);
  if (r->SheetIndex != before) Cache.Update(r);
}

bool TNameRecordList::ShouldCopyName(const TNameRecord& record, int32_t sourceSheet, const TSheetInfo& info) {
  if (record.IsMacroFunction()) return false;
  if (record.SheetIndex == sourceSheet) return true;
  // A global name is copied only when it refers to the source sheet alone and the destination has
  // no local name with that text.
  if (record.SheetIndex >= 0 || !info.SourceReferences) return false;
  return record.GetReferencedSheet(*info.SourceReferences) == info.SourceSheet &&
         !ExistsInScope(info.DestSheet, record.GetName());
}

void TNameRecordList::CopySheetNames(int32_t sourceSheet, int32_t destSheet, bool allNames, TSheetInfo& info,
                                     int32_t copies) {
  // Every name's sheet references shift for the inserted sheets first; a negative sourceSheet
  // means only this shift is done.
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->ArrangeInsertSheets(destSheet, copies);
  Cache.Invalidate();
  if (sourceSheet < 0) return;
  CopyNamesOfSheet(sourceSheet, destSheet, allNames, info, copies);
}

void TNameRecordList::CopyNamesOfSheet(int32_t sourceSheet, int32_t destSheet, bool allNames, TSheetInfo& info,
                                       int32_t copies) {
  Cache.Invalidate();
  auto* source = dynamic_cast<TNameRecordList*>(info.SourceNames);
  // The source is info's name list when it is one, otherwise this list.
  if (!source) source = this;
  const int32_t sourceCount = source->Count();
  for (int32_t i = 0; i < sourceCount; ++i) {
    const TNameRecord* r = source->GetItem(i);
    if (!ShouldCopyName(*r, sourceSheet, info)) continue;
    if (!allNames && r->GetName() != kFilterDatabase) continue;
    for (int32_t j = 0; j < copies; ++j) {
      // Set before each clone, so info describes the copy being made.
      info.InsSheet = destSheet + j;
      if (ExistsInScope(info.DestSheet, r->GetName())) continue;
      std::unique_ptr<TNameRecord> copy = r->CloneForSheet(destSheet + j, info);
      const bool builtIn = copy->IsBuiltIn();
      Add(std::move(copy));
      if (builtIn && owner_) owner_->BuiltInNameChanged();
    }
  }
}

int32_t TNameRecordList::AddCopy(IAdjustNames& source, int32_t index, int32_t scope, int32_t /*rowOffset*/,
                                 int32_t /*colOffset*/) {
  std::unique_ptr<TNameRecord> copy;
  // A copy from another name list keeps all the record's fields. From any other source, the record
  // is built from the interface, and a function name gets options 0x000E, as in
  // CreateMacroFunction when not hidden.
  if (auto* list = dynamic_cast<TNameRecordList*>(&source)) {
    copy = list->GetItem(index)->CloneWithoutFormula();
    if (const TParsedTokenList* formula = list->GetItem(index)->Formula.get())
      copy->Formula = formula->Clone(false, nullptr);
  } else {
    copy = TNameRecord::CreateEmpty(source.GetName(index), scope);
    if (source.IsFunctionName(index)) copy->OptionFlags = 0x000E;
    if (const TParsedTokenList* formula = source.GetFormula(index)) copy->Formula = formula->Clone(false, nullptr);
  }
  copy->SheetIndex = scope;
  return Add(std::move(copy));
}

void TNameRecordList::ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t rowMult, int32_t colMult,
                                         const TSheetInfo& info) {
  // Each name's formula is adjusted in turn.
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->ArrangeInsertRange(cellRange, rowMult, colMult, info);
}

void TNameRecordList::ArrangeMoveRange(const TXlsCellRange& sourceRange, int32_t newRow, int32_t newCol,
                                       const TSheetInfo& info) {
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->ArrangeMoveRange(sourceRange, newRow, newCol, info);
}

void TNameRecordList::RenameTable(const plat::UString& oldName, const plat::UString& newName) {
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->RenameTable(oldName, newName);
}

}  // namespace dzv
