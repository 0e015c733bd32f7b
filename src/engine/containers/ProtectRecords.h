#pragma once
// The BIFF8 records of protection and write reservation, the FEAT record of
// a protected range, and the holders that keep them for a sheet, the
// workbook structure and the file.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/BaseRecordList.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/Protection.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class IDataStream;

// A record with a 16-bit switch at body offset 0 (1 = on).
class TBaseProtectRecord : public TxBaseRecord {
 public:
  TBaseProtectRecord(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) {}
  TBaseProtectRecord(int32_t id, bool on) : TxBaseRecord(id, plat::TBytes{static_cast<uint8_t>(on), 0}) {}
  bool GetProtected() const { return GetUInt16(0) == 1; }
  void SetProtected(bool value) { SetUInt16(0, value ? 1 : 0); }
};

template <uint16_t RecordId>
class TSwitchRecord final : public TBaseProtectRecord {
 public:
  static constexpr uint16_t kId = RecordId;
  explicit TSwitchRecord(bool on = false) : TBaseProtectRecord(RecordId, on) {}
  explicit TSwitchRecord(plat::TBytes data) : TBaseProtectRecord(RecordId, std::move(data)) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TSwitchRecord>(Data); }
};

using TProtectRecord = TSwitchRecord<0x0012>;
using TWindowProtectRecord = TSwitchRecord<0x0019>;
using TProt4RevRecord = TSwitchRecord<0x01AF>;
using TObjProtectRecord = TSwitchRecord<0x0063>;
using TScenProtectRecord = TSwitchRecord<0x00DD>;

class TPasswordRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0013;
  TPasswordRecord() : TxBaseRecord(kId, plat::TBytes(2)) {}
  explicit TPasswordRecord(plat::TBytes data) : TxBaseRecord(kId, std::move(data)) {}
  static std::unique_ptr<TPasswordRecord> CreateWithVerifier(uint16_t verifier);
  // An xlsx password held as hash values; its verifier is 0.
  static std::unique_ptr<TPasswordRecord> CreateWithHash(plat::UString algorithmName, plat::UString hashValue,
                                                         plat::UString saltValue, int32_t spinCount);

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;

  // Clears the hash values and stores the verifier (0 for an empty password).
  void SetPassword(const plat::UString& password);
  uint16_t GetVerifier() const { return GetUInt16(0); }
  bool HasVerifier() const { return GetVerifier() != 0; }
  bool HasHashValue() const { return !HashValue.empty(); }
  bool HasPassword() const { return HasVerifier() || HasHashValue(); }

  plat::UString AlgorithmName, HashValue, SaltValue;
  int32_t SpinCount = 0;
};

class TProt4RevPassRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x01BC;
  TProt4RevPassRecord() : TxBaseRecord(kId, plat::TBytes(2)) {}
  explicit TProt4RevPassRecord(plat::TBytes data) : TxBaseRecord(kId, std::move(data)) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TProt4RevPassRecord>(Data); }
  void SetPassword(const plat::UString& password);
  uint16_t GetVerifier() const { return GetUInt16(0); }
};

class TWriteProtRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0086;
  TWriteProtRecord() : TxBaseRecord(kId, plat::TBytes()) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TWriteProtRecord>(); }
};

class TWriteAccessRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x005C;
  // Save option bit that leaves the record out.
  static constexpr int32_t kOmitOption = 0;
  explicit TWriteAccessRecord(plat::TBytes data) : TxBaseRecord(kId, std::move(data)) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TWriteAccessRecord>(Data); }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;

  plat::UString GetUserName() const;
  // At most 31 characters; the rest of the body is filled with spaces and
  // keeps its length.
  void SetUserName(const plat::UString& name);
};

class TFileSharingRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x005B;
  explicit TFileSharingRecord(plat::TBytes data) : TxBaseRecord(kId, std::move(data)) {}
  // With isHash the text is the verifier in hexadecimal (up to 4 digits).
  static std::unique_ptr<TFileSharingRecord> Create2(bool readOnlyRecommended, const plat::UString& passwordOrHash,
                                                     const plat::UString& userName, bool isHash);
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TFileSharingRecord>(Data); }

  void SetPassword(const plat::UString& password);
  bool GetReadOnlyRecommended() const { return GetUInt16(0) == 1; }
  void SetReadOnlyRecommended(bool value) { SetUInt16(0, value ? 1 : 0); }
  uint16_t GetPasswordVerifier() const { return GetUInt16(2); }
  plat::UString GetUserName() const;
};

class TFeatHdrRecord : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0867;
  explicit TFeatHdrRecord(plat::TBytes data) : TxBaseRecord(kId, std::move(data)) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TFeatHdrRecord>(Data); }
};

// SHEETPROTECTION: a FEATHEADR of isf 2 carrying the permission bits.
class TSheetProtectRecord final : public TFeatHdrRecord {
 public:
  static constexpr int32_t kSize = 23;
  TSheetProtectRecord();
  // Shorter bodies are completed; the fixed fields are rewritten.
  explicit TSheetProtectRecord(const plat::TBytes& data);
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TSheetProtectRecord>(Data); }
  bool GetOption(int32_t bit) const { return (GetUInt16(19) >> bit) & 1; }
  void SetOption(int32_t bit, bool value);
};

std::unique_ptr<TFeatHdrRecord> CreateFeatHeaderRecord(const plat::TBytes& data);

// The FEAT record of one protected range.
inline constexpr uint16_t kFeatId = 0x0868;
bool IsProtectedRangeFeat(const plat::TBytes& body);
// Short bodies raise the range error; an empty range list core error 169.
void LoadProtectedRange(const plat::TBytes& body, TProtectedRange& range);
int32_t ProtectedRangeRecordSize(const TProtectedRange& range);
void SaveProtectedRange(IDataStream& stream, const TProtectedRange& range);

class TProtectedRangeList : public TDudoZovObject {
 public:
  // Errors 169, 172 and 171 leave the list unchanged.
  void Add(const TProtectedRange& range);
  void Delete(int32_t index);
  void Clear();
  std::unique_ptr<TProtectedRangeList> Clone() const { return std::make_unique<TProtectedRangeList>(*this); }
  int32_t GetCount() const { return static_cast<int32_t>(ranges_.size()); }
  TProtectedRange GetItem(int32_t index) const { return ranges_.at(static_cast<size_t>(index)); }

 private:
  std::vector<TProtectedRange> ranges_;
  std::unordered_map<plat::UString, size_t> byName_;  // lower-cased name
};

class TSheetProtection : public TDudoZovObject {
 public:
  TSheetProtection() : ProtectedRanges(std::make_unique<TProtectedRangeList>()) {}
  std::unique_ptr<TSheetProtection> Clone() const;

  int32_t TotalSize() const;
  void SaveToStream(IDataStream& stream, TSaveData* saveData);
  int32_t TotalSizeForChart() const;
  void SaveToStreamForChart(IDataStream& stream, TSaveData* saveData);
  int32_t FeatureSize() const;
  void SaveFeatures(IDataStream& stream, TSaveData* saveData);

  TSheetProtectionOptions GetOptions() const;
  void SetOptions(const TSheetProtectionOptions& options);

  std::unique_ptr<TProtectRecord> Protect;
  std::unique_ptr<TScenProtectRecord> ScenProtect;
  std::unique_ptr<TObjProtectRecord> ObjProtect;
  std::unique_ptr<TPasswordRecord> Password;
  std::unique_ptr<TSheetProtectRecord> SheetProtect;
  std::unique_ptr<TProtectedRangeList> ProtectedRanges;
};

class TWorkbookProtection : public TDudoZovObject {
 public:
  int32_t TotalSize() const;
  void SaveToStream(IDataStream& stream, TSaveData* saveData);

  std::unique_ptr<TWindowProtectRecord> WindowProtect;
  std::unique_ptr<TProtectRecord> Protect;
  std::unique_ptr<TPasswordRecord> Password;
  std::unique_ptr<TProt4RevRecord> Prot4Rev;
  std::unique_ptr<TProt4RevPassRecord> Prot4RevPass;
};

class TFileEncryption : public TDudoZovObject {
 public:
  void SetFileSharing(std::unique_ptr<TFileSharingRecord> record) { FileSharing = std::move(record); }
  void SetWriteProt(std::unique_ptr<TWriteProtRecord> record) { WriteProt = std::move(record); }
  int32_t TotalSize() const;
  // WRITEPROT, right after the globals' BOF.
  void SaveFirstRecords(IDataStream& stream, TSaveData* saveData);
  void SaveRecords(IDataStream& stream, TSaveData* saveData);

  std::unique_ptr<TFileSharingRecord> FileSharing;
  std::unique_ptr<TWriteProtRecord> WriteProt;
  std::unique_ptr<TWriteAccessRecord> WriteAccess;
  TMiscRecordList Records;
};

// A password held only as xlsx hash values, which xls cannot store: the
// workbook's PASSWORD record is written with verifier 0, a sheet's is left out.
class TXlsPasswordHashNotSavedError : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 260;
  TXlsPasswordHashNotSavedError(plat::UString message, bool sheet)
      : TDudoZovErrorInfo(kType, std::move(message)), Sheet(sheet) {}
  bool Sheet;
};

}  // namespace dzv
