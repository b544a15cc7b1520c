# The web build (`make web`, emscripten): the player as WebAssembly for a page of our own, and
# dmfplay for Node. Only what the page needs is built: the player without edit mode, the setup
# dialog's part played by the page itself (web/index.html), no tests and no benchmarks.
#
# The libraries come from scripts/install-deps-web (TARVEX_WEB_PREFIX), built from Debian's sources;
# the programs that make the content run on the build machine, so meshgen and data.plk come from a
# native build of the same sources (TARVEX_HOST_BUILD), as in the Windows build.
set(TARVEX_HOST_BUILD "" CACHE PATH "A native build of the same sources whose generators and archive the web build takes")
set(TARVEX_WEB_PREFIX "" CACHE PATH "The libraries built for the web (scripts/install-deps-web)")
if(NOT EXISTS "${TARVEX_HOST_BUILD}/bin/meshgen")
  message(FATAL_ERROR "TARVEX_HOST_BUILD must name a native build with bin/meshgen (make web does this)")
endif()
if(NOT EXISTS "${TARVEX_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "TARVEX_WEB_PREFIX must name the libraries of scripts/install-deps-web (make web does this)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${TARVEX_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${TARVEX_WEB_PREFIX})

# C++ exceptions as WebAssembly's own (the load's errors are exceptions); everything, the libraries'
# C code aside, is built so.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# What the web build's C++ library lacks of C++20, filled in for every source (C sees nothing of it).
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/web/LibraryGaps.h")

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
# Ours, not the config file of emscripten's own port in its system root (which downloads the source).
find_package(SDL2 REQUIRED CONFIG PATHS ${TARVEX_WEB_PREFIX}/lib/cmake/SDL2 NO_DEFAULT_PATH)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES INTERFACE_LINK_LIBRARIES SDL2::SDL2-static)
endif()
# libpng is not built for the web: the program binds it at run time, which a page cannot, and says
# on the console that PNG pictures cannot be read (nothing of the production is PNG). Its headers
# only give the binding its types; they are the build machine's.
find_path(PNG_HEADERS_INCLUDE_DIRS png.h PATHS /usr/include/libpng16 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TARVEX_TESTS OFF)
set(TARVEX_BENCH OFF)

include(cmake/TarvexHelpers.cmake)
foreach(subsystem common timeline production platform engine assets effects music)
  add_subdirectory(src/${subsystem})
endforeach()
add_subdirectory(tools/common)

set(TARVEX_SITE ${PROJECT_BINARY_DIR}/site)

# The player: the demo window, the scene script and the song, driven by the page.
set(shell ${PROJECT_SOURCE_DIR}/src/shell)
add_executable(tarvex_web
  ${shell}/WebMain.cpp
  ${shell}/DemoWindow.cpp
  ${shell}/SceneScript.cpp
  ${shell}/Song.cpp
  ${shell}/ProgressThread.cpp
  ${shell}/TimelineSeek.cpp
  ${shell}/CameraEditor.cpp
  ${shell}/Lifetime.cpp
  ${shell}/DialogPicture.cpp
  ${PROJECT_SOURCE_DIR}/tools/capture/OffscreenTarget.cpp
)
target_include_directories(tarvex_web PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools/capture)
target_link_libraries(tarvex_web PRIVATE tarvex_display tarvex_effects tarvex_assets tarvex_audio)
# WebGL 2 is OpenGL ES 3.0, the ES renderer's context. The memory grows with the archive and the
# textures. SDL's audio needs the two library functions that emscripten's own SDL port would add.
target_link_options(tarvex_web PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=8388608
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  "-sEXPORTED_FUNCTIONS=[_main,_tarvex_play,_tarvex_capture,_tarvex_stop,_tarvex_escape]"
  "-sEXPORTED_RUNTIME_METHODS=[ccall,FS]"
  # The names start with '$', which no shell quoting carries through CMake and Ninja intact: they
  # come from a file.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/cmake/web/library-functions.json")
set_target_properties(tarvex_web PROPERTIES OUTPUT_NAME tarvex SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${TARVEX_SITE})

# The page and the archive beside the program.
add_custom_target(web_site ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/index.html ${TARVEX_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TARVEX_HOST_BUILD}/data.plk ${TARVEX_SITE}/data.plk
  DEPENDS ${PROJECT_SOURCE_DIR}/web/index.html ${TARVEX_HOST_BUILD}/data.plk
  COMMENT "The page and data.plk in ${TARVEX_SITE}"
  VERBATIM)

# dmfplay under Node, with the real file system: `node build-web/node/dmfplay.js SONG --wav OUT`.
add_executable(dmfplay_node ${PROJECT_SOURCE_DIR}/tools/dmfplay/DmfPlayMain.cpp ${PROJECT_SOURCE_DIR}/tools/dmfplay/DevicePlay.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/NodeProcessWeb.cpp)
target_include_directories(dmfplay_node PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(dmfplay_node PRIVATE tarvex_music tarvex_audio tarvex_platform_os tarvex_toolcommon)
target_link_options(dmfplay_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(dmfplay_node PROPERTIES OUTPUT_NAME dmfplay SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/node)
