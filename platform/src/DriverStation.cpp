#include <frc/DriverStation.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <standin/Reports.h>

namespace {

struct ReportLog {
  std::mutex mutex;
  std::deque<std::string> reports;  // oldest first, at most kMaxKeptReports
  std::atomic<bool> echoed{true};
};

ReportLog& TheLog() {
  // Never destroyed: objects in static storage may report during exit.
  static ReportLog* const log = new ReportLog;
  return *log;
}

void Report(const char* kind, const wpi::Twine& text) {
  ReportLog& log = TheLog();
  std::string message = text.str();
  std::lock_guard<std::mutex> lock(log.mutex);
  if (log.echoed.load(std::memory_order_relaxed)) {
    // One report, one line: line breaks inside it would split it for readers.
    std::string line = std::string(kind) + ": " + message;
    for (char& c : line) {
      if (c == '\n' || c == '\r') {
        c = ' ';
      }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if (log.reports.size() == standin::kMaxKeptReports) {
    log.reports.pop_front();
  }
  log.reports.push_back(std::move(message));
}

}  // namespace

namespace frc {

void DriverStation::ReportError(const wpi::Twine& error) { Report("Error", error); }

void DriverStation::ReportWarning(const wpi::Twine& warning) { Report("Warning", warning); }

}  // namespace frc

namespace standin {

std::vector<std::string> GetDriverStationReports() {
  ReportLog& log = TheLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  return {log.reports.begin(), log.reports.end()};
}

void ClearDriverStationReports() {
  ReportLog& log = TheLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.reports.clear();
}

void SetReportsEchoedToStderr(bool echoed) {
  TheLog().echoed.store(echoed, std::memory_order_relaxed);
}

}  // namespace standin
