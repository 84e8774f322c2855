# What the capture tests need beyond the other window tests (each *_test.cpp here is already a
# test program): the component they call, the decoder they read pictures with, the font, and a
# registry file of their own, never the user's.
find_package(ZXing REQUIRED)
find_package(X11)

foreach(subject capture capture_layout bridge capture_xkb capture_wedge capture_install cardcomparison)
  set(name ${subject}_test)
  target_link_libraries(${name} PRIVATE glyphcoder_encoder testsupport_refsymbol testsupport_xvfb ZXing::ZXing
                                        ${CMAKE_DL_LIBS})
  target_compile_definitions(${name} PRIVATE BARLOG_FONT_DIR="${BARLOG_RUNTIME_DIR}")
  target_compile_definitions(${name} PRIVATE GLYPHCODER_LIBRARY="$<TARGET_FILE:glyphcoder>")
  set_tests_properties(app.${subject} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BARLOG_AUTOMATION_REGISTRY=${CMAKE_CURRENT_BINARY_DIR}/${name}-unused.reg"
    LABELS "app;capture")
endforeach()

# This one starts a private Xvfb itself and puts the window on it.
target_link_libraries(capture_xkb_test PRIVATE X11::X11 testsupport_wedge)
set_tests_properties(app.capture_xkb PROPERTIES LABELS "app;capture;xvfb")
# So does this one, and its scanner presses keys through XTest.
target_link_libraries(capture_wedge_test PRIVATE testsupport_wedge)
set_tests_properties(app.capture_wedge PROPERTIES LABELS "app;capture;xvfb")
# So does the test card's way from its stored truth through typed scans to its figures.
target_link_libraries(cardcomparison_test PRIVATE testsupport_wedge)
set_tests_properties(app.cardcomparison PROPERTIES LABELS "app;capture;compare;xvfb")

# The set-up of a program folder copies what the build put into it. The tools are added after
# the program, so the dependencies are set once every folder has been read.
function(_barlog_capture_install_deps)
  add_dependencies(capture_install_test regsvr glyphcoder barlog_font Barlog)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _barlog_capture_install_deps)

# Several workstations (testsupport/workstation.cpp) started at once on one database.
target_compile_definitions(workstations_test PRIVATE WORKSTATION="$<TARGET_FILE:workstation>"
                                                    BARLOG_PROGRAM_DIR="${BARLOG_RUNTIME_DIR}")
add_dependencies(workstations_test workstation barlog_templates)
set_tests_properties(app.workstations PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BARLOG_AUTOMATION_REGISTRY=${CMAKE_CURRENT_BINARY_DIR}/workstations_test-unused.reg;QTEST_FUNCTION_TIMEOUT=900000"
  LABELS "app;capture;network")
