#pragma once

// For building the example inside this repository only: WPILib's dashboard
// calls that the example makes, keeping the values in memory so that the
// example's test and its simulation can read them back. A GradleRIO project
// has the real header and never sees this folder.

#include <map>
#include <string>
#include <variant>

namespace frc {

class SmartDashboard {
 public:
  static bool PutBoolean(const std::string& key, bool value) { return Put(key, value); }
  static bool PutNumber(const std::string& key, double value) { return Put(key, value); }
  static bool PutString(const std::string& key, const std::string& value) {
    return Put(key, value);
  }

  static bool GetBoolean(const std::string& key, bool defaultValue) {
    return Get(key, defaultValue);
  }
  static double GetNumber(const std::string& key, double defaultValue) {
    return Get(key, defaultValue);
  }
  static std::string GetString(const std::string& key, const std::string& defaultValue) {
    return Get(key, defaultValue);
  }

 private:
  using Value = std::variant<bool, double, std::string>;

  static std::map<std::string, Value>& Entries() {
    static std::map<std::string, Value> entries;
    return entries;
  }

  static bool Put(const std::string& key, Value value) {
    Entries()[key] = std::move(value);
    return true;
  }

  template <typename T>
  static T Get(const std::string& key, const T& defaultValue) {
    const auto found = Entries().find(key);
    if (found == Entries().end() || !std::holds_alternative<T>(found->second)) {
      return defaultValue;
    }
    return std::get<T>(found->second);
  }
};

}  // namespace frc
