/*
 * Implements the workbook's token cache. Function tokens sit in a dictionary keyed by function id,
 * token id and argument count. Space tokens sit in two fixed tables indexed by kind and count, one
 * table per volatile flag. Array tokens are keyed by their own address. Space and function tokens
 * are shared, so CloneWithCache on a space token returns the target cache's token, and
 * GetSpaceToken makes one only on the first request for its key.
 */
#include "engine/formulas/FunctionCache.h"

#include "engine/core/MicroCollections.h"
#include "engine/formulas/ArrayDataToken.h"
#include "engine/formulas/FunctionToken.h"

namespace dzv {

TTokenPtr TAttrSpaceToken::CloneWithCache(TFunctionCache& cache) const {
  return TTokenPtr(cache.GetSpaceToken(SpaceKind, SpaceCount, Volatile));
}

// Tokens match when they are of the same class and agree on kind, count and volatile flag.
bool TAttrSpaceToken::SameToken(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TAttrSpaceToken*>(other);
  return o->SpaceKind == SpaceKind && o->SpaceCount == SpaceCount && o->Volatile == Volatile;
}

// Raises for negative indexes as well as for large ones, so the unsigned cast never wraps.
size_t TAttrSpaceCache::Check(int32_t index, int32_t size) {
  if (index < 0 || index >= size) RaiseIndexOutOfBounds();
  return static_cast<size_t>(index);
}

TAttrSpaceToken* TAttrSpaceCache::TryGet(int32_t kind, int32_t count, bool isVolatile) const {
  // The volatile flag selects table 1, otherwise table 0; an empty slot returns null.
  return (*tables_[isVolatile ? 1 : 0])[Check(kind, kKinds)][Check(count, kCounts)].get();
}

void TAttrSpaceCache::Put(int32_t kind, int32_t count, std::unique_ptr<TAttrSpaceToken> token, bool isVolatile) {
  (*tables_[isVolatile ? 1 : 0])[Check(kind, kKinds)][Check(count, kCounts)] = std::move(token);
}

TFunctionCache::TFunctionCache() = default;
TFunctionCache::~TFunctionCache() = default;

TBaseFunctionToken* TFunctionCache::TryGetFunctionToken(int32_t functionId, int32_t tokenId, int32_t argCount) const {
  TBaseFunctionToken* token = nullptr;
  return functions_.TryGetValue(TFunctionKey::Create(functionId, tokenId, argCount), token) ? token : nullptr;
}

void TFunctionCache::AddFunctionToken(int32_t functionId, int32_t tokenId, int32_t argCount,
                                      TBaseFunctionToken* token) {
  const TFunctionKey key = TFunctionKey::Create(functionId, tokenId, argCount);
  // Checked before Add so that a duplicate raises while the caller still owns the token.
  if (functions_.ContainsKey(key)) RaiseDuplicatedKey();
  functions_.Add(key, token);
}

TAttrSpaceToken* TFunctionCache::GetSpaceToken(int32_t kind, int32_t count, bool isVolatile) {
  if (TAttrSpaceToken* found = spaces_.TryGet(kind, count, isVolatile)) return found;
  auto token = std::make_unique<TAttrSpaceToken>(kind, count, isVolatile);
  // The pointer is taken before the move, because token is empty after Put.
  TAttrSpaceToken* made = token.get();
  spaces_.Put(kind, count, std::move(token), isVolatile);
  return made;
}

void TFunctionCache::AddArrayToken(std::unique_ptr<TArrayDataToken> token) {
  // Using the token's own address as its key gives every array token a distinct entry, and the
  // dictionary then owns it.
  TArrayDataToken* key = token.get();
  arrays_.Add(key, std::move(token));
}

}  // namespace dzv
