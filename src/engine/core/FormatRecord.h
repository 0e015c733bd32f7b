#pragma once
// FORMAT records (BIFF8 id 0x041E): the workbook's own number formats, and
// the list that gives every format text its id, with the built-in tables.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/BaseRecord.h"
#include "engine/core/MicroDictionary.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TFormatRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x041E;
  static constexpr int32_t kMaxSavedId = 382;

  // A text of 256 characters or more is xls message 81 unless long texts are
  // allowed; a kept long text is reported to the trace. A negative id is 82.
  TFormatRecord(plat::UString text, plat::UStringView sourceReference, bool allowLong, int32_t id);
  static std::unique_ptr<TFormatRecord> CreateFromBytes(std::span<const uint8_t> body);

  int32_t FormatId() const { return id_; }
  const plat::UString& Text() const { return text_; }

  // Long texts are not allowed here, so cloning a kept long text fails with 81.
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return kId; }
  // An id outside 0..382 is xls message 82.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
  int32_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
  int32_t TotalSizeNoHeaders() const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  TFormatRecord() = default;
  void CheckSavedId() const;
  int32_t id_ = 0;
  plat::UString text_;
};

class TFormatRecordList : public TDudoZovObject {
 public:
  static constexpr int32_t kFirstOwnId = 164;
  static constexpr int32_t kFirstPxlOwnIndex = 233;

  TFormatRecordList();
  ~TFormatRecordList() override;

  // Ids 0..49; 14 and 22 follow the locale. Other ids give "".
  static plat::UString GetBuiltInFormat(int32_t id);
  // The older table (0..31) the conditional-format records index.
  static plat::UString GetOldBuiltInFormat(int32_t index);
  // The Pocket Excel table (0..157).
  static plat::UString GetPxlBuiltInFormat(int32_t index);

  // The record replaces whatever sat at its id.
  void AddRecord(std::unique_ptr<TFormatRecord> record);
  // The id of an own or built-in format with this text, else of a new record.
  int32_t AddFormat(const plat::UString& text);
  plat::UString GetFormatString(int32_t id) const;
  plat::UString GetPxlFormatString(int32_t index) const;
  int32_t GetPxlFormatIndex(plat::UStringView text) const;
  // ERangeError outside the slots; nullptr for an id without a record.
  TFormatRecord* GetRecord(int32_t id) const;
  // The record of an own format, nullptr for any other id (built-in or out of range).
  const TFormatRecord* RecordAt(int32_t id) const;
  // A built-in id without a text here or in the built-in table (the locale
  // currency formats 5 to 8, ...): the engine shows its cells as General,
  // and a save says so with a format "General" of that id, so that other
  // programs show them alike.
  bool ShowsAsGeneral(int32_t id) const {
    return id > 0 && id < kFirstOwnId && RecordAt(id) == nullptr && GetBuiltInFormat(id).empty();
  }
  int32_t GetCount() const { return static_cast<int32_t>(records_.size()); }
  bool IsEmpty() const { return records_.empty(); }
  int32_t LowestId() const { return lowestId_; }

  void SaveToStream(IDataStream& writer, TSaveData* saveData);
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData);
  int64_t TotalSize() const;

 private:
  const TuDictionary<plat::UString, int32_t>& GetBuiltInLookup();

  int32_t lowestId_ = -1;
  TuDictionary<plat::UString, int32_t> own_;
  std::unique_ptr<TuDictionary<plat::UString, int32_t>> builtIn_;
  std::vector<std::unique_ptr<TFormatRecord>> records_;
};

}  // namespace dzv
