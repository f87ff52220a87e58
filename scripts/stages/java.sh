#!/usr/bin/env bash
# The pure-Java library: built for Java 11 by JDK 17 against the wpilibj
# stand-in, its JUnit 5 suites, and the shared vectors and transfer logs that
# tie it to the C++ library; with TINCTA_WPILIB_SOURCE set, the library and
# the Java robot example compiled against that tree's wpilibj as well.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}" openjdk-17-jdk-headless junit5
cd "$TINCTA_ROOT"
cmake --preset java
cmake --build --preset java --target tincta_java tincta_java_sources tincta_java_tests tincta_transfer_log
ctest --preset java
# With TINCTA_WPILIB_SOURCE=<a WPILib source tree>, also against the real wpilibj.
./scripts/check-java-wpilib.sh
