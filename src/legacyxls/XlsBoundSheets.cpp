/*
 * Keeps a workbook's sheet entries in two lists that move in step: the records in sheet order,
 * whose bodies carry option flags at offset 4 and the name from offset 6, and a name index sorted
 * by CompareSheetNames. TBoundSheetList changes the index first, so a refused name leaves both
 * lists unchanged, and then the records. The index hands out unique names by storing a root with a
 * counter and refuses names that differ only in case.
 */
#include "legacyxls/XlsBoundSheets.h"

#include "legacyxls/DzvMessages.h"
#include "legacyxls/ExcelString.h"

namespace legacyxls {

namespace {

// Shorter first, then character by character by code.
int CompareSheetNames(plat::UStringView a, plat::UStringView b) {
  // The index is ordered by this: "Zz" sorts before "Aaa" because it is shorter; names of equal
  // length compare code unit by code unit.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

plat::TBytes SheetNameBytes(plat::UStringView aName) {
  const TExcelString s(1, aName);
  // The buffer is sized from TotalSize, so CopyToPtr fills it exactly with no bytes left over.
  plat::TBytes b(static_cast<size_t>(s.TotalSize()));
  s.CopyToPtr(b, 0);
  return b;
}

}  // namespace

std::unique_ptr<TBoundSheetRecord> TBoundSheetRecord::CreateNew(uint16_t aOptionFlags, plat::UStringView aName) {
  // Offsets 0 to 3 stay zero; the flags go at 4 and the name bytes are appended from offset 6.
  plat::TBytes body(6);
  SetWord(body, 4, aOptionFlags);
  const plat::TBytes name = SheetNameBytes(aName);
  body.insert(body.end(), name.begin(), name.end());
  return std::make_unique<TBoundSheetRecord>(uint16_t{0x0085}, std::move(body));
}

plat::UString TBoundSheetRecord::SheetName() const {
  const TBaseRecord* r = this;
  int64_t pos = 6;
  // A body shorter than the 6 fixed bytes has no name to read.
  if (Data.size() < 6) RaiseXls(msg::ErrExcelInvalid);
  return TExcelString(1, r, pos).Value();
}

void TBoundSheetRecord::SetSheetName(plat::UStringView aName) {
  // The name bytes are built before the body is cut, so a name that fails leaves the record as it
  // was.
  const plat::TBytes name = SheetNameBytes(aName);
  if (Data.size() < 6) RaiseXls(msg::ErrExcelInvalid);
  Data.resize(6);
  Data.insert(Data.end(), name.begin(), name.end());
}

plat::UString TBoundSheetRecordList::GetSheetName(int32_t index) const { return Items(index)->SheetName(); }

void TBoundSheetRecordList::SetSheetName(int32_t index, plat::UStringView Value) {
  TBoundSheetRecord* r = Items(index);
  // The list's running size is moved by the difference: renaming "Sheet1" to "Data" changes it by
  // the difference between the two encoded names.
  const int64_t before = r->TotalSize();
  r->SetSheetName(Value);
  AdaptSize(r->TotalSize() - before);
}

TXlsSheetVisible TBoundSheetRecordList::GetSheetVisible(int32_t index) const {
  // Only the low two bits count; the value 3 falls to the default and reads as visible.
  switch (Items(index)->OptionFlags() & 3) {
    case 1:
      return TXlsSheetVisible::sv_Hidden;
    case 2:
      return TXlsSheetVisible::sv_VeryHidden;
    default:
      return TXlsSheetVisible::sv_Visible;
  }
}

void TBoundSheetRecordList::SetSheetVisible(int32_t index, TXlsSheetVisible Value) {
  TBoundSheetRecord* r = Items(index);
  uint16_t bits = 0;
  if (Value == TXlsSheetVisible::sv_Hidden) bits = 1;
  if (Value == TXlsSheetVisible::sv_VeryHidden) bits = 2;
  // Clears the two visibility bits and keeps the rest; sv_Visible leaves both clear.
  r->SetOptionFlags(static_cast<uint16_t>((r->OptionFlags() & ~3u) | bits));
}

plat::UString TSheetNameList::TWideContainer::Full() const {
  if (n == 0) return S;
  const std::string digits = std::to_string(n);
  // Root "Sheet" with n 2 gives "Sheet2"; with n 0 the root alone is the name.
  return S + plat::UString(digits.begin(), digits.end());
}

const TSheetNameList::TWideContainer& TSheetNameList::Item(int32_t index) const {
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  return FItems[static_cast<size_t>(index)];
}

bool TSheetNameList::Find(plat::UStringView S, bool full, int32_t& Index) const {
  int32_t low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    // A lower-bound search: on a match it keeps going left, so Index ends at the first item not
    // below S, which is also where S would be inserted.
    const int32_t middle = (low + high) / 2;
    const TWideContainer& item = FItems[static_cast<size_t>(middle)];
    const int c = full ? CompareSheetNames(item.Full(), S) : CompareSheetNames(item.S, S);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) found = true;
    }
  }
  Index = low;
  return found;
}

bool TSheetNameList::FindRootString(plat::UStringView S, int32_t& Index) const { return Find(S, false, Index); }

bool TSheetNameList::FindFullString(plat::UStringView S, int32_t& Index) const { return Find(S, true, Index); }

void TSheetNameList::Add(plat::UStringView aName) {
  int32_t index = 0;
  // Inserting at the index the search returned keeps the list sorted by full name.
  if (FindFullString(aName, index)) RaiseXls(msg::ErrDuplicatedSheetName, {aName});
  FItems.insert(FItems.begin() + index, TWideContainer{plat::UString(aName), 0});
}

bool TSheetNameList::HasNameIgnoringCase(plat::UStringView S, int32_t except) const {
  // A linear scan over upper-cased full names; except skips one entry, so a rename may change only
  // the case of its own name.
  const plat::UString upper = WideUpperCaseStr(S);
  for (int32_t i = 0; i < Count(); ++i)
    if (i != except && WideUpperCaseStr(FItems[static_cast<size_t>(i)].Full()) == upper) return true;
  return false;
}

plat::UString TSheetNameList::AddUniqueName(plat::UStringView aName) {
  int32_t n = 0;
  int32_t index = 0;
  // The counter starts one past that root's entry: with only "Sheet" (n 0) listed, n is 1,
  // "Sheet1" is free, and it is stored as root "Sheet" with n 1.
  if (FindRootString(aName, index)) n = FItems[static_cast<size_t>(index)].n + 1;
  auto candidate = [&] { return TWideContainer{plat::UString(aName), n}.Full(); };
  // Beyond the exact names of the index, a name that differs only in case
  // is taken too: other programs refuse such a pair in one file.
  while (n >= 0 && (FindFullString(candidate(), index) || HasNameIgnoringCase(candidate()))) ++n;
  if (n < 0) RaiseXls(msg::ErrDuplicatedSheetName, {aName});
  const plat::UString full = candidate();
  // Called only for its insertion index; the loop above has already made sure the name is absent.
  FindFullString(full, index);
  FItems.insert(FItems.begin() + index, TWideContainer{plat::UString(aName), n});
  return full;
}

void TSheetNameList::DeleteSheet(plat::UStringView SheetName) {
  int32_t index = 0;
  if (!FindFullString(SheetName, index)) RaiseXls(msg::ErrInvalidSheet, {SheetName});
  FItems.erase(FItems.begin() + index);
}

void TSheetNameList::Rename(plat::UStringView OldName, plat::UStringView NewName) {
  if (OldName == NewName) return;
  int32_t oldIndex = 0, index = 0;
  // Both checks run before anything is erased, so a refused rename leaves the index as it was.
  if (!FindFullString(OldName, oldIndex)) RaiseXls(msg::ErrInvalidSheet, {OldName});
  if (FindFullString(NewName, index) || HasNameIgnoringCase(NewName, oldIndex))
    RaiseXls(msg::ErrDuplicatedSheetName, {NewName});
  FItems.erase(FItems.begin() + oldIndex);
  // Re-added as a plain name with counter 0 at its new sorted place.
  Add(NewName);
}

plat::UString TSheetNameList::MakeValidSheetName(plat::UStringView aName) {
  // The name is cut to 31 code units, then "a:b/c" becomes "a.b_c".
  plat::UString r(aName.substr(0, 31));
  for (char16_t& c : r) {
    if (c == u'/' || c == u'\\' || c == u'?' || c == u'[' || c == u']' || c == u'*') c = u'_';
    if (c == u':') c = u'.';
  }
  return r;
}

TBoundSheetList::TBoundSheetList() = default;
TBoundSheetList::~TBoundSheetList() = default;

void TBoundSheetList::Clear() {
  FSheetNames.Clear();
  FBoundSheets.Clear();
}

void TBoundSheetList::Add(std::unique_ptr<TBoundSheetRecord> aRecord) {
  // The name goes in first, so a duplicate raises before the record is stored.
  FSheetNames.Add(aRecord->SheetName());
  FBoundSheets.Add(std::move(aRecord));
}

void TBoundSheetList::InsertSheet(int32_t BeforeSheet, uint16_t OptionFlags, plat::UStringView SheetName) {
  // BeforeSheet may equal Count, which appends the sheet.
  if (BeforeSheet < 0 || BeforeSheet > FBoundSheets.Count()) plat::RaiseListIndexError(BeforeSheet);
  const plat::UString name = FSheetNames.AddUniqueName(SheetName);
  std::unique_ptr<TBoundSheetRecord> r;
  try {
    r = TBoundSheetRecord::CreateNew(OptionFlags, name);
  } catch (...) {
    // The reserved name is taken back so the index never holds a name without a record.
    FSheetNames.DeleteSheet(name);
    throw;
  }
  FBoundSheets.Insert(BeforeSheet, std::move(r));
}

void TBoundSheetList::DeleteSheet(int32_t SheetIndex) {
  // The name is read from the record before it is deleted, so the index entry matching that sheet
  // is the one removed.
  FSheetNames.DeleteSheet(FBoundSheets.GetSheetName(SheetIndex));
  FBoundSheets.Delete(SheetIndex);
}

void TBoundSheetList::RenameSheet(int32_t SheetIndex, plat::UStringView NewName) {
  const plat::UString old = FBoundSheets.GetSheetName(SheetIndex);
  TExcelString check(1, NewName);  // a name too long fails before anything changes
  (void)check;
  // The index is renamed before the record; if it refuses, the record keeps its old name.
  FSheetNames.Rename(old, NewName);
  FBoundSheets.SetSheetName(SheetIndex, NewName);
}

void TBoundSheetList::CheckSheetIndex(int32_t SheetIndex) const {
  if (SheetIndex < 0 || SheetIndex >= FBoundSheets.Count())
    RaiseXls(msg::ErrInvalidSheetNo, {SheetIndex, 0, FBoundSheets.Count() - 1});
}

void TBoundSheetList::SaveRangeToStream(TOle2File& DataStream, int32_t SheetIndex) const {
  CheckSheetIndex(SheetIndex);
  // A null record writes nothing and TotalRangeSize counts it as 0.
  if (const TBoundSheetRecord* r = FBoundSheets.Items(SheetIndex)) r->SaveToStream(DataStream);
}

int64_t TBoundSheetList::TotalRangeSize(int32_t SheetIndex) const {
  CheckSheetIndex(SheetIndex);
  const TBoundSheetRecord* r = FBoundSheets.Items(SheetIndex);
  return r ? r->TotalSize() : 0;
}

}  // namespace legacyxls
