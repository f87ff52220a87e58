#pragma once

// A program built with MSVC cannot use the MinGW-built library's C++
// classes; there this header gives the same classes written inline over the
// C interface, so that robot code includes it unchanged on every compiler.
#if defined(_MSC_VER)
#include "zoven/TinctaInline.h"
#else

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "zoven/TinctaPlatform.h"

#include "zoven/CIEColor.h"
#include "zoven/Export.h"
#include "zoven/I2CMux.h"
#include "zoven/TinctaChip.h"

// Up to the 2021 season the sensor keeps WPILib's error state, as WPILib's
// own devices did; WPILib removed that base class in 2022.
#if __has_include(<frc/ErrorBase.h>)
#include <frc/ErrorBase.h>
#endif

namespace zoven {

/// Driver for the colour, infrared and proximity sensor at I2C address 0x52.
///
/// Construct one object per physical sensor. When the platform grants a
/// simulated device ("ZOVEN Tincta"), readings come from its five simulated
/// values and the bus is left alone; otherwise the constructor checks the
/// device's identity, reports a missing or foreign device to the driver
/// station, and writes the default configuration. Every reading is fresh: one
/// bus transaction per call, nothing cached. The object owns its channel and
/// simulated device, so it is neither copyable nor movable.
///
/// The object remembers the settings last written through SetGain,
/// ConfigureColorSensor, ConfigureProximitySensor and
/// ConfigureProximitySensorLED, so that Reinitialize() can restore them after
/// the chip resets.
///
/// Thread safety: calls on one object are not synchronised. Use an object from
/// one thread at a time; IsConnected() alone may be called from any thread at
/// any time. While a TinctaReader polls a sensor, go through the reader and
/// leave the sensor alone. Different objects are independent.
#if __has_include(<frc/ErrorBase.h>)
class TINCTA_API Tincta : public frc::ErrorBase {
#else
class TINCTA_API Tincta {
#endif
 public:
  // The constants below are frozen: they stay for programs that use them,
  // and new chip facts go to zoven/TinctaChip.h (namespace zoven::chip) only.

  /// The sensor's 7-bit I2C address.
  static constexpr int kAddress = chip::kAddress;
  /// The identity byte the device-ID register holds.
  static constexpr uint8_t kExpectedDeviceID = chip::kExpectedDeviceID;

  /// Name of the simulated device (index: the port, channel: kAddress); a
  /// sensor behind a multiplexer gets "ZOVEN Tincta[port,address,channel]"
  /// (mux::SimDeviceName).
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

  /// The chip's description (zoven/TinctaChip.h) under the class's names.
  ///@{
  /// The chip's register addresses.
  using Register = chip::Register;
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
  /// The settings the configuration operations write. A new object holds the
  /// default configuration.
  using Settings = chip::Settings;
  ///@}

  /// @name Register bits
  /// Masks and positions of the fields in the registers; see zoven/TinctaChip.h.
  ///@{

  /// Main control: proximity sensor on.
  static constexpr uint8_t kMainControlProximityEnable = chip::kMainControlProximityEnable;
  /// Main control: light sensor on.
  static constexpr uint8_t kMainControlLightEnable = chip::kMainControlLightEnable;
  /// Main control: colour channels on (not ambient light only).
  static constexpr uint8_t kMainControlColorMode = chip::kMainControlColorMode;
  /// Status: a new proximity reading is ready.
  static constexpr uint8_t kStatusProximityDataReady = chip::kStatusProximityDataReady;
  /// Status: the proximity interrupt fired.
  static constexpr uint8_t kStatusProximityInterrupt = chip::kStatusProximityInterrupt;
  /// Status: proximity is past its threshold.
  static constexpr uint8_t kStatusProximityLogicState = chip::kStatusProximityLogicState;
  /// Status: a new colour reading is ready.
  static constexpr uint8_t kStatusLightDataReady = chip::kStatusLightDataReady;
  /// Status: the light interrupt fired.
  static constexpr uint8_t kStatusLightInterrupt = chip::kStatusLightInterrupt;
  /// Status: the chip has reset since the last status read.
  static constexpr uint8_t kStatusResetFlag = chip::kStatusResetFlag;
  /// LED register: current field.
  static constexpr uint8_t kLEDCurrentMask = chip::kLEDCurrentMask;
  /// LED register: pulse frequency field.
  static constexpr uint8_t kLEDPulseFrequencyMask = chip::kLEDPulseFrequencyMask;
  /// Proximity rate register: rate field.
  static constexpr uint8_t kProximityRateMask = chip::kProximityRateMask;
  /// Proximity rate register: resolution field.
  static constexpr uint8_t kProximityResolutionMask = chip::kProximityResolutionMask;
  /// Position of the proximity resolution field.
  static constexpr int kProximityResolutionShift = chip::kProximityResolutionShift;
  /// Colour rate register: rate field.
  static constexpr uint8_t kColorRateMask = chip::kColorRateMask;
  /// Colour rate register: resolution field.
  static constexpr uint8_t kColorResolutionMask = chip::kColorResolutionMask;
  /// Position of the colour resolution field.
  static constexpr int kColorResolutionShift = chip::kColorResolutionShift;
  /// Gain register: gain field.
  static constexpr uint8_t kGainMask = chip::kGainMask;
  /// Bits in a proximity count.
  static constexpr int kProximityBits = chip::kProximityBits;
  /// The meaningful bits of a proximity count.
  static constexpr uint16_t kProximityMask = chip::kProximityMask;
  /// Bytes in the proximity data.
  static constexpr int kProximityBytes = chip::kProximityBytes;
  /// Bits in one colour channel count.
  static constexpr int kLightChannelBits = chip::kLightChannelBits;
  /// The meaningful bits of a colour channel count.
  static constexpr uint32_t kLightChannelMask = chip::kLightChannelMask;
  /// Bytes in one colour channel.
  static constexpr int kLightChannelBytes = chip::kLightChannelBytes;
  /// Bytes in the block of all colour channels.
  static constexpr int kColorBlockBytes = chip::kColorBlockBytes;
  /// Offset of the infrared channel in the colour block.
  static constexpr int kInfraredOffset = chip::kInfraredOffset;
  /// Offset of the green channel in the colour block.
  static constexpr int kGreenOffset = chip::kGreenOffset;
  /// Offset of the blue channel in the colour block.
  static constexpr int kBlueOffset = chip::kBlueOffset;
  /// Offset of the red channel in the colour block.
  static constexpr int kRedOffset = chip::kRedOffset;
  ///@}

  /// @name Field meanings and timing; see zoven/TinctaChip.h.
  ///@{

  /// The flags of a status byte.
  static constexpr MainStatus DecodeStatus(uint8_t byte) { return chip::DecodeStatus(byte); }
  /// Bits in a colour count at a resolution.
  static constexpr int ColorResolutionBits(ColorResolution res) {
    return chip::ColorResolutionBits(res);
  }
  /// Largest colour count at a resolution.
  static constexpr uint32_t MaxColorCount(ColorResolution res) { return chip::MaxColorCount(res); }
  /// Bits in a proximity count at a resolution.
  static constexpr int ProximityResolutionBits(ProximityResolution res) {
    return chip::ProximityResolutionBits(res);
  }
  /// The factor a gain setting multiplies counts by.
  static constexpr int GainMultiplier(GainFactor gain) { return chip::GainMultiplier(gain); }
  /// How long one colour measurement integrates.
  static constexpr std::chrono::microseconds ColorIntegrationTime(ColorResolution res) {
    return chip::ColorIntegrationTime(res);
  }
  /// Time between colour measurements at a rate.
  static constexpr std::chrono::microseconds ColorMeasurementPeriod(ColorMeasurementRate rate) {
    return chip::ColorMeasurementPeriod(rate);
  }
  /// Time between proximity measurements at a rate.
  static constexpr std::chrono::microseconds ProximityMeasurementPeriod(
      ProximityMeasurementRate rate) {
    return chip::ProximityMeasurementPeriod(rate);
  }
  ///@}

  /// Open the sensor on port. In hardware mode this checks the identity,
  /// reports a missing or foreign device to the driver station and, when the
  /// device is ours, writes the default configuration.
  explicit Tincta(platform::Port port);
  /// Open the sensor on channel (0 to 7) of a multiplexer, as the port
  /// constructor does; every transfer selects the channel first when it is not
  /// the one selected. A channel outside 0 to 7 throws std::invalid_argument,
  /// before any bus traffic.
  Tincta(const I2CMux& mux, int channel);
  virtual ~Tincta();

  Tincta(const Tincta&) = delete;
  Tincta& operator=(const Tincta&) = delete;
  Tincta(Tincta&&) = delete;
  Tincta& operator=(Tincta&&) = delete;

  /// Red, green and blue divided by their sum; frc::Color(0.0, 0.0, 0.0) when
  /// the sum is 0 (darkness or a failed read).
  platform::Color GetColor();

  /// The colour GetColor gives for these counts (from a snapshot, say).
  static platform::Color ToColor(const RawColor& raw);

  /// The CIE XYZ colour GetCIEColor gives for these counts.
  static CIEColor ToCIEColor(const RawColor& raw);

  /// The four raw counts; all zero when the read failed. From the bus each
  /// lies in 0 to 1048575 (20 bits), at most MaxColorCount of the configured
  /// ColorResolution.
  RawColor GetRawColor();

  /// The raw counts mapped to CIE XYZ (not normalised, may be negative).
  CIEColor GetCIEColor();

  /// The infrared count, 0 when the read failed (a simulated value is passed
  /// on with its fraction).
  double GetIR();

  /// The proximity count, 0 to 2047 from the bus (at most 2^bits - 1 at a
  /// lower ProximityResolution) and 0 when the read failed;
  /// higher is closer.
  uint32_t GetProximity();

  /// Proximity and the four light channels from one 14-byte read at the
  /// proximity register, so that all come from the same measurement and the
  /// bus carries one transaction instead of three. No value when the transfer
  /// failed, so a failed read is told apart from darkness. In simulation the
  /// counts come from the simulated values, as GetRawColor and GetProximity
  /// take them: no transfer, except the 2-byte proximity read that
  /// GetProximity also makes when the platform gave no "Proximity" value (no
  /// value when that read fails).
  std::optional<Snapshot> GetSnapshot();

  /// The status byte, proximity and the four light channels from one 15-byte
  /// read at the status register: a poller learns of a reset in the same
  /// transaction that brings the data. Reading the status clears the chip's
  /// reset flag, so a set resetFlag here is the only notice of that reset
  /// (HasReset afterwards says false). No value when the transfer failed. In
  /// simulation the status is all clear and the rest is GetSnapshot's.
  std::optional<StatusSnapshot> GetStatusSnapshot();

  /// Set the gain of the colour channels; remembered once the write succeeded.
  void SetGain(GainFactor gain);

  /// Set the proximity LED's pulse frequency, current and pulse count; each of
  /// the two registers is remembered once its write succeeded.
  void ConfigureProximitySensorLED(LEDPulseFrequency freq, LEDCurrent current, uint8_t pulses);

  /// Set the proximity resolution and measurement rate; remembered once the
  /// write succeeded.
  void ConfigureProximitySensor(ProximityResolution res, ProximityMeasurementRate rate);

  /// Set the colour resolution and measurement rate; remembered once the write
  /// succeeded.
  void ConfigureColorSensor(ColorResolution res, ColorMeasurementRate rate);

  /// The settings last written successfully (in simulation, last set), the
  /// defaults where none was.
  Settings GetSettings() const;

  /// True when the sensor has reset since the status was last read. The chip
  /// then restarts with its measurements off: call Reinitialize() to start it
  /// again with your settings. False when the status read failed, and always
  /// in simulation.
  bool HasReset();

  /// Restore the sensor in place after a reset, or after it was absent: check
  /// its identity, clearing the reset flag in the same read, then write the
  /// start-up configuration with the remembered settings (GetSettings) in
  /// place of the defaults. True when every transfer succeeded and the
  /// identity matched; on false, call again. Reports nothing to the driver
  /// station. In simulation there is nothing to restore: true, no transfer.
  bool Reinitialize();

  /// True when the last transfer on the bus succeeded: a failure is told
  /// apart from darkness without a snapshot. False before any transfer
  /// succeeded; always true in simulation. Safe from any thread.
  bool IsConnected() const;

 private:
  bool CheckDeviceID();
  void InitializeDevice();
  MainStatus GetStatus();

  // The bus address of reg: its 8-bit value, widened to int.
  static constexpr int Address(Register reg) { return chip::Address(reg); }

  // One read of count bytes from reg onward, through the multiplexer when
  // there is one; true when the transfer failed.
  bool Read(Register reg, int count, uint8_t* data);

  // One write of a byte to the register at address, as Read; true when the
  // transfer failed.
  bool Write(int address, uint8_t data);

  // Run transfer (true when it failed) on the bus, through the multiplexer's
  // selection when the sensor is behind one; true when it failed.
  template <typename Transfer>
  bool Route(Transfer& transfer);

  // The constructors' common part, once the channel and device exist.
  void Start();

  // Write group's register from wanted, and remember wanted's part of it when
  // the write succeeded, or always in simulation; true when it failed.
  bool Commit(const chip::ConfigGroup& group, const Settings& wanted);
  // A setter: the remembered settings changed by change through the group's
  // row (chip::ConfigGroup::Set), then committed.
  template <typename Change>
  void Set(std::size_t group, Change&& change);
  // Main control, then every configuration register from the remembered
  // settings, each write whatever became of the one before; true when all
  // succeeded. Start-up and restore share it.
  bool WriteConfiguration();
  // True in simulation mode, which never changes after construction.
  bool Simulated() const { return static_cast<bool>(m_simDevice); }

  // Two little-endian bytes; the top five bits of the high byte are not data.
  static uint16_t To11Bit(const uint8_t* raw) { return chip::To11Bit(raw); }
  // Three little-endian bytes; the top four bits of the high byte are not data.
  static uint32_t To20Bit(const uint8_t* raw) { return chip::To20Bit(raw); }

  uint16_t Read11BitRegister(Register reg);
  uint32_t Read20BitRegister(Register reg);

  // Counts to CIE XYZ, row by row (X, Y, Z); columns apply to red, green, blue.
  static const double Cmatrix[9];

  // The background reader writes settings group by group through Commit.
  friend class TinctaReader;

  platform::I2C m_i2c;
  platform::SimDevice m_simDevice;
  platform::SimDouble m_simR;
  platform::SimDouble m_simG;
  platform::SimDouble m_simB;
  platform::SimDouble m_simIR;
  platform::SimDouble m_simProx;
  Settings m_settings;
  std::atomic<bool> m_connected{false};
  I2CMux m_mux;           // no multiplexer when the sensor is wired to the port
  int m_muxChannel = -1;  // the sensor's channel on m_mux
};

}  // namespace zoven

#endif  // defined(_MSC_VER)
