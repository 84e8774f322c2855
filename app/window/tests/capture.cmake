# What the capture tests need beyond the other window tests (each tst_*.cpp here is already a
# test program): the component they call, the decoder they read pictures with, the font, and a
# registry file of their own, never the user's.
find_package(ZXing REQUIRED)
find_package(X11)

foreach(name tst_capture tst_capture_layout tst_bridge tst_capture_xkb tst_capture_wedge tst_capture_install)
  target_link_libraries(${name} PRIVATE glyphcoder_encoder testsupport_refsymbol testsupport_xvfb ZXing::ZXing
                                        ${CMAKE_DL_LIBS})
  target_compile_definitions(${name} PRIVATE BARLOG_FONT_DIR="${BARLOG_RUNTIME_DIR}")
  target_compile_definitions(${name} PRIVATE GLYPHCODER_LIBRARY="$<TARGET_FILE:glyphcoder>")
  set_tests_properties(app.${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BARLOG_AUTOMATION_REGISTRY=${CMAKE_CURRENT_BINARY_DIR}/${name}-unused.reg"
    LABELS "app;capture")
endforeach()

# This one starts a private Xvfb itself and puts the window on it.
target_link_libraries(tst_capture_xkb PRIVATE X11::X11)
set_tests_properties(app.tst_capture_xkb PROPERTIES LABELS "app;capture;xvfb")
# So does this one, and its scanner presses keys through XTest.
target_link_libraries(tst_capture_wedge PRIVATE X11::X11 X11::Xtst)
set_tests_properties(app.tst_capture_wedge PROPERTIES LABELS "app;capture;xvfb")

# The set-up of a program folder copies what the build put into it. The tools are added after
# the program, so the dependencies are set once every folder has been read.
function(_barlog_capture_install_deps)
  add_dependencies(tst_capture_install regsvr glyphcoder barlog_font Barlog)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _barlog_capture_install_deps)

# Several workstations (testsupport/workstation.cpp) started at once on one database.
target_compile_definitions(tst_workstations PRIVATE WORKSTATION="$<TARGET_FILE:workstation>"
                                                    BARLOG_PROGRAM_DIR="${BARLOG_RUNTIME_DIR}")
add_dependencies(tst_workstations workstation barlog_templates)
set_tests_properties(app.tst_workstations PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BARLOG_AUTOMATION_REGISTRY=${CMAKE_CURRENT_BINARY_DIR}/tst_workstations-unused.reg;QTEST_FUNCTION_TIMEOUT=900000"
  LABELS "app;capture;network")
