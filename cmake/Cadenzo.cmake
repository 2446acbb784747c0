# Project-wide compile settings, the helpers that make one library per folder
# and record the layering, and the one loop that adds subfolders.

add_library(cz_settings INTERFACE)
target_compile_options(cz_settings INTERFACE -Wall -Wextra)
if(CADENZO_WERROR)
  target_compile_options(cz_settings INTERFACE -Werror)
endif()
if(CADENZO_SANITIZE)
  target_compile_options(cz_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(cz_settings INTERFACE -fsanitize=address,undefined)
endif()
# Every include names its layer: #include "runtime/values.h".
target_include_directories(cz_settings INTERFACE ${PROJECT_SOURCE_DIR})

# The layering: each folder of the program is one library, made by
# cz_library() or, with no folder of its own, by cz_umbrella(). What a
# library declares it uses (DEPS) is also what its folder may include: its
# own headers, and the headers of the libraries it declares and of theirs,
# transitively. A library with a PUBLIC_HEADER (a family of the runtime)
# shows only that header to the folders of other libraries; without one,
# every header of its folder is public. At the end of the configure step
# these rules are written to ${PROJECT_BINARY_DIR}/layering.txt, one line per
# library folder:
#
#   FOLDER PUBLIC-HEADER-or-* FOLDER-IT-MAY-INCLUDE ...
#
# which tests/layering_test.sh (CTest's `layering`) checks every quoted
# #include of the folders against. Tests and benchmarks are no libraries of
# the layering: they may look inside the families.
set_property(GLOBAL PROPERTY CZ_LIBRARIES "")

# cz_library(NAME [PUBLIC_HEADER header] [DEPS ...]): a static library of
# every .cpp in the calling folder and its subfolders but main.cpp and those
# of a subfolder with a CMakeLists.txt of its own (a library of its own); an
# interface library for a folder of headers alone. DEPS: the libraries it
# links, ours and others'.
function(cz_library name)
  cmake_parse_arguments(ARG "" "PUBLIC_HEADER" "DEPS" ${ARGN})
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${here}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${here}/*/CMakeLists.txt)
  foreach(list_file IN LISTS own_lists)
    get_filename_component(own ${list_file} DIRECTORY)
    foreach(source IN LISTS sources)
      string(FIND "${source}" "${own}/" at)
      if(at EQUAL 0)
        list(REMOVE_ITEM sources ${source})
      endif()
    endforeach()
  endforeach()
  if(ARG_PUBLIC_HEADER AND NOT EXISTS ${here}/${ARG_PUBLIC_HEADER})
    message(FATAL_ERROR "cz_library(${name}): no ${here}/${ARG_PUBLIC_HEADER}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC cz_settings ${ARG_DEPS})
  else()  # headers only
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE cz_settings ${ARG_DEPS})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${here})
  _cz_layer(${name} "${folder}" "${ARG_PUBLIC_HEADER}" "${ARG_DEPS}")
endfunction()

# cz_umbrella(NAME DEPS ...): an interface library that is its DEPS together,
# for whoever uses all of them (cz_runtime: the runtime's families).
function(cz_umbrella name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  _cz_layer(${name} "" "" "${ARG_DEPS}")
endfunction()

function(_cz_layer name folder public deps)
  get_property(libraries GLOBAL PROPERTY CZ_LIBRARIES)
  foreach(other IN LISTS libraries)
    get_property(taken TARGET ${other} PROPERTY CZ_FOLDER)
    if(folder AND taken STREQUAL folder)
      message(FATAL_ERROR "${name} and ${other} are both the library of ${folder}")
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY CZ_FOLDER "${folder}")
  set_property(TARGET ${name} PROPERTY CZ_PUBLIC_HEADER "${public}")
  set_property(TARGET ${name} PROPERTY CZ_DEPS "${deps}")
  set_property(GLOBAL APPEND PROPERTY CZ_LIBRARIES ${name})
endfunction()

# The libraries `name` declares, transitively, itself included; only ours
# count (a DEPS entry such as PkgConfig::SQLITE3 is no layer).
function(_cz_layers_of name out)
  get_property(libraries GLOBAL PROPERTY CZ_LIBRARIES)
  set(reached ${name})
  set(queue ${name})
  while(queue)
    list(POP_FRONT queue current)
    get_property(deps TARGET ${current} PROPERTY CZ_DEPS)
    foreach(dep IN LISTS deps)
      if(dep IN_LIST libraries AND NOT dep IN_LIST reached)
        list(APPEND reached ${dep})
        list(APPEND queue ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

function(_cz_write_layering)
  get_property(libraries GLOBAL PROPERTY CZ_LIBRARIES)
  set(rules "# The layering the libraries declare (cmake/Cadenzo.cmake): FOLDER\n")
  string(APPEND rules "# PUBLIC-HEADER-or-* FOLDER-IT-MAY-INCLUDE ...\n")
  foreach(library IN LISTS libraries)
    get_property(folder TARGET ${library} PROPERTY CZ_FOLDER)
    if(NOT folder)
      continue()
    endif()
    get_property(public TARGET ${library} PROPERTY CZ_PUBLIC_HEADER)
    if(NOT public)
      set(public "*")
    endif()
    _cz_layers_of(${library} layers)
    set(allowed "")
    foreach(layer IN LISTS layers)
      get_property(layer_folder TARGET ${layer} PROPERTY CZ_FOLDER)
      if(layer_folder)
        list(APPEND allowed ${layer_folder})
      endif()
    endforeach()
    list(SORT allowed)
    string(JOIN " " allowed ${allowed})
    string(APPEND rules "${folder} ${public} ${allowed}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layering.txt "${rules}")
endfunction()
# Once every folder has declared its libraries.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _cz_write_layering)

# cz_add_subfolders([folder ...]): adds the subfolders of the calling folder
# that have a CMakeLists.txt of their own: first those named, in the order
# given (bottom up: a layer before the layers that build on it), then every
# other one, in name order. A named folder without a CMakeLists.txt is an
# error.
function(cz_add_subfolders)
  foreach(_cz_named IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_cz_named}/CMakeLists.txt)
      message(FATAL_ERROR "cz_add_subfolders: ${CMAKE_CURRENT_SOURCE_DIR}/${_cz_named} "
                          "has no CMakeLists.txt")
    endif()
  endforeach()
  file(GLOB _cz_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} LIST_DIRECTORIES true
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _cz_children)
  set(_cz_folders ${ARGN})
  foreach(_cz_child IN LISTS _cz_children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_cz_child}/CMakeLists.txt
       AND NOT _cz_child IN_LIST _cz_folders)
      list(APPEND _cz_folders ${_cz_child})
    endif()
  endforeach()
  foreach(_cz_folder IN LISTS _cz_folders)
    add_subdirectory(${_cz_folder})
  endforeach()
endfunction()
