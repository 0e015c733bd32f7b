/*
 * Keeps a workbook's table of linked books and the sheet-reference entries that formulas point at
 * by index. It loads them from records, answers lookups and text for formulas, adds entries on
 * demand and writes them back out. Each TSupBookRecord describes one book: this workbook, an
 * add-in, an external file or a DDE/OLE link. An external book's data holds a 16-bit sheet count,
 * then an encoded file name, then the sheet names. TExternRefList holds (book, first sheet, last
 * sheet) triples. In TReferences an xti indexes that list, and the triple's SupBook indexes
 * SupBooks, so a book must be added before any extern name or entry that refers to it.
 */
#include "engine/biff8/References.h"

#include <algorithm>

#include "engine/biff8/BoundSheets.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/CellAddress.h"
#include "engine/core/DataStream.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"
#include "engine/formulas/NamedRanges.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Highest sheet index these tables accept; sheet counts and indexes are checked against it.
constexpr int32_t kMaxSheetIndex = 65530;
const plat::UString kRefError = u"#REF!";

// Texts compared ignoring case the same way on every machine.
bool SameText(plat::UStringView a, plat::UStringView b) {
  // Comparing sizes first skips the upper-casing for texts of different length.
  return a.size() == b.size() && StrToUpperInvariant(a) == StrToUpperInvariant(b);
}

[[noreturn]] void RaiseFileInvalid() { DzvRaiseXlsError(XlsMsg::ErrExcelInvalid); }

[[noreturn]] void RaiseAssertion(const char* what) {
  throw EDudoZovException(plat::FromUtf8(std::string(what) + " (Assertion failure)"));
}

void CheckSheetIndex(int32_t value) {
  // The error arguments are one-based, so index 65531 is reported as 65532 against a limit of
  // 65531.
  if (value < 0 || value > kMaxSheetIndex) DzvRaiseXlsError(51, {value + 1, kMaxSheetIndex + 1});
}

// Serializes text with the same TExcelString layout (width 2) that ReadStrings loads back, so
// appended strings can be read in place.
plat::TBytes StringBytes(const plat::UString& text) {
  const TExcelString s(2, text, false);
  plat::TBytes bytes(static_cast<size_t>(s.TotalSize()));
  s.CopyToBytes(bytes, 0);
  return bytes;
}

}  // namespace

// Turns a file path into the stored form. A leading 0x01 marks an encoded path. A UNC prefix
// becomes 0x01 '@', a drive "C:" becomes 0x01 'C', and a leading backslash becomes 0x02. Each
// "..\" becomes 0x04 and every other backslash becomes 0x03. For example, "C:/data/book.xls"
// becomes 0x01 0x01 'C' "data" 0x03 "book.xls".
plat::UString EncodeVirtualPath(const plat::UString& name) {
  // The #REF! marker is kept verbatim, and a blank name encodes to an empty string rather than a
  // lone 0x01.
  if (name == kRefError) return name;
  if (plat::Trim(name).empty()) return plat::UString();
  plat::UString result(1, u'\x01');
  // Both slash kinds count as separators, and forward slashes in the folder are normalized to
  // backslashes below.
  const size_t slash = name.find_last_of(u"\\/");
  const plat::UString file = slash == plat::UString::npos ? name : name.substr(slash + 1);
  plat::UString folder = slash == plat::UString::npos ? plat::UString() : name.substr(0, slash);
  for (char16_t& c : folder)
    if (c == u'/') c = u'\\';
  // A bare file name gets only the 0x01 marker, with no folder codes.
  if (plat::Trim(folder).empty()) return result + file;

  plat::UString path = folder.back() == u'\\' ? folder + file : folder + u'\\' + file;
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    result += u"\x01@";
    path.erase(0, 2);
  } else if (path.size() >= 2 && path[1] == u':') {
    result += u'\x01';
    result += path[0];
    path.erase(0, path.size() >= 3 && path[2] == u'\\' ? 3 : 2);
  } else if (path[0] == u'\\') {
    result += u'\x02';
    path.erase(0, 1);
  }
  // "..\" must be replaced before plain backslashes, or its backslash would already have become
  // 0x03.
  path = StrReplaceAll(path, u"..\\", u"\x04");
  path = StrReplaceAll(path, u"\\", u"\x03");
  return result + path;
}

// Reverses EncodeVirtualPath on text that has already lost its leading 0x01 marker. 0x01 followed
// by '@' gives "\\", 0x01 followed by a letter gives "X:\", 0x02 or 0x03 gives a backslash and
// 0x04 gives "..\". Other control characters at 31 or below are dropped. Continuing the example,
// 0x01 'C' "data" 0x03 "book.xls" decodes to "C:\data\book.xls".
plat::UString DecodeVirtualPath(plat::UStringView text) {
  plat::UString result;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == 1) {
      // A trailing 0x01 with nothing after it is ignored.
      if (i + 1 >= text.size()) break;
      const char16_t next = text[++i];
      if (next == u'@') {
        result += u"\\\\";
      } else {
        result += next;
        result += u":\\";
      }
    } else if (c == 2 || c == 3) {
      result += u'\\';
    } else if (c == 4) {
      result += u"..\\";
    } else if (c > 31) {
      result += c;
    }
  }
  return result;
}

// ---- TSupBookRecord --------------------------------------------------------

TSupBookRecord::TSupBookRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord)
    : TxBaseRecord(id, std::move(data), continueRecord) {}

TSupBookRecord::TSupBookRecord(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) {}

TSupBookRecord::~TSupBookRecord() = default;

// Builds the record for this workbook: the sheet count in little-endian order, then the fixed
// two-byte mark that IsLocal checks. The count is range-checked first so the two bytes hold it
// exactly.
std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateLocal(int32_t sheetCount) {
  CheckSheetIndex(sheetCount);
  plat::TBytes body{static_cast<uint8_t>(sheetCount), static_cast<uint8_t>(sheetCount >> 8), 0x01, 0x04};
  return std::make_unique<TSupBookRecord>(kId, std::move(body));
}

// Add-in record: a count of 1 followed by the mark that IsAddIn checks.
std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateAddIn() {
  return std::make_unique<TSupBookRecord>(kId, plat::TBytes{0x01, 0x00, 0x01, 0x3A});
}

// Starts with a zero sheet count and appends the encoded file name. When a first sheet name is
// given, it is stored as sheet 0 and the count is set to 1.
std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateExternal(const plat::UString& fileName,
                                                               const plat::UString& firstSheetName) {
  const plat::UString encoded = EncodeVirtualPath(fileName);
  // The limit applies to the encoded form, which includes the marker characters.
  if (encoded.size() > 255) DzvRaiseXlsError(XlsMsg::ErrStringTooLong, {encoded, 255});
  plat::TBytes body(2, 0);
  auto record = std::make_unique<TSupBookRecord>(kId, std::move(body));
  record->AppendString(encoded);
  if (!firstSheetName.empty()) {
    record->AppendString(MakeValidSheetName(firstSheetName));
    record->SetUInt16(0, 1);
  }
  return record;
}

std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateDdeOle(const plat::UString& application,
                                                             const plat::UString& topic) {
  auto record = std::make_unique<TSupBookRecord>(kId, plat::TBytes(2, 0));
  // The application and the encoded topic are joined by 0x03, which GetDdeOleLink splits on.
  record->AppendString(application + u'\x03' + EncodeVirtualPath(topic));
  return record;
}

// Both kinds are exactly four bytes long, so the mark sits where an external book keeps its
// file-name length.
bool TSupBookRecord::IsLocal() const { return DataSize() == 4 && GetUInt16(2) == kLocalMark; }
bool TSupBookRecord::IsAddIn() const { return DataSize() == 4 && GetUInt16(2) == kAddInMark; }

bool TSupBookRecord::IsExternalLink() const {
  if (IsLocal()) return false;
  // Any non-local book that has either a DDE/OLE link or a file name counts as an external link.
  return !GetDdeOleLink().empty() || !GetFileName().empty();
}

// Reads count strings starting after the 16-bit sheet count. String 0 is the file name and strings
// 1..n are sheet names. current and pos are shared across iterations, so each Load resumes where
// the previous one stopped, possibly in a continuation record.
std::vector<plat::UString> TSupBookRecord::ReadStrings(int32_t count) const {
  std::vector<plat::UString> strings;
  auto* record = const_cast<TSupBookRecord*>(this);
  TxBaseRecord* current = record;
  int32_t pos = 2;
  for (int32_t i = 0; i < count; ++i) strings.push_back(TExcelString::Load(2, current, pos, false).Text());
  return strings;
}

// Checks that the file name and all declared sheet names can be read. Range and library read
// errors are turned into the invalid-file error, so callers see one error type.
void TSupBookRecord::Validate() const {
  if (DataSize() < 4) RaiseFileInvalid();
  if (IsLocal() || IsAddIn()) return;
  try {
    ReadStrings(1 + GetSheetCount());
  } catch (const plat::ERangeError&) {
    RaiseFileInvalid();
  } catch (const EDudoZovDirIvevideException&) {
    RaiseFileInvalid();
  }
}

plat::UString TSupBookRecord::GetFileName() const {
  if (DataSize() < 4 || IsLocal() || IsAddIn()) return plat::UString();
  const plat::UString text = ReadStrings(1)[0];
  // An empty name, or one starting with 0 or 2, gives no file name. One starting with 1 is
  // decoded, and any other text is returned as stored.
  if (text.empty() || text[0] == 0 || text[0] == 2) return plat::UString();
  if (text[0] == 1) return DecodeVirtualPath(plat::UStringView(text).substr(1));
  return text;
}

// Replaces only the file-name string and keeps the sheet count before it and the sheet names after
// it. The new name is validated before any early return.
void TSupBookRecord::SetFileName(const plat::UString& name) {
  if (name.empty()) DzvRaiseXlsError(63, {plat::UString(u"SetLink")});
  const plat::UString encoded = EncodeVirtualPath(name);
  if (encoded.size() > 255) DzvRaiseXlsError(XlsMsg::ErrStringTooLong, {encoded, 255});
  // A four-byte local or add-in body, or a length outside 1..255, leaves the record unchanged.
  if (DataSize() <= 4) return;
  const int32_t cch = GetUInt16(2);
  if (cch < 1 || cch > 255) return;
  // oldSize is the byte length of the stored string, used to locate where the sheet names start.
  const int64_t oldSize = GetBiff8StrLen(true, Data, 2);
  plat::TBytes body(Data.begin(), Data.begin() + 2);
  const plat::TBytes text = StringBytes(encoded);
  body.insert(body.end(), text.begin(), text.end());
  body.insert(body.end(), Data.begin() + 2 + oldSize, Data.end());
  Data = std::move(body);
}

// Only a book with no sheets and a valid first string can be a DDE/OLE link. The stored text is
// split at 0x03 into application and topic, and a topic in virtual-path form is decoded.
plat::UString TSupBookRecord::GetDdeOleLink() const {
  if (DataSize() < 4) return plat::UString();
  const int32_t cch = GetUInt16(2);
  if (cch <= 0 || cch >= 256 || GetSheetCount() != 0) return plat::UString();
  const plat::UString text = ReadStrings(1)[0];
  if (text.empty() || text[0] == 0 || text[0] == 1 || text[0] == 2) return plat::UString();
  const size_t p = text.find(u'\x03');
  if (p == plat::UString::npos) return text;
  const plat::UString application = text.substr(0, p);
  plat::UString topic = text.substr(p + 1);
  // A topic marked with 0 or 2 is dropped, leaving "application" followed by 0x03 and nothing
  // else.
  if (topic.size() > 1 && (topic[0] == 0 || topic[0] == 2)) {
    topic.clear();
  } else if (topic.size() > 1 && topic[0] == 1) {
    topic = DecodeVirtualPath(plat::UStringView(topic).substr(1));
  }
  if (!topic.empty() && topic.find(u'\\') != plat::UString::npos) topic = u"file:///" + topic;
  return application + u'\x03' + topic;
}

// Gives the name of sheet index. For this workbook the owner supplies it; otherwise it is read
// from the record. Indexes outside the known sheets give FormulaErrorText(23).
plat::UString TSupBookRecord::GetSheetName(int32_t index, IReferencesOwner* owner) const {
  if (index < 0) return FormulaErrorText(23);
  if (IsLocal()) {
    if (!owner || index >= owner->GetSheetCount()) return FormulaErrorText(23);
    return owner->GetSheetName(index);
  }
  if (index >= GetSheetCount()) return FormulaErrorText(23);
  try {
    // Sheet i is string i+1, so i+2 strings are read and the last one is kept.
    return ReadStrings(index + 2).back();
  } catch (const plat::Exception& e) {
    // Outside recovery mode the read error propagates. In recovery mode a trace is written and
    // "INVALID" stands for the name.
    if (!owner || !owner->RecoveryMode()) throw;
    const plat::UString replacement = u"INVALID";
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(std::make_unique<TRecoveryInvalidNameError>(DzvGetXlsMessage(91), e.Message(), index + 1,
                                                                       owner->FileName()));
    return replacement;
  }
}

// Appends to the last record in the continuation chain, so the new string follows all existing
// strings.
void TSupBookRecord::AppendString(const plat::UString& text) {
  const plat::TBytes bytes = StringBytes(text);
  TxBaseRecord* last = this;
  while (last->Continue) last = last->Continue.get();
  last->Data.insert(last->Data.end(), bytes.begin(), bytes.end());
}

// Returns the index of name among the book's sheets, matching case-insensitively after
// MakeValidSheetName. If it is not found, the name is appended and the count raised, so the new
// index equals the old count. An empty name gives kNoSheet.
int32_t TSupBookRecord::FindOrAddSheet(const plat::UString& name) {
  if (name.empty()) return TExternRef::kNoSheet;
  const plat::UString valid = MakeValidSheetName(name);
  if (DataSize() < 4 || IsLocal()) RaiseAssertion("SUPBOOK of this workbook has no sheet names");
  const int32_t count = GetSheetCount();
  const std::vector<plat::UString> strings = ReadStrings(1 + count);
  for (int32_t i = 0; i < count; ++i)
    if (SameText(strings[static_cast<size_t>(i) + 1], valid)) return i;
  // The sheet count after adding must stay within kMaxSheetIndex.
  if (count + 1 > kMaxSheetIndex) DzvRaiseXlsError(51, {count + 1, kMaxSheetIndex});
  AppendString(valid);
  SetUInt16(0, static_cast<uint16_t>(count + 1));
  return count;
}

void TSupBookRecord::AddSheetNames(const std::vector<plat::UString>& names) {
  // The total is checked before anything is appended, so an oversize batch adds nothing.
  const int32_t count = GetSheetCount() + static_cast<int32_t>(names.size());
  if (count > kMaxSheetIndex) DzvRaiseXlsError(51, {count, kMaxSheetIndex});
  for (const plat::UString& name : names) AppendString(MakeValidSheetName(name));
  SetUInt16(0, static_cast<uint16_t>(count));
}

// Only the local book tracks a sheet count that follows inserted and deleted sheets; any other
// book raises the invalid-file error.
void TSupBookRecord::AdjustSheetCount(int32_t delta) {
  if (!IsLocal()) RaiseFileInvalid();
  const int32_t count = GetSheetCount() + delta;
  CheckSheetIndex(count);
  SetUInt16(0, static_cast<uint16_t>(count));
}

TExternalSheetData* TSupBookRecord::GetSheetData(int32_t index) {
  // The sheet-data set is created on first use.
  if (!SheetData) SheetData = std::make_unique<TSheetDataSet>();
  return SheetData->GetSheet(index);
}

// Copies only the id and the data bytes; extern names and kept parts are not carried over.
std::unique_ptr<TBaseRecord> TSupBookRecord::ShallowClone() const {
  return std::make_unique<TSupBookRecord>(Id, Data);
}

// Deep copy: the base clone, plus the book's extern names and kept parts.
std::unique_ptr<TBaseRecord> TSupBookRecord::Clone(TSheetInfo* sheetInfo) const {
  std::unique_ptr<TBaseRecord> copy = TxBaseRecord::Clone(sheetInfo);
  static_cast<TSupBookRecord*>(copy.get())->ExternNames.CopyFrom(&ExternNames, sheetInfo);
  static_cast<TSupBookRecord*>(copy.get())->KeptParts.CopyFrom(&KeptParts, sheetInfo);
  return copy;
}

// Each book's extern names are written directly after the book record. TotalSize and
// TotalSizeNoHeaders count them the same way.
void TSupBookRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) {
  TxBaseRecord::SaveToStream(writer, saveData, row);
  ExternNames.SaveToStream(writer, saveData, row);
}

int32_t TSupBookRecord::TotalSize() const {
  return CheckedAdd(TxBaseRecord::TotalSize(), static_cast<int32_t>(ExternNames.TotalSize()));
}

int32_t TSupBookRecord::TotalSizeNoHeaders() const {
  return CheckedAdd(TxBaseRecord::TotalSizeNoHeaders(), static_cast<int32_t>(ExternNames.TotalSizeNoHeaders()));
}

// ---- TExternRefList --------------------------------------------------------

int32_t TExternRefList::Add(const TExternRef& ref) {
  // Returns the new entry's zero-based index.
  items_.push_back(ref);
  return Count() - 1;
}

TExternRef& TExternRefList::Item(int32_t index) {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return items_[static_cast<size_t>(index)];
}

const TExternRef& TExternRefList::Item(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return items_[static_cast<size_t>(index)];
}

// Joins the record and its continuations, then reads a 16-bit count followed by six bytes per
// entry (book, first sheet, last sheet). Entries are appended to any already held.
void TExternRefList::LoadFromRecord(const TxBaseRecord& record) {
  plat::TBytes bytes;
  for (const TxBaseRecord* r = &record; r; r = r->Continue.get())
    bytes.insert(bytes.end(), r->Data.begin(), r->Data.end());
  if (bytes.size() < 2) RaiseFileInvalid();
  const size_t n = BytesGetUInt16(bytes, 0);
  // The declared count must fit in the joined bytes; for example, n = 3 needs at least 20 bytes.
  if (2 + 6 * n > bytes.size()) RaiseFileInvalid();
  items_.reserve(items_.size() + n);
  for (size_t i = 0; i < n; ++i) {
    const int64_t p = 2 + 6 * static_cast<int64_t>(i);
    items_.push_back(TExternRef{BytesGetUInt16(bytes, p), BytesGetUInt16(bytes, p + 2), BytesGetUInt16(bytes, p + 4)});
  }
}

// Splits the entries into records of kEntriesPerRecord (K). The first record carries the total
// count, and later ones hold entries only. For n = K+1 this gives two records, holding K entries
// and 1 entry. For n = 2K the second record holds K entries.
void TExternRefList::SaveToStream(IDataStream& writer) const {
  const int32_t n = Count();
  if (n == 0) return;
  // (6n-1)/(6K)+1 is the ceiling of n/K.
  const int32_t records = (6 * n - 1) / (6 * kEntriesPerRecord) + 1;
  int32_t next = 0;
  for (int32_t r = 0; r < records; ++r) {
    // The last record takes the remainder, or a full K when n is a multiple of K.
    const int32_t c = r < records - 1 ? kEntriesPerRecord : ((6 * n - 1) % (6 * kEntriesPerRecord) + 1) / 6;
    if (r == 0) {
      writer.WriteRecordHeader(0x0017, static_cast<uint16_t>(2 + 6 * c));
      writer.WriteUInt16(static_cast<uint16_t>(n));
    } else {
      writer.WriteRecordHeader(0x003C, static_cast<uint16_t>(6 * c));
    }
    for (int32_t i = 0; i < c; ++i, ++next) {
      const TExternRef& x = items_[static_cast<size_t>(next)];
      writer.WriteUInt16(static_cast<uint16_t>(x.SupBook));
      writer.WriteUInt16(static_cast<uint16_t>(x.FirstSheet));
      writer.WriteUInt16(static_cast<uint16_t>(x.LastSheet));
    }
  }
}

int32_t TExternRefList::TotalSize() const {
  const int32_t n = Count();
  if (n == 0) return 0;
  // Each record after the first adds a 4-byte header. The first record costs 4 header bytes plus 2
  // count bytes, and each entry costs 6 bytes. For n = K+1 this is 4 + 6 + 6(K+1).
  return 4 * ((6 * n - 1) / (6 * kEntriesPerRecord)) + 6 + 6 * n;
}

// ---- TReferences -----------------------------------------------------------

void TReferences::Clear() {
  SupBooks.Clear();
  ExternRefs.Clear();
  // -1 means there is no local book yet.
  LocalSupBook = -1;
}

void TReferences::Exchange(TReferences& other) {
  if (&other == this) return;
  // Own records are removed before the other side's are moved in, so the two lists never mix.
  // Reference entries and the local-book index are swapped to match.
  std::vector<std::unique_ptr<TSupBookRecord>> held;
  while (SupBooks.Count() > 0) held.push_back(SupBooks.Extract(0));
  while (other.SupBooks.Count() > 0) SupBooks.Add(other.SupBooks.Extract(0));
  for (auto& r : held) other.SupBooks.Add(std::move(r));
  ExternRefs.Swap(other.ExternRefs);
  std::swap(LocalSupBook, other.LocalSupBook);
}

void TReferences::AddSupBook(std::unique_ptr<TSupBookRecord> record) {
  // The record is validated before it is stored. If it is local, LocalSupBook points at the most
  // recently added local one.
  record->Validate();
  const bool local = record->IsLocal();
  const int32_t index = SupBooks.Add(std::move(record));
  if (local) LocalSupBook = index;
}

void TReferences::AddExternName(std::unique_ptr<TExternNameRecord> record) {
  // An extern name belongs to the most recently added book, so load order matters. A name before
  // any book, or a malformed one, raises the invalid-file error.
  if (SupBooks.Count() == 0 || !record->IsWellFormed()) RaiseFileInvalid();
  SupBooks[SupBooks.Count() - 1]->AddExternName(std::move(record));
}

void TReferences::LoadExternSheet(const TxBaseRecord& record) { ExternRefs.LoadFromRecord(record); }

int32_t TReferences::TotalSize() const {
  // With no books nothing is written, even if entries exist; this matches SaveToStream.
  if (SupBooks.Count() == 0) return 0;
  return CheckedAdd(static_cast<int32_t>(SupBooks.TotalSize()), ExternRefs.TotalSize());
}

void TReferences::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  if (SupBooks.Count() == 0) return;
  SupBooks.SaveToStream(writer, saveData, 0);
  ExternRefs.SaveToStream(writer);
}

// Returns the entry for xti, or raises an out-of-range error naming "Sheet Reference" and the
// valid 0..Count-1 span.
const TExternRef& TReferences::CheckXti(int32_t xti) const {
  if (xti < 0 || xti >= ExternRefs.Count())
    DzvRaiseXlsError(31, {xti, plat::UString(u"Sheet Reference"), 0, ExternRefs.Count() - 1});
  return ExternRefs.Item(xti);
}

TSupBookRecord* TReferences::SupBookOf(const TExternRef& ref) const {
  if (ref.SupBook < 0 || ref.SupBook >= SupBooks.Count())
    DzvRaiseXlsError(31, {ref.SupBook, plat::UString(u"idx"), 0, SupBooks.Count() - 1});
  return SupBooks[ref.SupBook];
}

bool TReferences::IsLocalSupBook(int32_t index) const {
  // A negative book index is treated as this workbook. An index past the end is treated as neither
  // local nor add-in.
  if (index < 0) return true;
  if (index >= SupBooks.Count()) return false;
  return SupBooks[index]->IsLocal();
}

bool TReferences::IsAddInSupBook(int32_t index) const {
  return index >= 0 && index < SupBooks.Count() && SupBooks[index]->IsAddIn();
}

plat::UString TReferences::GetSupBookFileName(int32_t index) const {
  if (index < 0 || index >= SupBooks.Count()) return plat::UString();
  return SupBooks[index]->GetFileName();
}

bool TReferences::IsLocalSheet(int32_t xti) { return IsLocalSupBook(CheckXti(xti).SupBook); }

bool TReferences::IsAddInSheet(int32_t xti) { return IsAddInSupBook(CheckXti(xti).SupBook); }

int32_t TReferences::GetLocalSheet(int32_t xti) {
  // 0xFFFF and -1 both mean no sheet. A single local sheet is returned, and a sheet range or
  // another book's entry gives -1.
  if (xti == 0xFFFF || xti == -1) return -1;
  const TExternRef& ref = CheckXti(xti);
  if (IsLocalSupBook(ref.SupBook) && ref.FirstSheet == ref.LastSheet) return ref.FirstSheet;
  return -1;
}

void TReferences::GetLocalSheetRange(int32_t xti, int32_t& first, int32_t& last) {
  const TExternRef& ref = CheckXti(xti);
  if (IsLocalSupBook(ref.SupBook)) {
    first = ref.FirstSheet;
    last = ref.LastSheet;
  } else {
    // A non-local entry reports the empty range 0..-1.
    first = 0;
    last = -1;
  }
}

int32_t TReferences::GetSupBookIndex(int32_t xti) { return CheckXti(xti).SupBook; }

void TReferences::GetExternSheetInfo(int32_t xti, int32_t& firstSheet, plat::UString& fileName, bool& isExternal,
                                     int32_t& lastSheet) {
  const TExternRef& ref = CheckXti(xti);
  firstSheet = ref.FirstSheet;
  lastSheet = ref.LastSheet;
  // File names are filled in only for other books.
  isExternal = !IsLocalSupBook(ref.SupBook);
  fileName = isExternal ? GetSupBookFileName(ref.SupBook) : plat::UString();
}

void TReferences::GetSheetNames(int32_t xti, plat::UString& firstSheet, plat::UString& lastSheet) {
  const TExternRef& ref = CheckXti(xti);
  const TSupBookRecord* supBook = SupBookOf(ref);
  firstSheet = supBook->GetSheetName(ref.FirstSheet, owner_);
  lastSheet = supBook->GetSheetName(ref.LastSheet, owner_);
}

// nameIndex here is one-based, unlike GetNameText and GetNameSheet.
void TReferences::GetExternName(int32_t xti, int32_t nameIndex, plat::UString& fileName, int32_t& sheetScope,
                                plat::UString& text) {
  const TExternRef& ref = CheckXti(xti);
  const TSupBookRecord* supBook = SupBookOf(ref);
  const int32_t count = supBook->ExternNames.Count();
  if (nameIndex < 1 || nameIndex > count)
    DzvRaiseXlsError(31, {nameIndex - 1, plat::UString(u"NameIndex"), 0, count - 1});
  const TExternNameRecord* name = supBook->ExternNames[nameIndex - 1];
  fileName = supBook->GetFileName();
  sheetScope = name->GetSheetScope();
  text = name->GetName();
}

// Linear search for an identical triple; -1 if none.
int32_t TReferences::FindExternSheet(int32_t supBook, int32_t first, int32_t last) const {
  for (int32_t i = 0; i < ExternRefs.Count(); ++i)
    if (ExternRefs.Item(i) == TExternRef{supBook, first, last}) return i;
  return -1;
}

int32_t TReferences::FindOrAddExternSheet(int32_t supBook, int32_t first, int32_t last) {
  const int32_t found = FindExternSheet(supBook, first, last);
  // Reuses an equal entry, so each distinct triple is added once.
  return found >= 0 ? found : ExternRefs.Add(TExternRef{supBook, first, last});
}

void TReferences::EnsureLocalSupBook(int32_t sheetCount) {
  if (LocalSupBook >= 0) return;
  // Creates the local book only on first need, sized with the caller's current sheet count.
  LocalSupBook = SupBooks.Add(TSupBookRecord::CreateLocal(sheetCount));
}

// Looks for an existing local entry first; otherwise ensures the local book exists and appends a
// new entry.
int32_t TReferences::GetLocalExternSheetRange(int32_t sheetCount, int32_t first, int32_t last) {
  if (LocalSupBook >= 0) {
    const int32_t found = FindExternSheet(LocalSupBook, first, last);
    if (found >= 0) return found;
  }
  EnsureLocalSupBook(sheetCount);
  return ExternRefs.Add(TExternRef{LocalSupBook, first, last});
}

int32_t TReferences::GetLocalExternSheet(int32_t sheetCount, int32_t sheet) {
  return GetLocalExternSheetRange(sheetCount, sheet, sheet);
}

// Uses the first add-in book, or appends one if none exists.
int32_t TReferences::GetAddInSupBook() {
  for (int32_t i = 0; i < SupBooks.Count(); ++i)
    if (SupBooks[i]->IsAddIn()) return i;
  return SupBooks.Add(TSupBookRecord::CreateAddIn());
}

// Gives the zero-based index of the add-in function name, matched case-insensitively or added.
// Also gives an entry for the add-in book with no sheets.
void TReferences::AddAddInFunction(const plat::UString& name, int32_t& xti, int32_t& nameIndex) {
  const int32_t supBookIndex = GetAddInSupBook();
  TSupBookRecord* supBook = SupBooks[supBookIndex];
  nameIndex = -1;
  for (int32_t i = 0; i < supBook->ExternNames.Count(); ++i)
    if (SameText(supBook->ExternNames[i]->GetName(), name)) {
      nameIndex = i;
      break;
    }
  if (nameIndex < 0) nameIndex = supBook->ExternNames.Add(TExternNameRecord::CreateAddInFunction(name));
  xti = FindOrAddExternSheet(supBookIndex, TExternRef::kNoSheet, TExternRef::kNoSheet);
}

// Finds the external book by case-insensitive file name, or creates it. It then resolves both
// sheet names to indexes and returns the entry for that range. For a new "x.xls" with "Jan" and
// "Mar", "Jan" is created as sheet 0 and "Mar" is appended as sheet 1, giving the triple (book, 0,
// 1).
int32_t TReferences::GetExternalExternSheet(const plat::UString& fileName, const plat::UString& firstSheetName,
                                            const plat::UString& lastSheetName) {
  int32_t supBookIndex = -1;
  for (int32_t i = 0; i < SupBooks.Count(); ++i) {
    const TSupBookRecord* s = SupBooks[i];
    if (!s->IsAddIn() && !s->IsLocal() && SameText(s->GetFileName(), fileName)) {
      supBookIndex = i;
      break;
    }
  }
  if (supBookIndex < 0) supBookIndex = SupBooks.Add(TSupBookRecord::CreateExternal(fileName, firstSheetName));
  TSupBookRecord* supBook = SupBooks[supBookIndex];
  const int32_t first = supBook->FindOrAddSheet(firstSheetName);
  const int32_t last = supBook->FindOrAddSheet(lastSheetName);
  return FindOrAddExternSheet(supBookIndex, first, last);
}

// The last sheet name comes before the first in this signature. An unknown book index raises only
// when an owner exists, recovery is off and the owner asks for it; otherwise it gives -1. The
// local book also gives -1.
int32_t TReferences::GetExternSheetByLinkIndex(int32_t supBookIndex, const plat::UString& lastSheetName,
                                               const plat::UString& firstSheetName) {
  if (supBookIndex < 0 || supBookIndex >= SupBooks.Count()) {
    if (owner_ && !owner_->RecoveryMode() && owner_->RaiseOnUnknownLink()) RaiseFileInvalid();
    return -1;
  }
  TSupBookRecord* supBook = SupBooks[supBookIndex];
  if (supBook->IsLocal()) return -1;
  const int32_t first = supBook->FindOrAddSheet(firstSheetName);
  const int32_t last = supBook->FindOrAddSheet(lastSheetName);
  return FindOrAddExternSheet(supBookIndex, first, last);
}

// Finds or adds a name in the entry's book and returns its zero-based index. The scope is 0 for a
// workbook-level entry, otherwise sheet+1. For example, an entry on sheet 2 looks for scope 3.
// Sheet ranges and the add-in book raise an assertion error.
int32_t TReferences::FindOrAddExternName(int32_t xti, const plat::UString& name) {
  const TExternRef ref = CheckXti(xti);
  if (ref.FirstSheet != ref.LastSheet) RaiseAssertion("External name of a sheet range");
  TSupBookRecord* supBook = SupBookOf(ref);
  if (supBook->IsAddIn()) RaiseAssertion("External name in the add-in SUPBOOK");
  const int32_t scope = ref.FirstSheet == TExternRef::kNoSheet ? 0 : ref.FirstSheet + 1;
  for (int32_t i = 0; i < supBook->ExternNames.Count(); ++i) {
    const TExternNameRecord* n = supBook->ExternNames[i];
    if (n->GetSheetScope() == scope && SameText(n->GetName(), name)) return i;
  }
  // New names are stored with ASCII letters upper-cased, so "total" is added as "TOTAL".
  plat::UString upper = name;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return supBook->ExternNames.Add(TExternNameRecord::CreateExternalName(scope, upper));
}

// Builds the sheet prefix for a formula reference. A workbook-level entry in xlsx form with
// markWorkbookLevel gives just "!". Otherwise the prefix is built from the book and its sheet
// names; the last name is used only for a range. The index form is used when xlsxForm is set and
// keepFileName is not.
plat::UString TReferences::GetSheetReferenceText(int32_t xti, bool markWorkbookLevel, bool keepFileName,
                                                 bool xlsxForm) {
  const TExternRef ref = CheckXti(xti);
  if (markWorkbookLevel && xlsxForm && ref.FirstSheet == TExternRef::kNoSheet &&
      ref.LastSheet == TExternRef::kNoSheet)
    return u"!";
  const TSupBookRecord* supBook = SupBookOf(ref);
  const plat::UString first = supBook->GetSheetName(ref.FirstSheet, owner_);
  const plat::UString last =
      ref.FirstSheet != ref.LastSheet ? supBook->GetSheetName(ref.LastSheet, owner_) : plat::UString();
  return BuildPrefix(ref.SupBook, first, last, xlsxForm && !keepFileName);
}

plat::UString TReferences::BuildExternalPrefix(int32_t supBookIndex, const plat::UString& sheetText, bool indexForm) {
  return BuildPrefix(supBookIndex, sheetText, plat::UString(), indexForm);
}

// For another book, the prefix is either the file name, with token 19 before the file part and
// token 20 after it when a sheet follows, or token 19, the book's one-based position among
// external links, and token 20. Add-ins get no book part in index form. The local book in index
// form with no sheet gets token 19, "0", token 20. The sheet text is then appended and quoted, and
// token 18 ends the prefix.
plat::UString TReferences::BuildPrefix(int32_t supBookIndex, const plat::UString& firstSheet,
                                       const plat::UString& lastSheet, bool indexForm) {
  plat::UString result;
  const bool hasSheet = !firstSheet.empty() || !lastSheet.empty();
  if (!IsLocalSupBook(supBookIndex)) {
    const TSupBookRecord* supBook = SupBooks[supBookIndex];
    if (!indexForm) {
      result = supBook->GetFileName();
      if (hasSheet) {
        const size_t slash = result.find_last_of(u'\\');
        result.insert(slash == plat::UString::npos ? 0 : slash + 1, FormulaTokenText(19));
        result += FormulaTokenText(20);
      }
    } else if (!supBook->IsAddIn()) {
      int32_t k = 0;
      // k counts external links up to and including this book. With books [local, A, B], B gets 2.
      for (int32_t i = 0; i <= supBookIndex; ++i)
        if (SupBooks[i]->IsExternalLink()) ++k;
      result = FormulaTokenText(19) + plat::IntToStr(k) + FormulaTokenText(20);
    }
  } else if (indexForm && !hasSheet) {
    result = FormulaTokenText(19) + u"0" + FormulaTokenText(20);
  }
  result += firstSheet;
  // An empty result means no prefix at all, not a lone separator.
  if (result.empty()) return result;
  if (lastSheet.empty()) return QuoteSheetName(result) + FormulaTokenText(18);
  // A range of plainly named sheets stays unquoted; otherwise the whole range is quoted.
  const plat::UString range = result + FormulaTokenText(16) + lastSheet;
  if (QuoteSheetName(result) == result && QuoteSheetName(lastSheet) == lastSheet) return range + FormulaTokenText(18);
  return QuoteSheetName(range) + FormulaTokenText(18);
}

// Gives the text of name nameIndex (zero-based) for formulas. A negative xti or a local entry uses
// the owner's defined names, converted to the xlsx built-in spelling when asked; another book uses
// its extern names. Text that is not a valid range name is quoted.
plat::UString TReferences::GetNameText(int32_t xti, int32_t nameIndex, bool xlsx) {
  int32_t supBookIndex = -1;
  if (xti >= 0) supBookIndex = CheckXti(xti).SupBook;
  plat::UString text;
  if (!IsLocalSupBook(supBookIndex)) {
    if (supBookIndex >= SupBooks.Count())
      DzvRaiseXlsError(31, {supBookIndex, plat::UString(u"idx"), 0, SupBooks.Count() - 1});
    const TSupBookRecord* supBook = SupBooks[supBookIndex];
    if (nameIndex < 0 || nameIndex >= supBook->ExternNames.Count())
      DzvRaiseXlsError(31, {nameIndex, plat::UString(u"NameIndex"), 0, supBook->ExternNames.Count() - 1});
    text = supBook->ExternNames[nameIndex]->GetName();
  } else {
    IFormulaNameList* names = owner_ ? owner_->GetDefinedNames() : nullptr;
    const int32_t count = names ? names->Count() : 0;
    if (nameIndex < 0 || nameIndex >= count)
      DzvRaiseXlsError(31, {nameIndex, plat::UString(u"NameIndex"), 0, count - 1});
    text = names->GetName(nameIndex);
    if (xlsx) text = BuiltInNameToXlsx(text);
  }
  bool builtIn = false;
  if (IsValidNamedRangeName(text, builtIn)) return text;
  return QuoteSheetName(text);
}

// Gives the sheet a name is scoped to, or empty for workbook scope. Local names ask the owner's
// defined names, and sheet numbers outside the owner's sheets give empty. External names store
// scope as sheet+1, with 0 meaning the workbook.
plat::UString TReferences::GetNameSheet(int32_t xti, int32_t nameIndex) {
  const TExternRef ref = CheckXti(xti);
  if (IsLocalSupBook(ref.SupBook)) {
    IFormulaNameList* names = owner_ ? owner_->GetDefinedNames() : nullptr;
    const int32_t count = names ? names->Count() : 0;
    if (nameIndex < 0 || nameIndex >= count)
      DzvRaiseXlsError(31, {nameIndex, plat::UString(u"NameIndex"), 0, count - 1});
    const int32_t sheet = names->GetNameSheet(nameIndex);
    if (sheet < 0 || sheet > 0xFFFD || !owner_ || sheet >= owner_->GetSheetCount()) return plat::UString();
    return owner_->GetSheetName(sheet);
  }
  const TSupBookRecord* supBook = SupBookOf(ref);
  if (nameIndex < 0 || nameIndex >= supBook->ExternNames.Count())
    DzvRaiseXlsError(31, {nameIndex, plat::UString(u"NameIndex"), 0, supBook->ExternNames.Count() - 1});
  const int32_t scope = supBook->ExternNames[nameIndex]->GetSheetScope();
  return scope == 0 ? plat::UString() : supBook->GetSheetName(scope - 1, owner_);
}

// Keeps local entries in step when delta sheets are inserted (delta > 0) or removed (delta < 0) at
// position. With position 2 and delta -1, sheet 2 becomes kDeletedSheet and sheet 5 becomes 4.
// With delta +1, sheet 2 becomes 3 and sheet 1 stays. Only entries of a local book are touched,
// and the local book's count is adjusted after them.
void TReferences::InsertSheets(int32_t position, int32_t delta) {
  auto shift = [position, delta](int32_t& field) {
    if (delta < 0 && field >= position && field < position - delta) field = TExternRef::kDeletedSheet;
    // Only real sheet numbers below kNoSheet are shifted; each shifted value is range-checked.
    if (field < TExternRef::kNoSheet && field >= position) {
      field += delta;
      CheckSheetIndex(field);
    }
  };
  for (int32_t i = 0; i < ExternRefs.Count(); ++i) {
    TExternRef& ref = ExternRefs.Item(i);
    if (ref.SupBook < 0 || ref.SupBook >= SupBooks.Count() || !SupBooks[ref.SupBook]->IsLocal()) continue;
    shift(ref.FirstSheet);
    shift(ref.LastSheet);
  }
  if (LocalSupBook >= 0) SupBooks[LocalSupBook]->AdjustSheetCount(delta);
}

// Gets a book in this table equal to the source entry's book. Equality means identical data bytes;
// if there is no match, a clone is appended.
int32_t TReferences::CopySupBook(TReferences& source, int32_t sourceXti) {
  const TSupBookRecord* original = source.SupBookOf(source.CheckXti(sourceXti));
  for (int32_t i = 0; i < SupBooks.Count(); ++i) {
    const TSupBookRecord* s = SupBooks[i];
    if (s->Data == original->Data) return i;
  }
  return SupBooks.Add(CloneRecordAs(*original, nullptr));
}

// Maps a source entry into this table. Values outside 0..0xFFFE pass through unchanged. External
// entries keep their sheet numbers under a copied book. A single local sheet equal to sourceSheet
// maps to destSheet. Other local ranges are matched by name and return -1 when no match exists.
int32_t TReferences::CopyExternSheet(int32_t xti, TReferences& source, int32_t sourceSheet, int32_t destSheet) {
  if (xti < 0 || xti >= 0xFFFF) return xti;
  const TExternRef ref = source.CheckXti(xti);
  if (!source.IsLocalSupBook(ref.SupBook)) {
    const int32_t supBook = CopySupBook(source, xti);
    return FindOrAddExternSheet(supBook, ref.FirstSheet, ref.LastSheet);
  }
  const int32_t destCount = OwnerSheetCount();
  if (sourceSheet >= 0 && ref.FirstSheet == sourceSheet && ref.LastSheet == sourceSheet)
    return GetLocalExternSheet(destCount, destSheet);
  // low and high order the range, so a reversed range is matched too.
  const int32_t low = std::min(ref.FirstSheet, ref.LastSheet), high = std::max(ref.FirstSheet, ref.LastSheet);
  IReferencesOwner* from = source.Owner();
  if (!from || !owner_ || low < 0 || high >= from->GetSheetCount()) return -1;
  int32_t destFirst = -1;
  const plat::UString lowName = from->GetSheetName(low);
  // The destination range starts at the first sheet named like the source's low sheet, and each
  // following sheet must match by name in order. Source sheets B, C, D against destination A, B,
  // C, D give 1..3.
  for (int32_t i = 0; i < destCount; ++i)
    if (owner_->GetSheetName(i) == lowName) {
      destFirst = i;
      break;
    }
  if (destFirst < 0) return -1;
  for (int32_t s = low + 1; s <= high; ++s) {
    const int32_t d = destFirst + s - low;
    if (d >= destCount || owner_->GetSheetName(d) != from->GetSheetName(s)) return -1;
  }
  return GetLocalExternSheetRange(destCount, destFirst, destFirst + high - low);
}

// Copies an external name and its book into this table. nameIndex and newNameIndex are one-based.
// An identical name already present (same data bytes) is reused. Returns false for local entries
// and out-of-range indexes.
bool TReferences::CopyExternName(TReferences& source, int32_t xti, int32_t nameIndex, int32_t& newXti,
                                 int32_t& newNameIndex) {
  const TExternRef ref = source.CheckXti(xti);
  if (source.IsLocalSupBook(ref.SupBook)) return false;
  const TSupBookRecord* original = source.SupBookOf(ref);
  if (nameIndex < 1 || nameIndex > original->ExternNames.Count()) return false;
  const int32_t supBookIndex = CopySupBook(source, xti);
  TSupBookRecord* supBook = SupBooks[supBookIndex];
  const TExternNameRecord* name = original->ExternNames[nameIndex - 1];
  int32_t found = -1;
  for (int32_t i = 0; i < supBook->ExternNames.Count(); ++i)
    if (supBook->ExternNames[i]->Data == name->Data) {
      found = i;
      break;
    }
  if (found < 0) found = supBook->ExternNames.Add(CloneRecordAs(*name, nullptr));
  newNameIndex = found + 1;
  newXti = FindOrAddExternSheet(supBookIndex, ref.FirstSheet, ref.LastSheet);
  return true;
}

// The arguments are passed on with allowEmpty as markWorkbookLevel and workbookPrefix as
// keepFileName. In xlsx form an unknown xti gives FormulaErrorText(42) instead of raising.
plat::UString TReferences::GetSheetRefText(int32_t xti, bool workbookPrefix, bool allowEmpty, bool xlsx) {
  if (xlsx && (xti < 0 || xti >= ExternRefs.Count())) return FormulaErrorText(42);
  return GetSheetReferenceText(xti, allowEmpty, workbookPrefix, xlsx);
}

// Gives only the book part of a prefix, which is empty for local and add-in books. In xlsx form it
// is the bracketed one-based position among external links, counted as in BuildPrefix; otherwise
// it is the quoted file name with no sheet.
plat::UString TReferences::GetBookPrefix(int32_t xti, bool xlsx) {
  if (xti < 0) return plat::UString();
  const TExternRef& ref = CheckXti(xti);
  if (IsLocalSupBook(ref.SupBook) || IsAddInSupBook(ref.SupBook)) return plat::UString();
  if (xlsx) {
    int32_t k = 0;
    for (int32_t i = 0; i <= ref.SupBook && i < SupBooks.Count(); ++i)
      if (SupBooks[i]->IsExternalLink()) ++k;
    return FormulaTokenText(19) + plat::IntToStr(k) + FormulaTokenText(20);
  }
  return BuildExternalPrefix(ref.SupBook, plat::UString(), false);
}

plat::UString TReferences::GetLocalNamePrefix(int32_t xti, int32_t nameIndex) {
  // Only local entries can carry a local name prefix; anything else gives empty.
  if (xti < 0 || xti >= ExternRefs.Count() || !IsLocalSupBook(ExternRefs.Item(xti).SupBook)) return plat::UString();
  const plat::UString sheet = GetNameSheet(xti, nameIndex);
  return sheet.empty() ? sheet : QuoteSheetName(sheet) + FormulaTokenText(18);
}

bool TReferences::EntryHasSheet(int32_t xti) {
  if (xti < 0 || xti >= ExternRefs.Count()) return false;
  const TExternRef& ref = ExternRefs.Item(xti);
  // True only when both ends are real sheet numbers, not kNoSheet or any marker above it.
  return ref.FirstSheet < TExternRef::kNoSheet && ref.LastSheet < TExternRef::kNoSheet;
}

void TReferences::GetSheetNames(int32_t xti, plat::UString& fileName, plat::UString& firstSheet,
                                plat::UString& lastSheet) {
  // The three-argument overload validates xti before Item is used here.
  GetSheetNames(xti, firstSheet, lastSheet);
  const TExternRef& ref = ExternRefs.Item(xti);
  fileName = IsLocalSupBook(ref.SupBook) ? plat::UString() : GetSupBookFileName(ref.SupBook);
}

bool TReferences::GetLocalSheets(int32_t xti, int32_t& firstSheet, int32_t& lastSheet) {
  if (xti < 0 || xti >= ExternRefs.Count()) return false;
  const TExternRef& ref = ExternRefs.Item(xti);
  // Fails for non-local entries and for entries whose ends are not real sheet numbers; the outputs
  // are then left unchanged.
  if (!IsLocalSupBook(ref.SupBook) || ref.FirstSheet >= TExternRef::kNoSheet ||
      ref.LastSheet >= TExternRef::kNoSheet)
    return false;
  firstSheet = ref.FirstSheet;
  lastSheet = ref.LastSheet;
  return true;
}

// Gets or adds the entry for one local sheet, sized by the owner's current sheet count.
int32_t TReferences::FindOrAddLocalSheet(int32_t sheet) { return GetLocalExternSheet(OwnerSheetCount(), sheet); }

int32_t TReferences::TranslateFrom(IAdjustReferences& source, int32_t xti) {
  auto* from = dynamic_cast<TReferences*>(&source);
  if (!from || xti < 0 || xti >= from->ExternRefs.Count()) return -1;
  // Source sheets of -1 skip the single-sheet shortcut, so local ranges are always matched by
  // sheet name.
  return CopyExternSheet(xti, *from, -1, -1);
}

int32_t TReferences::InvalidSheetEntry() {
  // Gives the shared local entry whose ends are both kDeletedSheet, added once and reused.
  return GetLocalExternSheetRange(OwnerSheetCount(), TExternRef::kDeletedSheet, TExternRef::kDeletedSheet);
}

bool TReferences::TranslateNameFrom(IAdjustReferences& source, int32_t xti, int32_t nameIndex, int32_t& newXti,
                                    int32_t& newNameIndex) {
  auto* from = dynamic_cast<TReferences*>(&source);
  if (!from || xti < 0 || xti >= from->ExternRefs.Count()) return false;
  int32_t oneBased = 0;
  // CopyExternName works with one-based indexes, so the zero-based index is shifted up on the way
  // in and down on the way out.
  if (!CopyExternName(*from, xti, nameIndex + 1, newXti, oneBased)) return false;
  newNameIndex = oneBased - 1;
  return true;
}

}  // namespace dzv
