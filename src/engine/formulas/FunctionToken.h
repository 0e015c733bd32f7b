#pragma once
// The base of every function call token. Calls carry no state of their own,
// so a workbook shares one token per function, identifier and argument
// count through its function cache.

#include <cstdint>

#include "engine/formulas/FunctionData.h"
#include "engine/formulas/ParsedToken.h"

namespace dzv {

class TBaseFunctionToken : public TBaseParsedToken {
 public:
  // With a cache in the source, the new token is registered there, and the
  // cache owns it; the caller must not make a second token of one key.
  TBaseFunctionToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source);

  // The identifier with its class.
  int32_t Id;
  const TCellFunctionData* FunctionData;  // not owned

  const TCellFunctionData* GetFunctionData() const { return FunctionData; }
  TFunctionKey Key() const { return TFunctionKey::Create(FunctionData->Id, Id, ArgCount); }

  // Evaluator classes implement CreateCopy (the same class, identifier and
  // row, made without a cache) and Evaluate.
  int32_t GetId() const override { return Id; }
  TTokenPtr Clone() const override { return TTokenPtr(const_cast<TBaseFunctionToken*>(this)); }
  // The target cache's token of this key, made there when missing.
  TTokenPtr CloneWithCache(TFunctionCache& cache) const override;
  bool IsCached() const override { return true; }
  bool IsShared() const override { return true; }
  // Another token of the cache for another identifier; this one never changes.
  TBaseParsedToken* ChangeTokenClass(int32_t newId, TFunctionCache* cache) override;
  void SetIdInPlace(int32_t id) override { Id = id; }
  // Any function token with the same identifier, argument count and row.
  bool SameToken(const TBaseParsedToken* other) const override;
  TTokenKind TokenKind() const override { return TTokenKind::Function; }
};

// The token as a function token, or null for any other kind.
const TBaseFunctionToken* AsFunctionToken(const TBaseParsedToken* token);

}  // namespace dzv
