#!/usr/bin/env bash
# The pure-Java library: one jar built for Java 11 by JDK 17; the library,
# the Java robot example and the JUnit 5 suites compiled against the wpilibj
# stand-in of every group of seasons (java/standin/seasons.tsv), and every
# suite run with that one jar on each stand-in; the shared vectors and
# transfer logs that tie it to the C++ library. With TINCTA_WPILIB_SOURCE set
# (and TINCTA_WPILIB_SEASON, default 2020), the library and the Java robot
# example compiled against that tree's wpilibj as well.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}" openjdk-17-jdk-headless junit5
cd "$TINCTA_ROOT"
cmake --preset java
cmake --build --preset java --target tincta_java tincta_java_sources tincta_java_checks tincta_transfer_log
ctest --preset java
# With TINCTA_WPILIB_SOURCE=<a WPILib source tree>, also against the real wpilibj.
./scripts/check-java-wpilib.sh
