# Copy the Java sources under SOURCE_DIR to OUTPUT_DIR (emptied first), with
# each import of a class that TABLE names (first column) rewritten to that
# class's name in another WPILib API group (second column): a single-type
# import, an import of a member class (I2C.Port) and a static import alike.
# A copy that still names edu.wpi.first anywhere, an import the table lacks
# or a mention in the code, fails with its file and line: the class either
# belongs in the table or the code in the group's layer.
#
#   cmake -DTABLE=groups/2027/classes.tsv -DSOURCE_DIR=src -DOUTPUT_DIR=... -P MapImports.cmake
foreach(_var TABLE SOURCE_DIR OUTPUT_DIR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()

foreach(_var TABLE SOURCE_DIR OUTPUT_DIR)
  get_filename_component(${_var} "${${_var}}" ABSOLUTE)
endforeach()

file(STRINGS "${TABLE}" _rows REGEX "^[a-z]")
set(_from "")
foreach(_row IN LISTS _rows)
  string(REPLACE "\t" ";" _fields "${_row}")
  list(LENGTH _fields _count)
  if(NOT _count EQUAL 2)
    message(FATAL_ERROR "${TABLE}: a row must be two class names and a tab: ${_row}")
  endif()
  list(GET _fields 0 _old)
  list(GET _fields 1 _new)
  list(APPEND _from "${_old}")
  set(_to_${_old} "${_new}")
endforeach()
if(NOT _from)
  message(FATAL_ERROR "${TABLE} names no class")
endif()

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.java")
if(NOT _sources)
  message(FATAL_ERROR "${SOURCE_DIR} holds no Java sources")
endif()
foreach(_source IN LISTS _sources)
  file(READ "${SOURCE_DIR}/${_source}" _text)
  foreach(_old IN LISTS _from)
    foreach(_prefix "\nimport " "\nimport static ")
      foreach(_end ";" ".")
        string(REPLACE "${_prefix}${_old}${_end}" "${_prefix}${_to_${_old}}${_end}" _text "${_text}")
      endforeach()
    endforeach()
  endforeach()
  string(FIND "${_text}" "edu.wpi.first" _at)
  if(NOT _at EQUAL -1)
    string(SUBSTRING "${_text}" 0 ${_at} _before)
    string(REGEX MATCHALL "\n" _newlines "${_before}")
    list(LENGTH _newlines _line)
    math(EXPR _line "${_line} + 1")
    message(FATAL_ERROR "${SOURCE_DIR}/${_source}:${_line}: names edu.wpi.first, which "
      "${TABLE} does not map: add the class there, or move the code to the group's layer")
  endif()
  file(WRITE "${OUTPUT_DIR}/${_source}" "${_text}")
endforeach()
