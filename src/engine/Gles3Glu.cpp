// The GLU calls the program makes besides the mipmap builder: the projection and the look-at
// matrix, computed in double precision as GLU does and multiplied onto the current matrix.
#include <cmath>

#include "engine/Gles3Entries.h"
#include "engine/Gles3State.h"

namespace gles3 {

namespace entry {
void APIENTRY MultMatrixd(const GLdouble* m);
void APIENTRY Translatef(GLfloat x, GLfloat y, GLfloat z);

// Builds the matrix column by column and multiplies it onto the current one. With zNear 1 and zFar
// 3, m[10] is -2 and m[14] is -3, so eye z -1 lands at depth -1 and z -3 at 3/3 = 1.
void APIENTRY Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    const double radians = fovy / 2 * kPi / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // These values would divide by zero below; the current matrix is left as it was and no error
    // is set.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    GLdouble m[16] = {};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(zFar + zNear) / deltaZ;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / deltaZ;
    MultMatrixd(m);
}

// Scales v to unit length in place; a zero vector stays zero instead of turning into NaNs.
void Normalise(double v[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void APIENTRY LookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY, GLdouble centreZ,
                     GLdouble upX, GLdouble upY, GLdouble upZ) {
    double forward[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
    double up[3] = {upX, upY, upZ};
    Normalise(forward);
    double side[3];
    Cross(forward, up, side);
    Normalise(side);
    // The given up need only not be parallel to forward; this makes it perpendicular. Side and
    // forward are perpendicular unit vectors, so the result needs no normalising.
    Cross(side, forward, up);
    // Stored by columns, so side, up and -forward are the rows: the view looks down -z.
    GLdouble m[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                      side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    MultMatrixd(m);
    // Multiplied on last, so it acts on vertices first: the eye moves to the origin, then the axes
    // turn.
    Translatef(GLfloat(-eyeX), GLfloat(-eyeY), GLfloat(-eyeZ));
}

// Returns string literals, which the caller must not free, and null for an unlisted code.
const GLubyte* APIENTRY ErrorString(GLenum error) {
    switch (error) {
    case GL_NO_ERROR: return reinterpret_cast<const GLubyte*>("no error");
    case GL_INVALID_ENUM: return reinterpret_cast<const GLubyte*>("invalid enumerant");
    case GL_INVALID_VALUE: return reinterpret_cast<const GLubyte*>("invalid value");
    case GL_INVALID_OPERATION: return reinterpret_cast<const GLubyte*>("invalid operation");
    case GL_STACK_OVERFLOW: return reinterpret_cast<const GLubyte*>("stack overflow");
    case GL_STACK_UNDERFLOW: return reinterpret_cast<const GLubyte*>("stack underflow");
    case GL_OUT_OF_MEMORY: return reinterpret_cast<const GLubyte*>("out of memory");
    default: return nullptr;
    }
}

}  // namespace entry

void FillGluEntries(TEntryFiller& fill) {
    using namespace entry;
    fill(GLU_ENTRY(gluPerspective), Perspective);
    fill(GLU_ENTRY(gluLookAt), LookAt);
    fill(GLU_ENTRY(gluErrorString), ErrorString);
}

}  // namespace gles3
