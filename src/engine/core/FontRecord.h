#pragma once
// FONT records (BIFF8 id 0x0031) and the workbook's font list. BIFF font
// indexes skip 4: list position p is index p below 4 and p + 1 from 4 on.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/BaseRecord.h"
#include "engine/core/BaseRecordList.h"
#include "engine/core/DzvFont.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/MicroDictionary.h"

namespace dzv {

class TDzvEncoding;

class TFontRecord : public TBaseRecord {
 public:
  static constexpr int32_t kId = 0x0031;

  // Reads a FONT body; an encoding marks an older file (8-bit name).
  static std::unique_ptr<TFontRecord> CreateFromBytes(int32_t recordId, const TDzvEncoding* encoding,
                                                      std::span<const uint8_t> body);
  static std::unique_ptr<TFontRecord> CreateFromFont(const TDzvFont& font) { return CreateFromFontShared(font, true); }
  static std::unique_ptr<TFontRecord> CreateFromFontShared(const TDzvFont& font, bool shared);

  int32_t RecordId = kId;
  plat::UString Name;
  int32_t Size20 = 0;
  TExcelColor Color;
  uint16_t Style = 0;     // TDzvFontStyles bits and 5 outline, 6 shadow, 7 condense, 8 extend
  uint8_t Underline = 0;  // 0 none, 1 single, 2 double, 3 single accounting, 4 double accounting
  uint8_t Family = 0;
  uint8_t CharSet = 0;
  uint8_t Scheme = 0;  // TFontScheme
  bool ReservedFlag = false;
  uint8_t ReservedByte = 0;
  bool Shared = true;  // takes part in the list's lookup by value

  TDzvFont GetDzvFont() const;
  // The BIFF8 body; a name over 255 characters is xls message 15.
  plat::TBytes WriteBody(IColorWorkbook* workbook);

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return static_cast<uint16_t>(RecordId); }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
  int32_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
  int32_t TotalSizeNoHeaders() const override;
  // The reserved fields and Shared are not compared.
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  TColorIndexCache colorCache_;
};

class TFontRecordEqualityComparer final : public IEqualityComparer<const TFontRecord*> {
 public:
  bool Equals(const TFontRecord* const& a, const TFontRecord* const& b) const override { return ObjEquals(a, b); }
  int32_t GetHashCode(const TFontRecord* const& key) const override { return key ? key->GetHashCode() : 0; }
};

class TFontRecordList : public TBaseRecordList<TFontRecord> {
 public:
  static int32_t PositionToIndex(int32_t position) { return position < 4 ? position : position + 1; }
  // Index 4 reads as 0; above 4 loses one.
  static int32_t IndexToPosition(int32_t index) { return index == 4 ? 0 : (index > 4 ? index - 1 : index); }

  // An empty list gives TDzvFont::Default; an index off the list gives font 0.
  TDzvFont GetFont(int32_t index) const;
  TFontRecord* GetFontRecord(int32_t index) const;
  // Index 4 is ignored; the new record keeps the old one's Shared flag.
  void SetFont(int32_t index, const TDzvFont& font);
  // Appends; returns the new BIFF index.
  int32_t AddRecord(std::unique_ptr<TFontRecord> record) { return PositionToIndex(Add(std::move(record))); }
  // The lowest BIFF index of an equal shared font, or the index of a new one.
  int32_t AddOrFindFont(const TDzvFont& font);
  void BuildLookup();
  // Throws the lookup away; for callers that change a record in place.
  void InvalidateLookup() { lookup_.reset(); }
  bool HasLookup() const { return lookup_ != nullptr; }
  // Font 0 of other replaces ours, its fonts 1.. are appended; other keeps
  // empty slots.
  void MoveFrom(TFontRecordList& other);

 protected:
  void OnInsert(TFontRecord* record, int32_t position) override;
  void OnDelete(TFontRecord* record, int32_t position) override;

 private:
  int32_t FindPosition(int32_t index) const;
  std::unique_ptr<TuDictionary<const TFontRecord*, int32_t>> lookup_;
};

}  // namespace dzv
