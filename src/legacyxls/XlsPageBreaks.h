#pragma once
// Manual page breaks of a worksheet: the HORIZONTALPAGEBREAKS and
// VERTICALPAGEBREAKS records and the two sorted lists the sheet keeps them
// in, with no two breaks on the same row (column). The lists merge the
// records read, write one record each and move their breaks when rows or
// columns are inserted or deleted.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls {

inline constexpr int32_t MaxPageBreaks = 1026;

struct THBreakData {
  uint16_t Row = 0, Col1 = 0, Col2 = 0;
};
struct TVBreakData {
  uint16_t Col = 0, Row1 = 0, Row2 = 0;
};

// A break record: a count and entries of three words (key, first, last).
class TPageBreakRecordBase : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint16_t Count() const { return Word(0); }

 protected:
  uint16_t Field(int32_t index, int32_t field) const { return Word(2 + 6 * static_cast<size_t>(index) + 2 * field); }
};

class THPageBreakRecord : public TPageBreakRecordBase {
 public:
  using TPageBreakRecordBase::TPageBreakRecordBase;
  THBreakData BreakData(int32_t index) const { return {Field(index, 0), Field(index, 1), Field(index, 2)}; }
  LEGACYXLS_RECREATE(THPageBreakRecord)
};

class TVPageBreakRecord : public TPageBreakRecordBase {
 public:
  using TPageBreakRecordBase::TPageBreakRecordBase;
  TVBreakData BreakData(int32_t index) const { return {Field(index, 0), Field(index, 1), Field(index, 2)}; }
  LEGACYXLS_RECREATE(TVPageBreakRecord)
};

namespace pagebreaks {

// One twin's constants: the record, the key field and its bound.
struct THorizontal {
  using Data = THBreakData;
  using Record = THPageBreakRecord;
  static constexpr uint16_t RecordId = 0x001B;
  static constexpr int32_t Bound = 65535;
  static uint16_t& Key(Data& d) { return d.Row; }
  static Data New(uint16_t k) { return {k, 0, 255}; }
  static int32_t First(const TXlsCellRange& r) { return r.Top; }
  static int32_t Last(const TXlsCellRange& r) { return r.Bottom; }
};
struct TVertical {
  using Data = TVBreakData;
  using Record = TVPageBreakRecord;
  static constexpr uint16_t RecordId = 0x001A;
  static constexpr int32_t Bound = 255;
  static uint16_t& Key(Data& d) { return d.Col; }
  static Data New(uint16_t k) { return {k, 0, 65535}; }
  static int32_t First(const TXlsCellRange& r) { return r.Left; }
  static int32_t Last(const TXlsCellRange& r) { return r.Right; }
};

template <class Twin>
class TPageBreakList {
 public:
  using Data = typename Twin::Data;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const Data& Items(int32_t index) const;
  void SetItems(int32_t index, const Data& d);
  void Add(const Data& d);
  void Insert(int32_t index, const Data& d);
  bool Sorted() const { return FSorted; }
  void Sort();

  // Sorts when needed; the index of the break on aItem, or where it would go.
  bool Find(int32_t aItem, int32_t& Index);
  // Merges the record's breaks (a key already present is ignored), then
  // frees the record.
  void AddRecord(std::unique_ptr<typename Twin::Record> aRecord);
  void AddBreak(int32_t aKey);
  void DeleteBreak(int32_t aKey);
  bool HasPageBreak(int32_t aKey);
  void CopyFrom(const TPageBreakList* aBreakList);

  void SaveToStream(TOle2File& DataStream);
  // The breaks whose key lies in the range's rows (columns), as one record.
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange);
  int64_t TotalSize() const { return FItems.empty() ? 0 : 6 + 6 * static_cast<int64_t>(FItems.size()); }
  int64_t TotalRangeSize(const TXlsCellRange& CellRange);
  // Moves every break at DestKey or after by aCount (checked against the bound).
  void InsertKeys(int32_t DestKey, int32_t aCount);
  // Removes breaks in DestKey..DestKey+aCount-1; later ones move back by aCount.
  void DeleteKeys(int32_t DestKey, int32_t aCount);

 private:
  void RangeIndexes(const TXlsCellRange& CellRange, int32_t& from, int32_t& to);
  void WriteRecord(TOle2File& DataStream, int32_t from, int32_t to) const;
  std::vector<Data> FItems;
  bool FSorted = true;
};

extern template class TPageBreakList<THorizontal>;
extern template class TPageBreakList<TVertical>;

}  // namespace pagebreaks

class THPageBreakList : public pagebreaks::TPageBreakList<pagebreaks::THorizontal> {
 public:
  void InsertRows(int32_t DestRow, int32_t aCount) { InsertKeys(DestRow, aCount); }
  void DeleteRows(int32_t DestRow, int32_t aCount) { DeleteKeys(DestRow, aCount); }
};

class TVPageBreakList : public pagebreaks::TPageBreakList<pagebreaks::TVertical> {
 public:
  void InsertCols(int32_t DestCol, int32_t aCount) { InsertKeys(DestCol, aCount); }
  void DeleteCols(int32_t DestCol, int32_t aCount) { DeleteKeys(DestCol, aCount); }
};

}  // namespace legacyxls
