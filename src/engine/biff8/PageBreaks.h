#pragma once
// Manual page breaks of a sheet or custom view: horizontal breaks (a page
// starts at a row) and vertical ones (at a column), read from and written to
// HORIZONTALPAGEBREAKS and VERTICALPAGEBREAKS, limited to 1023 per list, and
// shifted when whole rows or columns are inserted or deleted.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellRange.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class IDataStream;
class TSaveData;

class TPageBreak : public TDudoZovObject {
 public:
  TPageBreak(int32_t position, int32_t start, int32_t end, bool keepPosition)
      : KeepPosition(keepPosition), Position(position), Start(start), End(end) {}
  // Neither moved nor deleted by an edit that starts at its position.
  bool KeepPosition;
  int32_t Position;  // the first row (column) of the new page
  int32_t Start;     // the columns (rows) the break spans
  int32_t End;
  int32_t CompareTo(const TPageBreak& other) const {
    return Position < other.Position ? -1 : Position > other.Position ? 1 : 0;
  }
};

// A break that starts a page at a row, spanning columns.
class THPageBreak final : public TPageBreak {
 public:
  using TPageBreak::TPageBreak;
  static constexpr int32_t kRecordId = 0x001B;
  static int32_t MaxPosition();
  static int32_t MaxSpan();
  // Row, first and last column; messages 49 and 50 past the xls limits.
  void WriteEntry(IDataStream& writer) const;
  static int32_t SpanFromFile(int32_t end);
  static int32_t RangeFirst(const TXlsCellRange& r) { return r.Top; }
  static int32_t RangeLast(const TXlsCellRange& r) { return r.Bottom; }
  static constexpr int32_t kTooManyMessage = 49;
};

// A break that starts a page at a column, spanning rows.
class TVPageBreak final : public TPageBreak {
 public:
  using TPageBreak::TPageBreak;
  static constexpr int32_t kRecordId = 0x001A;
  static int32_t MaxPosition();
  static int32_t MaxSpan();
  void WriteEntry(IDataStream& writer) const;
  static int32_t SpanFromFile(int32_t end);
  static int32_t RangeFirst(const TXlsCellRange& r) { return r.Left; }
  static int32_t RangeLast(const TXlsCellRange& r) { return r.Right; }
  static constexpr int32_t kTooManyMessage = 50;
};

class TPageBreakListBase : public TDudoZovObject {
 public:
  static constexpr int32_t Limit = 1023;
};

template <typename T>
class TPageBreakList final : public TPageBreakListBase {
 public:
  static constexpr int32_t RecordId = T::kRecordId;

  int32_t Count() const { return static_cast<int32_t>(breaks_.size()); }
  int32_t CountLimited() const { return std::min(Count(), Limit); }
  bool IsOverLimit() const { return Count() > Limit; }
  T& Items(int32_t index) const;
  void Clear() { breaks_.clear(); }
  void Sort();
  // true when a break is at position; index is its place or where it would go.
  bool Find(int32_t position, int32_t& index);
  // Message 0 when source is this list.
  void CopyFrom(const TPageBreakList& source);

  bool HasBreak(int32_t position) {
    int32_t index;
    return Find(position, index);
  }
  // A break over the whole width (height) unless one is there already.
  void InsertBreak(int32_t position, bool keepPosition);
  void DeleteBreak(int32_t position);
  // Appends without sorting (the xlsx reader).
  void AddBreak(int32_t position, int32_t start, bool keepPosition, int32_t end);
  // The breaks of a range among the first CountLimited in position order.
  void GetRangeIndexes(const TXlsCellRange& range, int32_t& first, int32_t& count);

  // A body of HORIZONTALPAGEBREAKS or VERTICALPAGEBREAKS; a repeated position
  // keeps its first entry; a body shorter than it announces is message 4.
  void LoadRecord(const TxBaseRecord& record);
  // Past the limit: message 36 when bit 0 of the save options is set, else
  // a trace event and the first 1023 breaks.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange* range);
  int32_t TotalSize(const TXlsCellRange* range);

  // Messages 49 or 50 when a break would leave the sheet.
  void ArrangeInsert(int32_t position, int32_t count);
  void ArrangeDelete(int32_t position, int32_t count);

 private:
  int32_t FirstMoved(int32_t position);
  void CountToWrite(const TXlsCellRange* range, int32_t& first, int32_t& count);

  std::vector<std::unique_ptr<T>> breaks_;
  bool sorted_ = false;
};

using THPageBreakList = TPageBreakList<THPageBreak>;
using TVPageBreakList = TPageBreakList<TVPageBreak>;

extern template class TPageBreakList<THPageBreak>;
extern template class TPageBreakList<TVPageBreak>;

}  // namespace dzv
