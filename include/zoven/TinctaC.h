#ifndef ZOVEN_TINCTA_C_H
#define ZOVEN_TINCTA_C_H

/*
 * The library's C interface: the sensor, the colour matcher and the CIE to
 * sRGB conversion, for programs built with another compiler than the
 * library's (on Windows, MSVC programs using the MinGW-built Tincta.dll).
 *
 * Only what every C and C++ compiler of a platform lays out alike crosses
 * it: opaque handles, fixed-width integers, doubles and the plain structs
 * below, whose sizes and offsets are pinned. Every call returns a status; a
 * result travels through an out-parameter, which is written only on ZOVEN_OK
 * unless the call says otherwise. No exception leaves the library. What the library allocates it
 * also frees (ZovenTincta_Destroy, ZovenColorMatch_Destroy), since the two
 * sides may use different heaps. zoven/TinctaInline.h puts the C++ classes
 * back on top, compiled by the program's own compiler.
 */

#include <stddef.h>
#include <stdint.h>

#include "zoven/Export.h"
#include "zoven/TinctaCodes.h"

#ifdef __cplusplus
extern "C" {
#endif

/** The result of every call; ZOVEN_OK or one of the codes below. */
typedef int32_t ZovenStatus;

enum ZovenStatusCode {
  ZOVEN_OK = 0,                /**< Done; the out-parameters are written. */
  ZOVEN_NO_VALUE = 1,          /**< No result: a failed snapshot read, or no match. */
  ZOVEN_INVALID_ARGUMENT = -1, /**< A null handle or pointer, or a code outside its set. */
  ZOVEN_OUT_OF_MEMORY = -2,    /**< The library could not allocate. */
  ZOVEN_INTERNAL_ERROR = -3    /**< Anything else the library caught. */
};

/** A sensor object; created by ZovenTincta_Create or _CreateOnMux, freed by
 * ZovenTincta_Destroy. */
typedef struct ZovenTincta ZovenTincta;
/** A handle to an I2C multiplexer; created by ZovenI2CMux_Create, freed by
 * ZovenI2CMux_Destroy. */
typedef struct ZovenI2CMux ZovenI2CMux;
/** A colour matcher; created by ZovenColorMatch_Create or _Copy, freed by _Destroy. */
typedef struct ZovenColorMatch ZovenColorMatch;

/** Raw counts of the four light channels. */
typedef struct ZovenRawColor {
  uint32_t red;   /**< Red count. */
  uint32_t green; /**< Green count. */
  uint32_t blue;  /**< Blue count. */
  uint32_t ir;    /**< Infrared count. */
} ZovenRawColor;

/** Proximity and all four light channels from one measurement. */
typedef struct ZovenSnapshot {
  ZovenRawColor color; /**< Red, green, blue and infrared counts. */
  uint32_t proximity;  /**< Proximity count. */
} ZovenSnapshot;

/** The status byte, proximity and the four light channels from one transaction. */
typedef struct ZovenStatusSnapshot {
  uint32_t status; /**< The status register's byte (ZOVEN_STATUS_* bits); 0 in simulation. */
  ZovenSnapshot snapshot; /**< Proximity and the four light channels. */
} ZovenStatusSnapshot;

/** The settings the configuration calls last wrote: codes of the enumerations below.
 * The record may grow at its end in later versions: set size to
 * sizeof(ZovenSettings) before the call (ZOVEN_SETTINGS_INIT does), and the
 * library fills in the fields that fit in it, so a program compiled against an
 * older, smaller record keeps working with a newer library. */
typedef struct ZovenSettings {
  uint32_t size;               /**< Bytes of the record as the caller knows it; the caller sets it. */
  int32_t gain;                /**< ZovenGainFactor. */
  int32_t ledFrequency;        /**< ZovenLEDPulseFrequency. */
  int32_t ledCurrent;          /**< ZovenLEDCurrent. */
  int32_t ledPulses;           /**< LED pulses per measurement, ZOVEN_LED_PULSES_MIN to _MAX. */
  int32_t proximityResolution; /**< ZovenProximityResolution. */
  int32_t proximityRate;       /**< ZovenProximityMeasurementRate. */
  int32_t colorResolution;     /**< ZovenColorResolution. */
  int32_t colorRate;           /**< ZovenColorMeasurementRate. */
} ZovenSettings;

/** A colour as the platform's colour value holds it: components in [0, 1]. */
typedef struct ZovenColor {
  double red;   /**< Red component. */
  double green; /**< Green component. */
  double blue;  /**< Blue component. */
} ZovenColor;

/** A background reader's latest measurement (zoven::TinctaReader::Reading).
 * Its time crosses as an age, since the two sides' clocks need not share an
 * epoch. */
typedef struct ZovenReading {
  ZovenRawColor raw;      /**< Red, green, blue and infrared counts; 0 before the first. */
  uint32_t proximity;     /**< Proximity count. */
  uint32_t reserved;      /**< Always 0. */
  ZovenColor color;       /**< Red, green and blue divided by their sum. */
  int64_t ageNanoseconds; /**< How old the measurement was at the call; -1 before the first. */
  uint64_t sequence;      /**< Successful polls so far; 0 before the first measurement. */
  uint64_t polls;         /**< Polls so far, successful or not. */
  int32_t isNew;          /**< 1 when newer than the one the previous call returned. */
  int32_t connected;      /**< 1 when the latest poll succeeded. */
} ZovenReading;

/** CIE XYZ tristimulus values. */
typedef struct ZovenCIEColor {
  double X; /**< CIE X. */
  double Y; /**< CIE Y, the luminance. */
  double Z; /**< CIE Z. */
} ZovenCIEColor;

/* The layouts both sides must agree on, checked by every compiler that reads this. */
#if defined(__cplusplus)
#define ZOVEN_C_LAYOUT(name, condition) static_assert(condition, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZOVEN_C_LAYOUT(name, condition) _Static_assert(condition, #name)
#else
#define ZOVEN_C_LAYOUT(name, condition) typedef char zoven_layout_##name[(condition) ? 1 : -1]
#endif
ZOVEN_C_LAYOUT(ZovenRawColor, sizeof(ZovenRawColor) == 16 && offsetof(ZovenRawColor, ir) == 12);
ZOVEN_C_LAYOUT(ZovenSnapshot,
               sizeof(ZovenSnapshot) == 20 && offsetof(ZovenSnapshot, proximity) == 16);
ZOVEN_C_LAYOUT(ZovenStatusSnapshot, sizeof(ZovenStatusSnapshot) == 24 &&
                                         offsetof(ZovenStatusSnapshot, snapshot) == 4);
ZOVEN_C_LAYOUT(ZovenSettings, sizeof(ZovenSettings) == 36 && offsetof(ZovenSettings, gain) == 4 &&
                                   offsetof(ZovenSettings, colorRate) == 32);
ZOVEN_C_LAYOUT(ZovenReading, sizeof(ZovenReading) == 80 && offsetof(ZovenReading, color) == 24 &&
                                   offsetof(ZovenReading, ageNanoseconds) == 48 &&
                                   offsetof(ZovenReading, connected) == 76);
ZOVEN_C_LAYOUT(ZovenColor, sizeof(ZovenColor) == 24 && offsetof(ZovenColor, blue) == 16);
ZOVEN_C_LAYOUT(ZovenCIEColor, sizeof(ZovenCIEColor) == 24 && offsetof(ZovenCIEColor, Z) == 16);
#undef ZOVEN_C_LAYOUT

/** An empty ZovenSettings with its size set, for ZovenTincta_GetSettings. */
#define ZOVEN_SETTINGS_INIT {sizeof(ZovenSettings), 0, 0, 0, 0, 0, 0, 0, 0}
/** The smallest size ZovenTincta_GetSettings takes: the first record that had a size. */
#define ZOVEN_SETTINGS_MIN_SIZE 36u

/* The sensor's 7-bit I2C address, and the names of its simulated device
 * (created as "ZOVEN Tincta[port,82]", or "ZOVEN Tincta[port,address,channel]"
 * behind a multiplexer, all decimal) and values: a simulator finds and sets
 * them through the platform's HAL calls. */
#define ZOVEN_TINCTA_ADDRESS 0x52
#define ZOVEN_TINCTA_SIM_DEVICE_NAME "ZOVEN Tincta"
#define ZOVEN_TINCTA_SIM_RED_NAME "Red"
#define ZOVEN_TINCTA_SIM_GREEN_NAME "Green"
#define ZOVEN_TINCTA_SIM_BLUE_NAME "Blue"
#define ZOVEN_TINCTA_SIM_IR_NAME "IR"
#define ZOVEN_TINCTA_SIM_PROXIMITY_NAME "Proximity"

/* The I2C multiplexer: the addresses its three address pins select, and its
 * channels, numbered from 0. */
#define ZOVEN_MUX_DEFAULT_ADDRESS 0x70
#define ZOVEN_MUX_FIRST_ADDRESS 0x70
#define ZOVEN_MUX_LAST_ADDRESS 0x77
#define ZOVEN_MUX_CHANNEL_COUNT 8

/* The I2C ports, as the platform numbers them. */
enum ZovenPort {
  ZOVEN_PORT_ONBOARD = 0, /**< The controller's onboard bus. */
  ZOVEN_PORT_MXP = 1      /**< The bus on the expansion port. */
};

/* Bits of the status register's byte. */
enum ZovenStatusBit {
  ZOVEN_STATUS_PROXIMITY_DATA_READY = 0x01, /**< Bit 0: a new proximity value is ready. */
  ZOVEN_STATUS_PROXIMITY_INTERRUPT = 0x02, /**< Bit 1: the proximity interrupt fired. */
  ZOVEN_STATUS_PROXIMITY_LOGIC_STATE = 0x04, /**< Bit 2: the proximity is past its threshold. */
  ZOVEN_STATUS_LIGHT_DATA_READY = 0x08, /**< Bit 3: new colour values are ready. */
  ZOVEN_STATUS_LIGHT_INTERRUPT = 0x10, /**< Bit 4: the light interrupt fired. */
  ZOVEN_STATUS_RESET_FLAG = 0x20 /**< Bit 5: the sensor has reset since the status was last read. */
};

/* Configuration codes; each is already at its place in the register byte.
 * The rows, with the meaning of each code, are in zoven/TinctaCodes.h. */
/** Colour gain: ZOVEN_GAIN_1X to ZOVEN_GAIN_18X. */
enum ZovenGainFactor { ZOVEN_GAIN_FACTOR_CODES(ZOVEN_CODE_C_ENUMERATOR) };
/** Pulse frequency of the proximity LED: ZOVEN_LED_60KHZ to ZOVEN_LED_100KHZ. */
enum ZovenLEDPulseFrequency { ZOVEN_LED_PULSE_FREQUENCY_CODES(ZOVEN_CODE_C_ENUMERATOR) };
/** Pulse current of the proximity LED: ZOVEN_LED_PULSE_2MA to ZOVEN_LED_PULSE_125MA. */
enum ZovenLEDCurrent { ZOVEN_LED_CURRENT_CODES(ZOVEN_CODE_C_ENUMERATOR) };
/** Resolution of the proximity value: ZOVEN_PROXIMITY_8BIT to ZOVEN_PROXIMITY_11BIT. */
enum ZovenProximityResolution { ZOVEN_PROXIMITY_RESOLUTION_CODES(ZOVEN_CODE_C_ENUMERATOR) };
/** Time between proximity measurements: ZOVEN_PROXIMITY_6MS to ZOVEN_PROXIMITY_400MS. */
enum ZovenProximityMeasurementRate {
  ZOVEN_PROXIMITY_MEASUREMENT_RATE_CODES(ZOVEN_CODE_C_ENUMERATOR)
};
/** Resolution and integration time of the colour channels: ZOVEN_COLOR_20BIT to
 * ZOVEN_COLOR_13BIT. */
enum ZovenColorResolution { ZOVEN_COLOR_RESOLUTION_CODES(ZOVEN_CODE_C_ENUMERATOR) };
/** Time between colour measurements: ZOVEN_COLOR_25MS to ZOVEN_COLOR_2000MS. */
enum ZovenColorMeasurementRate { ZOVEN_COLOR_MEASUREMENT_RATE_CODES(ZOVEN_CODE_C_ENUMERATOR) };

/* The sensor. Each call is zoven::Tincta's method of the same name. */

/** Open the sensor on port (a ZovenPort) into *sensor. */
TINCTA_API ZovenStatus ZovenTincta_Create(int32_t port, ZovenTincta** sensor);
/** Release the sensor's simulated device and channel; a null sensor is ignored. */
TINCTA_API void ZovenTincta_Destroy(ZovenTincta* sensor);

/** A handle to the multiplexer at address (ZOVEN_MUX_FIRST_ADDRESS to
 * ZOVEN_MUX_LAST_ADDRESS) on port (a ZovenPort) into *mux: zoven::I2CMux. An
 * address or port outside its set is ZOVEN_INVALID_ARGUMENT, with no bus
 * traffic. Handles to one multiplexer share its lock and selection. */
TINCTA_API ZovenStatus ZovenI2CMux_Create(int32_t port, int32_t address, ZovenI2CMux** mux);
/** Release the handle; sensors built on the multiplexer keep it alive. A null
 * mux is ignored. */
TINCTA_API void ZovenI2CMux_Destroy(ZovenI2CMux* mux);
/** Open the sensor on channel (0 to ZOVEN_MUX_CHANNEL_COUNT - 1) of mux into
 * *sensor, as ZovenTincta_Create does on a port; free it with
 * ZovenTincta_Destroy. A channel outside that range is ZOVEN_INVALID_ARGUMENT,
 * with no bus traffic. */
TINCTA_API ZovenStatus ZovenTincta_CreateOnMux(const ZovenI2CMux* mux, int32_t channel,
                                               ZovenTincta** sensor);

TINCTA_API ZovenStatus ZovenTincta_GetColor(ZovenTincta* sensor, ZovenColor* color);
TINCTA_API ZovenStatus ZovenTincta_GetRawColor(ZovenTincta* sensor, ZovenRawColor* color);
TINCTA_API ZovenStatus ZovenTincta_GetCIEColor(ZovenTincta* sensor, ZovenCIEColor* color);
TINCTA_API ZovenStatus ZovenTincta_GetIR(ZovenTincta* sensor, double* ir);
TINCTA_API ZovenStatus ZovenTincta_GetProximity(ZovenTincta* sensor, uint32_t* proximity);
/** ZOVEN_NO_VALUE when the transfer failed. */
TINCTA_API ZovenStatus ZovenTincta_GetSnapshot(ZovenTincta* sensor, ZovenSnapshot* snapshot);
/** ZOVEN_NO_VALUE when the transfer failed. */
TINCTA_API ZovenStatus ZovenTincta_GetStatusSnapshot(ZovenTincta* sensor,
                                                     ZovenStatusSnapshot* snapshot);
/** *reset is 1 when the sensor has reset since the status was last read, else 0. */
TINCTA_API ZovenStatus ZovenTincta_HasReset(ZovenTincta* sensor, int32_t* reset);
/** *restored is 1 when the sensor was restored with the remembered settings, else 0. */
TINCTA_API ZovenStatus ZovenTincta_Reinitialize(ZovenTincta* sensor, int32_t* restored);
/** *connected is 1 when the last transfer succeeded, else 0; safe from any thread. */
TINCTA_API ZovenStatus ZovenTincta_IsConnected(const ZovenTincta* sensor, int32_t* connected);
/** The settings last written successfully, the defaults where none was: the
 * fields that fit in settings->size bytes (at least ZOVEN_SETTINGS_MIN_SIZE,
 * else ZOVEN_INVALID_ARGUMENT and nothing written). size itself and any bytes
 * beyond the fields this library knows are left as they are. */
TINCTA_API ZovenStatus ZovenTincta_GetSettings(const ZovenTincta* sensor,
                                               ZovenSettings* settings);

/* A code outside its enumeration is ZOVEN_INVALID_ARGUMENT and writes nothing. */
TINCTA_API ZovenStatus ZovenTincta_SetGain(ZovenTincta* sensor, int32_t gain);
TINCTA_API ZovenStatus ZovenTincta_ConfigureProximitySensorLED(ZovenTincta* sensor,
                                                               int32_t frequency,
                                                               int32_t current,
                                                               uint8_t pulses);
TINCTA_API ZovenStatus ZovenTincta_ConfigureProximitySensor(ZovenTincta* sensor,
                                                            int32_t resolution, int32_t rate);
TINCTA_API ZovenStatus ZovenTincta_ConfigureColorSensor(ZovenTincta* sensor,
                                                        int32_t resolution, int32_t rate);

/* The colour matcher. Each call is zoven::ColorMatch's method of the same name;
 * colours are taken and given as stored, never quantised again. */

/** An empty matcher with a confidence threshold of 0.95. */
TINCTA_API ZovenStatus ZovenColorMatch_Create(ZovenColorMatch** matcher);
/** An independent copy of a matcher, its targets and threshold. */
TINCTA_API ZovenStatus ZovenColorMatch_Copy(const ZovenColorMatch* matcher,
                                            ZovenColorMatch** copy);
/** Free a matcher; a null matcher is ignored. */
TINCTA_API void ZovenColorMatch_Destroy(ZovenColorMatch* matcher);

TINCTA_API ZovenStatus ZovenColorMatch_AddColorMatch(ZovenColorMatch* matcher,
                                                     const ZovenColor* color);
TINCTA_API ZovenStatus ZovenColorMatch_SetConfidenceThreshold(ZovenColorMatch* matcher,
                                                              double confidence);
/** confidence may be null when the caller does not want it. */
TINCTA_API ZovenStatus ZovenColorMatch_MatchClosestColor(ZovenColorMatch* matcher,
                                                         const ZovenColor* colorToMatch,
                                                         ZovenColor* closest,
                                                         double* confidence);
/** ZOVEN_NO_VALUE, with *confidence 0, when nothing exceeds the threshold;
 * confidence may be null. */
TINCTA_API ZovenStatus ZovenColorMatch_MatchColor(ZovenColorMatch* matcher,
                                                  const ZovenColor* colorToMatch,
                                                  ZovenColor* match, double* confidence);

/* The background reader. Each call is zoven::TinctaReader's method of the
 * same name; durations are in nanoseconds. */

/** A background reader; created by ZovenTinctaReader_Create or _CreateFor,
 * freed by _Destroy. */
typedef struct ZovenTinctaReader ZovenTinctaReader;

/** A reader that builds and owns a sensor on port (a ZovenPort). */
TINCTA_API ZovenStatus ZovenTinctaReader_Create(int32_t port, ZovenTinctaReader** reader);
/** A reader of sensor, which stays the caller's and must outlive the reader. */
TINCTA_API ZovenStatus ZovenTinctaReader_CreateFor(ZovenTincta* sensor,
                                                   ZovenTinctaReader** reader);
/** Stop the reader's thread and free it; a null reader is ignored. */
TINCTA_API void ZovenTinctaReader_Destroy(ZovenTinctaReader* reader);

TINCTA_API ZovenStatus ZovenTinctaReader_GetReading(ZovenTinctaReader* reader,
                                                    ZovenReading* reading);
TINCTA_API ZovenStatus ZovenTinctaReader_IsConnected(const ZovenTinctaReader* reader,
                                                     int32_t* connected);
/** *reached is 1 when count polls had ended within the timeout, else 0. */
TINCTA_API ZovenStatus ZovenTinctaReader_WaitForPolls(ZovenTinctaReader* reader, uint64_t count,
                                                      int64_t timeoutNanoseconds,
                                                      int32_t* reached);
TINCTA_API ZovenStatus ZovenTinctaReader_SetPeriod(ZovenTinctaReader* reader,
                                                   int64_t periodNanoseconds);
TINCTA_API ZovenStatus ZovenTinctaReader_GetPeriod(const ZovenTinctaReader* reader,
                                                   int64_t* periodNanoseconds);
TINCTA_API ZovenStatus ZovenTinctaReader_GetResetCount(const ZovenTinctaReader* reader,
                                                       uint64_t* resets);
/* Codes as for the sensor; one outside its set is ZOVEN_INVALID_ARGUMENT. */
TINCTA_API ZovenStatus ZovenTinctaReader_SetGain(ZovenTinctaReader* reader, int32_t gain);
TINCTA_API ZovenStatus ZovenTinctaReader_ConfigureColorSensor(ZovenTinctaReader* reader,
                                                              int32_t resolution, int32_t rate);
TINCTA_API ZovenStatus ZovenTinctaReader_ConfigureProximitySensor(ZovenTinctaReader* reader,
                                                                  int32_t resolution,
                                                                  int32_t rate);
TINCTA_API ZovenStatus ZovenTinctaReader_ConfigureProximitySensorLED(ZovenTinctaReader* reader,
                                                                     int32_t frequency,
                                                                     int32_t current,
                                                                     uint8_t pulses);

/** zoven::CIEColor::ToRGB. */
TINCTA_API ZovenStatus ZovenCIEColor_ToRGB(const ZovenCIEColor* color, ZovenColor* rgb);

/* Named targets and target files. Names are UTF-8 and NUL-terminated. A
 * call that gives back text writes at most textSize bytes to text, always
 * NUL-terminated (nothing when textSize is 0), and the text's whole length,
 * without the NUL, to *textLength when textLength is not null: a caller whose
 * buffer was too small calls again with a larger one. */

/** zoven::ColorMatch::AddColorMatch with a name; name may be empty, not null. */
TINCTA_API ZovenStatus ZovenColorMatch_AddNamedColorMatch(ZovenColorMatch* matcher,
                                                          const ZovenColor* color,
                                                          const char* name);
/** MatchClosestColor with the target's name ("" without targets). */
TINCTA_API ZovenStatus ZovenColorMatch_MatchClosestNamedColor(ZovenColorMatch* matcher,
                                                              const ZovenColor* colorToMatch,
                                                              ZovenColor* closest,
                                                              double* confidence, char* name,
                                                              size_t nameSize,
                                                              size_t* nameLength);
/** MatchColor with the target's name: ZOVEN_NO_VALUE, with *confidence 0 and
 * name "", when nothing exceeds the threshold. */
TINCTA_API ZovenStatus ZovenColorMatch_MatchNamedColor(ZovenColorMatch* matcher,
                                                       const ZovenColor* colorToMatch,
                                                       ZovenColor* match, double* confidence,
                                                       char* name, size_t nameSize,
                                                       size_t* nameLength);
/** The threshold that MatchColor requires. */
TINCTA_API ZovenStatus ZovenColorMatch_GetConfidenceThreshold(const ZovenColorMatch* matcher,
                                                              double* confidence);
/** The number of targets. */
TINCTA_API ZovenStatus ZovenColorMatch_GetTargetCount(const ZovenColorMatch* matcher,
                                                      size_t* count);
/** Target index (from 0, in the order added) and its name;
 * ZOVEN_INVALID_ARGUMENT for an index past the end. */
TINCTA_API ZovenStatus ZovenColorMatch_GetTarget(const ZovenColorMatch* matcher, size_t index,
                                                 ZovenColor* color, char* name,
                                                 size_t nameSize, size_t* nameLength);
/** zoven::ColorMatch::LoadTargetFile: a new matcher from the target file at
 * path (UTF-8). A file that cannot be read or is not a valid target file
 * gives ZOVEN_NO_VALUE, *matcher untouched, and in error the line naming the
 * file and the field; on ZOVEN_OK error holds "". Free the matcher with
 * ZovenColorMatch_Destroy. */
TINCTA_API ZovenStatus ZovenColorMatch_LoadTargetFile(const char* path,
                                                      ZovenColorMatch** matcher, char* error,
                                                      size_t errorSize, size_t* errorLength);
/** As ZovenColorMatch_LoadTargetFile for fileName in the deploy folder. */
TINCTA_API ZovenStatus ZovenColorMatch_LoadDeployedTargetFile(const char* fileName,
                                                              ZovenColorMatch** matcher,
                                                              char* error, size_t errorSize,
                                                              size_t* errorLength);
/** zoven::ColorMatch::GetDeployDirectory, the robot program's deploy folder. */
TINCTA_API ZovenStatus ZovenColorMatch_GetDeployDirectory(char* directory, size_t directorySize,
                                                          size_t* directoryLength);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* ZOVEN_TINCTA_C_H */
