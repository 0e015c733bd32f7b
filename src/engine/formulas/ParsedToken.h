#pragma once
// The base of every token of a parsed formula. A formula is a list of
// tokens in reverse Polish order; each token evaluates by pulling its own
// operands from the list before it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/FormulaValue.h"
#include "engine/formulas/CalcFlags.h"

namespace dzv {

class IFormulaWorkbook;
enum class TArgType : int32_t;
class TBaseAggregate;
class TBaseParsedToken;
class TCalcState;
class TFunctionCache;
class TParsedTokenList;
class TWorkbookInfo;

// Frees a token unless it is shared; lists hold their tokens through it. A
// token that lives in the storage block of a list or of a list builder is
// only destroyed: the block's owner frees its bytes.
struct TTokenRelease {
  void operator()(TBaseParsedToken* token) const;
};
using TTokenPtr = std::unique_ptr<TBaseParsedToken, TTokenRelease>;

template <typename T, typename... Args>
TTokenPtr MakeToken(Args&&... args) {
  return TTokenPtr(new T(std::forward<Args>(args)...));
}
inline void ReleaseToken(TTokenPtr token) { token.reset(); }

// The identifier without its operand class: 0x24, 0x44 and 0x64 give 0x24.
constexpr int32_t BaseTokenId(int32_t id) {
  if (id < 0) return id;
  return (id & 0x40) != 0 ? (id & 0x3F) | 0x20 : id & 0x3F;
}

// The families of token classes that formula walks look for: function calls
// (the unsupported ones apart) and structured references.
enum class TTokenKind : uint8_t { Other, Function, UnsupportedFunction, StructRef };

class TBaseParsedToken {
 public:
  explicit TBaseParsedToken(int32_t argCount = 0) : ArgCount(argCount) {}
  virtual ~TBaseParsedToken() {
    if (sharedNumber_.load(std::memory_order_relaxed) != 0) ForgetSharedNumber();
  }
  TBaseParsedToken& operator=(const TBaseParsedToken&) = delete;

  // Number of operands taken from the tokens before this one (at most 255):
  // two bytes, beside the shared number.
  int32_t ArgCount : 16 = 0;

  // A shared token's number, below 0x8000, by which the compact lists of
  // builders name it: given on first use, free again when the token goes.
  // 0 when every number is taken.
  uint16_t SharedNumber() const;
  static constexpr uint32_t kSharedNumbers = 0x8000;
  // The shared token of a number SharedNumber gave; null once it is gone.
  static TBaseParsedToken* BySharedNumber(uint16_t number) {
    return numbered_[number].load(std::memory_order_acquire);
  }

  // The token lives in a storage block of a list or a list builder.
  bool InBlock() const { return inBlock_; }

  // The scalar kernel of element-wise evaluation, first argument first.
  virtual TFormulaValue EvaluateArgs(TWorkbookInfo& info, std::span<const TSingleFormulaValue> values) const;
  // A new token of the same class with the same fields.
  virtual TTokenPtr CreateCopy() const = 0;
  // The identifier with its operand class.
  virtual int32_t GetId() const = 0;
  virtual int32_t GetBaseId() const { return BaseTokenId(GetId()); }
  virtual int32_t GetIdForWrite() const { return GetId(); }
  virtual int32_t GetExternSheet() const { return -1; }
  virtual void SetExternSheet(int32_t) {}
  // Moves the list's cursor back over this token's operands.
  virtual bool SkipArgs(TParsedTokenList& list) const;
  // Evaluates the token, its operands taken from before the list's cursor;
  // a reference operand turns into what the aggregate makes of it.
  virtual TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                 const TBaseAggregate* aggregate) const = 0;
  // The token's value as a reference; #N/A for tokens that are none.
  virtual TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                    TCalcState& state) const;
  virtual void RenameTable(const plat::UString& oldName, const plat::UString& newName);
  // A copy for another list; shared tokens answer themselves.
  virtual TTokenPtr Clone() const { return CreateCopy(); }
  // A copy obtained through the function cache of the target workbook.
  virtual TTokenPtr CloneWithCache(TFunctionCache& cache) const;
  virtual bool IsCached() const { return false; }
  // Shared tokens are owned by no list and never freed by one.
  virtual bool IsShared() const { return false; }
  // The token to use in place of this one with another identifier: this
  // one, changed in place, or a shared token of the cache.
  virtual TBaseParsedToken* ChangeTokenClass(int32_t newId, TFunctionCache* cache);
  virtual void SetIdInPlace(int32_t) {}
  // Same class; descendants also compare their fields.
  virtual bool SameToken(const TBaseParsedToken* other) const;
  // The family of the token's class, for the walks over every token of a
  // formula that look for a few classes.
  virtual TTokenKind TokenKind() const { return TTokenKind::Other; }

  // Resolves the external-sheet index into sheet indexes (and the file of
  // another workbook): 255, or 42 when that workbook is not open.
  int32_t GetSheetRange(IFormulaWorkbook& workbook, plat::UString& fileName, int32_t& firstSheet,
                        int32_t& lastSheet) const;

  // Evaluates the arguments (GetArgs) and then the kernel EvaluateArgs, once
  // per element when some arguments are arrays; values hold the defaults.
  TFormulaValue EvaluateWithArgTypes(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                     TCalcState& state, bool collectErrors, std::span<const TArgType> types,
                                     std::span<TSingleFormulaValue> values) const;
  // The list's cursor at each argument, the last one first, for evaluators
  // that evaluate arguments out of order; false when an argument is missing.
  bool RecordArgPositions(TParsedTokenList& list, std::vector<int32_t>& positions) const;

 protected:
  // For moving a token into the storage block of its list: the fields, not
  // where the copy lives.
  TBaseParsedToken(const TBaseParsedToken& other) : ArgCount(other.ArgCount) {}
  bool SameClass(const TBaseParsedToken* other) const;

 private:
  friend class TParsedTokenListBuilder;
  void ForgetSharedNumber() const;
  // Shared tokens by number (0 is none); constant-initialised, without a
  // destructor, so that tokens that live as long as the program find it.
  static std::atomic<TBaseParsedToken*> numbered_[kSharedNumbers];
  // Beside ArgCount, in the bytes the classes derived from this one start
  // their fields after.
  mutable std::atomic<uint16_t> sharedNumber_{0};
  bool inBlock_ = false;
};

}  // namespace dzv
