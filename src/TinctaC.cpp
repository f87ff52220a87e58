/*
 * C interface over the sensor, the I2C multiplexer, the colour matcher and the background reader.
 * Each handle a caller holds is a small struct owning one C++ object; Create functions make it
 * with new and the matching Destroy deletes it. Every entry point first checks its pointers and
 * converts each int32 code to an enumerator through Lookup, refusing bad input with
 * ZOVEN_INVALID_ARGUMENT before touching hardware. The C++ call then runs inside Guarded, so
 * exceptions become status codes, and results cross back through the ToC and FromC converters or,
 * for text, CopyText. The static_asserts keep the C header's constants equal to the classes' at
 * compile time.
 */
#include "zoven/TinctaC.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "zoven/TinctaPlatform.h"

#include "zoven/CIEColor.h"
#include "zoven/ColorMatch.h"
#include "zoven/I2CMux.h"
#include "zoven/Tincta.h"
#include "zoven/TinctaReader.h"

// The handle for one sensor. Its two constructors mirror the sensor's, a port or a multiplexer
// channel, so the sensor is built in place inside the handle.
struct ZovenTincta {
  explicit ZovenTincta(zoven::platform::Port port) : sensor(port) {}
  ZovenTincta(const zoven::I2CMux& mux, int channel) : sensor(mux, channel) {}
  zoven::Tincta sensor;
};

// The multiplexer handle, built by aggregate initialisation from an I2CMux value in
// ZovenI2CMux_Create.
struct ZovenI2CMux {
  zoven::I2CMux mux;
};

struct ZovenColorMatch {
  zoven::ColorMatch matcher;
};

// The reader handle; which constructor ran decides whether the reader opened a sensor on a port or
// reads one the caller already created.
struct ZovenTinctaReader {
  // A reader of its own sensor on port.
  explicit ZovenTinctaReader(zoven::platform::Port port) : reader(port) {}
  // A reader of the caller's sensor.
  explicit ZovenTinctaReader(zoven::Tincta& sensor) : reader(sensor) {}
  zoven::TinctaReader reader;
};

namespace {

using zoven::Tincta;

// The enumerator a caller's code names, if it names one. The C and the C++
// enumerations expand the same rows (zoven/TinctaCodes.h), so a code in the
// list is both sides' value.
template <typename Enum>
std::optional<Enum> Lookup(int32_t value) {
  // Rejecting codes outside the list keeps static_cast from producing an unnamed enumerator. A
  // gain of 99 with no such code gives nullopt, and the setter returns ZOVEN_INVALID_ARGUMENT with
  // nothing written.
  if (!zoven::chip::IsCode<Enum>(value)) {
    return std::nullopt;
  }
  return static_cast<Enum>(value);
}

// Status bits as the C caller tests them must be the bits GetStatusSnapshot encodes, or a caller's
// mask would test the wrong flag.
static_assert(ZOVEN_STATUS_PROXIMITY_DATA_READY == Tincta::kStatusProximityDataReady &&
                  ZOVEN_STATUS_PROXIMITY_INTERRUPT == Tincta::kStatusProximityInterrupt &&
                  ZOVEN_STATUS_PROXIMITY_LOGIC_STATE == Tincta::kStatusProximityLogicState &&
                  ZOVEN_STATUS_LIGHT_DATA_READY == Tincta::kStatusLightDataReady &&
                  ZOVEN_STATUS_LIGHT_INTERRUPT == Tincta::kStatusLightInterrupt &&
                  ZOVEN_STATUS_RESET_FLAG == Tincta::kStatusResetFlag,
              "the C interface's status bits are the class's");
// Compile-time string comparison: equal first characters are required, and recursion stops at a
// shared NUL. "ab" against "ac" matches 'a', then fails on 'b' against 'c'; "a" against "ab" fails
// on NUL against 'b'.
constexpr bool SameText(const char* a, const char* b) {
  return *a == *b && (*a == '\0' || SameText(a + 1, b + 1));
}
// The names are compared by their characters, not as pointers, since two equal string literals
// need not share an address.
static_assert(ZOVEN_TINCTA_ADDRESS == Tincta::kAddress &&
                  SameText(ZOVEN_TINCTA_SIM_DEVICE_NAME, Tincta::kSimDeviceName) &&
                  SameText(ZOVEN_TINCTA_SIM_RED_NAME, Tincta::kSimRedName) &&
                  SameText(ZOVEN_TINCTA_SIM_GREEN_NAME, Tincta::kSimGreenName) &&
                  SameText(ZOVEN_TINCTA_SIM_BLUE_NAME, Tincta::kSimBlueName) &&
                  SameText(ZOVEN_TINCTA_SIM_IR_NAME, Tincta::kSimIRName) &&
                  SameText(ZOVEN_TINCTA_SIM_PROXIMITY_NAME, Tincta::kSimProximityName),
              "the C interface names the sensor's address and simulated values as the class does");
static_assert(ZOVEN_MUX_DEFAULT_ADDRESS == zoven::I2CMux::kDefaultAddress &&
                  ZOVEN_MUX_FIRST_ADDRESS == zoven::I2CMux::kFirstAddress &&
                  ZOVEN_MUX_LAST_ADDRESS == zoven::I2CMux::kLastAddress &&
                  ZOVEN_MUX_CHANNEL_COUNT == zoven::I2CMux::kChannelCount,
              "the C interface's multiplexer is the class's");
// Create casts the C port number straight to platform::Port, which is right only while these two
// values agree.
static_assert(static_cast<int>(ZOVEN_PORT_ONBOARD) == static_cast<int>(zoven::platform::kPorts[0]) &&
                  static_cast<int>(ZOVEN_PORT_MXP) == static_cast<int>(zoven::platform::kPorts[1]),
              "the C interface numbers the ports as the platform does");

// Runs body, turning anything thrown into a status: no exception may unwind
// into a caller built with another compiler.
template <typename Body>
ZovenStatus Guarded(Body&& body) noexcept {
  // The body returns the status itself, so success or a body's own refusal passes through;
  // std::bad_alloc becomes ZOVEN_OUT_OF_MEMORY and anything else ZOVEN_INTERNAL_ERROR.
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return ZOVEN_OUT_OF_MEMORY;
  } catch (...) {
    return ZOVEN_INTERNAL_ERROR;
  }
}

// A reading: the sensor and the out-parameter must both be given.
template <typename Out, typename Read>
ZovenStatus Reading(ZovenTincta* sensor, Out* out, Read&& read) noexcept {
  // Both pointers are checked before any transfer; *out is assigned only once read returns, so a
  // throw leaves it as the caller had it.
  if (sensor == nullptr || out == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *out = read(sensor->sensor);
    return ZOVEN_OK;
  });
}

// A null handle becomes a null target, which the shared setter templates below refuse with
// ZOVEN_INVALID_ARGUMENT.
zoven::Tincta* Of(ZovenTincta* sensor) { return sensor != nullptr ? &sensor->sensor : nullptr; }
zoven::TinctaReader* Of(ZovenTinctaReader* reader) {
  return reader != nullptr ? &reader->reader : nullptr;
}

// The configuration calls, which the sensor and the reader take alike: refused,
// with nothing written, unless there is a target and each code is in its set.
template <typename Target>
ZovenStatus SetGain(Target* target, int32_t gain) {
  // Both the code and the target are checked before Guarded runs, so a refused call never reaches
  // the sensor.
  const auto code = Lookup<Tincta::GainFactor>(gain);
  if (target == nullptr || !code) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    target->SetGain(*code);
    return ZOVEN_OK;
  });
}

template <typename Target>
ZovenStatus ConfigureProximitySensorLED(Target* target, int32_t frequency, int32_t current,
                                        uint8_t pulses) {
  const auto frequencyCode = Lookup<Tincta::LEDPulseFrequency>(frequency);
  const auto currentCode = Lookup<Tincta::LEDCurrent>(current);
  // The pulse count needs no lookup: any uint8_t value goes to the sensor unchecked here.
  if (target == nullptr || !frequencyCode || !currentCode) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    target->ConfigureProximitySensorLED(*frequencyCode, *currentCode, pulses);
    return ZOVEN_OK;
  });
}

template <typename Target>
ZovenStatus ConfigureProximitySensor(Target* target, int32_t resolution, int32_t rate) {
  const auto resolutionCode = Lookup<Tincta::ProximityResolution>(resolution);
  const auto rateCode = Lookup<Tincta::ProximityMeasurementRate>(rate);
  if (target == nullptr || !resolutionCode || !rateCode) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    target->ConfigureProximitySensor(*resolutionCode, *rateCode);
    return ZOVEN_OK;
  });
}

template <typename Target>
ZovenStatus ConfigureColorSensor(Target* target, int32_t resolution, int32_t rate) {
  const auto resolutionCode = Lookup<Tincta::ColorResolution>(resolution);
  const auto rateCode = Lookup<Tincta::ColorMeasurementRate>(rate);
  if (target == nullptr || !resolutionCode || !rateCode) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    target->ConfigureColorSensor(*resolutionCode, *rateCode);
    return ZOVEN_OK;
  });
}

// Field by field, so ToC after FromC gives back exactly the components the caller passed.
ZovenColor ToC(const zoven::platform::Color& color) { return {color.red, color.green, color.blue}; }

// Member by member: the constructor would quantise the components again.
zoven::platform::Color FromC(const ZovenColor& color) {
  // Default construction followed by plain assignment lets each component through unchanged.
  zoven::platform::Color result;
  result.red = color.red;
  result.green = color.green;
  result.blue = color.blue;
  return result;
}

ZovenRawColor ToC(const Tincta::RawColor& color) {
  return {color.red, color.green, color.blue, color.ir};
}

ZovenSnapshot ToC(const Tincta::Snapshot& snapshot) {
  return {ToC(snapshot.color), snapshot.proximity};
}

// The status record back to the register's byte.
uint32_t ToC(const Tincta::MainStatus& status) { return zoven::chip::EncodeStatus(status); }

// The record's first field is its size, set to this library's sizeof; the enumerators follow as
// int32 codes in the C field order.
ZovenSettings ToC(const Tincta::Settings& s) {
  return {static_cast<uint32_t>(sizeof(ZovenSettings)),
          static_cast<int32_t>(s.gain),
          static_cast<int32_t>(s.ledFrequency),
          static_cast<int32_t>(s.ledCurrent),
          static_cast<int32_t>(s.ledPulses),
          static_cast<int32_t>(s.proximityResolution),
          static_cast<int32_t>(s.proximityRate),
          static_cast<int32_t>(s.colorResolution),
          static_cast<int32_t>(s.colorRate)};
}

}  // namespace

// Named targets and target files.

namespace {

// text into a caller's buffer of size bytes, NUL-terminated and cut short
// when it must be; its whole length to *length.
void CopyText(const std::string& text, char* out, size_t size, size_t* length) {
  // The full length is written even when there is no buffer, so a caller can pass null and 0 to
  // learn the length, then supply length + 1 bytes.
  if (length != nullptr) {
    *length = text.size();
  }
  if (out == nullptr || size == 0) {
    return;
  }
  // For "orange" (6 bytes) into a 4-byte buffer, count is 3 and the buffer holds "ora" plus NUL
  // while *length is 6; size 0 returned above, so size - 1 cannot wrap.
  const size_t count = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), count);
  out[count] = '\0';
}

// The reason is copied whether or not loading worked; on failure ZOVEN_NO_VALUE is returned and
// *matcher is left untouched, on success the loaded matcher is moved into a new handle.
ZovenStatus Loaded(std::optional<zoven::ColorMatch> loaded, const std::string& why,
                   ZovenColorMatch** matcher, char* error, size_t errorSize,
                   size_t* errorLength) {
  CopyText(why, error, errorSize, errorLength);
  if (!loaded) {
    return ZOVEN_NO_VALUE;
  }
  *matcher = new ZovenColorMatch{std::move(*loaded)};
  return ZOVEN_OK;
}

}  // namespace


extern "C" {

// Only the two C port values are accepted before the cast; if construction throws, new never
// returns and *sensor is not assigned.
ZovenStatus ZovenTincta_Create(int32_t port, ZovenTincta** sensor) {
  if (sensor == nullptr || (port != ZOVEN_PORT_ONBOARD && port != ZOVEN_PORT_MXP)) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *sensor = new ZovenTincta(static_cast<zoven::platform::Port>(port));
    return ZOVEN_OK;
  });
}

// Deleting a null handle does nothing, so Destroy accepts null.
void ZovenTincta_Destroy(ZovenTincta* sensor) { delete sensor; }

// The port and the mux address are both checked here, ahead of construction.
ZovenStatus ZovenI2CMux_Create(int32_t port, int32_t address, ZovenI2CMux** mux) {
  if (mux == nullptr || (port != ZOVEN_PORT_ONBOARD && port != ZOVEN_PORT_MXP) ||
      !zoven::mux::IsValidAddress(address)) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *mux = new ZovenI2CMux{zoven::I2CMux(static_cast<zoven::platform::Port>(port), address)};
    return ZOVEN_OK;
  });
}

void ZovenI2CMux_Destroy(ZovenI2CMux* mux) { delete mux; }

ZovenStatus ZovenTincta_CreateOnMux(const ZovenI2CMux* mux, int32_t channel,
                                    ZovenTincta** sensor) {
  // The channel is checked here as well, because PortOnMux throws std::invalid_argument for a bad
  // one and Guarded would report that as ZOVEN_INTERNAL_ERROR instead of ZOVEN_INVALID_ARGUMENT.
  if (mux == nullptr || sensor == nullptr || !zoven::mux::IsValidChannel(channel)) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *sensor = new ZovenTincta(mux->mux, channel);
    return ZOVEN_OK;
  });
}

// A failed transfer is not a failed call here: the sensor reads zeros, which GetColor turns into
// black, and the status is still ZOVEN_OK.
ZovenStatus ZovenTincta_GetColor(ZovenTincta* sensor, ZovenColor* color) {
  return Reading(sensor, color, [](Tincta& s) { return ToC(s.GetColor()); });
}

ZovenStatus ZovenTincta_GetRawColor(ZovenTincta* sensor, ZovenRawColor* color) {
  return Reading(sensor, color, [](Tincta& s) { return ToC(s.GetRawColor()); });
}

ZovenStatus ZovenTincta_GetCIEColor(ZovenTincta* sensor, ZovenCIEColor* color) {
  return Reading(sensor, color, [](Tincta& s) {
    const zoven::CIEColor cie = s.GetCIEColor();
    return ZovenCIEColor{cie.GetX(), cie.GetY(), cie.GetZ()};
  });
}

// The infrared count comes back as a double, straight from the simulated value or from the 20-bit
// register.
ZovenStatus ZovenTincta_GetIR(ZovenTincta* sensor, double* ir) {
  return Reading(sensor, ir, [](Tincta& s) { return s.GetIR(); });
}

ZovenStatus ZovenTincta_GetProximity(ZovenTincta* sensor, uint32_t* proximity) {
  return Reading(sensor, proximity, [](Tincta& s) { return s.GetProximity(); });
}

// A failed transfer makes GetSnapshot return nullopt, reported as ZOVEN_NO_VALUE with *snapshot
// left unchanged.
ZovenStatus ZovenTincta_GetSnapshot(ZovenTincta* sensor, ZovenSnapshot* snapshot) {
  if (sensor == nullptr || snapshot == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    const std::optional<Tincta::Snapshot> taken = sensor->sensor.GetSnapshot();
    if (!taken) {
      return ZOVEN_NO_VALUE;
    }
    *snapshot = ToC(*taken);
    return ZOVEN_OK;
  });
}

// The status is returned as the register's byte, rebuilt by EncodeStatus, next to the same
// snapshot layout GetSnapshot gives.
ZovenStatus ZovenTincta_GetStatusSnapshot(ZovenTincta* sensor, ZovenStatusSnapshot* snapshot) {
  if (sensor == nullptr || snapshot == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    const std::optional<Tincta::StatusSnapshot> taken = sensor->sensor.GetStatusSnapshot();
    if (!taken) {
      return ZOVEN_NO_VALUE;
    }
    *snapshot = ZovenStatusSnapshot{ToC(taken->status), ToC(taken->snapshot)};
    return ZOVEN_OK;
  });
}

// Reading the status clears the chip's reset flag, so a 1 means a reset since the last such read;
// a simulated sensor always gives 0.
ZovenStatus ZovenTincta_HasReset(ZovenTincta* sensor, int32_t* reset) {
  return Reading(sensor, reset, [](Tincta& s) { return s.HasReset() ? 1 : 0; });
}

// 1 only when the identity read matched and every configuration write succeeded; a simulated
// sensor always gives 1.
ZovenStatus ZovenTincta_Reinitialize(ZovenTincta* sensor, int32_t* restored) {
  return Reading(sensor, restored, [](Tincta& s) { return s.Reinitialize() ? 1 : 0; });
}

// Reports the outcome of the sensor's last transfer, stored by each Read and Write, without
// starting a new one.
ZovenStatus ZovenTincta_IsConnected(const ZovenTincta* sensor, int32_t* connected) {
  if (sensor == nullptr || connected == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  *connected = sensor->sensor.IsConnected() ? 1 : 0;
  return ZOVEN_OK;
}

ZovenStatus ZovenTincta_GetSettings(const ZovenTincta* sensor, ZovenSettings* settings) {
  // The caller fills in size before the call; it says how many bytes of the record this library
  // may write.
  if (sensor == nullptr || settings == nullptr || settings->size < ZOVEN_SETTINGS_MIN_SIZE) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  // Only what fits in the caller's record, after its size, which stays the
  // caller's: a record from an older header is smaller, one from a newer
  // header holds fields this library does not know and leaves alone.
  const ZovenSettings known = ToC(sensor->sensor.GetSettings());
  // A smaller, older record gets only its first settings->size bytes; a larger, newer one gets
  // sizeof known bytes and keeps the rest. Copying from kFirst keeps the caller's size field
  // untouched.
  const std::size_t fits = std::min<std::size_t>(settings->size, sizeof known);
  constexpr std::size_t kFirst = offsetof(ZovenSettings, gain);
  std::memcpy(static_cast<unsigned char*>(static_cast<void*>(settings)) + kFirst,
              static_cast<const unsigned char*>(static_cast<const void*>(&known)) + kFirst,
              fits - kFirst);
  return ZOVEN_OK;
}

// The sensor and reader setters share one template each; Of maps the handle to its C++ object or
// to null.
ZovenStatus ZovenTincta_SetGain(ZovenTincta* sensor, int32_t gain) {
  return SetGain(Of(sensor), gain);
}

ZovenStatus ZovenTincta_ConfigureProximitySensorLED(ZovenTincta* sensor, int32_t frequency,
                                                    int32_t current, uint8_t pulses) {
  return ConfigureProximitySensorLED(Of(sensor), frequency, current, pulses);
}

ZovenStatus ZovenTincta_ConfigureProximitySensor(ZovenTincta* sensor, int32_t resolution,
                                                 int32_t rate) {
  return ConfigureProximitySensor(Of(sensor), resolution, rate);
}

ZovenStatus ZovenTincta_ConfigureColorSensor(ZovenTincta* sensor, int32_t resolution,
                                             int32_t rate) {
  return ConfigureColorSensor(Of(sensor), resolution, rate);
}

ZovenStatus ZovenTinctaReader_Create(int32_t port, ZovenTinctaReader** reader) {
  if (reader == nullptr || (port != ZOVEN_PORT_ONBOARD && port != ZOVEN_PORT_MXP)) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *reader = new ZovenTinctaReader(static_cast<zoven::platform::Port>(port));
    return ZOVEN_OK;
  });
}

// The reader takes the caller's sensor by reference instead of opening one of its own on a port.
ZovenStatus ZovenTinctaReader_CreateFor(ZovenTincta* sensor, ZovenTinctaReader** reader) {
  if (sensor == nullptr || reader == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *reader = new ZovenTinctaReader(sensor->sensor);
    return ZOVEN_OK;
  });
}

void ZovenTinctaReader_Destroy(ZovenTinctaReader* reader) { delete reader; }

ZovenStatus ZovenTinctaReader_GetReading(ZovenTinctaReader* reader, ZovenReading* reading) {
  if (reader == nullptr || reading == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    const zoven::TinctaReader::Reading r = reader->reader.GetReading();
    // Age is -1 until a measurement exists, else the measurement's age in whole nanoseconds.
    const int64_t age =
        r.HasMeasurement()
            ? std::chrono::duration_cast<std::chrono::nanoseconds>(r.Age()).count()
            : -1;
    *reading = ZovenReading{ToC(r.raw), r.proximity,        0,
                            ToC(r.color), age,              r.sequence,
                            r.polls,      r.isNew ? 1 : 0, r.connected ? 1 : 0};
    return ZOVEN_OK;
  });
}

ZovenStatus ZovenTinctaReader_IsConnected(const ZovenTinctaReader* reader, int32_t* connected) {
  if (reader == nullptr || connected == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  *connected = reader->reader.IsConnected() ? 1 : 0;
  return ZOVEN_OK;
}

// The timeout is taken as a nanosecond count; *reached is 1 when the poll count was reached, 0
// otherwise.
ZovenStatus ZovenTinctaReader_WaitForPolls(ZovenTinctaReader* reader, uint64_t count,
                                           int64_t timeoutNanoseconds, int32_t* reached) {
  if (reader == nullptr || reached == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *reached = reader->reader.WaitForPolls(count, std::chrono::nanoseconds(timeoutNanoseconds))
                   ? 1
                   : 0;
    return ZOVEN_OK;
  });
}

// The period goes to the reader unchecked here; anything the reader throws for it becomes a
// status.
ZovenStatus ZovenTinctaReader_SetPeriod(ZovenTinctaReader* reader, int64_t periodNanoseconds) {
  if (reader == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    reader->reader.SetPeriod(std::chrono::nanoseconds(periodNanoseconds));
    return ZOVEN_OK;
  });
}

// The period is returned as a whole number of nanoseconds, converted from whatever duration the
// reader keeps.
ZovenStatus ZovenTinctaReader_GetPeriod(const ZovenTinctaReader* reader,
                                        int64_t* periodNanoseconds) {
  if (reader == nullptr || periodNanoseconds == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  *periodNanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(reader->reader.GetPeriod()).count();
  return ZOVEN_OK;
}

ZovenStatus ZovenTinctaReader_GetResetCount(const ZovenTinctaReader* reader, uint64_t* resets) {
  if (reader == nullptr || resets == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  *resets = reader->reader.GetResetCount();
  return ZOVEN_OK;
}

ZovenStatus ZovenTinctaReader_SetGain(ZovenTinctaReader* reader, int32_t gain) {
  return SetGain(Of(reader), gain);
}

ZovenStatus ZovenTinctaReader_ConfigureColorSensor(ZovenTinctaReader* reader, int32_t resolution,
                                                   int32_t rate) {
  return ConfigureColorSensor(Of(reader), resolution, rate);
}

ZovenStatus ZovenTinctaReader_ConfigureProximitySensor(ZovenTinctaReader* reader,
                                                       int32_t resolution, int32_t rate) {
  return ConfigureProximitySensor(Of(reader), resolution, rate);
}

ZovenStatus ZovenTinctaReader_ConfigureProximitySensorLED(ZovenTinctaReader* reader,
                                                          int32_t frequency, int32_t current,
                                                          uint8_t pulses) {
  return ConfigureProximitySensorLED(Of(reader), frequency, current, pulses);
}

ZovenStatus ZovenColorMatch_Create(ZovenColorMatch** matcher) {
  if (matcher == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *matcher = new ZovenColorMatch();
    return ZOVEN_OK;
  });
}

// The copy is a second handle, copy-constructed, which the caller must destroy on its own.
ZovenStatus ZovenColorMatch_Copy(const ZovenColorMatch* matcher, ZovenColorMatch** copy) {
  if (matcher == nullptr || copy == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *copy = new ZovenColorMatch(*matcher);
    return ZOVEN_OK;
  });
}

void ZovenColorMatch_Destroy(ZovenColorMatch* matcher) { delete matcher; }

ZovenStatus ZovenColorMatch_AddColorMatch(ZovenColorMatch* matcher, const ZovenColor* color) {
  if (matcher == nullptr || color == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    matcher->matcher.AddColorMatch(FromC(*color));
    return ZOVEN_OK;
  });
}

// The threshold goes to the matcher with no range check here and outside Guarded.
ZovenStatus ZovenColorMatch_SetConfidenceThreshold(ZovenColorMatch* matcher,
                                                   double confidence) {
  if (matcher == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  matcher->matcher.SetConfidenceThreshold(confidence);
  return ZOVEN_OK;
}

// confidence is optional: a null pointer skips it, while closest must be given.
ZovenStatus ZovenColorMatch_MatchClosestColor(ZovenColorMatch* matcher,
                                              const ZovenColor* colorToMatch,
                                              ZovenColor* closest, double* confidence) {
  if (matcher == nullptr || colorToMatch == nullptr || closest == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    double found = 0.0;
    *closest = ToC(matcher->matcher.MatchClosestColor(FromC(*colorToMatch), found));
    if (confidence != nullptr) {
      *confidence = found;
    }
    return ZOVEN_OK;
  });
}

// confidence is written before the ZOVEN_NO_VALUE return, so a caller learns how close the best
// candidate came even when nothing matched.
ZovenStatus ZovenColorMatch_MatchColor(ZovenColorMatch* matcher, const ZovenColor* colorToMatch,
                                       ZovenColor* match, double* confidence) {
  if (matcher == nullptr || colorToMatch == nullptr || match == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    double found = 0.0;
    const std::optional<zoven::platform::Color> matched =
        matcher->matcher.MatchColor(FromC(*colorToMatch), found);
    if (confidence != nullptr) {
      *confidence = found;
    }
    if (!matched) {
      return ZOVEN_NO_VALUE;
    }
    *match = ToC(*matched);
    return ZOVEN_OK;
  });
}

// The conversion needs no handle: a CIE triple is built from the caller's values and converted to
// RGB.
ZovenStatus ZovenCIEColor_ToRGB(const ZovenCIEColor* color, ZovenColor* rgb) {
  if (color == nullptr || rgb == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  *rgb = ToC(zoven::CIEColor(color->X, color->Y, color->Z).ToRGB());
  return ZOVEN_OK;
}


// name must be NUL-terminated; it is copied into a std::string before being handed to the matcher.
ZovenStatus ZovenColorMatch_AddNamedColorMatch(ZovenColorMatch* matcher, const ZovenColor* color,
                                               const char* name) {
  if (matcher == nullptr || color == nullptr || name == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    matcher->matcher.AddColorMatch(FromC(*color), std::string(name));
    return ZOVEN_OK;
  });
}

// The name buffer is optional, as CopyText allows: pass null and 0 to get only its length.
ZovenStatus ZovenColorMatch_MatchClosestNamedColor(ZovenColorMatch* matcher,
                                                   const ZovenColor* colorToMatch,
                                                   ZovenColor* closest, double* confidence,
                                                   char* name, size_t nameSize,
                                                   size_t* nameLength) {
  if (matcher == nullptr || colorToMatch == nullptr || closest == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    const zoven::NamedMatch found = matcher->matcher.MatchClosestNamedColor(FromC(*colorToMatch));
    *closest = ToC(found.color);
    if (confidence != nullptr) {
      *confidence = found.confidence;
    }
    CopyText(found.name, name, nameSize, nameLength);
    return ZOVEN_OK;
  });
}

ZovenStatus ZovenColorMatch_MatchNamedColor(ZovenColorMatch* matcher,
                                            const ZovenColor* colorToMatch, ZovenColor* match,
                                            double* confidence, char* name, size_t nameSize,
                                            size_t* nameLength) {
  if (matcher == nullptr || colorToMatch == nullptr || match == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    const std::optional<zoven::NamedMatch> found =
        matcher->matcher.MatchNamedColor(FromC(*colorToMatch));
    // With no match, confidence becomes 0 and the name empty, so *nameLength becomes 0 before
    // ZOVEN_NO_VALUE is returned.
    if (confidence != nullptr) {
      *confidence = found ? found->confidence : 0.0;
    }
    CopyText(found ? found->name : std::string(), name, nameSize, nameLength);
    if (!found) {
      return ZOVEN_NO_VALUE;
    }
    *match = ToC(found->color);
    return ZOVEN_OK;
  });
}

ZovenStatus ZovenColorMatch_GetConfidenceThreshold(const ZovenColorMatch* matcher,
                                                   double* confidence) {
  if (matcher == nullptr || confidence == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  *confidence = matcher->matcher.GetConfidenceThreshold();
  return ZOVEN_OK;
}

// Guarded because GetTargets yields a vector that can allocate, and only its size is kept.
ZovenStatus ZovenColorMatch_GetTargetCount(const ZovenColorMatch* matcher, size_t* count) {
  if (matcher == nullptr || count == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    *count = matcher->matcher.GetTargets().size();
    return ZOVEN_OK;
  });
}

ZovenStatus ZovenColorMatch_GetTarget(const ZovenColorMatch* matcher, size_t index,
                                      ZovenColor* color, char* name, size_t nameSize,
                                      size_t* nameLength) {
  if (matcher == nullptr || color == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    // A local copy of the targets, so index is checked and used against the same list.
    const std::vector<zoven::NamedColor> targets = matcher->matcher.GetTargets();
    // An index past the end is refused inside Guarded, with neither the colour nor the name
    // written.
    if (index >= targets.size()) {
      return ZOVEN_INVALID_ARGUMENT;
    }
    *color = ToC(targets[index].color);
    CopyText(targets[index].name, name, nameSize, nameLength);
    return ZOVEN_OK;
  });
}

// Any error text is copied out whatever the outcome, through Loaded; the matcher handle exists
// only on success.
ZovenStatus ZovenColorMatch_LoadTargetFile(const char* path, ZovenColorMatch** matcher,
                                           char* error, size_t errorSize, size_t* errorLength) {
  if (path == nullptr || matcher == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    std::string why;
    std::optional<zoven::ColorMatch> loaded = zoven::ColorMatch::LoadTargetFile(path, why);
    return Loaded(std::move(loaded), why, matcher, error, errorSize, errorLength);
  });
}

ZovenStatus ZovenColorMatch_LoadDeployedTargetFile(const char* fileName,
                                                   ZovenColorMatch** matcher, char* error,
                                                   size_t errorSize, size_t* errorLength) {
  if (fileName == nullptr || matcher == nullptr) {
    return ZOVEN_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    std::string why;
    std::optional<zoven::ColorMatch> loaded =
        zoven::ColorMatch::LoadDeployedTargetFile(fileName, why);
    return Loaded(std::move(loaded), why, matcher, error, errorSize, errorLength);
  });
}

// No pointer check is needed: CopyText accepts a null buffer, so a call with null and 0 returns
// just the length.
ZovenStatus ZovenColorMatch_GetDeployDirectory(char* directory, size_t directorySize,
                                               size_t* directoryLength) {
  return Guarded([&] {
    CopyText(zoven::ColorMatch::GetDeployDirectory(), directory, directorySize, directoryLength);
    return ZOVEN_OK;
  });
}

}  // extern "C"
