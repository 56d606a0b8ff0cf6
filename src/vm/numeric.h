// Integer and floating-point operations with a defined result for every
// input a script can bring: integers wrap, the smallest integer divided by -1
// gives itself, over-wide shifts saturate, and conversions of NaN or of
// values outside the target's range give what an x86 processor gives.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vmnum {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

inline int64_t Add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t Sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t Mul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline int64_t Neg(int64_t a) { return Sub(0, a); }
inline int64_t Abs(int64_t a) { return a < 0 ? Neg(a) : a; }

// Truncating division for b != 0; kMin / -1 wraps to kMin.
inline int64_t Div(int64_t a, int64_t b) { return b == -1 ? Neg(a) : a / b; }
// Remainder with the sign of the dividend for b != 0; kMin % -1 is 0.
inline int64_t Rem(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// Shift counts are taken unsigned: counts of 64 and more give 0 (left) or
// the sign fill (right).
inline int64_t ShiftLeft(int64_t v, uint64_t count) {
  return count >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(v) << count);
}
inline int64_t ShiftRightArithmetic(int64_t v, uint64_t count) {
  if (count >= 64) return v < 0 ? -1 : 0;
  return v >> count;
}
inline int64_t RotateLeft(int64_t v, unsigned count) {  // count 1..63
  uint64_t u = static_cast<uint64_t>(v);
  return static_cast<int64_t>((u << count) | (u >> (64 - count)));
}
inline int64_t RotateRight(int64_t v, unsigned count) {  // count 1..63
  uint64_t u = static_cast<uint64_t>(v);
  return static_cast<int64_t>((u >> count) | (u << (64 - count)));
}

// Truncation toward zero; NaN and values outside int64 give 0x8000000000000000
// (the x86 "integer indefinite").
inline int64_t DoubleToInt64(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return kMin;
  return static_cast<int64_t>(d);
}

// Round to nearest; beyond the float range the result is +-infinity as IEEE
// rounding gives it.
inline float DoubleToFloat(double d) {
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  // Values at or above FLT_MAX plus half an ulp (2^103) round to infinity.
  constexpr double kOverflow = static_cast<double>(FLT_MAX) + 0x1p103;
  if (d >= kOverflow) return std::numeric_limits<float>::infinity();
  if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
  if (d > FLT_MAX) return FLT_MAX;
  if (d < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(d);
}

inline double BitsToDouble(int64_t bits) { return std::bit_cast<double>(bits); }
inline int64_t DoubleToBits(double d) { return std::bit_cast<int64_t>(d); }

}  // namespace vmnum
