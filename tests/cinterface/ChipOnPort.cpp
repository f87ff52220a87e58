/*
 * Gives tests that drive the C interface emulated chips to talk to. ChipOnPort attaches one sensor
 * emulator directly to a port, and ChipsBehindMux attaches a multiplexer emulator with one sensor
 * emulator per listed channel at Tincta's address. Each class keeps its emulators in a State held
 * by unique_ptr. The setters pass counts straight through to those emulators, and each destructor
 * detaches what its constructor attached.
 */
#include "ChipOnPort.h"

#include <frc/I2C.h>
#include <standin/Bus.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/I2CMuxEmulator.h>
#include <zoven/emulator/SensorEmulator.h>

#include <map>

namespace zoven::testing {

struct ChipOnPort::State {
  frc::I2C::Port port;
  std::shared_ptr<emulator::SensorEmulator> chip;
};

// The port number is cast to frc::I2C::Port without a range check, and the same cast value is used
// for the attach and stored for the later detach.
ChipOnPort::ChipOnPort(int port)
    : m_state(std::make_unique<State>(
          State{static_cast<frc::I2C::Port>(port),
                emulator::SensorEmulator::Attach(static_cast<frc::I2C::Port>(port))})) {}

ChipOnPort::~ChipOnPort() { standin::DetachDevice(m_state->port, Tincta::kAddress); }

void ChipOnPort::SetCounts(uint32_t red, uint32_t green, uint32_t blue, uint32_t ir,
                           uint32_t proximity) {
  m_state->chip->SetRawCounts(red, green, blue, ir);
  m_state->chip->SetProximity(proximity);
}

void ChipOnPort::MeasureInRealTime() {
  m_state->chip->SetClock(emulator::SensorEmulator::SteadyClock());
}

void ChipOnPort::PowerOnReset() { m_state->chip->PowerOnReset(); }

void ChipOnPort::SetFailReads(bool fail) { m_state->chip->SetFailReads(fail); }

// Keeps only the first byte of each non-empty write, paired with its register, then clears the
// record. A second call therefore returns only writes made since the first.
std::vector<std::pair<int, int>> ChipOnPort::TakeWrites() {
  std::vector<std::pair<int, int>> writes;
  for (const emulator::TransferRecord& t : m_state->chip->Transfers()) {
    if (t.kind == standin::TransferKind::kWrite && !t.bytes.empty()) {
      writes.emplace_back(t.registerAddress, t.bytes[0]);
    }
  }
  m_state->chip->ClearTransfers();
  return writes;
}

struct ChipsBehindMux::State {
  std::shared_ptr<emulator::I2CMuxEmulator> mux;
  std::map<int, std::shared_ptr<emulator::SensorEmulator>> chips;
};

// Each channel gets its own emulator, all at Tincta's address, so they are told apart only by the
// switch. A repeated channel replaces the map entry with the newer chip.
ChipsBehindMux::ChipsBehindMux(int port, int address, const std::vector<int>& channels)
    : m_state(std::make_unique<State>()) {
  m_state->mux = emulator::I2CMuxEmulator::Attach(static_cast<frc::I2C::Port>(port), address);
  for (const int channel : channels) {
    auto chip = std::make_shared<emulator::SensorEmulator>();
    m_state->mux->AddDevice(channel, Tincta::kAddress, chip);
    m_state->chips[channel] = chip;
  }
}

ChipsBehindMux::~ChipsBehindMux() { m_state->mux->Detach(); }

void ChipsBehindMux::SetCounts(int channel, uint32_t red, uint32_t green, uint32_t blue,
                               uint32_t ir, uint32_t proximity) {
  // at() throws std::out_of_range for a channel not given to the constructor.
  m_state->chips.at(channel)->SetRawCounts(red, green, blue, ir);
  m_state->chips.at(channel)->SetProximity(proximity);
}

void ChipsBehindMux::PowerGlitch() { m_state->mux->PowerGlitch(); }

uint64_t ChipsBehindMux::Conflicts() const { return m_state->mux->Conflicts(); }

}  // namespace zoven::testing
