#pragma once
// The conditional format model the workbook API hands out and takes in: a
// format's rules and ranges, the eighteen rule kinds, what a matching rule
// does (a differential format, a colour scale, a data bar, an icon set), the
// thresholds of the last three, and what the cell renderer is told to draw.
// The workbook stores none of these objects: it converts them to its stored
// form and back. Everything here is mutable, copyable, compared by value and
// able to check itself before it is stored.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/ApplyFormat.h"
#include "engine/core/CellFormatParts.h"
#include "engine/core/CellRange.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/StrUtils.h"
#include "engine/core/UIColor.h"
#include "engine/core/UIRectangle.h"

namespace dzv {

enum class TConditionType : int32_t {
  Expression = 0,
  CellIs = 1,
  ColorScale = 2,
  DataBar = 3,
  IconSet = 4,
  TopN = 5,
  UniqueValues = 6,
  DuplicateValues = 7,
  ContainsText = 8,
  NotContainsText = 9,
  BeginsWith = 10,
  EndsWith = 11,
  ContainsBlanks = 12,
  NotContainsBlanks = 13,
  ContainsErrors = 14,
  NotContainsErrors = 15,
  TimePeriod = 16,
  AboveAverage = 17,
};

enum class TCellIsOperator : int32_t {
  None = 0,
  Between = 1,
  NotBetween = 2,
  Equal = 3,
  NotEqual = 4,
  GreaterThan = 5,
  LessThan = 6,
  GreaterThanOrEqual = 7,
  LessThanOrEqual = 8,
};

enum class TCfvoType : int32_t { Num = 0, Percent = 1, Max = 2, Min = 3, Formula = 4, Percentile = 5, AutoMin = 6, AutoMax = 7 };

enum class TTimePeriod : int32_t {
  Today = 0,
  Yesterday = 1,
  Tomorrow = 2,
  Last7Days = 3,
  ThisMonth = 4,
  LastMonth = 5,
  NextMonth = 6,
  ThisWeek = 7,
  LastWeek = 8,
  NextWeek = 9,
};

// Icon set kinds; values 1..20 name the sets "3Arrows" .. "5Boxes".
using TCondFmtIconSet = int32_t;
// The number of icons of a set; 0 for none or an unknown value.
int32_t IconCount(TCondFmtIconSet iconSet);

enum class TDataBarDirection : int32_t { Context = 0, LeftToRight = 1, RightToLeft = 2 };
enum class TDataBarAxisPosition : int32_t { Automatic = 0, Middle = 1, None = 2 };

// What Validate answers; the texts are the conditional format check messages.
namespace CondFmtError {
inline constexpr int32_t None = 0;
inline constexpr int32_t NoRanges = 1;
inline constexpr int32_t NoRules = 2;
inline constexpr int32_t TopBelowOne = 3;
inline constexpr int32_t BottomPastSheet = 4;
inline constexpr int32_t TopAfterBottom = 5;
inline constexpr int32_t LeftBelowOne = 6;
inline constexpr int32_t RightPastSheet = 7;
inline constexpr int32_t LeftAfterRight = 8;
inline constexpr int32_t PriorityBelowOne = 9;
inline constexpr int32_t IconValueCount = 10;
inline constexpr int32_t IconSetNone = 11;
inline constexpr int32_t ColorScaleTooFewValues = 12;
inline constexpr int32_t ColorScaleColorCount = 13;
}  // namespace CondFmtError
// True exactly for the codes 0 to 13.
inline bool IsCondFmtError(uint16_t value) { return value <= 13; }

// Font parts a formatting rule sets: Style governs bold and italic,
// StrikeOut the strike-out bit, Script superscript and subscript.
struct TCondFmtApplyFont {
  bool Size20 = false;
  bool Color = false;
  bool Style = false;
  bool StrikeOut = false;
  bool Script = false;
  bool Underline = false;

  bool IsEmpty() const { return !(Size20 || Color || Style || StrikeOut || Script || Underline); }
  int32_t GetHashCode() const;
  friend bool operator==(const TCondFmtApplyFont&, const TCondFmtApplyFont&) = default;
};

struct TCondFmtFont {
  int32_t Size20 = 0;
  TExcelColor Color;
  uint16_t Style = 0;
  int32_t Underline = 0;
};

// Left, top, right, bottom.
struct TCondFmtApplyBorders {
  bool Left = false;
  bool Top = false;
  bool Right = false;
  bool Bottom = false;

  bool IsEmpty() const { return !(Left || Top || Right || Bottom); }
  int32_t GetHashCode() const;
  friend bool operator==(const TCondFmtApplyBorders&, const TCondFmtApplyBorders&) = default;
};

struct TCondFmtBorders {
  TDzvOneBorder Left, Top, Right, Bottom;
};

// What a matching rule does to a cell.
class TConditionalFormatDef : public TDudoZovObject {
 public:
  virtual std::shared_ptr<TConditionalFormatDef> Clone() const = 0;
  virtual int32_t Validate() const = 0;
};

class TConditionalFormatDefStandard : public TConditionalFormatDef {
 public:
  bool HasNumberFormat = false;
  plat::UString NumberFormat;
  TCondFmtApplyFont ApplyFont;
  TCondFmtFont Font;
  TCondFmtApplyFill ApplyFill;
  TDzvFillPattern Fill;
  TCondFmtApplyBorders ApplyBorders;
  TCondFmtBorders Borders;

  bool HasFont() const { return !ApplyFont.IsEmpty(); }
  bool HasBorders() const { return !ApplyBorders.IsEmpty(); }
  std::shared_ptr<TConditionalFormatDef> Clone() const override;
  int32_t Validate() const override { return CondFmtError::None; }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

// A threshold: a number, a percent, a formula... ; empty Value for min and max.
class TConditionalFormatValueObject : public TDudoZovObject {
 public:
  TConditionalFormatValueObject() = default;
  TConditionalFormatValueObject(bool greaterOrEqual, TCfvoType valueType, plat::UString value)
      : GreaterOrEqual(greaterOrEqual), ValueType(valueType), Value(std::move(value)) {}
  bool GreaterOrEqual = false;
  TCfvoType ValueType = TCfvoType::Num;
  plat::UString Value;

  std::unique_ptr<TConditionalFormatValueObject> Clone() const {
    return std::make_unique<TConditionalFormatValueObject>(*this);
  }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

// Value lists and colour lists hash by identity, as mutable objects.
class TConditionalFormatValueList : public TDudoZovObject {
 public:
  // An absent object is ignored; the list owns what it holds.
  void Add(std::unique_ptr<TConditionalFormatValueObject> value);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TConditionalFormatValueObject& Items(int32_t index) const;
  void Clear() { items_.clear(); }
  std::unique_ptr<TConditionalFormatValueList> Clone() const;
  bool Equals(const TDudoZovObject* other) const override;

 private:
  std::vector<std::unique_ptr<TConditionalFormatValueObject>> items_;
};

class TConditionalFormatColorList : public TDudoZovObject {
 public:
  void Add(const TExcelColor& color) { items_.push_back(color); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TExcelColor& Items(int32_t index);
  const TExcelColor& Items(int32_t index) const;
  void Assign(const TConditionalFormatColorList& other) { items_ = other.items_; }
  std::unique_ptr<TConditionalFormatColorList> Clone() const;
  bool Equals(const TDudoZovObject* other) const override;

 private:
  std::vector<TExcelColor> items_;
};

// The n-th colour belongs to the n-th value.
class TConditionalFormatValueAndColorList : public TDudoZovObject {
 public:
  std::unique_ptr<TConditionalFormatValueList> Values = std::make_unique<TConditionalFormatValueList>();
  std::unique_ptr<TConditionalFormatColorList> Colors = std::make_unique<TConditionalFormatColorList>();

  std::unique_ptr<TConditionalFormatValueAndColorList> Clone() const;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TConditionalFormatDefColorScale : public TConditionalFormatDef {
 public:
  std::unique_ptr<TConditionalFormatValueAndColorList> ValuesAndColors =
      std::make_unique<TConditionalFormatValueAndColorList>();

  std::shared_ptr<TConditionalFormatDef> Clone() const override;
  // Fewer than 2 values: 12; a colour count other than the value count: 13.
  int32_t Validate() const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TDataBarColors : public TDudoZovObject {
 public:
  TExcelColor FillColor, BorderColor, NegativeFillColor, NegativeBorderColor, AxisColor;
  std::unique_ptr<TDataBarColors> Copy() const { return std::make_unique<TDataBarColors>(*this); }
  void Assign(const TDataBarColors& other) { *this = other; }
};

class TConditionalFormatDefDataBar : public TConditionalFormatDef {
 public:
  std::unique_ptr<TConditionalFormatValueObject> MinValue;  // may be absent
  std::unique_ptr<TConditionalFormatValueObject> MaxValue;
  std::unique_ptr<TDataBarColors> Colors = std::make_unique<TDataBarColors>();
  int32_t MaxLength = 0;
  int32_t MinLength = 0;
  bool ShowValue = false;
  bool Border = false;
  bool Gradient = false;
  TDataBarDirection Direction = TDataBarDirection::Context;
  bool NegativeBarColorSameAsPositive = false;
  bool NegativeBarBorderColorSameAsPositive = false;
  TDataBarAxisPosition AxisPosition = TDataBarAxisPosition::Automatic;

  std::shared_ptr<TConditionalFormatDef> Clone() const override;
  int32_t Validate() const override { return CondFmtError::None; }
  // The thresholds, lengths and ShowValue; direction, axis and colours take no part.
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

struct TConditionalFormatCustomIconDef {
  int32_t IconSet = 0;
  int32_t IconIndex = 0;
};

class TConditionalFormatDefIconSet : public TConditionalFormatDef {
 public:
  // The thresholds from the second icon on.
  std::unique_ptr<TConditionalFormatValueList> Values = std::make_unique<TConditionalFormatValueList>();
  TCondFmtIconSet IconSet = 0;
  std::vector<TConditionalFormatCustomIconDef> CustomIcons;  // empty: the set's own icons
  bool Reverse = false;
  bool ShowValue = false;

  std::shared_ptr<TConditionalFormatDef> Clone() const override;
  // No set: 11; a value count other than the icons less one: 10.
  int32_t Validate() const override;
  // Custom icons take no part.
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

// Rules. Every rule is a shared, mutable object; its hash is its identity.
class TConditionalFormatRule : public TRefCountObject {
 public:
  TConditionType Kind;
  int32_t Priority = 0;  // lower first
  bool StopIfTrue = false;

  // A deep copy: equal to this rule, sharing no definition or list.
  virtual std::shared_ptr<TConditionalFormatRule> CloneRule() const = 0;
  // 9 for a priority below 1; rules with a definition answer its check.
  virtual int32_t Validate() const;
  bool Equals(const TDudoZovObject* other) const override;

 protected:
  TConditionalFormatRule(TConditionType kind, int32_t priority, bool stopIfTrue)
      : Kind(kind), Priority(priority), StopIfTrue(stopIfTrue) {}
};

// A rule of one of the formatting kinds: it applies a differential format.
class TConditionalFormatStandardDefRule : public TConditionalFormatRule {
 public:
  TConditionalFormatDefStandard& Def() const { return *def_; }
  int32_t Validate() const override;
  bool Equals(const TDudoZovObject* other) const override;
  // The second step of a deep copy: a definition of its own.
  void CloneDefinition();

 protected:
  using TConditionalFormatRule::TConditionalFormatRule;
  std::shared_ptr<TConditionalFormatDefStandard> def_ = std::make_shared<TConditionalFormatDefStandard>();
};

// A colour scale, data bar or icon set rule, with the formula a file may carry.
class TConditionalFormatValuesRule : public TConditionalFormatRule {
 public:
  plat::UString Formula;

 protected:
  TConditionalFormatValuesRule(TConditionType kind, int32_t priority, plat::UString formula)
      : TConditionalFormatRule(kind, priority, false), Formula(std::move(formula)) {}
};

// The deep copy every concrete rule shares: a field copy, then its own
// definition cloned.
template <typename TRule, typename TBase>
class TConditionalRuleImpl : public TBase {
 public:
  using TBase::TBase;
  std::shared_ptr<TConditionalFormatRule> CloneRule() const override {
    auto copy = std::make_shared<TRule>(static_cast<const TRule&>(*this));
    copy->CloneDefinition();
    return copy;
  }
};

class TConditionalExpressionRule
    : public TConditionalRuleImpl<TConditionalExpressionRule, TConditionalFormatStandardDefRule> {
 public:
  TConditionalExpressionRule(int32_t priority, bool stopIfTrue, plat::UString formula)
      : TConditionalRuleImpl(TConditionType::Expression, priority, stopIfTrue), Formula(std::move(formula)) {}
  static std::shared_ptr<TConditionalExpressionRule> Create(int32_t priority, bool stopIfTrue, plat::UString formula) {
    return std::make_shared<TConditionalExpressionRule>(priority, stopIfTrue, std::move(formula));
  }
  plat::UString Formula;
  bool Equals(const TDudoZovObject* other) const override;
};

class TConditionalCellIsRule : public TConditionalRuleImpl<TConditionalCellIsRule, TConditionalFormatStandardDefRule> {
 public:
  TConditionalCellIsRule(int32_t priority, bool stopIfTrue, TCellIsOperator op, plat::UString formula1,
                         plat::UString formula2)
      : TConditionalRuleImpl(TConditionType::CellIs, priority, stopIfTrue),
        Operator(op),
        Formula1(std::move(formula1)),
        Formula2(std::move(formula2)) {}
  static std::shared_ptr<TConditionalCellIsRule> Create(int32_t priority, bool stopIfTrue, TCellIsOperator op,
                                                        plat::UString formula1, plat::UString formula2) {
    return std::make_shared<TConditionalCellIsRule>(priority, stopIfTrue, op, std::move(formula1), std::move(formula2));
  }
  TCellIsOperator Operator;
  plat::UString Formula1;
  plat::UString Formula2;
  bool Equals(const TDudoZovObject* other) const override;
};

class TConditionalTopNRule : public TConditionalRuleImpl<TConditionalTopNRule, TConditionalFormatStandardDefRule> {
 public:
  TConditionalTopNRule(int32_t priority, bool stopIfTrue, int32_t rank, bool bottom, bool percent)
      : TConditionalRuleImpl(TConditionType::TopN, priority, stopIfTrue), Bottom(bottom), Percent(percent), Rank(rank) {}
  static std::shared_ptr<TConditionalTopNRule> Create(int32_t priority, bool stopIfTrue, int32_t rank, bool bottom,
                                                      bool percent) {
    return std::make_shared<TConditionalTopNRule>(priority, stopIfTrue, rank, bottom, percent);
  }
  bool Bottom;
  bool Percent;
  int32_t Rank;
  bool Equals(const TDudoZovObject* other) const override;
};

class TConditionalAboveAverageRule
    : public TConditionalRuleImpl<TConditionalAboveAverageRule, TConditionalFormatStandardDefRule> {
 public:
  TConditionalAboveAverageRule(int32_t priority, bool stopIfTrue, bool below, bool equalAverage, int32_t stdDev)
      : TConditionalRuleImpl(TConditionType::AboveAverage, priority, stopIfTrue),
        Below(below),
        EqualAverage(equalAverage),
        StdDev(stdDev) {}
  static std::shared_ptr<TConditionalAboveAverageRule> Create(int32_t priority, bool stopIfTrue, bool below,
                                                              bool equalAverage, int32_t stdDev) {
    return std::make_shared<TConditionalAboveAverageRule>(priority, stopIfTrue, below, equalAverage, stdDev);
  }
  bool Below;
  bool EqualAverage;
  int32_t StdDev;
  bool Equals(const TDudoZovObject* other) const override;
};

class TConditionalTimePeriodRule
    : public TConditionalRuleImpl<TConditionalTimePeriodRule, TConditionalFormatStandardDefRule> {
 public:
  TConditionalTimePeriodRule(int32_t priority, bool stopIfTrue, TTimePeriod period)
      : TConditionalRuleImpl(TConditionType::TimePeriod, priority, stopIfTrue), TimePeriod(period) {}
  static std::shared_ptr<TConditionalTimePeriodRule> Create(int32_t priority, bool stopIfTrue, TTimePeriod period) {
    return std::make_shared<TConditionalTimePeriodRule>(priority, stopIfTrue, period);
  }
  dzv::TTimePeriod TimePeriod;
  bool Equals(const TDudoZovObject* other) const override;
};

// A text rule: Text is a literal unless it begins with "=".
class TConditionalBaseTextRule : public TConditionalFormatStandardDefRule {
 public:
  plat::UString Text;
  bool Equals(const TDudoZovObject* other) const override;

 protected:
  TConditionalBaseTextRule(TConditionType kind, int32_t priority, bool stopIfTrue, plat::UString text)
      : TConditionalFormatStandardDefRule(kind, priority, stopIfTrue), Text(std::move(text)) {}
};

// A rule kind that adds nothing to its base but its kind.
template <typename TRule, typename TBase, TConditionType kKind>
class TConditionalPlainRule : public TConditionalRuleImpl<TRule, TBase> {
 public:
  template <typename... TArgs>
  explicit TConditionalPlainRule(int32_t priority, bool stopIfTrue, TArgs&&... args)
      : TConditionalRuleImpl<TRule, TBase>(kKind, priority, stopIfTrue, std::forward<TArgs>(args)...) {}
  template <typename... TArgs>
  static std::shared_ptr<TRule> Create(int32_t priority, bool stopIfTrue, TArgs&&... args) {
    return std::make_shared<TRule>(priority, stopIfTrue, std::forward<TArgs>(args)...);
  }
};

class TConditionalContainsTextRule : public TConditionalPlainRule<TConditionalContainsTextRule, TConditionalBaseTextRule, TConditionType::ContainsText> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};
class TConditionalNotContainsTextRule : public TConditionalPlainRule<TConditionalNotContainsTextRule, TConditionalBaseTextRule, TConditionType::NotContainsText> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};
class TConditionalBeginsWithTextRule : public TConditionalPlainRule<TConditionalBeginsWithTextRule, TConditionalBaseTextRule, TConditionType::BeginsWith> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};
class TConditionalEndsWithTextRule : public TConditionalPlainRule<TConditionalEndsWithTextRule, TConditionalBaseTextRule, TConditionType::EndsWith> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};
class TConditionalUniqueValuesRule : public TConditionalPlainRule<TConditionalUniqueValuesRule, TConditionalFormatStandardDefRule, TConditionType::UniqueValues> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};
class TConditionalDuplicateValuesRule : public TConditionalPlainRule<TConditionalDuplicateValuesRule, TConditionalFormatStandardDefRule, TConditionType::DuplicateValues> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};
class TConditionalContainsBlanksRule : public TConditionalPlainRule<TConditionalContainsBlanksRule, TConditionalFormatStandardDefRule, TConditionType::ContainsBlanks> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};
class TConditionalNotContainsBlanksRule : public TConditionalPlainRule<TConditionalNotContainsBlanksRule, TConditionalFormatStandardDefRule, TConditionType::NotContainsBlanks> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};
class TConditionalContainsErrorsRule : public TConditionalPlainRule<TConditionalContainsErrorsRule, TConditionalFormatStandardDefRule, TConditionType::ContainsErrors> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};
class TConditionalNotContainsErrorsRule : public TConditionalPlainRule<TConditionalNotContainsErrorsRule, TConditionalFormatStandardDefRule, TConditionType::NotContainsErrors> {
 public:
  using TConditionalPlainRule::TConditionalPlainRule;
};

// The values rules own a definition of their own kind.
template <typename TRule, typename TDef, TConditionType kKind>
class TConditionalValuesRuleOf : public TConditionalRuleImpl<TRule, TConditionalFormatValuesRule> {
 public:
  TConditionalValuesRuleOf(int32_t priority, plat::UString formula)
      : TConditionalRuleImpl<TRule, TConditionalFormatValuesRule>(kKind, priority, std::move(formula)) {}
  static std::shared_ptr<TRule> Create(int32_t priority, plat::UString formula = {}) {
    return std::make_shared<TRule>(priority, std::move(formula));
  }
  TDef& Def() const { return *def_; }
  int32_t Validate() const override {
    TConditionalFormatRule::Validate();  // the priority check runs but does not decide
    return def_ ? def_->Validate() : CondFmtError::None;
  }
  bool Equals(const TDudoZovObject* other) const override {
    const auto* o = dynamic_cast<const TRule*>(other);
    return o && TConditionalFormatRule::Equals(other) && SameFormula(o->Formula) && ObjEquals(def_.get(), o->def_.get());
  }
  void CloneDefinition() { def_ = std::static_pointer_cast<TDef>(def_->Clone()); }

 private:
  bool SameFormula(const plat::UString& other) const { return StrEquals(this->Formula, other, 3); }
  std::shared_ptr<TDef> def_ = std::make_shared<TDef>();
};

class TConditionalColorScaleRule
    : public TConditionalValuesRuleOf<TConditionalColorScaleRule, TConditionalFormatDefColorScale,
                                      TConditionType::ColorScale> {
 public:
  using TConditionalValuesRuleOf::TConditionalValuesRuleOf;
};
class TConditionalDataBarRule
    : public TConditionalValuesRuleOf<TConditionalDataBarRule, TConditionalFormatDefDataBar, TConditionType::DataBar> {
 public:
  using TConditionalValuesRuleOf::TConditionalValuesRuleOf;
};
class TConditionalIconSetRule
    : public TConditionalValuesRuleOf<TConditionalIconSetRule, TConditionalFormatDefIconSet, TConditionType::IconSet> {
 public:
  using TConditionalValuesRuleOf::TConditionalValuesRuleOf;
};

// One conditional format: its rules and its 1-based ranges.
struct TConditionalFormat {
  std::vector<std::shared_ptr<TConditionalFormatRule>> Rules;
  std::vector<TXlsCellRange> Ranges;
  bool Pivot = false;
};

void SetConditionalFormat(TConditionalFormat& format, std::vector<TXlsCellRange> ranges,
                          std::vector<std::shared_ptr<TConditionalFormatRule>> rules, bool pivot);
void ClearConditionalFormat(TConditionalFormat& format);
// The first error found: ranges, then rules, then each range, then each rule.
int32_t ValidateConditionalFormat(const TConditionalFormat& format);

// What the cell renderer draws for a data bar and an icon set.
struct TDrawingConditionalFormatDataBar {
  bool HasBar = false;
  bool HideValue = false;
  TUIRectangle Bounds;  // fractions of the cell
  TUIColor FillColor, BorderColor, AxisColor;  // the empty colour for none
  bool Gradient = false;
  bool RightToLeft = false;
};

struct TDrawingConditionalFormatIconSet {
  bool HasIcon = false;
  bool HideValue = false;
  TCondFmtIconSet IconSet = 0;
  int32_t IconIndex = 0;  // 0-based within the set
};

class TDrawingConditionalFormat : public TRefCountObject {
 public:
  TDrawingConditionalFormat(const TDrawingConditionalFormatDataBar& dataBar,
                            const TDrawingConditionalFormatIconSet& iconSet)
      : dataBar_(dataBar), iconSet_(iconSet) {}
  static std::shared_ptr<TDrawingConditionalFormat> Create(const TDrawingConditionalFormatDataBar& dataBar,
                                                           const TDrawingConditionalFormatIconSet& iconSet) {
    return std::make_shared<TDrawingConditionalFormat>(dataBar, iconSet);
  }
  TDrawingConditionalFormatDataBar GetDataBar() const { return dataBar_; }
  TDrawingConditionalFormatIconSet GetIconSet() const { return iconSet_; }
  void SetDataBar(const TDrawingConditionalFormatDataBar& value) { dataBar_ = value; }
  void SetIconSet(const TDrawingConditionalFormatIconSet& value) { iconSet_ = value; }

 private:
  TDrawingConditionalFormatDataBar dataBar_;
  TDrawingConditionalFormatIconSet iconSet_;
};

}  // namespace dzv
