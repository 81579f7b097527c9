// The recording stand-in: plain C entry points that append to one list.
#include "gl_recorder.h"

#include <GL/glu.h>
#include <GL/glut.h>

#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// GLU's header only declares this type. Defining it here lets one object exist whose address can
// stand for a quadric; its content is not read.
struct GLUquadric {
    int unused;
};

namespace gl_recorder {

namespace {

// One object serves every gluNewQuadric call, so expected calls can name its address through
// fakeQuadric.
GLUquadric quadricObject{};
// While true, gluNewQuadric returns null. It holds until setQuadricFails changes it; reset does
// not touch it.
bool quadricFails = false;

void record(const char *name, std::initializer_list<Arg> args = {})
{
    calls().push_back(Call{name, args});
}

// Nine digits for a float and seventeen for a double are enough to tell any two different finite
// values apart, so a mismatch doesn't print as two equal numbers.
std::string describe(const Arg &a)
{
    char buffer[64];
    switch (a.kind) {
    case Arg::Float: std::snprintf(buffer, sizeof buffer, "float %.9g", a.number); break;
    case Arg::Double: std::snprintf(buffer, sizeof buffer, "double %.17g", a.number); break;
    case Arg::Int: std::snprintf(buffer, sizeof buffer, "int %.0f", a.number); break;
    case Arg::Uint: std::snprintf(buffer, sizeof buffer, "unsigned %.0f", a.number); break;
    case Arg::Pointer: std::snprintf(buffer, sizeof buffer, "pointer %p", a.pointer); break;
    // Text returns directly, since a string may be longer than the buffer.
    case Arg::Text: return "\"" + a.text + "\"";
    }
    return buffer;
}

}  // namespace

// Widening a float to double is exact, and the kind keeps the two apart: f(1) is not equal to
// d(1). An expected call must therefore use the argument type of the real function.
Arg f(float v) { return {Arg::Float, v, nullptr, {}}; }
Arg d(double v) { return {Arg::Double, v, nullptr, {}}; }
Arg i(int v) { return {Arg::Int, double(v), nullptr, {}}; }
Arg u(unsigned int v) { return {Arg::Uint, double(v), nullptr, {}}; }
// The number is set to 0.0 here and for text because operator== compares that field for every
// kind.
Arg p(const void *v) { return {Arg::Pointer, 0.0, v, {}}; }
Arg t(const std::string &v) { return {Arg::Text, 0.0, nullptr, v}; }

bool operator==(const Arg &a, const Arg &b)
{
    // Comparing the bits separates 0.0 from -0.0 and lets a NaN equal an identical NaN; == on
    // doubles would do the opposite in both cases.
    return a.kind == b.kind && std::memcmp(&a.number, &b.number, sizeof a.number) == 0 &&
           a.pointer == b.pointer && a.text == b.text;
}

bool operator==(const Call &a, const Call &b) { return a.name == b.name && a.args == b.args; }

// Gives, for example, "glColor3f(float 1, float 0, float 0)", with a comma before each argument
// but the first.
std::string describe(const Call &call)
{
    std::string s = call.name + "(";
    for (std::size_t k = 0; k < call.args.size(); ++k)
        s += (k ? ", " : "") + describe(call.args[k]);
    return s + ")";
}

// A static inside the function is built on first use, so a call recorded while another file's
// globals are being initialised still finds a list.
std::vector<Call> &calls()
{
    static std::vector<Call> list;
    return list;
}

void reset() { calls().clear(); }

GLUquadric *fakeQuadric() { return &quadricObject; }
void setQuadricFails(bool fails) { quadricFails = fails; }

// Reports only the first difference, counting calls from 0; an empty string means the lists are
// equal.
std::string compare(const std::vector<Call> &expected, const std::vector<Call> &observed)
{
    const std::size_t n = std::min(expected.size(), observed.size());
    for (std::size_t k = 0; k < n; ++k)
        if (!(expected[k] == observed[k]))
            return "call " + std::to_string(k) + ": expected " + describe(expected[k]) +
                   ", observed " + describe(observed[k]);
    // Reached when the shared part matches. With 5 expected and 4 observed, n is 4 and expected[4]
    // is named as the first unmatched call.
    if (expected.size() != observed.size())
        return "expected " + std::to_string(expected.size()) + " calls, observed " +
               std::to_string(observed.size()) + "; first unmatched: " +
               (expected.size() > n ? "expected " + describe(expected[n])
                                    : "observed " + describe(observed[n]));
    return {};
}

// Walks the shared objects loaded in this process and looks for a real GL, GLU or GLUT library by
// name.
bool realGlLoaded()
{
    bool found = false;
    // The callback must convert to a plain function pointer, so it can't capture found and gets
    // its address through data.
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) {
            const char *name = info->dlpi_name;
            // The dot ends the library's name: "libGL." matches libGL.so.1 but not libGLU.so.1,
            // which is why each library is listed.
            for (const char *lib : {"libGL.", "libGLU.", "libglut.", "libGLX.", "libOpenGL."})
                if (name != nullptr && std::strstr(name, lib) != nullptr)
                    *static_cast<bool *>(data) = true;
            // Zero asks for the next object; any other value would end the walk.
            return 0;
        },
        &found);
    return found;
}

}  // namespace gl_recorder

using namespace gl_recorder;

extern "C" {

// GL
void glClear(GLbitfield mask) { record("glClear", {u(mask)}); }
void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { record("glClearColor", {f(r), f(g), f(b), f(a)}); }
void glEnable(GLenum cap) { record("glEnable", {u(cap)}); }
void glMatrixMode(GLenum mode) { record("glMatrixMode", {u(mode)}); }
void glLoadIdentity() { record("glLoadIdentity"); }
void glPushMatrix() { record("glPushMatrix"); }
void glPopMatrix() { record("glPopMatrix"); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { record("glTranslatef", {f(x), f(y), f(z)}); }
void glRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) { record("glRotatef", {f(a), f(x), f(y), f(z)}); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { record("glScalef", {f(x), f(y), f(z)}); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { record("glColor3f", {f(r), f(g), f(b)}); }
void glBegin(GLenum mode) { record("glBegin", {u(mode)}); }
void glEnd() { record("glEnd"); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { record("glVertex3f", {f(x), f(y), f(z)}); }
void glPointSize(GLfloat size) { record("glPointSize", {f(size)}); }
void glFlush() { record("glFlush"); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { record("glViewport", {i(x), i(y), i(w), i(h)}); }
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble fa)
{
    // glOrtho takes doubles, so its arguments are recorded with d.
    record("glOrtho", {d(l), d(r), d(b), d(t), d(n), d(fa)});
}

// GLU
void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
               GLdouble ux, GLdouble uy, GLdouble uz)
{
    record("gluLookAt", {d(ex), d(ey), d(ez), d(cx), d(cy), d(cz), d(ux), d(uy), d(uz)});
}
GLUquadric *gluNewQuadric()
{
    // Recorded before the outcome is chosen, so a failed creation shows in the list too.
    record("gluNewQuadric");
    return quadricFails ? nullptr : &quadricObject;
}
void gluQuadricDrawStyle(GLUquadric *q, GLenum style) { record("gluQuadricDrawStyle", {p(q), u(style)}); }
void gluDisk(GLUquadric *q, GLdouble inner, GLdouble outer, GLint slices, GLint loops)
{
    record("gluDisk", {p(q), d(inner), d(outer), i(slices), i(loops)});
}
void gluCylinder(GLUquadric *q, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks)
{
    record("gluCylinder", {p(q), d(base), d(top), d(height), i(slices), i(stacks)});
}

// GLUT
void glutInit(int *argc, char **argv)
{
    // Holds the argument count first, then each argument as text. The call is built by hand
    // because record takes a braced list, whose length is fixed when compiling. Neither argc nor
    // argv is changed, whereas the real glutInit removes the options it knows.
    Call call{"glutInit", {i(*argc)}};
    for (int k = 0; k < *argc; ++k)
        call.args.push_back(t(argv[k]));
    calls().push_back(call);
}
void glutInitDisplayMode(unsigned int mode) { record("glutInitDisplayMode", {u(mode)}); }
void glutInitWindowSize(int w, int h) { record("glutInitWindowSize", {i(w), i(h)}); }
int glutCreateWindow(const char *title)
{
    record("glutCreateWindow", {t(title)});
    // GLUT numbers its windows from 1.
    return 1;
}
// Callbacks are recorded by address and not called from here. A test can compare the address with
// expected::fn, which makes the same cast.
void glutReshapeFunc(void (*fn)(int, int)) { record("glutReshapeFunc", {p(reinterpret_cast<const void *>(fn))}); }
void glutDisplayFunc(void (*fn)()) { record("glutDisplayFunc", {p(reinterpret_cast<const void *>(fn))}); }
void glutIdleFunc(void (*fn)()) { record("glutIdleFunc", {p(reinterpret_cast<const void *>(fn))}); }
void glutKeyboardFunc(void (*fn)(unsigned char, int, int))
{
    record("glutKeyboardFunc", {p(reinterpret_cast<const void *>(fn))});
}
// Returns at once, unlike the real loop, so the code after it runs and the test gets control back.
void glutMainLoop() { record("glutMainLoop"); }
// Only records the request; no display callback runs as a result.
void glutPostRedisplay() { record("glutPostRedisplay"); }
void glutSwapBuffers() { record("glutSwapBuffers"); }
void glutSolidCube(double size) { record("glutSolidCube", {d(size)}); }
void glutWireCube(double size) { record("glutWireCube", {d(size)}); }
void glutSolidTeapot(double size) { record("glutSolidTeapot", {d(size)}); }
void glutSolidSphere(double radius, GLint slices, GLint stacks)
{
    record("glutSolidSphere", {d(radius), i(slices), i(stacks)});
}

}  // extern "C"
