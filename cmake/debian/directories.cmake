# Run by CPack on the staged tree, after the install into it and before it is
# packed: every directory 0755, as a package's directories must be. The
# install makes the directories it needs under the umask of whoever packages
# (0700 under umask 077), and CPack packs the modes it finds.
file(GLOB_RECURSE _directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(_path IN LISTS _directories)
  if(IS_DIRECTORY "${_path}" AND NOT IS_SYMLINK "${_path}")
    file(CHMOD "${_path}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
