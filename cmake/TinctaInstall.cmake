# Install rules: headers, the library, the platform stand-in and the
# emulator, a CMake package (find_package(Tincta) -> Tincta::Tincta,
# Tincta::Platform, Tincta::Emulator) and pkg-config files (tincta,
# tincta-emulator).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TINCTA_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Tincta"
  CACHE STRING "Where the CMake package files go, relative to the prefix")
mark_as_advanced(TINCTA_INSTALL_CMAKEDIR)

# Users see Tincta::Tincta, Tincta::Platform and Tincta::Emulator, the same
# names the build tree's aliases give.
set_target_properties(Tincta PROPERTIES EXPORT_NAME Tincta)
set_target_properties(TinctaPlatform PROPERTIES EXPORT_NAME Platform)
set_target_properties(TinctaEmulator PROPERTIES EXPORT_NAME Emulator)
set_target_properties(TinctaWpiutil PROPERTIES EXPORT_NAME PlatformWpiutil)
set_target_properties(TinctaWpiHal PROPERTIES EXPORT_NAME PlatformWpiHal)
set_target_properties(TinctaWpilibc PROPERTIES EXPORT_NAME PlatformWpilibc)

install(TARGETS Tincta TinctaPlatform TinctaWpiutil TinctaWpiHal TinctaWpilibc TinctaEmulator
  EXPORT TinctaTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Runtime
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Runtime
    NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Development
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# The library's and the emulator's headers (zoven/, zoven/emulator/) at the
# include root. The stand-in's (frc/, hal/, wpi/, standin/) in a folder of
# their own, so that they never shadow a real install of the platform; only
# Tincta::Platform and the .pc files put it on the include path.
install(DIRECTORY
    "${PROJECT_SOURCE_DIR}/include/"
    "${PROJECT_SOURCE_DIR}/emulator/include/"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  COMPONENT Development
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY "${TINCTA_PLATFORM_INCLUDE_DIR}/"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/tincta-platform"
  COMPONENT Development
  FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

install(EXPORT TinctaTargets
  NAMESPACE Tincta::
  DESTINATION "${TINCTA_INSTALL_CMAKEDIR}"
  COMPONENT Development)

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/TinctaConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/TinctaConfig.cmake"
  INSTALL_DESTINATION "${TINCTA_INSTALL_CMAKEDIR}")
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/TinctaConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  # Before 1.0 a minor release may break the interface: 0.1.x accepts 0.1 only.
  COMPATIBILITY SameMinorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/TinctaConfig.cmake"
    "${PROJECT_BINARY_DIR}/TinctaConfigVersion.cmake"
  DESTINATION "${TINCTA_INSTALL_CMAKEDIR}"
  COMPONENT Development)

# The .pc files find the prefix from their own place, so the tree still works
# after `cmake --install --prefix` elsewhere or after being moved.
set(TINCTA_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TINCTA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(TINCTA_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(TINCTA_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH _tincta_up "/root/${TINCTA_PKGCONFIG_DIR}" "/root")
  string(REGEX REPLACE "/$" "" _tincta_up "${_tincta_up}")
  set(TINCTA_PC_PREFIX "\${pcfiledir}/${_tincta_up}")
  set(TINCTA_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(TINCTA_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  unset(_tincta_up)
endif()
foreach(pc tincta tincta-emulator)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in" "${PROJECT_BINARY_DIR}/${pc}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/${pc}.pc"
    DESTINATION "${TINCTA_PKGCONFIG_DIR}"
    COMPONENT Development)
endforeach()
