#pragma once
// The records that open and close each substream of a workbook stream: BOF
// (0x0809) and EOF (0x000A). A BOF tells the substream's type and the version
// of the application that wrote the file; on save it carries the engine's own
// version stamp whatever it read.

#include "engine/core/TxBaseRecord.h"

namespace dzv {

enum class TSpreadsheetFormat : int32_t;

class TBOFRecord : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x0809;
  static constexpr uint16_t kGlobals = 0x0005;
  static constexpr uint16_t kWorksheet = 0x0010;
  static constexpr uint16_t kChart = 0x0020;
  static constexpr uint16_t kMacroSheet = 0x0040;
  // Bit of the save options that leaves the BOF out of the stream.
  static constexpr int32_t kSaveNoBof = 3;

  // Both raise message 16 unless the body is of version 0x0600.
  TBOFRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord);
  TBOFRecord(int32_t id, plat::TBytes data);
  std::unique_ptr<TBaseRecord> ShallowClone() const override;

  uint16_t BOFType() const { return GetUInt16(2); }
  // The version that last saved the file (byte 13, with the build for the
  // two versions that share a value).
  TSpreadsheetFormat GetLastSavedVersion() const;

  // New BOF bodies, from the template every one of them starts as.
  static std::unique_ptr<TBOFRecord> CreateGlobalsBOF(int32_t lastEdited, int32_t build);
  static std::unique_ptr<TBOFRecord> CreateBOFLike(const TBOFRecord& other);
  static std::unique_ptr<TBOFRecord> CreateWorksheetBOF();
  // Sheet kinds as TSheet::GetSheetKind answers them.
  static std::unique_ptr<TBOFRecord> CreateBOFForSheetKind(int32_t kind);

  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
};

class TEOFRecord : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x000A;
  using TxBaseRecord::TxBaseRecord;
  // An empty body.
  TEOFRecord() : TxBaseRecord(kId, plat::TBytes()) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // The single byte 10.
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
};

}  // namespace dzv
