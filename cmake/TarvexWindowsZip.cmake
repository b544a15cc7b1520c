# The Windows zip (`make windows`): the programs, the DLLs they load, the production's archive and a
# short README for a viewer, in build-windows/tarvex-<version>-win64.zip. The archive comes from the
# native build that made the content (TARVEX_HOST_BUILD): the content is the same on every system.
include(${CMAKE_CURRENT_LIST_DIR}/TarvexZipLayout.cmake)
set(TARVEX_ZIP_NAME tarvex-${PROJECT_VERSION}-win64)
set(TARVEX_ZIP_DIR ${PROJECT_BINARY_DIR}/${TARVEX_ZIP_NAME})
set(TARVEX_ZIP ${PROJECT_BINARY_DIR}/${TARVEX_ZIP_NAME}.zip)
set(TARVEX_ZIP_PROGRAMS tarvex plk datdump datmake dmfplay texdump md3dump capture)

# SDL2 is linked as its DLL; libpng is loaded at run time and needs zlib's DLL beside it.
find_file(TARVEX_SDL2_DLL SDL2.dll PATHS ${TARVEX_WINDOWS_PREFIX}/bin NO_DEFAULT_PATH REQUIRED)
find_file(TARVEX_PNG_DLL libpng16.dll PATHS ${TARVEX_WINDOWS_PREFIX}/bin NO_DEFAULT_PATH REQUIRED)
find_file(TARVEX_ZLIB_DLL zlib1.dll PATHS /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# UTF-8 as every program's code page (a manifest resource).
foreach(program ${TARVEX_ZIP_PROGRAMS})
  target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/packaging/windows/utf8.rc)
endforeach()

set(program_files)
set(zip_members SDL2.dll libpng16.dll zlib1.dll data.plk README.txt)
foreach(program ${TARVEX_ZIP_PROGRAMS})
  list(APPEND program_files $<TARGET_FILE:${program}>)
  list(APPEND zip_members ${program}.exe)
  list(APPEND TARVEX_ZIP_PROGRAMS_EXE ${TARVEX_ZIP_DIR}/${program}.exe)
endforeach()
tarvex_zip_command(pack_zip ${TARVEX_ZIP} ${TARVEX_ZIP_NAME} ${zip_members})
add_custom_command(
  OUTPUT ${TARVEX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TARVEX_ZIP_DIR} ${TARVEX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVEX_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${program_files} ${TARVEX_SDL2_DLL} ${TARVEX_PNG_DLL} ${TARVEX_ZLIB_DLL}
          ${TARVEX_HOST_BUILD}/data.plk ${TARVEX_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${TARVEX_ZIP_DIR}/README.txt
  # The debugging information stays in the build's programs; the zip's are stripped.
  COMMAND ${CMAKE_STRIP} --strip-debug ${TARVEX_ZIP_PROGRAMS_EXE}
  # Everything inside one folder named as the zip: unpacking makes tarvex-VERSION-win64/ with
  # tarvex.exe in it, and spills nothing into the current folder.
  COMMAND ${pack_zip}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS ${TARVEX_ZIP_PROGRAMS} ${TARVEX_HOST_BUILD}/data.plk ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  COMMENT "Packing ${TARVEX_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${TARVEX_ZIP})
