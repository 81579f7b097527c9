// The browser build's matrix stacks (web/gl/matrix_stack.c) against Mesa's own:
// each table of calls is made on both, and after every call the modelview
// and projection matrices (glGetFloatv) and the error (glGetError) must be
// Mesa's to the bit: the same float operations in the same order, none
// fused (-ffp-contract=off), and glibc's sinf and cosf, as Mesa's. Mesa's
// context is llvmpipe's, on EGL with no surface.
#include "web/gl/matrix_stack.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A desktop GL context of Mesa's, current for the whole test program; the
// reason when there is none.
std::string mesaContext()
{
    // The lambda runs once, on the first call, and its answer is kept: later calls return the same
    // text without touching EGL. Each early return gives the step that failed, and the empty
    // string means the context is current. Nothing here destroys or releases the context, so it
    // outlives each test.
    static std::string why = [] () -> std::string {
        // An extension's function has to be looked up by name at run time, and null means EGL does
        // not offer it.
        auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!platformDisplay)
            return "EGL has no eglGetPlatformDisplayEXT";
        // The surfaceless platform needs no X server or window.
        EGLDisplay display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major, minor;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
            return "Mesa's surfaceless EGL display did not start";
        // EGL starts with OpenGL ES as the current API, so desktop GL must be bound before
        // eglCreateContext, which makes a context of whichever API is bound.
        if (!eglBindAPI(EGL_OPENGL_API))
            return "EGL offers no desktop OpenGL";
        // No config is needed as no surface will be drawn to. With no attributes no core profile
        // is asked for; the matrix calls compared here are not in one.
        EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return "no desktop OpenGL context on Mesa's surfaceless EGL";
        return "";
    }();
    return why;
}

// textOf indexes its table of names by these values, so the order here and there must stay the
// same: ROTATE is 9, and names[9] is "glRotatef".
enum Kind { MODE, IDENTITY, PUSH, POP, LOAD, MULT, MULTD, TRANSLATE, TRANSLATED, ROTATE, ROTATED, SCALE, ORTHO };

// The arguments are kept in double so that glMultMatrixd, glTranslated, glRotated and glOrtho get
// them unrounded on Mesa's side. Nothing checks how many there are: a call must carry as many as
// its kind reads, four for ROTATE, six for ORTHO.
struct Call {
    Kind kind;
    std::vector<double> a; // the arguments; LOAD, MULT and MULTD: the 16 of the matrix
};

std::string textOf(const Call &c)
{
    static const char *names[] = {"glMatrixMode", "glLoadIdentity", "glPushMatrix", "glPopMatrix",
                                  "glLoadMatrixf", "glMultMatrixf", "glMultMatrixd", "glTranslatef",
                                  "glTranslated", "glRotatef", "glRotated", "glScalef", "glOrtho"};
    std::string text = std::string(names[c.kind]) + "(";
    for (size_t i = 0; i < c.a.size(); ++i) {
        char number[32];
        if (c.kind == MODE)
            std::snprintf(number, sizeof number, "0x%04X", static_cast<unsigned>(c.a[i]));
        else
            std::snprintf(number, sizeof number, "%.9g", c.a[i]);
        text += (i ? ", " : "") + std::string(number);
    }
    return text + ")";
}

// Callers pass data() of the returned temporary, which lives until the end of the full expression,
// so the pointer is good for that one call only.
std::vector<float> floats(const std::vector<double> &a)
{
    std::vector<float> f;
    for (double v : a)
        f.push_back(static_cast<float>(v));
    return f;
}

// Makes the call on the layer's stacks. Each layer function returns its error directly, where GL
// keeps it for glGetError, so the result compares with onMesa's.
unsigned onLayer(MatrixStacks &s, const Call &c)
{
    const auto &a = c.a;
    const auto f = [&](size_t i) { return static_cast<float>(a[i]); };
    switch (c.kind) {
    case MODE: return matrixMode(&s, static_cast<unsigned>(a[0]));
    case IDENTITY: return matrixLoadIdentity(&s);
    case PUSH: return matrixPush(&s);
    case POP: return matrixPop(&s);
    case LOAD: return matrixLoad(&s, floats(a).data());
    case MULT:
    case MULTD: return matrixMultiply(&s, floats(a).data()); // the layer's glMultMatrixd rounds each to float
    case TRANSLATE:
    // The double forms are rounded to float before the layer sees them, while onMesa hands Mesa
    // the doubles; equal bits then show that rounding first gives Mesa's result.
    case TRANSLATED: return matrixTranslate(&s, f(0), f(1), f(2));
    case ROTATE:
    case ROTATED: return matrixRotate(&s, f(0), f(1), f(2), f(3));
    case SCALE: return matrixScale(&s, f(0), f(1), f(2));
    case ORTHO: return matrixOrtho(&s, a[0], a[1], a[2], a[3], a[4], a[5]);
    }
    return 0;
}

// Makes the same call on Mesa's current context. Reading glGetError straight after also clears it,
// so the error belongs to this call, provided none was pending before; reset sees to that.
unsigned onMesa(const Call &c)
{
    const auto &a = c.a;
    const auto f = [&](size_t i) { return static_cast<float>(a[i]); };
    switch (c.kind) {
    case MODE: glMatrixMode(static_cast<GLenum>(a[0])); break;
    case IDENTITY: glLoadIdentity(); break;
    case PUSH: glPushMatrix(); break;
    case POP: glPopMatrix(); break;
    case LOAD: glLoadMatrixf(floats(a).data()); break;
    case MULT: glMultMatrixf(floats(a).data()); break;
    case MULTD: glMultMatrixd(a.data()); break;
    case TRANSLATE: glTranslatef(f(0), f(1), f(2)); break;
    case TRANSLATED: glTranslated(a[0], a[1], a[2]); break;
    case ROTATE: glRotatef(f(0), f(1), f(2), f(3)); break;
    case ROTATED: glRotated(a[0], a[1], a[2], a[3]); break;
    case SCALE: glScalef(f(0), f(1), f(2)); break;
    case ORTHO: glOrtho(a[0], a[1], a[2], a[3], a[4], a[5]); break;
    }
    return glGetError();
}

std::string matrixText(const float *m)
{
    std::string text;
    for (int row = 0; row < 4; ++row) {
        text += "\n   ";
        for (int col = 0; col < 4; ++col) {
            char number[48];
            // The matrix is stored by columns, so row 0, column 3 is m[12]. The %a form shows the
            // exact value, for differences in the last bit.
            std::snprintf(number, sizeof number, " %15.9g (%a)", m[col * 4 + row], m[col * 4 + row]);
            text += number;
        }
    }
    return text;
}

// A case's calls are made in order, starting from one identity on each stack with the modelview
// current.
struct Case {
    const char *name;
    std::vector<Call> calls;
};

// Matrices with a bottom row other than 0 0 0 1, and one that is a
// rotation and translation as gluLookAt makes (its bottom row 0 0 0 1).
const std::vector<double> general = {0.5, -1, 2, 0.25, 3, 0.75, -0.5, 1, -2, 1.5, 1, -0.125,
                                     4, -3, 0.5, 2};
// Stored by columns: 0.6 and 0.8 are a cosine and a sine (0.36 + 0.64 = 1). The translation here
// is zero; the case that uses it adds the eye's with TRANSLATED.
const std::vector<double> lookAt = {0.6, 0, -0.8, 0, 0, 1, 0, 0, 0.8, 0, 0.6, 0, 0, 0, 0, 1};
const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Calls that GL refuses are included on purpose, since error and unchanged matrices must both
// agree. In "each mode its own stack" the push went to the projection, so the first POP, made on
// the modelview, underflows and the second succeeds. After the unknown mode 0x1234, the rotation
// still goes to the modelview.
const Case cases[] = {
    {"translate after a rotation", {{ROTATE, {33, 1, 2, 3}}, {TRANSLATE, {1.5, -2.25, 3}}, {TRANSLATED, {0.1, 0.2, -0.3}}}},
    {"rotate about x", {{ROTATE, {30, 1, 0, 0}}, {ROTATE, {90, 2, 0, 0}}, {ROTATE, {-45, 1, 0, 0}}, {ROTATE, {180, 1, 0, 0}}}},
    {"rotate about y", {{ROTATE, {30, 0, 1, 0}}, {ROTATE, {90, 0, 3, 0}}, {ROTATE, {-45, 0, 1, 0}}, {ROTATE, {180, 0, 1, 0}}}},
    {"rotate about z", {{ROTATE, {30, 0, 0, 1}}, {ROTATE, {90, 0, 0, 0.5}}, {ROTATE, {-45, 0, 0, 1}}, {ROTATE, {180, 0, 0, 1}}}},
    {"rotate about a negative axis", {{ROTATE, {30, -1, 0, 0}}, {ROTATE, {50, 0, -2, 0}}, {ROTATE, {70, 0, 0, -0.5}}, {ROTATE, {-20, 0, 0, -1}}}},
    {"rotate about an arbitrary axis", {{ROTATE, {30, 1, 2, 3}}, {ROTATE, {75, 0, 1, 1}}, {ROTATE, {-110, -3, 0.5, 2}}, {ROTATED, {12.5, 1, 1, 0}}}},
    {"rotate by nothing: a zero angle, a zero axis, an axis too short to turn about",
     {{ROTATE, {15, 0, 1, 0}}, {ROTATE, {0, 1, 2, 3}}, {ROTATE, {40, 0, 0, 0}}, {ROTATE, {40, 5e-5, 0, 5e-5}}}},
    {"rotate as the scenes' orbits do, in double", {{ROTATED, {-72.5, 0, 0, 1}}, {ROTATED, {1e-3, 0, 1, 0}}, {ROTATED, {359.9, 1, 0, 0}}}},
    {"scale after a rotation", {{ROTATE, {20, 0, 0, 1}}, {SCALE, {2, -0.5, 3}}, {SCALE, {0.1, 0.1, 0.1}}}},
    {"ortho as the projection box, then an invalid one",
     {{MODE, {GL_PROJECTION}}, {IDENTITY, {}}, {ORTHO, {-26.6666667, 26.6666667, -20, 20, -100, 100}},
      {ORTHO, {1, 1, -1, 1, -1, 1}}, {ORTHO, {-1, 1, 2, 2, -1, 1}}, {ORTHO, {-1, 1, -1, 1, 3, 3}},
      {ORTHO, {0.1, 0.7, -0.2, 0.4, 0.5, 9}}}},
    {"mult by a general matrix, then the 4 x 4 products", {{ROTATE, {10, 0, 1, 0}}, {MULT, general}, {ROTATE, {30, 0, 0, 1}}, {TRANSLATE, {1, 2, 3}}, {SCALE, {2, 3, 4}}}},
    {"mult in double", {{MULTD, {0.1, 0.2, 0.3, 0, 0.4, 0.5, 0.6, 0, 0.7, 0.8, 0.9, 0, 1.1, 1.2, 1.3, 1}}}},
    {"a look-at and its eye's translation", {{MULT, lookAt}, {TRANSLATED, {-25.9807701, -14.9999866, -10}}}},
    {"load a general matrix, then the identity and a rotation", {{LOAD, general}, {ROTATE, {30, 1, 0, 0}}, {IDENTITY, {}}, {ROTATE, {30, 1, 0, 0}}}},
    {"load the matrix already there", {{LOAD, identity}, {ROTATE, {30, 1, 0, 0}}, {MULT, general}}},
    {"push and pop keep each level", {{ROTATE, {30, 0, 0, 1}}, {PUSH, {}}, {TRANSLATE, {5, 0, 0}}, {PUSH, {}}, {MULT, general}, {POP, {}}, {SCALE, {2, 2, 2}}, {POP, {}}, {ROTATE, {30, 0, 0, 1}}}},
    {"each mode its own stack", {{ROTATE, {30, 0, 0, 1}}, {MODE, {GL_PROJECTION}}, {ORTHO, {-2, 2, -1, 1, -3, 3}}, {PUSH, {}}, {ROTATE, {90, 1, 0, 0}}, {MODE, {GL_MODELVIEW}}, {POP, {}}, {MODE, {GL_PROJECTION}}, {POP, {}}}},
    {"a mode GL does not have", {{MODE, {0x1234}}, {ROTATE, {30, 0, 1, 0}}}},
    {"underflow", {{POP, {}}, {MODE, {GL_PROJECTION}}, {POP, {}}}},
};

// Each stack back to one identity, in both, and the modelview current.
void reset(MatrixStacks &s)
{
    matrixStacksInit(&s);
    // The projection comes first so that the loop ends with the modelview current, as
    // matrixStacksInit's side is expected to be.
    for (GLenum mode : {GLenum{GL_PROJECTION}, GLenum{GL_MODELVIEW}}) {
        glMatrixMode(mode);
        GLint depth = 1;
        glGetIntegerv(mode == GL_PROJECTION ? GL_PROJECTION_STACK_DEPTH : GL_MODELVIEW_STACK_DEPTH, &depth);
        // A stack of depth n takes n - 1 pops: at depth 3, two pops leave one level, and a third
        // would underflow. The level left may hold any matrix, hence the glLoadIdentity.
        for (GLint i = 1; i < depth; ++i)
            glPopMatrix();
        glLoadIdentity();
    }
    // An error left here would be taken by onMesa for that of the next call.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// The two stacks' tops and the error after calls[0 ... n), as both give them.
void expectSame(const MatrixStacks &s, const std::string &where, unsigned layerError, unsigned mesaError)
{
    EXPECT_EQ(layerError, mesaError) << where << ": the layer's error, then Mesa's";
    // Both stacks are compared whichever one the call was meant for, so a call that reaches the
    // wrong stack shows too.
    for (auto [mode, name] : {std::pair<GLenum, GLenum>{GL_MODELVIEW, GL_MODELVIEW_MATRIX},
                              std::pair<GLenum, GLenum>{GL_PROJECTION, GL_PROJECTION_MATRIX}}) {
        float mesa[16];
        glGetFloatv(name, mesa);
        const float *layer = matrixTop(&s, mode)->m;
        // Comparing bytes is stricter than comparing floats: 0 and -0 are equal as floats but
        // differ here.
        EXPECT_EQ(std::memcmp(layer, mesa, sizeof mesa), 0)
            << where << ": the " << (mode == GL_MODELVIEW ? "modelview" : "projection")
            << " matrix is not Mesa's to the bit\n  the layer's:" << matrixText(layer)
            << "\n  Mesa's:" << matrixText(mesa);
    }
}

class MatrixStack : public ::testing::Test {
protected:
    // The context, and so Mesa's stacks, are shared by the tests, so each has to start with a
    // reset. A failed ASSERT here keeps the test's body from running without a context.
    void SetUp() override
    {
        const std::string why = mesaContext();
        ASSERT_EQ(why, "") << "the comparison needs Mesa's desktop GL (libegl1, libgl1-mesa-dri)";
        reset(stacks);
    }
    MatrixStacks stacks;
};

TEST_F(MatrixStack, IsMesasToTheBitAfterEveryCall)
{
    for (const Case &c : cases) {
        reset(stacks);
        // The calls made so far in this case, so that a failure names the whole sequence leading
        // to it.
        std::string done;
        for (const Call &call : c.calls) {
            done += (done.empty() ? "" : ", ") + textOf(call);
            const unsigned layerError = onLayer(stacks, call);
            const unsigned mesaError = onMesa(call);
            expectSame(stacks, std::string(c.name) + ": after " + done, layerError, mesaError);
        }
    }
}

TEST_F(MatrixStack, OverflowsAtMesasDepthAndKeepsItsTop)
{
    GLint depth = 0;
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, MATRIX_STACK_DEPTH) << "Mesa's modelview stack depth, then web/gl/matrix_stack.h's";
    glGetIntegerv(GL_MAX_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, MATRIX_STACK_DEPTH) << "Mesa's projection stack depth, then web/gl/matrix_stack.h's";
    for (GLenum mode : {GLenum{GL_MODELVIEW}, GLenum{GL_PROJECTION}}) {
        const Call calls[] = {{MODE, {static_cast<double>(mode)}}, {ROTATE, {10, 0, 0, 1}}};
        // Both calls are made as arguments, so they are done before expectSame reads the tops.
        // Their order does not matter, as each changes only its own side's stacks.
        for (const Call &call : calls)
            expectSame(stacks, textOf(call), onLayer(stacks, call), onMesa(call));
        // A stack starts with one level, so the last of these pushes is one too many: with a depth
        // of 4, pushes 1 to 3 would fill it and the 4th overflow.
        for (int push = 1; push <= MATRIX_STACK_DEPTH; ++push) {
            // The rotation after each push makes each new top differ from the level below; after
            // the refused push it turns the top that was kept.
            const Call calls2[] = {{PUSH, {}}, {ROTATE, {10, 0, 0, 1}}};
            for (const Call &call : calls2)
                expectSame(stacks, "push " + std::to_string(push) + " of mode " + std::to_string(mode) + ", " + textOf(call),
                           onLayer(stacks, call), onMesa(call));
        }
    }
}

TEST_F(MatrixStack, RefusesTheTextureStackWhichNothingDrawnUses)
{
    // Checked on the layer alone, because Mesa has a texture stack and would accept the mode.
    EXPECT_EQ(matrixMode(&stacks, GL_TEXTURE), static_cast<unsigned>(GL_INVALID_ENUM));
    matrixRotate(&stacks, 90, 0, 0, 1);
    // m[1] is column 0, row 1, the sine of the angle: 1 after the turn by 90 degrees, but 0 if the
    // modelview were still the identity.
    const float *m = matrixTop(&stacks, GL_MODELVIEW)->m;
    // cos 90° in float is -4.37113883e-08; the rotation went to the modelview.
    EXPECT_FLOAT_EQ(m[1], 1.0f) << "modelview m[1] after glRotatef(90, 0, 0, 1) with GL_TEXTURE refused";
}

}  // namespace
