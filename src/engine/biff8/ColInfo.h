#pragma once
// What a sheet knows about its columns, kept as runs: widths, formats,
// hidden and outline state (COLINFO), autofit marks and columns to keep on
// one printed page, with the default width (DEFCOLWIDTH) and every column
// edit of the sheet.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/RleList.h"
#include "engine/core/CellRange.h"
#include "engine/core/ColumnWidthSums.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class IDataStream;
class TBiff8XFMap;
class TSaveData;

namespace ColOptions {
inline constexpr int32_t Hidden = 0x0001;
inline constexpr int32_t CustomWidth = 0x0002;
inline constexpr int32_t OutlineMask = 0x0700;
inline constexpr int32_t Collapsed = 0x1000;
}  // namespace ColOptions

// Column widths in 1/256 of a character of the default font, and back: 8
// characters are 2340, 10 are 2925, others (c + 0.43) x 256 x 1.09.
int32_t CharsToColWidth(int32_t chars);
int32_t ColWidthToChars(int32_t width);

class TColInfo final : public TRleItem {
 public:
  // Without notCustom the custom-width bit is added to options.
  TColInfo(int32_t first, int32_t last, int32_t width, int32_t xf, int32_t options, bool notCustom);
  int32_t Width;
  int32_t XF;
  int32_t Options;

  // No custom width and the width of 8 characters: shown with the sheet's
  // default width.
  bool IsDefault() const { return (Options & ColOptions::CustomWidth) == 0 && Width == 2340; }
  int32_t GetOutlineLevel() const { return (Options >> 8) & 7; }
  void SetOutlineLevel(int32_t level) { Options = (Options & ~ColOptions::OutlineMask) | ((level & 7) << 8); }
  bool SameValue(const TRleItem& other) const override;
  std::unique_ptr<TRleItem> Clone() const override { return std::make_unique<TColInfo>(*this); }
};

// A run of columns that takes part in column autofit; non-zero numbers
// replace those of the autofit call.
class TColAutofitInfo final : public TRleItem {
 public:
  TColAutofitInfo(int32_t first, int32_t last) : TRleItem(first, last) {}
  bool Autofit = false;
  bool AutofitMerged = false;
  double Multiplier = 0;
  int32_t FixedAdd = 0;
  int32_t MinWidth = 0;
  int32_t MaxWidth = 0;
  bool SameValue(const TRleItem& other) const override;
  std::unique_ptr<TRleItem> Clone() const override { return std::make_unique<TColAutofitInfo>(*this); }
};

// How strongly a run of columns stays on one printed page; 0 is not at all.
class TKeepTogetherInfo final : public TRleItem {
 public:
  TKeepTogetherInfo(int32_t first, int32_t last, int32_t level) : TRleItem(first, last), Level(level) {}
  int32_t Level;
  bool SameValue(const TRleItem& other) const override;
  std::unique_ptr<TRleItem> Clone() const override { return std::make_unique<TKeepTogetherInfo>(*this); }
};

// COLINFO (0x007D) as read, with the file's XF map when there is one.
class TColInfoRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x007D;
  TColInfoRecord(int32_t id, plat::TBytes data, const TBiff8XFMap* xfMap);
  const TBiff8XFMap* XFMap;

  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  int32_t FirstColumn() const { return GetUInt16(0); }
  int32_t LastColumn() const { return GetUInt16(2); }
  int32_t Width() const { return GetUInt16(4); }
  // The engine's XF: the file XF through the map.
  int32_t XF() const;
  int32_t Options() const { return GetUInt16(8); }
};

// Column formats as the workbook API hands them between workbooks; columns
// 1-based, inclusive.
struct TColumnBlock {
  int32_t FirstCol = 0;
  int32_t LastCol = 0;
  int32_t Width = 0;
  int32_t Options = 0;
  int32_t XF = 0;
};

class TColInfoList final : public TDudoZovObject {
 public:
  TColInfoList();

  TRleList<TColInfo> ColInfos;
  TRleList<TColAutofitInfo> AutofitInfos;
  TRleList<TKeepTogetherInfo> KeepTogether;
  // Characters as DEFCOLWIDTH holds them; -1 when never set.
  int32_t DefColWidthChars = 8;
  // STANDARDWIDTH as read; kept, never written.
  int32_t StandardWidth = -1;

  void Clear();
  // Message 0 when source is this list.
  void CopyFrom(const TColInfoList& source);

  void AddRecord(const TColInfoRecord& record);
  void SaveDefColWidthToStream(IDataStream& writer) const;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const;
  void SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) const;
  int32_t TotalSize() const;
  int32_t TotalRangeSize(const TXlsCellRange& range) const;

  int32_t Count() const { return ColInfos.Count(); }
  TColInfo& Items(int32_t index) const { return ColInfos.Items(index); }
  TColInfo* FindCol(int32_t col) const;
  bool HasColInfo(int32_t col) const { return FindCol(col) != nullptr; }
  int32_t GetColXF(int32_t col) const;
  int32_t GetColOptions(int32_t col) const;
  void SetColInfo(std::unique_ptr<TColInfo> info) { ColInfos.SetItem(std::move(info)); }

  void SetColWidth(int32_t first, int32_t last, int32_t width);
  void SetColHidden(int32_t first, int32_t last, bool hidden);
  void SetColOptions(int32_t col, int32_t options);
  void SetColFormat(int32_t first, int32_t last, int32_t xf);
  void SetColOutlineLevel(int32_t first, int32_t last, int32_t level);
  void KeepColsTogether(int32_t first, int32_t last, int32_t level, bool replace);

  // In 1/256 character.
  int32_t GetDefaultColWidth() const;
  void SetDefaultColWidth(int32_t width);

  void SetColAutofit(int32_t col, bool enabled, bool forMerged, int32_t maxWidth, int32_t minWidth, int32_t fixedAdd,
                     double multiplier);
  void GetColAutofitParams(int32_t col, double& multiplier, int32_t& maxWidth, int32_t& minWidth,
                           int32_t& fixedAdd) const;
  bool IsColMarkedForAutofit(int32_t col) const;
  bool GetColAutofit(int32_t col) const;
  bool GetColAutofitOnly(int32_t col) const;
  int32_t GetKeepColsTogether(int32_t col) const;
  bool HasKeepColsTogether() const;

  // count copies of the range's columns are inserted at its left column, or
  // removed for a negative count. Message 50 before anything changes when the
  // sheet would grow past its last column.
  void InsertCols(const TXlsCellRange& range, int32_t count);
  void MoveCols(const TXlsCellRange& range, int32_t destCol);
  void CopyCols(const TXlsCellRange& range, int32_t destCol, int32_t times);

  std::vector<TColumnBlock> GetColInfoRange(int32_t firstCol, int32_t lastCol) const;

  int32_t GetTrailingXF() const;
  int32_t GetFirstColOfOtherFormat() const;
  int32_t GetLastColOfOtherFormat() const;
  int32_t GetUsedColCount() const;
  int32_t GetLastCol() const;
  int32_t GetMaxOutlineLevel() const;

  // The widths of the columns added up as the sheet metrics read them, a
  // hidden column 0, up to the sheet's last column; made again when the runs
  // or the sheet's last column have changed since.
  const TColumnWidthSums& WidthSums() const;

 private:
  mutable TColumnWidthSums widthSums_;
  mutable uint64_t widthSumsVersion_ = ~uint64_t{0};
  mutable int32_t widthSumsMaxColumn_ = -1;
  template <typename Fn>
  void ForEachWritten(int32_t first, int32_t last, Fn fn) const;
  std::unique_ptr<TColInfo> NewRun(int32_t first, int32_t last, int32_t width, int32_t xf, int32_t options) const;
};

}  // namespace dzv
