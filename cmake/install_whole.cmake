# Run by make install: each file is copied beside its place under a
# temporary name, checked against its source, given its mode and only then
# renamed into place. A full disk or any other failure leaves the file that
# was there before as it was (and no temporary behind), and the install
# stops with the file's name.
#   km_install_whole(SOURCE DESTINATION_DIRECTORY PROGRAM|FILE [STRIP])
function(km_install_whole source destination kind)
  get_filename_component(name "${source}" NAME)
  set(directory "$ENV{DESTDIR}${destination}")
  set(target "${directory}/${name}")
  set(temporary "${directory}/.${name}.installing")
  message(STATUS "Installing: ${target}")
  file(MAKE_DIRECTORY "${directory}")
  if(kind STREQUAL "PROGRAM")
    set(mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()

  set(why "")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${temporary}"
    RESULT_VARIABLE status ERROR_VARIABLE why)
  if(status EQUAL 0)
    # A copy cut short without a word is no copy either.
    file(SHA256 "${source}" wanted)
    file(SHA256 "${temporary}" written)
    if(NOT wanted STREQUAL written)
      set(status 1)
      set(why "the copy is not whole")
    endif()
  endif()
  if(status EQUAL 0 AND ARGV3 STREQUAL "STRIP" AND CMAKE_INSTALL_DO_STRIP AND KM_STRIP)
    execute_process(COMMAND "${KM_STRIP}" "${temporary}" RESULT_VARIABLE status ERROR_VARIABLE why)
  endif()
  if(status EQUAL 0)
    file(CHMOD "${temporary}" PERMISSIONS ${mode})
    execute_process(COMMAND "${CMAKE_COMMAND}" -E rename "${temporary}" "${target}"
      RESULT_VARIABLE status ERROR_VARIABLE why)
  endif()
  if(NOT status EQUAL 0)
    file(REMOVE "${temporary}")
    string(STRIP "${why}" why)
    if(why STREQUAL "")
      set(why "status ${status}")
    endif()
    message(FATAL_ERROR "${target} not installed (${why}); what was there is kept as it was")
  endif()
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${destination}/${name}" PARENT_SCOPE)
endfunction()
