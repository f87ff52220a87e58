#ifndef TINCTA_TEST_BENCH_H
#define TINCTA_TEST_BENCH_H

/*
 * What a simulator does around a robot program, as C calls a program built
 * with any compiler can make: switch on simulated devices and put an
 * emulated chip on an I2C port. Built with the library's toolchain, for the
 * MSVC-ABI consumer test only.
 */

#include <stdint.h>

#if defined(TINCTA_TEST_BENCH_BUILDING)
#define TINCTA_TEST_BENCH_API __declspec(dllexport)
#else
#define TINCTA_TEST_BENCH_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Grant (1) or refuse (0) simulated devices from now on. */
TINCTA_TEST_BENCH_API void TinctaTestBench_SetSimDevicesEnabled(int32_t enabled);
/** Attach an emulated chip at the sensor's address on port, seeing the given
 * light and proximity; 0 on success. */
TINCTA_TEST_BENCH_API int32_t TinctaTestBench_AttachChip(int32_t port, uint32_t red,
                                                         uint32_t green, uint32_t blue,
                                                         uint32_t ir, uint32_t proximity);
/** Let the chip on port complete a measurement now of the given light and
 * proximity, as it does once per period; 0 on success. */
TINCTA_TEST_BENCH_API int32_t TinctaTestBench_Measure(int32_t port, uint32_t red, uint32_t green,
                                                      uint32_t blue, uint32_t ir,
                                                      uint32_t proximity);
/** Remove the chip from port. */
TINCTA_TEST_BENCH_API void TinctaTestBench_DetachChip(int32_t port);
/** Attach an emulated multiplexer at address on port with an emulated chip on
 * each channel set in channels (bit n: channel n), each seeing no light yet;
 * 0 on success. */
TINCTA_TEST_BENCH_API int32_t TinctaTestBench_AttachMux(int32_t port, int32_t address,
                                                        uint32_t channels);
/** Let the chip on channel of the multiplexer on port complete a measurement
 * now of the given light and proximity; 0 on success. */
TINCTA_TEST_BENCH_API int32_t TinctaTestBench_MeasureOnMux(int32_t port, int32_t channel,
                                                           uint32_t red, uint32_t green,
                                                           uint32_t blue, uint32_t ir,
                                                           uint32_t proximity);
/** The multiplexer on port loses power for a moment: every channel off. */
TINCTA_TEST_BENCH_API void TinctaTestBench_MuxGlitch(int32_t port);
/** Transfers to which two chips behind the multiplexer on port answered at
 * once, or -1 when none is attached. */
TINCTA_TEST_BENCH_API int32_t TinctaTestBench_MuxConflicts(int32_t port);
/** Remove the multiplexer and its chips from port. */
TINCTA_TEST_BENCH_API void TinctaTestBench_DetachMux(int32_t port);
/** The byte in register reg of the chip on port, or -1 when none is attached. */
TINCTA_TEST_BENCH_API int32_t TinctaTestBench_Register(int32_t port, int32_t reg);

#ifdef __cplusplus
}
#endif

#endif
