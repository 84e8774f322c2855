# pdf417enc started in a folder that holds a file under the name of each library it needs: a
# loader that searched the current folder would pick the decoy (a library without the expected
# symbols) and the program would fail; here it must run and never look there.
#   cmake -DTOOL=pdf417enc -DDECOY=some.so -DWORK=scratch -P planted_library_test.cmake
cmake_minimum_required(VERSION 3.22)
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -d ${TOOL} OUTPUT_VARIABLE dyn)
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dyn}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(names)
foreach(n ${needed})
  string(REGEX REPLACE "^Shared library: \\[(.*)\\]$" "\\1" name "${n}")
  file(COPY_FILE ${DECOY} ${WORK}/${name})
  list(APPEND names ${name})
endforeach()
if(NOT names)
  message(FATAL_ERROR "${TOOL} names no library")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=libs ${TOOL} --codewords ABACAD
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "7 1 2 3 900 900 900 29 222 120 791 319 292 655 513\n")
  message(SEND_ERROR "pdf417enc beside planted ${names}: exit status ${rc}\n${out}\n${err}")
endif()
# The loader's trace: every file it tried is named by an absolute path.
string(REGEX MATCHALL "trying file=[^\n]*" tried "${err}")
foreach(t ${tried})
  if(NOT t MATCHES "^trying file=/")
    message(SEND_ERROR "the loader looked in the current folder: ${t}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
