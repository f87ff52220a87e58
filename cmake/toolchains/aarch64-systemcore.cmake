# The Systemcore robot controller (WPILib 2027 on): 64-bit ARM Linux on a
# Debian bookworm base (glibc 2.36, GCC 12's libstdc++), which Debian's own
# aarch64 cross compiler matches. Debian: g++-aarch64-linux-gnu, qemu-user.
include("${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake")

# What the platform's build tooling defines for its linuxsystemcore builds:
# WPILib's and the library's "on the robot" code paths (the deploy folder).
set(CMAKE_C_FLAGS_INIT "-D__FIRST_SYSTEMCORE__=1")
set(CMAKE_CXX_FLAGS_INIT "-D__FIRST_SYSTEMCORE__=1")
