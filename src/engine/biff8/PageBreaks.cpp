/*
 * Keeps a list of manual page breaks as owned break objects plus a sorted flag. Find,
 * GetRangeIndexes and FirstMoved sort lazily through Sort, while AddBreak and CopyFrom append and
 * clear the flag, and InsertBreak and LoadRecord insert at the index Find returns so that the
 * order is kept. THPageBreak and TVPageBreak supply the axis: maximum position, full span, range
 * edges and the six-byte entry each break writes. SaveToStream and TotalSize both go through
 * CountToWrite and both cap at Limit, so the announced size and the written bytes cover the same
 * breaks. ArrangeInsert and ArrangeDelete shift the breaks at or after an edit.
 */
#include "engine/biff8/PageBreaks.h"

#include "engine/core/DataStream.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"

namespace dzv {

namespace {
constexpr int32_t kTooManyBreaksMessage = 36;
// Bit 0 of the save options: raise instead of dropping what does not fit.
constexpr int32_t kSaveRaiseErrors = 0;
}  // namespace

int32_t THPageBreak::MaxPosition() { return DzvConsts::MaxRow(); }
int32_t THPageBreak::MaxSpan() { return DzvConsts::MaxColumn(); }
int32_t THPageBreak::SpanFromFile(int32_t end) { return BiffColToCol(end); }

void THPageBreak::WriteEntry(IDataStream& writer) const {
  // Raises when the row or the first column is beyond what an xls entry holds, before any byte of
  // the entry is written.
  CheckBiff8Row(Position);
  CheckBiff8Col(Start);
  writer.WriteUInt16(static_cast<uint16_t>(Position));
  writer.WriteUInt16(static_cast<uint16_t>(Start));
  // The last column is capped at 255 before conversion, so a break spanning every column of a
  // larger sheet still fits the entry.
  writer.WriteUInt16(static_cast<uint16_t>(ColToBiffCol(std::min(End, 255))));
}

int32_t TVPageBreak::MaxPosition() { return DzvConsts::MaxColumn(); }
int32_t TVPageBreak::MaxSpan() { return DzvConsts::MaxRow(); }
int32_t TVPageBreak::SpanFromFile(int32_t end) { return BiffRowToRow(end); }

void TVPageBreak::WriteEntry(IDataStream& writer) const {
  CheckBiff8Col(Position);
  CheckBiff8Row(Start);
  writer.WriteUInt16(static_cast<uint16_t>(Position));
  writer.WriteUInt16(static_cast<uint16_t>(Start));
  writer.WriteUInt16(static_cast<uint16_t>(RowToBiffRow(End)));
}

template <typename T>
T& TPageBreakList<T>::Items(int32_t index) const {
  // Any index outside 0 to Count() - 1 raises a range error.
  if (index < 0 || index >= Count()) throw plat::ERangeError(u"List index out of bounds");
  return *breaks_[static_cast<size_t>(index)];
}

template <typename T>
void TPageBreakList<T>::Sort() {
  // Stable, so breaks with the same position, possible after AddBreak or CopyFrom, keep their
  // relative order and Find lands on the first of them.
  std::stable_sort(breaks_.begin(), breaks_.end(),
                   [](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return a->CompareTo(*b) < 0; });
  sorted_ = true;
}

template <typename T>
bool TPageBreakList<T>::Find(int32_t position, int32_t& index) {
  if (!sorted_) Sort();
  // Binary search on Position; e.g. with positions 2, 5 and 9, position 6 gives index 2 and false,
  // and position 5 gives index 1 and true.
  auto it = std::lower_bound(breaks_.begin(), breaks_.end(), position,
                             [](const std::unique_ptr<T>& b, int32_t p) { return b->Position < p; });
  index = static_cast<int32_t>(it - breaks_.begin());
  return it != breaks_.end() && (*it)->Position == position;
}

template <typename T>
void TPageBreakList<T>::CopyFrom(const TPageBreakList& source) {
  // Appending to the list being iterated would invalidate the loop, so a copy into itself is
  // refused; breaks already in this list are kept and the copies are appended.
  if (&source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  for (const auto& b : source.breaks_) breaks_.push_back(std::make_unique<T>(*b));
  sorted_ = false;
}

template <typename T>
void TPageBreakList<T>::InsertBreak(int32_t position, bool keepPosition) {
  int32_t index;
  if (Find(position, index)) return;
  // Find has just sorted the list, so inserting at its index keeps the order and the flag stays
  // set.
  breaks_.insert(breaks_.begin() + index, std::make_unique<T>(position, 0, T::MaxSpan(), keepPosition));
}

template <typename T>
void TPageBreakList<T>::DeleteBreak(int32_t position) {
  int32_t index;
  if (Find(position, index)) breaks_.erase(breaks_.begin() + index);
}

template <typename T>
void TPageBreakList<T>::AddBreak(int32_t position, int32_t start, bool keepPosition, int32_t end) {
  breaks_.push_back(std::make_unique<T>(position, start, end, keepPosition));
  sorted_ = false;
}

template <typename T>
void TPageBreakList<T>::GetRangeIndexes(const TXlsCellRange& range, int32_t& first, int32_t& count) {
  if (!sorted_) Sort();
  const int32_t n = CountLimited();
  first = 0;
  while (first < n && breaks_[static_cast<size_t>(first)]->Position < T::RangeFirst(range)) ++first;
  int32_t last = first - 1;
  while (last + 1 < n && breaks_[static_cast<size_t>(last + 1)]->Position <= T::RangeLast(range)) ++last;
  count = last - first + 1;
  // No break in the range gives first 0 and count 0, which the savers treat as nothing to write.
  if (count <= 0) {
    first = 0;
    count = 0;
  }
}

template <typename T>
void TPageBreakList<T>::LoadRecord(const TxBaseRecord& record) {
  const plat::TBytes& b = record.Data;
  // A body too short for the count is taken as an empty list; the count is little-endian and each
  // entry is six bytes of position, start and end.
  if (b.size() < 2) return;
  const size_t n = static_cast<size_t>(b[0] | (b[1] << 8));
  if (b.size() < 2 + 6 * n) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = b.data() + 2 + 6 * i;
    const int32_t position = e[0] | (e[1] << 8);
    int32_t index;
    // A position already in the list, whether from this record or from earlier, keeps the break
    // that is there.
    if (Find(position, index)) continue;
    breaks_.insert(breaks_.begin() + index,
                   std::make_unique<T>(position, e[2] | (e[3] << 8), T::SpanFromFile(e[4] | (e[5] << 8)), false));
  }
}

template <typename T>
void TPageBreakList<T>::CountToWrite(const TXlsCellRange* range, int32_t& first, int32_t& count) {
  if (range == nullptr) {
    first = 0;
    count = Count();
  } else {
    GetRangeIndexes(*range, first, count);
  }
}

template <typename T>
void TPageBreakList<T>::SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange* range) {
  int32_t first, count;
  CountToWrite(range, first, count);
  if (count > Limit) {
    if (saveData != nullptr && saveData->HasSaveOption(kSaveRaiseErrors)) DzvRaiseXlsError(kTooManyBreaksMessage);
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(
          std::make_unique<TXlsTooManyPageBreaksError>(DzvGetXlsMessage(kTooManyBreaksMessage), writer.GetFileName()));
    // Only the first Limit breaks from first are written, and the record size below is computed
    // from this capped count.
    count = Limit;
  }
  if (count <= 0) return;
  // Sorts even when GetRangeIndexes already has, so the unranged case also writes the breaks in
  // position order.
  Sort();
  writer.WriteRecordHeader(static_cast<uint16_t>(RecordId), static_cast<uint16_t>(2 + 6 * count));
  writer.WriteUInt16(static_cast<uint16_t>(count));
  for (int32_t i = first; i < first + count; ++i) breaks_[static_cast<size_t>(i)]->WriteEntry(writer);
}

template <typename T>
int32_t TPageBreakList<T>::TotalSize(const TXlsCellRange* range) {
  int32_t first, count;
  CountToWrite(range, first, count);
  count = std::min(count, Limit);
  // Four header bytes, two for the count and six per entry; e.g. three breaks give 24, and a list
  // with nothing to write counts 0, just as SaveToStream writes no record.
  return count <= 0 ? 0 : 6 + 6 * count;
}

template <typename T>
int32_t TPageBreakList<T>::FirstMoved(int32_t position) {
  int32_t index;
  Find(position, index);
  // A break exactly at the edit position that has KeepPosition is left out of the shift; e.g.
  // breaks at 3 and 5, the one at 5 kept, with position 5 give index 2.
  if (index < Count() && breaks_[static_cast<size_t>(index)]->Position == position &&
      breaks_[static_cast<size_t>(index)]->KeepPosition)
    ++index;
  return index;
}

template <typename T>
void TPageBreakList<T>::ArrangeInsert(int32_t position, int32_t count) {
  const int32_t from = FirstMoved(position);
  // Checked first, so that a failing edit leaves every break where it was.
  for (int32_t i = from; i < Count(); ++i) {
    const int32_t moved = breaks_[static_cast<size_t>(i)]->Position + count;
    if (moved < 0 || moved > T::MaxPosition()) DzvRaiseXlsError(T::kTooManyMessage, {moved + 1, T::MaxPosition() + 1});
  }
  // Only breaks from the first moved one shift; e.g. breaks at 3 and 7 with 2 inserted at 5 leave
  // 3 and move 7 to 9.
  for (int32_t i = from; i < Count(); ++i) breaks_[static_cast<size_t>(i)]->Position += count;
}

template <typename T>
void TPageBreakList<T>::ArrangeDelete(int32_t position, int32_t count) {
  const int32_t from = FirstMoved(position);
  // Walks backward so that erasing does not shift breaks still to be visited. Breaks below
  // position + count lie in the deleted rows (columns) and go, later ones move back by count; e.g.
  // deleting 2 at 4 removes breaks at 4 and 5 and moves 8 to 6.
  for (int32_t i = Count() - 1; i >= from; --i) {
    T& b = *breaks_[static_cast<size_t>(i)];
    if (b.Position < position + count) {
      breaks_.erase(breaks_.begin() + i);
    } else {
      b.Position -= count;
    }
  }
}

template class TPageBreakList<THPageBreak>;
template class TPageBreakList<TVPageBreak>;

}  // namespace dzv
