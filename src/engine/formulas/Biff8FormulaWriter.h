#pragma once
// A parsed token list to BIFF8 formula bytes: the expression followed by
// the extra data of its array constants and memory areas. Token indexes of
// jumps become byte offsets; functions that BIFF8 does not know are called
// through their "_xlfn." names.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaNameList;
class TParsedTokenList;

// What kind of record holds the formula; each refuses some tokens, which
// are written as the #N/A constant instead.
enum TFormulaKind : int32_t {
  FormulaKindCell = 0,  // cells and object links
  FormulaKindName = 1,
  FormulaKindDataValidation = 2,
  FormulaKindConditionalFormat = 3,
  FormulaKindChart = 4,
};

// bytes gets the expression and its extra data, expressionLength the size a
// record stores as the formula's size. Names give the indexes of "_xlfn."
// names (core error 52 when one is missing; 0 without names). Rows, columns
// and offsets outside BIFF8 raise xls messages 49 and 50; texts over 255
// characters core error 166; arrays of more than 256 columns core error
// 103, of more rows than the format has 104.
void EncodeTokensToBiff8(IFormulaNameList* names, const TParsedTokenList& tokens, int32_t formulaKind,
                         plat::TBytes& bytes, int32_t& expressionLength);

// The size of the extra data (array constants) that follows the expression of
// tokens read from a record: what writing them again gives; 0 when they cannot
// be written.
int64_t Biff8ExtraDataSize(IFormulaNameList* names, const TParsedTokenList& tokens, int32_t formulaKind);

}  // namespace dzv
