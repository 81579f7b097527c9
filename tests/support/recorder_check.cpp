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
            << "a real GL, GLU or GLUT library is loaded: a call may have gone past the recorder";
    }
};

[[maybe_unused]] const testing::Environment *const noRealGlLibrary =
    testing::AddGlobalTestEnvironment(new NoRealGlLibrary);

}  // namespace
