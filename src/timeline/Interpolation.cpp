/*
 * Blends two key values along a line; the smooth form adds a sine bow that is zero for evenly
 * stepped values.
 */
#include "timeline/Interpolation.h"

#include <cmath>
#include <numbers>

double LinearInterpolate(double F, double P1, double P2) {
    return P1 + (P2 - P1) * F;
}

double SmoothInterpolate(double F, double P0, double P1, double P2, double P3) {
    const double bend = (2.0 * P1 - P0 - P2) + (P0 - 3.0 * P1 + 3.0 * P2 - P3) * F;
    return P1 + (P2 - P1) * F + std::sin(std::numbers::pi * F) * bend / 8.0;
}
