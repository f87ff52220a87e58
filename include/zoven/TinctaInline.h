#pragma once

// zoven::Tincta, zoven::I2CMux, zoven::TinctaReader, zoven::ColorMatch and
// zoven::CIEColor for a program built with another compiler than the library's, such as a
// Windows robot simulation built with MSVC against the MinGW-built
// Tincta.dll: the same
// names and methods, written inline over the C interface (zoven/TinctaC.h),
// so that the program's own compiler builds them and only C calls cross into
// the library. Under MSVC, zoven/Tincta.h, zoven/I2CMux.h,
// zoven/TinctaReader.h, zoven/ColorMatch.h and zoven/CIEColor.h lead here by
// themselves; with
// another compiler include this header instead of them, never together.
//
// Differences from the library's own classes: Tincta does not derive from
// frc::ErrorBase (the library never sets that error state) and does not
// carry the register map, identity byte, register-field constants and their
// helpers as members (they are in zoven/TinctaChip.h, which both share with
// the value types), and TinctaReader has no PeriodFor. A reading's time crosses as an age, so measuredAt is on this
// side's steady clock, set when GetReading returns. A failure the
// library reports as out of memory is thrown as std::bad_alloc, an I2C port
// or a configuration code outside its set as std::invalid_argument, any other
// unexpected failure as std::runtime_error (the library's own classes let
// such exceptions through).

#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zoven/TinctaPlatform.h"

#include "zoven/I2CMuxChip.h"
#include "zoven/TinctaC.h"
#include "zoven/TinctaChip.h"
#include "zoven/TinctaReading.h"

namespace zoven {

// Its own names to the linker, so that these inline classes never collide
// with the library's compiled ones in a program that links both.
inline namespace over_c {

namespace detail {

// The status of a call that can only fail unexpectedly, as an exception.
inline void ThrowOnFailure(ZovenStatus status) {
  if (status == ZOVEN_OK || status == ZOVEN_NO_VALUE) {
    return;
  }
  if (status == ZOVEN_OUT_OF_MEMORY) {
    throw std::bad_alloc();
  }
  if (status == ZOVEN_INVALID_ARGUMENT) {
    throw std::invalid_argument("Tincta: argument refused by the library (an I2C port or a code "
                                "outside its set)");
  }
  throw std::runtime_error("Tincta: unexpected failure in the library (status " +
                           std::to_string(status) + ")");
}

// Member by member in both directions: frc::Color's constructor would
// quantise the library's already quantised components again.
inline platform::Color ToColor(const ZovenColor& color) {
  platform::Color result;
  result.red = color.red;
  result.green = color.green;
  result.blue = color.blue;
  return result;
}

inline ZovenColor FromColor(const platform::Color& color) {
  return ZovenColor{color.red, color.green, color.blue};
}

}  // namespace detail

/// A colour as CIE XYZ tristimulus values; ToRGB takes 100 as full scale.
class CIEColor {
 public:
  /// A colour from X, Y and Z, stored unchanged.
  constexpr CIEColor(double X, double Y, double Z) : m_X(X), m_Y(Y), m_Z(Z) {}

  /// The sRGB colour (D65 white point) for these values.
  platform::Color ToRGB() const {
    const ZovenCIEColor in{m_X, m_Y, m_Z};
    ZovenColor rgb{};
    detail::ThrowOnFailure(ZovenCIEColor_ToRGB(&in, &rgb));
    return detail::ToColor(rgb);
  }

  /// CIE X.
  constexpr double GetX() const { return m_X; }
  /// CIE Y, the luminance.
  constexpr double GetY() const { return m_Y; }
  /// CIE Z.
  constexpr double GetZ() const { return m_Z; }

 private:
  double m_X;
  double m_Y;
  double m_Z;
};

/// A target colour with its name; see zoven/ColorMatch.h.
struct NamedColor {
  std::string name;  ///< The target's name; "" for one added without a name.
  platform::Color color;  ///< The target colour, exactly as added.
};

/// A match with the target's name; see zoven/ColorMatch.h.
struct NamedMatch {
  std::string name;         ///< The target's name; "" for one added without a name.
  platform::Color color;         ///< The target colour, exactly as added.
  double confidence = 0.0;  ///< The confidence, in [0, 1].
};

namespace detail {

// Text that a C call writes into a caller's buffer: a short buffer first,
// then one of the exact size the call reported.
template <typename Call>
std::string TextFrom(Call call) {
  char small[64];
  size_t length = 0;
  ThrowOnFailure(call(small, sizeof small, &length));
  if (length < sizeof small) {
    return std::string(small, length);
  }
  std::string text(length + 1, '\0');
  ThrowOnFailure(call(&text[0], text.size(), &length));
  text.resize(length);
  return text;
}

}  // namespace detail

/// Matches measured colours against a list of target colours; see
/// zoven/ColorMatch.h. Copies are independent.
class ColorMatch {
 public:
  /// An empty target list and a confidence threshold of 0.95.
  ColorMatch() { detail::ThrowOnFailure(ZovenColorMatch_Create(&m_handle)); }
  ~ColorMatch() { ZovenColorMatch_Destroy(m_handle); }

  /// A copy with its own targets and threshold.
  ColorMatch(const ColorMatch& other) {
    detail::ThrowOnFailure(ZovenColorMatch_Copy(other.m_handle, &m_handle));
  }
  /// Replace this matcher's targets and threshold with copies of other's.
  ColorMatch& operator=(const ColorMatch& other) {
    ColorMatch copy(other);
    std::swap(m_handle, copy.m_handle);
    return *this;
  }
  /// Take over other's targets; other is left empty (a new matcher), so it
  /// stays usable.
  ColorMatch(ColorMatch&& other) : ColorMatch() { std::swap(m_handle, other.m_handle); }
  /// Exchange targets and thresholds with other.
  ColorMatch& operator=(ColorMatch&& other) noexcept {
    std::swap(m_handle, other.m_handle);
    return *this;
  }

  /// Add a target colour to the end of the list.
  void AddColorMatch(const platform::Color& color) {
    const ZovenColor target = detail::FromColor(color);
    detail::ThrowOnFailure(ZovenColorMatch_AddColorMatch(m_handle, &target));
  }

  /// Set the confidence that MatchColor requires, clamped to [0, 1].
  void SetConfidenceThreshold(double confidence) {
    detail::ThrowOnFailure(ZovenColorMatch_SetConfidenceThreshold(m_handle, confidence));
  }

  /// The closest target to colorToMatch, with its confidence.
  platform::Color MatchClosestColor(const platform::Color& colorToMatch, double& confidence) {
    const ZovenColor in = detail::FromColor(colorToMatch);
    ZovenColor closest{};
    detail::ThrowOnFailure(ZovenColorMatch_MatchClosestColor(m_handle, &in, &closest, &confidence));
    return detail::ToColor(closest);
  }

  /// The closest target if its confidence exceeds the threshold; otherwise no
  /// value, and confidence is set to 0.
  std::optional<platform::Color> MatchColor(const platform::Color& colorToMatch, double& confidence) {
    const ZovenColor in = detail::FromColor(colorToMatch);
    ZovenColor match{};
    const ZovenStatus status = ZovenColorMatch_MatchColor(m_handle, &in, &match, &confidence);
    detail::ThrowOnFailure(status);
    if (status == ZOVEN_NO_VALUE) {
      return std::nullopt;
    }
    return detail::ToColor(match);
  }

  /// The closest target if its confidence exceeds the threshold, else no value.
  std::optional<platform::Color> MatchColor(const platform::Color& colorToMatch) {
    double confidence = 0.0;
    return MatchColor(colorToMatch, confidence);
  }

  /// Add a target colour with a name, which the named matches report.
  void AddColorMatch(const platform::Color& color, const std::string& name) {
    const ZovenColor target = detail::FromColor(color);
    detail::ThrowOnFailure(ZovenColorMatch_AddNamedColorMatch(m_handle, &target, name.c_str()));
  }

  /// MatchClosestColor with the target's name.
  NamedMatch MatchClosestNamedColor(const platform::Color& colorToMatch) {
    const ZovenColor in = detail::FromColor(colorToMatch);
    ZovenColor closest{};
    NamedMatch match;
    match.name = detail::TextFrom([&](char* text, size_t size, size_t* length) {
      return ZovenColorMatch_MatchClosestNamedColor(m_handle, &in, &closest, &match.confidence,
                                                    text, size, length);
    });
    match.color = detail::ToColor(closest);
    return match;
  }

  /// MatchColor with the target's name: no value unless the confidence
  /// exceeds the threshold.
  std::optional<NamedMatch> MatchNamedColor(const platform::Color& colorToMatch) {
    const ZovenColor in = detail::FromColor(colorToMatch);
    ZovenColor found{};
    NamedMatch match;
    ZovenStatus status = ZOVEN_OK;
    match.name = detail::TextFrom([&](char* text, size_t size, size_t* length) {
      status = ZovenColorMatch_MatchNamedColor(m_handle, &in, &found, &match.confidence, text,
                                               size, length);
      return status;
    });
    if (status == ZOVEN_NO_VALUE) {
      return std::nullopt;
    }
    match.color = detail::ToColor(found);
    return match;
  }

  /// The confidence that MatchColor requires.
  double GetConfidenceThreshold() const {
    double confidence = 0.0;
    detail::ThrowOnFailure(ZovenColorMatch_GetConfidenceThreshold(m_handle, &confidence));
    return confidence;
  }

  /// The targets with their names, in the order added.
  std::vector<NamedColor> GetTargets() const {
    size_t count = 0;
    detail::ThrowOnFailure(ZovenColorMatch_GetTargetCount(m_handle, &count));
    std::vector<NamedColor> targets;
    targets.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      ZovenColor color{};
      NamedColor target;
      target.name = detail::TextFrom([&](char* text, size_t size, size_t* length) {
        return ZovenColorMatch_GetTarget(m_handle, i, &color, text, size, length);
      });
      target.color = detail::ToColor(color);
      targets.push_back(std::move(target));
    }
    return targets;
  }

  /// A matcher from the target file at path; see zoven/ColorMatch.h. On a
  /// fault, no value and the line naming the file and field in error.
  static std::optional<ColorMatch> LoadTargetFile(const std::string& path, std::string& error) {
    return Load(error, [&](ZovenColorMatch** handle, char* text, size_t size, size_t* length) {
      return ZovenColorMatch_LoadTargetFile(path.c_str(), handle, text, size, length);
    });
  }

  /// LoadTargetFile of fileName in the robot program's deploy folder.
  static std::optional<ColorMatch> LoadDeployedTargetFile(const std::string& fileName,
                                                          std::string& error) {
    return Load(error, [&](ZovenColorMatch** handle, char* text, size_t size, size_t* length) {
      return ZovenColorMatch_LoadDeployedTargetFile(fileName.c_str(), handle, text, size, length);
    });
  }

  /// The deploy folder as WPILib's frc::filesystem::GetDeployDirectory names it.
  static std::string GetDeployDirectory() {
    return detail::TextFrom(
        [](char* text, size_t size, size_t* length) {
          return ZovenColorMatch_GetDeployDirectory(text, size, length);
        });
  }

 private:
  explicit ColorMatch(ZovenColorMatch* handle) : m_handle(handle) {}

  // A load through call; an error line longer than the first buffer is
  // fetched whole by loading again, which gives the same line.
  template <typename Call>
  static std::optional<ColorMatch> Load(std::string& error, Call call) {
    ZovenColorMatch* handle = nullptr;
    ZovenStatus status = ZOVEN_OK;
    error = detail::TextFrom([&](char* text, size_t size, size_t* length) {
      ZovenColorMatch_Destroy(handle);
      handle = nullptr;
      status = call(&handle, text, size, length);
      return status;
    });
    if (status != ZOVEN_OK) {
      return std::nullopt;
    }
    return ColorMatch(handle);
  }

  ZovenColorMatch* m_handle = nullptr;
};

class Tincta;
class TinctaReader;

/// An I2C multiplexer with sensors on its channels; see zoven/I2CMux.h. The
/// object is a handle: copies, and the sensors built on it, share one
/// multiplexer.
class I2CMux {
 public:
  /// The address with the switch's three address pins low.
  static constexpr int kDefaultAddress = mux::kDefaultAddress;
  /// The lowest address the switch takes.
  static constexpr int kFirstAddress = mux::kFirstAddress;
  /// The highest address the switch takes.
  static constexpr int kLastAddress = mux::kLastAddress;
  /// Channels, numbered 0 to kChannelCount - 1.
  static constexpr int kChannelCount = mux::kChannelCount;

  /// The multiplexer at address (0x70 to 0x77) on port; another address
  /// throws std::invalid_argument, before any bus traffic.
  explicit I2CMux(platform::Port port, int address = kDefaultAddress)
      : m_port(port), m_address(address) {
    if (!mux::IsValidAddress(address)) {
      throw std::invalid_argument(mux::AddressError(address));
    }
    ZovenI2CMux* handle = nullptr;
    detail::ThrowOnFailure(ZovenI2CMux_Create(static_cast<int32_t>(port), address, &handle));
    m_handle = std::shared_ptr<ZovenI2CMux>(handle, &ZovenI2CMux_Destroy);
  }

  /// The port the multiplexer is wired to.
  platform::Port GetPort() const { return m_port; }
  /// The multiplexer's 7-bit address.
  int GetAddress() const { return m_address; }

 private:
  friend class Tincta;
  platform::Port m_port;
  int m_address;
  std::shared_ptr<ZovenI2CMux> m_handle;
};

/// Driver for the sensor at I2C address 0x52; see zoven/Tincta.h. The object
/// owns the library's sensor object, so it is neither copyable nor movable.
class Tincta {
 public:
  /// The sensor's 7-bit I2C address.
  static constexpr int kAddress = chip::kAddress;

  /// Name of the simulated device (index: the port, channel: kAddress); a
  /// sensor behind a multiplexer gets "ZOVEN Tincta[port,address,channel]".
  static constexpr const char* kSimDeviceName = chip::kSimDeviceName;
  /// Simulated red count.
  static constexpr const char* kSimRedName = chip::kSimRedName;
  /// Simulated green count.
  static constexpr const char* kSimGreenName = chip::kSimGreenName;
  /// Simulated blue count.
  static constexpr const char* kSimBlueName = chip::kSimBlueName;
  /// Simulated infrared count.
  static constexpr const char* kSimIRName = chip::kSimIRName;
  /// Simulated proximity count.
  static constexpr const char* kSimProximityName = chip::kSimProximityName;

  /// Reported to the driver station when no device answers at the address.
  static constexpr const char* kNotFoundMessage = chip::kNotFoundMessage;
  /// Reported when a device with another identity answers.
  static constexpr const char* kUnknownDeviceMessage = chip::kUnknownDeviceMessage;

  /// The library's own value types (zoven/TinctaChip.h), the same for both.
  ///@{
  /// Colour channel gain.
  using GainFactor = chip::GainFactor;
  /// Pulse frequency of the proximity LED.
  using LEDPulseFrequency = chip::LEDPulseFrequency;
  /// Drive current of the proximity LED.
  using LEDCurrent = chip::LEDCurrent;
  /// Bit width of a proximity reading.
  using ProximityResolution = chip::ProximityResolution;
  /// How often the chip measures proximity.
  using ProximityMeasurementRate = chip::ProximityMeasurementRate;
  /// Bit width, and so integration time, of a colour reading.
  using ColorResolution = chip::ColorResolution;
  /// How often the chip measures colour.
  using ColorMeasurementRate = chip::ColorMeasurementRate;
  /// The status register's flags, decoded.
  using MainStatus = chip::MainStatus;
  /// Raw red, green, blue and infrared counts.
  using RawColor = chip::RawColor;
  /// One reading: colour, proximity and when it was taken.
  using Snapshot = chip::Snapshot;
  /// A reading together with the status it was read with.
  using StatusSnapshot = chip::StatusSnapshot;
  /// The settings the configuration operations write; a new object holds the
  /// default configuration.
  using Settings = chip::Settings;
  ///@}

  /// The record for a status byte, each field from its bit.
  static constexpr MainStatus DecodeStatus(uint8_t byte) { return chip::DecodeStatus(byte); }

  /// Open the sensor on port.
  explicit Tincta(platform::Port port) {
    detail::ThrowOnFailure(ZovenTincta_Create(static_cast<int32_t>(port), &m_handle));
  }
  /// Open the sensor on channel (0 to 7) of mux; another channel throws
  /// std::invalid_argument, before any bus traffic.
  Tincta(const I2CMux& mux, int channel) {
    if (!mux::IsValidChannel(channel)) {
      throw std::invalid_argument(mux::ChannelError(channel));
    }
    detail::ThrowOnFailure(ZovenTincta_CreateOnMux(mux.m_handle.get(), channel, &m_handle));
  }
  ~Tincta() { ZovenTincta_Destroy(m_handle); }

  Tincta(const Tincta&) = delete;
  Tincta& operator=(const Tincta&) = delete;
  Tincta(Tincta&&) = delete;
  Tincta& operator=(Tincta&&) = delete;

  /// Red, green and blue divided by their sum.
  platform::Color GetColor() { return detail::ToColor(Read(ZovenTincta_GetColor, ZovenColor{})); }

  /// The four raw counts; all zero when the read failed.
  RawColor GetRawColor() {
    const ZovenRawColor c = Read(ZovenTincta_GetRawColor, ZovenRawColor{});
    return RawColor(c.red, c.green, c.blue, c.ir);
  }

  /// The raw counts mapped to CIE XYZ.
  CIEColor GetCIEColor() {
    const ZovenCIEColor c = Read(ZovenTincta_GetCIEColor, ZovenCIEColor{});
    return CIEColor(c.X, c.Y, c.Z);
  }

  /// The infrared count.
  double GetIR() { return Read(ZovenTincta_GetIR, 0.0); }

  /// The proximity count.
  uint32_t GetProximity() { return Read(ZovenTincta_GetProximity, uint32_t{0}); }

  /// Proximity and the four light channels from one measurement; no value
  /// when the transfer failed.
  std::optional<Snapshot> GetSnapshot() {
    ZovenSnapshot s{};
    const ZovenStatus status = ZovenTincta_GetSnapshot(m_handle, &s);
    detail::ThrowOnFailure(status);
    if (status == ZOVEN_NO_VALUE) {
      return std::nullopt;
    }
    return Snapshot{RawColor(s.color.red, s.color.green, s.color.blue, s.color.ir), s.proximity};
  }

  /// The status byte, proximity and the four light channels from one
  /// transaction; no value when it failed.
  std::optional<StatusSnapshot> GetStatusSnapshot() {
    ZovenStatusSnapshot s{};
    const ZovenStatus status = ZovenTincta_GetStatusSnapshot(m_handle, &s);
    detail::ThrowOnFailure(status);
    if (status == ZOVEN_NO_VALUE) {
      return std::nullopt;
    }
    const ZovenRawColor& c = s.snapshot.color;
    return StatusSnapshot{chip::DecodeStatus(static_cast<uint8_t>(s.status)),
                          Snapshot{RawColor(c.red, c.green, c.blue, c.ir), s.snapshot.proximity}};
  }

  /// Set the gain of the colour channels.
  void SetGain(GainFactor gain) {
    detail::ThrowOnFailure(ZovenTincta_SetGain(m_handle, static_cast<int32_t>(gain)));
  }

  /// Set the proximity LED's pulse frequency, current and pulse count.
  void ConfigureProximitySensorLED(LEDPulseFrequency freq, LEDCurrent current, uint8_t pulses) {
    detail::ThrowOnFailure(ZovenTincta_ConfigureProximitySensorLED(
        m_handle, static_cast<int32_t>(freq), static_cast<int32_t>(current), pulses));
  }

  /// Set the proximity resolution and measurement rate.
  void ConfigureProximitySensor(ProximityResolution res, ProximityMeasurementRate rate) {
    detail::ThrowOnFailure(ZovenTincta_ConfigureProximitySensor(
        m_handle, static_cast<int32_t>(res), static_cast<int32_t>(rate)));
  }

  /// Set the colour resolution and measurement rate.
  void ConfigureColorSensor(ColorResolution res, ColorMeasurementRate rate) {
    detail::ThrowOnFailure(ZovenTincta_ConfigureColorSensor(m_handle, static_cast<int32_t>(res),
                                                            static_cast<int32_t>(rate)));
  }

  /// The settings last written successfully, the defaults where none was.
  Settings GetSettings() const {
    ZovenSettings s = ZOVEN_SETTINGS_INIT;
    detail::ThrowOnFailure(ZovenTincta_GetSettings(m_handle, &s));
    Settings result;
    result.gain = static_cast<GainFactor>(s.gain);
    result.ledFrequency = static_cast<LEDPulseFrequency>(s.ledFrequency);
    result.ledCurrent = static_cast<LEDCurrent>(s.ledCurrent);
    result.ledPulses = static_cast<uint8_t>(s.ledPulses);
    result.proximityResolution = static_cast<ProximityResolution>(s.proximityResolution);
    result.proximityRate = static_cast<ProximityMeasurementRate>(s.proximityRate);
    result.colorResolution = static_cast<ColorResolution>(s.colorResolution);
    result.colorRate = static_cast<ColorMeasurementRate>(s.colorRate);
    return result;
  }

  /// True when the sensor has reset since the status was last read.
  bool HasReset() { return Read(ZovenTincta_HasReset, int32_t{0}) != 0; }

  /// Restore the sensor in place with the remembered settings; true when it worked.
  bool Reinitialize() { return Read(ZovenTincta_Reinitialize, int32_t{0}) != 0; }

  /// True when the last transfer on the bus succeeded; safe from any thread.
  bool IsConnected() const {
    int32_t connected = 0;
    detail::ThrowOnFailure(ZovenTincta_IsConnected(m_handle, &connected));
    return connected != 0;
  }

 private:
  template <typename T>
  T Read(ZovenStatus (*call)(ZovenTincta*, T*), T value) {
    detail::ThrowOnFailure(call(m_handle, &value));
    return value;
  }

  friend class TinctaReader;
  ZovenTincta* m_handle = nullptr;
};

/// Reads a sensor on a thread inside the library, so that a robot loop takes
/// the latest measurement without waiting on the bus; see zoven/TinctaReader.h.
/// Every member function may be called from any thread.
class TinctaReader {
 public:
  /// The clock readings are stamped with.
  using Clock = TinctaReading::Clock;

  /// Shortest period SetPeriod accepts; shorter ones are raised to it.
  static constexpr std::chrono::milliseconds kMinimumPeriod{1};

  /// The latest measurement, as robot code sees it; its time crosses as an
  /// age, so measuredAt is on this side's clock.
  using Reading = TinctaReading;

  /// Build a sensor on port and read it.
  explicit TinctaReader(platform::Port port) {
    detail::ThrowOnFailure(ZovenTinctaReader_Create(static_cast<int32_t>(port), &m_handle));
  }
  /// Read a sensor and own it.
  explicit TinctaReader(std::unique_ptr<Tincta> sensor) : m_owned(std::move(sensor)) {
    if (!m_owned) {
      throw std::invalid_argument("TinctaReader was given no sensor");
    }
    detail::ThrowOnFailure(ZovenTinctaReader_CreateFor(m_owned->m_handle, &m_handle));
  }
  /// Read a sensor that stays the caller's; it must outlive the reader.
  explicit TinctaReader(Tincta& sensor) {
    detail::ThrowOnFailure(ZovenTinctaReader_CreateFor(sensor.m_handle, &m_handle));
  }
  /// Stop the thread, waiting for the transfer in flight to end.
  ~TinctaReader() { ZovenTinctaReader_Destroy(m_handle); }

  TinctaReader(const TinctaReader&) = delete;
  TinctaReader& operator=(const TinctaReader&) = delete;
  TinctaReader(TinctaReader&&) = delete;
  TinctaReader& operator=(TinctaReader&&) = delete;

  /// The latest measurement; marks it seen.
  Reading GetReading() {
    ZovenReading r{};
    detail::ThrowOnFailure(ZovenTinctaReader_GetReading(m_handle, &r));
    Reading reading;
    reading.raw = Tincta::RawColor(r.raw.red, r.raw.green, r.raw.blue, r.raw.ir);
    reading.color = detail::ToColor(r.color);
    reading.proximity = r.proximity;
    if (r.ageNanoseconds >= 0) {
      reading.measuredAt = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::nanoseconds(r.ageNanoseconds));
    }
    reading.sequence = r.sequence;
    reading.polls = r.polls;
    reading.isNew = r.isNew != 0;
    reading.connected = r.connected != 0;
    return reading;
  }

  /// True when the latest poll succeeded.
  bool IsConnected() const {
    int32_t connected = 0;
    detail::ThrowOnFailure(ZovenTinctaReader_IsConnected(m_handle, &connected));
    return connected != 0;
  }

  /// Wait until count polls have ended in all, or until timeout; false on
  /// timeout. For tools and tests; a robot loop should not wait.
  bool WaitForPolls(uint64_t count, Clock::duration timeout) {
    int32_t reached = 0;
    detail::ThrowOnFailure(ZovenTinctaReader_WaitForPolls(
        m_handle, count, std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count(),
        &reached));
    return reached != 0;
  }

  /// Poll every period; zero or less returns to the period the measurement
  /// rates call for.
  void SetPeriod(Clock::duration period) {
    detail::ThrowOnFailure(ZovenTinctaReader_SetPeriod(
        m_handle, std::chrono::duration_cast<std::chrono::nanoseconds>(period).count()));
  }

  /// The period between polls now in use.
  Clock::duration GetPeriod() const {
    int64_t period = 0;
    detail::ThrowOnFailure(ZovenTinctaReader_GetPeriod(m_handle, &period));
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(period));
  }

  /// Set the colour gain, on the reader's thread.
  void SetGain(Tincta::GainFactor gain) {
    detail::ThrowOnFailure(ZovenTinctaReader_SetGain(m_handle, static_cast<int32_t>(gain)));
  }
  /// Set the colour resolution and measurement rate, on the reader's thread.
  void ConfigureColorSensor(Tincta::ColorResolution res, Tincta::ColorMeasurementRate rate) {
    detail::ThrowOnFailure(ZovenTinctaReader_ConfigureColorSensor(
        m_handle, static_cast<int32_t>(res), static_cast<int32_t>(rate)));
  }
  /// Set the proximity resolution and measurement rate, on the reader's thread.
  void ConfigureProximitySensor(Tincta::ProximityResolution res,
                                Tincta::ProximityMeasurementRate rate) {
    detail::ThrowOnFailure(ZovenTinctaReader_ConfigureProximitySensor(
        m_handle, static_cast<int32_t>(res), static_cast<int32_t>(rate)));
  }
  /// Set the proximity LED, on the reader's thread.
  void ConfigureProximitySensorLED(Tincta::LEDPulseFrequency freq, Tincta::LEDCurrent current,
                                   uint8_t pulses) {
    detail::ThrowOnFailure(ZovenTinctaReader_ConfigureProximitySensorLED(
        m_handle, static_cast<int32_t>(freq), static_cast<int32_t>(current), pulses));
  }

  /// Resets seen since the reader started.
  uint64_t GetResetCount() const {
    uint64_t resets = 0;
    detail::ThrowOnFailure(ZovenTinctaReader_GetResetCount(m_handle, &resets));
    return resets;
  }

 private:
  std::unique_ptr<Tincta> m_owned;  // freed after the destructor has stopped the reader
  ZovenTinctaReader* m_handle = nullptr;
};

}  // namespace over_c
}  // namespace zoven
