/*
 * Forwards error and warning reports to HAL_SendError; the one-argument forms send code 1 with an
 * empty location and stack.
 */
#include <frc/DriverStation.h>

#include <string>

#include <hal/DriverStation.h>

namespace frc {

void DriverStation::ReportError(const wpi::Twine& error) {
  ReportError(true, 1, error, "", "");
}

void DriverStation::ReportWarning(const wpi::Twine& error) {
  ReportError(false, 1, error, "", "");
}

void DriverStation::ReportError(bool isError, int code, const wpi::Twine& error,
                                const wpi::Twine& location, const wpi::Twine& stack) {
  // Each Twine becomes a named string so its c_str stays valid for the whole send.
  const std::string details = error.str();
  const std::string where = location.str();
  const std::string calls = stack.str();
  HAL_SendError(isError ? 1 : 0, code, 0, details.c_str(), where.c_str(), calls.c_str(), 1);
}

}  // namespace frc
