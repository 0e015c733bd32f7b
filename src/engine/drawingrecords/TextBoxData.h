#pragma once
// The data of a text box (the TXO record): flags with the alignments, the
// rotation, the text and its font runs (kept in CONTINUE records after the
// TXO record), the font of an empty box and a formula linking the box to a
// cell, whose value the box then shows.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/DzvFont.h"
#include "engine/core/RichString.h"
#include "engine/drawingrecords/ClientData.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaNameList;
class IWorkbookApi;
class TFunctionCache;
class TObjFormula;

inline constexpr int32_t kTxoRecordId = 0x01B6;
// Character bytes of one text CONTINUE record (after its width byte).
inline constexpr int32_t kTxoTextChunk = 8222;
// Run entries of one runs CONTINUE record (8 bytes each, at most 8,224).
inline constexpr int32_t kTxoMaxRunEntries = 1028;

class TCellValue;
struct TDzvFormat;

// The value of a cell (1-based row and column) of a sheet (1-based), and
// with format, the format the cell shows; the active sheet stays.
void ReadCellOnSheet(IWorkbookApi& workbook, int32_t sheet, int32_t row, int32_t col, TCellValue& value,
                     TDzvFormat* format);

class TTXO final : public TBaseClientData {
 public:
  TTXO();
  ~TTXO() override;

  // Bits 1-3 horizontal alignment, 4-6 vertical alignment, 9 lock text.
  int32_t Options = 0x0212;
  // 0 none, 1 stacked, 2 turned counter-clockwise, 3 turned clockwise.
  int32_t Rotation = 0;
  plat::TBytes Reserved;
  TRichString Text;
  bool HasEmptyFont = false;
  TDzvFont EmptyFont;
  std::unique_ptr<TObjFormula> LinkFormula;

  using TFontOf = std::function<TDzvFont(int32_t index)>;
  // Reads the TXO record with its CONTINUE records; fonts by file index.
  // CONTINUE records after the runs become TrailingRecords.
  void Load(std::unique_ptr<TxBaseRecord> record, const TFontOf& fontOf, TFunctionCache* cache,
            IFormulaNameList* names);

  std::unique_ptr<TBaseClientData> Clone(const TSheetInfo* sheetInfo) const override;
  // Clone; the runs' fonts join the destination's font list.
  std::unique_ptr<TTXO> CopyTo(const TSheetInfo* sheetInfo, IWorkbookApi* destination) const;
  void Clear() override;
  void LoadFromStream(TBaseRecordLoader& loader, TWorkbookGlobals* globals,
                      std::unique_ptr<TxBaseRecord> record) override;
  // The save data's workbook gives the font indexes and linked cell text.
  void SaveToStream(IDataStream& writer, TSaveData* saveData) override;
  void SaveWith(IDataStream& writer, IWorkbookApi* workbook, TSaveData* saveData);
  int64_t TotalSize() const override;
  int64_t TotalSizeWith(IWorkbookApi* workbook);
  void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) override;
  void ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                                int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info, int32_t newCol) override;
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) override;
  void ArrangeCopySheet(const TSheetInfo& info) override;
  void UpdateChart() override {}
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted) override;
  int32_t GetClientDataKind() const override { return 1; }

  // The text; a box linked to one cell shows that cell's value as its
  // number format displays it, with the box's own runs.
  const TRichString& GetRichText(IWorkbookApi* workbook);
  plat::UString GetFormulaText() const;

  // Workbook API values of the alignments and the rotation.
  bool GetLockText() const { return (Options & 0x0200) != 0; }
  void SetLockText(bool value) { Options = value ? (Options | 0x0200) : (Options & ~0x0200); }
  int32_t GetHAlignment() const;
  void SetHAlignment(int32_t value);
  int32_t GetVAlignment() const;
  void SetVAlignment(int32_t value);
  int32_t GetTextRotation() const;
  void SetTextRotation(int32_t value);

 private:
  int32_t FormulaSize() const;
};

}  // namespace dzv
