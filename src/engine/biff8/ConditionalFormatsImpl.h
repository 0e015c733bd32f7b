#pragma once
// Conditional formats as a sheet keeps them: each rule's formatting is an
// index into the workbook's differential formats, its formulas are parsed
// token lists measured from a base cell, and it caches what evaluation
// computes once per range. Converts to and from the model objects the
// workbook API hands out, and keeps formulas right when cells move or rules
// are copied to other sheets and workbooks.
//
// Base cells: formulas from and to the model read as written for A1 (base
// row 0, column 0); the file readers and writers use the top-left corner of
// the format's ranges.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/ConditionalFormats.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaCellList;
class IFormulaWorkbook;
class TCoreDeletedRanges;
class TDXFRecordList;
class TFormatRecordList;
class TParsedTokenList;
struct TSheetInfo;
struct TXlsCellRange;

// What stored rules need of the workbook globals.
class ICondFmtGlobals {
 public:
  virtual ~ICondFmtGlobals() = default;
  virtual TDXFRecordList& Dxfs() = 0;
  virtual TFormatRecordList& Formats() = 0;
};

// Cells (0-based row and column) whose value occurs more than once.
using TCondFmtCellSet = std::unordered_set<uint64_t>;
inline uint64_t CondFmtCellKey(int32_t row, int32_t col) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
}

using TTokenListPtr = std::shared_ptr<TParsedTokenList>;

// A threshold of a colour scale, data bar or icon set.
class TConditionalFormatValueObjectDXF : public TDudoZovObject {
 public:
  // Cache of the last ComputeThreshold.
  bool ThresholdValid = false;
  double Threshold = 0;
  bool GreaterOrEqual = false;
  TCfvoType ValueType = TCfvoType::Num;
  TTokenListPtr Formula;  // absent for an empty value
  bool HasSheetRefs = false;

  TConditionalFormatValueObjectDXF() = default;
  TConditionalFormatValueObjectDXF(bool greaterOrEqual, bool hasSheetRefs, TTokenListPtr formula,
                                   TCfvoType valueType);
  static std::unique_ptr<TConditionalFormatValueObjectDXF> FromText(IFormulaWorkbook* workbook, bool addEquals,
                                                                    int32_t baseRow, int32_t baseCol,
                                                                    const plat::UString& text, TCfvoType valueType,
                                                                    bool greaterOrEqual);
  // Nothing for an empty text; parse errors pass on.
  void SetFormulaText(IFormulaWorkbook* workbook, const plat::UString& text, bool addEquals, int32_t baseRow,
                      int32_t baseCol);
  // The cached threshold is not copied.
  std::unique_ptr<TConditionalFormatValueObjectDXF> CloneForCopy(const TSheetInfo& sheetInfo) const;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
  // The formula as text for A1, with "=".
  std::unique_ptr<TConditionalFormatValueObject> ToModel(IFormulaCellList* cells) const;
  static std::unique_ptr<TConditionalFormatValueObjectDXF> FromModel(IFormulaWorkbook* workbook,
                                                                     const TConditionalFormatValueObject& value);
  bool GetThreshold(double& value) const {
    value = Threshold;
    return ThresholdValid;
  }
};

class TConditionalFormatValueListDXF : public TDudoZovObject {
 public:
  TConditionalFormatValueListDXF() { items_.reserve(4); }
  // An absent object is ignored.
  void Add(std::unique_ptr<TConditionalFormatValueObjectDXF> value);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // "Index out of bounds" outside 0..Count-1.
  TConditionalFormatValueObjectDXF& Items(int32_t index) const;
  void Clear() { items_.clear(); }
  // Every item copied, its formula's sheet references carried over.
  std::unique_ptr<TConditionalFormatValueListDXF> CloneForCopy(const TSheetInfo& sheetInfo) const;
  bool Equals(const TDudoZovObject* other) const override;
  // From the items, so that equal lists hash alike.
  int32_t GetHashCode() const override;
  // Takes over the other list's items, leaving it empty; nothing for null.
  void MoveFrom(TConditionalFormatValueListDXF* other);
  // The model list gets the items from first on.
  void ToModel(IFormulaCellList* cells, TConditionalFormatValueList& model, int32_t first) const;
  void FromModel(IFormulaWorkbook* workbook, const TConditionalFormatValueList* model, bool clear);
  bool HasSheetRefs() const;
  void MarkReferencedNames(TCoreDeletedRanges& deleted) const;

 private:
  std::vector<std::unique_ptr<TConditionalFormatValueObjectDXF>> items_;
};

using TValueListDXFPtr = std::shared_ptr<TConditionalFormatValueListDXF>;

class TConditionalFormatDefDataBarDXF : public TDudoZovObject {
 public:
  // Item 0 the lower threshold, item 1 the upper one.
  TValueListDXFPtr Values = std::make_shared<TConditionalFormatValueListDXF>();
  std::shared_ptr<TDataBarColors> Colors = std::make_shared<TDataBarColors>();
  int32_t MaxLength = 90;
  int32_t MinLength = 10;
  bool ShowValue = true;
  bool Border = false;
  bool Gradient = true;
  TDataBarDirection Direction = TDataBarDirection::Context;
  bool NegativeBarColorSameAsPositive = false;
  bool NegativeBarBorderColorSameAsPositive = true;
  // None when the file had no extension data for the bar.
  TDataBarAxisPosition AxisPosition = TDataBarAxisPosition::None;

  virtual std::unique_ptr<TConditionalFormatDefDataBarDXF> MemberwiseCopy() const {
    return std::make_unique<TConditionalFormatDefDataBarDXF>(*this);
  }
  std::unique_ptr<TConditionalFormatDefDataBarDXF> CloneForCopy(const TSheetInfo& sheetInfo) const;
  static std::unique_ptr<TConditionalFormatDefDataBarDXF> FromModel(IFormulaWorkbook* workbook,
                                                                    const TConditionalFormatDef* model);
  void ToModel(IFormulaCellList* cells, TConditionalFormatDefDataBar& model) const;
  bool HasSheetRefs() const { return Values->HasSheetRefs(); }
  void MarkReferencedNames(TCoreDeletedRanges& deleted) const { Values->MarkReferencedNames(deleted); }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TConditionalFormatDefIconSetDXF : public TDudoZovObject {
 public:
  // One item per icon; the first is the threshold of the first icon.
  TValueListDXFPtr Values = std::make_shared<TConditionalFormatValueListDXF>();
  TCondFmtIconSet IconSet = 0;
  std::vector<TConditionalFormatCustomIconDef> CustomIcons;
  bool Reverse = false;
  bool ShowValue = true;

  virtual std::unique_ptr<TConditionalFormatDefIconSetDXF> MemberwiseCopy() const {
    return std::make_unique<TConditionalFormatDefIconSetDXF>(*this);
  }
  std::unique_ptr<TConditionalFormatDefIconSetDXF> CloneForCopy(const TSheetInfo& sheetInfo) const;
  static std::unique_ptr<TConditionalFormatDefIconSetDXF> FromModel(IFormulaWorkbook* workbook,
                                                                    const TConditionalFormatDef* model);
  void ToModel(IFormulaCellList* cells, TConditionalFormatDefIconSet& model) const;
  bool HasCustomIcons() const { return !CustomIcons.empty(); }
  bool HasSheetRefs() const { return Values->HasSheetRefs(); }
  void MarkReferencedNames(TCoreDeletedRanges& deleted) const { Values->MarkReferencedNames(deleted); }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TConditionalFormatValueAndColorListDXF : public TDudoZovObject {
 public:
  TValueListDXFPtr Values = std::make_shared<TConditionalFormatValueListDXF>();
  std::shared_ptr<TConditionalFormatColorList> Colors = std::make_shared<TConditionalFormatColorList>();
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TConditionalFormatDefColorScaleDXF : public TDudoZovObject {
 public:
  std::shared_ptr<TConditionalFormatValueAndColorListDXF> ValuesAndColors =
      std::make_shared<TConditionalFormatValueAndColorListDXF>();

  virtual std::unique_ptr<TConditionalFormatDefColorScaleDXF> MemberwiseCopy() const {
    return std::make_unique<TConditionalFormatDefColorScaleDXF>(*this);
  }
  std::unique_ptr<TConditionalFormatDefColorScaleDXF> CloneForCopy(const TSheetInfo& sheetInfo) const;
  static std::unique_ptr<TConditionalFormatDefColorScaleDXF> FromModel(IFormulaWorkbook* workbook,
                                                                       const TConditionalFormatDef* model);
  void ToModel(IFormulaCellList* cells, TConditionalFormatDefColorScale& model) const;
  bool HasSheetRefs() const { return ValuesAndColors->Values->HasSheetRefs(); }
  void MarkReferencedNames(TCoreDeletedRanges& deleted) const { ValuesAndColors->Values->MarkReferencedNames(deleted); }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

// One stored rule. Equal only to itself; ordered by Priority.
class TConditionalFormatRuleDXF : public TDudoZovObject {
 public:
  bool HasSheetRefs = false;
  // Caches filled before an evaluation pass.
  double TopThreshold = 0;
  double Average = 0;
  bool HasAverage = false;
  double StdDevValue = 0;
  const TCondFmtCellSet* DuplicateCells = nullptr;  // not owned

  TConditionType Kind;
  int32_t DxfIndex = -1;
  int32_t Priority = 0;
  bool StopIfTrue = false;
  std::shared_ptr<TConditionalFormatDefDataBarDXF> DataBar;
  std::shared_ptr<TConditionalFormatDefIconSetDXF> IconSet;
  std::shared_ptr<TConditionalFormatDefColorScaleDXF> ColorScale;
  // Expression; first cell-is operand; values-rule formula; text of a text
  // rule (one string constant for a literal).
  TTokenListPtr Formula1;
  TTokenListPtr Formula2;
  TCellIsOperator Operator = TCellIsOperator::None;
  bool Bottom = false;
  bool Percent = false;
  int32_t Rank = 0;
  dzv::TTimePeriod TimePeriod = dzv::TTimePeriod::Today;
  bool Below = false;
  bool EqualAverage = false;
  int32_t StdDev = 0;
  plat::UString ExtId;

  TConditionalFormatRuleDXF(TConditionType kind, bool stopIfTrue, int32_t priority, int32_t dxfIndex,
                            plat::UString extId);
  // Expression (formula1) and cell-is (both, with the operator).
  static std::unique_ptr<TConditionalFormatRuleDXF> CreateWithFormulas(
      TConditionType kind, bool stopIfTrue, int32_t priority, int32_t dxfIndex, plat::UString extId,
      IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& formula1,
      const plat::UString& formula2 = {}, TCellIsOperator op = TCellIsOperator::None);
  // The definition is taken over; the formula is the values rule's own.
  static std::unique_ptr<TConditionalFormatRuleDXF> CreateColorScale(
      bool stopIfTrue, int32_t priority, plat::UString extId, std::unique_ptr<TConditionalFormatDefColorScaleDXF> def,
      IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& formula);
  static std::unique_ptr<TConditionalFormatRuleDXF> CreateDataBar(
      bool stopIfTrue, int32_t priority, plat::UString extId, std::unique_ptr<TConditionalFormatDefDataBarDXF> def,
      IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& formula);
  static std::unique_ptr<TConditionalFormatRuleDXF> CreateIconSet(
      bool stopIfTrue, int32_t priority, plat::UString extId, std::unique_ptr<TConditionalFormatDefIconSetDXF> def,
      IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& formula);
  static std::unique_ptr<TConditionalFormatRuleDXF> CreateTopN(bool stopIfTrue, int32_t priority, int32_t dxfIndex,
                                                               plat::UString extId, bool percent, bool bottom,
                                                               int32_t rank);
  // A literal becomes one string constant (over 255 characters: core error
  // 166); otherwise the text is parsed.
  static std::unique_ptr<TConditionalFormatRuleDXF> CreateText(TConditionType kind, bool stopIfTrue,
                                                               int32_t priority, int32_t dxfIndex,
                                                               plat::UString extId, IFormulaWorkbook* workbook,
                                                               bool addEquals, int32_t baseRow, int32_t baseCol,
                                                               const plat::UString& text, bool literal);
  static std::unique_ptr<TConditionalFormatRuleDXF> CreateTimePeriod(bool stopIfTrue, int32_t priority,
                                                                     int32_t dxfIndex, plat::UString extId,
                                                                     dzv::TTimePeriod period);
  static std::unique_ptr<TConditionalFormatRuleDXF> CreateAboveAverage(bool stopIfTrue, int32_t priority,
                                                                       int32_t dxfIndex, plat::UString extId,
                                                                       int32_t stdDev, bool equalAverage, bool below);

  // Every field copied; definitions and token lists shared.
  virtual std::unique_ptr<TConditionalFormatRuleDXF> MemberwiseCopy() const {
    return std::make_unique<TConditionalFormatRuleDXF>(*this);
  }
  // A copy for another sheet or workbook: definitions and formulas copied
  // and carried over, the differential format remapped. The copy takes over
  // the extension id: this rule's becomes empty.
  std::unique_ptr<TConditionalFormatRuleDXF> CloneForCopy(const TSheetInfo& sheetInfo);

  // Kinds above 17 raise xls message 33 both ways.
  static std::unique_ptr<TConditionalFormatRuleDXF> RuleToStored(const TConditionalFormatRule& rule,
                                                                 IFormulaWorkbook* workbook, ICondFmtGlobals& globals);
  std::shared_ptr<TConditionalFormatRule> StoredToRule(IFormulaCellList* cells, ICondFmtGlobals& globals) const;
  // The workbook's differential format equal to the definition's (added when missing).
  static int32_t DefToDxfIndex(const TConditionalFormatDefStandard* def, ICondFmtGlobals& globals);
  // Nothing for DxfIndex < 0; past the list: "Index out of bounds".
  void ApplyDxfToDef(ICondFmtGlobals& globals, TConditionalFormatStandardDefRule& rule) const;
  // baseRow and baseCol are 0-based; no list for an empty text.
  static TTokenListPtr ParseRuleFormula(IFormulaWorkbook* workbook, const plat::UString& text, int32_t baseRow,
                                        bool& hasSheetRefs, bool addEquals, int32_t baseCol);

  plat::UString Formula1Text(IFormulaCellList* cells, int32_t baseRow, int32_t baseCol, bool noEquals) const;
  plat::UString Formula2Text(IFormulaCellList* cells, int32_t baseRow, int32_t baseCol, bool noEquals) const;
  // A literal as it stands; a formula as Formula1Text.
  plat::UString TextRuleText(IFormulaCellList* cells, int32_t baseRow, int32_t baseCol, bool noEquals) const;
  bool IsFormula1Empty() const;
  bool IsFormula2Empty() const;
  // Formula1 is one string constant; its text in literal.
  bool IsLiteralText(plat::UString& literal) const;
  bool IsValuesRule() const;
  bool DependsOnWholeRange() const;

  // Where the xlsx writer puts the rule.
  bool NeedsExtension() const;
  bool WriteInPart(bool inExtension) const;
  // Takes the extension data of the rule's twin from the extension list.
  void CopyExtensionData(TConditionalFormatRuleDXF& twin);
  bool DxfHasNumberFormat(const TDXFRecordList& dxfs) const;

  void MarkReferencedNames(TCoreDeletedRanges& deleted) const;
  // Token errors raise xls message 32 naming the token.
  void ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t rowMult, int32_t colMult, int32_t copyRowOffset,
                          int32_t copyColOffset, bool keepAbsolute, const TSheetInfo& sheetInfo);
  void ArrangeMoveRange(const TXlsCellRange& sourceRange, int32_t newRow, int32_t newCol,
                        const TSheetInfo& sheetInfo);
  // Moves relative and 3-D references of every formula.
  void OffsetFormulas(int32_t rowOffset, int32_t colOffset);

  // -1, 0 or 1 by Priority; -1 against anything else.
  int32_t CompareTo(const TDudoZovObject* other) const;

 private:
  // Every formula the rule holds, its own and its thresholds'.
  std::vector<TParsedTokenList*> AllFormulas() const;
  TConditionalFormatValueListDXF* DefValues() const;
};

}  // namespace dzv
