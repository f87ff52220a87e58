// Prints what a program compiled against a set of platform headers assumes
// about the platform's binary interface: sizes and alignments of the shared
// types and, up to 2021, the slot of each frc::ErrorBase virtual function.
// Compiled once
// against the stand-in's headers and once against the platform's own, the
// two outputs must be the same.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include <zoven/TinctaPlatform.h>
#if __has_include(<frc/ErrorBase.h>)
#define PROBE_ERROR_BASE 1
#include <frc/DriverStation.h>
#include <frc/ErrorBase.h>
#include <wpi/StringRef.h>
#include <wpi/Twine.h>
#endif
#include <zoven/CIEColor.h>
#include <zoven/ColorMatch.h>
#include <zoven/Tincta.h>

namespace {

#define PRINT_TYPE(type) std::printf("%-24s size %3zu align %zu\n", #type, sizeof(type), alignof(type))

// The raw representation of a pointer to a virtual member function: under
// the Itanium C++ ABI (and its ARM variant) it encodes the vtable slot.
template <typename Member>
void PrintSlot(const char* name, Member member) {
  static_assert(sizeof(member) == 2 * sizeof(std::uintptr_t), "Itanium member pointer");
  std::uintptr_t words[2];
  std::memcpy(words, &member, sizeof words);
  std::printf("%-24s slot %#zx %#zx\n", name, static_cast<std::size_t>(words[0]),
              static_cast<std::size_t>(words[1]));
}

}  // namespace

int main() {
#if defined(PROBE_ERROR_BASE)
  PRINT_TYPE(wpi::StringRef);
  PRINT_TYPE(wpi::Twine);
  PRINT_TYPE(frc::Error);
  PRINT_TYPE(frc::ErrorBase);
#endif
  // The season's own classes (frc::I2C, wpi::I2C, ...), under the library's names for them.
  PRINT_TYPE(zoven::platform::I2C);
  PRINT_TYPE(zoven::platform::Color);
  PRINT_TYPE(zoven::platform::SimDevice);
  PRINT_TYPE(zoven::platform::SimDouble);
  PRINT_TYPE(HAL_Value);
  PRINT_TYPE(zoven::Tincta);
  PRINT_TYPE(zoven::ColorMatch);
  PRINT_TYPE(zoven::CIEColor);
  // Colours as this set of headers rounds them (the rule changed in 2024).
  const zoven::platform::Color probe(0.0, 0.1, 0.5);
  std::printf("%-24s %.17g %.17g %.17g\n", "Color(0.0, 0.1, 0.5)", probe.red, probe.green,
              probe.blue);
#if defined(PROBE_ERROR_BASE)
  using B = frc::ErrorBase;
  PrintSlot("GetError", static_cast<frc::Error& (B::*)()>(&B::GetError));
  PrintSlot("GetError const", static_cast<const frc::Error& (B::*)() const>(&B::GetError));
  PrintSlot("ClearError", &B::ClearError);
  PrintSlot("SetErrnoError", &B::SetErrnoError);
  PrintSlot("SetImaqError", &B::SetImaqError);
  PrintSlot("SetError", &B::SetError);
  PrintSlot("SetErrorRange", &B::SetErrorRange);
  PrintSlot("SetWPIError", &B::SetWPIError);
  PrintSlot("CloneError", &B::CloneError);
  PrintSlot("StatusIsFatal", &B::StatusIsFatal);
#else
  // Without a base class the sensor's only virtual function is its destructor.
  std::printf("%-24s %s\n", "Tincta polymorphic", std::is_polymorphic_v<zoven::Tincta> ? "yes" : "no");
#endif
  return 0;
}
