#pragma once
// Records of the workbook globals and the sheets that carry a little logic
// of their own: RECALCID, BOOKEXT, SHEETEXT; the records kept only so the
// dispatcher can route them by class (FRTINFO, CLRTCLIENT, the pivot table
// family); and the context of a globals load.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/OptionRecords.h"
#include "engine/core/BaseRecordList.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

// RECALCID (0x01C1): the build of the calculation engine that last
// calculated the file.
class TRecalcIdRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x01C1;
  using TxBaseRecord::TxBaseRecord;
  explicit TRecalcIdRecord(uint32_t build);
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // 0 for a body shorter than 8 bytes.
  uint32_t GetBuild() const;
  void SetBuild(uint32_t build);
};

// BOOKEXT (0x0863).
class TBookExtRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x0863;
  TBookExtRecord();
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  bool GetHidePivotList() const { return (GetUInt16(16) & 2) != 0; }
  void SetHidePivotList(bool value) { SetBit16(16, 2, value); }
  bool GetFilterPrivacy() const { return (GetUInt16(16) & 4) != 0; }
  void SetFilterPrivacy(bool value) { SetBit16(16, 4, value); }
  // Bit of the byte at 20 (which 0) or 21 (which 1); past the body reads
  // false and is not written.
  bool GetConditionalOption(int32_t which, int32_t bit) const;
  void SetConditionalOption(int32_t which, int32_t bit, bool value);

 private:
  void SetBit16(int32_t pos, uint16_t mask, bool value);
};

// SHEETEXT (0x0862): the tab colour and two flags, always written in 40 bytes.
class TSheetExtRecord final : public TBaseRecord {
 public:
  static constexpr int32_t kId = 0x0862;
  // The tab colour, conditional formats calculated, published.
  explicit TSheetExtRecord(const TExcelColor& tabColor);
  // From a body as read; the palette index colour first, the extended colour
  // when the body holds it.
  static std::unique_ptr<TSheetExtRecord> Create(const plat::TBytes& body);

  TExcelColor TabColor;
  bool CondFmtCalc = true;
  bool NotPublished = false;

  const TExcelColor& GetTabColor() const { return TabColor; }
  void SetTabColor(const TExcelColor& color) { TabColor = color; }

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return kId; }
  // A colour of another kind than automatic, indexed, RGB or theme is message 4.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override { return 44; }
  int32_t TotalSizeNoHeaders() const override { return 40; }
  // The 40-byte body written for a workbook's palette (may be null).
  plat::TBytes Body(IColorWorkbook* workbook) const;
};

// Records the dispatcher routes by their class.
using TFrtInfoRecord = TStoredRecord<0x0850>;
using TClrtClientRecord = TStoredRecord<0x105C>;

// The pivot table records: those of the chart sheet's pivot links, and the
// pivot cache and pivot view records.
class TPivotTableRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
};

template <int32_t Tag>
class TPivotRecordOf final : public TPivotTableRecord {
 public:
  static constexpr int32_t kId = Tag;
  using TPivotTableRecord::TPivotTableRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TPivotRecordOf>(Id, Data); }
};

using TSxViewLinkRecord = TPivotRecordOf<0x0858>;
using TPivotChartBitsRecord = TPivotRecordOf<0x0859>;
using TChartSBaseRefRecord = TPivotRecordOf<0x1048>;
// Tags that are no record id: the classes of many ids.
using TPivotCacheRecord = TPivotRecordOf<-1>;
using TPivotSheetRecord = TPivotRecordOf<-2>;

class TXFExtRecord;

// The context of one globals load: what XFCRC said, and the XFEXT records.
class TWorkbookLoader {
 public:
  TWorkbookLoader();
  ~TWorkbookLoader();
  // -1 while no XFCRC was read, so no XFEXT applies.
  int32_t XFCount = -1;
  uint32_t XFChecksum = 0;
  std::vector<std::unique_ptr<TxBaseRecord>> XFExtensions;
};

}  // namespace dzv
