# Runs inside cpack after the install rules filled the staging folder, before the package is
# made: moves the program folder to the package's program folder and adds the system-wide parts.
set(root ${CPACK_TEMPORARY_DIRECTORY})
set(prefix ${root}${CPACK_PACKAGING_INSTALL_PREFIX})
set(bin ${prefix}/${CPACK_BARLOG_BIN})
if(NOT IS_DIRECTORY ${bin})
  message(FATAL_ERROR "stage: ${bin} is missing")
endif()

file(GLOB entries RELATIVE ${bin} ${bin}/*)
foreach(e ${entries})
  file(RENAME ${bin}/${e} ${prefix}/${e})
endforeach()
file(REMOVE_RECURSE ${bin})

# Shared libraries need no execute bit; the programs keep theirs.
file(GLOB libs ${prefix}/*.so ${prefix}/*.so.*)
foreach(lib ${libs})
  file(CHMOD ${lib} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

# Tells Barlog that this folder is shared by every user of the machine (README: "Install from the package").
file(COPY ${CPACK_BARLOG_PACKAGING_DIR}/per-user-state DESTINATION ${prefix})

set(fonts ${root}/usr/share/fonts/truetype/barlog)
file(MAKE_DIRECTORY ${fonts})
file(RENAME ${prefix}/${CPACK_BARLOG_FONT} ${fonts}/${CPACK_BARLOG_FONT})

file(COPY ${CPACK_BARLOG_PACKAGING_DIR}/barlog.desktop DESTINATION ${root}/usr/share/applications)
file(MAKE_DIRECTORY ${root}/usr/share/icons/hicolor/scalable/apps)
file(COPY_FILE ${CPACK_BARLOG_ICON} ${root}/usr/share/icons/hicolor/scalable/apps/barlog.svg)

file(MAKE_DIRECTORY ${root}/usr/bin)
file(CREATE_LINK ../lib/barlog/Barlog ${root}/usr/bin/barlog SYMBOLIC)
file(CREATE_LINK ../lib/barlog/pdf417enc ${root}/usr/bin/pdf417enc SYMBOLIC)

set(doc ${root}/usr/share/doc/barlog)
file(MAKE_DIRECTORY ${doc})
file(COPY ${CPACK_BARLOG_PACKAGING_DIR}/debian/copyright DESTINATION ${doc})
file(READ ${CPACK_BARLOG_PACKAGING_DIR}/debian/changelog changelog)
string(REPLACE "@VERSION@" "${CPACK_PACKAGE_VERSION}" changelog "${changelog}")
file(WRITE ${root}/changelog "${changelog}")
execute_process(COMMAND gzip -9nc ${root}/changelog OUTPUT_FILE ${doc}/changelog.gz RESULT_VARIABLE rc)
file(REMOVE ${root}/changelog)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "stage: gzip failed")
endif()

# Whatever the umask of the build: files 0644, folders and programs 0755.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${root}/usr/*)
foreach(f ${staged})
  if(IS_SYMLINK ${f})
    continue()
  elseif(IS_DIRECTORY ${f})
    file(CHMOD ${f} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
foreach(f ${staged})
  if(NOT IS_SYMLINK ${f} AND NOT IS_DIRECTORY ${f})
    file(READ ${f} head LIMIT 4 HEX)
    if(head STREQUAL "7f454c46" AND NOT f MATCHES "\\.so(\\.[0-9.]+)?$")
      file(CHMOD ${f} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD ${f} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endif()
endforeach()
