#pragma once
// The flags formula evaluation passes through to every cell read.

#include <cstdint>

namespace dzv {

// A one-byte set of evaluation flags; the evaluator gives the bits their
// meaning.
class TCalcFlags {
 public:
  constexpr TCalcFlags() = default;
  static constexpr TCalcFlags FromBits(uint8_t bits) { return TCalcFlags(bits); }
  constexpr uint8_t Bits() const { return bits_; }
  constexpr bool IsEmpty() const { return bits_ == 0; }
  friend constexpr bool operator==(TCalcFlags, TCalcFlags) = default;

 private:
  constexpr explicit TCalcFlags(uint8_t bits) : bits_(bits) {}
  uint8_t bits_ = 0;
};

// What callers pass when they evaluate without options: every flag off.
constexpr TCalcFlags EmptyCalcFlags() { return TCalcFlags(); }

}  // namespace dzv
