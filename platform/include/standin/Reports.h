#pragma once

// What frc::DriverStation received, kept for tests and tools.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace standin {

/// How many reports are kept; older ones are dropped.
constexpr std::size_t kMaxKeptReports = 100;

/// One kept report: its text, and whether it went as an error (HAL_SendError's
/// isError) or as a warning.
struct DriverStationReport {
  std::string text;     ///< What the driver station shows.
  bool isError = true;  ///< True for an error, false for a warning.
};

/// The same text, sent as the same kind.
inline bool operator==(const DriverStationReport& a, const DriverStationReport& b) {
  return a.isError == b.isError && a.text == b.text;
}
/// Another text, or another kind.
inline bool operator!=(const DriverStationReport& a, const DriverStationReport& b) {
  return !(a == b);
}
/// As a test framework prints it: "Error: text" or "Warning: text".
inline void PrintTo(const DriverStationReport& report, std::ostream* os) {
  *os << (report.isError ? "Error: " : "Warning: ") << report.text;
}

/// The kept reports' texts, oldest first.
std::vector<std::string> GetDriverStationReports();
/// The kept reports with their kind, oldest first.
std::vector<DriverStationReport> GetDriverStationReportRecords();
/// Forget the kept reports.
void ClearDriverStationReports();
/// Whether reports are also written to stderr (on by default).
void SetReportsEchoedToStderr(bool echoed);

}  // namespace standin
