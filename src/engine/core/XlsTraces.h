#pragma once
// Trace records of the workbook readers and writers: problems they recover
// from and report instead of raising. Each carries its kind code and the
// message text; the fields after it name what was wrong.

#include "engine/core/DudoZovTrace.h"

namespace dzv {

// A sheet with more manual page breaks than the format holds; the first ones
// are written.
class TXlsTooManyPageBreaksError : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 256;
  TXlsTooManyPageBreaksError(plat::UString message, plat::UString sheetName)
      : TDudoZovErrorInfo(kType, std::move(message)), SheetName(std::move(sheetName)) {}
  plat::UString SheetName;
};

// A conditional format rule an .xls file cannot hold (a reference to
// another sheet, an icon set or custom icons the records do not know, a
// text rule whose operand is a formula), left out of the save.
class TXlsConditionalFormatLeftOutError : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 261;
  TXlsConditionalFormatLeftOutError(plat::UString message, plat::UString sheetName, plat::UString range)
      : TDudoZovErrorInfo(kType, std::move(message)), SheetName(std::move(sheetName)), Range(std::move(range)) {}
  plat::UString SheetName;
  plat::UString Range;  // the format's ranges, as "A1:B2 D4"
};

// A defined name of an xlsx file that could not be read.
class TXlsxInvalidNameError : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 258;
  TXlsxInvalidNameError(plat::UString message, plat::UString name, plat::UString formula, plat::UString sheet)
      : TDudoZovErrorInfo(kType, std::move(message)),
        Name(std::move(name)),
        Formula(std::move(formula)),
        Sheet(std::move(sheet)) {}
  plat::UString Name;
  plat::UString Formula;
  plat::UString Sheet;
};

// A part an xlsx package refers to but does not hold.
class TXlsxMissingPartError : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 259;
  TXlsxMissingPartError(plat::UString message, plat::UString packageName, plat::UString partName)
      : TDudoZovErrorInfo(kType, std::move(message)),
        PackageName(std::move(packageName)),
        PartName(std::move(partName)) {}
  plat::UString PackageName;
  plat::UString PartName;
};

// An image that could not be decoded while rendering.
class TRenderCorruptImageError : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 513;
  explicit TRenderCorruptImageError(plat::UString message) : TDudoZovErrorInfo(kType, std::move(message)) {}
};

// A file the HTML export could not write because it is in use.
class THtmlSaveSharingViolationError : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 1024;
  THtmlSaveSharingViolationError(plat::UString message, plat::UString fileName)
      : TDudoZovErrorInfo(kType, std::move(message)), SharedFileName(std::move(fileName)) {}
  plat::UString SharedFileName;
};

// An external name that could not be read and was replaced.
class TRecoveryInvalidNameError : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 1536;
  TRecoveryInvalidNameError(plat::UString message, plat::UString name, int32_t index, plat::UString replacement)
      : TDudoZovErrorInfo(kType, std::move(message)),
        Name(std::move(name)),
        Index(index),
        Replacement(std::move(replacement)) {}
  plat::UString Name;
  int32_t Index;  // 1-based
  plat::UString Replacement;
};

// A formula whose tokens could not be read.
class TRecoveryInvalidFormulaTokens : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 1537;
  TRecoveryInvalidFormulaTokens(plat::UString message, plat::UString cellReference)
      : TDudoZovErrorInfo(kType, std::move(message)), CellReference(std::move(cellReference)) {}
  plat::UString CellReference;
};

// A number format text the reader kept although it is too long.
class TRecoveryInvalidFormat : public TDudoZovErrorInfo {
 public:
  static constexpr int32_t kType = 1538;
  TRecoveryInvalidFormat(plat::UString message, plat::UString formatText, plat::UString sourceReference)
      : TDudoZovErrorInfo(kType, std::move(message)),
        FormatText(std::move(formatText)),
        SourceReference(std::move(sourceReference)) {}
  plat::UString FormatText;
  plat::UString SourceReference;
};

}  // namespace dzv
