#pragma once
// Sets of cell rectangles that belong to one sheet object (merged areas, a
// data validation, a conditional format): the list follows the sheet when
// rows or columns are inserted, deleted, copied or moved, splitting ranges
// at the edges of the block, shifting, clipping and joining them, and reads
// and writes its ranges as BIFF8 Ref8 structures, split over as many records
// as its per-record maximum asks. Rows and columns are 0-based.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/CellRange.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IDataStream;
class TCoreBaseRecordLoader;
class TxBaseRecord;
struct TSheetInfo;

// One rectangle of cells, bounds inclusive.
class TExcelRange : public TDudoZovObject {
 public:
  int32_t FirstRow = 0;
  int32_t LastRow = 0;
  int32_t FirstCol = 0;
  int32_t LastCol = 0;
  // Set while a move walks the list: the range was handled already.
  bool Moved = false;

  // Size of one Ref8.
  static constexpr int32_t RecordSize = 8;

  TExcelRange() = default;
  TExcelRange(const TExcelRange&) = default;
  TExcelRange& operator=(const TExcelRange&) = default;
  ~TExcelRange() override = default;

  // Note the order: first and last row, then first and last column.
  static TExcelRange Create(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol) {
    TExcelRange r;
    r.SetBounds(firstRow, lastRow, firstCol, lastCol);
    return r;
  }
  void SetBounds(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol) {
    FirstRow = firstRow;
    LastRow = lastRow;
    FirstCol = firstCol;
    LastCol = lastCol;
  }
  // Just the four bounds, as a plain range.
  TExcelRange Bounds() const { return Create(FirstRow, LastRow, FirstCol, LastCol); }

  // A new object of the same class with the same bounds and mark;
  // descendants copy their own fields too.
  virtual std::unique_ptr<TExcelRange> Clone() const { return std::make_unique<TExcelRange>(*this); }
  // What lists copy through.
  virtual std::unique_ptr<TExcelRange> CloneRange() const { return Clone(); }

  bool HasCell(int32_t row, int32_t col) const {
    return row >= FirstRow && row <= LastRow && col >= FirstCol && col <= LastCol;
  }
  bool Contains(int32_t row, int32_t col) const { return HasCell(row, col); }
  bool Contains(const TExcelRange& o) const {
    return o.FirstRow >= FirstRow && o.LastRow <= LastRow && o.FirstCol >= FirstCol && o.LastCol <= LastCol;
  }
  bool Intersects(const TExcelRange& o) const {
    return o.FirstRow <= LastRow && o.LastRow >= FirstRow && o.FirstCol <= LastCol && o.LastCol >= FirstCol;
  }
  bool Intersects(const TXlsCellRange& r) const {
    return r.Top <= LastRow && r.Bottom >= FirstRow && r.Left <= LastCol && r.Right >= FirstCol;
  }
  bool InsideOf(const TXlsCellRange& r) const {
    return FirstRow >= r.Top && LastRow <= r.Bottom && FirstCol >= r.Left && LastCol <= r.Right;
  }
  // Inside the rectangle with onlyContained, else touching it.
  bool MatchesRect(int32_t top, int32_t left, int32_t bottom, int32_t right, bool onlyContained) const {
    if (onlyContained) return FirstRow >= top && LastRow <= bottom && FirstCol >= left && LastCol <= right;
    return LastRow >= top && FirstRow <= bottom && LastCol >= left && FirstCol <= right;
  }
  bool IsSingleCell() const { return FirstRow >= LastRow && FirstCol >= LastCol; }
  void Offset(int32_t rows, int32_t cols) {
    FirstRow += rows;
    LastRow += rows;
    FirstCol += cols;
    LastCol += cols;
  }

  TXlsCellRange ToCellRange(bool oneBased) const {
    const int32_t d = oneBased ? 1 : 0;
    return TXlsCellRange::Create(FirstRow + d, FirstCol + d, LastRow + d, LastCol + d);
  }
  static std::unique_ptr<TExcelRange> FromCellRange(const TXlsCellRange& range, bool oneBased);

  // One Ref8 at pos of data (ERangeError past its end). With
  // useBiff8Limits the last BIFF8 row and column stand for the model's.
  void LoadFromBiff8(std::span<const uint8_t> data, int64_t pos, bool useBiff8Limits);
  // One Ref8 at pos of data; with useBiff8Limits the bounds are capped at
  // the BIFF8 sheet, else a bound beyond it raises messages 49 and 50.
  void SaveToBiff8(bool useBiff8Limits, std::span<uint8_t> data, int64_t pos) const;
  plat::TBytes SaveToBiff8(bool useBiff8Limits) const;

  friend bool operator==(const TExcelRange& a, const TExcelRange& b) {
    return a.FirstRow == b.FirstRow && a.LastRow == b.LastRow && a.FirstCol == b.FirstCol && a.LastCol == b.LastCol;
  }
};

// Capped BIFF8 form of one range appended to out.
void WriteBiff8Range(plat::TBytes& out, const TExcelRange& range);

// How a list keeps its ranges.
struct TRangeListSettings {
  int32_t MaxRangesPerRecord = 513;
  bool KeepSingleCells = true;
  bool UseBiff8Limits = true;
  bool JoinOnAdd = false;
  bool CollectCopies = true;

  static constexpr TRangeListSettings MergedCells() { return {513, false, false, false, false}; }
  static constexpr TRangeListSettings DataValidation() { return {432, true, true, true, true}; }
  static constexpr TRangeListSettings ConditionalFormats() { return {513, true, true, false, true}; }
};

// An ordered, owning list of ranges; the order is the save order.
class TRangeValuesList : public TDudoZovObject {
 public:
  // The conditional formats' settings.
  TRangeValuesList() : TRangeValuesList(TRangeListSettings::ConditionalFormats()) {}
  explicit TRangeValuesList(const TRangeListSettings& settings);
  TRangeValuesList(int32_t maxRangesPerRecord, bool keepSingleCells, bool useBiff8Limits, bool joinOnAdd,
                   bool collectCopies)
      : TRangeValuesList(TRangeListSettings{maxRangesPerRecord, keepSingleCells, useBiff8Limits, joinOnAdd,
                                            collectCopies}) {}
  TRangeValuesList(TRangeValuesList&&) noexcept = default;
  TRangeValuesList& operator=(TRangeValuesList&&) noexcept = default;
  ~TRangeValuesList() override;

  const TRangeListSettings& Settings() const { return settings_; }

  // Every range appended, 1 taken from each bound when oneBased.
  static TRangeValuesList CreateFromRanges(const TRangeListSettings& settings, std::span<const TXlsCellRange> ranges,
                                           bool oneBased);
  // 1-based ranges, conditional format settings.
  static TRangeValuesList FromCellRanges(std::span<const TXlsCellRange> ranges) {
    return CreateFromRanges(TRangeListSettings::ConditionalFormats(), ranges, true);
  }

  int32_t Count() const { return static_cast<int32_t>(ranges_.size()); }
  // "Index out of bounds" outside 0..Count-1.
  TExcelRange& Items(int32_t index) const;
  void Add(std::unique_ptr<TExcelRange> range);
  void Add(const TExcelRange& range) { Add(range.Clone()); }
  // Joins with a touching neighbour when the list joins on add, else appends.
  void AddJoined(std::unique_ptr<TExcelRange> range);
  virtual void Clear();
  void Delete(int32_t index);
  // Plain copies of the bounds, in list order.
  std::vector<TExcelRange> Ranges() const;
  std::vector<TXlsCellRange> ToCellRangeArray(bool oneBased) const;
  std::vector<TXlsCellRange> ToCellRanges(bool oneBased) const { return ToCellRangeArray(oneBased); }
  // Appends a clone of every range of source; the list itself raises
  // message 0; a null source adds nothing.
  void CopyFrom(const TRangeValuesList* source);
  void CopyFrom(const TRangeValuesList& source) { CopyFrom(&source); }
  // The base cell: the top-left cell of the first range, moved left or up by
  // a later range that starts further left or higher; null for no range.
  TXlsCellRange GetFirstCell() const;

  // Removes the parts of the ranges inside block; true when any was touched.
  bool ClearRange(const TXlsCellRange& block);
  // rowCount (colCount) copies of block's height (width) were inserted at
  // block; negative counts delete them. Only one count is non-zero.
  void ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const TSheetInfo& sheetInfo,
                          int32_t colCount);
  // Block source goes to (destRow, destCol) on the operation's own sheet;
  // what it lands on is cleared.
  void MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo, int32_t destCol);
  // The ranges inside the source (as it lies after the insert) copied into
  // each inserted block; copies beyond the sheet raise messages 49 and 50.
  void CopyRange(const TXlsCellRange& source, int32_t destRow, int32_t colCount, int32_t rowCount, int32_t destCol);
  // After rowCount blocks of the source's height (else colCount blocks of
  // its width) were inserted at destRow (destCol): a range right next to
  // the insertion that reaches over the source grows over the inserted
  // cells, any other range meeting the source is copied into the inserted
  // blocks, and a range the insertion widened stays. Copies widen bounds.
  // With shiftSource false the source is taken where it lies (nothing was
  // inserted, or the caller moved it already).
  void InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, TExcelRange& bounds, int32_t colCount,
                          int32_t rowCount, int32_t destCol, bool shiftSource = true);
  // A plain block copy: the parts of the ranges inside source are copied to
  // the block at (destRow, destCol), after the parts of the ranges in that
  // block were cleared. Copies past the sheet are cut off.
  void CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol);
  // The list becomes the copies alone of the ranges meeting the source, in
  // the order made, nothing grown or joined.
  void ReplaceByCopies(const TXlsCellRange& source, int32_t destRow, TExcelRange& bounds, int32_t colCount,
                       int32_t rowCount, int32_t destCol, bool shiftSource = true);

  // Reading: the 16-bit count and the Ref8s, following CONTINUE records;
  // newRange makes the items (plain ranges when null).
  void LoadFromStream(TxBaseRecord*& record, int32_t& pos, TCoreBaseRecordLoader* loader,
                      std::unique_ptr<TExcelRange> (*newRange)() = nullptr);
  // The count and Ref8s from pos of data (ERangeError past its end), read
  // with the BIFF8 limits.
  static TRangeValuesList ReadBiff8(std::span<const uint8_t> data, int32_t pos, int32_t& endPos);

  // Record arithmetic for n ranges; extra is what an owner writes before
  // the count.
  int32_t RecordCount(int32_t n) const;
  int32_t RangesInRecord(int32_t i, int32_t n) const;
  int32_t RecordDataSize(int32_t i, int32_t n, int32_t extra) const;
  int64_t TotalSize(int32_t n, int32_t extra) const;
  // The count and the ranges of record i (the owner wrote the header).
  void SaveRecord(IDataStream& writer, int32_t i) const;
  // Ranges entirely inside block, and the index of the next one after
  // `after`, or -1.
  int32_t CountInside(const TXlsCellRange& block) const;
  int32_t NextInside(const TXlsCellRange& block, int32_t after) const;
  // Record i of the n ranges inside block.
  void SaveRecordInside(IDataStream& writer, const TXlsCellRange& block, int32_t n, int32_t i) const;
  // The count (capped at 0xFFFF) and count ranges from first, as bytes.
  void WriteBiff8(plat::TBytes& out, int32_t first, int32_t count) const;

 private:
  bool DropIfSingle(int32_t index);
  void SplitAfterCol(int32_t index, int32_t col);
  void SplitBeforeCol(int32_t index, int32_t col);
  void SplitAfterRow(int32_t index, int32_t row);
  void SplitBeforeRow(int32_t index, int32_t row);
  void Clip(int32_t index, const TXlsCellRange& block);
  // Shifts and then removes the range when it vanished, else drops it when
  // single.
  void ShiftOrRemove(int32_t index, const TXlsCellRange& block, int32_t count, bool rows);
  void ArrangeRows(int32_t index, const TXlsCellRange& block, int32_t count);
  void ArrangeCols(int32_t index, const TXlsCellRange& block, int32_t count);
  // Copies of the ranges meeting the source, or nothing when no count is
  // positive; with grow, ranges next to the insertion grow instead. With
  // addAtOnce each copy is added (joined) as it is made, else returned.
  std::vector<std::unique_ptr<TExcelRange>> CopiesForInsert(const TXlsCellRange& source, int32_t destRow,
                                                            TExcelRange& bounds, int32_t colCount, int32_t rowCount,
                                                            int32_t destCol, bool shiftSource, bool grow,
                                                            bool addAtOnce);
  std::unique_ptr<TExcelRange> MovedCopy(const TExcelRange& range, int64_t rows, int64_t cols) const;

  TRangeListSettings settings_;
  std::vector<std::unique_ptr<TExcelRange>> ranges_;
};

}  // namespace dzv
