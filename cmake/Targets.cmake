# Helpers that give every target of ours the same standard, warnings and sanitizers.

set(SLIMEGATE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow)
if(SLIMEGATE_WERROR)
  list(APPEND SLIMEGATE_WARNINGS -Werror)
endif()

if(SLIMEGATE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(SLIMEGATE_ASSERTS=1)
endif()
if(SLIMEGATE_FUZZ)
  # Coverage for the fuzzer in every library; only the fuzz targets link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(SLIMEGATE_ASSERTS=1)
endif()
add_compile_definitions($<$<CONFIG:Debug>:SLIMEGATE_ASSERTS=1>)

function(slimegate_configure target)
  target_compile_options(${target} PRIVATE ${SLIMEGATE_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# slimegate_include_root(OUT NAME dir...): an include folder of its own for one target,
# holding links to only the listed folders of src/ (under their own names), so that a target
# given it sees those folders and nothing above them: an upward include fails to compile.
function(slimegate_include_root out name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  foreach(dir IN LISTS ARGN)
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# The listed folders of src/ (or of base) that hold code (a .cpp or a .h file), and their sources.
function(slimegate_code_dirs out_dirs out_sources base)
  set(dirs)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${base}/${dir}/*.cpp ${base}/${dir}/*.h)
    if(found)
      list(APPEND dirs ${dir})
      list(FILTER found INCLUDE REGEX "\\.cpp$")
      list(APPEND sources ${found})
    endif()
  endforeach()
  set(${out_dirs} ${dirs} PARENT_SCOPE)
  set(${out_sources} ${sources} PARENT_SCOPE)
endfunction()

# slimegate_require_links(WHO lib...): stops the configure with a message when one of the
# listed slimegate:: libraries is not defined (a name mistyped, or a library whose folders hold
# no code), instead of letting the target link without it or vanish.
function(slimegate_require_links who)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^slimegate::" AND NOT TARGET ${lib})
      message(FATAL_ERROR "${who} links ${lib}, which is not defined here: no library of that name, "
                          "or its folders of src/ hold no code yet (libraries are defined bottom up)")
    endif()
  endforeach()
endfunction()

# slimegate_library(NAME DIRS dir... LINKS lib... [EXCLUDE regex]): one library of a layer,
# sources globbed from the listed folders of src/ (so that adding a file needs no edit here),
# less those whose path matches EXCLUDE. It exists only when its folders hold code; it sees
# its own folders and, through LINKS, those below.
function(slimegate_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DIRS;LINKS;PRIVATE_LINKS" ${ARGN})
  slimegate_code_dirs(dirs sources ${PROJECT_SOURCE_DIR}/src ${ARG_DIRS})
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT dirs)
    return()
  endif()
  slimegate_require_links(${name} ${ARG_LINKS})
  slimegate_include_root(root ${name} ${dirs})
  # Installed, the headers keep the layout of src/ below include/slimegate/: consumers write
  # <slimegate/metaball/...>, and the headers' own includes ("engine/core/...") find each other
  # through include/slimegate.
  set(includes $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
               $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/slimegate>)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${includes})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    slimegate_configure(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${includes})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
  add_library(slimegate::${name} ALIAS ${name})
  set_property(TARGET ${name} PROPERTY SLIMEGATE_SOURCE_DIRS ${dirs})  # the folders it installs
endfunction()

# slimegate_executable(NAME DIR dir LINKS lib...): a program from the sources of src/<dir>, when
# there are any.
function(slimegate_executable name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  slimegate_require_links(${name} ${ARG_LINKS})
  slimegate_include_root(root ${name} ${ARG_DIR})
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${root})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  slimegate_configure(${name})
endfunction()

# slimegate_test_suite(NAME DIRS dir... LINKS lib...): one GoogleTest executable from tests/<dir>.
function(slimegate_test_suite name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS;LABELS" ${ARGN})
  slimegate_code_dirs(dirs sources ${PROJECT_SOURCE_DIR}/tests ${ARG_DIRS})
  if(NOT sources)
    return()  # no tests yet
  endif()
  slimegate_require_links(${name} ${ARG_LINKS})
  add_executable(${name} ${sources})
  # tests/ for the test helpers; the code under test through the libraries' own folders.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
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
  slimegate_require_links(${name} ${ARG_LINKS})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  slimegate_configure(${name})
endfunction()
