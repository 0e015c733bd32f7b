/*
 * Keeps a registry of token makers by function id and hands out operator and function tokens from
 * it. GetFunctionToken first lets a registered fixed argument count override the caller's count,
 * then asks the cache, and only on a miss runs the id's maker, or makes a TUnsupportedFunction,
 * with a source tied to that cache. MakeFunctionTokenWithoutCache builds the same way with no
 * cache and no fixed count. The registry is a function-local static map:
 * InitializeFunctionTokenMakers adds one entry and FinalizeFunctionTokenMakers empties it.
 */
#include "engine/formulas/FunctionTokenFactory.h"

#include <unordered_map>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/IndirectToken.h"
#include "engine/formulas/OperatorTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

// A FixedArgCount of -1 keeps the argument count each caller passes.
struct TMakerEntry {
  TFunctionTokenMaker Maker;
  int32_t FixedArgCount = -1;
};

std::unordered_map<int32_t, TMakerEntry>& Makers() {
  // Built on the first call, so a registration from any translation unit finds the map already
  // constructed.
  static std::unordered_map<int32_t, TMakerEntry> makers;
  return makers;
}

// Wraps MakeToken<T> in the registry's maker signature, so any token type built from (argCount,
// tokenId, source) can be registered without a hand-written lambda.
template <typename T>
TFunctionTokenMaker MakerOf() {
  return [](int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source) {
    return MakeToken<T>(argCount, tokenId, source);
  };
}

}  // namespace

TTokenPtr GetOperatorToken(int32_t id) {
  if ((id >= 0x03 && id <= 0x0E) || (id >= 0x12 && id <= 0x14)) return TTokenPtr(SharedToken(id));
  return MakeToken<TUnsupportedToken>(2, id);
}

void RegisterFunctionTokenMaker(int32_t functionId, TFunctionTokenMaker maker, int32_t fixedArgCount) {
  // operator[] replaces an earlier entry for the same id, so the last registration wins.
  Makers()[functionId] = TMakerEntry{std::move(maker), fixedArgCount};
}

void UnregisterFunctionTokenMaker(int32_t functionId) { Makers().erase(functionId); }

TBaseFunctionToken* GetFunctionToken(int32_t tokenId, const TCellFunctionData& data, int32_t argCount,
                                     TFunctionCache& cache) {
  const auto it = Makers().find(data.Id);
  // The override comes before the cache lookup so the cache key uses the fixed count: with a fixed
  // count of 4, calls with 3 or 5 arguments both find or make the token of 4.
  if (it != Makers().end() && it->second.FixedArgCount >= 0) argCount = it->second.FixedArgCount;
  // On a hit no maker runs and the cached token is returned.
  if (TBaseFunctionToken* found = cache.TryGetFunctionToken(data.Id, tokenId, argCount)) return found;
  const TFunctionTokenSource source = TFunctionTokenSource::Create(&data, &cache);
  // The new token registers itself in the cache, which owns it from then on.
  TTokenPtr made = it != Makers().end() ? it->second.Maker(argCount, tokenId, source)
                                        : MakeToken<TUnsupportedFunction>(argCount, tokenId, source);
  // The static_cast relies on every maker, like TUnsupportedFunction, producing a
  // TBaseFunctionToken.
  return static_cast<TBaseFunctionToken*>(made.release());
}

std::unique_ptr<TBaseFunctionToken> MakeFunctionTokenWithoutCache(int32_t tokenId, const TCellFunctionData& data,
                                                                  int32_t argCount) {
  const auto it = Makers().find(data.Id);
  // No cache is given, so the token registers nowhere; unlike GetFunctionToken, the argument count
  // is used as passed.
  const TFunctionTokenSource source = TFunctionTokenSource::Create(&data, nullptr);
  TTokenPtr made = it != Makers().end() ? it->second.Maker(argCount, tokenId, source)
                                        : MakeToken<TUnsupportedFunction>(argCount, tokenId, source);
  return std::unique_ptr<TBaseFunctionToken>(static_cast<TBaseFunctionToken*>(made.release()));
}

TTokenPtr TUnsupportedFunction::CreateCopy() const {
  // Copies are built without a cache, as MakeFunctionTokenWithoutCache does.
  return MakeToken<TUnsupportedFunction>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr));
}

TFormulaValue TUnsupportedFunction::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags, TCalcState&,
                                             const TBaseAggregate*) const {
  // Without function data, or with an empty name, the report uses a fixed placeholder name.
  const plat::UString name = FunctionData && !FunctionData->Name.empty() ? FunctionData->Name : u"Unknown Function";
  ReportUnsupported(info, 1, name);
  SkipArgs(list);
  return TFormulaValue::FromError(ErrNA);
}

// Only the TIndirectToken maker is registered here, under id 148.
void formulas::InitializeFunctionTokenMakers() { RegisterFunctionTokenMaker(148, MakerOf<TIndirectToken>()); }

// Removes every entry, including those other code registered.
void formulas::FinalizeFunctionTokenMakers() { Makers().clear(); }

}  // namespace dzv
