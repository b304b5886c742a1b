# The web build's dependencies (the emscripten toolchain; scripts/web sets it all up).
# Header-only libraries come from Debian's -dev packages through an include folder of their
# own (never all of /usr/include); Bullet and Dear ImGui from Debian's source packages,
# unpacked (and Bullet built) by scripts/web into SLIMEGATE_WEB_DEPS.
set(SLIMEGATE_WEB_DEPS "" CACHE PATH "Folder where scripts/web keeps the web build's libraries")
if(NOT IS_DIRECTORY "${SLIMEGATE_WEB_DEPS}/src/bullet" OR NOT IS_DIRECTORY "${SLIMEGATE_WEB_DEPS}/src/imgui")
  message(FATAL_ERROR "SLIMEGATE_WEB_DEPS must name the folder scripts/web fills (build/web-deps)")
endif()

# Links to the header-only libraries, and the standard pieces the toolchain's library lacks
# (coroutines under their standard names, float conversions in <charconv>, std::bit_cast).
set(web_include ${CMAKE_BINARY_DIR}/web-include)
file(REMOVE_RECURSE ${web_include})
file(MAKE_DIRECTORY ${web_include}/stb)
foreach(dir glm nlohmann fmt)
  file(CREATE_LINK /usr/include/${dir} ${web_include}/${dir} SYMBOLIC)
endforeach()
foreach(header stb_vorbis.h stb_image_write.h)
  file(CREATE_LINK /usr/include/stb/${header} ${web_include}/stb/${header} SYMBOLIC)
endforeach()
foreach(header coroutine charconv bit)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/cmake/web/${header} ${web_include}/${header} SYMBOLIC)
endforeach()
include_directories(BEFORE SYSTEM ${web_include})
add_compile_options(-Wno-deprecated-experimental-coroutine)

add_library(glm::glm INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)

# stb: the headers, and the PNG writer's code that the desktop takes from libstb.
add_library(web_stb STATIC ${PROJECT_SOURCE_DIR}/cmake/web/StbImageWrite.c)
target_include_directories(web_stb SYSTEM PUBLIC ${web_include}/stb)
add_library(PkgConfig::STB ALIAS web_stb)

# Bullet, built by scripts/web with this toolchain.
set(bullet ${SLIMEGATE_WEB_DEPS}/src/bullet/src)
set(bullet_libs ${SLIMEGATE_WEB_DEPS}/bullet-build/src)
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
set_target_properties(PkgConfig::BULLET PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${bullet}
  INTERFACE_LINK_LIBRARIES "${bullet_libs}/BulletDynamics/libBulletDynamics.a;${bullet_libs}/BulletCollision/libBulletCollision.a;${bullet_libs}/LinearMath/libLinearMath.a")

# Dear ImGui for the overlay text, with its OpenGL ES 3 (WebGL2) backend.
set(imgui ${SLIMEGATE_WEB_DEPS}/src/imgui)
add_library(web_imgui STATIC ${imgui}/imgui.cpp ${imgui}/imgui_draw.cpp ${imgui}/imgui_tables.cpp
                             ${imgui}/imgui_widgets.cpp ${imgui}/backends/imgui_impl_opengl3.cpp)
target_include_directories(web_imgui SYSTEM PUBLIC ${imgui})
target_compile_definitions(web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
add_library(PkgConfig::IMGUI ALIAS web_imgui)

# The code throws and catches in a few places (frame routines, malformed texts).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
