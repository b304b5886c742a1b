# Debian packages through CPack (`cmake --build --preset default --target package`, or
# scripts/package): slimegate holds the two programs and the assets, slimegate-dev the toolkit's
# libraries, headers and CMake package. The programs' runtime packages are read off the binaries
# by dpkg-shlibdeps; the static libraries carry no such list, so slimegate-dev names the
# development packages their headers and link lines need.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME slimegate)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Slime gate game and metaball toolkit")
set(CPACK_PACKAGE_CONTACT "slimegate developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # name_version_arch.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME slimegate)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "A slime squeezing through gate openings, and the metaball command line tool (build, sculpt, export, preview)")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# libepoxy opens the EGL and GL libraries at run time, so no binary names them; the game's
# text face is a file of fonts-dejavu-core; Mesa's driver draws when there is no GPU.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libegl1, libgl1, fonts-dejavu-core")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "libgl1-mesa-dri")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME slimegate-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "The metaball toolkit as static libraries with headers and a CMake package (find_package(slimegate))")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "cmake, pkg-config, libglm-dev, nlohmann-json3-dev, libfmt-dev, libbullet-dev, libstb-dev, libtinygltf-dev, libtbb-dev")

include(CPack)
