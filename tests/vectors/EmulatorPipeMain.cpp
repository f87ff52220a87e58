// Serve the sensor emulator over standard input and output, one command a
// line and one answer a line, so that the Python library's tests drive the
// same chip model, measuring in real time, as the C++ tests:
//
//   read <register> <count>         ok <bytes in hex...> | failed
//   write <register> <byte>         ok | failed
//   counts <red> <green> <blue> <ir> ok  (SetRawCounts: measured at once)
//   proximity <count>               ok   (SetProximity: measured at once)
//   reset                           ok   (PowerOnReset)
//   absent|fail-reads|fail-writes <0|1>  ok
//   register <register>             ok <byte in hex>
//
// Numbers are decimal. An unknown or malformed command answers "error ...".

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <zoven/emulator/SensorEmulator.h>

namespace {

std::string Hex(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", value & 0xFFu);
  return text;
}

std::string Serve(zoven::emulator::SensorEmulator& chip, const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "read") {
    int reg = 0;
    int count = 0;
    if (!(in >> reg >> count) || count < 1 || count > 256) {
      return "error read needs a register and a count of 1 to 256";
    }
    std::vector<uint8_t> data(static_cast<std::size_t>(count), 0);
    if (chip.Read(reg, count, data.data())) {
      return "failed";
    }
    std::string answer = "ok";
    for (const uint8_t byte : data) {
      answer += ' ' + Hex(byte);
    }
    return answer;
  }
  if (command == "write") {
    int reg = 0;
    int byte = 0;
    if (!(in >> reg >> byte)) {
      return "error write needs a register and a byte";
    }
    return chip.Write(reg, static_cast<uint8_t>(byte)) ? "failed" : "ok";
  }
  if (command == "counts") {
    uint32_t red = 0, green = 0, blue = 0, ir = 0;
    if (!(in >> red >> green >> blue >> ir)) {
      return "error counts needs four counts";
    }
    chip.SetRawCounts(red, green, blue, ir);
    return "ok";
  }
  if (command == "proximity") {
    uint32_t proximity = 0;
    if (!(in >> proximity)) {
      return "error proximity needs a count";
    }
    chip.SetProximity(proximity);
    return "ok";
  }
  if (command == "reset") {
    chip.PowerOnReset();
    return "ok";
  }
  if (command == "absent" || command == "fail-reads" || command == "fail-writes") {
    int on = 0;
    if (!(in >> on)) {
      return "error " + command + " needs 0 or 1";
    }
    if (command == "absent") {
      chip.SetAbsent(on != 0);
    } else if (command == "fail-reads") {
      chip.SetFailReads(on != 0);
    } else {
      chip.SetFailWrites(on != 0);
    }
    return "ok";
  }
  if (command == "register") {
    int reg = 0;
    if (!(in >> reg)) {
      return "error register needs a register";
    }
    return "ok " + Hex(chip.GetRegister(reg));
  }
  return "error unknown command " + command;
}

}  // namespace

int main() {
  zoven::emulator::SensorEmulator chip;
  chip.SetClock(zoven::emulator::SensorEmulator::SteadyClock());
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << Serve(chip, line) << std::endl;  // flushed: the other side waits for it
  }
  return 0;
}
