#pragma once
// Parsed tokens back to formula text: what users read, what xlsx files
// store (without "=", with "_xlfn." names) and what error messages quote.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaCellList;
class IFormulaGlobals;
class TParsedTokenList;

// cellRow and cellCol (0-based) are the cell that owns the formula; R1C1
// text when referenceStyle is 1, a cell list is given and xlsx is not set.
// A stringLimit above 0 caps text constants (core error 166). The two
// prefix flags are handed to the sheet reference text. An empty list gives
// an empty text. Tokens that have no text raise xls message 10.
plat::UString ConvertTokensToText(const TParsedTokenList& tokens, int32_t cellRow, int32_t cellCol,
                                  int32_t referenceStyle, bool omitEquals, bool workbookPrefix, bool allowEmptyPrefix,
                                  bool xlsx, int32_t stringLimit, IFormulaGlobals* globals, IFormulaCellList* cells);
plat::UString GetFormulaTextEx(const TParsedTokenList& tokens, int32_t cellRow, int32_t cellCol,
                               int32_t referenceStyle, bool xlsx, int32_t stringLimit, IFormulaGlobals* globals,
                               IFormulaCellList* cells);
// The text a cell shows, with "=".
plat::UString GetFormulaText(const TParsedTokenList& tokens, int32_t cellRow, int32_t cellCol, int32_t referenceStyle,
                             IFormulaCellList* cells);

}  // namespace dzv
