#pragma once
// The copy and the registry maker of a function token class whose
// constructor takes (argument count, token id, source), then the class's
// own constant fields.

#include "engine/formulas/FunctionTokenFactory.h"

namespace dzv {

// A token's copy for CreateCopy: the same class, identifier, argument count
// and row, made without a cache, with the class's own constant fields.
template <typename T, typename... Fields>
TTokenPtr CopyOfToken(const TBaseFunctionToken& token, Fields... fields) {
  return MakeToken<T>(token.ArgCount, token.Id, TFunctionTokenSource::Create(token.FunctionData, nullptr), fields...);
}

// The registry's maker of a token class with constant fields.
template <typename T, typename... Fields>
TFunctionTokenMaker TokenMakerOf(Fields... fields) {
  return [=](int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source) {
    return MakeToken<T>(argCount, tokenId, source, fields...);
  };
}

}  // namespace dzv
