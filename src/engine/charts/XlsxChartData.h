#pragma once
// The values an xlsx chart keeps beside its references (c:strCache,
// c:numCache, c:multiLvlStrCache) and its literal data (c:strLit,
// c:numLit), and their expansion into gap-free arrays of cell values.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/containers/FutureStorage.h"
#include "engine/core/CellValue.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

// The most values an expansion makes: as many as a sheet has rows.
inline constexpr int64_t kMaxChartCacheValues = 1048576;

// One c:pt of a string cache.
class TXlsxChartStrVal final : public TDudoZovObject {
 public:
  plat::UString Text;
  int64_t Idx = 0;
  std::unique_ptr<TXlsxChartStrVal> Clone() const { return std::make_unique<TXlsxChartStrVal>(*this); }
};

// c:strCache, and the data of c:strLit: points in file order.
class TXlsxChartStrData final : public TDudoZovObject {
 public:
  std::vector<std::unique_ptr<TXlsxChartStrVal>> Points;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartStrData> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
  // One text value per index up to the last point's (gaps empty); a last
  // index past the sheet's rows is a range error.
  void ExpandValues(std::vector<TCellValue>& values) const;
};

// One c:pt of a number cache.
class TXlsxChartNumVal final : public TDudoZovObject {
 public:
  plat::UString FormatCode;
  TCellValue Value;
  int64_t Idx = 0;
  std::unique_ptr<TXlsxChartNumVal> Clone() const { return std::make_unique<TXlsxChartNumVal>(*this); }
};

// Orders number points by index; no point first.
struct TXlsxChartNumValIdxComparer {
  static int32_t Compare(const TXlsxChartNumVal* left, const TXlsxChartNumVal* right);
};

// c:numCache, and the data of c:numLit.
class TXlsxChartNumData final : public TDudoZovObject {
 public:
  plat::UString FormatCode;
  std::vector<std::unique_ptr<TXlsxChartNumVal>> Points;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartNumData> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
  // Ascending index; points of equal index keep their file order.
  void SortPoints();
  // One value per index up to the last point's (gaps empty), and with
  // withFormats as many copies of the cache's format code; a last index
  // past the sheet's rows is a range error.
  void ExpandValues(bool withFormats, std::vector<plat::UString>& formats, std::vector<TCellValue>& values) const;
};

// One c:lvl of a multi-level cache.
class TXlsxChartLvl final : public TDudoZovObject {
 public:
  std::vector<std::unique_ptr<TXlsxChartStrVal>> Points;
  std::unique_ptr<TXlsxChartLvl> Clone() const;
};

// c:multiLvlStrCache.
class TXlsxChartMultiLvlStrData final : public TDudoZovObject {
 public:
  std::vector<std::unique_ptr<TXlsxChartLvl>> Levels;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartMultiLvlStrData> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

}  // namespace dzv
