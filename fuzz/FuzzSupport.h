#pragma once

// Helpers shared by the fuzz targets: inputs that reach the awkward doubles
// often, and invariant checks that stop the run with a message.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fuzzer/FuzzedDataProvider.h>

namespace tincta_fuzz {

// A broken invariant is a finding: say which, and abort so that libFuzzer
// saves the input.
[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

#define TINCTA_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::tincta_fuzz::Fail(__FILE__, __LINE__, #condition))

// The bit pattern of a double, so that NaNs and signed zeros compare exactly.
inline uint64_t Bits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline bool SameBits(double a, double b) { return Bits(a) == Bits(b); }

// Any double: half the time one of the values where conversions and
// comparisons go wrong, otherwise an arbitrary bit pattern.
inline double ConsumeDouble(FuzzedDataProvider& input) {
  static constexpr double kSpecial[] = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      0.5,
      1.0 / 4096,
      -1.0 / 4096,
      1.0 / 8192,
      4095.5 / 4096,
      100.0,
      0.0031308,
      524287.99999999994,
      524288.0,
      -524288.0,
      2147483647.0,
      4294967295.0,
      4294967295.5,
      4294967296.0,
      1e300,
      -1e300,
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
  };
  constexpr uint8_t kSpecialCount = sizeof kSpecial / sizeof kSpecial[0];
  const uint8_t selector = input.ConsumeIntegral<uint8_t>();
  if (selector < kSpecialCount) {
    return kSpecial[selector];
  }
  if (selector < 128) {
    // A plain value in the range where most real inputs lie.
    return input.ConsumeFloatingPointInRange<double>(-2.0, 2.0);
  }
  const uint64_t bits = input.ConsumeIntegral<uint64_t>();
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// True when c is a component frc::Color can hold: exactly 0.0 or 1.0, or the
// middle of one of the 4096 steps, (k + 0.5) / 4096.
inline bool OnColorGrid(double c) {
  if (SameBits(c, 0.0) || SameBits(c, 1.0)) {
    return true;
  }
  if (!(c > 0.0 && c < 1.0)) {
    return false;
  }
  const double scaled = c * 4096.0;  // exact: a power of two
  return std::floor(scaled) + 0.5 == scaled;
}

}  // namespace tincta_fuzz
