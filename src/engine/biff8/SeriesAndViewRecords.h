#pragma once
// The cached series values of a chart sheet (SIINDEX and its cells), and the
// small records the reader keeps or passes on: NAMECMT, CODENAME,
// INTERFACEHDR and INTERFACEEND, the range record base, SXVIEW, and the
// custom views of a sheet with their autofilter.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/CellRecordList.h"
#include "engine/biff8/PageBreaks.h"
#include "engine/biff8/PageSetup.h"
#include "engine/core/BaseRecordList.h"
#include "engine/core/CellRange.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class TBaseRecordLoader;
class TFutureStorage;
struct TRCX;

// SIINDEX (0x1065): which series data follow, and their cells.
class TChartSIIndexRecord final : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x1065;
  explicit TChartSIIndexRecord(int32_t numIndex = 1) : NumIndex(numIndex) {}
  // NumIndex from the u16 at 0; message 4 for a shorter body.
  static std::unique_ptr<TChartSIIndexRecord> Create(const plat::TBytes& body);

  int32_t NumIndex;
  TChartCellList Cells;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TChartSIIndexRecord>(); }
  uint16_t GetId() const override { return kId; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override;
  // The BLANK, NUMBER, LABEL and BOOLERR records that follow.
  void LoadCells(TBaseRecordLoader& loader, TRCX& rcx);
  void TruncateColumns(int32_t col) { Cells.TruncateColumns(col); }
};

// The series values of a chart sheet.
class TSeriesData {
 public:
  explicit TSeriesData(const TXlsCellRange& range = TXlsCellRange::Null()) : Range(range) {}
  TBaseRecordList<TChartSIIndexRecord> SIIndexes;
  TXlsCellRange Range;

  void Add(std::unique_ptr<TChartSIIndexRecord> record) { SIIndexes.Add(std::move(record)); }
  std::unique_ptr<TSeriesData> Clone(TSheetInfo* sheetInfo) const;
  void SaveToStream(IDataStream& writer, TSaveData* saveData);
  int64_t TotalSize() const;
  void TruncateSeries(int32_t count);
  // A1:A1 when unset; SIINDEX 1, 2 and 3 made when fewer than three exist.
  void EnsureIndexes();
};

// NAMECMT (0x0894) as read; the names write their comments themselves.
class TNameCmtRecord final : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0894;
  // Message 4 when the body does not hold both texts.
  static std::unique_ptr<TNameCmtRecord> Create(const plat::TBytes& body);
  plat::UString Name;
  plat::UString Comment;
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo*) const override { return nullptr; }
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TNameCmtRecord>(); }
  uint16_t GetId() const override { return kId; }
  void SaveToStream(IDataStream&, TSaveData*, int32_t) override {}
  int32_t TotalSize() const override { return 0; }
  int32_t TotalSizeNoHeaders() const override { return 0; }
};

// CODENAME (0x01BA): the code name of the workbook or of a sheet.
class TCodeNameRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x01BA;
  using TxBaseRecord::TxBaseRecord;
  static std::unique_ptr<TCodeNameRecord> Create(const plat::UString& text);
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TCodeNameRecord>(Id, Data); }
  // Message 4 when the body does not hold it.
  plat::UString GetText() const;
};

// INTERFACEHDR (0x00E1): an empty body becomes code page 1200.
class TInterfaceHdrRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x00E1;
  TInterfaceHdrRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord);
  TInterfaceHdrRecord(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TInterfaceHdrRecord>(Id, Data); }
  // Header and body; no CONTINUE chain.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override { return 4 + DataSize(); }
};

class TInterfaceEndRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x00E2;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TInterfaceEndRecord>(Id, Data); }
};

// The base of the records that hold lists of cell ranges.
class TRangeRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
};

// SXVIEW (0x00B0), kept as read.
class TSxViewRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x00B0;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TSxViewRecord>(Id, Data); }
};

// USERSVIEWBEGIN (0x01AA): a custom view, its GUID first.
class TUserSViewBeginRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x01AA;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TUserSViewBeginRecord>(Id, Data); }
  // Zeros where the body is shorter than 16 bytes.
  TViewGuid GetGuid() const;
};

// USERSVIEWEND (0x01AB): only seen while reading.
class TUserSViewEndRecord final : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x01AB;
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo*) const override { return nullptr; }
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TUserSViewEndRecord>(); }
  uint16_t GetId() const override { return kId; }
  void SaveToStream(IDataStream&, TSaveData*, int32_t) override {}
  int32_t TotalSize() const override { return 0; }
  int32_t TotalSizeNoHeaders() const override { return 0; }
};

class TAutoFilter {
 public:
  TAutoFilter();
  ~TAutoFilter();
  int32_t ArrowCount = -1;
  TMiscRecordList Filters;
  TMiscRecordList Filters12;
  std::unique_ptr<TFutureStorage> FutureStorage;

  std::unique_ptr<TAutoFilter> Clone(TSheetInfo* sheetInfo) const;
  void SaveToStream(IDataStream& writer, TSaveData* saveData);
  int64_t TotalSize() const;
};

// One custom view of a sheet.
class TCustomView {
 public:
  explicit TCustomView(std::unique_ptr<TUserSViewBeginRecord> begin);
  ~TCustomView();
  std::unique_ptr<TUserSViewBeginRecord> Begin;
  // The view's SELECTION records as read.
  TMiscRecordList Selection;
  THPageBreakList HPageBreaks;
  TVPageBreakList VPageBreaks;
  TPageSetup PageSetup;
  TAutoFilter AutoFilter;

  std::unique_ptr<TCustomView> Clone(TSheetInfo* sheetInfo) const;
  void SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range);
  int64_t TotalSize(const TXlsCellRange& range);
};

}  // namespace dzv
