# Run by cpack once the package's files are staged and before it packs them
# (CPACK_PRE_BUILD_SCRIPTS). cpack makes the staging directories under the
# umask it runs with, so under umask 077 the package would hold drwx------
# directories no user could enter: every directory is set to 755, the
# programs in usr/bin to 755 and every other file to 644, whatever the umask.
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "cpack_modes.cmake: no staging directory '${CPACK_TEMPORARY_DIRECTORY}'")
endif()
file(GLOB_RECURSE kalvendo_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS kalvendo_staged)
  if(IS_SYMLINK "${path}")
    continue()
  elseif(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  elseif(path MATCHES "/usr/bin/[^/]+$")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
file(CHMOD "${CPACK_TEMPORARY_DIRECTORY}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
