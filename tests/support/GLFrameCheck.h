#pragma once
// Checks that a drawn frame leaves GL as it found it (see core/glFrameState.h):
//
//   testsupport::GLFrameCheck frame;   // before drawing
//   drawSomething();
//   EXPECT_TRUE(frame.clean());        // no GL error, stacks and matrix mode restored
#include <gtest/gtest.h>

#include "core/glFrameState.h"

namespace testsupport {

class GLFrameCheck {
public:
    GLFrameCheck() : before(GLFrameState::capture()) {}
    ::testing::AssertionResult clean() const {
        std::string changes = glFrameChanges(before);
        if (changes.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the frame left GL changed: " << changes;
    }

private:
    GLFrameState before;
};

}  // namespace testsupport
