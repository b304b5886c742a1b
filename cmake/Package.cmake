# Debian packages through CPack (`cmake --build --preset default --target package`, or
# scripts/package), one per install component: slimegate (the game, the metaball tool, the
# assets), slimegate-dev (the toolkit's libraries, headers, CMake package and pkg-config file)
# and python3-slimegate (the Python module, when it is built). The programs' and the module's
# runtime packages are read off the binaries by dpkg-shlibdeps; the static libraries carry no
# such list, so slimegate-dev names the development packages their headers and link lines need.
# Each description's first line is its package's synopsis.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME slimegate)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SLIMEGATE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SLIMEGATE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # name_version_arch.deb
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME slimegate)
# A game (in /usr/games) and a mesh tool (in /usr/bin): the section of the tool, which games
# may not have.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "slime squeezing through gate openings, with a metaball mesh tool
A small 3D game: a slime runs forward through a row of gates, and the
player drags to stretch it tall and thin or lay it down so that it fits
each opening. The package also holds the metaball command line tool,
which builds, sculpts, exports (OBJ, PLY, glTF) and previews metaball
meshes.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# libepoxy opens the EGL and GL libraries at run time, so no binary names them; the game's
# text face is a file of fonts-dejavu-core; Mesa's driver draws when there is no GPU.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libegl1, libgl1, fonts-dejavu-core")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "libgl1-mesa-dri")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME slimegate-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "metaball toolkit of slimegate, static libraries and headers
Cells, the metaball mesh builder, grid surfaces with sphere and box
brushes, and the OBJ, PLY and glTF exporters, as static libraries with
their headers, a CMake package (find_package(slimegate)) and a
pkg-config file (slimegate).")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "pkg-config, libglm-dev, nlohmann-json3-dev, libfmt-dev, libbullet-dev, libstb-dev, libtinygltf-dev, libtbb-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "cmake")

if(TARGET slimegate_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-slimegate)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "metaball meshes from numpy arrays for Python 3
The slimegate metaball toolkit as a Python module (import slimegate):
builds meshes from arrays of cell positions, radii, densities and
colours, skinned or not, sculpts grid surfaces from strokes, and returns
numpy arrays or writes OBJ, PLY and glTF files.")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${SLIMEGATE_PYTHON_DEPENDS}")
endif()

include(CPack)
