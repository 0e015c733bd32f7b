#pragma once
// A cell formula whose BIFF8 bytes hold a token the engine does not read (a
// label reference of a natural-language formula, a fixed call of a function
// the table has with a varying count, an id no reader knows). The cell is
// not lost: the formula becomes one constant, the result it was read with,
// whose bytes are the formula's own, written back unchanged to BIFF8. Every
// other form (text, xlsx, evaluation) sees the constant.

#include <cstdint>
#include <memory>

#include "engine/formulas/ParsedToken.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TParsedTokenList;
struct TSingleFormulaValue;

class TKeptBiff8Formula {
 public:
  TKeptBiff8Formula(plat::TBytes expression, plat::TBytes extra)
      : Expression(std::move(expression)), Extra(std::move(extra)) {}
  virtual ~TKeptBiff8Formula() = default;
  const plat::TBytes Expression;  // the parsed expression (cce bytes)
  const plat::TBytes Extra;       // its extra data
};

// The kept formula of a token, or null.
const TKeptBiff8Formula* AsKeptBiff8Formula(const TBaseParsedToken* token);
// The kept formula of a list that is one, or null.
const TKeptBiff8Formula* KeptBiff8FormulaOf(const TParsedTokenList* tokens);

// A list of one constant token of the value (an empty value is the empty
// text) that writes the given bytes.
std::unique_ptr<TParsedTokenList> MakeKeptBiff8Formula(const TKeptBiff8Formula& bytes,
                                                       const TSingleFormulaValue& value);

}  // namespace dzv
