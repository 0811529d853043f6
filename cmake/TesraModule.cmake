# Libraries, tests and benchmarks of the project, and the include folders they
# see.
#
# No target has the repository root on its include path. Instead each target
# gets a generated include folder, build/include/<target>/, holding one
# symbolic link per source folder it owns, named after that folder's path
# ("core" → core/, "engine/scene" → engine/scene/). So headers keep their
# spelling ("core/EventBus.h"), and a target sees the headers of its own
# folders and of the libraries it links, and nothing else: an include that
# goes against cmake/Layers.txt does not compile.

set(TESRA_LAYERS_FILE ${PROJECT_SOURCE_DIR}/cmake/Layers.txt)

include(TesraLayers)
tesra_read_layers(${TESRA_LAYERS_FILE})

# tesra_include_folders(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>...)
# Makes each source folder (a path from the repository root) visible to the
# target under its own name.
function(tesra_include_folders target scope)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# tesra_module(<name> [DIRS <folders>...] [EXCLUDE <file names>...] [DEPS <targets>...])
# Declares the static library tesra_<name> from every .cpp below its folders
# (default: the current source folder), leaving out sub-folders that declare
# a library of their own (they have a CMakeLists.txt) and the EXCLUDE files. Folders are paths from
# the repository root. A folder of cmake/Layers.txt links the libraries of the
# folders on its line (see tesra_link_layers); DEPS are further targets (the
# system's libraries, or the engine for test support).
function(tesra_module name)
  cmake_parse_arguments(M "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  if(NOT M_DIRS)
    file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(M_DIRS ${here})
  endif()
  set(srcs "")
  foreach(folder IN LISTS M_DIRS)
    set(dir ${PROJECT_SOURCE_DIR}/${folder})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB_RECURSE own CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
    foreach(cm IN LISTS own)
      get_filename_component(sub ${cm} DIRECTORY)
      list(FILTER found EXCLUDE REGEX "^${sub}/")
    endforeach()
    foreach(x IN LISTS M_EXCLUDE)
      list(REMOVE_ITEM found ${dir}/${x})
    endforeach()
    list(APPEND srcs ${found})
    string(REPLACE "/" "__" key "${folder}")
    set_property(GLOBAL PROPERTY TESRA_LIBRARY_OF_${key} tesra_${name})
  endforeach()
  add_library(tesra_${name} STATIC ${srcs})
  tesra_include_folders(tesra_${name} PUBLIC ${M_DIRS})
  target_link_libraries(tesra_${name} PUBLIC ${M_DEPS})
  set_property(TARGET tesra_${name} PROPERTY TESRA_FOLDERS ${M_DIRS})
  set_property(GLOBAL APPEND PROPERTY TESRA_MODULES tesra_${name})
endfunction()

# Called once every library is declared: each library of a folder in
# cmake/Layers.txt links the libraries that hold the folders on its line (a
# folder whose library does not exist yet is skipped). A library folder that
# the table does not list is an error: every game and engine folder has its
# line there.
function(tesra_link_layers)
  get_property(modules GLOBAL PROPERTY TESRA_MODULES)
  foreach(target IN LISTS modules)
    get_property(folders TARGET ${target} PROPERTY TESRA_FOLDERS)
    foreach(folder IN LISTS folders)
      if(NOT folder IN_LIST TESRA_LAYER_FOLDERS)
        if(folder MATCHES "^(tests|bench|tools)/")
          continue()
        endif()
        message(FATAL_ERROR "${folder}/ (${target}) has no line in cmake/Layers.txt")
      endif()
      string(REPLACE "/" "__" key "${folder}")
      foreach(allowed IN LISTS TESRA_LAYER_ALLOWS_${key})
        string(REPLACE "/" "__" akey "${allowed}")
        get_property(lib GLOBAL PROPERTY TESRA_LIBRARY_OF_${akey})
        if(lib AND NOT lib STREQUAL target)
          target_link_libraries(${target} PUBLIC ${lib})
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# tesra_test(<name> DEPS <targets>...)
# Called from tests/<name>/CMakeLists.txt: one GoogleTest binary per source
# folder, from every .cpp in that folder. It sees its own folder as
# "tests/<name>/", the header-only helpers of tests/support (the driver itself
# needs tesra_test_support linked), and what it links.
function(tesra_test name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest_main)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  tesra_include_folders(test_${name} PRIVATE ${here} tests/support)
  target_compile_definitions(test_${name} PRIVATE
    TESRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TESRA_ASSETS="${PROJECT_SOURCE_DIR}/assets"
    TESRA_ARTEFACTS_DIR="${PROJECT_BINARY_DIR}/test-artefacts")
  # NO_PRETTY_VALUES: CTest names are the test names, never a parameter's
  # printed value (which may hold addresses that change from run to run).
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "TESRA_ASSETS_DIR=${PROJECT_SOURCE_DIR}/assets")
endfunction()

# tesra_bench(<name> DEPS <targets>...), from bench/<name>/CMakeLists.txt:
# every .cpp in that folder becomes the suite bench_<name>.
function(tesra_bench name)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(bench_${name} ${srcs})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  tesra_include_folders(bench_${name} PRIVATE ${here})
  target_compile_definitions(bench_${name} PRIVATE TESRA_ASSETS="${PROJECT_SOURCE_DIR}/assets")
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt, in
# name order (tests/, bench/, tools/: one folder per binary or tool).
function(tesra_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT dirs)
  foreach(d IN LISTS dirs)
    if(IS_DIRECTORY ${d} AND EXISTS ${d}/CMakeLists.txt)
      get_filename_component(n ${d} NAME)
      add_subdirectory(${n})
    endif()
  endforeach()
endfunction()
