#pragma once
// The small records of the globals and the sheets: window, print, option,
// outline, pane, object and code-name records, each read and written in
// place in its body so the bytes the engine does not know survive a save.

#include <cstdint>
#include <memory>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls {

// A record holding one 16-bit flag at offset 0, read as "the flag equals
// Match" and written Match / the other value.
class TFlagRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;

 protected:
  bool FlagIs(uint16_t v) const { return Word(0) == v; }
};

class TWindow1Record : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint16_t ActiveSheet() const { return Word(10); }
  // Also shows the first tab and selects only the one sheet.
  void SetActiveSheet(uint16_t v);
  uint16_t FirstSheetVisible() const { return Word(12); }
  void SetFirstSheetVisible(uint16_t v) { SetWordAt(12, v); }
  // A width or height of 0 is written as 1.
  void SaveToStream(TOle2File& Workbook) const override;
  LEGACYXLS_RECREATE(TWindow1Record)
};

class TWindow2Record : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  bool Selected() const { return Bit(0x0200); }
  // Selected and displayed go together.
  void SetSelected(bool v) { SetBit(0x0600, v); }
  bool ShowGridLines() const { return Bit(0x0002); }
  void SetShowGridLines(bool v) { SetBit(0x0002, v); }
  bool ShowGridHeaders() const { return Bit(0x0004); }
  void SetShowGridHeaders(bool v) { SetBit(0x0004, v); }
  bool IsFrozen() const { return Bit(0x0008); }
  void SetIsFrozen(bool v) { SetBit(0x0008, v); }
  bool IsFrozenButNoSplit() const { return Bit(0x0100); }
  void SetIsFrozenButNoSplit(bool v) { SetBit(0x0100, v); }
  uint16_t SheetZoom() const { return Word(12); }
  // Held to 10..400.
  void SetSheetZoom(int32_t v);
  // A copy is neither selected nor displayed.
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
  LEGACYXLS_RECREATE(TWindow2Record)

 private:
  bool Bit(uint16_t mask) const { return (Word(0) & mask) != 0; }
  void SetBit(uint16_t mask, bool v);
};

class TSCLRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  static std::unique_ptr<TSCLRecord> CreateFromData(int32_t aZoom);
  // numerator × 100 / denominator rounded half to even; 100 for a 0 denominator.
  int32_t Zoom() const;
  // Stored as value/100, the value held to 10..400.
  void SetZoom(int32_t v);
  LEGACYXLS_RECREATE(TSCLRecord)
};

struct TSetupRec {
  uint16_t PaperSize = 0, Scale = 0, PageStart = 0, FitWidth = 0, FitHeight = 0, GrBit = 0, Resolution = 0,
           VResolution = 0;
  double HeaderMargin = 0, FooterMargin = 0;
  uint16_t Copies = 0;
};

class TSetupRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  TSetupRec Value() const;
  // Requires the 34-byte body.
  void SetValue(const TSetupRec& v);
  // With GrBit bit 2 (no valid printer values) these read 0, 100, 100, 100
  // and 1; writing one clears the bit.
  uint16_t PrintPaperSize() const { return NoPrinterValues() ? 0 : Word(0); }
  void SetPrintPaperSize(uint16_t v) { SetPrinterField(0, v); }
  uint16_t Scale() const { return NoPrinterValues() ? 100 : Word(2); }
  void SetScale(uint16_t v) { SetPrinterField(2, v); }
  uint16_t PrintXResolution() const { return NoPrinterValues() ? 100 : Word(12); }
  void SetPrintXResolution(uint16_t v) { SetPrinterField(12, v); }
  uint16_t PrintYResolution() const { return NoPrinterValues() ? 100 : Word(14); }
  void SetPrintYResolution(uint16_t v) { SetPrinterField(14, v); }
  uint16_t PrintCopies() const { return NoPrinterValues() ? 1 : Word(32); }
  void SetPrintCopies(uint16_t v) { SetPrinterField(32, v); }
  uint16_t PrintOptions() const { return Word(10); }
  // Only the low byte is kept.
  void SetPrintOptions(uint16_t v) { SetWordAt(10, static_cast<uint16_t>(v & 0xFF)); }
  uint16_t FitWidth() const { return Word(6); }
  void SetFitWidth(uint16_t v) { SetWordAt(6, v); }
  uint16_t FitHeight() const { return Word(8); }
  void SetFitHeight(uint16_t v) { SetWordAt(8, v); }
  double HeaderMargin() const { return Double(16); }
  void SetHeaderMargin(double v) { SetDouble(16, v); }
  double FooterMargin() const { return Double(24); }
  void SetFooterMargin(double v) { SetDouble(24, v); }
  LEGACYXLS_RECREATE(TSetupRecord)

 private:
  bool NoPrinterValues() const { return (Word(10) & 4) != 0; }
  void SetPrinterField(size_t pos, uint16_t v);
  double Double(size_t pos) const;
  void SetDouble(size_t pos, double v);
};

struct TDimensionsRec {
  uint32_t FirstRow = 0, LastRow = 0;
  uint16_t FirstCol = 0, LastCol = 0, Extra = 0;
};

class TDimensionsRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  TDimensionsRec Dim() const;
  void SetDim(const TDimensionsRec& v);
  LEGACYXLS_RECREATE(TDimensionsRecord)
};

class TPlsRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  static std::unique_ptr<TPlsRecord> CreateFromData(const TPrinterDriverSettings& aPrinterData);
  TPrinterDriverSettings PrinterData() const;
  // The body takes the new length when it differs.
  void SetPrinterData(const TPrinterDriverSettings& v);
  LEGACYXLS_RECREATE(TPlsRecord)
};

class TDefColWidthRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint16_t Width() const { return Word(0); }
  // A width of 256 or more is written as 255.
  void SaveToStream(TOle2File& Workbook) const override;
  LEGACYXLS_RECREATE(TDefColWidthRecord)
};

class TStandardWidthRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint16_t Width() const { return Word(0); }
  LEGACYXLS_RECREATE(TStandardWidthRecord)
};

class TDefRowHeightRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint16_t Height() const { return Word(2); }
  LEGACYXLS_RECREATE(TDefRowHeightRecord)
};

class TPageHeaderFooterRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  // Empty for an empty body.
  plat::UString Text() const;
  void SetText(plat::UStringView v);
};
class TPageHeaderRecord : public TPageHeaderFooterRecord {
 public:
  using TPageHeaderFooterRecord::TPageHeaderFooterRecord;
  LEGACYXLS_RECREATE(TPageHeaderRecord)
};
class TPageFooterRecord : public TPageHeaderFooterRecord {
 public:
  using TPageHeaderFooterRecord::TPageHeaderFooterRecord;
  LEGACYXLS_RECREATE(TPageFooterRecord)
};

class TPrintGridLinesRecord : public TFlagRecord {
 public:
  using TFlagRecord::TFlagRecord;
  bool Value() const { return FlagIs(1); }
  void SetValue(bool v) { SetWordAt(0, v ? 1 : 0); }
  LEGACYXLS_RECREATE(TPrintGridLinesRecord)
};

class TMarginRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  double Value() const;
  // Requires the 8-byte body.
  void SetValue(double v);
  LEGACYXLS_RECREATE(TMarginRecord)
};

class TPrintCenteredRecord : public TFlagRecord {
 public:
  using TFlagRecord::TFlagRecord;
  bool Centered() const { return FlagIs(1); }
  void SetCentered(bool v) { SetWordAt(0, v ? 1 : 0); }
  LEGACYXLS_RECREATE(TPrintCenteredRecord)
};

class TWsBoolRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint16_t Value() const { return Word(0); }
  void SetValue(uint16_t v) { SetWordAt(0, v); }
  bool OutlineAutomaticStyles() const { return Bit(0x20); }
  void SetOutlineAutomaticStyles(bool v) { SetBit(0x20, v); }
  bool OutlineSummaryRowsBelowDetail() const { return Bit(0x40); }
  void SetOutlineSummaryRowsBelowDetail(bool v) { SetBit(0x40, v); }
  bool OutlineSummaryColsRightOfDetail() const { return Bit(0x80); }
  void SetOutlineSummaryColsRightOfDetail(bool v) { SetBit(0x80, v); }
  bool FitToPage() const { return Bit(0x100); }
  void SetFitToPage(bool v) { SetBit(0x100, v); }
  LEGACYXLS_RECREATE(TWsBoolRecord)

 private:
  bool Bit(uint16_t m) const { return (Word(0) & m) != 0; }
  void SetBit(uint16_t m, bool v) { SetWordAt(0, static_cast<uint16_t>(v ? (Word(0) | m) : (Word(0) & ~m))); }
};

class T1904Record : public TFlagRecord {
 public:
  using TFlagRecord::TFlagRecord;
  bool Is1904() const { return FlagIs(1); }
  void SetIs1904(bool v) { SetWordAt(0, v ? 1 : 0); }
  LEGACYXLS_RECREATE(T1904Record)
};

class TRefModeRecord : public TFlagRecord {
 public:
  using TFlagRecord::TFlagRecord;
  bool IsR1C1() const { return !FlagIs(1); }
  void SetIsR1C1(bool v) { SetWordAt(0, v ? 0 : 1); }
  LEGACYXLS_RECREATE(TRefModeRecord)
};

class TPrecisionRecord : public TFlagRecord {
 public:
  using TFlagRecord::TFlagRecord;
  bool PrecisionAsDisplayed() const { return FlagIs(0); }
  void SetPrecisionAsDisplayed(bool v) { SetWordAt(0, v ? 0 : 1); }
  LEGACYXLS_RECREATE(TPrecisionRecord)
};

class TBookBoolRecord : public TFlagRecord {
 public:
  using TFlagRecord::TFlagRecord;
  bool SaveExternalLinkValues() const { return !FlagIs(1); }
  void SetSaveExternalLinkValues(bool v) { SetWordAt(0, v ? 0 : 1); }
  LEGACYXLS_RECREATE(TBookBoolRecord)
};

class TAutoFilterInfoRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint16_t DropDownCount() const { return Word(0); }
  void SetDropDownCount(uint16_t v) { SetWordAt(0, v); }
  LEGACYXLS_RECREATE(TAutoFilterInfoRecord)
};

// A formula's cached text result; the formula writes it, so it counts and
// writes nothing itself.
class TStringRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  plat::UString Value() const;
  void SaveToStream(TOle2File&) const override {}
  int64_t TotalSize() const override { return 0; }
  LEGACYXLS_RECREATE(TStringRecord)
};

class TObjRecord : public TBaseRecord {
 public:
  // Reads the first subrecord's type and, for common object data, the
  // object type.
  TObjRecord(uint16_t aId, TRecordBytes aData);
  uint16_t ObjId = 0;
  uint16_t CmoId = 0;
  LEGACYXLS_RECREATE(TObjRecord)
};

class TTXORecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  // 18 bytes, left and top aligned, locked.
  static std::unique_ptr<TTXORecord> CreateFromData();
  LEGACYXLS_RECREATE(TTXORecord)
};

class TCodeNameRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  static std::unique_ptr<TCodeNameRecord> CreateNew(plat::UStringView aName);
  plat::UString SheetName() const;
  void SetSheetName(plat::UStringView aName);
  LEGACYXLS_RECREATE(TCodeNameRecord)
};

class TGutsRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  bool RecalcNeeded = false;
  // Levels + 1, as stored.
  uint16_t RowLevel() const { return Word(4); }
  uint16_t ColLevel() const { return Word(6); }
  // Gutter width and level word together; levels above 7 count as 7.
  void SetRowLevel(int32_t Value) { SetLevel(0, 4, Value); }
  void SetColLevel(int32_t Value) { SetLevel(2, 6, Value); }
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
  LEGACYXLS_RECREATE(TGutsRecord)

 private:
  void SetLevel(size_t widthPos, size_t levelPos, int32_t Value);
};

class TPaneRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint16_t ColSplit() const { return Word(0); }
  void SetColSplit(uint16_t v) { SetWordAt(0, v); }
  uint16_t RowSplit() const { return Word(2); }
  void SetRowSplit(uint16_t v) { SetWordAt(2, v); }
  uint16_t FirstVisibleRow() const { return Word(4); }
  void SetFirstVisibleRow(uint16_t v) { SetWordAt(4, v); }
  uint16_t FirstVisibleCol() const { return Word(6); }
  void SetFirstVisibleCol(uint16_t v) { SetWordAt(6, v); }
  uint16_t ActivePane() const { return Word(8); }
  void SetActivePane(uint16_t v) { SetWordAt(8, v); }
  // Moves the active pane to one that exists for the current split.
  void EnsureSelectedVisible();
  LEGACYXLS_RECREATE(TPaneRecord)
};

class TObProjRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  LEGACYXLS_RECREATE(TObProjRecord)
};

class TRangeRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  LEGACYXLS_RECREATE(TRangeRecord)
};
class TCellMergingRecord : public TRangeRecord {
 public:
  using TRangeRecord::TRangeRecord;
  LEGACYXLS_RECREATE(TCellMergingRecord)
};
class TDValRecord : public TRangeRecord {
 public:
  using TRangeRecord::TRangeRecord;
  LEGACYXLS_RECREATE(TDValRecord)
};

}  // namespace legacyxls
