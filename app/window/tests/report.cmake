# What the browsing and report tests need beyond the other window tests: the component that codestr
# creates (registered in a private registry file), the decoder that reads the printed symbols, and
# the font and templates in the program folder.
if(NOT TARGET ZXing::ZXing)
  find_package(ZXing REQUIRED)
endif()
foreach(subject browse report reportwork)
  set(name ${subject}_test)
  target_link_libraries(${name} PRIVATE glyphcoder_encoder ZXing::ZXing ${CMAKE_DL_LIBS})
  target_compile_definitions(${name} PRIVATE BARLOG_PROGRAM_DIR="${BARLOG_RUNTIME_DIR}")
  add_dependencies(${name} barlog_font barlog_templates)
  target_compile_definitions(${name} PRIVATE GLYPHCODER_LIBRARY="$<TARGET_FILE:glyphcoder>")
  set_tests_properties(app.${subject} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BARLOG_AUTOMATION_REGISTRY=${CMAKE_CURRENT_BINARY_DIR}/${name}-unused.reg"
    LABELS "app;report")
endforeach()

# The report's data source reads the shipped template's fields over a real SQLite file.
target_compile_definitions(reportdataset_test PRIVATE BARLOG_PROGRAM_DIR="${BARLOG_RUNTIME_DIR}")
add_dependencies(reportdataset_test barlog_font barlog_templates)
set_tests_properties(app.reportdataset PROPERTIES LABELS "app;report")
