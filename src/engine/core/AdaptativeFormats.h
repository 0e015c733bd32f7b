#pragma once
// What the number formatter tells a renderer beside the formatted text: the
// character a "*" repeats to fill the cell, and the blanks that "_x" and an
// unfilled "?" leave, each to be widened to the width of another text.

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

// A blank at a 0-based position of the formatted text and the characters
// (one, or the two halves of a surrogate pair) whose width it takes.
struct TCharAndPos {
  int32_t Position = 0;
  plat::UString Text;
  friend bool operator==(const TCharAndPos&, const TCharAndPos&) = default;
};

struct TAdaptativeFormats {
  int32_t FillPosition = -1;
  // Ascending by position, at most one entry per position.
  std::vector<TCharAndPos> WidthPlaceholders;

  static TAdaptativeFormats Empty() { return TAdaptativeFormats(); }
  void Clear();
  bool IsEmpty() const { return FillPosition < 0 && WidthPlaceholders.empty(); }
  bool HasAny() const { return !IsEmpty(); }

  // Replaces the characters of the entry at position, or inserts one there.
  void SetChar(const plat::UString& characters, int32_t position);
  // The character at index of text (both halves of a pair) as the entry at
  // position; nothing for an index outside the text.
  void AddCharFromText(plat::UStringView text, int32_t index, int32_t position);
  // The text with each entry's characters written over it from the entry's
  // position on.
  plat::UString ApplyTo(const plat::UString& text) const;
  // Another picture appended at offset: its fill position when this one has
  // none, and its entries shifted.
  void Append(const TAdaptativeFormats& other, int32_t offset);
  // count code units inserted at position.
  void Insert(int32_t position, int32_t count);
  void InsertOne(int32_t position) { Insert(position, 1); }
  // The code units position..position+count-1 removed.
  void Delete(int32_t position, int32_t count);
  // The part for start..start+count-1, positions relative to start.
  TAdaptativeFormats SubRange(int32_t start, int32_t count) const;
  TAdaptativeFormats SubRangeOrEmpty(int32_t start, int32_t count) const {
    return IsEmpty() ? Empty() : SubRange(start, count);
  }
};

}  // namespace dzv
