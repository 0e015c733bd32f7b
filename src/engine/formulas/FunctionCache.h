#pragma once
// A workbook's shared tokens: one function token per function, identifier
// and argument count, the spacing tokens, and the array constants of its
// formulas. Every token list of the workbook points into it.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/MicroDictionary.h"
#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/FunctionData.h"

namespace dzv {

class TArrayDataToken;
class TBaseFunctionToken;

// tAttrSpace: blanks or line breaks of the formula text.
class TAttrSpaceToken final : public TAttrToken {
 public:
  TAttrSpaceToken(int32_t spaceKind, int32_t spaceCount, bool isVolatile)
      : SpaceKind(spaceKind), SpaceCount(spaceCount), Volatile(isVolatile) {}
  const int32_t SpaceKind;   // 0 to 6
  const int32_t SpaceCount;  // 0 to 255
  const bool Volatile;

  TTokenPtr CreateCopy() const override { return MakeToken<TAttrSpaceToken>(SpaceKind, SpaceCount, Volatile); }
  TTokenPtr Clone() const override { return TTokenPtr(const_cast<TAttrSpaceToken*>(this)); }
  TTokenPtr CloneWithCache(TFunctionCache& cache) const override;
  bool IsCached() const override { return true; }
  bool IsShared() const override { return true; }
  bool SameToken(const TBaseParsedToken* other) const override;
};

// Every space token by kind and count, one table per volatile flag.
class TAttrSpaceCache {
 public:
  static constexpr int32_t kKinds = 7;
  static constexpr int32_t kCounts = 256;
  // Kinds and counts outside the tables raise "Index out of bounds".
  TAttrSpaceToken* TryGet(int32_t kind, int32_t count, bool isVolatile) const;
  void Put(int32_t kind, int32_t count, std::unique_ptr<TAttrSpaceToken> token, bool isVolatile);

 private:
  using Table = std::array<std::array<std::unique_ptr<TAttrSpaceToken>, kCounts>, kKinds>;
  static size_t Check(int32_t index, int32_t size);
  std::unique_ptr<Table> tables_[2] = {std::make_unique<Table>(), std::make_unique<Table>()};
};

class TFunctionCache {
 public:
  TFunctionCache();
  ~TFunctionCache();
  TFunctionCache(const TFunctionCache&) = delete;
  TFunctionCache& operator=(const TFunctionCache&) = delete;

  TBaseFunctionToken* TryGetFunctionToken(int32_t functionId, int32_t tokenId, int32_t argCount) const;
  // The cache takes the token; a key already present raises the
  // dictionary's duplicate-key error and leaves the token to the caller.
  void AddFunctionToken(int32_t functionId, int32_t tokenId, int32_t argCount, TBaseFunctionToken* token);
  // The shared space token, made when missing.
  TAttrSpaceToken* GetSpaceToken(int32_t kind, int32_t count, bool isVolatile);
  // Keeps an array constant of the workbook's formulas alive.
  void AddArrayToken(std::unique_ptr<TArrayDataToken> token);
  int32_t FunctionTokenCount() const { return functions_.Count(); }
  int32_t ArrayTokenCount() const { return arrays_.Count(); }

 private:
  TFVDictionary<TFunctionKey, TBaseFunctionToken> functions_;
  TAttrSpaceCache spaces_;
  TFVDictionary<TArrayDataToken*, TArrayDataToken> arrays_;
};

}  // namespace dzv
