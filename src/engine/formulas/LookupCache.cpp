#include "engine/formulas/LookupCache.h"

#include "engine/core/Hashing.h"
#include "engine/core/StrUtils.h"

namespace dzv {

int32_t TLookupCacheValueComparer::GetHashCode(const TFormulaValue& v) {
  switch (v.GetValueKind()) {
    case TFormulaValueKind::Empty: return 0;
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime: return HashDouble(v.GetSingleValue().Number);
    case TFormulaValueKind::StringValue: return HashStringIgnoreCase(v.GetAsString());
    case TFormulaValueKind::Boolean: return v.GetAsBoolean() ? 1 : 0;
    case TFormulaValueKind::Error: return HashInt64(v.GetAsError());
    case TFormulaValueKind::MissingArg: return -1;
    case TFormulaValueKind::CellAddress: return -2;
    case TFormulaValueKind::CellRange: return -3;
    case TFormulaValueKind::Range3D: return -4;
    case TFormulaValueKind::Average: return -5;
  }
  return 0;
}

bool TLookupCacheValueComparer::Equals(const TFormulaValue& a, const TFormulaValue& b) {
  const bool textA = a.IsString(), textB = b.IsString();
  if (textA || textB) return textA && textB && StrEquals(a.GetAsString(), b.GetAsString(), 3);
  return a.Equals(b);
}

size_t TLookupCache::KeyHash::operator()(const TLookupCacheKey& k) const {
  return static_cast<uint32_t>(HashCombineInts({k.Sheet, k.FirstRow, k.FirstCol, k.LastRow, k.LastCol}));
}

bool TLookupCache::TryFind(const TLookupCacheKey& key, const TFormulaValue& value, int32_t& position) const {
  position = -1;
  const auto t = tables_.find(key);
  if (t == tables_.end()) return false;
  const auto v = t->second->Positions.find(value);
  if (v == t->second->Positions.end()) return false;
  position = v->second;
  return true;
}

int32_t TLookupCache::GetScannedTo(const TLookupCacheKey& key, int32_t defaultValue) const {
  const auto t = tables_.find(key);
  return t == tables_.end() ? defaultValue : t->second->ScannedTo;
}

void TLookupCache::Add(const TLookupCacheKey& key, const TFormulaValue& value, int32_t position) {
  if (value.IsEmpty() || key.LastRow - key.FirstRow < kMinRows - 1) return;
  auto& table = tables_[key];
  if (!table) {
    table = std::make_unique<TLookupCacheValue>();
    table->ScannedTo = position;
  }
  table->Positions.try_emplace(value, position);
  table->ScannedTo = position + 1;
}

}  // namespace dzv
