# Writes the production file's text as a C++ raw string literal, for BuiltInProduction.cpp.
#   cmake -DINPUT=content/production.txt -DOUTPUT=.../BuiltInProduction.inc -P EmbedProduction.cmake
file(READ "${INPUT}" text)
string(FIND "${text}" ")production\"" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the literal's closing sequence )production\"")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Made by src/production/EmbedProduction.cmake from content/production.txt: do not edit.\n"
  "R\"production(${text})production\"\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
