/*
 * Keeps the fill position and the sorted width placeholders of a formatted number in step with
 * edits to its text. SetChar and AddCharFromText add entries in position order. Insert, Delete,
 * Append and SubRange shift or cut positions. ApplyTo writes the placeholder characters into a
 * copy of the text.
 */
#include "engine/core/AdaptativeFormats.h"

#include <algorithm>

#include "engine/core/TextRoutines.h"

namespace dzv {

void TAdaptativeFormats::Clear() {
  FillPosition = -1;
  WidthPlaceholders.clear();
}

void TAdaptativeFormats::SetChar(const plat::UString& characters, int32_t position) {
  // lower_bound finds the first entry at or after position, so inserting there keeps the list
  // ascending, and an entry already at that spot is replaced; with entries at 1 and 5, position 3
  // goes between them and position 5 overwrites the second.
  auto it = std::lower_bound(WidthPlaceholders.begin(), WidthPlaceholders.end(), position,
                             [](const TCharAndPos& e, int32_t p) { return e.Position < p; });
  if (it != WidthPlaceholders.end() && it->Position == position)
    it->Text = characters;
  else
    WidthPlaceholders.insert(it, TCharAndPos{position, characters});
}

void TAdaptativeFormats::AddCharFromText(plat::UStringView text, int32_t index, int32_t position) {
  if (text.empty() || index < 0 || static_cast<size_t>(index) >= text.size()) return;
  // When IsSurrogatePairAt reports a pair at index, both code units are taken, so an entry never
  // holds half a character.
  const size_t length = IsSurrogatePairAt(text, index) ? 2 : 1;
  SetChar(plat::UString(text.substr(static_cast<size_t>(index), length)), position);
}

plat::UString TAdaptativeFormats::ApplyTo(const plat::UString& text) const {
  if (WidthPlaceholders.empty()) return text;
  plat::UString result = text;
  for (const TCharAndPos& e : WidthPlaceholders) {
    if (e.Position < 0) continue;
    const size_t at = static_cast<size_t>(e.Position);
    for (size_t k = 0; k < e.Text.size(); ++k) {
      // Characters that fall past the end are appended: for text "abc", an entry {1, "X"} gives
      // "aXc" and an entry {3, "Y"} gives "abcY".
      if (at + k < result.size())
        result[at + k] = e.Text[k];
      else
        result.push_back(e.Text[k]);
    }
  }
  return result;
}

void TAdaptativeFormats::Append(const TAdaptativeFormats& other, int32_t offset) {
  if (FillPosition < 0 && other.FillPosition >= 0) FillPosition = other.FillPosition + offset;
  for (const TCharAndPos& e : other.WidthPlaceholders)
    WidthPlaceholders.push_back(TCharAndPos{e.Position + offset, e.Text});
}

void TAdaptativeFormats::Insert(int32_t position, int32_t count) {
  if (FillPosition >= position) FillPosition += count;
  for (TCharAndPos& e : WidthPlaceholders)
    if (e.Position >= position) e.Position += count;
}

void TAdaptativeFormats::Delete(int32_t position, int32_t count) {
  if (count <= 0) return;
  const int32_t end = position + count;
  // Deleting at 2 with count 3 ends at 5: a fill position of 6 becomes 3, one of 4 falls inside
  // the range and becomes -1, and placeholders at 2..4 are removed.
  if (FillPosition >= position && FillPosition < end)
    FillPosition = -1;
  else if (FillPosition >= end)
    FillPosition -= count;
  std::vector<TCharAndPos> kept;
  kept.reserve(WidthPlaceholders.size());
  for (const TCharAndPos& e : WidthPlaceholders) {
    if (e.Position >= position && e.Position < end) continue;
    kept.push_back(e.Position >= end ? TCharAndPos{e.Position - count, e.Text} : e);
  }
  WidthPlaceholders = std::move(kept);
}

TAdaptativeFormats TAdaptativeFormats::SubRange(int32_t start, int32_t count) const {
  TAdaptativeFormats result;
  const int32_t end = start + count;
  if (FillPosition >= start && FillPosition < end) result.FillPosition = FillPosition - start;
  for (const TCharAndPos& e : WidthPlaceholders)
    if (e.Position >= start && e.Position < end) result.WidthPlaceholders.push_back({e.Position - start, e.Text});
  return result;
}

}  // namespace dzv
