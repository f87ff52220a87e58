# Per-platform build layout, included from the top-level CMakeLists.txt.

# Windows: DLLs are named as other Windows toolchains name them (Tincta.dll,
# import library Tincta.dll.a), and all programs and DLLs go to one folder,
# since Windows looks for a program's DLLs beside it.
if(WIN32)
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_IMPORT_LIBRARY_PREFIX "")
  if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  endif()
endif()

# A target whose runtime is older than the toolchain's names a header that
# holds every file to the older runtime's symbols (see the toolchain file).
if(TINCTA_TARGET_COMPAT_HEADER)
  add_compile_options("SHELL:-include \"${TINCTA_TARGET_COMPAT_HEADER}\"")
endif()

if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

# Cross builds only. The header-only packages that the tools use (CLI11,
# nlohmann-json) are installed for the build machine under /usr; they carry no
# machine code, so they serve any target. /usr/include as a whole must never
# reach a cross compiler, though (the build machine's C library headers would
# shadow the target's), so expose just these packages through a small prefix
# in the build folder and add it to the find root path. Their package files
# locate their headers relative to themselves, so links are enough.
set(_tincta_stage "${PROJECT_BINARY_DIR}/_host-headers")
foreach(_entry IN ITEMS "CLI11:CLI" "nlohmann_json:nlohmann")
  string(REPLACE ":" ";" _entry "${_entry}")
  list(GET _entry 0 _package)
  list(GET _entry 1 _headers)
  if(IS_DIRECTORY "/usr/share/cmake/${_package}" AND IS_DIRECTORY "/usr/include/${_headers}")
    file(MAKE_DIRECTORY "${_tincta_stage}/usr/share/cmake" "${_tincta_stage}/usr/include")
    if(NOT EXISTS "${_tincta_stage}/usr/share/cmake/${_package}")
      file(CREATE_LINK "/usr/share/cmake/${_package}" "${_tincta_stage}/usr/share/cmake/${_package}" SYMBOLIC)
    endif()
    if(NOT EXISTS "${_tincta_stage}/usr/include/${_headers}")
      file(CREATE_LINK "/usr/include/${_headers}" "${_tincta_stage}/usr/include/${_headers}" SYMBOLIC)
    endif()
  endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH "${_tincta_stage}")
unset(_tincta_stage)
unset(_entry)
unset(_package)
unset(_headers)
