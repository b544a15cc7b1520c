#!/usr/bin/env bash
# The Windows zip's layout, from the rule that packs it (cmake/TarvexZipLayout.cmake), without a
# Windows build: a zip packed the same way from stand-in files unpacks into one folder,
# tarvex-VERSION-win64/, holding every member, and nothing else.
#   ZipLayout_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$(realpath "$1")
version=$2
command -v unzip >/dev/null || { echo "skipped: unzip is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="tarvex-$version-win64"
members="SDL2.dll libpng16.dll zlib1.dll data.plk README.txt tarvex.exe plk.exe capture.exe"
mkdir "$work/$folder"
for member in $members; do echo "$member" > "$work/$folder/$member"; done
cat > "$work/pack.cmake" <<CMAKE
include("$source/cmake/TarvexZipLayout.cmake")
tarvex_zip_command(pack "$work/$folder.zip" "$folder" $members)
execute_process(COMMAND \${pack} WORKING_DIRECTORY "$work" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packing failed: \${status}")
endif()
CMAKE
cmake -P "$work/pack.cmake"
mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$work/$folder.zip")
[ "$(ls -A "$work/unpacked")" = "$folder" ] || { echo "FAILED: unpacked: $(ls -A "$work/unpacked")"; exit 1; }
for member in $members; do
  [ "$(cat "$work/unpacked/$folder/$member")" = "$member" ] || { echo "FAILED: $folder/$member"; exit 1; }
done
[ "$(ls -A "$work/unpacked/$folder" | wc -l)" = "$(wc -w <<< "$members")" ] || { echo "FAILED: extra files"; exit 1; }
echo "ok: the zip unpacks into $folder/ with its $(wc -w <<< "$members") members"
