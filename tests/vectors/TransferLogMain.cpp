// Print the log of every shared scenario, as the Java runner does, so that a
// test can compare the two: tincta_transfer_log <vectors file>.

#include <exception>
#include <iostream>

#include "SharedVectors.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tincta_transfer_log <vectors file>\n";
    return 2;
  }
  try {
    for (const auto& scenario : zoven::vectors::Load(argv[1]).scenarios) {
      std::cout << "scenario " << scenario.name << '\n';
      for (const auto& line : zoven::vectors::RunScenario(scenario)) {
        std::cout << line << '\n';
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "tincta_transfer_log: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
