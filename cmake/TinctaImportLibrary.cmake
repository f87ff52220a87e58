# An MSVC-style import library for the C interface of a MinGW-built DLL, so
# that programs built with MSVC (or clang and lld-link for its ABI) link it
# as they link any DLL. Only the C functions go in: nothing else a MinGW DLL
# exports is usable across compilers. Needs llvm-dlltool (Debian: llvm).
#
#   tincta_add_c_import_library(<target> <prefix>)
#     writes <DLL base name>.lib (Tincta.lib; Tinctad.lib for a debug build
#     with DEBUG_POSTFIX d) in the current binary folder, beside MinGW's own
#     import library, listing the exports named <prefix>*; the target's
#     property TINCTA_C_IMPORT_LIBRARY holds its path. Set the target's
#     output name and postfix before calling this.
#
# Run as a script (cmake -P), it filters a linker-written .def file:
#   -DDEF_IN=<all exports> -DDEF_OUT=<file> -DDLL_NAME=<name> -DPREFIX=<prefix>

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${DEF_IN}" _lines)
  set(_def "LIBRARY ${DLL_NAME}\nEXPORTS\n")
  set(_count 0)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[ \t]*(${PREFIX}[A-Za-z0-9_]*)")
      string(APPEND _def "    ${CMAKE_MATCH_1}\n")
      math(EXPR _count "${_count} + 1")
    endif()
  endforeach()
  if(_count EQUAL 0)
    message(FATAL_ERROR "${DEF_IN} exports nothing named ${PREFIX}*")
  endif()
  file(WRITE "${DEF_OUT}" "${_def}")
  return()
endif()

function(tincta_add_c_import_library target prefix)
  if(NOT MINGW)
    return()
  endif()
  find_program(TINCTA_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool
    DOC "llvm-dlltool, for the MSVC-style import libraries of the DLLs")
  if(NOT TINCTA_DLLTOOL)
    message(WARNING "llvm-dlltool not found (Debian: llvm): no ${target}.lib for MSVC programs")
    return()
  endif()
  set(all_def "${CMAKE_CURRENT_BINARY_DIR}/${target}-exports.def")
  # The base name the DLL gets in this (single-configuration) build.
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  get_target_property(postfix ${target} ${config}_POSTFIX)
  if(postfix)
    string(APPEND name "${postfix}")
  endif()
  set(c_def "${CMAKE_CURRENT_BINARY_DIR}/${name}.def")
  set(lib "${CMAKE_CURRENT_BINARY_DIR}/${name}.lib")
  target_link_options(${target} PRIVATE "LINKER:--output-def,${all_def}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -DDEF_IN=${all_def} -DDEF_OUT=${c_def}
            -DDLL_NAME=$<TARGET_FILE_NAME:${target}> -DPREFIX=${prefix}
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMAND "${TINCTA_DLLTOOL}" -m i386:x86-64 -d "${c_def}"
            -D $<TARGET_FILE_NAME:${target}> -l "${lib}"
    BYPRODUCTS "${c_def}" "${lib}"
    COMMENT "MSVC import library ${target}.lib (${prefix}* exports)"
    VERBATIM)
  set_property(TARGET ${target} PROPERTY TINCTA_C_IMPORT_LIBRARY "${lib}")
endfunction()
