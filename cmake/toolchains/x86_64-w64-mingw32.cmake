# Desktop simulation: Windows x86-64. Debian: g++-mingw-w64-x86-64 (the
# posix-threads variant, for std::thread and std::mutex), wine to run the
# test programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TINCTA_CROSS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TINCTA_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TINCTA_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TINCTA_CROSS_TRIPLE}-windres)

# The GCC runtime (libgcc, libstdc++, winpthread) linked in statically, so
# the DLLs and programs run on a machine that has none of MinGW's DLLs. A DLL
# that exports all its symbols must not re-export the runtime's as well.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--exclude-libs,ALL")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -Wl,--exclude-libs,ALL")

set(CMAKE_FIND_ROOT_PATH /usr/${TINCTA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine (Debian: wine, wine64).
find_program(TINCTA_WINE NAMES wine wine64)
if(TINCTA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TINCTA_WINE})
endif()
