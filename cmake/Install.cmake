# What `cmake --install` puts under the prefix: the two programs and the assets (component
# runtime), and the metaball toolkit with the engine layers it needs as static libraries, their
# headers and a CMake package (component development). Tests and benchmarks stay out.
include(CMakePackageConfigHelpers)

set(SLIMEGATE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/slimegate)
# The toolkit and everything it links, bottom up.
set(SLIMEGATE_EXPORTED
  engine_core engine_physics metaball_cells metaball_builder metaball_model metaball_io metaball)

foreach(program slimegate metaball_cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  endif()
endforeach()
# AssetLoader::Locate finds share/slimegate/assets beside the installed bin/.
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/slimegate/assets COMPONENT runtime)

install(TARGETS ${SLIMEGATE_EXPORTED} EXPORT slimegateTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
foreach(lib IN LISTS SLIMEGATE_EXPORTED)
  # Installed beside other libraries, the archives carry the project's name:
  # libslimegate_engine_core.a.
  set_target_properties(${lib} PROPERTIES OUTPUT_NAME slimegate_${lib})
  # A stripped install (`cmake --install --strip`, the packages) drops an archive's debug
  # information, most of its size; the symbol table stays for linking.
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${lib}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT development)
  endif()
  # The headers under an include folder of the library's own, laid out as in src/, so that an
  # installed layer sees only its own headers and those of the layers it links.
  get_target_property(dirs ${lib} SLIMEGATE_SOURCE_DIRS)  # none for the toolkit's umbrella
  if(NOT dirs)
    continue()
  endif()
  foreach(dir IN LISTS dirs)
    install(DIRECTORY src/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/slimegate/${lib}/${dir}
      COMPONENT development FILES_MATCHING PATTERN "*.h")
  endforeach()
endforeach()

install(EXPORT slimegateTargets NAMESPACE slimegate:: DESTINATION ${SLIMEGATE_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/slimegateConfig.cmake.in
  ${CMAKE_BINARY_DIR}/slimegateConfig.cmake INSTALL_DESTINATION ${SLIMEGATE_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/slimegateConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/slimegateConfig.cmake ${CMAKE_BINARY_DIR}/slimegateConfigVersion.cmake
  DESTINATION ${SLIMEGATE_CMAKE_DIR} COMPONENT development)
