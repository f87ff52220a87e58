#include "TestBench.h"

#include <map>
#include <memory>
#include <mutex>

#include <standin/Ports.h>
#include <standin/Bus.h>
#include <standin/Simulation.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/SensorEmulator.h>

namespace {

using zoven::emulator::SensorEmulator;

struct Chips {
  std::mutex mutex;
  std::map<int32_t, std::shared_ptr<SensorEmulator>> byPort;
};

Chips& TheChips() {
  static Chips chips;
  return chips;
}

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
    auto chip = SensorEmulator::Attach(static_cast<standin::Port>(port));
    chip->SetRawCounts(red, green, blue, ir);
    chip->SetProximity(proximity);
    const std::lock_guard<std::mutex> lock(TheChips().mutex);
    TheChips().byPort[port] = std::move(chip);
    return 0;
  } catch (...) {
    return -1;
  }
}

int32_t TinctaTestBench_Measure(int32_t port, uint32_t red, uint32_t green, uint32_t blue,
                                uint32_t ir, uint32_t proximity) {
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
  standin::DetachDevice(static_cast<standin::Port>(port), zoven::Tincta::kAddress);
  const std::lock_guard<std::mutex> lock(TheChips().mutex);
  TheChips().byPort.erase(port);
}

int32_t TinctaTestBench_Register(int32_t port, int32_t reg) {
  const std::lock_guard<std::mutex> lock(TheChips().mutex);
  const auto found = TheChips().byPort.find(port);
  if (found == TheChips().byPort.end()) {
    return -1;
  }
  return found->second->GetRegister(reg);
}

}  // extern "C"
