#include "engine/charts/ChartTextOptions.h"

#include "engine/charts/ChartClone.h"

namespace dzv {

TChartTextOptions::TChartTextOptions(const TChartTextOptions& other)
    : TDudoZovObject(other), Font(other.Font), HAlign(other.HAlign), VAlign(other.VAlign),
      BackgroundMode(other.BackgroundMode), Rotation(other.Rotation), textFill_(CloneOwned(other.textFill_)) {}

std::unique_ptr<TChartTextOptions> TChartTextOptions::Clone() const {
  return std::make_unique<TChartTextOptions>(*this);
}

TLegendEntryOptions::TLegendEntryOptions(const TLegendEntryOptions& other)
    : TDudoZovObject(other), Deleted(other.Deleted), textOptions_(CloneOwned(other.textOptions_)) {}

std::unique_ptr<TLegendEntryOptions> TLegendEntryOptions::Clone() const {
  return std::make_unique<TLegendEntryOptions>(*this);
}

void TLegendOptionsList::SetEntry(int32_t key, std::unique_ptr<TLegendEntryOptions> entry) {
  if (!entry) return;
  items_[key] = std::move(entry);
}

TLegendEntryOptions* TLegendOptionsList::GetEntry(int32_t key) const {
  const auto it = items_.find(key);
  return it == items_.end() ? nullptr : it->second.get();
}

std::vector<int32_t> TLegendOptionsList::Keys() const {
  std::vector<int32_t> keys;
  keys.reserve(items_.size());
  for (const auto& [key, entry] : items_) keys.push_back(key);
  return keys;
}

std::unique_ptr<TLegendOptionsList> TLegendOptionsList::Clone() const {
  auto result = std::make_unique<TLegendOptionsList>();
  for (const auto& [key, entry] : items_) result->items_[key] = entry->Clone();
  return result;
}

}  // namespace dzv
