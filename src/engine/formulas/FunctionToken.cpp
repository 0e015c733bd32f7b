/*
 * Implements function call tokens as shared objects owned by a cache. Each cache holds one token
 * per function id, identifier and argument count. Cloning or changing class returns that cached
 * token, or registers a fresh copy through AddCopy, which frees the copy itself if registration
 * throws.
 */
#include "engine/formulas/FunctionToken.h"

#include "engine/formulas/FunctionCache.h"

namespace dzv {
namespace {

// Puts a fresh copy into the cache, which owns it from then on.
TBaseFunctionToken* AddCopy(TTokenPtr copy, int32_t id, TFunctionCache& cache) {
  auto* token = static_cast<TBaseFunctionToken*>(copy.get());
  // The copy still carries the source identifier, so it takes the new one before its key is built.
  token->SetIdInPlace(id);
  try {
    cache.AddFunctionToken(token->FunctionData->Id, id, token->ArgCount, token);
  } catch (...) {
    // On a duplicate key the cache has not taken the token, so it is deleted here and the error
    // passed on.
    std::default_delete<TBaseParsedToken>()(copy.release());
    throw;
  }
  (void)copy.release();
  return token;
}

}  // namespace

TBaseFunctionToken::TBaseFunctionToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TBaseParsedToken(argCount), Id(tokenId), FunctionData(source.FunctionData) {
  if (source.Cache) source.Cache->AddFunctionToken(FunctionData->Id, Id, ArgCount, this);
}

TTokenPtr TBaseFunctionToken::CloneWithCache(TFunctionCache& cache) const {
  if (TBaseFunctionToken* found = cache.TryGetFunctionToken(FunctionData->Id, Id, ArgCount)) return TTokenPtr(found);
  return TTokenPtr(AddCopy(CreateCopy(), Id, cache));
}

TBaseParsedToken* TBaseFunctionToken::ChangeTokenClass(int32_t newId, TFunctionCache* cache) {
  // With the same identifier, or with no cache to hold another token, this token is returned
  // unchanged.
  if (newId == Id) return this;
  if (!cache) return this;
  if (TBaseFunctionToken* found = cache->TryGetFunctionToken(FunctionData->Id, newId, ArgCount)) return found;
  return AddCopy(CreateCopy(), newId, *cache);
}

bool TBaseFunctionToken::SameToken(const TBaseParsedToken* other) const {
  const TBaseFunctionToken* o = AsFunctionToken(other);
  // Rows are compared by address, so two separate rows with equal contents do not match.
  return o && o->Id == Id && o->ArgCount == ArgCount && o->FunctionData == FunctionData;
}

const TBaseFunctionToken* AsFunctionToken(const TBaseParsedToken* token) {
  if (!token) return nullptr;
  const TTokenKind kind = token->TokenKind();
  // Unsupported-function tokens also count as function tokens.
  return kind == TTokenKind::Function || kind == TTokenKind::UnsupportedFunction
             ? static_cast<const TBaseFunctionToken*>(token)
             : nullptr;
}

}  // namespace dzv
