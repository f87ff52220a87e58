#include "Robot.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <zoven/Tincta.h>
// The dashboard, and driver-station reports: WPILib's Errors.hpp in 2027,
// Errors.h from 2022, DriverStation's report calls in 2020 and 2021.
#if __has_include(<wpi/system/Errors.hpp>)
#include <wpi/smartdashboard/SmartDashboard.hpp>
#include <wpi/system/Errors.hpp>
using SmartDashboard = wpi::SmartDashboard;
#else
#include <frc/smartdashboard/SmartDashboard.h>
#if __has_include(<frc/Errors.h>)
#include <frc/Errors.h>
#else
#include <frc/DriverStation.h>
#endif
using SmartDashboard = frc::SmartDashboard;
#endif

PieceSensor::PieceSensor(std::string name, I2CPort port)
    : m_name(std::move(name)), m_reader(port) {}

PieceSensor::PieceSensor(std::string name, const zoven::I2CMux& mux, int channel)
    : m_name(std::move(name)), m_reader(std::make_unique<zoven::Tincta>(mux, channel)) {}

void PieceSensor::Configure() {
  // A short integration and a fast rate: a new colour every 25 ms, so a
  // piece is named within two robot loops of arriving.
  m_reader.SetGain(zoven::Tincta::GainFactor::k6x);
  m_reader.ConfigureColorSensor(zoven::Tincta::ColorResolution::k16bit,
                                zoven::Tincta::ColorMeasurementRate::k25ms);
}

void PieceSensor::Update(zoven::ColorMatch& matcher) {
  // A copy of the latest reading: no bus traffic, no waiting.
  const zoven::TinctaReader::Reading reading = m_reader.GetReading();
  std::string piece;
  double confidence = 0.0;
  if (reading.polls == 0) {
    piece = "waiting";
  } else if (!reading.connected || !reading.HasMeasurement()) {
    piece = "no sensor";
    m_present = false;
  } else {
    if (m_present ? reading.proximity < kGoneBelow : reading.proximity > kArrivedAbove) {
      m_present = !m_present;
    }
    if (!m_present) {
      piece = "none";
    } else if (const std::optional<zoven::NamedMatch> match =
                   matcher.MatchNamedColor(reading.color)) {
      piece = match->name;
      confidence = match->confidence;
    } else {
      piece = "unknown";
    }
  }

  SmartDashboard::PutBoolean(m_name + "/Piece present", m_present);
  SmartDashboard::PutString(m_name + "/Piece", piece);
  SmartDashboard::PutNumber(m_name + "/Confidence", confidence);
  SmartDashboard::PutNumber(m_name + "/Proximity", reading.proximity);
  SmartDashboard::PutBoolean(m_name + "/Connected", reading.connected);
  if (piece != m_piece) {
    m_piece = piece;
#if defined(WPILIB_ReportWarning)  // 2027
    WPILIB_ReportWarning("{}: {}", m_name, m_piece);
#elif defined(FRC_ReportWarning)  // 2025 and 2026
    FRC_ReportWarning("{}: {}", m_name, m_piece);
#elif __has_include(<frc/Errors.h>)  // 2022 to 2024
    FRC_ReportError(frc::warn::Warning, "{}: {}", m_name, m_piece);
#else
    frc::DriverStation::ReportWarning(m_name + ": " + m_piece);
#endif
  }
}

zoven::ColorMatch LoadDeployedTargets(const std::string& deployDirectory) {
  // targets.json as calibrate wrote it, from the deploy folder: on the robot
  // /home/lvuser/deploy (Systemcore: /home/systemcore/deploy), in simulation
  // src/main/deploy of this project.
  std::string error;
  if (std::optional<zoven::ColorMatch> targets =
          zoven::ColorMatch::LoadTargetFile(deployDirectory + "/targets.json", error)) {
    return std::move(*targets);
  }
  // Pieces are still seen, just not named.
#if defined(WPILIB_ReportError)
  WPILIB_ReportError(wpi::err::Error, "{}", error);
#elif __has_include(<frc/Errors.h>)
  FRC_ReportError(frc::err::Error, "{}", error);
#else
  frc::DriverStation::ReportError(error);
#endif
  return zoven::ColorMatch();
}

Robot::Robot(std::string deployDirectory)
    : m_deployDirectory(std::move(deployDirectory)),
      m_matcher(LoadDeployedTargets(m_deployDirectory)) {
  m_intake.Configure();
  m_indexer.Configure();
}

void Robot::RobotPeriodic() {
  m_intake.Update(m_matcher);
  m_indexer.Update(m_matcher);
}
