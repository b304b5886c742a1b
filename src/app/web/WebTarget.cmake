# The game for the browser (scripts/web): slimegate.js and slimegate.wasm, and slimegate.data
# holding the assets folder and the HUD font, at the paths the desktop build reads them from.
set(web_dir ${PROJECT_SOURCE_DIR}/src/app/web)
set(game_font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
slimegate_include_root(root slimegate_web app/web app/slimegate)
add_executable(slimegate_web ${web_dir}/WebMain.cpp ${PROJECT_SOURCE_DIR}/src/app/slimegate/ComponentTypes.cpp)
target_include_directories(slimegate_web PRIVATE ${root})
target_link_libraries(slimegate_web PRIVATE slimegate::game slimegate::blobs slimegate::samples slimegate::metaball
                                            slimegate::engine_physics slimegate::anim slimegate::engine_render)
slimegate_configure(slimegate_web)
set_target_properties(slimegate_web PROPERTIES OUTPUT_NAME slimegate SUFFIX .js)
target_link_options(slimegate_web PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -lidbfs.js "SHELL:--pre-js ${web_dir}/pre.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets" "SHELL:--preload-file ${game_font}@${game_font}")
set_property(TARGET slimegate_web APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js)
if(NOT EXISTS ${game_font})
  message(FATAL_ERROR "the HUD font ${game_font} is missing (Debian's fonts-dejavu-core)")
endif()
