#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include <frc/I2C.h>
#include <frc/util/Color.h>
#include <hal/SimDevice.h>

#include "zoven/CIEColor.h"
#include "zoven/Export.h"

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
  /// The sensor's 7-bit I2C address.
  static constexpr int kAddress = 0x52;
  /// The identity byte the device-ID register holds.
  static constexpr uint8_t kExpectedDeviceID = 0xC2;

  /// Name of the simulated device (index: the port, channel: kAddress).
  static constexpr const char* kSimDeviceName = "ZOVEN Tincta";
  /// Simulated red count.
  static constexpr const char* kSimRedName = "Red";
  /// Simulated green count.
  static constexpr const char* kSimGreenName = "Green";
  /// Simulated blue count.
  static constexpr const char* kSimBlueName = "Blue";
  /// Simulated infrared count.
  static constexpr const char* kSimIRName = "IR";
  /// Simulated proximity count.
  static constexpr const char* kSimProximityName = "Proximity";

  /// The device's registers, by address. Multi-byte values are little-endian
  /// and a read of several bytes continues through consecutive registers.
  enum class Register : int {
    kMainControl = 0x00,             ///< Enables and modes; written once at start-up.
    kProximitySensorLED = 0x01,      ///< LED pulse frequency OR LED current.
    kProximitySensorPulses = 0x02,   ///< Number of LED pulses per proximity measurement.
    kProximitySensorRate = 0x03,     ///< Proximity resolution OR measurement rate.
    kColorSensorRate = 0x04,         ///< Colour resolution OR measurement rate.
    kColorSensorGain = 0x05,         ///< Colour gain.
    kDeviceID = 0x06,                ///< Identity, read-only: kExpectedDeviceID.
    kMainStatus = 0x07,              ///< Status bits, read-only; see MainStatus.
    kProximityData = 0x08,           ///< Proximity, 11 bits over 0x08 and 0x09.
    kDataInfrared = 0x0A,            ///< Infrared, 20 bits over 0x0A to 0x0C; starts the colour block.
    kDataGreen = 0x0D,               ///< Green, 20 bits over 0x0D to 0x0F.
    kDataBlue = 0x10,                ///< Blue, 20 bits over 0x10 to 0x12.
    kDataRed = 0x13,                 ///< Red, 20 bits over 0x13 to 0x15.
  };

  /// @name Register bits
  /// Masks and positions of the fields in the registers above, shared by the
  /// driver, the chip emulator and the tool.
  ///@{

  /// kMainControl: proximity measurements run.
  static constexpr uint8_t kMainControlProximityEnable = 0x01;
  /// kMainControl: light measurements run.
  static constexpr uint8_t kMainControlLightEnable = 0x02;
  /// kMainControl: all four light channels, rather than green and infrared only.
  static constexpr uint8_t kMainControlColorMode = 0x04;

  /// kMainStatus bit 0: a new proximity value is ready.
  static constexpr uint8_t kStatusProximityDataReady = 0x01;
  /// kMainStatus bit 1: the proximity interrupt fired.
  static constexpr uint8_t kStatusProximityInterrupt = 0x02;
  /// kMainStatus bit 2: the proximity is past its threshold.
  static constexpr uint8_t kStatusProximityLogicState = 0x04;
  /// kMainStatus bit 3: new colour values are ready.
  static constexpr uint8_t kStatusLightDataReady = 0x08;
  /// kMainStatus bit 4: the light interrupt fired.
  static constexpr uint8_t kStatusLightInterrupt = 0x10;
  /// kMainStatus bit 5: the sensor has reset since the status was last read.
  static constexpr uint8_t kStatusResetFlag = 0x20;

  /// kProximitySensorLED: the LEDCurrent field.
  static constexpr uint8_t kLEDCurrentMask = 0x07;
  /// kProximitySensorLED: the LEDPulseFrequency field.
  static constexpr uint8_t kLEDPulseFrequencyMask = 0x38;
  /// kProximitySensorRate: the ProximityMeasurementRate field.
  static constexpr uint8_t kProximityRateMask = 0x07;
  /// kProximitySensorRate: the ProximityResolution field.
  static constexpr uint8_t kProximityResolutionMask = 0x18;
  /// kProximitySensorRate: position of the ProximityResolution field's lowest bit.
  static constexpr int kProximityResolutionShift = 3;
  /// kColorSensorRate: the ColorMeasurementRate field.
  static constexpr uint8_t kColorRateMask = 0x07;
  /// kColorSensorRate: the ColorResolution field.
  static constexpr uint8_t kColorResolutionMask = 0x70;
  /// kColorSensorRate: position of the ColorResolution field's lowest bit.
  static constexpr int kColorResolutionShift = 4;
  /// kColorSensorGain: the GainFactor field.
  static constexpr uint8_t kGainMask = 0x07;

  /// Bits of a proximity value; the bits above them in its two bytes are not data.
  static constexpr int kProximityBits = 11;
  /// Mask of a proximity value's bits: 0x7FF, so 0 to 2047.
  static constexpr uint16_t kProximityMask = (1u << kProximityBits) - 1;
  /// Bytes of a proximity value.
  static constexpr int kProximityBytes = 2;
  /// Bits of a light channel's value at the finest resolution; the four bits
  /// above them in its three bytes are not data.
  static constexpr int kLightChannelBits = 20;
  /// Mask of a light channel's bits: 0xFFFFF, so 0 to 1048575.
  static constexpr uint32_t kLightChannelMask = (1u << kLightChannelBits) - 1;
  /// Bytes of a light channel's value.
  static constexpr int kLightChannelBytes = 3;
  /// Bytes of the colour block: infrared, green, blue, red from kDataInfrared.
  static constexpr int kColorBlockBytes = 4 * kLightChannelBytes;
  /// Offset of infrared in the colour block.
  static constexpr int kInfraredOffset =
      static_cast<int>(Register::kDataInfrared) - static_cast<int>(Register::kDataInfrared);
  /// Offset of green in the colour block.
  static constexpr int kGreenOffset =
      static_cast<int>(Register::kDataGreen) - static_cast<int>(Register::kDataInfrared);
  /// Offset of blue in the colour block.
  static constexpr int kBlueOffset =
      static_cast<int>(Register::kDataBlue) - static_cast<int>(Register::kDataInfrared);
  /// Offset of red in the colour block.
  static constexpr int kRedOffset =
      static_cast<int>(Register::kDataRed) - static_cast<int>(Register::kDataInfrared);
  ///@}

  /// Gain of the colour channels (bits 0-2 of kColorSensorGain).
  enum class GainFactor : int {
    k1x = 0x00,   ///< Gain 1.
    k3x = 0x01,   ///< Gain 3, the default.
    k6x = 0x02,   ///< Gain 6.
    k9x = 0x03,   ///< Gain 9.
    k18x = 0x04,  ///< Gain 18.
  };

  /// Frequency of the proximity LED's pulses (bits 3-5 of kProximitySensorLED).
  enum class LEDPulseFrequency : int {
    k60kHz = 0x18,   ///< 60 kHz, the default.
    k70kHz = 0x20,   ///< 70 kHz.
    k80kHz = 0x28,   ///< 80 kHz.
    k90kHz = 0x30,   ///< 90 kHz.
    k100kHz = 0x38,  ///< 100 kHz.
  };

  /// Pulse current of the proximity LED (bits 0-2 of kProximitySensorLED).
  enum class LEDCurrent : int {
    kPulse2mA = 0x00,    ///< 2.5 mA.
    kPulse5mA = 0x01,    ///< 5 mA.
    kPulse10mA = 0x02,   ///< 10 mA.
    kPulse25mA = 0x03,   ///< 25 mA.
    kPulse50mA = 0x04,   ///< 50 mA.
    kPulse75mA = 0x05,   ///< 75 mA.
    kPulse100mA = 0x06,  ///< 100 mA, the default.
    kPulse125mA = 0x07,  ///< 125 mA.
  };

  /// Resolution of the proximity value (bits 3-4 of kProximitySensorRate).
  enum class ProximityResolution : int {
    k8bit = 0x00,   ///< 8 bits.
    k9bit = 0x08,   ///< 9 bits.
    k10bit = 0x10,  ///< 10 bits.
    k11bit = 0x18,  ///< 11 bits, the default.
  };

  /// Time between proximity measurements (bits 0-2 of kProximitySensorRate).
  enum class ProximityMeasurementRate : int {
    k6ms = 0x01,    ///< 6.25 ms.
    k12ms = 0x02,   ///< 12.5 ms.
    k25ms = 0x03,   ///< 25 ms.
    k50ms = 0x04,   ///< 50 ms, the default.
    k100ms = 0x05,  ///< 100 ms.
    k200ms = 0x06,  ///< 200 ms.
    k400ms = 0x07,  ///< 400 ms.
  };

  /// Resolution and integration time of the colour channels (bits 4-6 of
  /// kColorSensorRate); more bits take longer to integrate, and the counts of
  /// the same light grow with the integration time. Each channel then reads
  /// 0 to 2^bits - 1 (MaxColorCount).
  enum class ColorResolution : int {
    k20bit = 0x00,  ///< 20 bits, 400 ms integration: counts 0 to 1048575.
    k19bit = 0x10,  ///< 19 bits, 200 ms integration: counts 0 to 524287; the default.
    k18bit = 0x20,  ///< 18 bits, 100 ms integration: counts 0 to 262143.
    k17bit = 0x30,  ///< 17 bits, 50 ms integration: counts 0 to 131071.
    k16bit = 0x40,  ///< 16 bits, 25 ms integration: counts 0 to 65535.
    k13bit = 0x50,  ///< 13 bits, 3.125 ms integration: counts 0 to 8191.
  };

  /// Time between colour measurements (bits 0-2 of kColorSensorRate).
  enum class ColorMeasurementRate : int {
    k25ms = 0x00,    ///< 25 ms.
    k50ms = 0x01,    ///< 50 ms.
    k100ms = 0x02,   ///< 100 ms, the default.
    k200ms = 0x03,   ///< 200 ms.
    k500ms = 0x04,   ///< 500 ms.
    k1000ms = 0x05,  ///< 1000 ms.
    k2000ms = 0x06,  ///< 2000 ms.
  };

  /// The status register's byte, one field per bit. Only resetFlag is acted
  /// on; the other bits are carried as read. How a compiler lays out
  /// bit-fields is its own choice, so the record is filled field by field from
  /// the byte (DecodeStatus), never by copying the byte into it.
  struct MainStatus {
    uint8_t proximityDataReady : 1;   ///< Bit 0: a new proximity value is ready.
    uint8_t proximityInterrupt : 1;   ///< Bit 1: the proximity interrupt fired.
    uint8_t proximityLogicState : 1;  ///< Bit 2: the proximity is past its threshold.
    uint8_t lightDataReady : 1;       ///< Bit 3: new colour values are ready.
    uint8_t lightInterrupt : 1;       ///< Bit 4: the light interrupt fired.
    uint8_t resetFlag : 1;            ///< Bit 5: the sensor has reset since the status was last read.
    uint8_t reserved : 2;             ///< Bits 6-7.
  };
  static_assert(sizeof(MainStatus) == 1, "MainStatus holds exactly the status register's byte");

  /// The record for a status byte, each field from its bit.
  static constexpr MainStatus DecodeStatus(uint8_t byte) {
    MainStatus status{};
    status.proximityDataReady = (byte & kStatusProximityDataReady) != 0;
    status.proximityInterrupt = (byte & kStatusProximityInterrupt) != 0;
    status.proximityLogicState = (byte & kStatusProximityLogicState) != 0;
    status.lightDataReady = (byte & kStatusLightDataReady) != 0;
    status.lightInterrupt = (byte & kStatusLightInterrupt) != 0;
    status.resetFlag = (byte & kStatusResetFlag) != 0;
    const unsigned topBits = static_cast<unsigned>(byte) >> 6;
    status.reserved = topBits & 0x03u;
    return status;
  }

  /// Bits of each colour count at res: 20 down to 13.
  static constexpr int ColorResolutionBits(ColorResolution res) {
    switch (res) {
      case ColorResolution::k20bit: return 20;
      case ColorResolution::k19bit: return 19;
      case ColorResolution::k18bit: return 18;
      case ColorResolution::k17bit: return 17;
      case ColorResolution::k16bit: return 16;
      case ColorResolution::k13bit: return 13;
    }
    return kLightChannelBits;
  }

  /// The largest colour count at res: 2^bits - 1.
  static constexpr uint32_t MaxColorCount(ColorResolution res) {
    return (uint32_t{1} << ColorResolutionBits(res)) - 1;
  }

  /// Bits of the proximity value at res: 8 to 11.
  static constexpr int ProximityResolutionBits(ProximityResolution res) {
    return 8 + (static_cast<int>(res) >> kProximityResolutionShift);
  }

  /// The factor that gain multiplies the colour counts by: 1, 3, 6, 9 or 18.
  static constexpr int GainMultiplier(GainFactor gain) {
    switch (gain) {
      case GainFactor::k1x: return 1;
      case GainFactor::k3x: return 3;
      case GainFactor::k6x: return 6;
      case GainFactor::k9x: return 9;
      case GainFactor::k18x: return 18;
    }
    return 0;
  }

  /// Integration time of a colour measurement at res: 400 ms at 20 bits,
  /// half as long for each bit less (3.125 ms at 13 bits).
  static constexpr std::chrono::microseconds ColorIntegrationTime(ColorResolution res) {
    return std::chrono::microseconds(400000 >> (kLightChannelBits - ColorResolutionBits(res)));
  }

  /// Time between colour measurements at rate: 25 ms to 2000 ms. The chip
  /// reads the code left unnamed (7) as 2000 ms too.
  static constexpr std::chrono::microseconds ColorMeasurementPeriod(ColorMeasurementRate rate) {
    switch (rate) {
      case ColorMeasurementRate::k25ms: return std::chrono::microseconds(25000);
      case ColorMeasurementRate::k50ms: return std::chrono::microseconds(50000);
      case ColorMeasurementRate::k100ms: return std::chrono::microseconds(100000);
      case ColorMeasurementRate::k200ms: return std::chrono::microseconds(200000);
      case ColorMeasurementRate::k500ms: return std::chrono::microseconds(500000);
      case ColorMeasurementRate::k1000ms: return std::chrono::microseconds(1000000);
      case ColorMeasurementRate::k2000ms: return std::chrono::microseconds(2000000);
    }
    return std::chrono::microseconds(2000000);
  }

  /// Time between proximity measurements at rate: 6.25 ms doubling up to
  /// 400 ms. The code left unnamed (0) reads as 6.25 ms.
  static constexpr std::chrono::microseconds ProximityMeasurementPeriod(
      ProximityMeasurementRate rate) {
    const int code = static_cast<int>(rate) & kProximityRateMask;
    return std::chrono::microseconds(6250 << (code > 0 ? code - 1 : 0));
  }

  /// Raw counts of the four light channels.
  struct RawColor {
    /// Counts in the order red, green, blue, infrared.
    constexpr RawColor(uint32_t r, uint32_t g, uint32_t b, uint32_t infrared)
        : red(r), green(g), blue(b), ir(infrared) {}
    uint32_t red;    ///< Red count.
    uint32_t green;  ///< Green count.
    uint32_t blue;   ///< Blue count.
    uint32_t ir;     ///< Infrared count.
  };

  /// Proximity and all four light channels from one measurement.
  struct Snapshot {
    RawColor color;      ///< Red, green, blue and infrared counts.
    uint32_t proximity;  ///< Proximity count.
  };

  /// A snapshot with the status byte read in the same transaction.
  struct StatusSnapshot {
    MainStatus status;  ///< The status as read; all bits clear in simulation.
    Snapshot snapshot;  ///< Proximity and the four light channels.
  };

  /// The settings the configuration operations write. A new object holds the
  /// default configuration.
  struct Settings {
    GainFactor gain = GainFactor::k3x;                                 ///< Colour gain.
    LEDPulseFrequency ledFrequency = LEDPulseFrequency::k60kHz;        ///< LED pulse frequency.
    LEDCurrent ledCurrent = LEDCurrent::kPulse100mA;                   ///< LED pulse current.
    uint8_t ledPulses = 32;                                            ///< LED pulses per measurement.
    ProximityResolution proximityResolution = ProximityResolution::k11bit;  ///< Proximity bits.
    ProximityMeasurementRate proximityRate = ProximityMeasurementRate::k50ms;  ///< Proximity rate.
    ColorResolution colorResolution = ColorResolution::k19bit;         ///< Colour bits.
    ColorMeasurementRate colorRate = ColorMeasurementRate::k100ms;     ///< Colour rate.
  };

  /// Open the sensor on port. In hardware mode this checks the identity,
  /// reports a missing or foreign device to the driver station and, when the
  /// device is ours, writes the default configuration.
  explicit Tincta(frc::I2C::Port port);
  virtual ~Tincta();

  Tincta(const Tincta&) = delete;
  Tincta& operator=(const Tincta&) = delete;
  Tincta(Tincta&&) = delete;
  Tincta& operator=(Tincta&&) = delete;

  /// Red, green and blue divided by their sum; frc::Color(0, 0, 0) when the
  /// sum is 0 (darkness or a failed read).
  frc::Color GetColor();

  /// The colour GetColor gives for these counts (from a snapshot, say).
  static frc::Color ToColor(const RawColor& raw);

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
  static constexpr int Address(Register reg) {
    return static_cast<int>(static_cast<uint8_t>(reg));
  }

  // One read of count bytes from reg onward; true when the transfer failed.
  bool Read(Register reg, int count, uint8_t* data) {
    const bool failed = m_i2c.Read(Address(reg), count, data);
    m_connected.store(!failed, std::memory_order_relaxed);
    return failed;
  }

  // One write of a byte to reg; true when the transfer failed.
  bool Write(Register reg, uint8_t data) {
    const bool failed = m_i2c.Write(Address(reg), data);
    m_connected.store(!failed, std::memory_order_relaxed);
    return failed;
  }

  // Each writes its register from settings; true when the transfer failed.
  bool WriteLED(const Settings& settings);
  bool WritePulses(const Settings& settings);
  bool WriteProximityRate(const Settings& settings);
  bool WriteColorRate(const Settings& settings);
  bool WriteGain(const Settings& settings);
  // Write wanted through write, and remember it when the write succeeded,
  // or always in simulation.
  void Commit(const Settings& wanted, bool (Tincta::*write)(const Settings&));
  // Proximity and the colour block from the bytes of registers 0x08 to 0x15.
  Snapshot DecodeSnapshot(const uint8_t* data);

  // Two little-endian bytes; the top five bits of the high byte are not data.
  uint16_t To11Bit(const uint8_t* raw) {
    return static_cast<uint16_t>((raw[0] | (raw[1] << 8)) & kProximityMask);
  }

  // Three little-endian bytes; the top four bits of the high byte are not data.
  uint32_t To20Bit(const uint8_t* raw) {
    return (static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) |
            (static_cast<uint32_t>(raw[2]) << 16)) &
           kLightChannelMask;
  }

  // The four counts of a colour block of kColorBlockBytes.
  RawColor DecodeColorBlock(const uint8_t* block);

  uint16_t Read11BitRegister(Register reg);
  uint32_t Read20BitRegister(Register reg);

  // Counts to CIE XYZ, row by row (X, Y, Z); columns apply to red, green, blue.
  static const double Cmatrix[9];

  frc::I2C m_i2c;
  hal::SimDevice m_simDevice;
  hal::SimDouble m_simR;
  hal::SimDouble m_simG;
  hal::SimDouble m_simB;
  hal::SimDouble m_simIR;
  hal::SimDouble m_simProx;
  Settings m_settings;
  std::atomic<bool> m_connected{false};
};

/// True when all four counts are equal.
constexpr bool operator==(const Tincta::RawColor& a, const Tincta::RawColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.ir == b.ir;
}

}  // namespace zoven
