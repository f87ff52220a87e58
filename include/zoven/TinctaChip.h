#pragma once

// The colour, infrared and proximity sensor chip at I2C address 0x52, as
// data: its registers, their fields and codes, the settings the driver
// writes, the bytes it holds at power-on, how its values decode and how often
// it measures. Header-only and free of the platform, so that the driver, the
// background reader, the chip emulator, the C interface's inline classes
// (built by another compiler) and the tool all read the same facts.
//
// A setting is one row of kConfigGroups below, which says everything about
// it: its register, encoder, field copy, normalisation, the measurements it
// changes and its name. Start-up, restore after a reset, the reader's
// batches and retries and its hold after a change all follow the table.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "zoven/TinctaCodes.h"

namespace zoven::chip {

/// @name Identity and names
///@{

/// The sensor's 7-bit I2C address.
inline constexpr int kAddress = 0x52;
/// The identity byte the device-ID register holds.
inline constexpr uint8_t kExpectedDeviceID = 0xC2;

/// Name of the simulated device (index: the port, channel: kAddress).
inline constexpr const char* kSimDeviceName = "ZOVEN Tincta";
/// Simulated red count.
inline constexpr const char* kSimRedName = "Red";
/// Simulated green count.
inline constexpr const char* kSimGreenName = "Green";
/// Simulated blue count.
inline constexpr const char* kSimBlueName = "Blue";
/// Simulated infrared count.
inline constexpr const char* kSimIRName = "IR";
/// Simulated proximity count.
inline constexpr const char* kSimProximityName = "Proximity";

/// Reported to the driver station when no device answers at the address.
inline constexpr const char* kNotFoundMessage = "Could not find ZOVEN color sensor";
/// Reported when a device with another identity answers.
inline constexpr const char* kUnknownDeviceMessage =
    "Unknown device found with same I2C address as ZOVEN color sensor";
/// Warned by the background reader when the chip has reset.
inline constexpr const char* kResetWarningMessage =
    "ZOVEN color sensor has reset; restoring its settings";
/// Reported by a background reader built without a sensor.
inline constexpr const char* kNoSensorMessage = "TinctaReader was given no ZOVEN color sensor";
///@}

/// The device's registers that the driver uses, by address. Multi-byte values
/// are little-endian and a read of several bytes continues through
/// consecutive registers.
enum class Register : int { ZOVEN_REGISTER_CODES(ZOVEN_CODE_ENUMERATOR) };

/// The chip's interrupt and threshold registers, which the driver leaves at
/// their power-on values. Thresholds are little-endian like the data.
enum class InterruptRegister : int {
  kConfig = 0x19,                   ///< Which interrupts run and how; see the kInterrupt* bits.
  kPersistence = 0x1A,              ///< Measurements out of range before an interrupt; stored only.
  kProximityThresholdUpper = 0x1B,  ///< 11 bits over 0x1B and 0x1C; power-on 2047.
  kProximityThresholdLower = 0x1D,  ///< 11 bits over 0x1D and 0x1E; power-on 0.
  kProximityCancellation = 0x1F,    ///< 11 bits over 0x1F and 0x20, taken off each proximity value.
  kLightThresholdUpper = 0x21,      ///< 20 bits over 0x21 to 0x23; power-on 1048575.
  kLightThresholdLower = 0x24,      ///< 20 bits over 0x24 to 0x26; power-on 0.
  kLightVariance = 0x27,            ///< Variance mode: change of 8 << code counts (bits 0-2).
};

/// The register's address as an int.
constexpr int Address(Register reg) { return static_cast<int>(static_cast<uint8_t>(reg)); }
/// The register's address as an int.
constexpr int Address(InterruptRegister reg) { return static_cast<int>(reg); }

/// The last configuration register; 0x00 up to it are written by the driver.
inline constexpr int kLastConfigRegister = Address(Register::kColorSensorGain);
/// Registers 0x00 up to and including the last one, kLightVariance.
inline constexpr int kRegisterCount = Address(InterruptRegister::kLightVariance) + 1;

/// @name Register bits
///@{

/// kMainControl: proximity measurements run.
inline constexpr uint8_t kMainControlProximityEnable = 0x01;
/// kMainControl: light measurements run.
inline constexpr uint8_t kMainControlLightEnable = 0x02;
/// kMainControl: all four light channels, rather than green and infrared only.
inline constexpr uint8_t kMainControlColorMode = 0x04;
/// kMainControl as the driver writes it: both channels on, all four colours.
inline constexpr uint8_t kMainControlOn =
    kMainControlProximityEnable | kMainControlLightEnable | kMainControlColorMode;

/// kMainStatus bit 0: a new proximity value is ready.
inline constexpr uint8_t kStatusProximityDataReady = 0x01;
/// kMainStatus bit 1: the proximity interrupt fired.
inline constexpr uint8_t kStatusProximityInterrupt = 0x02;
/// kMainStatus bit 2: the proximity is past its threshold.
inline constexpr uint8_t kStatusProximityLogicState = 0x04;
/// kMainStatus bit 3: new colour values are ready.
inline constexpr uint8_t kStatusLightDataReady = 0x08;
/// kMainStatus bit 4: the light interrupt fired.
inline constexpr uint8_t kStatusLightInterrupt = 0x10;
/// kMainStatus bit 5: the sensor has reset since the status was last read.
inline constexpr uint8_t kStatusResetFlag = 0x20;
/// kMainStatus: the bits a read of the status clears; the logic state follows
/// the proximity and stays.
inline constexpr uint8_t kStatusClearedByRead = kStatusResetFlag | kStatusLightDataReady |
                                                kStatusProximityDataReady | kStatusLightInterrupt |
                                                kStatusProximityInterrupt;

/// kProximitySensorLED: the LEDCurrent field.
inline constexpr uint8_t kLEDCurrentMask = 0x07;
/// kProximitySensorLED: the LEDPulseFrequency field.
inline constexpr uint8_t kLEDPulseFrequencyMask = 0x38;
/// kProximitySensorRate: the ProximityMeasurementRate field.
inline constexpr uint8_t kProximityRateMask = 0x07;
/// kProximitySensorRate: the ProximityResolution field.
inline constexpr uint8_t kProximityResolutionMask = 0x18;
/// kProximitySensorRate: position of the ProximityResolution field's lowest bit.
inline constexpr int kProximityResolutionShift = 3;
/// kColorSensorRate: the ColorMeasurementRate field.
inline constexpr uint8_t kColorRateMask = 0x07;
/// kColorSensorRate: the ColorResolution field.
inline constexpr uint8_t kColorResolutionMask = 0x70;
/// kColorSensorRate: position of the ColorResolution field's lowest bit.
inline constexpr int kColorResolutionShift = 4;
/// kColorSensorGain: the GainFactor field.
inline constexpr uint8_t kGainMask = 0x07;

/// kConfig: the proximity interrupt runs.
inline constexpr uint8_t kInterruptProximityEnable = 0x01;
/// kConfig: the proximity interrupt fires only when the logic state changes.
inline constexpr uint8_t kInterruptProximityLogicMode = 0x02;
/// kConfig: the light interrupt runs.
inline constexpr uint8_t kInterruptLightEnable = 0x04;
/// kConfig: the light interrupt fires on a change larger than kLightVariance
/// allows, rather than outside the thresholds.
inline constexpr uint8_t kInterruptLightVarianceMode = 0x08;
/// kConfig: the channel the light interrupt watches (0 infrared, 1 green, 2 red, 3 blue).
inline constexpr uint8_t kInterruptLightChannelMask = 0x30;
/// kConfig: position of the watched channel's lowest bit.
inline constexpr int kInterruptLightChannelShift = 4;
///@}

/// @name Value layout
///@{

/// Bits of a proximity value; the bits above them in its two bytes are not data.
inline constexpr int kProximityBits = 11;
/// Mask of a proximity value's bits: 0x7FF, so 0 to 2047.
inline constexpr uint16_t kProximityMask = (1u << kProximityBits) - 1;
/// Bytes of a proximity value.
inline constexpr int kProximityBytes = 2;
/// Bits of a light channel's value at the finest resolution; the four bits
/// above them in its three bytes are not data.
inline constexpr int kLightChannelBits = 20;
/// Mask of a light channel's bits: 0xFFFFF, so 0 to 1048575.
inline constexpr uint32_t kLightChannelMask = (1u << kLightChannelBits) - 1;
/// Bytes of a light channel's value.
inline constexpr int kLightChannelBytes = 3;
/// Bytes of the colour block: infrared, green, blue, red from kDataInfrared.
inline constexpr int kColorBlockBytes = 4 * kLightChannelBytes;
/// Offset of infrared in the colour block.
inline constexpr int kInfraredOffset =
    Address(Register::kDataInfrared) - Address(Register::kDataInfrared);
/// Offset of green in the colour block.
inline constexpr int kGreenOffset = Address(Register::kDataGreen) - Address(Register::kDataInfrared);
/// Offset of blue in the colour block.
inline constexpr int kBlueOffset = Address(Register::kDataBlue) - Address(Register::kDataInfrared);
/// Offset of red in the colour block.
inline constexpr int kRedOffset = Address(Register::kDataRed) - Address(Register::kDataInfrared);
/// Bytes of a snapshot, read at kProximityData: proximity, then the colour block.
inline constexpr int kSnapshotBytes = kProximityBytes + kColorBlockBytes;
/// Bytes of a status snapshot, read one register earlier at kMainStatus.
inline constexpr int kStatusSnapshotBytes = 1 + kSnapshotBytes;
static_assert(Address(Register::kProximityData) + kProximityBytes ==
                  Address(Register::kDataInfrared),
              "the colour block follows the proximity value");
static_assert(Address(Register::kMainStatus) + 1 == Address(Register::kProximityData),
              "the proximity value follows the status");
///@}

/// Gain of the colour channels (bits 0-2 of kColorSensorGain).
enum class GainFactor : int { ZOVEN_GAIN_FACTOR_CODES(ZOVEN_CODE_ENUMERATOR) };

/// Frequency of the proximity LED's pulses (bits 3-5 of kProximitySensorLED).
enum class LEDPulseFrequency : int { ZOVEN_LED_PULSE_FREQUENCY_CODES(ZOVEN_CODE_ENUMERATOR) };

/// Pulse current of the proximity LED (bits 0-2 of kProximitySensorLED).
enum class LEDCurrent : int { ZOVEN_LED_CURRENT_CODES(ZOVEN_CODE_ENUMERATOR) };

/// Resolution of the proximity value (bits 3-4 of kProximitySensorRate).
enum class ProximityResolution : int { ZOVEN_PROXIMITY_RESOLUTION_CODES(ZOVEN_CODE_ENUMERATOR) };

/// Time between proximity measurements (bits 0-2 of kProximitySensorRate).
enum class ProximityMeasurementRate : int {
  ZOVEN_PROXIMITY_MEASUREMENT_RATE_CODES(ZOVEN_CODE_ENUMERATOR)
};

/// Resolution and integration time of the colour channels (bits 4-6 of
/// kColorSensorRate); more bits take longer to integrate, and the counts of
/// the same light grow with the integration time. Each channel then reads
/// 0 to 2^bits - 1 (MaxColorCount).
enum class ColorResolution : int { ZOVEN_COLOR_RESOLUTION_CODES(ZOVEN_CODE_ENUMERATOR) };

/// Time between colour measurements (bits 0-2 of kColorSensorRate). The
/// measurement takes longer when the integration time is longer (see
/// LightPeriod).
enum class ColorMeasurementRate : int {
  ZOVEN_COLOR_MEASUREMENT_RATE_CODES(ZOVEN_CODE_ENUMERATOR)
};

/// @name Enumerators by name
/// Each configuration enumeration's enumerators, in declaration order, from
/// the same rows as the enumerations (zoven/TinctaCodes.h): for checking a
/// code that arrives as a number, and for naming one in text.
///@{

/// An enumerator: its C++ name and its code.
struct NamedCode {
  const char* name;  ///< The enumerator's name, as in the C++ enumeration ("k18x").
  int code;          ///< Its value.
};

/// Expands a row of zoven/TinctaCodes.h to a NamedCode.
#define ZOVEN_CODE_NAMED(name, cName, code) NamedCode{#name, code},
/// The NamedCode array kNameCodes of an enumeration, and CodesOf(Name) for it.
#define ZOVEN_CODE_TABLE(Name, list)                                                      \
  /** The enumeration's enumerators. */                                                  \
  inline constexpr NamedCode k##Name##Codes[] = {list(ZOVEN_CODE_NAMED)};                 \
  /** The enumeration's enumerators, chosen by its type. */                              \
  constexpr const auto& CodesOf(Name) { return k##Name##Codes; }
ZOVEN_CODE_TABLE(Register, ZOVEN_REGISTER_CODES)
ZOVEN_CONFIG_ENUMERATIONS(ZOVEN_CODE_TABLE)
#undef ZOVEN_CODE_TABLE
#undef ZOVEN_CODE_NAMED

/// True when Enum has an enumerator with this code.
template <typename Enum>
constexpr bool IsCode(int code) {
  for (const NamedCode& named : CodesOf(Enum{})) {
    if (named.code == code) {
      return true;
    }
  }
  return false;
}
///@}

/// The status register's byte, one field per bit. How a compiler lays out
/// bit-fields is its own choice, so the record is filled field by field from
/// the byte (DecodeStatus) and turned back field by field (EncodeStatus),
/// never copied.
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
constexpr MainStatus DecodeStatus(uint8_t byte) {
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

/// The status byte a record holds.
constexpr uint8_t EncodeStatus(const MainStatus& status) {
  unsigned byte = static_cast<unsigned>(status.reserved) << 6;
  byte |= status.proximityDataReady ? kStatusProximityDataReady : 0u;
  byte |= status.proximityInterrupt ? kStatusProximityInterrupt : 0u;
  byte |= status.proximityLogicState ? kStatusProximityLogicState : 0u;
  byte |= status.lightDataReady ? kStatusLightDataReady : 0u;
  byte |= status.lightInterrupt ? kStatusLightInterrupt : 0u;
  byte |= status.resetFlag ? kStatusResetFlag : 0u;
  return static_cast<uint8_t>(byte);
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

/// True when all four counts are equal.
constexpr bool operator==(const RawColor& a, const RawColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.ir == b.ir;
}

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

/// @name Decoders
/// Pure, byte by byte, the same on any host.
///@{

/// Two little-endian bytes; the top five bits of the high byte are not data.
constexpr uint16_t To11Bit(const uint8_t* raw) {
  return static_cast<uint16_t>((raw[0] | (raw[1] << 8)) & kProximityMask);
}

/// Three little-endian bytes; the top four bits of the high byte are not data.
constexpr uint32_t To20Bit(const uint8_t* raw) {
  return (static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) |
          (static_cast<uint32_t>(raw[2]) << 16)) &
         kLightChannelMask;
}

/// The four counts of a colour block of kColorBlockBytes.
constexpr RawColor DecodeColorBlock(const uint8_t* block) {
  return RawColor(To20Bit(block + kRedOffset), To20Bit(block + kGreenOffset),
                  To20Bit(block + kBlueOffset), To20Bit(block + kInfraredOffset));
}

/// Proximity and the colour block from kSnapshotBytes bytes read at kProximityData.
constexpr Snapshot DecodeSnapshot(const uint8_t* data) {
  return Snapshot{DecodeColorBlock(data + kProximityBytes), To11Bit(data)};
}

/// Status, proximity and colour block from kStatusSnapshotBytes read at kMainStatus.
constexpr StatusSnapshot DecodeStatusSnapshot(const uint8_t* data) {
  return StatusSnapshot{DecodeStatus(data[0]), DecodeSnapshot(data + 1)};
}
///@}

/// @name Field meanings
///@{

/// Bits of each colour count at res: 20 down to 13; reserved codes measure as 20.
constexpr int ColorResolutionBits(ColorResolution res) {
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
constexpr uint32_t MaxColorCount(ColorResolution res) {
  return (uint32_t{1} << ColorResolutionBits(res)) - 1;
}

/// Bits of the proximity value at res: 8 to 11.
constexpr int ProximityResolutionBits(ProximityResolution res) {
  return 8 + ((static_cast<int>(res) & kProximityResolutionMask) >> kProximityResolutionShift);
}

/// The factor that gain multiplies the colour counts by: 1, 3, 6, 9 or 18;
/// 0 for a reserved code.
constexpr int GainMultiplier(GainFactor gain) {
  switch (gain) {
    case GainFactor::k1x: return 1;
    case GainFactor::k3x: return 3;
    case GainFactor::k6x: return 6;
    case GainFactor::k9x: return 9;
    case GainFactor::k18x: return 18;
  }
  return 0;
}
///@}

/// @name Measurement timing
///@{

/// Integration time of a colour measurement at res: 400 ms at 20 bits,
/// half as long for each bit less (3.125 ms at 13 bits).
constexpr std::chrono::microseconds ColorIntegrationTime(ColorResolution res) {
  return std::chrono::microseconds(400000 >> (kLightChannelBits - ColorResolutionBits(res)));
}

/// Time between colour measurements at rate: 25 ms to 2000 ms. The chip
/// reads only the field's three bits, and the code left unnamed (7) as
/// 2000 ms.
constexpr std::chrono::microseconds ColorMeasurementPeriod(ColorMeasurementRate rate) {
  constexpr int32_t kMilliseconds[] = {25, 50, 100, 200, 500, 1000, 2000, 2000};
  return std::chrono::milliseconds(kMilliseconds[static_cast<int>(rate) & kColorRateMask]);
}

/// Time between proximity measurements at rate: 6.25 ms doubling up to
/// 400 ms. The chip reads only the field's three bits, and the code left
/// unnamed (0) as 6.25 ms.
constexpr std::chrono::microseconds ProximityMeasurementPeriod(ProximityMeasurementRate rate) {
  const int code = static_cast<int>(rate) & kProximityRateMask;
  return std::chrono::microseconds(6250 << (code > 0 ? code - 1 : 0));
}

/// How often the chip completes a colour measurement with this byte in
/// kColorSensorRate: the rate, or the integration time when that is longer,
/// since a measurement cannot start before the last one has integrated.
constexpr std::chrono::microseconds LightPeriod(uint8_t colorRateByte) {
  const auto rate = ColorMeasurementPeriod(static_cast<ColorMeasurementRate>(colorRateByte));
  const auto integration = ColorIntegrationTime(
      static_cast<ColorResolution>(colorRateByte & kColorResolutionMask));
  return rate > integration ? rate : integration;
}

/// How often the chip completes a proximity measurement with this byte in
/// kProximitySensorRate.
constexpr std::chrono::microseconds ProximityPeriod(uint8_t proximityRateByte) {
  return ProximityMeasurementPeriod(static_cast<ProximityMeasurementRate>(proximityRateByte));
}
///@}

/// The settings the configuration operations write; a value-initialised one
/// holds the driver's defaults, which start-up writes.
struct Settings {
  GainFactor gain = GainFactor::k3x;                                         ///< Colour gain.
  LEDPulseFrequency ledFrequency = LEDPulseFrequency::k60kHz;                ///< LED pulse frequency.
  LEDCurrent ledCurrent = LEDCurrent::kPulse100mA;                           ///< LED pulse current.
  uint8_t ledPulses = 32;                                                    ///< LED pulses per measurement.
  ProximityResolution proximityResolution = ProximityResolution::k11bit;     ///< Proximity bits.
  ProximityMeasurementRate proximityRate = ProximityMeasurementRate::k50ms;  ///< Proximity rate.
  ColorResolution colorResolution = ColorResolution::k19bit;                 ///< Colour bits.
  ColorMeasurementRate colorRate = ColorMeasurementRate::k100ms;             ///< Colour rate.
};

/// @name Configuration groups
/// A setting group is one register the configuration operations write, and
/// its row in kConfigGroups is the whole description of it: the register,
/// the byte settings put there, which fields of Settings it holds, how a
/// value is brought into what the chip keeps, which measurements it changes
/// and its name. Two settings are the same for a register when they put the
/// same byte there. Start-up and restore write the rows in table order after
/// kMainControlOn to kMainControl; the background reader writes a batch, and
/// retries, in table order too.
///@{

/// Two codes ORed into one register byte, as the chip takes them: each code
/// already stands at its place, and only the low 8 bits reach the register.
template <typename A, typename B>
constexpr uint8_t Combine(A a, B b) {
  return static_cast<uint8_t>((static_cast<int>(a) | static_cast<int>(b)) & 0xFF);
}

/// kProximitySensorLED's byte.
constexpr uint8_t EncodeLED(const Settings& s) { return Combine(s.ledFrequency, s.ledCurrent); }
/// kProximitySensorPulses' byte.
constexpr uint8_t EncodePulses(const Settings& s) { return s.ledPulses; }
/// kProximitySensorRate's byte.
constexpr uint8_t EncodeProximityRate(const Settings& s) {
  return Combine(s.proximityResolution, s.proximityRate);
}
/// kColorSensorRate's byte.
constexpr uint8_t EncodeColorRate(const Settings& s) {
  return Combine(s.colorResolution, s.colorRate);
}
/// kColorSensorGain's byte.
constexpr uint8_t EncodeGain(const Settings& s) { return Combine(s.gain, 0); }

/// kProximitySensorLED's fields of from, into into.
constexpr void TakeLED(const Settings& from, Settings& into) {
  into.ledFrequency = from.ledFrequency;
  into.ledCurrent = from.ledCurrent;
}
/// kProximitySensorPulses' field.
constexpr void TakePulses(const Settings& from, Settings& into) { into.ledPulses = from.ledPulses; }
/// kProximitySensorRate's fields.
constexpr void TakeProximityRate(const Settings& from, Settings& into) {
  into.proximityResolution = from.proximityResolution;
  into.proximityRate = from.proximityRate;
}
/// kColorSensorRate's fields.
constexpr void TakeColorRate(const Settings& from, Settings& into) {
  into.colorResolution = from.colorResolution;
  into.colorRate = from.colorRate;
}
/// kColorSensorGain's field.
constexpr void TakeGain(const Settings& from, Settings& into) { into.gain = from.gain; }

/// The normalisation of a group whose every value reaches the chip as it
/// is: the current groups write the OR of their codes cut to one byte, and
/// the chip keeps that byte. A group whose field is narrower than its type
/// (a count of 0 to 15 in a uint8_t, say) clamps it here instead, so that
/// what is remembered is what the chip keeps.
constexpr void KeepAsGiven(Settings&) {}

/// The measurements a setting group changes, as bits: readings of a changed
/// measurement are held back for one chip period after a write, the others
/// are not.
enum Measurement : uint8_t {
  kNoMeasurement = 0,                                              ///< Changes no measurement.
  kColorMeasurement = 0x01,                                        ///< The four light channels.
  kProximityMeasurement = 0x02,                                    ///< The proximity value.
  kEveryMeasurement = kColorMeasurement | kProximityMeasurement,  ///< Both, as a restore does.
};

/// One setting group: a register and everything about the settings it holds.
struct ConfigGroup {
  int address;  ///< The register written: any, the interrupt registers included.
  uint8_t (*encode)(const Settings&);                  ///< Its byte for some settings.
  void (*take)(const Settings& from, Settings& into);  ///< Copy its fields.
  void (*normalise)(Settings&);                        ///< Keep its fields to what the chip keeps.
  uint8_t changes;                                     ///< The Measurement bits a change alters.
  const char* name;                                    ///< Its name in text (vectors, tests).
  /// True when a and b put the same byte in the register.
  constexpr bool Same(const Settings& a, const Settings& b) const { return encode(a) == encode(b); }
  /// Change settings as a setter asks (change sets this group's fields),
  /// then keep of them what the chip keeps. Every setter goes through it, so
  /// the driver and the background reader agree on the value to write.
  template <typename Change>
  constexpr void Set(Settings& settings, Change&& change) const {
    change(settings);
    normalise(settings);
  }
};

/// Indices into kConfigGroups, one per register, in table order.
enum ConfigGroupIndex : std::size_t {
  kLEDGroup,            ///< LED frequency and current.
  kPulsesGroup,         ///< Proximity LED pulse count.
  kProximityRateGroup,  ///< Proximity resolution and rate.
  kColorRateGroup,      ///< Colour resolution and rate.
  kGainGroup,           ///< Colour gain.
  kConfigGroupCount,    ///< How many configuration registers there are.
};

/// The setting groups, in the order start-up, restore and the reader write them.
inline constexpr ConfigGroup kConfigGroups[kConfigGroupCount] = {
    {Address(Register::kProximitySensorLED), &EncodeLED, &TakeLED, &KeepAsGiven,
     kProximityMeasurement, "LED"},
    {Address(Register::kProximitySensorPulses), &EncodePulses, &TakePulses, &KeepAsGiven,
     kProximityMeasurement, "pulses"},
    {Address(Register::kProximitySensorRate), &EncodeProximityRate, &TakeProximityRate,
     &KeepAsGiven, kProximityMeasurement, "proximity rate"},
    {Address(Register::kColorSensorRate), &EncodeColorRate, &TakeColorRate, &KeepAsGiven,
     kColorMeasurement, "colour rate"},
    {Address(Register::kColorSensorGain), &EncodeGain, &TakeGain, &KeepAsGiven,
     kColorMeasurement, "gain"},
};
///@}

/// How often the chip completes a measurement of everything a poll reads
/// (colour and proximity) at these settings: the longer of the two periods.
/// 200 ms at the defaults, since 19 bits integrate for 200 ms.
constexpr std::chrono::microseconds MeasurementPeriod(const Settings& settings) {
  const auto light = LightPeriod(EncodeColorRate(settings));
  const auto proximity = ProximityPeriod(EncodeProximityRate(settings));
  return light > proximity ? light : proximity;
}

/// @name Power-on state
///@{

/// Configuration registers 0x00 to 0x05 after power-on: everything off, the
/// LED at 90 kHz / 100 mA with 8 pulses, proximity 8 bits every 100 ms, colour
/// 18 bits every 100 ms, gain 3.
inline constexpr uint8_t kPowerOnConfig[kLastConfigRegister + 1] = {0x00, 0x36, 0x08,
                                                                    0x05, 0x22, 0x01};
/// The status after power-on: only the reset flag.
inline constexpr uint8_t kPowerOnStatus = kStatusResetFlag;
/// Interrupt registers 0x19 to 0x27 after power-on: interrupts off, the light
/// interrupt watching green, thresholds wide open, no cancellation.
inline constexpr uint8_t
    kPowerOnInterrupts[Address(InterruptRegister::kLightVariance) -
                       Address(InterruptRegister::kConfig) + 1] = {
        0x10, 0x00, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00};
///@}

}  // namespace zoven::chip
