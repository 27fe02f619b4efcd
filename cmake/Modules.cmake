# One target per layer module. Each layer's headers are reached as "<layer>/<module>/File.h" through
# an include folder of its own in the build tree (a symbolic link to the source layer), so a target
# sees a layer's headers only when it links one of that layer's targets: platform cannot include
# library or game, and library cannot include game.
set(SR_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)
foreach(layer platform library game)
  file(MAKE_DIRECTORY ${SR_INCLUDE_ROOT}/${layer})
  if(NOT EXISTS ${SR_INCLUDE_ROOT}/${layer}/${layer})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${SR_INCLUDE_ROOT}/${layer}/${layer} SYMBOLIC)
  endif()
endforeach()

set(SR_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# sr_module(<layer> <name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Defines target <layer>_<name> (alias <layer>::<name>).
function(sr_module layer name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(target ${layer}_${name})
  list(FILTER M_SOURCES INCLUDE REGEX "\\.(cpp|c)$")
  if(M_SOURCES)
    add_library(${target} STATIC ${M_SOURCES})
    target_include_directories(${target} PUBLIC ${SR_INCLUDE_ROOT}/${layer})
    target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
    target_compile_options(${target} PRIVATE ${SR_WARNINGS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${SR_INCLUDE_ROOT}/${layer})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  add_library(${layer}::${name} ALIAS ${target})
endfunction()

# sr_test(<name> SOURCES ... DEPS ...): a GoogleTest executable; tests are discovered at ctest time.
# Tests run with the source tree's assets folder in SR_ASSETS_DIR.
function(sr_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${SR_WARNINGS})
  # One value per property: a ';' inside a property value is lost on the way through discovery.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SR_ASSETS_DIR=${CMAKE_SOURCE_DIR}/assets"
    ENVIRONMENT_MODIFICATION "SDL_VIDEODRIVER=set:dummy")
endfunction()

# sr_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program (never part of the test run).
function(sr_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_options(${name} PRIVATE ${SR_WARNINGS})
endfunction()

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt, in the given order
# first, then the rest alphabetically.
function(sr_add_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  set(ordered ${ARGN})
  foreach(c ${children})
    if(NOT c IN_LIST ordered)
      list(APPEND ordered ${c})
    endif()
  endforeach()
  foreach(c ${ordered})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${c}/CMakeLists.txt)
      add_subdirectory(${c})
    endif()
  endforeach()
endfunction()
