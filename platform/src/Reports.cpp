#include "PlatformNames.h"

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
  std::deque<standin::DriverStationReport> reports;  // oldest first, at most kMaxKeptReports
  std::atomic<bool> echoed{true};
};

ReportLog& TheLog() {
  // Never destroyed: objects in static storage may report during exit.
  static ReportLog* const log = new ReportLog;
  return *log;
}

void Report(bool isError, const char* text, bool printed) {
  ReportLog& log = TheLog();
  std::string message = text != nullptr ? text : "";
  std::lock_guard<std::mutex> lock(log.mutex);
  if (printed && log.echoed.load(std::memory_order_relaxed)) {
    // One report, one line: line breaks inside it would split it for readers.
    std::string line = std::string(isError ? "Error" : "Warning") + ": " + message;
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
  log.reports.push_back({std::move(message), isError});
}

}  // namespace

extern "C" int32_t HAL_SendError(HAL_Bool isError, int32_t, HAL_Bool, const char* details,
                                 const char*, const char*, HAL_Bool printMsg) {
  // Unlike the driver station's own link, every report is kept and echoed,
  // repeats included, so that tests see each one.
  Report(isError != 0, details, printMsg != 0);
  return 0;
}

namespace standin {

std::vector<std::string> GetDriverStationReports() {
  std::vector<std::string> texts;
  for (DriverStationReport& report : GetDriverStationReportRecords()) {
    texts.push_back(std::move(report.text));
  }
  return texts;
}

std::vector<DriverStationReport> GetDriverStationReportRecords() {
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
