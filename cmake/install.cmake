# make install: the programs in PREFIX/bin; the help file, its source and the
# site templates (and the example data files the reduction reads) in
# PREFIX/share/korvelin; the man pages in
# PREFIX/share/man/man1 and man5. make uninstall removes what the last
# install wrote, as its manifest lists it.
#
# The rules are made at the end of the top directory, so a program added
# anywhere in the tree is seen, whatever the order of the CMakeLists.

# Every program that is installed, with its man page docs/man/NAME.1, when
# the build has it. Programs in tools/ are added from their sources.
set(KM_PROGRAMS korvelin marquel korvelin-reduce indi_pmx_photometer korvelin-robot)

# Every file goes in whole or not at all (cmake/install_whole.cmake); the
# rules name it for the install script, whose prefix may be another
# (cmake --install --prefix).
install(CODE "set(KM_STRIP \"${CMAKE_STRIP}\")\ninclude(\"${CMAKE_SOURCE_DIR}/cmake/install_whole.cmake\")")
function(km_install_file source destination)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "PROGRAM" "" "")
  if(IS_ABSOLUTE "${destination}")
    set(where "${destination}")
  else()
    set(where "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  if(ARG_PROGRAM)
    install(CODE "km_install_whole(\"${source}\" \"${where}\" PROGRAM STRIP)")
  else()
    install(CODE "km_install_whole(\"${source}\" \"${where}\" FILE)")
  endif()
endfunction()

set(KM_SHARE_SUBDIR ${CMAKE_INSTALL_DATADIR}/${KM_DATA_SUBDIR})
# The build tree holds the shared files where its programs look for an
# installation's: beside build/bin as share/korvelin is beside PREFIX/bin.
get_filename_component(KM_BUILD_SHARE_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${KM_DATA_FROM_BIN} ABSOLUTE)

file(GLOB KM_SITE_TEMPLATES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/site/*.CFG ${CMAKE_SOURCE_DIR}/site/*.cfg
  ${CMAKE_SOURCE_DIR}/site/*.OLS ${CMAKE_SOURCE_DIR}/site/*.ols
  ${CMAKE_SOURCE_DIR}/site/*.RAW)
set(KM_HELP_SOURCE ${CMAKE_SOURCE_DIR}/site/KORVELIN.HLP.src)
file(GLOB KM_MAN1_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
file(GLOB KM_MAN5_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.5)

function(km_install_rules)
  set(programs ${KM_PROGRAMS})
  file(GLOB tool_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*.cpp)
  foreach(src ${tool_sources})
    get_filename_component(name ${src} NAME_WE)
    string(REPLACE "_" "-" exe ${name})
    list(APPEND programs ${exe})
  endforeach()
  list(REMOVE_DUPLICATES programs)

  foreach(program ${programs})
    if(TARGET ${program})
      km_install_file("$<TARGET_FILE:${program}>" ${CMAKE_INSTALL_BINDIR} PROGRAM)
      set(page ${CMAKE_SOURCE_DIR}/docs/man/${program}.1)
      if(EXISTS ${page})
        km_install_file(${page} ${CMAKE_INSTALL_MANDIR}/man1)
      endif()
    endif()
  endforeach()
  foreach(page ${KM_MAN5_PAGES})
    km_install_file(${page} ${CMAKE_INSTALL_MANDIR}/man5)
  endforeach()

  # The shared files, first in the build tree: the help file compiled by the
  # program's own help compiler, the templates copied.
  set(shared ${KM_BUILD_SHARE_DIR}/KORVELIN.HLP)
  add_custom_command(OUTPUT ${KM_BUILD_SHARE_DIR}/KORVELIN.HLP
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KM_BUILD_SHARE_DIR}
    COMMAND korvelin-mkhelp ${KM_HELP_SOURCE} ${KM_BUILD_SHARE_DIR}/KORVELIN.HLP
    DEPENDS korvelin-mkhelp ${KM_HELP_SOURCE}
    COMMENT "Building the help file KORVELIN.HLP")
  foreach(file ${KM_SITE_TEMPLATES} ${KM_HELP_SOURCE})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${KM_BUILD_SHARE_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${KM_BUILD_SHARE_DIR}/${name}
      DEPENDS ${file})
    list(APPEND shared ${KM_BUILD_SHARE_DIR}/${name})
  endforeach()
  add_custom_target(shared_files ALL DEPENDS ${shared})
  foreach(file ${shared})
    km_install_file(${file} ${KM_SHARE_SUBDIR})
  endforeach()

  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND}
      -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
      -DSHARE_SUBDIR=${KM_SHARE_SUBDIR}
      -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing what the last make install wrote")
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL km_install_rules)
