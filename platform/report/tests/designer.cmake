# The designer's tests (Qt Test under the offscreen platform) and the tool that renders its
# screenshots for the documentation.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(NOT TARGET ZXing::ZXing)
  find_package(ZXing REQUIRED)
endif()
set(_designer_tests ${CMAKE_CURRENT_SOURCE_DIR})
get_filename_component(_designer_root ${CMAKE_CURRENT_SOURCE_DIR}/../../.. ABSOLUTE)

add_executable(tst_designer ${_designer_tests}/tst_designer.cpp
  ${_designer_tests}/test_util.cpp ${_designer_tests}/test_util.h)
target_include_directories(tst_designer PRIVATE ${_designer_tests})
target_link_libraries(tst_designer PRIVATE barlog_report glyphcoder_encoder Qt6::Test testsupport_readback)
target_compile_definitions(tst_designer PRIVATE
  BARLOG_RUNTIME_DIR="${BARLOG_RUNTIME_DIR}"
  REPORT_TEMPLATES_DIR="${_designer_root}/app/templates")
barlog_warnings(tst_designer)
add_test(NAME tst_designer COMMAND tst_designer)
set_tests_properties(tst_designer PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "report;designer")
add_dependencies(tst_designer barlog_font)

add_executable(designer_shot ${_designer_tests}/tst_designer_shot.cpp
  ${_designer_tests}/test_util.cpp ${_designer_tests}/test_util.h)
target_include_directories(designer_shot PRIVATE ${_designer_tests})
target_link_libraries(designer_shot PRIVATE barlog_report glyphcoder_encoder testsupport_readback)
target_compile_definitions(designer_shot PRIVATE
  BARLOG_RUNTIME_DIR="${BARLOG_RUNTIME_DIR}"
  REPORT_TEMPLATES_DIR="${_designer_root}/app/templates")
