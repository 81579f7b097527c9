// A stand-in for the GL, GLU and GLUT entry points the viewers call: each
// call is recorded with its name and arguments, typed as the prototype has
// them, so a frame can be compared with its expected call list.
#pragma once

#include <GL/glu.h>

#include <string>
#include <vector>

namespace gl_recorder {

struct Arg {
    enum Kind { Float, Double, Int, Uint, Pointer, Text } kind;
    double number = 0.0;  // Float, Double, Int and Uint values, exactly
    const void *pointer = nullptr;
    std::string text;
};

struct Call {
    std::string name;
    std::vector<Arg> args;
};

Arg f(float v);
Arg d(double v);
Arg i(int v);
Arg u(unsigned int v);
Arg p(const void *v);
Arg t(const std::string &v);

bool operator==(const Arg &a, const Arg &b);  // bit for bit, type included
bool operator==(const Call &a, const Call &b);
std::string describe(const Call &call);

std::vector<Call> &calls();
void reset();

// The handle gluNewQuadric hands out, and a switch to make it fail.
GLUquadric *fakeQuadric();
void setQuadricFails(bool fails);

// Empty when the lists agree; otherwise the first difference, with both.
std::string compare(const std::vector<Call> &expected, const std::vector<Call> &observed);

// True if a real GL, GLU or GLUT library is mapped into this process.
bool realGlLoaded();

}  // namespace gl_recorder
