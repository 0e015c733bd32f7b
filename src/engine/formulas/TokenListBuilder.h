#pragma once
// Every producer of a parsed formula (the text parser, the BIFF8 reader, the
// workbook API) appends its tokens in reverse Polish order to a builder and
// takes the finished list from it. A builder that is cleared or destroyed
// releases what it holds; shared tokens are never freed.

#include <cstdint>
#include <memory>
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
  TParsedTokenListBuilder() { tokens_.reserve(4); }
  ~TParsedTokenListBuilder() { Clear(); }
  TParsedTokenListBuilder(const TParsedTokenListBuilder&) = delete;
  TParsedTokenListBuilder& operator=(const TParsedTokenListBuilder&) = delete;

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
  size_t Check(int32_t index) const;
  std::vector<TBaseParsedToken*> tokens_;
};

}  // namespace dzv
