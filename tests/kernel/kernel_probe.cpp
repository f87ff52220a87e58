// Runs inside the kernel test's virtual machine: drives the driver and the
// stand-in's i2c-dev transport against the kernel's SMBus stub adapter and
// prints what it sees, one "LABEL: ..." line per fact, for the host to check.
//
//   kernel_probe find                   print the stub adapter's /dev/i2c-N
//   kernel_probe LABEL construct [PATH] construct the sensor, print reports
//                                       and the bus status (PATH: device file
//                                       to use instead of the stub's)
//   kernel_probe LABEL read             construct, then print every reading
//   kernel_probe LABEL chunk REG COUNT  one frc::I2C read of COUNT bytes
//   kernel_probe LABEL plain BYTE WRITE... transfers with no register address:
//                                       BYTE sent alone, two 1-byte reads, the
//                                       WRITE bytes as one write, a 2-byte read

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <frc/I2C.h>
#include <standin/Bus.h>
#include <standin/Reports.h>
#include <zoven/Tincta.h>

namespace {

namespace fs = std::filesystem;

// The adapter name i2c-stub registers; the kernel numbers adapters in load
// order, so the device file is looked up rather than assumed.
constexpr const char* kStubAdapterName = "SMBus stub driver";
constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;

std::optional<std::string> FindStubDevice() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/sys/class/i2c-dev", ec)) {
    std::ifstream nameFile(entry.path() / "name");
    std::string name;
    if (std::getline(nameFile, name) && name == kStubAdapterName) {
      return "/dev/" + entry.path().filename().string();
    }
  }
  return std::nullopt;
}

void PrintReports(const std::string& label) {
  const auto reports = standin::GetDriverStationReports();
  for (const auto& report : reports) {
    std::printf("%s: report %s\n", label.c_str(), report.c_str());
  }
  std::printf("%s: reports %zu\n", label.c_str(), reports.size());
}

void PrintBusStatus(const std::string& label) {
  const standin::BusStatus status = standin::GetBusStatus(kPort);
  std::printf("%s: open-error %d%s%s\n", label.c_str(), status.error,
              status.error != 0 ? " " : "", status.message.c_str());
  std::printf("%s: transfer-error %d (%s)\n", label.c_str(), status.lastTransferError,
              status.lastTransferError != 0
                  ? standin::DescribeBusError(status.lastTransferError).c_str()
                  : "none");
}

int Construct(const std::string& label) {
  standin::ClearDriverStationReports();
  {
    zoven::Tincta sensor(kPort);
    PrintReports(label);
    PrintBusStatus(label);
  }
  return 0;
}

int ReadAll(const std::string& label) {
  zoven::Tincta sensor(kPort);
  PrintReports(label);
  const zoven::Tincta::RawColor raw = sensor.GetRawColor();
  std::printf("%s: raw red=%u green=%u blue=%u ir=%u\n", label.c_str(), raw.red, raw.green,
              raw.blue, raw.ir);
  std::printf("%s: ir %.1f\n", label.c_str(), sensor.GetIR());
  std::printf("%s: proximity %u\n", label.c_str(), sensor.GetProximity());
  const auto snapshot = sensor.GetSnapshot();
  if (snapshot) {
    std::printf("%s: snapshot red=%u green=%u blue=%u ir=%u proximity=%u\n", label.c_str(),
                snapshot->color.red, snapshot->color.green, snapshot->color.blue,
                snapshot->color.ir, snapshot->proximity);
  } else {
    std::printf("%s: snapshot failed\n", label.c_str());
  }
  std::printf("%s: reset %d\n", label.c_str(), sensor.HasReset() ? 1 : 0);
  PrintBusStatus(label);
  return 0;
}

int Chunk(const std::string& label, int registerAddress, int count) {
  frc::I2C i2c(kPort, zoven::Tincta::kAddress);
  std::vector<uint8_t> data(static_cast<size_t>(count), 0);
  const bool failed = i2c.Read(registerAddress, count, data.data());
  std::printf("%s: failed %d\n", label.c_str(), failed ? 1 : 0);
  std::printf("%s: bytes", label.c_str());
  for (const uint8_t byte : data) {
    std::printf(" %02x", byte);
  }
  std::printf("\n");
  return 0;
}

void PrintBytes(const std::string& label, const char* what, bool failed,
                const std::vector<uint8_t>& bytes) {
  std::printf("%s: %s %d", label.c_str(), what, failed ? 1 : 0);
  for (const uint8_t byte : bytes) {
    std::printf(" %02x", byte);
  }
  std::printf("\n");
}

int Plain(const std::string& label, uint8_t sent, std::vector<uint8_t> written) {
  frc::I2C i2c(kPort, zoven::Tincta::kAddress);
  PrintBytes(label, "send", i2c.WriteBulk(&sent, 1), {});
  std::vector<uint8_t> received(2, 0);
  bool failed = i2c.ReadOnly(1, &received[0]);
  failed = i2c.ReadOnly(1, &received[1]) || failed;
  PrintBytes(label, "receive", failed, received);
  PrintBytes(label, "write", i2c.WriteBulk(written.data(), static_cast<int>(written.size())), {});
  std::vector<uint8_t> longer(2, 0);
  PrintBytes(label, "long-read", i2c.ReadOnly(2, longer.data()), {});
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: kernel_probe find | LABEL construct [PATH] | LABEL read |"
               " LABEL chunk REG COUNT | LABEL plain BYTE WRITE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::optional<std::string> device = FindStubDevice();
  if (args[0] == "find") {
    if (!device) {
      std::fprintf(stderr, "kernel_probe: no \"%s\" adapter under /sys/class/i2c-dev\n",
                   kStubAdapterName);
      return 1;
    }
    std::printf("%s\n", device->c_str());
    return 0;
  }
  if (args.size() < 2) return Usage();
  const std::string& label = args[0];
  const std::string& mode = args[1];

  std::string path = device.value_or("");
  if (mode == "construct" && args.size() == 3) path = args[2];
  if (path.empty()) {
    std::printf("%s: no stub adapter\n", label.c_str());
    return 1;
  }
  standin::SetReportsEchoedToStderr(false);
  standin::SetBusDevicePath(kPort, path);
  std::printf("%s: device %s\n", label.c_str(), path.c_str());
  std::fflush(stdout);

  if (mode == "construct" && args.size() <= 3) return Construct(label);
  if (mode == "read" && args.size() == 2) return ReadAll(label);
  if (mode == "chunk" && args.size() == 4) {
    return Chunk(label, static_cast<int>(std::strtol(args[2].c_str(), nullptr, 0)),
                 static_cast<int>(std::strtol(args[3].c_str(), nullptr, 0)));
  }
  if (mode == "plain" && args.size() >= 4) {
    std::vector<uint8_t> written;
    for (std::size_t i = 3; i < args.size(); ++i) {
      written.push_back(static_cast<uint8_t>(std::strtol(args[i].c_str(), nullptr, 0)));
    }
    return Plain(label, static_cast<uint8_t>(std::strtol(args[2].c_str(), nullptr, 0)),
                 std::move(written));
  }
  return Usage();
}
