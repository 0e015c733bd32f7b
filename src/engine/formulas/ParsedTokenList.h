#pragma once
// A parsed formula: its tokens in reverse Polish order, the walk cursor,
// the evaluation walk and the edits that the reference adjusters make.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/SmallBlocks.h"
#include "engine/formulas/ParsedToken.h"

namespace dzv {

// How deep evaluations may nest on one thread, cell reads included; past it
// the operand gives #N/A instead of exhausting the stack.
inline constexpr int32_t kMaxEvaluationDepth = 3000;

// A list a builder makes is one storage block: the list itself, then how it
// reaches its tokens, then the tokens moved in after that; deleting the
// list frees the block. Where every token outside the block is a numbered
// shared one (TBaseParsedToken::SharedNumber), the list reaches each token
// by a 16-bit entry, its place in the block or its shared number; else by
// pointers. A token put in later (a replacement) lives on its own, and the
// entries then become pointers of their own, the block kept for the tokens
// in it. Lists made from separate tokens hold pointers; shared tokens are
// never freed.
//
// A list moved out of a block leaves the block to the list that takes the
// tokens: the block goes when both that list has let the tokens go and the
// list at its start is deleted, in either order.
class TParsedTokenList {
 public:
  TParsedTokenList() = default;
  explicit TParsedTokenList(std::vector<TTokenPtr> tokens);
  ~TParsedTokenList();
  TParsedTokenList(TParsedTokenList&& other) noexcept;
  TParsedTokenList& operator=(TParsedTokenList&& other) noexcept;
  TParsedTokenList(const TParsedTokenList&) = delete;
  TParsedTokenList& operator=(const TParsedTokenList&) = delete;
  // Destroys the list and frees its storage, the block of a builder's list
  // whole; a plain new'd list is freed the same way. The pair keeps the
  // compiler from matching a new'd list against the global allocator.
  static void* operator new(size_t size);
  static void operator delete(TParsedTokenList* list, std::destroying_delete_t);

  // Drops the tokens without releasing them: another owner has them.
  void Release();

  int32_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  // Raises "Index out of bounds" outside 0..Count-1.
  TBaseParsedToken* GetToken(int32_t index) const;

  // Backward walk: from Count, reading the token before the cursor.
  void GoToEnd() { position_ = Count(); }
  bool AtStart() const { return count_ == 0 || position_ <= 0; }
  TBaseParsedToken* PreviousToken() { return GetToken(--position_); }
  void StepBack() { --position_; }
  // Forward walk: from -1, reading the token after the cursor.
  void ResetForward() { position_ = -1; }
  bool AtEnd() const { return count_ == 0 || position_ >= Count() - 1; }
  TBaseParsedToken* NextToken() { return GetToken(++position_); }
  int32_t Position() const { return position_; }
  void SetPosition(int32_t position) { position_ = position; }

  // Moves the cursor to the first token of the operand before it; false at
  // the start.
  bool SkipArg();
  // SkipArg, raising core error 22 when there is no operand.
  void CheckSkipArg();

  // Evaluate the whole formula from its last token.
  TFormulaValue Evaluate(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state);
  TFormulaValue EvaluateWithAggregate(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                      const TBaseAggregate* aggregate);
  TFormulaValue EvaluateRef(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state);
  // The operand before the cursor, with the aggregate the context asks for.
  TFormulaValue EvalArg(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state);
  // Exceptions of the operand become its value: engine errors #N/A, overflow,
  // division by zero and conversion errors #NUM!, other errors #N/A.
  TFormulaValue EvalArgWithAggregate(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                     const TBaseAggregate* aggregate);
  TFormulaValue EvalRefArg(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state);

  // A copy of every token; cached tokens come from the cache when asked.
  // The text length is not copied.
  std::unique_ptr<TParsedTokenList> Clone(bool cloneCached, TFunctionCache* cache) const;
  bool SameTokens(const TParsedTokenList* other) const;
  void RenameTable(const plat::UString& oldName, const plat::UString& newName);
  // One token, and it is the pointer of a shared or array formula cell.
  bool IsSingleExpToken() const;

  // Edits at the cursor. Jump targets follow the tokens they point at.
  void DeleteCurrentToken();
  // The reference at the cursor is replaced by a copy moved by the deltas.
  void ReplaceWithOffsetCopy(int32_t rowDelta, int32_t colDelta, int32_t formatKind);
  void OffsetCurrentInPlace(int32_t rowDelta, int32_t colDelta, int32_t formatKind);
  // The token at the cursor becomes a #REF! reference.
  void ReplaceWithRefError();

  // Characters of the text the formula was parsed from; 0 when read from bytes.
  int32_t TextLength = 0;

 private:
  friend class TParsedTokenListBuilder;
  // An entry with this bit holds a shared number; one without it the
  // token's distance from the first entry, in 8-byte steps.
  static constexpr uint16_t kSharedEntry = 0x8000;
  static constexpr size_t kEntryStep = 8;

  // A list placed at the start of a block from the small blocks: count
  // token pointers or entries follow it (then the tokens placed after
  // them).
  TParsedTokenList(int32_t count, bool compact, size_t blockBytes)
      : itemsInBlock_(true), compact_(compact), blockUnits_(BlockUnits(blockBytes)),
        tokens_(reinterpret_cast<TBaseParsedToken**>(this + 1)), count_(count) {}
  // The size of a builder's block in units; larger blocks are one unit
  // more than the largest small block.
  static constexpr size_t kBlockUnit = 8;
  static uint16_t BlockUnits(size_t bytes) {
    return static_cast<uint16_t>(bytes <= smallblocks::kLargest ? bytes / kBlockUnit
                                                                : smallblocks::kLargest / kBlockUnit + 1);
  }
  // Destroys the list at the start of a block and frees the block.
  static void FreeBlock(TParsedTokenList* head) noexcept;
  TBaseParsedToken* At(int32_t index) const {
    if (!compact_) return tokens_[index];
    const uint16_t entry = entries_[index];
    if (entry & kSharedEntry) return TBaseParsedToken::BySharedNumber(static_cast<uint16_t>(entry & ~kSharedEntry));
    return reinterpret_cast<TBaseParsedToken*>(reinterpret_cast<std::byte*>(entries_) + entry * kEntryStep);
  }
  // Entries become pointers of their own, linked to the block.
  void UsePointers();
  TBaseParsedToken* CurrentToken() const;
  // Releases every token and frees the block.
  void Free();
  // Puts token at index, releasing the one it replaces.
  void Replace(int32_t index, TTokenPtr token);

  bool HasBlock() const { return itemsInBlock_ || linked_; }
  // The block the tokens lie in (when HasBlock): the list at its start.
  TParsedTokenList* BlockHead() const {
    if (linked_) return reinterpret_cast<TParsedTokenList*>(tokens_[-1]);
    return reinterpret_cast<TParsedTokenList*>(reinterpret_cast<std::byte*>(tokens_) - sizeof(TParsedTokenList));
  }
  // Takes other's tokens (nothing of its own held).
  void TakeFrom(TParsedTokenList& other) noexcept;
  // The block of another head is let go: freed when that head is deleted.
  static void ReturnBlock(TParsedTokenList* head) noexcept;

  // Beside TextLength: the list takes 24 bytes at the start of its block.
  // The pointers or entries lie in a builder's block, right after the list
  // at its start.
  bool itemsInBlock_ : 1 = false;
  // Entries instead of pointers.
  bool compact_ : 1 = false;
  // Pointers of their own, with the block's head in the slot before the
  // first: tokens lie in that block.
  bool linked_ : 1 = false;
  // At the start of a block whose tokens another list took; deleted
  // meanwhile (destroyed, the block kept for that list).
  bool lent_ : 1 = false;
  bool deleted_ : 1 = false;
  // The bytes of the block the list starts (BlockUnits); 0 for a list made
  // by new, which takes its own size.
  uint16_t blockUnits_ = 0;
  union {
    TBaseParsedToken** tokens_ = nullptr;
    uint16_t* entries_;
  };
  int32_t count_ = 0;
  int32_t position_ = 0;
};

}  // namespace dzv
