/*
 * Gives the shared border and fill records their equality and hashing, and builds their starting
 * values. A border line of style None ignores its colour in both Equals and the hash. A fill of
 * pattern None ignores its colours and gradient in both. A Gradient fill compares and hashes its
 * gradient object instead of its colours. Init starts from Zero and then sets the four sides,
 * while Copy and SetGradient store a clone of the gradient rather than the caller's pointer.
 */
#include "engine/core/CellFormatParts.h"

#include <array>

#include "engine/core/Hashing.h"

namespace dzv {

bool TDzvOneBorder::Equals(const TDzvOneBorder& o) const {
  // Two None lines are equal before colours are looked at, and the hash below leaves colour out
  // for None too, so such lines hash alike.
  if (Style == TDzvBorderStyle::None && o.Style == TDzvBorderStyle::None) return true;
  return Style == o.Style && Color.Equal(o.Color);
}

int32_t TDzvOneBorder::GetHashCode() const {
  if (Style == TDzvBorderStyle::None) {
    const std::array<int32_t, 1> v{static_cast<int32_t>(Style)};
    return HashCombineInts(v);
  }
  const std::array<int32_t, 2> v{static_cast<int32_t>(Style), Color.GetHashCode()};
  return HashCombineInts(v);
}

TDzvBorders TDzvBorders::Zero() {
  TDzvBorders b;
  // Every line gets the clear colour here, the diagonal included; this record stays null because
  // initialised_ is not set.
  for (TDzvOneBorder* line : {&b.Left, &b.Right, &b.Top, &b.Bottom, &b.Diagonal}) line->Color = TExcelColor::Clear();
  return b;
}

TDzvBorders TDzvBorders::Init() {
  TDzvBorders b = Zero();
  b.initialised_ = true;
  // Only the four sides are replaced; the diagonal keeps the clear colour it got from Zero.
  for (TDzvOneBorder* side : {&b.Left, &b.Right, &b.Top, &b.Bottom})
    *side = TDzvOneBorder::Create(TDzvBorderStyle::None, TExcelColor::Automatic());
  return b;
}

bool TDzvBorders::Equals(const TDzvBorders& o) const {
  return Left == o.Left && Right == o.Right && Top == o.Top && Bottom == o.Bottom && Diagonal == o.Diagonal &&
         DiagonalStyle == o.DiagonalStyle;
}

int32_t TDzvBorders::GetHashCode() const {
  return HashVarRecArray({Left.GetHashCode(), Right.GetHashCode(), Top.GetHashCode(), Bottom.GetHashCode(),
                          Diagonal.GetHashCode(), static_cast<int32_t>(DiagonalStyle)});
}

TDzvFillPattern TDzvFillPattern::Init() {
  TDzvFillPattern f;
  f.Pattern = TDzvPatternStyle::None;
  f.FgColor = TExcelColor::Automatic();
  f.BgColor = TExcelColor::Automatic();
  return f;
}

std::shared_ptr<TExcelGradient> TDzvFillPattern::GetGradient() const {
  // A fill whose Pattern was changed after SetGradient still holds the object but no longer
  // reports it here.
  return Pattern == TDzvPatternStyle::Gradient ? gradient_ : nullptr;
}

void TDzvFillPattern::SetGradient(const std::shared_ptr<TExcelGradient>& gradient) {
  // A null gradient leaves Pattern alone, so a fill can stay Gradient while holding no object.
  if (!gradient) {
    gradient_.reset();
    return;
  }
  gradient_ = gradient->Clone();
  Pattern = TDzvPatternStyle::Gradient;
}

TDzvFillPattern TDzvFillPattern::Copy() const {
  TDzvFillPattern f = *this;
  // The field copy above shares the pointer; it is replaced by a clone so the two fills hold
  // different gradient objects.
  f.gradient_ = gradient_ ? gradient_->Clone() : nullptr;
  return f;
}

bool TDzvFillPattern::Equals(const TDzvFillPattern& o) const {
  // None equals only None, whatever colours or gradient either side holds.
  if (Pattern == TDzvPatternStyle::None) return o.Pattern == TDzvPatternStyle::None;
  if (Pattern != o.Pattern) return false;
  if (Pattern == TDzvPatternStyle::Gradient) return ObjEqualsIntf(gradient_, o.gradient_);
  if (!FgColor.Equal(o.FgColor)) return false;
  // Solid compares the foreground only; every other pattern compares both colours.
  return Pattern == TDzvPatternStyle::Solid || BgColor.Equal(o.BgColor);
}

int32_t TDzvFillPattern::GetHashCode() const {
  if (Pattern == TDzvPatternStyle::None) {
    const std::array<int32_t, 1> v{static_cast<int32_t>(Pattern)};
    return HashCombineInts(v);
  }
  int32_t h;
  // The gradient counts only while Pattern is Gradient; a Gradient fill holding no object falls
  // back to hashing its two colours.
  if (const auto g = GetGradient()) {
    h = g->GetHashCode();
  } else {
    const std::array<int32_t, 2> c{FgColor.GetHashCode(), BgColor.GetHashCode()};
    h = HashCombineInts(c);
  }
  const std::array<int32_t, 2> v{static_cast<int32_t>(Pattern), h};
  return HashCombineInts(v);
}

}  // namespace dzv
