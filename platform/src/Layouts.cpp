// The platform's binary interface, as far as the library's binaries depend
// on it: the size, alignment and member offsets of every type they share with
// the platform's own libraries. A library built against these headers is
// loaded by robot programs built against the platform's headers, so a
// mismatch here means memory read wrongly at run time; it fails the build.
//
// Pinned for the targets the library ships for: 32-bit ARM (EABI: 4-byte
// pointers, 8-byte aligned doubles, 24-byte std::string) and 64-bit targets
// (Linux and Windows on x86-64: 8-byte pointers, 32-byte std::string). This
// file compiles against the platform's real headers too, which is how the
// numbers were checked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// 2027 renamed the headers and moved the classes from frc and hal to wpi,
// wpi::util and wpi::hal.
#if __has_include(<wpi/hardware/bus/I2C.hpp>)
#include <wpi/hal/I2CTypes.h>
#include <wpi/hal/SimDevice.hpp>
#include <wpi/hardware/bus/I2C.hpp>
#include <wpi/util/Color.hpp>
namespace layouts {
using I2C = wpi::I2C;
using Color = wpi::util::Color;
namespace hal = wpi::hal;
}  // namespace layouts
#else
#include <frc/I2C.h>
#include <frc/util/Color.h>
#include <hal/I2CTypes.h>
#include <hal/SimDevice.h>
namespace layouts {
using I2C = frc::I2C;
using Color = frc::Color;
namespace hal = ::hal;
}  // namespace layouts
#endif

// Up to 2021 the I2C channel is an ErrorBase; 2022 removed ErrorBase, the
// driver station's reports and Twine, and 2025 let the port handle close the
// bus, so that frc::I2C lost its destructor.
#if __has_include(<frc/ErrorBase.h>)
#define LAYOUTS_HAVE_ERROR_BASE 1
#include <frc/DriverStation.h>
#include <frc/ErrorBase.h>
#include <wpi/StringRef.h>
#include <wpi/Twine.h>
#endif

#if defined(__GNUC__)
// offsetof on a class with virtual functions is conditionally supported; GCC
// and clang support it for classes without virtual bases, which is all we need.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

namespace {

#if defined(__arm__) && !defined(__aarch64__)
constexpr std::size_t kPointer = 4;
constexpr std::size_t kString = 24;
[[maybe_unused]] constexpr std::size_t kTwine = 12;
[[maybe_unused]] constexpr std::size_t kError = 96;
#elif defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
constexpr std::size_t kPointer = 8;
constexpr std::size_t kString = 32;
[[maybe_unused]] constexpr std::size_t kTwine = 24;
[[maybe_unused]] constexpr std::size_t kError = 128;
#else
#error "the platform's layouts are pinned for 32-bit ARM and 64-bit targets only"
#endif

static_assert(sizeof(void*) == kPointer, "pointer size of the target");
static_assert(sizeof(std::string) == kString, "the platform's std::string (new ABI)");

#if defined(LAYOUTS_HAVE_ERROR_BASE)
// wpi: text passed by value (StringRef) and by reference (Twine).
static_assert(sizeof(wpi::StringRef) == 2 * kPointer, "StringRef is a pointer and a size");
static_assert(alignof(wpi::StringRef) == kPointer, "StringRef alignment");
static_assert(sizeof(wpi::Twine) == kTwine, "Twine: two child slots and two kind bytes");
static_assert(alignof(wpi::Twine) == kPointer, "Twine alignment");

// frc::Error: code, three strings, line, originating object, timestamp.
static_assert(sizeof(frc::Error) == kError, "Error size");
static_assert(alignof(frc::Error) == 8, "Error holds a double");

// frc::ErrorBase: the table pointer, then the error at the next 8 bytes.
struct ErrorBaseProbe : frc::ErrorBase {
  static constexpr std::size_t ErrorOffset();
};
constexpr std::size_t ErrorBaseProbe::ErrorOffset() { return offsetof(ErrorBaseProbe, m_error); }
static_assert(std::is_polymorphic_v<frc::ErrorBase>, "ErrorBase has virtual functions");
static_assert(ErrorBaseProbe::ErrorOffset() == 8, "ErrorBase::m_error follows the table pointer");
static_assert(sizeof(frc::ErrorBase) == 8 + kError, "ErrorBase size");
static_assert(alignof(frc::ErrorBase) == 8, "ErrorBase alignment");

// layouts::I2C: an ErrorBase, then the 32-bit port and the address.
static_assert(std::is_base_of_v<frc::ErrorBase, layouts::I2C>, "I2C derives from ErrorBase");
static_assert(sizeof(layouts::hal::I2CPort) == 4, "the port handle is 32 bits");
static_assert(sizeof(layouts::I2C) == sizeof(frc::ErrorBase) + 8, "I2C: ErrorBase, port, address");
static_assert(alignof(layouts::I2C) == 8, "I2C alignment");
static_assert(!std::is_copy_constructible_v<layouts::I2C>, "I2C is not copyable");
#else
// layouts::I2C from 2022: no base class, so no table pointer: the 32-bit port
// handle and the address, nothing else.
static_assert(!std::is_polymorphic_v<layouts::I2C>, "I2C has no virtual functions");
static_assert(sizeof(layouts::I2C) == 8 && alignof(layouts::I2C) == 4, "I2C: port, address");
static_assert(!std::is_copy_constructible_v<layouts::I2C>, "I2C is not copyable");
#endif

// hal: a simulated device and its values are one 32-bit handle each.
static_assert(sizeof(layouts::hal::SimDevice) == 4 && alignof(layouts::hal::SimDevice) == 4, "SimDevice");
static_assert(sizeof(layouts::hal::SimValue) == 4 && alignof(layouts::hal::SimValue) == 4, "SimValue");
static_assert(sizeof(layouts::hal::SimDouble) == 4 && alignof(layouts::hal::SimDouble) == 4, "SimDouble");
static_assert(sizeof(HAL_Value) == 16 && alignof(HAL_Value) == 8, "HAL_Value");
static_assert(offsetof(HAL_Value, data) == 0 && offsetof(HAL_Value, type) == 8,
              "HAL_Value: 8 bytes of payload, then the tag");
static_assert(sizeof(HAL_Type) == 4, "HAL_Value's tag is 32 bits");
static_assert(sizeof(HAL_I2CPort) == 4, "HAL_I2CPort is 32 bits");

// layouts::Color: three doubles.
static_assert(sizeof(layouts::Color) == 24 && alignof(layouts::Color) == 8, "Color size");
static_assert(offsetof(layouts::Color, red) == 0 && offsetof(layouts::Color, green) == 8 &&
                  offsetof(layouts::Color, blue) == 16,
              "Color: red, green, blue");

}  // namespace
