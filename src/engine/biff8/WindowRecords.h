#pragma once
// How a sheet is shown: WINDOW2, PLV, SCL, PANE and the selected cells of each
// pane (SELECTION), gathered in the sheet's TWindow; the workbook window
// (WINDOW1); and the records that only mark a place while a file is read.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

namespace Window2Options {
inline constexpr int32_t ShowFormulas = 0x0001;
inline constexpr int32_t ShowGridLines = 0x0002;
inline constexpr int32_t ShowHeadings = 0x0004;
inline constexpr int32_t Frozen = 0x0008;
inline constexpr int32_t ShowZeros = 0x0010;
inline constexpr int32_t AutomaticGridColor = 0x0020;
inline constexpr int32_t RightToLeft = 0x0040;
inline constexpr int32_t ShowOutline = 0x0080;
inline constexpr int32_t FrozenNoSplit = 0x0100;
inline constexpr int32_t Selected = 0x0200;
inline constexpr int32_t Shown = 0x0400;
inline constexpr int32_t PageBreakPreview = 0x0800;
inline constexpr int32_t SheetOptionsMask = 0x08F7;
}  // namespace Window2Options

// A zoom in percent as WINDOW2 and PLV keep it: 0 (none) stays, others are
// kept within 10..400.
int32_t LimitStoredZoom(int32_t zoom);

class TWindow2Record final : public TBaseRecord {
 public:
  static constexpr int32_t kId = 0x023E;
  explicit TWindow2Record(bool isChart);
  // Message 4 for a body of other than 10 or 18 bytes.
  static std::unique_ptr<TWindow2Record> CreateFromBody(int32_t id, const plat::TBytes& body);

  int32_t Id = kId;
  int32_t Options = 0x00B6;
  int32_t TopRow = 0;
  int32_t LeftCol = 0;
  TExcelColor GridColor = TExcelColor::Automatic();
  int32_t PageBreakZoom = 0;
  int32_t NormalZoom = 0;
  int32_t Reserved = 0;
  int32_t Length = 18;

  // Never selected or shown.
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return static_cast<uint16_t>(Id); }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override { return Length + 4; }
  int32_t TotalSizeNoHeaders() const override { return Length; }

  int32_t GetSheetOptions() const { return Options & Window2Options::SheetOptionsMask; }
  void SetSheetOptions(int32_t value);
  bool GetOption(int32_t bit) const { return (Options & bit) != 0; }
  void SetOption(int32_t bit, bool value) { Options = value ? Options | bit : Options & ~bit; }
  bool GetShowFormulas() const { return GetOption(Window2Options::ShowFormulas); }
  void SetShowFormulas(bool v) { SetOption(Window2Options::ShowFormulas, v); }
  bool GetShowGridLines() const { return GetOption(Window2Options::ShowGridLines); }
  void SetShowGridLines(bool v) { SetOption(Window2Options::ShowGridLines, v); }
  bool GetShowHeadings() const { return GetOption(Window2Options::ShowHeadings); }
  void SetShowHeadings(bool v) { SetOption(Window2Options::ShowHeadings, v); }
  bool GetIsFrozen() const { return GetOption(Window2Options::Frozen); }
  void SetIsFrozen(bool v) { SetOption(Window2Options::Frozen, v); }
  bool GetIsFrozenButNoSplit() const { return GetOption(Window2Options::FrozenNoSplit); }
  void SetIsFrozenButNoSplit(bool v) { SetOption(Window2Options::FrozenNoSplit, v); }
  bool GetSelected() const { return GetOption(Window2Options::Selected); }
  // Selected and shown go together.
  void SetSelected(bool v) { SetOption(Window2Options::Selected | Window2Options::Shown, v); }
  bool GetHideZeroValues() const { return !GetOption(Window2Options::ShowZeros); }
  void SetHideZeroValues(bool v) { SetOption(Window2Options::ShowZeros, !v); }
  TExcelColor GetGridColor() const;
  void SetGridColor(const TExcelColor& color);
  void SetNormalZoom(int32_t zoom) { NormalZoom = LimitStoredZoom(zoom); }
  void SetPageBreakZoom(int32_t zoom) { PageBreakZoom = LimitStoredZoom(zoom); }
};

// PLV (0x088B): page layout view, 16 bytes.
class TPlvRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x088B;
  TPlvRecord(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) {}
  static std::unique_ptr<TPlvRecord> Create(int32_t zoom, bool pageLayoutView, bool rulerVisible,
                                            bool whitespaceHidden);
  std::unique_ptr<TBaseRecord> ShallowClone() const override;

  int32_t GetZoom() const { return DataSize() >= 14 ? GetUInt16(12) : 0; }
  void SetZoom(int32_t zoom) { SetUInt16(12, static_cast<uint16_t>(LimitStoredZoom(zoom))); }
  bool GetPageLayoutView() const { return (Flags() & 1) != 0; }
  void SetPageLayoutView(bool v) { SetFlag(1, v); }
  bool GetRulerVisible() const { return (Flags() & 2) != 0; }
  void SetRulerVisible(bool v) { SetFlag(2, v); }
  bool GetWhitespaceShown() const { return (Flags() & 4) == 0; }
  void SetWhitespaceShown(bool v) { SetFlag(4, !v); }

 private:
  int32_t Flags() const { return DataSize() > 14 ? Data[14] : 0; }
  void SetFlag(int32_t bit, bool v);
};

// SCL (0x00A0): the zoom as a fraction.
class TSCLRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x00A0;
  TSCLRecord(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) {}
  explicit TSCLRecord(int32_t zoom);
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // Percent; 100 for a zero denominator or a short body.
  int32_t GetZoom() const;
  // Kept within 10..400, over 100.
  void SetZoom(int32_t zoom);
};

// PANE (0x0041): split or frozen panes.
class TPaneRecord final : public TBaseRecord {
 public:
  static constexpr int32_t kId = 0x0041;
  TPaneRecord() = default;
  // Short bodies read missing fields as 0.
  static std::unique_ptr<TPaneRecord> CreateFromBody(int32_t id, const plat::TBytes& body);

  int32_t SplitCol = 0;
  int32_t SplitRow = 0;
  int32_t TopRow = 0;
  int32_t LeftCol = 0;
  int32_t ActivePane = 0;  // 0 bottom right, 1 top right, 2 bottom left, 3 top left

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return kId; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override { return 14; }
  int32_t TotalSizeNoHeaders() const override { return 10; }

  void NormalizeActivePane();
  int32_t GetExpectedPane() const;
  bool IsValidPane(int32_t index) const;
  // Keeps frozen panes in place over inserted or deleted whole rows or columns.
  void ArrangeInsert(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, bool frozen);
};

// SELECTION (0x001D) as read.
class TBiff8SelectionRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x001D;
  static constexpr int32_t kMaxRanges = 1367;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
};

class TPaneSelection final : public TDudoZovObject {
 public:
  int32_t ActiveRow = 0;
  int32_t ActiveCol = 0;
  int32_t ActiveRef = 0;
  std::vector<TXlsCellRange> Ranges;
};

class TWindow2Record;

class TSheetSelection final : public TDudoZovObject {
 public:
  std::array<std::unique_ptr<TPaneSelection>, 4> Panes;

  std::unique_ptr<TSheetSelection> Clone() const;
  // Ranges of several records of one pane add up; a body too short for what
  // it announces is message 4.
  void LoadRecord(const TBiff8SelectionRecord& record);
  void SetPaneSelection(int32_t pane, const std::vector<TXlsCellRange>& ranges, int32_t activeRef,
                        int32_t activeCol, int32_t activeRow);
  std::vector<TXlsCellRange> GetPaneSelection(int32_t pane) const;
  // 1-based; an empty address when the pane has no selection.
  TCellAddress GetActiveCell(int32_t pane) const;
  int32_t GetActiveRef(int32_t pane) const;
  void MoveForFreeze(bool freezing);
  void SaveToStream(IDataStream& writer, TSaveData* saveData, const TWindow2Record* window2,
                    const TPaneRecord* pane) const;
  int32_t TotalSize(const TSaveData* saveData, const TWindow2Record* window2, const TPaneRecord* pane) const;

 private:
  bool PaneWritten(int32_t index, const TSaveData* saveData, const TWindow2Record* window2,
                   const TPaneRecord* pane) const;
};

class TFutureStorage;

// A sheet's window: the records above. The xlsx elements that have no place
// here come with the xlsx sheet reader.
class TWindow final : public TDudoZovObject {
 public:
  TWindow() : Selection(std::make_unique<TSheetSelection>()) {}
  std::unique_ptr<TWindow2Record> Window2;
  std::unique_ptr<TPlvRecord> Plv;
  std::unique_ptr<TSCLRecord> Scl;
  std::unique_ptr<TPaneRecord> Pane;
  std::unique_ptr<TSheetSelection> Selection;
  // xlsx only: a chart sheet's zoom to the window, and the children of the
  // view (and of the view list) this model does not read, kept as read and
  // shared by copies.
  bool ZoomToFit = false;
  std::shared_ptr<const TFutureStorage> KeptViewChildren;
  std::shared_ptr<const TFutureStorage> KeptViewListChildren;

  void CopyFrom(const TWindow& source, TSheetInfo* sheetInfo);
  // A default WINDOW2 when there is none; sheet kind 1 (chart) gets the
  // 10-byte form.
  void EnsureWindow2(int32_t sheetKind);
  void SaveToStream(IDataStream& writer, TSaveData* saveData, bool isDialogSheet) const;
  int32_t TotalSize(const TSaveData* saveData, bool isDialogSheet) const;
  // Takes other's WINDOW2 and PANE.
  void TakeOver(TWindow& other);
};

// WINDOW1 (0x003D): the workbook window, 18 bytes.
class TWindow1Record final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x003D;
  TWindow1Record();
  TWindow1Record(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // Unless bit 2 of the save options is set, width and height become at least
  // 1 and the options' high byte is cleared. Short bodies are padded.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override { return 22; }
  int32_t TotalSizeNoHeaders() const override { return 18; }

  int32_t GetWindowLeft() const { return Field(0, true); }
  void SetWindowLeft(int32_t v) { SetField(0, v); }
  int32_t GetWindowTop() const { return Field(2, true); }
  void SetWindowTop(int32_t v) { SetField(2, v); }
  // 1 when stored as 0.
  int32_t GetWindowWidth() const { return std::max(Field(4, false), 1); }
  void SetWindowWidth(int32_t v) { SetField(4, v); }
  int32_t GetWindowHeight() const { return std::max(Field(6, false), 1); }
  void SetWindowHeight(int32_t v) { SetField(6, v); }
  int32_t GetOptions() const { return Field(8, false); }
  void SetOptions(int32_t v) { SetField(8, v); }
  int32_t GetActiveSheet() const { return Field(10, false); }
  // Also shows the first tab and selects one sheet.
  void SetActiveSheet(int32_t index);
  int32_t GetFirstSheetVisible() const { return Field(12, false); }
  void SetFirstSheetVisible(int32_t v) { SetField(12, v); }
  int32_t GetSelectedSheets() const { return Field(14, false); }
  void SetSelectedSheets(int32_t v) { SetField(14, v); }
  int32_t GetSheetTabRatio() const { return Field(16, false); }
  void SetSheetTabRatio(int32_t v) { SetField(16, v); }

  // The children of the xlsx workbookView (its extension list), kept as
  // read; shared by copies.
  std::shared_ptr<const TFutureStorage> KeptChildren;

 private:
  int32_t Field(int32_t pos, bool isSigned) const;
  void SetField(int32_t pos, int32_t value);
};

// A record that only marks a place while a file is read; it can neither be
// written nor copied (core error 0).
class TNotStorableRecord : public TBaseRecord {
 public:
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return 0xFFFF; }
  int32_t GetRecordId() const { return -1; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override;
};

}  // namespace dzv
