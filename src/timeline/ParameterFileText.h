#pragma once
// A text form of the parameter file for people and the content tools, lossless both ways:
//
//   # comment lines and blank lines are ignored
//   effect "Camera 1"
//   start 0
//   end 100
//   track "X-Position" flag1 1 flag2 1 flag3 0 smooth 0 keys 2
//   key 0 50
//   key 500 100
//
// Times and values print with nine significant digits, which is enough for a float to read back
// to the same bits; a not-a-number prints as nan:0x and its eight hex digits. Texts are quoted;
// a quote, a backslash and every byte outside printable ASCII are written \xHH.
#include <string>

#include "timeline/ParameterFile.h"

std::string ParameterFileToText(const TParameterFile& file);

// Raises TConvertError "<sourceName>:<line>: <what is wrong>" for text it cannot take.
TParameterFile ParameterFileFromText(const std::string& text, const std::string& sourceName);

// A float with nine significant digits, or nan:0xXXXXXXXX for a not-a-number.
std::string FormatExactFloat(float value);
