// Robot code as an MSVC build of a desktop simulation compiles it: the plain
// public headers, with no #if of its own. Under _MSC_VER they must lead to
// the inline classes over the C interface, with the library's class names,
// methods and results. Compiled (not linked) by scripts/lib/msvc-consumer.sh
// with clang for x86_64-pc-windows-msvc against libc++'s headers.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <zoven/CIEColor.h>
#include <zoven/ColorMatch.h>
#include <zoven/I2CMux.h>
#include <zoven/Tincta.h>
#include <zoven/TinctaReader.h>

#ifndef _MSC_VER
#error "compile this for the MSVC ABI"
#endif

// The inline classes: each holds only its C handle.
static_assert(sizeof(zoven::ColorMatch) == sizeof(void*), "ColorMatch is the inline class");
static_assert(std::is_same_v<decltype(zoven::ColorMatch::LoadDeployedTargetFile("", std::declval<std::string&>())),
                             std::optional<zoven::ColorMatch>>,
              "target files load as in the library");

class Robot {
 public:
  void RobotInit() {
    std::string error;
    if (auto targets = zoven::ColorMatch::LoadDeployedTargetFile("targets.json", error)) {
      m_matcher = std::move(*targets);
    }
    m_reader.SetGain(zoven::Tincta::GainFactor::k6x);
  }

  std::string RobotPeriodic() {
    const auto reading = m_reader.GetReading();
    double confidence = 0.0;
    if (m_matcher.MatchColor(reading.color, confidence)) {
      return "matched";
    }
    if (auto match = m_matcher.MatchNamedColor(reading.color)) {
      return match->name;
    }
    const zoven::platform::Color rgb = zoven::CIEColor(50, 50, 50).ToRGB();
    return rgb.red > 0.5 ? "bright" : "none";
  }

 private:
  zoven::TinctaReader m_reader{zoven::platform::kPorts[0]};
  zoven::ColorMatch m_matcher;
};

Robot* MakeRobot() { return new Robot(); }

// Three sensors behind a multiplexer, each with its own reader.
class ThreeSensors {
 public:
  bool AnyNew() {
    return m_left.GetReading().isNew || m_center.GetReading().isNew ||
           m_right.GetReading().isNew;
  }

 private:
  zoven::I2CMux m_mux{zoven::platform::kPorts[0], zoven::I2CMux::kDefaultAddress};
  zoven::TinctaReader m_left{std::make_unique<zoven::Tincta>(m_mux, 0)};
  zoven::TinctaReader m_center{std::make_unique<zoven::Tincta>(m_mux, 1)};
  zoven::TinctaReader m_right{std::make_unique<zoven::Tincta>(m_mux, 2)};
};

ThreeSensors* MakeThreeSensors() { return new ThreeSensors(); }
