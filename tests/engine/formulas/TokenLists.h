#pragma once
// Building formulas token by token for the tests and benchmarks (the text
// parser comes later): constants, references by their A1 text, operators.

#include <utility>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ArrayDataToken.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/OperatorTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/RefOperatorTokens.h"

namespace dzvtest {

inline dzv::TTokenPtr Num(double v) { return dzv::MakeToken<dzv::TNumDataToken>(v); }
inline dzv::TTokenPtr Str(const char16_t* s) { return dzv::MakeToken<dzv::TStrDataToken>(plat::UString(s)); }
inline dzv::TTokenPtr Bool(bool b) { return dzv::MakeToken<dzv::TBoolDataToken>(b); }
inline dzv::TTokenPtr Err(int32_t code) { return dzv::MakeToken<dzv::TErrDataToken>(code); }
inline dzv::TTokenPtr Missing() { return dzv::TTokenPtr(dzv::SharedToken(0x16)); }
inline dzv::TTokenPtr Paren() { return dzv::TTokenPtr(dzv::SharedToken(0x15)); }
// Operators by identifier: 0x03 +, 0x04 -, 0x05 *, 0x06 /, 0x07 ^, 0x08 &,
// 0x09 < .. 0x0E <>, 0x0F space, 0x10 comma, 0x11 colon, 0x12 unary +,
// 0x13 unary -, 0x14 %.
inline dzv::TTokenPtr Op(int32_t id) { return dzv::TTokenPtr(dzv::SharedToken(id)); }

// A relative reference from its A1 text ("$" makes a part absolute).
inline dzv::TTokenPtr Ref(const char16_t* a1) {
  dzv::TCellAddress a;
  a.Parse(a1);
  return dzv::MakeToken<dzv::TRefToken>(0x44, a.Row - 1, a.Col - 1, a.RowAbsolute, a.ColAbsolute);
}
inline dzv::TTokenPtr Area(const char16_t* first, const char16_t* last) {
  dzv::TCellAddress a, b;
  a.Parse(first);
  b.Parse(last);
  return dzv::MakeToken<dzv::TAreaToken>(0x25, a.Row - 1, a.Col - 1, b.Row - 1, b.Col - 1, a.RowAbsolute,
                                         a.ColAbsolute, b.RowAbsolute, b.ColAbsolute);
}

template <typename... T>
std::vector<dzv::TTokenPtr> Tokens(T&&... tokens) {
  std::vector<dzv::TTokenPtr> v;
  (v.push_back(std::move(tokens)), ...);
  return v;
}

// Array constants are shared tokens; the cache keeps them alive.
class TArrays {
 public:
  dzv::TTokenPtr Make(std::vector<std::vector<dzv::TSingleFormulaValue>> rows) {
    auto data = std::make_shared<dzv::TFormulaValueGrid>(dzv::TFormulaValueGrid::FromRows(rows));
    auto token = std::make_unique<dzv::TArrayDataToken>(0x60, data);
    dzv::TArrayDataToken* raw = token.get();
    cache_.AddArrayToken(std::move(token));
    return dzv::TTokenPtr(raw);
  }

 private:
  dzv::TFunctionCache cache_;
};

inline dzv::TSingleFormulaValue N(double v) { return dzv::TSingleFormulaValue::FromNumber(v); }
inline dzv::TSingleFormulaValue S(const char16_t* s) { return dzv::TSingleFormulaValue::FromString(s); }
inline dzv::TSingleFormulaValue E(int32_t code) { return dzv::TSingleFormulaValue::FromError(code); }

// A value's text: numbers as the engine writes them, arrays as
// {a,b;c,d}, errors and Booleans by their names.
inline plat::UString Text(const dzv::TFormulaValue& v) {
  if (!v.IsArray()) return v.ToString();
  plat::UString r = u"{";
  const auto& rows = *v.Array;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) r += u";";
    for (size_t j = 0; j < rows[i].size(); ++j) {
      if (j > 0) r += u",";
      r += rows[i][j].ToString();
    }
  }
  return r + u"}";
}

}  // namespace dzvtest
