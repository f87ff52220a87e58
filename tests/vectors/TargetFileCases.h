#pragma once

// The shared target-file vectors (target-files/cases.tsv): each file and
// what loading it must give. Header-only, so that tests of the library's
// classes and of the inline classes over the C interface read them alike.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zoven::testing {

struct TargetFileCase {
  struct Target {
    std::string name;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
  };
  std::string file;   // Path of the file (which need not exist).
  bool ok = false;
  double threshold = 0.0;
  std::vector<Target> targets;
  std::string error;  // The message after "<path>: ".
};

inline std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) {
    fields.push_back(field);
  }
  return fields;
}

/// The cases in directory/cases.tsv, paths made absolute under directory.
inline std::vector<TargetFileCase> LoadTargetFileCases(const std::string& directory) {
  std::vector<TargetFileCase> cases;
  std::ifstream in(directory + "/cases.tsv", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::vector<std::string> fields = SplitTabs(line);
    TargetFileCase c;
    c.file = directory + "/" + fields.at(0);
    c.ok = fields.at(1) == "ok";
    if (c.ok) {
      c.threshold = std::strtod(fields.at(2).c_str(), nullptr);
      for (std::size_t i = 3; i < fields.size(); ++i) {
        const std::size_t equals = fields[i].rfind('=');
        TargetFileCase::Target target;
        target.name = fields[i].substr(0, equals);
        std::istringstream parts(fields[i].substr(equals + 1));
        char comma = 0;
        parts >> target.red >> comma >> target.green >> comma >> target.blue;
        c.targets.push_back(target);
      }
    } else {
      c.error = fields.at(2);
    }
    cases.push_back(c);
  }
  return cases;
}

}  // namespace zoven::testing
