# Run the C++ and the Java scenario runners on the shared vectors and fail,
# showing both logs' first difference, unless they wrote the same transfers.
# cmake -DCPP_RUNNER=... -DJAVA=... -DJAVA_CLASSPATH=... -DVECTORS=... -DWORK_DIR=... -P
foreach(_var CPP_RUNNER JAVA JAVA_CLASSPATH VECTORS WORK_DIR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(_cpp_log "${WORK_DIR}/transfers-cpp.log")
set(_java_log "${WORK_DIR}/transfers-java.log")

execute_process(COMMAND "${CPP_RUNNER}" "${VECTORS}"
  OUTPUT_FILE "${_cpp_log}" RESULT_VARIABLE _cpp_result)
execute_process(COMMAND "${JAVA}" -cp "${JAVA_CLASSPATH}" com.zoven.tincta.SharedVectors
                        "${VECTORS}" "${_java_log}"
  RESULT_VARIABLE _java_result)
if(NOT _cpp_result EQUAL 0 OR NOT _java_result EQUAL 0)
  message(FATAL_ERROR "a runner failed: C++ ${_cpp_result}, Java ${_java_result}")
endif()

file(STRINGS "${_cpp_log}" _cpp_lines)
file(STRINGS "${_java_log}" _java_lines)
list(LENGTH _cpp_lines _cpp_count)
list(LENGTH _java_lines _java_count)
if(_cpp_count EQUAL 0)
  message(FATAL_ERROR "the C++ runner logged nothing")
endif()
math(EXPR _last "${_cpp_count} - 1")
if(_java_count GREATER _cpp_count)
  math(EXPR _last "${_java_count} - 1")
endif()
foreach(_i RANGE ${_last})
  set(_cpp "(end of log)")
  set(_java "(end of log)")
  if(_i LESS _cpp_count)
    list(GET _cpp_lines ${_i} _cpp)
  endif()
  if(_i LESS _java_count)
    list(GET _java_lines ${_i} _java)
  endif()
  if(NOT _cpp STREQUAL _java)
    math(EXPR _line "${_i} + 1")
    message(FATAL_ERROR "the logs differ at line ${_line}:\n  C++:  ${_cpp}\n  Java: ${_java}\n"
                        "(${_cpp_log}, ${_java_log})")
  endif()
endforeach()
message(STATUS "C++ and Java logged the same ${_cpp_count} lines")
