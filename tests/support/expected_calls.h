// Short names for the calls a frame is expected to make, so a scene's table
// can be written down the way it reads: T, R, S, colours, quadrics, vertices.
#pragma once

#include "gl_recorder.h"
#include "look_at.h"

namespace expected {

using gl_recorder::Call;
using gl_recorder::d;
using gl_recorder::f;
using gl_recorder::i;
using gl_recorder::p;
using gl_recorder::u;

inline const Call push{"glPushMatrix", {}};
inline const Call pop{"glPopMatrix", {}};
inline const Call end{"glEnd", {}};

inline Call colour(float r, float g, float b) { return {"glColor3f", {f(r), f(g), f(b)}}; }
inline Call T(float x, float y, float z) { return {"glTranslatef", {f(x), f(y), f(z)}}; }
inline Call R(float a, float x, float y, float z) { return {"glRotatef", {f(a), f(x), f(y), f(z)}}; }
inline Call S(float x, float y, float z) { return {"glScalef", {f(x), f(y), f(z)}}; }
inline Call begin(unsigned mode) { return {"glBegin", {u(mode)}}; }
inline Call vertex(float x, float y, float z) { return {"glVertex3f", {f(x), f(y), f(z)}}; }

inline constexpr unsigned LINE = 100011, FILL = 100012, SILHOUETTE = 100013;
inline Call style(unsigned s) { return {"gluQuadricDrawStyle", {p(gl_recorder::fakeQuadric()), u(s)}}; }
inline Call disk(double inner, double outer, int slices, int loops)
{
    return {"gluDisk", {p(gl_recorder::fakeQuadric()), d(inner), d(outer), i(slices), i(loops)}};
}
inline Call cylinder(double base, double top, double height, int slices, int stacks)
{
    return {"gluCylinder",
            {p(gl_recorder::fakeQuadric()), d(base), d(top), d(height), i(slices), i(stacks)}};
}
inline Call solidCube(double size) { return {"glutSolidCube", {d(size)}}; }
inline Call wireCube(double size) { return {"glutWireCube", {d(size)}}; }

// A whole frame: clear, depth test, model-view identity, the look-at from
// the camera's eye, centre and up, then the scene's own calls.
template <class Camera>
std::vector<Call> frame(const Camera &c, const std::vector<Call> &scene)
{
    std::vector<Call> calls{
        {"glClear", {u(16640)}},
        {"glEnable", {u(0x0B71)}},      // GL_DEPTH_TEST
        {"glMatrixMode", {u(0x1700)}},  // GL_MODELVIEW
        {"glLoadIdentity", {}},
        {"gluLookAt", {d(c.eye.x), d(c.eye.y), d(c.eye.z), d(c.center.x), d(c.center.y),
                       d(c.center.z), d(c.up.x), d(c.up.y), d(c.up.z)}},
    };
    calls.insert(calls.end(), scene.begin(), scene.end());
    return calls;
}

// True if a recorded gluLookAt defines a view (see lookAtIsDefined).
inline bool viewIsDefined(const Call &lookAt)
{
    if (lookAt.name != "gluLookAt" || lookAt.args.size() != 9)
        return false;
    double v[9];
    for (std::size_t k = 0; k < 9; ++k)
        v[k] = lookAt.args[k].number;
    return lookAtIsDefined(v);
}

inline const void *fn(auto *function) { return reinterpret_cast<const void *>(function); }

}  // namespace expected
