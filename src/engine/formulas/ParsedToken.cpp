/*
 * Gives tokens small shared numbers that map back to the token, releases tokens according to how
 * they are held, and supplies the default behaviour of the token base class. SharedNumber hands
 * out a number on first use, taking freed numbers before fresh ones, and records the token in
 * numbered_; ForgetSharedNumber puts the number back. The release functor leaves shared tokens
 * alone, only destroys tokens that live in a block, and deletes the rest. GetSheetRange resolves
 * the token's external-sheet entry to sheet indexes in this workbook or a linked one.
 */
#include "engine/formulas/ParsedToken.h"

#include <memory>
#include <mutex>
#include <typeinfo>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {
namespace {

// The free numbers of shared tokens. Plain arrays and a mutex without a
// destructor: shared tokens that live as long as the program still find
// them while it ends.
std::mutex numberedTokensMutex;
// A stack of returned numbers, whose depth is freeSharedCount.
uint16_t freeSharedNumbers[TBaseParsedToken::kSharedNumbers];
uint32_t freeSharedCount = 0;
// Starts at 1 so that 0 can mean no number.
uint32_t nextSharedNumber = 1;

}  // namespace

std::atomic<TBaseParsedToken*> TBaseParsedToken::numbered_[kSharedNumbers];

uint16_t TBaseParsedToken::SharedNumber() const {
  if (const uint16_t number = sharedNumber_.load(std::memory_order_acquire); number != 0) return number;
  std::lock_guard<std::mutex> lock(numberedTokensMutex);
  // Checked again under the lock, since another thread may have numbered this token between the
  // unlocked read and taking the lock.
  if (const uint16_t number = sharedNumber_.load(std::memory_order_relaxed); number != 0) return number;
  uint16_t number = 0;
  // Freed numbers are used first; when all numbers from 1 to kSharedNumbers-1 are in use, the
  // token stays unnumbered and 0 is returned.
  if (freeSharedCount > 0)
    number = freeSharedNumbers[--freeSharedCount];
  else if (nextSharedNumber < kSharedNumbers)
    number = static_cast<uint16_t>(nextSharedNumber++);
  else
    return 0;
  // The token is published before its number, both with release, so a thread that reads the number
  // with acquire finds the token in numbered_.
  numbered_[number].store(const_cast<TBaseParsedToken*>(this), std::memory_order_release);
  sharedNumber_.store(number, std::memory_order_release);
  return number;
}

void TBaseParsedToken::ForgetSharedNumber() const {
  std::lock_guard<std::mutex> lock(numberedTokensMutex);
  const uint16_t number = sharedNumber_.load(std::memory_order_relaxed);
  // The slot is emptied and the number pushed onto the free stack, where the next SharedNumber
  // call for any token takes it.
  numbered_[number].store(nullptr, std::memory_order_relaxed);
  freeSharedNumbers[freeSharedCount++] = number;
}

void TTokenRelease::operator()(TBaseParsedToken* token) const {
  // Shared tokens are never freed here; a token in a block is only destroyed, because the block
  // owns its memory.
  if (!token || token->IsShared()) return;
  if (token->InBlock())
    std::destroy_at(token);
  else
    delete token;
}

TFormulaValue TBaseParsedToken::EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue>) const {
  return TFormulaValue::FromError(ErrNA);
}

bool TBaseParsedToken::SkipArgs(TParsedTokenList& list) const {
  // Stops at the first operand that cannot be skipped and returns false, leaving the rest not
  // passed over.
  for (int32_t i = 0; i < ArgCount; ++i)
    if (!list.SkipArg()) return false;
  return true;
}

TFormulaValue TBaseParsedToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&) const {
  return TFormulaValue::FromError(ErrNA);
}

void TBaseParsedToken::RenameTable(const plat::UString&, const plat::UString&) {}

TTokenPtr TBaseParsedToken::CloneWithCache(TFunctionCache&) const { return CreateCopy(); }

TBaseParsedToken* TBaseParsedToken::ChangeTokenClass(int32_t, TFunctionCache*) { return this; }

bool TBaseParsedToken::SameClass(const TBaseParsedToken* other) const {
  // Compares dynamic types, so a derived token never matches its base class, and null never
  // matches.
  return other && typeid(*other) == typeid(*this);
}

bool TBaseParsedToken::SameToken(const TBaseParsedToken* other) const { return SameClass(other); }

int32_t TBaseParsedToken::GetSheetRange(IFormulaWorkbook& workbook, plat::UString& fileName, int32_t& firstSheet,
                                        int32_t& lastSheet) const {
  bool isExternal = false;
  plat::UString firstName, lastName;
  fileName.clear();
  workbook.GetExternSheetInfo(GetExternSheet(), isExternal, fileName, firstName, lastName);
  ISheetLookup* book = &workbook;
  if (isExternal) {
    book = workbook.GetLinkedFile(fileName);
    // An external entry whose file is not linked is reported to the workbook, both sheets become
    // -1 and the result is #N/A.
    if (!book) {
      workbook.AddUnsupportedFormula(4, fileName);
      firstSheet = lastSheet = -1;
      return ErrNA;
    }
  }
  // Sheet indexes come from the entry's sheet names, looked up in whichever book holds them.
  firstSheet = book->GetSheetIndex(firstName, false);
  lastSheet = book->GetSheetIndex(lastName, false);
  return 255;
}

}  // namespace dzv
