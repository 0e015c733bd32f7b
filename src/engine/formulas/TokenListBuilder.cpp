/*
 * Collects token pointers in order and keeps tokens made by Make in scratch space: a 1024-byte
 * inline buffer first, then heap chunks that grow by doubling. ToTokenList sizes one small block
 * for the list header, its items and every scratch token. It moves the scratch tokens into that
 * block, and only then destroys the originals and empties the scratch space. Items are 16-bit
 * entries when the list is compact and pointers otherwise.
 */
#include "engine/formulas/TokenListBuilder.h"

#include <algorithm>

#include "engine/core/DzvMessages.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/SmallBlocks.h"

namespace dzv {

// Each pointer is wrapped so the list can take it; the destructor's Release hands the tokens back
// unfreed.
TTokenListView::TTokenListView(std::vector<TBaseParsedToken*> tokens) {
  std::vector<TTokenPtr> owned;
  owned.reserve(tokens.size());
  for (TBaseParsedToken* t : tokens) owned.emplace_back(t);
  list_ = TParsedTokenList(std::move(owned));
}

size_t TParsedTokenListBuilder::Check(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return static_cast<size_t>(index);
}

TParsedTokenListBuilder::~TParsedTokenListBuilder() { Clear(); }

void* TParsedTokenListBuilder::ScratchBytes(size_t size) {
  size = RoundUp(size, alignof(TScratchHeader));
  // The inline buffer serves requests only until the first chunk exists; after that, its leftover
  // bytes are never used.
  if (chunks_.empty() && kInlineScratch - inlineUsed_ >= size) {
    void* at = inline_ + inlineUsed_;
    inlineUsed_ += size;
    return at;
  }
  if (chunks_.empty() || chunkSize_ - chunkUsed_ < size) {
    // The first chunk is 4096 bytes, or the request if that is larger; each later one doubles the
    // last, so 4096 is followed by 8192. Whatever is left in a full chunk is abandoned.
    const size_t chunk = std::max<size_t>(size, chunks_.empty() ? 4096 : chunkSize_ * 2);
    // operator new[] of std::byte aligns to the fundamental alignment (16).
    chunks_.push_back(std::make_unique<std::byte[]>(chunk));
    chunkSize_ = chunk;
    chunkUsed_ = 0;
  }
  void* at = chunks_.back().get() + chunkUsed_;
  chunkUsed_ += size;
  return at;
}

void TParsedTokenListBuilder::ResetScratch() {
  inlineUsed_ = 0;
  // Freeing the chunks runs no token destructors, so every scratch token must already be destroyed
  // or moved out.
  chunks_.clear();
  chunkSize_ = chunkUsed_ = 0;
}

int32_t TParsedTokenListBuilder::Add(TTokenPtr token) {
  if (tokens_.capacity() == 0) tokens_.reserve(16);
  tokens_.push_back(token.release());
  return Count() - 1;
}

void TParsedTokenListBuilder::Delete(int32_t index) {
  const size_t i = Check(index);
  // The token is released when this local goes out of scope, after it has been erased from the
  // list.
  TTokenPtr released(tokens_[i]);
  tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(i));
}

void TParsedTokenListBuilder::Clear() {
  std::vector<TBaseParsedToken*> tokens;
  // Swapping first leaves tokens_ empty before any token is released.
  tokens.swap(tokens_);
  for (TBaseParsedToken* t : tokens) TTokenPtr released(t);
  ResetScratch();
}

TBaseParsedToken* TParsedTokenListBuilder::GetToken(int32_t index) const { return tokens_[Check(index)]; }

void TParsedTokenListBuilder::SetToken(int32_t index, TBaseParsedToken* token) { tokens_[Check(index)] = token; }

std::unique_ptr<TParsedTokenList> TParsedTokenListBuilder::ToTokenList() {
  const size_t count = tokens_.size();
  if (count == 0) {
    ResetScratch();
    return std::make_unique<TParsedTokenList>();
  }
  // The list, its entries or pointers, then the scratch tokens moved in.
  // Entries when every other token is shared and numbered, and every token
  // lies near enough for one.
  static_assert(alignof(TParsedTokenList) <= kBlockAlign && sizeof(TParsedTokenList) % kBlockAlign == 0);
  static_assert(TParsedTokenList::kEntryStep == kBlockAlign);
  size_t tokenBytes = 0;
  bool compact = true;
  for (TBaseParsedToken* t : tokens_) {
    if (t->InBlock())
      tokenBytes += HeaderOf(t)->Size;
    else if (compact && !(t->IsShared() && t->SharedNumber() != 0))
      compact = false;
  }
  const size_t head = sizeof(TParsedTokenList);
  size_t items = RoundUp(count * sizeof(uint16_t), kBlockAlign);
  // An entry stores an offset below kSharedEntry, so the items and token bytes together must fit
  // under that limit.
  if (compact && items + tokenBytes > (TParsedTokenList::kSharedEntry - 1) * TParsedTokenList::kEntryStep)
    compact = false;
  // With 8-byte pointers, 3 tokens take 24 bytes of pointers, against 8 bytes (6 rounded up) of
  // entries.
  if (!compact) items = RoundUp(count * sizeof(TBaseParsedToken*), kBlockAlign);
  const size_t bytes = head + items + tokenBytes;
  std::byte* raw = static_cast<std::byte*>(smallblocks::Allocate(bytes));
  std::byte* itemsAt = raw + head;
  auto* pointers = reinterpret_cast<TBaseParsedToken**>(itemsAt);
  auto* entries = reinterpret_cast<uint16_t*>(itemsAt);
  // Every token is moved into the block before any scratch token goes, so
  // that a failed move leaves the builder as it was.
  std::byte* next = itemsAt + items;
  size_t moved = 0;
  try {
    for (; moved < count; ++moved) {
      TBaseParsedToken* t = tokens_[moved];
      if (!t->InBlock()) {
        if (compact)
          entries[moved] = static_cast<uint16_t>(TParsedTokenList::kSharedEntry | t->SharedNumber());
        else
          pointers[moved] = t;
        continue;
      }
      const TScratchHeader* header = HeaderOf(t);
      TBaseParsedToken* copy = header->Move(next, *t);
      MarkInBlock(copy);
      if (compact)
        entries[moved] = static_cast<uint16_t>(static_cast<size_t>(next - itemsAt) / TParsedTokenList::kEntryStep);
      else
        pointers[moved] = copy;
      next += header->Size;
    }
  } catch (...) {
    // The copies were laid out in token order from just past the items, so the walk repeats that
    // order to destroy each copy made so far.
    std::byte* at = itemsAt + items;
    for (size_t i = 0; i < moved; ++i)
      if (tokens_[i]->InBlock()) {
        std::destroy_at(reinterpret_cast<TBaseParsedToken*>(at));
        at += HeaderOf(tokens_[i])->Size;
      }
    smallblocks::Free(raw, bytes);
    throw;
  }
  // The list now holds the moved copies; outside tokens pass to it by pointer or shared number, so
  // clearing tokens_ releases none of them.
  for (TBaseParsedToken* t : tokens_)
    if (t->InBlock()) std::destroy_at(t);
  tokens_.clear();
  ResetScratch();
  return std::unique_ptr<TParsedTokenList>(::new (raw) TParsedTokenList(static_cast<int32_t>(count), compact, bytes));
}

std::unique_ptr<TTokenListView> TParsedTokenListBuilder::PeekTokenList() const {
  // The view's scratch tokens become invalid once Clear or ToTokenList runs.
  return std::make_unique<TTokenListView>(tokens_);
}

}  // namespace dzv
