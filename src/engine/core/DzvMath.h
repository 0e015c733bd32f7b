#pragma once
// The engine's rounding and small arithmetic: halves go to the even
// neighbour unless a routine says otherwise.

#include <cstdint>

namespace dzv {

double MathRound(double x);
// digits from -20 to 20 (decimals when positive); outside raises ERangeError.
double MathRoundDigits(int32_t digits, double x);
// With the flag, an exact positive half rounds up (2.5 -> 3; -2.5 -> -2).
double MathRoundHalfUp(bool halfUp, double x);
// Raise ERangeError when the result does not fit.
int32_t RoundToInt(double x);
int64_t RoundToInt64(double x);
double MathTruncate(double x);
double MathCeiling(double x);
double MathFloor(double x);
// y * frac(x / y): the sign of x.
double FloatRemainder(double x, double y);
// +inf above the overflow point (and for NaN), 0 below the underflow point.
double SafeExp(double x);
bool DoubleIsInfinity(double x);
// Whole days from a to b, negative when a > b.
int32_t DaysBetweenSigned(double a, double b);

int32_t CompareInt(int32_t a, int32_t b);
int32_t CompareByte(uint8_t a, uint8_t b);
int32_t CompareWord(uint16_t a, uint16_t b);
// 0 within the default double tolerance; -1 when a < b or either is NaN.
int32_t CompareDouble(double a, double b);
bool SameDouble(double a, double b);

inline double CurrencyToDouble(int64_t scaled) { return static_cast<double>(scaled) / 10000.0; }

}  // namespace dzv

namespace dzv {
// ((x mod y) + y) mod y: the sign of y.
double FloatModulo(double x, double y);
// x at 8 decimals, halves to even.
double RoundTo8Digits(double x);
// sum with size added count times one after another, rounded exactly as that
// loop rounds it, in a few steps for each power of two the sum passes.
double AddRepeated(double sum, double size, int64_t count);
}  // namespace dzv
