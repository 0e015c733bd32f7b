#pragma once
// One row of the function table: what a formula needs to know of a built-in
// function to parse, check, write and share its calls.

#include <cstdint>

#include "engine/core/Hashing.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TFunctionCache;

enum TFunctionClass : int32_t { FunctionClassValue = 0, FunctionClassRef = 1, FunctionClassArray = 2 };

class TCellFunctionData {
 public:
  // notVolatile is the negation of Volatile, as the rows give it.
  TCellFunctionData(int32_t id, plat::UString name, int32_t minArgCount, int32_t maxArgCount, bool notVolatile,
                    int32_t returnClass, plat::UString argClasses, bool keepsArray = false, bool future = false,
                    bool xlsxPrefix = false);

  // The BIFF function id; macro-sheet commands are 32768 + n.
  const int32_t Id;
  // Upper case, as formulas write it.
  const plat::UString Name;
  const int32_t MinArgCount;
  // 255 for any number.
  const int32_t MaxArgCount;
  const bool Volatile;
  const int32_t ReturnClass;
  // One class letter (V, R, A) per argument, "-" without arguments; the
  // last letter repeats, or a group in parentheses at the end.
  const plat::UString ArgClasses;
  // An argument required as a value keeps the array class it is given.
  const bool KeepsArray;
  // Not in the BIFF8 table: stored through USER.DEFINED and "_xlfn.".
  const bool Future;
  // Written to xlsx text with the "_xlfn." prefix.
  const bool XlsxPrefix;

  // The class of argument i (from 0); an unknown letter raises core error 0.
  int32_t GetArgClass(int32_t i) const;
  // MaxArgCount, but at most 30 in xls limits mode.
  int32_t GetMaxArgCount() const;
  // "_xlfn." and the name for future functions, else "".
  plat::UString GetXlfnFunctionName() const;
};

struct TFunctionKey {
  int32_t FunctionId = 0;
  int32_t TokenId = 0;  // with its class: tFunc 0x21/0x41/0x61, tFuncVar 0x22/0x42/0x62
  int32_t ArgCount = 0;

  static TFunctionKey Create(int32_t functionId, int32_t tokenId, int32_t argCount) {
    return TFunctionKey{functionId, tokenId, argCount};
  }
  void Clear() { *this = TFunctionKey(); }
  friend bool operator==(const TFunctionKey&, const TFunctionKey&) = default;
  int32_t GetHashCode() const {
    const int32_t v[] = {FunctionId, TokenId, ArgCount};
    return HashCombineInts(v);
  }
};

// What the function-token factory hands a token's constructor.
struct TFunctionTokenSource {
  TFunctionCache* Cache = nullptr;
  const TCellFunctionData* FunctionData = nullptr;

  static TFunctionTokenSource Create(const TCellFunctionData* data, TFunctionCache* cache) {
    return TFunctionTokenSource{cache, data};
  }
  void Clear() { *this = TFunctionTokenSource(); }
};

}  // namespace dzv
