#pragma once
// Checks that a drawn frame leaves GL as it found it (see core/glFrameState.h):
//
//   testsupport::GLFrameCheck frame;   // before drawing
//   drawSomething();
//   EXPECT_TRUE(frame.clean());        // no GL error, stacks and matrix mode restored
//
// or only for the attribute and matrix stacks, leaving the error flag unread:
//
//   EXPECT_TRUE(frame.stacksKept());
#include <gtest/gtest.h>

#include <string>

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
    // The attribute, modelview and projection stacks `levels` deeper than at
    // the start.
    ::testing::AssertionResult stacksDeeperBy(int levels) const {
        const GLFrameState now = GLFrameState::capture();
        std::string off;
        const auto check = [&](const char* what, int was, int is) {
            if (is == was + levels) return;
            if (!off.empty()) off += ", ";
            off += std::string(what) + " " + std::to_string(was) + " -> " + std::to_string(is);
        };
        check("attribute stack", before.attribDepth, now.attribDepth);
        check("modelview stack", before.modelviewDepth, now.modelviewDepth);
        check("projection stack", before.projectionDepth, now.projectionDepth);
        if (off.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "stacks not " << levels << " deeper: " << off;
    }
    ::testing::AssertionResult stacksKept() const { return stacksDeeperBy(0); }

private:
    GLFrameState before;
};

}  // namespace testsupport
