#ifndef ZOVEN_TINCTA_CODES_H
#define ZOVEN_TINCTA_CODES_H

/**
 * @file
 * The chip's register addresses, the codes of its settings and the ranges of
 * its numeric settings, each written once, in a form C can read. Every
 * enumeration is a list of rows X(name, cName, code): `name` is the C++
 * enumerator (zoven::chip, zoven/TinctaChip.h), `cName` the C interface's
 * constant (zoven/TinctaC.h), `code` the value, already at its place in the
 * register byte; the comment after a row describes the value. The C++ and C
 * enumerations, the C interface's checks of a caller's code, the tool's
 * option names (the C++ name without its prefix) and the shared test vectors
 * all expand these lists, so a code or a name is changed here alone.
 *
 * Each list is a macro that takes the macro X to apply to every row (an
 * X-macro); the rows keep their order, which is the enumeration's.
 */

/** The registers the driver uses: X(name, cName, address); the C interface
 * has no enumeration of them, so cName is for a later one. */
#define ZOVEN_REGISTER_CODES(X)                                                                    \
  X(kMainControl, ZOVEN_REGISTER_MAIN_CONTROL, 0x00) /**< Enables and modes; written at start-up. */ \
  X(kProximitySensorLED, ZOVEN_REGISTER_PROXIMITY_SENSOR_LED,                                      \
    0x01) /**< LED pulse frequency OR LED current. */                                              \
  X(kProximitySensorPulses, ZOVEN_REGISTER_PROXIMITY_SENSOR_PULSES,                                \
    0x02) /**< Number of LED pulses per proximity measurement. */                                  \
  X(kProximitySensorRate, ZOVEN_REGISTER_PROXIMITY_SENSOR_RATE,                                    \
    0x03) /**< Proximity resolution OR measurement rate. */                                        \
  X(kColorSensorRate, ZOVEN_REGISTER_COLOR_SENSOR_RATE,                                            \
    0x04) /**< Colour resolution OR measurement rate. */                                           \
  X(kColorSensorGain, ZOVEN_REGISTER_COLOR_SENSOR_GAIN, 0x05) /**< Colour gain. */                 \
  X(kDeviceID, ZOVEN_REGISTER_DEVICE_ID,                                                           \
    0x06) /**< Identity, read-only: the expected device ID. */                                     \
  X(kMainStatus, ZOVEN_REGISTER_MAIN_STATUS, 0x07) /**< Status bits, read-only. */                 \
  X(kProximityData, ZOVEN_REGISTER_PROXIMITY_DATA,                                                 \
    0x08) /**< Proximity, 11 bits over 0x08 and 0x09. */                                           \
  X(kDataInfrared, ZOVEN_REGISTER_DATA_INFRARED,                                                   \
    0x0A) /**< Infrared, 20 bits over 0x0A to 0x0C; starts the colour block. */                    \
  X(kDataGreen, ZOVEN_REGISTER_DATA_GREEN, 0x0D) /**< Green, 20 bits over 0x0D to 0x0F. */         \
  X(kDataBlue, ZOVEN_REGISTER_DATA_BLUE, 0x10) /**< Blue, 20 bits over 0x10 to 0x12. */            \
  X(kDataRed, ZOVEN_REGISTER_DATA_RED, 0x13) /**< Red, 20 bits over 0x13 to 0x15. */

/** Gain of the colour channels (bits 0-2 of the gain register). */
#define ZOVEN_GAIN_FACTOR_CODES(X)                              \
  X(k1x, ZOVEN_GAIN_1X, 0x00) /**< Gain 1. */                   \
  X(k3x, ZOVEN_GAIN_3X, 0x01) /**< Gain 3, the default. */      \
  X(k6x, ZOVEN_GAIN_6X, 0x02) /**< Gain 6. */                   \
  X(k9x, ZOVEN_GAIN_9X, 0x03) /**< Gain 9. */                   \
  X(k18x, ZOVEN_GAIN_18X, 0x04) /**< Gain 18. */

/** Frequency of the proximity LED's pulses (bits 3-5 of the LED register). */
#define ZOVEN_LED_PULSE_FREQUENCY_CODES(X)                         \
  X(k60kHz, ZOVEN_LED_60KHZ, 0x18) /**< 60 kHz, the default. */    \
  X(k70kHz, ZOVEN_LED_70KHZ, 0x20) /**< 70 kHz. */                 \
  X(k80kHz, ZOVEN_LED_80KHZ, 0x28) /**< 80 kHz. */                 \
  X(k90kHz, ZOVEN_LED_90KHZ, 0x30) /**< 90 kHz. */                 \
  X(k100kHz, ZOVEN_LED_100KHZ, 0x38) /**< 100 kHz. */

/** Pulse current of the proximity LED (bits 0-2 of the LED register). */
#define ZOVEN_LED_CURRENT_CODES(X)                                            \
  X(kPulse2mA, ZOVEN_LED_PULSE_2MA, 0x00) /**< 2.5 mA. */                     \
  X(kPulse5mA, ZOVEN_LED_PULSE_5MA, 0x01) /**< 5 mA. */                       \
  X(kPulse10mA, ZOVEN_LED_PULSE_10MA, 0x02) /**< 10 mA. */                    \
  X(kPulse25mA, ZOVEN_LED_PULSE_25MA, 0x03) /**< 25 mA. */                    \
  X(kPulse50mA, ZOVEN_LED_PULSE_50MA, 0x04) /**< 50 mA. */                    \
  X(kPulse75mA, ZOVEN_LED_PULSE_75MA, 0x05) /**< 75 mA. */                    \
  X(kPulse100mA, ZOVEN_LED_PULSE_100MA, 0x06) /**< 100 mA, the default. */    \
  X(kPulse125mA, ZOVEN_LED_PULSE_125MA, 0x07) /**< 125 mA. */

/** Resolution of the proximity value (bits 3-4 of the proximity rate register). */
#define ZOVEN_PROXIMITY_RESOLUTION_CODES(X)                              \
  X(k8bit, ZOVEN_PROXIMITY_8BIT, 0x00) /**< 8 bits. */                   \
  X(k9bit, ZOVEN_PROXIMITY_9BIT, 0x08) /**< 9 bits. */                   \
  X(k10bit, ZOVEN_PROXIMITY_10BIT, 0x10) /**< 10 bits. */                \
  X(k11bit, ZOVEN_PROXIMITY_11BIT, 0x18) /**< 11 bits, the default. */

/** Time between proximity measurements (bits 0-2 of the proximity rate register). */
#define ZOVEN_PROXIMITY_MEASUREMENT_RATE_CODES(X)                        \
  X(k6ms, ZOVEN_PROXIMITY_6MS, 0x01) /**< 6.25 ms. */                    \
  X(k12ms, ZOVEN_PROXIMITY_12MS, 0x02) /**< 12.5 ms. */                  \
  X(k25ms, ZOVEN_PROXIMITY_25MS, 0x03) /**< 25 ms. */                    \
  X(k50ms, ZOVEN_PROXIMITY_50MS, 0x04) /**< 50 ms, the default. */       \
  X(k100ms, ZOVEN_PROXIMITY_100MS, 0x05) /**< 100 ms. */                 \
  X(k200ms, ZOVEN_PROXIMITY_200MS, 0x06) /**< 200 ms. */                 \
  X(k400ms, ZOVEN_PROXIMITY_400MS, 0x07) /**< 400 ms. */

/** Resolution and integration time of the colour channels (bits 4-6 of the
 * colour rate register). */
#define ZOVEN_COLOR_RESOLUTION_CODES(X)                                                           \
  X(k20bit, ZOVEN_COLOR_20BIT, 0x00) /**< 20 bits, 400 ms integration: counts 0 to 1048575. */    \
  X(k19bit, ZOVEN_COLOR_19BIT,                                                                    \
    0x10) /**< 19 bits, 200 ms integration: counts 0 to 524287; the default. */                   \
  X(k18bit, ZOVEN_COLOR_18BIT, 0x20) /**< 18 bits, 100 ms integration: counts 0 to 262143. */     \
  X(k17bit, ZOVEN_COLOR_17BIT, 0x30) /**< 17 bits, 50 ms integration: counts 0 to 131071. */      \
  X(k16bit, ZOVEN_COLOR_16BIT, 0x40) /**< 16 bits, 25 ms integration: counts 0 to 65535. */       \
  X(k13bit, ZOVEN_COLOR_13BIT, 0x50) /**< 13 bits, 3.125 ms integration: counts 0 to 8191. */

/** Time between colour measurements (bits 0-2 of the colour rate register). */
#define ZOVEN_COLOR_MEASUREMENT_RATE_CODES(X)                        \
  X(k25ms, ZOVEN_COLOR_25MS, 0x00) /**< 25 ms. */                    \
  X(k50ms, ZOVEN_COLOR_50MS, 0x01) /**< 50 ms. */                    \
  X(k100ms, ZOVEN_COLOR_100MS, 0x02) /**< 100 ms, the default. */    \
  X(k200ms, ZOVEN_COLOR_200MS, 0x03) /**< 200 ms. */                 \
  X(k500ms, ZOVEN_COLOR_500MS, 0x04) /**< 500 ms. */                 \
  X(k1000ms, ZOVEN_COLOR_1000MS, 0x05) /**< 1000 ms. */              \
  X(k2000ms, ZOVEN_COLOR_2000MS, 0x06) /**< 2000 ms. */

/** Every configuration enumeration: X(Name, list), Name being the C++
 * enumeration's (the C one is Zoven followed by Name). */
#define ZOVEN_CONFIG_ENUMERATIONS(X)                                 \
  X(GainFactor, ZOVEN_GAIN_FACTOR_CODES)                             \
  X(LEDPulseFrequency, ZOVEN_LED_PULSE_FREQUENCY_CODES)              \
  X(LEDCurrent, ZOVEN_LED_CURRENT_CODES)                             \
  X(ProximityResolution, ZOVEN_PROXIMITY_RESOLUTION_CODES)           \
  X(ProximityMeasurementRate, ZOVEN_PROXIMITY_MEASUREMENT_RATE_CODES) \
  X(ColorResolution, ZOVEN_COLOR_RESOLUTION_CODES)                   \
  X(ColorMeasurementRate, ZOVEN_COLOR_MEASUREMENT_RATE_CODES)

/** Fewest LED pulses per proximity measurement. */
#define ZOVEN_LED_PULSES_MIN 0
/** Most LED pulses per proximity measurement. */
#define ZOVEN_LED_PULSES_MAX 255

/** Expands a row to its C++ enumerator, for an enumeration's body. */
#define ZOVEN_CODE_ENUMERATOR(name, cName, code) name = code,
/** Expands a row to its C constant, for an enumeration's body. */
#define ZOVEN_CODE_C_ENUMERATOR(name, cName, code) cName = code,

#endif /* ZOVEN_TINCTA_CODES_H */
