#pragma once
// Every producer of a parsed formula (the text parser, the BIFF8 reader, the
// workbook API) appends its tokens in reverse Polish order to a builder and
// takes the finished list from it. A builder that is cleared or destroyed
// releases what it holds; shared tokens are never freed.
//
// Tokens made by Make live in the builder's scratch space, without a heap
// allocation of their own; the finished list gets one block that holds its
// entries or token pointers and these tokens, moved in.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

// A list over tokens that another owner keeps: walk it, never free it.
class TTokenListView {
 public:
  explicit TTokenListView(std::vector<TBaseParsedToken*> tokens);
  ~TTokenListView() { list_.Release(); }
  TTokenListView(const TTokenListView&) = delete;
  TTokenListView& operator=(const TTokenListView&) = delete;
  TParsedTokenList& List() { return list_; }

 private:
  TParsedTokenList list_;
};

class TParsedTokenListBuilder {
 public:
  TParsedTokenListBuilder() = default;
  ~TParsedTokenListBuilder();
  TParsedTokenListBuilder(const TParsedTokenListBuilder&) = delete;
  TParsedTokenListBuilder& operator=(const TParsedTokenListBuilder&) = delete;

  // A new token in the builder's scratch space, for Add: it lives until the
  // builder is cleared or makes its list, which takes it. Nothing may keep
  // its address past that; a token whose address is kept is made with
  // MakeToken.
  template <typename T, typename... Args>
  TTokenPtr Make(Args&&... args);

  // Takes the token; returns its index.
  int32_t Add(TTokenPtr token);
  // Releases the token at index and removes it.
  void Delete(int32_t index);
  // Releases every token.
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(tokens_.size()); }
  // "Index out of bounds" outside 0..Count-1.
  TBaseParsedToken* GetToken(int32_t index) const;
  // Puts a token at index; the one it replaces is not released (the caller
  // has it, such as a token that changed its class in place).
  void SetToken(int32_t index, TBaseParsedToken* token);
  // A list that owns every token; the builder is left empty.
  std::unique_ptr<TParsedTokenList> ToTokenList();
  // A list over the same tokens, which the builder keeps.
  std::unique_ptr<TTokenListView> PeekTokenList() const;

 private:
  // Before each token of the scratch space: how to move it into a list's
  // block and the bytes it takes there.
  using TMoveToken = TBaseParsedToken* (*)(void* to, TBaseParsedToken& from);
  struct alignas(16) TScratchHeader {
    TMoveToken Move;
    size_t Size;
  };
  static constexpr size_t kInlineScratch = 1024;
  static constexpr size_t kBlockAlign = alignof(void*);

  template <typename T>
  static TBaseParsedToken* MoveInto(void* to, TBaseParsedToken& from) {
    return ::new (to) T(std::move(static_cast<T&>(from)));
  }
  static size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
  static TScratchHeader* HeaderOf(TBaseParsedToken* token) {
    return reinterpret_cast<TScratchHeader*>(reinterpret_cast<std::byte*>(token) - sizeof(TScratchHeader));
  }
  static void MarkInBlock(TBaseParsedToken* token) { token->inBlock_ = true; }
  // size bytes of the scratch space, 16-aligned.
  void* ScratchBytes(size_t size);
  // The scratch space is empty again (every token in it is gone).
  void ResetScratch();
  size_t Check(int32_t index) const;

  std::vector<TBaseParsedToken*> tokens_;
  alignas(16) std::byte inline_[kInlineScratch];
  size_t inlineUsed_ = 0;
  // Chunks past the inline space; the last one is filled.
  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  size_t chunkSize_ = 0, chunkUsed_ = 0;
};

template <typename T, typename... Args>
TTokenPtr TParsedTokenListBuilder::Make(Args&&... args) {
  static_assert(std::is_base_of_v<TBaseParsedToken, T>);
  if constexpr (alignof(T) > kBlockAlign || !std::is_move_constructible_v<T>) {
    return MakeToken<T>(std::forward<Args>(args)...);
  } else {
    constexpr size_t size = (sizeof(T) + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
    std::byte* at = static_cast<std::byte*>(ScratchBytes(sizeof(TScratchHeader) + size));
    T* token = ::new (at + sizeof(TScratchHeader)) T(std::forward<Args>(args)...);
    TBaseParsedToken* base = token;
    // Only a token whose base lies at its start is found from its header;
    // another one goes to the heap (its scratch bytes stay unused).
    if (reinterpret_cast<std::byte*>(base) != at + sizeof(TScratchHeader)) {
      TTokenPtr moved(new T(std::move(*token)));
      std::destroy_at(token);
      return moved;
    }
    ::new (at) TScratchHeader{&MoveInto<T>, size};
    MarkInBlock(base);
    return TTokenPtr(base);
  }
}

}  // namespace dzv
