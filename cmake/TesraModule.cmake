# tesra_module(<name> [DIR <folder>] [DEPS <targets>...])
# Declares the static library tesra_<name> from every .cpp below the folder
# (default: the current source folder). The repository root is on the include
# path, so headers are included as "core/EventBus.h".
function(tesra_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${M_DIR}/*.cpp)
  add_library(tesra_${name} STATIC ${srcs})
  target_include_directories(tesra_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tesra_${name} PUBLIC ${M_DEPS})
endfunction()

# tesra_test(<name> DEPS <targets>...)
# Called from tests/<name>/CMakeLists.txt: one GoogleTest binary per source
# folder, from every .cpp in that folder.
function(tesra_test name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR})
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
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR})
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
