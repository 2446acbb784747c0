# Project-wide compile settings and the helper that makes one library per folder.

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

# cz_library(NAME folder DEPS ...): a static library of every .cpp in the folder
# and its subfolders.
function(cz_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC cz_settings ${ARG_DEPS})
endfunction()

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
