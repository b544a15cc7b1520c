# The layout of the Windows zip: one folder at its top, named as the zip (tarvex-VERSION-win64/), that
# holds every file, so unpacking it makes that folder and spills nothing into the current one.
#
#   tarvex_zip_command(OUT ZIP FOLDER MEMBER...)
#
# sets OUT to the command that packs FOLDER/MEMBER... into ZIP; it runs in FOLDER's parent. Used by
# cmake/TarvexWindowsZip.cmake and by tests/install/ZipLayout_test.sh, which packs a zip with it.
function(tarvex_zip_command out zip folder)
  set(entries)
  foreach(member ${ARGN})
    list(APPEND entries ${folder}/${member})
  endforeach()
  set(${out} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${entries} PARENT_SCOPE)
endfunction()
