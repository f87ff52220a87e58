// CIEColor::ToRGB and the platform colour's constructor on arbitrary doubles:
// every component lands on the colour grid, whatever the input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <frc/util/Color.h>
#include <zoven/CIEColor.h>

#include "FuzzSupport.h"

using tincta_fuzz::ConsumeDouble;
using tincta_fuzz::OnColorGrid;
using tincta_fuzz::SameBits;

namespace {

void CheckOnGrid(const frc::Color& color) {
  TINCTA_FUZZ_CHECK(OnColorGrid(color.red));
  TINCTA_FUZZ_CHECK(OnColorGrid(color.green));
  TINCTA_FUZZ_CHECK(OnColorGrid(color.blue));
}

bool SameColor(const frc::Color& a, const frc::Color& b) {
  return SameBits(a.red, b.red) && SameBits(a.green, b.green) && SameBits(a.blue, b.blue);
}

// What ToRGB's first step makes of one input: scaled to [0, 1], NaN kept.
double ClampScaled(double value) {
  const double scaled = value / 100.0;
  if (scaled > 1.0) {
    return 100.0;
  }
  if (scaled < 0.0) {
    return 0.0;
  }
  return value;
}

void CheckConstructor(double r, double g, double b) {
  const frc::Color color(r, g, b);
  CheckOnGrid(color);
  // A stored component quantises to itself, except 0.0, which becomes the
  // middle of the first step.
  const frc::Color again(color.red, color.green, color.blue);
  for (const auto& [stored, requantised] :
       {std::pair{color.red, again.red}, std::pair{color.green, again.green},
        std::pair{color.blue, again.blue}}) {
    if (SameBits(stored, 0.0)) {
      TINCTA_FUZZ_CHECK(requantised == 0.5 / 4096);
    } else {
      TINCTA_FUZZ_CHECK(SameBits(stored, requantised));
    }
  }
}

void CheckToRGB(double x, double y, double z) {
  const frc::Color rgb = zoven::CIEColor(x, y, z).ToRGB();
  CheckOnGrid(rgb);
  // Inputs beyond the 0..100 range convert as if clamped to it.
  if (!std::isnan(x) && !std::isnan(y) && !std::isnan(z)) {
    const frc::Color clamped =
        zoven::CIEColor(ClampScaled(x), ClampScaled(y), ClampScaled(z)).ToRGB();
    TINCTA_FUZZ_CHECK(SameColor(rgb, clamped));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const double a = ConsumeDouble(input);
  const double b = ConsumeDouble(input);
  const double c = ConsumeDouble(input);
  CheckConstructor(a, b, c);
  CheckToRGB(a, b, c);
  return 0;
}
