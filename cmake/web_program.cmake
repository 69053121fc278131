# The browser's program and its data: tollix.js + tollix.wasm for the page (and node), tollix.data (the packaged
# files, loaded by tollix.js itself), and tollix_node.js + tollix_node.wasm, the same program for node with the
# host's files under /host, for the tests that compare it with the desktop build.
#   TOLLIX_WEB_SOUNDS  the folder of the synthesiser's WAVs (a desktop build's assets/sounds)
if(NOT TOLLIX_WEB_SOUNDS OR NOT EXISTS ${TOLLIX_WEB_SOUNDS}/snd_0.wav)
  message(FATAL_ERROR "TOLLIX_WEB_SOUNDS must name a desktop build's assets/sounds (make web builds it)")
endif()
find_program(OGGENC oggenc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(FILE_PACKAGER ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py)
if(NOT EXISTS ${FILE_PACKAGER})
  message(FATAL_ERROR "emscripten's file packager is not at ${FILE_PACKAGER}")
endif()

# --- the data -----------------------------------------------------------------------------------------------------
set(data_dir ${CMAKE_BINARY_DIR}/data)
set(font_dir ${CMAKE_BINARY_DIR}/fonts)
set(data_files)
file(GLOB catalogues ${PROJECT_SOURCE_DIR}/assets/*.ini)
file(GLOB images ${PROJECT_SOURCE_DIR}/assets/images/*.svg)
foreach(f ${catalogues} ${PROJECT_SOURCE_DIR}/assets/icon.svg ${images})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/assets ${f})
  add_custom_command(OUTPUT ${data_dir}/${rel} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${data_dir}/${rel}
    DEPENDS ${f} VERBATIM)
  list(APPEND data_files ${data_dir}/${rel})
endforeach()
# Music and sounds as Ogg Vorbis, which SDL_mixer decodes with the decoder in its own source: the WAVs are most
# of a first visit's bytes. Quality 3 (about 80 kbit/s for our mono music) keeps the synthesised tones clean; a fixed
# stream serial keeps the files, and so their packaged names, the same from build to build.
set(TOLLIX_WEB_OGG_QUALITY 3 CACHE STRING "oggenc quality of the browser's sounds")
foreach(id 0 1 2 3 4 10 11 12 13 14 16)
  set(ogg ${data_dir}/sounds/snd_${id}.ogg)
  add_custom_command(OUTPUT ${ogg}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${data_dir}/sounds
    COMMAND ${OGGENC} -Q -q ${TOLLIX_WEB_OGG_QUALITY} -s ${id} -o ${ogg} ${TOLLIX_WEB_SOUNDS}/snd_${id}.wav
    DEPENDS ${TOLLIX_WEB_SOUNDS}/snd_${id}.wav VERBATIM)
  list(APPEND data_files ${ogg})
endforeach()
# The faces the game asks for, where Debian installs them (see engine/render/font_lookup_web.cpp).
set(TOLLIX_WEB_FONTS
  /usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf
  /usr/share/fonts/opentype/lobster/lobster.otf
  /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf
  /usr/share/fonts/opentype/league-spartan/LeagueSpartan-SemiBold.otf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf)
foreach(f ${TOLLIX_WEB_FONTS})
  string(REPLACE /usr/share/fonts/ "" rel ${f})
  add_custom_command(OUTPUT ${font_dir}/${rel} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${font_dir}/${rel}
    DEPENDS ${f} VERBATIM)
  list(APPEND data_files ${font_dir}/${rel})
endforeach()

set(package_js ${CMAKE_BINARY_DIR}/tollix_data.js)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tollix.data ${package_js}
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
    ${Python3_EXECUTABLE} ${FILE_PACKAGER} tollix.data --preload ${data_dir}@/data ${font_dir}@/usr/share/fonts
    --js-output=${package_js}
  DEPENDS ${data_files} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
add_custom_target(tollix_web_data DEPENDS ${CMAKE_BINARY_DIR}/tollix.data ${package_js})

# --- the programs -------------------------------------------------------------------------------------------------
# JavaScript the page's runtime adds to the browser's link, one file a line (webruntime's side).
set(TOLLIX_WEB_LINK_JS)
set(web_link
  # What SDL's own JavaScript calls (see engine/platform/page_web.js).
  "SHELL:--js-library ${PROJECT_SOURCE_DIR}/engine/platform/page_web.js"
  -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -sFETCH=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall']"
  "SHELL:--pre-js ${package_js}")
foreach(js ${TOLLIX_WEB_LINK_JS})
  list(APPEND web_link "SHELL:--pre-js ${js}")
endforeach()
target_link_options(tollix PRIVATE ${web_link} -sENVIRONMENT=web,node -sEXIT_RUNTIME=0)
set_target_properties(tollix PROPERTIES SUFFIX .js)
add_dependencies(tollix tollix_web_data)
set_property(TARGET tollix APPEND PROPERTY LINK_DEPENDS ${package_js} ${TOLLIX_WEB_LINK_JS}
  ${PROJECT_SOURCE_DIR}/engine/platform/page_web.js)

add_executable(tollix_node ${PROJECT_SOURCE_DIR}/main.cpp)
target_link_libraries(tollix_node PRIVATE tollix_game)
target_compile_definitions(tollix_node PRIVATE TOLLIX_VERSION="${PROJECT_VERSION}")
# Its own pre-js first: the data package starts loading as soon as its code runs, from where that one points.
target_link_options(tollix_node PRIVATE "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/cmake/web_node_pre.js" ${web_link}
  -sENVIRONMENT=node -sEXIT_RUNTIME=1 -lnodefs.js)
set_target_properties(tollix_node PROPERTIES SUFFIX .js)
add_dependencies(tollix_node tollix_web_data)
set_property(TARGET tollix_node APPEND PROPERTY LINK_DEPENDS ${package_js} ${PROJECT_SOURCE_DIR}/cmake/web_node_pre.js)
