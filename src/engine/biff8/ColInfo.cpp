/*
 * Keeps a sheet's column settings as three run lists over the columns: width/XF/options runs,
 * autofit marks and keep-together levels. COLINFO records are read into the first list, and that
 * list is written back as one default-width record followed by COLINFO records. The setters go
 * through ApplyToRange with two callbacks. One makes a run for columns no run covers, or returns
 * null to leave them uncovered; the other edits the runs already there. Insert, move and copy
 * apply the same column shift to all three lists, so they stay in step. The width sums are a cache
 * rebuilt when the runs' version or the sheet's maximum column changes.
 */
#include "engine/biff8/ColInfo.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Biff8XFMap.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

constexpr uint16_t kDefColWidthId = 0x0055;
// 4-byte header plus the 12 body bytes written per run.
constexpr int32_t kColInfoSize = 16;
// COLINFO never names a column past this one.
constexpr int32_t kLastWrittenCol = 256;

// One past the last column; used as the capacity of each list and as the last column of a run that
// reaches the end of the sheet.
int32_t ColumnMax() { return DzvConsts::MaxColumn() + 1; }

}  // namespace

// 8 and 10 characters map to fixed widths. Other values use the formula, e.g. 12 gives
// (12.43)*279.04 = 3468.47, which rounds to 3468.
int32_t CharsToColWidth(int32_t chars) {
  if (chars == 8) return 2340;
  if (chars == 10) return 2925;
  return static_cast<int32_t>(std::nearbyint((chars + 0.43) * 256 * 1.09));
}

// The inverse of CharsToColWidth: 3468/279.04 - 0.43 = 11.998, which rounds to 12.
int32_t ColWidthToChars(int32_t width) {
  if (width == 2340) return 8;
  if (width == 2925) return 10;
  return static_cast<int32_t>(std::nearbyint(width / 256.0 / 1.09 - 0.43));
}

// notCustom keeps options unchanged; otherwise CustomWidth is added to them.
TColInfo::TColInfo(int32_t first, int32_t last, int32_t width, int32_t xf, int32_t options, bool notCustom)
    : TRleItem(first, last), Width(width), XF(xf), Options(notCustom ? options : options | ColOptions::CustomWidth) {}

bool TColInfo::SameValue(const TRleItem& other) const {
  // Runs of another item type never compare equal.
  const auto* o = dynamic_cast<const TColInfo*>(&other);
  return o != nullptr && o->Width == Width && o->XF == XF && o->Options == Options;
}

bool TColAutofitInfo::SameValue(const TRleItem& other) const {
  const auto* o = dynamic_cast<const TColAutofitInfo*>(&other);
  return o != nullptr && o->Autofit == Autofit && o->AutofitMerged == AutofitMerged && o->Multiplier == Multiplier &&
         o->FixedAdd == FixedAdd && o->MinWidth == MinWidth && o->MaxWidth == MaxWidth;
}

bool TKeepTogetherInfo::SameValue(const TRleItem& other) const {
  const auto* o = dynamic_cast<const TKeepTogetherInfo*>(&other);
  return o != nullptr && o->Level == Level;
}

TColInfoRecord::TColInfoRecord(int32_t id, plat::TBytes data, const TBiff8XFMap* xfMap)
    : TxBaseRecord(id, std::move(data)), XFMap(xfMap) {}

// Keeps the id and XF map but none of the data bytes.
std::unique_ptr<TBaseRecord> TColInfoRecord::ShallowClone() const {
  return std::make_unique<TColInfoRecord>(Id, plat::TBytes(), XFMap);
}

// The XF word at data offset 6 is translated through the map when there is one.
int32_t TColInfoRecord::XF() const {
  const int32_t fileXF = GetUInt16(6);
  return XFMap != nullptr ? XFMap->CellXF(fileXF) : fileXF;
}

TColInfoList::TColInfoList() : ColInfos(ColumnMax()), AutofitInfos(ColumnMax()), KeepTogether(ColumnMax()) {}

void TColInfoList::Clear() {
  // -1 marks a value that is not set.
  DefColWidthChars = -1;
  StandardWidth = -1;
  ColInfos.Clear();
  AutofitInfos.Clear();
  KeepTogether.Clear();
}

void TColInfoList::CopyFrom(const TColInfoList& source) {
  // Copying a list onto itself raises an internal error.
  if (&source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  DefColWidthChars = source.DefColWidthChars;
  StandardWidth = source.StandardWidth;
  ColInfos.CopyFrom(source.ColInfos);
  AutofitInfos.CopyFrom(source.AutofitInfos);
  KeepTogether.CopyFrom(source.KeepTogether);
}

void TColInfoList::AddRecord(const TColInfoRecord& record) {
  // Records with fewer than 10 data bytes are ignored.
  if (record.DataSize() < 10) return;
  const int32_t first = record.FirstColumn();
  int32_t last = record.LastColumn();
  // A record reaching the last xls column runs to the end of the sheet.
  if (last > 254) last = ColumnMax();
  // Negative, reversed or too-large ranges are dropped without error.
  if (first < 0 || last > ColumnMax() || last < first) return;
  ColInfos.SetItem(std::make_unique<TColInfo>(first, last, record.Width(), record.XF(), record.Options(), true));
}

void TColInfoList::SaveDefColWidthToStream(IDataStream& writer) const {
  // A width never read is 8 characters, as the columns are sized.
  const int32_t chars = DefColWidthChars < 0 ? 8 : std::min(DefColWidthChars, 255);
  writer.WriteRecordHeader(kDefColWidthId, 2);
  writer.WriteUInt16(static_cast<uint16_t>(chars));
}

// Runs are visited in list order, and each is clipped to [first, last]; e.g. a run 5..300 over
// range 0..256 gives 5..256. The early return assumes runs ascend by First, and no run starting at
// kLastWrittenCol or later is written.
template <typename Fn>
void TColInfoList::ForEachWritten(int32_t first, int32_t last, Fn fn) const {
  for (int32_t i = 0; i < ColInfos.Count(); ++i) {
    const TColInfo& c = ColInfos.Items(i);
    if (c.First > last || c.First >= kLastWrittenCol) return;
    if (c.Last < first) continue;
    fn(c, std::max(c.First, first), std::min(c.Last, last));
  }
}

void TColInfoList::SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) const {
  SaveDefColWidthToStream(writer);
  ForEachWritten(range.Left, range.Right, [&](const TColInfo& c, int32_t first, int32_t last) {
    // Body: first column, last column, width, mapped XF, options and a zero word.
    writer.WriteRecordHeader(TColInfoRecord::kId, 12);
    writer.WriteUInt16(static_cast<uint16_t>(first));
    writer.WriteUInt16(static_cast<uint16_t>(last));
    writer.WriteUInt16(static_cast<uint16_t>(c.Width));
    writer.WriteUInt16(static_cast<uint16_t>(saveData != nullptr ? saveData->MapXFForSave(c.XF) : c.XF));
    writer.WriteUInt16(static_cast<uint16_t>(c.Options));
    writer.WriteUInt16(0);
  });
}

void TColInfoList::SaveToStream(IDataStream& writer, TSaveData* saveData) const {
  SaveRangeToStream(writer, saveData, TXlsCellRange::Create(0, 0, 0, kLastWrittenCol));
}

int32_t TColInfoList::TotalRangeSize(const TXlsCellRange& range) const {
  // 6 bytes for the default-width record (4-byte header plus 2-byte value), then 16 per written
  // run; three runs give 54.
  int32_t size = 6;
  ForEachWritten(range.Left, range.Right, [&](const TColInfo&, int32_t, int32_t) { size += kColInfoSize; });
  return size;
}

int32_t TColInfoList::TotalSize() const { return TotalRangeSize(TXlsCellRange::Create(0, 0, 0, kLastWrittenCol)); }

TColInfo* TColInfoList::FindCol(int32_t col) const {
  int32_t index;
  return ColInfos.Find(col, index);
}

int32_t TColInfoList::GetColXF(int32_t col) const {
  const TColInfo* c = FindCol(col);
  // Columns without a run read as XF 0, and GetColOptions likewise gives options 0.
  return c != nullptr ? c->XF : 0;
}

int32_t TColInfoList::GetColOptions(int32_t col) const {
  const TColInfo* c = FindCol(col);
  return c != nullptr ? c->Options : 0;
}

std::unique_ptr<TColInfo> TColInfoList::NewRun(int32_t first, int32_t last, int32_t width, int32_t xf,
                                               int32_t options) const {
  return std::make_unique<TColInfo>(first, last, width, xf, options, true);
}

void TColInfoList::SetColWidth(int32_t first, int32_t last, int32_t width) {
  const int32_t def = GetDefaultColWidth();
  ColInfos.ApplyToRange(
      first, last,
      [&](int32_t f, int32_t l) {
        // Setting the default width on uncovered columns creates no run; runs already there always
        // take the width and CustomWidth.
        return width == def ? nullptr : NewRun(f, l, width, 0, ColOptions::CustomWidth);
      },
      [&](TColInfo& c) {
        c.Width = width;
        c.Options |= ColOptions::CustomWidth;
      });
}

void TColInfoList::SetColHidden(int32_t first, int32_t last, bool hidden) {
  const int32_t def = GetDefaultColWidth();
  ColInfos.ApplyToRange(
      first, last,
      [&](int32_t f, int32_t l) {
        // Hiding uncovered columns creates runs at the default width marked hidden and custom;
        // unhiding leaves uncovered columns alone.
        return hidden ? NewRun(f, l, def, 0, ColOptions::Hidden | ColOptions::CustomWidth) : nullptr;
      },
      [&](TColInfo& c) {
        if (hidden) {
          c.Options |= ColOptions::Hidden;
          if (c.Width == def) c.Options |= ColOptions::CustomWidth;
        } else {
          c.Options &= ~ColOptions::Hidden;
          // Unhiding a run of width 0 restores the default width and drops CustomWidth.
          if (c.Width == 0) {
            c.Width = def;
            c.Options &= ~ColOptions::CustomWidth;
          }
        }
      });
}

void TColInfoList::SetColOptions(int32_t col, int32_t options) {
  ColInfos.ApplyToRange(
      col, col,
      [&](int32_t f, int32_t l) { return options == 0 ? nullptr : NewRun(f, l, GetDefaultColWidth(), 0, options); },
      [&](TColInfo& c) { c.Options = options; });
}

void TColInfoList::SetColFormat(int32_t first, int32_t last, int32_t xf) {
  ColInfos.ApplyToRange(
      first, last,
      [&](int32_t f, int32_t l) { return xf < 0 ? nullptr : NewRun(f, l, GetDefaultColWidth(), xf, 0); },
      [&](TColInfo& c) { c.XF = xf < 0 ? 0 : xf; });
}

void TColInfoList::SetColOutlineLevel(int32_t first, int32_t last, int32_t level) {
  ColInfos.ApplyToRange(
      first, last,
      [&](int32_t f, int32_t l) {
        if (level <= 0) return std::unique_ptr<TColInfo>();
        auto c = NewRun(f, l, GetDefaultColWidth(), 0, 0);
        c->SetOutlineLevel(level);
        return c;
      },
      [&](TColInfo& c) { c.SetOutlineLevel(level); });
}

// With replace, the range becomes one run of the given level. Otherwise existing runs keep the
// larger level, and uncovered columns get a run only for a positive level.
void TColInfoList::KeepColsTogether(int32_t first, int32_t last, int32_t level, bool replace) {
  if (replace) {
    KeepTogether.SetItem(std::make_unique<TKeepTogetherInfo>(first, last, level));
    return;
  }
  KeepTogether.ApplyToRange(
      first, last,
      [&](int32_t f, int32_t l) {
        return level > 0 ? std::make_unique<TKeepTogetherInfo>(f, l, level) : nullptr;
      },
      [&](TKeepTogetherInfo& k) { k.Level = std::max(k.Level, level); });
}

// An unset default reads as 8 characters, which is 2340.
int32_t TColInfoList::GetDefaultColWidth() const { return CharsToColWidth(DefColWidthChars < 0 ? 8 : DefColWidthChars); }

void TColInfoList::SetDefaultColWidth(int32_t width) {
  // The width is stored rounded to whole characters, e.g. 3468 becomes 12.
  DefColWidthChars = ColWidthToChars(width);
  StandardWidth = -1;
}

void TColInfoList::SetColAutofit(int32_t col, bool enabled, bool forMerged, int32_t maxWidth, int32_t minWidth,
                                 int32_t fixedAdd, double multiplier) {
  auto mark = std::make_unique<TColAutofitInfo>(col, col);
  // forMerged decides which flag receives enabled; the other flag is false.
  mark->Autofit = forMerged ? false : enabled;
  mark->AutofitMerged = forMerged ? enabled : false;
  mark->MaxWidth = maxWidth;
  mark->MinWidth = minWidth;
  mark->FixedAdd = fixedAdd;
  mark->Multiplier = multiplier;
  AutofitInfos.SetItem(std::move(mark));
}

void TColInfoList::GetColAutofitParams(int32_t col, double& multiplier, int32_t& maxWidth, int32_t& minWidth,
                                       int32_t& fixedAdd) const {
  int32_t index;
  const TColAutofitInfo* a = AutofitInfos.Find(col, index);
  // A column without a mark gives zero for every parameter.
  multiplier = a != nullptr ? a->Multiplier : 0;
  maxWidth = a != nullptr ? a->MaxWidth : 0;
  minWidth = a != nullptr ? a->MinWidth : 0;
  fixedAdd = a != nullptr ? a->FixedAdd : 0;
}

bool TColInfoList::IsColMarkedForAutofit(int32_t col) const {
  int32_t index;
  const TColAutofitInfo* a = AutofitInfos.Find(col, index);
  return a != nullptr && (a->Autofit || a->AutofitMerged);
}

bool TColInfoList::GetColAutofit(int32_t col) const {
  int32_t index;
  const TColAutofitInfo* a = AutofitInfos.Find(col, index);
  // Unmarked columns answer true here, while GetColAutofitOnly needs a mark with Autofit set.
  return a == nullptr || a->Autofit;
}

bool TColInfoList::GetColAutofitOnly(int32_t col) const {
  int32_t index;
  const TColAutofitInfo* a = AutofitInfos.Find(col, index);
  return a != nullptr && a->Autofit;
}

int32_t TColInfoList::GetKeepColsTogether(int32_t col) const {
  int32_t index;
  const TKeepTogetherInfo* k = KeepTogether.Find(col, index);
  return k != nullptr ? k->Level : 0;
}

bool TColInfoList::HasKeepColsTogether() const {
  for (int32_t i = 0; i < KeepTogether.Count(); ++i)
    if (KeepTogether.Items(i).Level != 0) return true;
  return false;
}

void TColInfoList::InsertCols(const TXlsCellRange& range, int32_t count) {
  // The shift is count times the range width. For range 2..4, count 2 inserts 6 columns at 2, and
  // count -1 deletes 3.
  const int32_t n = count * (range.Right - range.Left + 1);
  if (count >= 0) {
    if (range.Left + n > DzvConsts::MaxColumn())
      DzvRaiseXlsError(XlsMsg::ErrTooManyColumns, {range.Left + n + 1, DzvConsts::MaxColumn() + 1});
    ColInfos.InsertRange(range.Left, n);
    AutofitInfos.InsertRange(range.Left, n);
    KeepTogether.InsertRange(range.Left, n);
  } else {
    ColInfos.DeleteRange(range.Left, -n);
    AutofitInfos.DeleteRange(range.Left, -n);
    KeepTogether.DeleteRange(range.Left, -n);
  }
}

void TColInfoList::MoveCols(const TXlsCellRange& range, int32_t destCol) {
  if (destCol == range.Left) return;
  auto move = [&](int32_t c) {
    const int32_t to = c - range.Left + destCol;
    ColInfos.MoveItem(c, to);
    AutofitInfos.MoveItem(c, to);
    KeepTogether.MoveItem(c, to);
  };
  // Moving right walks from the right end so no column is overwritten before it moves. For range
  // 2..4 to 3, the order is 4→5, 3→4, 2→3.
  if (destCol >= range.Left) {
    for (int32_t c = range.Right; c >= range.Left; --c) move(c);
  } else {
    for (int32_t c = range.Left; c <= range.Right; ++c) move(c);
  }
}

void TColInfoList::CopyCols(const TXlsCellRange& range, int32_t destCol, int32_t times) {
  const int32_t colCount = range.Right - range.Left + 1;
  for (int32_t k = 0; k < times; ++k) {
    for (int32_t c = range.Left; c <= range.Right; ++c) {
      // Copy k starts k range widths after destCol. For range 2..3, destCol 10 and times 2, the
      // copies are 2→10, 3→11, 2→12, 3→13.
      const int32_t to = k * colCount + destCol + c - range.Left;
      ColInfos.CopyItem(c, to);
      AutofitInfos.CopyItem(c, to);
      KeepTogether.CopyItem(c, to);
    }
  }
}

std::vector<TColumnBlock> TColInfoList::GetColInfoRange(int32_t firstCol, int32_t lastCol) const {
  std::vector<TColumnBlock> blocks;
  lastCol = std::min(lastCol, DzvConsts::MaxColumn());
  int32_t index;
  // When no run holds firstCol, the scan starts one past the index Find reports, and never below
  // 0.
  if (ColInfos.Find(firstCol, index) == nullptr) ++index;
  for (int32_t i = std::max(index, 0); i < ColInfos.Count(); ++i) {
    const TColInfo& c = ColInfos.Items(i);
    if (c.First > lastCol) break;
    // Blocks use 1-based columns, and the end is capped at MaxColumn+1.
    blocks.push_back({c.First + 1, std::min(c.Last + 1, DzvConsts::MaxColumn() + 1), c.Width, c.Options, c.XF});
  }
  return blocks;
}

int32_t TColInfoList::GetTrailingXF() const {
  if (ColInfos.Count() == 0) return 0;
  const TColInfo& last = ColInfos.Items(ColInfos.Count() - 1);
  // A trailing XF exists only when the last run reaches MaxColumn.
  return last.Last >= DzvConsts::MaxColumn() ? last.XF : 0;
}

int32_t TColInfoList::GetFirstColOfOtherFormat() const {
  const int32_t t = GetTrailingXF();
  const int32_t n = ColInfos.Count();
  for (int32_t i = 0; i < n; ++i)
    if (ColInfos.Items(i).XF != t) return ColInfos.Items(i).First;
  // When the trailing XF is 0, uncovered columns already match it.
  if (t == 0) return -1;
  // A column without a run counts as XF 0.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t after = ColInfos.Items(i).Last + 1;
    // Otherwise the first gap differs. For runs 0..4 and 8..MaxColumn, both with XF 7, the result
    // is 5.
    if (i + 1 < n ? ColInfos.Items(i + 1).First != after : after <= DzvConsts::MaxColumn()) return after;
  }
  return -1;
}

int32_t TColInfoList::GetLastColOfOtherFormat() const {
  const int32_t t = GetTrailingXF();
  const int32_t n = ColInfos.Count();
  for (int32_t i = n - 1; i >= 0; --i)
    if (ColInfos.Items(i).XF != t) return ColInfos.Items(i).Last;
  if (t == 0) return -1;
  for (int32_t i = n - 1; i >= 0; --i) {
    const int32_t before = ColInfos.Items(i).First - 1;
    // For the same runs the result is 7, the column before the run at 8, because run 0..4 does not
    // end at 7.
    if (i == 0 || ColInfos.Items(i - 1).Last != before) return before >= 0 ? before : -1;
  }
  return -1;
}

int32_t TColInfoList::GetUsedColCount() const {
  const int32_t n = ColInfos.Count();
  if (n == 0) return 0;
  const int32_t last = ColInfos.Items(n - 1).Last;
  if (last <= DzvConsts::MaxColumn()) return last + 1;
  // A last run past MaxColumn is not counted. For runs 0..3 and 10..ColumnMax, the count is 4.
  return n > 1 ? ColInfos.Items(n - 2).Last + 1 : 0;
}

int32_t TColInfoList::GetLastCol() const {
  return ColInfos.Count() == 0 ? 0 : ColInfos.Items(ColInfos.Count() - 1).Last;
}

int32_t TColInfoList::GetMaxOutlineLevel() const {
  int32_t level = 0;
  for (int32_t i = 0; i < ColInfos.Count(); ++i) level = std::max(level, ColInfos.Items(i).GetOutlineLevel());
  return level;
}

const TColumnWidthSums& TColInfoList::WidthSums() const {
  const int32_t maxColumn = DzvConsts::MaxColumn();
  // The cache is reused while neither the runs nor the maximum column has changed.
  if (widthSumsVersion_ == ColInfos.Version() && widthSumsMaxColumn_ == maxColumn) return widthSums_;
  widthSums_ = TColumnWidthSums();
  for (int32_t i = 0; i < ColInfos.Count(); ++i) {
    const TColInfo& c = ColInfos.Items(i);
    // As the sheet sizes answer a column's width with hidden columns 0.
    const int32_t width = (c.Options & ColOptions::Hidden) != 0 ? 0
                          : c.IsDefault()                      ? TColumnWidthSums::kDefault
                                                               : c.Width;
    // Runs are added with 1-based columns, clipped to maxColumn.
    widthSums_.AddRun(c.First + 1, std::min(c.Last, maxColumn) + 1, width);
  }
  widthSumsVersion_ = ColInfos.Version();
  widthSumsMaxColumn_ = maxColumn;
  return widthSums_;
}

}  // namespace dzv
