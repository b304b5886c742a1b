# Helpers that give every target of ours the same standard, warnings and sanitizers.

set(SLIMEGATE_WARNINGS -Wall -Wextra -Wpedantic)
if(SLIMEGATE_WERROR)
  list(APPEND SLIMEGATE_WARNINGS -Werror)
endif()

if(SLIMEGATE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(SLIMEGATE_ASSERTS=1)
endif()
add_compile_definitions($<$<CONFIG:Debug>:SLIMEGATE_ASSERTS=1>)

function(slimegate_configure target)
  target_compile_options(${target} PRIVATE ${SLIMEGATE_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# slimegate_library(NAME DIRS dir... LINKS lib...): one library of a layer, sources globbed
# from the listed folders of src/ (so that adding a file needs no edit here).
function(slimegate_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS;PRIVATE_LINKS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # a layer whose first files have not landed yet still links
    set(sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} STATIC ${sources})
  add_library(slimegate::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  slimegate_configure(${name})
endfunction()

# slimegate_test_suite(NAME DIRS dir... LINKS lib...): one GoogleTest executable from tests/<dir>.
function(slimegate_test_suite name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS;LABELS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SLIMEGATE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  slimegate_configure(${name})
  # One variable per property: a list value would lose all but its first entry on the way
  # through test discovery.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}"
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen" ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
endfunction()

# slimegate_benchmark(NAME SOURCES file... LINKS lib...)
function(slimegate_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  slimegate_configure(${name})
endfunction()
