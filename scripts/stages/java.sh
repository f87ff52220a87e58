#!/usr/bin/env bash
# The pure-Java library: one jar per Java group of WPILib seasons
# (java/groups.tsv), built by JDK 17 from the same sources: for 2020 to 2026
# (edu.wpi.first) for Java 11, for 2027 (org.wpilib) for Java 17. The
# library, the Java robot example and the JUnit 5 suites are compiled against
# the wpilibj stand-in of every group of seasons (java/standin/seasons.tsv),
# and every suite runs with its group's jar on each stand-in; the shared
# vectors and transfer logs tie each jar to the C++ library. With
# TINCTA_WPILIB_SOURCE set (and TINCTA_WPILIB_SEASON, default 2020), the
# library and the Java robot example compiled against that tree's wpilibj as
# well.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages "${HOST_PACKAGES[@]}" openjdk-17-jdk-headless junit5
cd "$TINCTA_ROOT"
cmake --preset java
cmake --build --preset java --target tincta_java tincta_java_sources tincta_java_checks tincta_transfer_log
ctest --preset java
# With TINCTA_WPILIB_SOURCE=<a WPILib source tree>, also against the real wpilibj.
./scripts/check-java-wpilib.sh
