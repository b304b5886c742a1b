# What `cmake --install` puts under the prefix, by component:
#   runtime      the game (games/, where Debian puts games), the metaball tool (bin/), the assets,
#                their manual pages and the copyright and changelog files
#   development  the metaball toolkit with the engine layers it needs as static libraries, their
#                headers, a CMake package and a pkg-config file
#   python       the Python module (when it is built)
# Tests, benchmarks and the level generator stay out. `cmake --install --strip` strips the
# programs and the module, and drops the archives' debug information.
include(CMakePackageConfigHelpers)

set(SLIMEGATE_INSTALL_GAMESDIR games CACHE PATH "Folder of the game's program, below the prefix")
set(SLIMEGATE_MAINTAINER "slimegate developers <developers@slimegate.example>")
set(SLIMEGATE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/slimegate)
# The toolkit and everything it links, bottom up.
set(SLIMEGATE_EXPORTED
  engine_core engine_physics metaball_cells metaball_builder metaball_model metaball_io metaball)

if(TARGET slimegate)
  install(TARGETS slimegate RUNTIME DESTINATION ${SLIMEGATE_INSTALL_GAMESDIR} COMPONENT runtime)
endif()
if(TARGET metaball_cli)
  install(TARGETS metaball_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()
# AssetLoader::Locate finds share/slimegate/assets above the installed program.
include(cmake/InstallAssets.cmake)
slimegate_install_assets(${PROJECT_SOURCE_DIR}/assets ${CMAKE_INSTALL_DATADIR}/slimegate/assets runtime)

# Manual pages from the programs' own --help, made after the programs are built.
set(man_pages)
function(slimegate_man_page target section name summary)
  if(NOT TARGET ${target} OR CMAKE_CROSSCOMPILING)  # a cross-built program cannot run here
    return()
  endif()
  set(out ${CMAKE_BINARY_DIR}/man/${name}.${section}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${name} -DSECTION=${section}
            "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} "-DSUBCOMMANDS=${ARGN}" -DOUT=${out}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake VERBATIM)
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT runtime)
  set(man_pages ${man_pages} ${out} PARENT_SCOPE)
endfunction()
slimegate_man_page(slimegate 6 slimegate "squeeze a slime through the openings of gates")
slimegate_man_page(metaball_cli 1 metaball "build, sculpt, export and preview metaball meshes"
  build sculpt cases render)
add_custom_target(man_pages ALL DEPENDS ${man_pages})

# Each package's copyright (the licence and the third-party code compiled in) and changelog,
# where Debian looks for them; a plain install gets them too.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE mit)
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" mit "${mit}")
string(REGEX REPLACE "\n$" "" mit "${mit}")
string(REGEX REPLACE "\n\n" "\n.\n" mit "${mit}")
string(REPLACE "\n" "\n " mit "${mit}")
set(SLIMEGATE_MIT_TEXT " ${mit}")
configure_file(packaging/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
foreach(component IN ITEMS "runtime;slimegate" "development;slimegate-dev" "python;python3-slimegate")
  list(GET component 0 name)
  list(GET component 1 package)
  if(name STREQUAL "python" AND NOT TARGET slimegate_python)
    continue()
  endif()
  install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${name})
endforeach()

install(TARGETS ${SLIMEGATE_EXPORTED} EXPORT slimegateTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
set(pkg_libs)
foreach(lib IN LISTS SLIMEGATE_EXPORTED)
  # Installed beside other libraries, the archives carry the project's name:
  # libslimegate_engine_core.a.
  set_target_properties(${lib} PROPERTIES OUTPUT_NAME slimegate_${lib})
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    list(PREPEND pkg_libs -lslimegate_${lib})  # pkg-config links top down
    # A stripped install (`cmake --install --strip`, the packages) drops an archive's debug
    # information, most of its size; the symbol table stays for linking.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${lib}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT development)
  endif()
  # The headers under include/slimegate/, laid out as in src/.
  get_target_property(dirs ${lib} SLIMEGATE_SOURCE_DIRS)  # none for the toolkit's umbrella
  if(NOT dirs)
    continue()
  endif()
  foreach(dir IN LISTS dirs)
    install(DIRECTORY src/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/slimegate/${dir}
      COMPONENT development FILES_MATCHING PATTERN "*.h")
  endforeach()
endforeach()

install(EXPORT slimegateTargets NAMESPACE slimegate:: DESTINATION ${SLIMEGATE_CMAKE_DIR}
  COMPONENT development)
string(REPLACE ";" " " SLIMEGATE_COMPONENTS "${SLIMEGATE_EXPORTED}")
configure_package_config_file(cmake/slimegateConfig.cmake.in
  ${CMAKE_BINARY_DIR}/slimegateConfig.cmake INSTALL_DESTINATION ${SLIMEGATE_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/slimegateConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/slimegateConfig.cmake ${CMAKE_BINARY_DIR}/slimegateConfigVersion.cmake
  DESTINATION ${SLIMEGATE_CMAKE_DIR} COMPONENT development)

# pkg-config: the prefix is found from the file's own place, so that the tree can move.
file(RELATIVE_PATH SLIMEGATE_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" SLIMEGATE_PC_PREFIX "${SLIMEGATE_PC_PREFIX}")
string(REPLACE ";" " " SLIMEGATE_PC_LIBS "${pkg_libs}")
configure_file(packaging/slimegate.pc.in ${CMAKE_BINARY_DIR}/slimegate.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/slimegate.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
