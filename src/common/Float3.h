#pragma once
// Three floats: a position, a turn in degrees about each axis, or a scale per axis.
struct TFloat3 {
    float X = 0;
    float Y = 0;
    float Z = 0;
};
