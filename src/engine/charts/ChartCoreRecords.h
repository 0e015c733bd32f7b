#pragma once
// The chart records the tree itself relies on, in their least form: CHART
// (the root of a chart), SERIES with the auxiliary series (trend lines and
// error bars) that belong to it, AI (a series or label link with its
// formula, adjusted in place by the range operations) and FBI (a font basis
// that names a workbook font). The chart record factory makes each record
// of a chart substream by its id; ids without a class keep their bytes.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/ChartRecordTree.h"
#include "engine/core/CellValue.h"

namespace dzv {

class IChartSeries;
class IFormulaCellList;
class IFormulaNameList;
class TChartDataFormatRecord;
class TChartSeriesOptions;
class IWorkbookApi;
class TParsedTokenList;
class TXlsxChartFormulaRecord;

inline constexpr int32_t kChartChartId = 0x1002;
inline constexpr int32_t kChartSeriesId = 0x1003;
inline constexpr int32_t kChartDataFormatId = 0x1006;
inline constexpr int32_t kChartTextId = 0x1025;
inline constexpr int32_t kChartObjectLinkId = 0x1027;
inline constexpr int32_t kChartSerParentId = 0x104A;
inline constexpr int32_t kChartAIId = 0x1051;
inline constexpr int32_t kChartFBIId = 0x1060;

class TChartChartRecord : public TxChartBaseRecord {
 public:
  using TxChartBaseRecord::TxChartBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TChartChartRecord>(Id, Data); }
};

class TChartSeriesRecord : public TxChartBaseRecord {
 public:
  using TxChartBaseRecord::TxChartBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TChartSeriesRecord>(Id, Data); }

  // The series this one belongs to, counted from 1, from its SERPARENT
  // child; 0 without one.
  int32_t GetParentSeries() const;
  // Trend lines and error bars of this series (records of the same tree;
  // not owned).
  const std::vector<TChartSeriesRecord*>& AuxiliarySeries() const { return auxiliary_; }
  void AddAuxiliarySeries(TChartSeriesRecord* series) { auxiliary_.push_back(series); }
  void RemoveAuxiliarySeries(const TChartSeriesRecord* series);
  void ClearAuxiliarySeries() { auxiliary_.clear(); }
  // The parent's 0-based index from the last SERPARENT child; -1 without.
  int32_t GetParentIndex() const;

  // The series as the chart API hands it out: formulas, values (evaluated
  // for the chart's sheet, 1-based), plot order, group, formats and legend
  // entries as asked; trend lines and error bars among the auxiliary series
  // become error bars.
  static std::shared_ptr<IChartSeries> ToChartSeries(const TChartSeriesRecord& record, IWorkbookApi* workbook,
                                                     IFormulaCellList* cells, bool plotHidden, bool wantOptions,
                                                     bool wantValues, bool wantFormulas, int32_t sheet);
  // The format of a DATAFORMAT record; none for none.
  static std::unique_ptr<TChartSeriesOptions> DataFormatToOptions(IWorkbookApi* workbook,
                                                                  const TChartDataFormatRecord* dataFormat);
  // A new SERIES block for a series added through the chart API.
  static std::unique_ptr<TChartSeriesRecord> CreateSeriesRecord(IWorkbookApi* workbook, const IChartSeries& series,
                                                                int32_t sheet, bool plotHidden, TChartCache& cache);
  // The series' formulas and chart group written into an existing block;
  // links that are missing are added before its END.
  static void SetSeriesFormulas(TChartSeriesRecord& record, IWorkbookApi* workbook, const IChartSeries& series,
                                TChartCache& cache);
  void ChildSeriesToErrorBars(IChartSeries& series, IWorkbookApi* workbook, IFormulaCellList* cells,
                              bool plotHidden, int32_t sheet) const;
  // 2 plus, 3 minus, 1 both, 0 none: an existing bar type merged with the
  // record's side.
  static int32_t MergeBarType(bool hasExisting, int32_t existing, bool plus, bool minus);

 private:
  std::vector<TChartSeriesRecord*> auxiliary_;
};

// AI: link id, link type, flags, number format, then the formula's size
// and expression. The formula is read when a range operation first needs
// it; one the engine cannot write back to the same bytes stays as read.
class TChartAIRecord : public TxChartBaseRecord {
 public:
  static constexpr int32_t kFormulaSizePos = 6;
  static constexpr int32_t kExpressionPos = 8;

  // As read from a file: a body shorter than its fields or than the
  // expression it announces is xls message 4.
  TChartAIRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord);
  TChartAIRecord(int32_t id, plat::TBytes data);
  ~TChartAIRecord() override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TChartAIRecord>(Id, Data); }

  // 0 the title or text, 1 values, 2 categories, 3 bubble sizes.
  int32_t GetLinkId() const { return DataSize() > 0 ? Data[0] : -1; }
  int32_t GetKind() const { return GetLinkId(); }
  // 0 automatic, 1 text, 2 a formula.
  int32_t GetLinkType() const { return DataSize() > 1 ? Data[1] : -1; }
  int32_t GetReferenceType() const { return GetLinkType(); }
  // The number format is the record's own, not that of the source cells.
  bool IsUnlinkedFormat() const { return (GetUInt16(2) & 0x1) != 0; }
  int32_t GetNumberFormatIndex() const { return GetUInt16(4); }
  // The expression bytes as they stand (empty without a formula).
  plat::TBytes GetExpression() const;

  // A new link of the kind (no formula, no text) given the definition as
  // SetDefinition takes it.
  static std::unique_ptr<TChartAIRecord> CreateNew(IWorkbookApi* workbook, int32_t kind, const plat::UString& text,
                                                   bool linkFormat, int32_t formatIndex, TChartCache* cache);
  // Empty text: no link; text starting with "=": a formula (SetFormulaText);
  // any other text: a literal in a SERIESTEXT child (made with cache when
  // the record has no sub-records). Every SERIESTEXT child before goes.
  void SetDefinition(IWorkbookApi* workbook, const plat::UString& text, bool linkFormat, int32_t formatIndex,
                     TChartCache* cache);
  // Parses text (with "=") against workbook's active sheet, plain
  // references bound to that sheet. A text that does not parse raises the
  // parser's error and leaves the record as it was.
  void SetFormulaText(IWorkbookApi* workbook, const plat::UString& text);
  // A literal: its text; a formula: its text with "="; otherwise empty.
  plat::UString GetDefinitionText(IFormulaCellList* cells) const;
  // The values the link stands for, evaluated for the chart's sheet
  // (1-based); with formats, the number format of each source cell.
  std::vector<TCellValue> GetValues(IWorkbookApi* workbook, bool plotHidden, int32_t sheet,
                                    std::vector<plat::UString>* formats) const;
  // As GetValues, with the orientation the series shares: downRows is set
  // by a values link (setsOrientation) and read by a categories link, so
  // that a two-dimensional categories range is split like the values.
  // emptyResult tells an array without rows or columns.
  std::vector<TCellValue> GetValuesEx(IWorkbookApi* workbook, bool plotHidden, int32_t sheet, bool& downRows,
                                      bool setsOrientation, bool& emptyResult,
                                      std::vector<plat::UString>* formats) const;
  // The number format index follows the format into another workbook.
  std::unique_ptr<TChartBaseRecord> CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const override;

  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                          const TSheetInfo& sheetInfo);
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, const TSheetInfo& sheetInfo);
  void ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo);
  void ArrangeCopySheet(const TSheetInfo& sheetInfo);
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName);
  void ClearBoundsToExternalSheets();
  // tNameX, tRef3d or tArea3d in the formula.
  bool HasExternRefs() const;
  void MarkReferencedNames(TCoreDeletedRanges& deleted);

  // The workbook's defined names, which name tokens index; set when the
  // record enters a tree whose cache knows them.
  IFormulaNameList* Names = nullptr;

  // The values tokens (may be null: no values) evaluate to for sheet, as a
  // link's formula: one value for a single result, else one per row or
  // column by the orientation downRows holds, which a link that does not
  // keepOrientation sets; further rows or columns join into texts. With
  // formats, the number format of each referenced cell.
  static std::vector<TCellValue> EvaluateLink(TParsedTokenList* tokens, IWorkbookApi* workbook, int32_t sheet,
                                              bool plotHidden, bool& downRows, bool keepOrientation,
                                              bool& emptyResult, std::vector<plat::UString>* formats);
  // The values tokens evaluate to for sheet as a two-dimensional array, row
  // by row (a single result is one row of one column), with the number
  // format of each referenced cell when formats is given. False when there
  // are no tokens; an array without rows or columns gives rows and cols 0.
  static bool EvaluateLinkArray(TParsedTokenList* tokens, IWorkbookApi* workbook, int32_t sheet, bool plotHidden,
                                int32_t& rows, int32_t& cols, std::vector<TCellValue>& values,
                                std::vector<plat::UString>* formats);
  // The name a series shows for the values of its name link: their texts
  // joined by single spaces, numbers formatted with format i (none when
  // there are fewer formats).
  static plat::UString JoinedNameText(const std::vector<TCellValue>& values, const std::vector<plat::UString>& formats,
                                      IWorkbookApi* workbook);

 private:
  // The formula, read once; null when there is none the engine can keep.
  TXlsxChartFormulaRecord* Formula() const;
  // The formula's tokens for reading (also one the engine could not write
  // back the same); null without a formula.
  std::unique_ptr<TParsedTokenList> ReadTokens() const;
  std::vector<TCellValue> EvaluateLink(IWorkbookApi* workbook, int32_t sheet, bool plotHidden, bool& downRows,
                                       bool keepOrientation, bool& emptyResult,
                                       std::vector<plat::UString>* formats) const;
  // The formula's bytes written back in place when they changed.
  void StoreFormula();
  mutable std::unique_ptr<TXlsxChartFormulaRecord> formula_;
  mutable bool formulaRead_ = false;
};

// FBI: a font basis. Bytes 0-7 are kept as read; the 16-bit word at 8 is a
// BIFF font index into Globals' FONT list.
class TChartFBIRecord : public TxChartBaseRecord {
 public:
  static constexpr int32_t kFontIndexPos = 8;
  using TxChartBaseRecord::TxChartBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // The copy adds the font it names to the destination's FONT list and
  // names that one. A record that was never loaded into a definition (no
  // Globals) is an internal error.
  std::unique_ptr<TChartBaseRecord> CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const override;

  int32_t GetFontIndex() const { return DataSize() >= kFontIndexPos + 2 ? GetUInt16(kFontIndexPos) : 0; }
  // Not owned.
  TWorkbookGlobals* Globals = nullptr;
};

// Chart records by id.
class TChartRecordFactory {
 public:
  using TCreate = std::unique_ptr<TChartBaseRecord> (*)(int32_t id, plat::TBytes data,
                                                        std::unique_ptr<TContinueRecord>& continueRecord);
  // A class for an id (null removes it).
  static void Register(int32_t id, TCreate create);
  // The registered class; chart ids (0x1000 up) without one are a
  // TxChartBaseRecord, any other id a plain record.
  static std::unique_ptr<TxBaseRecord> Create(std::unique_ptr<TxBaseRecord> record);
  // CHART, SERIES, AI and FBI.
  static void RegisterCoreRecords();
  static void Reset();
};

}  // namespace dzv
