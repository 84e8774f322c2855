# The layers of the project, checked when the build is configured: a library or program may link
# only the project libraries named for it here, directly or through another library, and its
# public include folders lie inside its own folder, so that its users see its headers only. Libraries from
# outside the project (Qt, SQLite, zxing-cpp, X11) are not counted. Every library and program of
# the project has a row; one without a row fails the configuration, so that a new target is
# placed in a layer when it is made.
#
# Test, benchmark and fuzz programs and the libraries only they use are known by their folder: one
# named tests/ anywhere, or bench/, fuzz/ or testsupport/ at the top. They have no row and may
# reach across layers to look at what they test.
#
#   encoder/              nothing
#   platform/files/read/  nothing (the bounded reader of regular files)
#   platform/automation/  the bounded reader
#   component/            the encoder and the automation layer
#   platform/keyboard/    nothing
#   platform/files/       nothing
#   platform/report/      platform/files and its reader only (never app/)
#   app/bridge/           the automation layer
#   app/capture/          nothing
#   app/compare/          nothing
#   app/schema/           nothing
#   app/state/            app/schema, platform/files and its reader
#   app/records/          app/state, app/schema, app/compare, platform/report (a value prints as a
#                         grid shows it), platform/files
#   app/testcard/         the encoder (the modules of the card's symbols), app/compare (the samples
#                         it makes), platform/report (the rows the card prints) and platform/files
#   app/window/           app/records, app/state, app/schema, app/testcard, capture/, compare/,
#                         bridge/, platform/report, platform/files, platform/keyboard,
#                         platform/automation; never the component, which it creates at run time
#   app/ (Barlog)         app/window and what it links
#   tools/                the encoder, its image library, the automation layer, the bounded reader
#
# What the automation layer links comes along into everything that links it: its users' rows name
# the reader as well.
set(BARLOG_LAYERS
  "glyphcoder_encoder:"
  "glyphcoder_image:glyphcoder_encoder"
  "barlog_fileread:"
  "automation:barlog_fileread"
  "glyphcoder_component:glyphcoder_encoder,automation,barlog_fileread"
  "glyphcoder:glyphcoder_encoder,automation,barlog_fileread"
  "keyboard:"
  "barlog_files:"
  "barlog_report:barlog_files,barlog_fileread"
  "barlog_capture:"
  "barlog_compare:"
  "barlog_bridge:automation,barlog_fileread"
  "barlog_schema:"
  "barlog_state:barlog_schema,barlog_files,barlog_fileread"
  "barlog_records:barlog_state,barlog_schema,barlog_compare,barlog_report,barlog_files,barlog_fileread"
  "barlog_testcard:glyphcoder_encoder,barlog_compare,barlog_report,barlog_files,barlog_fileread"
  "barlog_window:barlog_testcard,glyphcoder_encoder,barlog_records,barlog_state,barlog_schema,barlog_compare,barlog_capture,barlog_report,barlog_files,barlog_bridge,keyboard,automation,barlog_fileread"
  "Barlog:barlog_window,barlog_testcard,glyphcoder_encoder,barlog_records,barlog_state,barlog_schema,barlog_compare,barlog_capture,barlog_report,barlog_files,barlog_bridge,keyboard,automation,barlog_fileread"
  "pdf417enc:glyphcoder_encoder,glyphcoder_image,barlog_fileread"
  "regsvr:automation,barlog_fileread"
  "autoinvoke_arguments:automation,barlog_fileread"
  "autoinvoke:autoinvoke_arguments,automation,barlog_fileread")

# The project libraries a target links, directly and through others.
function(_barlog_linked_targets target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    set(links "")
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${current} ${prop})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    foreach(link ${links})
      # $<LINK_ONLY:x> and similar wrappers still link x.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      if(NOT TARGET "${link}")
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      if(imported OR link STREQUAL target OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      list(APPEND queue ${link})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The include folders a target hands to its users that lie outside its own folder: a library that
# exported a folder above its own would let every user include any header of the tree.
function(_barlog_foreign_include_dirs target out)
  get_target_property(own ${target} SOURCE_DIR)
  get_target_property(build ${target} BINARY_DIR)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(foreign "")
  if(dirs)
    foreach(dir ${dirs})
      # The build tree's form is the one compiled against; the installed form is not checked.
      string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" dir "${dir}")
      if(dir MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(IS_PREFIX own "${dir}" NORMALIZE in_sources)
      cmake_path(IS_PREFIX build "${dir}" NORMALIZE in_build)
      if(NOT in_sources AND NOT in_build)
        list(APPEND foreign "${dir}")
      endif()
    endforeach()
  endif()
  set(${out} ${foreign} PARENT_SCOPE)
endfunction()

# The targets defined in dir and the folders below it.
function(_barlog_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _barlog_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether a target is a test, benchmark or fuzz program or a library only they use: defined in a
# folder named tests, or in bench/, fuzz/ or testsupport/ at the top of the project.
function(_barlog_is_test_target target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${dir})
  if(relative MATCHES "^(bench|fuzz|testsupport)(/|$)" OR relative MATCHES "(^|/)tests(/|$)")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Fails the configuration for every target that links a project library its layer does not allow,
# that gives its users an include folder outside its own, or that is a library or program of the
# project without a row.
function(barlog_check_layers)
  set(violations "")
  set(rows "")
  foreach(rule ${BARLOG_LAYERS})
    string(REPLACE ":" ";" parts "${rule}")
    list(GET parts 0 target)
    list(APPEND rows ${target})
    if(NOT TARGET ${target})
      continue()
    endif()
    set(allowed "")
    list(LENGTH parts n)
    if(n GREATER 1)
      list(GET parts 1 allowed)
      string(REPLACE "," ";" allowed "${allowed}")
    endif()
    _barlog_linked_targets(${target} linked)
    foreach(link ${linked})
      if(NOT link IN_LIST allowed)
        string(APPEND violations "\n  ${target} may not link ${link}")
      endif()
    endforeach()
  endforeach()
  # Every library and program of the project, listed above or not (test support included).
  _barlog_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type MATCHES "_LIBRARY$")
      _barlog_is_test_target(${target} test)
      if(NOT test AND NOT target IN_LIST rows)
        string(APPEND violations "\n  ${target} has no row in BARLOG_LAYERS")
      endif()
    endif()
    if(NOT type MATCHES "_LIBRARY$")
      continue()
    endif()
    _barlog_foreign_include_dirs(${target} foreign)
    foreach(dir ${foreign})
      string(APPEND violations "\n  ${target} may not export the include folder ${dir}")
    endforeach()
  endforeach()
  if(violations)
    message(FATAL_ERROR "layer rules broken (cmake/Layers.cmake):${violations}")
  endif()
endfunction()
