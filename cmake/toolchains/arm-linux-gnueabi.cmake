# Robot controller: Linux on 32-bit ARMv7 (Cortex-A9 class), soft-float
# calling convention with VFPv3 instructions. Debian: g++-arm-linux-gnueabi,
# qemu-user to run the test programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)

set(TINCTA_CROSS_TRIPLE arm-linux-gnueabi)
set(CMAKE_C_COMPILER ${TINCTA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TINCTA_CROSS_TRIPLE}-g++)

# -Wno-psabi: GCC notes at every use of some standard containers that their
# argument passing changed in GCC 7.1; everything here is built by one GCC.
set(_tincta_arm_flags "-march=armv7-a -mtune=cortex-a9 -mfpu=vfpv3 -mfloat-abi=softfp -Wno-psabi")
# Every binary is held to the symbol versions of the robot's C and C++
# runtime (glibc 2.24, GCC 7 up to 2022): the build forces this header into each file.
set(TINCTA_TARGET_COMPAT_HEADER "${CMAKE_CURRENT_LIST_DIR}/athena-symbols.h")
set(CMAKE_C_FLAGS_INIT "${_tincta_arm_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_tincta_arm_flags}")

set(CMAKE_FIND_ROOT_PATH /usr/${TINCTA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under user-mode emulation, with the target's own loader
# and libraries taken from the cross sysroot.
find_program(TINCTA_QEMU_ARM qemu-arm)
if(TINCTA_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TINCTA_QEMU_ARM} -L /usr/${TINCTA_CROSS_TRIPLE})
endif()
