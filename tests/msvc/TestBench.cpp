/*
 * Keeps a process-wide registry of emulated sensor chips and multiplexers, keyed by port, and
 * exposes it through exported C functions, so a program that shares only the C interface with this
 * DLL can set up the emulated bus and inspect it. The attach calls build the emulators and store
 * shared pointers in TheChips() under its mutex. The measure, register, glitch and conflict calls
 * look the entry up by port and return -1, or do nothing, when none is stored. Exceptions are
 * caught inside the attach calls, so none crosses the C boundary.
 */
#include "TestBench.h"

#include <map>
#include <memory>
#include <mutex>

#include <standin/Ports.h>
#include <standin/Bus.h>
#include <standin/Simulation.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/I2CMuxEmulator.h>
#include <zoven/emulator/SensorEmulator.h>

namespace {

using zoven::emulator::I2CMuxEmulator;
using zoven::emulator::SensorEmulator;

// The multiplexer emulator together with the chips placed on it, keyed by channel, so MeasureOnMux
// can reach a chip from its channel number.
struct Mux {
  std::shared_ptr<I2CMuxEmulator> mux;
  std::map<int32_t, std::shared_ptr<SensorEmulator>> byChannel;
};

// The state every exported call shares; the one mutex guards both maps. byPort holds chips
// attached straight to a port and is the only map Measure and Register search.
struct Chips {
  std::mutex mutex;
  std::map<int32_t, std::shared_ptr<SensorEmulator>> byPort;
  std::map<int32_t, Mux> muxes;  // by port
};

// A function-local static, so it is built on first use, before any exported call touches it.
Chips& TheChips() {
  static Chips chips;
  return chips;
}

// Checked before a port is cast to standin::Port and handed to the emulators; the lookup-only
// calls skip it because an unknown port simply misses the map.
bool IsPort(int32_t port) { return standin::IsValidPort(static_cast<standin::Port>(port)); }

}  // namespace

extern "C" {

void TinctaTestBench_SetSimDevicesEnabled(int32_t enabled) {
  standin::SetSimDevicesEnabled(enabled != 0);
}

int32_t TinctaTestBench_AttachChip(int32_t port, uint32_t red, uint32_t green, uint32_t blue,
                                   uint32_t ir, uint32_t proximity) {
  if (!IsPort(port)) {
    return -1;
  }
  try {
    // The counts and proximity are set before the chip is stored, and the lock is held only for
    // the map write; attaching again on the same port replaces the stored pointer.
    auto chip = SensorEmulator::Attach(static_cast<standin::Port>(port));
    chip->SetRawCounts(red, green, blue, ir);
    chip->SetProximity(proximity);
    const std::lock_guard<std::mutex> lock(TheChips().mutex);
    TheChips().byPort[port] = std::move(chip);
    return 0;
  } catch (...) {
    // Any failure, including one from Attach, becomes -1 here.
    return -1;
  }
}

int32_t TinctaTestBench_Measure(int32_t port, uint32_t red, uint32_t green, uint32_t blue,
                                uint32_t ir, uint32_t proximity) {
  // Finds only chips from AttachChip; a chip behind a multiplexer is reached through MeasureOnMux.
  const std::lock_guard<std::mutex> lock(TheChips().mutex);
  const auto found = TheChips().byPort.find(port);
  if (found == TheChips().byPort.end()) {
    return -1;
  }
  found->second->SetRawCounts(red, green, blue, ir);
  found->second->SetProximity(proximity);
  return 0;
}

void TinctaTestBench_DetachChip(int32_t port) {
  if (!IsPort(port)) {
    return;
  }
  // The device leaves the bus at the sensor's address before its registry entry goes; erasing a
  // port that has no entry does nothing.
  standin::DetachDevice(static_cast<standin::Port>(port), zoven::Tincta::kAddress);
  const std::lock_guard<std::mutex> lock(TheChips().mutex);
  TheChips().byPort.erase(port);
}

int32_t TinctaTestBench_AttachMux(int32_t port, int32_t address, uint32_t channels) {
  if (!IsPort(port)) {
    return -1;
  }
  try {
    Mux mux;
    mux.mux = I2CMuxEmulator::Attach(static_cast<standin::Port>(port), address);
    // Bit n of channels selects channel n, and bits at or above kChannelCount are ignored: 0x92 is
    // 1001 0010 in binary, so channels 1, 4 and 7 each get a chip.
    for (int32_t channel = 0; channel < I2CMuxEmulator::kChannelCount; ++channel) {
      if ((channels >> channel) & 1u) {
        // Each chip is a fresh emulator added on its channel at the sensor's address, with the
        // same pointer kept in byChannel.
        auto chip = std::make_shared<SensorEmulator>();
        mux.mux->AddDevice(channel, zoven::Tincta::kAddress, chip);
        mux.byChannel[channel] = std::move(chip);
      }
    }
    const std::lock_guard<std::mutex> lock(TheChips().mutex);
    // Replaces any Mux already stored for this port.
    TheChips().muxes[port] = std::move(mux);
    return 0;
  } catch (...) {
    return -1;
  }
}

int32_t TinctaTestBench_MeasureOnMux(int32_t port, int32_t channel, uint32_t red, uint32_t green,
                                     uint32_t blue, uint32_t ir, uint32_t proximity) {
  const std::lock_guard<std::mutex> lock(TheChips().mutex);
  const auto mux = TheChips().muxes.find(port);
  if (mux == TheChips().muxes.end()) {
    return -1;
  }
  const auto chip = mux->second.byChannel.find(channel);
  if (chip == mux->second.byChannel.end()) {
    return -1;
  }
  chip->second->SetRawCounts(red, green, blue, ir);
  chip->second->SetProximity(proximity);
  return 0;
}

void TinctaTestBench_MuxGlitch(int32_t port) {
  const std::lock_guard<std::mutex> lock(TheChips().mutex);
  const auto mux = TheChips().muxes.find(port);
  if (mux != TheChips().muxes.end()) {
    // Does nothing when no multiplexer is stored for the port.
    mux->second.mux->PowerGlitch();
  }
}

int32_t TinctaTestBench_MuxConflicts(int32_t port) {
  const std::lock_guard<std::mutex> lock(TheChips().mutex);
  const auto mux = TheChips().muxes.find(port);
  return mux == TheChips().muxes.end() ? -1 : static_cast<int32_t>(mux->second.mux->Conflicts());
}

void TinctaTestBench_DetachMux(int32_t port) {
  const std::lock_guard<std::mutex> lock(TheChips().mutex);
  const auto mux = TheChips().muxes.find(port);
  if (mux != TheChips().muxes.end()) {
    // Detach runs while the entry is still stored, then the entry and its chip pointers are
    // dropped.
    mux->second.mux->Detach();
    TheChips().muxes.erase(mux);
  }
}

int32_t TinctaTestBench_Register(int32_t port, int32_t reg) {
  const std::lock_guard<std::mutex> lock(TheChips().mutex);
  const auto found = TheChips().byPort.find(port);
  if (found == TheChips().byPort.end()) {
    return -1;
  }
  // Only chips attached straight to a port are read; the register value is returned as GetRegister
  // gives it.
  return found->second->GetRegister(reg);
}

}  // extern "C"
