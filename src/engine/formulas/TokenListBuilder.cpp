#include "engine/formulas/TokenListBuilder.h"

#include "engine/core/DzvMessages.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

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

int32_t TParsedTokenListBuilder::Add(TTokenPtr token) {
  tokens_.push_back(token.release());
  return Count() - 1;
}

void TParsedTokenListBuilder::Delete(int32_t index) {
  const size_t i = Check(index);
  TTokenPtr released(tokens_[i]);
  tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(i));
}

void TParsedTokenListBuilder::Clear() {
  std::vector<TBaseParsedToken*> tokens;
  tokens.swap(tokens_);
  for (TBaseParsedToken* t : tokens) TTokenPtr released(t);
  tokens_.reserve(4);
}

TBaseParsedToken* TParsedTokenListBuilder::GetToken(int32_t index) const { return tokens_[Check(index)]; }

void TParsedTokenListBuilder::SetToken(int32_t index, TBaseParsedToken* token) { tokens_[Check(index)] = token; }

std::unique_ptr<TParsedTokenList> TParsedTokenListBuilder::ToTokenList() {
  std::vector<TTokenPtr> owned;
  owned.reserve(tokens_.size());
  for (TBaseParsedToken* t : tokens_) owned.emplace_back(t);
  tokens_.clear();
  return std::make_unique<TParsedTokenList>(std::move(owned));
}

std::unique_ptr<TTokenListView> TParsedTokenListBuilder::PeekTokenList() const {
  return std::make_unique<TTokenListView>(tokens_);
}

}  // namespace dzv
