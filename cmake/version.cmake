# The one place the programs learn their version and where they are
# installed: generated headers under the build tree, included as
# "platform/version.h" and "platform/install_dirs.h".
include(GNUInstallDirs)

set(KM_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(KM_DATA_SUBDIR korvelin)
file(RELATIVE_PATH KM_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/${KM_DATA_SUBDIR})
configure_file(${CMAKE_SOURCE_DIR}/platform/version.h.in
               ${KM_GENERATED_DIR}/platform/version.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/platform/install_dirs.h.in
               ${KM_GENERATED_DIR}/platform/install_dirs.h @ONLY)
