/*
 * Holds a parsed formula's tokens and evaluates them backwards from the end, each token pulling
 * its operands from before the cursor; a thread-wide depth counter bounds the recursion. The list
 * reaches its tokens in one of three ways: its own pointer array, a builder's storage block
 * (pointers or 16-bit entries), or its own pointer array linked back to that block. Moves,
 * Replace, Free and the destroying delete share one protocol, through the lent_ and deleted_
 * flags, for when the block's bytes may go. Clone goes through a builder, and DeleteCurrentToken
 * renumbers jump targets so they still name the same tokens.
 */
#include "engine/formulas/ParsedTokenList.h"

#include <type_traits>
#include <typeinfo>

#include "engine/core/DzvMessages.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/SmallBlocks.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/TokenListBuilder.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

// Nesting of evaluations and skips on this thread. Cell reads evaluate
// other formulas from inside an evaluation, so they count too.
thread_local int32_t evaluationDepth = 0;

class TDepthGuard {
 public:
  TDepthGuard() {
    // The check comes before the increment, so a raise here leaves the count untouched: the
    // destructor of a guard whose constructor threw never runs.
    if (evaluationDepth >= kMaxEvaluationDepth) DzvRaiseCoreError(22, {TVarRec(plat::UString())});
    ++evaluationDepth;
  }
  ~TDepthGuard() { --evaluationDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;
};

// Decreases every jump target of the token above the limit by one.
void ShiftJumpTargets(TBaseParsedToken* token, int32_t above) {
  // Only targets strictly above the limit move, so a limit of -1 lowers every target by one.
  auto shift = [above](int32_t& target) {
    if (target > above) --target;
  };
  if (auto* go = dynamic_cast<TAttrGotoToken*>(token)) {
    shift(go->JumpTo);
  } else if (auto* choose = dynamic_cast<TAttrOptChooseToken*>(token)) {
    for (int32_t& j : choose->Jumps) shift(j);
  } else if (auto* mem = dynamic_cast<TSimpleMemToken*>(token)) {
    shift(mem->EndPosition);
  }
}

// Hands make the token as its own class when that class's clone is a plain
// copy of its fields (nothing rebuilt or reset), and answers whether it did.
template <typename F>
bool WithPlainCopyClass(const TBaseParsedToken& token, F&& make) {
  // The match is on the exact dynamic type, so a class derived from one of these falls through to
  // false and is copied by its own Clone.
  const std::type_info& type = typeid(token);
  if (type == typeid(TRefToken)) return make(static_cast<const TRefToken&>(token)), true;
  if (type == typeid(TAreaToken)) return make(static_cast<const TAreaToken&>(token)), true;
  if (type == typeid(TRef3dToken)) return make(static_cast<const TRef3dToken&>(token)), true;
  if (type == typeid(TArea3dToken)) return make(static_cast<const TArea3dToken&>(token)), true;
  if (type == typeid(TIntDataToken)) return make(static_cast<const TIntDataToken&>(token)), true;
  if (type == typeid(TNumDataToken)) return make(static_cast<const TNumDataToken&>(token)), true;
  if (type == typeid(TStrDataToken)) return make(static_cast<const TStrDataToken&>(token)), true;
  if (type == typeid(TBoolDataToken)) return make(static_cast<const TBoolDataToken&>(token)), true;
  if (type == typeid(TErrDataToken)) return make(static_cast<const TErrDataToken&>(token)), true;
  return false;
}

}  // namespace

// The array has exactly as many slots as there are tokens and ownership leaves the vector through
// release(); an empty vector leaves tokens_ null and count_ 0.
TParsedTokenList::TParsedTokenList(std::vector<TTokenPtr> tokens) {
  if (tokens.empty()) return;
  tokens_ = static_cast<TBaseParsedToken**>(::operator new(tokens.size() * sizeof(TBaseParsedToken*)));
  for (TTokenPtr& t : tokens) tokens_[count_++] = t.release();
}

TParsedTokenList::~TParsedTokenList() { Free(); }

TParsedTokenList::TParsedTokenList(TParsedTokenList&& other) noexcept { TakeFrom(other); }

TParsedTokenList& TParsedTokenList::operator=(TParsedTokenList&& other) noexcept {
  if (this == &other) return *this;
  Free();
  TakeFrom(other);
  return *this;
}

// Position and TextLength travel with the tokens, while blockUnits_, lent_ and deleted_ stay with
// other, because they describe where other itself lives. If other heads the block, it becomes
// lent, so deleting it keeps the bytes; if this list heads it, the tokens have come home and the
// block is no longer lent.
void TParsedTokenList::TakeFrom(TParsedTokenList& other) noexcept {
  TextLength = other.TextLength;
  tokens_ = other.tokens_;
  count_ = other.count_;
  position_ = other.position_;
  itemsInBlock_ = other.itemsInBlock_;
  compact_ = other.compact_;
  linked_ = other.linked_;
  if (HasBlock()) {
    // The block goes with its tokens; its head keeps it until both let go.
    TParsedTokenList* head = BlockHead();
    if (head == &other) other.lent_ = true;
    if (head == this) lent_ = false;
  }
  other.tokens_ = nullptr;
  other.count_ = 0;
  other.itemsInBlock_ = other.compact_ = other.linked_ = false;
}

// On 64-bit builds TextLength, the flag byte and blockUnits_ fill 8 bytes, then the pointer,
// count_ and position_ fill 16 more; BlockHead subtracts exactly this size from tokens_.
static_assert(sizeof(void*) != 8 || sizeof(TParsedTokenList) == 24);

void* TParsedTokenList::operator new(size_t size) { return smallblocks::Allocate(size); }

void TParsedTokenList::FreeBlock(TParsedTokenList* head) noexcept {
  // A unit count of 15 frees 120 bytes; for blocks past the largest small block, BlockUnits stores
  // one unit above smallblocks::kLargest, and that is the size passed back.
  const size_t bytes = head->blockUnits_ == 0 ? sizeof(TParsedTokenList) : head->blockUnits_ * kBlockUnit;
  // A destroying delete skips the destructor, so it is run here; by then Free has emptied the
  // list, so its own call to Free does nothing.
  head->~TParsedTokenList();
  smallblocks::Free(head, bytes);
}

// Free releases the tokens before the bytes can go, because tokens stored in the block live inside
// those bytes.
void TParsedTokenList::operator delete(TParsedTokenList* list, std::destroying_delete_t) {
  list->Free();
  if (list->lent_) {
    // Another list holds tokens in this block: it frees the block.
    list->deleted_ = true;
    return;
  }
  FreeBlock(list);
}

// Called when a list other than the head lets go of the block. If the head is still alive it
// simply stops being lent, and its own deletion frees the block later.
void TParsedTokenList::ReturnBlock(TParsedTokenList* head) noexcept {
  if (!head->deleted_) {
    head->lent_ = false;
    return;
  }
  FreeBlock(head);
}

void TParsedTokenList::Free() {
  // Tokens first: those in the block live in the bytes freed after them.
  for (int32_t i = 0; i < count_; ++i) TTokenPtr released(At(i));
  Release();
}

void TParsedTokenList::Release() {
  // The head is found before tokens_ is freed, because in linked mode it is read from the slot in
  // front of the array.
  TParsedTokenList* head = HasBlock() ? BlockHead() : nullptr;
  if (linked_)
    ::operator delete(tokens_ - 1);
  else if (!itemsInBlock_)
    ::operator delete(tokens_);
  // A head that lets go of its own block frees nothing here; the block goes when the head is
  // deleted.
  if (head && head != this) ReturnBlock(head);
  tokens_ = nullptr;
  count_ = 0;
  itemsInBlock_ = compact_ = linked_ = false;
}

void TParsedTokenList::UsePointers() {
  auto** pointers = static_cast<TBaseParsedToken**>(::operator new((static_cast<size_t>(count_) + 1) *
                                                                   sizeof(TBaseParsedToken*)));
  // Slot 0 keeps the block head, so BlockHead and Release still find the block in which the old
  // tokens live. It is read while tokens_ still points into the block. The old entries stay in the
  // block unused.
  pointers[0] = reinterpret_cast<TBaseParsedToken*>(BlockHead());
  for (int32_t i = 0; i < count_; ++i) pointers[i + 1] = At(i);
  tokens_ = pointers + 1;
  itemsInBlock_ = compact_ = false;
  linked_ = true;
}

void TParsedTokenList::Replace(int32_t index, TTokenPtr token) {
  // Compact entries can only name tokens in the block or numbered shared tokens, so a standalone
  // replacement needs pointers first.
  if (compact_) UsePointers();
  // The old token is released when this function returns, after its slot already holds the new
  // one; index is not checked here.
  TTokenPtr old(tokens_[index]);
  tokens_[index] = token.release();
}

TBaseParsedToken* TParsedTokenList::GetToken(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return At(index);
}

TBaseParsedToken* TParsedTokenList::CurrentToken() const {
  if (position_ < 0 || position_ >= Count()) DzvRaiseCoreError(0);
  return At(position_);
}

bool TParsedTokenList::SkipArg() {
  if (position_ <= 0) return false;
  // SkipArgs can skip nested operands through this method again, so skips count toward the depth
  // limit as evaluations do.
  TDepthGuard guard;
  return PreviousToken()->SkipArgs(*this);
}

void TParsedTokenList::CheckSkipArg() {
  if (!SkipArg()) DzvRaiseCoreError(22, {TVarRec(plat::UString())});
}

TFormulaValue TParsedTokenList::Evaluate(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state) {
  // Reverse Polish order puts the root operator last: in [A1, 1, +] the cursor moves to 3, and
  // PreviousToken yields + at 2, which then pulls 1 and A1.
  GoToEnd();
  return EvalArg(info, flags, state);
}

TFormulaValue TParsedTokenList::EvaluateWithAggregate(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                                      const TBaseAggregate* aggregate) {
  GoToEnd();
  return EvalArgWithAggregate(info, flags, state, aggregate);
}

TFormulaValue TParsedTokenList::EvaluateRef(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state) {
  GoToEnd();
  return EvalRefArg(info, flags, state);
}

TFormulaValue TParsedTokenList::EvalArg(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state) {
  const TBaseAggregate& aggregate =
      info.IsArrayFormula || info.ArrayDepth > 0 ? ArrayAggregateAll() : DefaultAggregate();
  return EvalArgWithAggregate(info, flags, state, &aggregate);
}

TFormulaValue TParsedTokenList::EvalArgWithAggregate(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                                     const TBaseAggregate* aggregate) {
  // EvalArg always passes a non-null aggregate, so this fallback cannot loop.
  if (!aggregate) return EvalArg(info, flags, state);
  if (position_ <= 0) return TFormulaValue::FromError(ErrNA);
  // Handlers are tried in order, so the last, general one only sees what the earlier ones let
  // through. The depth guard is destroyed before any handler runs.
  try {
    TDepthGuard guard;
    return PreviousToken()->Evaluate(*this, info, flags, state, aggregate);
  } catch (const EDudoZovException&) {
    return TFormulaValue::FromError(ErrNA);
  } catch (const plat::EOverflow&) {
    return TFormulaValue::FromError(ErrNum);
  } catch (const plat::EZeroDivide&) {
    return TFormulaValue::FromError(ErrNum);
  } catch (const plat::EConvertError&) {
    return TFormulaValue::FromError(ErrNum);
  } catch (const plat::Exception&) {
    return TFormulaValue::FromError(ErrNA);
  }
}

TFormulaValue TParsedTokenList::EvalRefArg(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state) {
  // Unlike EvalArgWithAggregate, this does not turn exceptions into error values; they reach the
  // caller.
  if (position_ <= 0) return TFormulaValue::FromError(ErrNA);
  TDepthGuard guard;
  return PreviousToken()->EvaluateRef(*this, info, flags, state);
}

std::unique_ptr<TParsedTokenList> TParsedTokenList::Clone(bool cloneCached, TFunctionCache* cache) const {
  // Tokens whose clone is a plain copy go into the copy's block.
  TParsedTokenListBuilder builder;
  for (int32_t i = 0; i < count_; ++i) {
    const TBaseParsedToken* t = At(i);
    // Cached tokens go through the cache only when both cloneCached and cache are given; otherwise
    // they are copied like the rest.
    if (cloneCached && cache && t->IsCached()) {
      builder.Add(t->CloneWithCache(*cache));
    } else if (!WithPlainCopyClass(*t, [&builder](const auto& plain) {
                 builder.Add(builder.Make<std::remove_cvref_t<decltype(plain)>>(plain));
               })) {
      builder.Add(t->Clone());
    }
  }
  return builder.ToTokenList();
}

bool TParsedTokenList::SameTokens(const TParsedTokenList* other) const {
  if (!other || other->Count() != Count()) return false;
  for (int32_t i = count_; i-- > 0;) {
    const TBaseParsedToken* a = At(i);
    const TBaseParsedToken* b = other->At(i);
    // Equal pointers count as the same token, which covers shared tokens used by both lists.
    if (a != b && !a->SameToken(b)) return false;
  }
  return true;
}

void TParsedTokenList::RenameTable(const plat::UString& oldName, const plat::UString& newName) {
  for (int32_t i = 0; i < count_; ++i) At(i)->RenameTable(oldName, newName);
}

bool TParsedTokenList::IsSingleExpToken() const {
  return count_ == 1 && dynamic_cast<const TExp_Token*>(At(0)) != nullptr;
}

void TParsedTokenList::DeleteCurrentToken() {
  const int32_t p = position_;
  if (p < 0 || p >= Count()) DzvRaiseCoreError(0);
  // The removed token lives until the function returns, after the other entries have moved.
  TTokenPtr deleted(At(p));
  for (int32_t k = 0; k < Count(); ++k) {
    if (k == p) continue;
    // Tokens after the deleted one move down, and so do their targets,
    // which all lie after them; earlier tokens keep what points before it.
    ShiftJumpTargets(At(k), k > p ? -1 : p);
    if (k <= p) continue;
    // Entries store distances from entries_[0], not from their own slots, so they can move down
    // without being changed.
    if (compact_)
      entries_[k - 1] = entries_[k];
    else
      tokens_[k - 1] = tokens_[k];
  }
  // Only the count shrinks; the last slot keeps a stale value that is now out of range.
  --count_;
}

void TParsedTokenList::ReplaceWithOffsetCopy(int32_t rowDelta, int32_t colDelta, int32_t formatKind) {
  auto* ref = dynamic_cast<TBaseRefToken*>(CurrentToken());
  if (!ref) DzvRaiseCoreError(0);
  // The copy goes in through Replace, which can turn a compact list into pointers.
  Replace(position_, ref->CreateOffsetCopy(rowDelta, colDelta, formatKind));
}

void TParsedTokenList::OffsetCurrentInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind) {
  auto* ref = dynamic_cast<TBaseRefToken*>(CurrentToken());
  if (!ref) DzvRaiseCoreError(0);
  ref->OffsetInPlace(rowDelta, colDelta, formatKind);
}

void TParsedTokenList::ReplaceWithRefError() {
  // Called only for its range check, which raises core error 0 on a bad cursor; Replace does not
  // check the index itself.
  CurrentToken();
  // Id 0x2A is the one the public conversion reads back as a plain reference error.
  Replace(position_, MakeToken<TRefToken>(0x2A, 0, 0, false, false));
}

}  // namespace dzv
