#pragma once

// What frc::DriverStation received, kept for tests and tools.

#include <cstddef>
#include <string>
#include <vector>

namespace standin {

/// How many reports are kept; older ones are dropped.
constexpr std::size_t kMaxKeptReports = 100;

/// The kept reports, oldest first.
std::vector<std::string> GetDriverStationReports();
/// Forget the kept reports.
void ClearDriverStationReports();
/// Whether reports are also written to stderr (on by default).
void SetReportsEchoedToStderr(bool echoed);

}  // namespace standin
