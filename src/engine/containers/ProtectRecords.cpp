/*
 * Builds, loads and saves the xls records of workbook, sheet and file protection, and groups them
 * into holders that write them in a fixed order. Passwords become 16-bit verifiers, with 0 for an
 * empty password. Where a password is held only as hash values, the sheet record is left out and
 * the workbook record is written as it stands; both cases are traced. Protected ranges are feature
 * records read and written field by field, and a name list indexes them case-insensitively. In
 * every holder, TotalSize counts records under the same conditions that SaveToStream writes them,
 * so the two must change together.
 */
#include "engine/containers/ProtectRecords.h"

#include <algorithm>
#include <span>

#include "engine/containers/PasswordHash.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/OptionalRecord.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {
uint16_t VerifierOrZero(const plat::UString& password) {
  // An empty password stores 0 instead of a verifier; one longer than 15 code units raises message
  // 53 inside CalcPasswordVerifier.
  return password.empty() ? 0 : CalcPasswordVerifier(password);
}

bool IsOn(const TBaseProtectRecord* record) { return record && record->GetProtected(); }

// A sheet password held only as hash values cannot go to xls.
bool LostHash(const TPasswordRecord* record) { return record && !record->HasVerifier() && record->HasHashValue(); }

void TraceLostHash(bool sheet) {
  if (!DudoZovTrace::HasListener()) return;
  DudoZovTrace::Write(std::make_unique<TXlsPasswordHashNotSavedError>(
      sheet ? u"The sheet password is held only as a hash and cannot be saved in xls; the sheet is saved "
              u"without a password."
            : u"The workbook password is held only as a hash and cannot be saved in xls; the workbook is saved "
              u"with an empty password.",
      sheet));
}

// Load takes the record through a pointer it may move and advances pos, so it works on a copy and
// leaves this record untouched.
plat::UString StringAt(const TxBaseRecord& record, int32_t pos) {
  TxBaseRecord copy(record.Id, record.Data);
  TxBaseRecord* at = &copy;
  return TExcelString::Load(2, at, pos, false).Text();
}

plat::TBytes StringBytes(const plat::UString& text) {
  const TExcelString s = TExcelString::Create(2, text);
  plat::TBytes bytes(static_cast<size_t>(s.TotalSize()));
  s.CopyToBytes(bytes, 0);
  return bytes;
}

// At least 4 upper-case hexadecimal digits.
plat::UString HexDigits(uint32_t value) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  plat::UString text;
  // Prepends one digit per four bits and continues to at least four digits, so 0 gives "0000",
  // 0x1A gives "001A" and 0x12345 gives "12345".
  for (; value != 0 || text.size() < 4; value >>= 4) text.insert(text.begin(), kDigits[value & 15]);
  return text;
}

// Letters are ASCII a to z in either case, plus every code unit from 0xC0 up.
bool IsNameLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0xC0; }
}  // namespace

// ---------------------------------------------------------------- records

std::unique_ptr<TPasswordRecord> TPasswordRecord::CreateWithVerifier(uint16_t verifier) {
  auto record = std::make_unique<TPasswordRecord>();
  record->SetUInt16(0, verifier);
  return record;
}

std::unique_ptr<TPasswordRecord> TPasswordRecord::CreateWithHash(plat::UString algorithmName, plat::UString hashValue,
                                                                 plat::UString saltValue, int32_t spinCount) {
  auto record = std::make_unique<TPasswordRecord>();
  record->AlgorithmName = std::move(algorithmName);
  record->HashValue = std::move(hashValue);
  record->SaltValue = std::move(saltValue);
  record->SpinCount = spinCount;
  return record;
}

std::unique_ptr<TBaseRecord> TPasswordRecord::ShallowClone() const {
  // Data does not hold the hash fields, so each one is copied by hand.
  auto copy = std::make_unique<TPasswordRecord>(Data);
  copy->AlgorithmName = AlgorithmName;
  copy->HashValue = HashValue;
  copy->SaltValue = SaltValue;
  copy->SpinCount = SpinCount;
  return copy;
}

std::unique_ptr<TBaseRecord> TPasswordRecord::Clone(TSheetInfo* sheetInfo) const {
  return TxBaseRecord::Clone(sheetInfo);  // through ShallowClone, which copies the hash values
}

void TPasswordRecord::SetPassword(const plat::UString& password) {
  const uint16_t verifier = VerifierOrZero(password);  // 53 before anything changes
  AlgorithmName.clear();
  HashValue.clear();
  SaltValue.clear();
  SpinCount = 0;
  SetUInt16(0, verifier);
}

void TProt4RevPassRecord::SetPassword(const plat::UString& password) { SetUInt16(0, VerifierOrZero(password)); }

void TWriteAccessRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) {
  if (saveData && saveData->HasSaveOption(kOmitOption)) return;
  TxBaseRecord::SaveToStream(writer, saveData, row);
}

plat::UString TWriteAccessRecord::GetUserName() const { return StringAt(*this, 0); }

void TWriteAccessRecord::SetUserName(const plat::UString& name) {
  // The name is cut to 31 code units and must fit the existing Data, else ERangeError. The rest of
  // Data is filled with spaces, so the record keeps its size.
  const plat::TBytes bytes = StringBytes(name.substr(0, 31));
  if (bytes.size() > Data.size()) throw plat::ERangeError("Range check error");
  std::copy(bytes.begin(), bytes.end(), Data.begin());
  std::fill(Data.begin() + static_cast<ptrdiff_t>(bytes.size()), Data.end(), 0x20);
}

std::unique_ptr<TFileSharingRecord> TFileSharingRecord::Create2(bool readOnlyRecommended,
                                                                const plat::UString& passwordOrHash,
                                                                const plat::UString& userName, bool isHash) {
  const plat::TBytes name = StringBytes(userName);
  plat::TBytes body(4);
  body.insert(body.end(), name.begin(), name.end());
  auto record = std::make_unique<TFileSharingRecord>(std::move(body));
  record->SetReadOnlyRecommended(readOnlyRecommended);
  uint16_t verifier = 0;
  if (!isHash) {
    verifier = VerifierOrZero(passwordOrHash);
  } else if (!passwordOrHash.empty() && passwordOrHash.size() <= 4) {
    verifier = static_cast<uint16_t>(plat::StrToInt(u"$" + passwordOrHash));
  }
  record->SetUInt16(2, verifier);
  return record;
}

void TFileSharingRecord::SetPassword(const plat::UString& password) { SetUInt16(2, VerifierOrZero(password)); }

plat::UString TFileSharingRecord::GetUserName() const { return StringAt(*this, 4); }

namespace {
void WriteSheetProtectFixedFields(plat::TBytes& data) {
  // Sets bytes that every sheet-protection record gets, whatever was loaded; the 2 at offset 12 is
  // the value CreateFeatHeaderRecord checks to choose this class.
  data[0] = 0x67;
  data[1] = 0x08;
  data[11] = 0;
  data[12] = 2;
  data[13] = 0;
  data[14] = 1;
  std::fill(data.begin() + 15, data.begin() + 19, 0xFF);
}
}  // namespace

TSheetProtectRecord::TSheetProtectRecord() : TFeatHdrRecord(plat::TBytes(kSize)) {
  // The default option word 0x4400 has bits 10 and 14 set. GetOptions reads these as Flags[11] and
  // Flags[15], the same two flags it sets when no such record exists.
  SetUInt16(19, 0x4400);
  WriteSheetProtectFixedFields(Data);
}

TSheetProtectRecord::TSheetProtectRecord(const plat::TBytes& data) : TFeatHdrRecord(data) {
  // A short loaded body is widened to kSize with the default option word, then the loaded bytes
  // overwrite the start. A body that reaches offset 20 therefore keeps its own options.
  if (Data.size() < kSize) {
    Data.assign(kSize, 0);
    Data[19] = 0x00;
    Data[20] = 0x44;
    std::copy(data.begin(), data.end(), Data.begin());
  }
  WriteSheetProtectFixedFields(Data);
}

void TSheetProtectRecord::SetOption(int32_t bit, bool value) {
  uint16_t word = GetUInt16(19);
  word = value ? static_cast<uint16_t>(word | (1u << bit)) : static_cast<uint16_t>(word & ~(1u << bit));
  SetUInt16(19, word);
}

std::unique_ptr<TFeatHdrRecord> CreateFeatHeaderRecord(const plat::TBytes& data) {
  if (data.size() > 13 && data[12] == 2) return std::make_unique<TSheetProtectRecord>(data);
  return std::make_unique<TFeatHdrRecord>(data);
}

// ---------------------------------------------------------------- protected ranges

bool IsProtectedRangeFeat(const plat::TBytes& body) {
  return body.size() >= 14 && body[0] == 0x68 && body[1] == 0x08 && body[12] == 2 && body[13] == 0;
}

void LoadProtectedRange(const plat::TBytes& body, TProtectedRange& range) {
  range.Clear();
  const TxBaseRecord record(kFeatId, body);
  // Follows the layout SaveProtectedRange writes: the range count at 19, then from 27, eight bytes
  // per range holding first row, last row, first column and last column.
  const int32_t count = record.GetUInt16(19);
  std::vector<TXlsCellRange> cells;
  int32_t pos = 27;
  for (int32_t i = 0; i < count; ++i, pos += 8) {
    cells.push_back(TXlsCellRange::Create(BiffRowToRow(record.GetUInt16(pos)), BiffColToCol(record.GetUInt16(pos + 4)),
                                          BiffRowToRow(record.GetUInt16(pos + 2)),
                                          BiffColToCol(record.GetUInt16(pos + 6))));
  }
  if (cells.empty()) DzvRaiseCoreError(169, {u"aRanges"});
  range.SetRanges(cells);
  // After the ranges come a 32-bit security-descriptor flag, the 32-bit verifier and then the
  // name; with two ranges, the flag is at 43, the verifier at 47 and the name at 51.
  const uint32_t verifier = record.GetUInt32(pos + 4);
  // A zero verifier means no password and gives an empty hash text.
  range.SetPasswordHash(verifier == 0 ? plat::UString() : HexDigits(verifier));
  TxBaseRecord copy(kFeatId, body);
  TxBaseRecord* at = &copy;
  int32_t namePos = pos + 8;
  range.Name = TExcelString::Load(2, at, namePos, false).Text();
  // Whatever follows the name is kept as the security descriptor, but only when Load read the name
  // without moving to another record.
  if (at == &copy && namePos < static_cast<int32_t>(body.size()))
    range.SecurityDescriptorBytes.assign(body.begin() + namePos, body.end());
}

int32_t ProtectedRangeRecordSize(const TProtectedRange& range) {
  return 39 + 8 * static_cast<int32_t>(range.Ranges.size()) + TExcelString::Create(2, range.Name).TotalSize() +
         static_cast<int32_t>(range.SecurityDescriptorBytes.size());
}

void SaveProtectedRange(IDataStream& stream, const TProtectedRange& range) {
  const uint32_t verifier =
      range.PasswordHash.empty() ? 0 : static_cast<uint32_t>(plat::StrToInt64(u"$" + range.PasswordHash));
  // Checked before the header goes out.
  std::vector<int32_t> cells;
  for (const TXlsCellRange& r : range.Ranges)
    cells.insert(cells.end(), {RowToBiffRow(r.Top), RowToBiffRow(r.Bottom), ColToBiffCol(r.Left), ColToBiffCol(r.Right)});
  const plat::TBytes name = StringBytes(range.Name);
  // ProtectedRangeRecordSize includes the 4-byte record header, which the length field leaves out.
  stream.WriteRecordHeader(kFeatId, static_cast<uint16_t>(ProtectedRangeRecordSize(range) - 4));
  stream.WriteUInt16(kFeatId);
  stream.WriteUInt16(0);
  stream.WriteUInt32(0);
  stream.WriteUInt32(0);
  stream.WriteUInt16(2);
  stream.WriteByte(0);
  stream.WriteUInt32(0);
  stream.WriteUInt16(static_cast<uint16_t>(range.Ranges.size()));
  stream.WriteUInt32(0);
  stream.WriteUInt16(0);
  for (int32_t v : cells) stream.WriteUInt16(static_cast<uint16_t>(v));
  // The flag is 1 only when security-descriptor bytes are stored; those bytes follow the name.
  stream.WriteUInt32(range.SecurityDescriptorBytes.empty() ? 0 : 1);
  stream.WriteUInt32(verifier);
  stream.WriteBytes(name, static_cast<int32_t>(name.size()));
  if (!range.SecurityDescriptorBytes.empty())
    stream.WriteBytes(range.SecurityDescriptorBytes, static_cast<int32_t>(range.SecurityDescriptorBytes.size()));
}

void TProtectedRangeList::Add(const TProtectedRange& range) {
  if (range.Name.empty()) DzvRaiseCoreError(169, {u"range.Name"});
  // A name starts with a letter and continues with letters, digits, spaces, dots or underscores;
  // anything else raises message 172.
  const bool valid = IsNameLetter(range.Name[0]) &&
                     std::all_of(range.Name.begin(), range.Name.end(), [](char16_t c) {
                       return IsNameLetter(c) || (c >= u'0' && c <= u'9') || c == u' ' || c == u'.' || c == u'_';
                     });
  if (!valid) DzvRaiseCoreError(172, {range.Name});
  const plat::UString key = plat::LowerCase(range.Name);
  // Names must be unique regardless of case, so "Area" after "area" raises message 171.
  if (byName_.count(key)) DzvRaiseCoreError(171, {range.Name});
  ranges_.push_back(range);
  byName_.emplace(key, ranges_.size() - 1);
}

void TProtectedRangeList::Delete(int32_t index) {
  ranges_.erase(ranges_.begin() + index);
  // Erasing shifts every later index, so the name-to-index map is rebuilt from scratch.
  byName_.clear();
  for (size_t i = 0; i < ranges_.size(); ++i) byName_.emplace(plat::LowerCase(ranges_[i].Name), i);
}

void TProtectedRangeList::Clear() {
  ranges_.clear();
  byName_.clear();
}

// ---------------------------------------------------------------- holders

std::unique_ptr<TSheetProtection> TSheetProtection::Clone() const {
  auto copy = std::make_unique<TSheetProtection>();
  copy->Protect = CloneOptionalRecord(Protect);
  copy->ScenProtect = CloneOptionalRecord(ScenProtect);
  copy->ObjProtect = CloneOptionalRecord(ObjProtect);
  copy->Password = CloneOptionalRecord(Password);
  copy->SheetProtect = CloneOptionalRecord(SheetProtect);
  copy->ProtectedRanges = ProtectedRanges->Clone();
  return copy;
}

int32_t TSheetProtection::TotalSize() const {
  // Each term uses the same test as SaveToStream for that record: a Protect or ObjProtect record
  // that is off, or a Password record without a verifier, counts 0 bytes.
  return (IsOn(Protect.get()) ? Protect->TotalSize() : 0) + OptionalRecordSize(ScenProtect) +
         (IsOn(ObjProtect.get()) ? ObjProtect->TotalSize() : 0) +
         (Password && Password->HasVerifier() ? Password->TotalSize() : 0);
}

void TSheetProtection::SaveToStream(IDataStream& stream, TSaveData* saveData) {
  if (IsOn(Protect.get())) Protect->SaveToStream(stream, saveData, 0);
  SaveOptionalRecord(ScenProtect, stream, saveData);
  if (IsOn(ObjProtect.get())) ObjProtect->SaveToStream(stream, saveData, 0);
  if (Password && Password->HasVerifier()) Password->SaveToStream(stream, saveData, 0);
  // The trace follows the save, reporting a sheet password that was left out because it was held
  // only as hash values.
  if (LostHash(Password.get())) TraceLostHash(true);
}

int32_t TSheetProtection::TotalSizeForChart() const {
  return (IsOn(Protect.get()) ? Protect->TotalSize() : 0) +
         (Password && Password->HasVerifier() ? Password->TotalSize() : 0);
}

void TSheetProtection::SaveToStreamForChart(IDataStream& stream, TSaveData* saveData) {
  if (IsOn(Protect.get())) Protect->SaveToStream(stream, saveData, 0);
  if (Password && Password->HasVerifier()) Password->SaveToStream(stream, saveData, 0);
  if (LostHash(Password.get())) TraceLostHash(true);
}

int32_t TSheetProtection::FeatureSize() const {
  int32_t size = OptionalRecordSize(SheetProtect);
  for (int32_t i = 0; i < ProtectedRanges->GetCount(); ++i)
    size += ProtectedRangeRecordSize(ProtectedRanges->GetItem(i));
  return size;
}

void TSheetProtection::SaveFeatures(IDataStream& stream, TSaveData* saveData) {
  SaveOptionalRecord(SheetProtect, stream, saveData);
  for (int32_t i = 0; i < ProtectedRanges->GetCount(); ++i) SaveProtectedRange(stream, ProtectedRanges->GetItem(i));
}

TSheetProtectionOptions TSheetProtection::GetOptions() const {
  TSheetProtectionOptions options;
  options.Flags[0] = IsOn(Protect.get());
  // Without an ObjProtect or ScenProtect record, objects and scenarios count as protected.
  options.Flags[1] = !ObjProtect || ObjProtect->GetProtected();
  options.Flags[2] = !ScenProtect || ScenProtect->GetProtected();
  if (SheetProtect) {
    // The feature record overrides the older records: its bits 0 and 1 are stored inverted against
    // Flags[1] and Flags[2], and bits 2 to 14 map to Flags[3] to Flags[15].
    options.Flags[1] = !SheetProtect->GetOption(0);
    options.Flags[2] = !SheetProtect->GetOption(1);
    for (int bit = 2; bit <= 14; ++bit) options.Flags[bit + 1] = SheetProtect->GetOption(bit);
  } else {
    options.Flags[3 + 8] = true;   // selectLockedCells
    options.Flags[3 + 12] = true;  // selectUnlockedCells
  }
  return options;
}

void TSheetProtection::SetOptions(const TSheetProtectionOptions& options) {
  // Every missing record is created, so all four exist after this call and later saves write each
  // one under its own condition.
  if (!Protect) Protect = std::make_unique<TProtectRecord>();
  if (!ScenProtect) ScenProtect = std::make_unique<TScenProtectRecord>();
  if (!ObjProtect) ObjProtect = std::make_unique<TObjProtectRecord>();
  if (!SheetProtect) SheetProtect = std::make_unique<TSheetProtectRecord>();
  Protect->SetProtected(options.Flags[0]);
  ObjProtect->SetProtected(options.Flags[1]);
  ScenProtect->SetProtected(options.Flags[2]);
  SheetProtect->SetOption(0, !options.Flags[1]);
  SheetProtect->SetOption(1, !options.Flags[2]);
  for (int bit = 2; bit <= 14; ++bit) SheetProtect->SetOption(bit, options.Flags[bit + 1]);
}

int32_t TWorkbookProtection::TotalSize() const {
  return OptionalRecordSize(WindowProtect) + OptionalRecordSize(Protect) + OptionalRecordSize(Password) + OptionalRecordSize(Prot4Rev) + OptionalRecordSize(Prot4RevPass);
}

void TWorkbookProtection::SaveToStream(IDataStream& stream, TSaveData* saveData) {
  SaveOptionalRecord(WindowProtect, stream, saveData);
  SaveOptionalRecord(Protect, stream, saveData);
  SaveOptionalRecord(Password, stream, saveData);
  // The workbook password record was written even though it holds no verifier; the trace reports
  // it as saved with an empty password.
  if (LostHash(Password.get())) TraceLostHash(false);
  SaveOptionalRecord(Prot4Rev, stream, saveData);
  SaveOptionalRecord(Prot4RevPass, stream, saveData);
}

int32_t TFileEncryption::TotalSize() const {
  return Records.TotalSize() + OptionalRecordSize(WriteProt) + OptionalRecordSize(WriteAccess) + OptionalRecordSize(FileSharing);
}

// WriteProt is written by this call alone. TotalSize counts it with the records SaveRecords
// writes, so both calls together write what TotalSize counts.
void TFileEncryption::SaveFirstRecords(IDataStream& stream, TSaveData* saveData) { SaveOptionalRecord(WriteProt, stream, saveData); }

void TFileEncryption::SaveRecords(IDataStream& stream, TSaveData* saveData) {
  Records.SaveToStream(stream, saveData, 0);
  SaveOptionalRecord(WriteAccess, stream, saveData);
  SaveOptionalRecord(FileSharing, stream, saveData);
}

}  // namespace dzv
