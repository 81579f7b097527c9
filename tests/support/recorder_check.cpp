// Built into every recorded test program: once its tests have run, no real
// GL, GLU or GLUT library may be in the process, or a call could have gone
// past the recorder unseen. Each ctest case runs the program, so each checks.
#include "gl_recorder.h"

#include <gtest/gtest.h>

namespace {

class NoRealGlLibrary : public testing::Environment {
public:
    void TearDown() override
    {
        EXPECT_FALSE(gl_recorder::realGlLoaded())
            << "a real GL, GLU or GLUT library is loaded: a call may have gone past the recorder "
               "(tests/support/gl_recorder.cpp records each GL, GLU and GLUT function the scenes call; "
               "one it lacks reaches the real library, whose own message names it above)";
    }
};

[[maybe_unused]] const testing::Environment *const noRealGlLibrary =
    testing::AddGlobalTestEnvironment(new NoRealGlLibrary);

}  // namespace
