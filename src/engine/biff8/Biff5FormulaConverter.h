#pragma once
// Rewrites parsed-formula bytes between the older binary workbook forms
// (versions 2 to 5, and the handheld form) and the BIFF8 form the record
// model keeps. One converter serves one formula: convert, then size the
// target with TotalSize and fill it with WriteTo.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Encodings.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IReferencesOwner;
class TExternSheetInFileList;
class TExternSheetList;
class TReferences;

// The token id (or array value type) that stopped a conversion.
class TFormulaErrorValue {
 public:
  explicit TFormulaErrorValue(int32_t value) : Value(value) {}
  int32_t Value;
};

class TBiff5FormulaConverter {
 public:
  TBiff5FormulaConverter();

  // Converts the tokens in source[tokenStart, tokenEnd) and the array data
  // after them. version: 2, 3, 4 or 5 (5 also for the handheld form).
  // stringMode 1: string tokens hold 8-bit text with a 1-byte length,
  // decoded with encoding; other modes: they are BIFF8 short strings.
  // An unconvertible token raises xls message 10 naming it.
  void ConvertLegacy(const plat::TBytes& source, int32_t tokenStart, bool isName, int32_t version,
                     const TDzvEncoding& encoding, int32_t stringMode, const TExternSheetInFileList* inFileList,
                     TExternSheetList* externSheets, int32_t tokenEnd);
  // BIFF8 tokens from tokenStart to the end of source into the handheld form;
  // null on success, else the first token that form cannot hold.
  std::unique_ptr<TFormulaErrorValue> ConvertToPxl(const plat::TBytes& source, int32_t tokenStart,
                                                   TReferences& references, IReferencesOwner& sheets);

  int32_t TotalSize() const;
  int32_t ExtraDataSize() const { return static_cast<int32_t>(extraData_.size()); }
  // Copies the tokens, then the array data; they must end exactly at the end
  // of target.
  void WriteTo(plat::TBytes& target, int32_t offset) const;

 private:
  std::vector<plat::TBytes> chunks_;
  plat::TBytes extraData_;
  TDzvEncoding encoding_;
};

}  // namespace dzv
