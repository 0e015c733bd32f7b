#pragma once
// A worksheet's column information: the COLINFO record (a run of columns
// with width, format, hidden flag and outline level), one entry per column
// in the sheet's list, and the list written back as runs of equal
// neighbouring columns, whole or for a range of columns.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls {

class TGutsRecord;

struct TColInfoDat {
  uint16_t FirstColumn = 0;
  uint16_t LastColumn = 0;
  uint16_t Width = 0;  // 1/256 of a character
  uint16_t XF = 0;
  uint16_t Options = 0;  // bit 0 hidden, bits 8-10 outline level, bit 12 collapsed
  uint16_t Reserved = 0;
};

class TColInfoRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x007D;
  using TBaseRecord::TBaseRecord;
  // The first 12 bytes of the body.
  TColInfoDat D() const;
  LEGACYXLS_RECREATE(TColInfoRecord)
};

struct TColInfo {
  TColInfo(uint16_t aColumn, uint16_t aWidth, uint16_t aXF, uint16_t aOptions)
      : Column(aColumn), Width(aWidth), XF(aXF), Options(aOptions) {}
  uint16_t Column;
  uint16_t Width;
  uint16_t XF;
  uint16_t Options;
  bool IsEqual(const TColInfo& aColInfo) const {
    return Width == aColInfo.Width && XF == aColInfo.XF && Options == aColInfo.Options;
  }
  int32_t GetColOutlineLevel() const { return (Options >> 8) & 7; }
  void SetColOutlineLevel(int32_t Level) {
    Options = static_cast<uint16_t>((Options & ~0x0700) | ((Level & 7) << 8));
  }
};

class TColInfoList {
 public:
  static constexpr int32_t kMaxColumn = 256;
  bool Sorted = false;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TColInfo& GetItems(int32_t index);
  const TColInfo& GetItems(int32_t index) const;
  void SetItems(int32_t index, const TColInfo& Value);
  int32_t Add(const TColInfo& aRecord);
  void Insert(int32_t Index, const TColInfo& aRecord);
  void Delete(int32_t Index);
  void Clear() { FItems.clear(); }
  void Sort();
  // Column aItem's entry, or where it would go; sorts first when needed.
  bool Find(int32_t aItem, int32_t& Index);
  // One entry per column of the record; the record is freed.
  void AddRecord(std::unique_ptr<TColInfoRecord> R);
  void CopyFrom(const TColInfoList& aColInfoList);

  void SaveToStream(TOle2File& DataStream);
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange);
  int64_t TotalSize();
  int64_t TotalRangeSize(const TXlsCellRange& CellRange);
  void CalcGuts(TGutsRecord& Guts) const;

  void ArrangeInsertCols(int32_t DestCol, int32_t aColCount, const TSheetInfo& SheetInfo);
  void CopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aColCount, const TSheetInfo& SheetInfo);

 private:
  // Writes (stream present) or counts the records of entries [first, last).
  int64_t SaveSlice(TOle2File* DataStream, int32_t first, int32_t last) const;
  void RangeSlice(const TXlsCellRange& CellRange, int32_t& first, int32_t& last);
  std::vector<TColInfo> FItems;
};

}  // namespace legacyxls
