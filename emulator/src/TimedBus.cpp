/*
 * Makes an emulated I2C device behave like one on a real bus. Each transfer goes to the wrapped
 * device under one wire mutex, and the caller is then held until the transfer's wire time has
 * passed since it began. Attach builds the wrapper and registers it on a port and address in the
 * device's place. Every transfer also adds to shared statistics, which have their own mutex so
 * they can be read or reset while a transfer spins.
 */
#include "zoven/emulator/TimedBus.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

namespace zoven::emulator {

TimedBus::TimedBus(std::shared_ptr<standin::I2CDevice> device, BusSpeed speed)
    : m_device(std::move(device)), m_speed(speed) {}

std::shared_ptr<TimedBus> TimedBus::Attach(std::shared_ptr<standin::I2CDevice> device,
                                           BusSpeed speed, standin::Port port, int address) {
  auto bus = std::make_shared<TimedBus>(std::move(device), speed);
  standin::AttachDevice(port, address, bus);
  return bus;
}

bool TimedBus::Read(int registerAddress, int count, uint8_t* data) {
  // Holding the wire lock through Occupy lets only one transfer run at a time, so callers on other
  // threads queue as they would on a single bus.
  std::lock_guard<std::mutex> wire(m_wire);
  // The clock starts before the device call, so the device's own time counts toward the wire time;
  // a call that takes longer than the wire time does not spin at all.
  const auto start = std::chrono::steady_clock::now();
  const bool failed = m_device->Read(registerAddress, count, data);
  Occupy(start, WireTime(count, m_speed));
  return failed;
}

bool TimedBus::Write(int registerAddress, uint8_t data) {
  std::lock_guard<std::mutex> wire(m_wire);
  const auto start = std::chrono::steady_clock::now();
  const bool failed = m_device->Write(registerAddress, data);
  Occupy(start, WireTime(1, m_speed));
  return failed;
}

bool TimedBus::ReadBytes(int count, uint8_t* data) {
  std::lock_guard<std::mutex> wire(m_wire);
  const auto start = std::chrono::steady_clock::now();
  const bool failed = m_device->ReadBytes(count, data);
  Occupy(start, PlainWireTime(count, m_speed));
  return failed;
}

bool TimedBus::WriteBytes(const uint8_t* data, int count) {
  std::lock_guard<std::mutex> wire(m_wire);
  const auto start = std::chrono::steady_clock::now();
  const bool failed = m_device->WriteBytes(data, count);
  Occupy(start, PlainWireTime(count, m_speed));
  return failed;
}

void TimedBus::Occupy(std::chrono::steady_clock::time_point start,
                      std::chrono::nanoseconds wire) {
  {
    std::lock_guard<std::mutex> lock(m_statsMutex);
    // The first transfer after construction or ResetStatistics marks the start of the measured
    // span.
    if (m_stats.transfers == 0) {
      m_stats.firstStart = start;
    }
    m_stats.lastStart = start;
    ++m_stats.transfers;
    m_stats.busy += wire;
  }
  // A sleep would overshoot by the scheduler's slack, which is of the order
  // of the wire times themselves, so the caller spins: either way it is held
  // for the wire time, as a blocking transfer on the robot holds it.
  const auto end = start + wire;
  while (std::chrono::steady_clock::now() < end) {
  }
}

TimedBus::Statistics TimedBus::GetStatistics() const {
  std::lock_guard<std::mutex> lock(m_statsMutex);
  return m_stats;
}

void TimedBus::ResetStatistics() {
  std::lock_guard<std::mutex> lock(m_statsMutex);
  m_stats = Statistics{};
}

}  // namespace zoven::emulator
