#pragma once
// Writes a sheet's conditional formats as BIFF8 records: CONDFMT with up to
// three CF records per block, or CONDFMT12 with a CF12 per rule when no rule
// fits a CF; then, after every block, a CFEX per rule of each CONDFMT that
// received CF records, and a CF12 behind the CFEX of every rule that did not
// go to a CF.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/biff8/CondFmtRecords.h"

namespace dzv {

class IDataStream;
class TMiscRecordList;
class TWorkbookGlobals;
struct TXlsCellRange;

// Which rules of one CONDFMT went to its first, second and third CF record.
class TPendingCFEx {
 public:
  // Core error 0 for a slot other than 0, 1 or 2.
  void SetSlot(int32_t slot, const TConditionalFormatRuleDXF* rule);
  // The slot of the rule, -1 when it is in none.
  int32_t IndexOf(const TConditionalFormatRuleDXF* rule) const;
  std::unique_ptr<TPendingCFEx> Clone() const { return std::make_unique<TPendingCFEx>(*this); }

  int32_t CondFmtId = 0;
  const TConditionalFormatDXF* Definition = nullptr;

 private:
  std::array<const TConditionalFormatRuleDXF*, 3> slots_{};
};

// The most ranges one CONDFMT or CONDFMT12 record carries.
inline constexpr int32_t kCondFmtRangesPerRecord = 513;

// Which rules go to the records; all of them when empty.
using TCondFmtRuleFilter = std::function<bool(const TConditionalFormatRuleDXF&)>;

// Writes the records of the blocks that have a range in saveRange (all of
// them when saveRange is null, cells 0-based) and returns their size in
// bytes, headers included. With no writer only the size is worked out.
// Rules that keep refuses are left out, and blocks left without rules.
int64_t SaveCondFmts(const TConditionalFormatDXFList& list, const TDXFRecordList& dxfs, IDataStream* writer,
                     const TCondFmtRecordContext& context, const TXlsCellRange& saveRange,
                     const TCondFmtRuleFilter& keep = {});
int64_t CondFmtsSize(const TConditionalFormatDXFList& list, const TDXFRecordList& dxfs,
                     const TCondFmtRecordContext& context, const TXlsCellRange& saveRange);

// What the records of a sheet of this workbook need.
TCondFmtRecordContext SheetCondFmtRecordContext(TWorkbookGlobals& globals);
// The blocks of a sheet's records (SheetCondFmtOps.cpp), their formats
// moved to dxfs. False, with nothing read, when there is no CONDFMT or a
// record is not a plain conditional-format record.
bool LoadSheetCondFmts(const TMiscRecordList& records, const TCondFmtRecordContext& context,
                       TConditionalFormatDXFList& list, TDXFRecordList& dxfs);

}  // namespace dzv
