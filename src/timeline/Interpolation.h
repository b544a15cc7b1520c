#pragma once
// Curves between two keys of a track, on percentages in double precision.
//
// F is the fraction through the segment (0 at the first key, 1 at the second), P1 and P2 are the
// values of the segment's keys, P0 and P3 those of the keys before and after it.

double LinearInterpolate(double F, double P1, double P2);

// The straight line bent by a sine-weighted correction that vanishes at both keys, so the curve
// still passes through them; its size follows the neighbours P0 and P3.
double SmoothInterpolate(double F, double P0, double P1, double P2, double P3);
