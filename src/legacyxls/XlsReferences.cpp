/*
 * Keeps the SUPBOOK records with their EXTERNNAME records and the EXTERNSHEET references that
 * point into them, and turns a reference into formula text. Loading adds SUPBOOKs in order and
 * remembers the last local one in FLocalSupBook. Each EXTERNNAME is hung on the latest SUPBOOK,
 * and references are read from the EXTERNSHEET record and its CONTINUE chain. Saving writes each
 * SUPBOOK followed by its names, then the references cut into records of at most 1370. Sheet
 * insertion and deletion renumber local references and the local sheet count. Lookups resolve
 * local sheets and names through TReferenceGlobals.
 */
#include "legacyxls/XlsReferences.h"

#include <algorithm>

#include "legacyxls/ExcelString.h"
#include "legacyxls/Ole2File.h"

namespace legacyxls {

namespace xlsreferences {

constexpr int32_t kMaxSheet = 65000;
constexpr uint16_t kDeletedSheet = 0xFFFF;
constexpr uint16_t kFixedSheets = 0xFFFE;  // from here up a sheet value never moves

[[noreturn]] void RaiseIndex(int64_t index, plat::UStringView property, int64_t count) {
  // The message gets the valid range 0..count-1 along with the index and the property name.
  RaiseXls(msg::ErrXlsIndexOutBounds, {index, plat::UString(property), int64_t{0}, count - 1});
}


}  // namespace xlsreferences

using namespace xlsreferences;

plat::UString DecodeFileName(plat::UStringView Encoded) {
  plat::UString r;
  for (size_t i = 0; i < Encoded.size(); ++i) {
    const char16_t c = Encoded[i];
    // Control characters are replaced. For example, 0x01 then C, then 0x03 dir 0x03 a.xls, becomes
    // C:\dir\a.xls. A 0x01 that ends the text is dropped.
    switch (c) {
      case 1:
        if (i + 1 < Encoded.size()) {
          ++i;
          if (Encoded[i] == u'@') {
            r += u"\\\\";
          } else {
            r += Encoded[i];
            r += u":\\";
          }
        }
        break;
      case 2:
      case 3: r += u'\\'; break;
      case 4: r += u"..\\"; break;
      default: r += c;
    }
  }
  return r;
}

plat::UString TExternNameRecord::Name() const {
  // Byte 6 holds the length in characters. Bit 0 of byte 7 says whether the characters are 16-bit
  // words or single bytes, starting at offset 8.
  const uint8_t len = NameLength();
  const bool wide = (GetByte(Data, 7) & 1) != 0;
  plat::UString r(len, u'\0');
  for (size_t i = 0; i < len; ++i)
    r[i] = wide ? static_cast<char16_t>(GetWord(Data, 8 + 2 * i)) : static_cast<char16_t>(GetByte(Data, 8 + i));
  return r;
}

std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateEmpty(int32_t SheetCount) {
  // The count goes into a 16-bit word, so 0..65000 is accepted. The body is that word followed by
  // the bytes 0x01 0x04 that IsLocal looks for.
  if (SheetCount < 0 || SheetCount > kMaxSheet)
    RaiseXls(msg::ErrTooManyEntries, {int64_t{SheetCount}, int64_t{kMaxSheet}});
  return std::make_unique<TSupBookRecord>(
      kId, plat::TBytes{static_cast<uint8_t>(SheetCount), static_cast<uint8_t>(SheetCount >> 8), 0x01, 0x04});
}

// Only a body of exactly four bytes can be local or add-in; its third and fourth bytes tell the
// two apart.
bool TSupBookRecord::IsLocal() const { return Data.size() == 4 && Data[2] == 0x01 && Data[3] == 0x04; }

bool TSupBookRecord::IsAddIn() const { return Data.size() == 4 && Data[2] == 0x01 && Data[3] == 0x3A; }

void TSupBookRecord::InsertSheets(int32_t SheetCount) {
  if (!IsLocal()) RaiseXls(msg::ErrExcelInvalid);
  // The sheet count at offset 0 changes by SheetCount, which is negative when sheets go, with
  // kMaxSheet as the limit.
  IncWordChecked(Data, 0, SheetCount, kMaxSheet);
}

plat::UString TSupBookRecord::BookName() const {
  if (IsLocal() || IsAddIn()) return {};
  const TBaseRecord* rec = this;
  // The first string after the 2-byte count is the book name.
  int64_t ofs = 2;
  const plat::UString s = TExcelString(2, rec, ofs).Value();
  // A name starting with 0 or 2 gives empty text. One starting with 1 is an encoded path, decoded
  // without that first character.
  if (s.empty() || s[0] == 0 || s[0] == 2) return {};
  if (s[0] == 1) return DecodeFileName(plat::UStringView(s).substr(1));
  return s;
}

plat::UString TSupBookRecord::SheetName(int32_t SheetIndex, const TReferenceGlobals& Globals) const {
  if (SheetIndex < 0 || SheetIndex >= SheetCount()) return {};
  if (IsLocal()) return Globals.GetSheetName(SheetIndex);
  // An add-in SUPBOOK counts functions, not sheets, and holds no names.
  if (IsAddIn()) return {};
  const TBaseRecord* rec = this;
  int64_t ofs = 2;
  TExcelString book(2, rec, ofs);
  // The book name and the sheet names before SheetIndex are read and dropped to move ofs on. For
  // SheetIndex 2, two names are skipped and the third is returned.
  for (int32_t i = 0; i < SheetIndex; ++i) TExcelString skipped(2, rec, ofs);
  return TExcelString(2, rec, ofs).Value();
}

void TSupBookRecord::AddExternName(std::unique_ptr<TExternNameRecord> ExternNameRecord) {
  FExternNameList.Add(std::move(ExternNameRecord));
}

std::unique_ptr<TBaseRecord> TSupBookRecord::DoCopyTo() const {
  // Each EXTERNNAME is copied into the copy's own list, so the two SUPBOOKs own separate name
  // records.
  std::unique_ptr<TBaseRecord> copy = TBaseRecord::DoCopyTo();
  auto* book = static_cast<TSupBookRecord*>(copy.get());
  for (int32_t i = 0; i < FExternNameList.Count(); ++i) {
    std::unique_ptr<TBaseRecord> name = TBaseRecord::CopyTo(FExternNameList.Item(i));
    book->FExternNameList.Add(std::unique_ptr<TExternNameRecord>(static_cast<TExternNameRecord*>(name.release())));
  }
  return copy;
}

void TSupBookRecord::SaveToStream(TOle2File& Workbook) const {
  // The names go right after their SUPBOOK: the same order in which TReferences::AddExternName
  // attaches them to the latest SUPBOOK.
  TBaseRecord::SaveToStream(Workbook);
  FExternNameList.SaveToStream(Workbook);
}

// The size includes the names, so a name added to a SUPBOOK already in a list needs AdaptSize on
// that list.
int64_t TSupBookRecord::TotalSize() const { return TBaseRecord::TotalSize() + FExternNameList.GetTotalSize(); }

int64_t TSupBookRecord::TotalSizeNoHeaders() const {
  int64_t r = TBaseRecord::TotalSizeNoHeaders();
  for (int32_t i = 0; i < FExternNameList.Count(); ++i) r += FExternNameList.Item(i)->TotalSizeNoHeaders();
  return r;
}

void TExternRef::SaveToStream(TOle2File& DataStream) const {
  // Each reference takes six bytes: SUPBOOK index, first sheet, last sheet.
  DataStream.Write16(SupBookRecord);
  DataStream.Write16(FirstSheet);
  DataStream.Write16(LastSheet);
}

const TExternRef& TExternRefList::GetItems(int32_t index) const {
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  return FItems[static_cast<size_t>(index)];
}

void TExternRefList::SetItems(int32_t index, const TExternRef& Value) {
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  FItems[static_cast<size_t>(index)] = Value;
}

int32_t TExternRefList::Add(const TExternRef& aRef) {
  Insert(Count(), aRef);
  return Count() - 1;
}

void TExternRefList::Insert(int32_t index, const TExternRef& aRef) {
  // index may equal Count(), which appends.
  if (index < 0 || index > Count()) plat::RaiseListIndexError(index);
  // The record's count is 16-bit: one more would be written wrapped.
  if (Count() >= kMaxRefs) RaiseXls(msg::ErrTooManyEntries, {int64_t{Count() + 1}, int64_t{kMaxRefs}});
  FItems.insert(FItems.begin() + index, aRef);
}

void TExternRefList::Load(const TExternSheetRecord& aRecord) {
  const TBaseRecord* rec = &aRecord;
  int64_t pos = 0;
  uint8_t b[6];
  ReadRecordBytes(rec, pos, 2, b);
  // The count is little-endian and 16-bit: bytes 03 00 give three references of six bytes each.
  const int32_t n = b[0] | (b[1] << 8);
  // Every reference is read before it is added: a count the chain can't
  // hold fails in ReadRecordBytes, having reserved nothing.
  for (int32_t i = 0; i < n; ++i) {
    ReadRecordBytes(rec, pos, 6, b);
    Add(TExternRef(static_cast<uint16_t>(b[0] | (b[1] << 8)), static_cast<uint16_t>(b[2] | (b[3] << 8)),
                   static_cast<uint16_t>(b[4] | (b[5] << 8))));
  }
}

void TExternRefList::SaveToStream(TOle2File& DataStream) const {
  const int32_t n = Count();
  if (n == 0) return;
  // Each record holds at most kRefsPerRecord references. With 1371 references, the EXTERNSHEET
  // holds the count and 1370 references (8222 bytes), and one CONTINUE holds the last 6 bytes. An
  // empty list writes no record.
  for (int32_t first = 0; first < n; first += kRefsPerRecord) {
    const int32_t k = std::min(kRefsPerRecord, n - first);
    if (first == 0) {
      DataStream.WriteHeader(TExternSheetRecord::kId, static_cast<uint16_t>(6 * k + 2));
      DataStream.Write16(static_cast<uint16_t>(n));
    } else {
      DataStream.WriteHeader(recid::Continue, static_cast<uint16_t>(6 * k));
    }
    for (int32_t i = first; i < first + k; ++i) FItems[static_cast<size_t>(i)].SaveToStream(DataStream);
  }
}

int64_t TExternRefList::TotalSize() const {
  const int64_t n = Count();
  if (n == 0) return 0;
  // chunks is the number of records, n / kRefsPerRecord rounded up. Each record has a 4-byte
  // header and the first adds the 2-byte count. For n = 1371: chunks = 8225 / 8220 + 1 = 2, total
  // 4 + 8226 + 6 = 8236. This matches the 4 + 8222 and 4 + 6 that SaveToStream writes.
  const int64_t chunks = (6 * n - 1) / (6 * kRefsPerRecord) + 1;
  return 4 * (chunks - 1) + 6 * n + 6;
}

void TExternRefList::InsertSheets(int32_t BeforeSheet, int32_t SheetCount, int32_t LocalSupBook) {
  auto shift = [&](uint16_t& sheet) {
    // When deleting, sheets in the removed range become kDeletedSheet, which is not below
    // kFixedSheets and so never shifts. Other sheets from BeforeSheet on move by SheetCount.
    // Deleting 2 sheets at 2 marks 2 and 3 and turns 5 into 3; inserting 3 at 2 turns 2 into 5.
    if (SheetCount < 0 && sheet >= BeforeSheet && sheet < BeforeSheet - SheetCount) sheet = kDeletedSheet;
    if (sheet < kFixedSheets && sheet >= BeforeSheet) IncWordVarChecked(sheet, SheetCount, kMaxSheet);
  };
  for (TExternRef& r : FItems) {
    // Only references to the local SUPBOOK change. With LocalSupBook -1 no 16-bit index matches,
    // so nothing changes.
    if (r.SupBookRecord != LocalSupBook) continue;
    shift(r.FirstSheet);
    shift(r.LastSheet);
  }
}

TReferences::TReferences() = default;
TReferences::~TReferences() = default;

void TReferences::Clear() {
  FSupBooks.Clear();
  FExternRefs.Clear();
  // -1 stands for no local SUPBOOK.
  FLocalSupBook = -1;
}

void TReferences::AddSupBook(std::unique_ptr<TSupBookRecord> aRecord) {
  const bool local = aRecord->IsLocal();
  const int32_t index = FSupBooks.Add(std::move(aRecord));
  // If several SUPBOOKs are local, the last one added is kept.
  if (local) FLocalSupBook = index;
}

void TReferences::AddExternRef(const TExternSheetRecord& aRecord) { FExternRefs.Load(aRecord); }

void TReferences::AddExternName(std::unique_ptr<TExternNameRecord> aRecord) {
  if (FSupBooks.Count() == 0) RaiseXls(msg::ErrExcelInvalid);
  // The size is read before the move. The SUPBOOK list's total is raised by it because that
  // SUPBOOK grew while inside the list.
  const int64_t size = aRecord->TotalSize();
  FSupBooks.Items(FSupBooks.Count() - 1)->AddExternName(std::move(aRecord));
  FSupBooks.AdaptSize(size);
}

void TReferences::SaveToStream(TOle2File& DataStream) const {
  FSupBooks.SaveToStream(DataStream);
  FExternRefs.SaveToStream(DataStream);
}

int64_t TReferences::TotalSize() const { return FSupBooks.TotalSize() + FExternRefs.TotalSize(); }

void TReferences::InsertSheets(int32_t BeforeSheet, int32_t SheetCount) {
  // References change first, then the local SUPBOOK's sheet count. With no local SUPBOOK, the
  // references match nothing and no count changes.
  FExternRefs.InsertSheets(BeforeSheet, SheetCount, FLocalSupBook);
  if (FLocalSupBook >= 0) FSupBooks.Items(FLocalSupBook)->InsertSheets(SheetCount);
}

void TReferences::CheckRef(int64_t SheetRef) const {
  if (SheetRef < 0 || SheetRef >= FExternRefs.Count()) RaiseIndex(SheetRef, u"Sheet Reference", FExternRefs.Count());
}

int32_t TReferences::GetSheet(uint16_t SheetRef) const {
  CheckRef(SheetRef);
  const TExternRef& r = FExternRefs.GetItems(SheetRef);
  // A range of sheets or another book gives -1.
  if (r.SupBookRecord == FLocalSupBook && r.FirstSheet == r.LastSheet) return r.FirstSheet;
  return -1;
}

int32_t TReferences::SetSheet(int32_t Sheet) {
  // A linear search, so repeated calls for one sheet return the same index instead of adding
  // duplicates.
  for (int32_t i = 0; i < FExternRefs.Count(); ++i) {
    const TExternRef& r = FExternRefs.GetItems(i);
    if (r.SupBookRecord == FLocalSupBook && r.FirstSheet == Sheet && r.LastSheet == Sheet) return i;
  }
  return FExternRefs.Add(TExternRef(static_cast<uint16_t>(FLocalSupBook), static_cast<uint16_t>(Sheet),
                                    static_cast<uint16_t>(Sheet)));
}

int32_t TReferences::AddSheet(int32_t SheetCount, int32_t FirstSheet, int32_t LastSheet) {
  // The local SUPBOOK is made first so the new reference can carry its index.
  if (FLocalSupBook < 0) AddSupBook(TSupBookRecord::CreateEmpty(SheetCount));
  for (int32_t i = 0; i < FExternRefs.Count(); ++i) {
    const TExternRef& r = FExternRefs.GetItems(i);
    if (r.SupBookRecord == FLocalSupBook && r.FirstSheet == FirstSheet && r.LastSheet == LastSheet) return i;
  }
  return FExternRefs.Add(TExternRef(static_cast<uint16_t>(FLocalSupBook), static_cast<uint16_t>(FirstSheet),
                                    static_cast<uint16_t>(LastSheet)));
}

plat::UString TReferences::GetSheetName(uint16_t SheetRef, const TReferenceGlobals& Globals) const {
  CheckRef(SheetRef);
  const TExternRef& r = FExternRefs.GetItems(SheetRef);
  if (r.SupBookRecord >= FSupBooks.Count()) plat::RaiseListIndexError(r.SupBookRecord);
  const TSupBookRecord& book = *FSupBooks.Items(r.SupBookRecord);
  plat::UString s = book.SheetName(r.FirstSheet, Globals);
  if (r.LastSheet != r.FirstSheet) s += u":" + book.SheetName(r.LastSheet, Globals);
  plat::UString b;
  if (r.SupBookRecord != FLocalSupBook) {
    b = book.BookName();
    if (!s.empty()) {
      const size_t cut = b.find_last_of(u"\\:");
      b.insert(cut == plat::UString::npos ? 0 : cut + 1, u"[");
      b += u']';
    }
  }
  const plat::UString t = b + s;
  if (t.empty()) return {};
  return SheetPrefix(t);
}

plat::UString TReferences::GetName(int32_t SheetRef, int32_t NameIndex, const TReferenceGlobals& Globals) const {
  int32_t bookIndex = FLocalSupBook;
  if (SheetRef >= 0) {
    CheckRef(SheetRef);
    bookIndex = FExternRefs.GetItems(SheetRef).SupBookRecord;
  }
  // Names of this workbook come from the globals. A negative SheetRef with no local SUPBOOK leaves
  // bookIndex at -1, which raises below.
  if (bookIndex >= 0 && bookIndex == FLocalSupBook) {
    if (NameIndex < 0 || NameIndex >= Globals.NameCount()) RaiseIndex(NameIndex, u"Name Index", Globals.NameCount());
    return Globals.NameText(NameIndex);
  }
  if (bookIndex < 0 || bookIndex >= FSupBooks.Count()) RaiseIndex(bookIndex, u"idx", FSupBooks.Count());
  // Names of another book come from the EXTERNNAME records that followed its SUPBOOK.
  const TExternNameRecordList& names = FSupBooks.Items(bookIndex)->ExternNames();
  if (NameIndex < 0 || NameIndex >= names.Count()) RaiseIndex(NameIndex, u"Name Index", names.Count());
  return names.Items(NameIndex)->Name();
}

bool TReferences::IsOwnBook(int32_t SheetRef) const {
  // A negative SheetRef counts as own when a local SUPBOOK exists; an index past the list never
  // does.
  if (SheetRef < 0) return FLocalSupBook >= 0;
  if (SheetRef >= FExternRefs.Count()) return false;
  return FExternRefs.GetItems(SheetRef).SupBookRecord == FLocalSupBook;
}

plat::UString SheetPrefix(plat::UStringView SheetName) {
  plat::UString r = u"'";
  // The extra room covers both apostrophes and the !. A'B becomes 'A''B'!.
  r.reserve(SheetName.size() + 3);
  for (char16_t c : SheetName) {
    r += c;
    if (c == u'\'') r += c;
  }
  return r + u"'!";
}

}  // namespace legacyxls
