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
# and its subfolders, but for a subfolder with a CMakeLists.txt of its own,
# which is a library of its own.
function(cz_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  file(GLOB_RECURSE own_lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(own IN LISTS own_lists)
    get_filename_component(own_dir ${own} DIRECTORY)
    foreach(source IN LISTS sources)
      string(FIND "${source}" "${own_dir}/" at)
      if(at EQUAL 0)
        list(REMOVE_ITEM sources ${source})
      endif()
    endforeach()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC cz_settings ${ARG_DEPS})
endfunction()
