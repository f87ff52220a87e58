# Desktop simulation on 64-bit ARM Linux (the vendor library's linuxarm64,
# from the 2023 season on: a Raspberry Pi or similar running a 64-bit
# distribution). Debian: g++-aarch64-linux-gnu, qemu-user to run programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TINCTA_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TINCTA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TINCTA_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TINCTA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run under user-mode emulation, with the target's own loader and
# libraries taken from the cross sysroot.
find_program(TINCTA_QEMU_AARCH64 qemu-aarch64)
if(TINCTA_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TINCTA_QEMU_AARCH64} -L /usr/${TINCTA_CROSS_TRIPLE})
endif()
