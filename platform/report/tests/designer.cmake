# The designer's tests (Qt Test under the offscreen platform) and the tool that renders its
# screenshots for the documentation.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(NOT TARGET ZXing::ZXing)
  find_package(ZXing REQUIRED)
endif()
set(_designer_tests ${CMAKE_CURRENT_SOURCE_DIR})
get_filename_component(_designer_root ${CMAKE_CURRENT_SOURCE_DIR}/../../.. ABSOLUTE)

add_executable(designer_test ${_designer_tests}/designer_test.cpp
  ${_designer_tests}/test_util.cpp ${_designer_tests}/test_util.h)
target_include_directories(designer_test PRIVATE ${_designer_tests})
target_link_libraries(designer_test PRIVATE barlog_report glyphcoder_encoder Qt6::Test testsupport_readback)
target_compile_definitions(designer_test PRIVATE
  BARLOG_RUNTIME_DIR="${BARLOG_RUNTIME_DIR}"
  REPORT_TEMPLATES_DIR="${_designer_root}/app/templates")
barlog_warnings(designer_test)
add_test(NAME designer_test COMMAND designer_test)
set_tests_properties(designer_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "report;designer")
add_dependencies(designer_test barlog_font)

add_executable(designer_shot ${_designer_tests}/designer_shot.cpp
  ${_designer_tests}/test_util.cpp ${_designer_tests}/test_util.h)
target_include_directories(designer_shot PRIVATE ${_designer_tests})
target_link_libraries(designer_shot PRIVATE barlog_report glyphcoder_encoder testsupport_readback)
target_compile_definitions(designer_shot PRIVATE
  BARLOG_RUNTIME_DIR="${BARLOG_RUNTIME_DIR}"
  REPORT_TEMPLATES_DIR="${_designer_root}/app/templates")
