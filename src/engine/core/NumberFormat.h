#pragma once
// The number format engine: a cell value and a workbook number format
// ("#,##0.00;[Red]-#,##0.00", "dd/mm/yyyy h:mm", "# ?/?") to the text that
// cells show, with the colour the format asks for. Formatting never raises.

#include <array>
#include <vector>
#include <cstdint>

#include "engine/core/AdaptativeFormats.h"
#include "engine/core/CellValue.h"
#include "engine/core/RichString.h"
#include "engine/core/UIColor.h"
#include "platform/rtl/UString.h"

namespace dzv {

// What number formats ask of a workbook.
class INumberFormatWorkbook {
 public:
  virtual ~INumberFormatWorkbook() = default;
  virtual bool GetDates1904() = 0;
  virtual bool GetHideZeroValues() = 0;
  // 1-based palette entry, 1..56.
  virtual TUIColor GetPaletteColor(int32_t index) = 0;
};

inline constexpr const char16_t* kNoSectionText = u"###################";

struct TFormatSection {
  plat::UString Text;
  int32_t ConditionPosition = 0;  // index after the "[" of the condition; 0 when none
};

struct TResultCondition {
  bool SuppressMinus = false;
  bool SuppressMinusWhenOther = false;
  bool Complement = false;
  bool Present = false;
};

// A format split into its four slots: positive, negative, zero, text.
class TFormatSections {
 public:
  explicit TFormatSections(plat::UStringView format);

  int32_t SectionCount() const { return count_; }
  const TFormatSection& Section(int32_t slot) const { return sections_[static_cast<size_t>(slot)]; }
  bool IsNumeric(int32_t slot) const { return numeric_[static_cast<size_t>(slot)]; }
  bool HasTextSection() const { return count_ == 4 && sections_[3].Text != u"@"; }

  // The section for x; found false when none applies.
  bool GetSection(double x, bool& suppressMinus, plat::UString& text, bool& nonNumeric, int32_t& slot) const;
  // At a position after "[": whether a condition stands there and whether x matches it.
  bool EvaluateCondition(int32_t position, double x, bool& matches, TResultCondition& result) const;

 private:
  plat::UString format_;
  std::array<TFormatSection, 4> sections_;
  int32_t count_ = 1;
  std::array<bool, 4> numeric_{};
};

class TDzvNumberFormat {
 public:
  static TRichString FormatValue(const TCellValue& value, plat::UStringView format, TUIColor& color,
                                 INumberFormatWorkbook* workbook);
  static plat::UString FormatValueToString(const TCellValue& value, plat::UStringView format,
                                           INumberFormatWorkbook* workbook);
  static TRichString FormatValueKinds(const TCellValue& value, plat::UStringView format, TUIColor& color,
                                      INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime);
  static TRichString FormatValueDetailed(const TCellValue& value, plat::UStringView format, TUIColor& color,
                                         INumberFormatWorkbook* workbook, TAdaptativeFormats& adaptative,
                                         bool& hasDate, bool& hasTime);
  // The flag replaces the workbook's hide-zero option.
  static TRichString FormatValueWithZeroFlag(const TCellValue& value, plat::UStringView format, TUIColor& color,
                                             bool hideZero, INumberFormatWorkbook* workbook);
  static bool HasDateOrTime(plat::UStringView format);
  static plat::UString GetLocalDateFormat();
  static plat::UString GetLocalDateTimeFormat();
};

// The fraction nearest to value whose denominator is at most maxDenominator
// (a tie goes to the smaller denominator).
void BestFraction(double value, double maxDenominator, double& numerator, double& denominator);

}  // namespace dzv
