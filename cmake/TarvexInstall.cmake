# The installed layout and the Debian package.
#
#   bin/                 tarvex and the tools that work on its files
#   share/tarvex/        data.plk (tarvex looks there, relative to its executable, as ../share/tarvex/)
#   share/man/man1/      one manual page per installed program, from docs/man/
#   share/doc/tarvex/    README.md and CONTROL.md, which --help and the manual pages point to
#   share/applications/ and share/icons/hicolor/128x128/apps/: the desktop entry and its icon
#
# The content generators (contentgen, meshgen, choreogen, contentsheet, icongen) make the production
# at build time and stay in the build folder.
include(GNUInstallDirs)

# A tool whose folder TARVEX_SKIP_FOLDERS left out is not installed.
foreach(program tarvex plk datdump datmake texdump md3dump dmfplay capture musicgen)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/data.plk DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvex)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/CONTROL.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvex)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/tarvex.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)

# `make package`: a .deb whose dependencies dpkg-shlibdeps reads off the installed programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvex)
set(CPACK_PACKAGE_VENDOR "Tarvex")
set(CPACK_PACKAGE_CONTACT "Tarvex developers <tarvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual demo engine and its 224-second production")
set(CPACK_PACKAGE_DESCRIPTION
  "Tarvex plays a self-running production of textured 3D scenes, animated characters, water, fire\nand text, drawn with OpenGL 1.1 to tracker music that the program mixes itself. The package\nholds the program, its data, the tools that work on its files, manual pages and a desktop entry.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The GL and GLU libraries are opened at run time rather than linked, so dpkg-shlibdeps cannot see
# them. The GL loader (libgl1) brings a driver of its own choosing: Mesa's unless a vendor's is
# installed. The PNG library is opened at run time too, but texdump links it, so dpkg-shlibdeps
# names it already (with its version); naming it here as well would list it twice.
# tests/install/Package_test.sh checks that every library the program opens is named, once.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libglu1-mesa")
set(CPACK_STRIP_FILES ON)
include(CPack)
