#pragma once
// Small records of the workbook globals and the sheet globals: outline
// gutters, default row height, window synchronisation, workbook booleans, the
// calculation records of later versions, the sheet option word (WSBOOL) and
// the long tail of records that are kept as read and written back unchanged.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/TxBaseRecord.h"

namespace dzv {

class IDataStream;

// A record kept as its body; the tag is the (first) id of its class.
template <int32_t Tag>
class TStoredRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = Tag;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TStoredRecord>(Id, Data); }
};

using TLprRecord = TStoredRecord<0x0098>;
using TWebPubRecord = TStoredRecord<0x0801>;
using TWOptRecord = TStoredRecord<0x080B>;
using TLelRecord = TStoredRecord<0x01B9>;
using TFnGroupRecord = TStoredRecord<0x009A>;
using TMetaDataRecord = TStoredRecord<0x0884>;
using TRTDRecord = TStoredRecord<0x0813>;
using TDConnRecord = TStoredRecord<0x0876>;
using TGUIDTypeLibRecord = TStoredRecord<0x0897>;
using TBigNameRecord = TStoredRecord<0x0418>;
using TScenManRecord = TStoredRecord<0x00AE>;
using TScenarioRecord = TStoredRecord<0x00AF>;
using TSortRecord = TStoredRecord<0x0090>;
using TDropDownObjIdsRecord = TStoredRecord<0x0874>;
using TRRSortRecord = TStoredRecord<0x013F>;
using TLRngRecord = TStoredRecord<0x015F>;
using TDConRecord = TStoredRecord<0x0050>;
using TDConRefRecord = TStoredRecord<0x0051>;
using TDConNameRecord = TStoredRecord<0x0052>;
using TDConBinRecord = TStoredRecord<0x01B5>;
using TQSIRecord = TStoredRecord<0x01AD>;
using TFeatRecord = TStoredRecord<0x0868>;
using TFeatHdr11Record = TStoredRecord<0x0871>;
using TFeat1112Record = TStoredRecord<0x0872>;
using TList12Record = TStoredRecord<0x0877>;
using TDValRecord = TStoredRecord<0x01B2>;
using TAutoFilterRecord = TStoredRecord<0x009E>;
using TExternSheetRecord = TStoredRecord<0x0017>;
using TCountryRecord = TStoredRecord<0x008C>;
using TCodePageRecord = TStoredRecord<0x0042>;
using TExcel9FileRecord = TStoredRecord<0x01C0>;
using TObNoMacrosRecord = TStoredRecord<0x01BD>;
using TOleObjectSizeRecord = TStoredRecord<0x00DE>;
using TDocRouteRecord = TStoredRecord<0x00B8>;
using TRecipNameRecord = TStoredRecord<0x00B9>;
using TUserBViewRecord = TStoredRecord<0x01A9>;
using TObProjRecord = TStoredRecord<0x00D3>;
using TTabIdRecord = TStoredRecord<0x013D>;
using TCrtLayout12Record = TStoredRecord<0x089D>;
using TCrtLayout12ARecord = TStoredRecord<0x08A7>;
using TCrtMlFrtRecord = TStoredRecord<0x089E>;
using TAutoFilter12Record = TStoredRecord<0x087E>;

// GUTS (0x0080): gutter sizes and outline levels of rows and columns.
class TGutsRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x0080;
  TGutsRecord() : TxBaseRecord(kId, plat::TBytes(8, 0)), Recalc(true) {}
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // Highest outline level + 1; 0 without outlines.
  int32_t GetRowLevel() const { return GetUInt16(4); }
  int32_t GetColLevel() const { return GetUInt16(6); }
  // Gutter and level word for the highest level in use.
  void SetRowLevel(int32_t level);
  void SetColLevel(int32_t level);
  // True for a record the engine made, false for one read from a file.
  bool Recalc = false;

 private:
  void SetLevel(int32_t gutterPos, int32_t levelPos, int32_t level);
};

// DEFAULTROWHEIGHT (0x0225).
class TDefaultRowHeightRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x0225;
  TDefaultRowHeightRecord() : TxBaseRecord(kId, plat::TBytes{0, 0, 0xFF, 0}) {}
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  int32_t GetOptions() const { return GetUInt16(0); }
  void SetOptions(int32_t bits) { SetUInt16(0, static_cast<uint16_t>(bits)); }
  int32_t GetHeight() const { return GetUInt16(2); }
  void SetHeight(int32_t twips) { SetUInt16(2, static_cast<uint16_t>(twips)); }
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
};

// SYNC (0x0097): the top-left cell synchronised windows show.
class TSyncRecord final : public TBaseRecord {
 public:
  static constexpr int32_t kId = 0x0097;
  TSyncRecord(int32_t row, int32_t col) : Row(row), Col(col) {}
  // Row and column from the words at 0 and 2; a shorter body is the range error.
  static std::unique_ptr<TSyncRecord> Create(const plat::TBytes& body);
  int32_t Row, Col;
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo*) const override { return std::make_unique<TSyncRecord>(Row, Col); }
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TSyncRecord>(Row, Col); }
  uint16_t GetId() const override { return kId; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override { return 8; }
  int32_t TotalSizeNoHeaders() const override { return 4; }
};

// BOOKBOOL (0x00DA): one option word.
class TBookBoolRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x00DA;
  TBookBoolRecord() : TxBaseRecord(kId, plat::TBytes(2, 0)) {}
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  bool GetSaveExternalLinkValues() const { return !HasOption(1); }
  void SetSaveExternalLinkValues(bool value) { SetOption(1, value); }
  // 0 prompt, 1 never, 2 always.
  int32_t GetUpdateLinks() const { return (GetUInt16(0) >> 5) & 3; }
  // A mode outside 0..2 changes nothing.
  void SetUpdateLinks(int32_t mode);
  // Any of the mask bits set.
  bool HasOption(int32_t mask) const { return (GetUInt16(0) & mask) != 0; }
  void SetOption(int32_t mask, bool clear);
};

// Records whose body starts with the 12-byte future-record header.
class TFrtFlagRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  // The header, then 32-bit values.
  static plat::TBytes NewBody(int32_t id, std::span<const uint32_t> values);
};

// MTRSETTINGS (0x089A): multi-threaded calculation.
class TMTRSettingsRecord final : public TFrtFlagRecord {
 public:
  static constexpr int32_t kId = 0x089A;
  TMTRSettingsRecord();
  // A thread count of 0 read from a file becomes 1.
  TMTRSettingsRecord(int32_t id, plat::TBytes data);
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // 0 single-threaded, -1 automatic, else the count.
  int32_t GetThreadCount() const;
  // Counts above 1024 are stored as 1024.
  void SetThreadCount(int32_t count);
};

// A future record with one 32-bit flag at 12.
template <int32_t RecordId, uint32_t NewValue>
class TFrtSwitchRecord final : public TFrtFlagRecord {
 public:
  static constexpr int32_t kId = RecordId;
  TFrtSwitchRecord() : TFrtFlagRecord(RecordId, NewBody(RecordId, std::span<const uint32_t>(&kNew, 1))) {}
  TFrtSwitchRecord(int32_t id, plat::TBytes data) : TFrtFlagRecord(id, std::move(data)) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override {
    return std::make_unique<TFrtSwitchRecord>(Id, Data);
  }
  bool GetFlag() const { return DataSize() >= 16 && GetUInt32(12) == 1; }
  void SetFlag(bool value) {
    if (DataSize() < 16) Data.resize(16, 0);
    SetUInt32(12, value ? 1 : 0);
  }

 private:
  static constexpr uint32_t kNew = NewValue;
};

using TForceFullCalculationRecord = TFrtSwitchRecord<0x08A3, 0>;
// The bytes 00 00 00 01 at 12.
using TCompressPicturesRecord = TFrtSwitchRecord<0x089B, 0x01000000>;
// The flag turns the compatibility check off.
using TCompat12Record = TFrtSwitchRecord<0x088C, 0>;

// SORTDATA (0x0895).
class TSortDataRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x0895;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // Bits 3-5 of the word at 12: 0 sheet, 1 table, 2 autofilter, 3 query table.
  int32_t GetSortOn() const { return (GetUInt16(12) >> 3) & 7; }
};

// The eleven sheet options, in the order of the sheet globals.
struct TSheetOptions {
  bool ShowAutoBreaks = false;
  bool Dialog = false;
  bool ApplyStyles = false;
  bool RowSumsBelow = false;
  bool ColSumsRight = false;
  bool FitToPage = false;
  bool DisplayGuts = false;
  bool SyncHoriz = false;
  bool SyncVert = false;
  bool AltExprEval = false;
  bool AltFormulaEntry = false;
};

// The options of a new sheet: the word 0x04C1.
void SetDefaultSheetOptions(TSheetOptions& options);
// A body shorter than 2 bytes is the range error.
TSheetOptions WsBoolFromBytes(const plat::TBytes& body);
uint16_t WsBoolWord(const TSheetOptions& options);
void WriteWsBool(IDataStream& writer, const TSheetOptions& options);
void WritePrintHeaders(IDataStream& writer, bool value);
void WritePrintGridLines(IDataStream& writer, bool value);

// The ids kept together with the query table record before them.
bool IsQueryTableRecordId(int32_t id);

}  // namespace dzv
