#pragma once
// The settings block of a sheet that follows its calculation options:
// PRINTHEADERS, PRINTGRIDLINES, GRIDSET, GUTS, DEFAULTROWHEIGHT, WSBOOL,
// SYNC, LPR and the manual page breaks.

#include <cstdint>
#include <memory>

#include "engine/biff8/OptionRecords.h"
#include "engine/biff8/PageBreaks.h"

namespace dzv {

class IDataStream;
class TCellList;
class TColInfoList;
class TSaveData;
struct TSheetInfo;
class TWorkbookGlobals;
struct TXlsCellRange;

class TSheetGlobals {
 public:
  TSheetGlobals();
  ~TSheetGlobals();
  TSheetGlobals(const TSheetGlobals&) = delete;
  TSheetGlobals& operator=(const TSheetGlobals&) = delete;

  bool PrintHeaders = false;
  bool PrintGridLines = false;
  bool GridSet = true;
  std::unique_ptr<TGutsRecord> Guts;
  std::unique_ptr<TDefaultRowHeightRecord> DefaultRowHeight;
  TSheetOptions Options;
  std::unique_ptr<TSyncRecord> Sync;
  std::unique_ptr<TLprRecord> Lpr;
  THPageBreakList HPageBreaks;
  TVPageBreakList VPageBreaks;

  // A deep copy for the copy context: the records cloned, the page breaks
  // copied into new lists.
  std::unique_ptr<TSheetGlobals> CloneFor(TSheetInfo* sheetInfo) const;
  // The same into an existing block, replacing everything it held.
  void CopyFrom(const TSheetGlobals& source, TSheetInfo* sheetInfo);

  // GUTS and DEFAULTROWHEIGHT (255 twips) when they are missing.
  void CompleteDefaults();
  // When GUTS asks for it, the outline gutters are worked out again from the
  // rows and columns.
  void FixGuts(const TCellList* cells, const TColInfoList* colInfo);
  // Row height in twips when no row says otherwise: 255 without the record,
  // 0 when rows are hidden by default.
  int32_t GetDefaultRowHeight() const;
  // The same, but when fontAdjust is asked and the height is not a custom
  // one, the row height of the workbook's default font.
  int32_t GetDefaultRowHeight(const TWorkbookGlobals& globals, bool fontAdjust) const;
  void ExchangeDefaultRowHeight(TSheetGlobals& other) { std::swap(DefaultRowHeight, other.DefaultRowHeight); }

  // The records in their order; page breaks of the range only (all of them
  // for a null range). Completes the defaults first.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, const TCellList* cells, const TColInfoList* colInfo,
                    const TXlsCellRange* range);
  int32_t TotalSize(const TXlsCellRange* range);
};

}  // namespace dzv
