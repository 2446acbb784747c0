# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack -G DEB` in the build directory, or the `package` target):
#
#   bin/cadenzo                         the program and its companion commands (frame/)
#   share/man/man1/cadenzo.1.gz         man cadenzo (docs/cadenzo.1)
#   share/doc/cadenzo/README.md         README.md
#   share/doc/cadenzo/docs/*.md         docs/*.md, beside README.md as its links expect
#   share/doc/cadenzo/copyright         cmake/debian/copyright
#   share/doc/cadenzo/changelog.gz      cmake/debian/changelog
#
# The man page and the changelog are installed compressed (gzip -9n: no name,
# no time stamp, so two builds give the same bytes), as Debian wants them;
# `man -l` and `man cadenzo` read them as they are. Included before the
# folders, so that GNUInstallDirs and the directory permissions hold for every
# install() of the project.

include(GNUInstallDirs)

# Directories made by the install are 0755 less the umask of whoever
# installs: never group-writable (0775 under umask 002), but a stricter umask
# still takes its bits away (CMake applies it to the directories it makes).
# The package's directories are made 0755 whatever the umask by
# cmake/debian/directories.cmake.
set(_cz_dir_permissions
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(_cz_file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${_cz_dir_permissions})

find_program(CADENZO_GZIP gzip REQUIRED)
set(_cz_man_page ${PROJECT_BINARY_DIR}/cadenzo.1.gz)
set(_cz_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
foreach(_pair "docs/cadenzo.1;${_cz_man_page}" "cmake/debian/changelog;${_cz_changelog}")
  list(GET _pair 0 _source)
  list(GET _pair 1 _compressed)
  add_custom_command(
    OUTPUT ${_compressed}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${CADENZO_GZIP}
            ${PROJECT_SOURCE_DIR}/${_source} ${_compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/${_source}
    COMMENT "Compressing ${_source}"
    VERBATIM)
endforeach()
add_custom_target(cadenzo_install_docs ALL DEPENDS ${_cz_man_page} ${_cz_changelog})

install(FILES ${_cz_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        PERMISSIONS ${_cz_file_permissions})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
              ${_cz_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} PERMISSIONS ${_cz_file_permissions})
# Read when installing, so every document in docs/ goes, the newest included.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILE_PERMISSIONS ${_cz_file_permissions} DIRECTORY_PERMISSIONS ${_cz_dir_permissions}
        FILES_MATCHING PATTERN "*.md")

# The Debian package.
set(CADENZO_MAINTAINER "Cadenzo maintainers <maintainers@users.noreply.c-seed-084ee062.example>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cadenzo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${CADENZO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bicycle training logbook for the terminal")
# The extended description, as lines of the control file (CPack indents them
# and turns the empty line into " .").
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Cadenzo keeps a cyclist's riders, bicycles with their components, rides,"
  "gearing set-ups and body weight in five keyed data files (SQLite databases"
  "any SQLite tool can read), and works on them through a two-column menu on"
  "an 80x25 colour text screen with the PC keyboard, in any terminal. It prints"
  "log books and forms to a file, a command such as lp, or PDF pages, and has a"
  "gearing chart, a target heart-rate zone and a calorie table."
  ""
  "Companion commands of the same program export and import the data as CSV,"
  "import rides from the GPX, TCX and FIT files of bike computers, check the"
  "files, and summarise the rides per week, month or year, with a bar chart.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # cadenzo_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CADENZO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: one package for every shared library the binary links, with the
# versions dpkg-shlibdeps finds in their symbols files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# And what the program reads that no library names: the font of the PDF pages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# Printing to lp takes the CUPS client; the data files open in the sqlite3
# shell. Nothing is recommended: import-rides reads every format itself.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client, sqlite3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${_cz_dir_permissions})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/directories.cmake)
set(CPACK_STRIP_FILES ON)  # the debugging symbols stay in the build tree
# `package_source`: the sources without builds and the repository.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/" "/\\\\.git$")
include(CPack)
