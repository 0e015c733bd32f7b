#pragma once
// The copy and the registry maker of a function token class whose
// constructor takes (argument count, token id, source).

#include "engine/formulas/FunctionTokenFactory.h"

namespace dzv {

template <typename T>
TTokenPtr CopyFunctionToken(const TBaseFunctionToken& token) {
  return MakeToken<T>(token.ArgCount, token.Id, TFunctionTokenSource::Create(token.FunctionData, nullptr));
}

template <typename T>
TFunctionTokenMaker FunctionTokenMaker() {
  return [](int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source) {
    return MakeToken<T>(argCount, tokenId, source);
  };
}

}  // namespace dzv
