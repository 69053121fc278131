# The browser build's libraries, under the names the desktop build gives its packages, so the layers link the same
# way in both. TOLLIX_WEB_DEPS is the folder scripts/web-deps printed (include/, lib/); the header-only libraries
# come from the system's own copies, through a folder holding only them (the rest of /usr/include must stay out of
# the browser's compiles).
if(NOT TOLLIX_WEB_DEPS OR NOT EXISTS ${TOLLIX_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "TOLLIX_WEB_DEPS must name the folder scripts/web-deps built (make web does it)")
endif()

set(web_headers ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${web_headers})
foreach(dir nlohmann CLI)
  file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
endforeach()
# curl's header declares what the desktop's HTTP client opens at run time; nothing of libcurl is linked.
file(GLOB curl_dir LIST_DIRECTORIES true /usr/include/curl /usr/include/*-linux-gnu/curl)
list(GET curl_dir 0 curl_dir)
file(CREATE_LINK ${curl_dir} ${web_headers}/curl SYMBOLIC)

set(web_libs ${TOLLIX_WEB_DEPS}/lib)
foreach(name PkgConfig::SDL2 PkgConfig::FONTCONFIG Threads::Threads CURL::libcurl CLI11::CLI11
    nlohmann_json::nlohmann_json)
  add_library(${name} INTERFACE IMPORTED)
endforeach()
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${TOLLIX_WEB_DEPS}/include/SDL2;${TOLLIX_WEB_DEPS}/include"
  INTERFACE_LINK_LIBRARIES "${web_libs}/libSDL2_image.a;${web_libs}/libSDL2_ttf.a;${web_libs}/libSDL2_mixer.a;${web_libs}/libfreetype.a;${web_libs}/libpng16.a;${web_libs}/libz.a;${web_libs}/libSDL2.a")
set_target_properties(CURL::libcurl CLI11::CLI11 nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${web_headers})

# The upload check value and the name rules, as the service builds them, over nettle and utf8proc built for wasm.
file(GLOB protocol_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/protocol/*.cpp)
add_library(tollix_check STATIC ${protocol_sources})
target_include_directories(tollix_check PUBLIC ${PROJECT_SOURCE_DIR}/protocol ${PROJECT_SOURCE_DIR}
  PRIVATE ${TOLLIX_WEB_DEPS}/include)
target_compile_definitions(tollix_check PRIVATE UTF8PROC_STATIC)
target_link_libraries(tollix_check PRIVATE ${web_libs}/libnettle.a ${web_libs}/libutf8proc.a ${web_libs}/libz.a)

# Where the packaged data is in the browser's file system; music and sounds are Ogg Vorbis there.
set(TOLLIX_ASSETS_AT /data)
set(TOLLIX_SOUNDS_AT /data/sounds)
set(TOLLIX_SOUND_KIND .ogg)

# Desktop sources the browser build leaves out besides the twins of *_web.cpp files (see the layer loop).
set(TOLLIX_WEB_LEAVES_OUT)
if(EXISTS ${PROJECT_SOURCE_DIR}/engine/net/http_web.cpp)
  list(APPEND TOLLIX_WEB_LEAVES_OUT ${PROJECT_SOURCE_DIR}/engine/net/curl_lib.cpp
    ${PROJECT_SOURCE_DIR}/engine/net/curl_lib_web.cpp)
endif()

# The SSE2 code paths map onto wasm SIMD128; the numbers stay IEEE (no fast-math), so a seed plays the same game.
add_compile_options(-fexceptions -msimd128 -msse2)
add_link_options(-fexceptions)
