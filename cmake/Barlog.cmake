# Shared helpers of the project's CMake files.
#
# The programs, the component, the font, the templates and the local database all live in one
# folder, ${BARLOG_RUNTIME_DIR} in the build tree and the install prefix's bin/ folder when
# installed: the program looks for its templates and database beside its own executable.
set(BARLOG_RUNTIME_DIR ${CMAKE_BINARY_DIR}/bin CACHE INTERNAL "")
set(BARLOG_INSTALL_DIR bin CACHE INTERNAL "")

# A program of the folder finds its libraries in its own folder and the system's, never in the
# current folder: built and installed files alike carry the one search path "$ORIGIN". (The
# build tree's default path ends in empty entries, padding for the install step to overwrite,
# and the loader reads an empty entry as the current folder.)
function(barlog_runtime_target target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${BARLOG_RUNTIME_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${BARLOG_RUNTIME_DIR}
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${target}
    RUNTIME DESTINATION ${BARLOG_INSTALL_DIR}
    LIBRARY DESTINATION ${BARLOG_INSTALL_DIR})
endfunction()

function(barlog_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# barlog_gtest(NAME name SOURCES ... [LIBS ...] [ENV VAR=value ...] [LABELS ...])
# A GoogleTest executable registered with CTest as one test per test case.
function(barlog_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # gtest_discover_tests cannot carry an environment of more than one variable, so a test
  # program that needs one is registered as a single CTest test.
  if(T_ENV)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
    if(T_LABELS)
      set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
  else()
    include(GoogleTest)
    if(T_LABELS)
      gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
    else()
      gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
